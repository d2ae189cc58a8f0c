/*
 * Carries whole messages between an owner and one socket through an outgoing and an incoming
 * queue. Send encodes a message into mEncoder and queues a copy of the bytes, and nothing reaches
 * the socket until Service calls Flush. Service then runs the socket and lets Receive turn waiting
 * data frames into packets, which the owner collects with TakeReceived. Both directions use
 * mEncoder, so its content is good only until the next send or receive. For datagrams
 * mDestinations runs in step with mOutgoing, one address for each message.
 */
#include "net/Connection.h"

#include "core/LogStream.h"
#include "net/DatagramSocket.h"
#include "net/NetworkMessage.h"
#include "net/StreamSocket.h"

#include <new>

// A connection can exist without a socket and be given one later by OpenTcp or OpenUdp. The
// output-only channel never queues input.
Connection::Connection(int8_t channel) : mChannel(channel), mInputAllowed(channel != kChannelOutputOnly) {}

Connection::Connection(std::unique_ptr<StreamSocket> accepted, int8_t channel)
    : mSocket(std::move(accepted)), mChannel(channel), mInputAllowed(channel != kChannelOutputOnly)
{
}

Connection::Connection(const NetworkAddress& address, int8_t channel)
    : Connection(address, kDefaultBufferSize, kDefaultBufferSize, channel)
{
}

Connection::Connection(const NetworkAddress& address, uint16_t receiveSize, uint16_t sendSize, int8_t channel)
    : mChannel(channel), mInputAllowed(channel != kChannelOutputOnly)
{
    // A failure is not reported here. It leaves mSocket null, and a later Send then ends with
    // kConnectionNotOpen.
    OpenSocket(address, receiveSize, sendSize);
}

Connection::~Connection()
{
    if (IsOpen())
        Close();
    mOutgoing.clear();
    mDestinations.clear();
    mIncoming.clear();
}

bool Connection::IsOpen() const
{
    // A connection without a socket also counts as open. OpenKind depends on this, since it
    // refuses to work on a connection that is not open.
    return mEncoder.IsValid() && (!mSocket || mSocket->IsValid());
}

bool Connection::OpenSocket(const NetworkAddress& address, uint16_t receiveSize, uint16_t sendSize)
{
    std::unique_ptr<SocketBase> socket;
    if (address.Kind() == kAddressTcpIp)
        socket.reset(new (std::nothrow) StreamSocket(address, receiveSize, sendSize));
    else if (address.Kind() == kAddressUdp)
        socket.reset(new (std::nothrow) DatagramSocket(address, receiveSize, sendSize));
    // An address of another kind leaves the pointer null and fails here too. mSocket is replaced
    // only once the new socket is known to be open.
    if (!socket || !socket->IsValid() || !socket->IsOpen())
        return false;
    mSocket = std::move(socket);
    return true;
}

bool Connection::OpenKind(int kind, const NetworkAddress& address, uint16_t receiveSize, uint16_t sendSize)
{
    if (!IsOpen())
        return false;
    // The kind is tested before the close, so a wrong address does not cost the existing link.
    if (address.Kind() != kind) {
        mLastError = kConnectionBadAddress;
        return false;
    }
    // The old socket and both queues are gone from here on, even if opening the new one fails.
    Close();
    if (!OpenSocket(address, receiveSize, sendSize)) {
        mLastError = kConnectionOpenFailed;
        return false;
    }
    mLastError = kConnectionOk;
    return true;
}

bool Connection::OpenTcp(const NetworkAddress& address)
{
    return OpenTcp(address, kDefaultBufferSize, kDefaultBufferSize);
}

bool Connection::OpenTcp(const NetworkAddress& address, uint16_t receiveSize, uint16_t sendSize)
{
    return OpenKind(kAddressTcpIp, address, receiveSize, sendSize);
}

bool Connection::OpenUdp(const NetworkAddress& address)
{
    return OpenUdp(address, kDefaultBufferSize, kDefaultBufferSize);
}

bool Connection::OpenUdp(const NetworkAddress& address, uint16_t receiveSize, uint16_t sendSize)
{
    return OpenKind(kAddressUdp, address, receiveSize, sendSize);
}

void Connection::Close()
{
    if (!IsOpen())
        return;
    if (mSocket) {
        mSocket->Close();
        mSocket.reset();
    }
    DiscardOutgoing();
    mIncoming.clear();
}

void Connection::DiscardOutgoing()
{
    mOutgoing.clear();
    mDestinations.clear();
    // The byte count must always match the queued messages, so it is reset together with them.
    mOutgoingBytes = 0;
}

void Connection::SetSourceFilter(const NetworkAddress& address)
{
    // The filter is applied as frames are received. Packets already queued stay available.
    mFilterOn = true;
    mFilter = address;
}

// Encode must have succeeded just before, because this uses mSocket unchecked and takes the
// message from mEncoder.
bool Connection::Enqueue(const NetworkAddress* destination)
{
    const uint16_t size = mEncoder.Size();
    // A message that could never fit the socket's send buffer would block
    // its queue for good.
    FrameWriter* writer = mSocket->Writer();
    // The framed size is compared with the whole capacity and not with the free room, since a
    // buffer that is full for now empties again.
    if (writer == nullptr || writer->FrameSize(mSocket->DataFrameHeader(), size) > writer->Capacity()) {
        gLogStream << "Connection::Send: message of " << static_cast<int>(size)
                   << " bytes does not fit the send buffer\n";
        gLogStream.Flush();
        mLastError = kConnectionTooLarge;
        return false;
    }
    if (mOutgoingBytes + size > kMaxQueuedOutputBytes) {
        // A stream cannot skip a message without leaving a gap for the peer, so the link is closed
        // and its queue dropped. A datagram may be lost anyway, so only the new one is discarded.
        if (mSocket->IsStream()) {
            gLogStream << "Connection::Send: the peer does not read, closing the link\n";
            gLogStream.Flush();
            mSocket->Close();
            DiscardOutgoing();
        } else {
            gLogStream << "Connection::Send: outgoing queue full, message dropped\n";
            gLogStream.Flush();
        }
        mLastError = kConnectionTooLarge;
        return false;
    }
    // The queue needs its own copy because mEncoder is used again by the next message in either
    // direction.
    std::unique_ptr<CommBuffer> copy(new (std::nothrow) CommBuffer(mEncoder));
    if (!copy || !copy->IsValid()) {
        mLastError = kConnectionNoMessage;
        return false;
    }
    mOutgoing.push_back(std::move(copy));
    if (destination != nullptr)
        mDestinations.push_back(*destination);
    mOutgoingBytes += size;
    mLastError = kConnectionOk;
    return true;
}

bool Connection::Encode(const NetworkMessage* message, bool datagram)
{
    if (!IsOpen()) {
        mLastError = kConnectionNotOpen;
        return false;
    }
    if (!mOutputAllowed) {
        mLastError = kConnectionNotAllowed;
        return false;
    }
    if (message == nullptr) {
        mLastError = kConnectionNoMessage;
        return false;
    }
    if (!mSocket) {
        mLastError = kConnectionNotOpen;
        return false;
    }
    // A send without a destination needs a stream socket, and one with a destination needs a
    // datagram socket.
    if (mSocket->IsDatagram() != datagram) {
        mLastError = kConnectionNotAllowed;
        return false;
    }
    if (!message->Write(mEncoder)) {
        gLogStream << "Connection::Send: Unable to convert message to CommBuffer\n";
        gLogStream.Flush();
        mLastError = kConnectionNoMessage;
        return false;
    }
    return true;
}

bool Connection::Send(const NetworkMessage* message)
{
    return Encode(message, false) && Enqueue(nullptr);
}

bool Connection::Send(const NetworkAddress& destination, const NetworkMessage* message)
{
    return Encode(message, true) && Enqueue(&destination);
}

void Connection::Flush()
{
    if (!mOutputAllowed)
        return;
    while (!mOutgoing.empty() && mSocket) {
        // While the link is still being made the messages stay queued, and they go out in order
        // once it is connected or bound.
        if (!mSocket->IsValid() || !mSocket->IsOpen() ||
            (mSocket->State() != kLinkConnected && mSocket->State() != kLinkBound))
            return;
        CommBuffer& front = *mOutgoing.front();
        const uint8_t header = mSocket->DataFrameHeader();
        FrameWriter* writer = mSocket->Writer();
        if (writer == nullptr)
            return;
        // A message that fits an empty buffer waits and holds back those behind it, which keeps
        // the order. One that can never fit is logged and then removed below like a sent one, so
        // that the queue moves on.
        if (!writer->CanWrite(header, front.Size())) {
            if (writer->FrameSize(header, front.Size()) <= writer->Capacity())
                return; // room comes back once the socket has sent
            gLogStream << "Connection::Send: message of " << static_cast<int>(front.Size())
                       << " bytes does not fit the send buffer\n";
            gLogStream.Flush();
        } else if (mSocket->IsDatagram()) {
            if (!mDestinations.empty())
                mSocket->SendTo(mDestinations.front(), header, front.Size(), front.Data());
        } else {
            mSocket->Send(header, front.Size(), front.Data());
        }
        if (mSocket->IsDatagram() && !mDestinations.empty())
            mDestinations.pop_front();
        // The count is reduced before the pop, because front refers to the buffer that the pop
        // destroys.
        mOutgoingBytes -= front.Size();
        mOutgoing.pop_front();
    }
}

void Connection::Receive()
{
    while (mSocket && mSocket->IsValid() && mSocket->IsOpen() && mSocket->Reader() &&
           mSocket->Reader()->FrameKind() == kFrameKindData) {
        // Leaving frames in the socket bounds the memory used when the owner falls behind.
        if (mInputAllowed && mIncoming.size() >= kMaxQueuedPackets)
            return; // the owner is not taking packets; leave the frames where they are
        NetworkAddress sender;
        if (mInputAllowed) {
            if (mSocket->IsDatagram())
                sender = mSocket->FrameSender();
            else
                mSocket->CopyPeerAddress(&sender);
        }
        // A frame that is filtered out or not allowed must still be consumed. Otherwise the loop
        // would meet the same frame again without end.
        if (mInputAllowed && (!mFilterOn || SameHost(mFilter, sender))) {
            if (!mSocket->ReceiveInto(mEncoder))
                return;
            std::unique_ptr<ReceivedPacket> packet;
            // The channel decides the form of the packet: the datagram channel records the
            // sender's address, the others record the channel number.
            if (mChannel == kChannelDatagram)
                packet.reset(new (std::nothrow) ReceivedPacket(sender, mEncoder));
            else
                packet.reset(new (std::nothrow) ReceivedPacket(mChannel, mEncoder));
            if (packet)
                mIncoming.push_back(std::move(packet));
        } else {
            mSocket->ConsumeFrame();
        }
    }
}

void Connection::CloseAfterOutput()
{
    // Queued output is still sent, and Service closes the link once it is gone. Packets not yet
    // taken are dropped at once.
    mCloseAfterOutput = true;
    mIncoming.clear();
}

void Connection::Service()
{
    if (!IsOpen() || !HasOpenSocket())
        return;
    // Flushing first puts queued messages into the send buffer before the socket does its work, so
    // they can leave in the same pass.
    Flush();
    mSocket->Service();
    if (mCloseAfterOutput) {
        // Both the queue and the socket's send buffer must be empty before the close, or the last
        // messages would be cut off. Nothing more is received while waiting.
        const FrameWriter* writer = mSocket->Writer();
        if (mOutgoing.empty() && (writer == nullptr || writer->IsEmpty()))
            Close();
        return;
    }
    // The state is tested again because the socket's own service may have ended the link.
    if (IsOpen() && HasOpenSocket())
        Receive();
}

bool Connection::TakeReceived(std::unique_ptr<ReceivedPacket>* out)
{
    if (!IsOpen() || mIncoming.empty() || out == nullptr)
        return false;
    *out = std::move(mIncoming.front());
    mIncoming.pop_front();
    return true;
}

std::ostream& operator<<(std::ostream& out, const Connection& connection)
{
    if (!connection.IsOpen())
        return out << "Uninitialized Connection Object";
    // The channel is an 8-bit type, which the stream would print as a character without the cast.
    out << "Connection (" << static_cast<int>(connection.mChannel) << ")";
    const SocketBase* socket = connection.mSocket.get();
    // A bound socket is left out, as it has no single peer to name.
    if (socket != nullptr && socket->IsValid() && socket->IsOpen() && socket->State() != kLinkBound) {
        NetworkAddress peer;
        if (socket->CopyPeerAddress(&peer)) {
            out << (socket->State() == kLinkConnecting ? ", Connecting to " : ", Connected to ") << peer.ToText()
                << "\n";
        }
    }
    if (!connection.mOutputAllowed)
        out << ", [No Output Allowed]";
    if (!connection.mInputAllowed)
        out << ", [No Input Allowed]";
    if (connection.mFilterOn)
        out << ", Filtering to only allow messages from " << connection.mFilter.ToText();
    if (!connection.mIncoming.empty())
        out << ", (At least one message pending)";
    return out;
}
