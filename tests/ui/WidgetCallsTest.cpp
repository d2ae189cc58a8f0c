// A label's text set whichever widget class the layout gave it.
#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "ui/VStaticText.h"
#include "ui/VTextBtnBox.h"
#include "ui/VTextComponent.h"
#include "ui/WidgetCalls.h"

namespace {

using namespace ui_test;

// One widget of each label class, a plain container that takes no label, and a text box with three
// rows at y 0, 20 and 40.
class WidgetCallsTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        std::string layout = "RecordingContainer Root 0 0 640 480\n"
                             "VStaticText Static 0 0 100 20\n}\n"
                             "VButton Button 0 20 100 20\n}\n"
                             "VTextComponent Field 0 40 100 20\n}\n"
                             "VContainer Other 0 60 100 20\n}\n"
                             "VTextBtnBox List 100 100 120 60\n";
        for (int i = 1; i <= 3; ++i)
            layout += "VButton TextBtn" + std::to_string(i) + " 0 " + std::to_string((i - 1) * 20) + " 100 20\n}\n";
        layout += "}\n}\n";
        ASSERT_TRUE(Load(layout));
        ASSERT_NE(FindAs<VTextBtnBox>("List"), nullptr);
        // The expected wrapping rests on this font: with its spacing of 1 a character takes 9
        // pixels, so 11 characters use 99 of the row's 100.
        FindAs<VTextBtnBox>("List")->GetRow(0)->SetFont(MakeFont(8, 10), -1);
        FindAs<VTextComponent>("Field")->SetFont(MakeFont());
    }
};

TEST_F(WidgetCallsTest, EachLabelClassTakesTheText)
{
    SetLabelText(Find("Static"), String("static"));
    SetLabelText(Find("Button"), String("button"));
    SetLabelText(Find("Field"), String("field"));
    EXPECT_EQ(FindAs<VStaticText>("Static")->mText, "static");
    EXPECT_EQ(FindAs<VButton>("Button")->mText, "button");
    EXPECT_EQ(FindAs<VTextComponent>("Field")->mText, "field");
    // A widget of no label class, or none: nothing happens.
    SetLabelText(Find("Other"), String("ignored"));
    SetLabelText(nullptr, String("ignored"));
    // The two calls above left the earlier label alone.
    EXPECT_EQ(FindAs<VStaticText>("Static")->mText, "static");
}

TEST_F(WidgetCallsTest, ATextBoxIsEmptiedAndTakesTheTextWrapped)
{
    VTextBtnBox* box = FindAs<VTextBtnBox>("List");
    SetLabelText(box, String("old old old old"));
    // "old old old" is 11 characters and fills the first row; the fourth word goes to the second.
    ASSERT_EQ(box->LineCount(), 2);
    // Rows are 100 wide: 11 characters of the 8 x 10 font fit.
    SetLabelText(box, String("the quick brown"));
    // Still two lines, not four, so the old text was removed first. "the quick" has 9 characters,
    // and adding "brown" would make 15.
    ASSERT_EQ(box->LineCount(), 2);
    EXPECT_EQ(box->GetLine(0), "the quick");
    EXPECT_EQ(box->GetLine(1), "brown");
}

} // namespace
