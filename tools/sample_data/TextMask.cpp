/*
 * Draws a string once into an off-screen GDI bitmap and keeps a flag for each pixel it touched.
 * The constructor does all the GDI work; Ink and Draw afterwards read only the stored flags, so
 * one mask can be stamped many times in different colours. If the bitmap can't be made, the flags
 * stay empty and nothing is stamped.
 */
#include "tools/sample_data/TextMask.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/win32/Fonts.h"

namespace sampledata {

TextMask::TextMask(const char* text, const char* face, int pixelHeight, int weight)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontA(-pixelHeight, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, face);
    if (dc == nullptr || font == nullptr) {
        if (dc != nullptr)
            DeleteDC(dc);
        return;
    }
    HGDIOBJ oldFont = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
    // Empty text measures zero wide, and the bitmap needs at least one pixel each way.
    mWidth = std::max<int>(size.cx, 1);
    mHeight = std::max<int>(size.cy, 1);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = mWidth;
    // The negative height puts row 0 at the top, the order Ink indexes by. At 32 bits a pixel the
    // rows have no padding.
    info.bmiHeader.biHeight = -mHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr && bits != nullptr) {
        std::memset(bits, 0, static_cast<size_t>(mWidth) * mHeight * 4);
        HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        TextOutA(dc, 0, 0, text, static_cast<int>(std::strlen(text)));
        mInk.resize(static_cast<size_t>(mWidth) * mHeight);
        const auto* pixels = static_cast<const uint8_t*>(bits);
        for (size_t i = 0; i < mInk.size(); ++i)
            mInk[i] = pixels[i * 4] != 0 || pixels[i * 4 + 1] != 0 || pixels[i * 4 + 2] != 0;
        // GDI objects must be out of the device context before they are deleted.
        SelectObject(dc, oldBitmap);
    }
    if (bitmap != nullptr)
        DeleteObject(bitmap);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    DeleteDC(dc);
}

bool TextMask::Ink(int x, int y) const
{
    // The size may be set while the flags are empty, when the bitmap failed, so both are checked
    // before indexing.
    return x >= 0 && y >= 0 && x < mWidth && y < mHeight && !mInk.empty() &&
           mInk[static_cast<size_t>(y) * mWidth + x];
}

void TextMask::Draw(Canvas& canvas, int x, int y, Rgb color, const Rgb* shadow) const
{
    if (shadow != nullptr)
        for (int ty = 0; ty < mHeight; ++ty)
            for (int tx = 0; tx < mWidth; ++tx)
                if (Ink(tx, ty))
                    canvas.Set(x + tx + 2, y + ty + 2, *shadow);
    for (int ty = 0; ty < mHeight; ++ty)
        for (int tx = 0; tx < mWidth; ++tx)
            if (Ink(tx, ty))
                canvas.Set(x + tx, y + ty, color);
}

} // namespace sampledata
