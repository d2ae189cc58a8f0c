/*
 * Runs the program's windows on SDL: it makes and changes a native window for an HWND, and turns
 * SDL events into PlatformInputEvent records passed to DeliverInputEvent. Two maps join the sides,
 * HWND to SDL window for outgoing calls and SDL window id to HWND for incoming events, and
 * creating or destroying a window must update both. Start has to succeed first; then PumpEvents
 * drains SDL's queue through Translate, while WaitForEvents waits and leaves the queue to
 * PumpEvents. After the X connection is lost, lookups give null and the other calls fall back to a
 * default, a failure or nothing.
 */
#include "platform/sdl/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/sdl/KeyMap.h"
#include "platform/sdl/X11Watch.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/DebugOutput.h"

namespace {

// Asks SDL by its own window id instead of using the maps. The result can be null, which
// IsResizable and the picture helpers accept.
SDL_Window* WindowSdl(Uint32 id)
{
    return IsX11ConnectionLost() ? nullptr : SDL_GetWindowFromID(id);
}

// A null window counts as resizable, so its size event would be reported as an ordinary resize.
bool IsResizable(SDL_Window* native)
{
    return native == nullptr || (SDL_GetWindowFlags(native) & SDL_WINDOW_RESIZABLE) != 0;
}

// The picture's size when the window shows it scaled: Present.cpp gives the
// renderer the client area's size as its logical size, and SDL then reports
// mouse motion and buttons in the picture's pixels. False when the window
// shows the picture at its own size.
bool PictureScaled(SDL_Window* native, SDL_Renderer*& renderer, int& width, int& height)
{
    // There is no renderer until a frame has been presented; positions then stay as they are.
    renderer = native != nullptr ? SDL_GetRenderer(native) : nullptr;
    if (renderer == nullptr)
        return false;
    SDL_RenderGetLogicalSize(renderer, &width, &height);
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(native, &windowWidth, &windowHeight);
    // A logical size of 0 x 0 means that none was set. A 640x480 picture in a 1920x1080 window
    // counts as scaled, in a 640x480 window it does not. A true result also promises callers a
    // width and height above 0, which their clamps need.
    return width > 0 && height > 0 && (width != windowWidth || height != windowHeight);
}

// A pointer over the bars beside a scaled picture of another shape is held
// at the picture's edge, where edge scrolling still sees it.
void HoldInsidePicture(SDL_Window* native, int& x, int& y)
{
    SDL_Renderer* renderer = nullptr;
    int width = 0;
    int height = 0;
    if (!PictureScaled(native, renderer, width, height))
        return;
    // With a picture 640 wide, x = -80 becomes 0 and x = 700 becomes 639.
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
}

// Window pixels to picture pixels, for positions SDL does not convert.
void WindowToPicture(SDL_Window* native, int& x, int& y)
{
    SDL_Renderer* renderer = nullptr;
    int width = 0;
    int height = 0;
    if (!PictureScaled(native, renderer, width, height))
        return;
    float px = 0.0f;
    float py = 0.0f;
    // Example: a 640x480 picture in a 1920x1080 window is scaled by 2.25 to 1440x1080, leaving
    // bars 240 wide at the sides. Window x = 960 becomes (960 - 240) / 2.25 = 320. A point on a
    // bar lands outside the picture and is then clamped to its edge.
    SDL_RenderWindowToLogical(renderer, x, y, &px, &py);
    x = std::clamp(static_cast<int>(px), 0, width - 1);
    y = std::clamp(static_cast<int>(py), 0, height - 1);
}

// The reverse of WindowToPicture, without a clamp: with the same sizes, picture point (320, 240)
// becomes window point (960, 540).
void PictureToWindow(SDL_Window* native, int& x, int& y)
{
    SDL_Renderer* renderer = nullptr;
    int width = 0;
    int height = 0;
    if (!PictureScaled(native, renderer, width, height))
        return;
    int wx = 0;
    int wy = 0;
    SDL_RenderLogicalToWindow(renderer, static_cast<float>(x), static_cast<float>(y), &wx, &wy);
    x = wx;
    y = wy;
}

} // namespace

// The hints come before SDL_InitSubSystem because SDL reads them while it starts video. On failure
// the reason goes to *failure, which must not be null.
bool SdlBackend::Start(std::string* failure)
{
    // The windowing layer handles SIGINT and SIGTERM itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Keeps SDL from minimising a full-screen window when the focus goes elsewhere.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Only drivers that show a window: SDL would otherwise settle for its
    // offscreen driver when the display cannot be opened. SDL_VIDEODRIVER
    // still chooses any driver.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // An empty variable counts as unset. SDL tries the listed drivers in order, x11 before
    // wayland.
    if (asked == nullptr || asked[0] == '\0')
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *failure = SDL_GetError();
        return false;
    }
    // Set once video is up, so that the destructor gives back the subsystem only if Start obtained
    // it.
    mStarted = true;
    StartX11Watch();
    // Text input stays on from here, so typing gives SDL_TEXTINPUT events beside the key events;
    // Translate reports the two separately.
    SDL_StartTextInput();
    return true;
}

SdlBackend::~SdlBackend()
{
    // Once the X connection is gone every SDL video call would read from
    // it; Xlib then aborts or crashes. Only the bookkeeping is dropped.
    if (IsX11ConnectionLost()) {
        mWindows.clear();
        return;
    }
    // The windows go before the video subsystem that they belong to.
    for (auto& entry : mWindows)
        SDL_DestroyWindow(entry.second);
    mWindows.clear();
    if (mStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Gives null both for an unknown window and after the connection is lost, so one null test in the
// callers covers both cases.
SDL_Window* SdlBackend::Lookup(HWND window) const
{
    if (IsX11ConnectionLost())
        return nullptr;
    auto it = mWindows.find(window);
    return it == mWindows.end() ? nullptr : it->second;
}

// Makes no SDL call, so it still answers after the connection is lost. An id already removed from
// the map gives null; Translate drops window events in that case but passes key, text and mouse
// events on with a null window.
HWND SdlBackend::WindowForId(unsigned id) const
{
    auto it = mWindowIds.find(id);
    return it == mWindowIds.end() ? nullptr : it->second;
}

bool SdlBackend::CreateNativeWindow(HWND window, const std::string& title, const RECT& client, DWORD style,
                                    DWORD /*exStyle*/)
{
    if (IsX11ConnectionLost())
        return false;
    // The window starts hidden and appears when SetNativeVisible asks for it.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (style & WS_THICKFRAME)
        flags |= SDL_WINDOW_RESIZABLE;
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so the test compares against the
    // whole value: a style with WS_BORDER alone still gets a borderless window.
    if ((style & WS_CAPTION) != WS_CAPTION)
        flags |= SDL_WINDOW_BORDERLESS;
    // The right and bottom edges are exclusive: left 100 and right 740 give 640. An empty or
    // inverted rectangle is raised to one pixel.
    const int width = std::max(1, static_cast<int>(client.right - client.left));
    const int height = std::max(1, static_cast<int>(client.bottom - client.top));
    const std::string utf8Title = Utf8FromCp1252(title);
    SDL_Window* native = nullptr;
    // A connection lost while SDL makes the window (the window killed the
    // moment it got its name) fails the creation.
    if (!RunX11Guarded([&] { native = SDL_CreateWindow(utf8Title.c_str(), client.left, client.top, width, height,
                                                       flags); })) {
        OutputDebugStringA("Windowing: SDL_CreateWindow failed: the connection to the X server was lost\n");
        return false;
    }
    if (native == nullptr) {
        OutputDebugStringA((std::string("Windowing: SDL_CreateWindow failed: ") + SDL_GetError() + "\n").c_str());
        return false;
    }
    // The maps are filled only after SDL has made the window, so a failed creation leaves no entry
    // behind.
    mWindows[window] = native;
    mWindowIds[SDL_GetWindowID(native)] = window;
    WatchX11Window(native, window);
    return true;
}

void SdlBackend::DestroyNativeWindow(HWND window)
{
    ForgetX11Window(window);
    SDL_Window* native = Lookup(window);
    // An HWND that never had a native window also comes here, and the erasures then find nothing.
    // The id map is searched by its value because there is no SDL window to ask for the id.
    if (native == nullptr) {
        // The connection is gone: only the bookkeeping is left.
        std::erase_if(mWindowIds, [window](const auto& entry) { return entry.second == window; });
        mWindows.erase(window);
        return;
    }
    // The id has to be read while the window still exists. With both entries gone before
    // SDL_DestroyWindow, window events still queued for it find no HWND and are dropped.
    mWindowIds.erase(SDL_GetWindowID(native));
    mWindows.erase(window);
    SDL_DestroyWindow(native);
}

// The pointer is an SDL_Window that stays owned by this class; it is dead after
// DestroyNativeWindow.
void* SdlBackend::NativeWindow(HWND window)
{
    return Lookup(window);
}

void SdlBackend::SetNativeTitle(HWND window, const std::string& title)
{
    if (SDL_Window* native = Lookup(window))
        SDL_SetWindowTitle(native, Utf8FromCp1252(title).c_str());
}

// SDL's window position and size leave out the frame, so the client rectangle is used without
// adjustment. The size is held to at least 1 x 1, as at creation.
void SdlBackend::SetNativeClientRect(HWND window, const RECT& client)
{
    SDL_Window* native = Lookup(window);
    if (native == nullptr)
        return;
    SDL_SetWindowPosition(native, client.left, client.top);
    SDL_SetWindowSize(native, std::max(1, static_cast<int>(client.right - client.left)),
                      std::max(1, static_cast<int>(client.bottom - client.top)));
}

void SdlBackend::SetNativeVisible(HWND window, bool visible)
{
    if (SDL_Window* native = Lookup(window)) {
        if (visible)
            SDL_ShowWindow(native);
        else
            SDL_HideWindow(native);
    }
}

// SDL_RestoreWindow also brings a maximised window back to its normal size.
void SdlBackend::SetNativeMinimized(HWND window, bool minimized)
{
    if (SDL_Window* native = Lookup(window)) {
        if (minimized)
            SDL_MinimizeWindow(native);
        else
            SDL_RestoreWindow(native);
    }
}

void SdlBackend::RaiseNative(HWND window)
{
    if (SDL_Window* native = Lookup(window))
        SDL_RaiseWindow(native);
}

void SdlBackend::PumpEvents()
{
    SDL_Event event;
    bool more = true;
    // The connection is tested again on each turn, since it may be lost while the previous event
    // is being handled.
    while (more && !IsX11ConnectionLost()) {
        // A connection lost while SDL reads ends the reading here.
        if (!RunX11Guarded([&] { more = SDL_PollEvent(&event) == 1; }))
            break;
        if (more)
            Translate(event);
    }
    // A window lost to the X server is closed as if its user closed it.
    for (HWND lost : TakeLostX11Windows()) {
        PlatformInputEvent input;
        input.kind = PlatformInputEvent::kCloseRequested;
        input.window = lost;
        DeliverInputEvent(input);
    }
}

// May return before the time is up, and also without any event for the caller; it takes nothing
// out of SDL's queue for itself.
void SdlBackend::WaitForEvents(int milliseconds)
{
    if (IsX11ConnectionLost()) {
        // With no connection left to wait on, sleeping keeps a caller's loop from spinning. A
        // negative time counts as 0, because the cast to unsigned would otherwise make it a very
        // long sleep.
        SDL_Delay(static_cast<Uint32>(std::max(milliseconds, 0)));
        return;
    }
    // On X the events already sent are read first (XPending, then the
    // events), then the wait is a poll of the connection: SDL's own wait
    // would read the next event with XNextEvent, which crashes when the
    // server goes away just then.
    if (!RunX11Guarded([] { SDL_PumpEvents(); }) || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
        return;
    // SDL's own wait is used when WaitForX11Input returns false. The null event pointer leaves an
    // arriving event in the queue for PumpEvents.
    if (!WaitForX11Input(milliseconds))
        SDL_WaitEventTimeout(nullptr, milliseconds);
}

// Fills in one record per event and delivers it; events that have no counterpart return before
// delivery. The fields set depend on the kind, and the others keep their defaults.
void SdlBackend::Translate(const SDL_Event& event)
{
    PlatformInputEvent input;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const KeyMapping key = KeyMappingForScancode(static_cast<int>(event.key.keysym.scancode));
        if (key.virtualKey == 0)
            return;
        input.kind = event.type == SDL_KEYDOWN ? PlatformInputEvent::kKeyDown : PlatformInputEvent::kKeyUp;
        input.window = WindowForId(event.key.windowID);
        input.virtualKey = key.virtualKey;
        input.scanCode = key.scanCode;
        input.extended = key.extended;
        // Held keys arrive as further key-down events, told apart from the first press by this
        // flag.
        input.repeat = event.key.repeat != 0;
        DeliverInputEvent(input);
        return;
    }
    case SDL_TEXTINPUT: {
        input.kind = PlatformInputEvent::kText;
        input.window = WindowForId(event.text.windowID);
        // One SDL event can hold several characters; each is delivered separately, reusing the
        // same record.
        for (char c : Cp1252FromUtf8(event.text.text, 0)) {
            // Where char is signed, 0xE9 (é) would be -23, and without this cast the test below
            // would drop it as a control character.
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7F)
                continue; // control characters come from TranslateMessage
            input.character = byte;
            DeliverInputEvent(input);
        }
        return;
    }
    case SDL_MOUSEMOTION:
        input.kind = PlatformInputEvent::kMouseMove;
        input.window = WindowForId(event.motion.windowID);
        input.x = event.motion.x;
        input.y = event.motion.y;
        // Motion is already in picture pixels here, so it needs the clamp but no conversion.
        HoldInsidePicture(WindowSdl(event.motion.windowID), input.x, input.y);
        DeliverInputEvent(input);
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        switch (event.button.button) {
        case SDL_BUTTON_LEFT: input.button = VK_LBUTTON; break;
        case SDL_BUTTON_RIGHT: input.button = VK_RBUTTON; break;
        case SDL_BUTTON_MIDDLE: input.button = VK_MBUTTON; break;
        // Other buttons, such as the side buttons, are not reported.
        default: return;
        }
        input.kind = event.type == SDL_MOUSEBUTTONDOWN ? PlatformInputEvent::kMouseButtonDown
                                                        : PlatformInputEvent::kMouseButtonUp;
        input.window = WindowForId(event.button.windowID);
        input.x = event.button.x;
        input.y = event.button.y;
        HoldInsidePicture(WindowSdl(event.button.windowID), input.x, input.y);
        // SDL's count of clicks in quick succession: 2 for a double click.
        input.clicks = event.button.clicks;
        DeliverInputEvent(input);
        return;
    case SDL_MOUSEWHEEL: {
        int notches = event.wheel.y;
        // With the flipped direction SDL reports the opposite sign, and this turns it back.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            notches = -notches;
        // A purely horizontal scroll has y = 0 and is dropped.
        if (notches == 0)
            return;
        input.kind = PlatformInputEvent::kMouseWheel;
        input.window = WindowForId(event.wheel.windowID);
        // The position comes from SDL's current mouse state, not from the event. It is in window
        // pixels, so unlike motion and buttons it goes through WindowToPicture.
        SDL_GetMouseState(&input.x, &input.y);
        WindowToPicture(WindowSdl(event.wheel.windowID), input.x, input.y);
        // WHEEL_DELTA is 120 per notch, so two notches towards the user give -240.
        input.wheelDelta = notches * WHEEL_DELTA;
        DeliverInputEvent(input);
        return;
    }
    case SDL_WINDOWEVENT:
        input.window = WindowForId(event.window.windowID);
        // Window events need a known window; late ones for a destroyed window stop here.
        if (input.window == nullptr)
            return;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_MOVED:
            input.kind = PlatformInputEvent::kWindowMoved;
            input.x = event.window.data1;
            input.y = event.window.data2;
            break;
        // SDL sends this for size changes made by the program as well as by the user.
        // SDL_WINDOWEVENT_RESIZED, which accompanies the latter, falls to the default case, so one
        // change is not reported twice.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // A window made without a sizing frame keeps its client size when
            // the window manager resizes it anyway: the picture is scaled to
            // the window (see PictureScaled) and only needs painting again.
            if (!IsResizable(WindowSdl(event.window.windowID))) {
                input.kind = PlatformInputEvent::kWindowExposed;
                break;
            }
            input.kind = PlatformInputEvent::kWindowResized;
            input.width = event.window.data1;
            input.height = event.window.data2;
            break;
        case SDL_WINDOWEVENT_MINIMIZED: input.kind = PlatformInputEvent::kWindowMinimized; break;
        // Maximising is reported as a restore; the new size comes with its own size event.
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: input.kind = PlatformInputEvent::kWindowRestored; break;
        case SDL_WINDOWEVENT_EXPOSED: input.kind = PlatformInputEvent::kWindowExposed; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: input.kind = PlatformInputEvent::kFocusGained; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: input.kind = PlatformInputEvent::kFocusLost; break;
        case SDL_WINDOWEVENT_CLOSE: input.kind = PlatformInputEvent::kCloseRequested; break;
        default: return;
        }
        DeliverInputEvent(input);
        return;
    // Raw window system messages go to the X11 watch and are not delivered as input.
    case SDL_SYSWMEVENT:
        NoteX11Event(event.syswm.msg);
        return;
    default:
        // SDL_QUIT follows the close request of the last window, which has
        // already become WM_CLOSE.
        return;
    }
}

// Gives a usable size even when SDL cannot: 640x480 after a lost connection or a failed query.
// Otherwise it is the desktop mode of display 0.
void SdlBackend::GetScreenSize(int* width, int* height)
{
    SDL_DisplayMode mode;
    if (!IsX11ConnectionLost() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        *width = mode.w;
        *height = mode.h;
    } else {
        *width = 640;
        *height = 480;
    }
}

int SdlBackend::ShowMessageBox(const char* text, const char* caption, UINT type)
{
    struct Button
    {
        int id;
        const char* label;
    };
    std::vector<Button> buttons;
    // The mask takes the button set out of the type; a set with no case of its own gets a single
    // OK button.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}; break;
    case MB_ABORTRETRYIGNORE: buttons = {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}}; break;
    case MB_YESNOCANCEL: buttons = {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}}; break;
    case MB_YESNO: buttons = {{IDYES, "Yes"}, {IDNO, "No"}}; break;
    case MB_RETRYCANCEL: buttons = {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}}; break;
    default: buttons = {{IDOK, "OK"}}; break;
    }
    const int defaultAnswer = DefaultMessageBoxAnswer(type);
    std::vector<SDL_MessageBoxButtonData> data;
    for (const Button& button : buttons) {
        SDL_MessageBoxButtonData entry{};
        // The Windows id doubles as SDL's button id, so the answer can be returned without
        // translating it back.
        entry.buttonid = button.id;
        entry.text = button.label;
        if (button.id == defaultAnswer)
            entry.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        // Escape presses Cancel, or the button of a box that has just one. A Yes/No or
        // Abort/Retry/Ignore box therefore has no Escape button.
        if (button.id == IDCANCEL || (buttons.size() == 1))
            entry.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(entry);
    }
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    const UINT icon = type & MB_ICONMASK;
    if (icon == MB_ICONERROR)
        flags = SDL_MESSAGEBOX_ERROR;
    else if (icon == MB_ICONWARNING)
        flags = SDL_MESSAGEBOX_WARNING;
    // The box keeps bare pointers, so these strings and the button vector must live, unchanged,
    // until SDL_ShowMessageBox returns.
    const std::string title = Utf8FromCp1252(caption);
    const std::string message = Utf8FromCp1252(text);
    SDL_MessageBoxData box{};
    box.flags = flags;
    box.title = title.c_str();
    box.message = message.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int answer = defaultAnswer;
    // If no box can be shown, the text goes to standard error and the default answer is returned,
    // so the caller is not left waiting.
    if (IsX11ConnectionLost() || SDL_ShowMessageBox(&box, &answer) != 0) {
        WriteMessageBoxToStandardError(text, caption);
        return defaultAnswer;
    }
    // Closing the box without a button answers as Escape would.
    return answer < 0 ? defaultAnswer : answer;
}

// Uses the client position when the window has a native one, converted because SDL warps in window
// pixels while the caller counts picture pixels. Otherwise the pointer moves to the screen
// position.
void SdlBackend::WarpCursor(HWND window, int clientX, int clientY, int screenX, int screenY)
{
    if (SDL_Window* native = Lookup(window)) {
        PictureToWindow(native, clientX, clientY);
        SDL_WarpMouseInWindow(native, clientX, clientY);
    }
    else if (!IsX11ConnectionLost())
        SDL_WarpMouseGlobal(screenX, screenY);
}

void SdlBackend::SetCursorVisible(bool visible)
{
    if (IsX11ConnectionLost())
        return;
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlBackend::SetMouseCapture(bool capture)
{
    if (IsX11ConnectionLost())
        return;
    // While captured, the mouse is still reported when it leaves the window, so a drag can be
    // followed to its end.
    SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

bool SdlBackend::SetClipboardText(const std::string& text)
{
    if (IsX11ConnectionLost())
        return false;
    return SDL_SetClipboardText(Utf8FromCp1252(text).c_str()) == 0;
}

// On failure *text is left as it was.
bool SdlBackend::GetClipboardText(std::string* text)
{
    if (IsX11ConnectionLost())
        return false;
    char* utf8 = SDL_GetClipboardText();
    if (utf8 == nullptr)
        return false;
    *text = Cp1252FromUtf8(utf8, '?');
    // SDL allocated this string, so it goes back through SDL_free, after the conversion has read
    // it.
    SDL_free(utf8);
    return true;
}

// When Start fails the half-made backend is destroyed on return, and the caller gets null with the
// reason in *failure.
std::unique_ptr<WindowBackend> CreateSdlBackend(std::string* failure)
{
    auto backend = std::make_unique<SdlBackend>();
    if (!backend->Start(failure))
        return nullptr;
    return backend;
}
