/*
 * Sends each debug line either to an installed sink, unfiltered, or through a filter to standard
 * error. The sink pointer is atomic, so it can be swapped while another thread logs. The
 * environment matters only while no sink is set.
 */
#include "platform/win32/DebugOutput.h"
#include "platform/win32/DebugOutputFilter.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
std::atomic<DebugOutputSink> gSink{nullptr};

// Lower-case words that mark a line as trouble wherever they stand.
constexpr const char* kTroubleWords[] = {
    "error", "warning", "fail", "unable", "cannot", "can't", "couldn't", "could not", "not found", "refused", "invalid",
};

// An empty value or "0" counts as not set.
bool EnvironmentSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' && std::string(value) != "0";
}
} // namespace

void SetDebugOutputSink(DebugOutputSink sink)
{
    gSink.store(sink);
}

bool IsWarningOrErrorLine(const char* text)
{
    if (text == nullptr)
        return false;
    // Words are matched as substrings of a lower-case copy, so "Failed" matches "fail".
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::any_of(std::begin(kTroubleWords), std::end(kTroubleWords),
                       [&](const char* word) { return lower.find(word) != std::string::npos; });
}

void OutputDebugStringA(LPCSTR text)
{
    if (text == nullptr)
        return;
    if (DebugOutputSink sink = gSink.load()) {
        sink(text);
        return;
    }
    // Both settings are read once, at the first line that gets here without a sink; later changes
    // have no effect. Quiet wins over everything, and here even the value "0" turns it on.
    static const bool quiet = std::getenv("BRANNOCH_QUIET_DEBUG") != nullptr;
    static const bool everything = EnvironmentSet("BRANNOCH_LOG_ALL");
    if (quiet || (!everything && !IsWarningOrErrorLine(text)))
        return;
    std::string shown(text);
    std::replace(shown.begin(), shown.end(), '\\', '/');
    std::fputs(shown.c_str(), stderr);
}
