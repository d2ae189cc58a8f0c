/*
 * Pins down how NetworkAddress compares, sorts, travels on the wire and resolves, then checks the
 * NetworkHost factories and the local address list. The tests lean on the environment from
 * NetTestSupport, where loopback is the only interface and "localhost" the only name that
 * resolves. FromWire passes an address through Write and Read to get one as a peer would send it,
 * which behaves differently from one built locally. The expected byte lists are the wire format
 * itself, so a change to Write or Read that alters it fails here.
 */
#include "NetTestSupport.h"

#include "net/CommBuffer.h"
#include "net/LocalHost.h"
#include "net/NetworkAddress.h"
#include "net/NetworkHost.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using nettest::Bytes;

namespace {

// An address as it arrives from a peer.
NetworkAddress FromWire(int kind, const char* host, uint16_t port)
{
    // Goes through Read instead of returning the constructed address, because reading is what
    // marks an address as numeric only.
    CommBuffer b;
    NetworkAddress(kind, host, port).Write(b);
    NetworkAddress a;
    a.Read(b);
    return a;
}

} // namespace

TEST(NetworkAddress, EqualityTable)
{
    struct Case
    {
        NetworkAddress a;
        NetworkAddress b;
        bool equal;
    };
    // Port 0 matches another port, while 2346 and 2347 differ. The kind has to agree even when
    // host and port do. Names that do not resolve are compared as text, so "nowhere" equals itself
    // but not "elsewhere".
    const Case cases[] = {
        {NetworkAddress(kAddressTcpIp, "10.0.0.5", 0), NetworkAddress(kAddressTcpIp, "10.0.0.5", 2346), true},
        {NetworkAddress(kAddressTcpIp, "10.0.0.5", 2346), NetworkAddress(kAddressTcpIp, "10.0.0.5", 2347), false},
        {NetworkAddress(kAddressTcpIp, "10.0.0.5", 1), NetworkAddress(kAddressUdp, "10.0.0.5", 1), false},
        {NetworkAddress(), NetworkAddress(), true},
        {NetworkAddress(kAddressUdp, "10.0.0.5", 1), NetworkAddress(kAddressUdp, "10.0.0.6", 1), false},
        {NetworkAddress(kAddressUdp, "nowhere", 1), NetworkAddress(kAddressUdp, "nowhere", 1), true},
        {NetworkAddress(kAddressUdp, "nowhere", 1), NetworkAddress(kAddressUdp, "elsewhere", 1), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.ToText() << " vs " << c.b.ToText();
        // Checked both ways round, since the port 0 rule has to work whichever side holds the 0.
        EXPECT_EQ(c.b == c.a, c.equal) << c.a.ToText() << " vs " << c.b.ToText();
    }
}

TEST(NetworkAddress, OrderComparesTheFourthOctetFirst)
{
    std::map<NetworkAddress, int> map;
    map[NetworkAddress(kAddressUdp, "10.0.0.2", 5)] = 2;
    map[NetworkAddress(kAddressUdp, "192.168.0.1", 5)] = 1;
    map[NetworkAddress(kAddressTcpIp, "10.0.0.9", 5)] = 0;
    map[NetworkAddress(kAddressUdp, "10.0.0.1", 4)] = -1;
    std::vector<int> order;
    for (const auto& entry : map)
        order.push_back(entry.second);
    EXPECT_EQ(order, (std::vector<int>{0, -1, 1, 2}));

    NetworkAddress none;
    // An uninitialized address sorts before a set one.
    EXPECT_TRUE(none < NetworkAddress(kAddressTcpIp, "1.2.3.4", 1));
    // A resolved address sorts before one that does not resolve; two that do
    // not resolve are equivalent.
    const NetworkAddress unresolvedA(kAddressUdp, "nowhere", 7);
    // The look-up table knows "localhost", but an address read from the wire is not looked up, so
    // this one counts as unresolved.
    const NetworkAddress unresolvedB = FromWire(kAddressUdp, "localhost", 7);
    const NetworkAddress resolved(kAddressUdp, "1.2.3.4", 7);
    EXPECT_TRUE(resolved < unresolvedA);
    EXPECT_FALSE(unresolvedA < resolved);
    // Neither being less makes them equivalent, so a map keyed by address would hold both under
    // one entry.
    EXPECT_FALSE(unresolvedA < unresolvedB);
    EXPECT_FALSE(unresolvedB < unresolvedA);
}

TEST(NetworkAddress, WireForm)
{
    CommBuffer b;
    ASSERT_TRUE(NetworkAddress(kAddressTcpIp, "localhost", 2346).Write(b));
    // The 16-bit fields go low byte first: the length 9 as 09 00, and port 2346, which is 0x092A,
    // as 2A 09. No IP is cached yet, so the byte after the port is 0.
    EXPECT_EQ(Bytes(b), Bytes({0x01, 0x09, 0x00, 0x6C, 0x6F, 0x63, 0x61, 0x6C, 0x68, 0x6F, 0x73, 0x74, 0x2A, 0x09, 0x00,
                               0x00, 0x00}));

    CommBuffer none;
    ASSERT_TRUE(NetworkAddress().Write(none));
    // An uninitialized address is its kind byte alone.
    EXPECT_EQ(Bytes(none), Bytes({0x00}));

    // A cached address goes out in dotted order.
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    // 513 is 0x0201, two different bytes, so the expected 01 02 proves that the port is swapped
    // from the sockaddr's high-first order to low byte first.
    sa.sin_port = htons(513);
    sa.sin_addr.s_addr = inet_addr("192.168.1.20");
    NetworkAddress cached;
    cached.SetFromSockaddr(kAddressUdp, sa);
    CommBuffer c;
    ASSERT_TRUE(cached.Write(c));
    // After the port comes a 1 for the cached IP, then its four octets as they are written: C0 A8
    // 01 14 for 192.168.1.20.
    EXPECT_EQ(Bytes(c), Bytes({0x02, 0x0C, 0x00, '1', '9', '2', '.', '1', '6', '8', '.', '1', '.', '2', '0', 0x01, 0x02,
                               0x01, 0xC0, 0xA8, 0x01, 0x14, 0x00, 0x00}));
    NetworkAddress back;
    ASSERT_TRUE(back.Read(c));
    EXPECT_TRUE(back == cached);
    // The cached IP survives the trip, so the reader has it without resolving the host text.
    EXPECT_TRUE(back.IsIpCached());
    EXPECT_EQ(back.GetIpString(), String("192.168.1.20"));
}

TEST(NetworkAddress, ReadFailuresClearTheAddress)
{
    // Apart from the illegal kind, each row is well formed up to the field where it breaks off.
    // The second announces 5 host bytes and holds one.
    const std::vector<std::vector<uint8_t>> bad = {
        Bytes({0x03}),                        // illegal kind
        Bytes({0x01, 0x05, 0x00, 0x61}),      // short host
        Bytes({0x01, 0x01, 0x00, 0x61, 0x01}), // short port
        Bytes({0x01, 0x01, 0x00, 0x61, 0x01, 0x00, 0x01, 0x02}), // short ip
        Bytes({0x01, 0x01, 0x00, 0x61, 0x01, 0x00, 0x00, 0x01, 0x01, 0x05, 0x00}), // short name
    };
    for (const auto& bytes : bad) {
        CommBuffer b;
        b.Assign(static_cast<uint16_t>(bytes.size()), bytes.data(), false);
        // Starts out valid, so that the check after the failed Read shows the old value was
        // cleared and not merely left alone.
        NetworkAddress a(kAddressUdp, "1.1.1.1", 3);
        EXPECT_FALSE(a.Read(b));
        EXPECT_FALSE(a.IsValid());
    }
}

TEST(NetworkAddress, AddressesFromTheWireAreNeverLookedUpByName)
{
    // "localhost" resolves through the hosts file when given locally...
    NetworkAddress local(kAddressUdp, "localhost", 5);
    uint32_t ip = 0;
    ASSERT_TRUE(local.ResolveIp(&ip));
    EXPECT_EQ(ip, inet_addr("127.0.0.1"));
    // ...but a peer's address is taken as numbers only.
    const int lookups = nettest::NameLookupCount();
    NetworkAddress wire = FromWire(kAddressUdp, "localhost", 5);
    EXPECT_TRUE(wire.IsNumericOnly());
    EXPECT_FALSE(wire.ResolveIp(&ip));
    EXPECT_STREQ(wire.GetHostName(), "localhost");
    // Set even though resolving failed: the attempt is remembered along with its outcome.
    EXPECT_TRUE(wire.IsLookedUp());
    // A copy has to keep the numeric-only mark, or copying a peer's address would be enough to get
    // its name looked up.
    NetworkAddress copy = wire;
    EXPECT_FALSE(copy.ResolveIp(&ip));
    // Comparing resolves too; had "localhost" been looked up, the two would be equal.
    EXPECT_FALSE(copy == NetworkAddress(kAddressUdp, "127.0.0.1", 5));
    // Covers everything since the count was taken: reading, resolving, copying and comparing made
    // no look-up.
    EXPECT_EQ(nettest::NameLookupCount(), lookups);

    // Only names are refused. Dotted text from the wire still resolves, as it needs no look-up.
    CommBuffer dotted;
    ASSERT_TRUE(NetworkAddress(kAddressUdp, "127.0.0.1", 5).Write(dotted));
    NetworkAddress numeric;
    ASSERT_TRUE(numeric.Read(dotted));
    EXPECT_TRUE(numeric.ResolveIp(&ip));
}

TEST(NetworkAddress, TextAndSameHost)
{
    EXPECT_EQ(NetworkAddress(kAddressUdp, "255.255.255.255", 2347).ToText(), "UDP address of 255.255.255.255 Port 2347");
    EXPECT_EQ(NetworkAddress(kAddressTcpIp, "1.2.3.4", 1).ToText(), "TCP/IP address of 1.2.3.4 Port 1");
    EXPECT_EQ(NetworkAddress().ToText(), "Uninitialized Address");
    std::ostringstream out;
    out << NetworkAddress(kAddressUdp, "9.8.7.6", 5);
    EXPECT_EQ(out.str(), "UDP address of 9.8.7.6 Port 5");

    uint32_t ip = 0;
    ASSERT_TRUE(NetworkAddress(kAddressUdp, "255.255.255.255", 1).ResolveIp(&ip));
    EXPECT_EQ(ip, INADDR_BROADCAST);

    // SameHost ignores kind and port and compares the IP alone.
    EXPECT_TRUE(SameHost(NetworkAddress(kAddressTcpIp, "127.0.0.1", 1), NetworkAddress(kAddressUdp, "127.0.0.1", 9)));
    EXPECT_FALSE(SameHost(NetworkAddress(kAddressTcpIp, "127.0.0.1", 1), NetworkAddress(kAddressUdp, "127.0.0.2", 1)));
    // Two uninitialized addresses are equal under ==, yet not the same host, since neither has
    // one.
    EXPECT_FALSE(SameHost(NetworkAddress(), NetworkAddress()));
    // Set reports a null host or an unknown kind by returning false.
    EXPECT_FALSE(NetworkAddress().Set(kAddressTcpIp, nullptr, 1));
    EXPECT_FALSE(NetworkAddress().Set(3, "1.1.1.1", 1));
}

TEST(NetworkHost, FactoriesRewriteOneWorkingAddress)
{
    NetworkHost host("127.0.0.1", 1);
    EXPECT_TRUE(host.WantsDataPort());
    // Kept as a copy, because a reference to the working address would show whatever the latest
    // factory call wrote.
    const NetworkAddress tcp = host.MakeTcpAddress(2346);
    EXPECT_EQ(tcp.Kind(), kAddressTcpIp);
    EXPECT_EQ(tcp.Port(), 2346);
    EXPECT_TRUE(tcp.IsIpCached());
    const NetworkAddress& broadcast = host.MakeBroadcastAddress(2347);
    EXPECT_STREQ(broadcast.Host(), "255.255.255.255");
    // Unlike the TCP address above, the broadcast address comes without a resolved IP.
    EXPECT_FALSE(broadcast.IsIpCached());
    EXPECT_EQ(&broadcast, &host.WorkingAddress());
    EXPECT_EQ(host.AuxTcpAddress().Port(), NetworkHost::kAuxPort);
    // Keeps only the host of the given address: the kind becomes UDP and port 77 is dropped for 0.
    const NetworkAddress udpFor = host.UdpAddressFor(NetworkAddress(kAddressTcpIp, "127.0.0.1", 77));
    EXPECT_EQ(udpFor.Kind(), kAddressUdp);
    EXPECT_EQ(udpFor.Port(), 0);
    EXPECT_STREQ(udpFor.Host(), "127.0.0.1");
    std::unique_ptr<NetworkHostBase> clone = host.Clone();
    EXPECT_TRUE(clone->IsCompatible(&host));
    EXPECT_TRUE(clone->WantsDataPort());
    // An uninitialized address has no kind to listen on, so no port object is made.
    EXPECT_EQ(host.CreateListenPort(NetworkAddress()), nullptr);
}

TEST(LocalHost, LocalAddressComesFromTheInterfaces)
{
    ASSERT_TRUE(StartWinsock());
    String address;
    ASSERT_TRUE(GetHostNameAddress(&address));
    // With only the loopback up, the loopback is the answer (never a host
    // name alias such as 127.0.1.1).
    EXPECT_TRUE(address == "127.0.0.1");
    // Loopback does not count as a dial-up interface, so none is found.
    EXPECT_FALSE(GetDialUpAddress(&address));
    std::set<String> all;
    // The return value is the number of addresses, and the set receives them.
    EXPECT_EQ(EnumerateLocalAddresses(&all), 1);
    EXPECT_EQ(all.count(String("127.0.0.1")), 1U);
    StopWinsock();
}
