// Windows, the message queue, window procedures, message boxes, keyboard and
// mouse state, the cursor and the clipboard.
//
// Two backends stand behind these functions, chosen once at first use: SDL2
// when a display is present (DISPLAY or WAYLAND_DISPLAY set) and the
// environment variable BRANNOCH_HEADLESS is not set (or "0"), headless
// otherwise. When a display is named but cannot be opened, the headless
// backend serves everything except windows: CreateWindowExA fails with
// ERROR_NOT_READY and GetDisplayFailure says why. Headless windows have no pixels; they
// keep their rectangles, states and message queue, so tests post messages
// straight into the queue or feed input events through DeliverInputEvent.
//
// How the backends behave where Windows leaves a choice:
//   - Key and mouse input arrives as posted messages with the wParam and
//     lParam Windows gives: virtual-key codes (keypad keys keep their
//     VK_NUMPAD codes whatever NumLock says), held keys repeat as further
//     WM_KEYDOWN messages, mouse coordinates are two signed 16-bit halves of
//     lParam, wParam holds the MK_ flags. With CS_DBLCLKS in the class a second
//     press of a button within the double-click time becomes the button's
//     DBLCLK message in place of its DOWN message.
//   - WM_CHAR: typed text arrives as one WM_CHAR per Windows-1252 byte;
//     TranslateMessage adds the characters that keys give without text
//     (Backspace 8, Tab 9, Enter 13, Escape 27, Ctrl+A..Z 1..26).
//   - Window events (moved, resized, minimised, restored, focus) are sent
//     synchronously to the window procedure from inside PeekMessageA and
//     GetMessageA, as the system does with its sent messages; a request to
//     close the window is posted as WM_CLOSE, and so is the loss of the
//     window to another program (destroyed from outside, the X connection
//     gone), so that the program ends the usual way.
//   - The mouse wheel posts WM_MOUSEWHEEL and, once some code has registered
//     the window message "MSWHEEL_ROLLMSG", that message too (wParam the
//     signed delta, 120 a notch, lParam the screen position).
//   - SIGINT and SIGTERM post WM_CLOSE to the main window (the oldest
//     top-level window alive), or WM_QUIT when there is none, when a message
//     function next runs. A further signal arriving before the first was
//     picked up ends the process, and so does a signal not picked up within
//     3 seconds (a frame that never ends), by the signal's default action.
//   - WM_PAINT is generated once per invalidation, even when the procedure
//     does not validate the window, so a message drain always ends.
//   - Every function here belongs to the main thread, except PostMessageA,
//     PostThreadMessage-like posting with a null window and IsWindow, which
//     any thread may call.
#pragma once

#include <string>

#include "platform/win32/Messages.h"
#include "platform/win32/WinTypes.h"

// ---- classes and windows ---------------------------------------------------

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);
BOOL SetWindowTextA(HWND window, LPCSTR text);

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Frame sizes of this platform: caption 19, menu bar 19, fixed (dialog)
// frame 3, sizing frame 4, thin border 1 pixels.
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
int GetSystemMetrics(int index);

BOOL GetClientRect(HWND window, LPRECT rect);
BOOL GetWindowRect(HWND window, LPRECT rect);
BOOL ShowWindow(HWND window, int command);
BOOL UpdateWindow(HWND window);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

// ---- message queue ---------------------------------------------------------

// A null window takes messages of every window and those posted without a
// window; WM_QUIT is returned whatever the filter once the queue holds
// nothing else that matches.
BOOL PeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
// Waits for a message; 0 for WM_QUIT, -1 on a bad argument.
BOOL GetMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax);
// Waits until a message is queued (or a signal arrived).
BOOL WaitMessage();
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageA(const MSG* message);
// A null window posts a message that PeekMessageA returns with a null
// window and DispatchMessageA hands to nobody.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// The same number for the same name (letters compared without case);
// 0 for a null or empty name.
UINT RegisterWindowMessageA(LPCSTR name);
// Milliseconds as GetTickCount at the last message retrieved.
LONG GetMessageTime();

// ---- message boxes ---------------------------------------------------------

// SDL: a modal box; headless: "caption: text" on standard error and the
// box's default answer.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// ---- keyboard, mouse and cursor --------------------------------------------

// Bit 15 set while the key is down, bit 0 the toggle state (Caps Lock,
// NumLock, Scroll Lock). GetKeyState answers as of the last input message
// taken from the queue, GetAsyncKeyState as of now. VK_SHIFT, VK_CONTROL and
// VK_MENU are down while either of their left and right keys is; the mouse
// buttons answer as VK_LBUTTON, VK_RBUTTON and VK_MBUTTON.
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);

// Screen coordinates.
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);
BOOL ScreenToClient(HWND window, LPPOINT point);
BOOL ClientToScreen(HWND window, LPPOINT point);
BOOL ClipCursor(const RECT* rect);
// The display counter: the cursor shows while it is 0 or more.
int ShowCursor(BOOL show);
// A null cursor blanks the system cursor over the program's windows.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
// The program carries no icon resources: always null, and the system's
// default icon shows.
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags);
HMODULE GetModuleHandleA(LPCSTR moduleName);

HWND SetFocus(HWND window);
HWND GetFocus();
HWND GetActiveWindow();
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND window);
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();
UINT GetDoubleClickTime();

// ---- clipboard and global memory -------------------------------------------

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// The clipboard owns the memory handed to SetClipboardData and the handle
// GetClipboardData returns (valid until the clipboard is emptied or changed).
HANDLE GetClipboardData(UINT format);
HANDLE SetClipboardData(UINT format, HANDLE memory);
BOOL IsClipboardFormatAvailable(UINT format);

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
HGLOBAL GlobalFree(HGLOBAL memory);
SIZE_T GlobalSize(HGLOBAL memory);

// ---- the platform's own additions ------------------------------------------

// Which backend stands behind the windows (chosen at the first call of any
// function here).
bool IsHeadlessWindowing();

// Empty while windows can be made; otherwise why not, as
// 'cannot open the display ":99": x11 not available'.
std::string GetDisplayFailure();

// Empty when the environment names a display or asks for the headless
// backend (BRANNOCH_HEADLESS); otherwise the reason a program that wants to
// be seen cannot be: without a display it would run unseen. Reads only the
// environment; no backend is started.
std::string GetMissingDisplayText();

// The backend's native window (the SDL_Window of the SDL backend) for the
// renderer's presentation; null when headless or for a bad handle.
void* GetNativeWindow(HWND window);

// Tells the windowing layer that the display mode changed (the DirectDraw
// stand-in switching modes), so that GetSystemMetrics(SM_CXSCREEN, ...)
// report it. 0 by 0 returns to the desktop's own size.
void NotifyDisplayModeChanged(int width, int height);

// An input event in the backend's neutral form. The SDL backend turns its
// events into these; tests deliver them to the headless backend. Coordinates
// are client coordinates of the window.
struct PlatformInputEvent
{
    enum Kind
    {
        kKeyDown,         // virtualKey, repeat, extended, scanCode
        kKeyUp,           // virtualKey, extended, scanCode
        kText,            // character: one Windows-1252 byte
        kMouseMove,       // x, y
        kMouseButtonDown, // button (VK_LBUTTON, VK_RBUTTON, VK_MBUTTON), x, y, clicks
        kMouseButtonUp,   // button, x, y
        kMouseWheel,      // wheelDelta (120 a notch, positive away from the user), x, y
        kWindowMoved,     // x, y: new screen position of the client area
        kWindowResized,   // width, height: new client size
        kWindowMinimized,
        kWindowRestored,
        kWindowExposed,
        kFocusGained,
        kFocusLost,
        kCloseRequested,
    };
    Kind kind = kMouseMove;
    HWND window = nullptr;
    int virtualKey = 0;
    bool repeat = false;
    bool extended = false;
    int scanCode = 0;
    unsigned char character = 0;
    int button = 0;
    int clicks = 1;
    int wheelDelta = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Translates the event into window messages and input state, exactly as
// the backend's own events are translated.
void DeliverInputEvent(const PlatformInputEvent& event);

// Whether keyboard or mouse messages wait in the queue, not yet taken.
bool HasQueuedInput();

// Test scripting of the input state: the key is down (both the state of
// GetKeyState and of GetAsyncKeyState), the cursor is at the screen point.
// Neither posts a message.
void ScriptKeyState(int virtualKey, bool down);
void ScriptCursorPos(int x, int y);

// Receives every message box instead of the backend (tests record them);
// the box answers with the function's result. Null restores the backend.
using MessageBoxSink = int (*)(const char* text, const char* caption, UINT type);
void SetMessageBoxSink(MessageBoxSink sink);

// Destroys every window without messages, unregisters every class and
// empties the queue, the quit request, the input state, the focus and the
// clipboard: tests start from a clean layer. The backend stays.
void ResetWindowing();
