/*
 * Supplies the defaults that a concrete manager overrides: sends that report failure and hooks
 * that do nothing. The two AndDelete calls take over a message and pass it to the virtual Send or
 * SendToSet, so it is deleted whether or not the send succeeds. The host is a clone the manager
 * owns, and a failed clone leaves the manager invalid.
 */
#include "net/NetworkManager.h"

#include "net/NetworkMessage.h"

NetworkManager::NetworkManager(const NetworkHostBase& host, int8_t channel) : MessageDispatcher(channel)
{
    mHost = host.Clone();
    if (!mHost)
        mValid = false;
}

NetworkManager::~NetworkManager() = default;

void NetworkManager::SetClientDataAddress(int, const NetworkAddress&) {}

bool NetworkManager::SendToSet(const NetworkMessage*, const PlayerIdSet&)
{
    return false;
}

bool NetworkManager::Send(const NetworkMessage*, int)
{
    return false;
}

bool NetworkManager::SendUnreliableToSet(const NetworkMessage*, const PlayerIdSet&)
{
    return false;
}

bool NetworkManager::SendUnreliable(const NetworkMessage*, int)
{
    return false;
}

void NetworkManager::OnPeerConnected(int) {}
void NetworkManager::OnPeerLost(int) {}
void NetworkManager::OnTakingOver() {}
void NetworkManager::OnTookOver() {}
void NetworkManager::OnHandingOver(NetworkManager*) {}
void NetworkManager::OnBeforeHandOver() {}
void NetworkManager::OnHandedOver() {}

bool NetworkManager::SendAndDelete(NetworkMessage* message, int peerId)
{
    if (message == nullptr)
        return false;
    std::unique_ptr<NetworkMessage> owned(message);
    return Send(owned.get(), peerId);
}

bool NetworkManager::SendToSetAndDelete(NetworkMessage* message, const PlayerIdSet& ids)
{
    if (message == nullptr)
        return false;
    std::unique_ptr<NetworkMessage> owned(message);
    return SendToSet(owned.get(), ids);
}

void NetworkManager::CopySettingsTo(NetworkManager* other) const
{
    // An invalid receiver gets nothing, so the copy of mValid below can turn a valid manager
    // invalid but cannot revive one that is already invalid.
    if (other == nullptr || !other->mValid)
        return;
    other->mCustomSize = mCustomSize;
    other->mBufferSize = mBufferSize;
    other->mValid = mValid;
}
