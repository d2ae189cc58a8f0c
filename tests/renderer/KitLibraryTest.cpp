// The kit library: kits by file name, model lists in template text, copies,
// loading one kit for several variant pairs, and the messages of failures.
#include "common/renderer/KitLibrary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "KitTestSupport.h"
#include "common/renderer/LitTriangleListPart.h"
#include "common/renderer/Mesh.h"
#include "common/renderer/ModelKit.h"

namespace {

using namespace kit_test;
using renderer_test::HasLogLine;
using renderer_test::LogLines;

// Closes the stream whenever the owning File goes out of scope, which matters because a failed
// ASSERT returns from the test early.
struct FileCloser
{
    void operator()(FILE* f) const
    {
        if (f != nullptr)
            std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

// An open stream over the text, as a template file would be.
File TextFile(const std::string& text)
{
    // tmpfile opens in binary update mode, so "\r\n" in the text reaches the reader unchanged, and
    // the file is removed when it is closed.
    FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    // Switching the stream from writing to reading needs a reposition, and the reader has to start
    // at the first byte.
    std::rewind(f);
    return File(f);
}

// GoogleTest constructs a new fixture for each test, so every test starts with its own library and
// can check exact cache sizes and counts.
class KitLibraryTest : public KitFileTest
{
protected:
    KitLibrary mLibrary;
};

TEST_F(KitLibraryTest, GetModelKitLoadsOnceWhateverTheCase)
{
    WriteKit("Tank.kit", fixtures::TwoObjectKit());
    ModelKit* kit = mLibrary.GetModelKit("Models\\Tank.kit");
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->mName, "Tank.kit");
    // The lookup ignores case in both directory and file name and returns the same pointer. The
    // kit still carries the spelling of the first request, without its directory.
    EXPECT_EQ(mLibrary.GetModelKit("MODELS\\tank.KIT"), kit);
    EXPECT_EQ(mLibrary.mKits.size(), 1u);
    // Two objects: one root with one child, two parts registered.
    ASSERT_EQ(kit->mModels.size(), 1u);
    EXPECT_EQ(kit->mModels[0]->mName, "Hull");
    ASSERT_NE(kit->FindPart("Turret"), nullptr);
    EXPECT_EQ(mLibrary.mParts.mCount, 2);
    EXPECT_EQ(mLibrary.mCount, 2);
}

TEST_F(KitLibraryTest, AKitFindsItsAttachmentPoints)
{
    WriteKit("tank.kit", fixtures::TwoObjectKit());
    ModelKit* kit = mLibrary.GetModelKit("Models\\tank.kit");
    ASSERT_NE(kit, nullptr);
    KitModel* turret = kit->FindPart("Turret");
    // Placed at the hull's "Turret" point, turned by that point's transform.
    EXPECT_EQ(turret->mPositions[0], Vector3(1, 0, 1));
    EXPECT_EQ(kit->GetPartPosition("Exhaust", 0, 0), Vector3(-2, 0, 0.5f));
    // The record belongs to the turret, so the answer is in the kit's space: the turret's (1, 0,
    // 1) plus a remaining (1.5, 0, 0.25) from below it.
    EXPECT_EQ(kit->GetPartPosition("Muzzle", 0, 0), Vector3(2.5f, 0, 1.25f));
    ASSERT_NE(kit->FindPartRecord("Muzzle", 0, 0), nullptr);
    EXPECT_EQ(kit->FindPartRecord("Muzzle", 0, 0)->mOwnerName, "Turret");
    const BoundingBox box = kit->GetBoundingBox(0, 0);
    EXPECT_EQ(box.mMin, Vector3(-2, -1, -0.5f));
    EXPECT_EQ(box.mMax, Vector3(2, 1, 1.25f));
    // The turret's part is transparent (alpha 128), the hull's opaque.
    auto* hull = static_cast<LitTriangleListPart*>(kit->FindPart("Hull")->mParts[0]);
    auto* top = static_cast<LitTriangleListPart*>(turret->mParts[0]);
    EXPECT_EQ(hull->mOpaqueLists.mCount, 1);
    EXPECT_EQ(hull->mTransparentLists.mCount, 0);
    EXPECT_EQ(top->mOpaqueLists.mCount, 0);
    EXPECT_EQ(top->mTransparentLists.mCount, 1);
    EXPECT_TRUE(top->mBlended);
}

TEST_F(KitLibraryTest, FailuresAreLoggedAndLeaveNoKit)
{
    EXPECT_EQ(mLibrary.GetModelKit("Models\\absent.kit"), nullptr);
    EXPECT_TRUE(HasLogLine("Could not find ModelKit file - Models\\absent.kit"));
    fixtures::KitFile kit = fixtures::TwoObjectKit();
    // Damages one position index in the second object and leaves the first intact. One bad object
    // is enough to refuse the whole kit.
    kit.objects[1].faces[0].positions[0] = 99;
    WriteKit("Broken.kit", kit);
    EXPECT_EQ(mLibrary.GetModelKit("Models\\Broken.kit"), nullptr);
    EXPECT_TRUE(HasLogLine("Could not load ModelKit file - Models\\Broken.kit"));
    // Neither failure leaves a cache entry behind, so a failed name is not remembered as a kit.
    EXPECT_TRUE(mLibrary.mKits.empty());
    EXPECT_EQ(mLibrary.mCount, 0);
}

// Each model line gives two selectors and a kit file. The pair becomes slot first * 3 + second, so
// (0, 0) fills slot 0 and (1, 0) fills slot 3. The second kit's objects join the nodes of the same
// name instead of adding new roots.
TEST_F(KitLibraryTest, ModelListsNameKitsForVariantPairs)
{
    WriteKit("tank.kit", fixtures::TwoObjectKit());
    WriteKit("wreck.kit", fixtures::TwoObjectKit());
    // The text mixes what the reader has to accept: CRLF line ends, lines with other keywords, an
    // upper-case keyword, repeated blanks and a blank after the file name.
    File list = TextFile("object Tank\r\n  speed 10\r\nmodel 0 0 Tank.kit\r\nMODEL 1 0   wreck.kit  \r\nend\r\n");
    ModelKit* kit = mLibrary.ReadModelList(list.get(), "Objects\\Tank.txt", false);
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->mName, "Tank.txt");
    // One node per object, with parts in slots 0 and 3.
    ASSERT_EQ(kit->mModels.size(), 1u);
    KitModel* hull = kit->mModels[0];
    EXPECT_NE(hull->mParts[0], nullptr);
    EXPECT_NE(hull->mParts[3], nullptr);
    // The two files hold the same objects, but each file is loaded into parts of its own.
    EXPECT_NE(hull->mParts[0], hull->mParts[3]);
    EXPECT_EQ(hull->mParts[1], nullptr);
    ASSERT_EQ(hull->mChildren.size(), 1u);
    EXPECT_EQ(hull->mChildFlags[0][0], 1);
    EXPECT_EQ(hull->mChildFlags[0][3], 1);
    EXPECT_EQ(hull->mChildFlags[0][4], 0);
    EXPECT_EQ(kit->mModelFlags[0][3], 1);
    // Asked again, the cached kit comes back without reading.
    EXPECT_EQ(mLibrary.ReadModelList(nullptr, "objects\\TANK.TXT", false), kit);
}

TEST_F(KitLibraryTest, CopiesGiveEachObjectItsOwnNodes)
{
    WriteKit("tank.kit", fixtures::TwoObjectKit());
    File list = TextFile("model 0 0 tank.kit\n");
    ModelKit* first = mLibrary.ReadModelList(list.get(), "tank.txt", false);
    // The last argument asks for a copy. It is made from the cached kit, as the null stream offers
    // nothing to read.
    ModelKit* second = mLibrary.ReadModelList(nullptr, "tank.txt", true);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    second->FindPart("Turret")->mOrientation = Quat(Vector3(0, 0, 1), 0.5f);
    EXPECT_EQ(first->FindPart("Turret")->mOrientation.w, 1.0f);
    // Copies duplicate the nodes but share the parts, so turning a node affects one copy while a
    // change to a part's vertices shows in both.
    EXPECT_EQ(first->FindPart("Turret")->mParts[0], second->FindPart("Turret")->mParts[0]);
    EXPECT_EQ(mLibrary.ReadModelList(nullptr, "tank.txt", false), first);
}

TEST_F(KitLibraryTest, ModelListsThatNameNoKit)
{
    // The first four texts hold no usable model line and give null silently: the keyword must
    // match as a whole word, selectors must be numbers and a file name must follow. The last four
    // name a kit that cannot be used. One such line fails the whole list, even after a good one,
    // and the message shows the file name in lower case.
    struct Case
    {
        const char* text;
        const char* logged; // null: nothing is logged
    } cases[] = {
        {"object Jeep\nspeed 4\n", nullptr},
        {"modelling 0 0 tank.kit\n", nullptr},
        {"model x 0 tank.kit\n", nullptr},
        {"model 0 0\n", nullptr},
        {"model 0 0 tank.kit\nmodel 1 1 Missing.KIT\n", "Could not find ModelKit file - missing.kit"},
        {"model 0 0 ..\\Models\\tank.kit\n", "Could not find ModelKit file - ..\\models\\tank.kit"},
        {"model 3 0 tank.kit\n", "Could not load ModelKit file - tank.kit"},
        {"model 0 -1 tank.kit\n", "Could not load ModelKit file - tank.kit"},
    };
    WriteKit("tank.kit", fixtures::TwoObjectKit());
    int n = 0;
    for (const Case& k : cases) {
        // Emptied for each case, since the silent cases require that no line at all was logged.
        LogLines().clear();
        File list = TextFile(k.text);
        // A new name per case keeps the cache from answering for an earlier list.
        const std::string name = "list" + std::to_string(n++) + ".txt";
        EXPECT_EQ(mLibrary.ReadModelList(list.get(), name.c_str(), false), nullptr) << k.text;
        if (k.logged == nullptr) {
            EXPECT_TRUE(LogLines().empty()) << k.text;
        } else {
            EXPECT_TRUE(HasLogLine(k.logged)) << k.text;
        }
    }
    EXPECT_TRUE(mLibrary.mKits.empty());
}

TEST_F(KitLibraryTest, OverlongWordsAreReadInBoundsAndSkipped)
{
    WriteKit("tank.kit", fixtures::TwoObjectKit());
    const std::string word(5000, 'w');
    // The second long word runs straight into "model 9 9 x". Were its tail taken for a model line,
    // the selectors above 2 would fail the list, so success shows that the overlong word was
    // skipped whole.
    File list = TextFile(word + " " + word + "model 9 9 x\nmodel 0 0 tank.kit\n");
    EXPECT_NE(mLibrary.ReadModelList(list.get(), "long.txt", false), nullptr);

    // A file name past the limit cannot name the file it meant.
    LogLines().clear();
    File longName = TextFile("model 0 0 " + std::string(300, 'n') + ".kit\n");
    EXPECT_EQ(mLibrary.ReadModelList(longName.get(), "longname.txt", false), nullptr);
    // The name is cut to its first 255 characters, which drops the extension as well, and the
    // message shows the cut name.
    EXPECT_TRUE(HasLogLine("Could not find ModelKit file - " + std::string(255, 'n')));
}

TEST_F(KitLibraryTest, ObjectsWhoseParentIsNotInTheFileAreLeftOut)
{
    fixtures::KitFile kit = fixtures::TwoObjectKit();
    // "*" marks a root. No object is called "Chassis", so the turret has no node to hang from, yet
    // the kit still loads with the hull alone.
    kit.hierarchy = {{"Hull", "*"}, {"Turret", "Chassis"}};
    WriteKit("orphan.kit", kit);
    ModelKit* loaded = mLibrary.GetModelKit("Models\\orphan.kit");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->FindPart("Turret"), nullptr);
    ASSERT_EQ(loaded->mModels.size(), 1u);
    // Its part was still built and belongs to the scene.
    EXPECT_EQ(mLibrary.mParts.mCount, 2);
}

} // namespace
