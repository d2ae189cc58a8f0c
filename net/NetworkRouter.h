// The base of the client and server routers of a networked game: the plain
// router plus the refresh schedule of platoon states and the record of each
// object's last full-state update. The session (GameApp::mSession) gives the
// network manager to send through; without a live session nothing is sent.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/RepeatedRefusals.h"
#include "game/Router.h"
#include "net/RouterFilters.h"
#include "net/TimedRefreshQueue.h"

class GameObject;
class MultiplayerSession;
class NetworkManager;
class NetworkMessage;

class NetworkRouter : public Router
{
public:
    // Game time between two full states of one object.
    static constexpr float kFullRefreshSpacing = 3.0f;

    NetworkRouter() = default;
    ~NetworkRouter() override = default;

    // 121 (a mission load starts) empties the refresh schedule first.
    void HandleGameMessage(int number, MessageArg* a1, MessageArg* a2) override;
    // Cancels the object's refresh, then destroys it as the base does.
    void CancelAndDestroy(GameObject* object);
    // CancelAndDestroy.
    void ReceiveDestroyFromNetwork(GameObject* object) override;

    TimedRefreshQueue& RefreshQueue() { return mRefresh; }
    const std::map<uint32_t, float>& LastFullRefresh() const { return mLastFullRefresh; }

    // The values the filters read, from the rules engine.
    static RouteRules CurrentRules();
    // What the router knows of a kRouteObject target (a pointer or an id).
    RouteObjectFacts FactsOf(int kind, const MessageArg* target) const;
    RouteQuery MakeQuery(int kind, const MessageArg* target, int symbol, const MessageArg* a1,
                         const MessageArg* a2) const;

    // The "[ERROR] ... [kind / target] symbol( a1 , a2 " line of the
    // routers, with the given start and tail, then the value after, the
    // note and a line end when there is a value after. Password texts print
    // hidden.
    static void LogMessageLine(const char* start, int kind, const MessageArg* target, int symbol,
                               const MessageArg* a1, const MessageArg* a2, const char* tail,
                               const MessageArg* after = nullptr, const std::string& note = std::string());

    // The kind of a refusal of message number from the sender (none: the
    // host): the number itself, or one kind for every number beyond the
    // table, so that the kinds stay few whatever a peer sends.
    static std::string RefusalKind(const int8_t* sender, int number, const char* what);

protected:
    // The current session and whether it may send now (active and not
    // shutting down).
    static MultiplayerSession* Session();
    static bool CanSend();
    static NetworkManager* Manager();

    // Before local delivery: 45 schedules the reporting vehicle's platoon
    // (delay chosen by the subclass), 47 cancels the target.
    void ScheduleBeforeDelivery(int kind, MessageArg* target, int number);
    // The refresh delay in ms for a vehicle that reported its position, or
    // -1 when its platoon is not scheduled at all.
    virtual int64_t RefreshDelayFor(const GameObject& vehicle) const = 0;
    // A physical object that does not move (not dynamic): its platoon's
    // update goes out without delay.
    static bool IsStatic(const GameObject& object);
    // Full when the object never had a full update or the game time moved
    // back or on by 3 s since; a full one records the time.
    bool TakeFullUpdate(uint32_t id);
    // The next due platoon that is still live (dead ones leave the
    // schedule on the way), or null when none is due.
    GameObject* PopDuePlatoon();
    // The message the subclass sends for a symbol (the fixed encodings, else
    // the carrier of the symbol's class), or null with one log line.
    NetworkMessage* BuildMessage(bool server, int kind, const MessageArg* target, int symbol,
                                 const MessageArg* a1, const MessageArg* a2) const;
    // ReceiveFromNetwork's first step: an id target becomes the object's
    // pointer; false when the object is missing, counted as a refusal (the
    // line names the sender when given).
    bool ResolveReceivedTarget(int kind, MessageArg& target, int symbol, MessageArg* a1, MessageArg* a2,
                               const int8_t* sender);

    TimedRefreshQueue mRefresh;
    // Game time (Clock seconds) of each object's last full update; only grows.
    std::map<uint32_t, float> mLastFullRefresh;
    // Messages refused from peers, by sender, number and reason: a peer may
    // send the same one again and again.
    RepeatedRefusals mRefusals;
};
