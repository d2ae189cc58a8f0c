// The layout generator's tables, read back by the game's own layout reader:
// nesting by depth, composites the widgets bind, quoted names and labels
// resolved through the string table; malformed tables are refused.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "ScreenBaseSupport.h"
#include "tools/LayoutTable.h"
#include "ui/VDropDownListBox.h"
#include "ui/VSlider.h"
#include "ui/VStaticText.h"
#include "ui/VTextBtnBox.h"
#include "ui/VTextComponent.h"

namespace {

using layouttable::Row;

layouttable::Screen SampleScreen()
{
    return {"ProcessContainer", "Sample", 0, 0, 640, 480, "set_color 10 20 30", {
        {1, "VButton", "Go", 10, 10, 100, 20, {"GoKey", "Go on"}},
        {1, "VContainer", "New Panel", 100, 100, 300, 200, {}, "set_attributes -VISIBLE"},
        {2, "VTextComponent", "NameEntry", 10, 10, 200, 18, {}, "set_style EDITABLE; set_max_chars 22"},
        {2, "VContainer", "Inner", 0, 40, 300, 100},
        {3, "VStaticText", "Deep", 5, 5, 80, 16, {"DeepKey", "Deep text"}, "set_no_background"},
        {2, "VButton", "Back", 10, 150, 80, 20, {"BackKey", "Back"}},
        {1, "VTextBtnBox", "List", 20, 300, 300, 120, {}, "", 6, true, {{"Row1", "First row"}}},
        {1, "VDropDownListBox", "Pick", 20, 20, 200, 18, {}, "", 3, false, {{"Row1", "First row"}, {"Row2", "Second"}}},
        {1, "VButton", "Flip", 0, 0, 80, 20, {"FlipOn", "On"}, "set_style BUTTON_TOGGLE", 0, false, {}, {"FlipOff", "Off"}},
    }};
}

class LayoutTableTest : public screentest::ScreenBaseTest
{
protected:
    VContainer* Load(const layouttable::Screen& screen)
    {
        layouttable::Style style;
        style.font.clear();
        mDir.Write("table.txt", layouttable::BuildTextTable(layouttable::ScreenTexts(screen)));
        mDir.Write("table.rsf", fixtures::BuildLayout(layouttable::ScreenLayout(screen, "table.txt", style)));
        mUI->mResourceFolder = String((mDir.Path().string() + "/").c_str());
        if (!mUI->LoadLayout(String("table.rsf")))
            return nullptr;
        auto* root = dynamic_cast<VContainer*>(mUI->mRoot);
        return root != nullptr ? dynamic_cast<VContainer*>(root->FindChild(screen.name.c_str())) : nullptr;
    }
};

TEST_F(LayoutTableTest, RowsNestByDepthAndLabelsComeFromTheTable)
{
    VContainer* screen = Load(SampleScreen());
    ASSERT_NE(screen, nullptr);
    auto* go = dynamic_cast<VButton*>(screen->FindChild("Go"));
    ASSERT_NE(go, nullptr);
    EXPECT_STREQ(go->mText, "Go on");

    // "Back" closes "Inner" (depth 3) and lands in "New Panel" again.
    auto* panel = dynamic_cast<VContainer*>(screen->FindChild("New Panel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->IsAttribute(kAttrVisible));
    EXPECT_NE(dynamic_cast<VTextComponent*>(panel->FindChild("NameEntry")), nullptr);
    ASSERT_NE(panel->FindChild("Back"), nullptr);
    EXPECT_EQ(screen->FindChild("Back"), nullptr);
    auto* inner = dynamic_cast<VContainer*>(panel->FindChild("Inner"));
    ASSERT_NE(inner, nullptr);
    auto* deep = dynamic_cast<VStaticText*>(inner->FindChild("Deep"));
    ASSERT_NE(deep, nullptr);
    EXPECT_STREQ(deep->mText, "Deep text");
    // Positions are relative to the parent: 100 + 0 + 5.
    EXPECT_EQ(deep->mX, 105);
    EXPECT_EQ(deep->mY, 145);

    auto* flip = dynamic_cast<VButton*>(screen->FindChild("Flip"));
    ASSERT_NE(flip, nullptr);
    EXPECT_TRUE(flip->IsToggle());
}

TEST_F(LayoutTableTest, CompositesExpandIntoTheChildrenTheirWidgetsBind)
{
    VContainer* screen = Load(SampleScreen());
    ASSERT_NE(screen, nullptr);
    auto* list = dynamic_cast<VTextBtnBox*>(screen->FindChild("List"));
    ASSERT_NE(list, nullptr);
    EXPECT_NE(dynamic_cast<VSlider*>(list->FindChild("TextSlider")), nullptr);
    for (int row = 1; row <= 6; ++row)
        EXPECT_NE(list->FindChild(("TextBtn" + std::to_string(row)).c_str()), nullptr) << row;
    EXPECT_EQ(list->FindChild("TextBtn7"), nullptr);
    EXPECT_STREQ(list->GetRowText(0), "First row");

    auto* pick = dynamic_cast<VDropDownListBox*>(screen->FindChild("Pick"));
    ASSERT_NE(pick, nullptr);
    auto* area = dynamic_cast<VButton*>(pick->FindChild("TextAreaBtn"));
    ASSERT_NE(area, nullptr);
    EXPECT_STREQ(area->mText, "First row");
    auto* box = dynamic_cast<VTextBtnBox*>(pick->FindChild("DDBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->IsAttribute(kAttrVisible));
    EXPECT_STREQ(box->GetRowText(1), "Second");
    EXPECT_NE(pick->FindChild("DDArrowButton"), nullptr);
}

TEST(LayoutTableRules, StyleGoesFirstUnlessTheRowNamesItAndKeysAreCollectedOnce)
{
    layouttable::Screen screen{"ProcessContainer", "S", 0, 0, 640, 480, "", {
        {1, "VStaticText", "A", 0, 0, 10, 10, {"K", "Text"}, "set_text_color 1 2 3"},
        {1, "VComponent", "Plain", 0, 0, 10, 10},
        {1, "VButton", "B", 0, 0, 10, 10, {"K", "Text"}},
    }};
    const fixtures::LayoutWidget root = layouttable::BuildScreen(screen);
    ASSERT_EQ(root.children.size(), 3u);
    const std::vector<std::string> a = {".set_font default.bmp", ".set_text K", ".set_text_color 1 2 3"};
    EXPECT_EQ(root.children[0].keywords, a);
    EXPECT_TRUE(root.children[1].keywords.empty());
    const layouttable::Texts texts = layouttable::ScreenTexts(screen);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].second, "Text");
    // A name with a blank is written quoted.
    const std::string written = fixtures::BuildLayout(layouttable::ScreenLayout(SampleScreen()));
    EXPECT_NE(written.find("VContainer \"New Panel\" 100 100 300 200\n"), std::string::npos);
}

TEST(LayoutTableRules, MalformedTablesAreRefused)
{
    struct Case
    {
        const char* what;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"depth jump", {{1, "VContainer", "A", 0, 0, 1, 1}, {3, "VButton", "B", 0, 0, 1, 1}}},
        {"depth 0", {{0, "VButton", "B", 0, 0, 1, 1}}},
        {"quote in name", {{1, "VButton", "B\"", 0, 0, 1, 1}}},
        {"no name", {{1, "VButton", "", 0, 0, 1, 1}}},
        {"box without rows", {{1, "VTextBtnBox", "L", 0, 0, 10, 10}}},
        {"drop-down without rows", {{1, "VDropDownListBox", "D", 0, 0, 10, 10}}},
        {"quote in keyword", {{1, "VButton", "B", 0, 0, 1, 1, {}, "set_text \"x\""}}},
    };
    for (const Case& c : cases) {
        layouttable::Screen screen{"ProcessContainer", "S", 0, 0, 640, 480, "", c.rows};
        EXPECT_THROW(layouttable::BuildScreen(screen), std::invalid_argument) << c.what;
    }
    const Case textCases[] = {
        {"one key, two texts", {{1, "VButton", "A", 0, 0, 1, 1, {"K", "One"}}, {1, "VButton", "B", 0, 0, 1, 1, {"K", "Two"}}}},
        {"blank in key", {{1, "VButton", "A", 0, 0, 1, 1, {"K K", "One"}}}},
        {"quote in text", {{1, "VButton", "A", 0, 0, 1, 1, {"K", "a \"b\""}}}},
    };
    for (const Case& c : textCases) {
        layouttable::Screen screen{"ProcessContainer", "S", 0, 0, 640, 480, "", c.rows};
        EXPECT_THROW(layouttable::ScreenTexts(screen), std::invalid_argument) << c.what;
    }
    layouttable::Texts texts = {{"K", "One"}};
    EXPECT_THROW(layouttable::MergeTexts(texts, {{"K", "Two"}}), std::invalid_argument);
    EXPECT_NO_THROW(layouttable::MergeTexts(texts, {{"K", "One"}, {"L", "Two"}}));
    EXPECT_EQ(texts.size(), 2u);
}

} // namespace
