// The windowing layer without a display: classes, windows, the message
// queue, the termination signals, message boxes and the clipboard.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/Window.h"

namespace {

// Set during static initialisation, so the variable is in the environment before any test body
// calls the windowing layer. The comma operator gives the constant the value true whatever setenv
// returns.
const bool kHeadlessQueue = (setenv("BRANNOCH_HEADLESS", "1", 1), true);

// One call of the window procedure, with its arguments as they arrived. Sent messages land here as
// well as dispatched ones, whereas Drain returns only what was taken from the queue.
struct Seen
{
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Shared by the window procedure and the tests. MakeWindow empties it, so after that call index 0
// is the first message following creation.
std::vector<Seen> gSeen;
// The answer to WM_CREATE: 0 lets the window be made, -1 makes CreateWindowExA fail.
LRESULT gCreateAnswer = 0;
// While true, destroying a window also asks for WM_QUIT, which is what ends Drain in the closing
// tests.
bool gCloseQuits = true;

// Records before it acts, so messages sent from inside a handler come after the one that caused
// them: WM_CLOSE is stored before the WM_DESTROY that its default handling leads to.
LRESULT RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    gSeen.push_back({window, message, wParam, lParam});
    switch (message) {
    case WM_CREATE:
        return gCreateAnswer;
    case WM_DESTROY:
        if (gCloseQuits)
            PostQuitMessage(0);
        return 0;
    case WM_PAINT:
        return 0; // does not validate: the queue must still run dry
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Reduces the record to message numbers, so that a whole sequence can be compared in one
// expectation.
std::vector<UINT> SeenMessages()
{
    std::vector<UINT> messages;
    for (const Seen& seen : gSeen)
        messages.push_back(seen.message);
    return messages;
}

// Window classes, windows and the queue outlive a single test object, so they are reset on both
// sides of every test.
class WindowQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kHeadlessQueue);
        // Has to come before the registration below: a class of the same name left by an earlier
        // test would make RegisterClassExA return 0.
        ResetWindowing();
        gSeen.clear();
        gCreateAnswer = 0;
        gCloseQuits = true;
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = RecordingProcedure;
        windowClass.lpszClassName = "Brannoch";
        ASSERT_NE(RegisterClassExA(&windowClass), 0);
    }
    void TearDown() override { ResetWindowing(); }

    // Asks for a 640 x 480 client area with room for a menu bar, but attaches no menu, so with the
    // default style the client area ends up 640 x 499. The creation messages are dropped before it
    // returns. Tests that need them call CreateWindowExA themselves.
    HWND MakeWindow(DWORD style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX)
    {
        RECT rect{100, 100, 740, 580};
        AdjustWindowRect(&rect, style, TRUE);
        HWND window = CreateWindowExA(0, "Brannoch", "Brannoch", style, rect.left, rect.top,
                                      rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, nullptr,
                                      nullptr);
        gSeen.clear();
        return window;
    }

    // Takes every waiting message, dispatching each; returns them.
    std::vector<MSG> Drain()
    {
        std::vector<MSG> taken;
        MSG msg;
        // Handlers may add to the queue while this loop runs. A dispatched WM_CLOSE, for instance,
        // leads to a quit request that a later pass of the same loop picks up.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            taken.push_back(msg);
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            // PeekMessageA returns true for WM_QUIT too, unlike GetMessageA, so the end has to be
            // tested here. The quit message is already stored and is therefore the last element.
            if (msg.message == WM_QUIT)
                break;
        }
        return taken;
    }
};

TEST_F(WindowQueueTest, PostedMessagesComeInOrderAndFiltersHold)
{
    // Style 0 leaves out WS_VISIBLE, so no paint message mixes with the three posted below.
    HWND window = MakeWindow(0);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PostMessageA(window, WM_USER + 1, 1, 10));
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 2, 2, 20));
    ASSERT_TRUE(PostMessageA(window, WM_USER + 3, 3, 30));

    MSG msg;
    // Looking leaves the message where it is.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    // Still at the front after this look. It is removed only by the last successful peek, after
    // messages 3 and 2 have been taken from behind it.
    EXPECT_EQ(msg.message, WM_USER + 1u);
    // A range takes the first message inside it, wherever it waits.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
    // Only messages posted without a window.
    ASSERT_TRUE(PeekMessageA(&msg, reinterpret_cast<HWND>(static_cast<intptr_t>(-1)), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2u);
    EXPECT_EQ(msg.hwnd, nullptr);
    ASSERT_TRUE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1u);
    EXPECT_EQ(msg.lParam, 10);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowQueueTest, QuitComesAfterPostedMessagesAndOnlyOnce)
{
    HWND window = MakeWindow(0);
    // Requested before the post below, yet delivered after it: the quit request waits until no
    // posted message is left.
    PostQuitMessage(7);
    PostMessageA(window, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);
    // Whatever the range, the quit request comes through.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    // Taking WM_QUIT with PM_REMOVE uses up the request, so the queue is empty again.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowQueueTest, GetMessageReturnsZeroForQuit)
{
    PostQuitMessage(3);
    MSG msg;
    // The zero return is what ends an ordinary message loop; the message structure is filled in
    // all the same.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    // A null message pointer is reported as -1, which is not zero, so a loop that tests only for
    // zero would not stop on it.
    EXPECT_EQ(GetMessageA(nullptr, nullptr, 0, 0), -1);
}

TEST_F(WindowQueueTest, DispatchCallsTheWindowProcedure)
{
    HWND window = MakeWindow(0);
    PostMessageA(window, WM_USER + 5, 55, 66);
    Drain();
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].window, window);
    EXPECT_EQ(gSeen[0].message, WM_USER + 5u);
    EXPECT_EQ(gSeen[0].wParam, 55u);
    EXPECT_EQ(gSeen[0].lParam, 66);

    // A handle that belongs to no window. Dispatching to it returns 0 and sets the last error
    // without calling a procedure, and posting to it is refused at once.
    MSG stale{};
    stale.hwnd = reinterpret_cast<HWND>(0x1234);
    stale.message = WM_USER;
    EXPECT_EQ(DispatchMessageA(&stale), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0));
}

TEST_F(WindowQueueTest, CreatingAVisibleWindowActivatesItAndReportsItsSize)
{
    const DWORD style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT rect{100, 100, 740, 580};
    ASSERT_TRUE(AdjustWindowRect(&rect, style, TRUE));
    // Caption 19, menu bar 19, fixed frame 3.
    EXPECT_EQ(rect.left, 97);
    // 100 - 3 - 19 - 19 = 59. The frame is added on all four sides, caption and menu bar only at
    // the top.
    EXPECT_EQ(rect.top, 100 - 3 - 19 - 19);
    EXPECT_EQ(rect.right, 743);
    EXPECT_EQ(rect.bottom, 583);
    // The class was registered as "Brannoch"; the lower-case name must find it too.
    HWND window = CreateWindowExA(0, "brannoch", "Brannoch", style, rect.left, rect.top, rect.right - rect.left,
                                  rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Activation and focus come before the first WM_SIZE and WM_MOVE, so a procedure can be
    // activated before it has been told its size.
    const std::vector<UINT> expected = {WM_GETMINMAXINFO, WM_CREATE, WM_SHOWWINDOW, WM_ACTIVATEAPP,
                                        WM_ACTIVATE,      WM_SETFOCUS, WM_SIZE,     WM_MOVE};
    EXPECT_EQ(SeenMessages(), expected);
    // The window has no menu, so its client area keeps the menu bar's room.
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 640);
    // The outer height is 583 - 59 = 524. Two frame edges of 3 and the caption of 19 leave 499;
    // the width is 646 - 6 = 640.
    EXPECT_EQ(client.bottom, 480 + 19);
    // Index 6 is WM_SIZE in the sequence above, with the client width in the low word and the
    // height in the high word.
    EXPECT_EQ(gSeen[6].lParam, MAKELPARAM(640, 499));
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    EXPECT_EQ(origin.x, 100);
    // The client area starts below the frame and caption: 59 + 3 + 19 = 81, which is 19 above the
    // requested 100.
    EXPECT_EQ(origin.y, 100 - 19);
    EXPECT_EQ(GetFocus(), window);
    EXPECT_EQ(GetActiveWindow(), window);
}

TEST_F(WindowQueueTest, FailedCreateMessageFailsTheWindow)
{
    gCreateAnswer = -1;
    // Keeps a WM_DESTROY sent while the failed window is torn down from leaving a quit request
    // behind.
    gCloseQuits = false;
    HWND window = CreateWindowExA(0, "Brannoch", "x", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "x", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
    // No window procedure is set, yet the error reported is the duplicate name, which is compared
    // without regard to case.
    WNDCLASSEXA again{};
    again.cbSize = sizeof again;
    again.lpszClassName = "BRANNOCH";
    EXPECT_EQ(RegisterClassExA(&again), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
}

TEST_F(WindowQueueTest, ClosingTheWindowEndsInQuit)
{
    HWND window = MakeWindow();
    ASSERT_TRUE(PostMessageA(window, WM_CLOSE, 0, 0));
    const std::vector<MSG> taken = Drain();
    ASSERT_FALSE(taken.empty());
    // WM_CLOSE goes to the default procedure, which destroys the window; WM_DESTROY then posts the
    // quit request that ends Drain.
    EXPECT_EQ(taken.back().message, WM_QUIT);
    EXPECT_FALSE(IsWindow(window));
    // The active window loses the activation before it is destroyed.
    const std::vector<UINT> expected = {WM_CLOSE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS, WM_DESTROY,
                                        WM_NCDESTROY};
    // No WM_PAINT appears although the window was just shown: the posted WM_CLOSE is taken first,
    // and afterwards there is no window left to paint.
    EXPECT_EQ(SeenMessages(), expected);
    // Index 2 is WM_ACTIVATEAPP, where FALSE means that the application is losing the activation.
    EXPECT_EQ(gSeen[2].wParam, static_cast<WPARAM>(FALSE));
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowQueueTest, AltF4AsksTheWindowToClose)
{
    HWND window = MakeWindow();
    PlatformInputEvent alt;
    alt.kind = PlatformInputEvent::kKeyDown;
    alt.window = window;
    // The event names the left Alt key, not the general VK_MENU, so the layer has to treat the
    // sided key as Alt when F4 follows. No key-up comes between the two.
    alt.virtualKey = VK_LMENU;
    DeliverInputEvent(alt);
    PlatformInputEvent f4 = alt;
    f4.virtualKey = VK_F4;
    DeliverInputEvent(f4);
    const std::vector<MSG> taken = Drain();
    EXPECT_FALSE(IsWindow(window));
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(taken.back().message, WM_QUIT);
}

TEST_F(WindowQueueTest, PaintComesOncePerInvalidation)
{
    HWND window = MakeWindow();
    std::vector<MSG> taken = Drain();
    ASSERT_EQ(taken.size(), 1u); // shown, so painted once
    EXPECT_EQ(taken[0].message, WM_PAINT);
    // RecordingProcedure never validates the window, which on Windows would bring WM_PAINT back
    // without end. Here, handing the message out is enough to end the request.
    EXPECT_TRUE(Drain().empty());
    InvalidateRect(window, nullptr, FALSE);
    taken = Drain();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].message, WM_PAINT);
    // Nothing is painted while minimised.
    ShowWindow(window, SW_MINIMIZE);
    InvalidateRect(window, nullptr, FALSE);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(WindowQueueTest, MinimiseAndRestoreReportTheirSize)
{
    HWND window = MakeWindow();
    Drain();
    gSeen.clear();
    EXPECT_TRUE(ShowWindow(window, SW_MINIMIZE));
    ShowWindow(window, SW_MINIMIZE); // already minimised: nothing more
    EXPECT_TRUE(IsIconic(window));
    RECT client;
    GetClientRect(window, &client);
    // A minimised window reports an empty client area, while its earlier size is kept for the
    // restore.
    EXPECT_EQ(client.right, 0);
    ShowWindow(window, SW_RESTORE);
    // Two records for three ShowWindow calls: the repeated minimise adds none, and neither change
    // sends anything besides WM_SIZE.
    ASSERT_EQ(gSeen.size(), 2u);
    EXPECT_EQ(gSeen[0].message, WM_SIZE);
    EXPECT_EQ(gSeen[0].wParam, SIZE_MINIMIZED);
    EXPECT_EQ(gSeen[1].message, WM_SIZE);
    EXPECT_EQ(gSeen[1].wParam, SIZE_RESTORED);
    EXPECT_EQ(gSeen[1].lParam, MAKELPARAM(640, 499));

    // Events that repeat the known state send nothing.
    gSeen.clear();
    PlatformInputEvent resized;
    resized.kind = PlatformInputEvent::kWindowResized;
    resized.window = window;
    resized.width = 640;
    resized.height = 499;
    DeliverInputEvent(resized);
    // 640 x 499 is the size already known, so the event is swallowed. Changing the width alone to
    // 700 is enough for one WM_SIZE.
    EXPECT_TRUE(gSeen.empty());
    resized.width = 700;
    DeliverInputEvent(resized);
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].lParam, MAKELPARAM(700, 499));
}

TEST_F(WindowQueueTest, SetWindowPosMovesAndResizesTheClientArea)
{
    HWND window = MakeWindow(WS_POPUP);
    // WS_POPUP has neither frame nor caption, so the outer 800 x 600 is also the client size. The
    // window starts hidden, and SWP_SHOWWINDOW is what makes it visible.
    ASSERT_TRUE(SetWindowPos(window, HWND_TOP, 0, 0, 800, 600, SWP_NOZORDER | SWP_SHOWWINDOW));
    RECT outer;
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.right, 800);
    EXPECT_EQ(outer.bottom, 600);
    // Searches the whole record, because the place of WM_SIZE among the messages sent on showing
    // is not what is tested here.
    bool sized = false;
    for (const Seen& seen : gSeen)
        sized = sized || (seen.message == WM_SIZE && seen.lParam == MAKELPARAM(800, 600));
    EXPECT_TRUE(sized);
    EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(WindowQueueTest, TerminationSignalClosesTheMainWindow)
{
    HWND window = MakeWindow();
    // Takes the first paint message away, so that WM_CLOSE can be expected at the front below.
    Drain();
    gSeen.clear();
    // raise returns only after the handler has run, so the request is already pending when Drain
    // starts.
    ASSERT_EQ(raise(SIGTERM), 0);
    const std::vector<MSG> taken = Drain();
    ASSERT_GE(taken.size(), 2u);
    EXPECT_EQ(taken.front().message, WM_CLOSE);
    EXPECT_EQ(taken.front().hwnd, window);
    EXPECT_EQ(taken.back().message, WM_QUIT);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(WindowQueueTest, TerminationSignalWithoutAWindowQuits)
{
    // With no window to close, the signal turns straight into a quit request with exit code 0.
    ASSERT_EQ(raise(SIGINT), 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 0u);
}

TEST_F(WindowQueueTest, AnotherThreadCanPostAndWakeTheWaitingThread)
{
    HWND window = MakeWindow(0);
    // The post may happen before or during the wait below; both must deliver the message. If a
    // post did not wake the waiting thread, GetMessageA would hang here.
    std::thread poster([window] { PostMessageA(window, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 42); });
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    poster.join();
    EXPECT_EQ(msg.message, MM_MCINOTIFY);
    EXPECT_EQ(msg.lParam, 42);
}

TEST_F(WindowQueueTest, RegisteredMessagesShareNumbersByName)
{
    const UINT wheel = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
    EXPECT_GE(wheel, kFirstRegisteredMessage);
    // Names are compared without regard to case. An empty or null name gets 0, which is no message
    // number.
    EXPECT_EQ(RegisterWindowMessageA("mswheel_rollmsg"), wheel);
    EXPECT_NE(RegisterWindowMessageA("Another"), wheel);
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
    EXPECT_EQ(RegisterWindowMessageA(nullptr), 0u);
}

TEST_F(WindowQueueTest, MessageBoxesGoToStandardErrorWithTheDefaultAnswer)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "Start-up failed", "Brannoch", MB_ICONWARNING), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Brannoch: Start-up failed\n");
    struct Case
    {
        UINT type;
        int answer;
    };
    // Without a MB_DEFBUTTON flag the first button is the answer. MB_DEFBUTTON3 on Yes, No, Cancel
    // picks the third, hence IDCANCEL.
    const Case cases[] = {{MB_OKCANCEL, IDOK},
                          {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
                          {MB_YESNO, IDYES},
                          {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                          {MB_RETRYCANCEL, IDRETRY}};
    for (const Case& c : cases) {
        // Only one capture of stderr may be active at a time, so each pass has to end its own
        // before the next begins.
        testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBoxA(nullptr, "q", "c", c.type), c.answer) << c.type;
        testing::internal::GetCapturedStderr();
    }
    // Static, so that the lambda can write to it without a capture.
    static std::string recorded;
    SetMessageBoxSink([](const char* text, const char* caption, UINT) {
        recorded = std::string(caption) + "|" + text;
        return IDNO;
    });
    // The sink's answer replaces the default, which would be IDYES. It receives "Error" for a null
    // caption and an empty string for a null text.
    EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_YESNO), IDNO);
    EXPECT_EQ(recorded, "Error|");
    SetMessageBoxSink(nullptr);
}

TEST_F(WindowQueueTest, ClipboardCarriesTextThroughGlobalMemory)
{
    HWND window = MakeWindow(0);
    EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr); // not open
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    ASSERT_TRUE(OpenClipboard(window));
    // The clipboard is held from the first call on, and even the same window cannot open it twice.
    EXPECT_FALSE(OpenClipboard(window));
    ASSERT_TRUE(EmptyClipboard());
    const char text[] = "10.0.0.1:2346";
    // The size includes the terminating zero, 13 + 1 = 14 bytes, which the string comparison after
    // reading back depends on.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof text);
    ASSERT_NE(memory, nullptr);
    std::memcpy(GlobalLock(memory), text, sizeof text);
    GlobalUnlock(memory);
    // Success returns the handle itself. From here on the memory belongs to the clipboard, so the
    // test does not free it.
    EXPECT_EQ(SetClipboardData(CF_TEXT, memory), memory);
    ASSERT_TRUE(CloseClipboard());

    ASSERT_TRUE(OpenClipboard(window));
    HANDLE data = GetClipboardData(CF_TEXT);
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(data)), text);
    EXPECT_EQ(GlobalSize(data), sizeof text);
    GlobalUnlock(data);
    CloseClipboard();

    // A freed handle is refused, not reused.
    HGLOBAL other = GlobalAlloc(GMEM_MOVEABLE, 4);
    // GlobalFree returns null on success and the handle itself on failure, so the second call is
    // the one that fails.
    EXPECT_EQ(GlobalFree(other), nullptr);
    EXPECT_EQ(GlobalFree(other), other);
    EXPECT_EQ(GlobalLock(other), nullptr);
}

} // namespace
