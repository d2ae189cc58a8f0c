/*
 * Keeps a running count for each kind of refusal and lets a line through to the log at the first
 * one and at powers of ten; Refused is built on Tally, which both counts and decides whether a
 * line is due.
 */
#include "core/RepeatedRefusals.h"

#include "core/LogStream.h"

namespace {

// 1, 10, 100, ...: the counts whose refusal is logged.
bool IsLoggedCount(uint64_t count)
{
    // Zero divides by ten evenly for ever, so it has to leave before the loop.
    if (count == 0)
        return false;
    // Strips trailing zeros: 100 goes to 10, then 1, and passes; 120 stops at 12 and fails.
    while (count % 10 == 0)
        count /= 10;
    return count == 1;
}

} // namespace

void RepeatedRefusals::Refused(std::string_view kind, std::string_view line)
{
    const uint64_t count = Tally(kind);
    if (count == 1)
        LogLine(line);
    else if (count > 1)
        LogLine(std::string(line) + CountNote(count));
}

uint64_t RepeatedRefusals::Tally(std::string_view kind)
{
    auto found = mCounts.find(kind);
    if (found == mCounts.end())
        found = mCounts.emplace(std::string(kind), 0).first;
    uint64_t& count = found->second;
    // A count that cannot grow any more stays, and logs nothing more.
    if (count == UINT64_MAX)
        return 0;
    ++count;
    return IsLoggedCount(count) ? count : 0;
}

std::string RepeatedRefusals::CountNote(uint64_t count)
{
    return " (refused " + std::to_string(count) + " times)";
}

uint64_t RepeatedRefusals::Count(std::string_view kind) const
{
    const auto found = mCounts.find(kind);
    return found != mCounts.end() ? found->second : 0;
}
