// An address-book entry as the game browser reads it: a host (lower-case
// letters, digits and dots) with an optional ":port". The entry comes from
// the user's ini file, so it is read with bounds: a host of 244 bytes or
// more, or a port outside 1..65535, gives no address at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace addressentry {

// Where a game is joined (TCP) when the entry names no port.
inline constexpr uint16_t kDefaultJoinPort = 2346;
// Discovery queries always go to this UDP port, whatever the entry says.
inline constexpr uint16_t kDiscoveryPort = 2347;
// Information queries always go to this UDP port.
inline constexpr uint16_t kInfoPort = 2348;
// The longest host an entry may hold.
inline constexpr size_t kMaxHostLength = 243;

struct Entry
{
    std::string mHost;
    uint16_t mPort = kDefaultJoinPort;
    bool mHasPort = false;
};

// The host is the leading run of [a-z0-9.]; when ':' and a decimal number
// (blanks and a sign allowed before it, as a scanf "%d" reads) follow, that
// is the port, otherwise the port is the default and the rest is ignored.
// False (out untouched) without a host, for a host that is too long, or a
// port that is out of range (one too large for an int included).
bool Parse(std::string_view text, Entry& out);

// Four dotted decimal numbers of 0..255 (no other characters).
bool IsDottedIPv4(std::string_view host);

} // namespace addressentry
