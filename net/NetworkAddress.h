// An endpoint: kind (TCP/IP or UDP), host text, port, with the IPv4 address
// resolved lazily and the reverse-looked-up name kept once found.
#pragma once

#include "core/String.h"
#include "platform/winsock/WinSock.h"

#include <cstdint>
#include <ostream>
#include <string>

class CommBuffer;

enum NetworkAddressKind : int
{
    kAddressNone = 0,
    kAddressTcpIp = 1,
    kAddressUdp = 2,
};

class NetworkAddress
{
public:
    NetworkAddress() = default;
    NetworkAddress(int kind, const char* host, uint16_t port);
    NetworkAddress(const NetworkAddress& other);
    NetworkAddress& operator=(const NetworkAddress& other);
    virtual ~NetworkAddress() = default;

    // Kinds 1 and 2 only; a null host leaves the address uninitialised.
    bool Set(int kind, const char* host, uint16_t port);
    bool Assign(const NetworkAddress& other);
    void SetFromSockaddr(int kind, const sockaddr_in& address);
    bool SetFromSocket(int kind, SOCKET s);
    void Clear();

    int IsValid() const { return (mKind == kAddressTcpIp || mKind == kAddressUdp) ? 1 : 0; }
    int Kind() const { return mKind; }
    // The host text as given; null for an uninitialised address.
    const char* Host() const { return mHasHost ? mHost.c_str() : nullptr; }
    uint16_t Port() const { return mPort; }
    bool IsIpCached() const { return mIpCached; }
    bool IsLookedUp() const { return mLookedUp; }
    // Set for an address read from the network: its host is never looked up
    // by name, so a peer cannot make the main loop wait on a name server.
    bool IsNumericOnly() const { return mNumericOnly; }

    // The IPv4 address in network byte order; does not cache.
    bool ResolveIp(uint32_t* out) const;
    // Resolves, caches the address and looks the name up once.
    bool Resolve();
    void ReverseLookup();
    // The reverse name (looked up once) or else the host text.
    const char* GetHostName();
    // The reverse name when known, else the host text; no look-up.
    const char* GetDisplayHost() const;
    // Dotted text of the resolved address; a String without text when the
    // address does not resolve.
    String GetIpString() const;
    String GetIpStringCached();
    bool ToSockaddr(sockaddr_in* out) const;
    bool ToSockaddrCached(sockaddr_in* out);

    void ToText(String* out) const;
    std::string ToText() const;

    bool Write(CommBuffer& buffer) const;
    bool Read(CommBuffer& buffer);

    bool operator==(const NetworkAddress& other) const;
    bool operator!=(const NetworkAddress& other) const { return !(*this == other); }
    bool operator<(const NetworkAddress& other) const;

private:
    int mKind = kAddressNone;
    std::string mHost;
    bool mHasHost = false;
    std::string mReverseName;
    bool mHasReverseName = false;
    bool mLookedUp = false;
    bool mIpCached = false;
    bool mNumericOnly = false;
    uint16_t mPort = 0;
    uint32_t mIp = 0; // network byte order
};

// Both valid and on the same machine (ports and kinds aside).
bool SameHost(const NetworkAddress& a, const NetworkAddress& b);

std::ostream& operator<<(std::ostream& out, const NetworkAddress& address);

// The uninitialised address managers use when they have no host description.
extern const NetworkAddress EmptyNetworkAddress;
