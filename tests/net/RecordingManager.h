// A network manager for router and session tests: keeps a copy of every
// message it is asked to send, with its peer, and hands over to the manager
// it is given.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "net/NetworkHost.h"
#include "net/NetworkManager.h"
#include "game/MessageArg.h"
#include "net/NetworkMessage.h"

namespace nettest {

// A message argument naming a network user.
inline MessageArg Net(int8_t id)
{
    MessageArg arg;
    arg.SetNetworkID(id);
    return arg;
}

struct Sent
{
    uint16_t type;
    int peer;
    bool unreliable;
    std::unique_ptr<NetworkMessage> message;
};

class RecordingManager : public NetworkManager
{
public:
    RecordingManager() : NetworkManager(NetworkHost("127.0.0.1", 0), kChannelLocal) {}
    void Shutdown() override {}
    bool IsOpen() const override { return true; }
    void CheckLinks() override {}
    // The next manager becomes current (itself when there is none).
    NetworkManager* HandOver(NetworkManager* next) override
    {
        ++mHandOvers;
        return next != nullptr ? next : this;
    }
    bool Send(const NetworkMessage* message, int peerId) override
    {
        mSent.push_back({message->Type(), peerId, false, message->Clone()});
        return true;
    }
    bool SendToSet(const NetworkMessage* message, const PlayerIdSet& ids) override
    {
        for (const int8_t id : ids)
            Send(message, id);
        return true;
    }
    bool SendUnreliable(const NetworkMessage* message, int peerId) override
    {
        mSent.push_back({message->Type(), peerId, true, message->Clone()});
        return true;
    }
    // "type>peer" for each message, "~" marking the unreliable ones.
    std::vector<std::string> Summary() const
    {
        std::vector<std::string> out;
        for (const Sent& s : mSent)
            out.push_back(std::to_string(s.type) + (s.unreliable ? "~" : ">") + std::to_string(s.peer));
        return out;
    }
    std::vector<Sent> mSent;
    int mHandOvers = 0;
};

} // namespace nettest
