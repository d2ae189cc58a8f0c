#include "tools/sample_data/TerrainSample.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "fixtures/QuadrantWriter.h"

namespace sampledata {
namespace {

constexpr double kPiValue = 3.14159265358979323846;
// The ground is drawn, and its height measured, over squares of this size
// between every second sample; the samples between them only tilt the
// normals. A raised feature's obstacle outline (the walls', the knob's)
// runs along the samples halfway between the squares' corners, and its
// ground rises only from the squares' line 16 further in (RiseInside): the
// foot of the rock face lies 16 inside the outline. Where the path finder
// lets a vehicle drive the ground is level then, and so it stays under a
// vehicle that grazes the outline or cuts a corner by less than 16.
constexpr double kHeightSquare = 32.0;
constexpr double kLevelInside = 16.0;
// Height bytes (height = 2 x byte).
constexpr double kLandByte = 40.0;
constexpr double kRiverBedByte = 16.0;
constexpr double kLakeBedByte = 14.0;
constexpr double kTrackByte = 42.0;
constexpr double kWallByte = 22.0;   // above the ground around it

// The river's centre line: x at the given y, straight between the points.
constexpr std::array<std::pair<double, double>, 6> kRiver = {{
    {0.0, 3300.0}, {1024.0, 3220.0}, {2048.0, 3340.0}, {3072.0, 3260.0}, {4096.0, 3180.0}, {5120.0, 3260.0},
}};
constexpr double kRiverBedHalfWidth = 48.0;
constexpr double kRiverBankWidth = 96.0;
// Where the land areas meet the river, from its centre line (dry ground).
constexpr double kRiverAreaOffset = 128.0;
// Far north of the placed bridge the areas come nearer, so that the gap
// between them is 220 wide there: narrow enough for a bridgelayer. The
// stretch narrows over 100 units at each end.
constexpr double kNarrowAreaOffset = 110.0;
constexpr double kNarrowSouth = 3200.0;
constexpr double kNarrowNorth = 3700.0;
constexpr double kNarrowing = 100.0;
// Further north a ford: the bed rises to just under the water and the land
// area crosses the river there (the one place ground vehicles can cross
// without a bridge), up to its north edge.
constexpr double kFordSouth = kSampleFordSouth;
constexpr double kFordNorth = kSampleFordNorth;
constexpr double kFordBedByte = 29.0;
constexpr double kFordBlend = 80.0;

constexpr double kLakeX = 1600.0;
constexpr double kLakeY = 3440.0;
constexpr double kLakeFlat = 150.0;    // the bed is flat out to here
constexpr double kLakeRim = 460.0;     // and rises to the land by here
constexpr double kLakeAreaRadius = 350.0;
// The lake's bay to the north-east: its own basin and its own obstacle
// area, which overlaps the lake's, so the two are merged into one outline
// when a battle starts.
constexpr double kBayX = kSampleBayX;
constexpr double kBayY = kSampleBayY;
constexpr double kBayFlat = 60.0;
constexpr double kBayRim = 200.0;
constexpr double kBayAreaRadius = 150.0;
// Turned so that where the two outlines cross lies well away from either's
// corners: the path graph's corners, pulled out from the merged outline,
// then stay clear of both basins.
constexpr double kBayTurn = kPiValue / 8.0;
// A rocky knob on the river's west bank, south of the placed bridge: its
// obstacle area reaches out over the river, across the land area's edge,
// so the land area loses the knob's outline when a battle starts.
constexpr double kKnobX = 3060.0;
constexpr double kKnobY = 1304.0;
constexpr double kKnobHeight = 45.0;
constexpr double kKnobRadius = 55.0;
constexpr double kKnobWest = 2992.0, kKnobEast = 3184.0, kKnobSouth = 1232.0, kKnobNorth = 1392.0;

constexpr double kTrackY = 2200.0;
constexpr double kTrackHalfWidth = 40.0;
constexpr double kTrackBlend = 120.0;
constexpr double kTrackWest = 1050.0;
constexpr double kTrackEast = 3000.0;

// The compound: the courtyard, the gate through the south wall and the
// walls round them, each as thick as three height squares (a slope, the
// top, a slope) and the level ground at both feet. Its south wall stands
// far enough inside the land area's south edge for a platoon to pass
// along it to the gate.
constexpr double kYardWest = 1872.0, kYardEast = 2256.0, kYardSouth = 1424.0, kYardNorth = 1744.0;
constexpr double kGateWest = 2000.0, kGateEast = 2128.0;
constexpr double kWallThickness = 3.0 * kHeightSquare + 2.0 * kLevelInside;
constexpr double kWallWest = kYardWest - kWallThickness, kWallEast = kYardEast + kWallThickness;
constexpr double kWallSouth = kYardSouth - kWallThickness, kWallNorth = kYardNorth + kWallThickness;

struct Hill
{
    double x, y, height, radius;
};
constexpr std::array<Hill, 6> kHills = {{
    {800.0, 1000.0, 70.0, 300.0},
    {2150.0, 3050.0, 60.0, 240.0},
    {700.0, 4400.0, 82.0, 350.0},
    {2550.0, 4550.0, 45.0, 250.0},
    {4550.0, 450.0, 50.0, 260.0},
    {4300.0, 4850.0, 40.0, 240.0},
}};
// The ridge: a segment with a bumpy crest.
constexpr double kRidgeX0 = 3800.0, kRidgeY0 = 900.0, kRidgeX1 = 4700.0, kRidgeY1 = 4300.0;
constexpr double kRidgeHeight = 120.0;
constexpr double kRidgeWidth = 220.0;

double Smooth(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

double RiverX(double y)
{
    if (y <= kRiver.front().first)
        return kRiver.front().second;
    for (size_t i = 1; i < kRiver.size(); ++i) {
        if (y <= kRiver[i].first) {
            const double t = (y - kRiver[i - 1].first) / (kRiver[i].first - kRiver[i - 1].first);
            return kRiver[i - 1].second + t * (kRiver[i].second - kRiver[i - 1].second);
        }
    }
    return kRiver.back().second;
}

// An axis-aligned rectangle of the map.
struct Rect
{
    double west, east, south, north;
};

// Every edge halfway between the corners of the height squares.
constexpr bool BetweenSquareCorners(const Rect& r)
{
    for (const double edge : {r.west, r.east, r.south, r.north}) {
        const double corner = edge - kLevelInside;
        if (static_cast<double>(static_cast<int64_t>(corner / kHeightSquare)) * kHeightSquare != corner)
            return false;
    }
    return true;
}

constexpr Rect kWalls{kWallWest, kWallEast, kWallSouth, kWallNorth};
constexpr Rect kYard{kYardWest, kYardEast, kYardSouth, kYardNorth};
constexpr Rect kGate{kGateWest, kGateEast, kWallSouth, kYardSouth};
constexpr Rect kKnob{kKnobWest, kKnobEast, kKnobSouth, kKnobNorth};
static_assert(BetweenSquareCorners(kWalls) && BetweenSquareCorners(kYard) && BetweenSquareCorners(kGate) &&
                  BetweenSquareCorners(kKnob),
              "a raised obstacle's outline runs halfway between the height squares' corners");
// The land area's square, and what lies inside it: the compound with a
// platoon's room between its south wall and the edge, the knob whole on
// the land's side of the river, the narrow stretch and the ford.
constexpr double kLandMin = kSampleLandMin;
constexpr double kLandMax = kSampleLandMax;
static_assert(kWallWest > kLandMin && kWallEast < kLandMax && kWallNorth < kLandMax && kWallSouth - kLandMin >= 160.0,
              "the compound and the way along its south wall lie inside the land area");
static_assert(kKnobSouth - kLandMin >= 100.0, "the knob lies inside the land area's south edge");
static_assert(kNarrowSouth - kNarrowing > kLandMin && kNarrowNorth + kNarrowing < kFordSouth && kFordNorth == kLandMax,
              "the narrow stretch lies south of the ford, and the ford reaches the land area's north edge");

// How far inside the rectangle the point lies: the distance to its nearest
// edge, negative outside.
double DepthInside(double x, double y, const Rect& r)
{
    return std::min({x - r.west, r.east - x, y - r.south, r.north - y});
}

// How far outside the rectangle the point lies, along x or y, whichever is
// further; 0 inside.
double DistanceOutside(double x, double y, const Rect& r)
{
    return std::max({r.west - x, x - r.east, r.south - y, y - r.north, 0.0});
}

// How far inside the walls the point lies (the outer rectangle less the
// courtyard and the gate): the distance to their outline, 0 or less outside.
double WallDepth(double x, double y)
{
    return std::min({DepthInside(x, y, kWalls), DistanceOutside(x, y, kYard), DistanceOutside(x, y, kGate)});
}

bool InWalls(double x, double y)
{
    return WallDepth(x, y) > 0.0;
}

// A feature's share of its height at a point this deep inside its outline:
// nothing outside it nor in its first 16 units, then rising over one
// height square to all of it.
double RiseInside(double depth)
{
    return std::clamp((depth - kLevelInside) / kHeightSquare, 0.0, 1.0);
}

// Ground height byte (unrounded) at a world point.
double HeightAt(double x, double y)
{
    double h = kLandByte;
    for (const Hill& hill : kHills) {
        const double d2 = ((x - hill.x) * (x - hill.x) + (y - hill.y) * (y - hill.y)) / (hill.radius * hill.radius);
        h += hill.height * std::exp(-d2);
    }
    h += kKnobHeight * RiseInside(DepthInside(x, y, kKnob)) *
         std::exp(-((x - kKnobX) * (x - kKnobX) + (y - kKnobY) * (y - kKnobY)) / (kKnobRadius * kKnobRadius));
    // Ridge: distance to the segment, the crest rising and falling along it.
    const double sx = kRidgeX1 - kRidgeX0, sy = kRidgeY1 - kRidgeY0;
    const double along = std::clamp(((x - kRidgeX0) * sx + (y - kRidgeY0) * sy) / (sx * sx + sy * sy), 0.0, 1.0);
    const double dx = x - (kRidgeX0 + along * sx), dy = y - (kRidgeY0 + along * sy);
    const double crest = kRidgeHeight * (0.75 + 0.25 * std::sin(along * 5.0 * kPiValue)) *
                         Smooth(std::min(along, 1.0 - along) * 8.0 + 0.2);
    h += crest * std::exp(-(dx * dx + dy * dy) / (kRidgeWidth * kRidgeWidth));

    // The compound stands on level ground.
    const double cx = std::max({kWallWest - x, 0.0, x - kWallEast});
    const double cy = std::max({kWallSouth - y, 0.0, y - kWallNorth});
    h += (kLandByte - h) * (1.0 - Smooth((std::hypot(cx, cy) - 32.0) / 160.0));
    h += kWallByte * RiseInside(WallDepth(x, y));

    // The track is levelled.
    if (x > kTrackWest - kTrackBlend && x < kTrackEast + kTrackBlend) {
        const double across = std::max(std::abs(y - kTrackY) - kTrackHalfWidth, 0.0);
        const double endDistance = std::max({kTrackWest - x, 0.0, x - kTrackEast});
        const double w = (1.0 - Smooth(across / kTrackBlend)) * (1.0 - Smooth(endDistance / kTrackBlend));
        h += (kTrackByte - h) * w;
    }

    // The lake and the river cut down into everything above.
    const double lake = std::hypot(x - kLakeX, y - kLakeY);
    if (lake < kLakeRim)
        h = kLakeBedByte + (h - kLakeBedByte) * Smooth((lake - kLakeFlat) / (kLakeRim - kLakeFlat));
    const double bay = std::hypot(x - kBayX, y - kBayY);
    if (bay < kBayRim)
        h = kLakeBedByte + (h - kLakeBedByte) * Smooth((bay - kBayFlat) / (kBayRim - kBayFlat));
    const double river = std::abs(x - RiverX(y));
    if (river < kRiverBedHalfWidth + kRiverBankWidth) {
        const double fordMiddle = 0.5 * (kFordSouth + kFordNorth);
        const double fordHalf = 0.5 * (kFordNorth - kFordSouth);
        const double ford = 1.0 - Smooth((std::abs(y - fordMiddle) - fordHalf) / kFordBlend);
        const double bed = kRiverBedByte + (kFordBedByte - kRiverBedByte) * ford;
        h = bed + (h - bed) * Smooth((river - kRiverBedHalfWidth) / kRiverBankWidth);
    }
    return h;
}

uint8_t ToByte(double h)
{
    return static_cast<uint8_t>(std::clamp(std::lround(h), 0L, 255L));
}

// Ground type before rock and dirt are kept apart.
int32_t RawGroundType(double x, double y)
{
    const double h = HeightAt(x, y);
    const double gx = (HeightAt(x + 16.0, y) - HeightAt(x - 16.0, y)) / 32.0;
    const double gy = (HeightAt(x, y + 16.0) - HeightAt(x, y - 16.0)) / 32.0;
    // Slope in height units per unit (height = 2 x byte).
    const double slope = 2.0 * std::hypot(gx, gy);
    if (InWalls(x, y) || h >= 100.0 || slope > 0.55)
        return kSampleRock;
    const bool onTrack = std::abs(y - kTrackY) <= kTrackHalfWidth + 8.0 && x >= kTrackWest && x <= kTrackEast;
    if (onTrack || 2.0 * h < kSampleWaterLevel + 14.0)
        return kSampleDirt;
    return kSampleGrass;
}

constexpr int32_t kSquares = kSampleCells / 2;   // 32-unit squares per side

const std::vector<int32_t>& GroundTypes()
{
    static const std::vector<int32_t> types = [] {
        std::vector<int32_t> raw(static_cast<size_t>(kSquares) * kSquares);
        for (int32_t r = 0; r < kSquares; ++r)
            for (int32_t c = 0; c < kSquares; ++c)
                raw[static_cast<size_t>(r) * kSquares + c] = RawGroundType(32.0 * c, 32.0 * r);
        // Dirt next to rock becomes grass, so no cell mixes the two.
        std::vector<int32_t> kept = raw;
        for (int32_t r = 0; r < kSquares; ++r)
            for (int32_t c = 0; c < kSquares; ++c) {
                if (raw[static_cast<size_t>(r) * kSquares + c] != kSampleDirt)
                    continue;
                for (int32_t dr = -1; dr <= 1; ++dr)
                    for (int32_t dc = -1; dc <= 1; ++dc) {
                        const int32_t rr = r + dr, cc = c + dc;
                        if (rr >= 0 && rr < kSquares && cc >= 0 && cc < kSquares &&
                            raw[static_cast<size_t>(rr) * kSquares + cc] == kSampleRock)
                            kept[static_cast<size_t>(r) * kSquares + c] = kSampleGrass;
                    }
            }
        return kept;
    }();
    return types;
}

using Outline = std::vector<std::pair<float, float>>;

Outline Closed(Outline points)
{
    points.push_back(points.front());
    return points;
}

fixtures::QuadrantArea Area(const Outline& outline, int32_t innerWord, std::vector<int32_t> inner = {})
{
    fixtures::QuadrantArea area;
    for (const auto& [x, y] : outline)
        area.points.push_back({x, y});
    area.innerWord = innerWord;
    area.inner = std::move(inner);
    return area;
}

} // namespace

float SampleRiverX(float y)
{
    return static_cast<float>(RiverX(y));
}

uint8_t SampleHeightByte(int32_t column, int32_t row)
{
    return ToByte(HeightAt(16.0 * column, 16.0 * row));
}

int32_t SampleGroundType(int32_t column, int32_t row)
{
    column = std::clamp(column, 0, kSquares - 1);
    row = std::clamp(row, 0, kSquares - 1);
    return GroundTypes()[static_cast<size_t>(row) * kSquares + column];
}

std::vector<uint8_t> SampleMaterialMap()
{
    std::vector<uint8_t> map(static_cast<size_t>(kSquares) * kSquares);
    for (int32_t r = 0; r < kSquares; ++r)
        for (int32_t c = 0; c < kSquares; ++c)
            map[static_cast<size_t>(kSquares - 1 - r) * kSquares + c] = static_cast<uint8_t>(SampleGroundType(c, r) + 1);
    return map;
}

std::vector<SampleTransition> SampleTransitions(bool winter)
{
    static const char* const kLetters = "grd";
    std::vector<SampleTransition> transitions;
    for (const int32_t other : {kSampleRock, kSampleDirt}) {
        // Every corner pattern of grass and the other kind but the two uniform ones.
        for (int32_t mask = 1; mask < 15; ++mask) {
            SampleTransition t;
            t.nw = (mask & 8) ? other : kSampleGrass;
            t.ne = (mask & 4) ? other : kSampleGrass;
            t.se = (mask & 2) ? other : kSampleGrass;
            t.sw = (mask & 1) ? other : kSampleGrass;
            const uint32_t code = static_cast<uint32_t>(t.nw + 1) | static_cast<uint32_t>(t.ne + 1) << 8 |
                                  static_cast<uint32_t>(t.se + 1) << 16 | static_cast<uint32_t>(t.sw + 1) << 24;
            t.code = static_cast<int32_t>(code);
            t.texture = std::string(winter ? "ts_" : "tr_") + kLetters[t.nw] + kLetters[t.ne] + kLetters[t.se] + kLetters[t.sw] + ".bmp";
            transitions.push_back(t);
        }
    }
    return transitions;
}

SampleOutlines SampleAreaOutlines()
{
    SampleOutlines outlines;
    constexpr float kWest = static_cast<float>(kLandMin);
    constexpr float kSouth = static_cast<float>(kLandMin);
    constexpr float kEast = static_cast<float>(kLandMax);
    constexpr float kNorth = static_cast<float>(kLandMax);
    const auto bank = [](double y, double side) {
        const bool narrow = y >= kNarrowSouth && y <= kNarrowNorth;
        const double offset = narrow ? kNarrowAreaOffset : kRiverAreaOffset;
        return std::pair<float, float>{static_cast<float>(RiverX(y) + side * offset), static_cast<float>(y)};
    };
    // The bank's corners between the south edge and the ford, south to
    // north: the river's bends and the ends of the narrow stretch.
    std::vector<double> bends;
    for (size_t i = 1; i + 1 < kRiver.size(); ++i)
        bends.push_back(kRiver[i].first);
    for (double y : {kNarrowSouth - kNarrowing, kNarrowSouth, kNarrowNorth, kNarrowNorth + kNarrowing})
        bends.push_back(y);
    std::sort(bends.begin(), bends.end());
    // Counter-clockwise: the south edge east to the river, up its west bank
    // to the ford, across, down the east bank, the south edge on to the
    // south-east corner, up the east edge and along the north edge, over
    // the ford, to the north-west corner.
    auto& land = outlines.land;
    land = {{kWest, kSouth}, bank(kSouth, -1.0)};
    for (double y : bends)
        if (y > kSouth && y < kFordSouth)
            land.push_back(bank(y, -1.0));
    land.push_back(bank(kFordSouth, -1.0));
    land.push_back(bank(kFordSouth, 1.0));
    for (auto y = bends.rbegin(); y != bends.rend(); ++y)
        if (*y > kSouth && *y < kFordSouth)
            land.push_back(bank(*y, 1.0));
    land.push_back(bank(kSouth, 1.0));
    land.push_back({kEast, kSouth});
    land.push_back({kEast, kNorth});
    land.push_back({kWest, kNorth});
    land = Closed(land);
    // The lake: sixteen corners, counter-clockwise.
    for (int i = 0; i < 16; ++i) {
        const double a = 2.0 * kPiValue * i / 16.0;
        outlines.lake.push_back({static_cast<float>(kLakeX + kLakeAreaRadius * std::cos(a)),
                                 static_cast<float>(kLakeY + kLakeAreaRadius * std::sin(a))});
    }
    outlines.lake = Closed(outlines.lake);
    // The bay: twelve corners, counter-clockwise; the ones facing the lake
    // lie inside the lake's outline.
    for (int i = 0; i < 12; ++i) {
        const double a = kBayTurn + 2.0 * kPiValue * i / 12.0;
        outlines.bay.push_back({static_cast<float>(kBayX + kBayAreaRadius * std::cos(a)),
                                static_cast<float>(kBayY + kBayAreaRadius * std::sin(a))});
    }
    outlines.bay = Closed(outlines.bay);
    // The compound's walls as one concave outline, the gate open to the south.
    const auto p = [](double x, double y) { return std::pair<float, float>{static_cast<float>(x), static_cast<float>(y)}; };
    outlines.compound = Closed({p(kWallWest, kWallSouth), p(kGateWest, kWallSouth), p(kGateWest, kYardSouth),
                                p(kYardWest, kYardSouth), p(kYardWest, kYardNorth), p(kYardEast, kYardNorth),
                                p(kYardEast, kYardSouth), p(kGateEast, kYardSouth), p(kGateEast, kWallSouth),
                                p(kWallEast, kWallSouth), p(kWallEast, kWallNorth), p(kWallWest, kWallNorth)});
    // The knob, its east side over the river beyond the land area's edge.
    outlines.knob = Closed({p(kKnobWest, kKnobSouth), p(kKnobEast, kKnobSouth), p(kKnobEast, kKnobNorth),
                            p(kKnobWest, kKnobNorth)});
    return outlines;
}

fixtures::QuadrantWriter SampleQuadrantWriter()
{
    fixtures::QuadrantWriter writer(kSampleQuadrants, kSampleQuadrants);
    std::vector<uint8_t> heights(static_cast<size_t>(kSampleCells + 1) * (kSampleCells + 1));
    for (int32_t r = 0; r <= kSampleCells; ++r)
        for (int32_t c = 0; c <= kSampleCells; ++c)
            heights[static_cast<size_t>(r) * (kSampleCells + 1) + c] = SampleHeightByte(c, r);
    writer.SetWorldHeights([heights](int32_t column, int32_t row) {
        return heights[static_cast<size_t>(row) * (kSampleCells + 1) + column];
    });
    writer.waterLevel = kSampleWaterLevel;

    const float extent = kSampleExtent;
    writer.air.areas.push_back(Area(Closed({{0.0f, 0.0f}, {extent, 0.0f}, {extent, extent}, {0.0f, extent}}), -1));
    writer.air.outer = {0};

    const SampleOutlines outlines = SampleAreaOutlines();
    writer.land.areas.push_back(Area(outlines.land, 2, {1, 2}));
    writer.land.areas.push_back(Area(outlines.lake, 0));
    writer.land.areas.push_back(Area(outlines.compound, 0));
    writer.land.areas.push_back(Area(outlines.bay, 0));
    writer.land.areas.push_back(Area(outlines.knob, 0));
    writer.land.outer = {0};

    // Water tiles over every 32-unit square with a corner below the water
    // level: whole 128-unit blocks where all sixteen squares are wet, then
    // 64-unit blocks, then single squares.
    const auto height = [&heights](int32_t c, int32_t r) {
        return 2.0f * heights[static_cast<size_t>(r) * (kSampleCells + 1) + c];
    };
    const auto wet = [&](int32_t square, int32_t squareRow) {
        const int32_t c = 2 * square, r = 2 * squareRow;
        return std::min({height(c, r), height(c + 2, r), height(c, r + 2), height(c + 2, r + 2)}) <
               kSampleWaterLevel;
    };
    const auto allWet = [&](int32_t c0, int32_t r0, int32_t n) {
        for (int32_t r = r0; r < r0 + n; ++r)
            for (int32_t c = c0; c < c0 + n; ++c)
                if (!wet(c, r))
                    return false;
        return true;
    };
    for (int32_t r4 = 0; r4 < kSquares; r4 += 4)
        for (int32_t c4 = 0; c4 < kSquares; c4 += 4) {
            const size_t record = static_cast<size_t>(r4 / 32) * kSampleQuadrants + static_cast<size_t>(c4 / 32);
            auto& list = writer.tiles[record];
            const auto add = [&list](int32_t c, int32_t r, uint8_t kind) {
                list.push_back({32.0f * static_cast<float>(c), 32.0f * static_cast<float>(r), kind});
            };
            if (allWet(c4, r4, 4)) {
                add(c4, r4, 0);
                continue;
            }
            for (int32_t r2 = r4; r2 < r4 + 4; r2 += 2)
                for (int32_t c2 = c4; c2 < c4 + 4; c2 += 2) {
                    if (allWet(c2, r2, 2)) {
                        add(c2, r2, 1);
                        continue;
                    }
                    for (int32_t r = r2; r < r2 + 2; ++r)
                        for (int32_t c = c2; c < c2 + 2; ++c)
                            if (wet(c, r))
                                add(c, r, 2);
                }
        }
    return writer;
}

} // namespace sampledata
