// Text drawn once through the platform's GDI without antialiasing, kept as a
// mask of ink pixels (top-left corner at the origin) to stamp onto canvases.
#pragma once

#include <vector>

#include "tools/sample_data/Canvas.h"

namespace sampledata {

class TextMask
{
public:
    // pixelHeight is the font's character height; weight as FW_NORMAL,
    // FW_BOLD. A face or text GDI cannot draw leaves the mask empty.
    TextMask(const char* text, const char* face, int pixelHeight, int weight);

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    bool Ink(int x, int y) const;
    bool Empty() const { return mInk.empty(); }

    // Stamps the ink at (x, y), over a shadow offset by two pixels when one
    // is given.
    void Draw(Canvas& canvas, int x, int y, Rgb color, const Rgb* shadow = nullptr) const;

private:
    int mWidth = 0;
    int mHeight = 0;
    std::vector<bool> mInk;
};

} // namespace sampledata
