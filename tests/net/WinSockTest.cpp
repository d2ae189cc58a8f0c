/*
 * Checks the WinSock-style socket calls against the results and error codes that callers rely on.
 * The helpers build loopback addresses, make sockets non-blocking and read back ports the system
 * chose, so the tests need no fixed port. Since such calls return at once, outcomes are awaited
 * with PumpUntil, which repeats a call until its result settles. WSAGetLastError is read directly
 * after the call it belongs to, before another socket call can replace the value.
 */
#include "NetTestSupport.h"

#include "platform/winsock/WinSock.h"

#include <gtest/gtest.h>

#include <cstring>

using nettest::PumpUntil;
using nettest::RawTcp;

namespace {

// Takes the port in host order; both fields are stored in network order, as socket calls expect.
sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = inet_addr("127.0.0.1");
    return sa;
}

// A non-zero argument to FIONBIO turns blocking off. The caller owns the socket and must close it.
SOCKET NonBlocking(int type)
{
    const SOCKET s = socket(AF_INET, type, type == SOCK_STREAM ? IPPROTO_TCP : IPPROTO_UDP);
    uint32_t on = 1;
    ioctlsocket(s, FIONBIO, &on);
    return s;
}

// After a bind to port 0 this is how a test learns which port the system picked, returned in host
// order.
uint16_t BoundPort(SOCKET s)
{
    sockaddr_in sa{};
    int length = sizeof sa;
    getsockname(s, reinterpret_cast<sockaddr*>(&sa), &length);
    return ntohs(sa.sin_port);
}

} // namespace

TEST(WinSock, DottedAddressesOnly)
{
    struct Case
    {
        const char* text;
        uint32_t hostOrder;
    };
    const Case cases[] = {
        {"127.0.0.1", 0x7F000001U}, {"192.168.1.20", 0xC0A80114U}, {"0.0.0.0", 0U},
        {"255.255.255.255", INADDR_NONE}, {"1.2.3", INADDR_NONE}, {"1.2.3.4.5", INADDR_NONE},
        {"256.1.1.1", INADDR_NONE}, {"1.2.3.1000", INADDR_NONE}, {" 1.2.3.4", INADDR_NONE},
        {"1.2.3.4 ", INADDR_NONE}, {"", INADDR_NONE}, {"localhost", INADDR_NONE}, {"1..2.3", INADDR_NONE},
    };
    for (const Case& c : cases) {
        const uint32_t got = inet_addr(c.text);
        EXPECT_EQ(got == INADDR_NONE ? INADDR_NONE : ntohl(got), c.hostOrder) << c.text;
    }
    EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);
    EXPECT_STREQ(inet_ntoa(in_addr{inet_addr("10.20.30.40")}), "10.20.30.40");
    EXPECT_EQ(htons(0x1234), std::endian::native == std::endian::little ? 0x3412 : 0x1234);
}

TEST(WinSock, StartupGrantsOneOne)
{
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
    EXPECT_EQ(WSACleanup(), 0);
}

TEST(WinSock, NonBlockingConnectReportsItsOutcomeOnce)
{
    RawTcp listener;
    const uint16_t port = listener.Listen();
    const SOCKET s = NonBlocking(SOCK_STREAM);
    const sockaddr_in to = Loopback(port);
    // A non-blocking connect only begins here; its outcome is learnt by calling connect again on
    // the same socket.
    ASSERT_EQ(connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    int last = 0;
    ASSERT_TRUE(PumpUntil(
        [&] {
            connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            last = WSAGetLastError();
            // WSAEALREADY means the attempt is still running; any other code ends the wait and is
            // checked below.
            return last != WSAEALREADY;
        },
        [] {}));
    EXPECT_EQ(last, WSAEISCONN);
    closesocket(s);

    // Refused: reported once as its own error, never as a new attempt.
    listener.Close();
    const SOCKET r = NonBlocking(SOCK_STREAM);
    ASSERT_EQ(connect(r, reinterpret_cast<const sockaddr*>(&to), sizeof to), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    ASSERT_TRUE(PumpUntil(
        [&] {
            connect(r, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            last = WSAGetLastError();
            return last != WSAEALREADY;
        },
        [] {}));
    EXPECT_EQ(last, WSAECONNREFUSED);
    closesocket(r);
}

TEST(WinSock, OversizedDatagramIsDroppedWithMessageSize)
{
    const SOCKET a = NonBlocking(SOCK_DGRAM);
    const SOCKET b = NonBlocking(SOCK_DGRAM);
    sockaddr_in any = Loopback(0);
    // The sender is bound too, so that its port is known for the check of the source address at
    // the end.
    ASSERT_NE(bind(a, reinterpret_cast<const sockaddr*>(&any), sizeof any), SOCKET_ERROR);
    ASSERT_NE(bind(b, reinterpret_cast<const sockaddr*>(&any), sizeof any), SOCKET_ERROR);
    const sockaddr_in to = Loopback(BoundPort(b));
    const char big[100] = {};
    const char small[3] = {1, 2, 3};
    // The large datagram goes first: its 100 bytes do not fit the 10-byte buffer, while the 3
    // bytes behind it do.
    ASSERT_EQ(sendto(a, big, sizeof big, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 100);
    ASSERT_EQ(sendto(a, small, sizeof small, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 3);
    uint32_t waiting = 0;
    ASSERT_TRUE(PumpUntil([&] { return ioctlsocket(b, FIONREAD, &waiting) == 0 && waiting > 0; }, [] {}));
    // The size of the first datagram alone, not the 103 bytes of both.
    EXPECT_EQ(waiting, 100U);
    char buffer[10];
    sockaddr_in from{};
    int fromLength = sizeof from;
    // The failed call also uses up the large datagram; if it stayed queued, the receive below
    // would never get the small one.
    EXPECT_EQ(recvfrom(b, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    int n = SOCKET_ERROR;
    ASSERT_TRUE(PumpUntil(
        [&] {
            n = recvfrom(b, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            return n != SOCKET_ERROR;
        },
        [] {}));
    EXPECT_EQ(n, 3);
    EXPECT_EQ(ntohs(from.sin_port), BoundPort(a));
    closesocket(a);
    closesocket(b);
}

TEST(WinSock, AcceptedSocketsDoNotBlockAndBadHandlesAreRefused)
{
    RawTcp client;
    const SOCKET l = NonBlocking(SOCK_STREAM);
    sockaddr_in any = Loopback(0);
    ASSERT_NE(bind(l, reinterpret_cast<const sockaddr*>(&any), sizeof any), SOCKET_ERROR);
    ASSERT_NE(listen(l, 5), SOCKET_ERROR);
    ASSERT_TRUE(client.Connect(BoundPort(l)));
    SOCKET accepted = INVALID_SOCKET;
    ASSERT_TRUE(PumpUntil([&] { return (accepted = accept(l, nullptr, nullptr)) != INVALID_SOCKET; }, [] {}));
    char c;
    // The client sends nothing, so a blocking socket would hang here instead of returning an
    // error.
    EXPECT_EQ(recv(accepted, &c, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    closesocket(accepted);
    closesocket(l);

    EXPECT_EQ(closesocket(INVALID_SOCKET), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(socket(AF_INET + 1, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
}

TEST(WinSock, NameLookupsGoThroughTheTable)
{
    // The counter is not reset for this test, so only the difference counts.
    const int before = nettest::NameLookupCount();
    const hostent* h = gethostbyname("localhost");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->h_length, 4);
    uint32_t ip = 0;
    // The address is a plain char pointer with no promise of alignment, hence the copy. It is in
    // network order, like the result of inet_addr.
    std::memcpy(&ip, h->h_addr_list[0], 4);
    EXPECT_EQ(ip, inet_addr("127.0.0.1"));
    EXPECT_EQ(gethostbyname("elsewhere"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
    const uint32_t loop = inet_addr("127.0.0.1");
    const hostent* back = gethostbyaddr(reinterpret_cast<const char*>(&loop), 4, AF_INET);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->h_name, "localhost");
    // Two lookups by name and one by address; the one that failed counts as well.
    EXPECT_EQ(nettest::NameLookupCount(), before + 3);
}
