// Winsock 1.1 as the network library calls it, over POSIX sockets.
//
// Differences from the original that callers may notice:
//   - WSAStartup and WSACleanup have nothing to do; they always succeed and
//     grant version 1.1.
//   - Every socket is given MSG_NOSIGNAL on send, so a reset peer never
//     raises SIGPIPE.
//   - A non-blocking connect is completed through SO_ERROR: a second connect
//     on a connecting socket answers WSAEALREADY, WSAEISCONN or the error of
//     the attempt, and never starts a new attempt.
//   - A datagram larger than the receiving buffer is dropped with
//     WSAEMSGSIZE, as Windows does (Linux would truncate it silently).
//   - A datagram sent to 255.255.255.255 goes to the broadcast address of
//     every interface that has one (a host without a default route has no
//     route for the limited broadcast); see platform/winsock/LocalInterfaces.h.
//   - Name look-ups use getaddrinfo/getnameinfo, IPv4 only.
//   - WSAGetLastError numbers are mapped from errno, so log lines carry the
//     usual Winsock numbers.
#pragma once

#include "platform/win32/WinTypes.h"

#include <bit>
#include <cstdint>

using SOCKET = uintptr_t;

inline constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
inline constexpr int SOCKET_ERROR = -1;

inline constexpr int AF_INET = 2;
inline constexpr int PF_INET = AF_INET;
inline constexpr int SOCK_STREAM = 1;
inline constexpr int SOCK_DGRAM = 2;
inline constexpr int IPPROTO_TCP = 6;
inline constexpr int IPPROTO_UDP = 17;

inline constexpr int SOL_SOCKET = 0xffff;
inline constexpr int SO_REUSEADDR = 0x0004;
inline constexpr int SO_BROADCAST = 0x0020;
inline constexpr int SO_ERROR = 0x1007;
inline constexpr int TCP_NODELAY = 0x0001;

inline constexpr int MSG_PEEK = 0x2;
inline constexpr int SOMAXCONN = 5;

// ioctlsocket commands.
inline constexpr LONG FIONREAD = 0x4004667F;
inline constexpr LONG FIONBIO = static_cast<LONG>(0x8004667EU);

inline constexpr uint32_t INADDR_ANY = 0x00000000U;
inline constexpr uint32_t INADDR_NONE = 0xFFFFFFFFU;
inline constexpr uint32_t INADDR_BROADCAST = 0xFFFFFFFFU;
inline constexpr uint32_t INADDR_LOOPBACK = 0x7F000001U;

// Error numbers reported by WSAGetLastError.
inline constexpr int WSABASEERR = 10000;
inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEBADF = 10009;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEDESTADDRREQ = 10039;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAEPROTOTYPE = 10041;
inline constexpr int WSAENOPROTOOPT = 10042;
inline constexpr int WSAEPROTONOSUPPORT = 10043;
inline constexpr int WSAESOCKTNOSUPPORT = 10044;
inline constexpr int WSAEOPNOTSUPP = 10045;
inline constexpr int WSAEPFNOSUPPORT = 10046;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAENETRESET = 10052;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTDOWN = 10064;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSASYSNOTREADY = 10091;
inline constexpr int WSAVERNOTSUPPORTED = 10092;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSATRY_AGAIN = 11002;
inline constexpr int WSANO_RECOVERY = 11003;
inline constexpr int WSANO_DATA = 11004;

struct in_addr
{
    uint32_t s_addr; // network byte order
};

struct sockaddr
{
    uint16_t sa_family;
    char sa_data[14];
};

struct sockaddr_in
{
    int16_t sin_family;
    uint16_t sin_port; // network byte order
    in_addr sin_addr;
    char sin_zero[8];
};

struct hostent
{
    char* h_name;
    char** h_aliases;
    int16_t h_addrtype;
    int16_t h_length;
    char** h_addr_list;
};

inline constexpr int WSADESCRIPTION_LEN = 256;
inline constexpr int WSASYS_STATUS_LEN = 128;

struct WSAData
{
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};
using WSADATA = WSAData;
using LPWSADATA = WSAData*;

constexpr uint16_t htons(uint16_t v)
{
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<uint16_t>((v >> 8) | (v << 8));
    else
        return v;
}
constexpr uint16_t ntohs(uint16_t v) { return htons(v); }
constexpr uint32_t htonl(uint32_t v)
{
    if constexpr (std::endian::native == std::endian::little)
        return ((v & 0xFFU) << 24) | ((v & 0xFF00U) << 8) | ((v >> 8) & 0xFF00U) | (v >> 24);
    else
        return v;
}
constexpr uint32_t ntohl(uint32_t v) { return htonl(v); }

int WSAStartup(WORD versionRequested, LPWSADATA data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

SOCKET socket(int af, int type, int protocol);
int closesocket(SOCKET s);
int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);
int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen);
// The argument is Winsock's 32-bit u_long (the system headers own that name).
int ioctlsocket(SOCKET s, LONG cmd, uint32_t* argp);
int bind(SOCKET s, const sockaddr* name, int namelen);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen);
int connect(SOCKET s, const sockaddr* name, int namelen);
int getpeername(SOCKET s, sockaddr* name, int* namelen);
int getsockname(SOCKET s, sockaddr* name, int* namelen);
int send(SOCKET s, const char* buf, int len, int flags);
int recv(SOCKET s, char* buf, int len, int flags);
int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen);
int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen);

// Dotted IPv4 text (exactly four decimal parts, each 0-255) to an address in
// network byte order; INADDR_NONE for anything else. The text
// "255.255.255.255" gives INADDR_NONE as well, as it always did.
uint32_t inet_addr(const char* text);
// Dotted text of the address in a buffer shared by all calls on a thread.
char* inet_ntoa(in_addr address);

int gethostname(char* name, int namelen);
// The IPv4 addresses of a name (getaddrinfo), in a record shared by all calls
// on a thread; null with WSAHOST_NOT_FOUND when there are none.
hostent* gethostbyname(const char* name);
// The name of an IPv4 address (getnameinfo); null when it has none.
hostent* gethostbyaddr(const char* addr, int len, int type);
