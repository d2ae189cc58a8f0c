#include "platform/sdl/Present.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>

#include "platform/sdl/X11Watch.h"
#include "platform/win32/Window.h"

namespace {

struct WindowPresentation
{
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
};

// A window made to cover its screen, and how it was before.
struct SavedPlacement
{
    bool bordered = true;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
std::map<SDL_Window*, SavedPlacement>& gFullScreenWindows = *new std::map<SDL_Window*, SavedPlacement>;

// Never destroyed: windows may be forgotten while the program exits.
std::map<SDL_Window*, WindowPresentation>& gPresentations = *new std::map<SDL_Window*, WindowPresentation>;
std::atomic<unsigned long> gFrameCount{0};

void DropTexture(WindowPresentation& p)
{
    if (p.texture != nullptr)
        SDL_DestroyTexture(p.texture);
    p.texture = nullptr;
    p.textureWidth = 0;
    p.textureHeight = 0;
}

// The window's renderer, made on first use. A renderer that SDL replaced
// (or destroyed with an earlier window at the same address) is not reused.
// Makes the window a borderless one over its whole screen.
bool CoverScreen(SDL_Window* window)
{
    SDL_Rect bounds;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0)
        return false;
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowSize(window, bounds.w, bounds.h);
    SDL_SetWindowPosition(window, bounds.x, bounds.y);
    SDL_RaiseWindow(window);
    return true;
}

WindowPresentation* PresentationFor(SDL_Window* window)
{
    WindowPresentation& p = gPresentations[window];
    SDL_Renderer* current = SDL_GetRenderer(window);
    if (p.renderer != nullptr && current != p.renderer) {
        p.renderer = nullptr;
        p.texture = nullptr;   // died with its renderer
        p.textureWidth = p.textureHeight = 0;
    }
    if (p.renderer == nullptr) {
        // Frames are made on the CPU, so SDL's software renderer is the
        // quickest way to show them and keeps GL drivers (and their memory)
        // out of the process; SDL_RENDER_DRIVER still picks another.
        const bool chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
        if (!chosen && SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION) == nullptr)
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        const Uint32 first = chosen ? 0 : SDL_RENDERER_SOFTWARE;
        p.renderer = current != nullptr ? current : SDL_CreateRenderer(window, -1, first);
        if (p.renderer == nullptr)
            p.renderer = SDL_CreateRenderer(window, -1, chosen ? SDL_RENDERER_SOFTWARE : 0);
        if (p.renderer == nullptr) {
            gPresentations.erase(window);
            return nullptr;
        }
        // Some renderers remake the native window, which loses its place.
        if (gFullScreenWindows.count(window) != 0)
            CoverScreen(window);
    }
    return &p;
}

SDL_Window* NativeWindow(HWND window)
{
    if (window == nullptr || !SDL_WasInit(SDL_INIT_VIDEO))
        return nullptr;
    return static_cast<SDL_Window*>(GetNativeWindow(window));
}

bool ShowFrame(HWND window, const PresentImage& image, int clientWidth, int clientHeight, int offsetX,
               int offsetY);

} // namespace

bool PresentFrame(HWND window, const PresentImage& image, int clientWidth, int clientHeight, int offsetX,
                  int offsetY)
{
    // A connection lost while the frame goes out ends the call here.
    bool shown = false;
    if (!RunX11Guarded([&] { shown = ShowFrame(window, image, clientWidth, clientHeight, offsetX, offsetY); }))
        return false;
    return shown;
}

namespace {

bool ShowFrame(HWND window, const PresentImage& image, int clientWidth, int clientHeight, int offsetX,
               int offsetY)
{
    gFrameCount.fetch_add(1, std::memory_order_relaxed);
    SDL_Window* native = NativeWindow(window);
    if (native == nullptr || clientWidth <= 0 || clientHeight <= 0 || clientWidth > 16384 || clientHeight > 16384)
        return false;
    WindowPresentation* p = PresentationFor(native);
    if (p == nullptr)
        return false;
    if (p->texture == nullptr || p->textureWidth != clientWidth || p->textureHeight != clientHeight) {
        DropTexture(*p);
        p->texture = SDL_CreateTexture(p->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                       clientWidth, clientHeight);
        if (p->texture == nullptr)
            return false;
        p->textureWidth = clientWidth;
        p->textureHeight = clientHeight;
    }

    void* bits = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(p->texture, nullptr, &bits, &pitch) != 0)
        return false;
    auto* rows = static_cast<uint8_t*>(bits);
    // The part of the image that lies inside the client area.
    const int x0 = offsetX < 0 ? 0 : offsetX;
    const int y0 = offsetY < 0 ? 0 : offsetY;
    const int x1 = std::min(clientWidth, offsetX + image.width);
    const int y1 = std::min(clientHeight, offsetY + image.height);
    const bool covers = x0 == 0 && y0 == 0 && x1 == clientWidth && y1 == clientHeight;
    if (!covers)
        for (int y = 0; y < clientHeight; ++y)
            std::memset(rows + static_cast<intptr_t>(y) * pitch, 0, static_cast<size_t>(clientWidth) * 4);
    if (x1 > x0 && y1 > y0 && image.pixels != nullptr) {
        PresentImage part = image;
        const int bytesPerPixel =
            image.format == PresentPixels::kXrgb8888 ? 4 : (image.format == PresentPixels::kPalette8 ? 1 : 2);
        part.pixels = static_cast<const uint8_t*>(image.pixels) +
                      static_cast<intptr_t>(y0 - offsetY) * image.pitch +
                      static_cast<intptr_t>(x0 - offsetX) * bytesPerPixel;
        part.width = x1 - x0;
        part.height = y1 - y0;
        ConvertToXrgb8888(part,
                          reinterpret_cast<uint32_t*>(rows + static_cast<intptr_t>(y0) * pitch + x0 * 4), pitch);
    }
    SDL_UnlockTexture(p->texture);

    SDL_RenderSetLogicalSize(p->renderer, clientWidth, clientHeight);
    SDL_SetRenderDrawColor(p->renderer, 0, 0, 0, 255);
    SDL_RenderClear(p->renderer);
    SDL_RenderCopy(p->renderer, p->texture, nullptr, nullptr);
    SDL_RenderPresent(p->renderer);
    return true;
}

} // namespace

bool PresentSetFullScreen(HWND window, bool fullScreen, int width, int height)
{
    (void)width;
    (void)height;
    SDL_Window* native = NativeWindow(window);
    if (native == nullptr)
        return false;
    // Full screen is a borderless window over the whole screen: the screen
    // keeps its resolution and frames are scaled to it. This also works
    // where no window manager would honour a full-screen request.
    auto it = gFullScreenWindows.find(native);
    if (fullScreen) {
        if (it == gFullScreenWindows.end()) {
            SavedPlacement saved;
            saved.bordered = (SDL_GetWindowFlags(native) & SDL_WINDOW_BORDERLESS) == 0;
            SDL_GetWindowPosition(native, &saved.x, &saved.y);
            SDL_GetWindowSize(native, &saved.width, &saved.height);
            gFullScreenWindows[native] = saved;
        }
        return CoverScreen(native);
    }
    if (it == gFullScreenWindows.end())
        return true;
    const SavedPlacement saved = it->second;
    gFullScreenWindows.erase(it);
    SDL_SetWindowBordered(native, saved.bordered ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowSize(native, saved.width, saved.height);
    SDL_SetWindowPosition(native, saved.x, saved.y);
    return true;
}

bool PresentGetDesktopSize(int* width, int* height)
{
    if (width == nullptr || height == nullptr || !SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return false;
    *width = mode.w;
    *height = mode.h;
    return true;
}

void PresentForget(HWND window)
{
    SDL_Window* native = NativeWindow(window);
    if (native == nullptr)
        return;
    gFullScreenWindows.erase(native);
    auto it = gPresentations.find(native);
    if (it == gPresentations.end())
        return;
    if (it->second.renderer != nullptr && SDL_GetRenderer(native) == it->second.renderer) {
        DropTexture(it->second);
        SDL_DestroyRenderer(it->second.renderer);
    }
    gPresentations.erase(it);
}

unsigned long PresentFrameCount()
{
    return gFrameCount.load(std::memory_order_relaxed);
}
