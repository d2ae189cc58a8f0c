// The layout generator's tables, read back by the game's own layout reader:
// nesting by depth, composites the widgets bind, quoted names and labels
// resolved through the string table; malformed tables are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "ScreenBaseSupport.h"
#include "fixtures/CampaignSetupLayout.h"
#include "fixtures/MPSetupOptionsLayout.h"
#include "fixtures/MultiplayerSetupLayout.h"
#include "fixtures/OptionsLayout.h"
#include "tools/LayoutTable.h"
#include "ui/VDropDownListBox.h"
#include "ui/VSlider.h"
#include "ui/VStaticText.h"
#include "ui/VTextBtnBox.h"
#include "ui/VTextComponent.h"

namespace {

using layouttable::Row;

// Looks at the widget itself and then goes through its children depth first, so the earliest match
// in layout order wins, and null means there is none. The result points into the caller's tree and
// is valid as long as that tree is.
const fixtures::LayoutWidget* FindWidget(const fixtures::LayoutWidget& widget, const std::string& name)
{
    if (widget.name == name)
        return &widget;
    for (const fixtures::LayoutWidget& child : widget.children)
        if (const fixtures::LayoutWidget* found = FindWidget(child, name))
            return found;
    return nullptr;
}

// The first number of a row is its depth, and a row belongs to the nearest earlier row one level
// up: "Deep" at 3 lies in "Inner" at 2, which lies in "New Panel" at 1. The sample mixes plain
// widgets, nested containers and both composite kinds, so several tests can share it.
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
    // Sends a table through the whole chain: the string table and the layout are written to the
    // temporary folder, the manager is pointed at that folder and loads them, and the screen is
    // looked up by name under the loaded root. A failed load or a missing screen gives null, so
    // the tests assert on the result first.
    VContainer* Load(const layouttable::Screen& screen)
    {
        layouttable::Style style;
        // The default style names default.bmp as its font, and this helper writes no font file, so
        // the name is emptied before the layout is built.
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
    // FindChild looks at direct children and does not descend, so a null here together with the
    // hit above proves which parent the row was given.
    EXPECT_EQ(screen->FindChild("Back"), nullptr);
    auto* inner = dynamic_cast<VContainer*>(panel->FindChild("Inner"));
    ASSERT_NE(inner, nullptr);
    auto* deep = dynamic_cast<VStaticText*>(inner->FindChild("Deep"));
    ASSERT_NE(deep, nullptr);
    EXPECT_STREQ(deep->mText, "Deep text");
    // Positions are relative to the parent: 100 + 0 + 5.
    EXPECT_EQ(deep->mX, 105);
    // The same sum downwards is 100 for "New Panel", 40 for "Inner" and 5 for "Deep".
    EXPECT_EQ(deep->mY, 145);

    auto* flip = dynamic_cast<VButton*>(screen->FindChild("Flip"));
    ASSERT_NE(flip, nullptr);
    // The toggle comes from the set_style keyword in the row, so this also shows that a row's own
    // keywords reach the widget.
    EXPECT_TRUE(flip->IsToggle());
}

TEST_F(LayoutTableTest, CompositesExpandIntoTheChildrenTheirWidgetsBind)
{
    VContainer* screen = Load(SampleScreen());
    ASSERT_NE(screen, nullptr);
    auto* list = dynamic_cast<VTextBtnBox*>(screen->FindChild("List"));
    ASSERT_NE(list, nullptr);
    EXPECT_NE(dynamic_cast<VSlider*>(list->FindChild("TextSlider")), nullptr);
    // The row count of 6 in the table must give exactly the buttons TextBtn1 to TextBtn6. The
    // names count from 1 while GetRowText counts from 0, so TextBtn1 is row 0.
    for (int row = 1; row <= 6; ++row)
        EXPECT_NE(list->FindChild(("TextBtn" + std::to_string(row)).c_str()), nullptr) << row;
    EXPECT_EQ(list->FindChild("TextBtn7"), nullptr);
    EXPECT_STREQ(list->GetRowText(0), "First row");

    auto* pick = dynamic_cast<VDropDownListBox*>(screen->FindChild("Pick"));
    ASSERT_NE(pick, nullptr);
    // A drop-down is made of a text area, an arrow button and a box with the items. The closed
    // control shows the first item in its text area, and the box stays hidden until the list is
    // opened.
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
    // The first and third rows share one key with the same text, which is allowed and must give a
    // single entry in the string table.
    layouttable::Screen screen{"ProcessContainer", "S", 0, 0, 640, 480, "", {
        {1, "VStaticText", "A", 0, 0, 10, 10, {"K", "Text"}, "set_text_color 1 2 3"},
        {1, "VComponent", "Plain", 0, 0, 10, 10},
        {1, "VButton", "B", 0, 0, 10, 10, {"K", "Text"}},
    }};
    const fixtures::LayoutWidget root = layouttable::BuildScreen(screen);
    ASSERT_EQ(root.children.size(), 3u);
    // The whole list is compared, so the order counts: the style's font, the label's key, then the
    // row's own keyword. The builder puts the leading dot before each line, which the rows leave
    // out.
    const std::vector<std::string> a = {".set_font default.bmp", ".set_text K", ".set_text_color 1 2 3"};
    EXPECT_EQ(root.children[0].keywords, a);
    // A plain component shows no text, so it gets neither font nor label lines.
    EXPECT_TRUE(root.children[1].keywords.empty());
    const layouttable::Texts texts = layouttable::ScreenTexts(screen);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].second, "Text");
    // A name with a blank is written quoted.
    const std::string written = fixtures::BuildLayout(layouttable::ScreenLayout(SampleScreen()));
    // Without the quotes the blank would split the name in two, and the second half would stand
    // where the reader expects the first number.
    EXPECT_NE(written.find("VContainer \"New Panel\" 100 100 300 200\n"), std::string::npos);
}

TEST(LayoutTableRules, MalformedTablesAreRefused)
{
    struct Case
    {
        const char* what;
        std::vector<Row> rows;
    };
    // Each table breaks one rule. Depth 3 straight after depth 1 has no parent at depth 2, and
    // rows start at depth 1 because they lie inside the screen. A quote inside a name would end
    // the quoted name too early, and a list needs a row count to know how many buttons to create.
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
    // These mistakes lie in the labels, so collecting the texts has to refuse them. One key with
    // two texts would leave it open which of the two a widget shows.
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
    // The refused merge must leave "One" under K, or the next merge, which brings the same pair
    // again, would throw as well. That second merge adds L, which makes two entries.
    EXPECT_THROW(layouttable::MergeTexts(texts, {{"K", "Two"}}), std::invalid_argument);
    EXPECT_NO_THROW(layouttable::MergeTexts(texts, {{"K", "One"}, {"L", "Two"}}));
    EXPECT_EQ(texts.size(), 2u);
}

// Relative luminance of an sRGB colour.
double Luminance(int red, int green, int blue)
{
    // Turns a channel from 0 to 255 back into linear light between 0 and 1. The curve is a
    // straight line for dark values and a power above them.
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white gives 1 and black gives 0.
    return 0.2126 * channel(red) + 0.7152 * channel(green) + 0.0722 * channel(blue);
}

// The lighter value is divided by the darker, so the order of the arguments does not matter. The
// added 0.05 keeps black from causing a division by zero and limits the result to 1 for equal
// values and 21 for black on white.
double Contrast(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// A button colour is both the fill of a 5-6-5 display (its low two bytes)
// and the label's red, green and blue: the two must read apart.
double FillAgainstLabel(const std::string& colour)
{
    // The zeros give the sums below defined values when the text does not hold three numbers; the
    // expectation then reports it and the function still returns.
    int first = 0, second = 0, third = 0;
    EXPECT_EQ(std::sscanf(colour.c_str(), "%d %d %d", &first, &second, &third), 3) << colour;
    // The first number is the low byte and the second the high byte, while the third does not
    // enter the fill at all. The shift binds tighter than the bitwise or, so just the second
    // number is moved up.
    const int pixel = (first & 0xFF) | (second & 0xFF) << 8;
    // The five or six bits of each colour are stretched to the full range in whole numbers, so 31
    // of 31 becomes 255 and 2 of 31 becomes 16.
    const int red = ((pixel >> 11) & 31) * 255 / 31;
    const int green = ((pixel >> 5) & 63) * 255 / 63;
    const int blue = (pixel & 31) * 255 / 31;
    return Contrast(Luminance(red, green, blue), Luminance(first, second, third));
}

TEST(LayoutTableRules, ButtonColoursReadAsFillAndAsLabel)
{
    struct Case
    {
        const char* look;
        std::string colour;
        double least;
    };
    const Case cases[] = {
        {"pressed", layouttable::kPressedColor, 4.5},
        {"highlighted", layouttable::kHighlightColor, 4.5},
        // Dimmer on purpose, but still legible.
        {"disabled", layouttable::kDisabledColor, 3.0},
    };
    for (const Case& c : cases)
        EXPECT_GE(FillAgainstLabel(c.colour), c.least) << c.look;
    // The toolkit's own pressed colour, red on bright blue, would not pass.
    EXPECT_LT(FillAgainstLabel("255 16 16"), 3.0);

    // Every button of a table gets them unless it names its own.
    layouttable::Screen screen{"ProcessContainer", "S", 0, 0, 640, 480, "", {
        {1, "VButton", "Plain", 0, 0, 10, 10, {"K", "Text"}},
        {1, "VButton", "Own", 0, 0, 10, 10, {"K", "Text"}, "set_pressed_color 1 2 3"},
        {1, "VStaticText", "Label", 0, 0, 10, 10, {"K", "Text"}},
    }};
    const fixtures::LayoutWidget root = layouttable::BuildScreen(screen);
    // Whole lines are compared, so the leading dot and all three numbers of a colour have to
    // match.
    auto has = [](const fixtures::LayoutWidget& widget, const std::string& line) {
        return std::find(widget.keywords.begin(), widget.keywords.end(), line) != widget.keywords.end();
    };
    EXPECT_TRUE(has(root.children[0], std::string(".set_pressed_color ") + layouttable::kPressedColor));
    EXPECT_TRUE(has(root.children[0], std::string(".set_disable_color ") + layouttable::kDisabledColor));
    EXPECT_FALSE(has(root.children[1], std::string(".set_pressed_color ") + layouttable::kPressedColor));
    EXPECT_TRUE(has(root.children[1], ".set_pressed_color 1 2 3"));
    // A row replaces the one colour it names and still receives the others from the style.
    EXPECT_TRUE(has(root.children[1], std::string(".set_highlight_color ") + layouttable::kHighlightColor));
    // A static text takes no button keywords.
    EXPECT_FALSE(has(root.children[2], std::string(".set_pressed_color ") + layouttable::kPressedColor));
}

TEST_F(LayoutTableTest, ChosenRowsOfSelectionListsStayLit)
{
    // The last true in the "Games" row marks it as a selection list. "Text" goes without the flag
    // to serve as the counterexample, and the drop-down needs none for its items to light up.
    layouttable::Screen screen{"ProcessContainer", "Lists", 0, 0, 640, 480, "", {
        {1, "VTextBtnBox", "Games", 20, 20, 300, 120, {}, "", 6, true, {{"G1", "First"}, {"G2", "Second"}}, {}, true},
        {1, "VTextBtnBox", "Text", 20, 200, 300, 120, {}, "", 6, false, {{"T1", "Line"}}},
        {1, "VDropDownListBox", "Pick", 340, 20, 200, 18, {}, "", 3, false, {{"P1", "One"}, {"P2", "Two"}}},
    }};
    VContainer* root = Load(screen);
    ASSERT_NE(root, nullptr);
    auto* games = dynamic_cast<VTextBtnBox*>(root->FindChild("Games"));
    auto* text = dynamic_cast<VTextBtnBox*>(root->FindChild("Text"));
    auto* pick = dynamic_cast<VDropDownListBox*>(root->FindChild("Pick"));
    ASSERT_TRUE(games != nullptr && text != nullptr && pick != nullptr);

    // A click (press, then release over the row) on the second game.
    auto click = [](VButton& row) {
        // The point is packed with x in the low 16 bits and y above it, two pixels inside the row.
        // The handlers are called directly, so the same message serves for the press and for the
        // release.
        const UIMessage press(kUIDown, (row.mX + 2) | (row.mY + 2) << 16, 0, nullptr);
        row.OnButtonDown(press);
        row.OnButtonUp(press);
    };
    auto* second = dynamic_cast<VButton*>(games->FindChild("TextBtn2"));
    ASSERT_NE(second, nullptr);
    click(*second);
    EXPECT_EQ(second->mState, VButton::kLookPressed);
    // The index counts from 0, so TextBtn2 is entry 1.
    EXPECT_EQ(games->GetSelectedIndex(), 1);
    EXPECT_STREQ(games->GetSelectedText(), "Second");
    // Another row takes the light from it.
    auto* first = dynamic_cast<VButton*>(games->FindChild("TextBtn1"));
    click(*first);
    EXPECT_EQ(first->mState, VButton::kLookPressed);
    EXPECT_EQ(second->mState, VButton::kLookNormal);

    // A plain text box keeps its plain rows.
    auto* line = dynamic_cast<VButton*>(text->FindChild("TextBtn1"));
    ASSERT_NE(line, nullptr);
    click(*line);
    // The row was pressed and released just like the ones above, but without the flag it falls
    // back to its normal look.
    EXPECT_EQ(line->mState, VButton::kLookNormal);

    // The drop-down's chosen item is lit when the list opens again.
    auto* box = dynamic_cast<VTextBtnBox*>(pick->FindChild("DDBox"));
    ASSERT_NE(box, nullptr);
    // The choice is made while the list is closed, so opening it has to light the row. Item 1 is
    // the second one and therefore TextBtn2.
    pick->Select(1);
    pick->SetListOpen(true);
    auto* chosen = dynamic_cast<VButton*>(box->FindChild("TextBtn2"));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->mState, VButton::kLookPressed);
}

// Checks the tables of the real screens without loading them. The toggle style is the keyword that
// lets a chosen row keep its pressed look, so a list whose rows lack it would lose the mark on
// release.
TEST(LayoutTableRules, TheBundledSelectionListsLightTheirChosenRow)
{
    struct Case
    {
        layouttable::Screen screen;
        const char* list;
    };
    const Case cases[] = {
        {fixtures::MultiplayerSetupScreen(), "AvailableGamesList"},
        {fixtures::MPSetupOptionsScreen(), "MapBox"},
        {fixtures::GameOptionsScreen(), "ScenarioList"},
        {fixtures::SinglePlayerSetupScreen(), "AvailCamps"},
        {fixtures::SinglePlayerSetupScreen(), "CurrMission"},
    };
    for (const Case& c : cases) {
        const fixtures::LayoutWidget root = layouttable::BuildScreen(c.screen);
        const fixtures::LayoutWidget* list = FindWidget(root, c.list);
        ASSERT_NE(list, nullptr) << c.list;
        int rows = 0;
        for (const fixtures::LayoutWidget& row : list->children) {
            // The prefix test skips the other parts of the box, such as its slider, which need no
            // toggle style.
            if (row.name.rfind("TextBtn", 0) != 0)
                continue;
            ++rows;
            EXPECT_NE(std::find(row.keywords.begin(), row.keywords.end(), ".set_style BUTTON_TOGGLE"),
                      row.keywords.end())
                << c.list << " " << row.name;
        }
        // The loop would pass without checking anything if the box had no rows or they were named
        // differently, so at least one must have been seen.
        EXPECT_GT(rows, 0) << c.list;
    }
}

} // namespace
