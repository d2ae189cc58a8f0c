// A palette of 16 or 256 entries.
#pragma once

#include <atomic>

#include "platform/ddraw/DDraw.h"

// Keeps a palette's entries inside the object itself, reference counted so that surfaces can share
// one. The count starts at one for the creator; a surface that stores the pointer adds its own
// reference.
class MemoryPalette final : public IDirectDrawPalette
{
public:
    // flags: DDPCAPS_8BIT or DDPCAPS_4BIT, with the others accepted.
    static HRESULT Create(DWORD flags, const PALETTEENTRY* entries, MemoryPalette** palette);
    static MemoryPalette* From(IDirectDrawPalette* palette);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetCaps(LPDWORD caps) override;
    HRESULT GetEntries(DWORD flags, DWORD start, DWORD count, LPPALETTEENTRY entries) override;
    HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, LPPALETTEENTRY entries) override;

    int Size() const { return mSize; }
    const PALETTEENTRY* Entries() const { return mEntries; }

private:
    MemoryPalette(DWORD flags, int size);
    ~MemoryPalette() override;

    std::atomic<ULONG> mRefs{1};
    DWORD mCaps;
    int mSize;
    // Room for 256 entries whatever mSize is, zeroed at construction; readers go by Size().
    PALETTEENTRY mEntries[256] = {};
};
