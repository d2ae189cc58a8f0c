/*
 * Supplies the behaviour that sockets share or may leave out. Sending is refused by default,
 * buffer calls are passed to the reader or writer if there is one, and ReceiveInto moves the front
 * data frame from the reader to the caller. Derived sockets create the buffers and override what
 * they support.
 */
#include "net/SocketBase.h"

#include "net/CommBuffer.h"

SocketBase::~SocketBase() = default;

bool SocketBase::Send(uint8_t, uint16_t, const uint8_t*)
{
    mLastError = kSocketNotSupported;
    return false;
}

bool SocketBase::SendTo(const NetworkAddress&, uint8_t, uint16_t, const uint8_t*)
{
    mLastError = kSocketNotSupported;
    return false;
}

void SocketBase::ConsumeFrame()
{
    if (mReader)
        mReader->Consume();
}

const NetworkAddress& SocketBase::FrameSender()
{
    return EmptyNetworkAddress;
}

bool SocketBase::CopyPeerAddress(NetworkAddress*) const
{
    return false;
}

uint16_t SocketBase::PendingBytes() const
{
    return mWriter ? mWriter->PendingBytes() : 0;
}

void SocketBase::MarkOpen()
{
    // A socket whose setup failed can never be opened.
    if (mValid)
        mOpen = true;
}

void SocketBase::MarkClosed()
{
    if (mValid)
        mOpen = false;
}

void SocketBase::OnSent(uint16_t n)
{
    if (mWriter)
        mWriter->OnSent(n);
}

int SocketBase::OnReceived(uint16_t n)
{
    return mReader ? mReader->SplitFrames(n) : 0;
}

bool SocketBase::ReceiveInto(CommBuffer& buffer)
{
    if (!mValid || !mOpen || !mReader || mReader->FrameKind() != kFrameKindData) {
        mLastError = kSocketNoFrame;
        return false;
    }
    // Header, length and payload must be read before ConsumeFrame gives the frame up.
    const uint8_t header = mReader->HeaderByte();
    const uint16_t n = mReader->PayloadLength();
    buffer.Assign(n, n > 0 ? mReader->Payload() : nullptr, (header & kFrameTyped) != 0);
    ConsumeFrame();
    mLastError = kSocketOk;
    return true;
}
