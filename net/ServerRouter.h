// The router of the host: sends each message to the players it concerns,
// relays and echoes what clients send after checking the sender, and keeps
// every platoon's state flowing to the other players (full 10007 states, and
// partial ones batched into one 10013 per client per tick).
#pragma once

#include "net/NetworkRouter.h"

#include "game/PlayerIdSet.h"

class ServerRouter : public NetworkRouter
{
public:
    // Partial states sent per tick; the rest wait for the next tick.
    static constexpr int kMaxPartialsPerTick = 12;

    ServerRouter() = default;
    ~ServerRouter() override = default;

    void Update(float dt) override;
    bool Route(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override;
    // Base delivery, then 10008 after a Unit's 47 and 6002 after 110.
    bool Deliver(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override;
    void ReceiveFromNetwork(int8_t sender, int kind, MessageArg target, int number, MessageArg* a1,
                            MessageArg* a2) override;
    // 10005 to every player, then cancel and destroy.
    void DestroyObject(GameObject* object) override;
    // The object is set up: 10004 to every player, then it leaves the
    // awaiting map (and the game manager at stage 2 checks its links).
    void MarkObjectInitialized(GameObject* object) override;

    // Sends one message to the players of the set.
    void Send(const PlayerIdSet& recipients, int kind, const MessageArg* target, int number, const MessageArg* a1,
              const MessageArg* a2);
    // Whether a client may report the state of (9005) or finish an order
    // for (9006) this object: a Unit of the force the sender holds.
    static bool MayReportUnit(int8_t sender, const GameObject* object);

protected:
    int64_t RefreshDelayFor(const GameObject& vehicle) const override;

private:
    // Every player that the filter passes.
    PlayerIdSet Recipients(const RouteQuery& q, bool relaying) const;
    // playerIds less the holder of the force and less the local player.
    static PlayerIdSet OthersThanHolder(int force);
};
