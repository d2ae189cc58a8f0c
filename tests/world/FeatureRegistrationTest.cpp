// Swamps, bridges and roads hand themselves to the terrain's path finder.
// However such an object goes, the terrain must not keep it: each case ends
// one feature and then asks the terrain about the place it stood (the
// sanitizer build aborts on a read of the freed object).
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "core/FastSqrt.h"
#include "game/GameTestWorld.h"
#include "terrain/ContainmentInfo.h"
#include "terrain/PathFixtures.h"
#include "terrain/Terrain.h"
#include "world/Bridge.h"
#include "world/Road.h"
#include "world/Swamp.h"

namespace {

enum class Feature
{
    kSwamp,
    kBridge,
    kRoad,
};

enum class Ending
{
    // Its lifetime runs out during the object manager's update.
    kLifetimeEnds,
    // The arbiter removes it (what a destroy message does to a local object).
    kDeleted,
    // The mission is unloaded: the objects go first, the terrain after.
    kUnloadedTerrainLast,
    // The terrain goes first, the objects after.
    kUnloadedTerrainFirst,
    // A new terrain is read while the objects stay, then the objects go.
    kTerrainReplaced,
};

const char* Name(Feature feature)
{
    switch (feature) {
    case Feature::kSwamp: return "Swamp";
    case Feature::kBridge: return "Bridge";
    case Feature::kRoad: return "Road";
    }
    return "";
}

const char* Name(Ending ending)
{
    switch (ending) {
    case Ending::kLifetimeEnds: return "LifetimeEnds";
    case Ending::kDeleted: return "Deleted";
    case Ending::kUnloadedTerrainLast: return "UnloadedTerrainLast";
    case Ending::kUnloadedTerrainFirst: return "UnloadedTerrainFirst";
    case Ending::kTerrainReplaced: return "TerrainReplaced";
    }
    return "";
}

// Land south of y = 900 and north of y = 1100 with a river between, over
// x 0 .. 3000: a swamp and a road on the north bank, a bridge over the
// river.
const Vector3 kInSwamp(1700.0f, 1700.0f, 0.0f);
const Vector3 kOnDeck(1000.0f, 1000.0f, 0.0f);
const Vector3 kOnRoad(1000.0f, 2502.0f, 0.0f);
constexpr float kRoadY = 2500.0f;

// What the terrain says about the feature's place.
struct Answers
{
    int32_t mSurfaceKind;
    bool mBridge;
    float mHeight;
    // The ground path across the river (bridge) or beside the road.
    bool mPathFound;
    int32_t mPathPoints;
};

class GoneFeatureTest : public ::testing::TestWithParam<std::tuple<Feature, Ending>>
{
protected:
    void SetUp() override
    {
        InitSqrtTables();
        pathtest::AddArea(mLand, pathtest::Box(0.0f, 0.0f, 3000.0f, 900.0f), true);
        pathtest::AddArea(mLand, pathtest::Box(0.0f, 1100.0f, 3000.0f, 3000.0f), true);
        ASSERT_TRUE(mLand.ComputeLegal());
        mWorld.mApp.mTerrain = MakeTerrain();
    }

    Terrain* MakeTerrain()
    {
        auto* terrain = new Terrain;
        terrain->mPathFinder.SetRecords(nullptr, &mLand);
        terrain->mPathFinder.SetMapSize(3000.0f, 3000.0f);
        return terrain;
    }

    Terrain& Ground() { return *mWorld.mApp.mTerrain; }

    // The feature, registered with the object manager under a local id and
    // bound as a mission load binds it.
    GameObject& Make(Feature feature)
    {
        GameObject* object = nullptr;
        switch (feature) {
        case Feature::kSwamp: {
            auto* swamp = new Swamp;
            swamp->mArea = pathtest::Box(1500.0f, 1500.0f, 1900.0f, 1900.0f);
            object = swamp;
            break;
        }
        case Feature::kBridge: {
            auto* bridge = new Bridge;
            bridge->mPosition = Vector3(1000.0f, 1000.0f, 20.0f);
            bridge->mAtRest = true;
            object = bridge;
            break;
        }
        case Feature::kRoad: {
            auto* road = new R_Road;
            road->mPosition = Vector3(200.0f, kRoadY, 0.0f);
            road->mPolyline = pathtest::Open({{200.0f, kRoadY}, {1800.0f, kRoadY}});
            road->mFilePoints = {Vector2(1800.0f, kRoadY)};
            object = road;
            break;
        }
        }
        object->mId = mWorld.Objects().NextObjectId(true);
        mWorld.Objects().RegisterObject(object);
        object->BindResources(nullptr);
        // Battle start: the bridges find their ends and register.
        Ground().PreparePathfinding();
        return *object;
    }

    Answers Ask(Feature feature)
    {
        const Vector3 at = feature == Feature::kSwamp ? kInSwamp : feature == Feature::kBridge ? kOnDeck : kOnRoad;
        Answers answers{};
        answers.mSurfaceKind = Ground().GetSurfaceKind(at);
        answers.mBridge = Ground().FindBridgeAt(at) != nullptr;
        answers.mHeight = Ground().GetHeight(at);
        Vector3 normal;
        Ground().GetSurfaceNormal(at, normal);
        Polygon path;
        if (feature == Feature::kRoad)
            answers.mPathFound = Ground().FindPath({300.0f, 2470.0f}, {1700.0f, 2470.0f}, path, false, 1);
        else
            answers.mPathFound = Ground().FindPath({1000.0f, 500.0f}, {1000.0f, 1500.0f}, path, false, 1);
        answers.mPathPoints = path.mPoints.mCount;
        return answers;
    }

    // Declared first: the terrains keep a pointer to it.
    ContainmentInfo mLand;
    gametest::World mWorld;
};

TEST_P(GoneFeatureTest, TheTerrainForgetsIt)
{
    const auto [feature, ending] = GetParam();
    GameObject& object = Make(feature);
    const uint32_t id = object.mId;

    // Registered: the terrain answers with the feature.
    const Answers held = Ask(feature);
    switch (feature) {
    case Feature::kSwamp: EXPECT_EQ(held.mSurfaceKind, PathFinder::kSurfaceSlow); break;
    case Feature::kBridge:
        EXPECT_EQ(held.mSurfaceKind, PathFinder::kSurfaceSlow);
        EXPECT_TRUE(held.mBridge);
        EXPECT_TRUE(held.mPathFound) << "over the bridge";
        break;
    case Feature::kRoad:
        EXPECT_EQ(held.mSurfaceKind, PathFinder::kSurfaceRoad);
        EXPECT_GT(held.mPathPoints, 2) << "along the road";
        break;
    }

    switch (ending) {
    case Ending::kLifetimeEnds:
        object.mLifetime = 1.0f;
        mWorld.Objects().Update(0.5f);
        ASSERT_EQ(mWorld.Objects().FindObject(id), &object);
        mWorld.Objects().Update(0.75f);
        ASSERT_EQ(mWorld.Objects().FindObject(id), nullptr);
        break;
    case Ending::kDeleted:
        mWorld.Arb().RemoveObject(&object);
        mWorld.Objects().Update(0.0f);
        ASSERT_EQ(mWorld.Objects().FindObject(id), nullptr);
        break;
    case Ending::kUnloadedTerrainLast:
        delete mWorld.mApp.mObjectManager;
        mWorld.mApp.mObjectManager = nullptr;
        break;
    case Ending::kUnloadedTerrainFirst:
        delete mWorld.mApp.mTerrain;
        mWorld.mApp.mTerrain = nullptr;
        delete mWorld.mApp.mObjectManager;
        mWorld.mApp.mObjectManager = nullptr;
        return;
    case Ending::kTerrainReplaced: {
        Terrain* old = mWorld.mApp.mTerrain;
        mWorld.mApp.mTerrain = MakeTerrain();
        delete old;
        delete mWorld.mApp.mObjectManager;
        mWorld.mApp.mObjectManager = nullptr;
        break;
    }
    }

    // Gone: bare ground, no bridge, no road.
    const Answers gone = Ask(feature);
    EXPECT_EQ(gone.mSurfaceKind, PathFinder::kSurfaceGround);
    EXPECT_FALSE(gone.mBridge);
    EXPECT_EQ(gone.mHeight, Ground().GetTerrainHeight(feature == Feature::kSwamp    ? kInSwamp
                                                      : feature == Feature::kBridge ? kOnDeck
                                                                                    : kOnRoad));
    if (feature == Feature::kBridge) {
        EXPECT_FALSE(gone.mPathFound) << "no way over the river";
    }
    if (feature == Feature::kRoad) {
        EXPECT_EQ(gone.mPathPoints, 2) << "straight, as without roads";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryEnding, GoneFeatureTest,
                         ::testing::Combine(::testing::Values(Feature::kSwamp, Feature::kBridge, Feature::kRoad),
                                            ::testing::Values(Ending::kLifetimeEnds, Ending::kDeleted,
                                                              Ending::kUnloadedTerrainLast,
                                                              Ending::kUnloadedTerrainFirst,
                                                              Ending::kTerrainReplaced)),
                         [](const ::testing::TestParamInfo<std::tuple<Feature, Ending>>& info) {
                             return std::string(Name(std::get<0>(info.param))) + Name(std::get<1>(info.param));
                         });

} // namespace
