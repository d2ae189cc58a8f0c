// The machine's IPv4 interfaces, read from the system (getifaddrs). The local
// host's address and the destinations of a limited broadcast come from here;
// tests replace the list so that nothing ever leaves the loopback interface.
#pragma once

#include <cstdint>
#include <vector>

struct LocalInterface
{
    uint32_t address = 0;   // network byte order
    uint32_t broadcast = 0; // network byte order; valid when hasBroadcast
    bool up = false;
    bool loopback = false;
    bool hasBroadcast = false;
};

// The interfaces that carry an IPv4 address, in the system's order.
std::vector<LocalInterface> GetLocalInterfaces();

// Replaces the system's list until ClearLocalInterfacesOverride.
void SetLocalInterfacesOverride(const std::vector<LocalInterface>& list);
void ClearLocalInterfacesOverride();
