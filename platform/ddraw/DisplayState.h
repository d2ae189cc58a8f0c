// The display behind one DirectDraw object, shared with every object made
// from it: cooperative level, display mode, video memory, the primary
// surface, and the Direct3D handle tables. Surfaces keep it alive, so a
// surface released after its DirectDraw object still works.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

#include "platform/ddraw/D3D.h"

class MemorySurface;
class SoftwareMaterial;

class DisplayState
{
public:
    explicit DisplayState(bool has3DHardware);
    ~DisplayState();

    bool Has3DHardware() const { return mHas3DHardware; }

    // Cooperative level.
    HRESULT SetCooperativeLevel(HWND window, DWORD flags);
    bool CooperativeLevelSet() const { return mCooperativeLevelSet; }
    bool Exclusive() const { return mExclusive; }
    HWND Window() const { return mWindow; }

    // Display mode: the one set, else the desktop.
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits);
    HRESULT RestoreDisplayMode();
    bool ModeSet() const { return mModeSet; }
    DWORD DisplayWidth() const;
    DWORD DisplayHeight() const;
    DDPIXELFORMAT DisplayFormat() const;
    // Counts mode changes; a primary surface made for another mode cannot
    // be restored.
    unsigned ModeGeneration() const { return mModeGeneration; }

    // Video memory: reserved by surfaces that live there.
    bool ReserveVideoMemory(uint64_t bytes);
    void ReturnVideoMemory(uint64_t bytes);
    DWORD VideoMemoryTotal() const;
    DWORD VideoMemoryFree() const;

    // The one primary surface (not owned).
    MemorySurface* Primary() const { return mPrimary; }
    bool ClaimPrimary(MemorySurface* surface);
    void ReleasePrimary(MemorySurface* surface);

    // Shows the primary surface's pixels in the window (full screen: all of
    // it; windowed: the part under the window's client area). Only the
    // thread that made the display presents: on any other thread the call
    // just marks the primary changed.
    void PresentPrimary(MemorySurface* primary);
    // On the presenting thread: shows the primary when another thread
    // changed it since the last presentation; true when it did.
    bool PresentPendingPrimary();
    bool PresentPending() const { return mPresentPending.load(); }
    // Held while the pages' memory is written from another thread (a
    // repaint timer) and while the pages are flipped or presented, so that
    // presentation never reads a half-written page. Recursive: a flip
    // presents while it holds it.
    std::recursive_mutex& PageMutex() { return mPageMutex; }

    // Direct3D handles: non-zero numbers, never reused.
    DWORD AddTextureHandle(MemorySurface* surface);
    void RemoveTextureHandle(DWORD handle);
    MemorySurface* TextureFromHandle(DWORD handle) const;
    DWORD AddMaterialHandle(SoftwareMaterial* material);
    void RemoveMaterialHandle(DWORD handle);
    SoftwareMaterial* MaterialFromHandle(DWORD handle) const;

private:
    void ChangeMode();

    const bool mHas3DHardware;
    bool mCooperativeLevelSet = false;
    bool mExclusive = false;
    HWND mWindow = nullptr;
    bool mModeSet = false;
    DWORD mModeWidth = 0;
    DWORD mModeHeight = 0;
    DWORD mModeBits = 0;
    unsigned mModeGeneration = 0;
    uint64_t mVideoMemoryUsed = 0;
    MemorySurface* mPrimary = nullptr;

    mutable std::mutex mMutex;
    const std::thread::id mPresentThread = std::this_thread::get_id();
    std::atomic<bool> mPresentPending{false};
    std::recursive_mutex mPageMutex;
    DWORD mNextHandle = 1;
    std::map<DWORD, MemorySurface*> mTextures;
    std::map<DWORD, SoftwareMaterial*> mMaterials;
};
