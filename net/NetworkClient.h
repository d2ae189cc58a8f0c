// The network manager of a joining machine: one reliable TCP link to the
// server and, when the host description asks for it, an unreliable UDP data
// port on which the server can send datagrams.
#pragma once

#include "net/Connection.h"
#include "net/NetworkManager.h"

#include <memory>

class NetworkClient : public NetworkManager
{
public:
    NetworkClient(const NetworkHostBase& host, int8_t channel);
    ~NetworkClient() override;

    // Starts a connection attempt; its outcome shows in Poll.
    bool Connect(const NetworkAddress& server);
    void Disconnect();

    void Shutdown() override;
    void Poll() override;
    bool IsOpen() const override;
    void CheckLinks() override;
    NetworkManager* HandOver(NetworkManager* next) override;
    bool Send(const NetworkMessage* message, int peerId) override;

    virtual void OnConnectFailed(int peerId);

    Connection* ReliableLink() const { return mReliable.get(); }
    Connection* UnreliableLink() const { return mUnreliable.get(); }

protected:
    void CreateUnreliableDataPort();
    void CloseLinks();
    bool IsReliableConnected() const;

    std::unique_ptr<Connection> mReliable;
    std::unique_ptr<Connection> mUnreliable;
};
