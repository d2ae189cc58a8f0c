/*
 * Exercises the state behind the game rules: session modes, players, force slots, teams, load
 * flags and the result a force holds. The rules tests build a bare RulesEngine, change it through
 * its methods and read its public fields directly. Player ids and force slots are separate numbers
 * joined by mForcePlayer; in a networked session the local force follows from the slot held by the
 * local player id, so the session mode and that id must be set before slots are assigned. Options
 * are reached through the global game app, and the world access functions see an engine only once
 * it is installed through a ManagerScope.
 */
#include <gtest/gtest.h>

#include "fixtures/LogCapture.h"
#include "fixtures/ManagerScope.h"
#include "app/GameApp.h"
#include "app/Options.h"
#include "game/OptionsScope.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/Player.h"
#include "game/RulesEngine.h"
#include "world/WorldAccess.h"

// Player id 0 and slot 0 are both real, so the absence of a player or a local force has values of
// its own: kNetIdIllegal and -1.
TEST(RulesEngineTest, StartsWithTheDocumentedValues)
{
    RulesEngine rules;
    EXPECT_EQ(rules.mSessionMode, kSessionUnset);
    EXPECT_EQ(rules.mLocalPlayerId, kNetIdIllegal);
    EXPECT_EQ(rules.mLocalForce, -1);
    EXPECT_TRUE(rules.mFogOfWar);
    EXPECT_EQ(rules.mTimeLimit, 600);
    EXPECT_TRUE(rules.mForceSetupOn);
    EXPECT_TRUE(rules.mSetupTimeLimitOn);
    EXPECT_EQ(rules.mSetupTimeLimit, 60);
    EXPECT_TRUE(rules.mReplayingScenario);
    EXPECT_TRUE(rules.mGameVersion == VersionNumber(1, 1));
    EXPECT_TRUE(rules.mNetworkVersion == VersionNumber(1, 1));
    EXPECT_FALSE(rules.mMission.mValid);
    for (int i = 0; i < RulesEngine::kForceSlots; ++i) {
        EXPECT_EQ(rules.mForces[i], nullptr);
        EXPECT_EQ(rules.mForcePlayer[i], kNetIdIllegal);
        EXPECT_EQ(rules.mForcePoints[i], 100);
    }
    EXPECT_FLOAT_EQ(rules.GetNetworkTolerance(), 65.0f);
    EXPECT_EQ(rules.GetNetworkUpdateInterval(), 333);
}

TEST(RulesEngineTest, SessionModesSetTheLocalPlayerAndForce)
{
    OptionsScope options(*gGameApp);
    // Set before the networked mode is entered, because SetSessionMode copies the password
    // settings from the options into the engine when it starts a server.
    options.Get().mPasswordRequired = true;
    options.Get().mPassword = "open sesame";
    RulesEngine rules;
    // Leaves traces of an earlier game, so the checks below show SetSessionMode dropping players,
    // forces, slot owners, points and the mission flag, and not merely finding the defaults.
    rules.AddPlayer(1, "Ann");
    rules.ResetForces(2);
    rules.mForcePlayer[2] = 1;
    rules.mForcePoints[2] = 40;
    rules.mMissionDecided = true;

    // The second argument asks for the server role, but only the networked mode grants it: here
    // and in kSessionNone further down mIsServer stays false although true is passed.
    rules.SetSessionMode(kSessionSinglePlayer, true);
    EXPECT_EQ(rules.mSessionMode, 1);
    EXPECT_EQ(rules.mLocalForce, 1);
    EXPECT_EQ(rules.mLocalPlayerId, kNetIdIllegal);
    EXPECT_FALSE(rules.mIsServer);
    EXPECT_EQ(rules.mPlayerCount, 0);
    EXPECT_TRUE(rules.mPlayerIds.empty());
    EXPECT_EQ(rules.GetPlayer(1), nullptr);
    EXPECT_EQ(rules.mForces[0], nullptr);
    EXPECT_EQ(rules.mForcePlayer[2], kNetIdIllegal);
    EXPECT_EQ(rules.mForcePoints[2], 100);
    EXPECT_FALSE(rules.mMissionDecided);

    // A server is player 0 from the start, whereas a client begins with kNetIdUnknownMachine.
    rules.SetSessionMode(kSessionNetworked, true);
    EXPECT_TRUE(rules.mIsServer);
    EXPECT_EQ(rules.mLocalPlayerId, 0);
    EXPECT_TRUE(rules.mPasswordRequired);
    EXPECT_EQ(rules.mServerPassword, "open sesame");

    rules.SetSessionMode(kSessionNetworked, false);
    EXPECT_FALSE(rules.mIsServer);
    EXPECT_EQ(rules.mLocalPlayerId, kNetIdUnknownMachine);

    rules.SetSessionMode(kSessionNone, true);
    EXPECT_EQ(rules.mSessionMode, 0);
    EXPECT_FALSE(rules.mIsServer);
}

// AddPlayer returns the number of players after the call: 1, then 2, then 2 again because Bob
// takes over id 2 from Ann, then 3. A null name is stored as an empty one.
TEST(RulesEngineTest, AddingAnIdAgainReplacesItsPlayer)
{
    RulesEngine rules;
    EXPECT_EQ(rules.AddPlayer(2, "Ann"), 1);
    EXPECT_EQ(rules.AddPlayer(0, "Host"), 2);
    EXPECT_EQ(rules.AddPlayer(2, "Bob"), 2);
    ASSERT_NE(rules.GetPlayer(2), nullptr);
    EXPECT_EQ(rules.GetPlayer(2)->mName, "Bob");
    EXPECT_EQ(rules.mPlayerCount, 2);
    EXPECT_EQ(rules.mPlayerIds, (PlayerIdSet{0, 2}));
    EXPECT_EQ(rules.AddPlayer(3, nullptr), 3);
    EXPECT_EQ(rules.GetPlayer(3)->mName.Length(), 0);
}

// Player ids run from 0 to 3 and slots from 0 to 4. Each call breaks one of these ranges and must
// log exactly one line and leave the players and slots as they were. In the last row -3 must not
// be taken for kNetIdIllegal, the negative id that does have a meaning here: it frees the slot.
TEST(RulesEngineTest, HostileIdsAndSlotsChangeNothing)
{
    RulesEngine rules;
    rules.SetSessionMode(kSessionNetworked, true);
    rules.AddPlayer(1, "Ann");
    rules.AssignForceToPlayer(2, 1);
    struct
    {
        const char* mName;
        void (*mRun)(RulesEngine&);
    } const cases[] = {
        {"add id 4", [](RulesEngine& r) { r.AddPlayer(4, "x"); }},
        {"add id -1", [](RulesEngine& r) { r.AddPlayer(-1, "x"); }},
        {"add id -128", [](RulesEngine& r) { r.AddPlayer(-128, "x"); }},
        {"remove id 9", [](RulesEngine& r) { r.RemovePlayer(9); }},
        {"slot 5", [](RulesEngine& r) { r.AssignForceToPlayer(5, 1); }},
        {"slot -1", [](RulesEngine& r) { r.AssignForceToPlayer(-1, 1); }},
        {"slot 1 << 20", [](RulesEngine& r) { r.AssignForceToPlayer(1 << 20, 1); }},
        {"id 4", [](RulesEngine& r) { r.AssignForceToPlayer(3, 4); }},
        {"id -3", [](RulesEngine& r) { r.AssignForceToPlayer(3, -3); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        // A new capture for each row, so the single line counted below comes from this call alone.
        CapturedLog log;
        c.mRun(rules);
        EXPECT_EQ(log.Get().size(), 1u);
        EXPECT_EQ(rules.mPlayerCount, 1);
        EXPECT_EQ(rules.mPlayerIds, (PlayerIdSet{1}));
        EXPECT_EQ(rules.mForcePlayer[2], 1);
        EXPECT_EQ(rules.mForcePlayer[3], kNetIdIllegal);
    }
}

TEST(RulesEngineTest, AssigningForceSlots)
{
    RulesEngine rules;
    rules.SetSessionMode(kSessionNetworked, false);
    // Set by hand, since a client starts with kNetIdUnknownMachine and no assignment to player 2
    // would count as its own.
    rules.mLocalPlayerId = 2;
    rules.AddPlayer(2, "Ann");
    rules.AddPlayer(1, "Bob");

    // The slot comes first and the player id second: this gives slot 1 to player 2.
    rules.AssignForceToPlayer(1, 2);
    EXPECT_EQ(rules.mForcePlayer[1], 2);
    EXPECT_EQ(rules.mLocalForce, 1);

    // Moving to slot 3 gives slot 1 up.
    rules.AssignForceToPlayer(3, 2);
    EXPECT_EQ(rules.mForcePlayer[1], kNetIdIllegal);
    EXPECT_EQ(rules.mForcePlayer[3], 2);
    EXPECT_EQ(rules.mLocalForce, 3);

    // Another player taking the local player's slot leaves it without force.
    rules.AssignForceToPlayer(3, 1);
    EXPECT_EQ(rules.mForcePlayer[3], 1);
    EXPECT_EQ(rules.mLocalForce, -1);

    // Freeing a slot of another player keeps the local force.
    rules.AssignForceToPlayer(4, 2);
    // By now slot 3 belongs to player 1, while the local player 2 sits in slot 4.
    rules.AssignForceToPlayer(3, kNetIdIllegal);
    EXPECT_EQ(rules.mForcePlayer[3], kNetIdIllegal);
    EXPECT_EQ(rules.mLocalForce, 4);
}

TEST(RulesEngineTest, NoPlayerIsNeverTheLocalPlayer)
{
    // In single player the local id is -6 ("no player"); freeing a slot must
    // not take the local force away, nor give one.
    RulesEngine rules;
    rules.SetSessionMode(kSessionSinglePlayer, false);
    rules.AssignForceToPlayer(1, kNetIdIllegal);
    // The id that frees a slot equals the local player id here. If the two were simply compared,
    // slot 2 would pass for the local player's and the local force would move from 1 to 2.
    rules.AssignForceToPlayer(2, kNetIdIllegal);
    EXPECT_EQ(rules.mLocalForce, 1);
}

// RemovePlayer returns the number of players left: 1, then 0, and still 0 for the absent id.
// Removing player 1 leaves the local force at 2, since the host holds that slot; removing the host
// itself, who is the local player, sets it to -1.
TEST(RulesEngineTest, RemovingAPlayerFreesItsSlot)
{
    RulesEngine rules;
    rules.SetSessionMode(kSessionNetworked, true);
    rules.AddPlayer(0, "Host");
    rules.AddPlayer(1, "Ann");
    rules.AssignForceToPlayer(2, 0);
    rules.AssignForceToPlayer(1, 1);
    ASSERT_EQ(rules.mLocalForce, 2);

    EXPECT_EQ(rules.RemovePlayer(1), 1);
    EXPECT_EQ(rules.mForcePlayer[1], kNetIdIllegal);
    EXPECT_EQ(rules.mLocalForce, 2);
    EXPECT_EQ(rules.GetPlayer(1), nullptr);

    EXPECT_EQ(rules.RemovePlayer(0), 0);
    EXPECT_EQ(rules.mForcePlayer[2], kNetIdIllegal);
    EXPECT_EQ(rules.mLocalForce, -1);
    EXPECT_TRUE(rules.mPlayerIds.empty());

    // An absent id in range removes nothing.
    EXPECT_EQ(rules.RemovePlayer(3), 0);
}

TEST(RulesEngineTest, ForcesTeamsAndSides)
{
    RulesEngine rules;
    // Puts a neutral force in slot 0 and leaves the other slots empty. The argument only becomes
    // mForceCount; the forces themselves come from CreateForce.
    rules.ResetForces(2);
    ASSERT_NE(rules.mForces[0], nullptr);
    EXPECT_EQ(rules.mForces[0]->mName, "Neutral");
    EXPECT_EQ(rules.mForces[0]->mSide, 0);
    EXPECT_FALSE(rules.mForces[0]->mComputer);
    EXPECT_EQ(rules.mForceCount, 2);
    for (int i = 1; i < RulesEngine::kForceSlots; ++i)
        EXPECT_EQ(rules.mForces[i], nullptr);

    // The arguments are slot, side, name and computer flag. Slots 5 and -1 lie outside 0..4, and
    // those calls must not disturb forces 1 and 2, which are checked afterwards.
    rules.CreateForce(1, 2, "Force", false);
    rules.CreateForce(2, 1, "Force", true);
    rules.CreateForce(5, 1, "Force", true);
    rules.CreateForce(-1, 1, "Force", true);
    EXPECT_EQ(rules.mForces[1]->mIndex, 1);
    EXPECT_EQ(rules.mForces[2]->mSide, 1);
    EXPECT_TRUE(rules.mForces[2]->mComputer);

    rules.SetForceTeam(1, 0);
    rules.SetForceTeam(2, 3);
    rules.SetForceTeam(3, 2); // empty slot
    rules.SetForceTeam(7, 2);
    EXPECT_EQ(rules.GetForceTeam(1), 0);
    EXPECT_EQ(rules.GetForceTeam(2), 3);
    EXPECT_EQ(rules.GetForceTeam(0), 4);
    // An empty slot and a slot out of range both answer 4, the team a new force starts with.
    // Callers need no check of their own, but they cannot tell a missing force from one on team 4.
    for (int slot : {3, 4, 5, -1, -2, 1 << 30})
        EXPECT_EQ(rules.GetForceTeam(slot), 4) << slot;

    rules.mLocalForce = 1;
    EXPECT_EQ(rules.GetLocalForceTeam(), 0);
    EXPECT_EQ(rules.GetLocalForceSide(), 2);
    EXPECT_EQ(rules.GetLocalForce(), rules.mForces[1]);
    rules.mLocalForce = -1;
    EXPECT_EQ(rules.GetLocalForceTeam(), 4);
    EXPECT_EQ(rules.GetLocalForceSide(), 0);
    rules.mLocalForce = 3;
    EXPECT_EQ(rules.GetLocalForceTeam(), 4);
    // The screens' road to the local force: null for a slot outside 0..4,
    // an empty slot or no rules engine.
    fixtures::ManagerScope managers;
    managers.Rules(&rules);
    for (int slot : {3, 5, -1, 1 << 30}) {
        rules.mLocalForce = slot;
        EXPECT_EQ(WorldLocalForce(), nullptr) << slot;
    }
    rules.mLocalForce = 2;
    EXPECT_EQ(WorldLocalForce(), rules.mForces[2]);
    EXPECT_EQ(WorldLocalForceSlot(), 2);
    // Without an installed engine the answers are null and -1, although rules.mLocalForce is still
    // 2.
    managers.Rules(nullptr);
    EXPECT_EQ(WorldLocalForce(), nullptr);
    EXPECT_EQ(WorldLocalForceSlot(), -1);
}

// Starting a load clears what the last one left: the failed and started flags and the checked date
// stamp. Ending it with SetLoading(false) keeps the stamp, so the 5 set at the end survives.
TEST(RulesEngineTest, LoadFlags)
{
    RulesEngine rules;
    rules.mLoadFailed = true;
    rules.mGameStarted = true;
    rules.mCheckedDateStamp = 77;
    rules.SetLoading(true);
    EXPECT_TRUE(rules.mLoading);
    EXPECT_FALSE(rules.mLoadFailed);
    EXPECT_FALSE(rules.mGameStarted);
    EXPECT_EQ(rules.mCheckedDateStamp, 0);

    rules.MarkLoadFailed();
    EXPECT_FALSE(rules.mLoading);
    EXPECT_TRUE(rules.mLoadFailed);

    // Failing outside a load leaves the failed flag clear.
    rules.mLoadFailed = false;
    rules.mGameStarted = true;
    // The earlier failure already ended the load, so mLoading is false and this call only clears
    // mGameStarted.
    rules.MarkLoadFailed();
    EXPECT_FALSE(rules.mLoadFailed);
    EXPECT_FALSE(rules.mGameStarted);

    rules.mCheckedDateStamp = 5;
    rules.SetLoading(false);
    EXPECT_EQ(rules.mCheckedDateStamp, 5);
}

// The option is looked up at each call and not copied when the engine is built, so the same engine
// answers true and then false.
TEST(RulesEngineTest, FirewallOption)
{
    OptionsScope options(*gGameApp);
    RulesEngine rules;
    options.Get().mBehindFirewall = true;
    EXPECT_TRUE(rules.IsBehindFirewall());
    options.Get().mBehindFirewall = false;
    EXPECT_FALSE(rules.IsBehindFirewall());
}

// With 1 for won, 2 for lost and 0 for undecided: after a win the loss is ignored, but 0 is
// accepted and reopens the result, so the next loss is taken.
TEST(ForceTest, ADecidedResultIsNeverReplacedByAnother)
{
    Force force("Force", false);
    EXPECT_EQ(force.mTeam, 4);
    EXPECT_EQ(force.mSelectedPlatoon, 0xFFFFFFFFu);
    MessageArg none;
    MessageArg won(1), lost(2), undecided(0);
    force.HandleMessage(kMsgForceResult, &won, &none);
    EXPECT_EQ(force.mResult, 1);
    force.HandleMessage(kMsgForceResult, &lost, &none);
    EXPECT_EQ(force.mResult, 1);
    force.HandleMessage(kMsgForceResult, &undecided, &none);
    EXPECT_EQ(force.mResult, 0);
    force.HandleMessage(kMsgForceResult, &lost, &none);
    EXPECT_EQ(force.mResult, 2);

    // A result of the wrong type, or none at all, is not handled.
    MessageArg text;
    text.SetString("1");
    // Back to undecided first, because a held loss would ignore a win anyway and so hide a text
    // "1" that had been accepted.
    force.mResult = 0;
    force.HandleMessage(kMsgForceResult, &text, &none);
    force.HandleMessage(kMsgForceResult, nullptr, nullptr);
    EXPECT_EQ(force.mResult, 0);
}

// With no world to search, platoon 12 cannot be found and the result is null, so a caller must
// expect null even when an id is set.
TEST(ForceTest, SelectedPlatoonNeedsAWorld)
{
    Force force("Force", false);
    force.mSelectedPlatoon = 12;
    EXPECT_EQ(force.GetSelectedPlatoon(), nullptr);
}
