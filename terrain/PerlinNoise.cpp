#include "terrain/PerlinNoise.h"

#include "core/SimpleRandom.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace
{
constexpr int32_t kSize = 256;
// The tables repeat their first entries so sums of two indices stay inside.
constexpr int32_t kTableSize = kSize + kSize + 2;

// One set of tables for the program; the first evaluation builds them from seed 1.
struct NoiseTables
{
    float mGradients[kTableSize][3];
    int32_t mPermutation[kTableSize];
    bool mNeedsInit = true;
};

NoiseTables& Tables()
{
    static NoiseTables tables;
    return tables;
}

// The tables come from a generator of their own with the C-library-style
// sequence (15 bits, the range the gradients are scaled for), so building
// them lazily in the middle of a battle leaves the shared sequence alone.
float Difference(PrivateSimpleRandom& random)
{
    const int first = random.RandomNext();
    const int second = random.RandomNext();
    return static_cast<float>(first - second) / 32767.0f;
}

void FillGradient(PrivateSimpleRandom& random, float (&g)[3])
{
    for (;;)
    {
        // Drawn in the order z, y, x.
        const float z = Difference(random);
        const float y = Difference(random);
        const float x = Difference(random);
        const float lengthSquared = x * x + y * y + z * z;
        // Longer than 1 is drawn again, as is the zero vector.
        if (lengthSquared > 1.0f || lengthSquared == 0.0f)
            continue;
        const float scale = 1.0f / std::sqrt(lengthSquared);
        g[0] = x * scale;
        g[1] = y * scale;
        g[2] = z * scale;
        return;
    }
}

// The lattice cell of a coordinate and the offsets into it.
struct Axis
{
    int32_t b0, b1;
    float r0, r1;
};

Axis Split(float v)
{
    const double t = static_cast<double>(v) + 10000.0;
    if (!std::isfinite(t))
        return {0, 1, 0.0f, -1.0f};
    const double whole = std::trunc(t);
    int32_t b0 = static_cast<int32_t>(std::fmod(whole, static_cast<double>(kSize)));
    if (b0 < 0)
        b0 += kSize;
    const float r0 = static_cast<float>(t - whole);
    return {b0, (b0 + 1) % kSize, r0, r0 - 1.0f};
}

float Dot(const float (&g)[3], float a, float b, float c)
{
    return g[0] * a + g[1] * b + g[2] * c;
}

float Lerp(float s, float p, float q)
{
    return p + s * (q - p);
}

float Smooth(float t)
{
    return t * t * (3.0f - 2.0f * t);
}
} // namespace

void PerlinInit(uint32_t seed)
{
    NoiseTables& tables = Tables();
    PrivateSimpleRandom random(seed);
    for (int32_t i = 0; i < kSize; ++i)
        FillGradient(random, tables.mGradients[i]);
    for (int32_t i = 0; i < kSize; ++i)
        tables.mPermutation[i] = i;
    for (int32_t i = kSize - 1; i > 0; --i)
        std::swap(tables.mPermutation[i], tables.mPermutation[random.RandomNext() % kSize]);
    for (int32_t i = 0; i < kSize + 2; ++i)
    {
        tables.mPermutation[kSize + i] = tables.mPermutation[i];
        for (int k = 0; k < 3; ++k)
            tables.mGradients[kSize + i][k] = tables.mGradients[i][k];
    }
}

float PerlinNoise3(float x, float y, float z)
{
    NoiseTables& tables = Tables();
    if (tables.mNeedsInit)
    {
        tables.mNeedsInit = false;
        PerlinInit(1);
    }
    const Axis ax = Split(x);
    const Axis ay = Split(y);
    const Axis az = Split(z);
    const int32_t* p = tables.mPermutation;
    const auto& g = tables.mGradients;

    const int32_t i = p[ax.b0];
    const int32_t j = p[ax.b1];
    const int32_t b00 = p[i + ay.b0];
    const int32_t b10 = p[j + ay.b0];
    const int32_t b01 = p[i + ay.b1];
    const int32_t b11 = p[j + ay.b1];

    const float sx = Smooth(ax.r0);
    const float sy = Smooth(ay.r0);
    const float sz = Smooth(az.r0);

    auto layer = [&](int32_t bz, float rz) {
        const float a = Lerp(sx, Dot(g[b00 + bz], ax.r0, ay.r0, rz), Dot(g[b10 + bz], ax.r1, ay.r0, rz));
        const float b = Lerp(sx, Dot(g[b01 + bz], ax.r0, ay.r1, rz), Dot(g[b11 + bz], ax.r1, ay.r1, rz));
        return Lerp(sy, a, b);
    };
    return 1.5f * Lerp(sz, layer(az.b0, az.r0), layer(az.b1, az.r1));
}
