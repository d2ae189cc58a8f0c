/*
 * Draws on an RGB picture held in memory, stored row by row in one array, with helpers that mix
 * colours and turn point lists. The shape methods work out which pixels they cover and paint them
 * through Set, which drops points outside the picture, so shapes may hang over its edges. Nothing
 * blends: a later call replaces what an earlier one painted.
 */
#include "tools/sample_data/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sampledata {

bool SameColor(Rgb a, Rgb b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

Rgb Mix(Rgb a, Rgb b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    // The difference is taken as int, so a falling channel works too: 200 to 100 at 0.25 gives
    // 175.
    auto lerp = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
    return Rgb{lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b)};
}

Points Rotated(const Points& points, double cx, double cy, double angle)
{
    Points out;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // The angle is in radians; a quarter turn takes (cx + 1, cy) to (cx, cy + 1).
    for (const auto& [x, y] : points)
        out.emplace_back(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c);
    return out;
}

Canvas::Canvas(int width, int height, Rgb fill)
    : mWidth(width), mHeight(height), mPixels(static_cast<size_t>(width) * height, fill)
{
}

void Canvas::Set(int x, int y, Rgb c)
{
    if (x >= 0 && y >= 0 && x < mWidth && y < mHeight)
        mPixels[static_cast<size_t>(y) * mWidth + x] = c;
}

// x1 and y1 are exclusive, so a rectangle with x1 <= x0 paints nothing.
void Canvas::FillRect(int x0, int y0, int x1, int y1, Rgb c)
{
    for (int y = std::max(y0, 0); y < std::min(y1, mHeight); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, mWidth); ++x)
            Set(x, y, c);
}

void Canvas::FillPolygon(const Points& points, Rgb c)
{
    const size_t n = points.size();
    if (n < 3)
        return;
    for (int y = 0; y < mHeight; ++y) {
        const double cy = y + 0.5;
        std::vector<double> crossings;
        for (size_t i = 0; i < n; ++i) {
            const auto& [ax, ay] = points[i];
            const auto& [bx, by] = points[(i + 1) % n];
            // The half-open test skips level edges, which would divide by zero, and keeps the
            // crossings paired where a corner lies exactly on cy.
            if ((ay <= cy && by > cy) || (by <= cy && ay > cy))
                crossings.push_back(ax + (cy - ay) * (bx - ax) / (by - ay));
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
            // Pixels whose centres lie in the span are filled: crossings 2.0 and 5.0 give pixels 2
            // to 4.
            const int from = static_cast<int>(std::ceil(crossings[i] - 0.5));
            const int to = static_cast<int>(std::floor(crossings[i + 1] - 0.5));
            for (int x = from; x <= to; ++x)
                Set(x, y, c);
        }
    }
}

void Canvas::Line(int x0, int y0, int x1, int y1, Rgb c)
{
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        Set(x0, y0, c);
        if (x0 == x1 && y0 == y1)
            break;
        // Both tests use this one value, so a pass may step diagonally: (0,0) to (2,1) paints
        // (0,0), (1,1), (2,1).
        const int e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

// An inner radius of 0 gives a filled disc.
void Canvas::Ring(double cx, double cy, double inner, double outer, Rgb c)
{
    for (int y = 0; y < mHeight; ++y)
        for (int x = 0; x < mWidth; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d >= inner && d <= outer)
                Set(x, y, c);
        }
}

void Canvas::Outline(Rgb shape, Rgb outside, Rgb edge)
{
    // Neighbours are read from the copy; otherwise, with edge equal to shape, fresh edge pixels
    // would spread the outline further.
    const std::vector<Rgb> copy = mPixels;
    auto at = [&](int x, int y) { return copy[static_cast<size_t>(y) * mWidth + x]; };
    for (int y = 0; y < mHeight; ++y)
        for (int x = 0; x < mWidth; ++x) {
            if (!SameColor(at(x, y), outside))
                continue;
            bool touches = false;
            for (int dy = -1; dy <= 1 && !touches; ++dy)
                for (int dx = -1; dx <= 1 && !touches; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    touches = nx >= 0 && ny >= 0 && nx < mWidth && ny < mHeight && SameColor(at(nx, ny), shape);
                }
            if (touches)
                Set(x, y, edge);
        }
}

void Canvas::Blit(const Canvas& source, int x, int y)
{
    for (int sy = 0; sy < source.Height(); ++sy)
        for (int sx = 0; sx < source.Width(); ++sx)
            Set(x + sx, y + sy, source.Get(sx, sy));
}

} // namespace sampledata
