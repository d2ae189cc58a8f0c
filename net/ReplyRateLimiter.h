// Limits how many datagrams an endpoint answers, per source address and in
// total, within each second, so that a flood of (possibly forged) queries
// cannot turn the endpoint into an amplifier.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

class ReplyRateLimiter
{
public:
    static constexpr int kDefaultPerSource = 8;
    static constexpr int kDefaultTotal = 64;
    static constexpr uint32_t kWindowMs = 1000;
    // Sources remembered per window; later new sources are refused until the
    // window ends.
    static constexpr size_t kMaxSources = 1024;

    explicit ReplyRateLimiter(int perSource = kDefaultPerSource, int total = kDefaultTotal)
        : mPerSource(perSource), mTotal(total)
    {
    }

    // True when a reply to this source (IPv4 in network byte order) may go
    // out now; counts it.
    bool Allow(uint32_t source);

private:
    int mPerSource;
    int mTotal;
    bool mStarted = false;
    uint32_t mWindowStart = 0;
    int mCount = 0;
    std::unordered_map<uint32_t, int> mPerSourceCounts;
};
