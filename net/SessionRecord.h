// One game found on the local network, as its host announced it: the game
// kind, the game's name and three addresses (information port, join port and
// the host's auxiliary TCP address).
#pragma once

#include "core/String.h"
#include "net/NetworkAddress.h"

#include <array>
#include <cstdint>

class SessionRecord
{
public:
    static constexpr int kAddressCount = 3;

    uint8_t kind = 0;
    String name;
    std::array<NetworkAddress, kAddressCount> addresses;
};
