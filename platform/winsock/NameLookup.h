// Replaces the system's name look-ups (gethostbyname, gethostbyaddr): tests
// answer from a table so that nothing ever asks a name server, and can count
// the look-ups made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct NameLookupHooks
{
    // IPv4 addresses (network byte order) of a name; false when it has none.
    bool (*byName)(const char* name, std::vector<uint32_t>& addresses) = nullptr;
    // The name of an IPv4 address; false when it has none.
    bool (*byAddress)(uint32_t address, std::string& name) = nullptr;
};

// Null restores the system's look-ups.
void SetNameLookupHooks(const NameLookupHooks* hooks);
