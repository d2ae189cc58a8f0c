// The layout resource file: line kinds, nesting, string tables, radio
// groups, the widget factory, and every way a file can be refused.
#include <gtest/gtest.h>

#include <string>

#include "UITestSupport.h"
#include "common/renderer/BitmapFont.h"
#include "platform/win32/FileSystem.h"
#include "ui/LayoutReader.h"
#include "ui/VDropDownListBox.h"
#include "ui/VSlider.h"
#include "ui/VStaticText.h"
#include "ui/VTextBtnBox.h"
#include "ui/VTextComponent.h"

namespace {

using namespace ui_test;

// Adds nothing to UITest; it gives these tests a suite name of their own.
class LayoutTest : public UITest
{
};

// The last line follows the brace that closes Root. It would be refused as an unknown component
// type, so a successful load proves that reading stops at that brace.
const char* const kTwoLevels =
    "VContainer Root 0 0 640 480\n"
    "VButton First 10 20 100 24\n"
    "}\n"
    "VButton Second 10 50 100 24\n"
    "}\n"
    "}\n"
    "this line would fail the load if it were read\n";

TEST_F(LayoutTest, TwoLevelFileMakesTheContainerTheRootAndStops)
{
    ASSERT_TRUE(Load(kTwoLevels));
    VContainer* root = Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->mName, "Root");
    ASSERT_EQ(root->ChildCount(), 2);
    EXPECT_EQ(root->GetChild(0)->mName, "First");
    EXPECT_EQ(root->GetChild(1)->mName, "Second");
    EXPECT_EQ(root->GetChild(1)->mParent, root);
    EXPECT_EQ(root->GetChild(1)->mY, 50) << "ActivateRoot re-anchors the tree";
    // The layout does not ask for this attribute; becoming the root sets it.
    EXPECT_TRUE(root->IsAttribute(kAttrKeyTarget));
    // No component may be left as the one under construction once the load is over.
    EXPECT_EQ(mManager->mCurrent, nullptr);
}

TEST_F(LayoutTest, IgnoredLinesAndComments)
{
    // Blank lines, comments and lines starting with a brace, an at sign or a square bracket are
    // skipped without error. Both line endings occur, so a carriage return must not end up in a
    // token.
    ASSERT_TRUE(Load("// a comment line\n"
                     "\n"
                     "   \t \r\n"
                     "/* a block comment with VButton inside */\n"
                     "{ braces begin nothing\n"
                     "@ nor do at signs\n"
                     "[Section]\n"
                     "VContainer Root 0 0 640 480 // trailing comment\n"
                     "VButton /* inline */ \"With Blank\" 1 2 3 4\r\n"
                     "}\n"
                     "}\n"));
    EXPECT_NE(Root()->FindChild("With Blank"), nullptr);
    // The quoted name counts as one token despite its blank, so 1 2 3 4 are still read as x, y,
    // width and height.
    EXPECT_EQ(Root()->FindChild("With Blank")->mWidth, 3);
}

TEST_F(LayoutTest, StringTablesMergeAndMissingKeysShowThemselves)
{
    // Both tables define Shared. The entry loaded first wins, which is why D shows FromOne further
    // down.
    mFolder->Write("one.txt", "Greeting Hello\nShared FromOne\n");
    mFolder->Write("two.txt", "Farewell \"Good bye\"\nShared FromTwo\n");
    // A Stringtable line without a file name is accepted and adds nothing.
    ASSERT_TRUE(Load("Stringtable\n"
                     "Stringtable one.txt\n"
                     "Stringtable sub\\two.txt\n"
                     "VContainer Root 0 0 640 480\n"
                     "VButton A 0 0 10 10\n"
                     ".set_text Greeting\n"
                     "}\n"
                     "VButton B 0 0 10 10\n"
                     ".set_text Farewell\n"
                     "}\n"
                     "VButton C 0 0 10 10\n"
                     ".set_text NotThere\n"
                     "}\n"
                     "VStaticText D 0 0 10 10\n"
                     ".set_text Shared\n"
                     "}\n"
                     "}\n"));
    EXPECT_EQ(FindAs<VButton>("A")->mText, "Hello");
    EXPECT_EQ(FindAs<VButton>("B")->mText, "Good bye") << "a folder in the name is dropped";
    EXPECT_EQ(FindAs<VButton>("C")->mText, "NotThere");
    EXPECT_EQ(FindAs<VStaticText>("D")->mText, "FromOne");
}

TEST_F(LayoutTest, RadioGroupsMakeSlotsFromSeven)
{
    // One opens a group and gets slot 7, and Two and Three join the latest group. Other then opens
    // a second group in slot 8. With the seven fixed slots, 0 to 6, that makes nine roles.
    ASSERT_TRUE(Load("VContainer Root 0 0 640 480\n"
                     "VButton One 0 0 10 10\n"
                     ".add_radio_group\n"
                     ".radio_buttons\n"
                     "}\n"
                     "VButton Two 0 0 10 10\n"
                     ".get_radio_group\n"
                     "}\n"
                     "VButton Three 0 0 10 10\n"
                     ".get_radio_group\n"
                     ".set_selected\n"
                     "}\n"
                     "VButton Other 0 0 10 10\n"
                     ".add_radio_group\n"
                     "}\n"
                     "}\n"));
    EXPECT_EQ(mManager->RoleCount(), 9);
    EXPECT_EQ(FindAs<VButton>("One")->mRoleIndex, 7);
    EXPECT_EQ(FindAs<VButton>("Two")->mRoleIndex, 7);
    EXPECT_EQ(FindAs<VButton>("Other")->mRoleIndex, 8);
    EXPECT_EQ(mManager->GetRoleComponent(7), Find("Three")) << "set_selected takes the slot";
    // Other has no .set_selected line: the button that opens a group holds its slot until another
    // one takes it.
    EXPECT_EQ(mManager->GetRoleComponent(8), Find("Other"));
    EXPECT_EQ(mManager->mLastGroup, 8);

    // The groups go with their root; the next layout starts again at 7.
    mManager->DeleteRoot();
    EXPECT_EQ(mManager->RoleCount(), 7);
    EXPECT_EQ(mManager->mLastGroup, -1);
    ASSERT_TRUE(Load("VContainer Root 0 0 640 480\n"
                     "VButton One 0 0 10 10\n"
                     ".add_radio_group\n"
                     "}\n"
                     "}\n"));
    EXPECT_EQ(FindAs<VButton>("One")->mRoleIndex, 7);
    EXPECT_EQ(mManager->GetRoleComponent(7), Find("One"));
}

// A name that differs in case, has a trailing blank or is empty yields a null pointer, not a
// default component.
TEST_F(LayoutTest, EveryToolkitTypeComesFromTheFactoryByExactName)
{
    struct Case
    {
        const char* name;
        bool made;
    };
    const Case cases[] = {
        {"VButton", true},       {"VTextComponent", true},   {"VContainer", true},
        {"VSlider", true},       {"VComponent", true},       {"VStaticText", true},
        {"VTextBtnBox", true},   {"VDropDownListBox", true}, {"vbutton", false},
        {"VButton ", false},     {"", false},                {"RecordingContainer", true},
    };
    for (const Case& c : cases) {
        // The caller owns what the factory returns, so the unique_ptr deletes each component at
        // the end of its round.
        std::unique_ptr<VComponent> made(mManager->CreateComponent(String(c.name)));
        EXPECT_EQ(made != nullptr, c.made) << c.name;
        // RecordingContainer is a test type, so its class name is left out of the comparison.
        if (made && std::string(c.name) != "RecordingContainer") {
            EXPECT_EQ(made->GetClassName(), c.name);
        }
    }
}

// One layout gathers the keywords of the widgets, since a single refused keyword fails the whole
// load. The checks after it pick values that show the keywords took effect, above all where a
// later line overrides an earlier one.
TEST_F(LayoutTest, EveryKeywordOfEveryWidgetIsAccepted)
{
    // The key Key maps to text with a blank in it, so a widget showing "Shown text" proves that
    // its keyword went through the string table.
    mFolder->Write("strings.txt", "Key \"Shown text\"\n");
    mFolder->Write("text.txt", "first line\r\nsecond line\n");
    // The text file's full path goes into the .file line in quotes, so blanks in the folder name
    // do not split it.
    const std::string file = mFolder->Spell("text.txt");
    const std::string layout =
        "Stringtable strings.txt\n"
        "VContainer Root 0 0 640 480\n"
        ".set_attributes VISIBLE OPAQUE KEY_TARGET\n"
        ".tab_changes_focus\n"
        ".set_color 10 20 30\n"
        "VComponent Picture 0 0 32 32\n"
        ".set_surface missing.bmp\n"
        ".wallpaper missing.bmp\n"
        ".set_transparent_color 255 0 255\n"
        ".set_opacity 50\n"
        ".set_value 3\n"
        ".set_no_background\n"
        ".set_help_text Key\n"
        ".set_sound click.wav\n"
        "}\n"
        "VButton Button 0 40 100 20\n"
        ".set_text Key\n"
        ".set_text2 Key\n"
        ".set_state 0\n"
        ".set_label_offset 4\n"
        ".set_label_width 30\n"
        ".set_font default.bmp 2\n"
        ".set_style BUTTON_TOGGLE BUTTON_RADIO BUTTON_STICKY BUTTON_BLINK HIGHLIGHT_ON_MOUSE_MOVE NO_BACKGROUND "
        "TEXT_AS_LABEL EMPTY DROP_SHADOW_1 DROP_SHADOW_2 COOL_BACKGROUND VERTICAL_TEXT NO_MOUSECLICK UNKNOWN\n"
        ".set_text_color 1 2 3\n"
        ".set_highlight_color 1 2 3\n"
        ".set_pressed_color 1 2 3\n"
        ".set_background_color 1 2 3\n"
        ".set_disable_color 1 2 3\n"
        "}\n"
        "VStaticText Static 0 70 0 0\n"
        ".set_text Key\n"
        ".set_font DEFAULT.BMP\n"
        ".set_text_color 1 2 3\n"
        ".set_disabled_text_color 4 5 6\n"
        ".set_style JUSTIFY_NONE JUSTIFY_LEFT JUSTIFY_RIGHT CENTER_X JUSTIFY_TOP JUSTIFY_BOTTOM CENTER_Y "
        "DROP_SHADOW_1 DROP_SHADOW_2\n"
        "}\n"
        "VTextComponent Text 0 100 200 60\n"
        ".set_font ocrb12.bmp\n"
        ".insets 2 2 2 2\n"
        ".inset_left 3\n"
        ".inset_right 3\n"
        ".inset_top 3\n"
        ".inset_bottom 3\n"
        ".set_max_chars 40\n"
        ".set_text_color 1 2 3\n"
        ".set_highlight_color 1 2 3\n"
        ".set_disable_color 1 2 3\n"
        ".set_style JUSTIFY_LEFT NO_BACKGROUND HIGHLIGHT_ON_MOUSE_MOVE POP_UP_MENU HTML EDITABLE RETURN_FINISHES "
        "NUMBERS_ONLY IP_ADDRESS DROP_SHADOW_1 DROP_SHADOW_2 BACKGROUND_WITH_BORDER MULTISTATE\n"
        ".set_text Key\n"
        ".file \"" + file + "\"\n"
        "}\n"
        "VSlider Slider 0 170 100 16\n"
        ".set_range 0 10\n"
        ".set_slider_value 5\n"
        ".set_increment 2\n"
        ".set_page_size 3\n"
        ".set_thumb_viewable\n"
        ".set_prev_viewable\n"
        ".set_next_viewable\n"
        ".set_scrollbar\n"
        ".set_thumb 16 0 16 16\n"
        ".set_prev 0 0 16 16\n"
        ".set_next 84 0 16 16\n"
        ".set_segment 24 8 76 8\n"
        "}\n"
        "VTextBtnBox List 0 200 100 40\n"
        "VButton TextBtn1 0 0 100 20\n"
        "}\n"
        "VButton TextBtn2 0 20 100 20\n"
        "}\n"
        "}\n"
        "VDropDownListBox Drop 0 250 100 20\n"
        ".set_DD_graphic a.bmp b.bmp\n"
        "VButton TextAreaBtn 0 0 80 20\n"
        "}\n"
        "VButton DDArrowButton 80 0 20 20\n"
        "}\n"
        "VTextBtnBox DDBox 0 20 100 40\n"
        "VButton TextBtn1 0 0 100 20\n"
        "}\n"
        "}\n"
        "VComponent DDGraphic 100 0 20 20\n"
        "}\n"
        "}\n"
        "}\n";
    // On failure the last log line is printed, as it names the refused line and the reason.
    ASSERT_TRUE(Load(layout)) << (LogLines().empty() ? "" : LogLines().back());

    auto* picture = Find("Picture");
    EXPECT_EQ(picture->mHelpText, "Shown text");
    EXPECT_EQ(picture->mValue, 3);
    auto* button = FindAs<VButton>("Button");
    EXPECT_EQ(button->mText, "Shown text");
    // Bits 0 to 9 and 28 to 30 are set, thirteen in total, so the style words add up instead of
    // replacing one another. Fourteen words are listed, so not every word brings a bit of its own.
    EXPECT_EQ(button->mStyle, 0x700003FFu);
    EXPECT_EQ(button->mLabelWidth, 30);
    ASSERT_NE(button->mFont, nullptr);
    EXPECT_EQ(button->mFontIndex, 0);
    EXPECT_EQ(button->mFont->mSpacing, 2);
    auto* label = FindAs<VStaticText>("Static");
    ASSERT_NE(label->mFont, nullptr) << "font names ignore case";
    EXPECT_EQ(label->mStyle, 0x333u) << "later justification words replace earlier ones";
    // The layout gives the label a size of 0 by 0, so this width and height come from its text and
    // font.
    EXPECT_EQ(label->mWidth, label->mFont->GetStringWidth("Shown text"));
    EXPECT_EQ(label->mHeight, 11);
    // Colours are stored with red in the lowest byte: 4 5 6 becomes 0x060504.
    EXPECT_EQ(label->mDisabledTextColor, 0x060504u);
    auto* text = FindAs<VTextComponent>("Text");
    // .insets first sets the four sides to 2; the single-side lines after it raise them to 3.
    EXPECT_EQ(text->mInsetLeft, 3);
    EXPECT_EQ(text->mInsetBottom, 3);
    EXPECT_EQ(text->mMaxChars, 40);
    // The .file line comes after .set_text and replaces its text. The file's CR LF is stored as a
    // plain line feed.
    EXPECT_EQ(text->mText, "first line\nsecond line\n");
    // The layout does not name this attribute, so the component or one of its keywords sets it.
    EXPECT_TRUE(text->IsAttribute(kAttrTabTarget));
    auto* slider = FindAs<VSlider>("Slider");
    EXPECT_EQ(slider->GetValue(), 5);
    EXPECT_EQ(slider->mIncrement, 2);
    EXPECT_EQ(slider->mPageSize, 3);
    // The slider's block has no child lines; the widget creates these three children itself.
    EXPECT_EQ(slider->ChildCount(), 3);
    auto* list = FindAs<VTextBtnBox>("List");
    EXPECT_EQ(list->mRowCount, 2);
    auto* drop = FindAs<VDropDownListBox>("Drop");
    // Two picture names are kept although the list has one row, so the number of names is not tied
    // to the number of rows.
    EXPECT_EQ(drop->mGraphicNames.mCount, 2);
    // The drop-down finds its parts by their names in the layout, so DDBox and DDGraphic must be
    // spelled exactly so.
    EXPECT_NE(drop->mList, nullptr);
    EXPECT_NE(drop->mGraphic, nullptr);
    EXPECT_FALSE(drop->mList->IsAttribute(kAttrVisible)) << "closed after loading";
}

// One refused layout and the traces it must leave in the log. The fragment and the line number are
// checked separately, so the wording between them may change.
struct FailureCase
{
    // Also becomes the last part of the test's name, so it must be unique and use only letters,
    // digits and underscores.
    const char* name;
    std::string text;
    const char* log;   // a fragment of the log line
    int line;          // the line the log names
};

// GoogleTest finds this function by its argument type and prints the short name. Without it a
// failure would dump the parameter's raw bytes.
void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

// Joins n copies of the line, which must bring its own newline. A count of zero gives an empty
// string.
std::string Repeat(const std::string& line, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += line;
    return out;
}

// The parameter comes in through WithParamInterface because UITest is already a test fixture;
// TestWithParam would add a second Test base.
class LayoutFailureTest : public UITest, public ::testing::WithParamInterface<FailureCase>
{
};

// Runs once for each entry of BadFiles. A refused file must change nothing: the root, the slot
// count and the last group are compared with their state before the load.
TEST_P(LayoutFailureTest, FailsWithALogLineAndKeepsTheManagerAsItWas)
{
    // The radio group in the old layout takes slot 7, giving eight roles. The MissingColour case
    // opens a group of its own before it fails, so it shows that the extra slot is taken back.
    ASSERT_TRUE(Load("VContainer OldRoot 0 0 640 480\n"
                     "VButton Kept 0 0 10 10\n"
                     ".add_radio_group\n"
                     "}\n"
                     "}\n",
                     "old.rsf"));
    VComponent* oldRoot = mManager->mRoot;
    const int roles = mManager->RoleCount();
    // Drops what the good load logged, so that the checks below see the refused file alone.
    LogLines().clear();

    const FailureCase& c = GetParam();
    EXPECT_FALSE(Load(c.text));
    EXPECT_EQ(mManager->mRoot, oldRoot);
    EXPECT_EQ(mManager->mCurrent, nullptr);
    EXPECT_EQ(mManager->RoleCount(), roles) << "slots the failed load made are dropped";
    EXPECT_EQ(mManager->mLastGroup, 7);
    EXPECT_TRUE(HasLogLine(c.log)) << (LogLines().empty() ? "no log line" : LogLines().back());
    EXPECT_TRUE(HasLogLine("line " + std::to_string(c.line) + ":"))
        << (LogLines().empty() ? "no log line" : LogLines().back());
    // The good layout was loaded as old.rsf, so this also shows that the log names the right file.
    EXPECT_TRUE(HasLogLine("layout.rsf"));
}

// The text before the filler is 31 characters long, and 481 more make 512, one over the limit of
// 511. The excess sits in a comment, so length is checked before comments are stripped.
const std::string kLongLine = "VContainer Root 0 0 640 480 // " + std::string(481, 'x') + "\n";

INSTANTIATE_TEST_SUITE_P(
    BadFiles, LayoutFailureTest,
    ::testing::Values(
        FailureCase{"KeywordBeforeCreation", ".set_value 3\nVContainer Root 0 0 1 1\n}\n", "keyword line outside", 1},
        FailureCase{"LowerCaseType", "VContainer Root 0 0 1 1\nvbutton OK 0 0 1 1\n}\n}\n", "unknown component type: vbutton", 2},
        FailureCase{"UnknownKeyword", "VContainer Root 0 0 1 1\nVButton OK 0 0 1 1\n.set_colour 1 2 3\n}\n}\n",
                    "keyword not accepted: .set_colour", 3},
        FailureCase{"UnknownAttribute", "VContainer Root 0 0 1 1\n.set_attributes VISIBLE NOPE\n}\n", "keyword not accepted", 2},
        FailureCase{"SelectedOutsideGroup", "VContainer Root 0 0 1 1\nVButton OK 0 0 1 1\n.set_selected\n}\n}\n",
                    "keyword not accepted: .set_selected", 3},
        FailureCase{"MissingGeometry", "VContainer Root 0 0 1 1\nVButton OK 0 0 1\n}\n}\n", "argument is missing", 2},
        FailureCase{"MissingColour", "VContainer Root 0 0 1 1\n.add_radio_group\nVButton OK 0 0 1 1\n.set_text_color 1 2\n}\n}\n",
                    "argument is missing", 4},
        FailureCase{"NeverClosed", "VContainer Root 0 0 1 1\nVButton OK 0 0 1 1\n}\n", "ends before its outermost block", 3},
        FailureCase{"StrayBrace", "}\nVContainer Root 0 0 1 1\n}\n", "without an open block", 1},
        FailureCase{"TopLevelPlainComponent", "VComponent Lone 0 0 1 1\n}\n", "not a container", 2},
        FailureCase{"ChildOfAPlainComponent", "VContainer Root 0 0 1 1\nVComponent Plain 0 0 1 1\nVButton OK 0 0 1 1\n}\n}\n}\n",
                    "cannot hold children", 4},
        FailureCase{"LineTooLong", "VContainer Root 0 0 1 1\n" + kLongLine + "}\n", "longer than 511", 2},
        FailureCase{"NoRootWithinTheLimit",
                    "VContainer Root 0 0 1 1\n" + Repeat("// filler\n", 14999) + "}\n", "within the first 15000 lines", 15000},
        FailureCase{"EmptyFile", "", "ends before", 0},
        FailureCase{"TooDeep", Repeat("VContainer C 0 0 1 1\n", 300), "nested deeper than 256", 258}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(LayoutTest, GeometryIsKeptWithinSixteenBits)
{
    // Each number is limited on its own to between -65535 and 65535, so -99999999 becomes -65535.
    // A negative size is kept, not raised to zero.
    ASSERT_TRUE(Load("VContainer Root -2147483648 2147483647 99999999 -99999999\n"
                     "VButton B 2147483647 2147483647 2147483647 2147483647\n"
                     "}\n"
                     "}\n"));
    VComponent* root = mManager->mRoot;
    EXPECT_EQ(root->mRelX, -65535);
    EXPECT_EQ(root->mRelY, 65535);
    EXPECT_EQ(root->mWidth, 65535);
    EXPECT_EQ(root->mHeight, -65535);
    VComponent* button = Find("B");
    // Screen positions are sums and are not limited again: x is -65535 + 65535 = 0 and y is 65535
    // + 65535 = 131070.
    EXPECT_EQ(button->mX, 0);
    EXPECT_EQ(button->mY, 131070);
    // Drawing and mouse dispatch have no expected value here; they just have to get through such
    // geometry without a crash.
    auto target = MakeSurface(64, 64);
    mManager->Draw(target.get());
    mManager->Mouse(WM_MOUSEMOVE, 10, 10);
}

TEST_F(LayoutTest, LimitsAreInclusive)
{
    // 511 characters pass; the root may close on line 15000.
    std::string line = "VContainer Root 0 0 640 480 //";
    // The text so far has 30 characters, so 481 are added to reach exactly 511. The check below
    // guards this sum if the text changes.
    line += std::string(511 - line.size(), 'y');
    ASSERT_EQ(line.size(), 511u);
    // One opening line, 14998 blank ones and the brace make exactly 15000 lines.
    ASSERT_TRUE(Load(line + "\n" + Repeat("\n", 14998) + "}\n"));
    EXPECT_EQ(mManager->mRoot->mName, "Root");
}

TEST_F(LayoutTest, EmptyTopLevelContainerBecomesTheRoot)
{
    ASSERT_TRUE(Load("VContainer Empty 5 6 7 8\n.set_value 1\n}\n"));
    EXPECT_EQ(mManager->mRoot->mName, "Empty");
    // A root has no parent to add to its position, so its screen x equals the 5 in the file.
    EXPECT_EQ(mManager->mRoot->mX, 5);
}

TEST_F(LayoutTest, MissingFileFails)
{
    EXPECT_FALSE(mManager->LoadLayout(String(mFolder->Spell("nothing.rsf").c_str())));
    EXPECT_TRUE(HasLogLine("cannot find"));
    // The path exists but names a folder, so a mere check for existence would not be enough to
    // refuse it.
    EXPECT_FALSE(mManager->LoadLayout(String(ToWindowsPath(mFolder->Path().string()).c_str())))
        << "a folder is no layout";
}

TEST_F(LayoutTest, CommentsAreStrippedOnlyWhereATokenCouldStart)
{
    struct Case
    {
        const char* line;
        const char* kept;
    };
    const Case cases[] = {
        {"a // b", "a "},
        {"a//b c", "a//b c"},
        {"\"x // y\" z", "\"x // y\" z"},
        {"a /* b */ c", "a   c"},
        {"a /* b", "a "},
        {"still inside */ d", "still inside */ d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LayoutReader::StripComments(c.line), c.kept) << c.line;
}

TEST_F(LayoutTest, BlockCommentLeftOpenEndsWithItsLine)
{
    // Each line is tokenised on its own: the lines after an unclosed "/*"
    // are read as usual.
    ASSERT_TRUE(Load("VContainer Root 0 0 640 480 /* left open\n"
                     "VButton First 10 20 100 24 /* here too\n"
                     ".set_text Hello\n"
                     "}\n"
                     "VButton Second 10 50 100 24\n"
                     "}\n"
                     "}\n"));
    ASSERT_EQ(Root()->ChildCount(), 2);
    // No string table is loaded, so the key itself is shown. That the text is there at all proves
    // the line after the open comment was read.
    EXPECT_EQ(FindAs<VButton>("First")->mText, "Hello");
    EXPECT_NE(Root()->FindChild("Second"), nullptr);
}

// Three layouts are loaded with no DeleteRoot in between. Each replaced root is retired, not
// deleted, so pointers into its tree stay valid until its owner or the manager deletes it.
TEST_F(UITest, ALayoutLoadedOverAnUndeletedRootKeepsTheOldTreeUntilTheManagerGoes)
{
    ASSERT_TRUE(Load("VContainer First 0 0 640 480\nVButton Kept 0 0 10 10\n}\n}\n", "first.rsf"));
    VContainer* first = Root();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(Load("VContainer Second 0 0 640 480\nVButton Other 0 0 10 10\n}\n}\n", "second.rsf"));
    EXPECT_NE(Root(), first);
    // Screens found in the first tree still point at live components.
    VComponent* kept = first->FindChild("Kept");
    ASSERT_NE(kept, nullptr);
    // Taken before the third load, so an unchanged count afterwards shows that replacing Second
    // destroyed nothing.
    const uint32_t destroyed = mManager->DestroyedCount();
    // The second brace comes after the root has closed and is not read; as a stray brace it would
    // fail the load.
    ASSERT_TRUE(Load("VContainer Third 0 0 640 480\n}\n}\n", "third.rsf"));
    EXPECT_EQ(mManager->DestroyedCount(), destroyed);
    // A retired tree its owner deletes leaves the manager's keeping.
    delete first;
    EXPECT_GT(mManager->DestroyedCount(), destroyed);
    // The manager deletes the other retired tree and the root when it goes
    // (the sanitizer run reports a leak or a second delete).
    mManager.reset();
}

} // namespace
