// Keeps the X connection's errors from ending the program. Xlib's own
// handlers end the process with exit() when a window of ours is destroyed by
// another client (the next request naming it fails with BadWindow or
// BadDrawable) or when the connection to the X server is lost. The watch
// installs handlers that log and ignore every X error, note such a loss,
// and note the window's DestroyNotify too (SDL hands it on as a
// window-manager event); the SDL backend then closes the lost windows
// through WM_CLOSE, so the program shuts down the usual way. SIGPIPE is
// ignored from then on, so that writing to a server that is gone fails
// instead of ending the process.
//
// Main thread only, as SDL's video is.
#pragma once

#include <vector>

#include "platform/win32/WinTypes.h"

struct SDL_Window;
struct SDL_SysWMmsg;

// Installs the handlers when SDL's video runs on X11; called once SDL's
// video has started, before its first window.
void StartX11Watch();
// Starts watching the window's X resources; does nothing unless SDL's video
// runs on X11.
void WatchX11Window(SDL_Window* native, HWND window);
// The window is being destroyed by the program: errors that its own
// destruction may still raise are dropped too.
void ForgetX11Window(HWND window);
// An X event that SDL handed on (SDL_SYSWMEVENT).
void NoteX11Event(const SDL_SysWMmsg* message);
// The windows lost since the last call, each reported once.
std::vector<HWND> TakeLostX11Windows();
// The connection to the X server is gone: SDL must not be asked to do
// anything with its windows any more (some of its calls would wait forever
// for a reply).
bool IsX11ConnectionLost();
// Runs the call so that a connection lost inside it comes back here instead
// of returning into Xlib: Xlib and SDL, going on after the loss, read a
// reply that never came (a null event, "too much data requested") and
// crash. False when the connection was lost during the call; nothing may
// then use the connection again.
bool RunX11Call(void (*call)(void* data), void* data);
template <class Call>
bool RunX11Guarded(Call&& call)
{
    return RunX11Call([](void* data) { (*static_cast<Call*>(data))(); }, &call);
}
// Waits up to the time for input on the X connection, without reading it
// (SDL_PollEvent reads it later, asking XPending first). SDL's own wait
// reads with XNextEvent, which follows a null event queue when the server
// goes away during the wait. False when no X window is watched: the caller
// waits through SDL.
bool WaitForX11Input(int milliseconds);
