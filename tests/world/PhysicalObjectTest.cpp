// PhysicalObject: template and state, registration, bounds, the rigid-body
// step, ground following and drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "core/MathConstants.h"
#include "common/renderer/DirectionalLight.h"
#include "fixtures/LogCapture.h"
#include "fixtures/MissionWriter.h"
#include "game/GameMessages.h"
#include "world/PhysicalTestWorld.h"
#include "world/RecordFile.h"

using fixtures::GameObjectRecord;
using fixtures::MissionWriter;
using fixtures::PhysicalObjectRecord;
using fixtures::VisibleObjectRecord;
using namespace physicaltest;

namespace {

using recordfile::File;

} // namespace

// A plain record goes through the writer and back through ReadTemplate, so this pins the file
// layout and the conversions made on the way. Mass is not copied as it stands: 20 in the record
// becomes 60 in the object. The record's single hit-point value fills both the maximum and the
// current count.
TEST(PhysicalObjectTest, TemplateReadsMassFlagsArmourAndHitPoints)
{
    // The world is declared before the objects because locals are destroyed in reverse order. An
    // object's destructor takes it out of the world's lists, so the world has to outlive it.
    PhysicalWorld world;
    MissionWriter w;
    PhysicalObjectRecord record;
    record.mass = 20.0f;
    record.motionFlags = 0x3C;
    record.armour = {1, 2, 3, 4, 5, 6};
    record.hitPoints = 450;
    record.detectability = 0.5f;
    record.damageState = 1;
    w.PhysicalObjectClassData(GameObjectRecord{}, VisibleObjectRecord{}, record);
    // The three blocks add up to 160 bytes. The cuts further down are offsets into this total, so
    // a change to a block's size means working them out again.
    ASSERT_EQ(w.Size(), 72u + 44u + 44u);
    File file(w.OpenForReading());
    PhysicalObject object;
    ASSERT_TRUE(object.ReadTemplate(file.get()));
    EXPECT_EQ(object.mMass, 60.0f);
    EXPECT_EQ(object.mMotionFlags, 0x3Cu);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(object.mArmour[i], i + 1);
    EXPECT_EQ(object.mMaxHitPoints, 450);
    EXPECT_EQ(object.mHitPoints, 450);
    EXPECT_EQ(object.GetDetectability(), 0.5f);
    EXPECT_EQ(object.mDamageState, 1);
    EXPECT_EQ(object.mBoundingRadius, 2.0f);

    // Cut in any of its fields, the read fails.
    MissionWriter whole;
    whole.PhysicalObjectClassData(GameObjectRecord{}, VisibleObjectRecord{}, PhysicalObjectRecord{});
    // The first two blocks take 72 + 44 = 116 bytes. A cut at 116 therefore leaves nothing of the
    // last block, and a cut at 159 leaves it one byte short. The offsets between them end the data
    // at different places inside that block.
    for (size_t cut : {116u, 119u, 120u, 124u, 140u, 148u, 152u, 156u, 159u}) {
        // A fresh copy is cut each time, so one cut does not shorten the data for the next.
        MissionWriter damaged = whole;
        File cutFile(damaged.CutAt(cut).OpenForReading());
        PhysicalObject cutObject;
        EXPECT_FALSE(cutObject.ReadTemplate(cutFile.get())) << "cut at " << cut;
    }
}

// One object is saved in both the binary and the text form, and each result is loaded into a new
// object. The values are chosen so that a dropped field or two swapped ones show up in the
// comparison. A field added to the saved state needs a value here, a check in the loop and a new
// byte count.
TEST(PhysicalObjectTest, StatesRoundTripEveryField)
{
    PhysicalWorld world;
    PhysicalObject source;
    source.mAtRest = false;
    source.mDynamic = false;
    source.mAirborne = true;
    source.mMass = 12.5f;
    source.mVelocity = Vector3(1, 2, 3);
    source.mMaxVelocity = Vector3(4, 5, 6);
    source.mAcceleration = Vector3(-1, -2, -3);
    source.mMaxAcceleration = 7.5f;
    source.mWorldToBody = Quat(0.0f, 0.0f, 0.70710677f, 0.70710677f);
    source.mAngularVelocity = Vector3(0.25f, 0.5f, 0.75f);
    source.mMaxAngularVelocity = Vector3(1, 1, 2);
    source.mAngularMomentum = Vector3(0, 0, 9);
    source.mTorque = Vector3(3, 0, -3);
    source.mInertia = Matrix3(2, 0, 0, 0, 3, 0, 0, 0, 4);
    // Deliberately not the true inverse of mInertia, whose last diagonal entry of 4 would give
    // 0.25. Getting 0.125 back proves that the matrix is stored and not worked out again on
    // loading.
    source.mInverseInertia = Matrix3(0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f);
    source.mDamageState = 2;

    std::stringstream binary;
    ASSERT_TRUE(source.SaveState(binary));
    // The last block holds three one-byte flags and 46 four-byte values: 3 + 46 x 4 = 187. The 46
    // are 45 floats, 18 of them in the two matrices, and the damage state.
    EXPECT_EQ(binary.str().size(), 70u + 8u + 187u);
    PhysicalObject fromBinary;
    ASSERT_TRUE(fromBinary.LoadState(binary));

    std::stringstream text;
    ASSERT_TRUE(source.DumpState(text));
    PhysicalObject fromText;
    ASSERT_TRUE(fromText.ReadState(text));

    for (const PhysicalObject* copy : {&fromBinary, &fromText}) {
        const char* form = copy == &fromBinary ? "binary" : "text";
        EXPECT_FALSE(copy->mAtRest) << form;
        EXPECT_FALSE(copy->mDynamic) << form;
        EXPECT_TRUE(copy->mAirborne) << form;
        EXPECT_EQ(copy->mMass, 12.5f) << form;
        EXPECT_EQ(copy->mVelocity, Vector3(1, 2, 3)) << form;
        EXPECT_EQ(copy->mMaxVelocity, Vector3(4, 5, 6)) << form;
        EXPECT_EQ(copy->mAcceleration, Vector3(-1, -2, -3)) << form;
        EXPECT_EQ(copy->mMaxAcceleration, 7.5f) << form;
        // A tolerance is used here because this number has more digits than the text form may
        // keep. The other values are short decimals that survive printing unchanged, so they are
        // compared exactly.
        EXPECT_NEAR(copy->mWorldToBody.z, 0.70710677f, 1e-5f) << form;
        EXPECT_EQ(copy->mAngularVelocity, Vector3(0.25f, 0.5f, 0.75f)) << form;
        EXPECT_EQ(copy->mMaxAngularVelocity, Vector3(1, 1, 2)) << form;
        EXPECT_EQ(copy->mAngularMomentum, Vector3(0, 0, 9)) << form;
        EXPECT_EQ(copy->mTorque, Vector3(3, 0, -3)) << form;
        EXPECT_EQ(copy->mInertia.m[1][1], 3.0f) << form;
        EXPECT_EQ(copy->mInverseInertia.m[2][2], 0.125f) << form;
        EXPECT_EQ(copy->mDamageState, 2) << form;
    }

    // A binary state cut inside PhysicalObject's block is refused.
    std::stringstream cut(binary.str().substr(0, 70 + 8 + 100));
    PhysicalObject fromCut;
    EXPECT_FALSE(fromCut.LoadState(cut));
}

// Registration puts an object in the general lists whatever its flags, and in the collider and
// mover lists according to its motion flags. Deleting the object has to undo all of that, because
// the lists hold raw pointers.
TEST(PhysicalObjectTest, RegistrationListsTheObjectByItsMotionFlags)
{
    struct Case
    {
        uint32_t flags;
        bool collider;
        bool mover;
    } cases[] = {{0x0, false, false}, {0xC, true, false}, {0x20, false, true}, {0x3C, true, true}};
    // One world serves all the cases, so an entry left behind by one case would also upset the
    // counts of the next.
    PhysicalWorld world;
    ObjectManager& objects = world.Objects();
    for (const Case& c : cases) {
        auto* object = new PhysicalObject;
        object->mId = objects.NextObjectId(true);
        object->mMotionFlags = c.flags;
        object->Register();
        // The second call is intended: registering twice must still leave a single entry, which
        // the counts of 1 below confirm.
        object->Register();
        EXPECT_EQ(objects.mPhysicalObjects.mCount, 1) << c.flags;
        EXPECT_EQ(objects.mPhysicalObjects.mData[0], object) << c.flags;
        EXPECT_EQ(objects.mStaticColliders.size(), c.collider ? 1u : 0u) << c.flags;
        EXPECT_EQ(objects.mMovers.size(), c.mover ? 1u : 0u) << c.flags;
        EXPECT_EQ(objects.mVisibleObjects.Find(object->mId), object) << c.flags;
        delete object;
        EXPECT_EQ(objects.mPhysicalObjects.mCount, 0) << c.flags;
        EXPECT_TRUE(objects.mStaticColliders.empty()) << c.flags;
        EXPECT_TRUE(objects.mMovers.empty()) << c.flags;
    }

    // A destroyed object's later entries move down one place.
    PhysicalObject& a = world.Add<PhysicalObject>(Vector3(0, 0, 0));
    auto* b = &world.Add<PhysicalObject>(Vector3(0, 0, 0));
    PhysicalObject& c = world.Add<PhysicalObject>(Vector3(0, 0, 0));
    delete b;
    ASSERT_EQ(objects.mPhysicalObjects.mCount, 2);
    EXPECT_EQ(objects.mPhysicalObjects.mData[0], &a);
    EXPECT_EQ(objects.mPhysicalObjects.mData[1], &c);
}

// Registration also decides which forces keep an eye on the object. In a single-player session a
// structure is watched by the opposing side, while a bridge is watched by both sides, even when
// one of them owns it or nobody does. The networked session and the plain object give no watchers.
// Slot 0 stays empty in every case.
TEST(PhysicalObjectTest, StructuresAndBridgesAreWatchedByTheOtherForces)
{
    struct Case
    {
        const char* name;
        uint32_t classFlag;
        int32_t force;
        int32_t sessionMode;
        bool watchedBy[3];
    } cases[] = {
        // Force 1 is the local force (team 1), force 2 the computer's (team 2).
        {"enemy structure", kFlagStructure, 2, kSessionSinglePlayer, {false, true, false}},
        {"own structure", kFlagStructure, 1, kSessionSinglePlayer, {false, false, true}},
        {"own bridge", kFlagBridge, 1, kSessionSinglePlayer, {false, true, true}},
        {"neutral bridge", kFlagBridge, 0, kSessionSinglePlayer, {false, true, true}},
        {"structure on a client", kFlagStructure, 1, kSessionNetworked, {false, false, false}},
        {"plain object", 0, 2, kSessionSinglePlayer, {false, false, false}},
    };
    for (const Case& c : cases) {
        PhysicalWorld world;
        world.Rules().mSessionMode = c.sessionMode;
        world.Rules().mLocalForce = 1;
        world.Rules().GetForce(2)->mComputer = true;
        auto* object = new PhysicalObject;
        object->mFlags |= c.classFlag;
        object->mForce = c.force;
        // The id is set by hand because it is the key the watch lists are searched by, both after
        // registration and after deletion.
        object->mId = 40;
        world.Objects().RegisterObject(object);
        for (int slot = 0; slot < 3; ++slot) {
            const bool watched = world.Rules().GetForce(slot)->mWatchedObjects.Find(40) != nullptr;
            EXPECT_EQ(watched, c.watchedBy[slot]) << c.name << ", force " << slot;
        }
        // A deleted object leaves every force's watch list (they hold its pointer).
        ASSERT_TRUE(world.Objects().DeleteObject(object));
        // The watch lists are examined after an update of zero length. The test thus asks that the
        // entries are gone by the end of that update, not at the moment DeleteObject returns, and
        // no simulated time passes meanwhile.
        world.Objects().Update(0.0f);
        for (int slot = 0; slot < 3; ++slot)
            EXPECT_EQ(world.Rules().GetForce(slot)->mWatchedObjects.Find(40), nullptr) << c.name << ", force " << slot;
    }
}

// UpdateBounds takes the box from the kit and derives radius, inertia, height and debug corners
// from it. It then stops the object and sets it on the ground. The box is off centre and the scale
// uneven, so that a mistake in either shows in the numbers.
TEST(PhysicalObjectTest, BoundsComeFromTheModelBox)
{
    PhysicalWorld world;
    BoxKit kit(Vector3(-2, -1, -0.5f), Vector3(4, 1, 1.5f));
    PhysicalObject object;
    object.mScale = Vector3(1, 2, 1);
    object.mMass = 60.0f;
    object.mPosition = Vector3(50, 50, 2);
    object.mVelocity = Vector3(5, 0, 0);
    object.mAtRest = false;
    object.mModelKit = &kit.mKit;
    object.UpdateBounds();

    // The box is kept unscaled even though the object is scaled by 2 in y. The scale enters where
    // sizes are derived: the farthest corner in the radius is (4, 2, 1.5), with y doubled.
    EXPECT_EQ(object.mBoxMin, Vector3(-2, -1, -0.5f));
    EXPECT_EQ(object.mBoxMax, Vector3(4, 1, 1.5f));
    EXPECT_FLOAT_EQ(object.mRadius, std::sqrt(16.0f + 4.0f + 2.25f));
    EXPECT_EQ(object.mBoundingRadius, object.mRadius);
    // A solid box 6 x 4 x 2 of mass 60.
    EXPECT_FLOAT_EQ(object.mInertia.m[0][0], 100.0f);
    EXPECT_FLOAT_EQ(object.mInertia.m[1][1], 200.0f);
    EXPECT_FLOAT_EQ(object.mInertia.m[2][2], 260.0f);
    EXPECT_EQ(object.mInertia.m[0][1], 0.0f);
    EXPECT_NEAR(object.mInverseInertia.m[0][0], 0.01f, 1e-7f);
    EXPECT_NEAR(object.mInverseInertia.m[2][2], 1.0f / 260.0f, 1e-7f);
    EXPECT_EQ(object.mHeight, 2.0f);
    // Corner 5 has the high x and z and the low y.
    EXPECT_EQ(object.mDebugBoxVertices[5].x, 4.0f);
    EXPECT_EQ(object.mDebugBoxVertices[5].y, -1.0f);
    EXPECT_EQ(object.mDebugBoxVertices[5].z, 1.5f);
    // Motion stops and the ground step puts the underside on the ground.
    EXPECT_EQ(object.mVelocity, Vector3(0, 0, 0));
    EXPECT_EQ(object.mSupportFace, -3);
    // The ground is at 0 and the underside lies 0.5 below the position, so the object comes down
    // from 2 to 0.5. It began 1.5 above the ground, near enough to be set down and not left in the
    // air.
    EXPECT_EQ(object.mPosition.z, 0.5f);
    EXPECT_FALSE(object.mAirborne);
    EXPECT_TRUE(object.mAtRest);

    // A massless box has no inverse inertia to take: the identity stays.
    PhysicalObject massless;
    massless.mMass = 0.0f;
    massless.mModelKit = &kit.mKit;
    massless.UpdateBounds();
    EXPECT_EQ(massless.mInverseInertia.m[0][0], 1.0f);
    EXPECT_EQ(massless.mInverseInertia.m[2][2], 1.0f);

    // A kit without a box for the variant leaves the bounds as they were.
    BoxKit empty(Vector3(1, 1, 1), Vector3(1, 1, 1));
    empty.mPart.mBounds.Reset();
    PhysicalObject unbounded;
    unbounded.mModelKit = &empty.mKit;
    unbounded.UpdateBounds();
    // These are the values a new object starts with. Its box reaches 0.5 from the origin, which is
    // why other tests here put an untouched object at 0.5 above the ground to have it standing.
    EXPECT_EQ(unbounded.mRadius, 0.7f);
    EXPECT_EQ(unbounded.mBoxMax, Vector3(0.5f, 0.5f, 0.5f));
}

// Both calls have to return quietly and leave the kit pointer null. The second passes an open,
// empty file, so it goes further than the null file does and meets the absent kit library.
TEST(PhysicalObjectTest, BindingWithoutAFileOrKitLibraryLeavesNoModel)
{
    PhysicalWorld world;
    PhysicalObject object;
    object.BindResources(nullptr);
    EXPECT_EQ(object.mModelKit, nullptr);
    File file(std::tmpfile());
    object.BindResources(file.get()); // no kit library in this world
    EXPECT_EQ(object.mModelKit, nullptr);
}

TEST(PhysicalObjectTest, AnObjectAtRestIsSkippedUntilAMessageMovesIt)
{
    PhysicalWorld world;
    PhysicalObject& object = world.Add<PhysicalObject>(Vector3(10, 10, 0.5f));
    // This sets the underside to 0.5 below the position, so the object already stands on the
    // ground and comes to rest before the counted updates start.
    object.ChooseSupportFace();
    ASSERT_TRUE(object.mAtRest);
    // The setup may itself have asked for heights, so the counter is cleared here. A count of 0
    // after five updates then shows that a resting object costs no terrain query, beyond the fact
    // that it did not move.
    world.mTerrain.mHeightQueries = 0;
    for (int i = 0; i < 5; ++i)
        object.Update(0.1f);
    EXPECT_EQ(object.mPosition, Vector3(10, 10, 0.5f));
    EXPECT_EQ(world.mTerrain.mHeightQueries, 0);

    // Message 3 gives a world velocity; on the ground the drag is 3 vx.
    MessageArg velocity(Vector3(10, 0, 0));
    EXPECT_EQ(object.HandleMessage(kMsgSetWorldVelocity, &velocity, nullptr), 1);
    // The message has to clear the rest flag itself. Otherwise the next update would skip the
    // object and the new velocity would have no effect.
    EXPECT_FALSE(object.mAtRest);
    object.Update(0.1f);
    // dx = 10 x 0.1 + (-30) x 0.005; v = 10 - 3.
    EXPECT_NEAR(object.mPosition.x, 10.85f, 1e-5f);
    EXPECT_NEAR(object.mVelocity.x, 7.0f, 1e-5f);
    EXPECT_EQ(object.mPosition.z, 0.5f);
}

// Each step moves the position by v x t + a x t x t / 2 using the velocity from before the step,
// and changes the velocity afterwards. With t = 0.5 the second factor is 0.125. The first step
// starts from rest, so there is no drag in it yet.
TEST(PhysicalObjectTest, FreeFallFollowsGravityAndAirDrag)
{
    PhysicalWorld world;
    // The ground is put far below, since an object within 3 of it would be set down instead of
    // falling.
    world.mTerrain.mGroundHeight = -1000.0f;
    PhysicalObject& object = world.Add<PhysicalObject>(Vector3(10, 10, 100));
    object.mAtRest = false;
    object.mAirborne = true;
    object.Update(0.5f);
    EXPECT_FLOAT_EQ(object.mPosition.z, 100.0f + PhysicalObject::kGravity * 0.125f);
    EXPECT_FLOAT_EQ(object.mVelocity.z, PhysicalObject::kGravity * 0.5f);
    EXPECT_TRUE(object.mAirborne);
    EXPECT_TRUE(object.mWasAirborne);
    // The next step feels the drag of 0.1 v against gravity.
    const float v = object.mVelocity.z;
    const float a = PhysicalObject::kGravity - 0.1f * v;
    const float z = object.mPosition.z;
    object.Update(0.5f);
    EXPECT_FLOAT_EQ(object.mPosition.z, z + v * 0.5f + a * 0.125f);
    EXPECT_FLOAT_EQ(object.mVelocity.z, v + a * 0.5f);
}

TEST(PhysicalObjectTest, AccelerationIsLimitedFromAboveByTheConsoleScale)
{
    class Pushed : public PhysicalObject
    {
    public:
        void ApplyControls(const Vector3& gravity) override
        {
            // The base class runs first and its result is then overwritten, so drag and gravity
            // drop out and the limit is tested on exactly 50 and -50.
            PhysicalObject::ApplyControls(gravity);
            mAcceleration = Vector3(50, -50, 0);
        }
    };
    PhysicalWorld world;
    world.mApp.mConsoleValues.mAccelerationScale = 2.0f;
    Pushed& object = world.Add<Pushed>(Vector3(10, 10, 0.5f));
    object.mAtRest = false;
    object.Update(0.1f);
    // 10 x 2 at most upwards; any amount downwards.
    EXPECT_NEAR(object.mVelocity.x, 2.0f, 1e-5f);
    EXPECT_NEAR(object.mVelocity.y, -5.0f, 1e-5f);
}

TEST(PhysicalObjectTest, SpinTurnsTheHeadingAndFollowsTheMomentum)
{
    PhysicalWorld world;
    PhysicalObject& object = world.Add<PhysicalObject>(Vector3(10, 10, 0.5f));
    MessageArg spin(Vector3(0, 0, 1));
    EXPECT_EQ(object.HandleMessage(kMsgSetWorldSpin, &spin, nullptr), 1);
    object.Update(0.1f);
    // On the ground the torque is -6 wz (unit inertia): the turn axis is
    // 1 + 0.005 x (-6), and the momentum gives wz = 0.1 x (-6).
    EXPECT_NEAR(object.mHeading, 0.097f, 1e-5f);
    EXPECT_NEAR(object.mAngularVelocity.z, -0.6f, 1e-5f);
    // The world-to-body rotation is the inverse of the orientation, which for a unit quaternion
    // means a negated vector part. The update must keep the two in step.
    EXPECT_NEAR(object.mWorldToBody.z, -object.mOrientation.z, 1e-7f);
}

// A refused message returns 0 and leaves the object as it was, still at rest. Each pairing of bad
// argument and message number gets a new object, so nothing carries over between checks.
TEST(PhysicalObjectTest, VelocityMessagesNeedAFiniteVector)
{
    struct Case
    {
        const char* name;
        MessageArg arg;
    };
    Case cases[] = {
        {"integer", MessageArg(5)},
        {"unsigned", MessageArg(5u)},
        {"float", FloatArg(5.0f)},
        {"no argument", MessageArg()},
        {"infinite", MessageArg(Vector3(INFINITY, 0, 0))},
        {"not a number", MessageArg(Vector3(0, NAN, 0))},
    };
    PhysicalWorld world;
    for (Case& c : cases) {
        for (int number : {kMsgSetWorldVelocity, kMsgSetBodyVelocity, kMsgSetWorldSpin}) {
            PhysicalObject object;
            EXPECT_EQ(object.HandleMessage(number, &c.arg, nullptr), 0) << c.name << " " << number;
            EXPECT_EQ(object.mVelocity, Vector3(0, 0, 0)) << c.name << " " << number;
            EXPECT_EQ(object.mAngularVelocity, Vector3(0, 0, 0)) << c.name << " " << number;
            EXPECT_TRUE(object.mAtRest) << c.name << " " << number;
        }
    }
    // The world velocity is turned into body axes; a body velocity is not.
    PhysicalObject turned;
    turned.mOrientation = Quat(Vector3::kZAxis, kHalfPi);
    // The inverse is set by hand because assigning mOrientation does not update it. The object is
    // turned a quarter about z, so its own x axis points along world y, and a world velocity of
    // (0, 10, 0) becomes (10, 0, 0) in body axes.
    turned.mWorldToBody = Quat(0, 0, -turned.mOrientation.z, turned.mOrientation.w);
    MessageArg north(Vector3(0, 10, 0));
    turned.HandleMessage(kMsgSetWorldVelocity, &north, nullptr);
    EXPECT_NEAR(turned.mVelocity.x, 10.0f, 1e-5f);
    EXPECT_NEAR(turned.mVelocity.y, 0.0f, 1e-5f);
    turned.HandleMessage(kMsgSetBodyVelocity, &north, nullptr);
    EXPECT_EQ(turned.mVelocity, Vector3(0, 10, 0));
}

// The step measures the gap between underside and ground. A dynamic object more than 3 above it is
// airborne and keeps its height; otherwise the clamp, if on, sets it on the ground from above or
// below. An object that is not dynamic comes down even from a gap of 9.5.
TEST(PhysicalObjectTest, GroundStepDecidesAirborneAndClampsToTheGround)
{
    struct Case
    {
        const char* name;
        float z;
        bool dynamic;
        bool groundClamp;
        bool airborne;
        float endZ;
    } cases[] = {
        // The underside lies 0.5 below the position; the ground is at 10.
        {"resting", 10.5f, true, true, false, 10.5f},
        {"2.9 above", 13.4f, true, true, false, 10.5f},
        {"3.1 above", 13.6f, true, true, true, 13.6f},
        {"not dynamic", 20.0f, false, true, false, 10.5f},
        {"not clamped", 12.0f, true, false, false, 12.0f},
        {"sunk", 5.0f, true, true, false, 10.5f},
    };
    PhysicalWorld world;
    world.mTerrain.mGroundHeight = 10.0f;
    for (const Case& c : cases) {
        PhysicalObject object;
        object.ChooseSupportFace();
        object.mPosition = Vector3(100, 100, c.z);
        object.mDynamic = c.dynamic;
        object.mGroundClamp = c.groundClamp;
        // Cleared first, so that a true value afterwards was set by the step. It ends as the
        // opposite of mAirborne.
        object.mAtRest = false;
        object.GroundStep();
        EXPECT_EQ(object.mAirborne, c.airborne) << c.name;
        EXPECT_FLOAT_EQ(object.mPosition.z, c.endZ) << c.name;
        EXPECT_EQ(object.mAtRest, !c.airborne) << c.name;
        EXPECT_EQ(object.mLastPosition, object.mPosition) << c.name;
    }
}

// The step compares the last position with the new one. A tracked or wheeled object that was over
// a bridge and has just left it is moved to the point the bridge returns. A long sideways move or
// another class of object is left alone, and the bridge is not asked.
TEST(PhysicalObjectTest, AGroundVehicleThatRunsOffADeckIsPutBack)
{
    struct Case
    {
        const char* name;
        uint32_t classFlag;
        Vector3 from;
        Vector3 to;
        bool bridge;
        Vector3 end;
        bool askedBridge;
    } cases[] = {
        {"tracked off a deck", kFlagTracked, {0, 0, 100}, {1, 0, 100}, true, {1, 0.5f, 99}, true},
        {"wheeled off a deck", kFlagWheeled, {0, 0, 100}, {0, 1, 100}, true, {1, 0.5f, 99}, true},
        {"no bridge there", kFlagTracked, {0, 0, 100}, {1, 0, 100}, false, {1, 0, 50.5f}, false},
        {"moved far sideways", kFlagTracked, {0, 0, 100}, {20, 20, 100}, true, {20, 20, 100}, false},
        {"not a ground vehicle", 0, {0, 0, 100}, {1, 0, 100}, true, {1, 0, 100}, false},
    };
    PhysicalWorld world;
    world.mTerrain.mGroundHeight = 50.0f;
    for (const Case& c : cases) {
        FakeBridge bridge;
        bridge.mDeckPoint = Vector3(1, 0.5f, 99);
        world.mTerrain.mBridge = c.bridge ? &bridge : nullptr;
        // Cover is reduced to the single point (0, 0), so the starting place is on the deck and
        // each destination is off it.
        world.mTerrain.mBridgeCovers = [](const Vector3& p) { return p.x == 0 && p.y == 0; };
        PhysicalObject object;
        object.mFlags |= c.classFlag;
        object.ChooseSupportFace();
        // With the clamp off, a change of height cannot come from ordinary ground following. The
        // drop to 50.5 in the case without a bridge therefore belongs to the handling of ground
        // vehicles.
        object.mGroundClamp = false;
        object.mLastPosition = c.from;
        object.mPosition = c.to;
        object.GroundStep();
        EXPECT_EQ(object.mPosition, c.end) << c.name;
        EXPECT_EQ(!bridge.mAsked.empty(), c.askedBridge) << c.name;
    }
    // The bridges were locals of the loop, while the world lives on, so the pointer is cleared
    // before the world is torn down.
    world.mTerrain.mBridge = nullptr;
}

// The number of the code is the axis, 1 to 3 for x to z, and its sign tells the low face from the
// high one. The three half sizes differ, so a mixed-up axis gives a wrong centre. The centre is in
// body axes and scaled: -3 x 2 = -6 when upright.
TEST(PhysicalObjectTest, TheSupportFaceIsTheOneThatPointsDown)
{
    struct Case
    {
        const char* name;
        Quat orientation;
        int32_t face;
        Vector3 centre;
    } cases[] = {
        {"upright", Quat(), -3, {0, 0, -6}},
        {"upside down", Quat(Vector3::kXAxis, kPi), 3, {0, 0, 6}},
        {"on its side", Quat(Vector3::kXAxis, kHalfPi), -2, {0, -4, 0}},
        {"on its nose", Quat(Vector3::kYAxis, -kHalfPi), -1, {-2, 0, 0}},
    };
    PhysicalWorld world;
    for (const Case& c : cases) {
        PhysicalObject object;
        object.mBoxMin = Vector3(-1, -2, -3);
        object.mBoxMax = Vector3(1, 2, 3);
        object.mScale = Vector3(2, 2, 2);
        // Standing first: a new object's face code is 3 before any choice.
        object.ChooseSupportFace();
        object.mOrientation = c.orientation;
        object.ChooseSupportFace();
        EXPECT_EQ(object.mSupportFace, c.face) << c.name;
        EXPECT_NEAR(object.mSupportCentre.x, c.centre.x, 1e-5f) << c.name;
        EXPECT_NEAR(object.mSupportCentre.y, c.centre.y, 1e-5f) << c.name;
        EXPECT_NEAR(object.mSupportCentre.z, c.centre.z, 1e-5f) << c.name;
        // The four contact points are the corners of that face.
        Vector3 sum(0, 0, 0);
        for (const Vector3& point : object.mContactPoints) {
            sum += point;
            // Whichever face is down, its corners have x at -1 or 1 before scaling, so 2 holds in
            // all four orientations.
            EXPECT_NEAR(std::fabs(point.x), 2.0f, 1e-5f) << c.name;
        }
        EXPECT_NEAR(sum.x * 0.25f, c.centre.x, 1e-5f) << c.name;
        EXPECT_NEAR(sum.z * 0.25f, c.centre.z, 1e-5f) << c.name;
    }
}

// The offset is added to the position to give the tested point, here (6, 5, z). With the ground at
// 10, a point 3.5 above misses and 2.5 above touches. At 2.5 below the depth is still 0, while 4
// below reports the full 4, not the excess over 3.
TEST(PhysicalObjectTest, ContactIsWithinThreeOfTheGroundOrBelowIt)
{
    struct Case
    {
        float z;
        bool contact;
        float depth;
    } cases[] = {{13.5f, false, 0}, {12.5f, true, 0}, {7.5f, true, 0}, {6.0f, true, 4.0f}};
    PhysicalWorld world;
    world.mTerrain.mGroundHeight = 10.0f;
    for (const Case& c : cases) {
        PhysicalObject object;
        object.mPosition = Vector3(5, 5, c.z);
        Vector3 point;
        float depth = -1.0f;
        EXPECT_EQ(object.TestContact(Vector3(1, 0, 0), point, depth), c.contact) << c.z;
        // The point is filled in even when there is no contact. The depth is checked only for a
        // contact, so its value after a miss is left open.
        EXPECT_EQ(point, Vector3(6, 5, c.z)) << c.z;
        if (c.contact) {
            EXPECT_FLOAT_EQ(depth, c.depth) << c.z;
        }
    }
}

TEST(PhysicalObjectTest, DrawingFollowsTheGroundAndSkipsHiddenObjects)
{
    PhysicalWorld world;
    world.mTerrain.mGroundHeight = 3.0f;
    BoxKit kit(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    PhysicalObject object;
    object.mModelKit = &kit.mKit;
    object.mBoxMin = Vector3(-1, -1, -1);
    object.mBoxMax = Vector3(1, 1, 1);
    // The box was assigned directly, so the support face has to be chosen after it. Drawing needs
    // the underside at -1 to work out the height.
    object.ChooseSupportFace();
    object.mPosition = Vector3(20, 30, 5.5f);

    object.Draw(PhysicalObject::kPassModels);
    ASSERT_EQ(kit.mPart.mDrawPasses.size(), 1u);
    EXPECT_EQ(kit.mPart.mDrawPasses[0], PhysicalObject::kPassModels);
    // Drawn on the ground: 3 - (-1).
    EXPECT_FLOAT_EQ(kit.mPart.mDrawnAt[0].z, 4.0f);
    // The ground height goes into the drawn position only. Drawing must not move the object
    // itself, which stays at 5.5.
    EXPECT_EQ(object.mPosition.z, 5.5f);

    struct Case
    {
        const char* name;
        bool visible;
        bool drawable;
        bool active;
    } hidden[] = {
        {"off the view", false, true, true}, {"not drawable", true, false, true}, {"inactive", true, true, false}};
    // Each case turns off one of the three conditions and leaves the other two on, so each alone
    // has to stop the drawing. The count stays at the 1 left by the first draw.
    for (const Case& c : hidden) {
        world.mTerrain.mVisible = [&c](const Vector3&) { return c.visible; };
        object.mDrawable = c.drawable;
        object.mActive = c.active;
        object.Draw(PhysicalObject::kPassModels);
        EXPECT_EQ(kit.mPart.mDrawPasses.size(), 1u) << c.name;
    }
}

// The failed line list serves as the sign that the box was attempted. The object has no kit, and
// the count builds up over the whole test, so the final 2 is one attempt through the object's own
// switch and one through the application flag.
TEST(PhysicalObjectTest, TheDebugBoxIsDrawnInTheModelPass)
{
    PhysicalWorld world;
    PhysicalObject object;
    object.mPosition = Vector3(20, 30, 0.5f);
    CapturedLog log;
    object.Draw(PhysicalObject::kPassEffects);
    object.Draw(PhysicalObject::kPassModels);
    EXPECT_FALSE(log.Contains("bad draw value: "));
    // Without a device the line list cannot be drawn, which is logged.
    object.mShowDebugBox = true;
    object.Draw(PhysicalObject::kPassEffects);
    EXPECT_FALSE(log.Contains("bad draw value: "));
    object.Draw(PhysicalObject::kPassModels);
    EXPECT_EQ(log.Count("bad draw value: "), 1);
    object.mShowDebugBox = false;
    world.mApp.mFlags |= kAppShowBoundingBoxes;
    object.Draw(PhysicalObject::kPassModels);
    EXPECT_EQ(log.Count("bad draw value: "), 2);
}

TEST(PhysicalObjectTest, PartsAreRelitOnlyForADrawnObject)
{
    PhysicalWorld world;
    BoxKit kit(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    PhysicalObject object;
    DirectionalLight light;
    // No kit is set yet, so this call checks just that the function returns without one.
    object.UpdatePartTransforms(light);
    object.mModelKit = &kit.mKit;
    object.mDrawable = false;
    object.UpdatePartTransforms(light);
    EXPECT_EQ(kit.mPart.mRelights, 0);
    object.mDrawable = true;
    object.UpdatePartTransforms(light);
    EXPECT_EQ(kit.mPart.mRelights, 1);
}

// The clone is an independent object that the caller owns, hence the unique_ptr. The kit pointer
// is left null in the copy, so the copy has to be given a kit of its own before it can draw a
// model.
TEST(PhysicalObjectTest, ACloneCopiesEveryFieldButTheKit)
{
    PhysicalWorld world;
    BoxKit kit(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    PhysicalObject source;
    source.mModelKit = &kit.mKit;
    source.mMass = 33.0f;
    source.mArmour[4] = 9;
    source.mHitPoints = 12;
    source.mMotionFlags = 0x3C;
    // This does not match the default box, whose underside is at -0.5. Finding -2 in the clone
    // shows that the derived support data is copied and not chosen afresh.
    source.mSupportCentre = Vector3(0, 0, -2);
    std::unique_ptr<GameObject> clone(source.Clone());
    auto* copy = dynamic_cast<PhysicalObject*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mModelKit, nullptr);
    EXPECT_EQ(copy->mMass, 33.0f);
    EXPECT_EQ(copy->mArmour[4], 9);
    EXPECT_EQ(copy->mHitPoints, 12);
    EXPECT_EQ(copy->mMotionFlags, 0x3Cu);
    EXPECT_EQ(copy->mSupportCentre, Vector3(0, 0, -2));
    EXPECT_NE(copy->mFlags & kFlagPhysicalObject, 0u);
}
