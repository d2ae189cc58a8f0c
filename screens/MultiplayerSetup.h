// The multiplayer game browser (screen 5), from which a player hosts a
// network game or joins one. Only what the network messages call is
// declared so far: the screen itself (layout, lists, address book, join and
// host) comes with the multiplayer front end.
#pragma once

#include "screens/ProcessContainer.h"

#include <cstdint>

class GameInfoReply;
class NetworkAddress;

class MultiplayerSetup : public ProcessContainer
{
public:
    // A host's answer to the browser's information query: the sender's
    // address (null when unknown), and the reply's versions, names, flags
    // and counts; pingMs is now minus the query's time stamp.
    virtual void ShowGameInfo(const NetworkAddress* sender, const GameInfoReply& reply, uint32_t pingMs) = 0;
};
