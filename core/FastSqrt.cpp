#include "core/FastSqrt.h"

#include <bit>
#include <cmath>

uint32_t InvSqrtTable[1024];
uint32_t SqrtTable[1024];
bool SqrtTablesBuilt = false;

namespace {

using fastsqrt::kMantissaSeedMask;

// The application builds the tables during start-up; building them during
// static initialisation as well means no caller can ever see empty tables.
struct BuildAtLoad
{
    BuildAtLoad() { InitSqrtTables(); }
} gBuildAtLoad;

}  // namespace

void InitSqrtTables()
{
    if (SqrtTablesBuilt)
        return;
    SqrtTablesBuilt = true;

    for (uint32_t i = 0; i < 1024; ++i)
    {
        // Reference value over [0.5, 2): exponent 126 + parity bit, nine
        // mantissa bits from the index.
        const double r = std::bit_cast<float>(0x3F000000u | (i << 14));
        // Double precision rounds each of these to the same float as exact
        // arithmetic would (checked for all 1024 entries).
        const double root = std::sqrt(r);
        const double inverse = 1.0 / root;

        uint32_t inverseEntry = std::bit_cast<uint32_t>(static_cast<float>(inverse)) & kMantissaSeedMask;
        // 1/sqrt(1) would give an all-zero mantissa; the table keeps the
        // largest seed below 1 instead.
        if (static_cast<float>(inverse) == 1.0f)
            inverseEntry = kMantissaSeedMask;
        InvSqrtTable[i] = inverseEntry;
        SqrtTable[i] = std::bit_cast<uint32_t>(static_cast<float>(root)) & kMantissaSeedMask;
    }
}
