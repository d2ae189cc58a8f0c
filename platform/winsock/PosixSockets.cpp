/*
 * Carries out Winsock-style socket calls with Linux system calls, turning Winsock constants into
 * POSIX ones on the way in and errno values into negated Winsock numbers on the way out.
 * Descriptors are plain ints owned by the caller from Open or Accept until Close. The kernel holds
 * nearly all socket state; the exception is a locked map of non-blocking connects, which Connect
 * fills and consults on later calls and Close clears. A limited broadcast in SendTo goes through
 * the interface list, and name look-ups go through replaceable hooks, both kept in process-wide
 * optionals under their own locks.
 */
#include "platform/winsock/PosixSockets.h"
#include "platform/winsock/LocalInterfaces.h"
#include "platform/winsock/NameLookup.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>

namespace PosixSockets {
namespace {

// The Winsock numbers this side needs (WinSock.h cannot be included here).
constexpr int kWinAfInet = 2;
constexpr int kWinSockStream = 1;
constexpr int kWinSockDgram = 2;
constexpr int kWinProtoTcp = 6;
constexpr int kWinProtoUdp = 17;
// Must be translated before reaching the kernel: Linux numbers its socket level 1, not 0xffff.
constexpr int kWinSolSocket = 0xffff;
constexpr int kWinSoReuseAddr = 0x0004;
constexpr int kWinSoBroadcast = 0x0020;
constexpr int kWinSoError = 0x1007;
constexpr int kWinTcpNoDelay = 0x0001;
constexpr int kWinMsgPeek = 0x2;

// Held as positive numbers and negated on return, so a call that would block gives -10035 and
// cannot be mistaken for a descriptor or a byte count.
constexpr int kWsaEintr = 10004;
constexpr int kWsaEbadf = 10009;
constexpr int kWsaEacces = 10013;
constexpr int kWsaEfault = 10014;
constexpr int kWsaEinval = 10022;
constexpr int kWsaEmfile = 10024;
constexpr int kWsaEwouldblock = 10035;
constexpr int kWsaEalready = 10037;
constexpr int kWsaEnotsock = 10038;
constexpr int kWsaEdestaddrreq = 10039;
constexpr int kWsaEmsgsize = 10040;
constexpr int kWsaEprototype = 10041;
constexpr int kWsaEnoprotoopt = 10042;
constexpr int kWsaEprotonosupport = 10043;
constexpr int kWsaEopnotsupp = 10045;
constexpr int kWsaEafnosupport = 10047;
constexpr int kWsaEaddrinuse = 10048;
constexpr int kWsaEaddrnotavail = 10049;
constexpr int kWsaEnetdown = 10050;
constexpr int kWsaEnetunreach = 10051;
constexpr int kWsaEnetreset = 10052;
constexpr int kWsaEconnaborted = 10053;
constexpr int kWsaEconnreset = 10054;
constexpr int kWsaEnobufs = 10055;
constexpr int kWsaEisconn = 10056;
constexpr int kWsaEnotconn = 10057;
constexpr int kWsaEshutdown = 10058;
constexpr int kWsaEtimedout = 10060;
constexpr int kWsaEconnrefused = 10061;
constexpr int kWsaEhostdown = 10064;
constexpr int kWsaEhostunreach = 10065;
// The resolver's failures come from getaddrinfo codes rather than errno, so they have no row in
// the table below and ErrorText words them itself.
constexpr int kWsaHostNotFound = 11001;
constexpr int kWsaTryAgain = 11002;
constexpr int kWsaNoRecovery = 11003;

// Each errno value the sockets meet and its Winsock number, each before any
// that maps to the same number and reads less plainly (the text of an error
// comes from the first).
struct ErrnoMapping
{
    int errnoValue;
    int wsaError;
};
// Searched from the top in both directions: MapErrno by errno, ErrorText by Winsock number. Both
// EACCES and EPERM give 10013, but 10013 reads back as the text of EACCES because that row comes
// first.
constexpr ErrnoMapping kErrnoMappings[] = {
    {EINTR, kWsaEintr},
    {EBADF, kWsaEbadf},
    {EACCES, kWsaEacces},
    {EPERM, kWsaEacces},
    {EFAULT, kWsaEfault},
    {EINVAL, kWsaEinval},
    {EMFILE, kWsaEmfile},
    {ENFILE, kWsaEmfile},
    {EWOULDBLOCK, kWsaEwouldblock},
#if EAGAIN != EWOULDBLOCK
    {EAGAIN, kWsaEwouldblock},
#endif
    {EINPROGRESS, kWsaEwouldblock}, // Winsock reports a pending connect this way
    {EALREADY, kWsaEalready},
    {ENOTSOCK, kWsaEnotsock},
    {EDESTADDRREQ, kWsaEdestaddrreq},
    {EMSGSIZE, kWsaEmsgsize},
    {EPROTOTYPE, kWsaEprototype},
    {ENOPROTOOPT, kWsaEnoprotoopt},
    {EPROTONOSUPPORT, kWsaEprotonosupport},
    {EOPNOTSUPP, kWsaEopnotsupp},
    {EAFNOSUPPORT, kWsaEafnosupport},
    {EADDRINUSE, kWsaEaddrinuse},
    {EADDRNOTAVAIL, kWsaEaddrnotavail},
    {ENETDOWN, kWsaEnetdown},
    {ENETUNREACH, kWsaEnetunreach},
    {ENETRESET, kWsaEnetreset},
    {ECONNABORTED, kWsaEconnaborted},
    {ECONNRESET, kWsaEconnreset},
    {EPIPE, kWsaEconnreset},
    {ENOBUFS, kWsaEnobufs},
    {ENOMEM, kWsaEnobufs},
    {EISCONN, kWsaEisconn},
    {ENOTCONN, kWsaEnotconn},
    {ESHUTDOWN, kWsaEshutdown},
    {ETIMEDOUT, kWsaEtimedout},
    {ECONNREFUSED, kWsaEconnrefused},
    {EHOSTDOWN, kWsaEhostdown},
    {EHOSTUNREACH, kWsaEhostunreach},
};

// An errno value the table does not know reads as an invalid argument.
int MapErrno(int e)
{
    for (const ErrnoMapping& mapping : kErrnoMappings)
        if (mapping.errnoValue == e)
            return mapping.wsaError;
    return kWsaEinval;
}

// Call it straight after the failing system call, since any call in between may overwrite errno.
int Fail() { return -MapErrno(errno); }

// Address and port are copied without swapping, because an Endpoint already holds network byte
// order.
sockaddr_in ToSockaddr(const Endpoint& e)
{
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_port = e.port;
    sa.sin_addr.s_addr = e.address;
    return sa;
}

Endpoint FromSockaddr(const sockaddr_in& sa)
{
    return Endpoint{sa.sin_addr.s_addr, sa.sin_port};
}

int MapFlags(int flags)
{
    // Without MSG_NOSIGNAL, sending to a stream whose peer has gone would raise SIGPIPE and by
    // default end the process; with it the send fails with EPIPE, reported as 10054. Flags other
    // than peek are dropped silently.
    int out = MSG_NOSIGNAL;
    if (flags & kWinMsgPeek)
        out |= MSG_PEEK;
    return out;
}

// Sockets whose non-blocking connect has started and not yet been reported,
// with the outcome already known when the system decided at once (0: ask
// the socket). A non-blocking connect on the original platform always
// reports "would block" first, whatever the outcome.
std::mutex gConnectingLock;
// Keyed by descriptor and guarded by gConnectingLock. An entry with a positive value is a failure
// waiting to be reported; no entry means that no attempt is outstanding.
std::unordered_map<int, int> gConnecting;

// Copies the outcome out under the lock; knownError is left untouched when there is no entry.
bool FindConnecting(int fd, int& knownError)
{
    std::lock_guard<std::mutex> lock(gConnectingLock);
    auto it = gConnecting.find(fd);
    if (it == gConnecting.end())
        return false;
    knownError = it->second;
    return true;
}

void SetConnecting(int fd, bool connecting, int knownError = 0)
{
    std::lock_guard<std::mutex> lock(gConnectingLock);
    if (connecting)
        gConnecting[fd] = knownError;
    else
        gConnecting.erase(fd);
}

std::mutex gInterfacesLock;
// An engaged but empty list still counts as an override and means a machine without interfaces;
// only a disengaged optional falls back to the system.
std::optional<std::vector<LocalInterface>> gInterfacesOverride;

std::mutex gLookupLock;
std::optional<NameLookupHooks> gLookupHooks;

// Returns a copy so that the hooks run without the lock held; a hook may then take its time or
// replace the hooks without a deadlock.
std::optional<NameLookupHooks> LookupHooks()
{
    std::lock_guard<std::mutex> lock(gLookupLock);
    return gLookupHooks;
}

// The socket options the game sets and reads, in their POSIX spelling.
bool MapOption(int level, int name, int* posixLevel, int* posixName)
{
    // Level and name are matched as a pair, since option numbers are only meaningful within their
    // level. Anything outside these three pairs is refused and leaves the outputs unset.
    if (level == kWinSolSocket && name == kWinSoBroadcast) {
        *posixLevel = SOL_SOCKET;
        *posixName = SO_BROADCAST;
    } else if (level == kWinSolSocket && name == kWinSoReuseAddr) {
        *posixLevel = SOL_SOCKET;
        *posixName = SO_REUSEADDR;
    } else if (level == kWinProtoTcp && name == kWinTcpNoDelay) {
        *posixLevel = IPPROTO_TCP;
        *posixName = TCP_NODELAY;
    } else {
        return false;
    }
    return true;
}

} // namespace

// Rejects unknown families, types and protocols before asking the system. A known but mismatched
// pair, such as a stream with UDP, passes these checks and is refused by the socket call itself.
int Open(int family, int type, int protocol)
{
    if (family != kWinAfInet)
        return -kWsaEafnosupport;
    int posixType;
    if (type == kWinSockStream)
        posixType = SOCK_STREAM;
    else if (type == kWinSockDgram)
        posixType = SOCK_DGRAM;
    else
        return -kWsaEprototype;
    // Zero lets the system pick the usual protocol for the type: TCP for a stream, UDP for
    // datagrams.
    int posixProtocol = 0;
    if (protocol == kWinProtoTcp)
        posixProtocol = IPPROTO_TCP;
    else if (protocol == kWinProtoUdp)
        posixProtocol = IPPROTO_UDP;
    else if (protocol != 0)
        return -kWsaEprotonosupport;
    // Close-on-exec keeps the descriptor from leaking into programs this process starts.
    const int fd = ::socket(AF_INET, posixType | SOCK_CLOEXEC, posixProtocol);
    if (fd < 0)
        return Fail();
    return fd;
}

int Close(int fd)
{
    // Forgotten before the close, because the system may hand the same number to a new socket at
    // once. Erasing afterwards could remove that socket's entry, and not erasing would make its
    // first Connect report an old attempt.
    SetConnecting(fd, false);
    if (::close(fd) != 0)
        return Fail();
    return 0;
}

int SetOption(int fd, int level, int name, int value)
{
    int posixLevel;
    int posixName;
    if (!MapOption(level, name, &posixLevel, &posixName))
        return -kWsaEnoprotoopt;
    // The supported options are all switches, so any nonzero value becomes 1.
    const int v = value != 0 ? 1 : 0;
    if (::setsockopt(fd, posixLevel, posixName, &v, sizeof v) != 0)
        return Fail();
    return 0;
}

int GetOption(int fd, int level, int name, int& value)
{
    // The pending error needs its own path because its value is itself an errno: a refused connect
    // is stored as 10061, not as the Linux number. Reading it also clears it in the kernel, so a
    // second read gives 0 unless a new error has occurred.
    if (level == kWinSolSocket && name == kWinSoError) {
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
            return Fail();
        // Zero must bypass MapErrno, which would turn it into "invalid argument".
        value = err == 0 ? 0 : MapErrno(err);
        return 0;
    }
    int posixLevel;
    int posixName;
    if (!MapOption(level, name, &posixLevel, &posixName))
        return -kWsaEnoprotoopt;
    int v = 0;
    socklen_t len = sizeof v;
    if (::getsockopt(fd, posixLevel, posixName, &v, &len) != 0)
        return Fail();
    value = v;
    return 0;
}

int SetNonBlocking(int fd, bool on)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0)
        return Fail();
    // Only the O_NONBLOCK bit changes; other status flags are kept, and nothing is written when
    // the mode is already right.
    const int wanted = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (wanted != flags && ::fcntl(fd, F_SETFL, wanted) != 0)
        return Fail();
    return 0;
}

int PendingBytes(int fd, uint32_t& count)
{
    int n = 0;
    if (::ioctl(fd, FIONREAD, &n) != 0)
        return Fail();
    count = n < 0 ? 0U : static_cast<uint32_t>(n);
    return 0;
}

int Bind(int fd, const Endpoint& local)
{
    int type = 0;
    socklen_t len = sizeof type;
    // A stream port in TIME_WAIT may be bound again, as on the original
    // platform; a port in active use still may not.
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0 && type == SOCK_STREAM) {
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    }
    const sockaddr_in sa = ToSockaddr(local);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
        return Fail();
    return 0;
}

int Listen(int fd, int backlog)
{
    if (::listen(fd, backlog) != 0)
        return Fail();
    return 0;
}

int Accept(int fd, Endpoint& peer)
{
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    socklen_t len = sizeof sa;
    // If the flags cannot be read, the new socket is blocking.
    const int flags = ::fcntl(fd, F_GETFL);
    // An accepted socket takes over the listening socket's blocking mode, as
    // on the original platform; Linux would make it blocking.
    const int acceptFlags = SOCK_CLOEXEC | ((flags >= 0 && (flags & O_NONBLOCK)) ? SOCK_NONBLOCK : 0);
    const int client = ::accept4(fd, reinterpret_cast<sockaddr*>(&sa), &len, acceptFlags);
    if (client < 0)
        return Fail();
    // Game messages are small and latency matters more than packing.
    const int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    peer = FromSockaddr(sa);
    return client;
}

// A blocking socket connects or fails in this one call. A non-blocking one first gets -10035, then
// repeated calls poll the attempt: -10037 while it is pending, -10056 once connected, or the
// negated failure. Reporting a final outcome removes the map entry, so a call after that goes to
// the system again.
int Connect(int fd, const Endpoint& remote)
{
    int knownError = 0;
    if (FindConnecting(fd, knownError)) {
        // The attempt is under way: report its outcome, never start another.
        if (knownError > 0) {
            SetConnecting(fd, false);
            return -knownError;
        }
        // A zero timeout makes this a check and not a wait. A failed attempt also makes poll
        // return ready, through its error flags, so SO_ERROR has to tell success from failure.
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, 0);
        if (ready < 0)
            return Fail();
        if (ready == 0)
            return -kWsaEalready;
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
            return Fail();
        // Dropped only now that the outcome has been read; the earlier returns keep the entry so
        // that the caller can ask again.
        SetConnecting(fd, false);
        if (err != 0)
            return -MapErrno(err);
        return -kWsaEisconn;
    }
    const sockaddr_in sa = ToSockaddr(remote);
    const int flags = ::fcntl(fd, F_GETFL);
    const bool nonBlocking = flags >= 0 && (flags & O_NONBLOCK) != 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) {
        if (!nonBlocking)
            return 0;
        // Even an immediate success is held back as pending; the next call finds the socket
        // writable without an error and returns -10056.
        SetConnecting(fd, true);
        return -kWsaEwouldblock;
    }
    // Saved first, so that later calls cannot change it before it is mapped.
    const int e = errno;
    if (!nonBlocking)
        return -MapErrno(e);
    switch (e) {
    case EINPROGRESS:
        SetConnecting(fd, true);
        return -kWsaEwouldblock;
    // These are outcomes of the attempt itself, so they are stored and told on the next call.
    // Other errors, such as a bad descriptor, mean no attempt exists and are returned directly.
    case ECONNREFUSED:
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ETIMEDOUT:
    case ECONNRESET:
        SetConnecting(fd, true, MapErrno(e));
        return -kWsaEwouldblock;
    default:
        return -MapErrno(e);
    }
}

int PeerName(int fd, Endpoint& peer)
{
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    socklen_t len = sizeof sa;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return Fail();
    // An Endpoint holds only IPv4, so an address of another family is refused instead of being
    // misread.
    if (sa.sin_family != AF_INET)
        return -kWsaEafnosupport;
    peer = FromSockaddr(sa);
    return 0;
}

int SocketName(int fd, Endpoint& local)
{
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    socklen_t len = sizeof sa;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return Fail();
    if (sa.sin_family != AF_INET)
        return -kWsaEafnosupport;
    local = FromSockaddr(sa);
    return 0;
}

// May return less than length on a non-blocking stream; the caller must send the rest. A negative
// length is stopped here because the cast to size_t would make it enormous.
int Send(int fd, const char* data, int length, int flags)
{
    if (length < 0)
        return -kWsaEinval;
    const ssize_t n = ::send(fd, data, static_cast<size_t>(length), MapFlags(flags));
    if (n < 0)
        return Fail();
    return static_cast<int>(n);
}

// On a stream, 0 for a nonzero length means that the peer has finished sending, not that nothing
// has arrived yet; the latter gives -10035 on a non-blocking socket.
int Receive(int fd, char* data, int length, int flags)
{
    if (length < 0)
        return -kWsaEinval;
    const ssize_t n = ::recv(fd, data, static_cast<size_t>(length), MapFlags(flags));
    if (n < 0)
        return Fail();
    return static_cast<int>(n);
}

int SendTo(int fd, const char* data, int length, int flags, const Endpoint& remote)
{
    if (length < 0)
        return -kWsaEinval;
    // All bits are set, so the comparison holds in either byte order.
    if (remote.address == 0xFFFFFFFFU) {
        // The limited broadcast has no route on a host without a default
        // gateway: send to each interface's own broadcast address instead.
        // Only a machine without any such address sends it as it is.
        bool haveBroadcast = false;
        bool sentAny = false;
        // Replaced by the latest failure, and returned only when no interface took the datagram.
        int lastError = -kWsaEnetunreach;
        for (const LocalInterface& itf : GetLocalInterfaces()) {
            if (!itf.up || !itf.hasBroadcast)
                continue;
            haveBroadcast = true;
            const sockaddr_in sa = ToSockaddr(Endpoint{itf.broadcast, remote.port});
            const ssize_t n = ::sendto(fd, data, static_cast<size_t>(length), MapFlags(flags),
                                       reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
            if (n >= 0)
                sentAny = true;
            else
                lastError = Fail();
        }
        // One success is enough: with 12 bytes, one interface failing and another accepting, the
        // result is 12. The total is not summed, since the caller sent a single datagram.
        if (haveBroadcast)
            return sentAny ? length : lastError;
    }
    const sockaddr_in sa = ToSockaddr(remote);
    const ssize_t n = ::sendto(fd, data, static_cast<size_t>(length), MapFlags(flags),
                               reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    if (n < 0)
        return Fail();
    return static_cast<int>(n);
}

int ReceiveFrom(int fd, char* data, int length, int flags, Endpoint& sender)
{
    if (length < 0)
        return -kWsaEinval;
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    socklen_t len = sizeof sa;
    // MSG_TRUNC makes Linux return a datagram's full length even when the buffer is shorter. With
    // a 512-byte buffer and a 600-byte datagram n is 600, which the check below turns into -10040;
    // without the flag n would be 512 and the loss would go unnoticed.
    const ssize_t n = ::recvfrom(fd, data, static_cast<size_t>(length), MapFlags(flags) | MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&sa), &len);
    if (n < 0)
        return Fail();
    // Set before the length check, so the caller learns who sent an oversized datagram as well.
    sender = FromSockaddr(sa);
    // A datagram longer than the buffer is lost, and said so.
    if (n > length)
        return -kWsaEmsgsize;
    return static_cast<int>(n);
}

int HostName(char* name, int length)
{
    if (name == nullptr || length <= 0)
        return -kWsaEfault;
    if (::gethostname(name, static_cast<size_t>(length)) != 0)
        return Fail();
    // POSIX does not promise a terminator when the name is cut to fit, so the last byte is forced
    // to zero.
    name[length - 1] = '\0';
    return 0;
}

int LookupName(const char* name, std::vector<uint32_t>& addresses)
{
    addresses.clear();
    if (name == nullptr || *name == '\0')
        return -kWsaHostNotFound;
    if (const auto hooks = LookupHooks()) {
        // Once hooks are installed, a missing function counts as "not found" and never falls
        // through to the system. A hook that claims success with an empty list is treated the same
        // way.
        if (hooks->byName == nullptr || !hooks->byName(name, addresses) || addresses.empty())
            return -kWsaHostNotFound;
        return 0;
    }
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from repeating each address for streams, datagrams
    // and raw sockets.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int rc = ::getaddrinfo(name, nullptr, &hints, &list);
    if (rc != 0) {
        // A temporary failure stays distinct so that a caller can choose to retry; codes not
        // singled out here become "host not found".
        if (rc == EAI_AGAIN)
            return -kWsaTryAgain;
        if (rc == EAI_FAIL)
            return -kWsaNoRecovery;
        return -kWsaHostNotFound;
    }
    for (addrinfo* p = list; p != nullptr; p = p->ai_next) {
        if (p->ai_family != AF_INET || p->ai_addr == nullptr || p->ai_addrlen < sizeof(sockaddr_in))
            continue;
        const auto* sa = reinterpret_cast<const sockaddr_in*>(p->ai_addr);
        // Drops repeats while keeping the resolver's order; a linear scan is enough for such short
        // lists.
        bool seen = false;
        for (uint32_t a : addresses)
            seen = seen || a == sa->sin_addr.s_addr;
        if (!seen)
            addresses.push_back(sa->sin_addr.s_addr);
    }
    ::freeaddrinfo(list);
    return addresses.empty() ? -kWsaHostNotFound : 0;
}

int LookupAddress(uint32_t address, std::string& name)
{
    if (const auto hooks = LookupHooks()) {
        if (hooks->byAddress == nullptr || !hooks->byAddress(address, name) || name.empty())
            return -kWsaHostNotFound;
        return 0;
    }
    sockaddr_in sa = ToSockaddr(Endpoint{address, 0});
    char host[NI_MAXHOST];
    // NI_NAMEREQD makes an address without a name fail; otherwise getnameinfo would succeed with
    // the dotted text, and the caller would take that for a host name.
    const int rc = ::getnameinfo(reinterpret_cast<const sockaddr*>(&sa), sizeof sa, host, sizeof host,
                                 nullptr, 0, NI_NAMEREQD);
    if (rc != 0)
        return -kWsaHostNotFound;
    name = host;
    return 0;
}

// Prefers the system's wording, then the resolver texts, then the bare number: 12345 gives "error
// 12345".
std::string ErrorText(int wsaError)
{
    std::string text;
    for (const ErrnoMapping& mapping : kErrnoMappings) {
        if (mapping.wsaError == wsaError) {
            text = std::strerror(mapping.errnoValue);
            break;
        }
    }
    if (text.empty()) {
        switch (wsaError) {
        case kWsaHostNotFound: text = "host not found"; break;
        case kWsaTryAgain: text = "temporary failure in name resolution"; break;
        case kWsaNoRecovery: text = "non-recoverable failure in name resolution"; break;
        default: return "error " + std::to_string(wsaError);
        }
    }
    // Read inside a sentence: "address already in use".
    if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
        !std::isupper(static_cast<unsigned char>(text[1])))
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

} // namespace PosixSockets

// Returns a copy of the override when one is set. If the system cannot list its interfaces the
// result is empty, and SendTo then sends a limited broadcast unchanged.
std::vector<LocalInterface> GetLocalInterfaces()
{
    {
        std::lock_guard<std::mutex> lock(PosixSockets::gInterfacesLock);
        if (PosixSockets::gInterfacesOverride)
            return *PosixSockets::gInterfacesOverride;
    }
    std::vector<LocalInterface> list;
    ifaddrs* all = nullptr;
    if (::getifaddrs(&all) != 0)
        return list;
    for (ifaddrs* p = all; p != nullptr; p = p->ifa_next) {
        // Entries may have no address at all, and IPv6 or link-level ones are skipped. An
        // interface with two IPv4 addresses appears twice.
        if (p->ifa_addr == nullptr || p->ifa_addr->sa_family != AF_INET)
            continue;
        LocalInterface itf;
        itf.address = reinterpret_cast<const sockaddr_in*>(p->ifa_addr)->sin_addr.s_addr;
        itf.up = (p->ifa_flags & IFF_UP) != 0;
        itf.loopback = (p->ifa_flags & IFF_LOOPBACK) != 0;
        // The flag must be tested first: on Linux the broadcast field shares storage with the peer
        // address of a point-to-point link.
        if ((p->ifa_flags & IFF_BROADCAST) != 0 && p->ifa_broadaddr != nullptr &&
            p->ifa_broadaddr->sa_family == AF_INET) {
            itf.hasBroadcast = true;
            itf.broadcast = reinterpret_cast<const sockaddr_in*>(p->ifa_broadaddr)->sin_addr.s_addr;
        }
        list.push_back(itf);
    }
    ::freeifaddrs(all);
    return list;
}

void SetLocalInterfacesOverride(const std::vector<LocalInterface>& list)
{
    std::lock_guard<std::mutex> lock(PosixSockets::gInterfacesLock);
    PosixSockets::gInterfacesOverride = list;
}

void ClearLocalInterfacesOverride()
{
    std::lock_guard<std::mutex> lock(PosixSockets::gInterfacesLock);
    PosixSockets::gInterfacesOverride.reset();
}

void SetNameLookupHooks(const NameLookupHooks* hooks)
{
    std::lock_guard<std::mutex> lock(PosixSockets::gLookupLock);
    // The structure is copied, so the caller's need not outlive this call. A look-up already
    // running keeps the hooks it copied earlier.
    if (hooks != nullptr)
        PosixSockets::gLookupHooks = *hooks;
    else
        PosixSockets::gLookupHooks.reset();
}
