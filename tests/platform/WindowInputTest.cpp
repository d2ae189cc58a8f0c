// Keyboard and mouse input as window messages: codes, flags, packed
// coordinates, key state, double clicks, the wheel, typed characters, and
// the SDL key table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/QuietWindow.h"
#include "platform/sdl/KeyMap.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Window.h"

namespace {

using platformtest::kHeadless;

// Feeds made-up input events to the windowing layer and checks the messages and key states that
// come out. Key and Mouse fill in an event and deliver it; Take then empties the queue,
// translating as it goes, and the tests compare the result in order. Pressed keys and buttons stay
// down between deliveries, so tests release them and drain the queue before the next case. The
// last two tests need no window and check the scancode table and the text conversion directly.
class WindowInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(kHeadless);
        ResetWindowing();
        // Two classes that differ in CS_DBLCLKS, the style that decides whether a second press
        // becomes a double-click message.
        ASSERT_TRUE(platformtest::RegisterQuietClass("Clicks", CS_DBLCLKS));
        ASSERT_TRUE(platformtest::RegisterQuietClass("NoDouble"));
        // The position matters: the cursor test expects client coordinates shifted by 200 and 100.
        // A popup without a border has its client area start at the window's corner.
        mWindow = CreateWindowExA(0, "Clicks", "w", WS_POPUP | WS_VISIBLE, 200, 100, 640, 480, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_NE(mWindow, nullptr);
        // Anything left in the queue would upset the exact message counts in the tests.
        Take(); // the first paint
    }
    void TearDown() override { ResetWindowing(); }

    // Only delivers the event; the message waits until Take. Modifiers are passed by side, such as
    // VK_LSHIFT.
    void Key(int key, bool down, bool repeat = false)
    {
        PlatformInputEvent event;
        event.kind = down ? PlatformInputEvent::kKeyDown : PlatformInputEvent::kKeyUp;
        event.window = mWindow;
        event.virtualKey = key;
        event.repeat = repeat;
        DeliverInputEvent(event);
    }

    // Takes client coordinates, which may lie outside the window. The caller states the click
    // count, so no test depends on timing.
    void Mouse(PlatformInputEvent::Kind kind, int x, int y, int button = 0, int clicks = 1, HWND window = nullptr)
    {
        PlatformInputEvent event;
        event.kind = kind;
        event.window = window != nullptr ? window : mWindow;
        event.x = x;
        event.y = y;
        event.button = button;
        event.clicks = clicks;
        DeliverInputEvent(event);
    }

    // Takes the waiting messages, translating each as the main loop does.
    std::vector<MSG> Take()
    {
        std::vector<MSG> taken;
        MSG msg;
        // A null window accepts messages for any window of the thread. TranslateMessage may post a
        // WM_CHAR, which this same loop then picks up, so characters follow their key in the
        // result. Nothing is dispatched to a window procedure.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Stored before translating, so the key message comes ahead of its character.
            taken.push_back(msg);
            TranslateMessage(&msg);
        }
        return taken;
    }

    HWND mWindow = nullptr;
};

TEST_F(WindowInputTest, KeysBecomeKeyMessagesWithTheirFlags)
{
    Key(VK_NUMPAD8, true);
    Key(VK_NUMPAD8, true, true);
    Key(VK_NUMPAD8, false);
    const std::vector<MSG> taken = Take();
    // Exactly three: the numpad key brings no WM_CHAR.
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].message, WM_KEYDOWN);
    EXPECT_EQ(taken[0].wParam, static_cast<WPARAM>(VK_NUMPAD8));
    // The low 16 bits hold the repeat count.
    EXPECT_EQ(taken[0].lParam & 0xFFFF, 1);
    EXPECT_EQ(taken[0].lParam & kKeyPreviousStateBit, 0);
    // A held key repeats as further presses that were already down.
    EXPECT_EQ(taken[1].message, WM_KEYDOWN);
    EXPECT_NE(taken[1].lParam & kKeyPreviousStateBit, 0);
    EXPECT_EQ(taken[2].message, WM_KEYUP);
    EXPECT_NE(taken[2].lParam & kKeyTransitionBit, 0);
}

TEST_F(WindowInputTest, AltMakesSystemKeysUnlessControlIsDownToo)
{
    struct Case
    {
        std::vector<int> held;
        UINT expected;
    };
    // The third case is how AltGr arrives, right Alt together with Control; it must stay an
    // ordinary key so that it can type characters.
    const Case cases[] = {
        {{}, WM_KEYDOWN},
        {{VK_LMENU}, WM_SYSKEYDOWN},
        {{VK_RMENU, VK_LCONTROL}, WM_KEYDOWN},
        {{VK_LSHIFT}, WM_KEYDOWN},
    };
    for (const Case& c : cases) {
        for (int key : c.held)
            Key(key, true);
        // Drops the modifiers' own messages, leaving only those of M to count.
        Take();
        Key('M', true);
        const std::vector<MSG> taken = Take();
        // One message also means that no character was added, even with Control and Alt both held.
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].message, c.expected);
        EXPECT_EQ(taken[0].wParam, static_cast<WPARAM>('M'));
        // Releases everything, or the held keys would change the next case.
        Key('M', false);
        for (int key : c.held)
            Key(key, false);
        Take();
    }
}

TEST_F(WindowInputTest, ModifiersAnswerForBothSidesAndFollowTheQueue)
{
    Key(VK_RSHIFT, true);
    // The lambda runs its checks while the message is still waiting, then takes it. A negative
    // result means the key is down, as that is the top bit of the returned short.
    const std::vector<MSG> taken = [&] {
        // Before the message is taken, only the asynchronous state knows.
        EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
        EXPECT_GE(GetKeyState(VK_SHIFT), 0);
        return Take();
    }();
    ASSERT_EQ(taken.size(), 1u);
    // The message names the general key although the right one was pressed; the side can still be
    // read from the key state.
    EXPECT_EQ(taken[0].wParam, static_cast<WPARAM>(VK_SHIFT));
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetKeyState(VK_RSHIFT), 0);
    EXPECT_GE(GetKeyState(VK_LSHIFT), 0);
    Key(VK_RSHIFT, false);
    // The release too must be taken before GetKeyState shows it.
    Take();
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);

    // Caps Lock toggles on each press.
    Key(VK_CAPITAL, true);
    Key(VK_CAPITAL, false);
    // The low bit is the toggle. The press sets it and the release leaves it set; it is expected
    // here without a Take in between.
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);

    // Sets both kinds of state directly, with no event or message.
    ScriptKeyState(VK_CONTROL, true);
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0);
}

TEST_F(WindowInputTest, TranslateAddsTheCharactersOfKeysWithoutText)
{
    struct Case
    {
        int key;
        bool control;
        int character; // 0: none
    };
    // Control+C yields 3, the letter's code 67 minus 64. A plain 'A' yields nothing from its key,
    // since typed text comes as a separate event.
    const Case cases[] = {
        {VK_RETURN, false, 13}, {VK_BACK, false, 8},  {VK_ESCAPE, false, 27}, {VK_TAB, false, 9},
        {'C', true, 3},         {'A', false, 0},      {VK_LEFT, false, 0},
    };
    for (const Case& c : cases) {
        if (c.control)
            Key(VK_LCONTROL, true);
        Key(c.key, true);
        std::vector<MSG> taken = Take();
        std::vector<UINT> chars;
        // Searches the whole batch, because it also holds the key messages, including Control's.
        for (const MSG& msg : taken)
            if (msg.message == WM_CHAR)
                chars.push_back(static_cast<UINT>(msg.wParam));
        if (c.character == 0) {
            EXPECT_TRUE(chars.empty()) << c.key;
        } else {
            ASSERT_EQ(chars.size(), 1u) << c.key;
            EXPECT_EQ(chars[0], static_cast<UINT>(c.character));
        }
        Key(c.key, false);
        if (c.control)
            Key(VK_LCONTROL, false);
        Take();
    }
    // Typed text arrives as one character per byte.
    PlatformInputEvent text;
    text.kind = PlatformInputEvent::kText;
    text.window = mWindow;
    text.character = 0xE9;
    DeliverInputEvent(text);
    const std::vector<MSG> taken = Take();
    // The text event brings its character alone, with no key message.
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].message, WM_CHAR);
    EXPECT_EQ(taken[0].wParam, 0xE9u);
}

TEST_F(WindowInputTest, MouseMessagesCarryFlagsAndSignedPackedCoordinates)
{
    Key(VK_LSHIFT, true);
    Mouse(PlatformInputEvent::kMouseButtonDown, 10, 20, VK_LBUTTON);
    Mouse(PlatformInputEvent::kMouseMove, -5, 30);
    Mouse(PlatformInputEvent::kMouseButtonUp, -5, 30, VK_LBUTTON);
    std::vector<MSG> taken = Take();
    // The first message is the Shift press, so the mouse messages start at index 1.
    ASSERT_EQ(taken.size(), 4u);
    EXPECT_EQ(taken[1].message, WM_LBUTTONDOWN);
    // The flags describe the state after the event: a press includes its own button, while the
    // release further down no longer does.
    EXPECT_EQ(taken[1].wParam, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(GET_X_LPARAM(taken[1].lParam), 10);
    EXPECT_EQ(GET_Y_LPARAM(taken[1].lParam), 20);
    EXPECT_EQ(taken[2].message, WM_MOUSEMOVE);
    EXPECT_EQ(GET_X_LPARAM(taken[2].lParam), -5); // dragged beyond the left border
    // As 16 bits, -5 is 65536 - 5 = 0xFFFB. Read without sign extension it would be 65531, far to
    // the right.
    EXPECT_EQ(LOWORD(static_cast<uintptr_t>(taken[2].lParam)), 0xFFFBu);
    EXPECT_EQ(taken[3].message, WM_LBUTTONUP);
    EXPECT_EQ(taken[3].wParam, MK_SHIFT);

    // The cursor is known in screen coordinates.
    POINT point;
    ASSERT_TRUE(GetCursorPos(&point));
    // The window stands at (200, 100), so the last client position (-5, 30) is (195, 130) on the
    // screen.
    EXPECT_EQ(point.x, 195);
    EXPECT_EQ(point.y, 130);
    ScreenToClient(mWindow, &point);
    EXPECT_EQ(point.x, -5);
    ScriptCursorPos(300, 300);
    GetCursorPos(&point);
    EXPECT_EQ(point.x, 300);
}

TEST_F(WindowInputTest, MouseMovesMergeWhileWaiting)
{
    // Nothing is taken during the loop, so the moves collapse into one message that holds the
    // newest position, x = 49.
    for (int x = 0; x < 50; ++x)
        Mouse(PlatformInputEvent::kMouseMove, x, 7);
    const std::vector<MSG> taken = Take();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(taken[0].lParam), 49);
}

TEST_F(WindowInputTest, SecondClickIsADoubleClickOnlyWithTheClassStyle)
{
    Mouse(PlatformInputEvent::kMouseButtonDown, 1, 1, VK_LBUTTON, 1);
    Mouse(PlatformInputEvent::kMouseButtonUp, 1, 1, VK_LBUTTON, 1);
    Mouse(PlatformInputEvent::kMouseButtonDown, 1, 1, VK_LBUTTON, 2);
    Mouse(PlatformInputEvent::kMouseButtonUp, 1, 1, VK_LBUTTON, 2);
    // No first right click was sent: the event's click count decides, not the earlier messages.
    Mouse(PlatformInputEvent::kMouseButtonDown, 1, 1, VK_RBUTTON, 2);
    std::vector<UINT> messages;
    for (const MSG& msg : Take())
        messages.push_back(msg.message);
    // The double click replaces the second press, and its release still follows as usual.
    const std::vector<UINT> expected = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP,
                                        WM_RBUTTONDBLCLK};
    EXPECT_EQ(messages, expected);
    Mouse(PlatformInputEvent::kMouseButtonUp, 1, 1, VK_RBUTTON, 2);
    Take();

    HWND plain = CreateWindowExA(0, "NoDouble", "p", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Clears whatever creating the second window queued, so only the click is counted.
    Take();
    Mouse(PlatformInputEvent::kMouseButtonDown, 1, 1, VK_LBUTTON, 2, plain);
    const std::vector<MSG> taken = Take();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].message, WM_LBUTTONDOWN);
}

TEST_F(WindowInputTest, WheelPostsTheRegisteredMessageToo)
{
    PlatformInputEvent wheel;
    wheel.kind = PlatformInputEvent::kMouseWheel;
    wheel.window = mWindow;
    // Two notches of 120; the negative sign means rolled towards the user.
    wheel.wheelDelta = -240;
    DeliverInputEvent(wheel);
    std::vector<MSG> taken = Take();
    // Registered names last for the process: a test that ran before in it
    // may have registered the wheel message already, and then it comes too.
    ASSERT_TRUE(taken.size() == 1u || taken.size() == 2u);
    EXPECT_EQ(taken[0].message, WM_MOUSEWHEEL);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(taken[0].wParam), -240);
    const bool registeredBefore = taken.size() == 2u;

    // Registering a name again returns the same number, so this works whether or not it was known
    // before.
    const UINT rolled = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
    if (registeredBefore) {
        EXPECT_EQ(taken[1].message, rolled);
    }
    // With the name now registered, the second message has to come.
    DeliverInputEvent(wheel);
    taken = Take();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[1].message, rolled);
    // Here the whole wParam is the delta, not just its high word. It is unsigned, so the cast
    // restores the sign: -240 / 120 = -2.
    EXPECT_EQ(static_cast<int32_t>(taken[1].wParam) / WHEEL_DELTA, -2);
}

TEST_F(WindowInputTest, FocusLossDeactivatesTheProgram)
{
    // Static because the window procedure is a plain function pointer, and a lambda that captures
    // cannot become one. It outlives the test, so it is cleared for repeated runs.
    static std::vector<WPARAM> activations;
    activations.clear();
    WNDCLASSEXA watcher{};
    watcher.cbSize = sizeof watcher;
    watcher.lpszClassName = "Watcher";
    watcher.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_ACTIVATEAPP)
            activations.push_back(wParam);
        return DefWindowProcA(window, message, wParam, lParam);
    };
    // Starts over without the fixture's window, so that the new window's creation is what
    // activates the program.
    ResetWindowing();
    ASSERT_NE(RegisterClassExA(&watcher), 0);
    HWND window = CreateWindowExA(0, "Watcher", "w", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64, nullptr, nullptr, nullptr,
                                  nullptr);
    PlatformInputEvent focus;
    focus.window = window;
    focus.kind = PlatformInputEvent::kFocusLost;
    DeliverInputEvent(focus);
    DeliverInputEvent(focus); // already inactive
    focus.kind = PlatformInputEvent::kFocusGained;
    DeliverInputEvent(focus);
    // The first TRUE comes from creating the visible window. The second loss adds no entry, and
    // the gain adds the last TRUE. No messages are taken, so the procedure is called directly.
    const std::vector<WPARAM> expected = {TRUE, FALSE, TRUE};
    EXPECT_EQ(activations, expected);
    EXPECT_EQ(GetFocus(), window);
}

TEST(KeyMapTest, ScancodesMapToWindowsKeys)
{
    struct Case
    {
        int scancode;
        int virtualKey;
        bool extended;
    };
    // USB usage numbers of the keys.
    const Case cases[] = {
        {4, 'A', false},          {29, 'Z', false},        {39, '0', false},        {30, '1', false},
        {53, VK_OEM_3, false},    {89, VK_NUMPAD1, false}, {96, VK_NUMPAD8, false}, {98, VK_NUMPAD0, false},
        {99, VK_DECIMAL, false},  {88, VK_RETURN, true},   {40, VK_RETURN, false},  {82, VK_UP, true},
        {228, VK_RCONTROL, true}, {226, VK_LMENU, false},  {70, VK_SNAPSHOT, true}, {72, VK_PAUSE, false},
        {69, VK_F12, false},      {0, 0, false},           {300, 0, false},
    };
    for (const Case& c : cases) {
        const KeyMapping mapping = KeyMappingForScancode(c.scancode);
        EXPECT_EQ(mapping.virtualKey, c.virtualKey) << c.scancode;
        EXPECT_EQ(mapping.extended, c.extended) << c.scancode;
    }
}

TEST(CodePageTest, TextCrossesBetweenWindows1252AndUtf8)
{
    EXPECT_EQ(Utf8FromCp1252("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(Cp1252FromUtf8("caf\xC3\xA9 \xE2\x82\xAC", '?'), "caf\xE9 \x80");
    // No byte for it, malformed, overlong: replaced or dropped.
    EXPECT_EQ(Cp1252FromUtf8("a\xE4\xB8\xAD" "b", '?'), "a?b");
    // A replacement of 0 drops the character. The literal is split because a 'b' straight after
    // \xAD would be read as another hex digit.
    EXPECT_EQ(Cp1252FromUtf8("a\xE4\xB8\xAD" "b", 0), "ab");
    // Bad bytes are replaced one by one: the overlong pair gives two marks, as does the cut-off
    // sequence below, while a valid character with no equivalent gives one.
    EXPECT_EQ(Cp1252FromUtf8("\xC0\x80x\xFF", '?'), "??x?");
    EXPECT_EQ(Cp1252FromUtf8("\xE2\x82", '?'), "??");
    // All 256 values must survive the round trip, including zero and those that Windows-1252
    // leaves undefined.
    for (int byte = 0; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        EXPECT_EQ(Cp1252FromUtf8(Utf8FromCp1252(one), '?'), one) << byte;
    }
}

} // namespace
