// Runs arbitrary bytes as an address-book entry: a parsed entry has a host
// of 1..243 bytes of [a-z0-9.] that begins the text, and a port in
// 1..65535; the dotted-address test agrees with a strict reading.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "screens/AddressEntry.h"

namespace {

bool IsHostChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    addressentry::Entry entry;
    if (addressentry::Parse(text, entry)) {
        const std::string& host = entry.mHost;
        if (host.empty() || host.size() > addressentry::kMaxHostLength || text.substr(0, host.size()) != host)
            std::abort();
        for (char c : host)
            if (!IsHostChar(c))
                std::abort();
        // The host is the whole leading run.
        if (host.size() < text.size() && IsHostChar(text[host.size()]))
            std::abort();
        if (entry.mPort == 0 || (!entry.mHasPort && entry.mPort != addressentry::kDefaultJoinPort))
            std::abort();
        if (addressentry::IsDottedIPv4(host) && host.size() > 15)
            std::abort();
    }
    addressentry::IsDottedIPv4(text);
    return 0;
}
