/*
 * A reference-counted colour table of 16 or 256 entries, with its size fixed at creation by the
 * flags. Callers read and write ranges of it by copy, and DisplayState reads the entries directly
 * when it presents an 8-bit primary.
 */
#include "platform/ddraw/MemoryPalette.h"

#include <cstring>

#include "platform/ddraw/FaultInjector.h"
#include "platform/ddraw/ObjectRegistry.h"

HRESULT MemoryPalette::Create(DWORD flags, const PALETTEENTRY* entries, MemoryPalette** palette)
{
    if (palette == nullptr)
        return DDERR_INVALIDPARAMS;
    *palette = nullptr;
    if (HRESULT fault = FaultInjector::Get().Check("CreatePalette"))
        return fault;
    int size = 0;
    // The 8-bit flag wins if both are given, and having neither is an error.
    if (flags & DDPCAPS_8BIT)
        size = 256;
    else if (flags & DDPCAPS_4BIT)
        size = 16;
    else
        return DDERR_INVALIDPARAMS;
    auto* made = new MemoryPalette(flags, size);
    // The caller's array must hold the full table: 16 or 256 entries of four bytes each, so 64 or
    // 1024 bytes are read.
    if (entries != nullptr)
        std::memcpy(made->mEntries, entries, sizeof(PALETTEENTRY) * static_cast<size_t>(size));
    *palette = made;
    return DD_OK;
}

MemoryPalette* MemoryPalette::From(IDirectDrawPalette* palette)
{
    return dynamic_cast<MemoryPalette*>(palette);
}

MemoryPalette::MemoryPalette(DWORD flags, int size) : mCaps(flags), mSize(size)
{
    ObjectRegistry::ObjectCreated();
}

MemoryPalette::~MemoryPalette()
{
    ObjectRegistry::ObjectDestroyed();
}

HRESULT MemoryPalette::QueryInterface(REFIID riid, void** object)
{
    if (object == nullptr)
        return DDERR_INVALIDPARAMS;
    if (riid == IID_IUnknown || riid == IID_IDirectDrawPalette) {
        *object = static_cast<IDirectDrawPalette*>(this);
        AddRef();
        return DD_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG MemoryPalette::AddRef()
{
    return ++mRefs;
}

ULONG MemoryPalette::Release()
{
    const ULONG left = --mRefs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT MemoryPalette::GetCaps(LPDWORD caps)
{
    if (caps == nullptr)
        return DDERR_INVALIDPARAMS;
    *caps = mCaps;
    return DD_OK;
}

HRESULT MemoryPalette::GetEntries(DWORD, DWORD start, DWORD count, LPPALETTEENTRY entries)
{
    // Subtracting from the size avoids a start plus count that could wrap. With 256 entries and
    // start 250, a count of 6 passes and 7 is refused; start 256 passes only with count 0.
    if (entries == nullptr || start > static_cast<DWORD>(mSize) || count > static_cast<DWORD>(mSize) - start)
        return DDERR_INVALIDPARAMS;
    std::memcpy(entries, mEntries + start, sizeof(PALETTEENTRY) * count);
    return DD_OK;
}

HRESULT MemoryPalette::SetEntries(DWORD, DWORD start, DWORD count, LPPALETTEENTRY entries)
{
    if (entries == nullptr || start > static_cast<DWORD>(mSize) || count > static_cast<DWORD>(mSize) - start)
        return DDERR_INVALIDPARAMS;
    // This changes the table and does not repaint. An 8-bit primary shows the new colours at its
    // next presentation, which converts the entries afresh.
    std::memcpy(mEntries + start, entries, sizeof(PALETTEENTRY) * count);
    return DD_OK;
}
