// A TCP/IP machine described by its host text: the local machine or a named
// (or dotted) host, with a flag that asks for an unreliable data port.
#pragma once

#include "core/String.h"
#include "net/NetworkHostBase.h"

#include <cstdint>

class NetworkHost : public NetworkHostBase
{
public:
    // The port of the auxiliary TCP address that the game announces.
    static constexpr uint16_t kAuxPort = 2349;

    // The local machine (host text from GetLocalAddress).
    explicit NetworkHost(uint8_t dataPortFlag);
    NetworkHost(const char* host, uint8_t dataPortFlag);

    std::unique_ptr<NetworkHostBase> Clone() const override;
    int GetKind() const override { return kAddressTcpIp; }
    bool CanConnect() const override { return true; }
    bool WantsDataPort() const override { return mFlag != 0; }
    bool CanBroadcast() const override { return true; }
    bool CanListen() const override { return true; }
    const NetworkAddress& TcpAddress() override;
    const NetworkAddress& UdpAddress() override;
    const NetworkAddress& TcpAddressFor(const NetworkAddress& address) override;
    const NetworkAddress& UdpAddressFor(const NetworkAddress& address) override;
    std::unique_ptr<TcpListenPort> CreateListenPort(const NetworkAddress& address) override;
    const NetworkAddress& AuxTcpAddress() override;

    const NetworkAddress& MakeTcpAddress(uint16_t port);
    const NetworkAddress& MakeUdpAddressResolved(uint16_t port);
    const NetworkAddress& MakeUdpAddress(uint16_t port);
    const NetworkAddress& MakeBroadcastAddress(uint16_t port);

    const String& Host() const { return mHost; }
    uint8_t Flag() const { return mFlag; }

private:
    const NetworkAddress& Make(int kind, const char* host, uint16_t port, bool resolve);

    uint8_t mFlag = 0;
    String mHost;
};
