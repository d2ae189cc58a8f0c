// The log lines of a refusal that may come again and again for as long as
// the game runs: one bad value refused on every tick, one stranger who keeps
// knocking. The first refusal of each kind is logged as it comes; the later
// ones are only counted, and the count is logged when it reaches 10, 100,
// 1000 and so on. However long one cause goes on, it adds a handful of lines
// to the log, not one a tick.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

class RepeatedRefusals
{
public:
    // One refusal of the kind, with the line that tells it. Kinds are the
    // owner's fixed reasons (never text from a file or a peer), so the
    // counts stay few.
    void Refused(std::string_view kind, std::string_view line);
    // The same for a caller that writes its own line: counts one refusal of
    // the kind and gives the count when a line is due now (1, 10, 100,
    // ...), else 0. A line for a count above 1 ends with CountNote(count).
    uint64_t Tally(std::string_view kind);
    static std::string CountNote(uint64_t count);
    // How many refusals of the kind came, logged or not.
    uint64_t Count(std::string_view kind) const;

private:
    std::map<std::string, uint64_t, std::less<>> mCounts;
};
