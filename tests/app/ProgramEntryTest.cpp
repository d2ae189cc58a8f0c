/*
 * Tests the window procedure, the quit after a renderer failure and the marker that admits a
 * single running copy. Drain plays the main loop's part: it dispatches queued messages and hands
 * back their numbers, so a test can see what a posted message led to. The window and renderer
 * tests reset the windowing state first, because it is shared by the process.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "app/ProgramEntry.h"
#include "AppTestSupport.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Window.h"

namespace {

// Drains the queue through the window procedure as the main loop does;
// returns the messages taken, WM_QUIT included.
std::vector<UINT> Drain()
{
    std::vector<UINT> taken;
    MSG message;
    // PeekMessageA returns at once on an empty queue, so the loop ends instead of waiting.
    // Messages posted by a handler during dispatch are still taken in the same run, which lets a
    // WM_CLOSE be followed through to WM_QUIT.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
        taken.push_back(message.message);
        if (message.message == WM_QUIT)
            break;
    }
    return taken;
}

class WindowProcTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetWindowing();
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = WindowProc;
        windowClass.lpszClassName = "WindowProcTest";
        ASSERT_NE(RegisterClassExA(&windowClass), 0);
        mWindow = CreateWindowExA(0, "WindowProcTest", "test", WS_OVERLAPPEDWINDOW, 0, 0, 320, 200, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_NE(mWindow, nullptr);
    }
    void TearDown() override { ResetWindowing(); }

    HWND mWindow = nullptr;
};

TEST_F(WindowProcTest, ClosingTheWindowEndsInTheQuitMessage)
{
    PostMessageA(mWindow, WM_CLOSE, 0, 0);
    const std::vector<UINT> taken = Drain();
    // Must stop the test when nothing was taken, since back() on an empty vector is undefined.
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(taken.back(), static_cast<UINT>(WM_QUIT));
    EXPECT_FALSE(IsWindow(mWindow));
}

TEST_F(WindowProcTest, CdNotificationsAreAnsweredWithZero)
{
    // Called directly because a posted message would lose the return value, which is what is
    // checked here.
    EXPECT_EQ(WindowProc(mWindow, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 7), 0);
    EXPECT_EQ(WindowProc(mWindow, MM_MCINOTIFY, MCI_NOTIFY_ABORTED, 1), 0);
    EXPECT_TRUE(IsWindow(mWindow));
}

// The messages' numbers, or "none".
std::string Listed(const std::vector<UINT>& messages)
{
    std::string text;
    for (UINT message : messages)
        text += (text.empty() ? "" : " ") + std::to_string(message);
    return text.empty() ? "none" : text;
}

// "Once" is once a process: the flag is never cleared, so a fresh copy of
// the test program makes the two calls.
TEST(ProgramEntry, RendererFailureQuitsOnce)
{
    // The threadsafe style starts the test program afresh for the child instead of only forking,
    // so the flag is still unset whatever ran earlier.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto failTwice = [] {
        ResetWindowing();
        QuitOnRendererFailure();
        // Emptied between the two calls, so anything in the second list can come only from the
        // second call.
        const std::vector<UINT> first = Drain();
        QuitOnRendererFailure();
        const std::vector<UINT> second = Drain();
        std::fprintf(stderr, "drained: %s / %s\n", Listed(first).c_str(), Listed(second).c_str());
        // Ends the child at once, without exit handlers or static destructors, with the code that
        // EXPECT_EXIT waits for.
        std::_Exit(0);
    };
    EXPECT_EXIT(failTwice(), testing::ExitedWithCode(0), "drained: " + std::to_string(WM_QUIT) + " / none\n");
}

TEST(ProgramEntry, SingleInstanceMarkerIsHeldUntilClosed)
{
    apptest::TempDir dir;
    // A run-time folder of its own keeps a copy of the game running on this machine from affecting
    // the result.
    apptest::EnvGuard runtime("XDG_RUNTIME_DIR", dir.Posix());
    HANDLE first = nullptr;
    EXPECT_FALSE(IsAlreadyRunning(&first));
    ASSERT_NE(first, nullptr);
    HANDLE second = nullptr;
    EXPECT_TRUE(IsAlreadyRunning(&second));
    // Both handles are closed before the third call, so a marker found then would have outlived
    // its holders.
    CloseHandle(second);
    EXPECT_TRUE(CloseHandle(first));
    HANDLE third = nullptr;
    EXPECT_FALSE(IsAlreadyRunning(&third));
    CloseHandle(third);
}

} // namespace
