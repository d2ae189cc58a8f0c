// DirectDrawCreate, DirectDrawEnumerateA, the identifiers and the system
// palette of the stand-in.
#include <cstring>
#include <string>
#include <vector>

#include "platform/ddraw/DDrawSettings.h"
#include "platform/ddraw/FaultInjector.h"
#include "platform/ddraw/MemoryDirectDraw.h"

// Identifiers of our own; only their distinctness matters.
#define BRANNOCH_DDRAW_IID(name, n) \
    const IID name = {0x6272d000u + (n), 0x4444, 0x4452, {0x42, 0x52, 0x41, 0x4E, 0x4E, 0x4F, 0x43, 0x48}};

// The number is added to the first field, giving 0x6272d001 here and 0x6272d010 for the sixteenth.
// The other fields are the same throughout, so each number may be used only once.
BRANNOCH_DDRAW_IID(IID_IDirectDraw, 1)
BRANNOCH_DDRAW_IID(IID_IDirectDraw2, 2)
BRANNOCH_DDRAW_IID(IID_IDirectDrawSurface, 3)
BRANNOCH_DDRAW_IID(IID_IDirectDrawSurface2, 4)
BRANNOCH_DDRAW_IID(IID_IDirectDrawSurface3, 5)
BRANNOCH_DDRAW_IID(IID_IDirectDrawPalette, 6)
BRANNOCH_DDRAW_IID(IID_IDirectDrawClipper, 7)
BRANNOCH_DDRAW_IID(IID_IDirect3D2, 8)
BRANNOCH_DDRAW_IID(IID_IDirect3DDevice2, 9)
BRANNOCH_DDRAW_IID(IID_IDirect3DViewport2, 10)
BRANNOCH_DDRAW_IID(IID_IDirect3DMaterial2, 11)
BRANNOCH_DDRAW_IID(IID_IDirect3DTexture2, 12)
BRANNOCH_DDRAW_IID(IID_IDirect3DHALDevice, 13)
BRANNOCH_DDRAW_IID(IID_IDirect3DRGBDevice, 14)
BRANNOCH_DDRAW_IID(IID_IDirect3DRampDevice, 15)
BRANNOCH_DDRAW_IID(IID_IDirect3DMMXDevice, 16)

#undef BRANNOCH_DDRAW_IID

HRESULT DirectDrawCreate(GUID* guid, LPDIRECTDRAW* directDraw, IUnknown* outer)
{
    // Checked before the out pointer is touched. From the next statement on, a failing call leaves
    // the caller with null.
    if (directDraw == nullptr || outer != nullptr)
        return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    if (HRESULT fault = FaultInjector::Get().Check("DirectDrawCreate"))
        return fault;
    bool has3D = false;
    // A null guid skips the lookup, so the primary display's object is made with has3D false.
    if (guid != nullptr) {
        bool found = false;
        // Drivers() returns a copy that lives until the loop ends. If two drivers share a guid,
        // the first one decides has3D.
        for (const DriverOffer& driver : DDrawSettings::Get().Drivers()) {
            if (driver.guid == *guid) {
                found = true;
                has3D = driver.has3D;
                break;
            }
        }
        if (!found)
            return DDERR_INVALIDDIRECTDRAWGUID;
    }
    *directDraw = static_cast<IDirectDraw2*>(new MemoryDirectDraw(has3D));
    return DD_OK;
}

HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context)
{
    if (callback == nullptr)
        return DDERR_INVALIDPARAMS;
    if (HRESULT fault = FaultInjector::Get().Check("DirectDrawEnumerateA"))
        return fault;
    char primaryDescription[] = "Primary Display Driver";
    char primaryName[] = "display";
    // Being stopped by the callback is a normal end, hence DD_OK and no error.
    if (!callback(nullptr, primaryDescription, primaryName, context))
        return DD_OK;
    // Walks a copy and holds no settings lock, so a callback may itself read or replace the driver
    // list.
    for (const DriverOffer& driver : DDrawSettings::Get().Drivers()) {
        GUID guid = driver.guid;
        // The callback takes non-const text, so it gets writable, terminated buffers of its own.
        // They and the guid copy last for one call only; a callback that wants to keep them must
        // copy them.
        std::vector<char> description(driver.description.begin(), driver.description.end());
        description.push_back('\0');
        std::vector<char> name(driver.name.begin(), driver.name.end());
        name.push_back('\0');
        if (!callback(&guid, description.data(), name.data(), context))
            break;
    }
    return DD_OK;
}

UINT GetSystemPaletteEntries(HDC, UINT start, UINT count, LPPALETTEENTRY entries)
{
    // Rejecting start >= 256 first keeps the unsigned 256 - start below from wrapping. With start
    // 250 and count 10, count is cut to 6.
    if (entries == nullptr || start >= 256)
        return 0;
    if (count > 256 - start)
        count = 256 - start;
    // The twenty colours a palettised desktop reserves, the rest black.
    static const BYTE kStatic[20][3] = {
        {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
        {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
        {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
        {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    for (UINT i = 0; i < count; ++i) {
        const UINT index = start + i;
        PALETTEENTRY e{0, 0, 0, 0};
        // Indices 0 to 9 use the first ten rows and 246 to 255 the last ten: 250 - 236 = 14, which
        // is {0, 255, 0}. For the rest slot is -1 and the entry stays black.
        const int slot = index < 10 ? static_cast<int>(index) : (index >= 246 ? static_cast<int>(index) - 236 : -1);
        if (slot >= 0) {
            e.peRed = kStatic[slot][0];
            e.peGreen = kStatic[slot][1];
            e.peBlue = kStatic[slot][2];
        }
        entries[i] = e;
    }
    // The number of entries written, which may be less than was asked for.
    return count;
}
