#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/renderer/KitModel.h"
#include "core/FastSqrt.h"
#include "fixtures/LogCapture.h"
#include "fixtures/QuadrantWriter.h"
#include "fixtures/ScenarioFeatureRecords.h"
#include "fixtures/TempFolder.h"
#include "game/GameMessages.h"
#include "terrain/ContainmentInfo.h"
#include "terrain/PathFixtures.h"
#include "world/Bridge.h"
#include "world/CollisionBands.h"
#include "world/ObjectClassRegistry.h"
#include "world/PhysicalTestWorld.h"
#include "world/RecordFile.h"

namespace {

using physicaltest::PhysicalWorld;

// An object on or near a deck that records the messages it gets.
class Load : public PhysicalObject
{
public:
    explicit Load(uint32_t flags = 0) { mFlags |= flags; }
    GameObject* Clone() const override { return new Load(*this); }
    int HandleMessage(int number, MessageArg* a1, MessageArg*) override
    {
        mReceived.push_back({number, a1 != nullptr ? a1->GetInt() : 0});
        return 1;
    }
    struct Call
    {
        int mNumber;
        int32_t mValue;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> mReceived;
};

// Land north of y = 1100 and south of y = 900 with the river between, over
// x 0 .. 3000.
class BridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitSqrtTables();
        pathtest::AddArea(mLand, pathtest::Box(0.0f, 0.0f, 3000.0f, 900.0f), true);
        pathtest::AddArea(mLand, pathtest::Box(0.0f, 1100.0f, 3000.0f, 3000.0f), true);
        ASSERT_TRUE(mLand.ComputeLegal());
        mWorld.mTerrain.mPathFinder.SetRecords(nullptr, &mLand);
    }

    // A placed bridge at (1000, 1000) across the river (heading 0: its own
    // y axis runs north).
    Bridge& Placed(int32_t force = 0)
    {
        Bridge& bridge = mWorld.Add<Bridge>(Vector3(1000.0f, 1000.0f, 20.0f));
        bridge.mForce = force;
        return bridge;
    }

    ContainmentInfo mLand;
    PhysicalWorld mWorld;
};

TEST_F(BridgeTest, PlacedBridgeReachesTwentyFiveBeyondLand)
{
    Bridge& bridge = Placed();
    bridge.ComputeExtent();
    // Land is met 100 steps each way; the deck goes 10 further and the ends
    // 15 beyond the deck.
    EXPECT_NEAR(bridge.mEndA.y, 900.0f - 25.0f, 1.01f);
    EXPECT_NEAR(bridge.mEndB.y, 1100.0f + 25.0f, 1.01f);
    EXPECT_FLOAT_EQ(bridge.mEndA.x, 1000.0f);
    EXPECT_EQ(bridge.mAreaA, 0);
    EXPECT_EQ(bridge.mAreaB, 1);
    EXPECT_NEAR(bridge.mBoxMin.x, -10.0f, 1e-4f);
    EXPECT_NEAR(bridge.mBoxMax.x, 10.0f, 1e-4f);
    EXPECT_EQ(mWorld.mTerrain.mPathFinder.FindBridgeAt(Vector2(1005.0f, 1000.0f)), &bridge);
    EXPECT_FLOAT_EQ(bridge.mCentre.y, 0.5f * (bridge.mEndA.y + bridge.mEndB.y));
}

TEST_F(BridgeTest, BridgeWithoutLandIsNotRegistered)
{
    // 200 units of water each way: 125 steps find no land.
    Bridge& bridge = mWorld.Add<Bridge>(Vector3(1000.0f, 1000.0f, 0.0f));
    ContainmentInfo far;
    pathtest::AddArea(far, pathtest::Box(0.0f, 0.0f, 3000.0f, 700.0f), true);
    pathtest::AddArea(far, pathtest::Box(0.0f, 1300.0f, 3000.0f, 3000.0f), true);
    ASSERT_TRUE(far.ComputeLegal());
    mWorld.mTerrain.mPathFinder.SetRecords(nullptr, &far);
    bridge.ComputeExtent();
    EXPECT_EQ(bridge.mAreaA, -1);
    EXPECT_EQ(bridge.mAreaB, -1);
    EXPECT_EQ(mWorld.mTerrain.mPathFinder.FindBridgeAt(Vector2(1000.0f, 1000.0f)), nullptr);
}

TEST_F(BridgeTest, OpenFlagsFollowTheForce)
{
    struct Case
    {
        int32_t force;
        uint8_t expected[4];
    };
    const Case cases[] = {{2, {0, 1, 0, 0}}, {0, {1, 1, 1, 1}}, {4, {0, 0, 0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.force);
        Bridge& bridge = Placed(c.force);
        bridge.ComputeExtent();
        for (int f = 0; f < 4; ++f)
            EXPECT_EQ(bridge.mOpenToForce[f], c.expected[f]) << f;
    }
    // Flags already set stay set.
    Bridge& bridge = Placed(3);
    bridge.mOpenToForce[0] = 1;
    bridge.ComputeExtent();
    EXPECT_TRUE(bridge.IsOpenToForce(1));
    EXPECT_TRUE(bridge.IsOpenToForce(3));
    EXPECT_FALSE(bridge.IsOpenToForce(2));
}

TEST_F(BridgeTest, DeckTestNeedsTheRotatedRectangle)
{
    Bridge& bridge = Placed();
    bridge.mHeading = 0.5f;
    bridge.mOrientation.SetAxisAngle(Vector3(0.0f, 0.0f, 1.0f), 0.5f);
    bridge.ComputeExtent();
    const Vector2 axis(-std::sin(0.5f), std::cos(0.5f));
    const Vector2 across(std::cos(0.5f), std::sin(0.5f));
    const Vector2 centre(1000.0f, 1000.0f);
    EXPECT_TRUE(bridge.IsOnDeck(centre.x, centre.y));
    const Vector2 along = centre + 60.0f * axis + 5.0f * across;
    EXPECT_TRUE(bridge.IsOnDeck(along.x, along.y));
    // Within the bounding circle of the ends, but 30 units to the side.
    const Vector2 side = bridge.mCentre + 30.0f * across;
    const Vector2 d = side - bridge.mCentre;
    ASSERT_LE(d.x * d.x + d.y * d.y, bridge.mRadiusSquared);
    EXPECT_FALSE(bridge.IsOnDeck(side.x, side.y));
}

TEST_F(BridgeTest, KeepOnDeckMovesBackOntoTheNearestEdge)
{
    Bridge& bridge = Placed();
    bridge.ComputeExtent();
    struct Case
    {
        const char* name;
        Vector3 in;
        float x;
        float y;
    };
    const Case cases[] = {
        {"off the east side", {1013.0f, 1000.0f, 0.0f}, 1009.0f, 1000.0f},
        {"off the west side", {985.0f, 990.0f, 0.0f}, 991.0f, 990.0f},
        {"off the east side near a corner", {1012.0f, bridge.mPosition.y + bridge.mBoxMax.y - 0.2f, 0.0f}, 1009.0f,
         0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3 p = c.in;
        bridge.KeepOnDeck(p);
        EXPECT_NEAR(p.x, c.x, 1e-3f);
        if (c.y != 0.0f)
            EXPECT_NEAR(p.y, c.y, 1e-3f);
        else
            EXPECT_LE(p.y, bridge.mPosition.y + bridge.mBoxMax.y - 0.99f);
        EXPECT_FLOAT_EQ(p.z, 20.0f);
        EXPECT_TRUE(bridge.IsOnDeck(p.x, p.y));
    }
    // A deck tilted about its axis: the height follows the plane.
    bridge.mOrientation.SetAxisAngle(Vector3(0.0f, 1.0f, 0.0f), 0.2f);
    Vector3 tilted(1013.0f, 1000.0f, 0.0f);
    bridge.KeepOnDeck(tilted);
    EXPECT_NEAR(tilted.z, 20.0f - 9.0f * std::tan(0.2f), 1e-3f);
    // A deck standing on its side has no plane to follow: the bridge's z.
    bridge.mOrientation.SetAxisAngle(Vector3(0.0f, 1.0f, 0.0f), 1.5707964f);
    Vector3 upright(1013.0f, 1000.0f, 0.0f);
    bridge.KeepOnDeck(upright);
    EXPECT_TRUE(std::isfinite(upright.z));
    EXPECT_FLOAT_EQ(upright.z, 20.0f);
}

TEST_F(BridgeTest, LaidDeckStepsTenEveryFifthOfASecond)
{
    Bridge& bridge = Placed();
    bridge.mIsLaid = true;
    bridge.mGameName = "MTU72Bridge";
    MessageArg length(300);
    bridge.HandleMessage(kMsgBridgeExtent, &length, nullptr);
    EXPECT_EQ(bridge.mDeckLength, 0.0f);
    EXPECT_FALSE(bridge.mIsRetracting);
    bridge.Move(0.1f);
    EXPECT_EQ(bridge.mDeckLength, 0.0f);
    bridge.Move(0.15f);
    EXPECT_EQ(bridge.mDeckLength, 10.0f);
    for (int i = 0; i < 40; ++i)
        bridge.Move(0.25f);
    EXPECT_EQ(bridge.mDeckLength, 300.0f);

    // Retracting from 25 stops at 0, not below.
    MessageArg zero(0);
    bridge.HandleMessage(kMsgBridgeExtent, &zero, nullptr);
    EXPECT_TRUE(bridge.mIsRetracting);
    EXPECT_EQ(bridge.mDeckLength, 0.0f);
    bridge.mDeckLength = 25.0f;
    for (int i = 0; i < 5; ++i)
        bridge.Move(0.25f);
    EXPECT_EQ(bridge.mDeckLength, 0.0f);

    // Other bridges never step.
    Bridge& other = Placed();
    other.mGameName = "Bridge";
    other.HandleMessage(kMsgBridgeExtent, &length, nullptr);
    for (int i = 0; i < 10; ++i)
        other.Move(0.25f);
    EXPECT_EQ(other.mDeckLength, 0.0f);
}

TEST_F(BridgeTest, DestroyedBridgeDestroysGroundObjectsOnItsDeck)
{
    Bridge& bridge = Placed();
    bridge.ComputeExtent();
    bridge.mBoundingRadius = 150.0f;
    Load& truck = mWorld.Add<Load>(Vector3(1002.0f, 1050.0f, 20.0f));
    Load& helicopter = mWorld.Add<Load>(Vector3(998.0f, 980.0f, 60.0f), kFlagRotaryWing);
    Load& bank = mWorld.Add<Load>(Vector3(1040.0f, 1000.0f, 0.0f));
    for (PhysicalObject* object : {static_cast<PhysicalObject*>(&truck), static_cast<PhysicalObject*>(&helicopter),
                                   static_cast<PhysicalObject*>(&bank), static_cast<PhysicalObject*>(&bridge)})
        object->mMotionFlags |= kMotionCollider;
    mWorld.Objects().mCollisionBands->Fill(mWorld.Objects().GetAllObjects());

    bridge.SetDamageState(PhysicalObject::kDestroyed);
    bridge.DestroyDeckLoad();
    const std::vector<Load::Call> expected = {{kMsgDamage, Bridge::kDeckLoadDamage},
                                              {kMsgHit, static_cast<int32_t>(bridge.mId)}};
    EXPECT_EQ(truck.mReceived, expected);
    EXPECT_TRUE(helicopter.mReceived.empty());
    EXPECT_TRUE(bank.mReceived.empty());
}

TEST_F(BridgeTest, StateRoundTripKeepsThePathCacheInKeyOrder)
{
    Bridge& bridge = Placed(2);
    bridge.ComputeExtent();
    bridge.mIsLaid = true;
    bridge.mDeckLength = 40.0f;
    bridge.mTargetLength = 0.0f;
    bridge.StorePath(9, pathtest::Open({{1.0f, 2.0f}, {3.0f, 4.0f}}));
    bridge.StorePath(3, pathtest::Open({{5.0f, 6.0f}}));
    bridge.StorePath(3, pathtest::Open({{7.0f, 8.0f}}));

    std::ostringstream binary;
    ASSERT_TRUE(bridge.SaveState(binary));
    std::ostringstream text;
    ASSERT_TRUE(bridge.DumpState(text));

    auto check = [&](Bridge& copy) {
        EXPECT_EQ(copy.mEndA, bridge.mEndA);
        EXPECT_EQ(copy.mEndB, bridge.mEndB);
        EXPECT_EQ(copy.mAreaB, 1);
        EXPECT_TRUE(copy.IsOpenToForce(2));
        EXPECT_FALSE(copy.IsOpenToForce(1));
        EXPECT_TRUE(copy.mIsLaid);
        EXPECT_EQ(copy.mDeckLength, 40.0f);
        EXPECT_TRUE(copy.mIsRetracting);
        ASSERT_EQ(copy.mPathCache.Count(), 2);
        ASSERT_NE(copy.FindStoredPath(3), nullptr);
        EXPECT_EQ(copy.FindStoredPath(3)->mPoints.mData[0], Vector2(5.0f, 6.0f));
        EXPECT_EQ(copy.FindStoredPath(9)->mPoints.mCount, 2);
    };
    Bridge fromBinary;
    std::istringstream binaryIn(binary.str());
    ASSERT_TRUE(fromBinary.LoadState(binaryIn));
    check(fromBinary);
    Bridge fromText;
    std::istringstream textIn(text.str());
    ASSERT_TRUE(fromText.ReadState(textIn));
    check(fromText);

    // The first key stored after the PhysicalObject part, the count and the
    // fixed fields is the smaller one.
    Bridge plain;
    std::ostringstream base;
    ASSERT_TRUE(plain.PhysicalObject::SaveState(base));
    const size_t keyAt = base.str().size() + 4 + 4 + 16 + 8 + 1 + 4;
    const std::string bytes = binary.str();
    ASSERT_GT(bytes.size(), keyAt + 4);
    EXPECT_EQ(static_cast<uint8_t>(bytes[keyAt]), 3);

    // A count the bytes left cannot hold fails at once.
    std::string huge = bytes;
    const size_t countAt = keyAt - 4;
    huge[countAt] = '\xff';
    huge[countAt + 1] = '\xff';
    huge[countAt + 2] = '\xff';
    huge[countAt + 3] = '\x0f';
    Bridge bad;
    std::istringstream hugeIn(huge);
    CapturedLog log;
    EXPECT_FALSE(bad.LoadState(hugeIn));
    EXPECT_EQ(bad.mPathCache.Count(), 0);
}

TEST_F(BridgeTest, CloneAndTemplate)
{
    Bridge& bridge = Placed(1);
    bridge.ComputeExtent();
    bridge.StorePath(1, pathtest::Open({{1.0f, 2.0f}}));
    std::unique_ptr<GameObject> made(bridge.Clone());
    auto* copy = dynamic_cast<Bridge*>(made.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mEndB, bridge.mEndB);
    EXPECT_TRUE(copy->IsOpenToForce(1));
    EXPECT_EQ(copy->mPathCache.Count(), 0);

    fixtures::MissionWriter w;
    fixtures::BridgeRecord record;
    record.laid = 1;
    fixtures::WriteBridgeData(w, record);
    std::unique_ptr<GameObject> created(CreateObjectByClassName("Bridge"));
    ASSERT_NE(created, nullptr);
    EXPECT_NE(created->mFlags & kFlagBridge, 0u);
    EXPECT_TRUE(created->ReadTemplate(recordfile::Open(w.Data()).get()));
    EXPECT_TRUE(static_cast<Bridge*>(created.get())->mIsLaid);
    Bridge cut;
    EXPECT_FALSE(cut.ReadTemplate(recordfile::Open(w.Data(), w.Data().size() - 1).get()));
}

TEST_F(BridgeTest, LaidBridgeRepeatsItsLeafOutToTheDeck)
{
    physicaltest::BoxKit kit(Vector3(-5.0f, -5.0f, -1.0f), Vector3(5.0f, 5.0f, 1.0f));
    physicaltest::BoxPart leafPart;
    physicaltest::BoxPart endPart;
    auto* leaf = new KitModel(String("Bridge Leaf"));
    auto* end = new KitModel(String("Bridge End"));
    KitModel* body = kit.mKit.FindPart(String("Body"));
    ASSERT_NE(body, nullptr);
    for (uint16_t first = 0; first < 3; ++first) {
        for (uint16_t second = 0; second < 3; ++second) {
            leaf->mParts[first * 3 + second] = &leafPart;
            end->mParts[first * 3 + second] = &endPart;
            leaf->AttachChild(end, first, second);
            body->AttachChild(leaf, first, second);
        }
    }
    struct Case
    {
        const char* name;
        float deckLength;
        int32_t damage;
        size_t leafDraws; // the body's draw includes its leaf once
    };
    const Case cases[] = {
        {"deck of 300: with the body, three copies and the last", 300.0f, 0, 5},
        {"deck too short for a copy", 100.0f, 0, 2},
        {"destroyed: no copies", 300.0f, PhysicalObject::kDestroyed, 2},
        {"absurd deck length stays bounded", 1e30f, 0, Bridge::kMaxLeafCopies + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        leafPart.mDrawPasses.clear();
        endPart.mDrawPasses.clear();
        kit.mPart.mDrawPasses.clear();
        Bridge& bridge = Placed();
        bridge.mIsLaid = true;
        bridge.mModelKit = &kit.mKit;
        bridge.mDeckLength = c.deckLength;
        bridge.mDamageState = c.damage;
        bridge.Draw(VisibleObject::kPassModels);
        EXPECT_EQ(kit.mPart.mDrawPasses.size(), 1u);
        EXPECT_EQ(leafPart.mDrawPasses.size(), c.leafDraws);
        EXPECT_EQ(endPart.mDrawPasses.size(), 1u);
        EXPECT_EQ(leaf->mOffset, Vector3(0.0f, 0.0f, 0.0f));
        bridge.mModelKit = nullptr;
    }
}

// The ground height and normal over a real terrain follow a registered
// bridge's deck, and over a swamp sink below the water.
// A bridge taken up (hidden by message 25) and saved is still gone when
// loaded from either stored form; a standing one still stands.
TEST_F(BridgeTest, ATakenUpBridgeStaysGoneThroughItsStoredState)
{
    for (const int active : {1, 0}) {
        SCOPED_TRACE(active);
        Bridge& bridge = Placed();
        bridge.ComputeExtent();
        MessageArg shown(active);
        bridge.HandleMessage(kMsgSetActive, &shown, nullptr);
        std::ostringstream binary;
        ASSERT_TRUE(bridge.SaveState(binary));
        std::ostringstream text;
        ASSERT_TRUE(bridge.DumpState(text));
        Bridge fromBinary;
        std::istringstream binaryIn(binary.str());
        ASSERT_TRUE(fromBinary.LoadState(binaryIn));
        Bridge fromText;
        std::istringstream textIn(text.str());
        ASSERT_TRUE(fromText.ReadState(textIn));
        EXPECT_EQ(fromBinary.mIsActive, active != 0);
        EXPECT_EQ(fromText.mIsActive, active != 0);
    }
}

TEST_F(BridgeTest, TerrainHeightFollowsTheDeck)
{
    fixtures::QuadrantWriter writer(3, 3);
    writer.SetWorldHeights([](int32_t c, int32_t) { return static_cast<uint8_t>(c); });
    writer.waterLevel = 100.0f;
    writer.tiles.assign(9, {});
    TempFolder folder;
    writer.Write(folder.Path() / "map.tgf");
    Terrain terrain;
    ASSERT_EQ(terrain.Load(folder.Win("map.tgf").c_str(), nullptr, 0, 0), 0);
    terrain.mPathFinder.SetRecords(nullptr, &mLand);
    mWorld.mApp.mTerrain = &terrain;

    Bridge& bridge = Placed();
    const Vector3 onDeck(1004.0f, 1000.0f, 0.0f);
    const float ground = terrain.GetTerrainHeight(onDeck);
    bridge.mPosition.z = ground + 30.0f;
    bridge.ComputeExtent();
    EXPECT_EQ(terrain.FindBridgeAt(onDeck), &bridge);
    EXPECT_NEAR(terrain.GetHeight(onDeck), ground + 30.0f, 1e-3f);
    const Vector3 beside(1030.0f, 1000.0f, 0.0f);
    EXPECT_EQ(terrain.FindBridgeAt(beside), nullptr);
    EXPECT_EQ(terrain.GetHeight(beside), terrain.GetTerrainHeight(beside));
    mWorld.mApp.mTerrain = &mWorld.mTerrain;
}

} // namespace
