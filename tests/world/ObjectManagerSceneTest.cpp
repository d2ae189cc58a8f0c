/*
 * Checks the ObjectManager's queries over the placed objects: picking along a ray, drawing around
 * the camera and collecting vehicles in a radius. Objects are registered with the fixture's world,
 * and DrawRecorder notes its draws in a shared list, so both the choice and the order of draws can
 * be compared. The camera belongs to the fixture while the application holds a plain pointer to
 * it, which has to be cleared before the camera goes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/BoundingBox.h"
#include "fixtures/FakeCamera.h"
#include "game/GameTestWorld.h"
#include "units/Actor.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"
#include "world/PhysicalObject.h"
#include "world/VisibleObject.h"

namespace {

struct Drawn
{
    std::string mName;
    int32_t mPass;
    // Lets whole vectors of draws be compared in one expectation.
    bool operator==(const Drawn&) const = default;
};

// Records its draws under its name.
class DrawRecorder : public VisibleObject
{
public:
    DrawRecorder(std::vector<Drawn>* log, std::string name) : mLog(log), mName(std::move(name)) {}
    void Draw(int32_t pass) override { mLog->push_back({mName, pass}); }

    // Not owned: it points to the fixture's list, which must exist whenever the object is drawn.
    std::vector<Drawn>* mLog;
    std::string mName;
};

// A vehicle with nothing but its place.
class ParkedVehicle : public Actor
{
public:
    int32_t GetCategory() const override { return 0; }
    uint32_t GetTargetId() const override { return kNoObjectId; }
};

class SceneTest : public ::testing::Test
{
protected:
    // mCamera is destroyed before mWorld, so without this the world would be torn down with a
    // pointer to a camera that is gone.
    ~SceneTest() override { mWorld.mApp.mObserver = nullptr; }

    Observer& PlaceCamera(const Vector3& where)
    {
        mCamera = std::make_unique<fixtures::FakeCamera>();
        mCamera->mPosition = where;
        mWorld.mApp.mObserver = mCamera.get();
        return *mCamera;
    }

    // A registered unit box (half-size 0.5) at the position.
    PhysicalObject* AddBox(uint32_t id, const Vector3& where, uint32_t extraFlags = 0)
    {
        auto* box = new PhysicalObject;
        box->mId = id;
        box->mPosition = where;
        // Added to the flags the class has set itself, and before registering, so the manager gets
        // the object complete.
        box->mFlags |= extraFlags;
        mWorld.Objects().RegisterObject(box);
        return box;
    }

    DrawRecorder* AddDrawn(const char* name, uint32_t id, const Vector3& where, uint32_t extraFlags = 0)
    {
        auto* object = new DrawRecorder(&mDrawn, name);
        object->mId = id;
        object->mPosition = where;
        object->mFlags |= extraFlags;
        mWorld.Objects().RegisterObject(object);
        return object;
    }

    // Casts along +x from the start. The distance is an output and is overwritten even when
    // nothing is hit.
    PhysicalObject* Pick(const Vector3& start, float& distance, bool playerPick, const GameObject* skip = nullptr,
                         bool skipVehicles = false)
    {
        return mWorld.Objects().PickObject(start, Vector3(1.0f, 0.0f, 0.0f), distance, playerPick, skip,
                                           skipVehicles);
    }

    gametest::World mWorld;
    std::unique_ptr<Observer> mCamera;
    std::vector<Drawn> mDrawn;
};

} // namespace

TEST_F(SceneTest, PickTakesTheNearestHitAndGivesTiesToTheLaterObject)
{
    const Vector3 origin(0.0f, 0.0f, 0.0f);
    float distance = 0.0f;
    EXPECT_EQ(Pick(origin, distance, false), nullptr);
    // With no hit the distance is this large start value, not 0.
    EXPECT_EQ(distance, 1e11f);

    // The farther box is registered first, so the nearer one must win by distance. The faces lie
    // half a unit before the centres, giving 9.5 and 19.5; the third box spans y from 4.5 to 5.5,
    // which the ray at y = 0 misses.
    PhysicalObject* far = AddBox(1, Vector3(20.0f, 0.0f, 0.0f));
    PhysicalObject* first = AddBox(2, Vector3(10.0f, 0.0f, 0.0f));
    AddBox(3, Vector3(10.0f, 5.0f, 0.0f)); // off the ray
    EXPECT_EQ(Pick(origin, distance, false), first);
    EXPECT_NEAR(distance, 9.5f, 1e-4f);

    PhysicalObject* twin = AddBox(4, Vector3(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(Pick(origin, distance, false), twin);
    EXPECT_NEAR(distance, 9.5f, 1e-4f);

    // An inactive object does not block the ray: the pick goes through to the box behind.
    twin->mActive = false;
    first->mActive = false;
    EXPECT_EQ(Pick(origin, distance, false), far);
    EXPECT_NEAR(distance, 19.5f, 1e-4f);
}

TEST_F(SceneTest, PickLeavesOutWhatEachModeSkips)
{
    mWorld.MakeForces({4, 0, 1});
    mWorld.Rules().mLocalForce = 1;
    const Vector3 origin(0.0f, 0.0f, 0.0f);
    // Stands behind the tested box, so a skipped box shows as a hit on this one instead of an
    // empty result.
    PhysicalObject* backstop = AddBox(1, Vector3(60.0f, 0.0f, 0.0f));
    struct Case
    {
        const char* name;
        uint32_t flags;
        int32_t force;
        bool selected;
        bool playerPick;
        bool skipIt;
        bool skipVehicles;
        bool picked;
    };
    // The two modes differ. A player's pick takes bridges and ignores the object to skip, but
    // passes over the player's own selected vehicles, here those of force 1. A line of sight
    // passes over bridges and the given object, and over vehicles when asked. The camera is left
    // out in both.
    const Case cases[] = {
        {"plain, line of sight", 0, 0, false, false, false, false, true},
        {"plain, player", 0, 0, false, true, false, false, true},
        {"the camera", kFlagObserver, 0, false, false, false, false, false},
        {"the camera, player", kFlagObserver, 0, false, true, false, false, false},
        {"the object to skip", 0, 0, false, false, true, false, false},
        {"the object to skip, player", 0, 0, false, true, true, false, true},
        {"a bridge", kFlagBridge, 0, false, false, false, false, false},
        {"a bridge, player", kFlagBridge, 0, false, true, false, false, true},
        {"a vehicle skipped", kFlagActor, 0, false, false, false, true, false},
        {"a vehicle kept", kFlagActor, 0, false, false, false, false, true},
        {"own selected vehicle, player", kFlagActor, 1, true, true, false, false, false},
        {"own selected vehicle, line of sight", kFlagActor, 1, true, false, false, false, true},
        {"enemy selected vehicle, player", kFlagActor, 2, true, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicalObject* box = AddBox(2, Vector3(30.0f, 0.0f, 0.0f), c.flags);
        box->mForce = c.force;
        box->mSelected = c.selected;
        float distance = 0.0f;
        PhysicalObject* hit = Pick(origin, distance, c.playerPick, c.skipIt ? box : nullptr, c.skipVehicles);
        EXPECT_EQ(hit, c.picked ? box : backstop);
        mWorld.Objects().DeleteObject(box);
        // The update removes the deleted box, so the next case can use id 2 again without an old
        // box in the ray's way.
        mWorld.Objects().Update(0.0f);
    }
}

TEST_F(SceneTest, PlayerPickIgnoresObjectsAKilometreAway)
{
    const Vector3 origin(0.0f, 0.0f, 0.0f);
    // The box's near face is at 1023.5, yet the player's pick leaves it out, while the other mode
    // takes it. At 1023 a box is within reach.
    PhysicalObject* atLimit = AddBox(1, Vector3(1024.0f, 0.0f, 0.0f));
    float distance = 0.0f;
    EXPECT_EQ(Pick(origin, distance, true), nullptr);
    EXPECT_EQ(Pick(origin, distance, false), atLimit);
    PhysicalObject* inside = AddBox(2, Vector3(1023.0f, 0.0f, 0.0f));
    EXPECT_EQ(Pick(origin, distance, true), inside);
}

// Distance decides first: 1023 is drawn and 1024 is not, except that bridges, roads, minefields
// and forests are drawn from 5000 away. An inactive object is left out even with the debug flag
// set.
TEST_F(SceneTest, DrawingWalksTwiceNewestFirstAndSkipsByDistanceAndFlags)
{
    PlaceCamera(Vector3(0.0f, 0.0f, 0.0f));
    AddDrawn("near", 1, Vector3(1023.0f, 0.0f, 0.0f));
    AddDrawn("far", 2, Vector3(0.0f, 1024.0f, 0.0f));
    AddDrawn("far bridge", 3, Vector3(5000.0f, 0.0f, 0.0f), kFlagBridge);
    AddDrawn("far road", 4, Vector3(5000.0f, 0.0f, 0.0f), kFlagRoad);
    AddDrawn("far minefield", 5, Vector3(5000.0f, 0.0f, 0.0f), kFlagMinefield);
    AddDrawn("far forest", 6, Vector3(5000.0f, 0.0f, 0.0f), kFlagForest);
    AddDrawn("foliage", 7, Vector3(10.0f, 0.0f, 0.0f), kFlagFoliage);
    AddDrawn("inactive", 8, Vector3(10.0f, 0.0f, 0.0f))->mActive = false;

    mWorld.mApp.mFlags |= kAppShowAllObjects;
    mWorld.Objects().DrawObjects();
    const std::vector<std::string> shown = {"foliage", "far forest", "far minefield", "far road", "far bridge", "near"};
    std::vector<Drawn> expected;
    // Pass 2 covers the whole list before pass 1 starts, so the 6 names give 12 draws. Within a
    // pass the order is the reverse of registration.
    for (const int32_t pass : {2, 1}) {
        for (const std::string& name : shown)
            expected.push_back({name, pass});
    }
    EXPECT_EQ(mDrawn, expected);

    // Without the debug flag forests and foliage are left out.
    mDrawn.clear();
    mWorld.mApp.mFlags &= ~kAppShowAllObjects;
    mWorld.Objects().DrawObjects();
    EXPECT_EQ(mDrawn, (std::vector<Drawn>{{"far minefield", 2}, {"far road", 2}, {"far bridge", 2}, {"near", 2},
                                          {"far minefield", 1}, {"far road", 1}, {"far bridge", 1}, {"near", 1}}));

    // Without a camera nothing is drawn.
    mDrawn.clear();
    mWorld.mApp.mObserver = nullptr;
    mWorld.Objects().DrawObjects();
    EXPECT_TRUE(mDrawn.empty());
}

TEST_F(SceneTest, VehiclesInARadiusComeFromTheEndOfTheList)
{
    ObjectManager& objects = mWorld.Objects();
    std::vector<std::unique_ptr<ParkedVehicle>> vehicles;
    // The radius of 5 is inclusive and ignores height: (3, 4) is exactly 5 away although it lies
    // 900 up, and so is (-5, 0), while 5.01 falls outside.
    const Vector3 places[] = {{3.0f, 4.0f, 900.0f}, {10.0f, 0.0f, 0.0f}, {0.0f, 5.01f, 0.0f}, {-5.0f, 0.0f, 0.0f}};
    for (const Vector3& where : places) {
        auto& vehicle = vehicles.emplace_back(std::make_unique<ParkedVehicle>());
        vehicle->mPosition = where;
        // Writing one past the end makes the list grow by one. The vehicles are put in directly
        // and stay owned by the local vector.
        objects.mVehicles.At(objects.mVehicles.mCount) = vehicle.get();
    }
    vehicles[3]->mActive = false; // no activity test
    DynamicArray<Actor*> found(8);
    // A vehicle outside the radius, so it would show up in the result if the old content were
    // kept.
    found.At(0) = vehicles[1].get(); // emptied first
    objects.GetVehiclesInRadius(found, Vector3(0.0f, 0.0f, 0.0f), 5.0f);
    ASSERT_EQ(found.mCount, 2);
    EXPECT_EQ(found.mData[0], vehicles[3].get());
    EXPECT_EQ(found.mData[1], vehicles[0].get());
    // The local vector frees the vehicles when the test ends, before the world goes, so the list
    // must not keep pointers to them.
    objects.mVehicles.Resize(0);
}
