/*
 * Joins the quadrant file, reached through the atlas, with bridges, swamps, water, clouds and
 * debug lines into the ground the world stands on and draws. Load opens the atlas and hands the
 * path finder and mGround pointers into it, so those must be detached before the atlas changes or
 * goes away. Each frame SetView moves the quadrant cache and the culling image to the viewer, and
 * Draw then lays down clouds, ground, debug lines and water in that order. Height queries start
 * from the bare ground and let a bridge deck or a swamp floor raise it. ApplyEnvironment passes a
 * mission's environment record to the fog, clouds, water, sound settings and lighting.
 */
#include "terrain/Terrain.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

#include "common/renderer/Color.h"
#include "common/renderer/Material.h"
#include "common/renderer/MaterialLibrary.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/RendererFiles.h"
#include "common/renderer/Viewport.h"
#include "core/LogStream.h"
#include "core/PathName.h"
#include "core/Quat.h"
#include "terrain/TerrainIntersect.h"
#include "world/Bridge.h"
#include "world/Swamp.h"

namespace {

// Distance the debug pick ray is drawn along its direction.
constexpr float kPickRayLength = 999.0f;

// Copies the bytes because a record in the mapped file need not be aligned for a float, and
// reading it through a cast pointer would break the aliasing rules.
float FloatAt(const uint8_t* bytes)
{
    float value = 0.0f;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Debug lines float this far above the ground.
constexpr float kDebugLineLift = 2.0f;
constexpr uint32_t kDebugColors[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u,
                                     0xFF00FFFFu, 0xFFFF00FFu, 0xFFFFFFFFu};

// A line strip of lit vertices drawn straight on the device.
void DrawStrip(Vertex* vertices, size_t count)
{
    gRenderer.DrawPrimitive(D3DPT_LINESTRIP, D3DVT_LVERTEX, vertices, static_cast<unsigned>(count), 0);
}

Vertex LineVertex(const Vector3& p, uint32_t color)
{
    Vertex v;
    v.SetPosition(p.x, p.y, p.z);
    v.SetColor(Color(color));
    v.SetSpecular(Color(0xFFFFFFFFu));
    return v;
}

void DrawLine(const Vector3& from, const Vector3& to)
{
    Vertex line[2] = {LineVertex(from, 0xFFFFFFFFu), LineVertex(to, 0xFFFFFFFFu)};
    DrawStrip(line, 2);
}

} // namespace

Terrain::Terrain()
{
    mWater.mNoiseSeed = kWaterNoiseSeed;
}

Terrain::~Terrain()
{
    // The path finder only borrows the containment records that live inside the atlas's quadrant
    // file, so it lets go of them before the members are destroyed.
    mPathFinder.SetRecords(nullptr, nullptr);
}

// ---- loading ----------------------------------------------------------------------------

int Terrain::Load(const char* name, std::unique_ptr<uint8_t[]> groundTypes, size_t groundTypeBytes,
                  int32_t materialCount)
{
    gLogStream << "reading terrain from " << (name != nullptr ? name : "") << "\n";
    LogLine("creating materials");
    Color white;
    white.Set(255, 255, 255, 255);
    mWhiteMaterial = gRenderer.GetColorMaterial(white);
    LogLine("terrain textures from qve file");
    if (gRenderer.mMaterialLibrary != nullptr)
        gRenderer.mMaterialLibrary->ReadMaterialFile(PathName("terrain.cxp"));

    mPickOrigin = Vector3(0.0f, 0.0f, 0.0f);
    mPickDirection = Vector3(1.0f, 0.0f, 0.0f);
    mLastHit = Vector3(1.0f, 0.0f, 0.0f);
    mShowPickRay = false;

    LogLine("Creating culling image...");
    mScreenClipper.SetBox(0.0f, static_cast<float>(gRenderer.mCurrentWidth), 0.0f,
                          static_cast<float>(gRenderer.mCurrentHeight), 0.0f, 1.0f);

    LogLine("initializing map");
    // Everything that points into the old quadrant file is reset before Open can replace that
    // file. Doing it later would leave the path finder and the ground functions with dangling
    // pointers.
    mPathFinder.SetRecords(nullptr, nullptr);
    mGround = GroundSource();
    ClearCullingOrigin();
    // The atlas is kept across loads. The nothrow form turns a lack of memory into the failure
    // return below instead of an exception.
    if (mAtlas == nullptr)
        mAtlas.reset(new (std::nothrow) TerrainAtlas);
    if (mAtlas == nullptr || name == nullptr)
        return 1;
    // Without materials the ground type map is dropped, and the atlas opens with a null map of 0
    // bytes.
    if (materialCount == 0) {
        groundTypes.reset();
        groundTypeBytes = 0;
    }
    const int result = mAtlas->Open(name, std::move(groundTypes), groundTypeBytes);
    QuadrantFile* file = mAtlas->GetQuadrantFile();
    if (result != 0 || file == nullptr)
        return 1;

    // These functions hold raw pointers to the atlas and its file, so they are valid only while
    // both live. A copy of mGround kept elsewhere must not outlast this terrain or its next Load.
    const TerrainAtlas* atlas = mAtlas.get();
    mGround.height = [atlas](float x, float y) { return atlas->GetHeight(x, y); };
    mGround.normal = [file](float x, float y) {
        Vector3 n;
        file->GetNormal(Vector3(x, y, 0.0f), n);
        return n;
    };
    mGround.groundType = [atlas](float x, float y) {
        return static_cast<int32_t>(atlas->GetGroundType(Vector3(x, y, 0.0f)));
    };
    mGround.waterLevel = file->GetWaterLevel();
    mPathFinder.SetRecords(&file->GetAirContainment(), &file->GetLandContainment());
    // The map is square, so one size serves both axes.
    const float size = static_cast<float>(mAtlas->GetWorldSize());
    mPathFinder.SetMapSize(size, size);
    return 0;
}

// ---- ground queries ---------------------------------------------------------------------

float Terrain::GetTerrainHeight(const Vector3& point) const
{
    return mAtlas != nullptr && mAtlas->IsInitialized() ? mAtlas->GetHeight(point) : 0.0f;
}

void Terrain::GetTerrainNormal(const Vector3& point, Vector3& normal) const
{
    const QuadrantFile* file = GetQuadrantFile();
    if (file == nullptr || mAtlas == nullptr || !mAtlas->IsInitialized()) {
        normal = Vector3(0.0f, 0.0f, 1.0f);
        return;
    }
    file->GetNormal(point, normal);
}

// The deck is the plane through the bridge's position whose normal is the bridge's rotated up
// axis. With normal (-0.6, 0, 0.8) and a point 4 units east of the position, the height is (-4 x
// -0.6) / 0.8 = 3 above b.z. The normal is written even when no height can be given, and
// -HUGE_VALF then makes GetHeight choose the ground.
float Terrain::DeckHeight(const Bridge& bridge, const Vector3& point, Vector3& normal)
{
    normal = bridge.mOrientation.Rotate(Vector3(0.0f, 0.0f, 1.0f));
    const Vector3& b = bridge.mPosition;
    // A deck on its side has no height to give: the ground counts.
    if (std::fabs(normal.z) < 1.0e-6f)
        return -HUGE_VALF;
    return ((b.y - point.y) * normal.y + (b.x - point.x) * normal.x) / normal.z + b.z;
}

bool Terrain::InSwamp(const Vector3& point) const
{
    const Vector2 p(point.x, point.y);
    // The first swamp that contains the point settles the answer, so overlapping swamps make no
    // difference. The bounds are inclusive and leave the exact edge to Contains.
    for (const Swamp* swamp : mPathFinder.GetSwamps()) {
        if (swamp == nullptr)
            continue;
        // The bounds first, inline: most points lie outside every swamp.
        const Polygon& area = swamp->mArea;
        if (p.x < area.mMinX || p.x > area.mMaxX || p.y < area.mMinY || p.y > area.mMaxY)
            continue;
        if (area.Contains(p))
            return true;
    }
    return false;
}

float Terrain::GetHeight(const Vector3& point) const
{
    // Most points lie far from every bridge and swamp.
    const bool mayHaveFeature = mPathFinder.MayHaveFeatureAt(point.x, point.y);
    const float ground = GetTerrainHeight(point);
    if (!mayHaveFeature)
        return ground;
    // A bridge takes precedence, and a point on one is not tested for swamps. The higher of deck
    // and ground wins: with a deck at 55, ground at 40 gives 55 and ground at 60 gives 60.
    if (const Bridge* bridge = FindBridgeAt(point)) {
        Vector3 normal;
        const float deck = DeckHeight(*bridge, point, normal);
        return ground >= deck ? ground : deck;
    }
    if (InSwamp(point))
        return std::max(ground, GetWaterLevel() - kSwampDepth);
    return ground;
}

float Terrain::GetSurfaceHeight(const Vector3& point) const
{
    // The qualified name binds to this class's GetHeight and bypasses any override.
    return Terrain::GetHeight(point);
}

void Terrain::GetSurfaceNormal(const Vector3& point, Vector3& normal) const
{
    if (const Bridge* bridge = FindBridgeAt(point)) {
        // Called for the normal it writes; the height it returns is not needed.
        DeckHeight(*bridge, point, normal);
        return;
    }
    // The same condition under which GetHeight returns the swamp floor instead of the ground. The
    // two must agree, or a point resting on the flat floor would get the normal of the slope
    // beneath it.
    if (InSwamp(point) && GetTerrainHeight(point) < GetWaterLevel() - kSwampDepth) {
        normal = Vector3(0.0f, 0.0f, 1.0f);
        return;
    }
    GetTerrainNormal(point, normal);
}

Bridge* Terrain::FindBridgeAt(const Vector3& point) const
{
    return mPathFinder.FindBridgeAt(Vector2(point.x, point.y));
}

float Terrain::GetWaterLevel() const
{
    const QuadrantFile* file = GetQuadrantFile();
    // -1 stands for no water, and DrawWater takes any negative level that way.
    return file != nullptr && file->IsLoaded() ? file->GetWaterLevel() : -1.0f;
}

bool Terrain::IsPointInCullingImage(const Vector3& point) const
{
    return TerrainSurface::IsPointInCullingImage(point);
}

bool Terrain::GetWorldSize(float& width, float& height) const
{
    // On false the outputs are left untouched, so callers have to check the result before using
    // them.
    if (mAtlas == nullptr)
        return false;
    width = static_cast<float>(mAtlas->GetWorldSize());
    height = width;
    return true;
}

// ---- view and drawing -------------------------------------------------------------------

void Terrain::SetView(const Vector3& position, const Matrix4& view)
{
    const QuadrantFile* file = GetQuadrantFile();
    if (mAtlas != nullptr && mAtlas->IsInitialized() && file != nullptr) {
        uint8_t loaded[TerrainAtlas::kSlots] = {};
        // UpdateCache fills mSlotRecords, which the culling origin below is read from, so it has
        // to run first. The loaded flags are an output it needs room for and are not used here.
        mAtlas->UpdateCache(position, mSlotRecords, loaded);
        int32_t qx = 0;
        int32_t qy = 0;
        mAtlas->GetFocusQuadrant(qx, qy);
        // The image's south-west corner is the record origin of the
        // quadrant south-west of the focus; without it the image stays empty.
        const int32_t slot = mAtlas->GetCacheSlot(qx - 1, qy - 1);
        if (slot >= 0 && mSlotRecords[slot] != nullptr)
            SetCullingOrigin(FloatAt(mSlotRecords[slot]), FloatAt(mSlotRecords[slot] + 4));
        else
            ClearCullingOrigin();
    }
    TerrainSurface::SetView(position, view);
}

int32_t Terrain::Draw(const DrawSettings& settings)
{
    // Stored before anything is drawn because DrawClouds takes its fog switch from this copy
    // rather than from a parameter.
    mLastDrawSettings = settings;
    BeginDraw(settings);
    if (settings.cloudsOn && settings.hardware) {
        Matrix4 toWorld = mView;
        toWorld.InvertRigid();
        // The camera looks along its negative z axis, so this is a point at the far distance
        // straight ahead. Subtracting the transformed origin removes the matrix's own translation,
        // and adding mPosition places the result relative to the eye that DrawClouds measures
        // from. The clouds precede the cells because they write no depth, so the ground can cover
        // them.
        const Vector3 ahead = toWorld.TransformPoint(Vector3(0.0f, 0.0f, -mFar));
        DrawClouds(ahead - toWorld.TransformPoint(Vector3(0.0f, 0.0f, 0.0f)) + mPosition, mPosition);
    }
    DrawCells(settings);
    if (mShowPickRay) {
        gRenderer.SetMaterial(mWhiteMaterial);
        DrawLine(mPickOrigin, mPickOrigin + kPickRayLength * mPickDirection);
        DrawLine(mPickOrigin, mLastHit);
    }
    if (mShowOutlines) {
        gRenderer.SetMaterial(mWhiteMaterial);
        // Slots can be empty, either skipped over by a higher slot number or cleared by a short
        // outline, and a strip needs two vertices.
        for (std::vector<Vertex>& line : mDebugPolylines)
            if (line.size() >= 2)
                DrawStrip(line.data(), line.size());
    }
    if (mDrawWater)
        DrawWater();
    return mTriangleCount;
}

// ---- debug lines ------------------------------------------------------------------------

void Terrain::AddDebugPolyline(int32_t slot, int32_t count, const Vector2* points)
{
    if (slot < 0 || slot >= kMaxDebugPolylines)
        return;
    // Slots below the new one are created empty: slot 5 on an empty list makes six entries.
    if (mDebugPolylines.size() <= static_cast<size_t>(slot))
        mDebugPolylines.resize(static_cast<size_t>(slot) + 1);
    std::vector<Vertex>& line = mDebugPolylines[static_cast<size_t>(slot)];
    line.clear();
    if (count < 2 || points == nullptr)
        return;
    const uint32_t color = kDebugColors[mDebugColor];
    // Cycles through the seven colours, so index 6 is followed by 0.
    mDebugColor = (mDebugColor + 1) % static_cast<int32_t>(std::size(kDebugColors));
    line.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const Vector2& p = points[i];
        line.push_back(LineVertex(Vector3(p.x, p.y, GetTerrainHeight(p.x, p.y) + kDebugLineLift), color));
    }
    mShowOutlines = true;
}

void Terrain::AddAreaOutlines(const std::vector<std::vector<Vector2>>& outlines)
{
    for (const std::vector<Vector2>& outline : outlines) {
        const int32_t slot = NextDebugPolylineSlot();
        // A negative slot means none is free, and the remaining outlines are dropped.
        if (slot < 0)
            return;
        AddDebugPolyline(slot, static_cast<int32_t>(outline.size()), outline.data());
    }
}

void Terrain::ShowAreaOutlines()
{
    // Clearing first frees the slots, so repeated calls do not pile up outlines.
    ClearDebugPolylines();
    std::vector<std::vector<Vector2>> outlines;
    mPathFinder.CollectAreaOutlines(true, outlines);
    AddAreaOutlines(outlines);
}

void Terrain::ClearDebugPolylines()
{
    // The base class keeps its own polyline state, so both have to be cleared. The colour cycle is
    // not restarted.
    TerrainSurface::ClearDebugPolylines();
    mDebugPolylines.clear();
}

void Terrain::Update(float dt)
{
    mClouds.Update(dt);
    // Supplies a default fog colour when no environment has set one. While no material can be had,
    // the attempt is repeated on each update.
    if (mFogColorMaterial == nullptr)
        SetFogColor(192, 192, 255);
    UpdateWaterOption(dt);
}

// ---- water ------------------------------------------------------------------------------

void Terrain::LoadWaterMaterials(int32_t count, const char* const* names)
{
    mWater.mMaterials.fill(nullptr);
    mWater.mMaterialCount = 0;
    if (count > WaterSurface::kMaxMaterials) {
        gLogStream << "hey! i can only handle " << WaterSurface::kMaxMaterials << " water materials...\n";
        gLogStream.Flush();
        count = WaterSurface::kMaxMaterials;
    }
    for (int32_t i = 0; i < count && names != nullptr; ++i) {
        if (names[i] == nullptr || names[i][0] == '\0')
            continue;
        const String base(names[i]);
        // The material file, if one is found, is read before the material is requested by name, so
        // that its definition is there for the request.
        String found;
        if (gRenderer.mMaterialLibrary != nullptr && FindRendererFile(found, base + ".cxp"))
            gRenderer.mMaterialLibrary->ReadMaterialFile(PathName(found));
        Material* material = gRenderer.GetMaterial(base + ".bmp", true);
        mOwnedMaterials.push_back(material);
        mWater.mMaterials[static_cast<size_t>(mWater.mMaterialCount++)] = material;
    }
    // Has to follow the loop, since the surfaces are built from the finished table.
    CreateWaterSurfaces();
}

void Terrain::SetWaterTextureParameters(float step, float scrollU, float scrollV)
{
    mWater.SetWaterTextureParameters(step, scrollU, scrollV);
}

void Terrain::SetWaveParameters(const std::array<std::array<int32_t, 2>, 3>& waves)
{
    mWater.SetWaveParameters(waves);
}

void Terrain::CreateWaterSurfaces()
{
    mWater.CreateWaterSurfaces(CurrentDrawSettings().waterOn);
}

void Terrain::UpdateWaterOption(float dt)
{
    mWater.UpdateWaterOption(dt, CurrentDrawSettings().waterOn);
}

void Terrain::UpdateWater()
{
    mWater.UpdateWater();
}

void Terrain::DrawWater()
{
    const float level = GetWaterLevel();
    const QuadrantFile* file = GetQuadrantFile();
    if (level < 0.0f || file == nullptr || mAtlas == nullptr)
        return;
    // Runs once per draw, ahead of the slot loop, because the tiles share the same few surfaces.
    UpdateWater();
    RenderStateCache& states = gRenderer.mRenderStateCache;
    const int32_t cull = states.GetValue(RenderStateCache::kCullMode);
    states.SetCullMode(2);
    const int32_t perRow = file->GetQuadrantsPerRow();
    // Walks the atlas's cache slots instead of the whole map, so water appears just in the
    // quadrants cached around the focus.
    for (int32_t slot = 0; slot < TerrainAtlas::kSlots; ++slot) {
        int32_t qx = 0;
        int32_t qy = 0;
        mAtlas->GetSlotQuadrant(slot, qx, qy);
        // Near the map's edge a slot can lie outside it. The column must be tested on its own:
        // with 8 per row, quadrant (8, 0) would give index 8, which belongs to (0, 1).
        if (qx < 0 || qy < 0 || qx >= perRow || qy >= file->GetRows())
            continue;
        const DynamicArray<WaterTile>* tiles = file->GetWaterTiles(qy * perRow + qx);
        if (tiles == nullptr)
            continue;
        for (int32_t i = 0; i < tiles->mCount; ++i) {
            const WaterTile& tile = tiles->mData[i];
            if (!IsSquareInCullingImage(tile.x, tile.y))
                continue;
            // Tiles store no height, so they are all drawn at the file's single water level. A
            // kind without a surface is skipped.
            if (WaterSurface* surface = mWater.GetSurface(tile.kind))
                surface->DrawAt(Vector3(tile.x, tile.y, level));
        }
    }
    states.SetCullMode(cull);
}

// ---- sky and clouds ---------------------------------------------------------------------

bool Terrain::SetFogColor(uint8_t red, uint8_t green, uint8_t blue)
{
    Color color;
    color.Set(red, green, blue, 255);
    // Flat-colour materials are shared by colour and kept by the library.
    mFogColorMaterial = gRenderer.GetColorMaterial(color);
    mFogColor = {red, green, blue};
    Viewport* viewport = gRenderer.mCurrentViewport;
    return viewport != nullptr && mFogColorMaterial != nullptr && viewport->SetBackgroundMaterial(mFogColorMaterial);
}

void Terrain::GetFogColor(uint8_t& red, uint8_t& green, uint8_t& blue) const
{
    red = mFogColor[0];
    green = mFogColor[1];
    blue = mFogColor[2];
}

void Terrain::SetCloudTexture(const char* textureName, const char* materialFileName)
{
    // Read first, so that the lookup by texture name below can find what the file defines.
    if (materialFileName != nullptr && materialFileName[0] != '\0' && gRenderer.mMaterialLibrary != nullptr)
        gRenderer.mMaterialLibrary->ReadMaterialFile(PathName(materialFileName));
    mCloudMaterial = textureName != nullptr ? gRenderer.GetMaterial(textureName, true) : nullptr;
    mOwnedMaterials.push_back(mCloudMaterial);
}

void Terrain::DrawClouds(const Vector3& farPoint, const Vector3& eye)
{
    const Viewport* viewport = gRenderer.mCurrentViewport;
    // A negative cloud height means that there are no clouds.
    if (mClouds.mHeight < 0.0f || viewport == nullptr)
        return;
    Vector3 direction = farPoint - eye;
    // A zero direction cannot be normalized, so coinciding points draw nothing.
    if (direction.Length() <= 0.0f)
        return;
    direction.Normalize();
    CloudView view;
    view.eye = eye;
    view.direction = direction;
    view.left = static_cast<float>(viewport->mData.dwX);
    view.width = static_cast<float>(viewport->mData.dwWidth);
    view.height = static_cast<float>(viewport->mData.dwHeight);
    view.halfFov = mHalfFov;
    view.aspect = mAspect;
    view.viewProjection = mViewProjection;
    // Captures the viewport pointer by value. The function lives no longer than the local view, so
    // it does not outlast this call.
    view.screenToWorld = [viewport](float x, float y) {
        const float point[2] = {x, y};
        return gRenderer.ScreenToWorldDirection(*viewport, point);
    };
    view.fogRed = mFogColor[0];
    view.fogGreen = mFogColor[1];
    view.fogBlue = mFogColor[2];
    view.fogOn = mLastDrawSettings.fogOn;
    view.fogNear = mFogNear;
    view.fogFar = mFogFar;
    if (!mClouds.BuildStrip(view, mCloudStrip))
        return;

    RenderStateCache& states = gRenderer.mRenderStateCache;
    const int32_t depth = states.GetValue(RenderStateCache::kZEnable);
    const int32_t depthWrite = states.GetValue(RenderStateCache::kZWriteEnable);
    // The strip is already in screen coordinates and serves as a backdrop, so it neither tests nor
    // writes depth. Both states are saved above and put back at the end, because the ground drawn
    // next depends on them.
    states.SetZEnable(0);
    states.SetZWriteEnable(0);
    gRenderer.SetMaterial(mCloudMaterial);
    const int count = static_cast<int>(mCloudStrip.size());
    // A strip of n vertices holds n - 2 triangles, so 6 vertices count as 4.
    gRenderer.mTrianglesDrawn += count - 2;
    gRenderer.mVerticesDrawn += count;
    if (gRenderer.mBeforeScreenDraw != nullptr)
        gRenderer.mBeforeScreenDraw(mCloudStrip.data(), count);
    gRenderer.DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DVT_TLVERTEX, mCloudStrip.data(), static_cast<unsigned>(count), 0);
    if (gRenderer.mAfterScreenDraw != nullptr)
        gRenderer.mAfterScreenDraw(mCloudStrip.data(), count);
    states.SetZEnable(depth);
    states.SetZWriteEnable(depthWrite);
}

// ---- rays -------------------------------------------------------------------------------

bool Terrain::IntersectSegment(const Vector3& start, const Vector3& end, Vector3& hit)
{
    const QuadrantFile* file = GetQuadrantFile();
    if (file == nullptr || !file->IsLoaded())
        return false;
    // A segment this short has no usable direction. The early returns leave hit and mLastHit as
    // they were.
    if ((end - start).Length() < 0.001f)
        return false;
    const bool found = IntersectGroundSegment(QuadrantFileGround(*file), file->GetWaterLevel(), start, end, hit);
    mLastHit = hit;
    return found;
}

bool Terrain::IntersectRayFromEye(const Vector3& direction, Vector3& hit)
{
    // The reach equals mFar only for a direction of unit length; a longer one extends it in
    // proportion.
    return IntersectSegment(mPosition, mPosition + mFar * direction, hit);
}

void Terrain::SetPickRay(const Vector3& direction)
{
    // The origin is copied, so the debug ray stays where it was set while the eye moves on.
    mPickOrigin = mPosition;
    mPickDirection = direction;
}

// ---- environment ------------------------------------------------------------------------

void Terrain::SetEnvironmentValues(const EnvironInfo& record)
{
    mSeason = record.Int(EnvironInfo::kSeason);
    EnvironmentSoundSettings& sounds = mEnvironmentSounds;
    sounds.ambientName = String(record.Name(EnvironInfo::kAmbientSound).c_str());
    // Each sound's volume is stored directly behind its name, hence the offset by kNameBytes.
    sounds.ambientVolume = record.Float(EnvironInfo::kAmbientSound + EnvironInfo::kNameBytes);
    sounds.soundName[0] = String(record.Name(EnvironInfo::kSound1).c_str());
    sounds.soundVolume[0] = record.Float(EnvironInfo::kSound1 + EnvironInfo::kNameBytes);
    sounds.soundName[1] = String(record.Name(EnvironInfo::kSound2).c_str());
    sounds.soundVolume[1] = record.Float(EnvironInfo::kSound2 + EnvironInfo::kNameBytes);
    sounds.interval = record.Float(EnvironInfo::kInterval);
    sounds.spread = record.Float(EnvironInfo::kSpread);
}

void Terrain::ApplyEnvironment(const EnvironInfo& record)
{
    const auto fogByte = [&record](size_t k) {
        // Each colour channel occupies four bytes in the record, of which the low byte counts: a
        // stored 0x1C0 gives 0xC0.
        return static_cast<uint8_t>(record.UInt(EnvironInfo::kFogColor + 4 * k) & 0xFFu);
    };
    SetFogColor(fogByte(0), fogByte(1), fogByte(2));

    // The texture lower-cased with ".bmp" unless it has it; the materials
    // file from the name as stored.
    const std::string cloud = record.Name(EnvironInfo::kCloudTexture);
    // An empty name leaves the current cloud material in place. Lower-casing comes before the
    // suffix test so that ".BMP" is recognised: "Sky1" asks for "sky1.bmp" and "Sky1.cxp", and
    // "Sky.BMP" for "sky.bmp" and "Sky.BMP.cxp".
    if (!cloud.empty()) {
        String texture(cloud.c_str());
        texture.ToLower();
        if (!texture.EndsWith(".bmp"))
            texture += ".bmp";
        SetCloudTexture(texture, (cloud + ".cxp").c_str());
    }

    const float scale = record.Float(EnvironInfo::kCloudScale);
    mClouds.mOffsetU = record.Float(EnvironInfo::kCloudOffset);
    mClouds.mOffsetV = record.Float(EnvironInfo::kCloudOffset + 4);
    // The drift is multiplied by the texture scale, while the offsets are taken as stored: a drift
    // of 0.5 at scale 4 becomes a velocity of 2.
    mClouds.mVelocityU = record.Float(EnvironInfo::kCloudDrift) * scale;
    mClouds.mVelocityV = record.Float(EnvironInfo::kCloudDrift + 4) * scale;
    mCloudUnused = record.Float(EnvironInfo::kCloudUnused);
    mClouds.mScale = scale;
    mClouds.mHeight = record.Float(EnvironInfo::kCloudHeight);

    SetWaterTextureParameters(record.Float(EnvironInfo::kWaterStep), record.Float(EnvironInfo::kWaterStep + 4),
                              record.Float(EnvironInfo::kWaterStep + 8));
    std::array<std::array<int32_t, 2>, 3> waves{};
    // The record holds three first values followed by three second values, which are paired up
    // here. Wave 1 takes the integers at kWaves + 4 and kWaves + 16.
    for (size_t k = 0; k < 3; ++k)
        waves[k] = {record.Int(EnvironInfo::kWaves + 4 * k), record.Int(EnvironInfo::kWaves + 12 + 4 * k)};
    SetWaveParameters(waves);

    // The strings own the text that names points to, so they have to stay alive until
    // LoadWaterMaterials returns.
    std::string water[3];
    const char* names[3];
    for (size_t k = 0; k < 3; ++k) {
        water[k] = record.Name(EnvironInfo::kWaterTextures + EnvironInfo::kNameBytes * k);
        names[k] = water[k].c_str();
    }
    LoadWaterMaterials(3, names);

    mFogNear = record.Float(EnvironInfo::kFogNear);
    mFogFar = record.Float(EnvironInfo::kFogFar);
    SetSunAzimuth(record.SunAngle());

    SetEnvironmentValues(record);
    SetFogColor(fogByte(0), fogByte(1), fogByte(2));
    // The light colours are stored as integers and are converted to float without scaling.
    const auto colour = [&record](size_t offset, size_t k) {
        return static_cast<float>(record.Int(offset + 4 * k));
    };
    SetDirectional(colour(EnvironInfo::kDirectional, 0), colour(EnvironInfo::kDirectional, 1),
                   colour(EnvironInfo::kDirectional, 2));
    SetAmbient(colour(EnvironInfo::kAmbient, 0), colour(EnvironInfo::kAmbient, 1), colour(EnvironInfo::kAmbient, 2));
    // Comes last because the sun's azimuth and both light colours must be set before the lighting
    // is computed from them.
    ComputeLighting();
}
