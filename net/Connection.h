// One link as its users see it: owns a TCP stream socket or a UDP datagram
// socket, encodes outgoing messages and queues them until the socket can take
// them, and turns received data frames into packets for its owner.
#pragma once

#include "net/CommBuffer.h"
#include "net/NetworkAddress.h"
#include "net/ReceivedPacket.h"
#include "net/SocketBase.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <ostream>

class NetworkMessage;
class StreamSocket;

enum ConnectionError : int
{
    kConnectionOk = 0,
    kConnectionNotOpen = 4,
    kConnectionNotAllowed = 7,
    kConnectionBadAddress = 10,
    kConnectionOpenFailed = 12,
    kConnectionTooLarge = 14,
    kConnectionNoMessage = 15,
};

class Connection
{
public:
    static constexpr uint16_t kDefaultBufferSize = 1024;
    // Encoded bytes a link may hold for a peer that does not read; beyond
    // it a stream link is closed and a datagram message refused.
    static constexpr size_t kMaxQueuedOutputBytes = 256 * 1024;
    // Received packets kept for the owner; beyond it frames wait in the
    // socket's block and the peer is slowed down by the transport.
    static constexpr size_t kMaxQueuedPackets = 1024;

    explicit Connection(int8_t channel);
    // The server side of an accepted client.
    Connection(std::unique_ptr<StreamSocket> accepted, int8_t channel);
    Connection(const NetworkAddress& address, int8_t channel);
    Connection(const NetworkAddress& address, uint16_t receiveSize, uint16_t sendSize, int8_t channel);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    bool OpenTcp(const NetworkAddress& address);
    bool OpenTcp(const NetworkAddress& address, uint16_t receiveSize, uint16_t sendSize);
    bool OpenUdp(const NetworkAddress& address);
    bool OpenUdp(const NetworkAddress& address, uint16_t receiveSize, uint16_t sendSize);
    void Close();
    void SetSourceFilter(const NetworkAddress& address);

    // The caller keeps the message.
    bool Send(const NetworkMessage* message);
    bool Send(const NetworkAddress& destination, const NetworkMessage* message);
    void Service();
    bool TakeReceived(std::unique_ptr<ReceivedPacket>* out);

    bool IsOpen() const;
    bool HasSocket() const { return mSocket != nullptr; }
    bool HasOpenSocket() const { return mSocket && mSocket->IsValid() && mSocket->IsOpen(); }
    SocketBase* Socket() const { return mSocket.get(); }
    // The socket's link state, or kLinkCreated without a socket.
    int LinkState() const { return mSocket ? mSocket->State() : kLinkCreated; }
    int LastError() const { return mLastError; }
    int8_t Channel() const { return mChannel; }
    bool IsInputAllowed() const { return mInputAllowed; }
    bool IsOutputAllowed() const { return mOutputAllowed; }
    void SetInputAllowed(bool allowed) { mInputAllowed = allowed; }
    void SetOutputAllowed(bool allowed) { mOutputAllowed = allowed; }
    bool IsFiltering() const { return mFilterOn; }
    size_t ReceivedCount() const { return mIncoming.size(); }
    size_t OutgoingCount() const { return mOutgoing.size(); }
    size_t OutgoingBytes() const { return mOutgoingBytes; }
    void DiscardOutgoing();
    void DiscardReceived() { mIncoming.clear(); }
    // Takes no more input and closes once everything queued has gone out,
    // including what is queued after this call (a farewell notice).
    void CloseAfterOutput();
    bool IsClosingAfterOutput() const { return mCloseAfterOutput; }

    friend std::ostream& operator<<(std::ostream& out, const Connection& connection);

private:
    bool OpenSocket(const NetworkAddress& address, uint16_t receiveSize, uint16_t sendSize);
    // Replaces the socket with one for an address of the given kind.
    bool OpenKind(int kind, const NetworkAddress& address, uint16_t receiveSize, uint16_t sendSize);
    // Checks a send on a link of that kind and writes the message into the
    // encoder; false with the reason in mLastError.
    bool Encode(const NetworkMessage* message, bool datagram);
    bool Enqueue(const NetworkAddress* destination);
    void Flush();
    void Receive();

    std::unique_ptr<SocketBase> mSocket;
    int mLastError = kConnectionOk;
    int8_t mChannel;
    bool mInputAllowed = true;
    bool mCloseAfterOutput = false;
    bool mOutputAllowed = true;
    bool mFilterOn = false;
    NetworkAddress mFilter;
    CommBuffer mEncoder;
    std::deque<std::unique_ptr<CommBuffer>> mOutgoing;
    std::deque<std::unique_ptr<ReceivedPacket>> mIncoming;
    std::deque<NetworkAddress> mDestinations;
    size_t mOutgoingBytes = 0;
};
