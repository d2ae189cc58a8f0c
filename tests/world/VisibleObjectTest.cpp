/*
 * Checks what VisibleObject adds to a game object: reading its template fields, saving and loading
 * its state, staying inside the world, level of detail, visibility, hit tests, registration and
 * cloning. The tests create a PhysicalWorld first, and it stands in for the application, terrain,
 * camera and object tables that the object consults. Tests change that world's fields and then
 * call a single method on the object. Level of detail also depends on the global renderer's
 * current device, which DeviceScope swaps and restores.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "common/renderer/DeviceInfo.h"
#include "common/renderer/Renderer.h"
#include "fixtures/MissionWriter.h"
#include "world/PhysicalTestWorld.h"
#include "world/RecordFile.h"
#include "world/VisibleObject.h"

using fixtures::GameObjectRecord;
using fixtures::MissionWriter;
using fixtures::VisibleObjectRecord;
using physicaltest::PhysicalWorld;

namespace {

using recordfile::File;

// Makes the renderer's current device a hardware one or not for one test.
class DeviceScope
{
public:
    // The old device is saved in the initializer list, before the body replaces it.
    explicit DeviceScope(bool hardware) : mSaved(gRenderer.mCurrentDevice)
    {
        mDevice.mIsHardware = hardware;
        // The renderer points into this object, so the scope has to outlive whatever asks for the
        // device.
        gRenderer.mCurrentDevice = &mDevice;
    }
    ~DeviceScope() { gRenderer.mCurrentDevice = mSaved; }
    // A copy would restore the saved device a second time, possibly while the original scope is
    // still in use.
    DeviceScope(const DeviceScope&) = delete;
    DeviceScope& operator=(const DeviceScope&) = delete;

private:
    DeviceInfo mDevice;
    DeviceInfo* mSaved;
};

} // namespace

TEST(VisibleObjectTest, TemplateReadsTheDataAfterTheObjectRecord)
{
    PhysicalWorld world;
    MissionWriter w;
    w.GameObjectData(GameObjectRecord{})
        .VisibleObjectData(VisibleObjectRecord{102.5f, 0, 7, std::string(40, 'r')});
    // The object record takes 72 bytes and the visible part 44, so a complete read ends at 116.
    ASSERT_EQ(w.Size(), 72u + 44u);
    File file(w.OpenForReading());
    VisibleObject object;
    ASSERT_TRUE(object.ReadTemplate(file.get()));
    EXPECT_EQ(object.mSpareFloat, 102.5f);
    EXPECT_FALSE(object.mGroundClamp);
    // The stored 7 shows that the flag is not compared with 1.
    EXPECT_TRUE(object.mAlignToGround); // any non-zero value
    // A name that fills its field without a NUL is cut to the stored size.
    EXPECT_EQ(std::string(object.mResourceName), std::string(31, 'r'));
    EXPECT_EQ(std::ftell(file.get()), 116);
}

TEST(VisibleObjectTest, ATemplateCutInAnyFieldFails)
{
    PhysicalWorld world;
    MissionWriter whole;
    whole.GameObjectData(GameObjectRecord{}).VisibleObjectData(VisibleObjectRecord{});
    // The cuts run from the end of the object record, where no visible field is left, to 115, one
    // byte short of the whole. Some fall inside a field, so a partly read value must fail too.
    for (size_t cut : {72u, 74u, 76u, 80u, 84u, 100u, 115u}) {
        MissionWriter w = whole;
        File file(w.CutAt(cut).OpenForReading());
        VisibleObject object;
        EXPECT_FALSE(object.ReadTemplate(file.get())) << "cut at " << cut;
    }
}

TEST(VisibleObjectTest, StatesRoundTripAfterTheObjectsPart)
{
    PhysicalWorld world;
    VisibleObject source;
    source.mPosition = Vector3(1.5f, 2.5f, 3.5f);
    source.mSpareFloat = 42.25f;
    source.mGroundClamp = false;
    source.mAlignToGround = true;
    source.mDrawable = false;
    source.mShowDebugBox = true;

    std::stringstream binary;
    ASSERT_TRUE(source.SaveState(binary));
    // Fixes the size of the binary form: the object's part followed by the visible part, with
    // nothing between or after them.
    EXPECT_EQ(binary.str().size(), static_cast<size_t>(GameObject::kStateSize + VisibleObject::kStateSize));
    VisibleObject fromBinary;
    ASSERT_TRUE(fromBinary.LoadState(binary));

    std::stringstream text;
    ASSERT_TRUE(source.DumpState(text));
    VisibleObject fromText;
    ASSERT_TRUE(fromText.ReadState(text));

    // Both forms must bring back the same values, so the copies share one set of checks.
    for (const VisibleObject* copy : {&fromBinary, &fromText}) {
        EXPECT_EQ(copy->mPosition, source.mPosition);
        EXPECT_EQ(copy->mSpareFloat, 42.25f);
        EXPECT_FALSE(copy->mGroundClamp);
        EXPECT_TRUE(copy->mAlignToGround);
        EXPECT_FALSE(copy->mDrawable);
        EXPECT_TRUE(copy->mShowDebugBox);
    }

    // A text state that stops early is a failed read.
    std::stringstream cut(text.str().substr(0, text.str().size() - 4));
    VisibleObject fromCut;
    EXPECT_FALSE(fromCut.ReadState(cut));
}

TEST(VisibleObjectTest, UpdateKeepsActiveObjectsInsideTheWorld)
{
    struct Case
    {
        const char* name;
        Vector3 start;
        bool active;
        Vector3 end;
    } cases[] = {
        {"negative x", {-5, 10, 0}, true, {0, 10, 0}},
        {"negative y", {3, -2, 7}, true, {3, 0, 7}},
        {"both", {-1, -1, -1}, true, {0, 0, -1}},
        {"inside", {5, 6, 7}, true, {5, 6, 7}},
        {"inactive", {-5, 10, 0}, false, {-5, 10, 0}},
    };
    PhysicalWorld world;
    for (const Case& c : cases) {
        VisibleObject object;
        object.mPosition = c.start;
        object.mActive = c.active;
        object.Update(0.1f);
        EXPECT_EQ(object.mPosition, c.end) << c.name;
    }
}

TEST(VisibleObjectTest, LevelOfDetailFollowsTheCameraDistanceAndDevice)
{
    struct Case
    {
        float distance;
        bool zoomed;
        bool hardware;
        int32_t level;
    } cases[] = {
        {320, false, true, 0},  {320, false, false, 1}, {349, false, true, 0},  {351, false, true, 1},
        {749, false, true, 1},  {800, false, true, 2},  {320, true, true, 1},   {299, true, true, 0},
        {899, true, false, 1},  {901, true, true, 2},
    };
    PhysicalWorld world;
    for (const Case& c : cases) {
        // Made anew for each case, and the former device is back before the next one begins.
        DeviceScope device(c.hardware);
        world.mCamera.mZoomed = c.zoomed;
        world.mCamera.mPosition = Vector3(100, 100, 20);
        VisibleObject object;
        // The factors 0.6 and 0.8 form a 3-4-5 triangle, so the offset has exactly the wanted
        // length: 320 gives (192, 256). Equal z keeps height out of it.
        object.mPosition = Vector3(100 + c.distance * 0.6f, 100 + c.distance * 0.8f, 20);
        object.UpdateLevelOfDetail();
        EXPECT_EQ(object.mLevelOfDetail, c.level)
            << c.distance << (c.zoomed ? " zoomed" : "") << (c.hardware ? " hardware" : " software");
    }
}

TEST(VisibleObjectTest, VisibilityTriesFivePointsAndNeverTheFourthCorner)
{
    PhysicalWorld world;
    VisibleObject object;
    object.mPosition = Vector3(100, 200, 5);
    object.mRadius = 10;
    // With no point visible, the search has to run through its whole list, and the terrain records
    // the points it was asked about.
    world.mTerrain.mVisible = [](const Vector3&) { return false; };
    EXPECT_FALSE(object.IsOnVisibleTerrain());
    // With radius 10 around (100, 200), these are the centre, the point at x + r and then three
    // corners of the square.
    const std::vector<std::pair<float, float>> expected = {{100, 200}, {110, 200}, {110, 210}, {90, 210}, {90, 190}};
    ASSERT_EQ(world.mTerrain.mCullingQueries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(world.mTerrain.mCullingQueries[i].x, expected[i].first) << i;
        EXPECT_EQ(world.mTerrain.mCullingQueries[i].y, expected[i].second) << i;
    }

    // Only the corner (x + r, y - r) visible: not on visible terrain.
    world.mTerrain.mVisible = [](const Vector3& p) { return p.x == 110 && p.y == 190; };
    EXPECT_FALSE(object.IsOnVisibleTerrain());
    // The first hit ends the test.
    world.mTerrain.mCullingQueries.clear();
    world.mTerrain.mVisible = [](const Vector3& p) { return p.x == 110 && p.y == 200; };
    EXPECT_TRUE(object.IsOnVisibleTerrain());
    // The centre fails and the second point succeeds, so the remaining three are not asked about.
    EXPECT_EQ(world.mTerrain.mCullingQueries.size(), 2u);

    // Without a terrain nothing is visible.
    world.mApp.mTerrain = nullptr;
    EXPECT_FALSE(object.IsOnVisibleTerrain());
}

TEST(VisibleObjectTest, HitTestNeedsTheSphereAndTheTurnedBox)
{
    struct Case
    {
        const char* name;
        Vector3 start;
        Vector3 direction;
        bool hit;
        float distance;
    } cases[] = {
        {"straight at the box", {-10, 0, 0}, {1, 0, 0}, true, 9.0f},
        {"through the sphere, past the box", {-10, 1.2f, 1.2f}, {1, 0, 0}, false, 0},
        {"past the sphere", {-10, 3, 0}, {1, 0, 0}, false, 0},
        {"box behind the start", {10, 0, 0}, {1, 0, 0}, false, 0},
        {"from inside the box", {0, 0, 0}, {0, 1, 0}, true, 0.0f},
    };
    PhysicalWorld world;
    VisibleObject object;
    object.mBoxMin = Vector3(-1, -1, -1);
    object.mBoxMax = Vector3(1, 1, 1);
    object.mBox = BoundingBox(object.mBoxMin, object.mBoxMax);
    object.mRadius = 2.0f;
    for (const Case& c : cases) {
        // Compared only after a hit, so a miss puts no demand on what the method leaves here.
        float distance = -1.0f;
        EXPECT_EQ(object.HitTest(c.start, c.direction, distance), c.hit) << c.name;
        if (c.hit) {
            EXPECT_NEAR(distance, c.distance, 1e-4f) << c.name;
        }
    }

    // Turned 45 degrees about z, the box's corner reaches out along x.
    object.mOrientation = Quat(Vector3::kZAxis, 0.78539819f);
    float distance = 0.0f;
    ASSERT_TRUE(object.HitTest(Vector3(-10, 0, 0), Vector3(1, 0, 0), distance));
    // The corner is sqrt(2), about 1.41, from the centre, so the ray meets it after about 8.59
    // units instead of 9.
    EXPECT_NEAR(distance, 10.0f - std::sqrt(2.0f), 1e-4f);
    // At y 1.5 the ray is inside the sphere but just beyond the corner's 1.41, so the box test
    // decides.
    EXPECT_FALSE(object.HitTest(Vector3(-10, 1.5f, 0), Vector3(1, 0, 0), distance));
}

TEST(VisibleObjectTest, RegistrationEntersTheVisibleTableOnce)
{
    PhysicalWorld world;
    // Allocated by hand so that the test can destroy the object while the world is still there to
    // be looked at.
    auto* object = new VisibleObject;
    // Set before Register, since the tables are searched by this id.
    object->mId = 77;
    object->Register();
    object->Register();
    EXPECT_EQ(world.Objects().mVisibleObjects.Find(77), object);
    EXPECT_EQ(world.Objects().mVisibleObjects.Size(), 1u);
    EXPECT_EQ(world.Objects().FindObject(77), object);
    // Destruction has to take the object out of both tables, or they would keep a pointer to freed
    // memory.
    delete object;
    EXPECT_EQ(world.Objects().mVisibleObjects.Find(77), nullptr);
    EXPECT_EQ(world.Objects().mVisibleObjects.Size(), 0u);
    EXPECT_EQ(world.Objects().FindObject(77), nullptr);
}

TEST(VisibleObjectTest, ACloneCopiesEveryField)
{
    PhysicalWorld world;
    VisibleObject source;
    source.mSpareFloat = 3.0f;
    source.mGroundClamp = false;
    source.mRadius = 9.0f;
    source.mBoxMax = Vector3(4, 5, 6);
    source.mSelected = true;
    source.mLevelOfDetail = 2;
    // Clone returns a base pointer that the caller owns; the cast below shows that the copy has
    // the derived type.
    std::unique_ptr<GameObject> clone(source.Clone());
    auto* copy = dynamic_cast<VisibleObject*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mSpareFloat, 3.0f);
    EXPECT_FALSE(copy->mGroundClamp);
    EXPECT_EQ(copy->mRadius, 9.0f);
    EXPECT_EQ(copy->mBoxMax, Vector3(4, 5, 6));
    EXPECT_TRUE(copy->mSelected);
    EXPECT_EQ(copy->mLevelOfDetail, 2);
    // Unlike the fields above, this one is not taken from the source: the copy is marked as a
    // clone.
    EXPECT_TRUE(copy->mIsClone);
    EXPECT_NE(copy->mFlags & kFlagVisibleObject, 0u);
}
