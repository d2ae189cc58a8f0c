// A clipper bound to a window: blits onto the primary surface that carries
// it are limited to the window's client area.
#pragma once

#include <atomic>

#include "platform/ddraw/DDraw.h"

class MemoryClipper final : public IDirectDrawClipper
{
public:
    static HRESULT Create(MemoryClipper** clipper);
    static MemoryClipper* From(IDirectDrawClipper* clipper);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetHWnd(HWND* window) override;
    HRESULT SetHWnd(DWORD flags, HWND window) override;

    HWND Window() const { return mWindow; }

private:
    MemoryClipper();
    ~MemoryClipper() override;

    std::atomic<ULONG> mRefs{1};
    HWND mWindow = nullptr;
};
