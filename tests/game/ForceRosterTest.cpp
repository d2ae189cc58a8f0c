/*
 * Checks the roster that records each force's platoons and vehicles at one moment and later tells
 * which of them are gone. AddPlatoon builds the objects and hands the platoon to its force by
 * message, FillForceRoster takes the record, the tests then damage or remove vehicles directly,
 * and UpdateRosterVehicleCounts compares the two. The fill has to come before the count, and
 * losses are measured against that fill. The last test writes the roster to a stream and reads it
 * back, whole and cut short.
 */
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>

#include "game/FakeUnits.h"
#include "game/ForceRoster.h"
#include "game/GameMessages.h"
#include "game/GameTestWorld.h"

namespace {

using gametest::FakeUnit;
using gametest::FakeVehicle;

class ForceRosterTest : public ::testing::Test
{
protected:
    ForceRosterTest()
    {
        mWorld.Rules().SetSessionMode(kSessionSinglePlayer, false);
        mWorld.MakeForces({4, 0, 1, 4});
    }

    // A platoon of the force in its next slot with `vehicles` registered
    // vehicles of category 3, named "Tank <n>".
    FakeUnit& AddPlatoon(int force, uint32_t id, int vehicles)
    {
        auto* platoon = new FakeUnit;
        platoon->mId = id;
        platoon->mForce = force;
        platoon->mCommander = static_cast<int32_t>(id % 7);
        // The platoon is registered before the message below, which carries nothing but its id, so
        // the force has to look the object up.
        mWorld.Objects().RegisterObject(platoon);
        for (int v = 0; v < vehicles; ++v) {
            auto* vehicle = new FakeVehicle;
            // Platoon 100 gets vehicles 1000, 1001 and so on, platoon 101 starts at 1010; ids stay
            // distinct for up to ten vehicles a platoon.
            vehicle->mId = id * 10 + static_cast<uint32_t>(v);
            vehicle->mForce = force;
            vehicle->mFlags |= kFlagActor;
            vehicle->mCategory = 3;
            vehicle->mGameName = ("Tank " + std::to_string(vehicle->mId)).c_str();
            mWorld.Objects().RegisterObject(vehicle);
            platoon->mVehicles[v] = vehicle;
            ++platoon->mVehicleCount;
        }
        MessageArg arg(id);
        mWorld.Rules().GetForce(force)->HandleMessage(kMsgAddPlatoon, &arg, nullptr);
        return *platoon;
    }

    ForceRoster& Roster() { return *mWorld.Rules().mRoster; }

    gametest::World mWorld;
};

TEST_F(ForceRosterTest, TotalsAndLosses)
{
    FakeUnit& first = AddPlatoon(1, 100, 4);
    AddPlatoon(1, 101, 4);
    FakeUnit& third = AddPlatoon(1, 102, 3);
    FakeUnit& enemy = AddPlatoon(2, 200, 2);
    // A vehicle slot emptied before the fill.
    enemy.mVehicles[1] = nullptr;
    mWorld.Arb().FillForceRoster();

    Force* force1 = mWorld.Rules().GetForce(1);
    EXPECT_EQ(Roster().GetForceVehicleTotal(force1), 11);
    // No count has run since the fill, so the live number is still 0 and lost is 11 - 0.
    EXPECT_EQ(Roster().GetForceVehiclesLost(force1), 11);
    EXPECT_EQ(Roster().GetCommanderIndex(1, 2), 102 % 7);
    EXPECT_EQ(Roster().mRows[1].mPlatoons[2].mPlatoonId, 102u);
    EXPECT_TRUE(Roster().GetVehicleName(1, 0, 0) == "Tank 1000");
    EXPECT_EQ(Roster().GetVehicleName(2, 0, 1).Length(), 0);
    EXPECT_EQ(Roster().mRows[2].mPlatoons[0].mCategory[1], -1);
    EXPECT_EQ(Roster().mRows[2].mPlatoons[0].mCategory[0], 3);
    EXPECT_EQ(Roster().GetVehicleName(1, 16, 0).Length(), 0);

    // Five of the eleven are lost.
    for (int v : {0, 1, 2})
        first.mVehicles[v]->mDamageState = PhysicalObject::kDestroyed;
    third.mVehicles[0]->mDamageState = PhysicalObject::kDestroyed;
    third.mVehicles[1]->mDamageState = PhysicalObject::kDestroyed;
    mWorld.Arb().UpdateRosterVehicleCounts();
    // Three of the first platoon and two of the third are destroyed: 11 - 3 - 2 = 6.
    EXPECT_EQ(Roster().mRows[1].mVehiclesLive, 6);
    EXPECT_EQ(Roster().GetForceVehiclesLost(force1), 5);
    EXPECT_EQ(Roster().mRows[4].mVehiclesLive, 0);

    // Team 0 asks: force 2 (team 1) counts; force 3 (team 4) never does.
    AddPlatoon(3, 300, 5);
    mWorld.Arb().FillForceRoster();
    mWorld.Arb().UpdateRosterVehicleCounts();
    EXPECT_EQ(Roster().GetEnemyVehicleTotal(0), 2);
    EXPECT_EQ(Roster().GetEnemyVehiclesLost(0), 1); // the emptied slot
    // Still 11 although five of them were destroyed before this second fill: the total takes
    // vehicles in the slots, dead or alive. Team 4 asking sees both other teams, 11 + 2 = 13.
    EXPECT_EQ(Roster().GetEnemyVehicleTotal(1), 11);
    EXPECT_EQ(Roster().GetEnemyVehicleTotal(4), 13);
}

// The count at the battle's end marks each vehicle of the fill that is gone:
// destroyed in its slot, taken out of the platoon, or with its whole
// platoon; the slots that were empty at the fill stay unmarked.
TEST_F(ForceRosterTest, TheLastCountMarksEachLostVehicle)
{
    FakeUnit& first = AddPlatoon(1, 100, 3);
    FakeUnit& second = AddPlatoon(1, 101, 3);
    AddPlatoon(1, 102, 2);
    mWorld.Arb().FillForceRoster();
    first.mVehicles[1]->mDamageState = PhysicalObject::kDestroyed;
    second.mVehicles[0]->mDamageState = PhysicalObject::kDestroyed;
    second.mVehicles[2] = nullptr; // taken out of the platoon once destroyed
    mWorld.Arb().UpdateRosterVehicleCounts();

    struct Case
    {
        const char* name;
        int platoon;
        std::array<bool, 5> lost;
    };
    // A vehicle is lost when its slot was filled at the fill and holds nothing live at the count.
    // The third platoon had two vehicles, so its slots 2 to 4 answer false.
    const Case cases[] = {
        {"one destroyed in its slot", 0, {false, true, false, false, false}},
        {"destroyed and taken out", 1, {true, false, true, false, false}},
        {"untouched, two of five slots used", 2, {false, false, false, false, false}},
        {"no platoon in the slot", 3, {false, false, false, false, false}},
    };
    for (const Case& c : cases)
        for (int v = 0; v < 5; ++v)
            EXPECT_EQ(Roster().IsVehicleLost(1, c.platoon, v), c.lost[static_cast<size_t>(v)]) << c.name << " " << v;
    // A vehicle index of 5 or a force of 9 answers false, just like a vehicle that is still alive.
    EXPECT_FALSE(Roster().IsVehicleLost(1, 0, 5));
    EXPECT_FALSE(Roster().IsVehicleLost(9, 0, 0));

    // A force gone from its slot loses every vehicle of its fill.
    Roster().CountLive(1, nullptr);
    // The third platoon was untouched until now; with a null force its two vehicles turn lost,
    // while slot 2, empty at the fill, stays unmarked.
    EXPECT_TRUE(Roster().IsVehicleLost(1, 2, 0));
    EXPECT_TRUE(Roster().IsVehicleLost(1, 2, 1));
    EXPECT_FALSE(Roster().IsVehicleLost(1, 2, 2));
    EXPECT_EQ(Roster().mRows[1].mVehiclesLive, 0);
}

TEST_F(ForceRosterTest, FirstOccupiedPlatoon)
{
    AddPlatoon(1, 100, 0);
    AddPlatoon(1, 101, 0);
    AddPlatoon(1, 102, 2);
    mWorld.Arb().FillForceRoster();
    EXPECT_EQ(Roster().GetFirstOccupiedPlatoon(1), 2);
    // A force without platoons also answers 0, so the result alone does not prove that platoon 0
    // has vehicles.
    EXPECT_EQ(Roster().GetFirstOccupiedPlatoon(2), 0);
    EXPECT_EQ(Roster().GetFirstOccupiedPlatoon(7), 0);
    // Reset forces empties the roster.
    mWorld.Rules().ResetForces(2);
    EXPECT_EQ(Roster().mRows[1].mPlatoons[2].mPlatoonId, 0u);
}

TEST_F(ForceRosterTest, JournalRoundTripAndShortReads)
{
    AddPlatoon(1, 100, 4);
    AddPlatoon(2, 200, 1);
    mWorld.Arb().FillForceRoster();
    std::ostringstream written;
    Roster().Write(written);
    const std::string bytes = written.str();

    ForceRoster copy;
    std::istringstream in(bytes);
    ASSERT_TRUE(copy.Read(in));
    std::ostringstream again;
    copy.Write(again);
    // Comparing the bytes of a second write covers every field that Write puts out without naming
    // them here.
    EXPECT_EQ(again.str(), bytes);

    // The cuts run from an empty stream to one that lacks just its last byte; Read has to report
    // failure for each.
    for (size_t cut : {size_t{0}, size_t{3}, size_t{10}, bytes.size() / 2, bytes.size() - 1}) {
        std::istringstream shortIn(bytes.substr(0, cut));
        ForceRoster damaged;
        EXPECT_FALSE(damaged.Read(shortIn)) << cut;
    }
}

} // namespace
