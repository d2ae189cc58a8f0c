// The description of a machine from which managers and sessions make their
// addresses and listening ports. The address factories rewrite one working
// address and return it: callers copy the result before the next call.
#pragma once

#include "net/NetworkAddress.h"
#include "net/TcpListenPort.h"

#include <memory>

class NetworkHostBase
{
public:
    NetworkHostBase() = default;
    NetworkHostBase(const NetworkHostBase&) = default;
    NetworkHostBase& operator=(const NetworkHostBase&) = default;
    virtual ~NetworkHostBase() = default;

    virtual std::unique_ptr<NetworkHostBase> Clone() const = 0;
    virtual bool IsCompatible(const NetworkHostBase* other) const;
    virtual int GetKind() const = 0;
    virtual bool UsesGroupSend() const { return false; }
    virtual bool CanConnect() const { return false; }
    virtual bool WantsDataPort() const { return false; }
    virtual bool CanBroadcast() const { return false; }
    virtual bool CanListen() const { return false; }
    virtual const NetworkAddress& TcpAddress() = 0;
    virtual const NetworkAddress& UdpAddress() { return mWorking; }
    virtual const NetworkAddress& TcpAddressFor(const NetworkAddress& address) = 0;
    virtual const NetworkAddress& UdpAddressFor(const NetworkAddress&) { return mWorking; }
    virtual const NetworkAddress& WorkingAddress() const { return mWorking; }
    virtual std::unique_ptr<TcpListenPort> CreateListenPort(const NetworkAddress& address) = 0;
    virtual const NetworkAddress& AuxTcpAddress() { return mWorking; }
    // The address of a group of peers, for hosts that send to groups.
    virtual const NetworkAddress& GroupAddress() { return mWorking; }

protected:
    NetworkAddress mWorking;
};
