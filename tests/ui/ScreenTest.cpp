// A whole screen: a layout with one widget of every kind loads into a
// headless manager, scripted window messages drive each widget, the UI
// messages come out in order, and the drawn screen matches its golden image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "UITestSupport.h"
#include "platform/win32/TimeFunctions.h"
#include "ui/VDropDownListBox.h"
#include "ui/VSlider.h"
#include "ui/VStaticText.h"
#include "ui/VTextBtnBox.h"
#include "ui/VTextComponent.h"

namespace {

using namespace ui_test;

// Time stands still at 100, so whatever the widgets draw or decide by the clock comes out alike in
// each run. The golden image needs this: two draws of one frame must see the same time.
DWORD FixedClock()
{
    return 100;
}

// Each block ends with its own "}", and a child's position counts from its parent's corner. The
// clicks below rely on that: row TextBtn2 of List stands at 0 22 in a box at 10 95, so it covers y
// 117 to 138 on the screen. Moving a widget here means moving its clicks and rewriting the golden
// image. OkLabel and TitleText are keys into screen.txt, not the words shown.
const char* const kScreen =
    "Stringtable screen.txt\n"
    "RecordingContainer Screen 0 0 200 150\n"
    ".set_color 20 20 60\n"
    ".tab_changes_focus\n"
    "VButton OK 10 10 60 20\n"
    ".set_text OkLabel\n"
    ".set_font default.bmp\n"
    ".set_sound click.wav\n"
    "}\n"
    "VStaticText Title 80 10 110 20\n"
    ".set_text TitleText\n"
    ".set_font default.bmp\n"
    ".set_text_color 255 255 0\n"
    "}\n"
    "VTextComponent Name 10 40 120 20\n"
    ".set_font default.bmp\n"
    ".set_style EDITABLE RETURN_FINISHES BACKGROUND_WITH_BORDER\n"
    ".set_attributes SELECTABLE\n"
    ".set_max_chars 8\n"
    "}\n"
    "VTextComponent Other 10 65 120 20\n"
    ".set_font default.bmp\n"
    ".set_style EDITABLE NUMBERS_ONLY\n"
    ".set_text_color 0 0 128\n"
    "}\n"
    "VSlider Volume 140 40 50 12\n"
    ".set_range 0 10\n"
    ".set_scrollbar\n"
    "}\n"
    "VTextBtnBox List 10 95 100 44\n"
    "VButton TextBtn1 0 0 100 22\n"
    ".set_font default.bmp\n"
    "}\n"
    "VButton TextBtn2 0 22 100 22\n"
    ".set_font default.bmp\n"
    "}\n"
    "}\n"
    "VDropDownListBox Choice 120 95 70 14\n"
    "VButton TextAreaBtn 0 0 56 14\n"
    ".set_font default.bmp\n"
    "}\n"
    "VButton DDArrowButton 56 0 14 14\n"
    ".set_text v\n"
    ".set_font default.bmp\n"
    "}\n"
    "VTextBtnBox DDBox 0 14 70 28\n"
    "VButton TextBtn1 0 0 70 14\n"
    ".set_font default.bmp\n"
    "}\n"
    "VButton TextBtn2 0 14 70 14\n"
    ".set_font default.bmp\n"
    "}\n"
    "}\n"
    "}\n"
    "RecordingComponent Token 140 60 10 10\n"
    ".set_attributes DRAGGABLE\n"
    ".set_color 255 0 255\n"
    "}\n"
    "RecordingComponent Bin 170 60 20 20\n"
    ".set_color 0 255 255\n"
    "}\n"
    "}\n";

// Gives each test a freshly loaded screen with a stopped clock and an empty journal, plus the
// helpers that turn a drawn surface into comparable text or into a picture to look at.
class ScreenTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        SetMillisecondSource(FixedClock);
        // The string table has to be on disk before Load, because the first line of the layout
        // names it.
        mFolder->Write("screen.txt", "OkLabel OK\nTitleText \"A Title\"\n");
        ASSERT_TRUE(Load(kScreen)) << (LogLines().empty() ? "" : LogLines().back());
        // Whatever loading itself journalled is dropped, so the tests see the messages of their
        // own input alone.
        Journal().clear();
    }

    // Press and release at one point in screen coordinates, with no move between. Steps that check
    // something while the button is still down send the two messages themselves.
    void Click(int x, int y)
    {
        mManager->Mouse(WM_LBUTTONDOWN, x, y);
        mManager->Mouse(WM_LBUTTONUP, x, y);
    }

    // The golden image: a text file of runs, "value count" in hex, after a
    // line with the size.
    static std::string Encode(Surface& surface)
    {
        // Runs go on across row ends, so a plain background takes few lines. Pixels ffff ffff ffff
        // 0 in a 4 x 1 surface give "4 1", "ffff 3", "0 1". The size is decimal; the values and
        // the counts are hex.
        std::ostringstream out;
        out << surface.mWidth << " " << surface.mHeight << "\n";
        int run = 0;
        uint16_t last = 0;
        for (int y = 0; y < surface.mHeight; ++y)
            for (int x = 0; x < surface.mWidth; ++x) {
                const uint16_t value = Pixel(surface, x, y);
                // Until the first pixel is read, last holds no pixel. Without the test of run, a
                // picture starting with a value other than 0 would begin with an empty run "0 0".
                if (run > 0 && value != last) {
                    out << std::hex << last << " " << run << std::dec << "\n";
                    run = 0;
                }
                last = value;
                ++run;
            }
        // The loop writes a run only when the next value differs, so the last one is still pending
        // here.
        out << std::hex << last << " " << run << std::dec << "\n";
        return out.str();
    }

    // Spreads the 5, 6 and 5 bits of a pixel to bytes of 0 to 255. Multiplying before dividing
    // keeps the steps even: red 31 gives 255 and red 16 gives 4080 / 31 = 131. The file is binary,
    // as newline translation would damage the pixel bytes.
    static void WritePpm(Surface& surface, const std::string& path)
    {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << surface.mWidth << " " << surface.mHeight << "\n255\n";
        for (int y = 0; y < surface.mHeight; ++y)
            for (int x = 0; x < surface.mWidth; ++x) {
                const uint16_t v = Pixel(surface, x, y);
                const char rgb[3] = {static_cast<char>(((v >> 11) & 31) * 255 / 31),
                                     static_cast<char>(((v >> 5) & 63) * 255 / 63),
                                     static_cast<char>((v & 31) * 255 / 31)};
                out.write(rgb, 3);
            }
    }
};

// One long session: later steps build on the focus and values left by earlier ones, so their order
// matters. The journal is cleared between steps to keep each expected list short.
TEST_F(ScreenTest, ScriptedInputDrivesEveryWidgetInOrder)
{
    // Button: pressed, then activated on release; the click sound plays.
    Click(20, 20);
    EXPECT_EQ(MessagesSeen(), (std::vector<std::string>{"Screen:29:OK", "Screen:24:OK"}));
    ASSERT_EQ(mManager->mSounds.mPlays.size(), 1u);

    // Text field: a press focuses it, typing fills it up to its limit, Enter
    // finishes it.
    Journal().clear();
    auto* name = FindAs<VTextComponent>("Name");
    mManager->Mouse(WM_LBUTTONDOWN, 20, 45);
    mManager->Mouse(WM_LBUTTONUP, 20, 45);
    EXPECT_EQ(mManager->GetRoleComponent(4), name);
    // Nine letters meet a limit of eight, so the last one is dropped. The backspace (8) then
    // leaves "Command", and Enter (13) must not add a character.
    mManager->Type("Commander");
    EXPECT_EQ(name->mText, "Commande");
    mManager->Send(WM_CHAR, 8, 0);
    mManager->Send(WM_CHAR, 13, 0);
    EXPECT_EQ(name->mText, "Command");
    EXPECT_EQ(MessagesSeen(), (std::vector<std::string>{"Screen:24:Name", "Screen:31:Name"}));

    // Escape gives the focus back to the screen; Tab moves it on.
    mManager->Send(WM_CHAR, 27, 0);
    EXPECT_EQ(mManager->GetRoleComponent(4), Root());
    auto* other = FindAs<VTextComponent>("Other");
    // With the focus on the screen itself, Tab is expected to reach Other, although Name stands
    // before it in the layout.
    mManager->Key(WM_KEYDOWN, VK_TAB);
    EXPECT_EQ(mManager->GetRoleComponent(4), other);
    // Enter without RETURN_FINISHES sends nothing.
    Journal().clear();
    // NUMBERS_ONLY drops the x and keeps the digits on both sides of it.
    mManager->Type("4x2\r");
    EXPECT_EQ(other->mText, "42");
    EXPECT_TRUE(MessagesSeen().empty());

    // Slider: the arrow steps the value; the parent hears of it.
    auto* volume = FindAs<VSlider>("Volume");
    // The slider ends at x = 190 and its arrow is a square of the slider's height, 12, so x = 186
    // hits the arrow that counts up.
    Click(186, 45);
    EXPECT_EQ(volume->GetValue(), 1);
    EXPECT_EQ(MessagesSeen(), (std::vector<std::string>{"Screen:16:Volume"}));

    // List: a pressed row is reported by the box.
    Journal().clear();
    auto* list = FindAs<VTextBtnBox>("List");
    list->AddLine(String("First"));
    list->AddLine(String("Second"));
    // y = 120 lies in the second row. The selection is checked before the release, since the press
    // alone must make it.
    mManager->Mouse(WM_LBUTTONDOWN, 20, 120);
    EXPECT_EQ(list->GetSelectedText(), "Second");
    mManager->Mouse(WM_LBUTTONUP, 20, 120);
    EXPECT_EQ(MessagesSeen(), (std::vector<std::string>{"Screen:29:List"}));

    // Drop-down: the arrow opens it, a row is chosen and reported.
    Journal().clear();
    auto* choice = FindAs<VDropDownListBox>("Choice");
    choice->AddItem(String("Easy"));
    choice->AddItem(String("Hard"));
    // The arrow button covers x 176 to 189. Once open, the list starts at y = 109 and its second
    // row at y = 123, which the press at y = 125 hits.
    Click(183, 100);
    EXPECT_TRUE(choice->mListOpen);
    mManager->Mouse(WM_LBUTTONDOWN, 130, 125);
    EXPECT_EQ(choice->mTextArea->mText, "Hard");
    EXPECT_FALSE(choice->mListOpen);
    mManager->Mouse(WM_LBUTTONUP, 130, 125);
    // Only the last message is pinned, so messages from opening the list may come before it. The
    // check for an empty list must stop the test, or the index below would wrap around.
    std::vector<std::string> seen = MessagesSeen();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[seen.size() - 1], "Screen:29:Choice");

    // Drag and drop: dropped on the bin, then the release.
    Journal().clear();
    mManager->Mouse(WM_LBUTTONDOWN, 145, 65);
    mManager->Mouse(WM_MOUSEMOVE, 175, 65);
    mManager->Mouse(WM_LBUTTONUP, 175, 65);
    std::vector<std::string> drag;
    // The press and the moves are filtered out. What counts is that the dragged component hears of
    // the drop first, then the one under it, and that the release comes last.
    for (const ui_test::Seen& s : Journal())
        if (s.what == "dropped" || s.what == "drop" || s.what == "up")
            drag.push_back(s.who + "." + s.what);
    EXPECT_EQ(drag, (std::vector<std::string>{"Token.dropped", "Bin.drop", "Token.up"}));

    // Wheel: whole steps of 120 go to the wheel target.
    Journal().clear();
    mManager->SetRoleComponent(Find("Bin"), 5);
    mManager->Wheel(240);
    mManager->Wheel(-120);
    // Half a step still reaches the target, with a count of 60 / 120 = 0.
    mManager->Wheel(60);
    std::vector<long long> notches;
    for (const ui_test::Seen& s : Journal())
        if (s.what == "wheel")
            notches.push_back(s.param1);
    EXPECT_EQ(notches, (std::vector<long long>{2, -1, 0}));
}

TEST_F(ScreenTest, DrawnScreenMatchesTheGoldenImage)
{
    FindAs<VTextComponent>("Name")->SetText(String("Anna"));
    FindAs<VTextComponent>("Other")->SetText(String("1234"));
    FindAs<VSlider>("Volume")->SetValue(7);
    auto* list = FindAs<VTextBtnBox>("List");
    list->AddLine(String("First"));
    list->AddLine(String("Second"));
    list->SelectRow(0);
    auto* choice = FindAs<VDropDownListBox>("Choice");
    choice->AddItem(String("Easy"));
    choice->AddItem(String("Hard"));
    choice->Select(1);
    // Name gets the focus so that the golden image covers a focused text field too.
    mManager->SetRoleComponent(Find("Name"), 4);

    auto target = MakeSurface(200, 150);
    mManager->Draw(target.get());
    // The same frame again draws the same picture.
    const std::string actual = Encode(*target);
    // Drawn over the first picture without clearing the target, so a widget that depends on what
    // lies under it or changes by being drawn shows up here.
    mManager->Draw(target.get());
    ASSERT_EQ(Encode(*target), actual);

    const std::string golden = std::string(BRANNOCH_SOURCE_DIR) + "/tests/ui/golden/screen.txt";
    // An updating run ends as skipped, not passed, because it has compared nothing.
    if (std::getenv("BRANNOCH_UPDATE_GOLDEN")) {
        std::ofstream(golden, std::ios::binary) << actual;
        GTEST_SKIP() << "golden image written to " << golden;
    }
    // Read and written in binary, so the comparison is byte for byte and line endings are not
    // translated.
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in.is_open()) << "missing " << golden << " (BRANNOCH_UPDATE_GOLDEN=1 writes it)";
    std::stringstream expected;
    expected << in.rdbuf();
    if (expected.str() != actual) {
        // The picture goes beside the test's own folder, not into it, so it does not share that
        // folder's fate.
        const std::string ppm = (mFolder->Path().parent_path() / "ui_screen_actual.ppm").string();
        WritePpm(*target, ppm);
        FAIL() << "the drawn screen differs from " << golden << "; the picture drawn is in " << ppm;
    }
}

} // namespace
