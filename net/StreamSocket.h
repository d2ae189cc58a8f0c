// One TCP connection, connecting or accepted. It keeps the link alive with
// keep-alive frames and closes it after five minutes of silence either way.
#pragma once

#include "net/SocketBase.h"

#include <cstdint>

class StreamSocket : public SocketBase
{
public:
    // Seconds of silence after which the link is closed, and of sending
    // nothing after which a keep-alive frame goes out.
    static constexpr int64_t kSilenceLimit = 300;
    static constexpr int64_t kKeepAliveInterval = 10;
    static constexpr uint8_t kKeepAliveFrame = kFrameKeepAlive;
    // The clock is read once per this many steps.
    static constexpr uint8_t kClockPeriod = 30;

    // Connects to the peer.
    StreamSocket(const NetworkAddress& peer, uint16_t receiveSize, uint16_t sendSize);
    // Wraps an accepted connection; takes over the handle.
    StreamSocket(SOCKET accepted, uint16_t receiveSize, uint16_t sendSize);
    ~StreamSocket() override;

    void Service() override;
    void Close() override;
    bool Send(uint8_t header, uint16_t n, const uint8_t* payload) override;
    const NetworkAddress& FrameSender() override { return mPeer; }
    bool CopyPeerAddress(NetworkAddress* out) const override;
    bool IsStream() const override { return true; }
    void MarkOpen() override;
    void OnSent(uint16_t n) override;
    int OnReceived(uint16_t n) override;

    const NetworkAddress& PeerAddress() const { return mPeer; }

private:
    bool Open();
    void Connect();
    void Flush();
    void Step();
    void CloseHandle();
    // One line for a link lost to a failed send or receive.
    void LogLinkLost(const char* call, int code) const;

    uint8_t mCounter = 0;
    int64_t mNow = 0;
    int64_t mLastSend = 0;
    int64_t mLastReceive = 0;
    SOCKET mHandle = INVALID_SOCKET;
    NetworkAddress mPeer;
};
