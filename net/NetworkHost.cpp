/*
 * Builds the TCP and UDP addresses of one machine from its host text. The address methods go
 * through Make and return a reference to the same mWorking object, so the next such call
 * overwrites the result; copy it to keep it.
 */
#include "net/NetworkHost.h"

#include "net/LocalHost.h"
#include "net/TcpListenPort.h"

#include <new>

NetworkHost::NetworkHost(uint8_t dataPortFlag) : mFlag(dataPortFlag), mHost(GetLocalAddress()) {}

NetworkHost::NetworkHost(const char* host, uint8_t dataPortFlag) : mFlag(dataPortFlag), mHost(host) {}

std::unique_ptr<NetworkHostBase> NetworkHost::Clone() const
{
    return std::unique_ptr<NetworkHostBase>(new (std::nothrow) NetworkHost(*this));
}

const NetworkAddress& NetworkHost::Make(int kind, const char* host, uint16_t port, bool resolve)
{
    // A failed Resolve is not reported: the address keeps its host text without a cached IP.
    // Resolving can block on a name server.
    mWorking.Set(kind, host, port);
    if (resolve)
        mWorking.Resolve();
    return mWorking;
}

const NetworkAddress& NetworkHost::TcpAddress()
{
    return Make(kAddressTcpIp, mHost, 0, true);
}

const NetworkAddress& NetworkHost::UdpAddress()
{
    return Make(kAddressUdp, mHost, 0, true);
}

const NetworkAddress& NetworkHost::TcpAddressFor(const NetworkAddress& address)
{
    // The dotted text is copied out before Make clears mWorking, so address may itself be an
    // earlier result.
    const String ip = address.GetIpString();
    return Make(kAddressTcpIp, ip, 0, true);
}

const NetworkAddress& NetworkHost::UdpAddressFor(const NetworkAddress& address)
{
    const String ip = address.GetIpString();
    return Make(kAddressUdp, ip, 0, true);
}

std::unique_ptr<TcpListenPort> NetworkHost::CreateListenPort(const NetworkAddress& address)
{
    if (!address.IsValid())
        return nullptr;
    return std::unique_ptr<TcpListenPort>(new (std::nothrow) TcpListenPort(address));
}

const NetworkAddress& NetworkHost::AuxTcpAddress()
{
    return Make(kAddressTcpIp, mHost, kAuxPort, true);
}

const NetworkAddress& NetworkHost::MakeTcpAddress(uint16_t port)
{
    return Make(kAddressTcpIp, mHost, port, true);
}

const NetworkAddress& NetworkHost::MakeUdpAddressResolved(uint16_t port)
{
    return Make(kAddressUdp, mHost, port, true);
}

const NetworkAddress& NetworkHost::MakeUdpAddress(uint16_t port)
{
    return Make(kAddressUdp, mHost, port, false);
}

const NetworkAddress& NetworkHost::MakeBroadcastAddress(uint16_t port)
{
    // Needs no resolving, since ResolveIp recognises this text directly.
    return Make(kAddressUdp, "255.255.255.255", port, false);
}
