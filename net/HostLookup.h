// A name-server look-up run on a worker thread, so that a frame never waits
// for a name server that is slow or cannot be reached. The owner polls it;
// the worker keeps the look-up alive until it ends, so dropping it early is
// safe.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class HostLookup
{
  public:
    enum class State
    {
        kPending,
        kFound,
        kFailed,
    };

    // The first IPv4 address of a host name.
    static std::shared_ptr<HostLookup> ByName(const std::string& name);
    // The name of an IPv4 address (network byte order).
    static std::shared_ptr<HostLookup> ByAddress(uint32_t ip);

    State GetState() const;
    bool Pending() const { return GetState() == State::kPending; }
    // The answer; zero or empty until found.
    uint32_t Ip() const;
    std::string Name() const;

  private:
    HostLookup() = default;
    void Finish(bool found, uint32_t ip, const std::string& name);

    mutable std::mutex mLock;
    State mState = State::kPending;
    uint32_t mIp = 0;
    std::string mName;
};
