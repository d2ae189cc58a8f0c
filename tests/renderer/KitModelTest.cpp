// Model kits built by hand from recording parts: drawing through the tree
// with placements, variants and hidden nodes; named nodes and attachment
// points; bounding boxes; relighting; copies; and refused selectors and
// cycles.
#include "common/renderer/ModelKit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "FontTestSupport.h"
#include "KitRecordingPart.h"
#include "common/renderer/DirectionalLight.h"

namespace {

using namespace kit_test;

// hull (root) -> turret -> gun, and hull -> wheel; all for pair (0, 0),
// wheel also for (1, 2).
class KitModelTest : public RunningRendererTest
{
protected:
    void SetUp() override
    {
        RunningRendererTest::SetUp();
        mHullPart = new RecordingPart("hull", &mDraws);
        mTurretPart = new RecordingPart("turret", &mDraws);
        mGunPart = new RecordingPart("gun", &mDraws);
        mWheelPart = new RecordingPart("wheel", &mDraws);
        mParts = {mHullPart, mTurretPart, mGunPart, mWheelPart};

        auto* hull = new KitModel("Hull");
        hull->mParts[0] = mHullPart;
        hull->SetPartRecords({Record("Turret", {1, 0, 1}), Record("Wheels", {0, 0, -1})}, 0, 0);
        auto* turret = new KitModel("Turret");
        turret->mParts[0] = mTurretPart;
        turret->SetPartRecords({Record("Gun", {2, 0, 0}), Record("Muzzle", {3, 0, 0.5f})}, 0, 0);
        auto* gun = new KitModel("Gun");
        gun->mParts[0] = mGunPart;
        auto* wheel = new KitModel("Wheels");
        wheel->mParts[0] = mWheelPart;
        wheel->mParts[5] = mWheelPart;
        ASSERT_TRUE(mKit.AddModel(hull, 0, 0));
        ASSERT_TRUE(hull->AttachChild(turret, 0, 0));
        ASSERT_TRUE(turret->AttachChild(gun, 0, 0));
        ASSERT_TRUE(hull->AttachChild(wheel, 0, 0));
        ASSERT_TRUE(hull->AttachChild(wheel, 1, 2));
    }
    void TearDown() override
    {
        for (ModelPart* part : mParts)
            delete part;
        RunningRendererTest::TearDown();
    }

    static KitPartRecord Record(const char* name, const Vector3& position)
    {
        Transform t;
        t.mT = position;
        return KitPartRecord(name, position, t, "");
    }

    std::vector<std::string> DrawnNames() const
    {
        std::vector<std::string> names;
        for (const auto& call : mDraws)
            names.push_back(call.name);
        return names;
    }

    std::vector<RecordingPart::DrawCall> mDraws;
    RecordingPart* mHullPart;
    RecordingPart* mTurretPart;
    RecordingPart* mGunPart;
    RecordingPart* mWheelPart;
    std::vector<ModelPart*> mParts;
    ModelKit mKit;
};

void ExpectNear(const Vector3& a, const Vector3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(KitModelTest, ChildrenArePlacedAtTheirParentsAttachmentPoints)
{
    KitModel* turret = mKit.FindPart("Turret");
    ASSERT_NE(turret, nullptr);
    // Attaching took the position of the parent's record of that name.
    EXPECT_EQ(turret->mPositions[0], Vector3(1, 0, 1));
    mKit.Draw(Vector3(10, 20, 30), Quat(), Vector3(2, 2, 2), 0, 0, ModelPart::kPassOpaque);
    ASSERT_EQ(DrawnNames(), (std::vector<std::string>{"hull", "turret", "gun", "wheel"}));
    ExpectNear(mDraws[0].translation, Vector3(10, 20, 30));
    // Offsets are scaled component by component.
    ExpectNear(mDraws[1].translation, Vector3(12, 20, 32));
    ExpectNear(mDraws[2].translation, Vector3(16, 20, 32));
    ExpectNear(mDraws[3].translation, Vector3(10, 20, 28));
    for (const auto& call : mDraws)
        EXPECT_EQ(call.passFlags, ModelPart::kPassOpaque);
}

TEST_F(KitModelTest, ParentRotationsAndOffsetsCarryDown)
{
    KitModel* turret = mKit.FindPart("Turret");
    turret->mOrientation = Quat(Vector3(0, 0, 1), 1.5707964f);
    turret->mOffset = Vector3(0, 0, 0.5f);
    mKit.Draw(Vector3(0, 0, 0), Quat(), Vector3(1, 1, 1), 0, 0, 3);
    // The gun's (2, 0, 0) is turned a quarter about z by the turret.
    ExpectNear(mDraws[1].translation, Vector3(1, 0, 1.5f));
    ExpectNear(mDraws[2].translation, Vector3(1, 2, 1.5f));
    ExpectNear(mKit.GetPartPosition("Muzzle", 0, 0), Vector3(1, 3, 2));
    const Quat q = mKit.GetPartOrientation("Muzzle", 0, 0);
    ExpectNear(q.Rotate(Vector3(1, 0, 0)), Vector3(0, 1, 0));
}

TEST_F(KitModelTest, AHiddenNodeHidesItsSubtreeButStaysFoundAndLit)
{
    KitModel* turret = mKit.FindPart("Turret");
    turret->mVisible = false;
    mKit.Draw(Vector3(0, 0, 0), Quat(), Vector3(1, 1, 1), 0, 0, 3);
    EXPECT_EQ(DrawnNames(), (std::vector<std::string>{"hull", "wheel"}));
    EXPECT_EQ(mKit.FindPart("Gun"), turret->FindChild("Gun"));
    DirectionalLight light;
    mKit.LightParts(light, 0, 0);
    EXPECT_EQ(mTurretPart->mRelights, 1);
    EXPECT_EQ(mGunPart->mRelights, 1);
    EXPECT_FALSE(mGunPart->mLastStoreBack);
}

TEST_F(KitModelTest, VariantsSelectPartsAndChildren)
{
    // Pair (1, 2) is variant 5: the root has no part there but passes on to
    // the wheel, the only child flagged for it.
    mKit.Draw(Vector3(0, 0, 0), Quat(), Vector3(1, 1, 1), 1, 2, 3);
    EXPECT_EQ(DrawnNames(), (std::vector<std::string>{"wheel"}));
    mHullPart->mBounds = BoundingBox(Vector3(-2, -1, 0), Vector3(2, 1, 1));
    mTurretPart->mBounds = BoundingBox(Vector3(-1, -1, 0), Vector3(1, 1, 3));
    const BoundingBox both = mKit.GetBoundingBox(0, 0);
    EXPECT_EQ(both.mMax.z, 4.0f); // the turret's box moved up by its record
    mWheelPart->mBounds = BoundingBox(Vector3(-1, -1, 0), Vector3(1, 1, 1));
    // Variant 5: the turret is not flagged; the wheel counts, unshifted for
    // want of a record of that variant; the rootless box still has x extent.
    const BoundingBox five = mKit.GetBoundingBox(1, 2);
    EXPECT_EQ(five.mMin, Vector3(-1, -1, 0));
    EXPECT_EQ(five.mMax, Vector3(1, 1, 1));
}

TEST_F(KitModelTest, FlatChildrenStayOutOfTheBox)
{
    mHullPart->mBounds = BoundingBox(Vector3(-2, -1, 0), Vector3(2, 1, 1));
    mTurretPart->mBounds = BoundingBox(Vector3(-5, -5, 0), Vector3(5, 5, 0.2f));
    mGunPart->mBounds = BoundingBox();
    mWheelPart->mBounds = BoundingBox(Vector3(0, 0, 0), Vector3(3, 0.5f, 0.3f));
    const BoundingBox box = mKit.GetBoundingBox(0, 0);
    // The 0.2-high turret is left out; the 0.3-high wheel is in, moved by
    // the hull's "Wheels" record (0, 0, -1).
    EXPECT_EQ(box.mMin, Vector3(-2, -1, -1));
    EXPECT_EQ(box.mMax, Vector3(3, 1, 1));
}

TEST_F(KitModelTest, UnknownNamesGiveNeutralAnswers)
{
    EXPECT_EQ(mKit.FindPart("Nothing"), nullptr);
    EXPECT_EQ(mKit.GetPartPosition("Nothing", 0, 0), Vector3(0, 0, 0));
    const Quat q = mKit.GetPartOrientation("Nothing", 0, 0);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(mKit.FindPartRecord("Nothing", 0, 0), nullptr);
    ASSERT_NE(mKit.FindPartRecord("Muzzle", 0, 0), nullptr);
    EXPECT_EQ(mKit.FindPartRecord("Muzzle", 0, 0)->mPosition, Vector3(3, 0, 0.5f));
    // The attachment point exists only for the pair it was loaded for.
    EXPECT_EQ(mKit.FindPartRecord("Muzzle", 0, 1), nullptr);
}

TEST_F(KitModelTest, RelightingSkipsWheelsByNameAndStopsWithoutAPart)
{
    struct Case
    {
        const char* name;
        bool relit;
    } cases[] = {{"FrontWheel", false}, {"Wheels", true}, {"wheel", true}, {"Wheel", false}};
    for (const Case& k : cases) {
        RecordingPart part(k.name, nullptr);
        RecordingPart below("below", nullptr);
        KitModel* node = new KitModel(k.name);
        node->mParts[0] = &part;
        KitModel* child = new KitModel("Below");
        child->mParts[0] = &below;
        ASSERT_TRUE(node->AttachChild(child, 0, 0));
        DirectionalLight light;
        node->LightParts(light, 0, 0);
        EXPECT_EQ(part.mRelights, k.relit ? 1 : 0) << k.name;
        EXPECT_EQ(below.mRelights, 1) << k.name;
        // No part for the pair: nothing below is relit either.
        node->LightParts(light, 2, 2);
        EXPECT_EQ(below.mRelights, 1) << k.name;
        delete node;
    }
}

TEST_F(KitModelTest, SelectorsAboveTwoAreRefused)
{
    int c = -1;
    EXPECT_FALSE(KitModel::VariantIndex(3, 0, c));
    EXPECT_FALSE(KitModel::VariantIndex(0, 65535, c));
    EXPECT_EQ(c, -1);
    EXPECT_TRUE(KitModel::VariantIndex(2, 2, c));
    EXPECT_EQ(c, 8);
    mKit.Draw(Vector3(0, 0, 0), Quat(), Vector3(1, 1, 1), 3, 0, 3);
    EXPECT_TRUE(mDraws.empty());
    EXPECT_EQ(mKit.FindPartRecord("Muzzle", 0, 3), nullptr);
    KitModel* extra = new KitModel("Extra");
    EXPECT_FALSE(mKit.AddModel(extra, 0, 9));
    delete extra;
}

TEST_F(KitModelTest, CopiesTurnIndependentlyAndShareParts)
{
    ModelKit copy(mKit);
    KitModel* mine = copy.FindPart("Turret");
    KitModel* theirs = mKit.FindPart("Turret");
    ASSERT_NE(mine, nullptr);
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(mine->mParts[0], theirs->mParts[0]);
    mine->mOrientation = Quat(Vector3(0, 0, 1), 1.0f);
    mine->mVisible = false;
    EXPECT_EQ(theirs->mOrientation.w, 1.0f);
    EXPECT_TRUE(theirs->mVisible);
    copy.Draw(Vector3(0, 0, 0), Quat(), Vector3(1, 1, 1), 0, 0, 3);
    EXPECT_EQ(DrawnNames(), (std::vector<std::string>{"hull", "wheel"}));
}

TEST_F(KitModelTest, LoopsInTheTreeAreRefused)
{
    KitModel* hull = mKit.FindModel("Hull");
    KitModel* gun = mKit.FindPart("Gun");
    EXPECT_FALSE(gun->AttachChild(hull, 0, 0));
    EXPECT_FALSE(gun->AttachChild(gun, 0, 0));
    EXPECT_FALSE(gun->AttachChild(nullptr, 0, 0));
    EXPECT_FALSE(gun->AddChild(hull));
    mKit.Draw(Vector3(0, 0, 0), Quat(), Vector3(1, 1, 1), 0, 0, 3);
    EXPECT_EQ(mDraws.size(), 4u);
}

TEST_F(KitModelTest, ANodeHeldTwiceGoesWithItsLastHolder)
{
    // The gun also hangs below the wheel; deleting the kit frees it once.
    KitModel* gun = mKit.FindPart("Gun");
    KitModel* wheel = mKit.FindPart("Wheels");
    ASSERT_TRUE(wheel->AttachChild(gun, 0, 0));
    EXPECT_EQ(gun->mReferenceCount, 2);
    mKit.Draw(Vector3(0, 0, 0), Quat(), Vector3(1, 1, 1), 0, 0, 3);
    EXPECT_EQ(DrawnNames(), (std::vector<std::string>{"hull", "turret", "gun", "wheel", "gun"}));
}

} // namespace
