// One bound UDP port that sends to any address (broadcasts included) and
// receives from any source, one frame per datagram.
#pragma once

#include "net/SocketBase.h"

#include <deque>

class DatagramSocket : public SocketBase
{
public:
    // Datagrams taken per service at most, so that a flood cannot hold the
    // main loop.
    static constexpr int kMaxDatagramsPerService = 256;

    DatagramSocket(const NetworkAddress& local, uint16_t receiveSize, uint16_t sendSize);
    ~DatagramSocket() override;

    void Service() override;
    void Close() override;
    bool SendTo(const NetworkAddress& destination, uint8_t header, uint16_t n, const uint8_t* payload) override;
    void ConsumeFrame() override;
    const NetworkAddress& FrameSender() override;
    bool IsDatagram() const override { return true; }

    size_t QueuedSenders() const { return mSenders.size(); }

private:
    bool Open(const NetworkAddress& local);
    void Flush();
    void CloseHandle();

    SOCKET mHandle = INVALID_SOCKET;
    NetworkAddress mDestination;
    sockaddr_in mDestinationSockaddr{};
    std::deque<sockaddr_in> mSenders;
    NetworkAddress mCurrentSender;
};
