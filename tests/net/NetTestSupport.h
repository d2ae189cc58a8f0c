// Helpers shared by the network tests: a loopback-only interface list, a log
// recorder, injectable clocks, polling with a deadline and a raw TCP peer.
#pragma once

#include "net/CommBuffer.h"
#include "net/NetworkAddress.h"
#include "platform/winsock/WinSock.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nettest {

inline constexpr const char* kLoopback = "127.0.0.1";

// Restricts the machine's interface list to the loopback (with its broadcast
// address 127.255.255.255), so no test ever sends beyond 127.0.0.0/8, and
// answers name look-ups from a table ("localhost" only), so no test ever asks
// a name server. Installed for every test of the folder.
void UseLoopbackInterfacesOnly();
// Name look-ups (both directions) made since the start.
int NameLookupCount();

// Records every log line while alive.
class LogRecorder
{
public:
    LogRecorder();
    ~LogRecorder();
    std::string Text() const;
    bool Contains(const std::string& needle) const;
    int Count(const std::string& needle) const;
    void Clear();
};

// Fake clocks: while alive, MonotonicSeconds and timeGetTime answer from
// these values.
class FakeClock
{
public:
    explicit FakeClock(int64_t seconds = 1000, uint32_t milliseconds = 5000);
    ~FakeClock();
    void SetSeconds(int64_t seconds);
    void AdvanceSeconds(int64_t seconds);
    void SetMilliseconds(uint32_t milliseconds);
};

// Calls step until done() holds or the time runs out; true when done.
bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& step, int timeoutMs = 60000);

// Bytes of a buffer as a vector, for comparisons.
std::vector<uint8_t> Bytes(const CommBuffer& buffer);
std::vector<uint8_t> Bytes(std::initializer_list<int> values);

NetworkAddress Tcp(uint16_t port, const char* host = kLoopback);
NetworkAddress Udp(uint16_t port, const char* host = kLoopback);

// A plain TCP endpoint on the socket layer, for peers that break the rules.
class RawTcp
{
public:
    RawTcp() = default;
    ~RawTcp();
    RawTcp(const RawTcp&) = delete;
    RawTcp& operator=(const RawTcp&) = delete;

    // Connects to 127.0.0.1:port, waiting up to the timeout.
    bool Connect(uint16_t port, int timeoutMs = 60000);
    // Listens on 127.0.0.1 with a system-chosen port.
    uint16_t Listen();
    // Accepts one connection on the listening socket, waiting up to the
    // timeout; the accepted socket replaces the listening one.
    bool Accept(int timeoutMs = 60000);
    bool SendAll(const std::vector<uint8_t>& bytes);
    // Whatever arrives within the time, or as soon as want bytes arrived.
    std::vector<uint8_t> Receive(int timeoutMs, size_t want = static_cast<size_t>(-1));
    // True once the peer has closed or reset the connection.
    bool WaitClosed(int timeoutMs = 60000);
    void Close();
    SOCKET Handle() const { return mSocket; }

private:
    SOCKET mSocket = INVALID_SOCKET;
};

} // namespace nettest
