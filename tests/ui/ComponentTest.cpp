// The widget base: layout keywords, attributes, hit testing, moving,
// invalidation, dragging, commands and the fill and image drawing.
#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "core/Parser.h"
#include "ui/VComponent.h"
#include "ui/VContainer.h"

namespace {

using namespace ui_test;

// Checks a single component from its layout lines to its pixels. Cases either feed lines to
// ParseKeyword and read the fields back, or set position and attributes by hand and then call
// HitTest, MoveBy, HandleCommand or Draw. Those on dragging and activation load a tree under a
// recording root, because they check what the parent is told. Layout lines fill in just the
// relative position, so a component built by Make needs Reanchor before it is drawn. Roles and the
// string table live in the manager that the fixture shares.
class ComponentTest : public UITest
{
protected:
    // A component configured by layout lines (its defaults applied first).
    static std::unique_ptr<VComponent> Make(std::initializer_list<const char*> lines)
    {
        auto component = std::make_unique<VComponent>();
        // Attribute lines add to the defaults or take away from them, so the defaults must be in
        // place before the first line is parsed.
        component->SetDefaultAttributes();
        // A refused line is reported and the rest are still parsed. GoogleTest's ASSERT macros
        // cannot be used in a function that returns a value.
        for (const char* line : lines)
            EXPECT_TRUE(component->ParseKeyword(String(line), -1, -1)) << line;
        return component;
    }
};

TEST_F(ComponentTest, SetAttributesMatchesNamesBySuffixInBitOrder)
{
    struct Case
    {
        const char* line;
        // Bits that must be on after the line; `clear` holds those that must be off.
        uint32_t set;
        uint32_t clear;
    };
    // A word stands for the first attribute, in bit order, whose name it ends with. META_DRAGGABLE
    // therefore sets DRAGGABLE and leaves the META bit off. HELP_OPAQUE sets OPAQUE, which the
    // following -OPAQUE removes again, so neither bit is left. The names in the last row do not
    // end with a shorter attribute name and set their own bits.
    const Case cases[] = {
        {".set_attributes -VISIBLE OPAQUE", kAttrOpaque, kAttrVisible},
        // Ends with "VISIBLE" first: acts on VISIBLE, CLIP_VISIBLE stays.
        {".set_attributes -CLIP_VISIBLE", kAttrClipVisible, kAttrVisible},
        {".set_attributes META_DRAGGABLE", kAttrDraggable, kAttrMetaDraggable},
        {".set_attributes HELP_OPAQUE -OPAQUE", 0, kAttrOpaque | kAttrHelpOpaque},
        {".set_attributes DRAG_RESIZE SELECTED_ON_TOP", kAttrDragResize | kAttrSelectedOnTop, 0},
    };
    for (const Case& c : cases) {
        VComponent component;
        component.SetDefaultAttributes();
        ASSERT_TRUE(component.ParseKeyword(String(c.line), -1, -1)) << c.line;
        EXPECT_EQ(component.mAttributes & c.set, c.set) << c.line;
        EXPECT_EQ(component.mAttributes & c.clear, 0u) << c.line;
    }
}

TEST_F(ComponentTest, UnknownAttributeFailsButKeepsTheNamesBeforeIt)
{
    VComponent component;
    // Words are applied one by one as they are read. SELECTABLE is not rolled back when BOGUS
    // fails, and DRAGGABLE after it is not reached.
    EXPECT_FALSE(component.ParseKeyword(String(".set_attributes SELECTABLE BOGUS DRAGGABLE"), -1, -1));
    EXPECT_TRUE(component.IsAttribute(kAttrSelectable));
    EXPECT_FALSE(component.IsAttribute(kAttrDraggable));
}

TEST_F(ComponentTest, ColoursAreThreeBytesPacked)
{
    struct Case
    {
        const char* line;
        uint32_t color;
    };
    // Each number is cut to its low byte and the first lands in the lowest byte. 300 is 256 + 44
    // and leaves 44; "1 2 3" gives 3 * 65536 + 2 * 256 + 1 = 0x030201; -1 becomes 0xFF, while 256
    // becomes 0.
    const Case cases[] = {
        {".set_color 255 0 0", 0xFF},
        {".set_color 300 0 0", 44},
        {".set_color 1 2 3", 0x030201},
        {".set_color -1 0 256", 0xFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Make({c.line})->mColor, c.color) << c.line;
}

TEST_F(ComponentTest, CreationLineSetsNameAndGeometry)
{
    // The quotes keep the blank inside the name. After it come relative x and y, width and height,
    // and a negative position is accepted.
    auto component = Make({"\"Big Panel\" 10 -20 300 40"});
    EXPECT_EQ(component->mName, "Big Panel");
    EXPECT_EQ(component->mRelX, 10);
    EXPECT_EQ(component->mRelY, -20);
    EXPECT_EQ(component->mWidth, 300);
    EXPECT_EQ(component->mHeight, 40);

    VComponent shortLine;
    // Only three of the four numbers are there. A missing value throws, as it does for the colour
    // below, while an unknown attribute or keyword returns false; callers have to handle both.
    EXPECT_THROW(shortLine.ParseKeyword(String("OK 10 20 100"), -1, -1), Parser::ReadException);
    VComponent missingColour;
    EXPECT_THROW(missingColour.ParseKeyword(String(".set_color 1 2"), -1, -1), Parser::ReadException);
}

TEST_F(ComponentTest, KeywordTable)
{
    // The table must be filled before Make runs, because the key is looked up while the line is
    // parsed and mHelpText receives the text itself.
    mManager->mStringTable.Load(String(mFolder->Write("strings.txt", "HelpKey \"Some help\"\n").c_str()));
    auto component = Make({"Thing 0 0 10 10", ".set_opacity 40", ".set_value 7", ".set_no_background",
                           ".tab_changes_focus", ".set_sound click.wav", ".set_transparent_color 1 2 300",
                           ".set_help_text HelpKey"});
    EXPECT_EQ(component->mOpacity, 40);
    EXPECT_EQ(component->mValue, 7);
    EXPECT_TRUE(component->mNoBackground);
    EXPECT_TRUE(component->mTabChangesFocus);
    EXPECT_EQ(component->mSound, "click.wav");
    EXPECT_TRUE(component->mHasTransparentColor);
    // The parts of the transparent colour are kept whole, so 300 stays 300, whereas .set_color
    // would cut it to 44.
    EXPECT_EQ(component->mTransparentBlue, 300);
    EXPECT_EQ(component->mHelpText, "Some help");
    // A key without an entry in the table is used as the text itself.
    EXPECT_EQ(Make({".set_help_text NoSuchKey"})->mHelpText, "NoSuchKey");

    VComponent outside;
    // The keyword is refused here, on a component that has no parent.
    EXPECT_FALSE(outside.ParseKeyword(String(".set_selected"), -1, -1));
    EXPECT_FALSE(outside.ParseKeyword(String(".no_such_keyword 1"), -1, -1));
    // A line that holds just a comment counts as handled, so a false result is left for lines that
    // could not be applied.
    EXPECT_TRUE(outside.ParseKeyword(String("   // only a comment"), -1, -1));
}

TEST_F(ComponentTest, HitTestNeedsOpaqueVisibleClipVisibleAndNoDrag)
{
    struct Case
    {
        uint32_t clear;
        uint32_t set;
        bool hit;
    };
    // Each row after the first changes one attribute of a component that would otherwise be hit,
    // so the result depends on that attribute alone.
    const Case cases[] = {
        {0, 0, true},
        {kAttrOpaque, 0, false},
        {kAttrVisible, 0, false},
        {kAttrClipVisible, 0, false},
        {0, kAttrDragged, false},
    };
    for (const Case& c : cases) {
        VComponent component;
        component.SetDefaultAttributes();
        component.MoveTo(10, 20, false);
        component.SetSize(5, 4);
        // A mask of 0 changes nothing, which is how a row leaves one of its two columns unused.
        component.SetAttribute(c.clear, false);
        component.SetAttribute(c.set, true);
        EXPECT_EQ(component.HitTest(12, 21) == &component, c.hit);
    }
    VComponent component;
    component.SetDefaultAttributes();
    component.MoveTo(10, 20, false);
    component.SetSize(5, 4);
    // At (10, 20) with size 5 x 4 the component covers x 10 to 14 and y 20 to 23. The right and
    // bottom edges are exclusive: 10 + 5 = 15 and 20 + 4 = 24 already miss.
    EXPECT_EQ(component.HitTest(10, 20), &component);
    EXPECT_EQ(component.HitTest(14, 23), &component);
    EXPECT_EQ(component.HitTest(15, 23), nullptr);
    EXPECT_EQ(component.HitTest(14, 24), nullptr);
    EXPECT_EQ(component.HitTest(9, 20), nullptr);
}

TEST_F(ComponentTest, RedrawnMoveStopsAtTheScreenEdge)
{
    VComponent component;
    component.SetDefaultAttributes();
    component.MoveTo(10, 5, false);
    // 10 - 30 would be -20; with the last argument true the move stops at 0. With false, as below,
    // the component may leave the screen: x becomes -20 and y becomes 5 - 8 = -3.
    component.MoveBy(-30, 0, true);
    EXPECT_EQ(component.mX, 0);
    component.MoveTo(10, 5, false);
    component.MoveBy(-30, -8, false);
    EXPECT_EQ(component.mX, -20);
    EXPECT_EQ(component.mY, -3);
}

TEST_F(ComponentTest, ClipAgainstParentFollowsTheOverlap)
{
    VContainer parent;
    parent.SetDefaultAttributes();
    parent.SetSize(100, 100);
    VComponent* child = new VComponent();
    child->SetDefaultAttributes();
    child->SetSize(10, 10);
    child->SetAttribute(kAttrClipAgainstParent, true);
    parent.AddChild(child);
    // From x 95 the child reaches to column 104, so five of its columns still overlap the parent,
    // which is 100 wide.
    child->MoveBy(95, 0, false);
    EXPECT_TRUE(child->IsAttribute(kAttrClipVisible));
    // At x 100 the child begins on the first column outside the parent. One step back, at 99, a
    // single shared column is enough to make it visible again.
    child->MoveBy(5, 0, false);
    EXPECT_FALSE(child->IsAttribute(kAttrClipVisible));
    child->MoveBy(-1, 0, false);
    EXPECT_TRUE(child->IsAttribute(kAttrClipVisible));
}

TEST_F(ComponentTest, HidingStillInvalidatesTheFormerAreaOnTheParent)
{
    RecordingContainer parent;
    parent.SetDefaultAttributes();
    parent.SetSize(200, 200);
    VComponent* child = new VComponent();
    child->SetDefaultAttributes();
    child->MoveTo(10, 20, false);
    child->SetSize(30, 40);
    parent.AddChild(child);
    // Adding the child may have invalidated areas as well, so the record is emptied to leave just
    // what Show causes.
    parent.mInvalidated.clear();
    child->mRedrawCount = 0;
    // The parent has to repaint the area that the child covered, so it must be told once even
    // though the child ends up hidden.
    child->Show(false);
    EXPECT_FALSE(child->IsAttribute(kAttrVisible));
    ASSERT_EQ(parent.mInvalidated.size(), 1u);
    EXPECT_EQ(parent.mInvalidated[0].left, 10);
    // Top 20 plus height 40 gives 60, so the rectangle is the child's full former area.
    EXPECT_EQ(parent.mInvalidated[0].bottom, 60);
    EXPECT_EQ(child->mRedrawCount, 2);
    // Invalidating it again while hidden no longer reaches the parent.
    parent.mInvalidated.clear();
    child->Invalidate();
    EXPECT_TRUE(parent.mInvalidated.empty());
}

TEST_F(ComponentTest, CommandsChangeFieldsAndOnlyTheGroupRoleAnswersTrue)
{
    VComponent component;
    component.SetDefaultAttributes();
    // The result is false although the attribute is set, so callers must not take false for a
    // failure.
    EXPECT_FALSE(component.HandleCommand(UIMessage(kUISetAttributes, kAttrSelectable)));
    EXPECT_TRUE(component.IsAttribute(kAttrSelectable));
    EXPECT_FALSE(component.HandleCommand(UIMessage(kUIClearAttributes, kAttrVisible)));
    EXPECT_FALSE(component.IsAttribute(kAttrVisible));
    component.HandleCommand(UIMessage(kUISetRelX, 12));
    component.HandleCommand(UIMessage(kUISetRelY, -4));
    component.HandleCommand(UIMessage(kUISetValue, 99));
    EXPECT_EQ(component.mRelX, 12);
    EXPECT_EQ(component.mRelY, -4);
    EXPECT_EQ(component.mValue, 99);

    // Appending nullptr makes an empty slot and returns its index. The component must know that
    // index in mRoleIndex before it is told to take the role.
    const int slot = mManager->AppendRole(nullptr);
    component.mRoleIndex = slot;
    component.SetAttribute(kAttrAutoHighlight, true);
    EXPECT_TRUE(component.HandleCommand(UIMessage(kUITakeGroupRole)));
    EXPECT_EQ(mManager->GetRoleComponent(slot), &component);
}

TEST_F(ComponentTest, SelectionFollowsRolesTwoAndThree)
{
    VComponent component;
    component.SetDefaultAttributes();
    // Gaining role 2 leaves a component that is not selectable unselected.
    component.SetRole(true, 2);
    EXPECT_FALSE(component.IsAttribute(kAttrSelected)) << "not SELECTABLE";
    component.SetAttribute(kAttrSelectable | kAttrAutoHighlight, true);
    component.SetRole(true, 3);
    EXPECT_TRUE(component.IsAttribute(kAttrSelected | kAttrHighlighted));
    // The selection came with role 3, yet losing role 2 removes it: both roles act on the same two
    // attributes.
    component.SetRole(false, 2);
    EXPECT_FALSE(component.IsAttribute(kAttrSelected));
    EXPECT_FALSE(component.IsAttribute(kAttrHighlighted));
}

TEST_F(ComponentTest, DragMovesByTheMouseStepAndTellsTheParent)
{
    ASSERT_TRUE(Load("RecordingContainer Root 0 0 640 480\n"
                     "VComponent Handle 100 100 20 20\n"
                     ".set_attributes DRAGGABLE\n"
                     "}\n"
                     "}\n"));
    VComponent* handle = Find("Handle");
    ASSERT_NE(handle, nullptr);
    mManager->Mouse(WM_LBUTTONDOWN, 105, 107);
    // Role 0 belongs to the dragged component for as long as the drag lasts and is empty again
    // after the release.
    EXPECT_EQ(mManager->GetRoleComponent(0), handle);
    EXPECT_TRUE(handle->IsAttribute(kAttrDragMove | kAttrDragged));
    // The grab point is the press position relative to the component: 105 - 100 = 5 and 107 - 100
    // = 7.
    EXPECT_EQ(handle->mGrabX, 5);
    EXPECT_EQ(handle->mGrabY, 7);
    // Messages from the press are dropped, so that 15, sent for the drag step, is the sole entry
    // expected.
    Journal().clear();
    mManager->Mouse(WM_MOUSEMOVE, 115, 100);
    // The mouse went from (105, 107) to (115, 100), a step of +10 and -7, which takes the
    // component from (100, 100) to (110, 93). The pointer stays on the grab point: 115 - 5 = 110.
    EXPECT_EQ(handle->mX, 110);
    EXPECT_EQ(handle->mY, 93);
    EXPECT_EQ(MessagesSeen(), std::vector<std::string>({"Root:15:Handle"}));
    mManager->Mouse(WM_LBUTTONUP, 115, 100);
    EXPECT_EQ(mManager->GetRoleComponent(0), nullptr);
    EXPECT_FALSE(handle->IsAttribute(kAttrDragged));
    // A right press never starts a drag.
    EXPECT_FALSE(handle->OnButtonDown(UIMessage(kUIDown, UIMessage::PackPoint(111, 94), 1)));
    EXPECT_EQ(mManager->GetRoleComponent(0), nullptr);
}

TEST_F(ComponentTest, ReleaseReportsActivationToTheParent)
{
    ASSERT_TRUE(Load("RecordingContainer Root 0 0 640 480\n"
                     "VComponent Plain 10 10 20 20\n"
                     "}\n"
                     "}\n"));
    Journal().clear();
    mManager->Mouse(WM_LBUTTONDOWN, 15, 15);
    mManager->Mouse(WM_LBUTTONUP, 15, 15);
    // A plain component sends nothing for the press itself, unlike a button, which sends 29.
    EXPECT_EQ(MessagesSeen(), std::vector<std::string>({"Root:24:Plain"}));
    // The activation also makes the root remember its first child as the focused one.
    EXPECT_EQ(Root()->mFocusedChild, 0);
}

TEST_F(ComponentTest, FillLeavesTheLastColumnAndRowAndImagesBlitTheVisibleRect)
{
    auto target = MakeSurface(64, 64);
    ASSERT_TRUE(target);
    auto component = Make({"Box 4 6 10 8", ".set_color 255 255 0"});
    // Turns the relative position (4, 6) into the absolute one that Draw uses.
    component->Reanchor(true);
    component->Draw(target.get());
    const uint16_t fill = RawPixel(component->mColor);
    // The box is 10 x 8, but the fill covers columns 4 to 12 and rows 6 to 12, which is 63 pixels.
    // Column 13 and row 13 belong to the box and stay empty.
    EXPECT_EQ(CountPixels(*target, fill), 9 * 7);
    EXPECT_EQ(Pixel(*target, 4, 6), fill);
    EXPECT_EQ(Pixel(*target, 13, 6), 0);
    EXPECT_EQ(Pixel(*target, 4, 13), 0);

    // An image replaces the fill; a hidden component draws nothing.
    auto image = MakeSurface(10, 8);
    FillSurface(*image, 0x1234);
    FillSurface(*target, 0);
    component->SetSurface(image.get());
    // With the fill colour at 0, what is counted next can come from the image alone.
    component->mColor = 0;
    component->Draw(target.get());
    // The image covers the full 10 x 8 rectangle, without the gap that the fill leaves.
    EXPECT_EQ(CountPixels(*target, 0x1234), 80);
    FillSurface(*target, 0);
    component->Show(false);
    component->Draw(target.get());
    EXPECT_EQ(CountPixels(*target, 0x1234), 0);
}

TEST_F(ComponentTest, WallpaperTilesTheRectangle)
{
    auto target = MakeSurface(64, 64);
    auto tile = MakeSurface(4, 4);
    FillSurface(*tile, 0x0F0F);
    // Without a background the tiles are all that gets painted.
    auto component = Make({"Box 0 0 10 6", ".set_no_background"});
    component->Reanchor(true);
    component->mWallpaper = tile.get();
    component->Draw(target.get());
    // Tiles at x 0, 4, 8 and y 0, 4; each copies as much of the tile as
    // the visible rectangle asks for.
    EXPECT_EQ(Pixel(*target, 0, 0), 0x0F0F);
    EXPECT_EQ(Pixel(*target, 9, 5), 0x0F0F);
    EXPECT_EQ(Pixel(*target, 11, 0), 0x0F0F) << "the last tile is not cut at the component";
    // The third tile starts at x 8 and is 4 wide. It runs past the box's last column, 9, up to 11,
    // so 12 is the first column left clear.
    EXPECT_EQ(Pixel(*target, 12, 0), 0);
}

TEST_F(ComponentTest, ReanchorFollowsTheParentBothWays)
{
    VContainer parent;
    parent.SetDefaultAttributes();
    VComponent* child = new VComponent();
    child->mRelX = 5;
    child->mRelY = 6;
    parent.AddChild(child);
    parent.mRelX = 100;
    parent.mRelY = 200;
    // With true, absolute positions are worked out from relative ones down through the children:
    // 100 + 5 = 105 and 200 + 6 = 206.
    parent.Reanchor(true);
    EXPECT_EQ(child->mX, 105);
    EXPECT_EQ(child->mY, 206);
    child->MoveTo(150, 250, false);
    // With false it goes the other way, from absolute to relative: 150 - 100 = 50 and 250 - 200 =
    // 50. Needed here because MoveTo set the absolute position.
    child->Reanchor(false);
    EXPECT_EQ(child->mRelX, 50);
    EXPECT_EQ(child->mRelY, 50);
}

} // namespace
