#include "core/FastSqrt.h"

#include <bit>
#include <cmath>

uint32_t InvSqrtTable[1024];
uint32_t SqrtTable[1024];
bool SqrtTablesBuilt = false;

namespace {

constexpr uint32_t kMantissaSeedMask = 0x7FE000;
constexpr uint32_t kExponentMask = 0x7F800000;
// 2^-46: below this FastSqrt gives 0.
constexpr uint32_t kSqrtThresholdBits = 0x28800000;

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

float FastInvSqrt(float x)
{
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const uint32_t index = (bits >> 14) & 0x3FF;
    const uint32_t exponent = ((0xBE000000u - (bits & kExponentMask)) >> 1) & kExponentMask;
    const double y0 = std::bit_cast<float>(exponent | InvSqrtTable[index]);
    const double xd = x;
    const double y1 = 0.5 * y0 * (3.0 - xd * (y0 * y0));
    const double y2 = 0.5 * y1 * (3.0 - xd * (y1 * y1));
    return static_cast<float>(y2);
}

float FastSqrt(float x)
{
    // Written so that NaN fails the test as well.
    if (!(x >= std::bit_cast<float>(kSqrtThresholdBits)))
        return 0.0f;
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const uint32_t index = (bits >> 14) & 0x3FF;
    const uint32_t exponent = (((bits & kExponentMask) + 0x3F800000u) >> 1) & kExponentMask;
    const double y0 = std::bit_cast<float>(exponent | SqrtTable[index]);
    return static_cast<float>(0.5 * y0 * (3.0 - (y0 * y0) / x));
}
