/*
 * Funnels outgoing messages through Route, which hands a route kind, a target and two arguments to
 * the current router; messages to local-only ids bypass it and reach their object at once.
 * SetSessionMode decides which router exists: it shuts down the old session, drops the old router
 * and tells the rules engine the mode before a new router is installed. Update drives a battle
 * tick through the same objects. The rules engine, the object manager and the router may each be
 * absent, so the methods test for them before use.
 */
#include "game/Arbiter.h"

#include <set>

#include "app/GameApp.h"
#include "app/Options.h"
#include "core/LogStream.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/MissionDescriptor.h"
#include "game/Router.h"
#include "game/RulesEngine.h"
#include "net/LocalHost.h"
#include "net/MultiplayerSession.h"
#include "world/GameObject.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"


namespace {

// Must pass before a caller's number is used as a force slot: 0 and 4 are accepted, -1 and 5 are
// not.
bool IsForceIndex(int force)
{
    return force >= 0 && force < RulesEngine::kForceSlots;
}

// Handlers read an absent argument as no argument.
MessageArg* OrNone(MessageArg* arg, MessageArg& none)
{
    // The fallback belongs to the caller's stack frame, so the result is good only until that
    // caller returns.
    return arg != nullptr ? arg : &none;
}

} // namespace

Arbiter::Arbiter()
    : mInitialized(false), mScriptActions(*this), mSelectedPlatoon(nullptr), mRouter(nullptr), mFireEnabled(true),
      mNoRouterLogged(false)
{
    // Linked in the body, when both members exist: the script machine is declared before the
    // actions and so is built first.
    mScriptVM.mActions = &mScriptActions;
}

Arbiter::~Arbiter()
{
    mSelectedPlatoon = nullptr;
    // Only the router is owned here; the session lives in gGameApp->mSession and is left alone.
    delete mRouter;
    mRouter = nullptr;
}

bool Arbiter::Initialize()
{
    // Goes through the full mode switch, so a session the app still holds is shut down and the
    // rules engine is set to no session as well.
    SetSessionMode(kSessionNone, false);
    mInitialized = true;
    return true;
}

void Arbiter::Update(float dt)
{
    if (gGameApp == nullptr || gGameApp->mState != kStateBattle)
        return;
    // The order is the battle's: collisions, then the mission scripts (in
    // single player or on the server), then each force 0 to 4, then the
    // victory check, then the router's watch over new shared objects.
    if (ObjectManager* objects = WorldObjects())
        objects->UpdateCollisions(dt);
    if (RunsMissionScripts())
        mScriptVM.RunPending(dt);
    if (WorldRules() != nullptr) {
        for (int slot = 0; slot < RulesEngine::kForceSlots; ++slot)
            if (Force* force = WorldRules()->GetForce(slot))
                force->Update(dt);
        // Runs after the loop, so the check sees every force as this tick left it.
        WorldRules()->CheckVictory();
    }
    if (mRouter != nullptr)
        mRouter->Update(dt);
}

void Arbiter::Route(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2)
{
    // Both arguments present and a router at hand is the common case; a single null argument is
    // enough to take the slower path.
    if (mRouter != nullptr && a1 != nullptr && a2 != nullptr)
        mRouter->Route(kind, target, number, a1, a2);
    else
        RouteRare(kind, target, number, a1, a2);
}

void Arbiter::RouteRare(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2)
{
    // This test has to come first, because the call at the end uses the router unchecked.
    // SetSessionMode clears the flag, so a later mode without a router logs again.
    if (mRouter == nullptr) {
        if (!mNoRouterLogged) {
            const int mode = WorldRules() != nullptr ? WorldRules()->mSessionMode : kSessionUnset;
            gLogStream << "ARBITER: No router in session mode " << mode << "; message " << number
                       << " and later ones are dropped\n";
            gLogStream.Flush();
            mNoRouterLogged = true;
        }
        return;
    }
    // Receivers get pointers into this stack frame, valid only while the router's call runs.
    MessageArg none1;
    MessageArg none2;
    mRouter->Route(kind, target, number, OrNone(a1, none1), OrNone(a2, none2));
}

void Arbiter::SendToObjectId(uint32_t id, int number, MessageArg* a1, MessageArg* a2)
{
    // A local-only id means something on this machine alone, so it is looked up here, and a
    // message to an object that is gone is silently dropped. Any other id is routed without
    // checking that the object exists here.
    if (IsLocalObjectId(id)) {
        ObjectManager* objects = WorldObjects();
        if (GameObject* object = objects != nullptr ? objects->FindObject(id) : nullptr)
            HandleLocally(object, number, a1, a2);
        return;
    }
    MessageArg target(id);
    Route(kRouteObject, &target, number, a1, a2);
}

void Arbiter::HandleLocally(GameObject* object, int number, MessageArg* a1, MessageArg* a2)
{
    MessageArg none1;
    MessageArg none2;
    // The object is used unchecked; callers pass a non-null one.
    object->HandleMessage(number, OrNone(a1, none1), OrNone(a2, none2));
}

void Arbiter::SendToSelectedPlatoon(int number, MessageArg* a1, MessageArg* a2)
{
    // The selection is read from the local force, not from this class's own mSelectedPlatoon.
    const Force* local = WorldLocalForce();
    ObjectManager* objects = WorldObjects();
    if (local == nullptr || objects == nullptr)
        return;
    // The selected platoon is a unit of the world; its object takes the
    // message.
    if (objects->FindUnit(local->mSelectedPlatoon) == nullptr)
        return;
    SendToObject(objects->FindObject(local->mSelectedPlatoon), number, a1, a2);
}

void Arbiter::SendToForce(int force, int number, MessageArg* a1, MessageArg* a2)
{
    // The number is not range-checked, which lets SendPostLoadMessages pass kEveryForce through
    // here.
    MessageArg target(force);
    Route(kRouteForce, &target, number, a1, a2);
}

void Arbiter::SendToAllies(int force, int number, MessageArg* a1, MessageArg* a2)
{
    if (WorldRules() == nullptr || !IsForceIndex(force) || WorldRules()->GetForce(force) == nullptr)
        return;
    // With forces 1 and 3 in team 2, a call for force 1 sends to 1 and then 3. The given force
    // needs no special case, since its own team matches.
    const int team = WorldRules()->GetForceTeam(force);
    for (int i = 0; i < RulesEngine::kForceSlots; ++i) {
        if (WorldRules()->GetForce(i) != nullptr && WorldRules()->GetForceTeam(i) == team)
            SendToForce(i, number, a1, a2);
    }
}

void Arbiter::SendToEverybody(int number, MessageArg* a1, MessageArg* a2)
{
    // Left empty: the route kind alone names the receivers.
    MessageArg target;
    Route(kRouteEverybody, &target, number, a1, a2);
}

void Arbiter::SendForceResult(int force, int result)
{
    MessageArg value(result);
    MessageArg none;
    SendToForce(force, kMsgForceResult, &value, &none);
}

void Arbiter::DeclareVictory(int force)
{
    SendForceResult(force, Force::kWon);
}

void Arbiter::DeclareDefeat(int force)
{
    SendForceResult(force, Force::kLost);
}

void Arbiter::SetObjectiveState(int objective, int state)
{
    MessageArg id(objective);
    // Only the low byte of the state is sent: 1 stays 1, 256 becomes 0 and -1 becomes 255.
    MessageArg done(static_cast<int>(static_cast<uint8_t>(state)));
    SendToEverybody(kMsgObjectiveState, &id, &done);
}

int Arbiter::AddObjective(const char* textKey, int force, int id)
{
    return WorldRules() != nullptr ? WorldRules()->AddObjective(textKey, force, id) : 0;
}

GameObject* Arbiter::CreateObjectFromTemplate(const char* name, int force, const Vector3* position)
{
    ObjectManager* objects = WorldObjects();
    if (objects == nullptr || name == nullptr)
        return nullptr;
    const GameObject* objectTemplate = objects->FindTemplate(name);
    if (objectTemplate == nullptr) {
        objects->ReportMissingTemplate(name);
        return nullptr;
    }
    // The id comes from the local range, so later messages to this object are handled on this
    // machine and not routed.
    return objects->CreateFromTemplate(objectTemplate, force, position, objects->NextLocalIdFor(*objectTemplate));
}

GameObject* Arbiter::CreateSharedObject(const char* name, int force, const Vector3* position)
{
    // Shared objects come from the machine that runs the game; a client
    // learns of them from the server.
    ObjectManager* objects = WorldObjects();
    // RunsMissionScripts doubles as the test for the machine in charge: true in single player and
    // on the server, false on a client.
    if (!RunsMissionScripts() || mRouter == nullptr || objects == nullptr)
        return nullptr;
    return mRouter->CreateObject(name, force, position, objects->NextObjectId(false));
}

void Arbiter::MarkObjectInitialized(GameObject* object)
{
    // Local-only objects were not made through the router, so there is nothing to mark for them.
    if (object != nullptr && !IsLocalObjectId(object->mId) && mRouter != nullptr)
        mRouter->MarkObjectInitialized(object);
}

bool Arbiter::RunsMissionScripts() const
{
    if (WorldRules() == nullptr)
        return false;
    // The server flag counts only in networked mode; single player qualifies without it.
    return WorldRules()->mSessionMode == kSessionSinglePlayer ||
           (WorldRules()->mSessionMode == kSessionNetworked && WorldRules()->mIsServer);
}

void Arbiter::SetSessionMode(int mode, bool server)
{
    // The session is shut down while its router still exists. The session object itself stays with
    // the app until StartNetworkSession replaces it.
    EndNetworkSession();
    delete mRouter;
    // Cleared at once, because the default mode and a failed network start leave without setting a
    // router.
    mRouter = nullptr;
    mNoRouterLogged = false;

    switch (mode) {
    case kSessionSinglePlayer:
        if (WorldRules() != nullptr)
            WorldRules()->SetSessionMode(kSessionSinglePlayer, false);
        mRouter = new Router;
        return;
    case kSessionNetworked:
        if (WorldRules() != nullptr)
            WorldRules()->SetSessionMode(kSessionNetworked, server);
        StartNetworkSession(server);
        return;
    default:
        if (WorldRules() != nullptr)
            WorldRules()->SetSessionMode(kSessionNone, false);
        return;
    }
}

void Arbiter::EndNetworkSession()
{
    MultiplayerSession* session = gGameApp != nullptr ? gGameApp->mSession : nullptr;
    if (session != nullptr)
        session->Shutdown();
}

void Arbiter::StartNetworkSession(bool server)
{
    const Options* options = gGameApp != nullptr ? gGameApp->mOptions : nullptr;
    const String address = options != nullptr
                               ? ChooseSessionAddress(options->mUseDefaultNetworkAddress,
                                                      options->mPreferredNetworkAddress)
                               : GetLocalAddress();
    // Without options the machine counts as reachable from outside.
    const bool notBehindFirewall = options == nullptr || !options->mBehindFirewall;
    // An early return here leaves the rules engine in networked mode but without a router, so
    // later routed messages are dropped.
    if (!mNetworkSessionFactory) {
        gLogStream << "ARBITER: Network sessions are not available; session mode 2 has no router\n";
        gLogStream.Flush();
        return;
    }

    const NetworkSession made = mNetworkSessionFactory(server, address, notBehindFirewall);
    mRouter = made.mRouter;
    // Ownership of the session passes to the app, or ends here when there is no app. The
    // comparison keeps the new session alive should the factory hand back the one already held.
    if (gGameApp != nullptr) {
        // The old session was asked to shut down above; the new one takes
        // its place.
        if (gGameApp->mSession != made.mSession)
            delete gGameApp->mSession;
        gGameApp->mSession = made.mSession;
    } else {
        delete made.mSession;
    }
    if (mRouter == nullptr) {
        gLogStream << "ARBITER: No network router could be made; session mode 2 has no router\n";
        gLogStream.Flush();
        return;
    }

    // Comes last because it needs the new router. The player id is carried by the target; both
    // arguments are blank.
    MessageArg machine;
    machine.SetNetworkID(WorldRules() != nullptr ? WorldRules()->mLocalPlayerId : kNetIdLocalMachine);
    MessageArg none1;
    MessageArg none2;
    Route(kRouteMachine, &machine, kMsgAnnouncePlayerId, &none1, &none2);
}

String Arbiter::ChooseSessionAddress(bool useDefault, const String& preferred)
{
    if (useDefault)
        return GetLocalAddress();
    std::set<String> local;
    EnumerateLocalAddresses(&local);
    // A stored preference can name an address this machine no longer has, so it counts only when
    // found among the current ones.
    if (preferred.Length() > 0 && local.count(preferred) != 0)
        return preferred;
    return GetLocalAddress();
}

void Arbiter::SetLocalPlayerId(int8_t id)
{
    if (WorldRules() != nullptr)
        WorldRules()->mLocalPlayerId = id;
}

void Arbiter::SetNetworkPhase(int phase)
{
    MultiplayerSession* session = gGameApp != nullptr ? gGameApp->mSession : nullptr;
    // Phases outside the range are ignored, not clamped.
    if (session != nullptr && phase >= MultiplayerSession::kPhaseConnecting && phase <= MultiplayerSession::kPhaseGame)
        session->SetPhase(phase);
}

void Arbiter::SelectMission(const char* file)
{
    if (mRouter == nullptr) {
        if (WorldRules() != nullptr)
            WorldRules()->SelectMission(file);
        return;
    }
    // With a null file the argument stays empty, and the message is still sent.
    MessageArg name;
    if (file != nullptr)
        name.SetString(file);
    MessageArg none;
    SendToEverybody(kMsgSelectMission, &name, &none);
}

void Arbiter::SelectMissionDescriptor(const MissionDescriptor& descriptor)
{
    // Stored before the message goes out, because the message has blank arguments and cannot carry
    // the descriptor itself.
    if (WorldRules() != nullptr)
        WorldRules()->mMission = descriptor;
    MessageArg machine;
    machine.SetNetworkID(kNetIdLocalMachine);
    MessageArg none1;
    MessageArg none2;
    Route(kRouteMachine, &machine, kMsgSelectMission, &none1, &none2);
}
