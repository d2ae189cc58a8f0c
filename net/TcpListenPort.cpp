/*
 * Listens on a TCP port and turns incoming connections into StreamSocket objects in two steps.
 * Accept, meant to be called repeatedly, stores one raw handle; TakeAccepted wraps it with buffers
 * of the sizes the caller wants. Until it is taken, Accept does nothing more. The stored handle
 * and mAcceptedPending change together.
 */
#include "net/TcpListenPort.h"

#include "core/LogStream.h"
#include "net/SocketErrorLog.h"
#include "net/StreamSocket.h"

#include <cstring>
#include <new>

TcpListenPort::TcpListenPort(const NetworkAddress& local)
{
    // 0 is none of the LinkState values and marks a port that did not open.
    mState = 0;
    mValid = Open(local);
    if (mValid) {
        mLocal.SetFromSocket(kAddressTcpIp, mListenHandle);
        mState = kLinkBound;
    }
}

TcpListenPort::~TcpListenPort()
{
    if (mListenHandle != INVALID_SOCKET)
        closesocket(mListenHandle);
    // A connection that was accepted but never taken still belongs to the port.
    if (mAcceptedHandle != INVALID_SOCKET)
        closesocket(mAcceptedHandle);
}

bool TcpListenPort::Open(const NetworkAddress& local)
{
    if (local.Kind() != kAddressTcpIp) {
        gLogStream << "Farwatch: TCP/IP listening port illegal local address\n";
        gLogStream.Flush();
        return false;
    }
    mListenHandle = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (mListenHandle == INVALID_SOCKET) {
        LogSocketError("Farwatch: TCP/IP listening port socket() call fails with error ", WSAGetLastError());
        return false;
    }
    // Lets Accept return at once when nobody is waiting. Winsock gives accepted sockets the same
    // mode.
    uint32_t nonBlocking = 1;
    // After a failure the remaining steps are skipped, and the handle is closed in one place at
    // the end.
    bool ok = true;
    if (ioctlsocket(mListenHandle, FIONBIO, &nonBlocking) == SOCKET_ERROR) {
        LogSocketError("Farwatch: TCP/IP listening port ioctlsocket() ", WSAGetLastError());
        ok = false;
    }
    sockaddr_in sa;
    if (ok && !local.ToSockaddr(&sa)) {
        gLogStream << "Farwatch: TCP/IP listening port illegal local address\n";
        gLogStream.Flush();
        ok = false;
    }
    if (ok && bind(mListenHandle, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == SOCKET_ERROR) {
        LogSocketError("Farwatch: TCP/IP listening port bind() error ", WSAGetLastError());
        ok = false;
    }
    if (ok && listen(mListenHandle, kBacklog) == SOCKET_ERROR) {
        LogSocketError("Farwatch: TCP/IP listening port listen() error ", WSAGetLastError());
        ok = false;
    }
    if (!ok) {
        closesocket(mListenHandle);
        mListenHandle = INVALID_SOCKET;
    }
    return ok;
}

void TcpListenPort::Accept()
{
    if (!mValid || mAcceptedPending)
        return;
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    int length = sizeof sa;
    const SOCKET s = accept(mListenHandle, reinterpret_cast<sockaddr*>(&sa), &length);
    // Having no caller waiting also ends here, so nothing is logged and the next call tries again.
    if (s == INVALID_SOCKET)
        return;
    mAcceptedHandle = s;
    mAcceptedPending = true;
}

bool TcpListenPort::TakeAccepted(std::unique_ptr<StreamSocket>* out, uint16_t receiveSize, uint16_t sendSize)
{
    if (out == nullptr) {
        mLastError = kSocketMissingArgument;
        return false;
    }
    if (!mValid || !mAcceptedPending) {
        mLastError = kSocketNothingAccepted;
        return false;
    }
    // The port lets go of the handle before wrapping it, or its destructor could close a handle
    // that the stream socket owns.
    const SOCKET handle = mAcceptedHandle;
    mAcceptedHandle = INVALID_SOCKET;
    mAcceptedPending = false;
    // The wrapper owns the handle from here on, whatever becomes of it.
    std::unique_ptr<StreamSocket> wrapped(new (std::nothrow) StreamSocket(handle, receiveSize, sendSize));
    if (!wrapped) {
        // No wrapper was made, so nobody else would close the handle.
        closesocket(handle);
        mLastError = kSocketNoMemory;
        return false;
    }
    // The StreamSocket constructor has already closed the handle; the connection is lost and the
    // caller's pointer is unchanged.
    if (!wrapped->IsValid()) {
        mLastError = kSocketOpenFailed;
        return false;
    }
    *out = std::move(wrapped);
    mLastError = kSocketOk;
    return true;
}
