// What takes the answers to a machine's information queries (1012 as the
// game sends it): the browser screen, which gives itself to the InfoQuery it
// owns, so that answers reach it only while it is up.
#pragma once

#include <cstdint>

class GameInfoReply;
class NetworkAddress;

class GameInfoHandler
{
public:
    // A host's answer: the sender's address (null when unknown); pingMs is
    // now minus the query's time stamp.
    virtual void ShowGameInfo(const NetworkAddress* sender, const GameInfoReply& reply, uint32_t pingMs) = 0;

protected:
    ~GameInfoHandler() = default;
};
