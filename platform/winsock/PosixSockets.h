// The POSIX side of the Winsock stand-in. Kept apart from WinSock.h because
// the system's socket headers and the Winsock names cannot share a file.
// Every function returns a value >= 0 on success or the negated Winsock
// error number on failure. Addresses and ports are in network byte order;
// option levels, names and flags use the Winsock numbers of WinSock.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace PosixSockets {

struct Endpoint
{
    uint32_t address = 0;
    uint16_t port = 0;
};

int Open(int family, int type, int protocol);
int Close(int fd);
int SetOption(int fd, int level, int name, int value);
int GetOption(int fd, int level, int name, int& value);
int SetNonBlocking(int fd, bool on);
int PendingBytes(int fd, uint32_t& count);
int Bind(int fd, const Endpoint& local);
int Listen(int fd, int backlog);
int Accept(int fd, Endpoint& peer);
int Connect(int fd, const Endpoint& remote);
int PeerName(int fd, Endpoint& peer);
int SocketName(int fd, Endpoint& local);
int Send(int fd, const char* data, int length, int flags);
int Receive(int fd, char* data, int length, int flags);
int SendTo(int fd, const char* data, int length, int flags, const Endpoint& remote);
int ReceiveFrom(int fd, char* data, int length, int flags, Endpoint& sender);

// The system's text of a Winsock error number ("address already in use").
std::string ErrorText(int wsaError);

int HostName(char* name, int length);
// IPv4 addresses of a name or dotted text; a negative error when none.
int LookupName(const char* name, std::vector<uint32_t>& addresses);
// The host name of an address; a negative error when it has none.
int LookupAddress(uint32_t address, std::string& name);

} // namespace PosixSockets
