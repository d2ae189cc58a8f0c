/*
 * Checks how the object manager numbers, clones, finds, steps and deletes its objects. WorldTest
 * makes a manager of its own current and asks it directly, without running a frame.
 * ManagerUpdateTest takes the manager of a whole test world and drives it through Update, with
 * recorder objects that append their steps to one shared list, so the order of calls can be
 * compared. Objects are made with new and handed to the manager.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixtures/ManagerScope.h"
#include "game/GameTestWorld.h"
#include "game/TestObjects.h"
#include "app/GameApp.h"
#include "core/String.h"
#include "core/Vector3.h"
#include "world/CollisionBands.h"
#include "world/GameObject.h"
#include "world/MultiplayerPlacementRadius.h"
#include "world/ObjectManager.h"
#include "world/WorldTestObjects.h"
#include "world/WorldAccess.h"

namespace {

// A manager made current in the application object for one test.
class WorldTest : public ::testing::Test
{
protected:
    WorldTest() { mManagers.Objects(&mManager); }

    // Gives the template values that a clone test can tell apart: position x 10 must survive
    // cloning, height 30 must become 0 and owner 55 must be dropped. The manager keeps the
    // pointer; the returned one serves for comparison.
    RecordingObject* AddTemplate(const char* name)
    {
        auto* objectTemplate = new RecordingObject();
        objectTemplate->mTemplateName = name;
        objectTemplate->mPosition = Vector3(10.0f, 20.0f, 30.0f);
        objectTemplate->mOwnerUnitId = 55;
        mManager.AddTemplate(objectTemplate);
        return objectTemplate;
    }

    ObjectManager mManager;
    // Last: the old manager is back before this one is destroyed.
    fixtures::ManagerScope mManagers;
};

} // namespace

TEST_F(WorldTest, IdsCountUpFromEachRange)
{
    // Two counters run side by side: the plain one starts at 1, the local one at 0x80000001, with
    // the top bit set.
    EXPECT_EQ(mManager.NextObjectId(false), 1u);
    EXPECT_EQ(mManager.NextObjectId(true), 0x80000001u);
    mManager.NoteId(500);
    EXPECT_EQ(mManager.NextObjectId(false), 501u);
    mManager.NoteId(12); // lower ids change nothing
    mManager.NoteId(kNoObjectId);
    // 501 was handed out above, so 502 shows that neither 12 nor the no-object id moved the
    // counter.
    EXPECT_EQ(mManager.NextObjectId(false), 502u);
    mManager.NoteId(0x80000100u);
    EXPECT_EQ(mManager.NextObjectId(true), 0x80000101u);
    EXPECT_TRUE(IsLocalObjectId(0x80000000u));
    EXPECT_FALSE(IsLocalObjectId(0x7FFFFFFFu));
}

TEST_F(WorldTest, CreateFromTemplateClonesAndRegisters)
{
    AddTemplate("Platoon");
    GameObject* objectTemplate = mManager.FindTemplate(String("PLATOON"));
    ASSERT_NE(objectTemplate, nullptr);
    // A name must match in full; only its case is ignored, so a leading part finds nothing.
    EXPECT_EQ(mManager.FindTemplate(String("Plat")), nullptr);

    const Vector3 where(1.0f, 2.0f, 3.0f);
    GameObject* placed = mManager.CreateFromTemplate(objectTemplate, 2, &where, 40);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->mId, 40u);
    EXPECT_EQ(placed->mForce, 2);
    EXPECT_EQ(placed->mPosition.y, 2.0f);
    EXPECT_TRUE(placed->mIsClone);
    EXPECT_EQ(placed->mOwnerUnitId, kNoObjectId);
    EXPECT_EQ(mManager.FindObject(40), placed);
    // Creating with id 40 also moves the counter, as NoteId would, so the next id handed out
    // cannot collide with it.
    EXPECT_EQ(mManager.NextObjectId(false), 41u);

    // Without a position only the height is reset.
    GameObject* unplaced = mManager.CreateFromTemplate(objectTemplate, 1, nullptr, mManager.NextObjectId(true));
    ASSERT_NE(unplaced, nullptr);
    EXPECT_EQ(unplaced->mPosition.x, 10.0f);
    EXPECT_EQ(unplaced->mPosition.z, 0.0f);
    EXPECT_EQ(mManager.GetAllObjects().front(), unplaced); // newest first
    // Two clones only: the template is kept apart from the placed objects.
    EXPECT_EQ(mManager.GetAllObjects().size(), 2u);
    EXPECT_EQ(mManager.FindObject(kNoObjectId), nullptr);
}

// Answers, missing ones too, hold only until the template list grows; the
// first template of a name (case ignored) stays the answer, also for more
// names than the manager remembers.
TEST_F(WorldTest, TemplateAnswersFollowTheGrowingList)
{
    // Asked twice so that the second call can meet a remembered miss, which the template added
    // next must overturn.
    EXPECT_EQ(mManager.FindTemplate("TreadMark"), nullptr);
    EXPECT_EQ(mManager.FindTemplate("TreadMark"), nullptr);
    RecordingObject* first = AddTemplate("treadmark");
    EXPECT_EQ(mManager.FindTemplate("TreadMark"), first);
    EXPECT_EQ(mManager.FindTemplate(String("TREADMARK")), first);
    AddTemplate("TreadMark");
    EXPECT_EQ(mManager.FindTemplate("TreadMark"), first);
    EXPECT_EQ(mManager.FindTemplate(String()), nullptr);

    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i)
        names.push_back("Effect" + std::to_string(i));
    // Each name misses once before its template exists, so a stale miss would show up in the last
    // loop.
    for (const std::string& name : names)
        EXPECT_EQ(mManager.FindTemplate(name.c_str()), nullptr) << name;
    std::vector<RecordingObject*> made;
    for (const std::string& name : names)
        made.push_back(AddTemplate(name.c_str()));
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(mManager.FindTemplate(names[i].c_str()), made[i]) << names[i];
}

TEST_F(WorldTest, DeletionIsDeferredAndQueuedOnce)
{
    AddTemplate("Thing");
    GameObject* object = mManager.CreateFromTemplate(mManager.GetTemplate(0), 0, nullptr, 7);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(mManager.DeleteObject(object));
    EXPECT_FALSE(mManager.DeleteObject(object));
    // Deletion switches the object off at once, although it stays in memory until the queue is
    // emptied.
    EXPECT_FALSE(object->mActive);
    EXPECT_EQ(mManager.mPendingDeletion.size(), 1u);
    EXPECT_TRUE(mManager.FindPendingDeletion(7));
    EXPECT_EQ(mManager.FindObject(7), object); // still there until the tick ends
    EXPECT_FALSE(mManager.DeleteObject(nullptr));
}

TEST_F(WorldTest, AnObjectLeavesTheTableWhenDestroyed)
{
    auto* object = new RecordingObject();
    object->mId = 9;
    mManager.RegisterObject(object);
    mManager.RegisterObject(object); // a second registration does nothing
    EXPECT_EQ(mManager.GetAllObjects().size(), 1u);
    // Deleted directly, without the queue: destruction itself must take the object out of the id
    // lookup and the list, or both would hold a dead pointer.
    delete object;
    EXPECT_EQ(mManager.FindObject(9), nullptr);
    EXPECT_TRUE(mManager.GetAllObjects().empty());
}

namespace {

using Steps = std::vector<StepRecorder::Step>;

// A manager of its own, with the rest of the test world.
class ManagerUpdateTest : public ::testing::Test
{
protected:
    // Each recorder gets the address of the one list, so the steps of several objects end up in it
    // in the order they were run.
    StepRecorder* Add(const char* name, uint32_t id)
    {
        auto* object = new StepRecorder(&mSteps, name);
        object->mId = id;
        mWorld.Objects().RegisterObject(object);
        return object;
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const StepRecorder::Step& step : mSteps)
            names.push_back(step.mName);
        return names;
    }

    gametest::World mWorld;
    Steps mSteps;
};

} // namespace

// A frame is spent in steps of 0.75 s and a shorter rest: 2.0 gives 0.75, 0.75 and 0.5. A frame of
// 0 still gives one step, of length 0.
TEST_F(ManagerUpdateTest, LongFramesAreCutIntoSubStepsOfAtMostThreeQuartersOfASecond)
{
    struct Case
    {
        const char* name;
        float dt;
        std::vector<float> steps;
    };
    const Case cases[] = {
        {"two seconds", 2.0f, {0.75f, 0.75f, 0.5f}},
        {"exactly one sub-step", 0.75f, {0.75f}},
        {"a little more", 0.8f, {0.75f, 0.05f}},
        {"short", 0.016f, {0.016f}},
        {"none", 0.0f, {0.0f}},
    };
    Add("only", 0x80000001u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mSteps.clear();
        mWorld.Objects().Update(c.dt);
        ASSERT_EQ(mSteps.size(), c.steps.size());
        for (size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_NEAR(mSteps[i].mDt, c.steps[i], 1e-6f) << "sub-step " << i;
    }
}

TEST_F(ManagerUpdateTest, EachSubStepWalksNewestFirstAndNewObjectsWaitForTheNextFrame)
{
    StepRecorder* older = Add("older", 0x80000001u);
    Add("newer", 0x80000002u);
    // Registers a third object while the manager is walking its objects, which happens in the
    // first sub-step.
    older->mOnFirstUpdate = [this] { Add("born", 0x80000003u); };
    // 1.0 s makes two sub-steps, 0.75 and 0.25; the object born in the first is missing from the
    // second too.
    mWorld.Objects().Update(1.0f);
    EXPECT_EQ(Names(), (std::vector<std::string>{"newer", "older", "newer", "older"}));
    mSteps.clear();
    mWorld.Objects().Update(0.5f);
    EXPECT_EQ(Names(), (std::vector<std::string>{"born", "newer", "older"}));
}

TEST_F(ManagerUpdateTest, AnObjectDeletedMidUpdateStaysFoundAndInactiveUntilTheTickEnds)
{
    ObjectManager& objects = mWorld.Objects();
    StepRecorder* victim = Add("victim", 0x80000001u);
    StepRecorder* killer = Add("killer", 0x80000002u);
    bool seenInside = false;
    // Runs inside the first of two sub-steps, while the objects are being walked. The captured
    // locals outlive the call to Update below.
    killer->mOnFirstUpdate = [&] {
        EXPECT_TRUE(objects.DeleteObject(victim));
        EXPECT_FALSE(objects.DeleteObject(victim)); // queued once
        GameObject* found = objects.FindObject(0x80000001u);
        // Gathers what must hold during the update: the victim is still found by id, is inactive
        // and is listed as pending. Checking the flag afterwards also proves that the callback
        // ran.
        seenInside = found == victim && !found->mActive && objects.FindPendingDeletion(0x80000001u);
    };
    objects.Update(1.0f);
    EXPECT_TRUE(seenInside);
    // The killer runs first (newest); the victim is skipped from then on.
    EXPECT_EQ(Names(), (std::vector<std::string>{"killer", "killer"}));
    // Update has emptied the queue and the victim is gone, so from here on it is looked up by id
    // and its pointer is left alone.
    EXPECT_EQ(objects.FindObject(0x80000001u), nullptr);
    EXPECT_FALSE(objects.FindPendingDeletion(0x80000001u));
    EXPECT_TRUE(objects.mPendingDeletion.empty());
    EXPECT_EQ(objects.GetAllObjects().size(), 1u);
}

TEST_F(ManagerUpdateTest, TemplatesAreFoundByIndexWithinBounds)
{
    ObjectManager& objects = mWorld.Objects();
    mWorld.AddTemplate("First");
    mWorld.AddTemplate("Second");
    EXPECT_EQ(objects.GetTemplateCount(), 2);
    EXPECT_EQ(objects.GetTemplate(-1), nullptr);
    EXPECT_EQ(objects.GetTemplate(2), nullptr);
    ASSERT_NE(objects.GetTemplate(1), nullptr);
    EXPECT_STREQ(objects.GetTemplate(1)->mTemplateName, "Second");
}

TEST_F(ManagerUpdateTest, CreatingFromATemplateBindsTheCloneResources)
{
    auto* objectTemplate = new ResourceRecorder;
    objectTemplate->mTemplateName = "Crate";
    mWorld.Objects().AddTemplate(objectTemplate);
    auto* clone = static_cast<ResourceRecorder*>(mWorld.Objects().CreateFromTemplate(objectTemplate, 1, nullptr, 12));
    ASSERT_NE(clone, nullptr);
    // Bound once, and on the clone; the template's own count must stay at 0.
    EXPECT_EQ(clone->mBindings, 1);
    EXPECT_EQ(clone->mContent, "(none)"); // "failhere" names no file
    EXPECT_EQ(objectTemplate->mBindings, 0);
}

// Each radius containing the point adds its force's bit to the answer. At (125, 100) the squared
// distance to force 2's centre is 625, within 2500, and to force 1's it is 25, within 100, so 0x20
// and 0x01 make 0x21.
TEST_F(ManagerUpdateTest, PlacementTeamsCombineTheRadiiContainingThePoint)
{
    mWorld.MakeForces({4, 0, 1, 2, 3});
    ObjectManager& objects = mWorld.Objects();
    struct Radius
    {
        int32_t force;
        float x, y, radiusSquared;
    };
    // The last three sit on the same spot as force 2 but carry forces 0, 5 and -3. They must add
    // nothing to the answer.
    const Radius radii[] = {
        {2, 100.0f, 100.0f, 2500.0f}, {1, 120.0f, 100.0f, 100.0f}, {4, 0.0f, 0.0f, 1.0f},
        {0, 100.0f, 100.0f, 2500.0f}, {5, 100.0f, 100.0f, 2500.0f}, {-3, 100.0f, 100.0f, 2500.0f},
    };
    std::vector<std::unique_ptr<MultiplayerPlacementRadius>> owned;
    for (const Radius& r : radii) {
        auto& radius = owned.emplace_back(std::make_unique<MultiplayerPlacementRadius>());
        radius->mForce = r.force;
        radius->mPosition = Vector3(r.x, r.y, 0.0f);
        radius->mRadiusSquared = r.radiusSquared;
        // Writing at the index one past the end extends the list by one entry.
        objects.mPlacementRadii.At(objects.mPlacementRadii.mCount) = radius.get();
    }
    struct Case
    {
        const char* name;
        Vector3 point;
        uint32_t teams;
    };
    const Case cases[] = {
        {"force 2 of team 1", Vector3(100.0f, 140.0f, 0.0f), 0x20},
        {"on the edge (squared distance equal)", Vector3(100.0f, 150.0f, 0.0f), 0x20},
        {"forces 1 and 2", Vector3(125.0f, 100.0f, 0.0f), 0x21},
        {"force 4 of team 3", Vector3(0.5f, 0.0f, 0.0f), 0x4000},
        {"outside every radius", Vector3(900.0f, 900.0f, 0.0f), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(objects.GetPlacementTeamsAt(c.point), c.teams);
    }
    // The list holds bare pointers to radii that die with this function, while the world lives
    // until the fixture goes, so it must be emptied first.
    objects.mPlacementRadii.Resize(0);
}

TEST_F(ManagerUpdateTest, DestroyingAManagerLeavesTheCurrentOneAlone)
{
    Add("stays", 0x80000001u);
    auto* other = new ObjectManager;
    auto* object = new GameObject;
    object->mId = 0x80000001u; // the same id in both managers
    {
        // Registered while the other manager is current.
        fixtures::ManagerScope managers;
        managers.Objects(other);
        other->RegisterObject(object);
        other->AddTemplate(new GameObject);
    }
    // Its object and template are torn down while the world's manager is current. Were the object
    // removed from the current manager by id, "stays", which has the same id, would vanish from
    // the world.
    delete other;
    EXPECT_EQ(WorldObjects(), &mWorld.Objects());
    ASSERT_NE(mWorld.Objects().FindObject(0x80000001u), nullptr);
    EXPECT_EQ(mWorld.Objects().GetAllObjects().size(), 1u);
}

TEST_F(ManagerUpdateTest, ObjectsSharingAnIdLeaveTheTableOneByOne)
{
    ObjectManager& objects = mWorld.Objects();
    StepRecorder* first = Add("first", 0x80000009u);
    StepRecorder* second = Add("second", 0x80000009u);
    EXPECT_EQ(objects.FindObject(0x80000009u), second);
    // Removal must go by the object and not by its id alone, or the lookup would lose the second
    // one here. DeleteObject only queues; the short update after it carries the deletion out.
    objects.DeleteObject(first);
    objects.Update(0.1f);
    EXPECT_EQ(objects.FindObject(0x80000009u), second);
    objects.DeleteObject(second);
    objects.Update(0.1f);
    EXPECT_EQ(objects.FindObject(0x80000009u), nullptr);
    EXPECT_TRUE(objects.GetAllObjects().empty());
}

TEST_F(ManagerUpdateTest, TheArbitersBattleStepStartsWithTheCollisionStep)
{
    const CollisionBands& bands = *mWorld.Objects().mCollisionBands;
    EXPECT_FALSE(bands.IsFilled());
    mWorld.Arb().Update(0.1f); // not in battle: nothing
    EXPECT_FALSE(bands.IsFilled());
    mWorld.mApp.mState = kStateBattle;
    mWorld.Arb().Update(0.1f);
    EXPECT_TRUE(bands.IsFilled());
    EXPECT_EQ(bands.mTimeStep, 0.1f);
}
