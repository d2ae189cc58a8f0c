/*
 * Turns Winsock-style calls into calls on PosixSockets and their answers back into Winsock's
 * conventions. A socket call first checks the handle, then its pointers and lengths, then converts
 * addresses between sockaddr_in and Endpoint around the actual operation. PosixSockets answers a
 * failure with a negative Winsock error number; that number is kept per thread for
 * WSAGetLastError, and the caller sees only SOCKET_ERROR, INVALID_SOCKET or null. The look-ups and
 * inet_ntoa hand out thread-local storage, so a result lasts until the next call of the same kind
 * on that thread.
 */
#include "platform/winsock/WinSock.h"

#include "platform/winsock/PosixSockets.h"
#include "platform/winsock/WinSockErrorText.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Apart from WSASetLastError, written on failure only: a call that succeeds leaves the older
// number in place, so it means something only right after a failed call.
thread_local int tLastError = 0;

// Stores the error of a failed call (negative result) and converts the
// result to Winsock's convention.
int Result(int r)
{
    if (r < 0) {
        // With r = -10038 the thread's error becomes 10038 and the caller gets -1; zero and
        // positive results, such as byte counts, pass through unchanged.
        tLastError = -r;
        return SOCKET_ERROR;
    }
    return r;
}

bool ValidHandle(SOCKET s)
{
    // A descriptor is a non-negative int, so a handle above 0x7FFFFFFF would change its value in
    // Fd; checking first is what makes that cast exact.
    return s != INVALID_SOCKET && s <= static_cast<SOCKET>(0x7FFFFFFF);
}

int Fd(SOCKET s) { return static_cast<int>(s); }

// On failure sets the thread's error itself, so callers return SOCKET_ERROR directly instead of
// going through Result.
bool ReadEndpoint(const sockaddr* name, int namelen, PosixSockets::Endpoint& out)
{
    if (name == nullptr || namelen < static_cast<int>(sizeof(sockaddr_in))) {
        tLastError = WSAEFAULT;
        return false;
    }
    // Copied rather than cast, because a sockaddr needs only 2-byte alignment and sockaddr_in
    // needs 4.
    sockaddr_in sa;
    std::memcpy(&sa, name, sizeof sa);
    if (sa.sin_family != AF_INET) {
        tLastError = WSAEAFNOSUPPORT;
        return false;
    }
    // Address and port stay in network byte order on both sides; no swap happens here or in
    // WriteEndpoint.
    out.address = sa.sin_addr.s_addr;
    out.port = sa.sin_port;
    return true;
}

// Does nothing, and reports nothing, when the buffer is missing or under 16 bytes. accept and
// recvfrom rely on this for callers that don't want the address; getpeername and getsockname
// refuse such buffers beforehand.
void WriteEndpoint(const PosixSockets::Endpoint& e, sockaddr* name, int* namelen)
{
    if (name == nullptr || namelen == nullptr || *namelen < static_cast<int>(sizeof(sockaddr_in)))
        return;
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_port = e.port;
    sa.sin_addr.s_addr = e.address;
    std::memcpy(name, &sa, sizeof sa);
    *namelen = sizeof sa;
}

// The record that gethostbyname and gethostbyaddr hand out.
struct HostRecord
{
    std::string name;
    std::vector<uint32_t> addresses;
    std::vector<char*> addressList;
    char* aliases[1] = {nullptr};
    hostent entry{};

    // Points entry into name and addresses, so it must run after both are set, and a later change
    // to them leaves the entry stale. Two addresses give a list of three pointers, the last null.
    hostent* Fill()
    {
        addressList.clear();
        for (uint32_t& a : addresses)
            addressList.push_back(reinterpret_cast<char*>(&a));
        addressList.push_back(nullptr);
        entry.h_name = name.data();
        entry.h_aliases = aliases;
        entry.h_addrtype = static_cast<int16_t>(AF_INET);
        entry.h_length = 4;
        entry.h_addr_list = addressList.data();
        return &entry;
    }
};

thread_local HostRecord tHostRecord;
thread_local char tNtoaBuffer[16];

} // namespace

int WSAStartup(WORD versionRequested, LPWSADATA data)
{
    if (data == nullptr)
        return WSAEFAULT;
    std::memset(data, 0, sizeof *data);
    data->wVersion = versionRequested == MAKEWORD(1, 1) ? versionRequested : MAKEWORD(1, 1);
    data->wHighVersion = MAKEWORD(1, 1);
    std::snprintf(data->szDescription, sizeof data->szDescription, "POSIX sockets");
    std::snprintf(data->szSystemStatus, sizeof data->szSystemStatus, "Running");
    data->iMaxSockets = 1024;
    data->iMaxUdpDg = 65467;
    return 0;
}

int WSACleanup()
{
    return 0;
}

int WSAGetLastError()
{
    return tLastError;
}

void WSASetLastError(int error)
{
    tLastError = error;
}

std::string WSAErrorText(int error)
{
    return PosixSockets::ErrorText(error);
}

SOCKET socket(int af, int type, int protocol)
{
    const int r = PosixSockets::Open(af, type, protocol);
    if (r < 0) {
        tLastError = -r;
        return INVALID_SOCKET;
    }
    return static_cast<SOCKET>(r);
}

int closesocket(SOCKET s)
{
    if (!ValidHandle(s))
        return Result(-WSAENOTSOCK);
    return Result(PosixSockets::Close(Fd(s)));
}

int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen)
{
    if (!ValidHandle(s))
        return Result(-WSAENOTSOCK);
    if (optval == nullptr || optlen <= 0)
        return Result(-WSAEFAULT);
    int value = 0;
    // Four bytes or more are read as a 32-bit int and the rest is ignored. A shorter value, such
    // as a one-byte flag, counts by its first byte only, unsigned, so 0xFF gives 255 and not -1.
    if (optlen >= 4) {
        int32_t v32;
        std::memcpy(&v32, optval, sizeof v32);
        value = v32;
    } else {
        value = static_cast<unsigned char>(optval[0]);
    }
    return Result(PosixSockets::SetOption(Fd(s), level, optname, value));
}

int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen)
{
    if (!ValidHandle(s))
        return Result(-WSAENOTSOCK);
    if (optval == nullptr || optlen == nullptr || *optlen < 4)
        return Result(-WSAEFAULT);
    int value = 0;
    const int r = PosixSockets::GetOption(Fd(s), level, optname, value);
    if (r < 0)
        return Result(r);
    const int32_t v32 = value;
    std::memcpy(optval, &v32, sizeof v32);
    *optlen = 4;
    return 0;
}

int ioctlsocket(SOCKET s, LONG cmd, uint32_t* argp)
{
    if (!ValidHandle(s))
        return Result(-WSAENOTSOCK);
    if (argp == nullptr)
        return Result(-WSAEFAULT);
    if (cmd == FIONBIO)
        return Result(PosixSockets::SetNonBlocking(Fd(s), *argp != 0));
    if (cmd == FIONREAD) {
        // Read into a local first so that a failure leaves the caller's value untouched.
        uint32_t n = 0;
        const int r = PosixSockets::PendingBytes(Fd(s), n);
        if (r < 0)
            return Result(r);
        *argp = n;
        return 0;
    }
    return Result(-WSAEINVAL);
}

int bind(SOCKET s, const sockaddr* name, int namelen)
{
    if (!ValidHandle(s))
        return Result(-WSAENOTSOCK);
    PosixSockets::Endpoint e;
    if (!ReadEndpoint(name, namelen, e))
        return SOCKET_ERROR;
    return Result(PosixSockets::Bind(Fd(s), e));
}

int listen(SOCKET s, int backlog)
{
    if (!ValidHandle(s))
        return Result(-WSAENOTSOCK);
    return Result(PosixSockets::Listen(Fd(s), backlog));
}

SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen)
{
    if (!ValidHandle(s)) {
        tLastError = WSAENOTSOCK;
        return INVALID_SOCKET;
    }
    PosixSockets::Endpoint peer;
    const int r = PosixSockets::Accept(Fd(s), peer);
    if (r < 0) {
        tLastError = -r;
        return INVALID_SOCKET;
    }
    WriteEndpoint(peer, addr, addrlen);
    return static_cast<SOCKET>(r);
}

int connect(SOCKET s, const sockaddr* name, int namelen)
{
    if (!ValidHandle(s))
        return Result(-WSAENOTSOCK);
    PosixSockets::Endpoint e;
    if (!ReadEndpoint(name, namelen, e))
        return SOCKET_ERROR;
    return Result(PosixSockets::Connect(Fd(s), e));
}

int getpeername(SOCKET s, sockaddr* name, int* namelen)
{
    if (!ValidHandle(s))
        return Result(-WSAENOTSOCK);
    if (name == nullptr || namelen == nullptr || *namelen < static_cast<int>(sizeof(sockaddr_in)))
        return Result(-WSAEFAULT);
    PosixSockets::Endpoint e;
    const int r = PosixSockets::PeerName(Fd(s), e);
    if (r < 0)
        return Result(r);
    WriteEndpoint(e, name, namelen);
    return 0;
}

int getsockname(SOCKET s, sockaddr* name, int* namelen)
{
    if (!ValidHandle(s))
        return Result(-WSAENOTSOCK);
    if (name == nullptr || namelen == nullptr || *namelen < static_cast<int>(sizeof(sockaddr_in)))
        return Result(-WSAEFAULT);
    PosixSockets::Endpoint e;
    const int r = PosixSockets::SocketName(Fd(s), e);
    if (r < 0)
        return Result(r);
    WriteEndpoint(e, name, namelen);
    return 0;
}

int send(SOCKET s, const char* buf, int len, int flags)
{
    if (!ValidHandle(s))
        return Result(-WSAENOTSOCK);
    // A null buffer is accepted when len is 0, so an empty send still reaches PosixSockets.
    if (len < 0 || (buf == nullptr && len > 0))
        return Result(-WSAEFAULT);
    return Result(PosixSockets::Send(Fd(s), buf, len, flags));
}

int recv(SOCKET s, char* buf, int len, int flags)
{
    if (!ValidHandle(s))
        return Result(-WSAENOTSOCK);
    if (len < 0 || (buf == nullptr && len > 0))
        return Result(-WSAEFAULT);
    return Result(PosixSockets::Receive(Fd(s), buf, len, flags));
}

int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen)
{
    if (!ValidHandle(s))
        return Result(-WSAENOTSOCK);
    if (len < 0 || (buf == nullptr && len > 0))
        return Result(-WSAEFAULT);
    PosixSockets::Endpoint e;
    if (!ReadEndpoint(to, tolen, e))
        return SOCKET_ERROR;
    return Result(PosixSockets::SendTo(Fd(s), buf, len, flags, e));
}

int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen)
{
    if (!ValidHandle(s))
        return Result(-WSAENOTSOCK);
    if (len < 0 || (buf == nullptr && len > 0))
        return Result(-WSAEFAULT);
    PosixSockets::Endpoint e;
    const int r = PosixSockets::ReceiveFrom(Fd(s), buf, len, flags, e);
    // The sender's address is written only after a successful receive; the byte count, zero
    // included, is returned as it is.
    if (r < 0)
        return Result(r);
    WriteEndpoint(e, from, fromlen);
    return r;
}

// Parses strictly by hand: no spaces, no missing parts, nothing after the fourth number. A
// rejected text does not set the thread's error.
uint32_t inet_addr(const char* text)
{
    if (text == nullptr)
        return INADDR_NONE;
    uint32_t octets[4];
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        if (*p < '0' || *p > '9')
            return INADDR_NONE;
        uint32_t v = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            v = v * 10 + static_cast<uint32_t>(*p - '0');
            // Checked at each digit, so v cannot overflow. 256 fails by value, 0001 by its fourth
            // digit, while 010 is accepted as decimal 10.
            if (++digits > 3 || v > 255)
                return INADDR_NONE;
            ++p;
        }
        octets[i] = v;
        if (i < 3) {
            if (*p != '.')
                return INADDR_NONE;
            ++p;
        }
    }
    if (*p != '\0')
        return INADDR_NONE;
    // Network byte order: the first octet is the first byte in memory.
    const uint32_t hostOrder = (octets[0] << 24) | (octets[1] << 16) | (octets[2] << 8) | octets[3];
    return htonl(hostOrder);
}

char* inet_ntoa(in_addr address)
{
    const uint32_t h = ntohl(address.s_addr);
    std::snprintf(tNtoaBuffer, sizeof tNtoaBuffer, "%u.%u.%u.%u", (h >> 24) & 0xFFU, (h >> 16) & 0xFFU,
                  (h >> 8) & 0xFFU, h & 0xFFU);
    return tNtoaBuffer;
}

int gethostname(char* name, int namelen)
{
    return Result(PosixSockets::HostName(name, namelen));
}

hostent* gethostbyname(const char* name)
{
    std::vector<uint32_t> addresses;
    const int r = PosixSockets::LookupName(name, addresses);
    if (r < 0) {
        tLastError = -r;
        return nullptr;
    }
    // The record is touched only after a successful look-up, so a failed one leaves the previous
    // result readable.
    tHostRecord.name = name;
    tHostRecord.addresses = addresses;
    return tHostRecord.Fill();
}

hostent* gethostbyaddr(const char* addr, int len, int type)
{
    // addr holds the four raw bytes of the address, not its text; other lengths and families are
    // refused with WSAEFAULT.
    if (addr == nullptr || len != 4 || type != AF_INET) {
        tLastError = WSAEFAULT;
        return nullptr;
    }
    uint32_t address;
    std::memcpy(&address, addr, sizeof address);
    std::string name;
    const int r = PosixSockets::LookupAddress(address, name);
    if (r < 0) {
        tLastError = -r;
        return nullptr;
    }
    tHostRecord.name = name;
    tHostRecord.addresses.assign(1, address);
    return tHostRecord.Fill();
}
