/*
 * Checks how key events find their commands and how the front end's input handlers answer keys,
 * mouse buttons and dialogs. A key event sorts by one number, a handler's bindings map such events
 * to command numbers, and HandleKey runs the bound command and says whether there was one. Most
 * tests call a handler directly; the screenshot test instead sends platform events through the
 * window's message queue. The last test builds a game world for each case and counts how often the
 * network session is shut down.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScreenTestSupport.h"
#include "app/InputHandler.h"
#include "app/MovieInputHandler.h"
#include "app/ShellInputHandler.h"
#include "platform/win32/Messages.h"
#include "fixtures/KeyPresses.h"
#include "game/GameTestWorld.h"

namespace {

// Records the commands its bindings run.
class CommandRecorder : public InputHandler
{
public:
    // Adds no bindings, so a test sees only those it makes itself, and the mark is set only if a
    // test calls this.
    bool Initialize() override
    {
        mInitialized = true;
        return true;
    }
    // HandleKey ends here with the number bound to the key, so the list shows which commands ran
    // and in what order.
    void HandleCommand(int command) override { mCommands.push_back(command); }

    std::vector<int> mCommands;
};

using fixtures::Press;
using fixtures::Release;

TEST(KeyEventTest, TableOrderIsKeyThenReleasedShiftControlAlt)
{
    EXPECT_EQ(Press(VK_ESCAPE).SortKey(), 27u * 65536u);
    // The key fills the part above the low 16 bits and the four flags the lowest four, so Escape
    // (27) released with all modifiers is 27 * 65536 + 15.
    EXPECT_EQ(Release(VK_ESCAPE, true, true, true).SortKey(), 27u * 65536u + 15u);
    // The key outweighs all flags together: Tab (9) with every flag is 589839, still below a bare
    // Return (13) at 851968. The next two lines rank the flags, release above the first modifier
    // and the first modifier above the second.
    EXPECT_LT(Release(VK_TAB, true, true, true), Press(VK_RETURN));
    EXPECT_LT(Press(VK_RETURN, true), Release(VK_RETURN));
    EXPECT_LT(Press(VK_RETURN, false, true), Press(VK_RETURN, true));
    // An event must not sort before itself, or an ordered container could not recognise two equal
    // keys as the same entry.
    EXPECT_FALSE(Press(VK_RETURN) < Press(VK_RETURN));
}

TEST(InputHandlerTest, BindingsMatchOnlyTheExactCombination)
{
    CommandRecorder handler;
    ASSERT_TRUE(handler.AddBinding(7, Press('A', true), false));
    ASSERT_TRUE(handler.AddBinding(8, Release('A'), false));
    // A command of -1 marks a combination that is not bound, for which HandleKey must return false
    // and run nothing. Each such row differs from a binding in one respect, such as one modifier
    // more or fewer.
    const std::vector<std::pair<KeyEvent, int>> cases = {
        {Press('A', true), 7},  {Release('A'), 8},           {Press('A'), -1},
        {Release('A', true), -1}, {Press('A', true, true), -1}, {Press('A', true, false, true), -1},
        {Press('B', true), -1},
    };
    for (const auto& [key, command] : cases) {
        handler.mCommands.clear();
        EXPECT_EQ(handler.HandleKey(key), command >= 0);
        EXPECT_EQ(handler.mCommands, command >= 0 ? std::vector<int>{command} : std::vector<int>{});
    }
}

TEST(InputHandlerTest, SecondBindingOfACombinationNeedsReplace)
{
    CommandRecorder handler;
    EXPECT_TRUE(handler.AddBinding(1, Press(VK_SPACE), false));
    // Without the replace flag a taken combination is refused and the first binding stays, which
    // is why the key then still runs command 1.
    EXPECT_FALSE(handler.AddBinding(2, Press(VK_SPACE), false));
    handler.HandleKey(Press(VK_SPACE));
    EXPECT_TRUE(handler.AddBinding(3, Press(VK_SPACE), true));
    handler.HandleKey(Press(VK_SPACE));
    EXPECT_EQ(handler.mCommands, (std::vector<int>{1, 3}));
    // Replacing overwrites the entry instead of adding a second one for the same key.
    EXPECT_EQ(handler.mBindings.size(), 1u);
}

TEST(InputHandlerTest, BaseMouseOperationsDoNothing)
{
    CommandRecorder handler;
    EXPECT_FALSE(handler.MouseMove(1, 2, false, false, false));
    EXPECT_FALSE(handler.MouseDown(1, 2, 1, false, false, false));
    EXPECT_FALSE(handler.MouseUp(1, 2, 4, false, false, false));
    EXPECT_FALSE(handler.DoubleClick(1, 2, WM_LBUTTONDBLCLK, false, false, false));
    EXPECT_FALSE(handler.IsDragging());
    // Started at 0, so the -1 read back must have been written by the call; -1 stands for no
    // position.
    float x = 0, y = 0;
    handler.GetAnchorPosition(x, y);
    EXPECT_EQ(x, -1.0f);
    EXPECT_EQ(y, -1.0f);
    handler.GetMousePosition(x, y);
    EXPECT_EQ(x, -1.0f);
    EXPECT_EQ(handler.mFrontEndStatus, 0);
    EXPECT_FALSE(handler.mInitialized);
}

TEST(InputHandlerTest, AnsweringNoChangesNothing)
{
    // No game world is built here, so even a yes to 3 or 5, which can end a network session in the
    // last test, leaves the status and the commands untouched.
    for (int status : {0, 2, 3, 4, 5, 9}) {
        CommandRecorder handler;
        handler.mFrontEndStatus = status;
        handler.AnswerDialog(false);
        handler.AnswerDialog(true);
        EXPECT_EQ(handler.mFrontEndStatus, status);
        EXPECT_TRUE(handler.mCommands.empty());
    }
}

TEST(InputHandlerTest, MovieKeysAndAnyButtonReleaseStopTheMovie)
{
    MovieInputHandler handler;
    EXPECT_TRUE(handler.Initialize());
    EXPECT_TRUE(handler.mInitialized);
    // Only the bare press counts. Released, or pressed with a modifier, the same key is not
    // handled.
    for (int key : {VK_ESCAPE, VK_SPACE, VK_RETURN}) {
        EXPECT_TRUE(handler.HandleKey(Press(key))) << key;
        EXPECT_FALSE(handler.HandleKey(Release(key))) << key;
        EXPECT_FALSE(handler.HandleKey(Press(key, true))) << key;
        EXPECT_FALSE(handler.HandleKey(Press(key, false, false, true))) << key;
    }
    EXPECT_FALSE(handler.HandleKey(Press('A')));
    // A button acts when it is let go, not when it goes down: the same button 1 is ignored by
    // MouseDown below.
    for (int button : {1, 2, 4})
        EXPECT_TRUE(handler.MouseUp(5, 5, button, false, false, false));
    EXPECT_FALSE(handler.MouseDown(5, 5, 1, false, false, false));
    EXPECT_FALSE(handler.MouseMove(5, 5, false, false, false));
}

TEST(InputHandlerTest, ShellBindsItsFiveKeys)
{
    ShellInputHandler handler;
    EXPECT_TRUE(handler.Initialize());
    EXPECT_EQ(handler.mBindings.size(), 5u);
    // at() throws for an absent key, so each line checks the binding as well as its number, and
    // the size of 5 rules out others. Print Screen is the only one bound to its release.
    EXPECT_EQ(handler.mBindings.at(Press(VK_TAB)), 0);
    EXPECT_EQ(handler.mBindings.at(Press(VK_RETURN)), 1);
    EXPECT_EQ(handler.mBindings.at(Press(VK_ESCAPE)), 2);
    EXPECT_EQ(handler.mBindings.at(Press(VK_SPACE)), 3);
    EXPECT_EQ(handler.mBindings.at(Release(VK_SNAPSHOT)), 4);
    // Modified combinations reach no binding.
    EXPECT_FALSE(handler.HandleKey(Press(VK_TAB, true)));
    EXPECT_FALSE(handler.HandleKey(Press(VK_RETURN, false, true)));
    EXPECT_FALSE(handler.HandleKey(Press(VK_ESCAPE, false, false, true)));
}

class ShellScreenshotTest : public screentest::ScreenTest
{
};

TEST_F(ShellScreenshotTest, PrintScreenReleaseFromTheWindowTakesAScreenshot)
{
    ASSERT_TRUE(StartDisplay());
    // Entering the shell state is what installs the shell's handler. The next line makes sure of
    // it, so that a missing screenshot cannot come from another handler.
    mApp.SetState(kStateShell);
    ASSERT_NE(dynamic_cast<ShellInputHandler*>(mApp.mInputHandler), nullptr);

    // Delivered events only reach the window once its messages are dispatched, so every delivery
    // is followed by a pump. PeekMessageA returns at once when the queue is empty, which ends the
    // loop instead of blocking the test.
    auto pump = [] {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    };
    PlatformInputEvent event;
    event.window = TheDisplay().mWindow;
    event.kind = PlatformInputEvent::kKeyDown;
    event.virtualKey = VK_SNAPSHOT;
    DeliverInputEvent(event);
    pump();
    // The press alone must leave no file, otherwise one stroke of the key would take two pictures.
    EXPECT_FALSE(mDir.Exists("ZemvaraScreenShot0.BMP"));

    event.kind = PlatformInputEvent::kKeyUp;
    DeliverInputEvent(event);
    pump();
    EXPECT_TRUE(mDir.Exists("ZemvaraScreenShot0.BMP"));
    // The same release again, without a press between, takes another picture under the next
    // number, so the first file is not overwritten.
    DeliverInputEvent(event);
    pump();
    EXPECT_TRUE(mDir.Exists("ZemvaraScreenShot1.BMP"));
}

} // namespace

// A disconnection notice (5), and leaving the battle on a client (3), end the
// network session; the host leaves by defeat instead.
TEST(InputHandlerTest, AnswersThatShutTheNetworkSessionDown)
{
    struct Case
    {
        const char* name;
        int status;
        bool server;
        int shutdowns;
    };
    const Case cases[] = {
        {"disconnection notice on a client", 5, false, 1},
        {"disconnection notice on the host", 5, true, 1},
        {"leaving the battle on a client", 3, false, 1},
        {"leaving the battle on the host", 3, true, 0},
    };
    for (const Case& c : cases) {
        // A new world for each row, so the session's shutdown count starts afresh. The mode, the
        // role and the session must all be in place before the dialog is answered.
        gametest::World world;
        world.Rules().mSessionMode = kSessionNetworked;
        world.Rules().mIsServer = c.server;
        gametest::RecordingSession& session = world.MakeSession();
        CommandRecorder handler;
        handler.mFrontEndStatus = c.status;
        handler.AnswerDialog(true);
        EXPECT_EQ(session.mShutdowns, c.shutdowns) << c.name;
    }
}
