/*
 * Runs a non-blocking UDP socket that holds one outgoing datagram and a block of received frames.
 * The constructor binds the socket and marks it open; SendTo tries to send at once, and Service
 * retries what is left before it reads. mSenders runs parallel to the frames in the reader, one
 * address per accepted datagram, so both must be added to and removed from together. FrameSender
 * therefore has to be asked before ConsumeFrame drops the frame.
 */
#include "net/DatagramSocket.h"

#include "core/LogStream.h"
#include "net/SocketErrorLog.h"
#include "platform/winsock/WinSockErrorText.h"
#include "net/DatagramFrameReader.h"
#include "net/DatagramFrameWriter.h"

#include <cstring>

DatagramSocket::DatagramSocket(const NetworkAddress& local, uint16_t receiveSize, uint16_t sendSize)
{
    mState = kLinkBound;
    mReader = std::make_unique<DatagramFrameReader>(receiveSize);
    mWriter = std::make_unique<DatagramFrameWriter>(sendSize);
    if (!mReader->IsValid() || !mWriter->IsValid())
        return;
    mValid = true;
    if (!Open(local)) {
        mValid = false;
        return;
    }
    // Read back from the socket because a bind to port 0 lets the system choose the port.
    mLocal.SetFromSocket(kAddressUdp, mHandle);
    MarkOpen();
}

DatagramSocket::~DatagramSocket()
{
    CloseHandle();
}

void DatagramSocket::CloseHandle()
{
    // Resetting the handle makes a second call harmless, as when the destructor runs after Close.
    if (mHandle != INVALID_SOCKET) {
        closesocket(mHandle);
        mHandle = INVALID_SOCKET;
    }
}

bool DatagramSocket::Open(const NetworkAddress& local)
{
    if (local.Kind() != kAddressUdp) {
        gLogStream << "Farwatch: UDP illegal local address\n";
        gLogStream.Flush();
        return false;
    }
    mHandle = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (mHandle == INVALID_SOCKET) {
        LogSocketError("Farwatch: UDP socket() call fails with error ", WSAGetLastError());
        return false;
    }
    // Without this option the system refuses to send to a broadcast address.
    const int32_t one = 1;
    if (setsockopt(mHandle, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&one), sizeof one) ==
        SOCKET_ERROR) {
        LogSocketError("Farwatch: UDP setsockopt() error ", WSAGetLastError());
        CloseHandle();
        return false;
    }
    // In blocking mode the receive loop in Service would hang as soon as no datagram was waiting.
    uint32_t nonBlocking = 1;
    if (ioctlsocket(mHandle, FIONBIO, &nonBlocking) == SOCKET_ERROR) {
        LogSocketError("Farwatch: UDP ioctlsocket() ", WSAGetLastError());
        CloseHandle();
        return false;
    }
    sockaddr_in sa;
    if (!local.ToSockaddr(&sa)) {
        gLogStream << "Farwatch: UDP illegal local address\n";
        gLogStream.Flush();
        CloseHandle();
        return false;
    }
    if (bind(mHandle, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == SOCKET_ERROR) {
        gLogStream << "Farwatch: UDP bind() error (" << WSAErrorText(WSAGetLastError()) << ") binding to " << local
                   << "\n";
        gLogStream.Flush();
        CloseHandle();
        return false;
    }
    return true;
}

bool DatagramSocket::SendTo(const NetworkAddress& destination, uint8_t header, uint16_t n, const uint8_t* payload)
{
    if (!mValid || !mOpen || (mState != kLinkConnected && mState != kLinkBound)) {
        mLastError = kSocketNotOpen;
        return false;
    }
    // This also fails while an earlier datagram is still waiting, so kSocketFrameTooLarge does not
    // prove that the frame itself is too big.
    if (!mWriter->CanWrite(header, n)) {
        mLastError = kSocketFrameTooLarge;
        return false;
    }
    if (destination.Kind() != kAddressUdp || destination.Port() == 0) {
        mLastError = kSocketBadAddress;
        return false;
    }
    // Converted before anything is written, so a bad address leaves no datagram behind in the
    // writer.
    sockaddr_in sa;
    if (!destination.ToSockaddr(&sa)) {
        mLastError = kSocketNoDestination;
        return false;
    }
    if (!mWriter->WriteFrame(header, payload, n)) {
        mLastError = kSocketFrameTooLarge;
        return false;
    }
    // Kept in members because Service may have to send the datagram later.
    mDestination = destination;
    mDestinationSockaddr = sa;
    Flush();
    // Success means the datagram was accepted; Flush may have kept it for later or dropped it.
    mLastError = kSocketOk;
    return true;
}

void DatagramSocket::Flush()
{
    const uint16_t pending = mWriter->PendingBytes();
    if (pending == 0)
        return;
    const int n = sendto(mHandle, reinterpret_cast<const char*>(mWriter->SendPointer()), pending, 0,
                         reinterpret_cast<const sockaddr*>(&mDestinationSockaddr), sizeof mDestinationSockaddr);
    if (n == SOCKET_ERROR) {
        // A busy socket keeps the datagram for the next Service. After other errors it is dropped,
        // since CanWrite would refuse every later send while it stayed.
        if (WSAGetLastError() != WSAEWOULDBLOCK)
            mWriter->Clear();
        return;
    }
    if (n != pending) {
        mWriter->Clear();
        return;
    }
    OnSent(static_cast<uint16_t>(n));
}

void DatagramSocket::Service()
{
    if (!mValid || !mOpen)
        return;
    if (mWriter->PendingBytes() > 0)
        Flush();
    // The limit keeps a steady stream of datagrams from holding the caller here.
    for (int i = 0; i < kMaxDatagramsPerService && mReader->FreeSpace() > 0; ++i) {
        // A datagram that does not fit the free space waits in the system
        // until the block has been emptied, instead of being cut and lost;
        // one that could never fit is read and dropped.
        uint32_t waiting = 0;
        // With a capacity of 1024 and 200 bytes free, a datagram of 500 waits, while one of 2000
        // goes on to recvfrom and is lost there.
        if (ioctlsocket(mHandle, FIONREAD, &waiting) != SOCKET_ERROR && waiting > mReader->FreeSpace() &&
            waiting <= mReader->Capacity())
            break;
        sockaddr_in from;
        std::memset(&from, 0, sizeof from);
        int fromLength = sizeof from;
        const int n = recvfrom(mHandle, reinterpret_cast<char*>(mReader->ReceivePointer()), mReader->FreeSpace(), 0,
                               reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n == SOCKET_ERROR) {
            // Winsock has already removed the oversized datagram, so the loop can go on to the
            // next one.
            if (WSAGetLastError() == WSAEMSGSIZE)
                continue;
            break;
        }
        // A rejected datagram must add no sender, or later frames would be paired with the wrong
        // address.
        if (OnReceived(static_cast<uint16_t>(n)) > 0)
            mSenders.push_back(from);
    }
}

void DatagramSocket::ConsumeFrame()
{
    if (mReader->FrameKind() != kFrameKindData)
        return;
    mReader->Consume();
    if (!mSenders.empty())
        mSenders.pop_front();
}

const NetworkAddress& DatagramSocket::FrameSender()
{
    // The result refers to a member that a later call overwrites, so a caller that needs it longer
    // has to copy it. With no data frame waiting it is still the previous sender.
    if (mReader->FrameKind() == kFrameKindData && !mSenders.empty())
        mCurrentSender.SetFromSockaddr(kAddressUdp, mSenders.front());
    return mCurrentSender;
}

void DatagramSocket::Close()
{
    if (!mValid)
        return;
    // mValid stays true after closing; it is mOpen that makes SendTo and Service refuse. A
    // datagram still pending is discarded, and the senders go together with the reader's frames.
    mOpen = false;
    mWriter->Clear();
    mReader->Reset();
    mSenders.clear();
    CloseHandle();
    mState = kLinkClosed;
}
