/*
 * Raises renderer set-up failures as exceptions, writes them to the log and turns DirectX results
 * into English. ThrowRendererError packs the failing place and the result into a RendererError; a
 * catching function hands that to LogRendererError, which asks DirectXErrorText for the wording.
 * The wording comes from one constant table searched from the top, whose short codes are widened
 * to HRESULT values during the search. Text is passed by pointer throughout and nothing here
 * copies or frees it, so step and file strings must outlive the error, as literals do.
 */
#include "common/renderer/RendererError.h"

#include "core/LogStream.h"

// Does not return: control goes to the nearest handler that accepts a RendererError. A result of 0
// is accepted and is later logged as "No error."
void ThrowRendererError(int line, const char* file, const char* step, HRESULT result)
{
    // The constructor takes step before file, while this function takes file before step. Both are
    // const char*, so a swapped pair would still compile and show up only as a log line with the
    // two texts exchanged.
    throw RendererError(line, step, file, result);
}

// No separator is added after the prefix, so the prefix has to end in its own space.
// "Renderer::SetViewMatrix() failed during " with the step "Renderer::SetMatrix" gives
// "Renderer::SetViewMatrix() failed during Renderer::SetMatrix in file ", followed by the path and
// the line number.
void LogRendererError(const char* prefix, const RendererError& error)
{
    // A null prefix, step or file counts as empty text, so an error that carries little more than
    // a result still produces both lines. The fixed words remain in that case.
    gLogStream << (prefix != nullptr ? prefix : "") << (error.mStep != nullptr ? error.mStep : "") << " in file "
               << (error.mFile != nullptr ? error.mFile : "") << " at line " << error.mLine << "\n";
    // The location is flushed by itself, before the result text is looked up, so it does not wait
    // on the second line.
    gLogStream.Flush();
    // The lookup has a fallback text, so no null test is needed here as it is for the three
    // pointers above. The number itself is not logged: two different unlisted results give the
    // same line.
    gLogStream << "  Error = " << '"' << DirectXErrorText(error.mResult) << '"' << "\n";
    gLogStream.Flush();
}

namespace {

// One row of the lookup table, in which code and full together stand for a single HRESULT. A small
// number alone would be ambiguous: 0 with full set is the success value 0, whereas 0 without it
// would mean 0x88760000.
struct ErrorText
{
    int32_t code;   // DirectDraw-facility code, or a full HRESULT when `full`
    // Selects how DirectXErrorText builds the key: true compares code as it stands, false passes
    // it through Facility first. A general result such as E_FAIL needs true, since adding the base
    // would turn it into a different value.
    bool full;
    // Handed to callers as it is, so it has to have static lifetime, and it must not be null
    // because the log line streams it untested.
    const char* text;
};

// Adds a short code to the base 0x88760000, which holds the failure bit and the DirectDraw
// facility. Code 450 is 0x1C2, so it becomes 0x887601C2. Codes must stay within 0 to 0xFFFF, or
// the sum would carry into the facility bits; the highest in the table is 793.
constexpr HRESULT Facility(int code)
{
    // The sum is done in uint32_t because the base does not fit a signed 32-bit integer. The cast
    // then gives the negative HRESULT with the same bits.
    return static_cast<HRESULT>(0x88760000u + static_cast<uint32_t>(code));
}

// Shared by two rows, E_OUTOFMEMORY and code 380, which are different HRESULT values reported with
// the same sentence.
const char kOutOfMemoryText[] = "DirectDraw does not have enough memory to perform the operation.";

// Rows are matched by value and not by position, so the lookup does not rely on the ascending
// codes. If two rows gave the same HRESULT, the upper one would win. From 700 on the texts are
// constant names instead of sentences, except for 787.
const ErrorText kErrorTexts[] = {
    {0, true, "No error."},
    {E_NOTIMPL, true, "Action not supported."},
    {E_FAIL, true, "Generic failure."},
    {E_OUTOFMEMORY, true, kOutOfMemoryText},
    {E_INVALIDARG, true, "One or more of the parameters passed to the function are incorrect."},
    {5, false, "This object is already initialized."},
    {10, false, "This surface can not be attached to the requested surface."},
    {20, false, "This surface can not be detached from the requested surface."},
    {40, false, "Support is currently not available."},
    {55, false, "An exception was encountered while performing the requested operation."},
    {90, false, "Height of rectangle provided is not a multiple of the required alignment."},
    {95, false, "Unable to match the primary surface creation request with the existing primary surface."},
    {100, false, "One or more of the capability bits passed to the callback are incorrect."},
    {110, false, "The clip list given is not valid."},
    {120, false, "DirectDraw does not support the requested mode."},
    {130, false, "DirectDraw received a pointer that was an invalid DirectDraw object."},
    {145, false, "The pixel format was invalid as specified."},
    {150, false, "The rectangle provided was invalid."},
    {160, false, "Operation could not be carried out because one or more surfaces are locked."},
    {170, false, "There is no 3D present."},
    {180, false, "Operation could not be carried out because there is no alpha acceleration hardware present or available."},
    {205, false, "No clip list is available."},
    {210, false, "Operation could not be carried out because there is no colour conversion hardware present or available."},
    {212, false, "The application has not set a cooperative level."},
    {215, false, "The surface does not currently have a colour key."},
    {220, false, "Operation could not be carried out because there is no hardware support for the destination colour key."},
    {225, false, "Operation requires the application to have exclusive mode but the application does not have exclusive mode."},
    {230, false, "Flipping visible surfaces is not supported."},
    {240, false, "There is no GDI present."},
    {250, false, "Operation could not be carried out because there is no hardware present or available for mirroring."},
    {255, false, "The requested item was not found."},
    {260, false, "Operation could not be carried out because there is no overlay hardware present or available."},
    {280, false, "Operation could not be carried out because there is no appropriate raster operation hardware present or available."},
    {290, false, "Operation could not be carried out because there is no rotation hardware present or available."},
    {310, false, "Operation could not be carried out because there is no hardware support for stretching."},
    {316, false, "The surface is not a 4-bit colour palette surface."},
    {317, false, "The surface is not a 4-bit colour index palette surface."},
    {320, false, "The surface is not an 8-bit colour surface."},
    {330, false, "Operation could not be carried out because there is no texture mapping hardware present or available."},
    {335, false, "Operation could not be carried out because there is no hardware support for vertical blank synchronized operations."},
    {340, false, "Operation could not be carried out because there is no hardware support for Z-buffering."},
    {350, false, "Overlay surfaces could not be Z-layered based on their Z-order because the hardware does not support it."},
    {360, false, "The hardware needed for the requested operation has already been allocated."},
    {380, false, kOutOfMemoryText},
    {382, false, "The hardware does not support clipped overlays."},
    {384, false, "Only one colour key can be active on an overlay at a time."},
    {387, false, "Access to this palette is being refused because the palette is already locked by another thread."},
    {400, false, "No source colour key was specified for the operation."},
    {410, false, "This surface is already attached to the surface it is being attached to."},
    {420, false, "This surface is already a dependency of the surface it is being made a dependency of."},
    {430, false, "Access to this surface is being refused because the surface is already locked by another thread."},
    {440, false, "Access to this surface is being refused because no driver exists which can supply a pointer to the surface."},
    {450, false, "Access to this surface is being refused because the surface memory is gone. The DirectDrawSurface object representing this surface should have Restore called on it."},
    {460, false, "The requested surface is not attached."},
    {470, false, "Height requested by DirectDraw is too large."},
    {480, false, "Size requested by DirectDraw is too large, but the individual height and width are fine."},
    {490, false, "Width requested by DirectDraw is too large."},
    {510, false, "The pixel format requested is not supported by DirectDraw."},
    {520, false, "The bitmask in the pixel format requested is not supported by DirectDraw."},
    {537, false, "The vertical blank is in progress."},
    {540, false, "Informs DirectDraw that the previous blit which is transferring information to or from this surface is incomplete."},
    {560, false, "The rectangle was not aligned to the required horizontal boundary."},
    {561, false, "The GUID passed to DirectDrawCreate is not a valid DirectDraw driver identifier."},
    {562, false, "A DirectDraw object representing this driver has already been created for this process."},
    {563, false, "A hardware-only DirectDraw object creation was attempted but the driver did not support any hardware."},
    {564, false, "This process has already created a primary surface."},
    {565, false, "Software emulation is not available."},
    {566, false, "The region passed to the clipper's get clip list is too small."},
    {567, false, "An attempt was made to set a clip list for a clipper object that is already monitoring a window."},
    {568, false, "No clipper object is attached to the surface object."},
    {569, false, "The clipper notification requires a window handle, or no window handle has been set as the cooperative level window."},
    {570, false, "The window handle used by DirectDraw has been subclassed by another window procedure."},
    {571, false, "The cooperative level window handle has already been set and cannot be reset while surfaces or palettes exist."},
    {572, false, "No palette object is attached to this surface."},
    {573, false, "There is no hardware support for 16 or 256 colour palettes."},
    {574, false, "A fast blit was attempted on a surface with a clipper attached."},
    {575, false, "There is no blitter hardware present."},
    {576, false, "There is no raster operation hardware present."},
    {577, false, "The overlay position was requested for an overlay that is not visible."},
    {578, false, "The overlay position was requested for an overlay whose destination has not been set."},
    {579, false, "The position of the overlay on the destination is no longer legal for that destination."},
    {580, false, "An overlay operation was attempted on a surface that is not an overlay surface."},
    {581, false, "Another application already holds exclusive mode."},
    {582, false, "The surface is not part of a flipping chain and cannot be flipped."},
    {583, false, "Primary and 3D surfaces, and surfaces that are implicitly created, cannot be duplicated."},
    {584, false, "An unlock was attempted on a surface that was not locked."},
    {585, false, "A device context could not be created for the surface."},
    {586, false, "No device context exists for this surface."},
    {587, false, "This surface cannot be restored because it was created in a different display mode."},
    {588, false, "This surface cannot be restored because it was created implicitly."},
    {589, false, "The surface being used is not a palette-based surface."},
    {700, false, "D3DERR_BADMAJORVERSION"},
    {701, false, "D3DERR_BADMINORVERSION"},
    {710, false, "D3DERR_EXECUTE_CREATE_FAILED"},
    {711, false, "D3DERR_EXECUTE_DESTROY_FAILED"},
    {712, false, "D3DERR_EXECUTE_LOCK_FAILED"},
    {713, false, "D3DERR_EXECUTE_UNLOCK_FAILED"},
    {714, false, "D3DERR_EXECUTE_LOCKED"},
    {715, false, "D3DERR_EXECUTE_NOT_LOCKED"},
    {716, false, "D3DERR_EXECUTE_FAILED"},
    {717, false, "D3DERR_EXECUTE_CLIPPED_FAILED"},
    {720, false, "D3DERR_TEXTURE_NO_SUPPORT"},
    {721, false, "D3DERR_TEXTURE_CREATE_FAILED"},
    {722, false, "D3DERR_TEXTURE_DESTROY_FAILED"},
    {723, false, "D3DERR_TEXTURE_LOCK_FAILED"},
    {724, false, "D3DERR_TEXTURE_UNLOCK_FAILED"},
    {725, false, "D3DERR_TEXTURE_LOAD_FAILED"},
    {727, false, "D3DERR_TEXTURELOCKED"},
    {728, false, "D3DERR_TEXTURE_NOT_LOCKED"},
    {730, false, "D3DERR_MATRIX_CREATE_FAILED"},
    {731, false, "D3DERR_MATRIX_DESTROY_FAILED"},
    {732, false, "D3DERR_MATRIX_SETDATA_FAILED"},
    {734, false, "D3DERR_SETVIEWPORTDATA_FAILED"},
    {740, false, "D3DERR_MATERIAL_CREATE_FAILED"},
    {741, false, "D3DERR_MATERIAL_DESTROY_FAILED"},
    {742, false, "D3DERR_MATERIAL_SETDATA_FAILED"},
    {750, false, "D3DERR_LIGHT_SET_FAILED"},
    {781, false, "D3DRMERR_BADOBJECT"},
    {782, false, "D3DRMERR_BADTYPE"},
    {783, false, "D3DRMERR_BADALLOC"},
    {784, false, "D3DRMERR_FACEUSED"},
    {785, false, "D3DRMERR_NOTFOUND"},
    {786, false, "D3DRMERR_NOTDONEYET"},
    {787, false, "The file was not found."},
    {788, false, "D3DRMERR_BADFILE"},
    {789, false, "D3DRMERR_BADDEVICE"},
    {790, false, "D3DRMERR_BADVALUE"},
    {791, false, "D3DRMERR_BADMAJORVERSION"},
    {792, false, "D3DRMERR_BADMINORVERSION"},
    {793, false, "D3DRMERR_UNABLETOEXECUTE"},
};

} // namespace

// Finds the first row whose full HRESULT equals the result. A success value other than 0, such as
// S_FALSE (1), has no row and gets the fallback text as well. The caller must not free the
// returned text.
const char* DirectXErrorText(HRESULT result)
{
    for (const ErrorText& entry : kErrorTexts) {
        // Widening happens here, so the table can hold both kinds of code. The row {430, false}
        // gives the key 0x887601AE, while {E_FAIL, true} gives E_FAIL unchanged.
        const HRESULT key = entry.full ? static_cast<HRESULT>(entry.code) : Facility(entry.code);
        // All 32 bits are compared, so the same low bits under another facility do not match:
        // 0x80070005 is not taken for code 5.
        if (key == result)
            return entry.text;
    }
    return "Unrecognized error value.";
}
