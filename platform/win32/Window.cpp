/*
 * Keeps Win32-style windows, a message queue, keys, mouse, clipboard and global memory on top of a
 * replaceable native backend. Events enter through DeliverInputEvent, which updates the shared
 * Layer and either calls a window's procedure at once or queues a message. PeekMessageA and
 * GetMessageA pump the backend and take from the queue; DispatchMessageA then calls the procedure.
 * The first call of Backend() chooses the backend, fixes the main thread and installs the signal
 * handlers. The window table and the queue have a lock each, since other threads may post.
 */
#include "platform/win32/Window.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include "platform/win32/DebugOutput.h"
#include "platform/win32/TimeFunctions.h"
#include "platform/win32/WindowBackend.h"

namespace {

// Frame sizes of this platform's windows.
constexpr int kCaptionHeight = 19;
constexpr int kMenuHeight = 19;
constexpr int kDialogFrame = 3;
constexpr int kSizingFrame = 4;
constexpr int kThinBorder = 1;
constexpr int kClientEdge = 2;
constexpr int kDefaultX = 32;
constexpr int kDefaultY = 32;
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;
constexpr UINT kDoubleClickTime = 500;
// The longest single wait of WaitForWork. A termination signal does not wake the queue, so this
// bounds how late the message loop notices one.
constexpr int kWaitSliceMs = 10;

// CreateWindowExA copies what it needs out of this record, so windows keep working after their
// class is unregistered.
struct ClassRecord
{
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HCURSOR cursor = nullptr;
    ATOM atom = 0;
};

// Held by shared_ptr: whoever calls the window's procedure keeps a reference, so the record
// outlives a DestroyWindow made inside that call. A handle is valid while the record is in the
// window table, not while somebody still holds the record.
struct WindowRecord
{
    HWND handle = nullptr;
    std::string className;
    UINT classStyle = 0;
    WNDPROC proc = nullptr;
    std::string title;
    // WS_VISIBLE is taken out at creation; the field visible alone tells whether the window is
    // shown.
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;
    HINSTANCE instance = nullptr;
    RECT client{};          // client area in screen coordinates (the restored one while minimised)
    bool visible = false;
    bool minimized = false;
    // A flag and not a queued message: however often a window is invalidated, it yields one
    // WM_PAINT, and that only when no matching message waits.
    bool needsPaint = false;
    // Set by DestroyWindow before WM_DESTROY goes out. The record is still in the table then, so
    // Find returns it and callers have to test this flag; it is atomic because PostMessageA reads
    // it on other threads.
    std::atomic<bool> destroying{false};
    // Stays false for child windows, which get no native window of their own.
    bool nativeCreated = false;
    uint64_t order = 0;
};

struct QueuedMessage
{
    MSG msg{};
    bool input = false; // keyboard or mouse input: updates the GetKeyState table when taken
    // The left or right variant of a modifier, although the message itself carries the generic
    // code; 0 when the message changes no key.
    int stateKey = 0;
    bool stateDown = false;
};

// One global memory block. Handles are never reused.
struct GlobalBlock
{
    std::vector<char> bytes;
    // Serves only the answer of GlobalUnlock; GlobalFree does not look at it.
    int locks = 0;
};

// The windowing state of the whole process. Hold a lock only for the access to the table or the
// queue and drop it before a window procedure runs: procedures post messages and look windows up,
// and neither mutex may be locked twice by one thread.
struct Layer
{
    // Shared with other threads: window table and the queue.
    std::mutex windowMutex;
    std::map<uintptr_t, std::shared_ptr<WindowRecord>> windows;
    // Grows by 0x10 for each window and is not wound back, not even by ResetWindowing, so a stale
    // handle does not come to name a newer window.
    uintptr_t nextWindow = 0x10010;
    uint64_t nextOrder = 1;
    std::map<std::string, UINT> registeredMessages;
    UINT nextRegisteredMessage = kFirstRegisteredMessage;

    std::mutex queueMutex;
    std::condition_variable queueSignal;
    std::deque<QueuedMessage> queue;
    // Kept apart from the queue so that WM_QUIT comes after the waiting messages that match. A
    // second PostQuitMessage before it is taken only replaces the code.
    bool quitPosted = false;
    int quitCode = 0;

    // Main thread only.
    std::vector<ClassRecord> classes;
    // Atoms are 16-bit numbers, so one passed in place of a class name is below 0x10000; that is
    // how it is told from a text pointer.
    ATOM nextAtom = 0xC001;
    // The keys as they are now, changed when the event is delivered. syncKeys follows only as
    // messages are taken, so after a quick press and release this table shows the key up while the
    // program still reads the press from the queue.
    uint8_t asyncKeys[256] = {};
    uint8_t syncKeys[256] = {};
    // Bit 0 holds the on state of Caps Lock, Num Lock and Scroll Lock. It flips when the key event
    // is delivered, not when its message is taken.
    uint8_t toggles[256] = {};
    // Read by threads that post messages (the message's cursor position).
    std::atomic<LONG> cursorX{0};
    std::atomic<LONG> cursorY{0};
    int cursorCount = 0;
    HCURSOR cursorShape = nullptr;
    bool cursorShapeSet = false;
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    // Whether the program as a whole is active. It is kept beside the active window so that
    // WM_ACTIVATEAPP goes out only on a real change.
    bool appActive = false;
    LONG lastMessageTime = 0;
    MessageBoxSink boxSink = nullptr;
    // Both are 0 while no display mode is set; GetSystemMetrics then asks the backend for the
    // screen size.
    int modeWidth = 0;
    int modeHeight = 0;
    UINT wheelMessage = 0;

    bool clipboardOpen = false;
    // The block handed over through SetClipboardData. It belongs to this layer, which frees it
    // when it is replaced or the clipboard is emptied.
    HGLOBAL clipboardOwned = nullptr;
    // The block last returned by GetClipboardData. The next read that finds text frees it, so
    // callers must copy the text before they read again.
    HGLOBAL clipboardRead = nullptr;

    std::unique_ptr<WindowBackend> backend;
    // Set when a display was named and could not be opened; fixed at start.
    std::string displayFailure;
    std::thread::id mainThread;
};

Layer& TheLayer()
{
    static Layer* layer = new Layer; // never destroyed: other threads may still post at exit
    return *layer;
}

// ---- termination signals ---------------------------------------------------

// How long the main loop has to take a termination signal before the
// watchdog ends the process without it (a frame that never ends).
constexpr auto kSignalGrace = std::chrono::seconds(3);
constexpr auto kWatchdogSlice = std::chrono::milliseconds(20);

// The signal waiting for the main loop, 0 for none; the handler also counts
// every signal it keeps, so the watchdog gives each one its own grace.
std::atomic<int> gSignalPending{0};
std::atomic<unsigned> gSignalSerial{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free,
              "the signal handler may only touch lock-free atomics");
// Posted by the handler (sem_post may be called there); the watchdog waits
// on it.
sem_t gSignalArrived;
// Tells the handler that the semaphore exists and that a thread waits on it; posting to an
// uninitialised semaphore is undefined.
std::atomic<bool> gWatchdogRunning{false};

// Ends the process the default way of the signal, as if nobody had handled
// it. Safe in the handler.
void EndByDefault(int signalNumber)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    // The default action has to be in place before the kill, or the signal would only enter the
    // handler again.
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
    // Inside the handler the signal is blocked on this thread, so the kill may take effect only
    // once the handler has returned.
    kill(getpid(), signalNumber);
}

extern "C" void OnTerminationSignal(int signalNumber)
{
    if (gSignalPending.load() != 0) {
        // The first request was not picked up: the program does not listen,
        // so this one ends it the default way.
        EndByDefault(signalNumber);
        return;
    }
    // The number is stored before the serial grows and the semaphore is posted, so the woken
    // watchdog finds the signal it was woken for, unless the main loop has taken it already.
    gSignalPending.store(signalNumber);
    gSignalSerial.fetch_add(1);
    if (gWatchdogRunning.load())
        sem_post(&gSignalArrived);
}

// The watchdog's thread: a signal the main loop has not taken within the
// grace ends the process, since the options cannot be written safely while
// the main thread is inside its frame. One taken in time ends it the usual
// way (WM_CLOSE, the options written, exit code 0).
void WatchTerminationSignals()
{
    for (;;) {
        // sem_wait also fails when a signal interrupts it; the loop then waits again.
        if (sem_wait(&gSignalArrived) != 0)
            continue;
        const unsigned serial = gSignalSerial.load();
        const auto deadline = std::chrono::steady_clock::now() + kSignalGrace;
        // True while this very signal is still waiting. The pending number alone would not do: if
        // the main loop takes the first signal and a second one arrives within the grace, it is
        // non-zero again, but the serial has moved from, say, 1 to 2.
        const auto waiting = [serial] { return gSignalPending.load() != 0 && gSignalSerial.load() == serial; };
        while (waiting() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(kWatchdogSlice);
        // A newer signal has posted again and gets its own grace.
        if (!waiting())
            continue;
        const int signalNumber = gSignalPending.load();
        static const char kLine[] = "The main loop did not take the termination signal within 3 seconds: ending now.\n";
        // Uses write and not stdio, because the stuck main thread might hold a stdio lock. The
        // length leaves out the terminating zero.
        if (write(STDERR_FILENO, kLine, sizeof kLine - 1) < 0) {
            // Nothing more can be told.
        }
        EndByDefault(signalNumber);
        // Should the default action not end it, this does.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // The exit code follows the shells' custom for a process ended by a signal: SIGTERM is 15,
        // so 143. _exit runs no exit handlers or static destructors, which might wait for the
        // stuck thread.
        _exit(128 + signalNumber);
    }
}

void StartSignalWatchdog()
{
    if (sem_init(&gSignalArrived, 0, 0) != 0)
        return;
    // The watchdog takes no termination signals itself: they reach the
    // main thread, and its kill ends the process by the default action.
    sigset_t blocked;
    sigset_t previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    // A new thread inherits the mask of the one that starts it, so blocking first leaves no moment
    // in which the watchdog could receive a signal. The old mask is put back on every way out
    // below.
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    try {
        std::thread(WatchTerminationSignals).detach();
        // InstallTerminationSignals sets the handlers only after this function has returned, so
        // the flag is settled before the first signal is handled.
        gWatchdogRunning.store(true);
    } catch (const std::system_error&) {
        // Without a thread, a second signal still ends a program that does
        // not listen.
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void InstallTerminationSignals()
{
    StartSignalWatchdog();
    for (int signalNumber : {SIGINT, SIGTERM}) {
        struct sigaction previous;
        if (sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue; // started with the signal ignored (nohup and the like): keep it so
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        // Masking both signals while the handler runs keeps one from interrupting the other on the
        // same thread between the test of the pending signal and its store.
        sigaddset(&action.sa_mask, SIGINT);
        sigaddset(&action.sa_mask, SIGTERM);
        // System calls that can be resumed continue after the handler instead of failing with
        // EINTR in code that does not expect it.
        action.sa_flags = SA_RESTART;
        sigaction(signalNumber, &action, nullptr);
    }
}

// ---- start-up --------------------------------------------------------------

bool IsSet(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}

// The display the environment names, for messages.
std::string DisplayName()
{
    if (IsSet("DISPLAY"))
        return std::string("\"") + std::getenv("DISPLAY") + "\"";
    // Only reached when a display is named, so with DISPLAY unset this variable is set and getenv
    // does not return null, which a std::string could not be built from.
    return std::string("\"") + std::getenv("WAYLAND_DISPLAY") + "\" (Wayland)";
}

bool AsksForHeadless()
{
    const char* asked = std::getenv("BRANNOCH_HEADLESS");
    // Anything but "0" asks for headless mode, so even "no" turns it on.
    return asked != nullptr && asked[0] != '\0' && std::strcmp(asked, "0") != 0;
}

bool NamesDisplay()
{
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

bool WantsHeadless()
{
    return AsksForHeadless() || !NamesDisplay();
}

std::once_flag gStartOnce;

// Starts the layer on the first call; call_once makes other threads wait until that start is
// complete. The calling thread becomes the main thread, and PumpNative pumps native events on that
// thread alone, so the first call has to come from the thread that runs the message loop.
WindowBackend& Backend()
{
    Layer& layer = TheLayer();
    std::call_once(gStartOnce, [&layer] {
        layer.mainThread = std::this_thread::get_id();
        if (!WantsHeadless()) {
            std::string reason;
            layer.backend = CreateSdlBackend(&reason);
            // A display was named but cannot be used: windows fail rather
            // than the program running on unseen.
            if (!layer.backend)
                layer.displayFailure = "cannot open the display " + DisplayName() + ": " + reason;
        }
        // Also reached when the named display could not be opened. The layer then still has a
        // backend to call, while CreateWindowExA refuses because displayFailure is set.
        if (!layer.backend)
            layer.backend = CreateHeadlessBackend();
        InstallTerminationSignals();
    });
    return *layer.backend;
}

bool OnMainThread()
{
    // The main thread is not known before the start, so the start has to come first.
    Backend();
    return std::this_thread::get_id() == TheLayer().mainThread;
}

// ---- helpers ---------------------------------------------------------------

uintptr_t KeyOf(HWND window) { return reinterpret_cast<uintptr_t>(window); }

// The pointer is copied under the lock, so the record stays alive for the caller even if it is
// erased right after. A window that is being destroyed is still found.
std::shared_ptr<WindowRecord> Find(HWND window)
{
    if (window == nullptr)
        return nullptr;
    Layer& layer = TheLayer();
    std::lock_guard<std::mutex> lock(layer.windowMutex);
    auto it = layer.windows.find(KeyOf(window));
    return it == layer.windows.end() ? nullptr : it->second;
}

std::shared_ptr<WindowRecord> FindOrFail(HWND window)
{
    auto record = Find(window);
    if (!record)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return record;
}

// Live windows in creation order.
std::vector<std::shared_ptr<WindowRecord>> AllWindows()
{
    Layer& layer = TheLayer();
    // Callers loop over this copy, so a procedure they call may create or destroy windows without
    // upsetting the loop. A window destroyed meanwhile stays in the list, which is why loops that
    // call procedures test destroying.
    std::vector<std::shared_ptr<WindowRecord>> list;
    {
        std::lock_guard<std::mutex> lock(layer.windowMutex);
        for (auto& entry : layer.windows)
            list.push_back(entry.second);
    }
    std::sort(list.begin(), list.end(),
              [](const auto& a, const auto& b) { return a->order < b->order; });
    return list;
}

// A window with a parent but without WS_CHILD is an owned one and counts as top-level: it gets a
// native window and can be activated.
bool IsTopLevel(const WindowRecord& record) { return record.parent == nullptr || (record.style & WS_CHILD) == 0; }

// Folds only a to z, whatever the locale; other bytes, accented letters among them, must match
// exactly.
bool EqualNoCase(const std::string& a, const char* b)
{
    const size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

std::string UpperCase(const char* text)
{
    std::string upper = text;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return upper;
}

// One kind of frame is chosen, the thickest first, and a client edge adds to it. WS_THICKFRAME
// with WS_CAPTION gives 4 at the sides and bottom and 4 + 19 = 23 at the top; a menu makes the top
// 42.
RECT FrameInsets(DWORD style, DWORD exStyle, bool menu)
{
    int frame = 0;
    if (style & WS_THICKFRAME)
        frame = kSizingFrame;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        frame = kDialogFrame;
    else if (style & WS_BORDER)
        frame = kThinBorder;
    if (exStyle & WS_EX_CLIENTEDGE)
        frame += kClientEdge;
    RECT insets{frame, frame, frame, frame};
    // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME. Testing for non-zero would give
    // a title bar to a window that has only a border.
    if ((style & WS_CAPTION) == WS_CAPTION)
        insets.top += kCaptionHeight;
    if (menu)
        insets.top += kMenuHeight;
    return insets;
}

// Grows the stored client area by the frame. No menu is counted, as in CreateWindowExA and
// SetWindowPos; the three must agree, or a window would creep each time its position is read and
// set again.
RECT OuterRect(const WindowRecord& record)
{
    const RECT insets = FrameInsets(record.style, record.exStyle, false);
    return RECT{record.client.left - insets.left, record.client.top - insets.top,
                record.client.right + insets.right, record.client.bottom + insets.bottom};
}

int Width(const RECT& rect) { return rect.right - rect.left; }
int Height(const RECT& rect) { return rect.bottom - rect.top; }

// Runs the procedure directly on the calling thread. It may destroy the window, so callers that go
// on afterwards have to ask Find or the destroying flag again.
LRESULT CallProcedure(const std::shared_ptr<WindowRecord>& record, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (record->proc != nullptr)
        return record->proc(record->handle, message, wParam, lParam);
    return DefWindowProcA(record->handle, message, wParam, lParam);
}

// Unlike SendMessageA it leaves the last error alone, for notices to a window that may be gone by
// now.
LRESULT SendTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto record = Find(window);
    return record ? CallProcedure(record, message, wParam, lParam) : 0;
}

void WakeQueue()
{
    Layer& layer = TheLayer();
    {
        // Taking the lock for a moment ensures that no waiting thread is between testing its
        // condition and falling asleep when the notice goes out.
        std::lock_guard<std::mutex> lock(layer.queueMutex);
    }
    layer.queueSignal.notify_all();
}

// Placing an entry at the front is for TranslateMessage: the character has to follow its key press
// before any later key in the queue.
void Enqueue(const QueuedMessage& entry, bool atFront = false)
{
    Layer& layer = TheLayer();
    {
        std::lock_guard<std::mutex> lock(layer.queueMutex);
        if (atFront)
            layer.queue.push_front(entry);
        else
            layer.queue.push_back(entry);
    }
    layer.queueSignal.notify_all();
}

// Stamps the time and cursor position of this moment, so a message keeps when and where it arose
// however late it is taken.
MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    msg.pt = POINT{TheLayer().cursorX.load(), TheLayer().cursorY.load()};
    return msg;
}

// ---- key state -------------------------------------------------------------

int GenericKey(int key)
{
    switch (key) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return key;
    }
}

// A generic modifier is taken for the left one, because the tables store modifiers by side and
// derive the generic entry from the two.
int SpecificKey(int key)
{
    switch (key) {
    case VK_SHIFT: return VK_LSHIFT;
    case VK_CONTROL: return VK_LCONTROL;
    case VK_MENU: return VK_LMENU;
    default: return key;
    }
}

bool IsToggleKey(int key) { return key == VK_CAPITAL || key == VK_NUMLOCK || key == VK_SCROLL; }

void SetKeyDown(uint8_t* table, int key, bool down)
{
    key = SpecificKey(key & 0xFF);
    table[key] = down ? 0x80 : 0;
    // The generic entries are worked out anew from both sides at each change: releasing the left
    // Shift while the right one is held leaves VK_SHIFT down.
    table[VK_SHIFT] = (table[VK_LSHIFT] | table[VK_RSHIFT]) & 0x80;
    table[VK_CONTROL] = (table[VK_LCONTROL] | table[VK_RCONTROL]) & 0x80;
    table[VK_MENU] = (table[VK_LMENU] | table[VK_RMENU]) & 0x80;
}

bool IsDown(const uint8_t* table, int key) { return (table[key & 0xFF] & 0x80) != 0; }

// Reads the live table. Button events change that table first, so WM_LBUTTONDOWN carries
// MK_LBUTTON and WM_LBUTTONUP does not.
WPARAM MouseFlags()
{
    const uint8_t* keys = TheLayer().asyncKeys;
    WPARAM flags = 0;
    if (IsDown(keys, VK_LBUTTON))
        flags |= MK_LBUTTON;
    if (IsDown(keys, VK_RBUTTON))
        flags |= MK_RBUTTON;
    if (IsDown(keys, VK_MBUTTON))
        flags |= MK_MBUTTON;
    if (IsDown(keys, VK_SHIFT))
        flags |= MK_SHIFT;
    if (IsDown(keys, VK_CONTROL))
        flags |= MK_CONTROL;
    return flags;
}

void PostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int stateKey, bool stateDown)
{
    QueuedMessage entry;
    entry.msg = MakeMessage(window, message, wParam, lParam);
    entry.input = true;
    entry.stateKey = stateKey;
    entry.stateDown = stateDown;
    Layer& layer = TheLayer();
    {
        std::lock_guard<std::mutex> lock(layer.queueMutex);
        // Mouse moves are merged as the system merges them: only the newest
        // position waits in the queue.
        if (message == WM_MOUSEMOVE && !layer.queue.empty()) {
            QueuedMessage& last = layer.queue.back();
            // Only the entry at the very end may be replaced, and only for the same window and the
            // same buttons. Move, click, move therefore stays three messages, and a drag keeps its
            // order.
            if (last.input && last.msg.message == WM_MOUSEMOVE && last.msg.hwnd == window &&
                last.msg.wParam == wParam) {
                last = entry;
                // The new entry takes the place of one that was announced already, so nobody has
                // to be woken.
                return;
            }
        }
        layer.queue.push_back(entry);
    }
    layer.queueSignal.notify_all();
}

// ---- activation and focus --------------------------------------------------

HWND SetFocusInternal(HWND window)
{
    Layer& layer = TheLayer();
    const HWND previous = layer.focus;
    if (previous == window)
        return previous;
    // Changed before the messages go out, so GetFocus already answers with the new window inside
    // both handlers.
    layer.focus = window;
    if (previous != nullptr)
        SendTo(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    // The WM_KILLFOCUS handler may have moved the focus elsewhere; this window is then not told of
    // a focus it no longer has.
    if (window != nullptr && layer.focus == window)
        SendTo(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

void SendActivateApp(bool active)
{
    // Hidden windows are told as well. The flag is tested for each window in turn, because the
    // handler of one may destroy another.
    for (auto& record : AllWindows())
        if (!record->destroying && IsTopLevel(*record))
            CallProcedure(record, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

// Sends the old window's WM_ACTIVATE, then WM_ACTIVATEAPP if the program was inactive, then the
// new window's WM_ACTIVATE, and moves the focus last. Programs may rely on this order.
void Activate(HWND window)
{
    Layer& layer = TheLayer();
    auto record = Find(window);
    if (!record || record->destroying)
        return;
    if (layer.active == window && layer.appActive)
        return;
    const HWND previous = layer.active;
    if (previous != nullptr && previous != window)
        SendTo(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(window));
    layer.active = window;
    if (!layer.appActive) {
        layer.appActive = true;
        SendActivateApp(true);
    }
    // A handler called so far may have activated another window. That inner call has done its own
    // work, and going on would announce an activation that no longer holds.
    if (layer.active != window)
        return;
    CallProcedure(record, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, record->minimized ? 1 : 0),
                  reinterpret_cast<LPARAM>(previous));
    if (layer.active == window && Find(window))
        SetFocusInternal(window);
}

// The window loses the activation; the program too when no other of its
// windows is shown.
void Deactivate(HWND window, bool program)
{
    Layer& layer = TheLayer();
    if (layer.active != window)
        return;
    SendTo(window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
    // Cleared after the window's own WM_ACTIVATE but before WM_ACTIVATEAPP, so a program that asks
    // in the latter finds no active window.
    layer.active = nullptr;
    if (program && layer.appActive) {
        layer.appActive = false;
        SendActivateApp(false);
    }
    // The focus may lie on a child of the window, so it is taken away whoever holds it.
    if (layer.focus != nullptr)
        SetFocusInternal(nullptr);
}

// The oldest shown top-level window other than the one given.
HWND OtherShownWindow(HWND except)
{
    for (auto& record : AllWindows())
        if (record->handle != except && !record->destroying && record->visible && IsTopLevel(*record))
            return record->handle;
    return nullptr;
}

void LoseActivation(HWND window)
{
    Layer& layer = TheLayer();
    if (layer.active != window) {
        // A window that is not active can still hold the focus, as a child does; nobody inherits
        // it then.
        if (layer.focus == window)
            SetFocusInternal(nullptr);
        return;
    }
    // Looked up before the deactivation, because whether another window is left decides if the
    // program itself becomes inactive.
    const HWND next = OtherShownWindow(window);
    Deactivate(window, next == nullptr);
    if (next != nullptr)
        Activate(next);
}

void ShowInternal(const std::shared_ptr<WindowRecord>& record, bool activate)
{
    if (!record->visible) {
        record->visible = true;
        CallProcedure(record, WM_SHOWWINDOW, TRUE, 0);
        // The WM_SHOWWINDOW handler may have destroyed the window; its native window must not be
        // shown after that.
        if (record->destroying)
            return;
        Backend().SetNativeVisible(record->handle, true);
        record->needsPaint = true;
        WakeQueue();
    }
    // Activates only when no window is active, so showing a second window does not take the
    // activation from the first.
    if (activate && IsTopLevel(*record) && TheLayer().active == nullptr)
        Activate(record->handle);
}

void HideInternal(const std::shared_ptr<WindowRecord>& record)
{
    if (!record->visible)
        return;
    // Cleared before the message, so a nested hide from the procedure returns at the test above.
    record->visible = false;
    CallProcedure(record, WM_SHOWWINDOW, FALSE, 0);
    Backend().SetNativeVisible(record->handle, false);
    LoseActivation(record->handle);
}

void SendSize(const std::shared_ptr<WindowRecord>& record)
{
    // A minimised window reports size 0 while its record keeps the restored size. Otherwise width
    // and height share one value: 640 by 480 is 0x01E00280, the width in the low half.
    if (record->minimized)
        CallProcedure(record, WM_SIZE, SIZE_MINIMIZED, 0);
    else
        CallProcedure(record, WM_SIZE, SIZE_RESTORED, MAKELPARAM(Width(record->client), Height(record->client)));
}

void SendMove(const std::shared_ptr<WindowRecord>& record)
{
    // Reports the corner of the client area, not that of the frame.
    CallProcedure(record, WM_MOVE, 0, MAKELPARAM(record->client.left, record->client.top));
}

void SetMinimized(const std::shared_ptr<WindowRecord>& record, bool minimized, bool tellBackend)
{
    if (record->minimized == minimized)
        return;
    // Set before the backend is told, so a report of the same change coming back as an event finds
    // nothing to do. Events themselves pass tellBackend as false, since the native window has
    // changed already.
    record->minimized = minimized;
    if (tellBackend)
        Backend().SetNativeMinimized(record->handle, minimized);
    if (!minimized) {
        record->needsPaint = true;
        WakeQueue();
    }
    SendSize(record);
}

void UpdateCursorVisibility()
{
    Layer& layer = TheLayer();
    // The cursor needs both a count of at least 0 and a shape that is not null. A null shape hides
    // it only after SetCursor was called; before that it merely means that none was chosen.
    const bool shapeShown = !layer.cursorShapeSet || layer.cursorShape != nullptr;
    Backend().SetCursorVisible(layer.cursorCount >= 0 && shapeShown);
}

void ApplySyncState(const QueuedMessage& entry)
{
    // Moves and characters carry stateKey 0 and leave the table as it is.
    if (!entry.input || entry.stateKey == 0)
        return;
    Layer& layer = TheLayer();
    SetKeyDown(layer.syncKeys, entry.stateKey, entry.stateDown);
}

void PollTerminationSignal()
{
    // Takes and clears the signal in one step, which also tells the watchdog that the main loop is
    // alive. What follows is the ordinary way out: WM_CLOSE for the oldest top-level window, or a
    // quit with code 0 when there is none.
    if (gSignalPending.exchange(0) == 0)
        return;
    for (auto& record : AllWindows()) {
        if (!record->destroying && IsTopLevel(*record)) {
            PostMessageA(record->handle, WM_CLOSE, 0, 0);
            return;
        }
    }
    PostQuitMessage(0);
}

bool MessageMatches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax)
{
    // The window value -1 selects only messages that belong to no window, while null selects those
    // of any window and of none.
    if (window == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
        if (msg.hwnd != nullptr)
            return false;
    } else if (window != nullptr && msg.hwnd != window) {
        return false;
    }
    if (filterMin == 0 && filterMax == 0)
        return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

bool RangeIncludes(UINT message, UINT filterMin, UINT filterMax)
{
    return (filterMin == 0 && filterMax == 0) || (message >= filterMin && message <= filterMax);
}

// Takes the next message that matches; false when none waits.
bool TakeMessage(LPMSG out, HWND window, UINT filterMin, UINT filterMax, bool remove)
{
    Layer& layer = TheLayer();
    QueuedMessage taken;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(layer.queueMutex);
        for (auto it = layer.queue.begin(); it != layer.queue.end(); ++it) {
            if (MessageMatches(it->msg, window, filterMin, filterMax)) {
                taken = *it;
                found = true;
                if (remove)
                    layer.queue.erase(it);
                break;
            }
        }
        // WM_QUIT passes the message filter, so a loop that reads only a range of messages still
        // learns of the end. It is held back when one particular window is asked for.
        if (!found && layer.quitPosted &&
            (window == nullptr || window == reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))) {
            taken.msg = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(static_cast<intptr_t>(layer.quitCode)), 0);
            found = true;
            // One PostQuitMessage yields one removed WM_QUIT; a peek without removal leaves it
            // waiting.
            if (remove)
                layer.quitPosted = false;
        }
    }
    if (found) {
        // A message that is only looked at will come again, so the GetKeyState table moves when it
        // is really taken.
        if (remove)
            ApplySyncState(taken);
        *out = taken.msg;
        layer.lastMessageTime = static_cast<LONG>(taken.msg.time);
        return true;
    }
    // A window that waits for painting gets WM_PAINT once the queue is empty.
    if (!RangeIncludes(WM_PAINT, filterMin, filterMax))
        return false;
    for (auto& record : AllWindows()) {
        if (!record->needsPaint || !record->visible || record->minimized || record->destroying)
            continue;
        if (window != nullptr && record->handle != window)
            continue;
        // Cleared on delivery, so a program whose handler never validates the window is not sent
        // WM_PAINT without end.
        if (remove)
            record->needsPaint = false;
        *out = MakeMessage(record->handle, WM_PAINT, 0, 0);
        layer.lastMessageTime = static_cast<LONG>(out->time);
        return true;
    }
    return false;
}

// Has to cover what TakeMessage and PollTerminationSignal act on; anything left out here
// WaitMessage would sleep through.
bool HasWork()
{
    Layer& layer = TheLayer();
    {
        std::lock_guard<std::mutex> lock(layer.queueMutex);
        if (!layer.queue.empty() || layer.quitPosted)
            return true;
    }
    if (gSignalPending.load() != 0)
        return true;
    for (auto& record : AllWindows())
        if (record->needsPaint && record->visible && !record->minimized)
            return true;
    return false;
}

// May return with nothing to do, so callers loop and look again. With a real display the main
// thread waits in the backend, where native events arrive; other threads and headless runs wait on
// the queue's own signal.
void WaitForWork()
{
    Layer& layer = TheLayer();
    WindowBackend& backend = Backend();
    if (!backend.IsHeadless() && OnMainThread()) {
        backend.WaitForEvents(kWaitSliceMs);
        return;
    }
    std::unique_lock<std::mutex> lock(layer.queueMutex);
    layer.queueSignal.wait_for(lock, std::chrono::milliseconds(kWaitSliceMs),
                               [&layer] { return !layer.queue.empty() || layer.quitPosted; });
}

void PumpNative()
{
    // Native events are pumped on the main thread alone, but the pending signal is picked up by
    // whichever thread reads messages.
    if (OnMainThread())
        Backend().PumpEvents();
    PollTerminationSignal();
}

// Calls no window procedure. It serves a failed creation, the last step of DestroyWindow and
// ResetWindowing.
void DestroyRecordQuietly(const std::shared_ptr<WindowRecord>& record)
{
    Layer& layer = TheLayer();
    if (record->nativeCreated)
        Backend().DestroyNativeWindow(record->handle);
    std::lock_guard<std::mutex> lock(layer.windowMutex);
    layer.windows.erase(KeyOf(record->handle));
}

// ---- global memory ---------------------------------------------------------

std::mutex gGlobalMutex;
std::map<uintptr_t, std::unique_ptr<GlobalBlock>> gGlobalBlocks;
uintptr_t gNextGlobal = 0x20000;
// 64 << 20 is 67,108,864 bytes. A larger request comes back as an error code instead of being
// tried.
constexpr SIZE_T kGlobalLimit = SIZE_T(64) << 20;

// Call it with gGlobalMutex held. The pointer is good only until the lock is released, as
// GlobalFree on another thread may erase the block.
GlobalBlock* FindBlock(HGLOBAL memory)
{
    auto it = gGlobalBlocks.find(reinterpret_cast<uintptr_t>(memory));
    return it == gGlobalBlocks.end() ? nullptr : it->second.get();
}

HGLOBAL MakeTextBlock(const std::string& text)
{
    // The extra byte takes the terminating zero, so the block can be read as a C string. The calls
    // here lock gGlobalMutex themselves, so the caller must not hold it.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (memory == nullptr)
        return nullptr;
    char* bytes = static_cast<char*>(GlobalLock(memory));
    std::memcpy(bytes, text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    return memory;
}

} // namespace

// ---- classes and windows ---------------------------------------------------

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass)
{
    Backend();
    // Either of two record sizes is accepted, but the fields are read the same way for both, so
    // the caller has to pass a whole WNDCLASSEXA whichever size it names.
    if (windowClass == nullptr ||
        (windowClass->cbSize != sizeof(WNDCLASSEXA) && windowClass->cbSize != kWindowClassRecordSize32) ||
        windowClass->lpszClassName == nullptr || windowClass->lpszClassName[0] == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Layer& layer = TheLayer();
    for (const ClassRecord& existing : layer.classes) {
        // Names collide regardless of case and of the instance that registered them.
        if (EqualNoCase(existing.name, windowClass->lpszClassName)) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    }
    ClassRecord record;
    record.name = windowClass->lpszClassName;
    record.style = windowClass->style;
    record.proc = windowClass->lpfnWndProc;
    record.instance = windowClass->hInstance;
    record.cursor = windowClass->hCursor;
    record.atom = layer.nextAtom++;
    layer.classes.push_back(record);
    return record.atom;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE /*instance*/)
{
    Layer& layer = TheLayer();
    if (className == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (auto it = layer.classes.begin(); it != layer.classes.end(); ++it) {
        // Below 0x10000 the argument is an atom and not an address, and reading it as text would
        // crash.
        const bool byAtom = reinterpret_cast<uintptr_t>(className) < 0x10000;
        const bool match = byAtom ? it->atom == reinterpret_cast<uintptr_t>(className)
                                  : EqualNoCase(it->name, className);
        if (match) {
            layer.classes.erase(it);
            return TRUE;
        }
    }
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
}

// Enters the record in the table, makes the native window, then sends WM_GETMINMAXINFO and
// WM_CREATE, shows the window if asked and ends with WM_SIZE and WM_MOVE. The record has to be in
// the table before the first message, because the procedure receives the handle and may call back
// with it. After each message the window is looked up again, since the procedure may have
// destroyed it.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    WindowBackend& backend = Backend();
    Layer& layer = TheLayer();
    if (className == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Points into the class list, which a registration may move. Everything needed is copied into
    // the window's record before the first procedure runs.
    const ClassRecord* windowClass = nullptr;
    const bool byAtom = reinterpret_cast<uintptr_t>(className) < 0x10000;
    for (const ClassRecord& candidate : layer.classes) {
        if (byAtom ? candidate.atom == reinterpret_cast<uintptr_t>(className) : EqualNoCase(candidate.name, className)) {
            windowClass = &candidate;
            break;
        }
    }
    if (windowClass == nullptr) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (parent != nullptr && !Find(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Only creation is refused when the display could not be opened; GetDisplayFailure has the
    // reason as text.
    if (!layer.displayFailure.empty()) {
        SetLastError(ERROR_NOT_READY);
        return nullptr;
    }
    // CW_USEDEFAULT in x decides for y as well, and in width for height; the value passed for the
    // other one is then ignored.
    if (x == CW_USEDEFAULT) {
        x = kDefaultX;
        y = kDefaultY;
    }
    if (width == CW_USEDEFAULT) {
        width = kDefaultWidth;
        height = kDefaultHeight;
    }
    auto record = std::make_shared<WindowRecord>();
    record->className = windowClass->name;
    record->classStyle = windowClass->style;
    record->proc = windowClass->proc;
    record->title = windowName != nullptr ? windowName : "";
    record->style = style & ~WS_VISIBLE;
    record->exStyle = exStyle;
    record->parent = parent;
    record->instance = instance;
    const RECT insets = FrameInsets(style, exStyle, false);
    // The arguments describe the outer frame. A 640 by 480 window at 32, 32 with WS_CAPTION has
    // insets of 3, 22, 3 and 3, so its client area runs from 35, 54 to 669, 509.
    record->client.left = x + insets.left;
    record->client.top = y + insets.top;
    // A size smaller than the frame gives an empty client area, not one turned inside out.
    record->client.right = std::max(record->client.left, x + std::max(width, 0) - insets.right);
    record->client.bottom = std::max(record->client.top, y + std::max(height, 0) - insets.bottom);
    {
        std::lock_guard<std::mutex> lock(layer.windowMutex);
        record->handle = reinterpret_cast<HWND>(layer.nextWindow);
        layer.nextWindow += 0x10;
        record->order = layer.nextOrder++;
        layer.windows.emplace(KeyOf(record->handle), record);
    }
    if (IsTopLevel(*record)) {
        if (!backend.CreateNativeWindow(record->handle, record->title, record->client, style, exStyle)) {
            // The procedure has not been called yet, so the record can go without a WM_DESTROY.
            DestroyRecordQuietly(record);
            OutputDebugStringA("Windowing: the native window cannot be created\n");
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        record->nativeCreated = true;
    }

    int screenWidth = 0;
    int screenHeight = 0;
    backend.GetScreenSize(&screenWidth, &screenHeight);
    MINMAXINFO limits{};
    // Lets the client area fill the screen, with the frame outside it. For a screen of 640 by 480
    // and insets of 3, 22, 3 and 3 this gives 646 by 505, placed at -3, -22.
    limits.ptMaxSize = POINT{screenWidth + insets.left + insets.right, screenHeight + insets.top + insets.bottom};
    limits.ptMaxPosition = POINT{-insets.left, -insets.top};
    limits.ptMinTrackSize = POINT{112, 27};
    limits.ptMaxTrackSize = limits.ptMaxSize;
    CallProcedure(record, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));

    CREATESTRUCTA create{};
    create.lpCreateParams = param;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = parent;
    create.cx = width;
    create.cy = height;
    create.x = x;
    create.y = y;
    create.style = static_cast<LONG>(style);
    create.lpszName = windowName;
    create.lpszClass = className;
    create.dwExStyle = exStyle;
    if (record->destroying || !Find(record->handle)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // A result of -1 refuses the window. DestroyWindow still sends WM_DESTROY, so the procedure
    // can release what it had made.
    if (CallProcedure(record, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        if (Find(record->handle))
            DestroyWindow(record->handle);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!Find(record->handle)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (style & WS_VISIBLE)
        ShowInternal(record, true);
    if (Find(record->handle))
        SendSize(record);
    if (Find(record->handle))
        SendMove(record);
    if (!Find(record->handle)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return record->handle;
}

BOOL DestroyWindow(HWND window)
{
    auto record = FindOrFail(window);
    if (!record)
        return FALSE;
    // A DestroyWindow called from the WM_DESTROY handler ends here.
    if (record->destroying)
        return FALSE;
    Layer& layer = TheLayer();
    // Children go first, as the system destroys them with their parent.
    for (auto& other : AllWindows())
        if (other->parent == window && !other->destroying)
            DestroyWindow(other->handle);
    if (record->visible) {
        // Cleared without WM_SHOWWINDOW, unlike in HideInternal.
        record->visible = false;
        if (record->nativeCreated)
            Backend().SetNativeVisible(window, false);
    }
    LoseActivation(window);
    if (layer.capture == window) {
        layer.capture = nullptr;
        Backend().SetMouseCapture(false);
    }
    // Set only now, and the record is erased last, so during the two messages the procedure can
    // still use the handle while PostMessageA already refuses it.
    record->destroying = true;
    CallProcedure(record, WM_DESTROY, 0, 0);
    CallProcedure(record, WM_NCDESTROY, 0, 0);
    // The handlers may have given the window the focus once more; the fields must not keep a
    // handle that is about to vanish.
    if (layer.focus == window)
        layer.focus = nullptr;
    if (layer.active == window)
        layer.active = nullptr;
    DestroyRecordQuietly(record);
    return TRUE;
}

// Answers FALSE as soon as the window is being destroyed, although other functions still find the
// handle then.
BOOL IsWindow(HWND window)
{
    auto record = Find(window);
    return record && !record->destroying ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window)
{
    auto record = Find(window);
    return record && record->visible ? TRUE : FALSE;
}

BOOL IsIconic(HWND window)
{
    auto record = Find(window);
    return record && record->minimized ? TRUE : FALSE;
}

BOOL SetWindowTextA(HWND window, LPCSTR text)
{
    auto record = FindOrFail(window);
    if (!record)
        return FALSE;
    record->title = text != nullptr ? text : "";
    if (record->nativeCreated)
        Backend().SetNativeTitle(window, record->title);
    return TRUE;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // WM_CLOSE only asks: a program that wants to stay open handles it and does not pass it on to
    // here.
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_PAINT:
        ValidateRect(window, nullptr);
        return 0;
    case WM_NCCREATE:
        return TRUE;
    case WM_ERASEBKGND:
        return 1;
    // Alt+F4 goes from here to WM_SYSCOMMAND and on to WM_CLOSE, each sent through the window's
    // own procedure, so the program can step in at either stage.
    case WM_SYSKEYDOWN:
        // Alt+F4 asks the window to close, as the system menu does.
        if (wParam == static_cast<WPARAM>(VK_F4) && (lParam & kKeyAltContextBit) != 0)
            SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of the command are reserved for the system, so they are masked off:
        // 0xF061 still counts as SC_CLOSE, 0xF060.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageA(window, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); break;
        case SC_RESTORE: ShowWindow(window, SW_RESTORE); break;
        default: break;
        }
        return 0;
    default:
        return 0;
    }
}

LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (procedure == nullptr)
        return 0;
    return procedure(window, message, wParam, lParam);
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu)
{
    return AdjustWindowRectEx(rect, style, menu, 0);
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (rect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The reverse of the step in CreateWindowExA. A client area of 0, 0, 640, 480 with
    // WS_THICKFRAME and WS_CAPTION becomes -4, -23, 644, 484, so 648 by 507 is the size to ask
    // for.
    const RECT insets = FrameInsets(style, exStyle, menu != FALSE);
    rect->left -= insets.left;
    rect->top -= insets.top;
    rect->right += insets.right;
    rect->bottom += insets.bottom;
    return TRUE;
}

int GetSystemMetrics(int index)
{
    WindowBackend& backend = Backend();
    Layer& layer = TheLayer();
    int width = layer.modeWidth;
    int height = layer.modeHeight;
    // A mode set through NotifyDisplayModeChanged goes before the real screen: at 640 by 480,
    // SM_CYFULLSCREEN is 480 - 19 = 461. The frame sizes below are the ones FrameInsets uses, so a
    // program that adds them up itself gets the same result.
    if (width <= 0 || height <= 0)
        backend.GetScreenSize(&width, &height);
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN: return width;
    case SM_CYSCREEN: return height;
    case SM_CYFULLSCREEN: return height - kCaptionHeight;
    case SM_CYCAPTION: return kCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER: return kThinBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return kDialogFrame;
    case SM_CXFRAME:
    case SM_CYFRAME: return kSizingFrame;
    case SM_CYMENU: return kMenuHeight;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    default: return 0;
    }
}

BOOL GetClientRect(HWND window, LPRECT rect)
{
    auto record = FindOrFail(window);
    if (!record || rect == nullptr)
        return FALSE;
    // An empty rectangle while minimised, although the record keeps the restored area.
    if (record->minimized)
        *rect = RECT{0, 0, 0, 0};
    else
        *rect = RECT{0, 0, Width(record->client), Height(record->client)};
    return TRUE;
}

BOOL GetWindowRect(HWND window, LPRECT rect)
{
    auto record = FindOrFail(window);
    if (!record || rect == nullptr)
        return FALSE;
    *rect = OuterRect(*record);
    return TRUE;
}

BOOL ShowWindow(HWND window, int command)
{
    auto record = FindOrFail(window);
    if (!record)
        return FALSE;
    // The result tells whether the window was shown before, not whether the call worked: FALSE is
    // the normal answer for the first showing.
    const BOOL wasVisible = record->visible ? TRUE : FALSE;
    switch (command) {
    case SW_HIDE:
        HideInternal(record);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        ShowInternal(record, false);
        // Showing calls the procedure, which may destroy the window, so it is looked up again
        // before its state changes.
        if (Find(window))
            SetMinimized(record, true, true);
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
    // No maximised state is kept, so this command shows and restores the window like the others
    // here.
    case SW_SHOWMAXIMIZED:
        ShowInternal(record, true);
        if (Find(window))
            SetMinimized(record, false, true);
        break;
    case SW_SHOW:
        ShowInternal(record, true);
        break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
        ShowInternal(record, false);
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return wasVisible;
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND window)
{
    auto record = FindOrFail(window);
    if (!record)
        return FALSE;
    if (record->needsPaint && record->visible && !record->minimized) {
        // Cleared before the call, so a window that invalidates itself while painting is painted
        // again later. The message goes straight to the procedure and passes by the queue.
        record->needsPaint = false;
        CallProcedure(record, WM_PAINT, 0, 0);
    }
    return TRUE;
}

// Works on the outer rectangle, as the arguments do, and turns the result into a client area at
// the end. Moving shifts all four edges and keeps the size; resizing keeps the top left corner.
BOOL SetWindowPos(HWND window, HWND /*insertAfter*/, int x, int y, int width, int height, UINT flags)
{
    auto record = FindOrFail(window);
    if (!record)
        return FALSE;
    const RECT insets = FrameInsets(record->style, record->exStyle, false);
    RECT outer = OuterRect(*record);
    if ((flags & SWP_NOMOVE) == 0) {
        const int dx = x - outer.left;
        const int dy = y - outer.top;
        outer.left += dx;
        outer.right += dx;
        outer.top += dy;
        outer.bottom += dy;
    }
    if ((flags & SWP_NOSIZE) == 0) {
        outer.right = outer.left + std::max(width, 0);
        outer.bottom = outer.top + std::max(height, 0);
    }
    RECT client{outer.left + insets.left, outer.top + insets.top, outer.right - insets.right,
                outer.bottom - insets.bottom};
    client.right = std::max(client.right, client.left);
    client.bottom = std::max(client.bottom, client.top);
    const bool moved = client.left != record->client.left || client.top != record->client.top;
    const bool resized = Width(client) != Width(record->client) || Height(client) != Height(record->client);
    // Unchanged values reach neither the backend nor the procedure, so repeating a call is without
    // effect and a handler that sets the same position again does not loop.
    if (moved || resized) {
        record->client = client;
        if (record->nativeCreated)
            Backend().SetNativeClientRect(window, client);
    }
    if (flags & SWP_SHOWWINDOW)
        ShowInternal(record, (flags & SWP_NOACTIVATE) == 0);
    if (flags & SWP_HIDEWINDOW)
        HideInternal(record);
    if (moved && Find(window))
        SendMove(record);
    // While minimised only the record takes the new size; the restore sends WM_SIZE with it.
    if (resized && Find(window) && !record->minimized) {
        record->needsPaint = true;
        SendSize(record);
    }
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL /*repaint*/)
{
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL InvalidateRect(HWND window, const RECT* /*rect*/, BOOL /*erase*/)
{
    if (window == nullptr) {
        // No window means all of them. The rectangle is not looked at here or below: the unit of
        // repainting is the whole window.
        for (auto& record : AllWindows())
            record->needsPaint = true;
        WakeQueue();
        return TRUE;
    }
    auto record = FindOrFail(window);
    if (!record)
        return FALSE;
    record->needsPaint = true;
    WakeQueue();
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* /*rect*/)
{
    auto record = FindOrFail(window);
    if (!record)
        return FALSE;
    record->needsPaint = false;
    return TRUE;
}

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint)
{
    auto record = FindOrFail(window);
    if (!record || paint == nullptr)
        return nullptr;
    // Counts as painted from here on, so an invalidation made between BeginPaint and EndPaint asks
    // for a new WM_PAINT.
    record->needsPaint = false;
    std::memset(paint, 0, sizeof *paint);
    // A token: painting through GDI is not offered on these windows.
    paint->hdc = reinterpret_cast<HDC>(window);
    paint->rcPaint = RECT{0, 0, Width(record->client), Height(record->client)};
    return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* /*paint*/)
{
    return Find(window) ? TRUE : FALSE;
}

// ---- message queue ---------------------------------------------------------

BOOL PeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (message == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Pumped first, so events that have arrived since the last call can be found at once. WM_QUIT
    // is returned as TRUE like any other message, and the caller has to test for it.
    PumpNative();
    return TakeMessage(message, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax)
{
    if (message == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        // An error is -1 and not FALSE, so a loop that only tests for non-zero takes it for a
        // message.
        return -1;
    }
    for (;;) {
        // Pumped on each turn, because a wait may end with native events that are not in the queue
        // yet.
        PumpNative();
        if (TakeMessage(message, window, filterMin, filterMax, true))
            return message->message == WM_QUIT ? FALSE : TRUE;
        WaitForWork();
    }
}

BOOL WaitMessage()
{
    PumpNative();
    // Leaves the messages where they are; the caller fetches them afterwards.
    while (!HasWork()) {
        WaitForWork();
        PumpNative();
    }
    return TRUE;
}

// Makes only control characters. Printable text arrives as text events, which DeliverInputEvent
// posts as WM_CHAR, so translating letters here would type them twice. The result is TRUE for a
// key message even when it gives no character.
BOOL TranslateMessage(const MSG* message)
{
    if (message == nullptr)
        return FALSE;
    const UINT kind = message->message;
    if (kind != WM_KEYDOWN && kind != WM_SYSKEYDOWN && kind != WM_KEYUP && kind != WM_SYSKEYUP)
        return FALSE;
    if (kind == WM_KEYUP || kind == WM_SYSKEYUP)
        return TRUE;
    const Layer& layer = TheLayer();
    const int key = static_cast<int>(message->wParam & 0xFF);
    // The state as of this message and not as of now: taking the message has already brought this
    // table up to its key.
    const bool control = IsDown(layer.syncKeys, VK_CONTROL);
    const bool alt = IsDown(layer.syncKeys, VK_MENU);
    int character = 0;
    switch (key) {
    case VK_BACK: character = 8; break;
    case VK_TAB: character = 9; break;
    case VK_RETURN: character = 13; break;
    case VK_ESCAPE: character = 27; break;
    default:
        // Ctrl+C gives 'C' - 'A' + 1 = 3. Ctrl together with Alt is AltGr, which makes ordinary
        // characters, and is left out.
        if (control && !alt && key >= 'A' && key <= 'Z')
            character = key - 'A' + 1;
        break;
    }
    if (character != 0) {
        QueuedMessage entry;
        entry.msg = MakeMessage(message->hwnd, kind == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR,
                                static_cast<WPARAM>(character), message->lParam);
        entry.input = true;
        Enqueue(entry, true);
    }
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* message)
{
    if (message == nullptr || message->hwnd == nullptr)
        return 0;
    // Messages already queued for a window stay there when it is destroyed; they are dropped here.
    auto record = FindOrFail(message->hwnd);
    if (!record)
        return 0;
    return CallProcedure(record, message->message, message->wParam, message->lParam);
}

// May be called from other threads. A message without a window is allowed, but only the loop that
// takes it can act on it, as DispatchMessageA ignores it.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Backend();
    if (window != nullptr) {
        auto record = Find(window);
        if (!record || record->destroying) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
    }
    QueuedMessage entry;
    entry.msg = MakeMessage(window, message, wParam, lParam);
    Enqueue(entry);
    return TRUE;
}

// The procedure runs on the calling thread and is not handed to the main one, so a call from
// another thread brings the procedure there too, with the state that only the main thread may
// touch.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto record = FindOrFail(window);
    if (!record)
        return 0;
    return CallProcedure(record, message, wParam, lParam);
}

void PostQuitMessage(int exitCode)
{
    Backend();
    Layer& layer = TheLayer();
    {
        std::lock_guard<std::mutex> lock(layer.queueMutex);
        layer.quitPosted = true;
        layer.quitCode = exitCode;
    }
    layer.queueSignal.notify_all();
}

UINT RegisterWindowMessageA(LPCSTR name)
{
    if (name == nullptr || name[0] == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Layer& layer = TheLayer();
    // Upper case makes one key of all spellings, so the same name gets the same number for the
    // life of the process.
    const std::string key = UpperCase(name);
    std::lock_guard<std::mutex> lock(layer.windowMutex);
    auto it = layer.registeredMessages.find(key);
    if (it != layer.registeredMessages.end())
        return it->second;
    if (layer.nextRegisteredMessage > kLastRegisteredMessage) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    const UINT number = layer.nextRegisteredMessage++;
    layer.registeredMessages.emplace(key, number);
    // Compared in upper case because the key was folded above. Once this name is registered, each
    // wheel event is posted a second time under its number.
    if (key == "MSWHEEL_ROLLMSG")
        layer.wheelMessage = number;
    return number;
}

LONG GetMessageTime()
{
    return TheLayer().lastMessageTime;
}

// ---- message boxes ---------------------------------------------------------

int MessageBoxA(HWND /*owner*/, LPCSTR text, LPCSTR caption, UINT type)
{
    WindowBackend& backend = Backend();
    const char* shownText = text != nullptr ? text : "";
    const char* shownCaption = caption != nullptr ? caption : "Error";
    // A sink replaces the box altogether, and its result is what the caller takes for the button
    // pressed.
    if (MessageBoxSink sink = TheLayer().boxSink)
        return sink(shownText, shownCaption, type);
    return backend.ShowMessageBox(shownText, shownCaption, type);
}

// ---- keyboard, mouse and cursor --------------------------------------------

SHORT GetKeyState(int virtualKey)
{
    const Layer& layer = TheLayer();
    const int key = virtualKey & 0xFF;
    // The top bit means down and makes the SHORT negative; the lowest bit is the toggle. Caps Lock
    // held and switched on gives 0x8001.
    const unsigned value = (IsDown(layer.syncKeys, key) ? 0x8000u : 0u) | (layer.toggles[key] & 1u);
    return static_cast<SHORT>(static_cast<uint16_t>(value));
}

SHORT GetAsyncKeyState(int virtualKey)
{
    const Layer& layer = TheLayer();
    return IsDown(layer.asyncKeys, virtualKey & 0xFF) ? static_cast<SHORT>(static_cast<uint16_t>(0x8000u)) : 0;
}

BOOL GetCursorPos(LPPOINT point)
{
    if (point == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *point = POINT{TheLayer().cursorX.load(), TheLayer().cursorY.load()};
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    WindowBackend& backend = Backend();
    Layer& layer = TheLayer();
    // Stored at once, so a GetCursorPos right after the call gives the new point without waiting
    // for a native event.
    layer.cursorX = x;
    layer.cursorY = y;
    // The warp goes through the window under the point when there is one.
    HWND target = nullptr;
    RECT client{};
    for (auto& record : AllWindows()) {
        if (record->nativeCreated && record->visible && !record->destroying) {
            target = record->handle;
            client = record->client;
            if (x >= client.left && x < client.right && y >= client.top && y < client.bottom)
                break;
        }
    }
    // The active window goes before the one found above. The point relative to its client area may
    // then be negative or past its edge.
    if (layer.active != nullptr) {
        if (auto active = Find(layer.active)) {
            target = active->handle;
            client = active->client;
        }
    }
    backend.WarpCursor(target, x - client.left, y - client.top, x, y);
    return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point)
{
    auto record = FindOrFail(window);
    if (!record || point == nullptr)
        return FALSE;
    point->x -= record->client.left;
    point->y -= record->client.top;
    return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point)
{
    auto record = FindOrFail(window);
    if (!record || point == nullptr)
        return FALSE;
    point->x += record->client.left;
    point->y += record->client.top;
    return TRUE;
}

BOOL ClipCursor(const RECT* /*rect*/)
{
    return TRUE;
}

int ShowCursor(BOOL show)
{
    Backend();
    Layer& layer = TheLayer();
    // The count and not a state is kept, so each hide needs its own show: two hides give -2, and
    // one show leaves -1, still hidden.
    layer.cursorCount += show ? 1 : -1;
    UpdateCursorVisibility();
    return layer.cursorCount;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    Backend();
    Layer& layer = TheLayer();
    const HCURSOR previous = layer.cursorShape;
    layer.cursorShape = cursor;
    layer.cursorShapeSet = true;
    UpdateCursorVisibility();
    return previous;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    // Only the system's own cursors exist; each is a distinct token.
    const uintptr_t id = reinterpret_cast<uintptr_t>(name);
    if (instance != nullptr || id == 0 || id >= 0x10000) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // The token is the number on a fixed base: IDC_ARROW, 0x7F00, becomes 0x7F007F00. It is never
    // null, which would hide the cursor in SetCursor.
    return reinterpret_cast<HCURSOR>(0x7F000000u + id);
}

HICON LoadIconA(HINSTANCE /*instance*/, LPCSTR /*name*/)
{
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

HANDLE LoadImageA(HINSTANCE /*instance*/, LPCSTR /*name*/, UINT /*type*/, int /*width*/, int /*height*/,
                  UINT /*flags*/)
{
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

HMODULE GetModuleHandleA(LPCSTR moduleName)
{
    if (moduleName != nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // The address of this byte serves as a handle that is unique and not null; there is no module
    // image behind it.
    static char program;
    return reinterpret_cast<HMODULE>(&program);
}

HWND SetFocus(HWND window)
{
    Backend();
    if (window != nullptr && !FindOrFail(window))
        return nullptr;
    // Moves only the keyboard target; the window is not activated by it.
    return SetFocusInternal(window);
}

HWND GetFocus()
{
    return TheLayer().focus;
}

HWND GetActiveWindow()
{
    return TheLayer().active;
}

HWND GetForegroundWindow()
{
    const Layer& layer = TheLayer();
    return layer.appActive ? layer.active : nullptr;
}

BOOL SetForegroundWindow(HWND window)
{
    auto record = FindOrFail(window);
    if (!record)
        return FALSE;
    if (record->nativeCreated)
        Backend().RaiseNative(window);
    Activate(window);
    return TRUE;
}

HWND SetCapture(HWND window)
{
    Layer& layer = TheLayer();
    if (window != nullptr && !FindOrFail(window))
        return nullptr;
    // The old holder is told after the change and only if it really loses the capture.
    // DeliverInputEvent does not consult this field: mouse messages go to the window that the
    // event names.
    const HWND previous = layer.capture;
    layer.capture = window;
    Backend().SetMouseCapture(window != nullptr);
    if (previous != nullptr && previous != window)
        SendTo(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return previous;
}

BOOL ReleaseCapture()
{
    Layer& layer = TheLayer();
    const HWND previous = layer.capture;
    layer.capture = nullptr;
    Backend().SetMouseCapture(false);
    if (previous != nullptr)
        SendTo(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    return TheLayer().capture;
}

UINT GetDoubleClickTime()
{
    return kDoubleClickTime;
}

// ---- clipboard and global memory -------------------------------------------

BOOL OpenClipboard(HWND /*owner*/)
{
    Backend();
    Layer& layer = TheLayer();
    // There is one flag for the whole program, so a second open fails until CloseClipboard, even
    // from the same caller.
    if (layer.clipboardOpen) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    layer.clipboardOpen = true;
    return TRUE;
}

BOOL CloseClipboard()
{
    Layer& layer = TheLayer();
    if (!layer.clipboardOpen) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    layer.clipboardOpen = false;
    return TRUE;
}

BOOL EmptyClipboard()
{
    Layer& layer = TheLayer();
    if (!layer.clipboardOpen) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    // The block given out by GetClipboardData is left alone, so a text read before the emptying
    // can still be used.
    if (layer.clipboardOwned != nullptr) {
        GlobalFree(layer.clipboardOwned);
        layer.clipboardOwned = nullptr;
    }
    Backend().SetClipboardText(std::string());
    return TRUE;
}

HANDLE GetClipboardData(UINT format)
{
    Layer& layer = TheLayer();
    if (!layer.clipboardOpen) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    if (format != CF_TEXT) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    std::string text;
    // Empty text counts as no data, in step with IsClipboardFormatAvailable.
    if (!Backend().GetClipboardText(&text) || text.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    text = text.substr(0, std::strlen(text.c_str()));
    if (layer.clipboardRead != nullptr)
        GlobalFree(layer.clipboardRead);
    layer.clipboardRead = MakeTextBlock(text);
    return layer.clipboardRead;
}

HANDLE SetClipboardData(UINT format, HANDLE memory)
{
    Layer& layer = TheLayer();
    if (!layer.clipboardOpen) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    if (format != CF_TEXT || memory == nullptr) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    // The text is copied under the lock and the lock is dropped before the rest: GlobalFree below
    // takes the same mutex and would wait for itself.
    std::string text;
    {
        std::lock_guard<std::mutex> lock(gGlobalMutex);
        GlobalBlock* block = FindBlock(memory);
        if (block == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        // Without a zero byte the search stops at the end of the block, so an unterminated text is
        // taken whole.
        const auto end = std::find(block->bytes.begin(), block->bytes.end(), '\0');
        text.assign(block->bytes.begin(), end);
    }
    // On failure the memory still belongs to the caller, who has to free it.
    if (!Backend().SetClipboardText(text)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // The clipboard owns the memory from now on.
    if (layer.clipboardOwned != nullptr && layer.clipboardOwned != memory)
        GlobalFree(layer.clipboardOwned);
    layer.clipboardOwned = memory;
    return memory;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    if (format != CF_TEXT)
        return FALSE;
    std::string text;
    return Backend().GetClipboardText(&text) && !text.empty() ? TRUE : FALSE;
}

HGLOBAL GlobalAlloc(UINT /*flags*/, SIZE_T bytes)
{
    if (bytes > kGlobalLimit) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto block = std::make_unique<GlobalBlock>();
    block->bytes.assign(bytes, '\0'); // always zeroed
    std::lock_guard<std::mutex> lock(gGlobalMutex);
    // The handle is a number and not an address, whatever the flags asked for, so the bytes can be
    // reached only through GlobalLock.
    const uintptr_t handle = gNextGlobal;
    gNextGlobal += 8;
    gGlobalBlocks.emplace(handle, std::move(block));
    return reinterpret_cast<HGLOBAL>(handle);
}

LPVOID GlobalLock(HGLOBAL memory)
{
    std::lock_guard<std::mutex> lock(gGlobalMutex);
    GlobalBlock* block = FindBlock(memory);
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++block->locks;
    // A block of size 0 gets a pointer to this byte, so that null keeps its one meaning, failure.
    // Other pointers hold until GlobalFree, as a block is never resized.
    static char empty = 0;
    return block->bytes.empty() ? &empty : block->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL memory)
{
    std::lock_guard<std::mutex> lock(gGlobalMutex);
    GlobalBlock* block = FindBlock(memory);
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (block->locks > 0)
        --block->locks;
    // FALSE means either the last unlock or a bad handle; the last error tells the two apart.
    SetLastError(ERROR_SUCCESS);
    return block->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL memory)
{
    std::lock_guard<std::mutex> lock(gGlobalMutex);
    // Frees the block even while it is locked, after which pointers from GlobalLock are dead.
    // Success is null, and a failure gives the handle back.
    if (gGlobalBlocks.erase(reinterpret_cast<uintptr_t>(memory)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return memory;
    }
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL memory)
{
    std::lock_guard<std::mutex> lock(gGlobalMutex);
    GlobalBlock* block = FindBlock(memory);
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return block->bytes.size();
}

// ---- the platform's own additions ------------------------------------------

bool IsHeadlessWindowing()
{
    return Backend().IsHeadless();
}

std::string GetMissingDisplayText()
{
    // Gives the text only when the program fell into headless mode for want of a display, not when
    // that mode was asked for.
    if (AsksForHeadless() || NamesDisplay())
        return std::string();
    return "no display: neither DISPLAY nor WAYLAND_DISPLAY is set. Start it on a display, or set "
           "BRANNOCH_HEADLESS=1 to run it without a window.";
}

std::string GetDisplayFailure()
{
    Backend();
    return TheLayer().displayFailure;
}

void* GetNativeWindow(HWND window)
{
    WindowBackend& backend = Backend();
    return Find(window) ? backend.NativeWindow(window) : nullptr;
}

void NotifyDisplayModeChanged(int width, int height)
{
    Layer& layer = TheLayer();
    // Both must be positive, or both become 0 and GetSystemMetrics goes back to the real screen;
    // 0, 0 thus ends a mode.
    layer.modeWidth = width > 0 && height > 0 ? width : 0;
    layer.modeHeight = width > 0 && height > 0 ? height : 0;
}

bool HasQueuedInput()
{
    Layer& layer = TheLayer();
    std::lock_guard<std::mutex> lock(layer.queueMutex);
    // Goes by the message number, so key and mouse messages that the program posted itself count
    // as well. Nothing is pumped here.
    return std::any_of(layer.queue.begin(), layer.queue.end(), [](const QueuedMessage& queued) {
        const UINT message = queued.msg.message;
        return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
               (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
    });
}

void DeliverInputEvent(const PlatformInputEvent& event)
{
    // Keys, text, mouse and close requests are only queued. Moves, sizes, minimising and focus
    // changes call window procedures during this call, so the caller must be ready for the program
    // to create or destroy windows meanwhile.
    Backend();
    Layer& layer = TheLayer();
    auto record = Find(event.window);
    if (record && record->destroying)
        return;
    switch (event.kind) {
    case PlatformInputEvent::kKeyDown:
    case PlatformInputEvent::kKeyUp: {
        const int key = SpecificKey(event.virtualKey & 0xFF);
        if (key == 0)
            return;
        const bool down = event.kind == PlatformInputEvent::kKeyDown;
        const bool wasDown = IsDown(layer.asyncKeys, key);
        // The state before the change is needed for releases: when Alt itself goes up, the table
        // no longer shows it, and only altBefore makes the message WM_SYSKEYUP.
        const bool altBefore = IsDown(layer.asyncKeys, VK_MENU);
        const bool controlBefore = IsDown(layer.asyncKeys, VK_CONTROL);
        SetKeyDown(layer.asyncKeys, key, down);
        // Flips on a fresh press only; auto-repeat while the key is held leaves the toggle alone.
        if (down && !wasDown && IsToggleKey(key))
            layer.toggles[key] ^= 1;
        const bool alt = IsDown(layer.asyncKeys, VK_MENU);
        const bool control = IsDown(layer.asyncKeys, VK_CONTROL);
        // Keys pressed with Alt (and not Ctrl, which makes AltGr) are system keys.
        const bool system = down ? ((alt && !control) || key == VK_F10)
                                 : ((altBefore && !controlBefore) || key == VK_F10);
        const bool extended = event.extended || key == VK_RCONTROL || key == VK_RMENU;
        // A repeat count of 1 in the low word and the scan code in bits 16 to 23: scan code 0x1E
        // gives 0x001E0001. The flags are added above these.
        LPARAM lParam = 1 | (static_cast<LPARAM>(event.scanCode & 0xFF) << 16);
        if (extended)
            lParam |= kKeyExtendedBit;
        if (alt)
            lParam |= kKeyAltContextBit;
        // A release implies that the key was down before, so the bit is set for it too.
        if (!down || wasDown || event.repeat)
            lParam |= kKeyPreviousStateBit;
        if (!down)
            lParam |= kKeyTransitionBit;
        // Keys follow the focus and not the window named by the event. By now the live table has
        // changed, even if nobody receives the message.
        HWND target = layer.focus != nullptr ? layer.focus : (record ? record->handle : layer.active);
        if (target == nullptr)
            return;
        const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
        // The message carries the generic code, VK_SHIFT for either Shift, while the entry keeps
        // the side for the table.
        PostInput(target, message, static_cast<WPARAM>(GenericKey(key)), lParam, key, down);
        return;
    }
    case PlatformInputEvent::kText: {
        if (event.character == 0)
            return;
        HWND target = layer.focus != nullptr ? layer.focus : (record ? record->handle : layer.active);
        if (target != nullptr)
            PostInput(target, WM_CHAR, event.character, 1, 0, false);
        return;
    }
    case PlatformInputEvent::kMouseMove:
    case PlatformInputEvent::kMouseButtonDown:
    case PlatformInputEvent::kMouseButtonUp:
    case PlatformInputEvent::kMouseWheel: {
        if (!record)
            return;
        // Set before posting, because MakeMessage stamps the message with this position. The
        // event's own coordinates count from the client area.
        layer.cursorX = record->client.left + event.x;
        layer.cursorY = record->client.top + event.y;
        const LPARAM position = MAKELPARAM(event.x, event.y);
        if (event.kind == PlatformInputEvent::kMouseMove) {
            PostInput(record->handle, WM_MOUSEMOVE, MouseFlags(), position, 0, false);
            return;
        }
        if (event.kind == PlatformInputEvent::kMouseWheel) {
            // Wheel messages carry screen coordinates, while the move and button messages carry
            // client ones.
            const LPARAM screen = MAKELPARAM(layer.cursorX.load(), layer.cursorY.load());
            HWND target = layer.focus != nullptr ? layer.focus : record->handle;
            PostInput(target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(MouseFlags()), event.wheelDelta), screen,
                      0, false);
            if (layer.wheelMessage != 0)
                PostInput(target, layer.wheelMessage, static_cast<WPARAM>(static_cast<intptr_t>(event.wheelDelta)),
                          screen, 0, false);
            return;
        }
        UINT downMessage = 0;
        UINT upMessage = 0;
        UINT doubleMessage = 0;
        switch (event.button) {
        case VK_LBUTTON:
            downMessage = WM_LBUTTONDOWN;
            upMessage = WM_LBUTTONUP;
            doubleMessage = WM_LBUTTONDBLCLK;
            break;
        case VK_RBUTTON:
            downMessage = WM_RBUTTONDOWN;
            upMessage = WM_RBUTTONUP;
            doubleMessage = WM_RBUTTONDBLCLK;
            break;
        case VK_MBUTTON:
            downMessage = WM_MBUTTONDOWN;
            upMessage = WM_MBUTTONUP;
            doubleMessage = WM_MBUTTONDBLCLK;
            break;
        default:
            return;
        }
        const bool down = event.kind == PlatformInputEvent::kMouseButtonDown;
        SetKeyDown(layer.asyncKeys, event.button, down);
        UINT message = upMessage;
        if (down) {
            // Every second click of a series is the double click.
            const bool second = event.clicks >= 2 && event.clicks % 2 == 0;
            // Four quick clicks give down, double, down, double. A class without CS_DBLCLKS gets
            // four plain presses.
            message = second && (record->classStyle & CS_DBLCLKS) ? doubleMessage : downMessage;
        }
        PostInput(record->handle, message, MouseFlags(), position, event.button, down);
        return;
    }
    case PlatformInputEvent::kWindowMoved:
        // A position equal to the record's is the echo of a move this layer made itself and must
        // not send a second WM_MOVE.
        if (record && (event.x != record->client.left || event.y != record->client.top)) {
            const int width = Width(record->client);
            const int height = Height(record->client);
            record->client = RECT{event.x, event.y, event.x + width, event.y + height};
            SendMove(record);
        }
        return;
    case PlatformInputEvent::kWindowResized:
        if (record && (event.width != Width(record->client) || event.height != Height(record->client))) {
            record->client.right = record->client.left + std::max(event.width, 0);
            record->client.bottom = record->client.top + std::max(event.height, 0);
            if (!record->minimized) {
                record->needsPaint = true;
                SendSize(record);
            }
        }
        return;
    case PlatformInputEvent::kWindowMinimized:
        if (record)
            SetMinimized(record, true, false);
        return;
    case PlatformInputEvent::kWindowRestored:
        if (record)
            SetMinimized(record, false, false);
        return;
    case PlatformInputEvent::kWindowExposed:
        if (record) {
            record->needsPaint = true;
            WakeQueue();
        }
        return;
    case PlatformInputEvent::kFocusGained:
        if (record)
            Activate(record->handle);
        return;
    case PlatformInputEvent::kFocusLost:
        // The whole program counts as inactive, even with other windows shown. If the focus went
        // to one of those, its own focus event activates the program again.
        if (record && layer.active == record->handle)
            Deactivate(record->handle, true);
        return;
    case PlatformInputEvent::kCloseRequested:
        if (record)
            PostMessageA(record->handle, WM_CLOSE, 0, 0);
        return;
    }
}

void ScriptKeyState(int virtualKey, bool down)
{
    Layer& layer = TheLayer();
    // Both tables change at once and no message is queued, so GetKeyState and GetAsyncKeyState
    // agree right away.
    SetKeyDown(layer.asyncKeys, virtualKey, down);
    SetKeyDown(layer.syncKeys, virtualKey, down);
}

void ScriptCursorPos(int x, int y)
{
    TheLayer().cursorX = x;
    TheLayer().cursorY = y;
}

void SetMessageBoxSink(MessageBoxSink sink)
{
    // Null brings the backend's own boxes back.
    TheLayer().boxSink = sink;
}

// Removes all windows without calling their procedures and puts the state back to its start.
// Registered message numbers, the message box sink and the counters for handles and atoms stay, as
// does the backend, which is chosen once per process.
void ResetWindowing()
{
    WindowBackend& backend = Backend();
    Layer& layer = TheLayer();
    for (auto& record : AllWindows()) {
        record->destroying = true;
        DestroyRecordQuietly(record);
    }
    layer.classes.clear();
    {
        // Other threads may still be posting, so the queue is cleared under its lock.
        std::lock_guard<std::mutex> lock(layer.queueMutex);
        layer.queue.clear();
        layer.quitPosted = false;
        layer.quitCode = 0;
    }
    gSignalPending.store(0);
    std::memset(layer.asyncKeys, 0, sizeof layer.asyncKeys);
    std::memset(layer.syncKeys, 0, sizeof layer.syncKeys);
    std::memset(layer.toggles, 0, sizeof layer.toggles);
    layer.cursorX = 0;
    layer.cursorY = 0;
    layer.cursorCount = 0;
    layer.cursorShape = nullptr;
    layer.cursorShapeSet = false;
    layer.focus = nullptr;
    layer.active = nullptr;
    layer.capture = nullptr;
    layer.appActive = false;
    layer.lastMessageTime = 0;
    layer.modeWidth = 0;
    layer.modeHeight = 0;
    layer.clipboardOpen = false;
    if (layer.clipboardOwned != nullptr)
        GlobalFree(layer.clipboardOwned);
    if (layer.clipboardRead != nullptr)
        GlobalFree(layer.clipboardRead);
    layer.clipboardOwned = nullptr;
    layer.clipboardRead = nullptr;
    backend.SetClipboardText(std::string());
    backend.SetCursorVisible(true);
}
