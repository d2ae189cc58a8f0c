// The one object through which game code addresses game messages: to an
// object, a force or its allies, a machine or everybody. Messages to objects
// local to this machine are handled at once; every other message goes to the
// current router, which the arbiter owns and chooses by session mode. It also
// creates objects from templates, declares victory and defeat and switches
// the session and the selected mission.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <iosfwd>

#include "core/String.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/ScriptActions.h"
#include "game/ScriptVM.h"
#include "world/GameObject.h"

class MissionDescriptor;
class MultiplayerSession;
class Observer;
class Router;
class Unit;
class Vector3;

class Arbiter
{
public:
    // What a networked session mode is built from: the router and the
    // session of the server or the client.
    struct NetworkSession
    {
        Router* mRouter = nullptr;
        MultiplayerSession* mSession = nullptr;
    };
    // Builds them for a server (or a client) with the session's address
    // text and whether the machine is reachable from outside (not behind a
    // firewall). Both results are taken over.
    using NetworkSessionFactory =
        std::function<NetworkSession(bool server, const String& address, bool notBehindFirewall)>;

    Arbiter();
    virtual ~Arbiter();

    Arbiter(const Arbiter&) = delete;
    Arbiter& operator=(const Arbiter&) = delete;

    // Session mode 0 (no router), then marks the arbiter initialized.
    bool Initialize();
    // One tick of the battle; nothing outside it.
    void Update(float dt);
    Router* GetRouter() const { return mRouter; }

    // Sending. Each takes the message number and the first and second
    // argument (null reads as no argument). Without a router the message is
    // dropped, with one log line per session mode.
    //
    // The commonest send is inline, its target built on the caller's stack:
    // a message to an object then costs the router's calls and no more.
    void SendToObject(GameObject* object, int number, MessageArg* a1, MessageArg* a2)
    {
        if (object == nullptr)
            return;
        if (IsLocalObjectId(object->mId)) {
            HandleLocally(object, number, a1, a2);
            return;
        }
        MessageArg target(object);
        Route(kRouteObject, &target, number, a1, a2);
    }
    void SendToObjectId(uint32_t id, int number, MessageArg* a1, MessageArg* a2);
    void SendToSelectedPlatoon(int number, MessageArg* a1, MessageArg* a2);
    void SendToForce(int force, int number, MessageArg* a1, MessageArg* a2);
    // Every existing force 0..4 whose team is the given force's, that force
    // included (team 4, no team, is a team here too).
    void SendToAllies(int force, int number, MessageArg* a1, MessageArg* a2);
    void SendToEverybody(int number, MessageArg* a1, MessageArg* a2);

    // Results and objectives.
    void DeclareVictory(int force);
    void DeclareDefeat(int force);
    void SetObjectiveState(int objective, int state);
    // The rules engine's new objective of the id for force 0..4; the
    // number of objectives that force has, 0 without a rules engine.
    int AddObjective(const char* textKey, int force, int id);

    // An object every machine makes for itself, with a local-only id; null
    // without the template.
    GameObject* CreateObjectFromTemplate(const char* name, int force, const Vector3* position);
    // An object with a shared id, made through the router; only in single
    // player or on the server, else null. Its creator sends it its set-up
    // messages and then marks it initialized in the same tick.
    GameObject* CreateSharedObject(const char* name, int force, const Vector3* position);
    void MarkObjectInitialized(GameObject* object);
    // Removes an object that ends itself (a munition after its blast): a
    // local-only one is queued for deletion by the object manager, a shared
    // one is destroyed through the router on every machine.
    void RemoveObject(GameObject* object);

    // Replaces the router (and the network session) for a session mode:
    // 1 single player, 2 networked (server or client), anything else none.
    void SetSessionMode(int mode, bool server);
    void SetLocalPlayerId(int8_t id);
    // Passes a phase 0..3 to the network session's SetPhase; nothing
    // without a session.
    void SetNetworkPhase(int phase);
    // With no router the rules engine selects the mission at once; otherwise
    // every machine is told with message 110.
    void SelectMission(const char* file);
    void SelectMissionDescriptor(const MissionDescriptor& descriptor);
    // The messages between a mission's load and its start, with no
    // arguments: 120 to everybody, 12 to all objects, 13 to everybody, 14
    // and 16 to all objects, 15 to every force. The host of a network game
    // and single player send the same; the host moves its links' queued
    // traffic after each step after 120.
    void SendPostLoadMessages(const std::function<void()>& afterEachSetUpStep = {});

    // Mission scripts run in single player and on the server of a networked
    // game; a client only runs the world-created event.
    bool RunsMissionScripts() const;
    // Appends the invocation to the script machine's queue where mission
    // scripts run; a client drops it.
    void QueueScriptInvocation(const ScriptInvocation& invocation);
    // Script event 0 (the battle starts) and 11 (the battle time limit of a
    // networked game is reached), where mission scripts run.
    void QueueEvent0();
    void QueueEvent11();
    // The journal's "[Arbiter]" part, after its name: the script machine's
    // state, then the fire flag as one byte. Read it after the journal's
    // mission load, whose script gives the globals' kinds.
    void WriteJournal(std::ostream& out) const;
    bool ReadJournal(std::istream& in);
    // An object was destroyed: its force hears of the loss (message 34), and
    // the victim's and the killer's forces record the pair.
    void ReportKill(uint32_t victim, uint32_t killer);

    // Damage that destroys any vehicle.
    static constexpr uint32_t kDestroyingDamage = 65535;
    // Every live vehicle of the force's platoons takes kDestroyingDamage, as
    // when its player leaves a network battle: through the router (the
    // host's damage reaches every copy), or on this copy alone.
    void DestroyForceVehicles(int force, bool thisCopyOnly);
    // A joining player leaves the network battle: nothing reaches its copy
    // afterwards, so the copy settles its own force as the host settles a
    // leaver's (every live vehicle destroyed, the force lost unless it had
    // a result), without sending anything.
    void SettleOwnDeparture();

    static constexpr size_t kForceBlockSize = 460;

    // Mission load: each force collects its platoons from the world and is
    // topped up to 16 with platoons made from the "Platoon" template, each
    // announced to the force with message 18. Without the template the load
    // fails.
    void InitializeForces();
    // Mission load: the camera, registered, inside the terrain's focus
    // bounds, 5 to 200 above the ground, at (1000, 1000, 50) with a local
    // id, following the local force's first platoon when there is one.
    Observer* CreateObserver();
    // Whether the observer sees the collidable target: the target point
    // (the ground plus a fifth of its height, aircraft as they are) on the
    // map, no ground and no other object between the eye and it.
    bool HasLineOfSight(GameObject* observer, uint32_t target);
    // Whether the vehicle sees the point: nothing picked between its eye
    // and the point (an object at the point does not count) and no ground
    // nearer than the point. Vehicles carry no sight part, so the eye is
    // the vehicle's position.
    bool HasLineOfSightToPoint(GameObject* vehicle, const Vector3& point);

    // The roster's rows from forces 0..4 as the battle begins, and later
    // each force's live vehicles (0 for an absent force).
    void FillForceRoster();
    void UpdateRosterVehicleCounts();

    // The mission file's force block (460 bytes) at the file's position:
    // rebuilds the forces, their sides, budgets and teams. False on a short
    // read or a force count outside 0..4; what was set before stays.
    bool ReadForceSetup(FILE* file);
    // Consumes the same 460 bytes; false on a short read.
    static bool SkipForceSetup(FILE* file);

    // The address a networked session is built with: the local address when
    // the default is asked for, else the preferred one when it is one of this
    // machine's addresses, else the local address.
    static String ChooseSessionAddress(bool useDefault, const String& preferred);

    bool mInitialized;
    ScriptVM mScriptVM;
    // Carries out the script's actions; installed in mScriptVM.
    ScriptActions mScriptActions;
    // The local force's selected platoon, not owned; set by the force and
    // the in-game screens.
    Unit* mSelectedPlatoon;
    Router* mRouter;
    // Units may open fire only while set.
    bool mFireEnabled;
    // Builds the network routers and sessions for session mode 2; without
    // one, mode 2 has no router.
    NetworkSessionFactory mNetworkSessionFactory;

private:
    // A local-only object's message, handled at once.
    static void HandleLocally(GameObject* object, int number, MessageArg* a1, MessageArg* a2);
    // Hands the message to the router, or drops it when there is none.
    void Route(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2);
    // Route's rare cases, kept off the common path: no router, or an
    // argument left out.
    void RouteRare(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2);
    void SendForceResult(int force, int result);
    // Mode 2's router and session, and the announcement of the player id.
    void StartNetworkSession(bool server);
    void EndNetworkSession();

    // Set once the drop of a message without a router was logged; cleared
    // by each session mode change.
    bool mNoRouterLogged;
};
