// The drop-down list box: opening and closing, choosing a row, the row
// pictures, choosing from code, disabling and filling the rows.
#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "common/renderer/Renderer.h"
#include "ui/VDropDownListBox.h"
#include "ui/VTextBtnBox.h"

namespace {

using namespace ui_test;

// Screen points used by the tests follow from the layout Make loads: the text area covers x 100 to
// 199 and the arrow x 200 to 219, both at y 100 to 119. The list starts at y 120, with rows 20
// high.
class DropDownTest : public UITest
{
protected:
    // A drop-down "Drop" at (100, 100), 120 x 20: text area 100 wide, arrow
    // 20 wide, a list of three rows below it and a picture lying over the
    // list's left edge; a button "Below" under the list, outside the
    // drop-down.
    VDropDownListBox* Make(const std::string& keywords = "", bool picture = true)
    {
        // Loading over a root that is still held would retire the old tree instead of deleting it,
        // so the root goes first.
        mManager->DeleteRoot();
        // The keywords go straight after the line that opens Drop and before its first child, so
        // they apply to Drop itself. The caller must end each one with a newline.
        std::string layout = "RecordingContainer Root 0 0 640 480\n"
                             "VButton Below 100 130 100 20\n}\n"
                             "VDropDownListBox Drop 100 100 120 20\n" +
                             keywords +
                             "VButton TextAreaBtn 0 0 100 20\n}\n"
                             "VButton DDArrowButton 100 0 20 20\n}\n"
                             "VTextBtnBox DDBox 0 20 100 60\n"
                             "VButton TextBtn1 0 0 100 20\n}\n"
                             "VButton TextBtn2 0 20 100 20\n}\n"
                             "VButton TextBtn3 0 40 100 20\n}\n"
                             "}\n";
        // Without a picture the drop-down has no DDGraphic child, which tests that it works
        // without one.
        if (picture)
            layout += "VComponent DDGraphic 0 30 20 20\n.set_color 0 240 0\n}\n";
        // The first brace closes Drop and the second closes Root.
        layout += "}\n}\n";
        EXPECT_TRUE(Load(layout));
        auto* drop = FindAs<VDropDownListBox>("Drop");
        // AddItem fills the rows in order, so Red, Green and Blue get the indices 0, 1 and 2, and
        // no row stays empty.
        for (const char* item : {"Red", "Green", "Blue"})
            drop->AddItem(String(item));
        // Entries recorded during setup would spoil tests that compare the whole list of messages.
        Journal().clear();
        return drop;
    }
    // Sends a full click, press and release, at one screen point.
    void Click(int x, int y)
    {
        mManager->Mouse(WM_LBUTTONDOWN, x, y);
        mManager->Mouse(WM_LBUTTONUP, x, y);
    }
};

// The probe point (150, 135) lies both in row 0 (y 120 to 139) and in Below (y 130 to 149), so the
// hit test shows which one is on top.
TEST_F(DropDownTest, ArrowOpensAndClosesTheList)
{
    VDropDownListBox* drop = Make();
    EXPECT_FALSE(drop->mListOpen);
    EXPECT_FALSE(drop->mList->IsAttribute(kAttrVisible));
    Click(210, 110);
    EXPECT_TRUE(drop->mListOpen);
    EXPECT_TRUE(drop->mList->IsAttribute(kAttrVisible));
    // While open, the list is hit before what lies under it.
    EXPECT_EQ(Root()->HitTest(150, 135), drop->mList->GetRow(0));
    Click(210, 110);
    EXPECT_FALSE(drop->mListOpen);
    EXPECT_EQ(Root()->HitTest(150, 135), Find("Below"));
    // The text area toggles it too.
    Click(150, 110);
    EXPECT_TRUE(drop->mListOpen);
}

TEST_F(DropDownTest, OpenListIsDrawnAboveEveryOtherChild)
{
    // Row 0, Below and the picture get different colours, so one pixel tells which was drawn last.
    // At (105, 135) all three overlap; at (150, 135) the picture, 20 wide from x 100, is out of
    // the way.
    VDropDownListBox* drop = Make();
    auto* below = FindAs<VButton>("Below");
    below->mBackgroundColor = 0x0000F0;
    drop->mList->GetRow(0)->mBackgroundColor = 0x00000F;
    auto target = MakeSurface(640, 480);
    Root()->Draw(target.get());
    EXPECT_EQ(Pixel(*target, 150, 135), RawPixel(0x0000F0));
    EXPECT_EQ(Pixel(*target, 105, 135), RawPixel(0x00F000)) << "the picture";
    drop->SetListOpen(true);
    Root()->Draw(target.get());
    EXPECT_EQ(Pixel(*target, 150, 135), RawPixel(0x00000F));
    EXPECT_EQ(Pixel(*target, 105, 135), RawPixel(0x00000F)) << "the list lies over the picture";
}

TEST_F(DropDownTest, ChoosingARowShowsItClosesTheListAndTellsTheParent)
{
    VDropDownListBox* drop = Make();
    Click(210, 110);
    Journal().clear();
    // 145 less the list's top of 120 is 25, which falls in the second row, index 1. The press
    // alone makes the choice; the checks run before the release.
    mManager->Mouse(WM_LBUTTONDOWN, 150, 145);   // row 2
    EXPECT_EQ(drop->mTextArea->mText, "Green");
    EXPECT_FALSE(drop->mListOpen);
    EXPECT_EQ(drop->GetSelectedIndex(), 1);
    EXPECT_EQ(drop->mSelectedRowButton, drop->mList->GetRow(1));
    // The entry reads receiver, message number, sender. Comparing the whole vector also proves
    // that the choice is reported once.
    EXPECT_EQ(MessagesSeen(), (std::vector<std::string>{"Root:29:Drop"}));
    mManager->Mouse(WM_LBUTTONUP, 150, 145);
}

TEST_F(DropDownTest, RowPicturesFollowTheChoice)
{
    const std::string red = WriteColourBmp(mFolder->Path(), "red.bmp", 4, 4, 255, 0, 0);
    const std::string greenPath = WriteColourBmp(mFolder->Path(), "green.bmp", 4, 4, 0, 255, 0);
    const std::string blue = WriteColourBmp(mFolder->Path(), "blue.bmp", 4, 4, 0, 0, 255);
    VDropDownListBox* drop =
        Make(".set_DD_graphic \"" + red + "\" \"" + greenPath + "\" \"" + blue + "\"\n");
    // The test compares surface pointers, so it relies on the renderer giving the same surface for
    // a path that is loaded twice.
    Surface* green = gRenderer.LoadBitmapSurface(greenPath.c_str(), 0);
    ASSERT_NE(green, nullptr);
    drop->Select(1);
    EXPECT_EQ(drop->mGraphic->mSurface, green);
    EXPECT_EQ(drop->mTextArea->mText, "Green");
    drop->mList->SetRowText(String("Fourth"), 2);
    // Cutting the names to two leaves row 2 with text but no picture name, so Select changes the
    // text and keeps the green surface.
    drop->mGraphicNames.Resize(2);
    drop->Select(2);
    EXPECT_EQ(drop->mTextArea->mText, "Fourth");
    EXPECT_EQ(drop->mGraphic->mSurface, green) << "no picture for that row: unchanged";
    EXPECT_TRUE(MessagesSeen().empty()) << "choosing from code tells nobody";
    // The list has rows 0 to 2, so index 3 is ignored and the earlier choice stands.
    drop->Select(3);
    EXPECT_EQ(drop->GetSelectedIndex(), 2);
}

TEST_F(DropDownTest, DisablingEmptiesTheTextAreaAndThePicture)
{
    const std::string red = WriteColourBmp(mFolder->Path(), "red.bmp", 4, 4, 255, 0, 0);
    VDropDownListBox* drop = Make(".set_DD_graphic \"" + red + "\"\n");
    drop->Select(0);
    ASSERT_NE(drop->mGraphic->mSurface, nullptr);
    drop->Enable(false);
    EXPECT_EQ(drop->mTextArea->mText, "");
    EXPECT_EQ(drop->mGraphic->mSurface, nullptr);
    EXPECT_FALSE(drop->mArrowButton->IsAttribute(kAttrEnabled));
    // The arrow is disabled, so the same click that opens the list in other tests has no effect
    // here.
    Click(210, 110);
    EXPECT_FALSE(drop->mListOpen);
    drop->Enable(true);
    EXPECT_TRUE(drop->mTextArea->IsAttribute(kAttrEnabled));
}

TEST_F(DropDownTest, ItemsFillTheEmptyRows)
{
    VDropDownListBox* drop = Make("", false);
    // Make has already filled the three rows, so a fourth item is refused and the last row keeps
    // Blue.
    EXPECT_FALSE(drop->AddItem(String("Fourth")));
    EXPECT_EQ(drop->mList->GetRowText(2), "Blue");
    EXPECT_EQ(drop->IndexOfText(String("Blue")), 2);
    // The search is case-sensitive and gives -1 when nothing matches, which is also the answer for
    // empty text.
    EXPECT_EQ(drop->IndexOfText(String("blue")), -1);
    EXPECT_EQ(drop->IndexOfText(String("")), -1);
    drop->ClearItems();
    EXPECT_EQ(drop->mList->CountFilledRows(), 0);
    EXPECT_TRUE(drop->AddItem(String("Only")));
    drop->Select(0);
    EXPECT_EQ(drop->mTextArea->mText, "Only");
}

TEST_F(DropDownTest, EscapeHandsTheFocusBackButIsNotConsumed)
{
    VDropDownListBox* drop = Make();
    // Slot 4 holds the key focus, so the Escape character (27) sent below goes to the drop-down.
    mManager->SetRoleComponent(drop, 4);
    // False means that the key was not consumed, although handling it moved the focus to the root.
    EXPECT_FALSE(mManager->Send(WM_CHAR, 27, 0));
    EXPECT_EQ(mManager->GetRoleComponent(4), Root());
}

} // namespace
