// A picture of 24-bit pixels, top row first, with the few drawing steps the
// sample pictures need. Pixels are the test fixtures' colours, so a canvas
// goes to a file through the fixtures' BMP writer unchanged.
#pragma once

#include <utility>
#include <vector>

#include "fixtures/ImageWriter.h"

namespace sampledata {

using Rgb = fixtures::Rgba;   // alpha stays 255: the files hold 24 bits
using Points = std::vector<std::pair<double, double>>;

constexpr double kPi = 3.14159265358979323846;
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

bool SameColor(Rgb a, Rgb b);
// a at t = 0, b at t = 1; t is clamped.
Rgb Mix(Rgb a, Rgb b, double t);
// The points turned by angle (radians) about (cx, cy).
Points Rotated(const Points& points, double cx, double cy, double angle);

class Canvas
{
public:
    Canvas(int width, int height, Rgb fill = kBlack);

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    const std::vector<Rgb>& Pixels() const { return mPixels; }

    // Points outside the canvas are dropped.
    void Set(int x, int y, Rgb c);
    Rgb Get(int x, int y) const { return mPixels[static_cast<size_t>(y) * mWidth + x]; }

    // Right and bottom exclusive.
    void FillRect(int x0, int y0, int x1, int y1, Rgb c);
    // Even-odd fill, sampled at pixel centres.
    void FillPolygon(const Points& points, Rgb c);
    void Line(int x0, int y0, int x1, int y1, Rgb c);
    // The pixels whose centres lie between the two radii.
    void Ring(double cx, double cy, double inner, double outer, Rgb c);
    // Gives every pixel of colour `outside` that touches colour `shape` the
    // colour `edge`.
    void Outline(Rgb shape, Rgb outside, Rgb edge);
    void Blit(const Canvas& source, int x, int y);

private:
    int mWidth;
    int mHeight;
    std::vector<Rgb> mPixels;
};

} // namespace sampledata
