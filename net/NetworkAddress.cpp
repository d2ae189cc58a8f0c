/*
 * Holds a TCP/IP or UDP endpoint as host text and port, and turns it into an IPv4 number, a
 * sockaddr, readable text or message fields. ResolveIp is the shared path to the number: sockaddr
 * building, dotted text and comparisons go through it, and it can block on a name server when the
 * host is a name with no cached IP. Set begins with Clear, so a cached IP, reverse name or
 * numeric-only flag does not outlive the host it belonged to; Assign and Read fill those fields in
 * again after Set. Kind 1 or 2 goes together with host text being present.
 */
#include "net/NetworkAddress.h"

#include "net/CommBuffer.h"

#include <cstring>

// The header's extern declaration gives this const object external linkage; without it the
// definition would be local to this file.
const NetworkAddress EmptyNetworkAddress;

namespace {

constexpr const char* kBroadcastText = "255.255.255.255";

// The order of addresses compares the IPv4 address as it lies in memory read
// as a little-endian number: the fourth octet is the most significant.
uint32_t OrderKey(uint32_t networkOrderIp)
{
    const uint32_t h = ntohl(networkOrderIp);
    return ((h >> 24) & 0xFFU) | (((h >> 16) & 0xFFU) << 8) | (((h >> 8) & 0xFFU) << 16) | ((h & 0xFFU) << 24);
}

uint32_t FromOrderKey(uint32_t key)
{
    const uint32_t h = ((key & 0xFFU) << 24) | (((key >> 8) & 0xFFU) << 16) | (((key >> 16) & 0xFFU) << 8) |
                       ((key >> 24) & 0xFFU);
    return htonl(h);
}

// Bytes compare as unsigned values and a prefix sorts first, so "ab" comes before "abc".
int CompareBytes(const std::string& a, const std::string& b)
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    const int c = n > 0 ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0)
        return c;
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace

NetworkAddress::NetworkAddress(int kind, const char* host, uint16_t port)
{
    Set(kind, host, port);
}

NetworkAddress::NetworkAddress(const NetworkAddress& other)
{
    Assign(other);
}

NetworkAddress& NetworkAddress::operator=(const NetworkAddress& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

bool NetworkAddress::Set(int kind, const char* host, uint16_t port)
{
    // Clearing comes first, so a refused kind or null host leaves the address uninitialised rather
    // than with its old value. For the same reason host must not point into this object's own
    // text, which is emptied before it is copied.
    Clear();
    if (kind != kAddressTcpIp && kind != kAddressUdp)
        return false;
    if (host == nullptr)
        return false;
    mKind = kind;
    mHost = host;
    mHasHost = true;
    mPort = port;
    return true;
}

bool NetworkAddress::Assign(const NetworkAddress& other)
{
    if (this == &other)
        return true;
    if (other.mKind == kAddressNone) {
        Clear();
        return true;
    }
    if (other.mKind != kAddressTcpIp && other.mKind != kAddressUdp) {
        Clear();
        return false;
    }
    if (!Set(other.mKind, other.Host(), other.mPort))
        return false;
    // Set has just cleared these, so the look-up results are carried over afterwards; the copy
    // then needs no second wait on a name server.
    mIpCached = other.mIpCached;
    mIp = other.mIp;
    mLookedUp = other.mLookedUp;
    mNumericOnly = other.mNumericOnly;
    if (other.mHasReverseName && !other.mReverseName.empty()) {
        mReverseName = other.mReverseName;
        mHasReverseName = true;
    }
    return true;
}

void NetworkAddress::SetFromSockaddr(int kind, const sockaddr_in& address)
{
    Set(kind, inet_ntoa(address.sin_addr), ntohs(address.sin_port));
    if (IsValid()) {
        // The number is already known, so caching it here spares later calls from parsing the text
        // again.
        mIp = address.sin_addr.s_addr;
        mIpCached = true;
    }
}

bool NetworkAddress::SetFromSocket(int kind, SOCKET s)
{
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    int length = sizeof sa;
    // Reads the local end of the socket, not the peer's. A failure leaves this address unchanged.
    if (getsockname(s, reinterpret_cast<sockaddr*>(&sa), &length) == SOCKET_ERROR)
        return false;
    SetFromSockaddr(kind, sa);
    return IsValid() != 0;
}

void NetworkAddress::Clear()
{
    mKind = kAddressNone;
    mHost.clear();
    mHasHost = false;
    mReverseName.clear();
    mHasReverseName = false;
    mLookedUp = false;
    mIpCached = false;
    mNumericOnly = false;
    mPort = 0;
    mIp = 0;
}

bool NetworkAddress::ResolveIp(uint32_t* out) const
{
    if (out == nullptr || !mHasHost)
        return false;
    if (mIpCached) {
        *out = mIp;
        return true;
    }
    // The broadcast address needs its own test before inet_addr, whose result for it is the same
    // value as its error code INADDR_NONE.
    if (mHost == kBroadcastText) {
        *out = INADDR_BROADCAST;
        return true;
    }
    const uint32_t ip = inet_addr(mHost.c_str());
    if (ip != INADDR_NONE) {
        *out = ip;
        return true;
    }
    // Only a name is left at this point. A numeric-only address stops here, which keeps text
    // received from a peer away from gethostbyname.
    if (mNumericOnly)
        return false;
    const hostent* entry = gethostbyname(mHost.c_str());
    if (entry == nullptr || entry->h_addrtype != AF_INET || entry->h_length != 4 || entry->h_addr_list == nullptr ||
        entry->h_addr_list[0] == nullptr)
        return false;
    uint32_t found;
    std::memcpy(&found, entry->h_addr_list[0], sizeof found);
    *out = found;
    return true;
}

bool NetworkAddress::Resolve()
{
    // An uninitialised address has nothing to resolve and counts as success, so true does not
    // prove that an IP is cached.
    if (!IsValid())
        return true;
    uint32_t ip = 0;
    if (!ResolveIp(&ip))
        return false;
    mIp = ip;
    mIpCached = true;
    if (!mLookedUp)
        ReverseLookup();
    return true;
}

void NetworkAddress::ReverseLookup()
{
    // Only dotted text is looked up in reverse; a host given as a name keeps that name for
    // display. The call can block.
    if (mHasHost && !mNumericOnly && mHost != kBroadcastText && inet_addr(mHost.c_str()) != INADDR_NONE) {
        const uint32_t ip = inet_addr(mHost.c_str());
        const hostent* entry = gethostbyaddr(reinterpret_cast<const char*>(&ip), 4, AF_INET);
        if (entry != nullptr && entry->h_name != nullptr && entry->h_name[0] != '\0') {
            mReverseName = entry->h_name;
            mHasReverseName = true;
        }
    }
    // Set even when no name was found, so that GetHostName and Resolve do not repeat a slow
    // look-up that failed.
    mLookedUp = true;
}

const char* NetworkAddress::GetHostName()
{
    if (!mHasHost)
        return nullptr;
    if (!mLookedUp)
        ReverseLookup();
    return mHasReverseName ? mReverseName.c_str() : mHost.c_str();
}

const char* NetworkAddress::GetDisplayHost() const
{
    if (mHasReverseName)
        return mReverseName.c_str();
    return mHasHost ? mHost.c_str() : nullptr;
}

String NetworkAddress::GetIpString() const
{
    uint32_t ip = 0;
    if (!ResolveIp(&ip))
        return String();
    in_addr a{ip};
    return String(inet_ntoa(a));
}

String NetworkAddress::GetIpStringCached()
{
    uint32_t ip = 0;
    if (!ResolveIp(&ip))
        return String();
    // Keeping the result makes later calls, const ones included, take the cached branch of
    // ResolveIp.
    if (IsValid()) {
        mIp = ip;
        mIpCached = true;
    }
    in_addr a{ip};
    return String(inet_ntoa(a));
}

bool NetworkAddress::ToSockaddr(sockaddr_in* out) const
{
    uint32_t ip = 0;
    if (out == nullptr || !ResolveIp(&ip))
        return false;
    std::memset(out, 0, sizeof *out);
    out->sin_family = AF_INET;
    // The port is held in host byte order and must be swapped here, while ip is already in network
    // byte order.
    out->sin_port = htons(mPort);
    out->sin_addr.s_addr = ip;
    return true;
}

bool NetworkAddress::ToSockaddrCached(sockaddr_in* out)
{
    if (!ToSockaddr(out))
        return false;
    if (IsValid()) {
        mIp = out->sin_addr.s_addr;
        mIpCached = true;
    }
    return true;
}

std::string NetworkAddress::ToText() const
{
    if (mKind == kAddressNone)
        return "Uninitialized Address";
    if (mKind != kAddressTcpIp && mKind != kAddressUdp)
        return "Illegal Address";
    std::string text = mKind == kAddressTcpIp ? "TCP/IP address of " : "UDP address of ";
    const char* host = GetDisplayHost();
    if (host != nullptr)
        text += host;
    text += " Port ";
    text += std::to_string(mPort);
    return text;
}

void NetworkAddress::ToText(String* out) const
{
    if (out != nullptr)
        *out = ToText().c_str();
}

// Field order: kind, host, port, cached flag, IP key if cached, looked-up flag, has-name flag,
// name if present. Read must follow the same order. An uninitialised address is the kind byte
// alone, and the numeric-only flag is not sent.
bool NetworkAddress::Write(CommBuffer& buffer) const
{
    if (!buffer.WriteByte(mKind))
        return false;
    if (mKind == kAddressNone)
        return true;
    if (!buffer.WriteString(Host()) || !buffer.WriteUShort(mPort) || !buffer.WriteByte(mIpCached ? 1 : 0))
        return false;
    if (mIpCached && !buffer.WriteUInt(OrderKey(mIp)))
        return false;
    const bool hasName = mLookedUp && mHasReverseName;
    if (!buffer.WriteByte(mLookedUp ? 1 : 0) || !buffer.WriteByte(hasName ? 1 : 0))
        return false;
    if (hasName && !buffer.WriteString(mReverseName.c_str()))
        return false;
    return true;
}

bool NetworkAddress::Read(CommBuffer& buffer)
{
    // Every failure path ends with a cleared address, so a truncated message cannot leave a
    // half-filled one. The kind is checked before the host is read.
    Clear();
    uint8_t kind = 0;
    if (!buffer.ReadByte(&kind))
        return false;
    if (kind == kAddressNone)
        return true;
    if (kind != kAddressTcpIp && kind != kAddressUdp)
        return false;
    char* host = nullptr;
    if (!buffer.ReadString(&host))
        return false;
    // Port 0 is a placeholder until the real port is read below. ReadString hands over an array
    // that must be freed here, whether or not Set accepts the text.
    const bool hostSet = Set(kind, host, 0);
    delete[] host;
    if (!hostSet)
        return false;
    uint16_t port = 0;
    bool ipCached = false;
    if (!buffer.ReadUShort(&port) || !buffer.ReadBool(&ipCached)) {
        Clear();
        return false;
    }
    mPort = port;
    if (ipCached) {
        uint32_t key = 0;
        if (!buffer.ReadUInt(&key)) {
            Clear();
            return false;
        }
        // The IP travels in OrderKey form and has to be converted back before it is cached in
        // network byte order.
        mIp = FromOrderKey(key);
        mIpCached = true;
    }
    bool lookedUp = false;
    bool hasName = false;
    if (!buffer.ReadBool(&lookedUp) || !buffer.ReadBool(&hasName)) {
        Clear();
        return false;
    }
    mLookedUp = lookedUp;
    if (hasName) {
        char* name = nullptr;
        if (!buffer.ReadString(&name)) {
            Clear();
            return false;
        }
        if (name[0] != '\0') {
            mReverseName = name;
            mHasReverseName = true;
        }
        delete[] name;
    }
    // A peer's address is used as numbers only.
    mNumericOnly = true;
    return true;
}

bool NetworkAddress::operator==(const NetworkAddress& other) const
{
    if (mKind != other.mKind)
        return false;
    if (mKind == kAddressNone)
        return true;
    if (mKind != kAddressTcpIp && mKind != kAddressUdp)
        return false;
    if (mPort != 0 && other.mPort != 0 && mPort != other.mPort)
        return false;
    uint32_t a = 0;
    uint32_t b = 0;
    if (ResolveIp(&a) && other.ResolveIp(&b))
        return a == b;
    // When either side does not resolve, the host texts decide, and they must match exactly,
    // including case.
    return mHost == other.mHost;
}

bool NetworkAddress::operator<(const NetworkAddress& other) const
{
    if (mKind != other.mKind) {
        // Kinds sort as uninitialised, TCP/IP, UDP, then anything else.
        auto rank = [](int kind) {
            if (kind == kAddressNone)
                return 0;
            if (kind == kAddressTcpIp)
                return 1;
            if (kind == kAddressUdp)
                return 2;
            return 3;
        };
        return rank(mKind) < rank(other.mKind);
    }
    if (mKind != kAddressTcpIp && mKind != kAddressUdp)
        return false;
    if (mPort != 0 && other.mPort != 0 && mPort != other.mPort)
        return mPort < other.mPort;
    uint32_t a = 0;
    uint32_t b = 0;
    const bool ra = ResolveIp(&a);
    const bool rb = other.ResolveIp(&b);
    if (ra && rb) {
        if (a != b)
            return OrderKey(a) < OrderKey(b);
        return CompareBytes(mHost, other.mHost) < 0;
    }
    // An address that resolves sorts before one that does not; two unresolved ones are not ordered
    // either way.
    if (ra != rb)
        return ra;
    return false;
}

bool SameHost(const NetworkAddress& a, const NetworkAddress& b)
{
    if (!a.IsValid() || !b.IsValid())
        return false;
    uint32_t ia = 0;
    uint32_t ib = 0;
    if (a.ResolveIp(&ia) && b.ResolveIp(&ib))
        return ia == ib;
    // Both addresses are valid here and so have host text, which means neither pointer is null.
    return std::strcmp(a.Host(), b.Host()) == 0;
}

std::ostream& operator<<(std::ostream& out, const NetworkAddress& address)
{
    return out << address.ToText();
}
