// GDI as the game uses it: memory device contexts, TrueType fonts, bitmaps
// and text drawing into them.
//
// Fonts come from FreeType. Face names map to installed font files: the
// metric-compatible Liberation faces stand in for "Arial", "Times New Roman",
// "Courier New" and "Arial Narrow"; any other face name gets the sans face,
// as GDI substitutes an unknown face. Glyphs are drawn without antialiasing,
// so every pixel is either the text colour or untouched (or the background
// colour in opaque mode): a background used as a colour key stays exact.
//
// Text is Windows-1252 bytes; each byte is drawn as the character it stands
// for in that code page. Bitmaps are 24- or 32-bit, top-down or bottom-up;
// device contexts draw into the bitmap selected into them.
//
// Handles are checked: a handle that is not a live object of the right kind
// makes a call fail (0, null or CLR_INVALID) instead of touching memory.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/WinTypes.h"

struct HGDIOBJ__
{
};
using HGDIOBJ = HGDIOBJ__*;
struct HFONT__ : HGDIOBJ__
{
};
using HFONT = HFONT__*;
struct HBITMAP__ : HGDIOBJ__
{
};
using HBITMAP = HBITMAP__*;

inline constexpr int LF_FACESIZE = 32;

struct LOGFONTA
{
    LONG lfHeight;    // < 0: character height in pixels; > 0: cell height; 0: a default size
    LONG lfWidth;     // average width; 0 keeps the face's proportions
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;    // FW_*; 600 and above selects the bold face
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};
using LPLOGFONTA = LOGFONTA*;

struct BITMAPINFO
{
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
using LPBITMAPINFO = BITMAPINFO*;

inline constexpr LONG FW_DONTCARE = 0;
inline constexpr LONG FW_THIN = 100;
inline constexpr LONG FW_LIGHT = 300;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_MEDIUM = 500;
inline constexpr LONG FW_SEMIBOLD = 600;
inline constexpr LONG FW_BOLD = 700;
inline constexpr LONG FW_HEAVY = 900;

inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE OUT_DEFAULT_PRECIS = 0;
inline constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
inline constexpr BYTE DEFAULT_QUALITY = 0;
inline constexpr BYTE NONANTIALIASED_QUALITY = 3;
inline constexpr BYTE DEFAULT_PITCH = 0;

// GetDeviceCaps indices.
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

// Background modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// DrawTextA formats.
inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_NOCLIP = 0x0100;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;

// Colour table usage of DIB calls.
inline constexpr UINT DIB_RGB_COLORS = 0;

inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue)
{
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) | (static_cast<COLORREF>(blue) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// a x b / c rounded to the nearest integer (halves away from zero) with a
// 64-bit intermediate; -1 when c is 0 or the result does not fit.
int MulDiv(int a, int b, int c);

// ---- device contexts -----------------------------------------------------------

// A memory device context. Any argument (null included) gives the same kind
// of context: every context here is a memory one over the bitmap selected
// into it. A new context has a 1 x 1 bitmap, no font, black text on a white
// opaque background.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// 96 dots per inch, 24 bits per pixel, 1 plane; 0 for other indices.
int GetDeviceCaps(HDC dc, int index);

// Each returns the previous value (CLR_INVALID / 0 for a bad context).
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);

// Selects a font or a bitmap into the context and returns the one it
// replaces (null on failure). A bitmap can be selected into one context at
// a time.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Fails for an object that is selected into a context.
BOOL DeleteObject(HGDIOBJ object);

// ---- fonts ---------------------------------------------------------------------

// Null (with one log line) when no font file can be found for the face.
HFONT CreateFontIndirectA(const LOGFONTA* font);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);

// The font file that a face of this weight and slant would use ("" when none).
std::string FindFontFile(const char* faceName, LONG weight, bool italic);
// The folders searched for font files, in order; a test hook. An empty list
// restores the installed folders.
void SetFontFolders(const std::vector<std::string>& folders);

// ---- text ----------------------------------------------------------------------

// Draws (or with DT_CALCRECT only measures) count bytes of text (-1: up to
// the terminating zero) at the rectangle. Without DT_NOPREFIX an '&' marks
// the next character ("&&" draws one '&'); without DT_SINGLELINE the text
// breaks at line feeds. With DT_CALCRECT the rectangle's right and bottom
// become left + the widest line and top + the lines' height. Returns the
// height of the text, 0 on failure or without a font.
int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format);
// Draws count bytes with the top-left corner of the text at (x, y).
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size);

// ---- bitmaps -------------------------------------------------------------------

// A bitmap in the DIB layout the header gives (24 or 32 bits, BI_RGB, a
// negative height for top-down rows, rows padded to 4 bytes); bits receives
// its memory. Null for another layout or a size over 16384 on a side.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// A width x height bitmap, black, in the context's format.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// Copies rows [start, start + lines) of the bitmap (row 0 being the top) into
// bits in the layout the header asks for (24 or 32 bits, BI_RGB; a negative
// height means top-down). Returns the number of rows copied, 0 on failure. A
// null bits pointer only fills the header's size fields.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage);
