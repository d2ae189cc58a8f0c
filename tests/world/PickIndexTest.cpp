#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "core/BoundingBox.h"
#include "core/Quat.h"
#include "core/Vector3.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "fixtures/ManagerScope.h"
#include "game/RulesEngine.h"
#include "world/ObjectManager.h"
#include "world/PhysicalObject.h"
#include "world/PickIndex.h"
#include "world/WorldAccess.h"

namespace {

struct Ray
{
    Vector3 mStart;
    Vector3 mDirection;
    bool mPlayerPick;
    const GameObject* mSkip;
    bool mSkipVehicles;
};

// A manager current in the application object, with a rules engine whose
// local force is 1, and a crowd of physical objects registered in it.
class PickTest : public ::testing::Test
{
protected:
    PickTest()
    {
        mRules.mLocalForce = 1;
        mManagers.Objects(&mManager).Rules(&mRules);
    }

    PhysicalObject& Add(const Vector3& position, const Vector3& half, float scale = 1.0f)
    {
        auto* object = new PhysicalObject;
        object->mId = ++mLastId;
        object->mForce = 1 + static_cast<int>(mLastId % 2);
        object->mPosition = position;
        object->mScale = Vector3(scale, scale, scale);
        object->mBoxMin = -1.0f * half;
        object->mBoxMax = half;
        object->mBox = BoundingBox(object->mBoxMin, object->mBoxMax);
        object->mRadius = scale * std::sqrt(half.Dot(half)) + 0.01f;
        mManager.RegisterObject(object);
        return *object;
    }

    PhysicalObject* Pick(const Ray& ray, float& distance) const
    {
        return mManager.PickObject(ray.mStart, ray.mDirection, distance, ray.mPlayerPick, ray.mSkip,
                                   ray.mSkipVehicles);
    }
    PhysicalObject* Walk(const Ray& ray, float& distance) const
    {
        return mManager.PickObjectLinear(ray.mStart, ray.mDirection, distance, ray.mPlayerPick, ray.mSkip,
                                         ray.mSkipVehicles);
    }

    // Every object the ray hits is among the index's proposals; for a
    // player pick, every such object closer than 1024 to the start.
    void ExpectProposalsCoverEveryHit(const Ray& ray, const std::string& what)
    {
        const float limit = ray.mPlayerPick ? kPlayerPickReach : PickIndex::kNoDistanceLimit;
        const std::vector<PhysicalObject*>* proposed = mManager.mPickIndex.GetCandidates(
            ray.mStart, ray.mDirection, mManager.mPhysicalObjects.mCount, limit);
        if (proposed == nullptr)
            return; // the walk answers
        const std::set<const PhysicalObject*> candidates(proposed->begin(), proposed->end());
        for (const PhysicalObject* object : mManager.mPhysicalObjects) {
            const Vector3 away = object->mPosition - ray.mStart;
            float distance = 0.0f;
            if (away.Dot(away) < limit * limit && object->HitTest(ray.mStart, ray.mDirection, distance)) {
                ASSERT_EQ(candidates.count(object), 1u) << what << ": object " << object->mId << " hit, not proposed";
            }
        }
    }

    static constexpr float kPlayerPickReach = 1024.0f;

    // The index's answer is the walk's: the same object at the same
    // distance, to the bit.
    void ExpectSameAsWalk(const Ray& ray, const std::string& what)
    {
        ExpectProposalsCoverEveryHit(ray, what);
        float walked = 0.0f;
        float indexed = 0.0f;
        PhysicalObject* expected = Walk(ray, walked);
        PhysicalObject* found = Pick(ray, indexed);
        ASSERT_EQ(found, expected) << what;
        ASSERT_EQ(std::memcmp(&indexed, &walked, sizeof(float)), 0) << what << ": " << indexed << " vs " << walked;
        if (expected != nullptr)
            ++mHits;
    }

    // A pick limited to maxAlong (in lengths of the direction) gives the
    // walk's nearest hit when it lies nearer than that, and otherwise
    // nothing nearer than the limit.
    void ExpectLimitedPickAgrees(const Ray& ray, float maxAlong, const std::string& what)
    {
        float walked = 0.0f;
        float limited = 0.0f;
        PhysicalObject* expected = Walk(ray, walked);
        PhysicalObject* found = mManager.PickObject(ray.mStart, ray.mDirection, limited, ray.mPlayerPick, ray.mSkip,
                                                    ray.mSkipVehicles, maxAlong);
        if (expected != nullptr && walked < maxAlong) {
            ASSERT_EQ(found, expected) << what << " within " << maxAlong;
            ASSERT_EQ(std::memcmp(&limited, &walked, sizeof(float)), 0) << what << ": " << limited << " vs " << walked;
            ++mLimitedHits;
        } else if (found != nullptr) {
            ASSERT_GE(limited, maxAlong) << what << ": object " << found->mId << " nearer than the walk's";
        }
    }

    RulesEngine mRules;
    ObjectManager mManager;
    uint32_t mLastId = 0;
    int mHits = 0;
    int mLimitedHits = 0;
    // Last: the old managers are back before these are destroyed.
    fixtures::ManagerScope mManagers;
};

Vector3 Normalized(const Vector3& v)
{
    return (1.0f / std::sqrt(v.Dot(v))) * v;
}

} // namespace

// 10,000 rays of every kind through a crowd of touching, stacked and turned
// boxes that keeps changing between the rays: moved and scaled by messages,
// new objects registered, objects destroyed, objects flung far off. Every
// ray must give what the linear walk gives.
TEST_F(PickTest, IndexedPicksMatchTheWalkOverTenThousandRays)
{
    std::mt19937 random(4711u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<PhysicalObject*> objects;
    auto remember = [&](PhysicalObject& object) { objects.push_back(&object); };

    // Rows of touching unit cubes, a second copy of every third one on the
    // same spot (a tie at any distance), and a few flat slabs sharing faces.
    for (int row = 0; row < 10; ++row) {
        for (int i = 0; i < 20; ++i) {
            const Vector3 at(100.0f + 2.0f * i, 100.0f + 7.0f * row, 1.0f);
            remember(Add(at, {1.0f, 1.0f, 1.0f}));
            if (i % 3 == 0)
                remember(Add(at, {1.0f, 1.0f, 1.0f}));
        }
    }
    // Turned and scaled boxes scattered over 600 x 600, some classes the
    // picks skip, and a few objects no grid can hold.
    for (int i = 0; i < 400; ++i) {
        PhysicalObject& object = Add({600.0f * unit(random), 600.0f * unit(random), 10.0f * unit(random)},
                                     {0.5f + 4.0f * unit(random), 0.5f + 3.0f * unit(random), 0.5f + 2.0f * unit(random)},
                                     0.5f + 2.0f * unit(random));
        object.mOrientation = Quat(Normalized({unit(random) - 0.5f, unit(random) - 0.5f, 2.0f}), 6.2831855f * unit(random));
        if (i % 11 == 0)
            object.mFlags |= kFlagActor;
        if (i % 13 == 0)
            object.mFlags |= kFlagBridge;
        if (i % 17 == 0)
            object.mSelected = true;
        if (i % 19 == 0)
            object.mActive = false;
        remember(object);
    }
    // Long thin beams, met by many rays far from their middle.
    for (int i = 0; i < 40; ++i) {
        PhysicalObject& beam = Add({600.0f * unit(random), 600.0f * unit(random), 2.0f}, {40.0f, 0.5f, 0.5f});
        beam.mOrientation = Quat(Vector3::kZAxis, 6.2831855f * unit(random));
        remember(beam);
    }
    remember(Add({300.0f, 300.0f, 0.0f}, {400.0f, 5.0f, 2.0f})); // too many cells: proposed always
    remember(Add({std::nanf(""), 50.0f, 0.0f}, {1.0f, 1.0f, 1.0f}));
    remember(Add({50.0f, 50.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, std::numeric_limits<float>::infinity()));
    PhysicalObject& camera = Add({300.0f, 250.0f, 50.0f}, {1.0f, 1.0f, 1.0f});
    camera.mFlags |= kFlagObserver;
    ASSERT_EQ(mManager.mPickIndex.GetCount(), mManager.mPhysicalObjects.mCount) << "the index must be in use";

    auto randomObject = [&] { return objects[random() % objects.size()]; };
    auto makeRay = [&](int i) -> Ray {
        switch (i % 6) {
        case 0: { // player pick from above
            const Vector3 eye(600.0f * unit(random), 600.0f * unit(random), 30.0f + 200.0f * unit(random));
            const Vector3 ground(eye.x + 400.0f * (unit(random) - 0.5f), eye.y + 400.0f * (unit(random) - 0.5f), 0.0f);
            return {eye, Normalized(ground - eye), true, nullptr, false};
        }
        case 1: { // line of sight between two objects
            const PhysicalObject* from = randomObject();
            const PhysicalObject* to = randomObject();
            const Vector3 eye = from->mPosition + Vector3(0.0f, 0.0f, 1.0f);
            Vector3 along = to->mPosition - eye;
            if (!(along.Dot(along) > 0.0f))
                along = Vector3(1.0f, 0.0f, 0.0f);
            return {eye, along, false, from, unit(random) < 0.5f}; // not of unit length
        }
        case 2: { // along a row of touching cubes, through their faces
            const int row = static_cast<int>(random() % 10);
            const float y = 100.0f + 7.0f * row + (unit(random) < 0.5f ? 0.0f : 1.0f); // on a face
            return {{80.0f + 70.0f * unit(random), y, 1.0f}, {unit(random) < 0.5f ? 1.0f : -1.0f, 0.0f, 0.0f},
                    unit(random) < 0.3f, nullptr, false};
        }
        case 3: { // straight down: the ground track is a point
            const PhysicalObject* below = randomObject();
            const Vector3 above = std::isfinite(below->mPosition.x) ? below->mPosition : Vector3(10.0f, 10.0f, 0.0f);
            return {above + Vector3(0.3f, -0.2f, 100.0f), {0.0f, 0.0f, -1.0f}, unit(random) < 0.5f, nullptr, false};
        }
        case 4: { // from inside an object: distance 0 for it and its twin
            const PhysicalObject* inside = randomObject();
            return {inside->mPosition, Normalized({unit(random) - 0.5f, unit(random) - 0.5f, unit(random) - 0.5f}),
                    unit(random) < 0.5f, nullptr, unit(random) < 0.5f};
        }
        default: { // from outside the crowd, some of it beyond a player pick's reach of 1024
            const float angle = 6.2831855f * unit(random);
            const float away = 600.0f + 2400.0f * unit(random);
            const Vector3 eye(300.0f + away * std::cos(angle), 300.0f + away * std::sin(angle), 5.0f);
            const Vector3 target(600.0f * unit(random), 600.0f * unit(random), 5.0f * unit(random));
            return {eye, Normalized(target - eye), unit(random) < 0.5f, nullptr, false};
        }
        }
    };

    for (int i = 0; i < 10000; ++i) {
        if (i % 500 == 499) {
            // The world changes between picks.
            for (int k = 0; k < 20; ++k) {
                PhysicalObject* object = randomObject();
                MessageArg where(object->mPosition + Vector3(40.0f * (unit(random) - 0.5f), 40.0f * (unit(random) - 0.5f), 0.0f));
                object->HandleMessage(kMsgSetPosition, &where, nullptr);
            }
            PhysicalObject* grown = randomObject();
            MessageArg scale(Vector3(6.0f, 6.0f, 6.0f));
            grown->HandleMessage(kMsgSetScale, &scale, nullptr);
            PhysicalObject* flung = randomObject();
            MessageArg far(Vector3(90000.0f, -70000.0f, 0.0f));
            flung->HandleMessage(kMsgSetPosition, &far, nullptr);
            remember(Add({600.0f * unit(random), 600.0f * unit(random), 0.0f}, {2.0f, 2.0f, 2.0f}));
            PhysicalObject* doomed = objects[random() % objects.size()];
            std::erase(objects, doomed);
            if (mManager.DeleteObject(doomed) || !doomed->mActive)
                mManager.Update(0.0f); // destroyed at the end of the update
            ASSERT_EQ(mManager.mPickIndex.GetCount(), mManager.mPhysicalObjects.mCount);
        }
        const Ray ray = makeRay(i);
        ExpectSameAsWalk(ray, "ray " + std::to_string(i));
        // Lines of sight stop at their target (1); other rays at a length
        // that ends inside the crowd.
        const float maxAlong = i % 6 == 1 ? (i % 12 == 1 ? 1.0f : 0.5f + unit(random)) : 400.0f * unit(random);
        ExpectLimitedPickAgrees(ray, maxAlong, "ray " + std::to_string(i));
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(mHits, 3000) << "most rays should hit something";
    EXPECT_GT(mLimitedHits, 1000) << "most limited rays should hit within their limit";
}

TEST_F(PickTest, TiesGoToTheLaterRegisteredObject)
{
    PhysicalObject& first = Add({10.0f, 10.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    PhysicalObject& second = Add({10.0f, 10.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    Add({50.0f, 50.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    const Ray ray{{0.0f, 10.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, false, nullptr, false};
    float distance = 0.0f;
    EXPECT_EQ(Pick(ray, distance), &second);
    EXPECT_FLOAT_EQ(distance, 9.0f);
    second.mActive = false;
    EXPECT_EQ(Pick(ray, distance), &first);
}

// A line of sight 500 long down a row of cubes 10 apart, the first 30 of
// them vehicles it skips: limited to its target it still finds the cube at
// 310, and the index does not propose the far end of the row.
TEST_F(PickTest, ALimitedRayFindsTheNearestHitBeforeItsEndAndNoFurther)
{
    std::vector<PhysicalObject*> row;
    for (int i = 1; i <= 100; ++i) {
        row.push_back(&Add({10.0f * static_cast<float>(i), 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}));
        if (i <= 30)
            row.back()->mFlags |= kFlagActor;
    }
    const Ray ray{{0.0f, 0.0f, 1.0f}, {500.0f, 0.0f, 0.0f}, false, nullptr, true};
    struct Case
    {
        float mMaxAlong;
        const PhysicalObject* mWanted;
    };
    for (const Case& c : {Case{1.0f, row[30]}, Case{0.7f, row[30]}, Case{0.5f, nullptr}, Case{0.01f, nullptr}}) {
        float distance = 0.0f;
        const PhysicalObject* found = mManager.PickObject(ray.mStart, ray.mDirection, distance, false, nullptr, true,
                                                          c.mMaxAlong);
        if (c.mWanted != nullptr) {
            EXPECT_EQ(found, c.mWanted) << "limit " << c.mMaxAlong;
            EXPECT_FLOAT_EQ(distance, 309.0f / 500.0f);
        } else {
            EXPECT_TRUE(found == nullptr || distance >= c.mMaxAlong) << "limit " << c.mMaxAlong;
        }
        ExpectLimitedPickAgrees(ray, c.mMaxAlong, "limit " + std::to_string(c.mMaxAlong));
    }
    const std::vector<PhysicalObject*>* proposed =
        mManager.mPickIndex.GetCandidates(ray.mStart, ray.mDirection, mManager.mPhysicalObjects.mCount, 500.0f);
    ASSERT_NE(proposed, nullptr);
    EXPECT_EQ(std::count(proposed->begin(), proposed->end(), row.back()), 0) << "the row's far end is proposed";
    EXPECT_EQ(std::count(proposed->begin(), proposed->end(), row[49]), 1) << "the cube at the target is not";
}

// The index answers only while it holds every object of the array, for
// rays it can follow; otherwise the caller walks everything.
TEST_F(PickTest, TheIndexDeclinesWhatItCannotAnswer)
{
    Add({10.0f, 10.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    PickIndex& index = mManager.mPickIndex;
    const int32_t count = mManager.mPhysicalObjects.mCount;
    const float nan = std::nanf("");
    EXPECT_NE(index.GetCandidates({0.0f, 10.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, count), nullptr);
    EXPECT_EQ(index.GetCandidates({0.0f, 10.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, count + 1), nullptr);
    EXPECT_EQ(index.GetCandidates({0.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, count), nullptr);
    EXPECT_EQ(index.GetCandidates({nan, 10.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, count), nullptr);
    EXPECT_EQ(index.GetCandidates({0.0f, 10.0f, 0.0f}, {1.0f, nan, 0.0f}, count), nullptr);
    EXPECT_EQ(index.GetCandidates({2e7f, 10.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, count), nullptr);

    // A ray that passes far from the object proposes nothing.
    const std::vector<PhysicalObject*>* none = index.GetCandidates({0.0f, 500.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, count);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->empty());

    // An object the grid cannot hold is proposed for every ray.
    PhysicalObject& lost = Add({std::nanf(""), 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    const std::vector<PhysicalObject*>* always =
        index.GetCandidates({0.0f, 500.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, count + 1);
    ASSERT_NE(always, nullptr);
    EXPECT_EQ(*always, std::vector<PhysicalObject*>{&lost});
}
