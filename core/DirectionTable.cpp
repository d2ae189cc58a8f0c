/*
 * Fills a constant table of unit directions once, during static initialisation, by stepping
 * azimuth round the full circle and elevation up from the horizon.
 */
#include "core/DirectionTable.h"

#include <cmath>

namespace {

// The table was written out with six decimals; keep that rounding.
float SixDecimals(double v)
{
    return static_cast<float>(std::round(v * 1e6) / 1e6);
}

std::array<Vector3, kDirectionTableSize> BuildDirectionTable()
{
    std::array<Vector3, kDirectionTableSize> table;
    table[0] = Vector3(0.0f, 0.0f, 1.0f);
    const double step = 3.141592653589793 / 64.0;
    for (int a = 0; a < 128; ++a)
    {
        const double azimuth = a * step;
        for (int e = 0; e < 32; ++e)
        {
            const double elevation = e * step;
            // The last index is 1 + 32 * 127 + 31 = 4096, which just fills the table. Elevation
            // stops at 31 steps, short of vertical, so entry 0 supplies straight up.
            table[1 + 32 * a + e] = Vector3(SixDecimals(std::cos(elevation) * std::cos(azimuth)),
                                            SixDecimals(std::cos(elevation) * std::sin(azimuth)),
                                            SixDecimals(std::sin(elevation)));
        }
    }
    return table;
}

}  // namespace

const std::array<Vector3, kDirectionTableSize> DirectionTable = BuildDirectionTable();
