// The owner of a machine's links for one phase of a multiplayer game: opens
// them, polls them once per main-loop turn, sends to peers by id, reports
// peers that arrive or leave through hooks, and hands its links over to the
// manager of the next phase.
//
// Peer ids: on a client -1 names the server; on the server 1..31 name the
// clients and 0 the host itself.
#pragma once

#include "game/PlayerIdSet.h"
#include "net/MessageDispatcher.h"
#include "net/NetworkHostBase.h"

#include <cstdint>
#include <memory>

class NetworkMessage;

class NetworkManager : public MessageDispatcher
{
public:
    NetworkManager(const NetworkHostBase& host, int8_t channel);
    ~NetworkManager() override;

    void Poll() override {}

    // Services the links without dispatching and drops the lost ones.
    virtual void CheckLinks() = 0;
    virtual void SetClientDataAddress(int clientId, const NetworkAddress& address);
    // Moves the links to the next manager; returns the one that is current.
    virtual NetworkManager* HandOver(NetworkManager* next) = 0;
    // The caller keeps the message.
    virtual bool SendToSet(const NetworkMessage* message, const PlayerIdSet& ids);
    virtual bool Send(const NetworkMessage* message, int peerId);
    virtual bool SendUnreliableToSet(const NetworkMessage* message, const PlayerIdSet& ids);
    virtual bool SendUnreliable(const NetworkMessage* message, int peerId);
    virtual void OnPeerConnected(int peerId);
    virtual void OnPeerLost(int peerId);
    // Called on the receiving manager before and after a hand-over.
    virtual void OnTakingOver();
    virtual void OnTookOver();
    // Called on the giving manager: with the receiver, first, and last.
    virtual void OnHandingOver(NetworkManager* next);
    virtual void OnBeforeHandOver();
    virtual void OnHandedOver();

    // Send, then delete the message (which this takes over).
    bool SendAndDelete(NetworkMessage* message, int peerId);
    bool SendToSetAndDelete(NetworkMessage* message, const PlayerIdSet& ids);
    void CopySettingsTo(NetworkManager* other) const;

    // Every link is opened with size-byte buffers instead of the default.
    void SetBufferSize(uint16_t size)
    {
        mCustomSize = true;
        mBufferSize = size;
    }
    bool HasCustomSize() const { return mCustomSize; }
    uint16_t BufferSize() const { return mBufferSize; }
    NetworkHostBase* Host() const { return mHost.get(); }

protected:
    std::unique_ptr<NetworkHostBase> mHost;
    bool mCustomSize = false;
    uint16_t mBufferSize = 0;
};
