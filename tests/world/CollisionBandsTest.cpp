#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <list>
#include <memory>
#include <set>
#include <vector>

#include "core/DynamicArray.h"
#include "core/Vector3.h"
#include "world/CollisionBands.h"
#include "world/CollidingObject.h"

namespace {

constexpr int32_t kExtent = 65536;

// Objects owned by the test, listed newest first as the manager lists them.
class BandsTest : public ::testing::Test
{
protected:
    template <typename T = CollidingObject>
    T& Add(const Vector3& position)
    {
        auto object = std::make_unique<T>(kFirstTestId + static_cast<uint32_t>(mOwned.size()), position);
        T& added = *object;
        mAll.push_front(&added);
        if ((added.mMotionFlags & kMotionMover) != 0)
            mMovers.push_front(&added);
        mOwned.push_back(std::move(object));
        return added;
    }

    // A collider only: neither a mover nor dynamic.
    CollidingObject& AddCollider(const Vector3& position)
    {
        CollidingObject& collider = Add(position);
        collider.mMotionFlags = kMotionRespond | kMotionCollider;
        collider.mDynamic = false;
        mMovers.remove(&collider);
        return collider;
    }

    void RunStep()
    {
        mBands.Fill(mAll);
        mBands.Step(0.1f, mMovers);
    }

    CollisionScope mScope;
    std::vector<std::unique_ptr<PhysicalObject>> mOwned;
    std::list<GameObject*> mAll;
    std::list<PhysicalObject*> mMovers;
    CollisionBands mBands{kExtent};
};

} // namespace

TEST_F(BandsTest, BandOfACoordinateRoundsHalfToEven)
{
    struct Case
    {
        const char* mName;
        float mY;
        int32_t mBand;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"origin", 0.0f, 0},
        {"-0.4 rounds to zero", -0.4f, 0},
        {"-0.5 rounds to even zero", -0.5f, 0},
        {"-0.6 rounds to -1", -0.6f, CollisionBands::kNoBand},
        {"-1", -1.0f, CollisionBands::kNoBand},
        {"255.4", 255.4f, 0},
        {"255.5 rounds to 256", 255.5f, 1},
        {"255.6", 255.6f, 1},
        {"511.5 rounds to 512", 511.5f, 2},
        {"1000", 1000.0f, 3},
        {"last band", 65535.4f, 255},
        {"past the end", 65535.5f, CollisionBands::kNoBand},
        {"huge", 1e30f, CollisionBands::kNoBand},
        {"huge negative", -1e30f, CollisionBands::kNoBand},
        {"infinity", inf, CollisionBands::kNoBand},
        {"NaN", std::nanf(""), CollisionBands::kNoBand},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mBands.GetBand(c.mY), c.mBand) << c.mName;

    EXPECT_EQ(mBands.mBandCount, 256);
    EXPECT_EQ(CollisionBands(4096).mBandCount, 16);
    EXPECT_EQ(CollisionBands(1000).GetBand(800.0f), CollisionBands::kNoBand) << "3 bands of 256";
}

TEST_F(BandsTest, FillListsCollidersOldestFirstActiveOrNot)
{
    CollidingObject& first = AddCollider({10.0f, 300.0f, 0.0f});
    CollidingObject& second = Add({20.0f, 400.0f, 0.0f});
    CollidingObject& inactive = AddCollider({30.0f, 500.0f, 0.0f});
    inactive.mActive = false;
    CollidingObject& moverOnly = Add({40.0f, 260.0f, 0.0f});
    moverOnly.mMotionFlags = kMotionRespond | kMotionMover;
    AddCollider({50.0f, -1.0f, 0.0f}); // in no band
    CollidingObject& elsewhere = AddCollider({60.0f, 1000.0f, 0.0f});
    GameObject plain; // not physical: never listed
    plain.mPosition = Vector3(70.0f, 300.0f, 0.0f);
    mAll.push_front(&plain);
    EXPECT_FALSE(mBands.IsFilled());

    mBands.Fill(mAll);

    EXPECT_TRUE(mBands.IsFilled());
    EXPECT_EQ(mBands.mBands[1], (std::vector<PhysicalObject*>{&first, &second, &inactive}));
    EXPECT_EQ(mBands.mBands[3], std::vector<PhysicalObject*>{&elsewhere});
    size_t listed = 0;
    for (const auto& band : mBands.mBands)
        listed += band.size();
    EXPECT_EQ(listed, 4u);

    // A second fill starts from empty lists.
    elsewhere.mPosition.y = 300.0f;
    mBands.Invalidate();
    EXPECT_FALSE(mBands.IsFilled());
    mBands.Fill(mAll);
    EXPECT_EQ(mBands.mBands[1].size(), 4u);
    EXPECT_TRUE(mBands.mBands[3].empty());
}

// A mover is tested against its own band and at most one neighbour: the one
// its y plus half its radius reaches, else the one its y minus half reaches.
// One tall collider stands in each of bands 0 to 3, reaching every mover.
TEST_F(BandsTest, AMoverMeetsItsBandAndAtMostOneNeighbour)
{
    struct Case
    {
        const char* mName;
        float mY;
        float mRadius;
        std::set<int> mBands;
    };
    const Case cases[] = {
        {"500 reaches up into band 2", 500.0f, 40.0f, {1, 2}},
        {"300 stays inside band 1", 300.0f, 40.0f, {1}},
        {"260 reaches down into band 0", 260.0f, 40.0f, {1, 0}},
        {"255.6 rounds into band 1, reaches band 0", 255.6f, 1.0f, {1, 0}},
        {"1020 reaches an empty band 4 only", 1020.0f, 40.0f, {3}},
        {"-1 lies in no band", -1.0f, 40.0f, {}},
    };
    for (const Case& c : cases) {
        mOwned.clear();
        mAll.clear();
        mMovers.clear();
        std::vector<CollidingObject*> colliders;
        for (int band = 0; band < 4; ++band) {
            CollidingObject& collider = AddCollider({1030.0f, 128.0f + 256.0f * band, 0.0f});
            collider.mBoxMin = Vector3(-10.0f, -400.0f, -10.0f);
            collider.mBoxMax = Vector3(10.0f, 400.0f, 10.0f);
            collider.mBoundingRadius = 1000.0f;
            colliders.push_back(&collider);
        }
        CollidingObject& mover = Add({1000.0f, c.mY, 0.0f});
        mover.mBoxMin = Vector3(-20.0f, -20.0f, -20.0f);
        mover.mBoxMax = Vector3(20.0f, 20.0f, 20.0f);
        mover.mBoundingRadius = c.mRadius;
        mover.mDynamic = false; // nobody moves: every pair is still approaching
        mover.mVelocity = Vector3(1.0f, 0.0f, 0.0f);

        RunStep();

        std::set<int> tested;
        for (int band = 0; band < 4; ++band) {
            if (colliders[band]->ArgumentsOf(kMsgHit) == std::vector<uint32_t>{mover.mId})
                tested.insert(band);
        }
        EXPECT_EQ(tested, c.mBands) << c.mName;
        EXPECT_EQ(mover.ArgumentsOf(kMsgHit).size(), c.mBands.size()) << c.mName;
    }
}

TEST_F(BandsTest, MoversWithoutTheMoverBitAndInactiveCollidersAreLeftOut)
{
    CollidingObject& mover = Add({100.0f, 100.0f, 0.0f});
    mover.mVelocity = Vector3(1.0f, 0.0f, 0.0f);
    CollidingObject& inactive = AddCollider({101.5f, 100.0f, 0.0f});
    inactive.mActive = false;
    RunStep();
    EXPECT_TRUE(mover.mReceived.empty());
    EXPECT_TRUE(inactive.mReceived.empty());

    inactive.mActive = true;
    mover.mMotionFlags &= ~kMotionMover; // still listed, no longer tested
    RunStep();
    EXPECT_TRUE(mover.mReceived.empty());

    // The collider bit of the other object is read when the pair is tested.
    mover.mMotionFlags |= kMotionMover;
    mBands.Fill(mAll);
    inactive.mMotionFlags &= ~kMotionCollider;
    mBands.Step(0.1f, mMovers);
    EXPECT_TRUE(mover.mReceived.empty());
}

// The near-miss test enlarges the mover (radius x 2, scale x 4) and warns it
// with message 19 naming the other; its radius and scale are restored.
TEST_F(BandsTest, ANearMissWarnsTheMover)
{
    CollidingObject& mover = Add({100.0f, 100.0f, 0.0f});
    mover.mVelocity = Vector3(1.0f, 0.0f, 0.0f);
    CollidingObject& near = AddCollider({103.0f, 100.0f, 0.0f}); // a gap of 1
    CollidingObject& far = AddCollider({100.0f, 130.0f, 0.0f});
    CollidingObject& leaving = AddCollider({97.0f, 100.0f, 0.0f}); // behind the mover

    RunStep();

    EXPECT_EQ(mover.ArgumentsOf(kMsgCollision), std::vector<uint32_t>{near.mId});
    ASSERT_EQ(mover.mReceived.size(), 1u);
    EXPECT_EQ(mover.mReceived[0].mA2.GetType(), MessageArg().GetType()) << "no second argument";
    EXPECT_TRUE(mover.ArgumentsOf(kMsgHit).empty());
    EXPECT_TRUE(near.mReceived.empty());
    EXPECT_TRUE(far.mReceived.empty());
    EXPECT_TRUE(leaving.mReceived.empty());
    EXPECT_EQ(mover.mBoundingRadius, 2.0f);
    EXPECT_EQ(mover.mScale, Vector3(1.0f, 1.0f, 1.0f));
}

TEST_F(BandsTest, ObjectsMovingApartGetNoResponse)
{
    CollidingObject& a = Add({100.0f, 100.0f, 0.0f});
    CollidingObject& b = Add({101.0f, 100.0f, 0.0f}); // overlapping
    a.mVelocity = Vector3(-1.0f, 0.0f, 0.0f);
    b.mVelocity = Vector3(1.0f, 0.0f, 0.0f);
    RunStep();
    EXPECT_TRUE(a.mReceived.empty());
    EXPECT_TRUE(b.mReceived.empty());
    EXPECT_EQ(a.mVelocity.x, -1.0f);
}

// A bomb or missile never collides with its launcher, either way round;
// only the near-miss warning applies to that pair.
TEST_F(BandsTest, AMunitionPassesThroughItsLauncher)
{
    for (bool bombMoves : {true, false}) {
        mOwned.clear();
        mAll.clear();
        mMovers.clear();
        CollidingObject& vehicle = Add({100.0f, 100.0f, 0.0f});
        CollidingBomb& bomb = Add<CollidingBomb>({101.5f, 100.0f, 0.0f});
        bomb.mFlags |= kFlagBomb;
        bomb.mLauncherId = vehicle.mId;
        vehicle.mVelocity = Vector3(1.0f, 0.0f, 0.0f);
        PhysicalObject& mover = bombMoves ? static_cast<PhysicalObject&>(bomb) : vehicle;
        mMovers = {&mover};

        RunStep();

        const char* name = bombMoves ? "bomb moving" : "launcher moving";
        EXPECT_TRUE(vehicle.ArgumentsOf(kMsgHit).empty()) << name;
        EXPECT_TRUE(bomb.ArgumentsOf(kMsgHit).empty()) << name;
        const PhysicalObject& other = bombMoves ? static_cast<PhysicalObject&>(vehicle) : bomb;
        const std::vector<uint32_t> warned =
            bombMoves ? bomb.ArgumentsOf(kMsgCollision) : vehicle.ArgumentsOf(kMsgCollision);
        EXPECT_EQ(warned, std::vector<uint32_t>{other.mId}) << name;

        // Another launcher's bomb collides as any object would.
        bomb.mLauncherId = vehicle.mId + 100;
        RunStep();
        EXPECT_EQ(bomb.ArgumentsOf(kMsgHit), std::vector<uint32_t>{vehicle.mId}) << name;
    }
}

// Queries look at the point's band and (round(r) >> 8) + 1 bands each side;
// the lists are those of the last fill, so an object that moved since is
// still found through its old band.
TEST_F(BandsTest, QueryLooksAtTheBandsWithinTheMargin)
{
    CollidingObject& fromBand2 = AddCollider({500.0f, 600.0f, 0.0f});
    CollidingObject& fromBand5 = AddCollider({500.0f, 1400.0f, 0.0f});
    CollidingObject& inactive = AddCollider({500.0f, 1000.0f, 0.0f});
    inactive.mActive = false;
    CollidingObject& onTheEdge = AddCollider({600.0f, 1000.0f, 0.0f});
    CollidingObject& outside = AddCollider({600.1f, 1000.0f, 0.0f});
    mBands.Fill(mAll);
    fromBand2.mPosition.y = 1000.0f;
    fromBand5.mPosition.y = 1000.0f;

    DynamicArray<PhysicalObject*> found(4);
    for (int i = 0; i < 20; ++i)
        found.At(i) = &outside; // a larger block that the query gives up
    ASSERT_TRUE(mBands.Query(found, {500.0f, 1000.0f, 99.0f}, 100.0f));

    std::set<PhysicalObject*> hits(found.begin(), found.end());
    EXPECT_EQ(hits, (std::set<PhysicalObject*>{&fromBand2, &onTheEdge}));
    EXPECT_EQ(found.mCapacity, 4);

    // A point in no band finds nothing, and the output is emptied.
    EXPECT_FALSE(mBands.Query(found, {500.0f, -1.0f, 0.0f}, 5000.0f));
    EXPECT_EQ(found.mCount, 0);
    // A radius that is not finite reaches nothing (and nothing breaks).
    EXPECT_FALSE(mBands.Query(found, {500.0f, 1000.0f, 0.0f}, std::nanf("")));
    // A radius past the extent looks at every band.
    EXPECT_TRUE(mBands.Query(found, {500.0f, 1000.0f, 0.0f}, 1e20f));
    EXPECT_EQ(found.mCount, 4);
}
