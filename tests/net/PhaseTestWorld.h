// The game world of the lobby and phase tests: the game tests' world (an
// application, rules engine, object manager and arbiter, all current) with
// a spy router that records what the managers post, and a session that
// records the connection steps the messages and hooks ask for.
#pragma once

#include "game/GameTestWorld.h"
#include "net/CommBuffer.h"
#include "net/MessageDispatcher.h"
#include "net/NetworkMessage.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace phasetest {

// One SetUserState or DisconnectUser call.
struct SessionCall
{
    std::string mWhat; // "state" or "disconnect"
    int mUserId;
    int mValue; // the state or the reason
    gametest::SeenMessage mArg;
};

class PhaseSession : public gametest::RecordingSession
{
public:
    int GetUserState(int userId) const override
    {
        const auto it = mStates.find(userId);
        return it != mStates.end() ? it->second : 0;
    }
    void SetUserState(int userId, int state, MessageArg* arg) override
    {
        mCalls.push_back({"state", userId, state, gametest::Copy(0, nullptr, 0, arg, nullptr)});
    }
    void DisconnectUser(int userId, int reason) override
    {
        mCalls.push_back({"disconnect", userId, reason, {}});
    }
    bool SetGameStage(int stage) override
    {
        mStages.push_back(stage);
        return true;
    }

    std::map<int, int> mStates;
    std::vector<SessionCall> mCalls;
    std::vector<int> mStages;
};

class World : public gametest::World
{
public:
    World()
    {
        mRouter = new gametest::SpyRouter;
        Arb().mRouter = mRouter;
        mSession = new PhaseSession;
        mSession->mValid = true;
        mApp.mSession = mSession;
    }

    gametest::SpyRouter* mRouter;
    PhaseSession* mSession;
};

// A receiver for Dispatch calls that need no links.
class IdleDispatcher : public MessageDispatcher
{
public:
    IdleDispatcher() : MessageDispatcher(kChannelLocal) {}
    void Shutdown() override {}
    void Poll() override {}
    bool IsOpen() const override { return true; }
};

// The message written into a fresh buffer.
inline CommBuffer Written(const NetworkMessage& message)
{
    CommBuffer buffer;
    message.Write(buffer);
    return buffer;
}

// A received payload of the bytes.
inline CommBuffer Payload(const std::vector<uint8_t>& bytes)
{
    CommBuffer buffer;
    buffer.Assign(static_cast<uint16_t>(bytes.size()), bytes.data(), false);
    return buffer;
}

} // namespace phasetest
