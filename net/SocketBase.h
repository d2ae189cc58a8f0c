// The common base of the library's non-blocking sockets. A socket moves
// whole frames: it owns one receive buffer and one send buffer and is polled
// from the main loop through Service.
#pragma once

#include "net/FrameReader.h"
#include "net/FrameWriter.h"
#include "net/NetworkAddress.h"

#include <cstdint>
#include <memory>

class CommBuffer;

// A connecting StreamSocket goes from created to connecting to connected, and ends closed or
// failed; an accepted one starts out connected. TcpListenPort uses kLinkBound once it listens.
enum LinkState : int
{
    kLinkCreated = 1,
    kLinkConnecting = 2,
    kLinkConnected = 3,
    kLinkClosed = 4,
    kLinkFailed = 5,
    kLinkBound = 6,
};

enum SocketError : int
{
    kSocketOk = 0,
    kSocketNoFrame = 2,
    kSocketNotSupported = 7,
    kSocketNoMemory = 8,
    kSocketNoDestination = 9,
    kSocketBadAddress = 10,
    kSocketNotOpen = 11,
    kSocketOpenFailed = 12,
    kSocketNothingAccepted = 13,
    kSocketFrameTooLarge = 14,
    kSocketMissingArgument = 15,
};

// Derived classes create the reader and writer and set mValid when their setup has succeeded. The
// methods here that use a buffer test for it first, so they also work on a socket that never got
// one.
class SocketBase
{
public:
    static constexpr uint8_t kDataFrameHeader = kFrameData | kFrameHasLength;

    SocketBase() = default;
    SocketBase(const SocketBase&) = delete;
    SocketBase& operator=(const SocketBase&) = delete;
    virtual ~SocketBase();

    virtual void Service() = 0;
    virtual void Close() = 0;
    // The default sends nothing and sets kSocketNotSupported, so a socket overrides the one of
    // Send and SendTo that it supports.
    virtual bool Send(uint8_t header, uint16_t n, const uint8_t* payload);
    virtual bool SendTo(const NetworkAddress& destination, uint8_t header, uint16_t n, const uint8_t* payload);
    virtual void ConsumeFrame();
    virtual const NetworkAddress& FrameSender();
    virtual bool CopyPeerAddress(NetworkAddress* out) const;
    virtual bool IsDatagram() const { return false; }
    virtual bool IsStream() const { return false; }
    virtual uint16_t PendingBytes() const;
    virtual void MarkOpen();
    virtual void MarkClosed();
    virtual void OnSent(uint16_t n);
    // Takes the number of bytes just placed in the reader's buffer and returns what SplitFrames
    // counts, or 0 without a reader.
    virtual int OnReceived(uint16_t n);
    virtual uint8_t DataFrameHeader() const { return kDataFrameHeader; }

    // Takes the front data frame's payload into the buffer.
    bool ReceiveInto(CommBuffer& buffer);

    bool IsValid() const { return mValid; }
    // Not the same as connected: a StreamSocket is already open while it is still connecting.
    bool IsOpen() const { return mOpen; }
    int State() const { return mState; }
    int LastError() const { return mLastError; }
    const NetworkAddress& LocalAddress() const { return mLocal; }
    FrameReader* Reader() const { return mReader.get(); }
    FrameWriter* Writer() const { return mWriter.get(); }

protected:
    // Stays true after StreamSocket::Close, so test mOpen or mState to learn whether a link is
    // still up.
    bool mValid = false;
    NetworkAddress mLocal;
    int mState = kLinkCreated;
    int mLastError = kSocketOk;
    std::unique_ptr<FrameReader> mReader;
    std::unique_ptr<FrameWriter> mWriter;
    bool mOpen = false;
};
