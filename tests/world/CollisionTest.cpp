#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <random>
#include <string>

#include "app/GameApp.h"
#include "core/Quat.h"
#include "core/Vector3.h"
#include "terrain/ContainmentInfo.h"
#include "terrain/PathFixtures.h"
#include "world/Collision.h"
#include "world/CollisionBands.h"
#include "world/CollidingObject.h"
#include "world/FakeTerrain.h"

namespace {

class NarrowPhaseTest : public ::testing::Test
{
protected:
    CollisionScope mScope;
};

Vector3 Along(int axis, float distance)
{
    Vector3 v(0.0f, 0.0f, 0.0f);
    (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = distance;
    return v;
}

} // namespace

// Two cubes of half-size 1 face to face: the widened rotation entries add
// 0.03 to the other cube's reach and a gap of 0.01 still counts, so they
// touch up to a gap of 0.04 and not at 0.05, along every axis and either way
// round.
TEST_F(NarrowPhaseTest, CubesTouchUpToAGapOfFourHundredths)
{
    struct Case
    {
        const char* mName;
        float mGap;
        bool mCollide;
    };
    const Case cases[] = {
        {"overlapping", -0.5f, true},
        {"touching", 0.0f, true},
        {"gap 0.03", 0.03f, true},
        {"gap 0.04", 0.04f, true},
        {"gap 0.05", 0.05f, false},
        {"gap 0.5", 0.5f, false},
    };
    for (const Case& c : cases) {
        for (int axis = 0; axis < 3; ++axis) {
            // At the origin, where 2 + gap is as near the decimal value as a
            // float gets; further out its rounding moves the edge.
            CollidingObject a(kFirstTestId, Vector3(0.0f, 0.0f, 0.0f));
            CollidingObject b(kFirstTestId + 1, a.mPosition + Along(axis, 2.0f + c.mGap));
            EXPECT_EQ(CollisionTest(&a, &b), c.mCollide) << c.mName << " axis " << axis;
            EXPECT_EQ(CollisionTest(&b, &a), c.mCollide) << c.mName << " axis " << axis << " reversed";
        }
    }
}

TEST_F(NarrowPhaseTest, OnlyObjectsThatTakePartInResponsesCollide)
{
    CollidingObject a(kFirstTestId, Vector3(0.0f, 0.0f, 0.0f));
    CollidingObject b(kFirstTestId + 1, Vector3(0.5f, 0.0f, 0.0f));
    EXPECT_TRUE(CollisionTest(&a, &b));
    a.mMotionFlags &= ~kMotionRespond;
    EXPECT_FALSE(CollisionTest(&a, &b));
    EXPECT_FALSE(CollisionTest(&b, &a));
    EXPECT_FALSE(CollisionTest(&b, nullptr));
    EXPECT_FALSE(CollisionTest(nullptr, &b));

    // The bounding spheres must overlap before the boxes are looked at.
    a.mMotionFlags |= kMotionRespond;
    a.mBoundingRadius = 0.2f;
    b.mBoundingRadius = 0.2f;
    EXPECT_FALSE(CollisionTest(&a, &b));
}

// Rotated boxes against a plain separating-axis test in world axes without
// any widening: boxes that clearly overlap always collide, and boxes that a
// well-conditioned axis clearly separates never do.
TEST_F(NarrowPhaseTest, RotatedBoxesAgreeWithAPlainSeparatingAxisTest)
{
    std::mt19937 random(20240601u);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> size(0.5f, 3.0f);
    auto randomAxis = [&] {
        Vector3 axis(unit(random), unit(random), unit(random));
        return axis.Dot(axis) < 1e-4f ? Vector3::kZAxis : axis;
    };
    int overlapping = 0;
    int separated = 0;
    for (int round = 0; round < 4000; ++round) {
        CollidingObject a(kFirstTestId, Vector3(100.0f, 100.0f, 100.0f));
        CollidingObject b(kFirstTestId + 1, a.mPosition + 5.0f * Vector3(unit(random), unit(random), unit(random)));
        for (CollidingObject* box : {&a, &b}) {
            box->mBoxMin = Vector3(-size(random), -size(random), -size(random));
            box->mBoxMax = Vector3(size(random), size(random), size(random));
            box->mOrientation = Quat(randomAxis(), 3.14159265f * unit(random));
            box->mBoundingRadius = 100.0f;
        }

        // World-space reference: centre, axes and half sizes of each box.
        struct Box
        {
            Vector3 mCentre;
            Vector3 mAxes[3];
            float mHalf[3];
        } boxes[2];
        const CollidingObject* objects[2] = {&a, &b};
        for (int k = 0; k < 2; ++k) {
            const CollidingObject& o = *objects[k];
            boxes[k].mCentre = o.mPosition + o.mOrientation.Rotate(0.5f * (o.mBoxMin + o.mBoxMax));
            boxes[k].mAxes[0] = o.mOrientation.Rotate(Vector3::kXAxis);
            boxes[k].mAxes[1] = o.mOrientation.Rotate(Vector3::kYAxis);
            boxes[k].mAxes[2] = o.mOrientation.Rotate(Vector3::kZAxis);
            boxes[k].mHalf[0] = 0.5f * (o.mBoxMax.x - o.mBoxMin.x);
            boxes[k].mHalf[1] = 0.5f * (o.mBoxMax.y - o.mBoxMin.y);
            boxes[k].mHalf[2] = 0.5f * (o.mBoxMax.z - o.mBoxMin.z);
        }
        std::vector<Vector3> axes;
        for (int i = 0; i < 3; ++i) {
            axes.push_back(boxes[0].mAxes[i]);
            axes.push_back(boxes[1].mAxes[i]);
            for (int j = 0; j < 3; ++j)
                axes.push_back(boxes[0].mAxes[i].Cross(boxes[1].mAxes[j]));
        }
        float deepest = -1e30f;       // largest normalised separation over all axes
        float wellConditioned = -1e30f; // the same over axes of length 0.5 or more
        for (const Vector3& axis : axes) {
            const float length = std::sqrt(axis.Dot(axis));
            if (length < 1e-3f)
                continue;
            float reach = 0.0f;
            for (const Box& box : boxes) {
                for (int i = 0; i < 3; ++i)
                    reach += box.mHalf[i] * std::fabs(box.mAxes[i].Dot(axis));
            }
            const float separation =
                (std::fabs((boxes[1].mCentre - boxes[0].mCentre).Dot(axis)) - reach) / length;
            deepest = std::max(deepest, separation);
            if (length >= 0.5f)
                wellConditioned = std::max(wellConditioned, separation);
        }

        const bool collide = CollisionTest(&a, &b);
        EXPECT_EQ(collide, CollisionTest(&b, &a)) << "round " << round;
        if (deepest < -0.2f) {
            ++overlapping;
            EXPECT_TRUE(collide) << "round " << round << " overlaps by " << -deepest;
        }
        if (wellConditioned > 0.5f) {
            ++separated;
            EXPECT_FALSE(collide) << "round " << round << " separated by " << wellConditioned;
        }
    }
    // Both kinds were met often enough to mean something.
    EXPECT_GT(overlapping, 400);
    EXPECT_GT(separated, 400);
}

// The band step skips a pair that IsBeyondNearMiss rejects, so neither of
// the two tests it would make may pass for such a pair: the pair test and
// the near miss (the mover's radius doubled, its scale times 4). Random
// pairs, most of them with one radius set within a few float steps of the
// reach where a test flips. Where the boxes are so large that only the
// spheres decide, the reject is also exact the other way: it lets through
// every pair that one of the tests accepts.
TEST_F(NarrowPhaseTest, AFarPairFailsBothPairTests)
{
    std::mt19937 random(75u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> signedUnit(-1.0f, 1.0f);
    std::uniform_int_distribution<int> steps(-3, 3);
    auto nudge = [&](float value) {
        for (int k = steps(random); k != 0; k += k > 0 ? -1 : 1)
            value = std::nextafter(value, k > 0 ? 1e30f : -1e30f);
        return value;
    };
    int rejected = 0;
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const bool spheresDecide = round % 2 == 0;
        CollidingObject mover(kFirstTestId, Vector3(4000.0f * unit(random), 4000.0f * unit(random), 50.0f * unit(random)));
        CollidingObject other(kFirstTestId + 1,
                              mover.mPosition + 40.0f * Vector3(signedUnit(random), signedUnit(random), signedUnit(random)));
        for (CollidingObject* o : {&mover, &other}) {
            const float half = spheresDecide ? 1000.0f : 0.5f + 6.0f * unit(random);
            o->mBoxMin = Vector3(-half, -0.5f * half, -0.3f * half);
            o->mBoxMax = Vector3(half, 0.5f * half, 0.3f * half);
            o->mScale = Vector3(0.5f + unit(random), 0.5f + unit(random), 0.5f + unit(random));
            o->mOrientation = Quat(Vector3(signedUnit(random), signedUnit(random), 1.0f), 6.2831855f * unit(random));
            o->mBoundingRadius = 12.0f * unit(random);
        }
        // The other's radius put on the edge of the near-miss reach, or of
        // the plain reach, or left as drawn.
        const Vector3 d = mover.mPosition - other.mPosition;
        const float distance = std::sqrt(d.Dot(d));
        switch (round % 3) {
        case 0: other.mBoundingRadius = nudge(distance - 2.0f * mover.mBoundingRadius); break;
        case 1: other.mBoundingRadius = nudge(distance - mover.mBoundingRadius); break;
        default: break;
        }

        const bool far = IsBeyondNearMiss(mover, other);
        const bool plain = CollisionTest(&mover, &other);
        const float radius = mover.mBoundingRadius;
        const Vector3 scale = mover.mScale;
        mover.mBoundingRadius = radius * 2.0f;
        mover.mScale = scale * 4.0f;
        const bool near = CollisionTest(&mover, &other);
        mover.mBoundingRadius = radius;
        mover.mScale = scale;

        if (far) {
            ++rejected;
            EXPECT_FALSE(plain);
            EXPECT_FALSE(near);
        } else {
            ++accepted;
        }
        if (spheresDecide) {
            EXPECT_EQ(far, !plain && !near);
        }
    }
    EXPECT_GT(rejected, 4000);
    EXPECT_GT(accepted, 4000);
}

TEST_F(NarrowPhaseTest, ApproachingComparesPointVelocitiesAtTheMidpoint)
{
    CollidingObject a(kFirstTestId, Vector3(0.0f, 0.0f, 0.0f));
    CollidingObject b(kFirstTestId + 1, Vector3(2.0f, 0.0f, 0.0f));
    EXPECT_FALSE(AreApproaching(a, b)); // both at rest
    a.mVelocity = Vector3(1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(AreApproaching(a, b));
    EXPECT_TRUE(AreApproaching(b, a));
    b.mVelocity = Vector3(1.0f, 0.0f, 0.0f); // same speed: the gap stays
    EXPECT_FALSE(AreApproaching(a, b));

    // Body velocity turned into world axes: a faces -x, so its forward
    // velocity moves it away from b.
    b.mVelocity = Vector3(0.0f, 0.0f, 0.0f);
    a.mOrientation = Quat(Vector3::kZAxis, 3.14159265f);
    EXPECT_FALSE(AreApproaching(a, b));

    // The arm to the midpoint lies along the line between the two, so a
    // spin alone moves the midpoint across that line, never along it.
    a.mOrientation = Quat();
    a.mVelocity = Vector3(0.0f, 0.0f, 0.0f);
    a.mAngularVelocity = Vector3(0.3f, -2.0f, 1.0f);
    b.mAngularVelocity = Vector3(0.0f, 0.0f, 4.0f);
    b.mPosition = Vector3(2.0f, 2.0f, 0.0f);
    EXPECT_FALSE(AreApproaching(a, b));
    EXPECT_FALSE(AreApproaching(b, a));
}

// Two equal cubes meeting head-on, both movers in one collision step: each is
// hit once, naming the other, and the total momentum stays.
TEST_F(NarrowPhaseTest, EqualCubesMeetingHeadOnKeepTheirMomentum)
{
    auto* a = new CollidingObject(kFirstTestId, Vector3(100.0f, 100.0f, 0.0f));
    auto* b = new CollidingObject(kFirstTestId + 1, Vector3(102.02f, 100.0f, 0.0f));
    a->mVelocity = Vector3(7.0f, 0.0f, 0.0f);
    b->mVelocity = Vector3(-3.0f, 0.0f, 0.0f);
    a->mMass = b->mMass = 50.0f;
    mScope.mManager.RegisterObject(a);
    mScope.mManager.RegisterObject(b);
    const float momentumBefore = a->mMass * a->mVelocity.x + b->mMass * b->mVelocity.x;

    mScope.mManager.UpdateCollisions(0.1f);

    EXPECT_EQ(a->ArgumentsOf(kMsgHit), std::vector<uint32_t>{b->mId});
    EXPECT_EQ(b->ArgumentsOf(kMsgHit), std::vector<uint32_t>{a->mId});
    EXPECT_NEAR(a->mMass * a->mVelocity.x + b->mMass * b->mVelocity.x, momentumBefore, 1e-3f);
    // u.n = -10, j = 1.1 x 10 / (2 / 50) = 275: each changes by 5.5.
    EXPECT_NEAR(a->mVelocity.x, 1.5f, 1e-4f);
    EXPECT_NEAR(b->mVelocity.x, 2.5f, 1e-4f);
    EXPECT_EQ(a->mVelocity.y, 0.0f);
    EXPECT_EQ(a->mAngularVelocity.z, 0.0f);
    // Pushed apart by half the overlap / 16 each: (4 - 2.02) / 32.
    EXPECT_NEAR(a->mPosition.x, 100.0f - 0.061875f, 1e-4f);
    EXPECT_NEAR(b->mPosition.x, 102.02f + 0.061875f, 1e-4f);
}

TEST_F(NarrowPhaseTest, ADynamicObjectTakesTheWholeResponseFromAStructure)
{
    CollidingObject mover(kFirstTestId, Vector3(0.0f, 0.0f, 0.0f));
    CollidingObject structure(kFirstTestId + 1, Vector3(2.02f, 0.0f, 0.0f));
    mover.mVelocity = Vector3(5.0f, 0.0f, 0.0f);
    mover.mMass = structure.mMass = 50.0f;
    structure.mDynamic = false;

    RespondToCollision(mover, structure);

    // j = 1.1 x 5 / (2 / 50) = 137.5; the mover alone changes, by j / 50.
    EXPECT_NEAR(mover.mVelocity.x, 5.0f - 2.75f, 1e-4f);
    EXPECT_NEAR(mover.mPosition.x, -0.12375f, 1e-5f); // the whole (4 - 2.02) / 16
    EXPECT_EQ(structure.mPosition.x, 2.02f);
    EXPECT_EQ(structure.mVelocity.x, 0.0f);
    // Both stood at rest, as objects are made: the mover wakes, the
    // structure, which takes nothing, stays at rest.
    EXPECT_FALSE(mover.mAtRest);
    EXPECT_TRUE(structure.mAtRest);
    EXPECT_TRUE(structure.ArgumentsOf(kMsgSetPosition).empty());
    EXPECT_EQ(mover.ArgumentsOf(kMsgHit), std::vector<uint32_t>{structure.mId});
    EXPECT_EQ(structure.ArgumentsOf(kMsgHit), std::vector<uint32_t>{mover.mId});

    // The other way round the structure is the mover and still stands.
    CollidingObject vehicle(kFirstTestId + 2, Vector3(4.04f, 0.0f, 0.0f));
    vehicle.mVelocity = Vector3(-5.0f, 0.0f, 0.0f);
    vehicle.mMass = 50.0f;
    RespondToCollision(structure, vehicle);
    EXPECT_EQ(structure.mPosition.x, 2.02f);
    EXPECT_NEAR(vehicle.mVelocity.x, -5.0f + 2.75f, 1e-4f);
    EXPECT_NEAR(vehicle.mPosition.x, 4.04f + 0.12375f, 1e-5f);
}

// A push never puts a ground vehicle where it cannot drive: a tracked or
// wheeled vehicle that the push would move into an obstacle of the land
// record keeps its place and its motion, as a wall would, and the object
// that ran into it still takes its own share and bounces. Other objects,
// and pushes that stay on open ground, are as before. The one run into
// stood at rest: one that takes the impulse wakes, so that the integrator
// moves it, and one refused stays at rest.
TEST_F(NarrowPhaseTest, AGroundVehicleIsNotPushedWhereItCannotDrive)
{
    FakeTerrain ground;
    ContainmentInfo land;
    pathtest::AddArea(land, pathtest::Box(0, 0, 1000, 1000), true);
    pathtest::AddArea(land, pathtest::Box(400, 400, 600, 600), false);
    ASSERT_TRUE(land.ComputeLegal());
    ground.mPathFinder.SetRecords(nullptr, &land);
    Terrain* const saved = gGameApp->mTerrain;
    gGameApp->mTerrain = &ground;

    struct Case
    {
        const char* mName;
        uint32_t mFlags;
        float mX;     // the one run into, pushed east
        bool mRefused;
    };
    const Case cases[] = {
        {"tracked, at the obstacle's edge", kFlagTracked, 399.99f, true},
        {"wheeled, at the obstacle's edge", kFlagWheeled, 399.99f, true},
        {"not a ground vehicle", 0, 399.99f, false},
        {"tracked, on open ground", kFlagTracked, 300.0f, false},
        // The push itself stays outside; the front, 2 further on, would not.
        {"tracked, its front over the obstacle's edge", kFlagTracked, 398.5f, true},
        {"tracked, its front short of the obstacle's edge", kFlagTracked, 397.5f, false},
    };
    for (const Case& c : cases) {
        CollidingObject vehicle(kFirstTestId, Vector3(c.mX, 500.0f, 0.0f));
        CollidingObject rammer(kFirstTestId + 1, Vector3(c.mX - 2.0f, 500.0f, 0.0f));
        vehicle.mFlags |= c.mFlags;
        vehicle.mVelocity = Vector3(0.0f, 1.0f, 0.0f);
        rammer.mVelocity = Vector3(5.0f, 0.0f, 0.0f);
        vehicle.mMass = rammer.mMass = 50.0f;
        vehicle.mAtRest = true;
        rammer.mAtRest = false;

        RespondToCollision(vehicle, rammer);

        // j = 1.1 x 5 / (2 / 50) = 137.5; half the push, (4 - 2) / 32, each.
        if (c.mRefused) {
            EXPECT_EQ(vehicle.mPosition.x, c.mX) << c.mName;
            EXPECT_EQ(vehicle.mVelocity, Vector3(0.0f, 1.0f, 0.0f)) << c.mName;
            EXPECT_TRUE(vehicle.ArgumentsOf(kMsgSetPosition).empty()) << c.mName;
        } else {
            EXPECT_NEAR(vehicle.mPosition.x, c.mX + 0.0625f, 1e-4f) << c.mName;
            EXPECT_NEAR(vehicle.mVelocity.x, 2.75f, 1e-4f) << c.mName;
        }
        EXPECT_EQ(vehicle.mAtRest, c.mRefused) << c.mName;
        EXPECT_FALSE(rammer.mAtRest) << c.mName;
        EXPECT_NEAR(rammer.mPosition.x, c.mX - 2.0625f, 1e-4f) << c.mName;
        EXPECT_NEAR(rammer.mVelocity.x, 5.0f - 2.75f, 1e-4f) << c.mName;
        EXPECT_EQ(vehicle.ArgumentsOf(kMsgHit), std::vector<uint32_t>{rammer.mId}) << c.mName;
        EXPECT_EQ(rammer.ArgumentsOf(kMsgHit), std::vector<uint32_t>{vehicle.mId}) << c.mName;
    }
    ground.mPathFinder.SetRecords(nullptr, nullptr);
    gGameApp->mTerrain = saved;
}

TEST_F(NarrowPhaseTest, CoincidentCentresPushAlongZ)
{
    CollidingObject a(kFirstTestId, Vector3(5.0f, 5.0f, 5.0f));
    CollidingObject b(kFirstTestId + 1, Vector3(5.0f, 5.0f, 5.0f));
    a.mVelocity = Vector3(0.0f, 0.0f, -1.0f);
    b.mVelocity = Vector3(0.0f, 0.0f, 1.0f);
    a.mMass = b.mMass = 50.0f;

    RespondToCollision(a, b);

    // n = (0, 0, 1), u.n = -2, j = 55: 1.1 each way.
    EXPECT_NEAR(a.mVelocity.z, 0.1f, 1e-5f);
    EXPECT_NEAR(b.mVelocity.z, -0.1f, 1e-5f);
    EXPECT_EQ(a.mVelocity.x, 0.0f);
    EXPECT_NEAR(a.mPosition.z, 5.125f, 1e-5f); // s = 4 / 16, half each
    EXPECT_NEAR(b.mPosition.z, 4.875f, 1e-5f);
    EXPECT_EQ(a.mPosition.x, 5.0f);
}

// A mass of 0 or radii that add up to 0 leave nothing to divide by: no
// change, no push and no message.
TEST_F(NarrowPhaseTest, UnusableImpulseDivisorsSkipTheResponse)
{
    struct Case
    {
        const char* mName;
        float mMassA;
        float mMassB;
        float mRadius;
    };
    const Case cases[] = {
        {"mover without mass", 0.0f, 50.0f, 2.0f},
        {"other without mass", 50.0f, 0.0f, 2.0f},
        {"radii of 0", 50.0f, 50.0f, 0.0f},
    };
    for (const Case& c : cases) {
        CollidingObject a(kFirstTestId, Vector3(0.0f, 0.0f, 0.0f));
        CollidingObject b(kFirstTestId + 1, Vector3(1.5f, 0.0f, 0.0f));
        a.mVelocity = Vector3(5.0f, 0.0f, 0.0f);
        a.mMass = c.mMassA;
        b.mMass = c.mMassB;
        a.mBoundingRadius = b.mBoundingRadius = c.mRadius;

        RespondToCollision(a, b);

        EXPECT_EQ(a.mVelocity.x, 5.0f) << c.mName;
        EXPECT_EQ(b.mVelocity.x, 0.0f) << c.mName;
        EXPECT_EQ(a.mPosition.x, 0.0f) << c.mName;
        EXPECT_TRUE(a.mReceived.empty()) << c.mName;
        EXPECT_TRUE(b.mReceived.empty()) << c.mName;
    }
}

namespace {

// Flat ground, current for one test.
class GroundContactTest : public NarrowPhaseTest
{
protected:
    GroundContactTest() : mOldTerrain(gGameApp->mTerrain) { gGameApp->mTerrain = &mGround; }
    ~GroundContactTest() override { gGameApp->mTerrain = mOldTerrain; }

    FakeTerrain mGround;
    Terrain* mOldTerrain;
};

} // namespace

// The centre of the underside (z offset -1) placed against the ground: more
// than 3 below it is pushed out by the depth along the normal; a point
// moving into the ground bounces with a tenth of its speed, wakes and is
// hit by no one.
TEST_F(GroundContactTest, AnObjectComingDownBouncesOffTheGround)
{
    struct Case
    {
        const char* mName;
        float mGround;
        float mVelocityZ;
        float mMass;
        float mPush;     // expected z of the position message, 0 for none
        float mBounceZ;  // expected velocity z afterwards
        bool mHit;
    };
    const Case cases[] = {
        {"3.5 below the ground, falling", 12.5f, -10.0f, 50.0f, 13.5f, 1.0f, true},
        {"1 below, within reach: no push", 10.0f, -10.0f, 50.0f, 0.0f, 1.0f, true},
        {"2.9 above, falling", 6.1f, -4.0f, 50.0f, 0.0f, 0.4f, true},
        {"3.5 below, rising: pushed only", 12.5f, 2.0f, 50.0f, 13.5f, 2.0f, false},
        {"more than 3 above: nothing", 5.9f, -10.0f, 50.0f, 0.0f, -10.0f, false},
        {"no mass: pushed, no impulse", 12.5f, -10.0f, 0.0f, 13.5f, -10.0f, false},
    };
    for (const Case& c : cases) {
        CollidingObject object(kFirstTestId, Vector3(100.0f, 100.0f, 10.0f));
        object.mSupportCentre = Vector3(0.0f, 0.0f, -1.0f);
        object.mVelocity = Vector3(0.0f, 0.0f, c.mVelocityZ);
        object.mMass = c.mMass;
        object.mAtRest = true;
        mGround.mGroundHeight = c.mGround;

        TestGroundContact(object);

        const std::vector<uint32_t> pushes = object.ArgumentsOf(kMsgSetPosition);
        EXPECT_EQ(pushes.size(), c.mPush != 0.0f ? 1u : 0u) << c.mName;
        if (c.mPush != 0.0f) {
            EXPECT_FLOAT_EQ(object.mPosition.z, c.mPush) << c.mName;
        }
        EXPECT_NEAR(object.mVelocity.z, c.mBounceZ, 1e-5f) << c.mName;
        EXPECT_EQ(object.ArgumentsOf(kMsgHit), c.mHit ? std::vector<uint32_t>{kNoObjectId} : std::vector<uint32_t>{})
            << c.mName;
        EXPECT_EQ(object.mAtRest, !c.mHit) << c.mName;
    }
}

// The collision step tests the ground only for movers with the ground-check
// bit that were airborne at the start of their last update.
TEST_F(GroundContactTest, TheStepTestsTheGroundForMoversThatWereAirborne)
{
    for (const bool wasAirborne : {false, true}) {
        for (const bool groundCheck : {false, true}) {
            CollidingObject object(kFirstTestId, Vector3(100.0f, 100.0f, 1.0f));
            object.mSupportCentre = Vector3(0.0f, 0.0f, -1.0f);
            object.mVelocity = Vector3(0.0f, 0.0f, -10.0f);
            object.mWasAirborne = wasAirborne;
            if (groundCheck)
                object.mMotionFlags |= kMotionGroundCheck;
            CollisionBands bands(65536);
            bands.Fill({&object});
            bands.Step(0.1f, {&object});
            const bool tested = wasAirborne && groundCheck;
            EXPECT_EQ(object.ArgumentsOf(kMsgHit).size(), tested ? 1u : 0u)
                << "airborne " << wasAirborne << ", ground check " << groundCheck;
        }
    }
}
