/*
 * Checks how the application switches states, steps through its movies, routes window input and
 * pauses. The fixture delivers platform events and pumps the message queue, while a recording
 * handler turns each call into a short string that the tests compare as a whole list. SetState can
 * install a handler of its own, so Record has to come after the last state change. Tests that need
 * a front end first write a small layout, and some a picture, into the test folder.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScreenTestSupport.h"
#include "app/InputHandler.h"
#include "app/MovieInputHandler.h"
#include "app/RenderCallbacks.h"
#include "app/ShellInputHandler.h"
#include "common/renderer/Camera.h"
#include "core/Clock.h"
#include "core/ResourceFileList.h"
#include "platform/win32/Messages.h"
#include "screens/ScreenSwitcher.h"
#include "screens/UIManager.h"
#include "sound/MoviePlayer.h"
#include "ui/VComponent.h"
#include "ui/VContainer.h"

namespace {

// Writes down every operation the application calls on it.
class RecordingHandler : public InputHandler
{
public:
    // Sets the flag without calling the base class, so this override adds no bindings.
    bool Initialize() override
    {
        mInitialized = true;
        return true;
    }
    bool HandleKey(const KeyEvent& key) override
    {
        // Pressing A with Shift held gives "key 65 shift down".
        Add("key " + std::to_string(key.mVirtualKey) + Flags(key.mShift, key.mControl, key.mAlt) +
            (key.mReleased ? " up" : " down"));
        // Claims the event, as the mouse methods below do too.
        return true;
    }
    bool MouseMove(int x, int y, bool shift, bool control, bool alt) override
    {
        Add("move " + Where(x, y) + Flags(shift, control, alt));
        return true;
    }
    bool MouseDown(int x, int y, int button, bool shift, bool control, bool alt) override
    {
        Add("down " + std::to_string(button) + " " + Where(x, y) + Flags(shift, control, alt));
        return true;
    }
    bool MouseUp(int x, int y, int button, bool shift, bool control, bool alt) override
    {
        Add("up " + std::to_string(button) + " " + Where(x, y) + Flags(shift, control, alt));
        return true;
    }
    bool DoubleClick(int x, int y, int message, bool shift, bool control, bool alt) override
    {
        // The number logged is the window message, not a button: 515 is WM_LBUTTONDBLCLK.
        Add("double " + std::to_string(message) + " " + Where(x, y) + Flags(shift, control, alt));
        return true;
    }
    void Poll() override { Add("poll"); }
    void HandleCommand(int command) override { Add("command " + std::to_string(command)); }

    // Kept in order of arrival, so comparing the whole list also catches extra, missing or
    // reordered calls.
    std::vector<std::string> mCalls;

private:
    void Add(const std::string& call) { mCalls.push_back(call); }
    static std::string Where(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    static std::string Flags(bool shift, bool control, bool alt)
    {
        // Each word brings its own leading space, so no modifiers add nothing and several always
        // appear in the order shift, control, alt.
        return std::string(shift ? " shift" : "") + (control ? " control" : "") + (alt ? " alt" : "");
    }
};

class AppStateTest : public screentest::ScreenTest
{
protected:
    // Replaces the current handler by a recording one.
    RecordingHandler& Record()
    {
        // The application holds a raw pointer, so the old handler is deleted by hand; deleting
        // null does nothing. Calling Record again ends the life of a recorder that is still
        // installed.
        delete mApp.mInputHandler;
        auto* handler = new RecordingHandler;
        mApp.mInputHandler = handler;
        return *handler;
    }
    void Pump()
    {
        MSG message;
        // Takes messages for any window of this thread and stops, without waiting, once the queue
        // is empty. Character messages that TranslateMessage posts are picked up by the same loop.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    void Deliver(PlatformInputEvent event)
    {
        event.window = TheDisplay().mWindow;
        DeliverInputEvent(event);
        // Pumped at once, so messages the event has posted are dispatched before the test looks at
        // the log.
        Pump();
    }
    // The button is given as a virtual-key code, and clicks = 2 marks the second press of a double
    // click.
    void Button(PlatformInputEvent::Kind kind, int button, int x, int y, int clicks = 1)
    {
        PlatformInputEvent event;
        event.kind = kind;
        event.button = button;
        event.x = x;
        event.y = y;
        event.clicks = clicks;
        Deliver(event);
    }
    void Key(PlatformInputEvent::Kind kind, int key, bool repeat = false)
    {
        PlatformInputEvent event;
        event.kind = kind;
        event.virtualKey = key;
        event.repeat = repeat;
        Deliver(event);
    }
    // The front end's layout file 0 in the install folder.
    void WriteLayout(const std::string& text)
    {
        // Has to happen before the step that loads the layout, since the file list set up here is
        // what points the application at the test folder.
        mDir.Write("zemvara.rsf", text);
        mApp.mResourceFiles = new ResourceFileList;
        mApp.mResourceFiles->SetFolder(String(mDir.Win().c_str()));
    }
};

TEST_F(AppStateTest, EachStateInstallsItsHandlerAndCallbacks)
{
    ASSERT_TRUE(StartDisplay());
    Camera* camera = mApp.mMainCamera;
    ASSERT_NE(camera, nullptr);
    // The scene callback must match in two places, the renderer and the main camera; the overlay
    // is compared only in the renderer.
    auto callbacks = [&](Renderer::SceneCallback scene, Renderer::OverlayCallback overlay) {
        return gRenderer.mSceneCallback == scene && gRenderer.mOverlayCallback == overlay &&
               camera->mSceneCallback == scene;
    };

    mApp.SetState(kStateShell);
    EXPECT_EQ(mApp.mState, kStateShell);
    ASSERT_NE(dynamic_cast<ShellInputHandler*>(mApp.mInputHandler), nullptr);
    EXPECT_TRUE(mApp.mInputHandler->mInitialized);
    EXPECT_TRUE(callbacks(RenderEmptyScene, RenderShellOverlay));

    // The same state again still makes a new handler: a binding added at
    // run time is lost.
    mApp.mInputHandler->AddBinding(9, MakeKeyEvent('Z', false, false, false, false), false);
    mApp.SetState(kStateShell);
    // Searching for the binding works even if the new handler was allocated at the old one's
    // address, where comparing pointers would not.
    EXPECT_EQ(mApp.mInputHandler->mBindings.count(MakeKeyEvent('Z', false, false, false, false)), 0u);

    mApp.SetState(kStateSplashMovie);
    EXPECT_EQ(mApp.mState, kStateSplashMovie);
    // Kept so that the intro state below can be shown to hold the very same object.
    InputHandler* movie = mApp.mInputHandler;
    ASSERT_NE(dynamic_cast<MovieInputHandler*>(movie), nullptr);
    EXPECT_TRUE(callbacks(RenderEmptyScene, RenderMovieOverlay));

    // The intro keeps the splash's handler and callbacks.
    mApp.SetState(kStateIntroMovie);
    EXPECT_EQ(mApp.mState, kStateIntroMovie);
    EXPECT_EQ(mApp.mInputHandler, movie);
    EXPECT_TRUE(callbacks(RenderEmptyScene, RenderMovieOverlay));

    mApp.SetState(kStateMovie);
    EXPECT_NE(dynamic_cast<MovieInputHandler*>(mApp.mInputHandler), nullptr);

    // Quitting keeps the handler and draws nothing over the empty scene.
    InputHandler* before = mApp.mInputHandler;
    mApp.SetState(kStateQuit);
    EXPECT_EQ(mApp.mState, kStateQuit);
    // The same object, not merely one of the same type.
    EXPECT_EQ(mApp.mInputHandler, before);
    EXPECT_TRUE(callbacks(RenderEmptyScene, DoNothing));
}

TEST_F(AppStateTest, WithoutMainCameraTheStateStays)
{
    // The display is not started in this test, so there is no main camera. Each of these states is
    // refused, and the application stays in the shell state without a handler.
    for (AppState state : {kStateMovie, kStateSplashMovie, kStateIntroMovie, kStateBattle}) {
        mApp.SetState(state);
        EXPECT_EQ(mApp.mState, kStateShell);
        EXPECT_EQ(mApp.mInputHandler, nullptr);
    }
}

TEST_F(AppStateTest, EndOfTheStartUpMoviesShowsTheLoadingPictureAndLayoutZero)
{
    // Solid green, which reads back as 0x07E0 in a 16-bit 5-6-5 surface.
    screentest::WriteBmp(mDir.Path() / "BRNLoading.Bmp", 640, 480, fixtures::Rgba{0, 255, 0, 255});
    WriteLayout("VContainer FrontEnd 0 0 640 480\n}\n");
    ASSERT_TRUE(StartDisplay());
    // Both buffers start black, so green found later can only have been drawn after this point.
    screentest::FillSurface(gRenderer.mFrontBuffer, 0);
    screentest::FillSurface(gRenderer.mBackBuffer, 0);

    // From the front end the picture is not shown again.
    mApp.SetState(kStateShell);
    EXPECT_EQ(screentest::ReadPixel16(gRenderer.mBackBuffer, 10, 10), 0);
    EXPECT_EQ(TheDisplay().mUIManager->mRoot, nullptr);

    // Going through a start-up movie state is what makes the next shell state show the picture and
    // load the layout.
    mApp.SetState(kStateSplashMovie);
    mApp.SetState(kStateShell);
    // The two reads use different buffers and nearly opposite corners, so the picture must cover
    // the full 640 x 480 and be in both.
    EXPECT_EQ(screentest::ReadPixel16(gRenderer.mFrontBuffer, 10, 10), 0x07E0);
    EXPECT_EQ(screentest::ReadPixel16(gRenderer.mBackBuffer, 639, 479), 0x07E0);
    ASSERT_NE(TheDisplay().mUIManager->mRoot, nullptr);
    EXPECT_STREQ(TheDisplay().mUIManager->mRoot->mName, "FrontEnd");
}

TEST_F(AppStateTest, SplashWithoutIntroEndsInTheFrontEnd)
{
    ASSERT_TRUE(StartDisplay());
    mApp.mMoviePlayer = new MoviePlayer;
    // The folder holds no movie file, so a single update leads from the splash straight to the
    // front end.
    mApp.mMoviePlayer->SetFolder((mDir.Win() + "\\").c_str());
    mApp.SetState(kStateSplashMovie);
    EXPECT_TRUE(mApp.UpdateMovie(0.02f));
    EXPECT_EQ(mApp.mState, kStateShell);
    EXPECT_NE(dynamic_cast<ShellInputHandler*>(mApp.mInputHandler), nullptr);
}

TEST_F(AppStateTest, IntroThatCannotPlayEndsOneFrameLater)
{
    ASSERT_TRUE(StartDisplay());
    // The file exists but cannot be decoded. That is enough for the first update to enter the
    // intro state; the second finds nothing playing and goes on to the front end.
    mDir.Write("intro.mpg", "not a movie at all");
    mApp.mMoviePlayer = new MoviePlayer;
    mApp.mMoviePlayer->SetFolder((mDir.Win() + "\\").c_str());
    mApp.SetState(kStateSplashMovie);
    InputHandler* splash = mApp.mInputHandler;

    EXPECT_TRUE(mApp.UpdateMovie(0.02f));
    EXPECT_EQ(mApp.mState, kStateIntroMovie);
    EXPECT_EQ(mApp.mInputHandler, splash);
    EXPECT_TRUE(mApp.UpdateMovie(0.02f));
    EXPECT_EQ(mApp.mState, kStateShell);
    EXPECT_NE(dynamic_cast<ShellInputHandler*>(mApp.mInputHandler), nullptr);
    EXPECT_NE(mApp.mScreenSwitcher, nullptr);
}

TEST_F(AppStateTest, MovieDuringPlayReturnsToTheFrontEndWithTheCursor)
{
    ASSERT_TRUE(StartDisplay());
    // The layout contains an AAR screen because that is the one the test expects to end on.
    WriteLayout("ProcessContainer FrontEnd 0 0 640 480\nVContainer MainMenu 0 0 640 480\n}\n"
                "VContainer AAR 0 0 640 480\n}\n}\n");
    // Loaded explicitly, since this test does not pass through the start-up movies.
    ASSERT_TRUE(mApp.LoadFrontEndLayout());
    mApp.mMoviePlayer = new MoviePlayer;
    mApp.SetState(kStateMovie);
    // Hidden by hand, so the true value checked below must come from the return to the front end.
    TheDisplay().mShowCursor = false;
    EXPECT_TRUE(mApp.UpdateMovie(0.02f));
    EXPECT_EQ(mApp.mState, kStateShell);
    EXPECT_TRUE(TheDisplay().mShowCursor);
    // On the after-action report.
    ASSERT_NE(mApp.mScreenSwitcher, nullptr);
    EXPECT_EQ(mApp.mScreenSwitcher->mCurrentIndex, ScreenSwitcher::kAAR);
}

TEST_F(AppStateTest, KeysCarryTheirModifiersAndRepeat)
{
    ASSERT_TRUE(StartDisplay());
    mApp.SetState(kStateShell);
    RecordingHandler& handler = Record();

    // Pressed with Shift, released after Shift was let go.
    Key(PlatformInputEvent::kKeyDown, VK_SHIFT);
    Key(PlatformInputEvent::kKeyDown, 'A');
    Key(PlatformInputEvent::kKeyUp, VK_SHIFT);
    Key(PlatformInputEvent::kKeyUp, 'A');
    // A held key repeats as further presses.
    Key(PlatformInputEvent::kKeyDown, VK_NUMPAD5);
    Key(PlatformInputEvent::kKeyDown, VK_NUMPAD5, true);
    Key(PlatformInputEvent::kKeyDown, VK_NUMPAD5, true);
    Key(PlatformInputEvent::kKeyUp, VK_NUMPAD5);
    // Codes 16, 65 and 101 are Shift, A and numpad 5. Shift counts as held in its own press but
    // not in its own release, and A is released without the modifier because the state is taken at
    // the time of each event.
    EXPECT_EQ(handler.mCalls, (std::vector<std::string>{
                                  "key 16 shift down", "key 65 shift down", "key 16 up", "key 65 up",
                                  "key 101 down", "key 101 down", "key 101 down", "key 101 up"}));
}

TEST_F(AppStateTest, DoubleClicksArriveInPlaceOfTheSecondPress)
{
    ASSERT_TRUE(StartDisplay());
    mApp.SetState(kStateShell);
    RecordingHandler& handler = Record();

    Button(PlatformInputEvent::kMouseButtonDown, VK_LBUTTON, 30, 40);
    Button(PlatformInputEvent::kMouseButtonUp, VK_LBUTTON, 30, 40);
    // Only the click count differs from the first press; the handler gets a double click here and
    // no second "down".
    Button(PlatformInputEvent::kMouseButtonDown, VK_LBUTTON, 30, 40, 2);
    Button(PlatformInputEvent::kMouseButtonUp, VK_LBUTTON, 30, 40);
    EXPECT_EQ(handler.mCalls, (std::vector<std::string>{"down 1 30,40", "up 1 30,40", "double 515 30,40",
                                                         "up 1 30,40"}));

    // The right button's double click is not handled: its second press is
    // lost.
    handler.mCalls.clear();
    Button(PlatformInputEvent::kMouseButtonDown, VK_RBUTTON, 5, 6);
    Button(PlatformInputEvent::kMouseButtonUp, VK_RBUTTON, 5, 6);
    Button(PlatformInputEvent::kMouseButtonDown, VK_RBUTTON, 5, 6, 2);
    Button(PlatformInputEvent::kMouseButtonUp, VK_RBUTTON, 5, 6);
    // Two releases but one press: the release after the lost press still arrives.
    EXPECT_EQ(handler.mCalls, (std::vector<std::string>{"down 2 5,6", "up 2 5,6", "up 2 5,6"}));
}

TEST_F(AppStateTest, MouseMessagesPassTheirPositionAndModifiers)
{
    ASSERT_TRUE(StartDisplay());
    mApp.SetState(kStateShell);
    RecordingHandler& handler = Record();
    // MAKELPARAM puts x in the low word and y in the high word, the layout mouse messages use.
    const LPARAM where = MAKELPARAM(600, 470);
    // Called directly instead of through the queue, so that the return value can be checked.
    EXPECT_TRUE(mApp.HandleWindowMessage(TheDisplay().mWindow, WM_MOUSEMOVE, MK_SHIFT, where));
    // The middle button is reported as 4, its virtual-key code.
    EXPECT_TRUE(mApp.HandleWindowMessage(TheDisplay().mWindow, WM_MBUTTONDOWN, MK_CONTROL, where));
    EXPECT_TRUE(mApp.HandleWindowMessage(TheDisplay().mWindow, WM_MBUTTONUP, MK_SHIFT | MK_CONTROL, where));
    // False means not consumed; neither this message nor the wheel leaves an entry in the log.
    EXPECT_FALSE(mApp.HandleWindowMessage(TheDisplay().mWindow, WM_RBUTTONDBLCLK, 0, where));
    EXPECT_FALSE(mApp.HandleWindowMessage(TheDisplay().mWindow, WM_MOUSEWHEEL, 0, where));
    EXPECT_EQ(handler.mCalls, (std::vector<std::string>{"move 600,470 shift", "down 4 600,470 control",
                                                         "up 4 600,470 shift control"}));
    // Without a handler nothing is consumed.
    delete mApp.mInputHandler;
    // Cleared as well as deleted, because the next message must find no handler.
    mApp.mInputHandler = nullptr;
    EXPECT_FALSE(mApp.HandleWindowMessage(TheDisplay().mWindow, WM_MOUSEMOVE, 0, where));
}

TEST_F(AppStateTest, FrontEndWidgetsTakeTheirClicksBeforeTheHandler)
{
    WriteLayout("VContainer FrontEnd 0 0 640 480\n"
                "VButton Ok 100 100 80 20\n"
                "}\n"
                "}\n");
    ASSERT_TRUE(StartDisplay());
    // The detour through the splash state gets the layout loaded.
    mApp.SetState(kStateSplashMovie);
    mApp.SetState(kStateShell);
    ASSERT_NE(TheDisplay().mUIManager->mRoot, nullptr);
    RecordingHandler& handler = Record();
    // The point 110,105 lies inside the button, which covers 100 .. 180 by 100 .. 120, so both
    // press and release stop at the interface.
    Button(PlatformInputEvent::kMouseButtonDown, VK_LBUTTON, 110, 105);
    Button(PlatformInputEvent::kMouseButtonUp, VK_LBUTTON, 110, 105);
    EXPECT_TRUE(handler.mCalls.empty());

    // In a movie the interface gets nothing.
    mApp.SetState(kStateMovie);
    // The movie state has installed its own handler, so a new recorder is needed. The same click
    // now reaches it although the button's layout was loaded.
    RecordingHandler& movie = Record();
    Button(PlatformInputEvent::kMouseButtonDown, VK_LBUTTON, 110, 105);
    EXPECT_EQ(movie.mCalls, std::vector<std::string>{"down 1 110,105"});
}

TEST_F(AppStateTest, DeactivatingPausesAndReactivatingResumesUnlessThePopUpIsOpen)
{
    // The dialog starts hidden, so the first half of the test runs with the pop-up closed.
    WriteLayout("VContainer InGame 0 0 640 480\n"
                "VContainer RootDialog 200 150 240 120\n"
                ".set_attributes -VISIBLE\n"
                "}\n"
                "}\n");
    ASSERT_TRUE(StartDisplay());
    mApp.mClock = new Clock;
    mApp.SetState(kStateSplashMovie);
    mApp.SetState(kStateShell);
    UIManager* ui = TheDisplay().mUIManager;
    ASSERT_NE(ui->mRootDialog, nullptr);

    // Created before the first activation message, so that both log lines are caught.
    apptest::LogCapture log;
    // The message takes effect, pausing the application and its clock, yet is reported as not
    // consumed.
    EXPECT_FALSE(mApp.HandleWindowMessage(TheDisplay().mWindow, WM_ACTIVATEAPP, FALSE, 0));
    EXPECT_TRUE(mApp.mPaused);
    EXPECT_TRUE(mApp.mClock->mPaused);
    EXPECT_TRUE(log.Contains("Deactivating!"));
    mApp.OnActivateApp(TheDisplay().mWindow, true);
    EXPECT_TRUE(log.Contains("Reactivating!"));
    EXPECT_FALSE(mApp.mPaused);
    EXPECT_FALSE(mApp.mClock->mPaused);

    ui->mRootDialog->Show(true);
    // Stands for the pause that belongs to the open pop-up. Losing and regaining focus must leave
    // the count at 1 and the application paused.
    mApp.mPauseCount = 1;
    mApp.OnActivateApp(TheDisplay().mWindow, false);
    mApp.OnActivateApp(TheDisplay().mWindow, true);
    EXPECT_TRUE(mApp.mPaused);
    EXPECT_EQ(mApp.mPauseCount, 1);
    // A windowed display is never minimised.
    EXPECT_FALSE(mApp.mMinimized);
}

TEST_F(AppStateTest, ViewSizeWithoutDisplayOrViewportIsZero)
{
    // Without StartDisplay there is no viewport to measure, and both sizes fall back to zero.
    ASSERT_EQ(gRenderer.mCurrentViewport, nullptr);
    EXPECT_EQ(mApp.GetViewWidth(), 0);
    EXPECT_EQ(mApp.GetViewHeight(), 0);
}

TEST_F(AppStateTest, UpdatePresentsTheFrontEndFrame)
{
    // Solid blue, 0x001F in 5-6-5.
    screentest::WriteBmp(mDir.Path() / "BRNLoading.Bmp", 640, 480, fixtures::Rgba{0, 0, 255, 255});
    WriteLayout("VContainer FrontEnd 0 0 640 480\n.set_surface BRNLoading.Bmp\n}\n");
    ASSERT_TRUE(StartDisplay());
    mApp.mClock = new Clock;
    // Set by hand, as the test skips the normal start of the application.
    mApp.mStarted = true;
    mApp.SetState(kStateSplashMovie);
    mApp.SetState(kStateShell);
    // Cleared after the state changes, because entering the front end has already drawn the same
    // blue picture. Blue in the front buffer afterwards must come from Update.
    screentest::FillSurface(gRenderer.mBackBuffer, 0);
    screentest::FillSurface(gRenderer.mFrontBuffer, 0);
    mApp.Update();
    // The scene was cleared and the layout's picture drawn and presented.
    EXPECT_EQ(screentest::ReadPixel16(gRenderer.mFrontBuffer, 320, 240), 0x001F);
}

} // namespace
