// The router of a single-player game, and the base of the network routers:
// it delivers every game message on this machine at once, shows the screens
// the messages that concern them, runs the game-level messages (the lobby
// settings and the mission-load sequence 120 to 125) and watches shared
// objects created through it until their creator marks them initialized.
//
// Delivery is synchronous: a handler that sends further messages sees them
// handled before its own send returns.
#pragma once

#include <cstdint>
#include <set>

#include "core/String.h"
#include "game/MessageArg.h"

class GameObject;
class ObjectManager;
class RulesEngine;
class Vector3;

class Router
{
public:
    // Lines of the network-disconnect texts that report a failed load.
    static constexpr int kTextFilesMissing = 7;
    static constexpr int kTextLoadFailed = 8;
    // How many network-disconnect texts message 95 may show.
    static constexpr int kDisconnectTextCount = 10;

    Router();
    Router(const Router&) = delete;
    Router& operator=(const Router&) = delete;

    // The network routers override these in this order.
    virtual ~Router();
    // Called last in the arbiter's tick: reports the shared objects their
    // creator did not mark initialized.
    virtual void Update(float dt);
    // The arbiter's entry point; the base delivers on this machine. False
    // when nothing could be delivered (see Deliver).
    virtual bool Route(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2);
    // Delivers by routing kind, then hands the message to the screens when
    // they should see it. False, delivering nothing, for a kind outside 0..5,
    // a target of the wrong type for its kind or a force index other than
    // 0..4 and -2.
    virtual bool Deliver(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2);
    // A message from another machine; the base does nothing with it.
    virtual void ReceiveFromNetwork(int8_t sender, int kind, MessageArg target, int number, MessageArg* a1,
                                    MessageArg* a2);
    // A shared object another machine destroyed (a destroy message); the base
    // does nothing with it, the network routers delete it here.
    virtual void ReceiveDestroyFromNetwork(GameObject* object);
    // Creates an object from the named template with the shared id and
    // watches it until it is marked initialized; null without the template.
    virtual GameObject* CreateObject(const char* templateName, int force, const Vector3* position, uint32_t id);
    // Stops watching a shared object and deletes it at the end of the tick.
    virtual void DestroyObject(GameObject* object);
    virtual void MarkObjectInitialized(GameObject* object);
    // The messages addressed to a machine, to everybody or to a team.
    virtual void HandleGameMessage(int number, MessageArg* a1, MessageArg* a2);
    // Whether the screens see the message.
    virtual bool IsMessageForLocalMachine(int kind, MessageArg* target, int number);

    // Whether this is the router of a game on this machine alone, no
    // network router nor any other kind: one that hands an object message
    // to its object and nothing more, except for the numbers the screens
    // see.
    bool IsPlain() const;

    // A team number as a kRouteTeam target: sent unsigned; a signed one, as
    // earlier copies of this program send it, is taken as well.
    static bool IsTeamTarget(const MessageArg& target)
    {
        return target.GetType() == kArgUnsigned || target.GetType() == kArgInt;
    }

    // The machine the message being delivered came from: kNetIdLocalMachine
    // for one sent on this machine, also while a handler of a message from
    // elsewhere sends its own.
    int8_t GetDeliverySender() const { return mDeliverySender; }

    // Ids of the shared objects still waiting to be marked initialized.
    const std::multiset<uint32_t>& GetAwaitingInit() const { return mAwaitingInit; }

protected:
    // Deliver, with the sender recorded for the handlers (the network
    // routers call this for what reaches this machine from another).
    bool DeliverFrom(int8_t sender, int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2);

    std::multiset<uint32_t> mAwaitingInit;

private:
    // Why a target does not fit its routing kind, or null when it does.
    static const char* TargetProblem(int kind, const MessageArg* target);
    // The object a kRouteObject target names, or null.
    static GameObject* FindTarget(const MessageArg& target);
    // The id of a kRouteObject target, kNoObjectId when it names none.
    static uint32_t TargetObjectId(const MessageArg& target);
    // Deliver's checks of kind and target (one line when they fail), then
    // the delivery to the addressees; the screens are left to Deliver.
    bool DeliverChecked(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2);
    // Delivery to the addressees, after the kind and target were checked.
    void DeliverToObject(const MessageArg& target, int number, MessageArg* a1, MessageArg* a2);
    void DeliverToAllObjects(int number, MessageArg* a1, MessageArg* a2);
    void DeliverToForces(int force, int number, MessageArg* a1, MessageArg* a2);
    // The screens' part of a delivery, through the application's listener.
    void ShowScreens(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2);
    // The id of the local force's selected platoon, or kNoObjectId.
    static uint32_t LocalSelectedPlatoon();
    // One line naming a message that was dropped, and why.
    void LogDropped(const char* why, int kind, const MessageArg* target, int number) const;

    // Game-level messages, one function each.
    void OnTerrainChanged();
    void OnDisconnectNotice(MessageArg& a1);
    void OnPlayerReady(MessageArg& a1, MessageArg& a2);
    void OnAddPlayer(MessageArg& a1, MessageArg& a2);
    void OnRemovePlayer(MessageArg& a1);
    void OnSetForceSlot(MessageArg& a1, MessageArg& a2);
    void OnSelectMission(MessageArg& a1);
    void OnMissionStatus(MessageArg& a1, MessageArg& a2);
    void OnSetForceSetup(MessageArg& a1);
    void OnSetSetupTimeLimit(MessageArg& a1, MessageArg& a2);
    void OnSetBattleTimeLimit(MessageArg& a1, MessageArg& a2);
    void OnSetForcePoints(MessageArg& a1, MessageArg& a2);
    void OnObjectiveState(MessageArg& a1, MessageArg& a2);
    void OnPostLoad();
    void OnLoadStart(MessageArg& a1);
    void OnLoadObjects(MessageArg& a1);
    void OnLoadTerrain(MessageArg& a1);
    void OnGameStart();
    void OnGameEnd();

    // Message 110's status replies in a networked game.
    void SendMissionStatus();
    // A load in progress that has not failed.
    static bool IsLoadGoingOn();
    // Marks the current load failed and, in a networked game, tells this
    // machine's player with message 95 and the text line.
    void FailLoad(int textLine);
    // Lets the network session's manager service its links between long
    // load steps.
    static void ServiceNetwork();
    // Sends on this router (the network routers send to the other machines).
    void SendToEverybody(int number, MessageArg& a1, MessageArg& a2);
    void SendToMachine(int8_t machine, int number, MessageArg& a1, MessageArg& a2);

    int8_t mDeliverySender;
};
