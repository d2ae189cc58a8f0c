/*
 * Gives the network tests process-wide fakes and a hand-driven TCP peer. Log text, fake times and
 * the look-up count live in globals that the code under test reaches through plain function
 * pointers, so LogRecorder and FakeClock are only switches that install those functions and take
 * them out again. A global test environment puts in the loopback interface and the name table
 * before the first test runs. RawTcp works on a non-blocking socket, and its waits are loops that
 * try, sleep briefly and give up at a deadline of the real steady clock.
 */
#include "NetTestSupport.h"

#include "platform/win32/DebugOutput.h"
#include "platform/win32/TimeFunctions.h"
#include "platform/winsock/LocalInterfaces.h"
#include "platform/winsock/MonotonicTime.h"
#include "platform/winsock/NameLookup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

namespace nettest {
namespace {

// Guards gLogText, so a line logged on another thread cannot change the text while a test copies
// it.
std::mutex gLogLock;
std::string gLogText;

// Appends the text as it comes, with no separator added, so a search can match across two calls.
void RecordLine(const char* text)
{
    std::lock_guard<std::mutex> lock(gLogLock);
    gLogText += text;
}

std::atomic<int64_t> gSeconds{0};
std::atomic<uint32_t> gMilliseconds{0};

int64_t FakeSeconds() { return gSeconds.load(); }
DWORD FakeMilliseconds() { return gMilliseconds.load(); }

// Counts hits and misses of both directions. Tests compare two readings to prove that no look-up
// took place in between.
std::atomic<int> gLookups{0};

// The comparison is exact, so "LOCALHOST" fails like any unknown name. On success the list is
// replaced, not added to.
bool FakeByName(const char* name, std::vector<uint32_t>& addresses)
{
    ++gLookups;
    if (std::strcmp(name, "localhost") != 0)
        return false;
    addresses.assign(1, htonl(INADDR_LOOPBACK));
    return true;
}

bool FakeByAddress(uint32_t address, std::string& name)
{
    ++gLookups;
    if (address != htonl(INADDR_LOOPBACK))
        return false;
    name = "localhost";
    return true;
}

class LoopbackEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { UseLoopbackInterfacesOnly(); }
};

// Runs during static initialization, before main can start the tests. GoogleTest takes ownership
// of the environment and deletes it, so nothing here may; the variable exists only for the call's
// side effect.
[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new LoopbackEnvironment);

} // namespace

void UseLoopbackInterfacesOnly()
{
    LocalInterface lo;
    lo.address = htonl(INADDR_LOOPBACK);
    lo.broadcast = htonl(0x7FFFFFFFU);
    lo.up = true;
    lo.loopback = true;
    lo.hasBroadcast = true;
    SetLocalInterfacesOverride({lo});
    // Static because only its address is passed on; a local would leave the look-ups with a
    // dangling pointer.
    static NameLookupHooks hooks;
    hooks.byName = &FakeByName;
    hooks.byAddress = &FakeByAddress;
    SetNameLookupHooks(&hooks);
}

int NameLookupCount()
{
    return gLookups.load();
}

// Clears before installing the sink, so text left by an earlier recorder is gone and the first new
// line is kept.
LogRecorder::LogRecorder()
{
    Clear();
    SetDebugOutputSink(&RecordLine);
}

// Removes the sink instead of restoring a former one, and recorders share one buffer, so two must
// not be alive at once.
LogRecorder::~LogRecorder()
{
    SetDebugOutputSink(nullptr);
}

std::string LogRecorder::Text() const
{
    std::lock_guard<std::mutex> lock(gLogLock);
    return gLogText;
}

bool LogRecorder::Contains(const std::string& needle) const
{
    return Text().find(needle) != std::string::npos;
}

// Counts in one snapshot, without overlaps: "aa" occurs twice in "aaaa". The needle must not be
// empty, since its length is the step to the next search.
int LogRecorder::Count(const std::string& needle) const
{
    const std::string text = Text();
    int count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

void LogRecorder::Clear()
{
    std::lock_guard<std::mutex> lock(gLogLock);
    gLogText.clear();
}

// Stores the values before installing the sources, so the first reading cannot return a time left
// by an earlier clock.
FakeClock::FakeClock(int64_t seconds, uint32_t milliseconds)
{
    gSeconds.store(seconds);
    gMilliseconds.store(milliseconds);
    SetSecondsSource(&FakeSeconds);
    SetMillisecondSource(&FakeMilliseconds);
}

FakeClock::~FakeClock()
{
    SetSecondsSource(nullptr);
    SetMillisecondSource(nullptr);
}

void FakeClock::SetSeconds(int64_t seconds) { gSeconds.store(seconds); }
// The two clocks are independent: after the default start, advancing by 2 gives 1002 seconds and
// still 5000 milliseconds.
void FakeClock::AdvanceSeconds(int64_t seconds) { gSeconds.fetch_add(seconds); }
void FakeClock::SetMilliseconds(uint32_t milliseconds) { gMilliseconds.store(milliseconds); }

// Tests done() before the time, so a condition that already holds succeeds without a step, and one
// met by the last step still counts. The steady clock keeps the timeout working while a FakeClock
// is installed.
bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& step, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        step();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

std::vector<uint8_t> Bytes(const CommBuffer& buffer)
{
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Size());
}

// Takes ints so that tests can mix hex numbers and characters without casts; each keeps only its
// low 8 bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

NetworkAddress Tcp(uint16_t port, const char* host)
{
    return NetworkAddress(kAddressTcpIp, host, port);
}

NetworkAddress Udp(uint16_t port, const char* host)
{
    return NetworkAddress(kAddressUdp, host, port);
}

RawTcp::~RawTcp()
{
    Close();
}

void RawTcp::Close()
{
    // The reset to INVALID_SOCKET makes a second Close harmless, such as the destructor's after an
    // explicit one.
    if (mSocket != INVALID_SOCKET) {
        closesocket(mSocket);
        mSocket = INVALID_SOCKET;
    }
}

bool RawTcp::Connect(uint16_t port, int timeoutMs)
{
    Close();
    mSocket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (mSocket == INVALID_SOCKET)
        return false;
    // Non-blocking, so that connect returns at once and the loop below can keep to the deadline.
    uint32_t nonBlocking = 1;
    ioctlsocket(mSocket, FIONBIO, &nonBlocking);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = inet_addr(kLoopback);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        // Calling connect again polls the same attempt: it reports would-block or already while
        // under way, then WSAEISCONN once connected.
        if (connect(mSocket, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != SOCKET_ERROR)
            return true;
        const int error = WSAGetLastError();
        if (error == WSAEISCONN)
            return true;
        // These three codes mean that the attempt is still under way; some Winsock versions report
        // WSAEINVAL instead of WSAEALREADY. Any other error gives up at once.
        if (error != WSAEWOULDBLOCK && error != WSAEALREADY && error != WSAEINVAL)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Returns the port in host order, or 0 on failure, which a bound socket never has.
uint16_t RawTcp::Listen()
{
    Close();
    mSocket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (mSocket == INVALID_SOCKET)
        return 0;
    uint32_t nonBlocking = 1;
    ioctlsocket(mSocket, FIONBIO, &nonBlocking);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = 0;
    sa.sin_addr.s_addr = inet_addr(kLoopback);
    if (bind(mSocket, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == SOCKET_ERROR ||
        listen(mSocket, 5) == SOCKET_ERROR)
        return 0;
    // Binding to port 0 makes the system pick one; getsockname is how it becomes known.
    int length = sizeof sa;
    getsockname(mSocket, reinterpret_cast<sockaddr*>(&sa), &length);
    return ntohs(sa.sin_port);
}

bool RawTcp::Accept(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        const SOCKET s = accept(mSocket, nullptr, nullptr);
        if (s != INVALID_SOCKET) {
            // Closes the listening socket before its handle is overwritten, so a further Accept
            // needs a new Listen.
            Close();
            mSocket = s;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// A send may take only part of the data, so each round goes on from sent; with 3000 of 5000 bytes
// gone, the next offers 2000. A full send buffer is waited out, and an empty vector succeeds
// without sending.
bool RawTcp::SendAll(const std::vector<uint8_t>& bytes)
{
    size_t sent = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (sent < bytes.size() && std::chrono::steady_clock::now() < deadline) {
        const int n = send(mSocket, reinterpret_cast<const char*>(bytes.data() + sent),
                           static_cast<int>(bytes.size() - sent), 0);
        if (n > 0)
            sent += static_cast<size_t>(n);
        else if (n == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK)
            return false;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return sent == bytes.size();
}

// Can return more than want, since a block is kept whole: with want 3 and 10 bytes queued, all 10
// come back. The default want is never reached, so that call lasts until the timeout or the link's
// end.
std::vector<uint8_t> RawTcp::Receive(int timeoutMs, size_t want)
{
    std::vector<uint8_t> out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char block[4096];
    while (out.size() < want && std::chrono::steady_clock::now() < deadline) {
        const int n = recv(mSocket, block, sizeof block, 0);
        if (n > 0)
            out.insert(out.end(), block, block + n);
        else if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK)
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return out;
}

// Reads and throws away pending data, because an orderly close shows only after the bytes before
// it. Do not call it while the data still matters.
bool RawTcp::WaitClosed(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char block[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        const int n = recv(mSocket, block, sizeof block, 0);
        if (n == 0)
            return true;
        if (n == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK)
            return true;
        if (n == SOCKET_ERROR)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace nettest
