/*
 * Keeps the clients of a game in numbered slots, where the client id is the slot index plus one.
 * Start records the listen address and opens the data link if the host wants one, StartListening
 * then opens the port, and Poll moves accepted sockets into free slots and services the links.
 * Reliable messages use the client's own link; unreliable ones use the shared data link once the
 * client's data address is known. HandOver moves links, slots and port to the next server without
 * changing ids.
 */
#include "net/NetworkServer.h"

#include "core/LogStream.h"
#include "net/DataPortMessage.h"
#include "net/StreamSocket.h"

#include <new>
#include <sstream>

NetworkServer::NetworkServer(const NetworkHostBase& host, int8_t channel) : NetworkManager(host, channel)
{
    // The base constructor has already cloned the host, and the test reads that clone rather than
    // the argument.
    if (mValid && mHost && mHost->WantsDataPort())
        DataPortMessage::Register(*this);
}

NetworkServer::~NetworkServer() = default;

// The cap keeps ids inside the slot table whatever the client limit says. A limit of 8 allows ids
// 1 to 8, at indexes 0 to 7.
int NetworkServer::UsableLimit() const
{
    const int limit = GetClientLimit();
    return limit < kSlotCount ? limit : kSlotCount;
}

bool NetworkServer::IsClientUsable(int clientId) const
{
    return clientId >= 1 && clientId <= UsableLimit() && mClients[static_cast<size_t>(clientId - 1)].inUse;
}

// A true result also means that slot.link is set; Send, SendUnreliable, DropClient and
// DescribeClient rely on this when they use the link without testing it.
bool NetworkServer::IsClientConnected(int clientId) const
{
    if (!IsClientUsable(clientId))
        return false;
    const ClientSlot& slot = mClients[static_cast<size_t>(clientId - 1)];
    return slot.link && slot.link->HasSocket() && slot.link->LinkState() == kLinkConnected;
}

// The result can be null when memory runs out, and a link that exists may still have failed to
// open, so the caller checks both.
std::unique_ptr<Connection> NetworkServer::MakeConnection(const NetworkAddress& address, int8_t channel) const
{
    if (mCustomSize)
        return std::unique_ptr<Connection>(new (std::nothrow)
                                               Connection(address, mBufferSize, mBufferSize, channel));
    return std::unique_ptr<Connection>(new (std::nothrow) Connection(address, channel));
}

bool NetworkServer::Start(const NetworkAddress& listenAddress)
{
    if (!mValid || mStarted || !mHost || mHost->GetKind() != listenAddress.IsValid())
        return false;
    mListenAddress = listenAddress;
    if (mHost->WantsDataPort()) {
        // The host returns its one working address, which the next factory call rewrites, so a
        // copy is taken here.
        const NetworkAddress udp = mHost->UdpAddressFor(listenAddress);
        mDataLink = MakeConnection(udp, kChannelOutputOnly);
        if (!mDataLink || !mDataLink->IsOpen() || !mDataLink->HasOpenSocket()) {
            // mStarted is still false at this point, so a failed data link does not stop a later
            // call of Start.
            mDataLink.reset();
            return false;
        }
    }
    mStarted = true;
    return true;
}

void NetworkServer::StartListening()
{
    if (!mValid || !mStarted || mListenPort || !mHost)
        return;
    mListenPort = mHost->CreateListenPort(mListenAddress);
    // An invalid port is dropped at once, because IsOpen looks only at whether the pointer is set.
    if (mListenPort && !mListenPort->IsValid())
        mListenPort.reset();
}

bool NetworkServer::IsOpen() const
{
    // Clients keep the server open even without a port. A started server with neither port nor
    // clients is not open, and Poll then does nothing.
    return mValid && ((mStarted && mListenPort) || mClientCount > 0);
}

void NetworkServer::EmptySlot(int index)
{
    ClientSlot& slot = mClients[static_cast<size_t>(index)];
    // Counting down only for a slot in use makes a second call for the same slot harmless, for
    // example after a hook has already dropped the client.
    if (slot.inUse && mClientCount > 0)
        --mClientCount;
    slot.inUse = false;
    slot.link.reset();
    slot.dataAddress.Clear();
    slot.dataAddressKnown = false;
}

void NetworkServer::DropClient(int clientId)
{
    if (!IsOpen() || !IsClientUsable(clientId))
        return;
    const int index = clientId - 1;
    if (IsClientConnected(clientId)) {
        mClients[static_cast<size_t>(index)].link->Close();
        OnPeerLost(clientId);
    }
    // The count follows the slots, also for a link that was already gone.
    EmptySlot(index);
}

void NetworkServer::AcceptClient()
{
    if (!mValid || !mStarted || !mListenPort || !mListenPort->IsValid() || !mListenPort->HasAccepted())
        return;
    std::unique_ptr<StreamSocket> socket;
    const uint16_t size = mCustomSize ? mBufferSize : Connection::kDefaultBufferSize;
    if (!mListenPort->TakeAccepted(&socket, size, size))
        return;
    int free = -1;
    // The lowest free slot wins, so ids are reused: with indexes 0 and 2 taken, the newcomer gets
    // index 1 and client id 2.
    for (int i = 0; i < UsableLimit(); ++i) {
        if (!mClients[static_cast<size_t>(i)].inUse) {
            free = i;
            break;
        }
    }
    if (free < 0) {
        // Full: the client sees its connection closed at once.
        std::ostringstream line;
        line << "Farwatch: every client slot is taken, connection from " << socket->PeerAddress() << " closed";
        mRefusedConnections.Refused("every client slot is taken", line.str());
        socket->Close();
        return;
    }
    std::unique_ptr<Connection> link(new (std::nothrow) Connection(std::move(socket), static_cast<int8_t>(free + 1)));
    // On failure the socket goes away with the link, and the slot has not been touched yet.
    if (!link || !link->IsOpen() || !link->HasOpenSocket())
        return;
    ClientSlot& slot = mClients[static_cast<size_t>(free)];
    slot.link = std::move(link);
    slot.dataAddress.Clear();
    slot.dataAddressKnown = false;
    slot.inUse = true;
    ++mClientCount;
    // The hook comes last, when the slot is filled and counted, so that it finds the new client in
    // place.
    OnPeerConnected(free + 1);
}

void NetworkServer::ServiceSlot(int index, bool dispatch)
{
    ClientSlot& slot = mClients[static_cast<size_t>(index)];
    if (!slot.inUse)
        return;
    ProcessIncoming(&slot.link, dispatch);
    // A dispatched message may have dropped the client already.
    ClientSlot& after = mClients[static_cast<size_t>(index)];
    if (!after.inUse)
        return;
    // A missing link counts as lost, like one without a socket or in another state. OnPeerLost
    // runs while the slot is still in use, and EmptySlot follows.
    if (!after.link || !after.link->HasSocket() || after.link->LinkState() != kLinkConnected) {
        OnPeerLost(index + 1);
        EmptySlot(index);
    }
}

void NetworkServer::Poll()
{
    if (!IsOpen())
        return;
    if (mValid && mStarted && mListenPort) {
        mListenPort->Accept();
        // The port is tested again on each turn because AcceptClient calls a hook, which may shut
        // the server down and remove it.
        while (mListenPort && mListenPort->IsValid() && mListenPort->HasAccepted())
            AcceptClient();
    }
    int nextStart = -1;
    // The first slot to be serviced rotates so that no client is always first. With start 0 and
    // indexes 0, 3 and 5 in use, this turn goes 0, 3, 5 and the next one 3, 5, 0. IsOpen is asked
    // before each step because a dispatched message may shut the server down or hand it over.
    for (int step = 0; step < kSlotCount && IsOpen(); ++step) {
        const int index = (mServiceStart + step) % kSlotCount;
        if (!mClients[static_cast<size_t>(index)].inUse)
            continue;
        if (step > 0 && nextStart < 0)
            nextStart = index;
        ServiceSlot(index, true);
    }
    // Shutdown and HandOver set mServiceStart to 0; the IsOpen test keeps that value from being
    // overwritten after either of them.
    if (IsOpen() && nextStart >= 0)
        mServiceStart = nextStart;
    if (mValid && mHost) {
        if (mHost->UsesGroupSend())
            ProcessIncoming(&mGroupLink, true);
        if (mHost->WantsDataPort())
            ProcessIncoming(&mDataLink, true);
    }
}

void NetworkServer::CheckLinks()
{
    if (!IsOpen())
        return;
    // Uses the same order as Poll but leaves mServiceStart alone. Lost clients are still reported
    // through OnPeerLost and their slots emptied.
    for (int step = 0; step < kSlotCount && IsOpen(); ++step)
        ServiceSlot((mServiceStart + step) % kSlotCount, false);
    ProcessIncoming(&mGroupLink, false);
    ProcessIncoming(&mDataLink, false);
}

bool NetworkServer::Send(const NetworkMessage* message, int peerId)
{
    if (message == nullptr)
        return false;
    // Id 0 is the host itself: nothing is sent, and the success keeps a set that contains the host
    // from being reported as failed.
    if (peerId == 0)
        return true;
    if (peerId < 0 || !IsOpen() || !IsClientConnected(peerId))
        return false;
    return mClients[static_cast<size_t>(peerId - 1)].link->Send(message);
}

bool NetworkServer::SendUnreliable(const NetworkMessage* message, int peerId)
{
    if (message == nullptr)
        return false;
    if (peerId == 0)
        return true;
    if (peerId < 0 || !IsOpen() || !IsClientConnected(peerId))
        return false;
    const ClientSlot& slot = mClients[static_cast<size_t>(peerId - 1)];
    // Until the client's data address is known, the message goes over its ordinary link instead.
    if (mValid && mHost && mHost->WantsDataPort() && slot.dataAddressKnown && mDataLink)
        return mDataLink->Send(slot.dataAddress, message);
    return slot.link->Send(message);
}

bool NetworkServer::SendToEach(const NetworkMessage* message, const PlayerIdSet& ids, SendFunction send)
{
    if (!IsOpen() || message == nullptr)
        return false;
    // A player whose link just went still gets no message, but the players
    // after it in the set do: stopping here would lose them theirs.
    bool all = true;
    for (int8_t id : ids) {
        // Both functions are virtual, so the call through the pointer reaches a subclass's
        // override. With ids 2, 5 and 7 and client 5 gone, 2 and 7 are still tried and the result
        // is false; an empty set gives true.
        if (!(this->*send)(message, id))
            all = false;
    }
    return all;
}

bool NetworkServer::SendToSet(const NetworkMessage* message, const PlayerIdSet& ids)
{
    return SendToEach(message, ids, &NetworkServer::Send);
}

bool NetworkServer::SendUnreliableToSet(const NetworkMessage* message, const PlayerIdSet& ids)
{
    return SendToEach(message, ids, &NetworkServer::SendUnreliable);
}

void NetworkServer::SetClientDataAddress(int clientId, const NetworkAddress& address)
{
    if (!IsOpen() || !IsClientConnected(clientId) || !mValid || !mHost || !mHost->WantsDataPort() ||
        !address.IsValid())
        return;
    ClientSlot& slot = mClients[static_cast<size_t>(clientId - 1)];
    NetworkAddress peer;
    slot.link->Socket()->CopyPeerAddress(&peer);
    // Datagrams go only to the machine the client connected from, so that a
    // client cannot aim the server's traffic at a third host.
    if (address.Kind() != kAddressUdp || address.Port() == 0 || !SameHost(address, peer)) {
        gLogStream << "Farwatch: refused data port of client " << clientId << ": " << address << "\n";
        gLogStream.Flush();
        return;
    }
    slot.dataAddress = address;
    slot.dataAddressKnown = true;
}

void NetworkServer::DescribeClient(int clientId, String* out) const
{
    if (out == nullptr)
        return;
    if (!IsClientConnected(clientId)) {
        *out = "Non-Client ID";
        return;
    }
    std::ostringstream text;
    text << *mClients[static_cast<size_t>(clientId - 1)].link;
    *out = text.str().c_str();
}

// Closes the links without calling OnPeerLost, so subclasses get no notice for each client. The
// host and the buffer settings stay, and mStarted is cleared, which Start requires.
void NetworkServer::Shutdown()
{
    if (!mValid)
        return;
    mListenPort.reset();
    mListenAddress.Clear();
    mStarted = false;
    mGroupLink.reset();
    mDataLink.reset();
    for (ClientSlot& slot : mClients) {
        if (slot.inUse && slot.link)
            slot.link->Close();
        slot.inUse = false;
        slot.link.reset();
        slot.dataAddress.Clear();
        slot.dataAddressKnown = false;
    }
    mClientCount = 0;
    mServiceStart = 0;
}

NetworkManager* NetworkServer::HandOver(NetworkManager* next)
{
    auto* server = dynamic_cast<NetworkServer*>(next);
    // Returning this tells the caller that nothing was moved and that this server is still the
    // current one.
    if (server == nullptr || server == this || !server->IsValid())
        return this;
    OnBeforeHandOver();
    server->OnTakingOver();
    // The buffer size matters only for connections made later; links that move keep the buffers
    // they have.
    CopySettingsTo(server);
    server->mListenAddress = mListenAddress;
    mListenAddress.Clear();
    server->mListenPort = std::move(mListenPort);
    server->mStarted = mStarted;
    mStarted = false;
    server->mGroupLink = std::move(mGroupLink);
    server->mDataLink = std::move(mDataLink);
    server->mServiceStart = mServiceStart;
    mServiceStart = 0;
    OnHandingOver(server);
    // The count is built anew from the slots that arrive, whatever the receiver held before.
    server->mClientCount = 0;
    for (int i = 0; i < kSlotCount; ++i) {
        ClientSlot& from = mClients[static_cast<size_t>(i)];
        ClientSlot& to = server->mClients[static_cast<size_t>(i)];
        to.inUse = from.inUse;
        // Moving leaves the old slot's link null, so each connection has one owner throughout.
        // Slots keep their index, and a client at index 4 is still id 5.
        to.link = std::move(from.link);
        to.dataAddress = from.dataAddress;
        to.dataAddressKnown = from.dataAddressKnown;
        from.inUse = false;
        from.dataAddress.Clear();
        from.dataAddressKnown = false;
        if (to.inUse)
            ++server->mClientCount;
    }
    // The hooks wait for a second pass so that each one sees the complete table. The slot is
    // tested again at every step, since an earlier hook may have dropped a client.
    for (int i = 0; i < kSlotCount; ++i) {
        if (server->mClients[static_cast<size_t>(i)].inUse)
            server->OnPeerConnected(i + 1);
    }
    mClientCount = 0;
    server->OnTookOver();
    OnHandedOver();
    return server;
}
