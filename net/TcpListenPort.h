// A listening TCP port. At most one accepted connection waits to be taken;
// further ones stay in the system's backlog.
#pragma once

#include "net/NetworkAddress.h"
#include "net/SocketBase.h"

#include <memory>

class StreamSocket;

class TcpListenPort
{
public:
    static constexpr int kBacklog = 5;

    explicit TcpListenPort(const NetworkAddress& local);
    TcpListenPort(const TcpListenPort&) = delete;
    TcpListenPort& operator=(const TcpListenPort&) = delete;
    virtual ~TcpListenPort();

    // One accept when nothing is pending.
    virtual void Accept();
    // Wraps the pending connection in a new stream socket.
    virtual bool TakeAccepted(std::unique_ptr<StreamSocket>* out, uint16_t receiveSize, uint16_t sendSize);

    bool IsValid() const { return mValid; }
    bool HasAccepted() const { return mAcceptedPending; }
    int State() const { return mState; }
    int LastError() const { return mLastError; }
    const NetworkAddress& LocalAddress() const { return mLocal; }

private:
    bool Open(const NetworkAddress& local);

    bool mValid = false;
    NetworkAddress mLocal;
    int mState = 0;
    int mLastError = kSocketOk;
    bool mAcceptedPending = false;
    SOCKET mListenHandle = INVALID_SOCKET;
    SOCKET mAcceptedHandle = INVALID_SOCKET;
};
