/*
 * Turns triangles, lines and points in screen space into pixels of a 16-, 24- or 32-bit surface,
 * with an optional depth buffer. Begin comes first: it copies the target and state and decides
 * whether a fused 5-6-5 loop can serve them. A triangle is snapped to 1/16 pixel, given integer
 * edges and attribute planes and walked row by row as fixed-point spans; lines are drawn as
 * points, and points as one-pixel spans. A span goes through FastPixels, or in chunks through
 * depth test, texture, blend, specular, fog and alpha test to WritePixels. ChooseSampling must run
 * before ChooseSpanFunction, which reads the filter it picked.
 */
#include "platform/ddraw/Rasterizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/ddraw/D3D.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Colours are 16.16 fixed point, so a value fits 32 bits with room for a step of either sign, and
// shifting right by 16 gives 0..255 directly.
constexpr int32_t kColorMax = 255 << 16;
// Depth uses the same 16 fraction bits but reaches 4294901760, beyond a signed 32-bit integer,
// which is why depth ramps are carried in 64 bits. The top 16 bits are the value for a 16-bit
// depth buffer; TestDepth keeps more of them for deeper ones.
constexpr int64_t kDepthMax = int64_t{65535} << 16;
// Texel coordinates are kept inside +-2^21 texels, so that they and their
// differences fit 24.8 fixed point in 32 bits.
constexpr float kTexelLimit = 2097152.0f;

// The language's division truncates towards zero, which would round negative positions the wrong
// way left of or above the origin. For -7 and 16 it gives 0 with remainder -7, so one is taken off
// and the result is -1.
int64_t FloorDiv(int64_t a, int64_t b)   // b > 0
{
    int64_t q = a / b;
    if (a % b != 0 && a < 0)
        --q;
    return q;
}

// Negating twice turns the floor into a ceiling: for 17 and 16, FloorDiv(-17, 16) is -2 and the
// result is 2. An exact multiple such as 32 stays at 2.
int64_t CeilDiv(int64_t a, int64_t b)   // b > 0
{
    return -FloorDiv(-a, b);
}

// Pixel row or column of the first centre at or after a 1/16-pixel position.
int64_t Ceil16(int64_t value)
{
    // Positions 33 to 48 all give 3, and 32 gives 2, so a centre lying exactly on an edge counts
    // as being at or after it.
    return CeilDiv(value, 16);
}

// std::lrint for |value| <= 2^24 without the library call: adding and
// taking away 2^23 rounds in the current rounding mode as lrint does, and
// from 2^23 on every float is whole.
inline int64_t RoundToWhole(float value)
{
    constexpr float kWhole = 8388608.0f;
    if (!(std::fabs(value) < kWhole))
        return static_cast<int64_t>(value);
    // The constant takes the sign of the value so that the sum lies between 2^23 and 2^24 in
    // magnitude, where floats are exactly one apart. With opposite signs the sum would fall below
    // 2^23, where halves still exist, and nothing would be rounded. The two operations must stay
    // in this order; a compiler allowed to reassociate floats would cancel them.
    const float magic = std::copysign(kWhole, value);
    return static_cast<int64_t>((value + magic) - magic);
}

// Clamps to lo..hi (a value that is not a number gives lo) and converts.
int32_t ClampToInt(float value, float lo, float hi)
{
    value = value > lo ? value : lo;
    value = value < hi ? value : hi;
    return static_cast<int32_t>(value);
}

// A value that is not a number fails the first comparison and becomes lo. The vector path in
// FastPixels relies on max and min behaving the same way, so the order of these comparisons has to
// stay in step with it.
float ClampFloat(float value, float lo, float hi)
{
    value = value > lo ? value : lo;
    return value < hi ? value : hi;
}

// Brings any texel index, negative ones included, into 0..size - 1. With mask 7, -1 becomes 7. For
// a side of 6 the mask is -1 and the remainder is used: -1 % 6 is -1 in C++, so the size is added
// and the result is 5.
[[gnu::always_inline]] inline int Wrap(int i, int mask, int size)
{
    if (mask >= 0)
        return i & mask;
    const int m = i % size;
    return m < 0 ? m + size : m;
}

// A colour value (0..255) and a depth (0..1) as the spans' fixed point.
int32_t FixedColor(float value)
{
    return std::min(ClampToInt(value * 65536.0f, 0.0f, static_cast<float>(kColorMax)), kColorMax);
}

int64_t FixedDepth(float value)
{
    // The scale is nearly 2^32, more than the 24 significant bits of a float can hold, so the
    // product is formed in double. A depth of 1 gives 4294901760, whose upper 16 bits are 65535;
    // values below 0 or not numbers give 0.
    double v = static_cast<double>(value) * (65535.0 * 65536.0);
    v = v > 0.0 ? v : 0.0;
    return static_cast<int64_t>(v < static_cast<double>(kDepthMax) ? v : static_cast<double>(kDepthMax));
}

// A value of a primitive as a plane in fixed point over pixel positions:
// value at (x, current row) = rowValue + dx * x.
// Left unset until Set: a triangle sets only the planes it uses.
struct FixedPlane
{
    // The value at column 0 of the current row, already scaled. Column 0 may lie far outside the
    // triangle, so this number can be well beyond the attribute's own range; Ramp brings it back.
    int64_t rowValue;
    int64_t dx;
    int64_t dy;

    // value0 at (x0, y0) with gradients gx, gy, scaled, at the given row.
    void Set(double value0, double gx, double gy, double x0, double y0, int64_t row, double scale)
    {
        // Bounds keep every later sum and product inside 64 bits; a value
        // that is not a number ends at the low bound.
        auto fix = [](double v, double limit) {
            v = v > -limit ? v : -limit;
            return static_cast<int64_t>(v < limit ? v : limit);
        };
        // Gradients of very thin triangles can be enormous. They are held to 2^40 and the row
        // value to 2^50, so that multiplying by a column and adding rows leaves ample space below
        // 2^63.
        dx = fix(gx * scale, 1099511627776.0);
        dy = fix(gy * scale, 1099511627776.0);
        // Moves the known value from the corner to column 0 of the first row walked. With 100 at
        // (10.5, 4.25), gradients 2 and 1 and row 5, this is 100 - 21 + 0.75 = 79.75 before
        // scaling.
        rowValue = fix((value0 - gx * x0 + gy * (static_cast<double>(row) - y0)) * scale, 1125899906842624.0);
    }

    // Has to be called once for each row walked, including rows where no pixel is drawn; otherwise
    // the plane falls behind the edges and later rows get the values of rows above them.
    void NextRow() { rowValue += dy; }
};

// Start and step of a ramp over n pixels from column x with both ends kept
// in 0..max.
template <typename T>
[[gnu::always_inline]] inline void Ramp(const FixedPlane& plane, int64_t x, int n, int64_t max, T* start, T* step)
{
    // Evaluated afresh from the plane for each row, so the column clipping of a span needs no
    // separate correction. The first pixel is clamped because its centre can lie slightly outside
    // the plane's valid range after snapping and rounding.
    int64_t s = plane.rowValue + plane.dx * x;
    s = s < 0 ? 0 : (s > max ? max : s);
    int64_t d = 0;
    if (n > 1) {
        d = plane.dx;
        // A ramp is a straight line, so checking its last pixel is enough to know that every pixel
        // stays in 0..max. The pixel loops depend on this: they shift and pack the values without
        // clamping again.
        const int64_t end = s + d * (n - 1);
        if (end < 0 || end > max) {
            // A ramp pinned at its bound (saturated light, fog) is flat;
            // short numerators divide in 32 bits, which is much cheaper.
            const int64_t rise = (end < 0 ? 0 : max) - s;
            // The step is bent to end at the bound instead. Starting at 90 with step 5 over 5
            // pixels and a maximum of 100, the end would be 110; the rise is 10 and the step
            // becomes 10 / 4 = 2, ending at 98. Truncation towards zero keeps the end on the inner
            // side.
            if (rise == 0)
                d = 0;
            else if (rise >= INT32_MIN && rise <= INT32_MAX)
                d = static_cast<int32_t>(rise) / (n - 1);
            else
                d = rise / (n - 1);
        }
    }
    *start = static_cast<T>(s);
    *step = static_cast<T>(d);
}

// Reads one stored pixel into the low bits of the result, the rest being zero. The copies avoid
// alignment and aliasing trouble, and the three-byte case reads byte by byte so that it does not
// touch the neighbouring pixel.
[[gnu::always_inline]] inline uint32_t Load(const uint8_t* p, int bytes)
{
    switch (bytes) {
    case 2: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 3: return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
    case 4: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    default: return p[0];
    }
}

// The counterpart of Load: the low bytes of the value are written and any higher bits dropped.
// Three-byte pixels are written singly, because a 32-bit store would overwrite the first byte of
// the next pixel.
[[gnu::always_inline]] inline void Store(uint8_t* p, int bytes, uint32_t value)
{
    switch (bytes) {
    case 2: {
        const uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(p, &v, 2);
        break;
    }
    case 3:
        p[0] = static_cast<uint8_t>(value);
        p[1] = static_cast<uint8_t>(value >> 8);
        p[2] = static_cast<uint8_t>(value >> 16);
        break;
    case 4: std::memcpy(p, &value, 4); break;
    default: p[0] = static_cast<uint8_t>(value); break;
    }
}

// A 5-6-5 value with its channels spread apart, so that one multiplication
// weighs all three (green in bits 21-26, red 11-15, blue 0-4).
inline uint32_t Spread565(uint32_t p)
{
    // The gaps between the fields are what makes the trick work: a weight total of 32 adds five
    // bits to each. Blue then ends at bit 9, below red at 11; red ends at bit 20, below green at
    // 21; green ends at bit 31.
    return (p | p << 16) & 0x07E0F81Fu;
}

inline uint32_t Gather565(uint32_t c)
{
    // Expects the fields already masked, since fraction bits left over from a weighting would land
    // in the neighbouring channels.
    return (c & 0xF81Fu) | ((c >> 16) & 0x07E0u);
}

// Bilinear mix of four 5-6-5 texels with 5-bit weights fu, fv (0..31).
inline uint32_t Mix565(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t fu, uint32_t fv)
{
    // After the shift each channel's fraction bits lie in the gap below it and the mask removes
    // them. With fu = 8 and blues of 0 and 31, the sum 248 >> 5 gives 7. Both passes truncate,
    // across first and then down, and the vector code repeats exactly that order so that the two
    // paths agree.
    const uint32_t top = ((Spread565(c00) * (32 - fu) + Spread565(c10) * fu) >> 5) & 0x07E0F81Fu;
    const uint32_t bottom = ((Spread565(c01) * (32 - fu) + Spread565(c11) * fu) >> 5) & 0x07E0F81Fu;
    return Gather565(((top * (32 - fv) + bottom * fv) >> 5) & 0x07E0F81Fu);
}

inline uint32_t Texel16(const RasterTexture::Level& level, int x, int y)
{
    uint16_t v;
    std::memcpy(&v, level.pixels + static_cast<std::ptrdiff_t>(y) * level.pitch + x * 2, 2);
    return v;
}

inline uint16_t Load16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline void Store16(uint8_t* p, uint16_t v)
{
    std::memcpy(p, &v, 2);
}

// a x b / 255 for 8-bit values (exact at 0 and 255).
inline int32_t Mul8(int32_t a, int32_t b)
{
    // Adding one to b makes 255 a multiplier of 256, which leaves a unchanged, while a or b at 0
    // gives 0. In between the result truncates: 128 and 64 give 8320 >> 8 = 32.
    return (a * (b + 1)) >> 8;
}

// Division of |x| < 2^31 by 1..kMaxDivisor truncated towards zero, as '/'
// gives it, by a multiplication: m = ceil(2^(31 + l) / d) with 2^l >= d
// makes floor(n m / 2^(31 + l)) = floor(n / d) for every n < 2^31.
struct Reciprocal
{
    uint64_t m = 0;
    int shift = 0;
};

constexpr int kMaxDivisor = 16;

// Entry 0 stays empty, so a divisor of 0 gives 0 rather than a quotient; the callers test the
// length first. For d = 7 the loop ends at l = 3, the shift is 34 and m is 2454267027, the
// quotient of 2^34 by 7 rounded up.
constexpr std::array<Reciprocal, kMaxDivisor + 1> MakeReciprocals()
{
    std::array<Reciprocal, kMaxDivisor + 1> table{};
    for (uint64_t d = 1; d <= kMaxDivisor; ++d) {
        int l = 0;
        while ((uint64_t{1} << l) < d)
            ++l;
        table[d].shift = 31 + l;
        table[d].m = ((uint64_t{1} << (31 + l)) + d - 1) / d;
    }
    return table;
}

constexpr std::array<Reciprocal, kMaxDivisor + 1> kReciprocals = MakeReciprocals();

constexpr int32_t DivideSmall(int32_t x, int d)
{
    const Reciprocal& r = kReciprocals[d];
    // The magnitude is divided and the sign put back afterwards, because a plain shift of a
    // negative product would round downwards. With m below 2^32 and the magnitude at most 2^31,
    // the product fits 64 bits.
    const uint64_t a = x < 0 ? uint64_t{0} - static_cast<uint64_t>(static_cast<int64_t>(x)) : static_cast<uint64_t>(x);
    const int32_t q = static_cast<int32_t>((a * r.m) >> r.shift);
    return x < 0 ? -q : q;
}

static_assert(DivideSmall(-2147483647, 7) == -2147483647 / 7 && DivideSmall(2147483647, 15) == 2147483647 / 15 &&
                  DivideSmall(-14, 7) == -2 && DivideSmall(-13, 7) == -1 && DivideSmall(1073741823, 3) == 357913941,
              "DivideSmall truncates as '/' does");

// Copies n 16-bit values (n < 8) with fixed-size moves.
inline void CopyShort(uint8_t* to, const uint8_t* from, int n)
{
    // The bits of n select moves of four, two and one values, so 5 is copied as 8 bytes and then
    // 2. Each copy has a constant size that the compiler can turn into a plain load and store; n =
    // 0 copies nothing.
    if (n & 4) {
        std::memcpy(to, from, 8);
        to += 8;
        from += 8;
    }
    if (n & 2) {
        std::memcpy(to, from, 4);
        to += 4;
        from += 4;
    }
    if (n & 1)
        std::memcpy(to, from, 2);
}

// Used by the alpha test. A function outside the listed ones, which includes the always case,
// passes every pixel.
bool Compare(uint8_t func, int32_t value, int32_t reference)
{
    switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return value < reference;
    case D3DCMP_EQUAL: return value == reference;
    case D3DCMP_LESSEQUAL: return value <= reference;
    case D3DCMP_GREATER: return value > reference;
    case D3DCMP_NOTEQUAL: return value != reference;
    case D3DCMP_GREATEREQUAL: return value >= reference;
    default: return true;
    }
}

// One blend factor for one channel (0..255).
int32_t BlendFactor(uint8_t factor, int32_t sourceChannel, int32_t sourceAlpha, int32_t destChannel,
                    int32_t destAlpha, bool alphaChannel)
{
    // The two combined source-alpha modes are not handled here: WritePixels replaces them with a
    // pair of ordinary factors beforehand. An unlisted factor counts as one.
    switch (factor) {
    case D3DBLEND_ZERO: return 0;
    case D3DBLEND_ONE: return 255;
    case D3DBLEND_SRCCOLOR: return sourceChannel;
    case D3DBLEND_INVSRCCOLOR: return 255 - sourceChannel;
    case D3DBLEND_SRCALPHA: return sourceAlpha;
    case D3DBLEND_INVSRCALPHA: return 255 - sourceAlpha;
    case D3DBLEND_DESTALPHA: return destAlpha;
    case D3DBLEND_INVDESTALPHA: return 255 - destAlpha;
    case D3DBLEND_DESTCOLOR: return destChannel;
    case D3DBLEND_INVDESTCOLOR: return 255 - destChannel;
    case D3DBLEND_SRCALPHASAT: return alphaChannel ? 255 : std::min(sourceAlpha, 255 - destAlpha);
    default: return 255;
    }
}

// (source x f + dest x g) / 255, rounded and saturated.
[[gnu::always_inline]] inline int32_t BlendChannel(int32_t source, int32_t f, int32_t dest, int32_t g)
{
    // With 128 added first, adding the sum's own 256th part and shifting by 8 divides by 255 with
    // rounding. For 200 x 128 + 100 x 127 = 38300 the result is 150. Where the factors add up to
    // more than 255 the result can exceed a byte: 200 and 100, both at factor 255, give 300, held
    // at 255.
    const int32_t sum = source * f + dest * g + 128;
    return std::min<int32_t>(255, (sum + (sum >> 8)) >> 8);
}

// Walks one side of a triangle downwards in whole numbers, with no accumulated error. The exact
// crossing is q + r / d, with r kept in -(d - 1)..0, so q is its ceiling. Two triangles sharing a
// side therefore find the same column on each row, which leaves neither gaps nor pixels drawn
// twice.
struct Edge
{
    int64_t q = 0;   // column of the first pixel centre at or right of the edge
    int64_t r = 0;
    int64_t qs = 0;
    int64_t rs = 0;
    int64_t d = 1;

    // Edge from a to b (ya < yb, 1/16-pixel units) at pixel row `row`.
    void Start(int64_t xa, int64_t ya, int64_t xb, int64_t yb, int64_t row)
    {
        const int64_t dy = yb - ya;
        const int64_t dx = xb - xa;
        // The crossing in 1/16 pixel is n / dy, and the further factor of 16 turns it into whole
        // pixel columns. dy must be positive here, or the divisions lose their meaning.
        d = 16 * dy;
        const int64_t n = xa * dy + (16 * row - ya) * dx;
        q = CeilDiv(n, d);
        r = n - q * d;
        const int64_t s = 16 * dx;
        // The slope is split into a whole part and a remainder in 0..d - 1, so that a step needs
        // additions only. FloorDiv keeps the remainder non-negative for edges leaning left as
        // well.
        qs = FloorDiv(s, d);
        rs = s - qs * d;
    }

    void Step()
    {
        q += qs;
        r += rs;
        // A positive remainder means that the crossing has passed column q, so the ceiling moves
        // on by one and d comes off the remainder. From (0, 0) to (8, 48) in 1/16 pixels d is 768
        // and rs is 128: on row 1 r becomes 128, so q goes to 1 and r to -640. The carry serves as
        // a mask to avoid a branch that would be hard to predict.
        const int64_t carry = r > 0 ? 1 : 0;
        q += carry;
        r -= d & -carry;
    }
};

// The order is relied on. Values up to kFog index the fixed-point planes and the span's colour
// arrays, and DrawPoint fills those arrays by position; the three from kS on are interpolated in
// floating point and size nothing but the triangle's own value arrays.
enum Attribute
{
    kRed,
    kGreen,
    kBlue,
    kAlpha,
    kSpecularRed,
    kSpecularGreen,
    kSpecularBlue,
    kFog,
    kS,
    kT,
    kQ,
    kAttributeCount
};

} // namespace

// A triangle's edges and planes as its rows are walked from the top.
struct Rasterizer::Rows
{
    // The long edge runs from the top corner to the bottom one and is walked without a break. The
    // short edge is two edges in turn, replaced at the middle corner.
    Edge longEdge;
    Edge shortEdge;
    int64_t x1 = 0;   // the middle and bottom corners (1/16 pixel)
    int64_t y1 = 0;
    int64_t x2 = 0;
    int64_t y2 = 0;
    int64_t yMid = 0;   // the first row below the middle corner
    int64_t rowStart = 0;
    int64_t rowEnd = 0;
    // Set from the beginning when clipping or a flat top means that the walk starts at or below
    // the middle corner; the upper short edge is then not used at all.
    bool lower = false;   // the short edge is the lower one
    bool longIsLeft = false;
    FixedPlane depth;
    // Planes of attributes that the draw does not use remain uninitialised, so the code that reads
    // them must follow the same conditions as the code in DrawTriangle that sets them.
    FixedPlane planes[kS];
    // Texel coordinates times q, and q: at the first corner, and their
    // steps across and down.
    float px0 = 0;
    float py0 = 0;
    float s = 0;
    float t = 0;
    float q = 0;
    float sx = 0;
    float tx = 0;
    float qx = 0;
    float sy = 0;
    float ty = 0;
    float qy = 0;

    void Texture(int64_t left, int64_t row, Span* span) const
    {
        // Each row is computed from the first corner instead of being added up from the row above,
        // so float rounding does not grow with the height of the triangle. The row's starting
        // column is the clipped one, so a span cut at the left still begins at the right texel.
        const float dxs = static_cast<float>(left) - px0;
        const float dys = static_cast<float>(row) - py0;
        span->s = s + sx * dxs + sy * dys;
        span->t = t + tx * dxs + ty * dys;
        span->q = q + qx * dxs + qy * dys;
        span->ds = sx;
        span->dt = tx;
        span->dq = qx;
    }
};

template <typename RowFunction>
[[gnu::always_inline]] inline void Rasterizer::WalkRows(Rows& rows, const RowFunction& rowFunction) const
{
    const int64_t clipLeft = mTarget.clipLeft, clipRight = mTarget.clipRight;
    for (int64_t row = rows.rowStart; row < rows.rowEnd; ++row) {
        // The lower edge is started directly at the current row, not at its own corner, so the
        // exact column comes out whatever part of the triangle was clipped away above.
        if (!rows.lower && row >= rows.yMid) {
            rows.lower = true;
            rows.shortEdge.Start(rows.x1, rows.y1, rows.x2, rows.y2, row);
        }
        // Both columns are ceilings, so left is included and right is not: edges at 3 and 7 cover
        // pixels 3 to 6. A centre exactly on a side shared by two triangles belongs to the one
        // whose left edge it is.
        int64_t left = rows.longIsLeft ? rows.longEdge.q : rows.shortEdge.q;
        int64_t right = rows.longIsLeft ? rows.shortEdge.q : rows.longEdge.q;
        left = std::max(left, clipLeft);
        right = std::min(right, clipRight);
        // Called for empty rows too, where left is not less than right. The callbacks depend on
        // that to advance their planes and test the range themselves before drawing.
        rowFunction(row, left, right);
        rows.longEdge.Step();
        rows.shortEdge.Step();
    }
}

// Prepares one draw call and returns false when nothing could be drawn: no pixels, an unsupported
// pixel size or an empty clip rectangle. The target and state are copied, but the texture is kept
// by pointer, so it must stay alive and bound until the primitives have been drawn.
bool Rasterizer::Begin(const RasterTarget& target, const RasterState& state, const RasterTexture* texture)
{
    mTarget = target;
    mState = state;
    mPixelsWritten = 0;
    mTexture = texture != nullptr && texture->Bound() ? texture : nullptr;
    // A texture and a blend mode are both needed. When either is absent the other is switched off
    // too, so later code can test mTextured or the blend mode and get the same answer.
    mTextured = mTexture != nullptr && mState.textureBlend != RasterTextureBlend::kNone;
    if (!mTextured)
        mState.textureBlend = RasterTextureBlend::kNone;
    // Without a usable depth buffer both depth states are cleared in the copy. Everything that
    // follows can then take zTest or zWrite as proof that the buffer exists.
    if (mTarget.depth == nullptr || (mTarget.depthBytes != 2 && mTarget.depthBytes != 3 && mTarget.depthBytes != 4)) {
        mTarget.depth = nullptr;
        mState.zTest = false;
        mState.zWrite = false;
    }
    mUseDepth = mState.zTest || mState.zWrite;
    // A plain decal takes colour and alpha from the texel, so its vertex colour planes are not set
    // up. ShadeChunk still reads the span's colours in that case, but they are zeros whose results
    // go unused.
    mNeedColor = mState.textureBlend != RasterTextureBlend::kDecal || mState.alphaBlend || mState.alphaTest;

    // Which fused loop serves this state, if any.
    mFastDepth = -1;
    mFastTexture = -1;
    mFastPalette = false;
    // The fused loops write 5-6-5 pixels and carry no alpha or specular colour, so a state needing
    // either goes through the general path. A value of -1 left in either index means the same.
    if (mTarget.rgb565 && !mState.alphaBlend && !mState.alphaTest && !mState.specular) {
        if (!mUseDepth)
            mFastDepth = 0;
        else if (mTarget.depthBytes == 2 && mState.zTest && mState.zFunc == D3DCMP_LESSEQUAL)
            mFastDepth = mState.zWrite ? 1 : 2;
        if (!mTextured) {
            mFastTexture = 0;
        } else {
            // The fused loops wrap coordinates with masks: every level's
            // sides must be powers of two, and its rows shorter than 2^15
            // bytes.
            const RasterTexture::Kind kind = mTexture->GetKind();
            // A texture whose colour key is in use is excluded because the fused loops have no
            // step that drops a pixel after sampling it.
            bool plain = (kind == RasterTexture::Kind::kRgb565 || kind == RasterTexture::Kind::kPalette8) &&
                         !(mState.colorKey && mTexture->HasKey());
            mFastPalette = kind == RasterTexture::Kind::kPalette8;
            // The limits come from the vector code, which multiplies row and pitch as signed
            // 16-bit numbers. One unsuitable level rules out the whole texture, since the level is
            // picked for each primitive after this choice has been made.
            for (int level = 0; level < mTexture->LevelCount(); ++level)
                plain = plain && mTexture->GetLevel(level).maskU >= 0 && mTexture->GetLevel(level).maskV >= 0 &&
                        mTexture->GetLevel(level).pitch < 32768 && mTexture->GetLevel(level).maskV < 32768;
            if (plain) {
                // The numbers stand for unfiltered sampling; ChooseSpanFunction adds one for the
                // filtered form. The modulating modes differ only in alpha, which is not computed
                // in these loops, so they share a loop.
                switch (mState.textureBlend) {
                case RasterTextureBlend::kModulate:
                case RasterTextureBlend::kModulateAlpha: mFastTexture = 1; break;
                case RasterTextureBlend::kDecal:
                case RasterTextureBlend::kDecalAlpha: mFastTexture = 3; break;   // no texel alpha: the texel
                default: break;
                }
            }
        }
    }

    if (mTarget.pixels == nullptr || mTarget.channels.bytes < 2 || mTarget.channels.bytes > 4)
        return false;
    // The clip rectangle is cut to the surface here once. The drawing code computes addresses from
    // clipped columns and rows without checking them again, so this step is what keeps its writes
    // inside the pixels.
    mTarget.clipLeft = std::max(mTarget.clipLeft, 0);
    mTarget.clipTop = std::max(mTarget.clipTop, 0);
    mTarget.clipRight = std::min(mTarget.clipRight, mTarget.width);
    mTarget.clipBottom = std::min(mTarget.clipBottom, mTarget.height);
    return mTarget.clipLeft < mTarget.clipRight && mTarget.clipTop < mTarget.clipBottom;
}

// Writes one value over a rectangle whose right and bottom are exclusive. It does not clip, so the
// caller must pass a rectangle inside the surface; an empty or reversed one is ignored, which also
// prevents a negative width from becoming a huge unsigned count.
void Rasterizer::Fill(uint8_t* pixels, int pitch, int bytes, int left, int top, int right, int bottom, uint32_t value)
{
    if (left >= right || top >= bottom)
        return;
    const size_t count = static_cast<size_t>(right - left);
    for (int y = top; y < bottom; ++y) {
        uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * pitch + static_cast<std::ptrdiff_t>(left) * bytes;
        switch (bytes) {
        case 2:
            // When both bytes are equal, as in 0xFFFF or 0, the row can be filled bytewise in one
            // call.
            if ((value & 0xFF) == ((value >> 8) & 0xFF)) {
                std::memset(row, static_cast<int>(value & 0xFF), count * 2);
            } else {
                const uint16_t v = static_cast<uint16_t>(value);
                for (size_t i = 0; i < count; ++i)
                    std::memcpy(row + i * 2, &v, 2);
            }
            break;
        case 4:
            // Only the two commonest patterns of equal bytes are looked for; other values are
            // stored pixel by pixel with the same result.
            if (value == 0 || value == 0xFFFFFFFFu) {
                std::memset(row, static_cast<int>(value & 0xFF), count * 4);
            } else {
                for (size_t i = 0; i < count; ++i)
                    std::memcpy(row + i * 4, &value, 4);
            }
            break;
        default:
            for (size_t i = 0; i < count; ++i)
                Store(row + i * bytes, bytes, value);
            break;
        }
    }
}

// Run for each primitive after ChooseSampling, because the filter can differ from one triangle to
// the next within a draw call. Both pointers stay null for the general path; otherwise both are
// set, one for a single span and one for all rows of a triangle.
void Rasterizer::ChooseSpanFunction()
{
    mSpanFunction = nullptr;
    mRowsFunction = nullptr;
    if (mFastDepth < 0 || mFastTexture < 0)
        return;
    // Index 1 becomes 2 and index 3 becomes 4 when the filter is linear. Untextured drawing stays
    // at 0 without reading mSampling, which nobody has set in that case.
    const int texture = mFastTexture == 0 ? 0 : mFastTexture + (mSampling.linear ? 1 : 0);
    // [depth][texture][fog], 5-6-5 texels, then palettised texels.
#define BRANNOCH_SPANS(F, P)                                                                                          \
    {{{&Rasterizer::F<0, 0, false, P>, &Rasterizer::F<0, 0, true, P>},                             \
      {&Rasterizer::F<0, 1, false, P>, &Rasterizer::F<0, 1, true, P>},                              \
      {&Rasterizer::F<0, 2, false, P>, &Rasterizer::F<0, 2, true, P>},                              \
      {&Rasterizer::F<0, 3, false, P>, &Rasterizer::F<0, 3, true, P>},                              \
      {&Rasterizer::F<0, 4, false, P>, &Rasterizer::F<0, 4, true, P>}},                             \
     {{&Rasterizer::F<1, 0, false, P>, &Rasterizer::F<1, 0, true, P>},                              \
      {&Rasterizer::F<1, 1, false, P>, &Rasterizer::F<1, 1, true, P>},                              \
      {&Rasterizer::F<1, 2, false, P>, &Rasterizer::F<1, 2, true, P>},                              \
      {&Rasterizer::F<1, 3, false, P>, &Rasterizer::F<1, 3, true, P>},                              \
      {&Rasterizer::F<1, 4, false, P>, &Rasterizer::F<1, 4, true, P>}},                             \
     {{&Rasterizer::F<2, 0, false, P>, &Rasterizer::F<2, 0, true, P>},                              \
      {&Rasterizer::F<2, 1, false, P>, &Rasterizer::F<2, 1, true, P>},                              \
      {&Rasterizer::F<2, 2, false, P>, &Rasterizer::F<2, 2, true, P>},                              \
      {&Rasterizer::F<2, 3, false, P>, &Rasterizer::F<2, 3, true, P>},                              \
      {&Rasterizer::F<2, 4, false, P>, &Rasterizer::F<2, 4, true, P>}}}
    // Every combination is a separate instantiation, so the states tested here cost nothing inside
    // the pixel loops. The index order has to match the template arguments in the macro above.
    static constexpr SpanFunction kSpans[2][3][5][2] = {BRANNOCH_SPANS(FastSpan, false), BRANNOCH_SPANS(FastSpan, true)};
    static constexpr RowsFunction kRows[2][3][5][2] = {BRANNOCH_SPANS(FastRows, false), BRANNOCH_SPANS(FastRows, true)};
#undef BRANNOCH_SPANS
    const int palette = mFastPalette && texture != 0 ? 1 : 0;
    mSpanFunction = kSpans[palette][mFastDepth][texture][mState.fog ? 1 : 0];
    mRowsFunction = kRows[palette][mFastDepth][texture][mState.fog ? 1 : 0];
}

// Picks the mip level, the filter and the range of texel coordinates for one primitive and writes
// its corners' coordinates in texels of the chosen level. ratio is the number of level 0 texels
// per pixel, by area.
void Rasterizer::ChooseSampling(float ratio, const float* u, const float* v, int vertexCount, float* su, float* sv)
{
    int level = 0;
    const int levels = mTexture->LevelCount();
    if (mState.mipMaps && levels > 1 && ratio > 2.0f) {
        // A quarter of the texels per level; ratio compares areas.
        float r = ratio;
        // A ratio of 4 drops to 1 and gives level 1; a ratio of 10 passes through 2.5 to 0.625 and
        // gives level 2. The walk also ends at the last level that exists.
        while (r > 2.0f && level < levels - 1) {
            r *= 0.25f;
            ++level;
        }
    }
    const RasterTexture::Level& chosen = mTexture->GetLevel(level);
    mSampling.level = &chosen;
    // Decided by the ratio at level 0, not by what is left after choosing a smaller level: more
    // than one texel per pixel counts as minification.
    mSampling.linear = ratio > 1.0f ? mState.linearMin : mState.linearMag;

    // Shift the coordinates by whole repeats towards 0 so that they stay
    // small; the texture repeats, so the texels are the same.
    float cu[3], cv[3];
    float minU = 0.0f, minV = 0.0f;
    for (int i = 0; i < vertexCount; ++i) {
        // From 2^23 on a float has no fraction, so such a coordinate no longer names a place
        // within the texture. It is replaced by 0, as is one that is not a number.
        cu[i] = std::fabs(u[i]) < 8388608.0f ? u[i] : 0.0f;
        cv[i] = std::fabs(v[i]) < 8388608.0f ? v[i] : 0.0f;
        minU = i == 0 ? cu[i] : std::min(minU, cu[i]);
        minV = i == 0 ? cv[i] : std::min(minV, cv[i]);
    }
    // The same whole number is taken off all corners, which keeps their differences. Coordinates
    // from 5.25 to 6.5 become 0.25 to 1.5, and on a level 64 texels wide 16 to 96.
    const float baseU = std::floor(minU);
    const float baseV = std::floor(minV);
    float lowU = kTexelLimit, highU = -kTexelLimit, lowV = kTexelLimit, highV = -kTexelLimit;
    for (int i = 0; i < vertexCount; ++i) {
        su[i] = ClampFloat((cu[i] - baseU) * static_cast<float>(chosen.width), -kTexelLimit, kTexelLimit);
        sv[i] = ClampFloat((cv[i] - baseV) * static_cast<float>(chosen.height), -kTexelLimit, kTexelLimit);
        lowU = std::min(lowU, su[i]);
        highU = std::max(highU, su[i]);
        lowV = std::min(lowV, sv[i]);
        highV = std::max(highV, sv[i]);
    }
    // Interpolated coordinates stay between the corners' up to rounding.
    mSampling.uLow = std::max(lowU - 1.0f, -kTexelLimit);
    mSampling.uHigh = std::min(highU + 1.0f, kTexelLimit);
    mSampling.vLow = std::max(lowV - 1.0f, -kTexelLimit);
    mSampling.vHigh = std::min(highV + 1.0f, kTexelLimit);
}

// Draws either winding; nothing is culled here. Corners are snapped and sorted, the covered rows
// found, the planes of the attributes in use set up, and the rows then walked by a fused function
// or by the general one.
void Rasterizer::DrawTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
{
    const RasterVertex* in[3] = {&a, &b, &c};
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        // Written as a negated comparison so that a coordinate that is not a number is rejected as
        // well. The triangle is then skipped whole.
        if (!(std::fabs(in[i]->x) <= kMaxCoordinate) || !(std::fabs(in[i]->y) <= kMaxCoordinate))
            return;
        // Snapping makes the edges exact integers: 10.3 becomes 165, which is 10.3125. Everything
        // later, the planes included, works from the snapped position.
        X[i] = RoundToWhole(in[i]->x * 16.0f);
        Y[i] = RoundToWhole(in[i]->y * 16.0f);
    }
    // Sort by row (then column) so that every edge is walked downwards.
    int o[3] = {0, 1, 2};
    auto before = [&](int p, int q) { return Y[p] < Y[q] || (Y[p] == Y[q] && X[p] < X[q]); };
    // Three compare-and-swap steps sort three corners. Only the index array is permuted; the
    // corners keep their original places.
    if (before(o[1], o[0]))
        std::swap(o[0], o[1]);
    if (before(o[2], o[1]))
        std::swap(o[1], o[2]);
    if (before(o[1], o[0]))
        std::swap(o[0], o[1]);
    const int64_t x0 = X[o[0]], y0 = Y[o[0]];
    const int64_t x1 = X[o[1]], y1 = Y[o[1]];
    const int64_t x2 = X[o[2]], y2 = Y[o[2]];
    // side > 0: the middle vertex lies right of the long edge.
    const int64_t side = (x1 - x0) * (y2 - y0) - (y1 - y0) * (x2 - x0);
    // The cross product is twice the area in units of 1/256 pixel. A triangle without area covers
    // no centre, and the gradients below would divide by zero.
    if (side == 0)
        return;
    // Rows run from yTop up to but not including yBottom, by the same rule as columns. Corners at
    // 32 and 80, that is rows 2.0 and 5.0, cover rows 2, 3 and 4, and a triangle below it starts
    // at 5.
    const int64_t yTop = Ceil16(y0);
    const int64_t yMid = Ceil16(y1);
    const int64_t yBottom = Ceil16(y2);
    const int64_t rowStart = std::max<int64_t>(yTop, mTarget.clipTop);
    const int64_t rowEnd = std::min<int64_t>(yBottom, mTarget.clipBottom);
    if (rowStart >= rowEnd)
        return;
    // Rejects triangles lying wholly left or right of the clip rectangle before any gradients are
    // worked out. Those crossing it are clipped later, row by row.
    const int64_t minX = std::min({x0, x1, x2}), maxX = std::max({x0, x1, x2});
    if (Ceil16(maxX) <= mTarget.clipLeft || Ceil16(minX) >= mTarget.clipRight)
        return;

    // Attribute planes from the snapped positions.
    const RasterVertex* v[3] = {in[o[0]], in[o[1]], in[o[2]]};
    const float px0 = static_cast<float>(x0) * (1.0f / 16.0f), py0 = static_cast<float>(y0) * (1.0f / 16.0f);
    const float ex1 = static_cast<float>(x1 - x0) * (1.0f / 16.0f), ey1 = static_cast<float>(y1 - y0) * (1.0f / 16.0f);
    const float ex2 = static_cast<float>(x2 - x0) * (1.0f / 16.0f), ey2 = static_cast<float>(y2 - y0) * (1.0f / 16.0f);
    // The doubled area, exact from the integers.
    const double area = static_cast<double>(side) / 256.0;
    const float inverse = static_cast<float>(1.0 / area);

    // Set where used: values and gradients of unused attributes are never read.
    float values[3][kAttributeCount];
    // Both the gradient loop and the choice of planes follow these flags. They must cover
    // everything that the selected pixel path reads.
    bool used[kAttributeCount] = {};
    for (int i = 0; i < 3; ++i) {
        values[i][kRed] = v[i]->r;
        values[i][kGreen] = v[i]->g;
        values[i][kBlue] = v[i]->b;
        values[i][kAlpha] = v[i]->a;
        values[i][kSpecularRed] = v[i]->sr;
        values[i][kSpecularGreen] = v[i]->sg;
        values[i][kSpecularBlue] = v[i]->sb;
        values[i][kFog] = v[i]->fog;
    }
    used[kRed] = used[kGreen] = used[kBlue] = mNeedColor;
    // The fused loops never read the vertex alpha.
    used[kAlpha] = mNeedColor && (mFastDepth < 0 || mFastTexture < 0);
    used[kSpecularRed] = used[kSpecularGreen] = used[kSpecularBlue] = mState.specular;
    used[kFog] = mState.fog;
    if (mTextured) {
        const float u[3] = {v[0]->u, v[1]->u, v[2]->u};
        const float w[3] = {v[0]->v, v[1]->v, v[2]->v};
        const RasterTexture::Level& top = mTexture->GetLevel(0);
        // Twice the triangle's area in texels, to be set against twice its area in pixels. A 64 x
        // 64 texture spread once over a right triangle with sides of 32 pixels gives 4096 / 1024,
        // a ratio of 4.
        const double texelArea = std::fabs((static_cast<double>(u[1]) - u[0]) * (static_cast<double>(w[2]) - w[0]) -
                                           (static_cast<double>(u[2]) - u[0]) * (static_cast<double>(w[1]) - w[0])) *
                                 top.width * top.height;
        const double ratio = texelArea / std::fabs(area);
        float su[3], sv[3];
        ChooseSampling(ratio < 1e30 ? static_cast<float>(ratio) : 1e30f, u, w, 3, su, sv);
        // Dividing by an interpolated rhw needs positive, finite values at all three corners. If
        // one fails, the texture is interpolated in a straight line across the screen instead.
        bool perspective = mState.perspective;
        for (int i = 0; i < 3; ++i)
            if (!(v[i]->rhw > 0.0f) || !(v[i]->rhw < 1e30f))
                perspective = false;
        // Where w hardly changes across the triangle, straight
        // interpolation is as good and needs no division.
        if (perspective) {
            const float low = std::min({v[0]->rhw, v[1]->rhw, v[2]->rhw});
            const float high = std::max({v[0]->rhw, v[1]->rhw, v[2]->rhw});
            if (high <= low * (1.0f + 1.0f / 128.0f))
                perspective = false;
        }
        mSampling.perspective = perspective;
        for (int i = 0; i < 3; ++i) {
            // Texture coordinates divided by w, unlike the coordinates themselves, are linear on
            // the screen. They are multiplied by rhw here and divided by the interpolated rhw in
            // TexelAt; with q fixed at 1 the same arithmetic gives plain interpolation.
            const float q = perspective ? v[i]->rhw : 1.0f;
            values[i][kS] = su[i] * q;
            values[i][kT] = sv[i] * q;
            values[i][kQ] = q;
        }
        used[kS] = used[kT] = used[kQ] = true;
    }
    ChooseSpanFunction();
    Rows rows;
    float gx[kAttributeCount], gy[kAttributeCount];
    int fixedAttributes[kS];
    int fixedCount = 0;
    for (int k = 0; k < kAttributeCount; ++k) {
        if (!used[k])
            continue;
        const float d1 = values[1][k] - values[0][k];
        const float d2 = values[2][k] - values[0][k];
        // Solves the plane through the three corners. For corners (0, 0), (8, 0) and (0, 4) with
        // values 0, 16 and 8, the doubled area is 32 and both gradients come out as 2: 16 over
        // eight columns and 8 over four rows.
        gx[k] = (d1 * ey2 - ey1 * d2) * inverse;
        gy[k] = (ex1 * d2 - d1 * ex2) * inverse;
        // Colours and fog go into fixed-point planes and are listed, so that the row loop visits
        // just those in use. The texture terms stay in float because they need a division for
        // perspective.
        if (k < kS) {
            rows.planes[k].Set(values[0][k], gx[k], gy[k], px0, py0, rowStart, 65536.0);
            fixedAttributes[fixedCount++] = k;
        }
    }
    if (mUseDepth) {
        // Done in double throughout, unlike the other attributes: depth keeps up to 32 significant
        // bits, and float gradients would shift it visibly between neighbouring triangles.
        const double zd1 = static_cast<double>(v[1]->z) - v[0]->z;
        const double zd2 = static_cast<double>(v[2]->z) - v[0]->z;
        rows.depth.Set(v[0]->z, (zd1 * ey2 - ey1 * zd2) / area, (ex1 * zd2 - zd1 * ex2) / area, px0, py0, rowStart,
                       65535.0 * 65536.0);
    }
    if (mTextured) {
        rows.px0 = px0;
        rows.py0 = py0;
        rows.s = values[0][kS];
        rows.t = values[0][kT];
        rows.q = values[0][kQ];
        rows.sx = gx[kS];
        rows.tx = gx[kT];
        rows.qx = gx[kQ];
        rows.sy = gy[kS];
        rows.ty = gy[kT];
        rows.qy = gy[kQ];
    }

    rows.longEdge.Start(x0, y0, x2, y2, rowStart);
    // A flat top has y0 equal to y1, so yMid equals yTop and the walk starts on the lower edge. A
    // flat bottom has yMid equal to yBottom, so the lower edge is not reached. In both cases the
    // edge without height is never started, as Edge::Start requires.
    rows.lower = rowStart >= yMid;
    if (rows.lower)
        rows.shortEdge.Start(x1, y1, x2, y2, rowStart);
    else
        rows.shortEdge.Start(x0, y0, x1, y1, rowStart);
    // The middle corner lying right of the long edge puts the long edge on the left for the whole
    // triangle, so this needs deciding just once.
    rows.longIsLeft = side > 0;
    rows.x1 = x1;
    rows.y1 = y1;
    rows.x2 = x2;
    rows.y2 = y2;
    rows.yMid = yMid;
    rows.rowStart = rowStart;
    rows.rowEnd = rowEnd;
    // The fused form includes the row walk, which saves an indirect call and a fresh context for
    // each row.
    if (mRowsFunction != nullptr) {
        (this->*mRowsFunction)(rows);
        return;
    }

    // Zeroed once, so channels whose planes are not in use read as 0 in ShadeChunk instead of as
    // leftover memory.
    Span span{};
    WalkRows(rows, [&](int64_t row, int64_t left, int64_t right) {
        if (left < right) {
            const int n = static_cast<int>(right - left);
            span.x = static_cast<int>(left);
            span.y = static_cast<int>(row);
            span.count = n;
            if (mUseDepth)
                Ramp(rows.depth, left, n, kDepthMax, &span.z, &span.dz);
            for (int a = 0; a < fixedCount; ++a) {
                const int k = fixedAttributes[a];
                Ramp(rows.planes[k], left, n, kColorMax, &span.c[k], &span.dc[k]);
            }
            if (mTextured)
                rows.Texture(left, row, &span);
            ShadeSpan(span);
        }
        // Placed outside the range test: the planes must move down with the edges on rows without
        // pixels too, such as those of a sliver passing between two centres.
        if (mUseDepth)
            rows.depth.NextRow();
        for (int a = 0; a < fixedCount; ++a)
            rows.planes[fixedAttributes[a]].NextRow();
    });
}

// Draws both end points, one pixel for each step along the longer axis. Each step is interpolated
// on its own and handed to DrawPoint, so lines follow the same shading path as points.
void Rasterizer::DrawLine(const RasterVertex& a, const RasterVertex& b)
{
    if (!(std::fabs(a.x) <= kMaxCoordinate) || !(std::fabs(a.y) <= kMaxCoordinate) ||
        !(std::fabs(b.x) <= kMaxCoordinate) || !(std::fabs(b.y) <= kMaxCoordinate))
        return;
    const long ax = std::lrint(a.x), ay = std::lrint(a.y);
    const long bx = std::lrint(b.x), by = std::lrint(b.y);
    // A line from (2, 3) to (7, 5) has 5 steps and 6 pixels. When both ends round to the same
    // pixel there are 0 steps, and the loop still draws that one with t at 0.
    const long steps = std::max(std::labs(bx - ax), std::labs(by - ay));
    // Only the part of the line near the clip rectangle is walked.
    if (std::max(ax, bx) < mTarget.clipLeft || std::min(ax, bx) >= mTarget.clipRight ||
        std::max(ay, by) < mTarget.clipTop || std::min(ay, by) >= mTarget.clipBottom)
        return;
    const bool perspective = mTextured && mState.perspective && a.rhw > 0.0f && b.rhw > 0.0f &&
                             a.rhw < 1e30f && b.rhw < 1e30f;
    for (long i = 0; i <= steps; ++i) {
        const float t = steps == 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(steps);
        const long x = std::lrint(a.x + (b.x - a.x) * t);
        const long y = std::lrint(a.y + (b.y - a.y) * t);
        // The line is clipped pixel by pixel instead of by moving its ends, so the pixels that
        // remain are the same ones that the unclipped line would have.
        if (x < mTarget.clipLeft || x >= mTarget.clipRight || y < mTarget.clipTop || y >= mTarget.clipBottom)
            continue;
        RasterVertex p;
        auto mix = [t](float p0, float p1) { return p0 + (p1 - p0) * t; };
        p.x = static_cast<float>(x);
        p.y = static_cast<float>(y);
        p.z = mix(a.z, b.z);
        p.rhw = 1.0f;
        p.r = mix(a.r, b.r);
        p.g = mix(a.g, b.g);
        p.b = mix(a.b, b.b);
        p.a = mix(a.a, b.a);
        p.sr = mix(a.sr, b.sr);
        p.sg = mix(a.sg, b.sg);
        p.sb = mix(a.sb, b.sb);
        p.fog = mix(a.fog, b.fog);
        if (perspective) {
            // Both ends are positive, so the divisor is too. With u from 0 to 1 and rhw from 1 to
            // 0.25, the halfway point is 0.125 / 0.625 = 0.2, nearer to the close end. DrawPoint
            // receives the finished coordinate and does not divide again.
            const float q = mix(a.rhw, b.rhw);
            p.u = mix(a.u * a.rhw, b.u * b.rhw) / q;
            p.v = mix(a.v * a.rhw, b.v * b.rhw) / q;
        } else {
            p.u = mix(a.u, b.u);
            p.v = mix(a.v, b.v);
        }
        DrawPoint(p);
    }
}

// Shades one pixel as a span of length 1. All steps stay at zero from the initialisation, so only
// starting values need filling in.
void Rasterizer::DrawPoint(const RasterVertex& p)
{
    if (!(std::fabs(p.x) <= kMaxCoordinate) || !(std::fabs(p.y) <= kMaxCoordinate))
        return;
    const long x = std::lrint(p.x), y = std::lrint(p.y);
    if (x < mTarget.clipLeft || x >= mTarget.clipRight || y < mTarget.clipTop || y >= mTarget.clipBottom)
        return;
    Span span{};
    span.x = static_cast<int>(x);
    span.y = static_cast<int>(y);
    span.count = 1;
    span.z = FixedDepth(p.z);
    // Listed in the order of Attribute, because the loop below stores them by position.
    const float values[8] = {p.r, p.g, p.b, p.a, p.sr, p.sg, p.sb, p.fog};
    for (int k = 0; k < 8; ++k)
        span.c[k] = FixedColor(values[k]);
    if (mTextured) {
        float su, sv;
        // A point has no extent to compare with the texture, so a ratio of 0 selects level 0 and
        // the magnification filter.
        ChooseSampling(0.0f, &p.u, &p.v, 1, &su, &sv);
        mSampling.perspective = false;
        // The coordinate was already clamped by ChooseSampling, so the range derived from a single
        // corner is opened to the full limits.
        mSampling.uLow = mSampling.vLow = -kTexelLimit;
        mSampling.uHigh = mSampling.vHigh = kTexelLimit;
        span.s = su;
        span.t = sv;
        span.q = 1.0f;
    }
    // Needed here even though DrawLine calls this once per pixel: the pointers depend on the
    // sampling just chosen and may still describe an earlier primitive.
    ChooseSpanFunction();
    ShadeSpan(span);
}

void Rasterizer::ShadeSpan(const Span& span)
{
    if (mSpanFunction != nullptr) {
        (this->*mSpanFunction)(span);
        return;
    }
    // The general path works on fixed-size arrays on the stack, so long spans are cut up. Each
    // chunk gets its offset in the span and computes its values from the span's start, not from
    // the previous chunk.
    for (int start = 0; start < span.count; start += kChunk)
        ShadeChunk(span, start, std::min(kChunk, span.count - start));
}

// Gives the exact texel coordinate of one pixel, counted from the start of the span, in 24.8 fixed
// point. If the divisor reaches zero the result is infinite or not a number, and the clamp turns
// it into a bound before the conversion to an integer, which would otherwise be undefined.
inline void Rasterizer::TexelAt(const Sampling& sampling, const Span& span, int pixel, int32_t* u, int32_t* v)
{
    const float p = static_cast<float>(pixel);
    float s = span.s + span.ds * p;
    float t = span.t + span.dt * p;
    if (sampling.perspective) {
        const float w = 1.0f / (span.q + span.dq * p);
        s *= w;
        t *= w;
    }
    *u = static_cast<int32_t>(ClampFloat(s, sampling.uLow, sampling.uHigh) * 256.0f);
    *v = static_cast<int32_t>(ClampFloat(t, sampling.vLow, sampling.vHigh) * 256.0f);
}

void Rasterizer::TexelCoordinates(const Sampling& sampling, const Span& span, int start, int count, int32_t* u,
                                  int32_t* v)
{
    auto at = [&sampling, &span](int pixel, int32_t* cu, int32_t* cv) { TexelAt(sampling, span, pixel, cu, cv); };
    // Exact every kSegment pixels of the span (chunks start on a segment),
    // straight lines between.
    int32_t u0 = 0, v0 = 0;
    at(start, &u0, &v0);
    for (int i = 0; i < count;) {
        const int p0 = start + i;
        const int n = std::min(kSegment, count - i);
        int p1, length;
        // The next exact point is the start of the following segment if the span reaches that far,
        // else the span's last pixel, so nothing is computed beyond the end. With segments of 8
        // and a span of 13, the points are 0, 8 and 12, and the last segment divides by 4.
        if (p0 + kSegment < span.count) {
            p1 = p0 + kSegment;
            length = kSegment;
        } else {
            p1 = span.count - 1;
            length = p1 - p0;
        }
        // A segment of one pixel has length 0. Its end then equals its start and its step stays 0,
        // which avoids dividing by zero.
        int32_t u1 = u0, v1 = v0;
        if (length > 0)
            at(p1, &u1, &v1);
        // Coordinates lie inside +-2^29 (24.8 of +-2^21 texels): their
        // differences divide without a division instruction.
        static_assert(kSegment <= kMaxDivisor);
        int32_t du = 0, dv = 0;
        if (length > 0) {
            du = DivideSmall(u1 - u0, length);
            dv = DivideSmall(v1 - v0, length);
        }
        for (int k = 0; k < n; ++k) {
            // The truncated step leaves a small error that grows along the segment, but each
            // segment starts again from an exact value. The fused loops use the same steps, so a
            // texture looks alike in both paths.
            u[i + k] = u0 + du * k;
            v[i + k] = v0 + dv * k;
        }
        i += n;
        // The end of this segment is the start of the next, so each boundary is worked out once,
        // with a single perspective division.
        u0 = u1;
        v0 = v1;
    }
}

// What the fused loops read, held in locals: the byte stores of the loops
// could alias the members and would make the compiler load them again.
struct Rasterizer::FastContext
{
    uint8_t* pixels = nullptr;
    std::ptrdiff_t pitch = 0;
    uint8_t* depth = nullptr;
    std::ptrdiff_t depthPitch = 0;
    int clipRight = 0;
    // Points at the chosen mip level, which is why the context is built after the sampling choice
    // and not kept from one primitive to the next.
    const uint8_t* texels = nullptr;
    std::ptrdiff_t texelPitch = 0;
    int maskU = 0;
    int maskV = 0;
    const uint32_t* palette = nullptr;
    int32_t fogRed = 0;
    int32_t fogGreen = 0;
    int32_t fogBlue = 0;
    Sampling sampling;
#if defined(__SSE2__)
    // Pixels written, in 32-bit lanes, summed once the primitive is done.
    __m128i written = _mm_setzero_si128();

    // Together with the value returned by FastPixels this gives the pixel count. The vector build
    // counts in these lanes and returns 0; the scalar build does the reverse, so callers can add
    // the two.
    uint64_t Written() const
    {
        alignas(16) int32_t sums[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(sums), written);
        return static_cast<uint64_t>(sums[0]) + static_cast<uint64_t>(sums[1]) + static_cast<uint64_t>(sums[2]) +
               static_cast<uint64_t>(sums[3]);
    }
#else
    uint64_t Written() const { return 0; }
#endif
};

Rasterizer::FastContext Rasterizer::MakeFastContext() const
{
    FastContext context;
    context.pixels = mTarget.pixels;
    context.pitch = mTarget.pitch;
    context.depth = mTarget.depth;
    context.depthPitch = mTarget.depthPitch;
    context.clipRight = mTarget.clipRight;
    // Without a texture the level pointer may belong to an earlier draw call, so it is read only
    // when texturing is on.
    if (mTextured && mSampling.level != nullptr) {
        const RasterTexture::Level& level = *mSampling.level;
        context.texels = level.pixels;
        context.texelPitch = level.pitch;
        context.maskU = level.maskU;
        context.maskV = level.maskV;
        if (mTexture->GetKind() == RasterTexture::Kind::kPalette8)
            context.palette = mTexture->Palette();
    }
    context.fogRed = mState.fogRed;
    context.fogGreen = mState.fogGreen;
    context.fogBlue = mState.fogBlue;
    context.sampling = mSampling;
    return context;
}

template <int kDepth, int kTexture, bool kFogged, bool kPalette>
void Rasterizer::FastSpan(const Span& span)
{
    FastContext context = MakeFastContext();
    // Kept as a statement of its own: FastPixels updates the context's counter, which must be read
    // after the call. This form serves points and the points of lines; triangles use FastRows.
    const uint64_t written = FastPixels<kDepth, kTexture, kFogged, kPalette>(context, span);
    mPixelsWritten += written + context.Written();
}

template <int kDepth, int kTexture, bool kFogged, bool kPalette>
void Rasterizer::FastRows(Rows& rows)
{
    // Decal variants read no vertex colour, and the planes may then be unset. This condition must
    // agree with the one of the same name in FastPixels and with the flags in DrawTriangle.
    constexpr bool kColor = kTexture == 0 || kTexture == 1 || kTexture == 2;
    FastContext context = MakeFastContext();
    uint64_t written = 0;
    Span span{};
    WalkRows(rows, [&](int64_t row, int64_t left, int64_t right) __attribute__((always_inline)) {
        if (left < right) {
            const int n = static_cast<int>(right - left);
            span.x = static_cast<int>(left);
            span.y = static_cast<int>(row);
            span.count = n;
            if constexpr (kDepth != 0)
                Ramp(rows.depth, left, n, kDepthMax, &span.z, &span.dz);
            // The three planes are named outright instead of being taken from a list, so the
            // compiler can unroll and inline the work.
            if constexpr (kColor) {
                Ramp(rows.planes[kRed], left, n, kColorMax, &span.c[kRed], &span.dc[kRed]);
                Ramp(rows.planes[kGreen], left, n, kColorMax, &span.c[kGreen], &span.dc[kGreen]);
                Ramp(rows.planes[kBlue], left, n, kColorMax, &span.c[kBlue], &span.dc[kBlue]);
            }
            if constexpr (kFogged)
                Ramp(rows.planes[kFog], left, n, kColorMax, &span.c[kFog], &span.dc[kFog]);
            if constexpr (kTexture != 0)
                rows.Texture(left, row, &span);
            written += FastPixels<kDepth, kTexture, kFogged, kPalette>(context, span);
        }
        // As in the general walk, planes advance on empty rows as well, and only those that this
        // variant set up.
        if constexpr (kDepth != 0)
            rows.depth.NextRow();
        if constexpr (kColor) {
            rows.planes[kRed].NextRow();
            rows.planes[kGreen].NextRow();
            rows.planes[kBlue].NextRow();
        }
        if constexpr (kFogged)
            rows.planes[kFog].NextRow();
    });
    mPixelsWritten += written + context.Written();
}

// Inlined into the row walk, which keeps the context in registers.
template <int kDepth, int kTexture, bool kFogged, bool kPalette>
[[gnu::always_inline]] inline uint64_t Rasterizer::FastPixels(FastContext& context, const Span& span)
{
    // kDepth: 0 none, 1 less-or-equal test and write, 2 test only.
    // kTexture: 0 none, 1 modulate, 2 modulate linear, 3 decal, 4 decal linear.
    // kPalette: the texels are indices into the texture's palette.
    constexpr bool kModulate = kTexture == 1 || kTexture == 2;
    constexpr bool kLinear = kTexture == 2 || kTexture == 4;
    uint8_t* const colorRow = context.pixels + static_cast<std::ptrdiff_t>(span.y) * context.pitch +
                              static_cast<std::ptrdiff_t>(span.x) * 2;
    uint8_t* depthRow = nullptr;
    if constexpr (kDepth != 0)
        depthRow = context.depth + static_cast<std::ptrdiff_t>(span.y) * context.depthPitch +
                   static_cast<std::ptrdiff_t>(span.x) * 2;
    const uint8_t* const texels = context.texels;
    const std::ptrdiff_t texelPitch = context.texelPitch;
    const int maskU = context.maskU, maskV = context.maskV;
    const uint32_t* const palette = context.palette;
    int64_t z = span.z;
    const int64_t dz = span.dz;
    int32_t r = span.c[kRed], g = span.c[kGreen], b = span.c[kBlue], f = span.c[kFog];
    const int32_t dr = span.dc[kRed], dg = span.dc[kGreen], db = span.dc[kBlue], df = span.dc[kFog];
    const int32_t fr = context.fogRed, fg = context.fogGreen, fb = context.fogBlue;
    const int count = span.count;
    uint64_t written = 0;
#if defined(__SSE2__)
    // Eight pixels at a time in 16-bit lanes; every step is the scalar
    // loop's own integer arithmetic. Depth, the 16.16 ramps and the texel
    // coordinates run in 32-bit lanes: the ramps stay inside 0 .. 2^32 and
    // the coordinates are masked before use, so wrapping arithmetic gives
    // them exactly (lanes past the span's end may hold anything; they are
    // never written).
    struct Ramp8
    {
        __m128i low, high, step;
        // Spreads a value over eight pixels: four in low, four in high, with eight steps to the
        // next group. With a step of 5 the masks give 0, 5, 0, 5 and 0, 0, 10, 10, which add up to
        // 0, 5, 10, 15; high follows 20 further on and the group step is 40.
        void Start(int32_t value, int32_t delta)
        {
            // 0, d, 2d, 3d from d by masks, without scalar products or
            // lane inserts.
            const __m128i d = _mm_set1_epi32(delta);
            const __m128i ramp = _mm_add_epi32(_mm_and_si128(d, _mm_setr_epi32(0, -1, 0, -1)),
                                               _mm_and_si128(_mm_add_epi32(d, d), _mm_setr_epi32(0, 0, -1, -1)));
            low = _mm_add_epi32(_mm_set1_epi32(value), ramp);
            high = _mm_add_epi32(low, _mm_slli_epi32(d, 2));
            step = _mm_slli_epi32(d, 3);
        }
        // The integer parts (0..255) in 16-bit lanes.
        __m128i Whole() const { return _mm_packs_epi32(_mm_srai_epi32(low, 16), _mm_srai_epi32(high, 16)); }
        void Next()
        {
            low = _mm_add_epi32(low, step);
            high = _mm_add_epi32(high, step);
        }
    };
    Ramp8 zRamp{};
    // Depth reaches almost 2^32, so it is cut to 32 bits as an unsigned number first. Only its bit
    // pattern matters to the lanes, and a negative step wraps to the right result.
    if constexpr (kDepth != 0)
        zRamp.Start(static_cast<int32_t>(static_cast<uint32_t>(z)), static_cast<int32_t>(static_cast<uint32_t>(dz)));
    constexpr bool kColor = kModulate || kTexture == 0;
    Ramp8 red{}, green{}, blue{}, fogRamp{};
    if constexpr (kColor) {
        red.Start(r, dr);
        green.Start(g, dg);
        blue.Start(b, db);
    }
    if constexpr (kFogged)
        fogRamp.Start(f, df);
    const __m128i fogRed = _mm_set1_epi16(static_cast<short>(fr));
    const __m128i fogGreen = _mm_set1_epi16(static_cast<short>(fg));
    const __m128i fogBlue = _mm_set1_epi16(static_cast<short>(fb));
    // The colour times 256 can reach 65280 and turns negative as a signed short. The bits are the
    // same, and the fog sum below is shifted as an unsigned number.
    const __m128i fogRed256 = _mm_set1_epi16(static_cast<short>(fr << 8));
    const __m128i fogGreen256 = _mm_set1_epi16(static_cast<short>(fg << 8));
    const __m128i fogBlue256 = _mm_set1_epi16(static_cast<short>(fb << 8));
    const __m128i all = _mm_set1_epi16(-1);
    const int clipRight = context.clipRight;
    // Pixels written, per lane (surfaces are at most 16384 wide: no lane
    // counts past 2048).
    __m128i passed = _mm_setzero_si128();
    // Texel coordinates (24.8): exact every kSegment pixels, stepped by the
    // segment's whole quotient in between, as TexelCoordinates gives them.
    Ramp8 texelU{}, texelV{};
    int32_t nextU = 0, nextV = 0;
    // The first segment's ends together, in the lanes of one division.
    int32_t firstU = 0, firstV = 0;
    if constexpr (kTexture != 0) {
        const Sampling& sampling = context.sampling;
        // The same end that TexelCoordinates would choose for its first segment; for a single
        // pixel it is pixel 0 itself.
        const float end = static_cast<float>(kSegment < count ? kSegment : count - 1);
        // The lanes hold the start and end of u, then the start and end of v, so one vector
        // division replaces two scalar ones. Many spans are no longer than a segment and need no
        // further exact point.
        const __m128 at = _mm_setr_ps(0.0f, end, 0.0f, end);
        __m128 st = _mm_add_ps(_mm_setr_ps(span.s, span.s, span.t, span.t),
                               _mm_mul_ps(_mm_setr_ps(span.ds, span.ds, span.dt, span.dt), at));
        if (sampling.perspective)
            st = _mm_mul_ps(st, _mm_div_ps(_mm_set1_ps(1.0f),
                                           _mm_add_ps(_mm_set1_ps(span.q), _mm_mul_ps(_mm_set1_ps(span.dq), at))));
        // max and min as ClampFloat takes them (a value that is not a
        // number ends at the low bound).
        st = _mm_max_ps(st, _mm_setr_ps(sampling.uLow, sampling.uLow, sampling.vLow, sampling.vLow));
        st = _mm_min_ps(st, _mm_setr_ps(sampling.uHigh, sampling.uHigh, sampling.vHigh, sampling.vHigh));
        alignas(16) int32_t ends[4];
        // Truncates like the cast in TexelAt, so the vector and scalar routes agree on the
        // coordinate.
        _mm_store_si128(reinterpret_cast<__m128i*>(ends), _mm_cvttps_epi32(_mm_mul_ps(st, _mm_set1_ps(256.0f))));
        // The starting point goes into the next pair because the loop begins a segment by taking
        // that pair as its start. The segment's end is held separately until then.
        nextU = ends[0];
        nextV = ends[2];
        firstU = ends[1];
        firstV = ends[3];
    }
    const __m128i laneMaskU = _mm_set1_epi32(maskU), laneMaskV = _mm_set1_epi32(maskV);
    // The byte offset of texel (x, y), x * size + y * pitch, as one madd:
    // x, y and the pitch are below 2^15 (checked when the loop is chosen).
    const __m128i texelScale =
        _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(texelPitch) << 16 | (kPalette ? 1u : 2u)));
    // Each lane holds x in its low half and y in its high half; the multiply-add forms x * size +
    // y * pitch. At x = 5, y = 3, with 2-byte texels and a pitch of 128, that is 10 + 384 = 394.
    auto offsets = [texelScale](__m128i xLow, __m128i xHigh, __m128i yLow, __m128i yHigh, int32_t* out) __attribute__((always_inline)) {
        _mm_store_si128(reinterpret_cast<__m128i*>(out),
                        _mm_madd_epi16(_mm_or_si128(xLow, _mm_slli_epi32(yLow, 16)), texelScale));
        _mm_store_si128(reinterpret_cast<__m128i*>(out + 4),
                        _mm_madd_epi16(_mm_or_si128(xHigh, _mm_slli_epi32(yHigh, 16)), texelScale));
    };
    // Eight 5-6-5 texels at these offsets in 16-bit lanes.
    auto gather565 = [texels](const int32_t* at) __attribute__((always_inline)) {
        __m128i t = _mm_cvtsi32_si128(Load16(texels + at[0]));
        t = _mm_insert_epi16(t, Load16(texels + at[1]), 1);
        t = _mm_insert_epi16(t, Load16(texels + at[2]), 2);
        t = _mm_insert_epi16(t, Load16(texels + at[3]), 3);
        t = _mm_insert_epi16(t, Load16(texels + at[4]), 4);
        t = _mm_insert_epi16(t, Load16(texels + at[5]), 5);
        t = _mm_insert_epi16(t, Load16(texels + at[6]), 6);
        return _mm_insert_epi16(t, Load16(texels + at[7]), 7);
    };
    // The eight 5-6-5 texels at these offsets plus shift (left) and their
    // right-hand neighbours (right), each pair read as one 32-bit word.
    auto pairs565 = [texels](const int32_t* at, std::ptrdiff_t shift, __m128i& left, __m128i& right) __attribute__((always_inline)) {
        // Each read covers a texel and the one after it, so it is valid only where that neighbour
        // lies in the same row; the caller checks this for all eight lanes. The shift selects the
        // row below without computing new offsets.
        const uint8_t* const base = texels + shift;
        auto pair = [base, at](int k) __attribute__((always_inline)) {
            uint32_t v;
            std::memcpy(&v, base + at[k], 4);
            return _mm_cvtsi32_si128(static_cast<int>(v));
        };
        // l0 l1 r0 r1, ..., then l0 l1 l2 l3 r0 r1 r2 r3.
        const __m128i p01 = _mm_unpacklo_epi16(pair(0), pair(1)), p23 = _mm_unpacklo_epi16(pair(2), pair(3));
        const __m128i p45 = _mm_unpacklo_epi16(pair(4), pair(5)), p67 = _mm_unpacklo_epi16(pair(6), pair(7));
        const __m128i low = _mm_unpacklo_epi32(p01, p23), high = _mm_unpacklo_epi32(p45, p67);
        left = _mm_unpacklo_epi64(low, high);
        right = _mm_unpackhi_epi64(low, high);
    };
    // The span's last pixels (fewer than eight) go through a copy of them,
    // so that nothing past its end is read or written.
    alignas(16) uint8_t colorStage[16] = {};
    alignas(16) uint8_t depthStage[16] = {};
    // Groups of eight start at the beginning of the span, not at an aligned address, which is why
    // surface loads and stores are the unaligned kind.
    for (int p = 0; p < count; p += 8) {
        const int lanes = std::min(8, count - p);
        if constexpr (kTexture != 0) {
            // The test works because a segment is a power of two and at least as long as a group.
            // A shorter one would need a restart in the middle of the eight lanes.
            if ((p & (kSegment - 1)) == 0) {
                const int p1 = p + kSegment < count ? p + kSegment : count - 1;
                const int length = p1 - p;
                const int32_t u0 = nextU, v0 = nextV;
                int32_t du = 0, dv = 0;
                if (length > 0) {
                    // The end of the first segment was computed before the loop along with its
                    // start. Later segments ask TexelAt for theirs.
                    if (p == 0) {
                        nextU = firstU;
                        nextV = firstV;
                    } else {
                        TexelAt(context.sampling, span, p1, &nextU, &nextV);
                    }
                    static_assert(kSegment <= kMaxDivisor);
                    du = DivideSmall(nextU - u0, length);
                    dv = DivideSmall(nextV - v0, length);
                }
                texelU.Start(u0, du);
                texelV.Start(v0, dv);
            } else {
                texelU.Next();
                texelV.Next();
            }
        }
        uint8_t* colorAt = colorRow + p * 2;
        uint8_t* depthAt = nullptr;
        if constexpr (kDepth != 0)
            depthAt = depthRow + p * 2;
        // Where the eight lanes lie inside the clip rectangle they are
        // read and written in place: the lanes past the span's end fail
        // the pass mask and get their own values back. Only a group
        // reaching past the clip edge goes through the stage.
        const uint8_t* colorIn = colorAt;
        const uint8_t* depthIn = depthAt;
        // With the clip edge at 640, five pixels from column 630 lie in a group ending at 638 and
        // are handled in place. Four pixels from column 636 would touch up to 643 and use the
        // stage. In-place groups rewrite pixels beyond the span with the values just read, so
        // nothing else may draw to those pixels at the same time.
        const bool staged = lanes < 8 && span.x + p + 8 > clipRight;
        if (staged) {
            CopyShort(colorStage, colorAt, lanes);
            colorIn = colorStage;
            colorAt = colorStage;
            if constexpr (kDepth != 0) {
                CopyShort(depthStage, depthAt, lanes);
                depthIn = depthStage;
                depthAt = depthStage;
            }
        }
        // Lane k passes if k is less than the number of remaining pixels. For three pixels, lanes
        // 0 to 2 are all ones and the rest zero; the depth test can only narrow this mask further.
        __m128i pass = lanes < 8 ? _mm_cmpgt_epi16(_mm_set1_epi16(static_cast<short>(lanes)),
                                                   _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7))
                                 : all;
        __m128i depth = _mm_setzero_si128();
        if constexpr (kDepth != 0) {
            // The high halves, sign-extended so that the saturating pack
            // keeps them as they are.
            depth = _mm_packs_epi32(_mm_srai_epi32(zRamp.low, 16), _mm_srai_epi32(zRamp.high, 16));
            const __m128i stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depthIn));
            // new <= stored, unsigned: the saturating difference is 0.
            pass = _mm_and_si128(pass, _mm_cmpeq_epi16(_mm_subs_epu16(depth, stored), _mm_setzero_si128()));
            // Stepped here whatever the outcome of the test, since the next group needs its own
            // depths even if this one is hidden entirely.
            zRamp.Next();
        }
        const int passBits = _mm_movemask_epi8(pass);
        // If all lanes failed, the texel reads, shading and stores are skipped. Behind nearer
        // geometry this saves most of the work of a group.
        if (passBits != 0) {
            __m128i cr, cg, cb;
            if constexpr (kTexture != 0) {
                __m128i tr, tg, tb;
                // Byte offsets of the texels (corners: across, down).
                alignas(16) int32_t at00[8], at10[8], at01[8], at11[8];
                alignas(16) int32_t weightU[8], weightV[8];
                __m128i fu = _mm_setzero_si128(), fv = _mm_setzero_si128();
                // The four corners' 5-6-5 texels of a linear sample.
                __m128i c00 = fu, c10 = fu, c01 = fu, c11 = fu;
                if constexpr (kLinear) {
                    // Texel centres sit at half texels, so half a texel (128) comes off before
                    // splitting. Coordinate 10.5 is 2688; less 128 it is 2560, texel 10 with
                    // weight 0. Coordinate 10.75 leaves 2624, texel 10 with a fraction of 64,
                    // whose top five bits give weight 8 of 32.
                    const __m128i half = _mm_set1_epi32(128), one = _mm_set1_epi32(1), low5 = _mm_set1_epi32(31);
                    const __m128i luLow = _mm_sub_epi32(texelU.low, half), luHigh = _mm_sub_epi32(texelU.high, half);
                    const __m128i lvLow = _mm_sub_epi32(texelV.low, half), lvHigh = _mm_sub_epi32(texelV.high, half);
                    // The arithmetic shift rounds down, so a position just left of the first texel
                    // gives -1, and the mask turns that into the last column. Filtering thereby
                    // wraps around the repeating texture.
                    const __m128i iuLow = _mm_srai_epi32(luLow, 8), iuHigh = _mm_srai_epi32(luHigh, 8);
                    const __m128i ivLow = _mm_srai_epi32(lvLow, 8), ivHigh = _mm_srai_epi32(lvHigh, 8);
                    const __m128i xaLow = _mm_and_si128(iuLow, laneMaskU), xaHigh = _mm_and_si128(iuHigh, laneMaskU);
                    const __m128i xbLow = _mm_and_si128(_mm_add_epi32(iuLow, one), laneMaskU);
                    const __m128i xbHigh = _mm_and_si128(_mm_add_epi32(iuHigh, one), laneMaskU);
                    const __m128i yaLow = _mm_and_si128(ivLow, laneMaskV), yaHigh = _mm_and_si128(ivHigh, laneMaskV);
                    const __m128i ybLow = _mm_and_si128(_mm_add_epi32(ivLow, one), laneMaskV);
                    const __m128i ybHigh = _mm_and_si128(_mm_add_epi32(ivHigh, one), laneMaskV);
                    const __m128i fuLow = _mm_and_si128(_mm_srai_epi32(luLow, 3), low5);
                    const __m128i fuHigh = _mm_and_si128(_mm_srai_epi32(luHigh, 3), low5);
                    const __m128i fvLow = _mm_and_si128(_mm_srai_epi32(lvLow, 3), low5);
                    const __m128i fvHigh = _mm_and_si128(_mm_srai_epi32(lvHigh, 3), low5);
                    // Computed on demand, because the common route below needs one set of offsets
                    // instead of four.
                    auto allCorners = [&]() __attribute__((always_inline)) {
                        offsets(xaLow, xaHigh, yaLow, yaHigh, at00);
                        offsets(xbLow, xbHigh, yaLow, yaHigh, at10);
                        offsets(xaLow, xaHigh, ybLow, ybHigh, at01);
                        offsets(xbLow, xbHigh, ybLow, ybHigh, at11);
                    };
                    // Palette lookups have to be done one texel at a time, so offsets and weights
                    // are put into arrays that the lanes can be picked from.
                    if constexpr (kPalette) {
                        allCorners();
                        _mm_store_si128(reinterpret_cast<__m128i*>(weightU), fuLow);
                        _mm_store_si128(reinterpret_cast<__m128i*>(weightU + 4), fuHigh);
                        _mm_store_si128(reinterpret_cast<__m128i*>(weightV), fvLow);
                        _mm_store_si128(reinterpret_cast<__m128i*>(weightV + 4), fvHigh);
                    } else {
                        fu = _mm_packs_epi32(fuLow, fuHigh);
                        fv = _mm_packs_epi32(fvLow, fvHigh);
                        // Off the last column and row the right-hand texel
                        // follows in memory and the lower row is a pitch on.
                        const __m128i lastColumn =
                            _mm_or_si128(_mm_cmpeq_epi32(xaLow, laneMaskU), _mm_cmpeq_epi32(xaHigh, laneMaskU));
                        const __m128i lastRow =
                            _mm_or_si128(_mm_cmpeq_epi32(yaLow, laneMaskV), _mm_cmpeq_epi32(yaHigh, laneMaskV));
                        // One lane on the last column or row sends the whole group through four
                        // separate gathers, since its right or lower neighbour wraps to the other
                        // side. Lanes past the span's end are masked into the level as well, so
                        // their reads stay inside it even though the result is dropped.
                        if (_mm_movemask_epi8(_mm_or_si128(lastColumn, lastRow)) == 0) {
                            offsets(xaLow, xaHigh, yaLow, yaHigh, at00);
                            pairs565(at00, 0, c00, c10);
                            pairs565(at00, texelPitch, c01, c11);
                        } else {
                            allCorners();
                            c00 = gather565(at00);
                            c10 = gather565(at10);
                            c01 = gather565(at01);
                            c11 = gather565(at11);
                        }
                    }
                } else {
                    // The integer part of the coordinate is the texel itself; no half texel is
                    // taken off when there is nothing to mix.
                    offsets(_mm_and_si128(_mm_srai_epi32(texelU.low, 8), laneMaskU),
                            _mm_and_si128(_mm_srai_epi32(texelU.high, 8), laneMaskU),
                            _mm_and_si128(_mm_srai_epi32(texelV.low, 8), laneMaskV),
                            _mm_and_si128(_mm_srai_epi32(texelV.high, 8), laneMaskV), at00);
                }
                if constexpr (kPalette) {
                    // The filtered texel of lane k as A8R8G8B8.
                    auto sample = [=, &at00, &at10, &at01, &at11, &weightU, &weightV](int k) __attribute__((always_inline)) -> uint32_t {
                        if constexpr (kLinear) {
                            const uint32_t c00 = palette[texels[at00[k]]], c10 = palette[texels[at10[k]]];
                            const uint32_t c01 = palette[texels[at01[k]]], c11 = palette[texels[at11[k]]];
                            const uint32_t wu = static_cast<uint32_t>(weightU[k]);
                            const uint32_t wv = static_cast<uint32_t>(weightV[k]);
                            // Red and blue in one word, green in another: each
                            // channel's sums stay below 2^13 and apart, so the
                            // shifts and masks give each channel's own
                            // (a (32 - f) + b f) >> 5.
                            auto mix = [=](uint32_t mask) __attribute__((always_inline)) {
                                // A channel of 255 times the weight total of 32 is 8160, which
                                // fits 13 bits. Red starts 16 bits above blue, so the two do not
                                // meet, and green is weighed alone.
                                const uint32_t top = (((c00 & mask) * (32 - wu) + (c10 & mask) * wu) >> 5) & mask;
                                const uint32_t bottom = (((c01 & mask) * (32 - wu) + (c11 & mask) * wu) >> 5) & mask;
                                return ((top * (32 - wv) + bottom * wv) >> 5) & mask;
                            };
                            // The top byte is left at 0, because alpha is not read from here on.
                            return mix(0x00FF00FFu) | mix(0x0000FF00u);
                        } else {
                            return palette[texels[at00[k]]];
                        }
                    };
                    const __m128i low = _mm_setr_epi32(static_cast<int>(sample(0)), static_cast<int>(sample(1)),
                                                       static_cast<int>(sample(2)), static_cast<int>(sample(3)));
                    const __m128i high = _mm_setr_epi32(static_cast<int>(sample(4)), static_cast<int>(sample(5)),
                                                        static_cast<int>(sample(6)), static_cast<int>(sample(7)));
                    const __m128i byte = _mm_set1_epi32(0xFF);
                    tr = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(low, 16), byte),
                                         _mm_and_si128(_mm_srli_epi32(high, 16), byte));
                    tg = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(low, 8), byte),
                                         _mm_and_si128(_mm_srli_epi32(high, 8), byte));
                    tb = _mm_packs_epi32(_mm_and_si128(low, byte), _mm_and_si128(high, byte));
                } else {
                    // The texels' 5-, 6- and 5-bit channels.
                    __m128i t5r, t6g, t5b;
                    const __m128i five = _mm_set1_epi16(31);
                    const __m128i six = _mm_set1_epi16(63);
                    if constexpr (kLinear) {
                        // Mix565 on eight pixels: each channel's own
                        // (a (32 - f) + b f) >> 5, across then down.
                        // (a (32 - f) + b f) >> 5 is a + ((b - a) f >> 5)
                        // with an arithmetic shift: 32 a adds whole steps.
                        auto lerp = [](__m128i a, __m128i b, __m128i f) __attribute__((always_inline)) {
                            // A difference is at most 63 and a weight at most 31, so the product
                            // fits a signed 16-bit lane. From 20 to 10 with weight 8, -80 >> 5 is
                            // -3 and the result 17, the same as (20 x 24 + 10 x 8) >> 5. The shift
                            // must keep the sign for this to hold.
                            return _mm_add_epi16(a, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(b, a), f), 5));
                        };
                        auto channel = [&](auto part) __attribute__((always_inline)) {
                            const __m128i top = lerp(part(c00), part(c10), fu);
                            const __m128i bottom = lerp(part(c01), part(c11), fu);
                            return lerp(top, bottom, fv);
                        };
                        t5r = channel([](__m128i c) { return _mm_srli_epi16(c, 11); });
                        t6g = channel([six](__m128i c) { return _mm_and_si128(_mm_srli_epi16(c, 5), six); });
                        t5b = channel([five](__m128i c) { return _mm_and_si128(c, five); });
                    } else {
                        const __m128i t = gather565(at00);
                        t5r = _mm_srli_epi16(t, 11);
                        t6g = _mm_and_si128(_mm_srli_epi16(t, 5), six);
                        t5b = _mm_and_si128(t, five);
                    }
                    // The widening tables as arithmetic: (x * 527 + 23) >> 6
                    // for 5 bits, (x * 259 + 33) >> 6 for 6 bits, equal
                    // for every value.
                    tr = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t5r, _mm_set1_epi16(527)), _mm_set1_epi16(23)), 6);
                    tg = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t6g, _mm_set1_epi16(259)), _mm_set1_epi16(33)), 6);
                    tb = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t5b, _mm_set1_epi16(527)), _mm_set1_epi16(23)), 6);
                }
                if constexpr (kModulate) {
                    // Mul8: (t * (c + 1)) >> 8, at most 65280.
                    const __m128i one = _mm_set1_epi16(1);
                    // The shift has to be the unsigned one, since products above 32767 set the
                    // lane's sign bit.
                    cr = _mm_srli_epi16(_mm_mullo_epi16(tr, _mm_add_epi16(red.Whole(), one)), 8);
                    cg = _mm_srli_epi16(_mm_mullo_epi16(tg, _mm_add_epi16(green.Whole(), one)), 8);
                    cb = _mm_srli_epi16(_mm_mullo_epi16(tb, _mm_add_epi16(blue.Whole(), one)), 8);
                } else {
                    cr = tr;
                    cg = tg;
                    cb = tb;
                }
            } else {
                cr = red.Whole();
                cg = green.Whole();
                cb = blue.Whole();
            }
            if constexpr (kFogged) {
                // fog + ((c - fog) * w >> 8) is (c * w + fog * (256 - w)) >> 8,
                // whose numerator stays inside 0..65280: formed as
                // (c - fog) w + 256 fog in wrapping 16-bit lanes it comes
                // out exact, with one product instead of two.
                const __m128i whole = fogRamp.Whole();
                // Adding the top bit stretches 0..255 to 0..256, so a fog value of 255 leaves the
                // colour untouched. At 128 the weight is 129: colour 200 over fog 100 gives (12900
                // + 25600) >> 8 = 150.
                const __m128i weight = _mm_add_epi16(whole, _mm_srli_epi16(whole, 7));
                cr = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(cr, fogRed), weight), fogRed256), 8);
                cg = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(cg, fogGreen), weight), fogGreen256), 8);
                cb = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(cb, fogBlue), weight), fogBlue256), 8);
            }
            // The low bits of each channel are cut off, not rounded, and each field is shifted
            // down and up again so that no remains reach its neighbour.
            __m128i color = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(cr, 3), 11),
                                                      _mm_slli_epi16(_mm_srli_epi16(cg, 2), 5)),
                                         _mm_srli_epi16(cb, 3));
            __m128i* colorOut = reinterpret_cast<__m128i*>(colorAt);
            // When all lanes pass, the old pixels need not be loaded. A group shorter than eight
            // always takes this branch, which is how lanes beyond the span get their own values
            // back.
            if (passBits != 0xFFFF) {
                const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colorIn));
                color = _mm_or_si128(_mm_and_si128(pass, color), _mm_andnot_si128(pass, old));
            }
            _mm_storeu_si128(colorOut, color);
            if constexpr (kDepth == 1) {
                __m128i* depthOut = reinterpret_cast<__m128i*>(depthAt);
                if (passBits != 0xFFFF)
                    depth = _mm_or_si128(_mm_and_si128(pass, depth),
                                         _mm_andnot_si128(pass, _mm_loadu_si128(reinterpret_cast<const __m128i*>(depthIn))));
                _mm_storeu_si128(depthOut, depth);
            }
            // A passing lane holds -1, so subtracting the mask adds one to its count without a
            // branch.
            passed = _mm_sub_epi16(passed, pass);
        }
        // Outside the test on the mask, so that a hidden group does not shift the colours of the
        // groups after it.
        if constexpr (kColor) {
            red.Next();
            green.Next();
            blue.Next();
        }
        if constexpr (kFogged)
            fogRamp.Next();
        // Copies back the pixels belonging to the span and nothing more. With no lane passing, the
        // stage was not changed and there is nothing to return.
        if (staged && passBits != 0) {
            CopyShort(colorRow + p * 2, colorStage, lanes);
            if constexpr (kDepth == 1)
                CopyShort(depthRow + p * 2, depthStage, lanes);
        }
    }
    // Multiplying by one and adding neighbours widens the eight 16-bit counts to four 32-bit ones,
    // which can then collect over all rows of a triangle.
    context.written = _mm_add_epi32(context.written, _mm_madd_epi16(passed, _mm_set1_epi16(1)));
#else
    // A texel as A8R8G8B8 (palettised) or as its 5-6-5 value.
    auto texel = [texels, texelPitch, palette](int x, int y) __attribute__((always_inline)) -> uint32_t {
        const uint8_t* row = texels + static_cast<std::ptrdiff_t>(y) * texelPitch;
        if constexpr (kPalette)
            return palette[row[x]];
        else
            return Load16(row + x * 2);
    };
    int32_t us[kChunk], vs[kChunk];
    // The filtered texel of pixel i of the chunk: its 5-6-5 value, or
    // A8R8G8B8 for palettised textures.
    auto sample = [&texel, &us, &vs, maskU, maskV](int i) __attribute__((always_inline)) -> uint32_t {
        if constexpr (kLinear) {
            // The half-texel shift, floor, wrap and five-bit weights are those of SampleTexture,
            // so both paths pick the same four texels.
            const int32_t lu = us[i] - 128, lv = vs[i] - 128;
            const int xa = (lu >> 8) & maskU, xb = ((lu >> 8) + 1) & maskU;
            const int ya = (lv >> 8) & maskV, yb = ((lv >> 8) + 1) & maskV;
            const uint32_t fu = static_cast<uint32_t>(lu >> 3) & 31, fv = static_cast<uint32_t>(lv >> 3) & 31;
            const uint32_t c00 = texel(xa, ya), c10 = texel(xb, ya), c01 = texel(xa, yb), c11 = texel(xb, yb);
            if constexpr (kPalette) {
                auto mix = [=](uint32_t mask) __attribute__((always_inline)) {
                    const uint32_t top = (((c00 & mask) * (32 - fu) + (c10 & mask) * fu) >> 5) & mask;
                    const uint32_t bottom = (((c01 & mask) * (32 - fu) + (c11 & mask) * fu) >> 5) & mask;
                    return ((top * (32 - fv) + bottom * fv) >> 5) & mask;
                };
                return mix(0x00FF00FFu) | mix(0x0000FF00u);
            } else {
                return Mix565(c00, c10, c01, c11, fu, fv);
            }
        } else {
            return texel((us[i] >> 8) & maskU, (vs[i] >> 8) & maskV);
        }
    };
    for (int start = 0; start < count; start += kChunk) {
        const int n = std::min(kChunk, count - start);
        if constexpr (kTexture != 0)
            TexelCoordinates(context.sampling, span, start, n, us, vs);
        // The ramps advance in the loop header, so that the continue of a pixel failing the depth
        // test still steps them.
        for (int i = 0; i < n; ++i, z += dz, r += dr, g += dg, b += db, f += df) {
            const int p = start + i;
            uint16_t depth = 0;
            if constexpr (kDepth != 0) {
                depth = static_cast<uint16_t>(z >> 16);
                // Greater than the stored depth fails, so an equal one passes; this loop is chosen
                // for the less-or-equal function alone.
                if (depth > Load16(depthRow + p * 2))
                    continue;
            }
            int32_t cr, cg, cb;
            if constexpr (kTexture != 0) {
                int32_t tr, tg, tb;
                const uint32_t t = sample(i);
                if constexpr (kPalette) {
                    tr = static_cast<int32_t>((t >> 16) & 0xFF);
                    tg = static_cast<int32_t>((t >> 8) & 0xFF);
                    tb = static_cast<int32_t>(t & 0xFF);
                } else {
                    tr = RasterTexture::kExpand5[t >> 11];
                    tg = RasterTexture::kExpand6[(t >> 5) & 63];
                    tb = RasterTexture::kExpand5[t & 31];
                }
                if constexpr (kModulate) {
                    cr = Mul8(tr, r >> 16);
                    cg = Mul8(tg, g >> 16);
                    cb = Mul8(tb, b >> 16);
                } else {
                    cr = tr;
                    cg = tg;
                    cb = tb;
                }
            } else {
                cr = r >> 16;
                cg = g >> 16;
                cb = b >> 16;
            }
            if constexpr (kFogged) {
                const int32_t fog = f >> 16;
                const int32_t weight = fog + (fog >> 7);
                cr = fr + (((cr - fr) * weight) >> 8);
                cg = fg + (((cg - fg) * weight) >> 8);
                cb = fb + (((cb - fb) * weight) >> 8);
            }
            Store16(colorRow + p * 2, static_cast<uint16_t>((cr >> 3) << 11 | (cg >> 2) << 5 | (cb >> 3)));
            if constexpr (kDepth == 1)
                Store16(depthRow + p * 2, depth);
            ++written;
        }
    }
#endif
    return written;
}

// Fills live with 1 or 0 for each pixel and returns how many passed. The depths are also handed
// back in the buffer's own format, because WritePixels stores them later if the pixel survives the
// remaining tests.
int Rasterizer::TestDepth(int x, int y, int count, int64_t z, int64_t dz, uint8_t* live, uint32_t* depth) const
{
    const int bytes = mTarget.depthBytes;
    // The fixed-point depth has 32 bits, of which the buffer's width is kept from the top. A depth
    // of 1 is 0xFFFF0000 and becomes 0xFFFF in 16 bits, 0xFFFF00 in 24 and stays as it is in 32.
    const int down = bytes == 2 ? 16 : (bytes == 3 ? 8 : 0);
    for (int i = 0; i < count; ++i)
        depth[i] = static_cast<uint32_t>((z + dz * i) >> down);
    // Comes after the depths are computed: a draw that writes depth without testing it still needs
    // them.
    if (!mState.zTest) {
        std::memset(live, 1, static_cast<size_t>(count));
        return count;
    }
    const uint8_t* row = mTarget.depth + static_cast<std::ptrdiff_t>(y) * mTarget.depthPitch +
                         static_cast<std::ptrdiff_t>(x) * bytes;
    int alive = 0;
    // The comparison is passed in as a type of its own, so each case gets a loop without a switch
    // inside it. Both sides are unsigned, which matters for 32-bit depths above 2^31.
    auto run = [&](auto test) __attribute__((always_inline)) {
        for (int i = 0; i < count; ++i) {
            const uint32_t stored = Load(row + i * bytes, bytes);
            live[i] = test(depth[i], stored) ? 1 : 0;
            alive += live[i];
        }
    };
    switch (mState.zFunc) {
    case D3DCMP_NEVER: std::memset(live, 0, static_cast<size_t>(count)); break;
    case D3DCMP_LESS: run([](uint32_t n, uint32_t s) { return n < s; }); break;
    case D3DCMP_EQUAL: run([](uint32_t n, uint32_t s) { return n == s; }); break;
    case D3DCMP_LESSEQUAL: run([](uint32_t n, uint32_t s) { return n <= s; }); break;
    case D3DCMP_GREATER: run([](uint32_t n, uint32_t s) { return n > s; }); break;
    case D3DCMP_NOTEQUAL: run([](uint32_t n, uint32_t s) { return n != s; }); break;
    case D3DCMP_GREATEREQUAL: run([](uint32_t n, uint32_t s) { return n >= s; }); break;
    default:
        std::memset(live, 1, static_cast<size_t>(count));
        alive = count;
        break;
    }
    return alive;
}

// Samples the texture for the pixels still alive, drops those matching the colour key and returns
// how many remain. live is both read and changed, so the depth test has to come before it.
int Rasterizer::SampleTexture(const Span& span, int start, int count, uint8_t* live, int32_t* r, int32_t* g,
                              int32_t* b, int32_t* a) const
{
    const RasterTexture& texture = *mTexture;
    const RasterTexture::Level& level = *mSampling.level;
    const bool keyed = mState.colorKey && texture.HasKey();
    const bool is565 = texture.GetKind() == RasterTexture::Kind::kRgb565;
    int32_t us[kChunk], vs[kChunk];
    TexelCoordinates(mSampling, span, start, count, us, vs);
    int alive = 0;
    for (int i = 0; i < count; ++i) {
        // Pixels already dropped still pass through the blend loops.
        r[i] = g[i] = b[i] = a[i] = 0;
        if (!live[i])
            continue;
        // The nearest texel is read even when filtering, because it alone decides whether the
        // pixel is keyed out. The outline of a keyed texture therefore does not depend on the
        // filter.
        const uint32_t raw = texture.Raw(level, Wrap(us[i] >> 8, level.maskU, level.width),
                                         Wrap(vs[i] >> 8, level.maskV, level.height));
        if (keyed && texture.IsKey(raw)) {
            live[i] = 0;
            continue;
        }
        uint32_t texel;
        if (mSampling.linear) {
            const int32_t lu = us[i] - 128, lv = vs[i] - 128;
            const int xa = Wrap(lu >> 8, level.maskU, level.width), xb = Wrap((lu >> 8) + 1, level.maskU, level.width);
            const int ya = Wrap(lv >> 8, level.maskV, level.height), yb = Wrap((lv >> 8) + 1, level.maskV, level.height);
            const uint32_t fu = static_cast<uint32_t>(lu >> 3) & 31, fv = static_cast<uint32_t>(lv >> 3) & 31;
            uint32_t corner[4] = {texture.Raw(level, xa, ya), texture.Raw(level, xb, ya), texture.Raw(level, xa, yb),
                                  texture.Raw(level, xb, yb)};
            // Keyed neighbours take the sampled texel's value: no fringe of the key colour.
            if (keyed)
                for (uint32_t& c : corner)
                    c = texture.IsKey(c) ? raw : c;
            // Mixed in stored form and widened afterwards, like the fused loops, so that a texture
            // does not change shade when some state moves it to this path.
            if (is565) {
                texel = RasterTexture::Decode565(Mix565(corner[0], corner[1], corner[2], corner[3], fu, fv));
            } else {
                uint32_t decoded[4];
                for (int k = 0; k < 4; ++k)
                    decoded[k] = texture.Decode(corner[k]);
                texel = 0;
                // Here each corner is decoded first and the channels, alpha included, are mixed
                // one by one at 8 bits. Stored values of other formats or palette indices could
                // not be averaged directly.
                for (int shift = 0; shift < 32; shift += 8) {
                    const uint32_t top = (((decoded[0] >> shift) & 0xFF) * (32 - fu) + ((decoded[1] >> shift) & 0xFF) * fu) >> 5;
                    const uint32_t bottom =
                        (((decoded[2] >> shift) & 0xFF) * (32 - fu) + ((decoded[3] >> shift) & 0xFF) * fu) >> 5;
                    texel |= ((top * (32 - fv) + bottom * fv) >> 5) << shift;
                }
            }
        } else {
            texel = texture.Decode(raw);
        }
        a[i] = static_cast<int32_t>(texel >> 24);
        r[i] = static_cast<int32_t>((texel >> 16) & 0xFF);
        g[i] = static_cast<int32_t>((texel >> 8) & 0xFF);
        b[i] = static_cast<int32_t>(texel & 0xFF);
        ++alive;
    }
    return alive;
}

// Takes one chunk through all stages in order. Tests that drop pixels clear their live flag, and
// the chunk ends early once none is left; the arithmetic between runs over all pixels without
// looking at the flags, whose dropped results WritePixels ignores.
void Rasterizer::ShadeChunk(const Span& span, int start, int count)
{
    const int x = span.x + start;
    uint8_t live[kChunk];
    uint32_t depth[kChunk];
    int alive = count;
    // Where depth is not in use the depths stay unset. WritePixels reads them only for a depth
    // write, which implies that this branch was taken.
    if (mUseDepth)
        alive = TestDepth(x, span.y, count, span.z + span.dz * start, span.dz, live, depth);
    else
        std::memset(live, 1, static_cast<size_t>(count));
    if (alive == 0)
        return;

    int32_t tr[kChunk], tg[kChunk], tb[kChunk], ta[kChunk];
    if (mTextured) {
        alive = SampleTexture(span, start, count, live, tr, tg, tb, ta);
        if (alive == 0)
            return;
    }

    // Texture blend with the vertex colour.
    int32_t r[kChunk], g[kChunk], b[kChunk], a[kChunk];
    // Ramp kept both ends of the full span in range, so any pixel of any chunk, start + i, is in
    // range as well.
    const int32_t r0 = span.c[kRed] + span.dc[kRed] * start, dr = span.dc[kRed];
    const int32_t g0 = span.c[kGreen] + span.dc[kGreen] * start, dg = span.dc[kGreen];
    const int32_t b0 = span.c[kBlue] + span.dc[kBlue] * start, db = span.dc[kBlue];
    const int32_t a0 = span.c[kAlpha] + span.dc[kAlpha] * start, da = span.dc[kAlpha];
    const bool textureAlpha = mTextured && mTexture->HasAlpha();
    switch (mState.textureBlend) {
    case RasterTextureBlend::kNone:
        for (int i = 0; i < count; ++i) {
            r[i] = (r0 + dr * i) >> 16;
            g[i] = (g0 + dg * i) >> 16;
            b[i] = (b0 + db * i) >> 16;
            a[i] = (a0 + da * i) >> 16;
        }
        break;
    case RasterTextureBlend::kDecal:
        for (int i = 0; i < count; ++i) {
            r[i] = tr[i];
            g[i] = tg[i];
            b[i] = tb[i];
            a[i] = ta[i];
        }
        break;
    case RasterTextureBlend::kModulate:
        for (int i = 0; i < count; ++i) {
            r[i] = Mul8(tr[i], (r0 + dr * i) >> 16);
            g[i] = Mul8(tg[i], (g0 + dg * i) >> 16);
            b[i] = Mul8(tb[i], (b0 + db * i) >> 16);
            // The texel's alpha replaces the vertex's when the format has one, and otherwise the
            // vertex alpha is kept. The next mode multiplies the two instead.
            a[i] = textureAlpha ? ta[i] : (a0 + da * i) >> 16;
        }
        break;
    case RasterTextureBlend::kModulateAlpha:
        for (int i = 0; i < count; ++i) {
            r[i] = Mul8(tr[i], (r0 + dr * i) >> 16);
            g[i] = Mul8(tg[i], (g0 + dg * i) >> 16);
            b[i] = Mul8(tb[i], (b0 + db * i) >> 16);
            a[i] = Mul8(ta[i], (a0 + da * i) >> 16);
        }
        break;
    case RasterTextureBlend::kDecalAlpha:
        for (int i = 0; i < count; ++i) {
            // Widened to 0..256 so that an opaque texel hides the vertex colour completely: at 255
            // the weight is 256 and the difference is applied in full. The pixel's own alpha
            // remains that of the vertex.
            const int32_t weight = ta[i] + (ta[i] >> 7);
            const int32_t vr = (r0 + dr * i) >> 16, vg = (g0 + dg * i) >> 16, vb = (b0 + db * i) >> 16;
            r[i] = vr + (((tr[i] - vr) * weight) >> 8);
            g[i] = vg + (((tg[i] - vg) * weight) >> 8);
            b[i] = vb + (((tb[i] - vb) * weight) >> 8);
            a[i] = (a0 + da * i) >> 16;
        }
        break;
    case RasterTextureBlend::kAdd:
        for (int i = 0; i < count; ++i) {
            r[i] = std::min(255, tr[i] + ((r0 + dr * i) >> 16));
            g[i] = std::min(255, tg[i] + ((g0 + dg * i) >> 16));
            b[i] = std::min(255, tb[i] + ((b0 + db * i) >> 16));
            a[i] = (a0 + da * i) >> 16;
        }
        break;
    }

    // Added after the texture blend, so highlights are not darkened by the texture. Alpha is left
    // alone, and sums above 255 are cut off to keep the later packing in range.
    if (mState.specular) {
        const int32_t s0 = span.c[kSpecularRed] + span.dc[kSpecularRed] * start, ds0 = span.dc[kSpecularRed];
        const int32_t s1 = span.c[kSpecularGreen] + span.dc[kSpecularGreen] * start, ds1 = span.dc[kSpecularGreen];
        const int32_t s2 = span.c[kSpecularBlue] + span.dc[kSpecularBlue] * start, ds2 = span.dc[kSpecularBlue];
        for (int i = 0; i < count; ++i) {
            r[i] = std::min(255, r[i] + ((s0 + ds0 * i) >> 16));
            g[i] = std::min(255, g[i] + ((s1 + ds1 * i) >> 16));
            b[i] = std::min(255, b[i] + ((s2 + ds2 * i) >> 16));
        }
    }

    // Applied after the specular colour, so highlights fade into the fog along with the surface. A
    // fog value of 255 has no effect and 0 gives the pure fog colour.
    if (mState.fog) {
        const int32_t f0 = span.c[kFog] + span.dc[kFog] * start, df = span.dc[kFog];
        const int32_t fr = mState.fogRed, fg = mState.fogGreen, fb = mState.fogBlue;
        for (int i = 0; i < count; ++i) {
            const int32_t f = (f0 + df * i) >> 16;
            const int32_t weight = f + (f >> 7);   // 0..256
            r[i] = fr + (((r[i] - fr) * weight) >> 8);
            g[i] = fg + (((g[i] - fg) * weight) >> 8);
            b[i] = fb + (((b[i] - fb) * weight) >> 8);
        }
    }

    // Runs on the blended alpha and before anything is written, so a pixel failing here leaves the
    // depth buffer unchanged too, not just its colour.
    if (mState.alphaTest) {
        alive = 0;
        for (int i = 0; i < count; ++i) {
            if (live[i] && !Compare(mState.alphaFunc, a[i], mState.alphaRef))
                live[i] = 0;
            alive += live[i];
        }
        if (alive == 0)
            return;
    }

    WritePixels(x, span.y, count, live, depth, r, g, b, a);
}

// The final stage: blends the live pixels with the surface if asked, packs them into its format
// and writes depth beside them. All tests are over by now, so each live pixel is stored and
// counted.
void Rasterizer::WritePixels(int x, int y, int count, const uint8_t* live, const uint32_t* depth, const int32_t* r,
                             const int32_t* g, const int32_t* b, const int32_t* a)
{
    const int bytes = mTarget.channels.bytes;
    uint8_t* row = mTarget.pixels + static_cast<ptrdiff_t>(y) * mTarget.pitch + static_cast<ptrdiff_t>(x) * bytes;
    uint8_t* depthRow = nullptr;
    // A null row stands for no depth writes and is what the loops test. Begin clears zWrite when
    // there is no depth buffer.
    if (mState.zWrite)
        depthRow = mTarget.depth + static_cast<ptrdiff_t>(y) * mTarget.depthPitch +
                   static_cast<ptrdiff_t>(x) * mTarget.depthBytes;
    const bool blend = mState.alphaBlend;
    const bool destHasAlpha = mTarget.channels.width[0] != 0;
    uint8_t sourceFactor = mState.sourceBlend;
    uint8_t destFactor = mState.destBlend;
    // These modes name both factors at once, so the destination factor given in the state is
    // overridden.
    if (sourceFactor == D3DBLEND_BOTHSRCALPHA) {
        sourceFactor = D3DBLEND_SRCALPHA;
        destFactor = D3DBLEND_INVSRCALPHA;
    } else if (sourceFactor == D3DBLEND_BOTHINVSRCALPHA) {
        sourceFactor = D3DBLEND_INVSRCALPHA;
        destFactor = D3DBLEND_SRCALPHA;
    }
    if (blend && mTarget.rgb565 && sourceFactor == D3DBLEND_SRCALPHA && destFactor == D3DBLEND_INVSRCALPHA) {
        // The effects' blend, source alpha over what lies below, without the
        // general factor lookups; the same pixels.
        for (int i = 0; i < count; ++i) {
            if (!live[i])
                continue;
            uint8_t* p = row + i * 2;
            const uint32_t dest = RasterTexture::Decode565(Load16(p));
            // The two factors add up to 255, so the mix stays within a byte and gives what
            // BlendFactor would have returned for this pair.
            const int32_t keep = 255 - a[i];
            const int32_t outR = BlendChannel(r[i], a[i], static_cast<int32_t>((dest >> 16) & 0xFF), keep);
            const int32_t outG = BlendChannel(g[i], a[i], static_cast<int32_t>((dest >> 8) & 0xFF), keep);
            const int32_t outB = BlendChannel(b[i], a[i], static_cast<int32_t>(dest & 0xFF), keep);
            // The result is truncated to 5-6-5 after blending at 8 bits, the same packing as in
            // the general loop below.
            Store16(p, static_cast<uint16_t>((outR >> 3) << 11 | (outG >> 2) << 5 | (outB >> 3)));
            if (depthRow != nullptr)
                Store(depthRow + i * mTarget.depthBytes, mTarget.depthBytes, depth[i]);
            ++mPixelsWritten;
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (!live[i])
            continue;
        int32_t outR = r[i], outG = g[i], outB = b[i], outA = a[i];
        uint8_t* p = row + i * bytes;
        if (blend) {
            const uint32_t stored = Load(p, bytes);
            const uint32_t dest = mTarget.rgb565 ? RasterTexture::Decode565(stored)
                                                 : RasterTexture::DecodeChannels(mTarget.channels, stored);
            // A surface without an alpha channel counts as opaque for the factors that use
            // destination alpha.
            const int32_t dA = destHasAlpha ? static_cast<int32_t>(dest >> 24) : 255;
            const int32_t dR = static_cast<int32_t>((dest >> 16) & 0xFF);
            const int32_t dG = static_cast<int32_t>((dest >> 8) & 0xFF);
            const int32_t dB = static_cast<int32_t>(dest & 0xFF);
            // Factors are looked up per channel because the colour-based ones differ between red,
            // green and blue. All use r, g, b, a and the destination as they were before blending,
            // not the outputs already computed.
            outR = BlendChannel(r[i], BlendFactor(sourceFactor, r[i], a[i], dR, dA, false), dR,
                                BlendFactor(destFactor, r[i], a[i], dR, dA, false));
            outG = BlendChannel(g[i], BlendFactor(sourceFactor, g[i], a[i], dG, dA, false), dG,
                                BlendFactor(destFactor, g[i], a[i], dG, dA, false));
            outB = BlendChannel(b[i], BlendFactor(sourceFactor, b[i], a[i], dB, dA, false), dB,
                                BlendFactor(destFactor, b[i], a[i], dB, dA, false));
            // Alpha acts as its own channel here, so the colour-based factors turn into alpha
            // ones, and the flag makes the saturating factor 255 as that mode defines it for
            // alpha.
            outA = BlendChannel(a[i], BlendFactor(sourceFactor, a[i], a[i], dA, dA, true), dA,
                                BlendFactor(destFactor, a[i], a[i], dA, dA, true));
        }
        uint32_t packed;
        if (mTarget.rgb565)
            packed = static_cast<uint32_t>((outR >> 3) << 11 | (outG >> 2) << 5 | (outB >> 3));
        else
            packed = RasterTexture::EncodeChannels(mTarget.channels, outA, outR, outG, outB);
        Store(p, bytes, packed);
        // Depth is written only for pixels that reach this point, in the format TestDepth
        // prepared.
        if (depthRow != nullptr)
            Store(depthRow + i * mTarget.depthBytes, mTarget.depthBytes, depth[i]);
        ++mPixelsWritten;
    }
}
