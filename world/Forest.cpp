/*
 * Turns a template's outline into a field of trees and draws it. ReadTemplate reads the corners
 * into mOutline, in cells of kCellSize with y flipped, clips them and has PlaceTrees fill
 * mTreePositions row by row. BindResources has to come after that: it loads the tree models, sets
 * the trees on the terrain and enters the outline, in world units, in the land and air containment
 * records. Draw picks a model for each tree from a generator seeded afresh on every call, so no
 * pick is stored.
 */
#include "world/Forest.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/renderer/KitLibrary.h"
#include "common/renderer/ModelKit.h"
#include "common/renderer/Renderer.h"
#include "core/EdgeTable.h"
#include "core/FastSqrt.h"
#include "core/LogStream.h"
#include "core/Quat.h"
#include "core/RandomGenerator.h"
#include "core/SimpleRandom.h"
#include "terrain/ContainmentInfo.h"
#include "terrain/Polygon.h"
#include "terrain/QVEFile.h"
#include "terrain/Terrain.h"
#include "world/Observer.h"
#include "world/TemplateFields.h"
#include "world/WorldAccess.h"

namespace {

// Without a loaded map the shape is held to the largest world there is.
constexpr float kLargestWorld = 65536.0f;
// Tree rows and columns may reach this many cells past the map's edge.
constexpr float kCellMargin = 2.0f;
// The outline is kept to the map and this far (world units) past its edges.
constexpr float kOutlineMargin = 1024.0f;
// Most trees one forest places.
constexpr int32_t kMaxTrees = 1 << 20;

bool AllFinite(const std::vector<Vector2>& points)
{
    return std::all_of(points.begin(), points.end(),
                       [](const Vector2& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

// The cell index of x (a row or column position), held to the map's cells
// and margin; false when x is not a number.
bool CellIndex(float x, float cells, int& index)
{
    // std::clamp hands a NaN back unchanged, and casting that to int is undefined, so it is turned
    // away first.
    if (std::isnan(x))
        return false;
    // Clamping before the cast keeps huge values within int. The bound lies one cell past the
    // margin: with 100 cells and a margin of 2, x is held to -3 to 103.
    index = static_cast<int>(std::clamp(x, -kCellMargin - 1.0f, cells + kCellMargin + 1.0f));
    return true;
}

// The square outlines are kept to: the map, or the largest world before a
// map is known.
float ClipExtent()
{
    const int32_t extent = WorldMapExtent();
    return extent > 0 ? static_cast<float>(extent) : kLargestWorld;
}

// One side of the clip rectangle: keeps the points with inside(p).
template <typename Inside, typename Cross>
std::vector<Vector2> ClipSide(const std::vector<Vector2>& in, Inside inside, Cross cross)
{
    // Walks the sides a to b, where a is the corner before b and the last corner comes before the
    // first. A side that crosses the line adds its crossing, and b is added when it is inside. An
    // empty input never enters the loop, so the modulo by n is not reached with 0.
    std::vector<Vector2> out;
    const size_t n = in.size();
    for (size_t i = 0; i < n; ++i) {
        const Vector2& a = in[(i + n - 1) % n];
        const Vector2& b = in[i];
        if (inside(b)) {
            if (!inside(a))
                out.push_back(cross(a, b));
            out.push_back(b);
        } else if (inside(a)) {
            out.push_back(cross(a, b));
        }
    }
    return out;
}

// The outline clipped to the square [lo, hi] on both axes (unchanged when
// it lies inside), so a shape past the map cannot make rows without end.
// The crossings are worked in double: far corners (1e30) would overflow.
std::vector<Vector2> ClipToSquare(std::vector<Vector2> points, float lo, float hi)
{
    // ClipSide asks for a crossing only when a and b lie on different sides of the line, so b.x -
    // a.x is not 0 here. The line's own coordinate is returned exactly, not recomputed; atY does
    // the same for y.
    const auto atX = [](float x) {
        return [x](const Vector2& a, const Vector2& b) {
            const double t = (static_cast<double>(x) - a.x) / (static_cast<double>(b.x) - a.x);
            return Vector2(x, static_cast<float>(a.y + (static_cast<double>(b.y) - a.y) * t));
        };
    };
    const auto atY = [](float y) {
        return [y](const Vector2& a, const Vector2& b) {
            const double t = (static_cast<double>(y) - a.y) / (static_cast<double>(b.y) - a.y);
            return Vector2(static_cast<float>(a.x + (static_cast<double>(b.x) - a.x) * t), y);
        };
    };
    // Each pass works on the result of the one before, so corners of the square appear where two
    // cuts meet. An outline wholly outside ends up empty, which callers must expect.
    points = ClipSide(points, [lo](const Vector2& p) { return p.x >= lo; }, atX(lo));
    points = ClipSide(points, [hi](const Vector2& p) { return p.x <= hi; }, atX(hi));
    points = ClipSide(points, [lo](const Vector2& p) { return p.y >= lo; }, atY(lo));
    points = ClipSide(points, [hi](const Vector2& p) { return p.y <= hi; }, atY(hi));
    return points;
}

bool IsPlainName(const char* name)
{
    // Names are appended to the Models folder, so anything that could lead elsewhere is refused:
    // an empty name, "..", a slash of either kind or a drive colon.
    if (name[0] == 0 || std::strstr(name, "..") != nullptr)
        return false;
    for (const char* c = name; *c != 0; ++c) {
        if (*c == '/' || *c == '\\' || *c == ':')
            return false;
    }
    return true;
}

void LowerCase(char* text)
{
    // tolower is undefined for negative values, which a plain char can hold for letters beyond
    // ASCII; hence the cast to unsigned char.
    for (char* c = text; *c != 0; ++c)
        *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
}

bool ReadWord(FILE* file, char (&word)[Forest::kMaxWordLength + 1])
{
    // The width 255 is written by hand and must not exceed kMaxWordLength, or fscanf would write
    // past the array. A longer word is not an error: its remainder comes back as the next word.
    return std::fscanf(file, "%255s", word) == 1;
}

} // namespace

// ---- outlines shared with the structures ----

void FinishFeatureOutline(Polygon& outline)
{
    // The calls that change the points come first, because bounds, hull and length are derived
    // from the points.
    outline.RemoveDuplicatePoints();
    outline.MakeCounterClockwise();
    outline.UpdateBounds();
    outline.UpdateConvexHull();
    outline.UpdateLength();
}

bool IsPointFree(const ContainmentInfo& record, const Vector2& point)
{
    // Free means inside some area of the record and not inside one of that area's inner areas. A
    // point that lies in no area at all is therefore not free.
    int32_t area = -1;
    if (!record.FindAreaContaining(point, area))
        return false;
    int32_t inner = -1;
    return !record.FindInnerAreaAt(point, area, inner);
}

bool AppendAreaIfAnyFree(ContainmentInfo& record, const Polygon& outline)
{
    // One free corner is enough; the sides between corners are not looked at. Writing to the index
    // equal to the count is what appends.
    for (int32_t i = outline.mPoints.mCount - 1; i >= 0; --i) {
        if (IsPointFree(record, outline.mPoints.mData[i])) {
            record.GetArea(record.GetAreaCount()) = outline;
            return true;
        }
    }
    return false;
}

// ---- Forest ----

Forest::Forest()
    : mOutline(new (std::nothrow) Polygon), mTreeKits{}, mTreeKitCount(0), mTreePositions(10)
{
    // The outline is allocated without throwing and may be null, so the methods that use it check
    // it first.
    mFlags |= kFlagForest;
    mTreePositions.Resize(0);
}

Forest::Forest(const Forest& other)
    : VisibleObject(other), mOutline(new (std::nothrow) Polygon), mTreeKits{},
      mTreeKitCount(other.mTreeKitCount), mTreePositions(10)
{
    // The copy needs an outline of its own, since each forest deletes its outline. The kit
    // pointers are shared. Tree positions are not copied: the list starts empty until PlaceTrees
    // fills it.
    if (mOutline != nullptr && other.mOutline != nullptr)
        mOutline->Assign(*other.mOutline);
    for (int i = 0; i < kMaxTreeKits; ++i)
        mTreeKits[i] = other.mTreeKits[i];
    mTreePositions.Resize(0);
}

Forest::~Forest()
{
    delete mOutline;
}

GameObject* Forest::Clone() const
{
    return new (std::nothrow) Forest(*this);
}

bool Forest::ReadState(std::istream& in)
{
    // This and the next three methods add nothing to VisibleObject: outline, kits and trees do not
    // pass through the stream here, but are set up by ReadTemplate and BindResources.
    return VisibleObject::ReadState(in);
}

bool Forest::DumpState(std::ostream& out)
{
    return VisibleObject::DumpState(out);
}

bool Forest::LoadState(std::istream& in)
{
    return VisibleObject::LoadState(in);
}

bool Forest::SaveState(std::ostream& out)
{
    return VisibleObject::SaveState(out);
}

bool Forest::ReadTemplate(FILE* file)
{
    if (!VisibleObject::ReadTemplate(file) || mOutline == nullptr)
        return false;
    // Emptied first, so that reading a second template into the same forest does not add to the
    // old outline.
    mOutline->Clear();
    mTreePositions.Resize(0);
    const float extent = static_cast<float>(WorldMapExtent());
    const auto append = [this, extent](float x, float y) {
        if (!std::isfinite(x) || !std::isfinite(y)) {
            gLogStream << "[ERROR] Forest::ReadTemplate: outline point not a number\n";
            gLogStream.Flush();
            return false;
        }
        // Template y runs opposite to world y, so it is mirrored in the map: with an extent of
        // 1000, y 200 becomes 800 / kCellSize.
        mOutline->mPoints.At(mOutline->mPoints.mCount) = Vector2(x / kCellSize, (extent - y) / kCellSize);
        return true;
    };
    // The object's own position is the first corner; the template's slots supply the others.
    if (!append(mPosition.x, mPosition.y))
        return false;
    for (int i = 0; i < kTemplatePoints; ++i) {
        float x = 0.0f;
        float y = 0.0f;
        if (!ReadTemplateFloat(file, x) || !ReadTemplateFloat(file, y))
            return false;
        // -1 in x or 1 in y marks an unused slot.
        if (x == -1.0f || y == 1.0f)
            continue;
        if (!append(x, y))
            return false;
    }
    // The outline is kept to the map and a margin, so that its trees, areas
    // and bounds stay in reach of the map's numbers.
    const float margin = kOutlineMargin / kCellSize;
    // Clipping works on a copy, because mPoints is emptied and refilled from the result.
    const std::vector<Vector2> kept = ClipToSquare(std::vector<Vector2>(mOutline->mPoints.begin(), mOutline->mPoints.end()),
                                                   -margin, ClipExtent() / kCellSize + margin);
    mOutline->mPoints.Resize(0);
    for (const Vector2& point : kept)
        mOutline->mPoints.At(mOutline->mPoints.mCount) = point;
    // Draw takes its view rectangle from these bounds, so they must follow the last change to the
    // points.
    mOutline->UpdateBounds();
    PlaceTrees();
    return true;
}

void Forest::PlaceTrees()
{
    // Scan conversion of the outline: row j covers y from j - 0.5 to j + 0.5, the edge table holds
    // the sides crossing it, and trees fill the columns between pairs of sides. All of it is in
    // cells until a tree is stored.
    mTreePositions.Resize(0);
    if (mOutline == nullptr || mOutline->mPoints.mCount == 0)
        return;
    std::vector<Vector2> corners(mOutline->mPoints.begin(), mOutline->mPoints.end());
    const float cells = ClipExtent() / kCellSize;
    const auto usable = [](const std::vector<Vector2>& points) {
        if (AllFinite(points))
            return true;
        gLogStream << "[ERROR] Forest::PlaceTrees: outline out of range, no trees placed\n";
        gLogStream.Flush();
        return false;
    };
    if (!usable(corners))
        return;
    corners = ClipToSquare(std::move(corners), -kCellMargin, cells + kCellMargin);
    // Far corners can overflow the clip's arithmetic.
    const int n = static_cast<int>(corners.size());
    if (n == 0 || !usable(corners))
        return;

    std::vector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    // Corners are visited from low to high. The stable sort keeps corners of equal height in
    // outline order, and with the fixed seed the same outline gives the same trees.
    std::stable_sort(order.begin(), order.end(), [&corners](int a, int b) { return corners[a].y < corners[b].y; });
    RandomGenerator random(kTreeSeed);

    const float yMin = corners[order.front()].y;
    const float yMax = corners[order.back()].y;
    int r0 = 0;
    int r1 = 0;
    // The first row is the one that holds the lowest corner: yMin 2.7 gives ceil(2.2) = 3, which
    // covers 2.5 to 3.5.
    if (!CellIndex(std::ceil(yMin - 0.5f), cells, r0) || !CellIndex(yMax - 0.5f, cells, r1))
        return;
    // A side goes in at its lower corner and comes out at its upper one, so there are never more
    // than n.
    EdgeTable edges(n);
    if (!edges.mValid)
        return;
    // Gathered here and handed over once: the array grows by small steps.
    std::vector<Vector3> trees;
    bool full = false;
    int next = 0;
    for (int j = r0; j <= r1 && !full; ++j) {
        const float top = static_cast<float>(j) + 0.5f;
        const float bottom = static_cast<float>(j) - 0.5f;
        while (next < n && corners[order[next]].y <= top) {
            const int c = order[next++];
            const int p = (c + n - 1) % n;
            const int q = (c + 1) % n;
            // Side p runs from corner p to c, side c from c to q. For row 3 (2.5 to 3.5), a
            // neighbour at 1.0 means the side ends here and is removed, one at 6.0 means it starts
            // here and is added. A neighbour at 2.8 does neither: that side lies within the row
            // and never enters the table.
            if (corners[p].y <= bottom)
                edges.Remove(p);
            else if (corners[p].y > top)
                edges.Add(corners[p], corners[c], p, j);
            if (corners[q].y > bottom && corners[q].y > top)
                edges.Add(corners[c], corners[q], c, j);
            else if (corners[q].y <= bottom)
                edges.Remove(c);
        }
        edges.SortByX();
        // Sorted crossings are taken in pairs, inside between the two and outside up to the next
        // pair. Crossings at 2, 5, 8 and 12 fill 2 to 5 and 8 to 12, so concave outlines work.
        for (int e = 0; e + 1 < edges.mCount; e += 2) {
            EdgeTable::Edge& left = edges.mEdges[e];
            EdgeTable::Edge& right = edges.mEdges[e + 1];
            int c0 = 0;
            int c1 = -1;
            const bool columns = CellIndex(std::ceil(left.mX - 0.5f), cells, c0) &&
                                 CellIndex(std::floor(right.mX - 0.5f), cells, c1);
            // The outermost column at each end is left bare, as are the first and last rows by the
            // test below. Sides at x 0 and 10 give columns 0 to 9, of which 1 to 8 get trees.
            c0 += 1;
            c1 -= 1;
            if (columns && r0 < j && j < r1 && c1 >= c0) {
                // A span that would pass the limit is dropped whole. The flag also ends the row
                // loop, and the trees gathered so far are still stored.
                if (trees.size() + static_cast<size_t>(c1 - c0 + 1) > static_cast<size_t>(kMaxTrees)) {
                    gLogStream << "[ERROR] Forest::PlaceTrees: more than " << kMaxTrees
                               << " trees, the rest left out\n";
                    gLogStream.Flush();
                    full = true;
                    break;
                }
                for (int k = c0; k <= c1; ++k) {
                    // dy is drawn before dx; swapping the two, or drawing for columns without a
                    // tree, would shift the trees of every forest.
                    const float dy = random.Spread(0.0f, kTreeSpread);
                    const float dx = random.Spread(0.0f, kTreeSpread);
                    // The z of 1 only holds the place until SetTreeHeights sets the real height.
                    trees.emplace_back(static_cast<float>(k) * kCellSize + dx, static_cast<float>(j) * kCellSize + dy,
                                       1.0f);
                }
            }
            // Done for every pair, even where no tree was placed, so that the next row finds the
            // crossings at its own height.
            left.mX += left.mSlope;
            right.mX += right.mSlope;
        }
    }
    if (!mTreePositions.Resize(static_cast<int>(trees.size())))
        return;
    std::copy(trees.begin(), trees.end(), mTreePositions.begin());
}

void Forest::BindResources(FILE* file)
{
    VisibleObject::BindResources(file);
    if (file != nullptr) {
        // The scan starts wherever VisibleObject left the file and may stop anywhere, hence the
        // rewind afterwards.
        ReadTreeKits(file);
        std::rewind(file);
    }
    // Needs the positions from PlaceTrees; without a terrain they keep their old z.
    SetTreeHeights();
    Terrain* terrain = WorldTerrain();
    if (terrain != nullptr)
        AddContainmentAreas(terrain->mPathFinder.GetRecord(false), terrain->mPathFinder.GetRecord(true));
}

void Forest::ReadTreeKits(FILE* file)
{
    if (file == nullptr)
        return;
    KitLibrary* kits = gGameApp != nullptr ? gGameApp->mKitLibrary : nullptr;
    char word[kMaxWordLength + 1];
    while (ReadWord(file, word)) {
        LowerCase(word);
        // Looks for the word "tree" followed by a slot number and a kit name, and passes over all
        // other words.
        if (std::strcmp(word, "tree") != 0)
            continue;
        char indexWord[kMaxWordLength + 1];
        char name[kMaxWordLength + 1];
        if (!ReadWord(file, indexWord))
            break;
        char* end = nullptr;
        const long index = std::strtol(indexWord, &end, 10);
        // A slot that is not wholly a number ends the reading, while one out of range skips only
        // its entry, whose name has been read by then.
        if (end == indexWord || *end != 0 || !ReadWord(file, name))
            break;
        if (index < 0 || index >= kMaxTreeKits)
            continue;
        LowerCase(name);
        if (!IsPlainName(name)) {
            gLogStream << "[ERROR] Forest: tree kit name is not a plain name: " << name << "\n";
            gLogStream.Flush();
            continue;
        }
        if (kits == nullptr)
            continue;
        const std::string path = std::string("Models\\") + name;
        mTreeKits[index] = kits->GetModelKit(path.c_str());
        // The count is the highest filled slot plus one, not the number of kits. A lone "tree 2"
        // entry gives 3, with slots 0 and 1 null, and Draw leaves out trees that pick those.
        if (mTreeKits[index] != nullptr && index + 1 > mTreeKitCount)
            mTreeKitCount = static_cast<int32_t>(index + 1);
    }
}

void Forest::SetTreeHeights()
{
    const Terrain* terrain = WorldTerrain();
    if (terrain == nullptr)
        return;
    const float lowest = terrain->GetWaterLevel() - kWaterMargin;
    for (Vector3& tree : mTreePositions) {
        float z = terrain->GetSurfaceHeight(tree);
        // In deep water the tree stands at the lowest level instead of on the bottom: with lowest
        // at 10 and ground at 4, z becomes 10 - kTreeSink.
        if (z < lowest)
            z = lowest;
        tree.z = z - kTreeSink;
    }
}

void Forest::AddContainmentAreas(ContainmentInfo* land, ContainmentInfo* air) const
{
    if (mOutline == nullptr || mOutline->mPoints.mCount == 0)
        return;
    Polygon world;
    for (int32_t i = mOutline->mPoints.mCount - 1; i >= 0; --i)
        world.mPoints.At(world.mPoints.mCount) = mOutline->mPoints.mData[i] * kCellSize;
    // The land test takes the corners before the outline is closed.
    bool landFree = false;
    for (int32_t i = world.mPoints.mCount - 1; land != nullptr && i >= 0 && !landFree; --i)
        landFree = IsPointFree(*land, world.mPoints.mData[i]);
    // Copied by value, because At may move the array as it grows, which would leave a reference
    // dangling.
    const Vector2 first = world.mPoints.mData[0];
    world.mPoints.At(world.mPoints.mCount) = first;
    FinishFeatureOutline(world);
    // The decision was made on the plain corners, but the finished outline is what gets stored.
    // The air record is tested with the finished corners instead.
    if (landFree)
        land->GetArea(land->GetAreaCount()) = world;
    if (air != nullptr)
        AppendAreaIfAnyFree(*air, world);
}

void Forest::Draw(int32_t pass)
{
    if (pass & kPassEffects)
        return;
    // With no kits, a pick of RandomUniformInt(0, -1) could be -1.
    if (mTreeKitCount <= 0 || mOutline == nullptr)
        return;
    const Terrain* terrain = WorldTerrain();
    if (terrain == nullptr)
        return;
    // The outline is in cells, so the factors give world units, the low corner scaled less than
    // the high one: an outline from 10 to 20 is tested as 450 to 1100.
    const Vector2 low(45.0f * mOutline->mMinX, 45.0f * mOutline->mMinY);
    const Vector2 high(55.0f * mOutline->mMaxX, 55.0f * mOutline->mMaxY);
    if (!terrain->IsRectangleInView(low, high))
        return;

    // One turn for every tree: about z, from +y towards the camera's view
    // direction. Looking straight down leaves the trees unturned.
    Quat facing;
    if (const Observer* camera = WorldCamera()) {
        Vector3 view = camera->mOrientation.Rotate(Vector3(1.0f, 0.0f, 0.0f));
        view.z = 0.0f;
        const float lengthSquared = view.x * view.x + view.y * view.y;
        if (lengthSquared > 1e-8f) {
            const float scale = FastInvSqrt(lengthSquared);
            view.x *= scale;
            view.y *= scale;
            facing.SetFromTo(Vector3(0.0f, 1.0f, 0.0f), view);
            // Brought to unit length, as a rotation needs.
            const float q = FastInvSqrt(facing.x * facing.x + facing.y * facing.y + facing.z * facing.z +
                                        facing.w * facing.w);
            facing = Quat(facing.x * q, facing.y * q, facing.z * q, facing.w * q);
        }
    }

    // The same picks every frame, from a generator of the forest's own.
    PrivateSimpleRandom picks(kTreeSeed);
    // Nothing may return between here and the matching call after the loop, or dithering would
    // stay on for whatever is drawn next.
    gRenderer.mRenderStateCache.SetDitherEnable(1);
    for (int32_t i = mTreePositions.mCount - 1; i >= 0; --i) {
        // The pick comes before the visibility test, so that every tree uses up one. Picking only
        // for visible trees would make them change kind as the camera moves.
        const int index = picks.RandomUniformInt(0, mTreeKitCount - 1);
        ModelKit* kit = mTreeKits[index];
        const Vector3& tree = mTreePositions.mData[i];
        if (kit != nullptr && terrain->IsPointInCullingImage(tree))
            kit->Draw(tree, facing, mScale, 0, 0, pass);
    }
    gRenderer.mRenderStateCache.SetDitherEnable(0);
}
