/*
 * Resolves host names and IPv4 addresses on detached threads so that the caller never waits for
 * the network. ByName and ByAddress return a shared HostLookup at once; the thread later stores
 * its answer through Finish, and the caller polls GetState before reading Ip or Name. One mutex
 * guards the state and both results.
 */
#include "net/HostLookup.h"

#include "core/LogStream.h"
#include "platform/winsock/WinSock.h"

#include <cstring>
#include <system_error>
#include <thread>

namespace {

// Runs the look-up on a thread of its own; when no thread can be started
// the look-up fails rather than blocking the caller.
template <typename Work> void RunDetached(const Work& work)
{
    try {
        // The thread takes its own copy of work, so the caller's temporary may go away at once.
        std::thread(work).detach();
    } catch (const std::system_error&) {
        gLogStream << "HostLookup: no thread for a name look-up\n";
        gLogStream.Flush();
        // Runs on the calling thread, so the caller receives a look-up that has already failed.
        work.Fail();
    }
}

} // namespace

std::shared_ptr<HostLookup> HostLookup::ByName(const std::string& name)
{
    std::shared_ptr<HostLookup> lookup(new HostLookup);
    struct Work
    {
        // This share keeps the result alive until the thread finishes, even if the caller drops
        // its own.
        std::shared_ptr<HostLookup> lookup;
        std::string name;
        void operator()() const
        {
            // Each thread has its own answer record.
            const hostent* entry = gethostbyname(name.c_str());
            if (entry == nullptr || entry->h_addrtype != AF_INET || entry->h_length != 4 ||
                entry->h_addr_list == nullptr || entry->h_addr_list[0] == nullptr) {
                Fail();
                return;
            }
            uint32_t ip = 0;
            // Copies the first address only, with its bytes still in network order, as ByAddress
            // expects them.
            std::memcpy(&ip, entry->h_addr_list[0], sizeof ip);
            lookup->Finish(true, ip, name);
        }
        void Fail() const { lookup->Finish(false, 0, std::string()); }
    };
    RunDetached(Work{lookup, name});
    return lookup;
}

std::shared_ptr<HostLookup> HostLookup::ByAddress(uint32_t ip)
{
    std::shared_ptr<HostLookup> lookup(new HostLookup);
    struct Work
    {
        std::shared_ptr<HostLookup> lookup;
        uint32_t ip;
        void operator()() const
        {
            const hostent* entry = gethostbyaddr(reinterpret_cast<const char*>(&ip), 4, AF_INET);
            if (entry == nullptr || entry->h_name == nullptr || entry->h_name[0] == '\0') {
                Fail();
                return;
            }
            lookup->Finish(true, ip, entry->h_name);
        }
        void Fail() const { lookup->Finish(false, ip, std::string()); }
    };
    RunDetached(Work{lookup, ip});
    return lookup;
}

HostLookup::State HostLookup::GetState() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mState;
}

uint32_t HostLookup::Ip() const
{
    std::lock_guard<std::mutex> lock(mLock);
    // A failed ByAddress still stores the address asked for, but this returns 0 for it.
    return mState == State::kFound ? mIp : 0;
}

std::string HostLookup::Name() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mState == State::kFound ? mName : std::string();
}

// Sets all three fields under one lock, so a reader that sees kFound also sees the matching
// address and name.
void HostLookup::Finish(bool found, uint32_t ip, const std::string& name)
{
    std::lock_guard<std::mutex> lock(mLock);
    mState = found ? State::kFound : State::kFailed;
    mIp = ip;
    mName = name;
}
