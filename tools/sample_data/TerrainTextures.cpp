// The sample map's files: the quadrant file, the ground, transition, cloud
// and water textures, and "terrain.cxp" that describes them. Every texture
// is drawn here from tileable noise.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "fixtures/HuffmanWriter.h"
#include "fixtures/QuadrantWriter.h"
#include "tools/sample_data/Canvas.h"
#include "tools/sample_data/SampleData.h"
#include "tools/sample_data/TerrainSample.h"

namespace sampledata {
namespace {

constexpr int kGroundSize = 64;
constexpr int kCloudSize = 128;

// Unsigned arithmetic throughout, so overflow wraps by rule and negative coordinates convert
// cleanly. Equal inputs give equal values, which makes the pictures come out the same on every
// run.
uint32_t Hash(int32_t x, int32_t y, uint32_t seed)
{
    uint32_t h = seed * 0x9E3779B9u ^ static_cast<uint32_t>(x) * 0x85EBCA6Bu ^ static_cast<uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

double Lattice(int32_t x, int32_t y, int32_t period, uint32_t seed)
{
    // C++ keeps the sign of the dividend in %, hence the second step. With period 4, x = -1
    // becomes 3 and x = 4 becomes 0. The period must not be zero.
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    return (Hash(x, y, seed) & 0xFFFF) / 65535.0;
}

// Value noise that repeats every `period` lattice steps (0 .. 1).
double TileNoise(double x, double y, int32_t period, uint32_t seed)
{
    // Rounding down, not towards zero, keeps fx and fy between 0 and 1 for negative coordinates
    // too.
    const int32_t x0 = static_cast<int32_t>(std::floor(x)), y0 = static_cast<int32_t>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    // The smoothed fractions have zero slope at 0 and 1, so neighbouring lattice cells join
    // without a crease. A fraction of 0.25 becomes about 0.156.
    const double sx = fx * fx * (3.0 - 2.0 * fx), sy = fy * fy * (3.0 - 2.0 * fy);
    const double a = Lattice(x0, y0, period, seed), b = Lattice(x0 + 1, y0, period, seed);
    const double c = Lattice(x0, y0 + 1, period, seed), d = Lattice(x0 + 1, y0 + 1, period, seed);
    return (a + (b - a) * sx) * (1.0 - sy) + (c + (d - c) * sx) * sy;
}

// A few octaves of it over a square picture of `size` pixels (0 .. 1).
double Fractal(int x, int y, int size, int32_t cells, uint32_t seed, int octaves = 4)
{
    double sum = 0.0, weight = 0.0, amplitude = 1.0;
    for (int o = 0; o < octaves; ++o) {
        // Each octave doubles the lattice steps across the picture and passes that same count as
        // the period, so the right edge meets the left. With 4 cells over 64 pixels the steps are
        // 16, 8, 4 and 2 pixels wide.
        const int32_t period = cells << o;
        sum += amplitude * TileNoise(static_cast<double>(x) * period / size, static_cast<double>(y) * period / size,
                                     period, seed + 17u * static_cast<uint32_t>(o));
        weight += amplitude;
        amplitude *= 0.5;
    }
    // Dividing by the summed amplitudes (1.875 for four octaves) brings the result back to 0 .. 1.
    // At least one octave is needed, or this is zero by zero.
    return sum / weight;
}

Rgb Shade(Rgb c, double factor)
{
    // The clamp comes before the narrowing: 250 times 1.06 is 265 and becomes 255, where a bare
    // cast would wrap to 9.
    auto ch = [factor](uint8_t v) { return static_cast<uint8_t>(std::clamp(std::lround(v * factor), 0L, 255L)); };
    return Rgb{ch(c.r), ch(c.g), ch(c.b)};
}

// Ground kind k, variant v (0 base, 1 .. 3 "a" .. "c").
Canvas DrawGround(int32_t kind, int variant)
{
    Canvas canvas(kGroundSize, kGroundSize);
    // Kinds lie 10 apart and variants 1 apart, so rock's variant 2 has seed 112. A variant
    // therefore has its own base noise as well as its own details.
    const uint32_t seed = 100u + 10u * static_cast<uint32_t>(kind) + static_cast<uint32_t>(variant);
    for (int y = 0; y < kGroundSize; ++y)
        for (int x = 0; x < kGroundSize; ++x) {
            const double n = Fractal(x, y, kGroundSize, 4, seed);
            // Read straight from the lattice with one step per pixel, this is unsmoothed grain.
            // Thresholds on it pick scattered single pixels: above 0.985 is about 1.5 in 100.
            const double fine = Lattice(x, y, kGroundSize, seed + 7u);
            Rgb c;
            if (kind == kSampleGrass) {
                c = Mix(Rgb{52, 92, 38}, Rgb{104, 138, 60}, n);
                if (variant == 1 && fine > 0.985)
                    c = Rgb{210, 200, 90};   // flowers
                if (variant == 2)
                    c = Shade(c, 0.93 + 0.1 * Fractal(x, y, kGroundSize, 2, seed + 3u));
                if (variant == 3 && fine > 0.93)
                    c = Rgb{40, 70, 30};     // tufts
            } else if (kind == kSampleRock) {
                c = Mix(Rgb{92, 88, 84}, Rgb{160, 154, 144}, n);
                const double crack = std::abs(Fractal(x, y, kGroundSize, 2, seed + 5u, 3) - 0.5);
                // The cracks follow the lines where the noise passes one half. The band widens
                // with the variant, from 0.02 either side in the base to 0.05 in variant 3.
                if (crack < 0.02 + 0.01 * variant)
                    c = Shade(c, 0.6);
            } else {
                c = Mix(Rgb{120, 92, 60}, Rgb{170, 140, 98}, n);
                if (fine > 0.97 - 0.01 * variant)
                    c = Rgb{196, 188, 170};  // pebbles
            }
            // The grain also falls on flowers, tufts and pebbles. Those were chosen by a high
            // value of the same grain, so they come out about 5 percent brighter than the colours
            // given above.
            canvas.Set(x, y, Shade(c, 0.94 + 0.12 * fine));
        }
    return canvas;
}

// The ground under snow. Grass and open ground lie buried, the snow bluish
// in its hollows, with darker patches where it lies thin (dirt shows more
// than grass); rock keeps its colour with snow dusted on its high parts.
Canvas DrawSnowedGround(int32_t kind, int variant)
{
    const Canvas ground = DrawGround(kind, variant);
    Canvas canvas(kGroundSize, kGroundSize);
    const uint32_t seed = 700u + 10u * static_cast<uint32_t>(kind) + static_cast<uint32_t>(variant);
    for (int y = 0; y < kGroundSize; ++y)
        for (int x = 0; x < kGroundSize; ++x) {
            const double drift = Fractal(x, y, kGroundSize, 3, seed);
            const double fine = Lattice(x, y, kGroundSize, seed + 7u);
            const Rgb snow = Shade(Mix(Rgb{200, 210, 226}, Rgb{246, 248, 252}, drift), 0.97 + 0.05 * fine);
            const Rgb under = ground.Get(x, y);
            Rgb c;
            if (kind == kSampleRock) {
                // Below a drift of 0.45 the rock is bare. From 0.60 up the snow's share stays at
                // 0.75, so a quarter of the rock's colour still shows.
                c = Mix(under, snow, 0.75 * std::clamp((drift - 0.45) / 0.15, 0.0, 1.0));
            } else {
                const double patches = Fractal(x, y, kGroundSize, 4, seed + 3u, 3);
                // For a patch value of 0.35, dirt gives 0.5 and grass gives 0. Dirt is thinnest
                // from 0.30 down, grass from 0.24 down.
                const double thin = std::clamp((kind == kSampleDirt ? 0.40 - patches : 0.34 - patches) / 0.1, 0.0, 1.0);
                c = Mix(snow, Shade(Mix(under, Rgb{150, 152, 156}, 0.6), 0.9), 0.5 * thin);
            }
            canvas.Set(x, y, c);
        }
    return canvas;
}

// A cell whose corners hold two kinds: each pixel shows the kind whose
// corners weigh more there, the border frayed by noise. Row 0 is the
// cell's north edge, column 0 its west edge.
Canvas DrawTransition(const SampleTransition& t, const Canvas grounds[3])
{
    Canvas canvas(kGroundSize, kGroundSize);
    // The first corner that isn't grass names the other kind. A cell may mix grass with one other
    // kind only: a third kind would weigh nothing below and be drawn as grass.
    const int32_t other = t.nw != kSampleGrass   ? t.nw
                          : t.ne != kSampleGrass ? t.ne
                          : t.se != kSampleGrass ? t.se
                                                 : t.sw;
    const auto weight = [other](int32_t kind) { return kind == other ? 1.0 : 0.0; };
    for (int y = 0; y < kGroundSize; ++y)
        for (int x = 0; x < kGroundSize; ++x) {
            // Sampling at pixel centres keeps the weights symmetrical: u runs from 1/128 to
            // 127/128.
            const double u = (x + 0.5) / kGroundSize, v = (y + 0.5) / kGroundSize;
            // The four corner weights add up to 1, so w is the other kind's share. With only the
            // north-east corner of that kind, the cell's middle gets 0.25.
            const double w = weight(t.nw) * (1 - u) * (1 - v) + weight(t.ne) * u * (1 - v) +
                             weight(t.se) * u * v + weight(t.sw) * (1 - u) * v;
            // The noise moves the border by at most 0.175 either way, too little to change the
            // kind shown at a corner. The code in the seed gives each mix its own fraying.
            const double edge = w + 0.35 * (Fractal(x, y, kGroundSize, 4, 900u + static_cast<uint32_t>(t.code)) - 0.5);
            const Rgb a = grounds[kSampleGrass].Get(x, y), b = grounds[other].Get(x, y);
            // The blend runs over edge values 0.45 to 0.55. The share isn't clamped here: an edge
            // of 1 passes 5.5 to Mix.
            canvas.Set(x, y, Mix(a, b, (edge - 0.45) / 0.1));
        }
    return canvas;
}

// Blue sky with soft clouds, tiling.
Canvas DrawClouds()
{
    Canvas canvas(kCloudSize, kCloudSize);
    for (int y = 0; y < kCloudSize; ++y)
        for (int x = 0; x < kCloudSize; ++x) {
            const double n = Fractal(x, y, kCloudSize, 4, 4242u, 5);
            // Noise up to 0.48 is clear sky and from 0.70 full cloud; 0.59 is half covered.
            const double cover = std::clamp((n - 0.48) / 0.22, 0.0, 1.0);
            canvas.Set(x, y, Mix(Rgb{104, 146, 214}, Rgb{244, 246, 250}, cover));
        }
    return canvas;
}

// Rippled water, tiling; the three differ in tint and ripple size.
Canvas DrawWater(int index)
{
    // The index must be 0 to 2, since it picks from both tint tables. It also sets 2, 3 or 4 noise
    // cells across, so later pictures have finer ripples.
    Canvas canvas(kGroundSize, kGroundSize);
    const Rgb deep[3] = {Rgb{26, 64, 96}, Rgb{30, 72, 92}, Rgb{22, 58, 88}};
    const Rgb light[3] = {Rgb{70, 120, 150}, Rgb{82, 132, 150}, Rgb{64, 110, 146}};
    for (int y = 0; y < kGroundSize; ++y)
        for (int x = 0; x < kGroundSize; ++x) {
            const double n = Fractal(x, y, kGroundSize, 2 + index, 5000u + static_cast<uint32_t>(index), 3);
            // Tiling needs whole turns across the picture: the wave makes two down its height and
            // its sideways bend one across its width. The noise added to the phase repeats by
            // itself.
            const double ripple =
                0.5 + 0.5 * std::sin(2.0 * kPi * (2.0 * y / kGroundSize + 0.15 * std::sin(2.0 * kPi * x / kGroundSize)) +
                                     6.0 * n);
            canvas.Set(x, y, Mix(deep[index], light[index], 0.6 * n + 0.4 * ripple * ripple));
        }
    return canvas;
}

std::string MaterialBlock(const std::string& file, int mipLevels)
{
    return "material " + file + "\n    mipmap " + std::to_string(mipLevels) + "\nend\n";
}

} // namespace

bool WriteTerrain(const std::filesystem::path& root)
{
    const std::filesystem::path bitmaps = root / "Bitmaps";
    std::string cxp = "// Materials of the terrain: grounds and their variants, transitions\n"
                      "// between grounds, the cloud layer and the water.\n";
    bool ok = true;
    // Placeholders until the loop stores each kind's base picture. DrawTransition reads these at
    // full ground size, so the transitions must come after the loop.
    Canvas bases[3] = {Canvas(1, 1), Canvas(1, 1), Canvas(1, 1)};
    static const char* const kVariants[4] = {"", "a", "b", "c"};
    // The index picks both the drawing branch and the file name, so the material table must keep
    // the order of kSampleGrass, kSampleRock and kSampleDirt.
    for (int32_t kind = 0; kind < 3; ++kind)
        for (int variant = 0; variant < 4; ++variant) {
            const Canvas picture = DrawGround(kind, variant);
            if (variant == 0)
                bases[kind] = picture;
            const std::string file = std::string(kSampleGroundMaterials[kind].texture) + kVariants[variant] + ".bmp";
            // The write stands before "&& ok" so that it runs even after an earlier failure. The
            // other way round, one failed file would stop all later ones from being written.
            ok = WriteBmp(bitmaps / file, picture) && ok;
            cxp += MaterialBlock(file, 4);
        }
    for (const SampleTransition& t : SampleTransitions()) {
        ok = WriteBmp(bitmaps / t.texture, DrawTransition(t, bases)) && ok;
        cxp += MaterialBlock(t.texture, 4);
    }
    // The snowing mission's grounds and their transitions.
    Canvas snowed[3] = {Canvas(1, 1), Canvas(1, 1), Canvas(1, 1)};
    for (int32_t kind = 0; kind < 3; ++kind)
        for (int variant = 0; variant < 4; ++variant) {
            const Canvas picture = DrawSnowedGround(kind, variant);
            if (variant == 0)
                snowed[kind] = picture;
            const std::string file =
                std::string(kSampleWinterGroundMaterials[kind].texture) + kVariants[variant] + ".bmp";
            ok = WriteBmp(bitmaps / file, picture) && ok;
            cxp += MaterialBlock(file, 4);
        }
    for (const SampleTransition& t : SampleTransitions(true)) {
        ok = WriteBmp(bitmaps / t.texture, DrawTransition(t, snowed)) && ok;
        cxp += MaterialBlock(t.texture, 4);
    }
    const std::string clouds = std::string(kSampleCloudTexture) + ".bmp";
    ok = WriteBmp(bitmaps / clouds, DrawClouds()) && ok;
    cxp += MaterialBlock(clouds, 1);
    for (int i = 0; i < 3; ++i) {
        const std::string water = std::string(kSampleWaterTextures[i]) + ".bmp";
        ok = WriteBmp(bitmaps / water, DrawWater(i)) && ok;
        cxp += MaterialBlock(water, 2);
    }
    // Written only now, when every texture above has added its block to the text.
    ok = WriteText(root / "terrain.cxp", cxp) && ok;
    // Both map files come from these same bytes, one plain and one packed, so the two names hold
    // identical ground.
    const std::vector<uint8_t> map = SampleQuadrantWriter().Bytes();
    ok = WriteFile(root / kSampleTerrainFolder / kSampleTerrainName, map) && ok;
    ok = WriteFile(root / kSampleTerrainFolder / kSampleWinterPackedName, HuffmanWriter::Encode(map)) && ok;
    return ok;
}

} // namespace sampledata
