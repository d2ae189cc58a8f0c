// Missions and saves whose positions, headings or scales are not finite or
// absurdly large (NaN, +-inf, +-1e30): each is refused with a line naming
// the object and the field, or loads with the heading brought inside one
// turn and plays on. A platoon heading of 1e30 once kept the first battle
// frame wrapping the gun's bearing for ever.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/MathConstants.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TempFolder.h"
#include "game/Force.h"
#include "game/JournalManager.h"
#include "game/RulesEngine.h"
#include "tools/missions/BundledMissions.h"
#include "units/Actor.h"
#include "units/BundledBattle.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"

namespace {

using bundledtest::BundledBattle;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kExtremes[] = {kNaN, kInf, -kInf, 1e30f, -1e30f};
constexpr int kTicks = 30;

void Append(std::vector<uint8_t>& pattern, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        pattern.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t Bits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Where the pattern starts in the bytes, which must hold it exactly once.
size_t FindOnce(const std::string& bytes, const std::vector<uint8_t>& pattern)
{
    const std::string text(pattern.begin(), pattern.end());
    const size_t at = bytes.find(text);
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(bytes.find(text, at + 1), std::string::npos);
    return at;
}

void Put(std::string& bytes, size_t at, float value)
{
    const uint32_t bits = Bits(value);
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(bits >> (8 * i));
}

// What a load of a damaged file should do: refuse it, or play with the
// damaged heading brought inside one turn.
enum class Outcome
{
    kRefused,
    kPlayed,
};

Outcome HeadingOutcome(float value)
{
    return std::isfinite(value) ? Outcome::kPlayed : Outcome::kRefused;
}

Outcome Refused(float)
{
    return Outcome::kRefused;
}

// Every placed platoon and its vehicles after kTicks more ticks: headings
// finite and within a turn, places finite; the clock went on.
void ExpectPlaysOn(BundledBattle& battle)
{
    const float before = battle.mWorld.mApp.mClock->mGameTime;
    battle.Play(kTicks);
    EXPECT_GT(battle.mWorld.mApp.mClock->mGameTime, before);
    for (int force : {1, 2}) {
        for (Unit* platoon : battle.PlacedPlatoons(force)) {
            EXPECT_TRUE(std::isfinite(platoon->mHeading) && std::fabs(platoon->mHeading) <= 2.0f * kTwoPi)
                << platoon->mId << " " << platoon->mHeading;
            for (int slot = 0; slot < Unit::kVehicleSlots; ++slot) {
                const Actor* vehicle = platoon->GetVehicle(slot);
                if (vehicle == nullptr)
                    continue;
                EXPECT_TRUE(std::isfinite(vehicle->mHeading) && std::fabs(vehicle->mHeading) <= 2.0f * kTwoPi)
                    << vehicle->mId << " " << vehicle->mHeading;
                EXPECT_TRUE(std::isfinite(vehicle->mPosition.x) && std::isfinite(vehicle->mPosition.y) &&
                            std::isfinite(vehicle->mPosition.z))
                    << vehicle->mId;
            }
        }
    }
}

class DamagedPlacesTest : public ::testing::Test
{
protected:
    DamagedPlacesTest() : mCurrent(mFolder.Path())
    {
        mPath = bundledtest::WriteInstalled(mFolder, missions::kBundledMissions[0]);
        mMission = mFolder.Read("scenarios/ridge1.qve");
    }

    TempFolder mFolder{"brannoch-damaged-"};
    CurrentFolderGuard mCurrent;
    std::string mPath;
    std::string mMission;
};

// A mission record holds the object's id, force and script block, then x,
// y (from the north edge), z, scale and heading in degrees. Force 1's first
// platoon is damaged one field at a time.
TEST_F(DamagedPlacesTest, MissionRecordsRefuseOrPlay)
{
    uint32_t id = 0;
    float x = 0.0f;
    {
        BundledBattle battle(mPath);
        ASSERT_TRUE(battle.mLoaded);
        const Unit* platoon = battle.mWorld.Rules().GetForce(1)->GetPlatoon(0);
        ASSERT_NE(platoon, nullptr);
        id = platoon->mId;
        x = platoon->mPosition.x;
    }
    std::vector<uint8_t> pattern;
    Append(pattern, id);
    Append(pattern, 1);
    const size_t record = FindOnce(mMission, pattern);
    ASSERT_NE(record, std::string::npos);
    ASSERT_EQ(mMission.compare(record + 12, 4, std::string(reinterpret_cast<const char*>(&x), 4)), 0);

    struct Field
    {
        const char* name;
        size_t offset;
        Outcome (*outcome)(float);
    };
    const Field fields[] = {
        {"position", 12, Refused}, {"position", 16, Refused}, {"position", 20, Refused},
        {"scale", 24, Refused},    {"heading", 28, HeadingOutcome},
    };
    for (const Field& field : fields) {
        for (float value : kExtremes) {
            SCOPED_TRACE(std::string(field.name) + " at " + std::to_string(field.offset) + " = " +
                         std::to_string(value));
            std::string damaged = mMission;
            Put(damaged, record + field.offset, value);
            mFolder.Write("damaged.qve", damaged);
            CapturedLog log;
            BundledBattle battle(mFolder.Posix("damaged.qve"));
            if (field.outcome(value) == Outcome::kRefused) {
                EXPECT_FALSE(battle.mLoaded);
                EXPECT_EQ(log.Count("Mission: object " + std::to_string(id) + "'s " + field.name), 1)
                    << log.Joined();
                continue;
            }
            ASSERT_TRUE(battle.mLoaded) << log.Joined();
            const Unit* platoon = battle.mWorld.Rules().GetForce(1)->GetPlatoon(0);
            ASSERT_NE(platoon, nullptr);
            EXPECT_LE(std::fabs(platoon->mHeading), kTwoPi);
            ExpectPlaysOn(battle);
        }
    }
}

// A saved object's state opens with its marker, then the position, the
// heading, the orientation and the scale. Force 1's first platoon and its
// first vehicle are damaged one field at a time in a battle saved a little
// way in.
TEST_F(DamagedPlacesTest, SavedStatesRefuseOrPlay)
{
    const std::string journal = mFolder.Win("battle.jnl");
    uint32_t platoonId = 0;
    uint32_t vehicleId = 0;
    {
        BundledBattle battle(mPath);
        ASSERT_TRUE(battle.mLoaded);
        battle.UseInstallFolder(mFolder.Win());
        ASSERT_TRUE(battle.mWorld.Rules().SelectMission("ridge1.qve"));
        battle.Play(kTicks);
        const Unit* platoon = battle.mWorld.Rules().GetForce(1)->GetPlatoon(0);
        ASSERT_NE(platoon, nullptr);
        ASSERT_NE(platoon->GetVehicle(0), nullptr);
        platoonId = platoon->mId;
        vehicleId = platoon->GetVehicle(0)->mId;
        JournalManager manager;
        ASSERT_TRUE(manager.Save(journal.c_str()));
    }
    const std::string saved = mFolder.Read("battle.jnl");
    {
        // Undamaged, it loads without a word.
        CapturedLog log;
        BundledBattle loaded(mPath, mFolder.Win(), journal);
        ASSERT_TRUE(loaded.mLoaded) << log.Joined();
        EXPECT_EQ(log.Count("Saved state"), 0) << log.Joined();
    }

    struct Field
    {
        const char* name;
        bool vehicle;
        size_t offset; // from the state's marker
        Outcome (*outcome)(float);
    };
    const Field fields[] = {
        {"position", false, 4, Refused},         {"position", false, 8, Refused},
        {"position", true, 12, Refused},         {"heading", false, 16, HeadingOutcome},
        {"heading", true, 16, HeadingOutcome},   {"orientation", true, 20, Refused},
        {"scale", false, 36, Refused},           {"scale", true, 44, Refused},
    };
    for (const Field& field : fields) {
        const uint32_t id = field.vehicle ? vehicleId : platoonId;
        std::vector<uint8_t> pattern;
        Append(pattern, id);
        Append(pattern, 1);
        Append(pattern, GameObject::kStateMarker);
        const size_t marker = FindOnce(saved, pattern) + 8;
        ASSERT_LT(marker, saved.size());
        for (float value : kExtremes) {
            SCOPED_TRACE(std::string(field.vehicle ? "vehicle " : "platoon ") + field.name + " at " +
                         std::to_string(field.offset) + " = " + std::to_string(value));
            std::string damaged = saved;
            Put(damaged, marker + field.offset, value);
            mFolder.Write("damaged.jnl", damaged);
            CapturedLog log;
            BundledBattle loaded(mPath, mFolder.Win(), mFolder.Win("damaged.jnl"));
            if (field.outcome(value) == Outcome::kRefused) {
                EXPECT_FALSE(loaded.mLoaded);
                EXPECT_EQ(log.Count("Saved state: object " + std::to_string(id) + "'s " + field.name), 1)
                    << log.Joined();
                continue;
            }
            ASSERT_TRUE(loaded.mLoaded) << log.Joined();
            const GameObject* object = loaded.mWorld.Objects().FindObject(id);
            ASSERT_NE(object, nullptr);
            EXPECT_LE(std::fabs(object->mHeading), kTwoPi);
            ExpectPlaysOn(loaded);
        }
    }
}

} // namespace
