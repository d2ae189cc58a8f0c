/*
 * Runs one TCP connection without blocking, driven by repeated Service calls. While connecting,
 * Service asks again whether the connection is made; once connected, it sends what the writer
 * holds and reads what has arrived into the reader. Step then checks for malformed frames and
 * silence, and queues keep-alives. Send only queues a frame, which leaves in a later Service. The
 * time in mNow is shared by all the silence checks and is refreshed only now and then.
 */
#include "net/StreamSocket.h"

#include "core/LogStream.h"
#include "net/SocketErrorLog.h"
#include "net/StreamFrameReader.h"
#include "net/StreamFrameWriter.h"
#include "platform/winsock/MonotonicTime.h"

#include <cstring>

// The first connect attempt is made here. If it fails, the socket is still valid but its state is
// kLinkFailed, so callers must look at the state too.
StreamSocket::StreamSocket(const NetworkAddress& peer, uint16_t receiveSize, uint16_t sendSize)
{
    mState = kLinkCreated;
    if (peer.Kind() != kAddressTcpIp || peer.Port() == 0)
        return;
    mPeer = peer;
    mReader = std::make_unique<StreamFrameReader>(receiveSize);
    mWriter = std::make_unique<StreamFrameWriter>(sendSize);
    if (!mReader->IsValid() || !mWriter->IsValid())
        return;
    // Set before MarkOpen, which does nothing on an invalid socket, and taken back if Open fails.
    mValid = true;
    if (!Open()) {
        mValid = false;
        return;
    }
    mState = kLinkConnecting;
    MarkOpen();
    Connect();
}

StreamSocket::StreamSocket(SOCKET accepted, uint16_t receiveSize, uint16_t sendSize)
{
    mHandle = accepted;
    mReader = std::make_unique<StreamFrameReader>(receiveSize);
    mWriter = std::make_unique<StreamFrameWriter>(sendSize);
    // The handle already belongs to this object, so a failed setup must close it here.
    if (accepted == INVALID_SOCKET || !mReader->IsValid() || !mWriter->IsValid()) {
        CloseHandle();
        return;
    }
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    int length = sizeof sa;
    if (getpeername(mHandle, reinterpret_cast<sockaddr*>(&sa), &length) == SOCKET_ERROR) {
        CloseHandle();
        return;
    }
    mPeer.SetFromSockaddr(kAddressTcpIp, sa);
    mLocal.SetFromSocket(kAddressTcpIp, mHandle);
    mValid = true;
    mState = kLinkConnected;
    MarkOpen();
}

StreamSocket::~StreamSocket()
{
    CloseHandle();
}

// Resetting the handle makes a second call harmless, as when the destructor runs after Close.
void StreamSocket::CloseHandle()
{
    if (mHandle != INVALID_SOCKET) {
        closesocket(mHandle);
        mHandle = INVALID_SOCKET;
    }
}

bool StreamSocket::Open()
{
    mHandle = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (mHandle == INVALID_SOCKET) {
        LogSocketError("Farwatch: TCP/IP socket() call fails with error ", WSAGetLastError());
        return false;
    }
    // Turns off the delay that TCP uses to gather small writes, so short frames go out at once.
    const int32_t one = 1;
    if (setsockopt(mHandle, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one) ==
        SOCKET_ERROR) {
        LogSocketError("Farwatch: TCP/IP setsockopt() error ", WSAGetLastError());
        CloseHandle();
        return false;
    }
    // Without this, connect, send and recv could hold up the main loop.
    uint32_t nonBlocking = 1;
    if (ioctlsocket(mHandle, FIONBIO, &nonBlocking) == SOCKET_ERROR) {
        LogSocketError("Farwatch: TCP/IP ioctlsocket() error ", WSAGetLastError());
        CloseHandle();
        return false;
    }
    // Port 0 and INADDR_ANY leave the choice of local port and interface to the system. mLocal is
    // filled in only after the connection is made.
    sockaddr_in any;
    std::memset(&any, 0, sizeof any);
    any.sin_family = AF_INET;
    any.sin_port = 0;
    any.sin_addr.s_addr = INADDR_ANY;
    if (bind(mHandle, reinterpret_cast<const sockaddr*>(&any), sizeof any) == SOCKET_ERROR) {
        LogSocketError("Farwatch: TCP/IP bind() error ", WSAGetLastError());
        CloseHandle();
        return false;
    }
    return true;
}

// Both silence times start at the present. Left at 0, they could look like a very long silence and
// close the link in the first Step. They also limit connecting: an attempt still pending after
// more than 300 seconds is closed.
void StreamSocket::MarkOpen()
{
    if (!mValid)
        return;
    mOpen = true;
    mCounter = 0;
    mNow = MonotonicSeconds();
    mLastSend = mNow;
    mLastReceive = mNow;
}

void StreamSocket::Connect()
{
    sockaddr_in sa;
    if (!mPeer.ToSockaddrCached(&sa)) {
        mOpen = false;
        CloseHandle();
        mState = kLinkFailed;
        return;
    }
    // Service calls this again until the attempt is settled. On a non-blocking socket the first
    // call usually ends with WSAEWOULDBLOCK, later ones with WSAEALREADY, and WSAEISCONN means the
    // link is up.
    if (connect(mHandle, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != SOCKET_ERROR) {
        mLocal.SetFromSocket(kAddressTcpIp, mHandle);
        mState = kLinkConnected;
        return;
    }
    const int error = WSAGetLastError();
    if (error == WSAEISCONN) {
        mLocal.SetFromSocket(kAddressTcpIp, mHandle);
        mState = kLinkConnected;
    } else if (error == WSAEINVAL || error == WSAEWOULDBLOCK || error == WSAEALREADY) {
        // still connecting
    } else {
        mOpen = false;
        CloseHandle();
        mState = kLinkFailed;
    }
}

void StreamSocket::Flush()
{
    const uint16_t pending = mWriter->PendingBytes();
    if (pending == 0)
        return;
    // The system may take fewer bytes than offered. OnSent is told the number taken, and the rest
    // waits for the next Service.
    const int n = send(mHandle, reinterpret_cast<const char*>(mWriter->SendPointer()), pending, 0);
    if (n == SOCKET_ERROR) {
        const int error = WSAGetLastError();
        // A full system buffer is no failure; the bytes stay queued.
        if (error != WSAEWOULDBLOCK) {
            LogLinkLost("send() error ", error);
            Close();
        }
        return;
    }
    if (n > 0)
        OnSent(static_cast<uint16_t>(n));
}

void StreamSocket::Service()
{
    if (!mValid || !mOpen)
        return;
    if (mState == kLinkConnecting) {
        Connect();
    } else if (mState == kLinkConnected) {
        if (mWriter->PendingBytes() > 0)
            Flush();
        // Flush may have closed the link, so the state is tested again. A full reader must skip
        // the call, because recv with a length of 0 can return 0, which would be taken for a close
        // by the peer.
        if (mOpen && mState == kLinkConnected && mReader->FreeSpace() > 0) {
            const int n = recv(mHandle, reinterpret_cast<char*>(mReader->ReceivePointer()), mReader->FreeSpace(), 0);
            // Fetched at once, before another system call can change it.
            const int error = n < 0 ? WSAGetLastError() : 0;
            if (n > 0) {
                OnReceived(static_cast<uint16_t>(n));
            } else if (n == 0) {
                gLogStream << "Farwatch: TCP/IP link to " << mPeer << " closed by the peer\n";
                gLogStream.Flush();
                Close();
            } else if (error != WSAEWOULDBLOCK) {
                LogLinkLost("recv() error ", error);
                Close();
            }
        }
    }
    Step();
}

void StreamSocket::Step()
{
    if (!mValid || !mOpen)
        return;
    // The counter climbs from 0 to 30, and the step after that reads the clock, so the times can
    // lag by that many steps.
    if (mCounter < kClockPeriod) {
        ++mCounter;
    } else {
        mNow = MonotonicSeconds();
        mCounter = 0;
    }
    if (mReader->IsFailed()) {
        // An oversized or unknown frame: what follows cannot be trusted.
        gLogStream << "Farwatch: TCP/IP link to " << mPeer << " sent a malformed frame, closing it\n";
        gLogStream.Flush();
        Close();
        return;
    }
    // The limit itself is still allowed: 300 seconds pass, 301 close the link.
    if (mNow - mLastSend > kSilenceLimit || mNow - mLastReceive > kSilenceLimit) {
        gLogStream << "Farwatch: TCP/IP link to " << mPeer << " was silent too long, closing it\n";
        gLogStream.Flush();
        Close();
        return;
    }
    // Queued data will refresh mLastSend by itself, so a keep-alive is needed only when the writer
    // is empty. This also prevents a second one while the first still waits.
    if (mNow - mLastSend > kKeepAliveInterval && mWriter->IsEmpty() &&
        (mState == kLinkConnected || mState == kLinkBound) && mWriter->CanWrite(kKeepAliveFrame, 0))
        Send(kKeepAliveFrame, 0, nullptr);
    // Keep-alives are removed from the front because ReceiveInto takes only a data frame there.
    while (mReader->FrameKind() == kFrameKindKeepAlive)
        mReader->Consume();
}

bool StreamSocket::Send(uint8_t header, uint16_t n, const uint8_t* payload)
{
    if (!mValid || !mOpen || (mState != kLinkConnected && mState != kLinkBound)) {
        mLastError = kSocketNotOpen;
        return false;
    }
    // Any refusal by the writer is reported as kSocketFrameTooLarge.
    if (!mWriter->CanWrite(header, n) || !mWriter->WriteFrame(header, payload, n)) {
        mLastError = kSocketFrameTooLarge;
        return false;
    }
    mLastError = kSocketOk;
    return true;
}

// Unsent bytes and received frames not yet taken are both dropped, so take what is needed before
// closing.
void StreamSocket::Close()
{
    if (!mValid)
        return;
    mOpen = false;
    mWriter->Clear();
    mReader->Reset();
    CloseHandle();
    mState = kLinkClosed;
}

void StreamSocket::LogLinkLost(const char* call, int code) const
{
    gLogStream << "Farwatch: TCP/IP link to " << mPeer << " lost: ";
    LogSocketError(call, code);
}

bool StreamSocket::CopyPeerAddress(NetworkAddress* out) const
{
    if (out == nullptr)
        return false;
    return out->Assign(mPeer);
}

void StreamSocket::OnSent(uint16_t n)
{
    // Uses the cached time, not a fresh clock reading.
    mLastSend = mNow;
    SocketBase::OnSent(n);
}

int StreamSocket::OnReceived(uint16_t n)
{
    mLastReceive = mNow;
    return SocketBase::OnReceived(n);
}
