// The strategic map's symbol lists and its drawing.
#include "screens/StrategicView.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "app/AppAccess.h"
#include "app/Display.h"
#include "app/GameApp.h"
#include "app/Options.h"
#include "common/renderer/Material.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/SoftwareRasterizer.h"
#include "common/renderer/Viewport.h"
#include "core/LogStream.h"
#include "game/Force.h"
#include "game/RulesEngine.h"
#include "orders/Order.h"
#include "orders/PlatoonOrderController.h"
#include "screens/ControlPanel.h"
#include "screens/MapPanel.h"
#include "screens/PlatoonPanelLinks.h"
#include "terrain/ContainmentInfo.h"
#include "terrain/QuadrantFile.h"
#include "terrain/Terrain.h"
#include "units/CAS.h"
#include "units/Minefield.h"
#include "units/Unit.h"
#include "world/Bridge.h"
#include "world/MultiplayerPlacementRadius.h"
#include "world/ObjectClassRegistry.h"
#include "world/ObjectManager.h"
#include "world/Swamp.h"
#include "world/WorldAccess.h"

namespace {

// Render-state cache values: 0 is on for the switches, 1 on for depth writes.
constexpr int32_t kOn = 0;
constexpr int32_t kOff = 1;
constexpr int32_t kDepthWritesOn = 1;
constexpr int32_t kDepthWritesOff = 0;
constexpr int32_t kBlendSourceAlpha = 2;
constexpr int32_t kBlendInverseSourceAlpha = 3;
constexpr int32_t kFilterNearest = 0;
constexpr int32_t kFilterLinear = 1;
constexpr int32_t kFilterMipLinear = 3;
constexpr int kLineStrip = 3;
constexpr int kTriangleList = 4;
constexpr int kTriangleStrip = 5;
constexpr int kScreenVertices = 3;

constexpr float kSymbolSize = 16.0f;
constexpr float kBackgroundTile = 32.0f;
constexpr float kBackgroundDepth = 0.99f;
// ToScreen subtracts this from the projected depth, so a line lying on the mesh wins the depth
// comparison against the triangles under it instead of flickering through them.
constexpr float kLineDepthBias = 0.005f;
constexpr float kLabelOffset = 15.0f;
constexpr float kMarkerReach = 10.0f;
// Placement circles are walked in steps of this many world units.
constexpr float kCircleStep = 16.0f;
// Radii past this (or not numbers) are not walked: from a certain size the
// steps no longer change a float and the walk never ends.
constexpr float kMaxCircleRadius = 1.0e6f;
constexpr uint32_t kLandAreaColor = 0xFFFFFFFFu;
constexpr uint32_t kAirAreaColor = 0xFF99FF99u;

// The team colour of (team, force slot), each component scaled by 255/256.
uint32_t TeamColor(int team, int slot)
{
    const uint32_t color = StrategicView::TeamRgb(team, slot);
    uint32_t rgb = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        // One component at a time is scaled and put back at its own shift. 0xFF gives 255 * 255 /
        // 256 = 254.004, rounded to 254, and 0 stays 0. The result has no alpha bits, so callers
        // that need them add them.
        const float scaled = std::nearbyint(static_cast<float>((color >> shift) & 0xFFu) * 255.0f / 256.0f);
        rgb |= static_cast<uint32_t>(scaled) << shift;
    }
    return rgb;
}

uint32_t ObjectTeamColor(const GameObject& object)
{
    return TeamColor(object.GetTeam(), object.mForce);
}

// Turns an alpha of 0..1 into a byte, rounding first and then clamping so that the cast cannot
// leave the byte's range. The fade floor 0.4 gives 102, and anything from 1.0 up gives 255.
uint8_t AlphaByte(float alpha)
{
    const float value = std::nearbyint(alpha * 255.0f);
    return value <= 0.0f ? 0 : value >= 255.0f ? 255 : static_cast<uint8_t>(value);
}

void SetScreenRhw(Vertex& vertex)
{
    // The field is an integer, so the bit pattern of 1.0f is stored, not the number 1. Sprite
    // corners are finished screen coordinates that never pass through Project, so their reciprocal
    // w has to be filled in here; 1 means no perspective correction.
    vertex.reserved = std::bit_cast<uint32_t>(1.0f);
}

// Linear search by object id, null when the id has no entry. The pointer stays valid while other
// entries are appended, because std::list does not move its elements.
StrategicView::SymbolEntry* FindEntry(StrategicView::SymbolList& list, uint32_t id)
{
    for (StrategicView::SymbolEntry& entry : list)
        if (entry.mObjectId == id)
            return &entry;
    return nullptr;
}

Vector3 Midpoint(const Vector2& a, const Vector2& b, float z)
{
    return Vector3((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, z);
}

// The plain mean of the corner points, not the centroid of the area: corners (0,0), (10,0),
// (10,10), (0,10) give (5, 5) with height 0. A polygon without points answers the fallback, which
// also keeps the division away from a zero count.
Vector3 PolygonAverage(const Polygon& polygon, const Vector3& fallback)
{
    const int32_t count = polygon.mPoints.mCount;
    if (count <= 0)
        return fallback;
    float x = 0.0f;
    float y = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        x += polygon.mPoints.mData[i].x;
        y += polygon.mPoints.mData[i].y;
    }
    return Vector3(x / static_cast<float>(count), y / static_cast<float>(count), 0.0f);
}

} // namespace

// ---- symbol refresh ---------------------------------------------------------------------

void StrategicView::SetDisplayPosition(SymbolEntry& entry, const Vector3& world) const
{
    // World to map, map to view, view to screen; the steps build on each other and cannot be
    // swapped. Only the display fields are written here, and the callers fill in the world
    // position and the id.
    Vertex map;
    WorldToMap(world, map);
    Vector3 point(map.x, map.y, map.z);
    TransformPoint(point);
    Vertex screen;
    screen.SetPosition(point.x, point.y, point.z);
    Project(screen);
    entry.mDisplayX = screen.x;
    entry.mDisplayY = screen.y;
    entry.mDisplayZ = screen.z;
}

void StrategicView::RefreshSymbols()
{
    // Every entry is dimmed before the loop, and those seen again are then brightened by 0.2, a
    // net gain of 0.1. A new entry goes 0.1, 0.6 (raised to the floor 0.4, then + 0.2), 0.7 and on
    // to 1.0. An unseen one sinks from 1.0 to 0.4 in six refreshes and stays there.
    for (SymbolEntry& entry : mUnitList)
        entry.mFade = std::max(entry.mFade - kFadeStep, kFadeFloor);
    // These three lists are rebuilt from nothing on each refresh, while mUnitList is kept because
    // it remembers fades and last seen positions. Clearing comes before the null check so that no
    // old symbols remain when there is no object manager.
    mBridgeList.clear();
    mAreaList.clear();
    mMinefieldList.clear();
    const ObjectManager* objects = WorldObjects();
    if (objects == nullptr)
        return;
    const int localSlot = WorldLocalForceSlot();
    for (GameObject* object : objects->GetAllObjects()) {
        const uint32_t flags = object->mFlags;
        // The flag decides which class the object is cast to, so each cast must stay under its own
        // flag test. An object is handled by the first branch that matches.
        if ((flags & kFlagBridge) != 0) {
            const Bridge& bridge = static_cast<const Bridge&>(*object);
            // A bridge taken up or destroyed is no longer there to show.
            if (!bridge.mIsActive)
                continue;
            // Ends are known once the bridge has looked for its banks.
            const bool hasEnds = bridge.mEndA.x != 0.0f || bridge.mEndA.y != 0.0f || bridge.mEndB.x != 0.0f ||
                                 bridge.mEndB.y != 0.0f;
            // The symbol stands halfway between the banks at the object's own height: ends (100,
            // 200) and (140, 200) give (120, 200). Four zero coordinates count as ends not known
            // yet, and the object's position is used.
            AddStaticSymbol(mBridgeList, *object,
                            hasEnds ? Midpoint(bridge.mEndA, bridge.mEndB, object->mPosition.z) : object->mPosition);
        } else if ((flags & kFlagSwamp) != 0) {
            // Swamps and fords share this list; DrawStaticSymbols tells them apart by the object's
            // name.
            AddStaticSymbol(mAreaList, *object,
                            PolygonAverage(static_cast<const Swamp&>(*object).mArea, object->mPosition));
        } else if ((flags & kFlagMinefield) != 0) {
            if (static_cast<const Minefield&>(*object).IsSpottedBy(localSlot))
                AddStaticSymbol(mMinefieldList, *object, object->mPosition);
        } else if ((flags & kFlagUnit) != 0) {
            AddPlatoonSymbol(static_cast<Unit&>(*object));
        } else if ((flags & kFlagCAS) != 0) {
            // The symbol goes to the strike point, not to where the strike object itself is. Once
            // the strike is no longer busy its entry is not refreshed, but it stays in mUnitList.
            const CAS& strike = static_cast<const CAS&>(*object);
            if (strike.mBusy)
                AddStrikeSymbol(object->mId, strike.mStrikePoint);
        }
    }
}

// Adds an entry at full alpha without looking for an older one. That is enough because
// RefreshSymbols empties the lists that use it before filling them, so no object gets two entries.
void StrategicView::AddStaticSymbol(SymbolList& list, const GameObject& object, const Vector3& world)
{
    SymbolEntry entry;
    entry.mObjectId = object.mId;
    entry.mWorldX = world.x;
    entry.mWorldY = world.y;
    entry.mWorldZ = world.z;
    entry.mFade = 1.0f;
    SetDisplayPosition(entry, world);
    list.push_back(entry);
}

bool StrategicView::IsPlatoonVisible(Unit& unit) const
{
    // In battle the map panel decides, so both maps show the same platoons.
    const ControlPanel* panel = AppControlPanel();
    if (panel != nullptr && panel->mMapPanel != nullptr)
        return panel->mMapPanel->IsShownOnMap(&unit);
    // Without a map panel the rules decide: everything shows when there are no rules, when fog of
    // war is off, or when the platoon is on the local team.
    if (WorldRules() == nullptr || !WorldRules()->mFogOfWar || unit.GetTeam() == WorldRules()->GetLocalForceTeam())
        return true;
    const Force* local = WorldLocalForce();
    if (local == nullptr)
        return false;
    // One vehicle is enough to show the whole platoon. It must pass the local force's
    // AnnouncerQuery, be active and not be destroyed; empty slots are skipped.
    for (int slot = 0; slot < Unit::kVehicleSlots; ++slot) {
        const Actor* vehicle = unit.GetVehicle(slot);
        if (vehicle != nullptr && local->AnnouncerQuery(vehicle->mId) && vehicle->mActive &&
            vehicle->mDamageState != PhysicalObject::kDestroyed)
            return true;
    }
    return false;
}

void StrategicView::AddPlatoonSymbol(Unit& unit)
{
    // A platoon that has only vehicle names and no vehicles yet still gets a symbol outside
    // battle. The returns up here leave an existing entry in the list untouched, which is why
    // DrawUnitSymbols checks for live vehicles once more.
    if (unit.mVehicleNames.empty() && unit.GetVehicleCount() == 0)
        return;
    if (mMode == kModeBattle && unit.CountLiveVehicles() == 0)
        return;
    if (!unit.mActive)
        return;
    SymbolEntry* entry = FindEntry(mUnitList, unit.mId);
    Vector3 world;
    // A platoon that was never seen has no entry and gets none here. World x and y both 0 mean
    // that no last position is held.
    if (!IsPlatoonVisible(unit)) {
        // Out of sight: it stays where it was last seen, fading.
        if (entry == nullptr || (entry->mWorldX == 0.0f && entry->mWorldY == 0.0f))
            return;
        world = Vector3(entry->mWorldX, entry->mWorldY, entry->mWorldZ);
    } else {
        world = unit.mPosition;
        entry = &SeenEntry(entry);
    }
    // The screen position is worked out again even for a platoon out of sight, since the map may
    // have been tilted or turned since it was last seen.
    SetDisplayPosition(*entry, world);
    entry->mWorldX = world.x;
    entry->mWorldY = world.y;
    entry->mWorldZ = world.z;
    entry->mObjectId = unit.mId;
}

// Takes what FindEntry answered, null included, and returns a reference into mUnitList. A new
// entry still carries kNoObject, so the caller must write the id, or the next refresh would not
// find it and would add another.
StrategicView::SymbolEntry& StrategicView::SeenEntry(SymbolEntry* entry)
{
    if (entry == nullptr) {
        mUnitList.push_back(SymbolEntry{});
        mUnitList.back().mFade = kFadeNew;
        return mUnitList.back();
    }
    entry->mFade = std::min(entry->mFade + kBrightenStep, 1.0f);
    return *entry;
}

void StrategicView::AddStrikeSymbol(uint32_t id, const Vector3& target)
{
    SymbolEntry& entry = SeenEntry(FindEntry(mUnitList, id));
    SetDisplayPosition(entry, target);
    // A strike keeps no last seen position: only the display fields place it, and they are set
    // anew on each refresh while it is busy.
    entry.mWorldX = 0.0f;
    entry.mWorldY = 0.0f;
    entry.mWorldZ = 0.0f;
    entry.mObjectId = id;
}

// ---- picking ----------------------------------------------------------------------------

uint32_t StrategicView::FindUnitMarkerAt(int x, int y) const
{
    // Works on the display positions of the last refresh, for platoons and strikes alike. For a
    // click at (100, 100), a marker at (106, 103) scores 9 and one at (100, 108) scores 8, so the
    // second wins; one at (110, 100) is out, as the reach is exclusive. On a tie the earlier entry
    // stays.
    if (WorldObjects() == nullptr)
        return kNoObject;
    uint32_t best = kNoObject;
    float bestDistance = 0.0f;
    for (const SymbolEntry& entry : mUnitList) {
        const float dx = std::fabs(entry.mDisplayX - static_cast<float>(x));
        const float dy = std::fabs(entry.mDisplayY - static_cast<float>(y));
        if (!(dx < kMarkerReach && dy < kMarkerReach))
            continue;
        // The first marker in reach is taken whatever its distance, so the starting value 0 of
        // bestDistance is never compared.
        if (best == kNoObject || dx + dy < bestDistance) {
            best = entry.mObjectId;
            bestDistance = dx + dy;
        }
    }
    return best;
}

// The nearest marker may belong to a strike, or to an object that no longer exists; both give
// null, and the next nearest marker is not tried. The flag test must come before the cast.
Unit* StrategicView::PickPlatoonAt(int x, int y) const
{
    const uint32_t id = FindUnitMarkerAt(x, y);
    ObjectManager* objects = WorldObjects();
    if (id == kNoObject || objects == nullptr)
        return nullptr;
    GameObject* object = objects->FindObject(id);
    return object != nullptr && (object->mFlags & kFlagUnit) != 0 ? static_cast<Unit*>(object) : nullptr;
}

// ---- primitives -------------------------------------------------------------------------

void StrategicView::DrawTriangle(const Triangle& triangle)
{
    Vertex corners[3];
    for (int j = 0; j < 3; ++j) {
        // Each corner is a copy, so Project changes only that copy and mViewVertices keeps its
        // view coordinates for the next draw. The indices are used unchecked and must lie inside
        // the mesh.
        corners[j] = mViewVertices[static_cast<size_t>(triangle.mIndex[j])];
        Project(corners[j]);
    }
    gRenderer.DrawPrimitive(kTriangleList, kScreenVertices, corners, 3, 0);
}

void StrategicView::ToScreen(Vertex& vertex, const Vector3& mesh) const
{
    // The lift is added in mesh space, before the view matrix, so it tilts with the map and stays
    // perpendicular to its base plane. The depth bias comes after projection, because it is
    // measured in screen depth.
    Vector3 point(mesh.x, mesh.y, mesh.z + mLineLift);
    TransformPoint(point);
    vertex.Clear();
    vertex.SetPosition(point.x, point.y, point.z);
    Project(vertex);
    vertex.z -= kLineDepthBias;
}

// Only the two ends are transformed, so the line runs straight between them and can pass through a
// hill; DrawGroundLine is for long lines. No material is chosen here: the one set last is used.
void StrategicView::DrawLine(const Vector3& a, const Vector3& b, uint32_t color)
{
    Vertex ends[2];
    ToScreen(ends[0], a);
    ToScreen(ends[1], b);
    ends[0].SetColor(Color(color));
    ends[1].SetColor(Color(color));
    gRenderer.DrawPrimitive(kLineStrip, kScreenVertices, ends, 2, 0);
}

void StrategicView::DrawGroundLine(const Vector3& a, const Vector3& b, uint32_t color)
{
    // One slot more than the step limit, because the exact end point is always appended after the
    // loop. Step points fill indices 0 to 197 at most and the end then takes 198.
    Vertex points[kMaxGroundLinePoints + 1];
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    int count = 0;
    if (length > 0.0f) {
        const float stepX = dx / length * kGroundLineStep;
        const float stepY = dy / length * kGroundLineStep;
        // Length is measured flat, without heights. A line of 25 mesh units gets points at 0, 10
        // and 20 and then its end, four in all. Beyond 1980 units the limit stops the loop and the
        // last stretch runs straight to the end.
        for (float done = 0.0f; done < length && count < kMaxGroundLinePoints; done += kGroundLineStep) {
            // Each point is computed from the start and its number rather than from the point
            // before, so rounding errors do not add up along the line.
            const float x = a.x + stepX * static_cast<float>(count);
            const float y = a.y + stepY * static_cast<float>(count);
            // The ground height comes back in world units and has to be scaled to the mesh before
            // the lift is added. ToScreen puts mLineLift on top of that.
            ToScreen(points[count], Vector3(x, y, MeshHeight(GetHeightOnMap(x, y)) + kSymbolLift));
            points[count].SetColor(Color(color));
            ++count;
        }
    }
    ToScreen(points[count], b);
    points[count].SetColor(Color(color));
    ++count;
    // When both ends share the same x and y only the end point exists, and one vertex makes no
    // line.
    if (count >= 2)
        gRenderer.DrawPrimitive(kLineStrip, kScreenVertices, points, static_cast<unsigned>(count), 0);
}

void StrategicView::DrawSprite(float width, float height, float x, float y, float z, Material* material, float alpha)
{
    DrawTintedSprite(width, height, x, y, z, material, alpha, 0xFFFFFFu);
}

void StrategicView::DrawTintedSprite(float width, float height, float x, float y, float z, Material* material,
                                     float alpha, uint32_t rgb)
{
    // Without a picture nothing is drawn, and the current material is left as it was.
    if (material == nullptr)
        return;
    gRenderer.SetMaterial(material);
    const float left = x - width * 0.5f;
    const float top = y - height * 0.5f;
    // Alpha goes into the top byte. The mask drops whatever the caller had there, so the alpha
    // argument alone decides: alpha 0.4 with tint 0x112233 gives 0x66112233.
    const Color color((static_cast<uint32_t>(AlphaByte(alpha)) << 24) | (rgb & 0xFFFFFFu));
    Vertex corners[4];
    // The given x and y are the sprite's centre. Corners run top left, top right, bottom left,
    // bottom right, the order a triangle strip needs to form a rectangle; odd ones take texture u
    // = 1 and the last two v = 1.
    const float xs[4] = {left, left + width, left, left + width};
    const float ys[4] = {top, top, top + height, top + height};
    for (int j = 0; j < 4; ++j) {
        corners[j].Clear();
        corners[j].SetPosition(xs[j], ys[j], z);
        corners[j].SetTextureCoords(j % 2 == 0 ? 0.0f : 1.0f, j < 2 ? 0.0f : 1.0f);
        corners[j].SetColor(color);
        SetScreenRhw(corners[j]);
    }
    gRenderer.DrawPrimitive(kTriangleStrip, kScreenVertices, corners, 4, 0);
}

// The point is used as given, without the line lift or the depth bias that ToScreen adds, so a
// caller that wants the sprite raised must raise it first.
void StrategicView::DrawSpriteAtMesh(const Vector3& mesh, Material* material)
{
    Vector3 point = mesh;
    TransformPoint(point);
    Vertex screen;
    screen.SetPosition(point.x, point.y, point.z);
    Project(screen);
    DrawSprite(kSymbolSize, kSymbolSize, screen.x, screen.y, screen.z, material, 1.0f);
}

void StrategicView::DrawSpriteAtWorld(const Vector3& world, Material* material)
{
    Vertex map;
    WorldToMap(world, map);
    DrawSpriteAtMesh(Vector3(map.x, map.y, map.z), material);
}

// ---- render -----------------------------------------------------------------------------

void StrategicView::Render(int mode)
{
    if (mode != mMode) {
        // The mode must be stored before the build, since BuildMesh works for the stored mode.
        mMode = mode;
        BuildMesh();
    }
    // ToScreen reads this for every line, so it has to be set before any line is drawn in this
    // call.
    mLineLift = mode == kModeFullDisplay ? 100.0f : 0.5f;
    if (!HasMesh())
        return;
    // ResetView releases the map picture, and the first drawing after that loads it again here.
    if (mMapMaterial == nullptr)
        LoadMapMaterial();
    // Without a picture the mesh still needs a material, so the line material is made early and
    // used for both. The check after DrawMesh then finds it and does not make a second one.
    if (mMapMaterial == nullptr) {
        LogLine("WARNING: null material on entrance to StrategicView::Render()");
        MakeLineMaterial();
    } else {
        gRenderer.SetMaterial(mMapMaterial);
    }
    // Modulation is switched only when the device is not hardware and the software rasterizer is
    // in use. It stays on for the whole drawing and is switched off again at the end.
    SoftwareRasterizer* rasterizer =
        !gRenderer.CurrentDeviceIsHardware() && gRenderer.mSoftwareRasterizer ? gRenderer.mRasterizer : nullptr;
    if (rasterizer != nullptr)
        rasterizer->SetModulateEnable(true);

    DrawMesh();
    if (mLineMaterial == nullptr)
        MakeLineMaterial();
    // DrawLine uses the current material, so the grid and the placement circles come right after
    // the line material is set. Labels follow, because each sprite puts its own picture in its
    // place.
    DrawGrid();
    if (mMode == kModePlacementZones)
        DrawPlacementCircles();
    if (mMode != kModeFullDisplay)
        DrawLabels();
    if (mMode == kModeBattle)
        DrawBackground();
    if (WorldObjects() != nullptr)
        DrawSymbols();

    if (rasterizer != nullptr)
        rasterizer->SetModulateEnable(false);
    // The line material is owned by the view and lives for one Render call. It must be set back to
    // null, since the next call tests the pointer to decide whether to make a new one.
    delete mLineMaterial;
    mLineMaterial = nullptr;
}

void StrategicView::MakeLineMaterial()
{
    delete mLineMaterial;
    mLineMaterial = new Material();
    mLineMaterial->Create();
    gRenderer.SetMaterial(mLineMaterial);
}

void StrategicView::DrawMesh()
{
    // The triangle array is read as two halves of one triangle per cell. With 25 x 25 vertices
    // there are 24 * 24 = 576 cells, so the first cell is triangles 0 and 576. FillTriangles has
    // to keep to this layout.
    const int cellColumns = mColumns - 1;
    const int cells = cellColumns * (mRows - 1);
    for (int k = 0; k < cells; ++k) {
        DrawTriangle(mTriangles[static_cast<size_t>(k)]);
        DrawTriangle(mTriangles[static_cast<size_t>(k + cells)]);
    }
}

bool StrategicView::IsTextPointBeside(int columnBand, int rowBand) const
{
    for (int i = 0; i < mTextPointCount; ++i) {
        const TextPoint& point = mTextPoints[static_cast<size_t>(i)];
        if (point.mColumnBand == columnBand && point.mRowBand == rowBand)
            return true;
    }
    return false;
}

Vector3 StrategicView::MeshPoint(int row, int column) const
{
    // Vertices are stored row by row: with 25 columns, row 2 and column 3 are at 2 * 25 + 3 = 53.
    // The result is in mesh coordinates, before tilt and heading, and the indices are not checked.
    const Vertex& vertex = mVertices[static_cast<size_t>(row * mColumns + column)];
    return Vector3(vertex.x, vertex.y, vertex.z);
}

void StrategicView::DrawGrid()
{
    // The interval is both loop step and divisor and must be above 0. With 4 and 25 rows the lines
    // are at 4, 8, 12, 16 and 20. Each is drawn vertex by vertex so that it follows the ground.
    const int step = mGridInterval;
    // Lines along the rows, then along the columns; edge lines are never
    // drawn. A line beside a text point's cell is lit.
    for (int l = step; l < mRows - step; l += step)
        for (int c = 0; c < mColumns - 1; ++c) {
            // A line along a row borders two cells. With an interval of 4, row 8 lies between row
            // bands 1 and 2, so a text point in either of them lights the piece.
            const bool lit = IsTextPointBeside(c / step, l / step) || IsTextPointBeside(c / step, l / step - 1);
            DrawLine(MeshPoint(l, c), MeshPoint(l, c + 1), lit ? kTextPointGridColor : kGridColor);
        }
    for (int o = step; o < mColumns - step; o += step)
        for (int r = 0; r < mRows - 1; ++r) {
            // The same test turned round: a line along a column borders the column bands on its
            // two sides, while the row band comes from the piece's own row.
            const bool lit = IsTextPointBeside(o / step, r / step) || IsTextPointBeside(o / step - 1, r / step);
            DrawLine(MeshPoint(r, o), MeshPoint(r + 1, o), lit ? kTextPointGridColor : kGridColor);
        }
}

std::vector<StrategicView::LabelSpot> StrategicView::LabelSpots() const
{
    std::vector<LabelSpot> spots;
    const int step = mGridInterval;
    if (step <= 0 || !HasMesh())
        return spots;
    // All labels stand at one height, midway between the highest and lowest edge, so they form
    // straight rows however the ground at the edge rises and falls.
    const float labelHeight = (mHighestEdge + mLowestEdge) * 0.5f;
    const int lastColumn = mColumns - 1;
    // Each label sits in the middle of its band, 15 mesh units outside the last column. With an
    // interval of 4 and 25 rows, k runs from 0 to 5; the limit of 6 keeps it within the label
    // pictures.
    for (int k = 0; k * step < mRows - step && k < 6; ++k) {
        const int r = k * step;
        const Vector3 a = MeshPoint(r, lastColumn);
        const Vector3 b = MeshPoint(r + step, lastColumn);
        spots.push_back({Vector3(a.x + kLabelOffset, (a.y + b.y) * 0.5f, labelHeight),
                         &mRowLabelBitmaps[static_cast<size_t>(k)]});
    }
    // Letters run against the column order. With an interval of 4 the first letter index is 24 / 4
    // - 1 = 5, so the band at column 0 gets picture 5 and the last band gets picture 0. With an
    // interval of 3 there are eight bands, and the first two, with indices 7 and 6, get no label.
    const int firstLetter = (mColumns - 1) / step - 1;
    for (int k = 0; k * step < mColumns - step; ++k) {
        const int letter = firstLetter - k;
        if (letter < 0 || letter >= 6)
            continue;
        const int c = k * step;
        const Vector3 a = MeshPoint(0, c);
        const Vector3 b = MeshPoint(0, c + step);
        spots.push_back({Vector3((a.x + b.x) * 0.5f, a.y - kLabelOffset, labelHeight),
                         &mColumnLabelBitmaps[static_cast<size_t>(letter)]});
    }
    return spots;
}

void StrategicView::DrawLabels()
{
    RenderStateCache& states = gRenderer.mRenderStateCache;
    // Nearest filtering goes with the colour key: smoothing would mix the key colour into
    // neighbouring pixels, which then no longer match it and show as a fringe. Both are changed
    // back after the labels, the filter according to the mip-mapping option.
    states.SetTextureFilter(kFilterNearest);
    states.SetColorKeyEnable(kOn);
    for (const LabelSpot& spot : LabelSpots())
        DrawSpriteAtMesh(spot.mMesh, gRenderer.GetMaterial(*spot.mBitmap, true));
    states.SetColorKeyEnable(kOff);
    const bool mipMapping = gGameApp != nullptr && gGameApp->mOptions != nullptr && gGameApp->mOptions->mUseMipMapping;
    states.SetTextureFilter(mipMapping ? kFilterMipLinear : kFilterLinear);
}

void StrategicView::DrawBackground()
{
    const bool us = WorldRules() != nullptr && WorldRules()->GetLocalForceSide() == 1;
    Material* material = gRenderer.GetMaterial(us ? mBackgroundBitmapUS : mBackgroundBitmapOther, true);
    const Viewport* viewport = gRenderer.mCurrentViewport;
    const float left = viewport != nullptr ? static_cast<float>(viewport->mData.dwX) : 0.0f;
    const float top = viewport != nullptr ? static_cast<float>(viewport->mData.dwY) : 0.0f;
    // Whole tiles are counted rounded down, and the loops run one further to cover a rest: a width
    // of 650 gives 20, so 21 tiles cover 672 pixels. The added 16 is half a tile, as DrawSprite
    // takes centres. Depth 0.99 puts the tiles behind the map.
    const int columns = gGameApp != nullptr ? gGameApp->GetViewWidth() / 32 : 0;
    const int rows = gGameApp != nullptr ? gGameApp->GetViewHeight() / 32 : 0;
    for (int a = 0; a <= columns; ++a)
        for (int b = 0; b <= rows; ++b)
            DrawSprite(kBackgroundTile, kBackgroundTile, left + kBackgroundTile * static_cast<float>(a) + 16.0f,
                       top + kBackgroundTile * static_cast<float>(b) + 16.0f, kBackgroundDepth, material, 1.0f);
}

void StrategicView::DrawPlacementCircles()
{
    ObjectManager* objects = WorldObjects();
    if (objects == nullptr)
        return;
    for (int32_t i = objects->mPlacementRadii.mCount - 1; i >= 0; --i) {
        const MultiplayerPlacementRadius* zone = objects->mPlacementRadii.At(i);
        if (zone != nullptr)
            DrawPlacementCircle(zone->mPosition, zone->mRadius, 0xFF000000u | ObjectTeamColor(*zone));
    }
}

void StrategicView::DrawPlacementCircle(const Vector3& centre, float radius, uint32_t color)
{
    // Written as a negated comparison so that a radius that is not a number is refused too.
    if (!(radius <= kMaxCircleRadius))
        return;
    // An integer-style circle walk in units of 16 world units, from (0, r) down to y = 0, for one
    // quadrant. The sign of d tells whether the present point lies inside or outside the circle.
    // Radius 160 gives r = 10 and d = -18. A radius of 0 or less never enters the loop.
    const float r = radius / kCircleStep;
    float x = 0.0f;
    float y = r;
    float d = 2.0f * (1.0f - r);
    // Signs of (x, y) for the four quadrants.
    static constexpr float kSigns[4][2] = {{1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}, {-1.0f, 1.0f}};
    for (int counter = 0; y > 0.0f; ++counter) {
        const float oldX = x;
        const float oldY = y;
        if (d < 0.0f) {
            // Inside the circle the walk goes right or diagonally, whichever stays closer to it.
            // With r = 10 the first test gives 2 * (-18 + 10) - 1 = -17, so x becomes 1 and d
            // becomes -18 + 3 = -15. The coordinates must change before d, which is updated from
            // the new values.
            if (2.0f * (d + y) - 1.0f > 0.0f) {
                x += 1.0f;
                y -= 1.0f;
                d += 2.0f * x - 2.0f * y + 2.0f;
            } else {
                x += 1.0f;
                d += 2.0f * x + 1.0f;
            }
        } else if (d > 0.0f && 2.0f * d - 2.0f * x - 1.0f > 0.0f) {
            // Far enough outside the circle the walk goes straight down; otherwise the diagonal
            // step below is taken.
            y -= 1.0f;
            d -= 2.0f * y - 1.0f;
        } else {
            x += 1.0f;
            y -= 1.0f;
            d += 2.0f * x - 2.0f * y + 2.0f;
        }
        // Only every second step is drawn, which makes the circle dashed. For r = 10 the step to
        // (1, 10) is left out and the one from (1, 10) to (2, 10) is drawn.
        if (counter % 2 == 0)
            continue;
        // The one quadrant that was walked is mirrored into all four, so a drawn step gives four
        // line pieces around the centre.
        for (const auto& sign : kSigns) {
            Vertex a;
            Vertex b;
            WorldToMap(Vector3(centre.x + sign[0] * kCircleStep * oldX, centre.y + sign[1] * kCircleStep * oldY, 0.0f),
                       a);
            WorldToMap(Vector3(centre.x + sign[0] * kCircleStep * x, centre.y + sign[1] * kCircleStep * y, 0.0f), b);
            DrawLine(Vector3(a.x, a.y, a.z), Vector3(b.x, b.y, b.z), color);
        }
    }
}

void StrategicView::DrawSymbols()
{
    RenderStateCache& states = gRenderer.mRenderStateCache;
    states.SetTextureFilter(kFilterNearest);
    states.SetColorKeyEnable(kOn);
    // Symbols leave no depth behind, so overlapping ones cover each other in drawing order, with
    // platoons and strikes last. Depth writes are switched on again at the end, since the mesh
    // needs them.
    states.SetZWriteEnable(kDepthWritesOff);
    DrawStaticSymbols();
    // Blending starts after the static symbols, which are drawn at full alpha and need only the
    // colour key. Platoons and strikes depend on it for their fade.
    states.SetAlphaBlendEnable(kOn);
    states.SetSourceBlend(kBlendSourceAlpha);
    states.SetDestBlend(kBlendInverseSourceAlpha);
    DrawContainmentOverlays();
    DrawUnitSymbols();
    states.SetAlphaBlendEnable(kOff);
    states.SetZWriteEnable(kDepthWritesOn);
}

void StrategicView::DrawStaticSymbols()
{
    const ObjectManager* objects = WorldObjects();
    const Force* local = WorldLocalForce();
    Material* bridge = gRenderer.GetMaterial(mBridgeBitmap, true);
    for (const SymbolEntry& entry : mBridgeList) {
        // In battle only bridges the player has come to know.
        if (mMode == kModeBattle && (local == nullptr || !local->mWatchedObjects.Find(entry.mObjectId)))
            continue;
        DrawSprite(kSymbolSize, kSymbolSize, entry.mDisplayX, entry.mDisplayY, entry.mDisplayZ, bridge, 1.0f);
    }
    for (const SymbolEntry& entry : mAreaList) {
        // The object is looked up at drawing time to choose the picture; one that is no longer
        // found is drawn as a swamp.
        const GameObject* object = objects->FindObject(entry.mObjectId);
        const bool ford = object != nullptr && object->mGameName == "Ford";
        DrawSprite(kSymbolSize, kSymbolSize, entry.mDisplayX, entry.mDisplayY, entry.mDisplayZ,
                   gRenderer.GetMaterial(ford ? mFordBitmap : mSwampBitmap, true), 1.0f);
    }
    Material* minefield = gRenderer.GetMaterial(mMinefieldBitmap, true);
    for (const SymbolEntry& entry : mMinefieldList)
        DrawSprite(kSymbolSize, kSymbolSize, entry.mDisplayX, entry.mDisplayY, entry.mDisplayZ, minefield, 1.0f);
}

void StrategicView::DrawContainmentOverlays()
{
    if (gGameApp == nullptr)
        return;
    const Terrain* terrain = CurrentTerrain();
    QuadrantFile* file = terrain != nullptr ? terrain->GetQuadrantFile() : nullptr;
    if (file == nullptr)
        return;
    if (gGameApp->mConsoleValues.mAirAreaOverlay)
        DrawAreaOutlines(file->GetAirContainment(), kAirAreaColor);
    if (gGameApp->mConsoleValues.mLandAreaOverlay)
        DrawAreaOutlines(file->GetLandContainment(), kLandAreaColor);
}

void StrategicView::DrawAreaOutlines(ContainmentInfo& areas, uint32_t color)
{
    for (int32_t i = 0; i < areas.GetAreaCount(); ++i) {
        const Polygon& area = areas.GetArea(i);
        const int32_t count = area.mPoints.mCount;
        for (int32_t p = 0; p < count; ++p) {
            const Vector2& from = area.mPoints.mData[p];
            // The remainder closes the outline: with four points the last edge runs from point 3
            // to point 0. An area without points never enters the loop, so there is no division by
            // zero.
            const Vector2& to = area.mPoints.mData[(p + 1) % count];
            Vertex a;
            Vertex b;
            WorldToMap(Vector3(from.x, from.y, 0.0f), a);
            WorldToMap(Vector3(to.x, to.y, 0.0f), b);
            DrawLine(Vector3(a.x, a.y, a.z), Vector3(b.x, b.y, b.z), color);
        }
    }
}

void StrategicView::DrawUnitSymbols()
{
    ObjectManager* objects = WorldObjects();
    const int localSlot = WorldLocalForceSlot();
    const int localTeam = WorldRules() != nullptr ? WorldRules()->GetLocalForceTeam() : -1;
    Material* vehicle = gRenderer.GetMaterial(mVehicleBitmap, true);
    for (const SymbolEntry& entry : mUnitList) {
        GameObject* object = objects->FindObject(entry.mObjectId);
        // mUnitList is not emptied by a refresh, so an entry can outlast its object.
        if (object == nullptr)
            continue;
        const uint32_t tint = ObjectTeamColor(*object);
        if ((object->mFlags & kFlagUnit) != 0) {
            Unit& unit = static_cast<Unit&>(*object);
            if (mMode == kModeBattle && unit.CountLiveVehicles() == 0)
                continue;
            // Platoons of the local force show their own platoon picture, and a selected one also
            // gets the reticule and its orders on top. The reticule is drawn at full alpha,
            // whatever the fade of the symbol below it.
            if (unit.mForce == localSlot) {
                DrawTintedSprite(kSymbolSize, kSymbolSize, entry.mDisplayX, entry.mDisplayY, entry.mDisplayZ,
                                 gRenderer.GetMaterial(GetPlatoonBitmapName(unit.mPlatoonIndex), true), entry.mFade,
                                 tint);
                if (IsSelectedPlatoon(unit)) {
                    DrawSprite(kSymbolSize, kSymbolSize, entry.mDisplayX, entry.mDisplayY, entry.mDisplayZ,
                               gRenderer.GetMaterial(mReticuleBitmap, true), 1.0f);
                    DrawSelectedOrders(unit);
                }
            } else if (mMode == kModeBattle || (PlatoonPanelLinks::IsNetworked() && unit.GetTeam() == localTeam)) {
                // Other forces' platoons share one vehicle picture and are told apart by tint.
                // Outside battle they show only in a networked game and only for the local team;
                // without rules localTeam is -1.
                DrawTintedSprite(kSymbolSize, kSymbolSize, entry.mDisplayX, entry.mDisplayY, entry.mDisplayZ, vehicle,
                                 entry.mFade, tint);
            }
        } else if ((object->mFlags & kFlagCAS) != 0 && mMode == kModeBattle) {
            const CAS& strike = static_cast<const CAS&>(*object);
            // Strikes show only to the force that owns them and only while busy. The check is
            // needed because the entry stays in the list after the strike has ended. A display
            // position of exactly (0, 0) counts as not placed.
            if (strike.mBusy && (entry.mDisplayX != 0.0f || entry.mDisplayY != 0.0f) && strike.mForce == localSlot)
                DrawTintedSprite(kSymbolSize, kSymbolSize, entry.mDisplayX, entry.mDisplayY, entry.mDisplayZ, vehicle,
                                 entry.mFade, tint);
        }
    }
}

bool StrategicView::IsSelectedPlatoon(const Unit& unit) const
{
    if (WorldRules() == nullptr)
        return false;
    const Force* force = WorldRules()->GetForce(unit.mForce);
    // A computer-controlled force has no selection.
    return force != nullptr && !force->mComputer && force->mSelectedPlatoon == unit.mId;
}

void StrategicView::DrawSelectedOrders(Unit& unit)
{
    const PlatoonOrderController* controller = unit.mOrderController.get();
    if (controller == nullptr)
        return;
    Polygon route;
    if (controller->GetFrontOrderRoute(route)) {
        const int32_t count = route.mPoints.mCount;
        // A negative path index is treated as the start of the route. The line runs from the
        // platoon's present position through the points still ahead: index 2 of 5 draws platoon to
        // 2, 2 to 3 and 3 to 4. An index past the end draws nothing.
        int32_t index = std::max(controller->GetFrontOrderPathIndex(), 0);
        Vertex from;
        WorldToMap(unit.mPosition, from);
        for (; index < count; ++index) {
            const Vector2& point = route.mPoints.mData[index];
            Vertex to;
            WorldToMap(Vector3(point.x, point.y, 0.0f), to);
            DrawRouteLine(Vector3(from.x, from.y, from.z), Vector3(to.x, to.y, to.z));
            from = to;
        }
    }
    std::vector<Vector3> waypoints;
    const int type = controller->GetFrontOrderType();
    if ((type == kOrderMove || type == kOrderPatrol) && controller->GetFrontOrderWaypoints(waypoints)) {
        const int current = controller->GetFrontOrderWaypointIndex();
        Material* next = gRenderer.GetMaterial(mWaypointBitmap, true);
        Material* other = gRenderer.GetMaterial(mPatrolPointBitmap, true);
        // With four waypoints and current 1, a move draws 1 to 3 and marks 2, while a patrol draws
        // all four and marks 1. A move on its last waypoint marks none, as current + 1 is past the
        // end.
        const int first = type == kOrderMove ? std::max(current, 0) : 0;
        // A move marks the waypoint after the current one, a patrol the
        // current one.
        const int marked = type == kOrderMove ? current + 1 : current;
        for (int i = first; i < static_cast<int>(waypoints.size()); ++i)
            DrawSpriteAtWorld(waypoints[static_cast<size_t>(i)], i == marked ? next : other);
    }
    // The rally point does not depend on the front order, so it is drawn even when there is no
    // route and there are no waypoints.
    if (controller->IsRallyArmed())
        DrawSpriteAtWorld(controller->GetRallyPoint(), gRenderer.GetMaterial(mRallyPointBitmap, true));
}
