/*
 * Runs the joining side of a network game over one TCP link, with an optional UDP port for
 * receiving. Connect starts the attempt, and Poll services the link and turns a change of its
 * state into a connected, lost or failed callback. Once the TCP link is up, the data port is
 * opened and its address is sent to the server over that link. HandOver moves both links to the
 * next manager without reconnecting.
 */
#include "net/NetworkClient.h"

#include "core/LogStream.h"
#include "net/DataPortMessage.h"

#include <new>

NetworkClient::NetworkClient(const NetworkHostBase& host, int8_t channel) : NetworkManager(host, channel) {}

NetworkClient::~NetworkClient() = default;

bool NetworkClient::IsReliableConnected() const
{
    return mReliable && mReliable->HasSocket() && mReliable->LinkState() == kLinkConnected;
}

bool NetworkClient::IsOpen() const
{
    if (!mValid || !mReliable || !mReliable->HasSocket())
        return false;
    const int state = mReliable->LinkState();
    return state == kLinkConnecting || state == kLinkConnected;
}

bool NetworkClient::Connect(const NetworkAddress& server)
{
    if (!mValid || IsOpen())
        return false;
    // IsOpen was false, so whatever links remain are finished ones and can be replaced.
    mUnreliable.reset();
    mReliable.reset(new (std::nothrow) Connection(kChannelServerLink));
    if (!mReliable)
        return false;
    if (!mHost || mHost->GetKind() != server.IsValid())
        return false;
    if (mCustomSize)
        return mReliable->OpenTcp(server, mBufferSize, mBufferSize);
    return mReliable->OpenTcp(server);
}

void NetworkClient::CloseLinks()
{
    if (mReliable)
        mReliable->Close();
    if (mUnreliable)
        mUnreliable->Close();
}

void NetworkClient::Poll()
{
    if (!IsOpen())
        return;
    const int before = mReliable->LinkState();
    ProcessIncoming(&mReliable, true);
    // ProcessIncoming gets the address of the owning pointer, so the link is tested again before
    // use. A link without a socket counts as created, which matches no branch below and raises no
    // callback.
    if (mReliable) {
        const int after = mReliable->HasSocket() ? mReliable->LinkState() : kLinkCreated;
        if (after != before) {
            if (after == kLinkConnected) {
                // The data port is set up before OnPeerConnected, so its address message is sent
                // ahead of anything that callback sends.
                if (mValid && mHost && mHost->WantsDataPort())
                    CreateUnreliableDataPort();
                OnPeerConnected(kChannelServerLink);
            } else if (after == kLinkClosed) {
                CloseLinks();
                OnPeerLost(kChannelServerLink);
            } else if (after == kLinkFailed) {
                CloseLinks();
                OnConnectFailed(kChannelServerLink);
            }
        }
    }
    // The callbacks above may have closed or dropped the links, hence the fresh checks.
    if (IsOpen() && IsReliableConnected() && mUnreliable)
        ProcessIncoming(&mUnreliable, true);
}

void NetworkClient::CheckLinks()
{
    if (!IsOpen() || !IsReliableConnected())
        return;
    ProcessIncoming(&mReliable, false);
    if (mReliable && mReliable->HasSocket() && mReliable->LinkState() == kLinkClosed) {
        CloseLinks();
        OnPeerLost(kChannelServerLink);
    }
}

void NetworkClient::CreateUnreliableDataPort()
{
    if (!mValid || !mHost || !mHost->WantsDataPort() || !IsReliableConnected())
        return;
    // Built in a local pointer and moved into the member only after it opens, so a failure leaves
    // the client working over TCP alone.
    std::unique_ptr<Connection> port(new (std::nothrow) Connection(kChannelServerLink));
    bool ok = port != nullptr;
    if (ok) {
        port->SetOutputAllowed(false);
        port->SetInputAllowed(true);
        port->DiscardOutgoing();
        // Uses the local address of the TCP link, so the UDP port opens on the interface that
        // reaches the server.
        const NetworkAddress local = mReliable->Socket()->LocalAddress();
        const NetworkAddress udp = mValid ? mHost->UdpAddressFor(local) : EmptyNetworkAddress;
        ok = mCustomSize ? port->OpenUdp(udp, mBufferSize, mBufferSize) : port->OpenUdp(udp);
    }
    if (!ok) {
        gLogStream << "Client: Unable to create an unreliable data port, defaulting to reliable mode\n";
        gLogStream.Flush();
        return;
    }
    mUnreliable = std::move(port);
    // Sent after opening, because the message carries the address the socket actually got.
    SendAndDelete(new (std::nothrow) DataPortMessage(mUnreliable->Socket()->LocalAddress()), kChannelServerLink);
    NetworkAddress peer;
    if (mReliable->Socket()->CopyPeerAddress(&peer))
        mUnreliable->SetSourceFilter(peer);
}

void NetworkClient::Disconnect()
{
    if (!IsOpen())
        return;
    // Must be read before the links go, since afterwards IsReliableConnected is false and a lost
    // connection would be reported as a failed attempt.
    const bool wasConnected = IsReliableConnected();
    CloseLinks();
    mReliable.reset();
    mUnreliable.reset();
    if (wasConnected)
        OnPeerLost(kChannelServerLink);
    else
        OnConnectFailed(kChannelServerLink);
}

void NetworkClient::Shutdown()
{
    if (!IsOpen())
        return;
    // Unlike Disconnect, this raises no callback.
    CloseLinks();
    mReliable.reset();
    mUnreliable.reset();
}

NetworkManager* NetworkClient::HandOver(NetworkManager* next)
{
    auto* client = dynamic_cast<NetworkClient*>(next);
    // A refusal returns this manager, still holding its links; the caller should go on with
    // whichever manager is returned.
    if (client == nullptr || client == this || !client->IsValid())
        return this;
    OnBeforeHandOver();
    client->OnTakingOver();
    CopySettingsTo(client);
    client->mReliable = std::move(mReliable);
    client->mUnreliable = std::move(mUnreliable);
    OnHandingOver(client);
    // The moved link is already connected, so the next manager's Poll would see no change of
    // state; the callback is made here instead.
    if (client->IsOpen() && client->IsReliableConnected())
        client->OnPeerConnected(kChannelServerLink);
    client->OnTookOver();
    OnHandedOver();
    return client;
}

bool NetworkClient::Send(const NetworkMessage* message, int peerId)
{
    if (!IsOpen() || !IsReliableConnected() || peerId != kChannelServerLink || message == nullptr)
        return false;
    return mReliable->Send(message);
}

void NetworkClient::OnConnectFailed(int) {}
