// Window messages, their parameters and the records that travel with them:
// the numbers and layouts the game's window procedures are written against.
// Every window-message constant of the program lives here, once.
#pragma once

#include "platform/win32/WinTypes.h"

// ---- window messages -------------------------------------------------------

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
// WM_QUIT ends a message loop: on Win32 it comes out of the queue with the exit code in wParam and
// is not dispatched to a window procedure.
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_NCCALCSIZE = 0x0083;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_NCACTIVATE = 0x0086;

// WM_KEYFIRST and WM_KEYLAST are inclusive bounds for a range test or a queue filter, not messages
// of their own. WM_KEYFIRST equals WM_KEYDOWN, so one switch cannot have a case for both.
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_DEADCHAR = 0x0103;
// The WM_SYS forms are the plain ones plus 4 (0x0100 becomes 0x0104, 0x0103 becomes 0x0107).
// Windows sends them for keys pressed with Alt held.
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_SYSDEADCHAR = 0x0107;
inline constexpr UINT WM_KEYLAST = 0x0108;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;

// Inclusive lower bound of the mouse range, sharing its value with WM_MOUSEMOVE. The buttons
// follow in threes (down, up, double click): left from 0x0201, right from 0x0204, middle from
// 0x0207.
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
// Unlike the other messages in this range, the wheel message carries screen coordinates in lParam,
// so they need converting before they are compared with client positions.
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
// The upper bound is the wheel message itself. A mouse message added above 0x020A falls outside
// range tests unless this bound moves with it.
inline constexpr UINT WM_MOUSELAST = 0x020A;
inline constexpr UINT WM_MOVING = 0x0216;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
// Start of the numbers a window class may use for itself, written as WM_USER + n. The system
// messages above, and MM_MCINOTIFY at 0x03B9, lie below it.
inline constexpr UINT WM_USER = 0x0400;

// CD-audio notification of the multimedia layer: wParam is one of the
// MCI_NOTIFY_ codes, lParam the device id.
inline constexpr UINT MM_MCINOTIFY = 0x03B9;
inline constexpr WPARAM MCI_NOTIFY_SUCCESSFUL = 0x0001;
inline constexpr WPARAM MCI_NOTIFY_SUPERSEDED = 0x0002;
inline constexpr WPARAM MCI_NOTIFY_ABORTED = 0x0004;
inline constexpr WPARAM MCI_NOTIFY_FAILURE = 0x0008;

// Numbers handed out by RegisterWindowMessageA.
inline constexpr UINT kFirstRegisteredMessage = 0xC000;
// Inclusive, so the range holds 0x4000 numbers. It stays clear of private messages as long as n in
// WM_USER + n is below 0xBC00.
inline constexpr UINT kLastRegisteredMessage = 0xFFFF;

// ---- message parameters ----------------------------------------------------

// WM_ACTIVATE, low word of wParam.
inline constexpr WORD WA_INACTIVE = 0;
// Both active codes are nonzero, so "became active" is a low word other than WA_INACTIVE. The high
// word holds the minimized state on Win32, so comparing the whole wParam can give the wrong
// answer.
inline constexpr WORD WA_ACTIVE = 1;
inline constexpr WORD WA_CLICKACTIVE = 2;

// WM_SIZE, wParam.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_SYSCOMMAND, wParam (low four bits are the system's own).
inline constexpr WPARAM SC_SIZE = 0xF000;
// Mask wParam with 0xFFF0 before comparing it with these codes: 0xF012 & 0xFFF0 gives 0xF010,
// which is SC_MOVE, while the unmasked value matches none of them.
inline constexpr WPARAM SC_MOVE = 0xF010;
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_MAXIMIZE = 0xF030;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_KEYMENU = 0xF100;
inline constexpr WPARAM SC_RESTORE = 0xF120;

// Mouse messages, wParam: buttons and modifier keys down at the time.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
// These are bits that combine: left button with Shift is 0x0005. In WM_MOUSEWHEEL they fill only
// the low word of wParam, since the high word is the wheel distance.
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;

// One notch of the mouse wheel.
inline constexpr int WHEEL_DELTA = 120;

// Key messages, lParam bits above the 16-bit repeat count and the 8-bit
// scan code (bits 16 to 23).
inline constexpr LPARAM kKeyExtendedBit = LPARAM(1) << 24;
inline constexpr LPARAM kKeyAltContextBit = LPARAM(1) << 29;
// Set when the key was already down before the message, so a WM_KEYDOWN with this bit is an
// auto-repeat and one without it is a fresh press.
inline constexpr LPARAM kKeyPreviousStateBit = LPARAM(1) << 30;
// Set on release and clear on press. LPARAM(1) makes the shift happen at the width of LPARAM;
// where that is 64 bits the result is the positive value 0x80000000.
inline constexpr LPARAM kKeyTransitionBit = LPARAM(1) << 31;

// Packs and unpacks the coordinates of mouse messages: two signed 16-bit
// halves, x in the low one.
constexpr LPARAM MAKELPARAM(int lo, int hi)
{
    // The masks keep a negative coordinate from spilling into the other half: lo = -5 and hi = 10
    // become 0xFFFB and 0x000A, packed as 0x000AFFFB. Values outside -32768 to 32767 wrap, so
    // 40000 is read back as -25536.
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(lo & 0xFFFF), static_cast<WORD>(hi & 0xFFFF)));
}
// Same packing for wParam. A wheel message with Shift held and one notch backwards is
// MAKEWPARAM(MK_SHIFT, -120): low word 0x0004, high word 0xFF88.
constexpr WPARAM MAKEWPARAM(int lo, int hi)
{
    return static_cast<WPARAM>(MAKELONG(static_cast<WORD>(lo & 0xFFFF), static_cast<WORD>(hi & 0xFFFF)));
}
// The cast to SHORT restores the sign: 0x000AFFFB has the low word 0xFFFB, which reads as -5 here
// but as 65531 with LOWORD alone. Negative positions are normal while the mouse is captured or on
// a monitor left of the primary one.
constexpr int GET_X_LPARAM(LPARAM lp) { return static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lp))); }
constexpr int GET_Y_LPARAM(LPARAM lp) { return static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(lp))); }
// Signed distance, positive when the wheel turns away from the user: a high word of 0xFF10 gives
// -240, two notches of WHEEL_DELTA. Fine-grained wheels may report less than one notch, so callers
// should add up distances before dividing.
constexpr int GET_WHEEL_DELTA_WPARAM(WPARAM wp) { return static_cast<SHORT>(HIWORD(wp)); }

// ---- virtual-key codes -----------------------------------------------------
// Letters and digits are their upper-case ASCII codes ('A' 0x41, '0' 0x30).

inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_CANCEL = 0x03;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_CLEAR = 0x0C;
// The Enter key of the numeric keypad has this code too; kKeyExtendedBit in lParam tells the two
// apart.
inline constexpr int VK_RETURN = 0x0D;
// VK_SHIFT, VK_CONTROL and VK_MENU (the Alt key) name either side of the keyboard. Win32 key
// messages carry these codes, while VK_LSHIFT to VK_RMENU serve for asking about one side.
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
// VK_PRIOR and VK_NEXT are Page Up and Page Down.
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
// Key codes and characters overlap: 0x25 is the Left arrow in WM_KEYDOWN but '%' in WM_CHAR.
// Compare VK_ codes only with the wParam of key-down and key-up messages.
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_SELECT = 0x29;
inline constexpr int VK_PRINT = 0x2A;
inline constexpr int VK_EXECUTE = 0x2B;
inline constexpr int VK_SNAPSHOT = 0x2C;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_HELP = 0x2F;
inline constexpr int VK_LWIN = 0x5B;
inline constexpr int VK_RWIN = 0x5C;
inline constexpr int VK_APPS = 0x5D;
// The ten digits are consecutive, so the digit is the code minus VK_NUMPAD0: 0x67 - 0x60 = 7. With
// Num Lock off the same keys report navigation codes such as VK_HOME.
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_NUMPAD1 = 0x61;
inline constexpr int VK_NUMPAD2 = 0x62;
inline constexpr int VK_NUMPAD3 = 0x63;
inline constexpr int VK_NUMPAD4 = 0x64;
inline constexpr int VK_NUMPAD5 = 0x65;
inline constexpr int VK_NUMPAD6 = 0x66;
inline constexpr int VK_NUMPAD7 = 0x67;
inline constexpr int VK_NUMPAD8 = 0x68;
inline constexpr int VK_NUMPAD9 = 0x69;
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SEPARATOR = 0x6C;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
// VK_F1 to VK_F24 are consecutive, so key Fn is VK_F1 + n - 1: F12 is 0x70 + 11 = 0x7B.
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F2 = 0x71;
inline constexpr int VK_F3 = 0x72;
inline constexpr int VK_F4 = 0x73;
inline constexpr int VK_F5 = 0x74;
inline constexpr int VK_F6 = 0x75;
inline constexpr int VK_F7 = 0x76;
inline constexpr int VK_F8 = 0x77;
inline constexpr int VK_F9 = 0x78;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F11 = 0x7A;
inline constexpr int VK_F12 = 0x7B;
inline constexpr int VK_F13 = 0x7C;
inline constexpr int VK_F14 = 0x7D;
inline constexpr int VK_F15 = 0x7E;
inline constexpr int VK_F16 = 0x7F;
inline constexpr int VK_F17 = 0x80;
inline constexpr int VK_F18 = 0x81;
inline constexpr int VK_F19 = 0x82;
inline constexpr int VK_F20 = 0x83;
inline constexpr int VK_F21 = 0x84;
inline constexpr int VK_F22 = 0x85;
inline constexpr int VK_F23 = 0x86;
inline constexpr int VK_F24 = 0x87;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;
inline constexpr int VK_LSHIFT = 0xA0;
inline constexpr int VK_RSHIFT = 0xA1;
inline constexpr int VK_LCONTROL = 0xA2;
inline constexpr int VK_RCONTROL = 0xA3;
inline constexpr int VK_LMENU = 0xA4;
inline constexpr int VK_RMENU = 0xA5;
inline constexpr int VK_OEM_1 = 0xBA;      // ";:" on a US keyboard
inline constexpr int VK_OEM_PLUS = 0xBB;   // "=+"
inline constexpr int VK_OEM_COMMA = 0xBC;  // ",<"
inline constexpr int VK_OEM_MINUS = 0xBD;  // "-_"
inline constexpr int VK_OEM_PERIOD = 0xBE; // ".>"
inline constexpr int VK_OEM_2 = 0xBF;      // "/?"
inline constexpr int VK_OEM_3 = 0xC0;      // "`~", the key left of 1
inline constexpr int VK_OEM_4 = 0xDB;      // "[{"
inline constexpr int VK_OEM_5 = 0xDC;      // "\|"
inline constexpr int VK_OEM_6 = 0xDD;      // "]}"
inline constexpr int VK_OEM_7 = 0xDE;      // "'\""
inline constexpr int VK_OEM_102 = 0xE2;    // the extra key beside left Shift

// ---- window classes and styles ---------------------------------------------

inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
// A window gets the WM_?BUTTONDBLCLK messages only if its class has this style. Otherwise the
// second press arrives as another button-down message.
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_OWNDC = 0x0020;
inline constexpr UINT CS_CLASSDC = 0x0040;
inline constexpr UINT CS_NOCLOSE = 0x0200;

// Zero, so it cannot be tested with '&'; a window is overlapped when neither WS_POPUP nor WS_CHILD
// is set.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_BORDER = 0x00800000;
// Two bits, so test (style & WS_CAPTION) == WS_CAPTION. A window with only WS_BORDER gives
// 0x00800000, which is nonzero but means no title bar.
inline constexpr DWORD WS_CAPTION = 0x00C00000; // WS_BORDER | WS_DLGFRAME
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
// This is the top bit, so a popup style held in a signed LONG, as in CREATESTRUCTA::style, is
// negative. Test the bit rather than comparing magnitudes.
inline constexpr DWORD WS_POPUP = 0x80000000;
// Works out to 0x00CF0000.
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;

// Extended styles are a separate word whose bits overlap the WS_ ones: WS_EX_APPWINDOW has the
// same value as WS_THICKFRAME. Mixing the two words compiles but sets unrelated styles.
inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

// Position or size "let the system choose" for CreateWindowExA.
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
// The commands are plain numbers, not flags: SW_SHOWMAXIMIZED (3) is not a mix of 1 and 2. Some
// values have two names, so a switch may list only one of each pair.
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_NORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWDEFAULT = 10;

// SetWindowPos flags and insert-after handles.
inline constexpr UINT SWP_NOSIZE = 0x0001;
// The SWP_NO flags make the call ignore the matching arguments. SWP_NOSIZE | SWP_NOMOVE |
// SWP_NOZORDER (0x0007) leaves position, size and order alone, for example when only
// SWP_FRAMECHANGED matters.
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT SWP_NOOWNERZORDER = 0x0200;
// These are const rather than constexpr because reinterpret_cast is not allowed in a constant
// expression, so they cannot be case labels. HWND_TOP equals a null handle.
inline const HWND HWND_TOP = reinterpret_cast<HWND>(static_cast<intptr_t>(0));
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(static_cast<intptr_t>(1));
// The number goes through intptr_t so that -1 fills the whole pointer width before it becomes a
// handle. These values are markers and must not be used as windows.
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-2));

// PeekMessageA removal flags.
inline constexpr UINT PM_NOREMOVE = 0x0000;
// PM_NOREMOVE is simply the absence of this bit. A loop that peeks without it sees the same
// message again until something removes it.
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

// GetSystemMetrics indices.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFULLSCREEN = 16;
inline constexpr int SM_CYFULLSCREEN = 17;
inline constexpr int SM_MOUSEPRESENT = 19;
inline constexpr int SM_CXMIN = 28;
inline constexpr int SM_CYMIN = 29;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
// The list is not in numeric order from here on, so look through all of it for a number before
// adding an index.
inline constexpr int SM_SWAPBUTTON = 23;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int SM_CMOUSEBUTTONS = 43;
inline constexpr int SM_MOUSEWHEELPRESENT = 75;

// MessageBoxA styles and answers.
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_RETRYCANCEL = 0x00000005;
// The low four bits hold a number, not flags: MB_YESNOCANCEL is 3, which is also MB_OKCANCEL |
// MB_ABORTRETRYIGNORE. Mask first, then compare: 0x0124 splits into MB_YESNO (0x04),
// MB_ICONQUESTION (0x20) and MB_DEFBUTTON2 (0x0100).
inline constexpr UINT MB_TYPEMASK = 0x0000000F;
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONERROR = 0x00000010;
inline constexpr UINT MB_ICONSTOP = 0x00000010;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONWARNING = 0x00000030;
inline constexpr UINT MB_ICONASTERISK = 0x00000040;
inline constexpr UINT MB_ICONINFORMATION = 0x00000040;
// The icon is a number within this mask as well. MB_ICONWARNING (0x30) contains the bits of
// MB_ICONERROR and MB_ICONQUESTION, so a bare '&' test would confuse them.
inline constexpr UINT MB_ICONMASK = 0x000000F0;
inline constexpr UINT MB_DEFBUTTON1 = 0x00000000;
inline constexpr UINT MB_DEFBUTTON2 = 0x00000100;
inline constexpr UINT MB_DEFBUTTON3 = 0x00000200;
inline constexpr UINT MB_DEFMASK = 0x00000F00;
inline constexpr UINT MB_APPLMODAL = 0x00000000;
inline constexpr UINT MB_SYSTEMMODAL = 0x00001000;
inline constexpr UINT MB_TASKMODAL = 0x00002000;
inline constexpr UINT MB_SETFOREGROUND = 0x00010000;
inline constexpr UINT MB_TOPMOST = 0x00040000;

// The answers start at 1, which leaves 0 free for the failure result of MessageBoxA on Win32.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Resources: LoadImageA kinds and flags, the built-in cursor names.
inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT IMAGE_ICON = 1;
inline constexpr UINT IMAGE_CURSOR = 2;
inline constexpr UINT LR_DEFAULTCOLOR = 0x00000000;
inline constexpr UINT LR_LOADFROMFILE = 0x00000010;
inline constexpr UINT LR_DEFAULTSIZE = 0x00000040;
inline constexpr UINT LR_SHARED = 0x00008000;
// Stores a 16-bit id in the pointer value itself. The result points to no text and must not be
// read as a string; a value up to 0xFFFF is how an id is told from a real name.
inline LPCSTR MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(id)); }
inline const LPCSTR IDC_ARROW = MAKEINTRESOURCEA(32512);
inline const LPCSTR IDC_IBEAM = MAKEINTRESOURCEA(32513);
inline const LPCSTR IDC_WAIT = MAKEINTRESOURCEA(32514);
inline const LPCSTR IDC_CROSS = MAKEINTRESOURCEA(32515);
// The same value as IDC_ARROW: only the kind of resource being loaded tells the icon from the
// cursor.
inline const LPCSTR IDI_APPLICATION = MAKEINTRESOURCEA(32512);

// Clipboard formats and global-memory flags.
inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT GMEM_FIXED = 0x0000;
// Memory allocated this way is reached through a handle that must be locked to obtain a pointer.
// Win32 expects clipboard data in such a block.
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_DDESHARE = 0x2000;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// ---- records ---------------------------------------------------------------

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Window class. cbSize must be sizeof(WNDCLASSEXA); the 48 bytes of the
// 32-bit record are accepted too, since callers write that number.
struct WNDCLASSEXA
{
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};
using LPWNDCLASSEXA = WNDCLASSEXA*;
// Twelve fields of 4 bytes each. With 8-byte pointers and handles the structure above takes 80
// bytes, so a cbSize of 48 does not describe its real extent there.
inline constexpr UINT kWindowClassRecordSize32 = 48;

// A queued message. time is GetTickCount at posting; pt the cursor in
// screen coordinates at posting.
struct MSG
{
    // Null on Win32 for a message posted to the thread rather than to a window; such a message has
    // no window procedure to go to, so the loop must handle it itself.
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

// WM_GETMINMAXINFO: lParam points to it.
struct MINMAXINFO
{
    POINT ptReserved;
    // The window procedure changes these fields in place to limit the window. ptMaxSize and
    // ptMaxPosition apply to the maximized state, the two track sizes to resizing by the user.
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};
using LPMINMAXINFO = MINMAXINFO*;

// WM_CREATE: lParam points to it.
struct CREATESTRUCTA
{
    // The last argument of CreateWindowExA, the usual way to hand an object pointer to the window
    // procedure while the window is still being created.
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    // Size and position run cy, cx, y, x, the reverse of the CreateWindowExA arguments. A
    // positional initializer must keep this order, as all four are int and a swap compiles.
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};
using LPCREATESTRUCTA = CREATESTRUCTA*;

// BeginPaint / EndPaint.
struct PAINTSTRUCT
{
    // Valid only between BeginPaint and EndPaint; EndPaint needs the same record back.
    HDC hdc;
    // Nonzero when the background has not been erased and the painting code must fill it.
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;
