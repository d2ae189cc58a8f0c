// A headless run's input from a file another program appends to: lines
// become the messages a player's mouse and keys give, a half-written line
// waits for its end, waits hold the lines after them, and so do the events
// of earlier lines not yet taken; bad lines are skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/QuietWindow.h"
#include "platform/headless/InputScript.h"
#include "platform/win32/Window.h"

namespace inputscripttest {

using platformtest::kHeadless;

class InputScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kHeadless);
        ResetWindowing();
        ASSERT_TRUE(platformtest::RegisterQuietClass("Scripted"));
        mWindow = CreateWindowExA(0, "Scripted", "w", WS_POPUP | WS_VISIBLE, 100, 80, 640, 480, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_NE(mWindow, nullptr);
        SetFocus(mWindow);
        mPath = std::filesystem::temp_directory_path() /
                ("input-script-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove(mPath);
        Take();
    }
    void TearDown() override
    {
        ResetWindowing();
        std::filesystem::remove(mPath);
    }

    void Append(const std::string& text)
    {
        std::ofstream out(mPath, std::ios::binary | std::ios::app);
        out << text;
    }

    std::vector<MSG> Take()
    {
        std::vector<MSG> taken;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (msg.message != WM_PAINT)
                taken.push_back(msg);
        return taken;
    }

    std::vector<UINT> Kinds(const std::vector<MSG>& messages)
    {
        std::vector<UINT> kinds;
        for (const MSG& msg : messages)
            kinds.push_back(msg.message);
        return kinds;
    }

    HWND mWindow = nullptr;
    std::filesystem::path mPath;
};

TEST_F(InputScriptTest, LinesBecomeThePlayersMessages)
{
    InputScript script(mPath.string());
    script.Pump(mWindow); // no file yet: nothing happens
    EXPECT_TRUE(Take().empty());

    Append("click 420 265\nrclick 10 -3\nkey ESCAPE\ntext a%\n");
    script.Pump(mWindow);
    const std::vector<MSG> taken = Take();
    EXPECT_EQ(Kinds(taken), (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE,
                                               WM_RBUTTONDOWN, WM_RBUTTONUP, WM_KEYDOWN, WM_KEYUP, WM_CHAR,
                                               WM_CHAR}));
    ASSERT_EQ(taken.size(), 10u);
    EXPECT_EQ(taken[1].lParam, MAKELPARAM(420, 265));
    EXPECT_EQ(taken[4].lParam, MAKELPARAM(10, -3));
    EXPECT_EQ(taken[6].wParam, static_cast<WPARAM>(VK_ESCAPE));
    EXPECT_EQ(taken[8].wParam, static_cast<WPARAM>('a'));
    EXPECT_EQ(taken[9].wParam, static_cast<WPARAM>('%'));
}

TEST_F(InputScriptTest, AHalfWrittenLineWaitsForItsEnd)
{
    InputScript script(mPath.string());
    Append("click 5");
    script.Pump(mWindow);
    EXPECT_TRUE(Take().empty());
    Append("0 60\r\n");
    script.Pump(mWindow);
    const std::vector<MSG> taken = Take();
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[1].lParam, MAKELPARAM(50, 60));
}

// A running game pumps the script every frame: the file is opened once and
// read on as it grows (what is added after it was moved away still comes).
TEST_F(InputScriptTest, TheFileIsOpenedOnceAndReadAsItGrows)
{
    InputScript script(mPath.string());
    Append("key A\n");
    script.Pump(mWindow);
    ASSERT_FALSE(Take().empty());
    const std::filesystem::path moved = mPath.string() + ".moved";
    std::filesystem::rename(mPath, moved);
    std::ofstream(moved, std::ios::binary | std::ios::app) << "key B\n";
    script.Pump(mWindow);
    const std::vector<MSG> taken = Take();
    std::filesystem::remove(moved);
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(taken[0].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(taken[0].wParam, static_cast<WPARAM>('B'));
}

TEST_F(InputScriptTest, FramesHoldTheLinesAfterThem)
{
    InputScript script(mPath.string());
    Append("key A\nframes 2\nkey B\n");
    script.Pump(mWindow);
    EXPECT_EQ(Take().size(), 2u); // A only
    script.Pump(mWindow);
    script.Pump(mWindow);
    EXPECT_TRUE(Take().empty());
    script.Pump(mWindow);
    const std::vector<MSG> taken = Take();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].wParam, static_cast<WPARAM>('B'));
}

// A loaded program takes a long batch of clicks over several pumps: the
// line after them, and its report, wait until they all have been taken.
TEST_F(InputScriptTest, ALineWaitsUntilTheEventsBeforeItAreTaken)
{
    InputScript script(mPath.string());
    Append("rclick 10 20\nrclick 30 40\nframes 1\nkey B\n");
    script.Pump(mWindow);
    for (int pump = 0; pump < 5; ++pump)
        script.Pump(mWindow);
    // The clicks' messages, in one piece: nothing of B among them.
    MSG msg;
    int clicks = 0;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        EXPECT_NE(msg.message, static_cast<UINT>(WM_KEYDOWN));
        clicks += msg.message == WM_RBUTTONUP ? 1 : 0;
        // The rest of the queue keeps B's line waiting; the pump after
        // the last message is the frame.
        script.Pump(mWindow);
    }
    EXPECT_EQ(clicks, 2);
    script.Pump(mWindow);
    const std::vector<MSG> taken = Take();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(taken[0].wParam, static_cast<WPARAM>('B'));
}

TEST_F(InputScriptTest, BadLinesAreSkippedAndTheRestGoesOn)
{
    InputScript script(mPath.string());
    Append("fly 1 2\nclick x 2\nclick 1 2 3\nkey NOSUCHKEY\nframes -1\nmove 99999 1\n" +
           std::string(InputScript::kMaxLine + 10, 'k') + "\nkeydown SHIFT\n");
    script.Pump(mWindow);
    const std::vector<MSG> taken = Take();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(taken[0].wParam, static_cast<WPARAM>(VK_SHIFT));
}

TEST(InputScriptKeys, NamesAndNumbers)
{
    const struct
    {
        const char* name;
        int code;
    } cases[] = {
        {"RETURN", VK_RETURN}, {"escape", VK_ESCAPE}, {"F1", VK_F1}, {"F12", VK_F12}, {"F13", 0},
        {"a", 'A'},            {"7", '7'},            {"0x41", 'A'}, {"13", VK_RETURN}, {"255", 0},
        {"", 0},               {"LEFT", VK_LEFT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InputScript::KeyCode(c.name), c.code) << c.name;
}

} // namespace inputscripttest
