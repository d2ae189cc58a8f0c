/*
 * Checks how the arbiter picks a router for each session mode and what it hands to that router.
 * Spies stand in for the real parts: a router that records each routed message with its kind,
 * target and arguments, a session that counts shutdowns, and objects that record what they
 * receive. Tests either switch modes through SetSessionMode, with a spy factory for networked
 * play, or swap the router directly, then read the records. The log is captured where a dropped
 * message or a failure has to leave a trace.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/Options.h"
#include "game/OptionsScope.h"
#include "fixtures/LogCapture.h"
#include "game/GameMessages.h"
#include "game/GameTestWorld.h"
#include "net/LocalHost.h"
#include "world/ObjectClassRegistry.h"
#include "world/ObjectManager.h"

using gametest::RecordingSession;
using gametest::SpyRouter;
using gametest::World;

namespace {

// What a network session factory was asked for.
struct FactoryCall
{
    bool mServer;
    std::string mAddress;
    bool mNotBehindFirewall;
};

// Installs a factory that makes a spy router (and a recorded session).
void InstallSpyFactory(Arbiter& arbiter, std::vector<FactoryCall>& calls, SpyRouter** made)
{
    // The arbiter keeps this lambda, which holds a reference to calls and the pointer made. Both
    // targets must therefore still exist whenever networked mode is entered later.
    arbiter.mNetworkSessionFactory = [&calls, made](bool server, const String& address, bool notBehindFirewall) {
        calls.push_back({server, static_cast<const char*>(address), notBehindFirewall});
        Arbiter::NetworkSession session;
        *made = new SpyRouter;
        // The caller's pointer is only a view of the router that the arbiter receives here; it
        // goes stale when the arbiter's router is replaced.
        session.mRouter = *made;
        auto* recorded = new RecordingSession;
        recorded->mValid = true;
        session.mSession = recorded;
        return session;
    };
}

// The arbiter of a world with a spy router in place of the session's.
class ArbiterTest : public ::testing::Test
{
protected:
    // Swaps the router without going through SetSessionMode, so the session mode and the forces
    // stay as they are. The old router is deleted, which ends the life of a spy returned by an
    // earlier call.
    SpyRouter& UseSpyRouter(bool deliver = false)
    {
        delete mWorld.Arb().mRouter;
        auto* spy = new SpyRouter(deliver);
        mWorld.Arb().mRouter = spy;
        return *spy;
    }

    World mWorld;
};

TEST_F(ArbiterTest, InitializeLeavesNoRouterAndSendsAreDroppedWithOneLinePerMode)
{
    CapturedLog log;
    Arbiter& arbiter = mWorld.Arb();
    EXPECT_TRUE(arbiter.mFireEnabled);
    EXPECT_TRUE(arbiter.Initialize());
    EXPECT_TRUE(arbiter.mInitialized);
    EXPECT_EQ(arbiter.GetRouter(), nullptr);
    EXPECT_EQ(mWorld.Rules().mSessionMode, kSessionNone);

    MessageArg a1(1);
    MessageArg a2;
    arbiter.SendToEverybody(kMsgObjectiveState, &a1, &a2);
    arbiter.SendToForce(1, kMsgForceResult, &a1, &a2);
    arbiter.DeclareVictory(1);
    // Three sends were dropped but only the first is reported; the 0 is kSessionNone.
    EXPECT_EQ(log.Count("ARBITER: No router in session mode 0"), 1);
    EXPECT_EQ(log.Get().size(), 1u);

    // 3 is no known mode and ends as kSessionNone. Setting a mode also rearms the report, so the
    // next two drops add one more line, making two in all.
    arbiter.SetSessionMode(3, false);
    EXPECT_EQ(mWorld.Rules().mSessionMode, kSessionNone);
    arbiter.SendToEverybody(kMsgObjectiveState, &a1, &a2);
    arbiter.SendToEverybody(kMsgObjectiveState, &a1, &a2);
    EXPECT_EQ(log.Count("ARBITER: No router"), 2);

    arbiter.SetSessionMode(kSessionSinglePlayer, false);
    ASSERT_NE(arbiter.GetRouter(), nullptr);
    EXPECT_EQ(mWorld.Rules().mSessionMode, kSessionSinglePlayer);
    // Single-player mode itself chooses force 1 as the local one.
    EXPECT_EQ(mWorld.Rules().mLocalForce, 1);
}

TEST_F(ArbiterTest, LocalObjectsNeverReachTheRouterEvenInANetworkedGame)
{
    std::vector<FactoryCall> calls;
    SpyRouter* spy = nullptr;
    InstallSpyFactory(mWorld.Arb(), calls, &spy);
    mWorld.Arb().SetSessionMode(kSessionNetworked, false);
    ASSERT_NE(spy, nullptr);
    // Entering networked mode has already routed the player's announcement, which would upset the
    // counts below.
    spy->mRouted.clear();

    // The high bit marks an id as local to this machine; 5 is a shared id.
    RecordingObject& local = mWorld.AddObject(0x80000005u);
    RecordingObject& shared = mWorld.AddObject(5);
    MessageArg a1(3);
    MessageArg a2(4);
    mWorld.Arb().SendToObject(&local, kMsgSetActive, &a1, &a2);
    mWorld.Arb().SendToObjectId(0x80000005u, kMsgSetActive, &a1, nullptr);
    // No object has this local id. The message is dropped and not passed to the router as a
    // fallback.
    mWorld.Arb().SendToObjectId(0x80000099u, kMsgSetActive, &a1, &a2);
    EXPECT_TRUE(spy->mRouted.empty());
    ASSERT_EQ(local.mReceived.size(), 2u);
    EXPECT_EQ(local.mReceived[0].mA1.GetInt(), 3);
    // A null argument pointer arrives as an argument of type none.
    EXPECT_EQ(local.mReceived[1].mA2.GetType(), kArgNone);

    mWorld.Arb().SendToObject(&shared, kMsgSetActive, &a1, &a2);
    mWorld.Arb().SendToObjectId(5, kMsgSetActive, &a1, &a2);
    mWorld.Arb().SendToObject(nullptr, kMsgSetActive, &a1, &a2);
    // Three sends but two records, since the null object is ignored. The target keeps the form the
    // caller used: an object pointer for SendToObject, an unsigned id for SendToObjectId.
    ASSERT_EQ(spy->mRouted.size(), 2u);
    EXPECT_EQ(spy->mRouted[0].mKind, kRouteObject);
    EXPECT_EQ(spy->mRouted[0].mTarget.GetType(), kArgObject);
    EXPECT_EQ(spy->mRouted[0].mTarget.GetObject(), &shared);
    EXPECT_EQ(spy->mRouted[1].mTarget.GetType(), kArgUnsigned);
    EXPECT_EQ(spy->mRouted[1].mTarget.GetUnsigned(), 5u);
    // For shared objects delivery is left to the router, and this one only records.
    EXPECT_TRUE(shared.mReceived.empty());
}

// The sending force is among its own allies, and forces are reached in rising slot order, one
// routed message each.
TEST_F(ArbiterTest, AlliesAreTheForcesOfTheSameTeamIncludingNoTeam)
{
    mWorld.Rules().SetSessionMode(kSessionSinglePlayer, false);
    struct Case
    {
        const char* name;
        std::vector<int> teams;
        int force;
        std::vector<int> reached;
    };
    // A force's index in teams is its slot, and team 4 stands for no team. With {4, 1, 1, 2, 4},
    // force 1 reaches slots 1 and 2, while force 4 reaches 0 and 4, because having no team counts
    // as a shared one. An empty slot or a number outside the slots reaches nobody, not even the
    // forces without a team.
    const std::vector<Case> cases = {
        {"team 1", {4, 1, 1, 2, 4}, 1, {1, 2}},
        {"team 2 alone", {4, 1, 1, 2, 4}, 3, {3}},
        {"no team", {4, 1, 1, 2, 4}, 4, {0, 4}},
        {"the neutral force", {4, 1, 1, 2, 4}, 0, {0, 4}},
        {"every force without a team", {4, 4, 4}, 2, {0, 1, 2}},
        {"an empty slot", {4, 1, 1}, 3, {}},
        {"force -1", {4, 1, 1}, -1, {}},
        {"force 5", {4, 1, 1, 1, 1}, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh spy for each case starts with an empty record.
        SpyRouter& spy = UseSpyRouter();
        mWorld.MakeForces(c.teams);
        MessageArg a1;
        MessageArg a2;
        mWorld.Arb().SendToAllies(c.force, kMsgEnemySpotted, &a1, &a2);
        std::vector<int> reached;
        for (const auto& seen : spy.mRouted) {
            EXPECT_EQ(seen.mKind, kRouteForce);
            EXPECT_EQ(seen.mTarget.GetType(), kArgInt);
            reached.push_back(seen.mTarget.GetInt());
        }
        EXPECT_EQ(reached, c.reached);
    }
}

TEST_F(ArbiterTest, ResultsAndObjectivesAreSentAsTheirMessages)
{
    SpyRouter& spy = UseSpyRouter();
    mWorld.Arb().DeclareVictory(2);
    mWorld.Arb().DeclareDefeat(3);
    // 0x101 goes in and 1 comes out below, the value of its low byte, so the state does not travel
    // as the full int.
    mWorld.Arb().SetObjectiveState(4, 0x101);
    ASSERT_EQ(spy.mRouted.size(), 3u);
    EXPECT_EQ(spy.mRouted[0].mNumber, kMsgForceResult);
    EXPECT_EQ(spy.mRouted[0].mTarget.GetInt(), 2);
    EXPECT_EQ(spy.mRouted[0].mA1.GetInt(), Force::kWon);
    EXPECT_EQ(spy.mRouted[0].mA2.GetType(), kArgNone);
    EXPECT_EQ(spy.mRouted[1].mTarget.GetInt(), 3);
    EXPECT_EQ(spy.mRouted[1].mA1.GetInt(), Force::kLost);
    // Results go to the one force concerned, an objective's state to everybody and so without a
    // target.
    EXPECT_EQ(spy.mRouted[2].mKind, kRouteEverybody);
    EXPECT_EQ(spy.mRouted[2].mTarget.GetType(), kArgNone);
    EXPECT_EQ(spy.mRouted[2].mNumber, kMsgObjectiveState);
    EXPECT_EQ(spy.mRouted[2].mA1.GetInt(), 4);
    EXPECT_EQ(spy.mRouted[2].mA2.GetType(), kArgInt);
    EXPECT_EQ(spy.mRouted[2].mA2.GetInt(), 1);
}

// Effects take local ids of a range of their own: a copy of the game that
// shows more effects (its options, its templates) gives the shells it fires,
// which a kill records, the ids a copy that shows none gives them; a loaded
// effect's id moves only the effects' count on.
TEST_F(ArbiterTest, EffectsLeaveTheIdsOfOtherLocalObjectsAlone)
{
    mWorld.AddTemplate("Shell");
    mWorld.AddTemplate("Flash");
    // The flag sits on the template and decides which of the two id ranges its objects draw from.
    mWorld.Objects().FindTemplate("Flash")->mFlags |= kFlagSpecialFX;
    Arbiter& arbiter = mWorld.Arb();
    GameObject* shell = arbiter.CreateObjectFromTemplate("Shell", 0, nullptr);
    ASSERT_NE(shell, nullptr);
    const uint32_t first = shell->mId;
    GameObject* flash = nullptr;
    for (int i = 0; i < 3; ++i)
        flash = arbiter.CreateObjectFromTemplate("Flash", 0, nullptr);
    ASSERT_NE(flash, nullptr);
    EXPECT_TRUE(IsLocalObjectId(flash->mId));
    shell = arbiter.CreateObjectFromTemplate("Shell", 0, nullptr);
    ASSERT_NE(shell, nullptr);
    // The three flashes in between have used up none of the shells' ids.
    EXPECT_EQ(shell->mId, first + 1);
    // Noting an id moves its range past it, as loading a saved effect would: the next flash gets
    // flash + 11, while the next shell still gets first + 2.
    mWorld.Objects().NoteId(flash->mId + 10);
    EXPECT_EQ(arbiter.CreateObjectFromTemplate("Shell", 0, nullptr)->mId, first + 2);
    EXPECT_EQ(arbiter.CreateObjectFromTemplate("Flash", 0, nullptr)->mId, flash->mId + 11);
}

TEST_F(ArbiterTest, ObjectsFromTemplatesGetLocalOrSharedIds)
{
    mWorld.AddTemplate("Smoke");
    Arbiter& arbiter = mWorld.Arb();
    // Template names match without regard to case; an unknown or null name gives no object.
    GameObject* local = arbiter.CreateObjectFromTemplate("smoke", 2, nullptr);
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(IsLocalObjectId(local->mId));
    EXPECT_EQ(local->mForce, 2);
    EXPECT_EQ(arbiter.CreateObjectFromTemplate("Fog", 2, nullptr), nullptr);
    EXPECT_EQ(arbiter.CreateObjectFromTemplate(nullptr, 2, nullptr), nullptr);

    // No session, and on a client: nothing shared is made.
    EXPECT_EQ(arbiter.CreateSharedObject("Smoke", 1, nullptr), nullptr);
    std::vector<FactoryCall> calls;
    SpyRouter* spy = nullptr;
    InstallSpyFactory(arbiter, calls, &spy);
    arbiter.SetSessionMode(kSessionNetworked, false);
    // A networked client makes no shared objects and runs no mission scripts; the server and a
    // single player do run the scripts.
    EXPECT_EQ(arbiter.CreateSharedObject("Smoke", 1, nullptr), nullptr);
    EXPECT_FALSE(arbiter.RunsMissionScripts());
    arbiter.SetSessionMode(kSessionNetworked, true);
    EXPECT_TRUE(arbiter.RunsMissionScripts());

    arbiter.SetSessionMode(kSessionSinglePlayer, false);
    EXPECT_TRUE(arbiter.RunsMissionScripts());
    GameObject* shared = arbiter.CreateSharedObject("Smoke", 1, nullptr);
    ASSERT_NE(shared, nullptr);
    EXPECT_FALSE(IsLocalObjectId(shared->mId));
    // A shared object is listed with the router from its creation until it is marked initialized.
    EXPECT_EQ(arbiter.GetRouter()->GetAwaitingInit().count(shared->mId), 1u);
    // Local objects were never on that list, so marking one, or null, must leave the shared entry
    // alone.
    arbiter.MarkObjectInitialized(local);
    arbiter.MarkObjectInitialized(nullptr);
    EXPECT_EQ(arbiter.GetRouter()->GetAwaitingInit().size(), 1u);
    arbiter.MarkObjectInitialized(shared);
    EXPECT_TRUE(arbiter.GetRouter()->GetAwaitingInit().empty());
}

TEST_F(ArbiterTest, TheRouterIsWatchedOnlyInBattle)
{
    CapturedLog log;
    mWorld.AddTemplate("Smoke");
    mWorld.Arb().SetSessionMode(kSessionSinglePlayer, false);
    // The object is deliberately never marked initialized, which gives the router something to
    // complain about once it is updated.
    ASSERT_NE(mWorld.Arb().CreateSharedObject("Smoke", 1, nullptr), nullptr);
    mWorld.mApp.mState = kStateShell;
    // Outside battle the update must stay silent although the object is already waiting; the same
    // step in battle reports it once.
    mWorld.Arb().Update(0.1f);
    EXPECT_EQ(log.Count("OBJECT ERROR"), 0);
    mWorld.mApp.mState = kStateBattle;
    mWorld.Arb().Update(0.1f);
    EXPECT_EQ(log.Count("OBJECT ERROR"), 1);
}

TEST_F(ArbiterTest, NetworkedModeBuildsItsSessionAndAnnouncesThePlayer)
{
    OptionsScope options(mWorld.mApp);
    struct Case
    {
        const char* name;
        bool server;
        bool behindFirewall;
        int8_t announced;
    };
    // The server announces id 0, while a client announces the unknown-machine id. The second case
    // starts from the networked mode the first one left, so it also covers rebuilding a session.
    const std::vector<Case> cases = {
        {"server", true, false, 0},
        {"client behind a firewall", false, true, kNetIdUnknownMachine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This makes the factory's address predictable: it must be the machine's default one.
        options.Get().mUseDefaultNetworkAddress = true;
        options.Get().mBehindFirewall = c.behindFirewall;
        std::vector<FactoryCall> calls;
        SpyRouter* spy = nullptr;
        InstallSpyFactory(mWorld.Arb(), calls, &spy);
        mWorld.Arb().SetSessionMode(kSessionNetworked, c.server);

        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].mServer, c.server);
        EXPECT_EQ(calls[0].mAddress, std::string(static_cast<const char*>(GetLocalAddress())));
        // The factory takes the opposite sense of the option.
        EXPECT_EQ(calls[0].mNotBehindFirewall, !c.behindFirewall);
        EXPECT_EQ(mWorld.Arb().GetRouter(), spy);
        ASSERT_NE(mWorld.mApp.mSession, nullptr);
        ASSERT_EQ(spy->mRouted.size(), 1u);
        EXPECT_EQ(spy->mRouted[0].mKind, kRouteMachine);
        EXPECT_EQ(spy->mRouted[0].mNumber, kMsgAnnouncePlayerId);
        EXPECT_EQ(spy->mRouted[0].mTarget.GetType(), kArgNetworkID);
        // The announced id travels as the message's target; both arguments stay empty.
        EXPECT_EQ(spy->mRouted[0].mTarget.GetNetworkID(), c.announced);
        EXPECT_EQ(spy->mRouted[0].mA1.GetType(), kArgNone);
        EXPECT_EQ(spy->mRouted[0].mA2.GetType(), kArgNone);
    }

    // The next mode change shuts the session down.
    auto* session = static_cast<RecordingSession*>(mWorld.mApp.mSession);
    mWorld.Arb().SetSessionMode(kSessionSinglePlayer, false);
    EXPECT_EQ(session->mShutdowns, 1);
}

TEST_F(ArbiterTest, NetworkedModeWithoutSessionsLeavesNoRouter)
{
    CapturedLog log;
    mWorld.Arb().SetSessionMode(kSessionNetworked, true);
    EXPECT_EQ(mWorld.Arb().GetRouter(), nullptr);
    // Unlike an unknown mode, networked mode stays set even when no router could be made for it.
    EXPECT_EQ(mWorld.Rules().mSessionMode, kSessionNetworked);
    EXPECT_EQ(log.Get().size(), 1u);
    EXPECT_EQ(log.Count("session mode 2 has no router"), 1);
}

TEST(ArbiterAddressTest, ThePreferredAddressMustBeOneOfTheMachines)
{
    std::set<String> local;
    EnumerateLocalAddresses(&local);
    const String localAddress = GetLocalAddress();
    // This address comes from a range reserved for documentation, so no machine should own it, and
    // the choice falls back to the local address.
    EXPECT_STREQ(Arbiter::ChooseSessionAddress(true, String("203.0.113.9")), localAddress);
    EXPECT_STREQ(Arbiter::ChooseSessionAddress(false, String("203.0.113.9")), localAddress);
    EXPECT_STREQ(Arbiter::ChooseSessionAddress(false, String("")), localAddress);
    if (local.empty())
        GTEST_SKIP() << "the machine lists no addresses";
    // The last entry in set order may differ from the default address on a machine with several.
    // Where it does, the two checks below tell the preferred address from the default.
    const String mine = *local.rbegin();
    EXPECT_STREQ(Arbiter::ChooseSessionAddress(false, mine), mine);
    // Asking for the default wins even over a preferred address that would be valid.
    EXPECT_STREQ(Arbiter::ChooseSessionAddress(true, mine), localAddress);
}

TEST_F(ArbiterTest, MissionSelectionGoesThroughTheRouterWhenThereIsOne)
{
    // Without a router this call only has to return; nothing is checked until the spy is in place.
    mWorld.Arb().SelectMission("ridge1.qve");
    SpyRouter& spy = UseSpyRouter();
    mWorld.Arb().SelectMission("ridge1.qve");
    ASSERT_EQ(spy.mRouted.size(), 1u);
    EXPECT_EQ(spy.mRouted[0].mKind, kRouteEverybody);
    EXPECT_EQ(spy.mRouted[0].mNumber, kMsgSelectMission);
    ASSERT_NE(spy.mRouted[0].mA1.GetString(), nullptr);
    EXPECT_STREQ(*spy.mRouted[0].mA1.GetString(), "ridge1.qve");

    MissionDescriptor descriptor;
    descriptor.mMissionFile = "gorge1.qve";
    descriptor.mDateStamp = 77;
    mWorld.Arb().SelectMissionDescriptor(descriptor);
    // The descriptor is stored in the rules at once. The message that follows goes to the local
    // machine alone and carries no argument.
    EXPECT_STREQ(mWorld.Rules().mMission.mMissionFile, "gorge1.qve");
    EXPECT_EQ(mWorld.Rules().mMission.mDateStamp, 77);
    ASSERT_EQ(spy.mRouted.size(), 2u);
    EXPECT_EQ(spy.mRouted[1].mKind, kRouteMachine);
    EXPECT_EQ(spy.mRouted[1].mTarget.GetNetworkID(), kNetIdLocalMachine);
    EXPECT_EQ(spy.mRouted[1].mA1.GetType(), kArgNone);

    mWorld.Arb().SetLocalPlayerId(3);
    EXPECT_EQ(mWorld.Rules().mLocalPlayerId, 3);
}

TEST_F(ArbiterTest, TheSelectedPlatoonIsAUnitOfTheLocalForce)
{
    mWorld.Rules().SetSessionMode(kSessionSinglePlayer, false);
    mWorld.MakeForces({4, 1});
    SpyRouter& spy = UseSpyRouter();
    MessageArg a1;
    MessageArg a2;
    // Nothing selected, or the selection is no unit: nothing is sent.
    mWorld.Arb().SendToSelectedPlatoon(kMsgOrderCancel, &a1, &a2);
    mWorld.AddObject(9);
    // Id 9 belongs to a registered object, so this time the lookup has something to find; what
    // holds the message back is that it is no unit.
    mWorld.Rules().GetForce(1)->mSelectedPlatoon = 9;
    mWorld.Arb().SendToSelectedPlatoon(kMsgOrderCancel, &a1, &a2);
    EXPECT_TRUE(spy.mRouted.empty());
}

// The password of a hosted game never reaches the log, whatever the lobby
// sends or drops.
TEST_F(ArbiterTest, TheServerPasswordIsNeverLogged)
{
    const char* const kPassword = "Sesame-4711";
    CapturedLog log;
    OptionsScope options(mWorld.mApp);
    options.Get().mPassword = kPassword;
    options.Get().mPasswordRequired = true;
    std::vector<FactoryCall> calls;
    SpyRouter* spy = nullptr;
    InstallSpyFactory(mWorld.Arb(), calls, &spy);
    mWorld.Arb().SetSessionMode(kSessionNetworked, true);
    // Hosting copies the password from the options into the rules, so it is really in use while
    // the log is captured.
    EXPECT_STREQ(mWorld.Rules().mServerPassword, kPassword);

    // A real router, not the spy, because the text it writes about messages is what is being
    // tested.
    Router router;
    for (const int number : {kMsgPasswordRequest, kMsgPasswordReply}) {
        MessageArg target;
        target.SetString(kPassword);
        MessageArg a1;
        a1.SetString(kPassword);
        MessageArg a2;
        a2.SetString(kPassword);
        // The password is put in the target as well as in both arguments, so each place that could
        // be printed is covered. A string is no valid object target and 17 is no route kind, so
        // both deliveries fail.
        EXPECT_FALSE(router.Deliver(kRouteObject, &target, number, &a1, &a2));
        EXPECT_FALSE(router.Deliver(17, &target, number, &a1, &a2));
        MessageArg machine;
        machine.SetNetworkID(kNetIdLocalMachine);
        // The outcome is not checked; only what the log says about it matters.
        router.Deliver(kRouteMachine, &machine, number, &a1, &a2);
    }
    // Two message numbers with two failed deliveries each give at least four lines. Without this
    // count, a router that logged nothing would pass the search below.
    EXPECT_GE(log.Count("String: (hidden)"), 4);
    EXPECT_EQ(log.Joined().find(kPassword), std::string::npos);
}

} // namespace
