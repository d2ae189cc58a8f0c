// The network manager of the hosting machine: listens for TCP connections,
// gives each accepted client one of 31 slots (client id = slot + 1), services
// the clients in a rotating order, and sends to one client, to a set, or by
// datagram to a client's data port.
#pragma once

#include "core/RepeatedRefusals.h"
#include "core/String.h"
#include "net/Connection.h"
#include "net/NetworkManager.h"
#include "net/TcpListenPort.h"

#include <array>
#include <memory>

class NetworkServer : public NetworkManager
{
public:
    static constexpr int kSlotCount = 31;

    struct ClientSlot
    {
        bool inUse = false;
        std::unique_ptr<Connection> link;
        NetworkAddress dataAddress;
        bool dataAddressKnown = false;
    };

    NetworkServer(const NetworkHostBase& host, int8_t channel);
    ~NetworkServer() override;

    bool Start(const NetworkAddress& listenAddress);
    void StartListening();
    void DropClient(int clientId);
    std::unique_ptr<Connection> MakeConnection(const NetworkAddress& address, int8_t channel) const;

    void Shutdown() override;
    void Poll() override;
    bool IsOpen() const override;
    void CheckLinks() override;
    void SetClientDataAddress(int clientId, const NetworkAddress& address) override;
    NetworkManager* HandOver(NetworkManager* next) override;
    bool SendToSet(const NetworkMessage* message, const PlayerIdSet& ids) override;
    bool Send(const NetworkMessage* message, int peerId) override;
    bool SendUnreliableToSet(const NetworkMessage* message, const PlayerIdSet& ids) override;
    bool SendUnreliable(const NetworkMessage* message, int peerId) override;

    virtual int GetClientLimit() const { return kSlotCount; }
    virtual void DescribeClient(int clientId, String* out) const;

    int ClientCount() const { return mClientCount; }
    int ServiceStart() const { return mServiceStart; }
    bool IsStarted() const { return mStarted; }
    TcpListenPort* ListenPort() const { return mListenPort.get(); }
    Connection* DataLink() const { return mDataLink.get(); }
    const ClientSlot& Slot(int index) const { return mClients[static_cast<size_t>(index)]; }
    bool IsClientUsable(int clientId) const;
    bool IsClientConnected(int clientId) const;

protected:
    void AcceptClient();
    // Services one slot's link; empties the slot when its link was lost.
    void ServiceSlot(int index, bool dispatch);
    void EmptySlot(int index);
    int UsableLimit() const;
    // Sends to each id of the set in turn; false when any of them failed.
    using SendFunction = bool (NetworkServer::*)(const NetworkMessage*, int);
    bool SendToEach(const NetworkMessage* message, const PlayerIdSet& ids, SendFunction send);

    NetworkAddress mListenAddress;
    std::unique_ptr<TcpListenPort> mListenPort;
    std::unique_ptr<Connection> mGroupLink;
    std::unique_ptr<Connection> mDataLink;
    std::array<ClientSlot, kSlotCount> mClients;
    int mClientCount = 0;
    int mServiceStart = 0;
    bool mStarted = false;
    // Connections closed because every slot was taken: a stranger may knock
    // for as long as the game runs.
    RepeatedRefusals mRefusedConnections;
};
