// The text list box: scrolling as lines arrive, selecting rows, finding
// lines, wrapping a long text and selecting a line from code.
#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "common/renderer/BitmapFont.h"
#include "ui/VSlider.h"
#include "ui/VTextBtnBox.h"

namespace {

using namespace ui_test;

// Fixture for the list box. The box finds its rows and its slider among its children, so the
// layout text decides what a test has to work with.
class TextBtnBoxTest : public UITest
{
protected:
    // A box "List" at (100, 100) with five rows of 100 x 20 and, when asked,
    // a slider beside them.
    VTextBtnBox* Make(bool withSlider = true)
    {
        mManager->DeleteRoot();
        // The box's block stays open here so that the buttons, and the slider if wanted, become
        // its children. The two braces at the end close the box and then the root.
        std::string layout = "RecordingContainer Root 0 0 640 480\nVTextBtnBox List 100 100 120 100\n";
        for (int i = 1; i <= 5; ++i)
            layout += "VButton TextBtn" + std::to_string(i) + " 0 " + std::to_string((i - 1) * 20) +
                      " 100 20\n}\n";
        if (withSlider)
            layout += "VSlider TextSlider 100 0 16 100\n}\n";
        layout += "}\n}\n";
        EXPECT_TRUE(Load(layout));
        // Drops what loading recorded, so that a test sees only the messages it causes itself.
        Journal().clear();
        return FindAs<VTextBtnBox>("List");
    }
    // Reads what the rows show, not the lines held by the box, so the result depends on the scroll
    // offset.
    std::vector<std::string> Rows(const VTextBtnBox& box)
    {
        std::vector<std::string> rows;
        for (int row = 0; row < box.mRowCount; ++row)
            rows.push_back(static_cast<const char*>(box.GetRowText(row)));
        return rows;
    }
};

TEST_F(TextBtnBoxTest, AddingMoreLinesThanRowsScrollsToTheEnd)
{
    VTextBtnBox* box = Make();
    EXPECT_EQ(box->mRowCount, 5);
    for (int i = 1; i <= 7; ++i)
        box->AddLine(String(("line " + std::to_string(i)).c_str()));
    // Seven lines less five rows leave an offset of 2, which puts the last line in the last row.
    EXPECT_EQ(box->mScrollOffset, 2);
    EXPECT_EQ(Rows(*box), (std::vector<std::string>{"line 3", "line 4", "line 5", "line 6", "line 7"}));
    EXPECT_EQ(box->mSlider->mMin, 0);
    EXPECT_EQ(box->mSlider->mMax, 5);
    // The slider's value follows the scroll offset, though its range reaches further than that.
    EXPECT_EQ(box->mSlider->GetValue(), 2);
    box->ScrollToTop();
    EXPECT_EQ(box->mScrollOffset, 0);
    EXPECT_EQ(Rows(*box)[0], "line 1");
}

TEST_F(TextBtnBoxTest, WithoutASliderTheRowsShowTheFirstLines)
{
    VTextBtnBox* box = Make(false);
    for (int i = 1; i <= 7; ++i)
        box->AddLine(String(("line " + std::to_string(i)).c_str()));
    EXPECT_EQ(box->mScrollOffset, 0);
    EXPECT_EQ(Rows(*box)[4], "line 5");
    EXPECT_EQ(box->CountFilledRows(), 5);
    EXPECT_EQ(box->FirstEmptyRow(), -1);
    box->Clear();
    EXPECT_EQ(box->LineCount(), 0);
    // Clearing empties the rows as well as the list, so row 0 is free again after the -1 of a full
    // box.
    EXPECT_EQ(box->FirstEmptyRow(), 0);
}

TEST_F(TextBtnBoxTest, PressingARowSelectsItAndTellsTheParent)
{
    VTextBtnBox* box = Make();
    for (const char* line : {"alpha", "beta", "gamma"})
        box->AddLine(String(line));
    // The box starts at y 100 and rows are 20 high, so y 130 is 30 pixels down, in the row with
    // index 1.
    mManager->Mouse(WM_LBUTTONDOWN, 150, 130);   // row 2
    EXPECT_EQ(box->GetSelectedIndex(), 1);
    EXPECT_EQ(box->GetSelectedText(), "beta");
    EXPECT_EQ(box->mSelectedLine, 1);
    EXPECT_TRUE(box->GetRow(1)->IsAttribute(kAttrPressed));
    EXPECT_EQ(MessagesSeen(), (std::vector<std::string>{"Root:29:List"}));
    mManager->Mouse(WM_LBUTTONUP, 150, 130);
    mManager->Mouse(WM_LBUTTONDOWN, 150, 150);   // row 3
    // Only one row stays pressed: selecting the third releases the second.
    EXPECT_FALSE(box->GetRow(1)->IsAttribute(kAttrPressed));
    EXPECT_EQ(box->GetSelectedText(), "gamma");
    mManager->Mouse(WM_LBUTTONUP, 150, 150);
    mManager->Mouse(WM_LBUTTONDBLCLK, 150, 150);
    // A double click reaches the parent as message 30, where a plain press sends 29.
    EXPECT_EQ(MessagesSeen().back(), "Root:30:List");
}

TEST_F(TextBtnBoxTest, RowNumbersComeFromTheNames)
{
    VTextBtnBox* box = Make();
    struct Case
    {
        const char* name;
        int row;
    };
    // The row is the digit in the eighth place less one, and the letters before it are not
    // compared, as "XxxxxxX3" shows. Digits without a row and names too short to hold one give -1.
    const Case cases[] = {{"TextBtn1", 0}, {"TextBtn5", 4}, {"TextBtn6", -1}, {"TextBtn0", -1},
                          {"XxxxxxX3", 2}, {"", -1},         {"Short", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(box->RowIndexOf(String(c.name)), c.row) << c.name;
}

TEST_F(TextBtnBoxTest, ContainsLineIgnoresCaseAndTrailingBlanks)
{
    VTextBtnBox* box = Make();
    box->AddLine(String("Hello World  "));
    EXPECT_TRUE(box->ContainsLine(String("hello world")));
    // Trailing blanks and tabs are ignored on both sides, in the stored line and in the text asked
    // for. A leading blank still counts, and a mere beginning of the line is no match.
    EXPECT_TRUE(box->ContainsLine(String("HELLO WORLD\t")));
    EXPECT_FALSE(box->ContainsLine(String(" hello world")));
    EXPECT_FALSE(box->ContainsLine(String("hello")));
}

TEST_F(TextBtnBoxTest, FindLinePrefersTheExactLineThenTheFirstLooseOne)
{
    VTextBtnBox* box = Make();
    for (const char* line : {"alpha", "ALPHA ", "Alpha", "beta\t"})
        box->AddLine(String(line));
    struct Case
    {
        const char* text;
        int line;
    };
    const Case cases[] = {{"Alpha", 2}, {"ALPHA ", 1}, {"aLpHa", 0}, {"Beta", 3}, {"beta\t", 3}, {"gamma", -1},
                          {" alpha", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(box->FindLine(String(c.text)), c.line) << c.text;
}

TEST_F(TextBtnBoxTest, SelectingALineFromCodeScrollsToIt)
{
    VTextBtnBox* box = Make();
    // Counting from 0 makes each text carry its own index.
    for (int i = 0; i < 20; ++i)
        box->AddLine(String(("line " + std::to_string(i)).c_str()));
    box->SetSelectedLine(7);
    // The selected line becomes the top row, where adding lines would have left the offset at the
    // end.
    EXPECT_EQ(box->mScrollOffset, 7);
    EXPECT_EQ(Rows(*box)[0], "line 7");
    EXPECT_EQ(box->GetSelectedText(), "line 7");
    box->SetSelectedLine(3);
    EXPECT_EQ(box->mSelectedLine, 3);
    // Twenty lines have the indices 0 to 19, so 20 is the first one outside.
    box->SetSelectedLine(20);
    EXPECT_EQ(box->mSelectedLine, 3) << "out of range: ignored";
}

TEST_F(TextBtnBoxTest, EscapeHandsTheFocusBack)
{
    VTextBtnBox* box = Make();
    // Role 4 is the key focus; without it the character would not reach the box.
    mManager->SetRoleComponent(box, 4);
    EXPECT_TRUE(mManager->Send(WM_CHAR, 27, 0));
    // Escape passes all three roles to the root, though the box had been given only role 4.
    EXPECT_EQ(mManager->GetRoleComponent(4), Root());
    EXPECT_EQ(mManager->GetRoleComponent(5), Root());
    EXPECT_EQ(mManager->GetRoleComponent(2), Root());
    // Other characters are left unhandled, so the box does not swallow typing.
    EXPECT_FALSE(box->OnChar(UIMessage(kUIChar, 'a', 0)));
}

TEST_F(TextBtnBoxTest, WrappedTextBreaksAtBlanksWithinTheRowWidth)
{
    VTextBtnBox* box = Make();
    // Rows are 100 wide; with the 8 x 10 font each character advances 9,
    // so 11 characters (99) fit.
    box->GetRow(0)->SetFont(MakeFont(8, 10), -1);
    struct Case
    {
        const char* text;
        std::vector<std::string> lines;
    };
    // "the quick" takes 9 characters and " brown" would make 15, so the line ends before the
    // blank, which is dropped. A word with no blank is cut at 11 characters, giving 11, 11 and 4
    // for the alphabet. An empty text gives no line at all.
    const Case cases[] = {
        {"short", {"short"}},
        {"exactly 11c", {"exactly 11c"}},
        {"the quick brown fox jumps", {"the quick", "brown fox", "jumps"}},
        {"abcdefghijklmnopqrstuvwxyz", {"abcdefghijk", "lmnopqrstuv", "wxyz"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // The one box serves all cases, so each call also has to replace the lines of the call
        // before.
        box->SetWrappedText(String(c.text));
        std::vector<std::string> lines;
        for (int i = 0; i < box->LineCount(); ++i)
            lines.push_back(static_cast<const char*>(box->GetLine(i)));
        EXPECT_EQ(lines, c.lines) << c.text;
        EXPECT_EQ(box->mScrollOffset, 0);
        for (const std::string& line : lines)
            EXPECT_LE(box->GetRow(0)->mFont->GetStringWidth(line.c_str()), 100) << line;
    }
}

} // namespace
