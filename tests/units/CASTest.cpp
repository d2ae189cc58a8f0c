#include "units/CAS.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/LogCapture.h"
#include "fixtures/QuadrantWriter.h"
#include "fixtures/SupportRecords.h"
#include "fixtures/TempFolder.h"
#include "orders/VehicleOrderController.h"
#include "terrain/TerrainAtlas.h"
#include "units/SupportTestWorld.h"
#include "world/ObjectClassRegistry.h"

namespace {

using physicaltest::FakeActor;
using supporttest::Log;

// The world with a 4 x 4 quadrant map (4096 units square), an aircraft
// template "Jet" (fixed-wing, speed limit 200) and a bomb template.
struct StrikeWorld : supporttest::World
{
    StrikeWorld()
    {
        fixtures::QuadrantWriter(4, 4).Write(folder.Path() / "map.tgf");
        mTerrain.mAtlas = std::make_unique<TerrainAtlas>();
        EXPECT_EQ(mTerrain.mAtlas->Open(folder.Win("map.tgf").c_str(), nullptr, 0), 0);
        auto* jet = new FakeActor(kFlagFixedWing);
        jet->mTemplateName = "Jet";
        jet->mSpeedLimit = 200.0f;
        Objects().AddTemplate(jet);
        AddMunitionTemplate("Bomb");
        cas = &Add<CAS>(Vector3(100.0f, 3000.0f, 0.0f));
        cas->mForce = 1;
        cas->mUsesLeft = 2;
        std::snprintf(cas->mAircraftTemplateUS, sizeof cas->mAircraftTemplateUS, "Jet");
    }
    ~StrikeWorld()
    {
        delete mApp.mObjectManager;
        mApp.mObjectManager = nullptr;
        mTerrain.mAtlas.reset();
    }

    int Request(const Vector3& point)
    {
        MessageArg at(point);
        return cas->HandleMessage(kMsgRequestCAS, &at, nullptr);
    }

    FakeActor* Aircraft() { return dynamic_cast<FakeActor*>(cas->mAircraft); }

    // Bomb messages logged so far (two per bomb: 3 then 22).
    size_t Bombs() const { return Log().size() / 2; }

    TempFolder folder;
    CAS* cas;
};

TEST(CASTest, EntryEdgeIsTheNearestWithTiesToTheEarlier)
{
    struct Case
    {
        Vector3 position;
        Vector3 entry;
    };
    const Case cases[] = {
        {{100.0f, 3000.0f, 0.0f}, {0.0f, 3000.0f, 0.0f}},
        {{2048.0f, 2048.0f, 0.0f}, {2048.0f, 0.0f, 0.0f}},
        {{4000.0f, 2000.0f, 0.0f}, {4096.0f, 2000.0f, 0.0f}},
        {{1000.0f, 4000.0f, 0.0f}, {1000.0f, 4096.0f, 0.0f}},
        {{100.0f, 100.0f, 0.0f}, {100.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        const Vector3 entry = CAS::ChooseEntryEdge(c.position, 4096.0f, 4096.0f);
        EXPECT_EQ(entry.x, c.entry.x) << c.position.x << "," << c.position.y;
        EXPECT_EQ(entry.y, c.entry.y) << c.position.x << "," << c.position.y;
        EXPECT_EQ(entry.z, 0.0f);
    }
}

TEST(CASTest, ExitPointIsTheNearestEdgeAhead)
{
    const Vector3 strike(2000.0f, 3000.0f, 0.0f);
    // Flying east past the point: the north edge is nearest and ahead.
    Vector3 exit = CAS::ChooseExitPoint(strike, Vector3(1980.0f, 3000.0f, 150.0f), Vector3(100.0f, 0.0f, 0.0f),
                                        4096.0f, 4096.0f);
    EXPECT_EQ(exit.x, 2000.0f);
    EXPECT_EQ(exit.y, 4096.0f);
    // Near (3000, 3000) the north and east edges are equally near: the
    // earlier (north) wins unless it lies behind.
    const Vector3 corner(3000.0f, 3000.0f, 0.0f);
    const Vector3 past(3010.0f, 3000.0f, 150.0f);
    exit = CAS::ChooseExitPoint(corner, past, Vector3(0.0f, 0.0f, 0.0f), 4096.0f, 4096.0f);
    EXPECT_EQ(exit.x, 3000.0f);
    EXPECT_EQ(exit.y, 4096.0f);
    exit = CAS::ChooseExitPoint(corner, past, Vector3(100.0f, 0.0f, 0.0f), 4096.0f, 4096.0f);
    EXPECT_EQ(exit.x, 4096.0f);
    EXPECT_EQ(exit.y, 3000.0f);
}

TEST(CASTest, ReleaseMeasureOfTheWorkedExample)
{
    // 147 above the point at 100 horizontally: t^2 = 10, Q = 100000 - d^2.
    const Vector3 strike(2000.0f, 3000.0f, 3.0f);
    const Vector3 velocity(100.0f, 0.0f, 0.0f);
    EXPECT_NEAR(CAS::ReleaseMeasure(Vector3(2000.0f, 3000.0f, 150.0f), velocity, strike), 100000.0f, 1.0f);
    EXPECT_NEAR(CAS::ReleaseMeasure(Vector3(1500.0f, 3000.0f, 150.0f), velocity, strike), -150000.0f, 1.0f);
}

TEST(CASTest, RequestLaunchesTheAircraftAtTheNearestEdge)
{
    StrikeWorld w;
    EXPECT_EQ(w.Request(Vector3(2000.0f, 3000.0f, 0.0f)), 1);
    FakeActor* jet = w.Aircraft();
    ASSERT_NE(jet, nullptr);
    EXPECT_FALSE(IsLocalObjectId(jet->mId));
    EXPECT_EQ(jet->mPosition.x, 0.0f);
    EXPECT_EQ(jet->mPosition.y, 3000.0f);
    EXPECT_EQ(jet->mPosition.z, 100.0f);
    EXPECT_EQ(jet->mNumbers, (std::vector<int>{kMsgSetOrientation, kMsgSetWorldVelocity, kMsgCreateWeapons,
                                              kMsgReportPosition}));
    EXPECT_TRUE(w.cas->mBusy);
    EXPECT_EQ(w.cas->mUsesLeft, 1);
    EXPECT_EQ(w.cas->mSteerTimer, 2.0f);
    // The strike-start voice of the local force.
    ASSERT_EQ(w.mSounds->mPlayed.size(), 1u);
    EXPECT_TRUE(std::regex_search(w.mSounds->mPlayed[0].mName, std::regex(R"(va_(asa[1-3]|ga[12])\.wav$)")))
        << w.mSounds->mPlayed[0].mName;

    // Busy: a second request is refused.
    EXPECT_EQ(w.Request(Vector3(1000.0f, 1000.0f, 0.0f)), 0);
    EXPECT_EQ(w.cas->mUsesLeft, 1);
}

TEST(CASTest, RequestsThatMakeNoAircraftCostNothing)
{
    StrikeWorld w;
    w.cas->mForce = 2; // side 2 flies the other template, which is empty
    EXPECT_EQ(w.Request(Vector3(2000.0f, 3000.0f, 0.0f)), 1);
    EXPECT_FALSE(w.cas->mBusy);
    EXPECT_EQ(w.cas->mUsesLeft, 2);
    EXPECT_EQ(w.cas->mStrikePoint.x, 2000.0f);

    // A template that makes no aeroplane: a ground vehicle could never
    // leave the map nor drop a bomb, a helicopter flies no bombing run. What
    // it made is taken away again.
    w.cas->mForce = 1;
    for (const auto& [name, kind] :
         {std::pair{"Truck", kFlagWheeled}, std::pair{"Gunship", kFlagRotaryWing}}) {
        SCOPED_TRACE(name);
        auto* made = new FakeActor(kind);
        made->mTemplateName = name;
        w.Objects().AddTemplate(made);
        std::snprintf(w.cas->mAircraftTemplateUS, sizeof w.cas->mAircraftTemplateUS, "%s", name);
        EXPECT_EQ(w.Request(Vector3(2000.0f, 3000.0f, 0.0f)), 1);
        EXPECT_FALSE(w.cas->mBusy);
        EXPECT_EQ(w.cas->mUsesLeft, 2);
        EXPECT_EQ(w.cas->mAircraft, nullptr);
        for (const GameObject* object : w.Objects().GetAllObjects())
            if (object->mTemplateName == String(name)) {
                EXPECT_FALSE(object->mActive) << "it stays";
            }
    }

    w.cas->mUsesLeft = 0;
    EXPECT_EQ(w.Request(Vector3(2000.0f, 3000.0f, 0.0f)), 0);
    // A request without a point is refused.
    w.cas->mUsesLeft = 1;
    MessageArg number(5);
    EXPECT_EQ(w.cas->HandleMessage(kMsgRequestCAS, &number, nullptr), 0);
    EXPECT_EQ(w.cas->HandleMessage(kMsgRequestCAS, nullptr, nullptr), 0);
}

// The run past the point: bomb pairs from the release window on, every 0.2
// s while closing, one exit turn, and the end at the edge.
TEST(CASTest, StrikeRunDropsPairsTurnsAndEndsAtTheEdge)
{
    StrikeWorld w;
    ASSERT_EQ(w.Request(Vector3(2000.0f, 3000.0f, 3.0f)), 1);
    FakeActor* jet = w.Aircraft();
    ASSERT_NE(jet, nullptr);
    jet->mOrientation = Quat();
    jet->mVelocity = Vector3(100.0f, 0.0f, 0.0f);
    // Without its controller the aircraft gets no course restatements, so
    // every 45 below is a turn.
    delete jet->mController;
    jet->mController = nullptr;
    jet->mNumbers.clear();
    Log().clear();

    std::vector<float> releaseAt;
    for (float x = 1300.0f; x <= 2100.0f; x += 10.0f) {
        jet->mPosition = Vector3(x, 3000.0f, 150.0f);
        const size_t before = w.Bombs();
        w.cas->Update(0.1f);
        if (w.Bombs() > before) {
            EXPECT_EQ(w.Bombs() - before, 2u) << x;
            releaseAt.push_back(x);
        }
    }
    ASSERT_FALSE(releaseAt.empty());
    // The first pair inside sqrt(400000) ~ 632.5, the later ones every 0.2 s
    // (two ticks) while closing.
    EXPECT_EQ(releaseAt.front(), 1370.0f);
    for (size_t i = 1; i < releaseAt.size(); ++i)
        EXPECT_EQ(releaseAt[i] - releaseAt[i - 1], 20.0f);
    EXPECT_LT(releaseAt.back(), 2000.0f);

    // Each bomb: its velocity, then the aircraft as its launcher; the pair
    // left and right of the aircraft, 5 below.
    const auto& log = Log();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0].mNumber, kMsgSetWorldVelocity);
    EXPECT_EQ(log[0].mA1.GetVector3()->x, 100.0f);
    EXPECT_EQ(log[1].mNumber, kMsgSetLauncher);
    EXPECT_EQ(log[1].mA1.GetUnsigned(), jet->mId);
    std::vector<Vector3> drops;
    for (GameObject* object : w.Objects().GetAllObjects())
        if (dynamic_cast<supporttest::RecordingMunition*>(object) != nullptr)
            drops.insert(drops.begin(), object->mPosition);
    ASSERT_GE(drops.size(), 2u);
    EXPECT_EQ(drops[0].x, 1370.0f);
    EXPECT_EQ(drops[0].y, 2990.0f);
    EXPECT_EQ(drops[0].z, 145.0f);
    EXPECT_EQ(drops[1].y, 3010.0f);

    // One exit turn, toward the north edge.
    EXPECT_TRUE(w.cas->mTurnedForExit);
    int turns = 0;
    for (int number : jet->mNumbers)
        turns += number == kMsgReportPosition ? 1 : 0;
    EXPECT_EQ(turns, 1);

    // At x = 4096 the strike ends: 72 with 1, the aircraft deactivated.
    w.mSounds->mPlayed.clear();
    jet->mPosition.x = 4096.0f;
    w.cas->Update(0.1f);
    EXPECT_FALSE(w.cas->mBusy);
    EXPECT_EQ(w.cas->mAircraft, nullptr);
    EXPECT_FALSE(jet->mActive);
    ASSERT_EQ(w.mSounds->mPlayed.size(), 1u);
    EXPECT_TRUE(std::regex_search(w.mSounds->mPlayed[0].mName, std::regex(R"(va_(asd[1-3]|gd[12])\.wav$)")));
}

// Script variable 7 hears of a strike that left the map, with the object's
// id and force.
TEST(CASTest, StrikeEndQueuesTheScriptHandler)
{
    StrikeWorld w;
    w.cas->InitScriptVariables();
    w.cas->SetScriptVariable(7, 3);
    ASSERT_EQ(w.Request(Vector3(2000.0f, 3000.0f, 3.0f)), 1);
    w.Arb().mScriptVM.mPending.clear();
    w.Aircraft()->mPosition = Vector3(0.0f, 3000.0f, 150.0f);
    w.cas->Update(0.1f);
    ASSERT_EQ(w.Arb().mScriptVM.mPending.size(), 1u);
    const ScriptInvocation& invocation = w.Arb().mScriptVM.mPending.front();
    EXPECT_EQ(invocation.mEntry, 3);
    EXPECT_EQ(invocation.mArgumentCount, 2);
    EXPECT_EQ(invocation.mArguments[0], static_cast<int32_t>(w.cas->mId));
    EXPECT_EQ(invocation.mArguments[1], 1);
}

TEST(CASTest, MovingAwayReleasesNothing)
{
    StrikeWorld w;
    ASSERT_EQ(w.Request(Vector3(2000.0f, 3000.0f, 3.0f)), 1);
    FakeActor* jet = w.Aircraft();
    jet->mOrientation = Quat();
    jet->mVelocity = Vector3(-100.0f, 0.0f, 0.0f);
    Log().clear();
    for (float x = 1900.0f; x >= 1300.0f; x -= 10.0f) {
        jet->mPosition = Vector3(x, 3000.0f, 150.0f);
        w.cas->Update(0.1f);
    }
    EXPECT_TRUE(Log().empty());
}

TEST(CASTest, ShotDownEndsWithoutVoiceAndLeavesTheWreck)
{
    StrikeWorld w;
    ASSERT_EQ(w.Request(Vector3(2000.0f, 3000.0f, 3.0f)), 1);
    FakeActor* jet = w.Aircraft();
    jet->mPosition = Vector3(1000.0f, 3000.0f, 150.0f);
    jet->mDamageState = PhysicalObject::kDestroyed;
    w.mSounds->mPlayed.clear();
    w.cas->Update(0.1f);
    EXPECT_FALSE(w.cas->mBusy);
    EXPECT_TRUE(jet->mActive);
    EXPECT_TRUE(w.mSounds->mPlayed.empty());
}

// Message 71 naming no object (or a loaded busy state without its
// aircraft) ends the strike as shot down instead of reaching a null
// aircraft.
TEST(CASTest, BusyWithUnknownAircraftEndsCleanly)
{
    StrikeWorld w;
    MessageArg stray(12345u);
    EXPECT_EQ(w.cas->HandleMessage(kMsgCASAttack, &stray, nullptr), 1);
    EXPECT_TRUE(w.cas->mBusy);
    EXPECT_EQ(w.cas->mUsesLeft, 1);
    w.mSounds->mPlayed.clear();
    w.cas->Update(0.1f);
    EXPECT_FALSE(w.cas->mBusy);
    EXPECT_TRUE(w.mSounds->mPlayed.empty());

    // The same from a loaded state.
    std::ostringstream out;
    w.cas->mBusy = true;
    ASSERT_TRUE(w.cas->SaveState(out));
    CAS& restored = w.Add<CAS>(Vector3(0, 0, 0));
    std::istringstream in(out.str());
    ASSERT_TRUE(restored.LoadState(in));
    EXPECT_TRUE(restored.mBusy);
    restored.Update(0.1f);
    EXPECT_FALSE(restored.mBusy);
}

TEST(CASTest, OnlyWhereTheBattleRuns)
{
    StrikeWorld w;
    ASSERT_EQ(w.Request(Vector3(2000.0f, 3000.0f, 3.0f)), 1);
    w.Aircraft()->mPosition.x = 4096.0f;
    w.Rules().SetSessionMode(kSessionNetworked, false);
    w.cas->Update(0.1f);
    EXPECT_TRUE(w.cas->mBusy);
}

TEST(CASTest, OtherMessagesAreIgnored)
{
    StrikeWorld w;
    MessageArg position(Vector3(5.0f, 5.0f, 5.0f));
    EXPECT_EQ(w.cas->HandleMessage(kMsgSetPosition, &position, nullptr), 0);
    EXPECT_EQ(w.cas->mPosition.x, 100.0f);
    MessageArg inactive(0);
    EXPECT_EQ(w.cas->HandleMessage(kMsgSetActive, &inactive, nullptr), 0);
    EXPECT_TRUE(w.cas->mActive);
    // 73 without an aircraft, or without points, drops nothing.
    EXPECT_EQ(w.cas->HandleMessage(kMsgCASDropBomb, &position, &position), 0);
    EXPECT_TRUE(Log().empty());
}

// ---- stored forms ----

TEST(CASTest, BinaryStateAddsEighteenBytesThenTheStrikeAndRoundTrips)
{
    StrikeWorld w;
    ASSERT_EQ(w.Request(Vector3(2000.0f, 3000.0f, 3.0f)), 1);
    w.cas->mReleaseTimer = 0.5f;
    w.cas->mSteerTimer = 1.5f;
    w.cas->mTurnedForExit = true;
    w.cas->mCostPerLevel = 7;
    std::ostringstream out;
    ASSERT_TRUE(w.cas->SaveState(out));
    GameObject plain;
    std::ostringstream base;
    plain.SaveState(base);
    const std::string bytes = out.str();
    ASSERT_EQ(bytes.size(), base.str().size() + CAS::kStateSize + CAS::kStateFormTwoSize);
    const uint32_t id = w.cas->mAircraft->mId;
    std::string expected("\x01\x00\x00\x00\x00\x00\x00\x3F\x01", 9);
    for (int shift = 0; shift < 32; shift += 8)
        expected.push_back(static_cast<char>((id >> shift) & 0xFF));
    expected += std::string("\x01\x07\x00\x00\x00", 5);
    EXPECT_EQ(bytes.substr(base.str().size(), CAS::kStateSize), expected);

    // The aircraft is found once every object of a journal is registered.
    CAS& restored = w.Add<CAS>(Vector3(0, 0, 0));
    std::istringstream in(bytes);
    ASSERT_TRUE(restored.LoadState(in));
    EXPECT_EQ(restored.mAircraft, nullptr);
    restored.LinkAfterLoad();
    EXPECT_EQ(restored.mUsesLeft, 1);
    EXPECT_EQ(restored.mReleaseTimer, 0.5f);
    EXPECT_EQ(restored.mSteerTimer, 1.5f);
    EXPECT_EQ(restored.mStrikePoint, w.cas->mStrikePoint);
    EXPECT_TRUE(restored.mTurnedForExit);
    EXPECT_TRUE(restored.mBusy);
    EXPECT_EQ(restored.mAircraft, w.cas->mAircraft);
    EXPECT_EQ(restored.mCostPerLevel, 7);

    // Text form.
    std::ostringstream text;
    ASSERT_TRUE(w.cas->DumpState(text));
    CAS& fromText = w.Add<CAS>(Vector3(0, 0, 0));
    std::istringstream textIn(text.str());
    ASSERT_TRUE(fromText.ReadState(textIn));
    EXPECT_EQ(fromText.mUsesLeft, 1);
    EXPECT_EQ(fromText.mAircraft, w.cas->mAircraft);
    EXPECT_TRUE(fromText.mTurnedForExit);
    EXPECT_EQ(fromText.mCostPerLevel, 7);
}

// A loaded strike takes the aircraft its state names only when that is an
// aeroplane of its own force, as a strike makes; anything else is refused
// with a line. The strike then ends at its next update as for a lost
// aircraft, as it does when the id names nothing: the object named is left
// as it was, and the strike's own aeroplane leaves the battle rather than
// fly on with no strike.
TEST(CASTest, ALoadedStrikeTakesOnlyAnAeroplaneOfItsForce)
{
    enum class Named
    {
        kItsAeroplane,
        kAnother,
        kNothing,
    };
    struct Case
    {
        const char* name;
        Named named;
        uint32_t kind; // of another object
        int32_t force;
    };
    const Case cases[] = {
        {"its aeroplane", Named::kItsAeroplane, 0, 1},
        {"a helicopter of its force", Named::kAnother, kFlagRotaryWing, 1},
        {"an aeroplane of another force", Named::kAnother, kFlagFixedWing, 2},
        {"a tank of its force", Named::kAnother, kFlagTracked, 1},
        {"an id that names nothing", Named::kNothing, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StrikeWorld w;
        ASSERT_EQ(w.Request(Vector3(2000.0f, 3000.0f, 3.0f)), 1);
        FakeActor* jet = w.Aircraft();
        ASSERT_NE(jet, nullptr);
        jet->mPosition = Vector3(1000.0f, 3000.0f, 150.0f);
        FakeActor* other = nullptr;
        uint32_t named = jet->mId;
        if (c.named == Named::kAnother) {
            other = &w.Add<FakeActor>(Vector3(1500.0f, 3000.0f, 80.0f), c.kind);
            other->mForce = c.force;
            // Of the strike's template: only its kind or force keeps it
            // out of the sweep of aeroplanes that no strike flies.
            other->mTemplateName = "Jet";
            named = other->mId;
        } else if (c.named == Named::kNothing) {
            named = w.Objects().NextObjectId(false);
        }
        std::ostringstream out;
        ASSERT_TRUE(w.cas->SaveState(out));
        std::string bytes = out.str();
        const size_t at = GameObject::kStateSize + 9;
        for (size_t i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(named >> (8 * i));
        const bool linked = c.named == Named::kItsAeroplane;
        {
            // The text form, its aircraft on the fourth line after the
            // object's eleven, takes the same aircraft only.
            std::ostringstream text;
            ASSERT_TRUE(w.cas->DumpState(text));
            std::vector<std::string> lines;
            std::istringstream split(text.str());
            for (std::string line; std::getline(split, line);)
                lines.push_back(line);
            ASSERT_EQ(lines.size(), 17u);
            lines[14] = std::to_string(named);
            std::string patched;
            for (const std::string& line : lines)
                patched += line + "\n";
            CAS& fromText = w.Add<CAS>(Vector3(0.0f, 0.0f, 0.0f));
            std::istringstream textIn(patched);
            ASSERT_TRUE(fromText.ReadState(textIn));
            EXPECT_EQ(fromText.mAircraft, linked ? jet : nullptr);
        }
        jet->mNumbers.clear();

        CapturedLog log;
        std::istringstream in(bytes);
        ASSERT_TRUE(w.cas->LoadState(in));
        w.cas->LinkAfterLoad();
        EXPECT_EQ(w.cas->mAircraft, linked ? jet : nullptr);
        EXPECT_EQ(log.Count("is not an aeroplane of its force"), c.named == Named::kAnother ? 1 : 0)
            << log.Joined();
        EXPECT_EQ(jet->mActive, linked);
        if (other != nullptr) {
            EXPECT_TRUE(other->mActive);
            EXPECT_TRUE(other->mNumbers.empty());
        }
        w.cas->Update(0.1f);
        EXPECT_EQ(w.cas->mBusy, linked);
        if (other != nullptr) {
            EXPECT_TRUE(other->mActive);
            EXPECT_TRUE(other->mNumbers.empty());
        }
    }
}

TEST(CASTest, NoAircraftIsStoredAsAllOnes)
{
    CAS idle;
    std::ostringstream out;
    ASSERT_TRUE(idle.DumpState(out));
    EXPECT_NE(out.str().find("\n4294967295\n"), std::string::npos);
}

TEST(CASTest, ShortBinaryStateFailsAndChangesNothing)
{
    StrikeWorld w;
    w.cas->mCostPerLevel = 9;
    std::ostringstream out;
    ASSERT_TRUE(w.cas->SaveState(out));
    const std::string bytes = out.str();
    for (size_t cut = 1; cut <= CAS::kStateSize + CAS::kStateFormTwoSize; ++cut) {
        CAS restored;
        restored.mUsesLeft = 5;
        std::istringstream in(bytes.substr(0, bytes.size() - cut));
        EXPECT_FALSE(restored.LoadState(in)) << cut;
        EXPECT_EQ(restored.mUsesLeft, 5) << cut;
        EXPECT_EQ(restored.mCostPerLevel, 0) << cut;
    }
}

TEST(CASTest, TemplateRecordBoundsNamesAndFailsShort)
{
    fixtures::MissionWriter writer;
    const std::string longName(32, 'A');
    fixtures::WriteCASData(writer, fixtures::GameObjectRecord{}, {longName, "J-8", 3, 250});
    std::vector<uint8_t> bytes = writer.Data();
    ASSERT_EQ(bytes.size(), 72u + CAS::kTemplateSize);
    FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    std::unique_ptr<GameObject> object(CreateObjectByClassName("CAS"));
    auto* cas = dynamic_cast<CAS*>(object.get());
    ASSERT_NE(cas, nullptr);
    EXPECT_EQ(cas->mFlags & kFlagCAS, kFlagCAS);
    EXPECT_TRUE(cas->ReadTemplate(file));
    std::fclose(file);
    EXPECT_EQ(std::string(cas->mAircraftTemplateUS), longName);
    EXPECT_EQ(std::string(cas->mAircraftTemplateChina), "J-8");
    EXPECT_EQ(cas->mUsesLeft, 3);
    EXPECT_EQ(cas->mCostPerLevel, 250);

    for (size_t keep : {size_t{72 + 10}, size_t{72 + 66}, bytes.size() - 1}) {
        FILE* shortFile = fmemopen(bytes.data(), keep, "rb");
        CAS cut;
        EXPECT_FALSE(cut.ReadTemplate(shortFile)) << keep;
        std::fclose(shortFile);
    }
}

TEST(CASTest, CloneCopiesEveryField)
{
    CAS original;
    std::snprintf(original.mAircraftTemplateUS, sizeof original.mAircraftTemplateUS, "F-15");
    original.mUsesLeft = 4;
    original.mCostPerLevel = 30;
    original.mReleaseTimer = 0.25f;
    std::unique_ptr<GameObject> copy(original.Clone());
    auto* clone = dynamic_cast<CAS*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->mAircraftTemplateUS, "F-15");
    EXPECT_EQ(clone->mUsesLeft, 4);
    EXPECT_EQ(clone->mCostPerLevel, 30);
    EXPECT_EQ(clone->mReleaseTimer, 0.25f);
}

} // namespace
