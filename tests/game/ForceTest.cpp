/*
 * Checks the rules of Force, and the arbiter calls that fill and score forces, in a small game
 * world. Tests register fake platoons, hand messages straight to a force and look at its lists,
 * its selection and the vehicles; a spy in the arbiter's router shows what was routed instead.
 * MakeForces has to come first, since F and FillForce use the force without a null check. The
 * later tests give three forces 16 platoons each and follow the search for the next live platoon,
 * up to the timed reselection that uses it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fixtures/LogCapture.h"
#include "game/FakeUnits.h"
#include "game/GameMessages.h"
#include "game/GameTestWorld.h"
#include "units/Minefield.h"

namespace {

using gametest::FakeUnit;

class ForceRulesTest : public ::testing::Test
{
protected:
    ForceRulesTest()
    {
        mWorld.Rules().SetSessionMode(kSessionSinglePlayer, false);
        // Takes the router's place in the arbiter; mSpy is kept to read the recorded messages.
        mSpy = new gametest::SpyRouter;
        mWorld.Arb().mRouter = mSpy;
    }

    // A registered platoon of the force with live and destroyed vehicles.
    FakeUnit& AddPlatoon(uint32_t id, int force, int live, int dead = 0)
    {
        auto* platoon = new FakeUnit;
        platoon->mId = id;
        platoon->mForce = force;
        platoon->mActive = true;
        mVehicles.Fill(*platoon, live, dead);
        // Registered last, with id, force and vehicles already set; messages name a platoon by id,
        // so it must be registered before one is sent.
        mWorld.Objects().RegisterObject(platoon);
        return *platoon;
    }

    // Gives the force 16 platoons, ids base + slot; the listed slots get a
    // live vehicle, the others one destroyed vehicle.
    void FillForce(int slot, uint32_t base, const std::vector<int>& liveSlots)
    {
        Force* force = mWorld.Rules().GetForce(slot);
        for (int i = 0; i < Force::kPlatoonSlots; ++i) {
            bool live = false;
            for (int s : liveSlots)
                live = live || s == i;
            // An empty slot still gets a destroyed vehicle, which keeps it apart from a platoon
            // that never had any. The id tells the slot: base 100 and slot 5 make 105.
            AddPlatoon(base + i, slot, live ? 1 : 0, live ? 0 : 1);
            MessageArg id(base + i);
            force->HandleMessage(kMsgAddPlatoon, &id, nullptr);
        }
    }

    Force& F(int slot) { return *mWorld.Rules().GetForce(slot); }

    gametest::World mWorld;
    gametest::SpyRouter* mSpy;
    gametest::VehiclePool mVehicles;
};

// The budget is points * percent / 100, cut toward zero: 99 * 50 / 100 is 49, and -99 gives -49.
// In the last row the product is 200000000000, too large for 32 bits, though the result fits
// again.
TEST_F(ForceRulesTest, BudgetTable)
{
    mWorld.MakeForces({4, 0});
    struct Case
    {
        int32_t points, percent, budget;
    };
    for (const Case c : {Case{150, 50, 75}, Case{100, -1, -1}, Case{100, 100, 100}, Case{99, 50, 49},
                         Case{-99, 50, -49}, Case{2000000000, 100, 2000000000}}) {
        mWorld.Rules().mForcePoints[1] = c.points;
        F(1).mBudgetPercent = c.percent;
        EXPECT_EQ(F(1).GetBudget(), c.budget) << c.points << " x " << c.percent;
    }
}

TEST_F(ForceRulesTest, FirstSpottedPositionIsKept)
{
    mWorld.MakeForces({4, 0});
    RecordingObject& tank = mWorld.AddObject(7);
    tank.mPosition = Vector3(10.0f, 20.0f, 0.0f);
    MessageArg id(7u);
    F(1).HandleMessage(kMsgForceSpottedObject, &id, nullptr);
    // The tank moves between two reports. The stored position has to stay at 10, 20, so it must be
    // a copy and the second report must not replace it.
    tank.mPosition = Vector3(50.0f, 60.0f, 0.0f);
    F(1).HandleMessage(kMsgForceSpottedObject, &id, nullptr);
    ASSERT_NE(F(1).mSpottedObjects.Find(7), nullptr);
    EXPECT_FLOAT_EQ(F(1).mSpottedObjects.Find(7)->mValue.x, 10.0f);
    EXPECT_FLOAT_EQ(F(1).mSpottedObjects.Find(7)->mValue.y, 20.0f);

    // Neither an id without an object nor the no-object id may add an entry; the count stays 1.
    MessageArg unknown(8u), none(kNoObjectId);
    F(1).HandleMessage(kMsgForceSpottedObject, &unknown, nullptr);
    F(1).HandleMessage(kMsgForceSpottedObject, &none, nullptr);
    EXPECT_EQ(F(1).mSpottedObjects.Count(), 1);
    F(1).HandleMessage(kMsgForceLostObject, &id, nullptr);
    EXPECT_EQ(F(1).mSpottedObjects.Count(), 0);
}

TEST_F(ForceRulesTest, ASpottedMinefieldIsKnownToTheForceUntilLost)
{
    mWorld.MakeForces({4, 0, 0});
    auto* field = new Minefield;
    field->mId = 9;
    mWorld.Objects().RegisterObject(field);
    // Force 2 gets its flag directly, to show that messages to force 1 leave it alone.
    field->SetSpotted(2, Minefield::kSpottedInView);
    MessageArg id(9u);
    F(1).HandleMessage(kMsgForceSpottedObject, &id, nullptr);
    EXPECT_EQ(field->GetSpotted(1), Minefield::kSpottedOnMap | Minefield::kSpottedInView);
    EXPECT_EQ(field->GetSpotted(2), Minefield::kSpottedInView);
    F(1).HandleMessage(kMsgForceLostObject, &id, nullptr);
    EXPECT_EQ(field->GetSpotted(1), 0);
    // Losing the field clears the flags even though force 2 was never sent a spotted message.
    F(2).HandleMessage(kMsgForceLostObject, &id, nullptr);
    EXPECT_EQ(field->GetSpotted(2), 0);
}

TEST_F(ForceRulesTest, SlotQueriesOnAShortListAnswerNone)
{
    mWorld.MakeForces({4, 0});
    AddPlatoon(100, 1, 1);
    MessageArg id(100u);
    F(1).HandleMessage(kMsgAddPlatoon, &id, nullptr);
    EXPECT_EQ(F(1).GetPlatoonSlot(100), 0);
    EXPECT_EQ(F(1).GetPlatoonSlot(101), -1);
    // One platoon was added, so 1 and 15 are valid slot numbers past the end of the list; they
    // must give null like -1 does.
    EXPECT_NE(F(1).GetPlatoon(0), nullptr);
    EXPECT_EQ(F(1).GetPlatoon(1), nullptr);
    EXPECT_EQ(F(1).GetPlatoon(15), nullptr);
    EXPECT_EQ(F(1).GetPlatoon(-1), nullptr);
}

TEST_F(ForceRulesTest, SelectionMessagesSelectAndDeselect)
{
    mWorld.MakeForces({4, 0});
    FakeUnit& a = AddPlatoon(100, 1, 2);
    FakeUnit& b = AddPlatoon(101, 1, 1);
    MessageArg ida(100u), idb(101u), none(kNoObjectId), unknown(555u);
    F(1).HandleMessage(kMsgSelectPlatoon, &ida, nullptr);
    EXPECT_EQ(F(1).mSelectedPlatoon, 100u);
    EXPECT_TRUE(a.mVehicles[0]->mSelected);
    EXPECT_EQ(mWorld.Arb().mSelectedPlatoon, &a);
    // The setup message selects in the same way, and the old platoon's vehicles are deselected
    // first.
    F(1).HandleMessage(kMsgSetupSelectPlatoon, &idb, nullptr);
    EXPECT_FALSE(a.mVehicles[0]->mSelected);
    EXPECT_TRUE(b.mVehicles[0]->mSelected);
    // An unknown id leaves platoon 101 selected, while the no-object id below clears the
    // selection.
    F(1).HandleMessage(kMsgSelectPlatoon, &unknown, nullptr);
    EXPECT_EQ(F(1).mSelectedPlatoon, 101u);
    F(1).HandleMessage(kMsgSelectPlatoon, &none, nullptr);
    EXPECT_EQ(F(1).mSelectedPlatoon, kNoObjectId);
    EXPECT_FALSE(b.mVehicles[0]->mSelected);
}

TEST_F(ForceRulesTest, InitializeForcesTopsUpTo16)
{
    mWorld.MakeForces({4, 0, 1});
    F(2).mComputer = true;
    auto* platoonTemplate = new FakeUnit;
    platoonTemplate->mTemplateName = "Platoon";
    // The missing platoons are made from this template, found by its name.
    mWorld.Objects().AddTemplate(platoonTemplate);
    for (uint32_t i = 0; i < 11; ++i)
        AddPlatoon(1000 + i, 1, 1);
    for (uint32_t i = 0; i < 16; ++i)
        AddPlatoon(2000 + i, 2, 1);
    // A 17th platoon for force 2. Its flag keeps it out of the list, so it has no slot below.
    AddPlatoon(3000, 2, 1).mFlags |= kFlagCAS;
    // Counted after the platoons above are registered, so the difference is just what
    // InitializeForces makes.
    const size_t objectsBefore = mWorld.Objects().GetAllObjects().size();

    mWorld.Arb().InitializeForces();

    EXPECT_EQ(F(1).GetPlatoonCount(), 16);
    // Counts the platoons found in the world, not the five made to reach 16.
    EXPECT_EQ(F(1).mCollectedPlatoons, 11);
    EXPECT_EQ(F(2).GetPlatoonCount(), 16);
    EXPECT_EQ(F(2).mCollectedPlatoons, 16);
    EXPECT_EQ(F(2).GetPlatoonSlot(3000), -1);
    // Force 0 had none: 16 made; force 1 five; force 2 none.
    EXPECT_EQ(F(0).GetPlatoonCount(), 16);
    EXPECT_EQ(mWorld.Objects().GetAllObjects().size(), objectsBefore + 16 + 5);
    for (int slot = 0; slot < 16; ++slot) {
        Unit* platoon = F(1).GetPlatoon(slot);
        ASSERT_NE(platoon, nullptr) << slot;
        EXPECT_EQ(platoon->mPlatoonIndex, slot);
        EXPECT_EQ(platoon->mForce, 1);
        EXPECT_FALSE(IsLocalObjectId(platoon->mId));
    }
    // Straight to the forces, never through the router.
    for (const auto& seen : mSpy->mRouted)
        EXPECT_NE(seen.mNumber, kMsgAddPlatoon);
    // The human force 1 selected its first platoon; the computer's did not.
    EXPECT_EQ(F(1).mSelectedPlatoon, F(1).GetPlatoon(0)->mId);
    EXPECT_EQ(F(2).mSelectedPlatoon, kNoObjectId);
}

TEST_F(ForceRulesTest, InitializeForcesWithoutTheTemplateFailsTheLoad)
{
    CapturedLog log;
    mWorld.MakeForces({4, 0});
    // The failure ends a load in progress, so one has to be running: mLoading goes from true to
    // false.
    mWorld.Rules().SetLoading(true);
    mWorld.Arb().InitializeForces();
    // Forces 0 and 1 both lack platoons, yet the message appears once.
    EXPECT_EQ(log.Count("[MISSION LOAD] InitializeForces cannot find object template Platoon"), 1);
    EXPECT_TRUE(mWorld.Rules().mLoadFailed);
    EXPECT_FALSE(mWorld.Rules().mLoading);
    EXPECT_EQ(F(1).GetPlatoonCount(), 0);
}

TEST_F(ForceRulesTest, ReportKillRecordsLossAndKill)
{
    mWorld.MakeForces({4, 0, 1});
    AddPlatoon(100, 1, 1);
    AddPlatoon(200, 2, 1);
    // The victim comes first, then the killer. The loss goes to the victim's force and names the
    // killer; the kill goes to the killer's force and names the victim.
    mWorld.Arb().ReportKill(100, 200);
    ASSERT_EQ(F(1).mLosses.mCount, 1);
    EXPECT_EQ(F(1).mLosses.mData[0]->mKiller, 200u);
    ASSERT_EQ(F(2).mKills.mCount, 1);
    EXPECT_EQ(F(2).mKills.mData[0]->mVictim, 100u);
}

// The walk: forces 1 (local, team 0), 2 (team 1), 3 (team 0).
class ForceWalkTest : public ForceRulesTest
{
protected:
    void SetUp() override
    {
        mWorld.MakeForces({4, 0, 1, 0});
        mWorld.Rules().mLocalForce = 1;
    }
};

// Ids are force * 100 + slot. The local force is searched around its end before others: from 115
// the answer is 100, not 300. Then allies come before enemies: from 102 it is 304, although 200
// lives. The start itself comes last, so 102 is passed over while still alive. Going back, another
// force is entered from its highest slot, which gives 307 and not 301.
TEST_F(ForceWalkTest, NextAndPreviousTable)
{
    struct Case
    {
        const char* name;
        std::vector<int> live1, live2, live3;
        uint32_t start;
        bool forward;
        uint32_t expected; // 0: none
    };
    const std::vector<Case> cases = {
        {"next local slot", {2, 5}, {0}, {0}, 102, true, 105},
        {"local wraps after 15", {0, 15}, {0}, {0}, 115, true, 100},
        {"ally before enemy", {2}, {0}, {4}, 102, true, 304},
        {"enemy when no ally lives", {2}, {3}, {}, 102, true, 203},
        {"previous local wraps below 0", {0, 9}, {}, {}, 100, false, 109},
        {"previous ally from the top", {5}, {1}, {1, 7}, 105, false, 307},
        // From an enemy platoon: its later slots, then the ally, then wrap.
        {"start in an enemy force", {}, {3, 9}, {}, 203, true, 209},
        {"start in an ally force", {}, {}, {3, 9}, 303, true, 309},
        {"start in an ally force wraps", {}, {}, {3}, 303, true, 303},
        // Nothing alive anywhere: the local platoon created with vehicles.
        {"fallback", {}, {}, {}, 105, true, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows reuse the same ids and slots, so both the units and the platoon lists must be
        // emptied before refilling.
        mWorld.Objects().mUnits.Clear();
        for (int slot = 1; slot <= 3; ++slot)
            F(slot).mPlatoons.Resize(0);
        FillForce(1, 100, c.live1);
        FillForce(2, 200, c.live2);
        FillForce(3, 300, c.live3);
        Unit* start = mWorld.Objects().FindUnit(c.start);
        ASSERT_NE(start, nullptr);
        Unit* found = Force::FindPlatoonFrom(start, c.forward);
        EXPECT_EQ(found != nullptr ? found->mId : 0u, c.expected);
    }
}

TEST_F(ForceWalkTest, WalkEndsWithoutALocalForceOnTheWay)
{
    FillForce(1, 100, {});
    FillForce(2, 200, {});
    FillForce(3, 300, {});
    // None of these is one of the forces 1 to 3, so the walk cannot rely on coming back to the
    // local force to stop. With nothing alive it must still end, in both directions.
    for (int local : {-1, 0, 4, 9}) {
        SCOPED_TRACE(local);
        mWorld.Rules().mLocalForce = local;
        for (bool forward : {true, false})
            EXPECT_EQ(Force::FindPlatoonFrom(mWorld.Objects().FindUnit(203), forward), nullptr);
    }
    // With a live platoon somewhere it is still found.
    mWorld.Rules().mLocalForce = -1;
    // Slot 5 of force 3 had only a destroyed vehicle; this adds a live one.
    mVehicles.Fill(*mWorld.Objects().FindUnit(305), 1);
    EXPECT_EQ(Force::FindPlatoonFrom(mWorld.Objects().FindUnit(203), true)->mId, 305u);
}

TEST_F(ForceWalkTest, SelectionMovesOnFiveSecondsAfterTheLastVehicle)
{
    FillForce(1, 100, {0, 4});
    // The cast holds because FillForce registers nothing but FakeUnit platoons.
    FakeUnit& selected = static_cast<FakeUnit&>(*F(1).GetPlatoon(0));
    F(1).SelectPlatoon(&selected);
    selected.mVehicles[0]->mDamageState = PhysicalObject::kDestroyed;
    F(1).Update(0.1f); // starts the 5 s
    // 49 steps of 0.1 make 4.9 s, just short of the limit. The next step of 0.11 brings it to 5.01
    // s, clear of rounding in the float sum.
    for (int i = 0; i < 49; ++i)
        F(1).Update(0.1f);
    EXPECT_TRUE(mSpy->mRouted.empty());
    F(1).Update(0.11f);
    ASSERT_EQ(mSpy->mRouted.size(), 1u);
    EXPECT_EQ(mSpy->mRouted[0].mKind, kRouteForce);
    EXPECT_EQ(mSpy->mRouted[0].mTarget.GetInt(), 1);
    EXPECT_EQ(mSpy->mRouted[0].mNumber, kMsgSelectPlatoon);
    // Slot 4 is the next live platoon after slot 0, so the routed message asks for 104.
    EXPECT_EQ(mSpy->mRouted[0].mA1.GetUnsigned(), 104u);
    // A decided mission stops the reselection; other forces never reselect.
    mSpy->mRouted.clear();
    // Starts the wait afresh; the 6 s that follow would be enough for another reselection.
    F(1).mReselectTimer = 0.0f;
    mWorld.Rules().mMissionDecided = true;
    for (int i = 0; i < 60; ++i)
        F(1).Update(0.1f);
    EXPECT_TRUE(mSpy->mRouted.empty());
}

} // namespace
