#include "platform/sdl/X11Watch.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/win32/DebugOutput.h"

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)

struct WatchedWindow
{
    HWND window = nullptr; // null once the program destroys it
    bool lost = false;
    bool reported = false;
};

struct X11Watch
{
    bool installed = false;
    bool connectionLost = false;
    int connectionFd = -1;
    int errorsSeen = 0;
    std::map<unsigned long, WatchedWindow> windows; // by X window id
};

// Never destroyed: Xlib may call the handlers while the program exits.
X11Watch& Watch()
{
    static X11Watch* watch = new X11Watch;
    return *watch;
}

// A window of ours that another client destroyed, said once.
void MarkDestroyed(WatchedWindow& watched)
{
    if (!watched.lost && watched.window != nullptr)
        OutputDebugStringA("Windowing: WARNING: the window was destroyed by another program\n");
    watched.lost = true;
}

// X errors logged; later ones are ignored without a line.
constexpr int kLoggedXErrors = 16;

// No X error ends the program: Xlib's handler would exit() in the middle of
// whatever runs (another client destroying our window makes SDL's next
// request on it fail), and the exit handlers of the sound library then
// abort. The request simply failed; a lost window is closed through
// WM_CLOSE. Called inside Xlib: no requests may be made here.
int OnXError(Display* display, XErrorEvent* error)
{
    X11Watch& watch = Watch();
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        auto it = watch.windows.find(error->resourceid);
        if (it != watch.windows.end()) {
            // The requests that SDL still makes on a lost window fail too.
            MarkDestroyed(it->second);
            return 0;
        }
    }
    if (watch.errorsSeen++ < kLoggedXErrors) {
        char text[128] = {};
        XGetErrorText(display, error->error_code, text, sizeof text);
        char line[256];
        std::snprintf(line, sizeof line, "Windowing: X error ignored: %s (request %d, resource 0x%lx)\n", text,
                      static_cast<int>(error->request_code), error->resourceid);
        OutputDebugStringA(line);
        if (watch.errorsSeen == kLoggedXErrors)
            OutputDebugStringA("Windowing: further X errors are ignored without a line\n");
    }
    return 0;
}

// Returning instead of exiting leaves the connection marked dead: Xlib
// turns later requests on it into no-ops.
void OnXIOErrorExit(Display*, void*) {}

// The return point of the X call now running under RunX11Call, if any.
jmp_buf* gEscape = nullptr;

// Called when the connection breaks; Xlib then calls the exit handler.
int OnXIOError(Display*)
{
    X11Watch& watch = Watch();
    if (!watch.connectionLost)
        OutputDebugStringA("Windowing: WARNING: the connection to the X server was lost\n");
    watch.connectionLost = true;
    for (auto& entry : watch.windows)
        entry.second.lost = true;
    // Between here and the return point lie the frames of SDL, Xlib and xcb
    // and the C++ frames of the guarded call (RunX11Guarded's callers: the
    // frame presentation and the event polls), none of which may hold an
    // object with a destructor; the connection is never used again.
    if (gEscape != nullptr)
        std::longjmp(*gEscape, 1);
    // Before the first window Xlib's own exit handler comes next: its exit()
    // would run the sound library's exit handlers, which abort. The start
    // has failed; it ends here without them.
    if (watch.connectionFd < 0) {
        std::fflush(nullptr);
        _exit(1);
    }
    return 0;
}

// Installs the handlers once, before SDL makes its first window: a window
// destroyed by another client while SDL still sets it up fails SDL's
// requests as well.
void InstallHandlers()
{
    X11Watch& watch = Watch();
    if (watch.installed)
        return;
    watch.installed = true;
    // A write to a server that went away must fail (and reach the I/O
    // error handler) rather than end the process with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnXIOError);
}

#endif

} // namespace

void StartX11Watch()
{
#if defined(SDL_VIDEO_DRIVER_X11)
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "x11") == 0)
        InstallHandlers();
#endif
}

void WatchX11Window(SDL_Window* native, HWND window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (native == nullptr || !SDL_GetWindowWMInfo(native, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    InstallHandlers();
    X11Watch& watch = Watch();
    if (watch.connectionFd < 0) {
        XSetIOErrorExitHandler(info.info.x11.display, OnXIOErrorExit, nullptr);
        watch.connectionFd = ConnectionNumber(info.info.x11.display);
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    watch.windows[info.info.x11.window] = WatchedWindow{window, false, false};
#else
    (void)native;
    (void)window;
#endif
}

void ForgetX11Window(HWND window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    for (auto& entry : Watch().windows) {
        if (entry.second.window == window)
            entry.second.window = nullptr;
    }
#else
    (void)window;
#endif
}

void NoteX11Event(const SDL_SysWMmsg* message)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    if (message == nullptr || message->subsystem != SDL_SYSWM_X11 || message->msg.x11.event.type != DestroyNotify)
        return;
    auto it = Watch().windows.find(message->msg.x11.event.xdestroywindow.window);
    if (it != Watch().windows.end())
        MarkDestroyed(it->second);
#else
    (void)message;
#endif
}

std::vector<HWND> TakeLostX11Windows()
{
    std::vector<HWND> lost;
#if defined(SDL_VIDEO_DRIVER_X11)
    for (auto& entry : Watch().windows) {
        WatchedWindow& watched = entry.second;
        if (watched.lost && !watched.reported && watched.window != nullptr) {
            watched.reported = true;
            lost.push_back(watched.window);
        }
    }
#endif
    return lost;
}

bool RunX11Call(void (*call)(void* data), void* data)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    if (Watch().connectionLost)
        return false;
    jmp_buf escape;
    jmp_buf* const outer = gEscape;
    if (setjmp(escape) != 0) {
        gEscape = outer;
        return false;
    }
    gEscape = &escape;
    call(data);
    gEscape = outer;
    return true;
#else
    call(data);
    return true;
#endif
}

bool WaitForX11Input(int milliseconds)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    const X11Watch& watch = Watch();
    if (!watch.installed || watch.connectionFd < 0)
        return false;
    if (!watch.connectionLost) {
        pollfd wait{watch.connectionFd, POLLIN, 0};
        // A signal ends the wait early, as SDL's own wait does.
        ::poll(&wait, 1, milliseconds < 0 ? 0 : milliseconds);
    }
    return true;
#else
    (void)milliseconds;
    return false;
#endif
}

bool IsX11ConnectionLost()
{
#if defined(SDL_VIDEO_DRIVER_X11)
    return Watch().connectionLost;
#else
    return false;
#endif
}
