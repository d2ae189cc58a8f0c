/*
 * Cuts a polygon down to the part inside six planes, one plane per pass. The passes alternate
 * between the caller's two buffers, each reading what the one before wrote. A pass that leaves no
 * points ends the work at once.
 */
#include "terrain/ViewClipper.h"

namespace {

// One pass against plane `plane` (0 .. 5): axis plane / 2, minimum planes
// even. Returns the number of points written to out.
int32_t ClipAgainstPlane(const ViewClipper::Point* in, int32_t count, ViewClipper::Point* out, int plane,
                         float limit)
{
    const int axis = plane / 2;
    const bool isMinimum = (plane % 2) == 0;
    // Scaling the limit by w avoids a division, so a point with w = 0 can be tested too.
    auto distance = [&](const ViewClipper::Point& p) { return p[axis] - limit * p[3]; };
    auto inside = [&](float d) { return isMinimum ? d >= 0.0f : d <= 0.0f; };

    int32_t written = 0;
    // Starting from the last point makes the closing edge the first one tested. This needs count
    // >= 1, which ClipPolygon ensures.
    const ViewClipper::Point* previous = &in[count - 1];
    float dPrevious = distance(*previous);
    for (int32_t i = 0; i < count; ++i) {
        const ViewClipper::Point& current = in[i];
        const float dCurrent = distance(current);
        const bool currentInside = inside(dCurrent);
        const bool previousInside = inside(dPrevious);
        // A point on the plane is its own crossing: no extra point.
        if (currentInside != previousInside && dPrevious != 0.0f && dCurrent != 0.0f) {
            // The distances have opposite signs here, so the divisor is not zero: 3 and -1 give t
            // = 0.75.
            const float t = dPrevious / (dPrevious - dCurrent);
            ViewClipper::Point& crossing = out[written++];
            for (int k = 0; k < 4; ++k)
                crossing[k] = (*previous)[k] * (1.0f - t) + current[k] * t;
        }
        if (currentInside)
            out[written++] = current;
        previous = &current;
        dPrevious = dCurrent;
    }
    return written;
}

} // namespace

bool ViewClipper::ClipPolygon(int32_t& countA, Point* pointsA, int32_t& countB, Point* pointsB) const
{
    countB = 0;
    if (countA <= 0)
        return false;
    Point* buffers[2] = {pointsA, pointsB};
    int32_t counts[2] = {countA, 0};
    for (int plane = 0; plane < 6; ++plane) {
        const int from = plane % 2;
        const int to = 1 - from;
        counts[to] = ClipAgainstPlane(buffers[from], counts[from], buffers[to], plane, mPlanes[plane]);
        if (counts[to] == 0) {
            countA = 0;
            countB = 0;
            return false;
        }
    }
    // The last pass wrote into A.
    countA = counts[0];
    // The result is promised in B, so it is copied over.
    countB = counts[0];
    for (int32_t i = 0; i < countB; ++i)
        pointsB[i] = pointsA[i];
    return true;
}
