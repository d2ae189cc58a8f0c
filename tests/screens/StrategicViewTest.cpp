/*
 * Builds small worlds from generated maps and checks the strategic map against them: its mesh,
 * coordinate conversions, symbol lists and drawing. MapWorld writes a map file to a temporary
 * folder, loads it and holds the view under test, while RecordingRenderer puts a recording device
 * into the global renderer so that a Render call leaves primitives that can be counted by type and
 * material. Objects registered in the world reach the symbol lists through Update, and Render
 * turns mesh and lists into draw calls, so tests of symbols register first, then update, then
 * render. The global renderer is shared state, so the recorder restores it when its scope ends.
 */
#include "screens/StrategicView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/Display.h"
#include "common/renderer/Material.h"
#include "common/renderer/MaterialLibrary.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Viewport.h"
#include "core/MathConstants.h"
#include "fixtures/LogCapture.h"
#include "fixtures/QuadrantWriter.h"
#include "fixtures/StubDevice.h"
#include "fixtures/TempFolder.h"
#include "game/GameMessages.h"
#include "game/GameTestWorld.h"
#include "game/MessageArg.h"
#include "orders/MoveOrder.h"
#include "orders/PlatoonOrderController.h"
#include "platform/ddraw/D3D.h"
#include "screens/CompassDial.h"
#include "terrain/Terrain.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "world/Bridge.h"
#include "world/MultiplayerPlacementRadius.h"
#include "world/ObjectClassRegistry.h"
#include "world/Swamp.h"

namespace {

// Ground rising to the east and, more gently, to the north.
uint8_t Slope(int32_t column, int32_t row)
{
    // Unequal slopes along the two axes make a swapped axis show up as a wrong height: column 40,
    // row 16 gives 10 + 2 = 12, the reverse gives 4 + 5 = 9.
    const int32_t value = column / 4 + row / 8;
    // The cut at 255 comes before the narrowing cast, which would otherwise wrap: column 1000, row
    // 80 gives 250 + 10 = 260, stored as 255 and not as 4.
    return static_cast<uint8_t>(value > 255 ? 255 : value);
}

// A device that records the primitives drawn and the material current at
// each draw.
class DrawRecorder final : public StubDevice
{
public:
    // One recorded call. It holds copies of the vertices and the material name, so it stays
    // readable after the caller reuses its buffer or the material is gone.
    struct Draw
    {
        int type;
        std::vector<Vertex> vertices;
        std::string material;
    };
    std::vector<Draw> draws;

    int Count(int type) const
    {
        int n = 0;
        for (const Draw& draw : draws)
            n += draw.type == type ? 1 : 0;
        return n;
    }
    // Looks at triangle strips only, the form sprites, labels and background tiles are drawn in,
    // so a mesh triangle list with the same material is not counted. The pointers lead into draws
    // and hold only until the next draw is recorded, since growing the vector may move its
    // elements.
    std::vector<const Draw*> WithMaterial(const std::string& name) const
    {
        std::vector<const Draw*> found;
        for (const Draw& draw : draws)
            if (draw.type == D3DPT_TRIANGLESTRIP && draw.material == name)
                found.push_back(&draw);
        return found;
    }

    // Takes every call as an array of Vertex, whatever vertex type is passed. The count is a
    // number of vertices, not of primitives, so it is used directly as the length to copy.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE, LPVOID vertices, DWORD count, DWORD) override
    {
        Draw draw{static_cast<int>(type), {}, {}};
        const auto* first = static_cast<const Vertex*>(vertices);
        draw.vertices.assign(first, first + count);
        // The device call carries no material, so it is read from the global renderer at the
        // moment of the draw. No current material, or one without a name, is recorded as an empty
        // string.
        const Material* current = gRenderer.mCurrentMaterial;
        const char* name = current != nullptr ? static_cast<const char*>(current->mName) : nullptr;
        draw.material = name != nullptr ? name : "";
        draws.push_back(std::move(draw));
        return D3D_OK;
    }
};

// The renderer draws into the recorder and names its materials from a
// library of its own while it lives.
class RecordingRenderer
{
public:
    // The initialisers save the global settings before the body overwrites them. Scopes may
    // therefore follow one another, as in tests that render once per step, and each starts from
    // the same state.
    RecordingRenderer()
        : mSavedDevice(gRenderer.mDevice), mSavedLibrary(gRenderer.mMaterialLibrary),
          mSavedSoftware(gRenderer.mSoftwareRasterizer)
    {
        gRenderer.mDevice = &mDevice;
        gRenderer.mMaterialLibrary = &mLibrary;
        gRenderer.mSoftwareRasterizer = false;
    }
    ~RecordingRenderer()
    {
        // The destructor body runs before the members are destroyed, so the renderer stops
        // pointing at mDevice and mLibrary while both still exist.
        gRenderer.mDevice = mSavedDevice;
        gRenderer.mMaterialLibrary = mSavedLibrary;
        gRenderer.mSoftwareRasterizer = mSavedSoftware;
        // The current material may belong to mLibrary, which is about to go, so the pointer is
        // cleared and not left dangling for the next test.
        gRenderer.mCurrentMaterial = nullptr;
    }
    DrawRecorder mDevice;
    MaterialLibrary mLibrary;

private:
    IDirect3DDevice2* mSavedDevice;
    MaterialLibrary* mSavedLibrary;
    bool mSavedSoftware;
};

// The least concrete Actor that can be registered and joined to a platoon: it carries the actor
// and tracked flags and reports category 0 and no target.
class TestVehicle : public Actor
{
public:
    TestVehicle() { mFlags |= kFlagActor | kFlagTracked; }
    GameObject* Clone() const override { return new TestVehicle(*this); }
    int32_t GetCategory() const override { return 0; }
    uint32_t GetTargetId() const override { return kNoObjectId; }
};

// A battle world with a loaded map of n x n quadrants and a 640 x 480
// display; the view is built in the given mode.
class MapWorld
{
public:
    // The order matters: the display gives the map its size, the terrain gives the mesh its
    // heights, and the mode picks the map's proportions, so all three are in place before
    // BuildMesh. Passing false for build leaves that call to the test, which can then change the
    // display, viewport or terrain first.
    explicit MapWorld(int quadrants, int mode = StrategicView::kModeBattle, bool build = true)
    {
        world.mApp.mDisplay = new Display(640, 480, 640, 480, false, false);
        fixtures::QuadrantWriter writer(quadrants, quadrants);
        writer.SetWorldHeights(Slope);
        // One default tile record per quadrant, so 8 quadrants a side need 64.
        writer.tiles.assign(static_cast<size_t>(quadrants * quadrants), {});
        writer.Write(folder.Path() / "map.tgf");
        auto* terrain = new Terrain;
        // Load returns 0 on success. The check is a non-fatal one because GoogleTest's fatal
        // assertions cannot be used in a constructor.
        EXPECT_EQ(terrain->Load(folder.Win("map.tgf").c_str(), nullptr, 0, 0), 0);
        world.mApp.mTerrain = terrain;
        world.MakeForces({4, 1, 2});
        world.Rules().mLocalForce = 1;
        view.SetMode(mode);
        if (build)
            view.BuildMesh();
    }

    ~MapWorld()
    {
        // Runs before the members are destroyed, so the world never holds a pointer to a deleted
        // terrain. A test that has already deleted the terrain must also have cleared the pointer;
        // deleting null then does nothing.
        delete world.mApp.mTerrain;
        world.mApp.mTerrain = nullptr;
    }

    Terrain& Ground() { return *world.mApp.mTerrain; }

    // A registered platoon of the force that waits for one vehicle.
    Unit& AddPlatoon(uint32_t id, int force, const Vector3& position, int number = 0)
    {
        auto* unit = new Unit;
        unit->mId = id;
        unit->mForce = force;
        unit->mPosition = position;
        unit->mActive = true;
        unit->mPlatoonIndex = number;
        // The waiting vehicle name is what lets the inset show a platoon that has no live
        // vehicles. UnseenPlatoonsNeverAppear clears the list and expects the symbol to be
        // missing.
        unit->mVehicleNames.push_back(String("Tank"));
        world.Objects().RegisterObject(unit);
        return *unit;
    }

    // A platoon of the force with one live vehicle beside it.
    Unit& AddArmedPlatoon(uint32_t id, int force, const Vector3& position)
    {
        Unit& unit = AddPlatoon(id, force, position);
        auto* vehicle = new TestVehicle;
        // The vehicle takes the id after the platoon's, so callers must leave that id free, as
        // 1000 and 1010 do.
        vehicle->mId = id + 1;
        vehicle->mForce = force;
        vehicle->mPosition = position;
        // AddVehicle below is given only an id, so the vehicle is registered under that id before
        // it joins the platoon.
        world.Objects().RegisterObject(vehicle);
        EXPECT_TRUE(unit.AddVehicle(vehicle->mId));
        return unit;
    }

    Vector3 VertexWorld(int index) const
    {
        Vector3 out;
        view.MapToWorld(view.GetVertices()[index], out);
        return out;
    }

    // Members are destroyed in reverse order, so the view goes first, while the world it reads
    // from still exists.
    gametest::World world;
    TempFolder folder;
    StrategicView view;
};

const StrategicView::SymbolEntry& EntryOf(const StrategicView& view, uint32_t id)
{
    for (const StrategicView::SymbolEntry& entry : view.GetUnitList())
        if (entry.mObjectId == id)
            return entry;
    // A missing symbol is recorded as a failure, yet a static blank entry is returned, so the
    // caller's reference stays valid and the test can run on to its other checks.
    ADD_FAILURE() << "no symbol of " << id;
    static const StrategicView::SymbolEntry kNone;
    return kNone;
}

// Undoes the scaling of heights in the mesh. With a height scale of 3.5, ground of 100 on a
// 416-wide map of 6144 world units stands at 100 x 416 x 3.5 / 6144, about 23.7, and this turns
// 23.7 back into 100.
float MeshToWorld(const StrategicView& view, float z)
{
    return z * view.GetWorldWidth() / (view.GetMapWidth() * StrategicView::kHeightScale);
}

} // namespace

TEST(StrategicViewTest, MeshSizeAndGridIntervalFollowTheMapWidth)
{
    struct Case
    {
        const char* name;
        int quadrants;
        int interval;
        bool warned;
    };
    // The interval is 24 mesh columns divided by the playable quadrants, which are two fewer than
    // the map has: 8 gives 24 / 6 = 4, 6 gives 24 / 4 = 6, 5 gives 24 / 3 = 8 and 4 gives 24 / 2 =
    // 12. With 7 the division 24 / 5 leaves a remainder, so the default of 4 is used and a warning
    // logged.
    const Case cases[] = {
        {"8192 units", 8, 4, false},
        {"6144 units", 6, 6, false},
        // One band per playable quadrant, as the two sizes above have.
        {"5120 units (the bundled map)", 5, 8, false},
        {"4096 units", 4, 12, false},
        // Five playable quadrants cannot share the 24 columns.
        {"7168 units", 7, 4, true},
    };
    for (const Case& c : cases) {
        // Must be in place before the MapWorld, whose constructor builds the mesh and so writes
        // the warning.
        CapturedLog log;
        MapWorld map(c.quadrants);
        const StrategicView& view = map.view;
        // The mesh is 25 x 25 vertices whatever the map size, which makes 24 x 24 cells of two
        // triangles each, 1152 in all.
        EXPECT_EQ(view.GetVertexCount(), 625) << c.name;
        EXPECT_EQ(view.GetTriangleCount(), 1152) << c.name;
        EXPECT_EQ(view.GetGridInterval(), c.interval) << c.name;
        // A border quadrant on each side is left out of the width: 8 x 1024 - 2048 = 6144.
        EXPECT_EQ(view.GetWorldWidth(), static_cast<float>(c.quadrants * 1024 - 2048)) << c.name;
        EXPECT_FLOAT_EQ(view.GetMapWidth(), 0.65f * 640.0f) << c.name;
        EXPECT_EQ(log.Contains("WARNING: Unexpected map size, using default grid interval."), c.warned) << c.name;
    }
}

TEST(StrategicViewTest, MapSizeByMode)
{
    struct Case
    {
        int mode;
        float size;
        float tilt;
    };
    // The battle size is 0.65 of the 640-pixel display, 416. Full display is the one case here
    // that starts flat, without the reset tilt.
    const Case cases[] = {
        {StrategicView::kModeBattle, 416.0f, StrategicView::kResetTilt},
        {StrategicView::kModePlacementInset, 287.7f, StrategicView::kResetTilt},
        {StrategicView::kModeFullDisplay, 256.0f, 0.0f},
        {StrategicView::kModePlacementZones, 287.7f, StrategicView::kResetTilt},
    };
    for (const Case& c : cases) {
        MapWorld map(8, c.mode);
        EXPECT_FLOAT_EQ(map.view.GetMapWidth(), c.size) << "mode " << c.mode;
        EXPECT_FLOAT_EQ(map.view.GetMapHeight(), c.size) << "mode " << c.mode;
        EXPECT_FLOAT_EQ(map.view.GetTilt(), c.tilt) << "mode " << c.mode;
        EXPECT_FLOAT_EQ(map.view.GetHeading(), StrategicView::kResetHeading) << "mode " << c.mode;
    }
}

TEST(StrategicViewTest, TrianglesSplitEachCellInTwo)
{
    MapWorld map(8);
    const StrategicView::Triangle* triangles = map.view.GetTriangles();
    struct Case
    {
        int index;
        int a, b, c;
    };
    // The triangles come in two runs of 576, so entries i and i + 576 share a cell. Cell 0 has
    // corners 0, 1, 25 and 26: entry 0 takes 0, 1, 25 and entry 576 takes 1, 26, 25. The last cell
    // is covered by entries 575 and 1151.
    const Case cases[] = {
        {0, 0, 1, 25},
        {576, 1, 26, 25},
        {575, 23 * 25 + 23, 23 * 25 + 24, 24 * 25 + 23},
        {1151, 23 * 25 + 24, 24 * 25 + 24, 24 * 25 + 23},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(triangles[c.index].mIndex[0], c.a) << c.index;
        EXPECT_EQ(triangles[c.index].mIndex[1], c.b) << c.index;
        EXPECT_EQ(triangles[c.index].mIndex[2], c.c) << c.index;
    }
}

TEST(StrategicViewTest, VerticesSampleTheGroundAgainstTheWorldXAxis)
{
    MapWorld map(8);
    const StrategicView& view = map.view;
    const float mapWidth = view.GetMapWidth();
    // The four corners and one inner vertex. Index 12 * 25 + 7 is row 12, column 7: its mesh x is
    // -5 x 416 / 24, about -86.7, its world x is 17 / 24 x 6144 + 1024 = 5376 and its world y is
    // 4096.
    for (int index : {0, 24, 12 * 25 + 7, 600, 624}) {
        const int r = index / 25;
        const int c = index % 25;
        const Vertex& vertex = view.GetVertices()[index];
        EXPECT_FLOAT_EQ(vertex.x, static_cast<float>(c - 12) * mapWidth / 24.0f) << index;
        EXPECT_FLOAT_EQ(vertex.y, static_cast<float>(r - 12) * mapWidth / 24.0f) << index;
        const Vector3 world = map.VertexWorld(index);
        // Columns count from the east edge: column 0 lies at 7168 and column 24 at 1024. Rows run
        // with the world's y axis, so only x is mirrored.
        EXPECT_NEAR(world.x, static_cast<float>(24 - c) / 24.0f * 6144.0f + 1024.0f, 0.01f) << index;
        EXPECT_NEAR(world.y, static_cast<float>(r) / 24.0f * 6144.0f + 1024.0f, 0.01f) << index;
        const float ground = map.Ground().GetHeight(Vector3(world.x, world.y, 0.0f));
        EXPECT_NEAR(MeshToWorld(view, vertex.z), ground, 0.01f) << index;
        // The texture coordinate is mirrored like the column, so the picture's u grows eastward
        // together with world x.
        EXPECT_FLOAT_EQ(vertex.u, 1.0f - static_cast<float>(c) / 24.0f) << index;
    }
    // The ground rises to the east, so the mesh falls along its x axis.
    EXPECT_GT(view.GetVertices()[0].z, view.GetVertices()[24].z);
}

TEST(StrategicViewTest, WorldPointsRoundTripThroughTheMap)
{
    MapWorld map(8);
    // The first and last points are opposite corners of the playable square, 1024 to 7168, where a
    // conversion that goes wrong at the edges would show.
    const Vector3 points[] = {{1024.0f, 1024.0f, 0.0f}, {4000.0f, 2500.0f, 0.0f}, {7000.0f, 6900.0f, 0.0f},
                              {7168.0f, 7168.0f, 0.0f}};
    for (const Vector3& point : points) {
        Vertex mapPoint;
        map.view.WorldToMap(point, mapPoint);
        Vector3 back;
        map.view.MapToWorld(mapPoint, back);
        EXPECT_NEAR(back.x, point.x, 0.5f) << point.x << "," << point.y;
        EXPECT_NEAR(back.y, point.y, 0.5f) << point.x << "," << point.y;
        // Symbols stand 5 above the scaled ground.
        const float ground = map.view.GetHeightOnMap(mapPoint.x, mapPoint.y);
        // GetHeightOnMap answers in world units while a map point's z is in mesh units, so the
        // height is scaled before the two are compared.
        EXPECT_NEAR(mapPoint.z, ground * map.view.GetMapWidth() * 3.5f / 6144.0f + 5.0f, 0.01f);
    }
}

TEST(StrategicViewTest, PointsOffTheMapAreClampedToItsEdges)
{
    MapWorld map(8);
    const float half = map.view.GetMapWidth() * 0.5f;
    Vertex mapPoint;
    // Both points lie outside the playable square. As x is mirrored, the south-west point lands at
    // +208, -208 and the north-east one at -208, +208 on a 416-wide map.
    map.view.WorldToMap(Vector3(0.0f, 0.0f, 0.0f), mapPoint);
    EXPECT_FLOAT_EQ(mapPoint.x, half);
    EXPECT_FLOAT_EQ(mapPoint.y, -half);
    map.view.WorldToMap(Vector3(9000.0f, 9000.0f, 0.0f), mapPoint);
    EXPECT_FLOAT_EQ(mapPoint.x, -half);
    EXPECT_FLOAT_EQ(mapPoint.y, half);
}

TEST(StrategicViewTest, HeightOnMapFollowsTheMeshUpToTheFarEdges)
{
    MapWorld map(8);
    const StrategicView& view = map.view;
    CapturedLog log;
    // Vertices 24, 600 and 624 lie on the last column or row, where no further cell begins. They
    // must still give a height and log no bad location, which the check after the loop confirms.
    for (int index : {0, 26, 13 * 25 + 5, 24, 600, 624}) {
        const Vertex& vertex = view.GetVertices()[index];
        EXPECT_NEAR(view.GetHeightOnMap(vertex.x, vertex.y), MeshToWorld(view, vertex.z), 0.01f) << index;
    }
    EXPECT_FALSE(log.Contains("Bad location")) << log.Joined();

    // Between two vertices of a row the height lies between theirs.
    const Vertex& a = view.GetVertices()[5 * 25 + 3];
    const Vertex& b = view.GetVertices()[5 * 25 + 4];
    // The two vertices share a cell edge, along which the surface is straight, so halfway between
    // them the height is the plain average of both.
    const float middle = view.GetHeightOnMap((a.x + b.x) * 0.5f, a.y);
    EXPECT_NEAR(middle, (MeshToWorld(view, a.z) + MeshToWorld(view, b.z)) * 0.5f, 0.01f);

    // More than a cell before the near edge.
    const float cell = view.GetMapWidth() / 24.0f;
    // A cell is 416 / 24, about 17.3, so the point lies at -208 - 26 = -234. Such a position gives
    // height 0 and an error in the log.
    const float below = -view.GetMapWidth() * 0.5f - 1.5f * cell;
    EXPECT_EQ(view.GetHeightOnMap(0.0f, below), 0.0f);
    EXPECT_TRUE(log.Contains("[ERROR] Bad location for GetHeightOnMap(")) << log.Joined();
}

TEST(StrategicViewTest, TiltStaysInRangeAndHeadingRunsFree)
{
    struct Case
    {
        const char* name;
        int mode;
        float tiltRate;
        float tilt;
    };
    // A rate of 10 for one second overshoots the range either way, so the tilt has to stop at its
    // limit; the slow case stays inside and moves by exactly rate x time. In full display the tilt
    // remains 0 whatever the rate.
    const Case cases[] = {
        {"up", StrategicView::kModeBattle, 10.0f, StrategicView::kMaxTilt},
        {"down", StrategicView::kModeBattle, -10.0f, 0.0f},
        {"slow", StrategicView::kModePlacementInset, 0.1f, StrategicView::kResetTilt + 0.1f},
        {"full display", StrategicView::kModeFullDisplay, 10.0f, 0.0f},
    };
    for (const Case& c : cases) {
        MapWorld map(8, c.mode);
        map.view.SetTiltRate(c.tiltRate);
        map.view.SetSpinRate(1.0f);
        map.view.Update(1.0f, false);
        EXPECT_NEAR(map.view.GetTilt(), c.tilt, 1e-5f) << c.name;
        map.view.Update(10.0f, false);
        EXPECT_GE(map.view.GetTilt(), 0.0f) << c.name;
        EXPECT_LE(map.view.GetTilt(), StrategicView::kMaxTilt) << c.name;
        // Spin is subtracted from the heading and the result is not wrapped to one turn: one
        // second and then ten more at rate 1 take it from pi to pi - 11, about -7.86.
        EXPECT_NEAR(map.view.GetHeading(), kPi - 11.0f, 1e-4f) << c.name;
        map.view.StopTilt();
        map.view.StopSpin();
        const float heading = map.view.GetHeading();
        map.view.Update(5.0f, false);
        // Exact equality is meant: once stopped, five more seconds must not change the heading at
        // all.
        EXPECT_EQ(map.view.GetHeading(), heading) << c.name;
    }
}

TEST(StrategicViewTest, ProjectionByMode)
{
    struct Case
    {
        const char* name;
        int mode;
        bool perspective;
        float z;
        float sx, sy;
    };
    // Depth 0 gives e = 0.5 (scale 1), depth 100 gives e = 0.6.
    const Case cases[] = {
        {"battle", StrategicView::kModeBattle, true, 0.0f, 330.0f, 260.0f},
        {"battle deeper", StrategicView::kModeBattle, true, 100.0f, 331.0f, 262.0f},
        {"battle flat", StrategicView::kModeBattle, false, 100.0f, 330.0f, 260.0f},
        {"inset", StrategicView::kModePlacementInset, true, 100.0f, 640.0f * 0.38f + 11.0f - 20.0f,
         480.0f * 0.35f + 22.0f + 10.0f},
        {"zones", StrategicView::kModePlacementZones, true, 0.0f, 640.0f * 0.38f + 10.0f - 20.0f,
         480.0f * 0.35f + 20.0f + 10.0f},
        {"full display", StrategicView::kModeFullDisplay, true, 100.0f, 10.0f + 640.0f * 0.7331f,
         20.0f + 480.0f * 0.358f},
    };
    for (const Case& c : cases) {
        // Project needs the mode and the display but no mesh, so none is built.
        MapWorld map(8, c.mode, false);
        map.view.mPerspective = c.perspective;
        Vertex vertex;
        vertex.SetPosition(10.0f, 20.0f, c.z);
        map.view.Project(vertex);
        EXPECT_NEAR(vertex.x, c.sx, 1e-3f) << c.name;
        EXPECT_NEAR(vertex.y, c.sy, 1e-3f) << c.name;
        // The depth written back falls as the input z grows: 0 gives 0.5 and 100 gives 0.4. A
        // point drawn larger thus also gets the smaller depth.
        EXPECT_NEAR(vertex.z, 1.0f - (c.z + 500.0f) * 0.001f, 1e-6f) << c.name;
    }
}

TEST(StrategicViewTest, TextPointsStopAtThirtySix)
{
    MapWorld map(8, StrategicView::kModeBattle, false);
    CapturedLog log;
    // The indices fill a 6 x 6 set of bands, and the 37th call must be refused: the count stays at
    // 36, one message is logged and entry 35 keeps its bands 5, 5.
    for (int i = 0; i < 37; ++i)
        map.view.AddTextPoint(i % 6, i / 6);
    EXPECT_EQ(map.view.GetTextPointCount(), 36);
    EXPECT_EQ(log.Count("OOPS! Map has exceeded maximum amount of TextPoints."), 1);
    EXPECT_EQ(map.view.GetTextPoint(35).mColumnBand, 35 % 6);
    EXPECT_EQ(map.view.GetTextPoint(35).mRowBand, 35 / 6);
}

TEST(StrategicViewTest, ClickOnAProjectedVertexFindsItsWorldPoint)
{
    MapWorld map(8);
    StrategicView& view = map.view;
    // Brings the view vertices up to date with tilt and heading without letting time pass, so
    // clicks are tested against the reset view.
    view.Update(0.0f, true);
    for (int index : {26, 12 * 25 + 12, 17 * 25 + 4, 22 * 25 + 20}) {
        // A copy, because Project overwrites the vertex it is given. View vertices are already
        // turned and tilted but not yet on the screen.
        Vertex screen = view.GetViewVertices()[index];
        view.Project(screen);
        Vector3 hit;
        ASSERT_TRUE(view.GetWorldPositionFromClick(static_cast<int>(std::lround(screen.x)),
                                                   static_cast<int>(std::lround(screen.y)), hit))
            << index;
        const Vector3 expected = map.VertexWorld(index);
        // At scale 1 a pixel covers 6144 / 416, about 14.8 world units, so rounding the click to a
        // whole pixel calls for a tolerance of this order.
        EXPECT_NEAR(hit.x, expected.x, 16.0f) << index;
        EXPECT_NEAR(hit.y, expected.y, 16.0f) << index;
    }
    // A click that misses the map returns false and must leave the caller's vector as it was, so
    // it starts with recognisable values.
    Vector3 untouched(1.0f, 2.0f, 3.0f);
    EXPECT_FALSE(view.GetWorldPositionFromClick(0, 0, untouched));
    EXPECT_EQ(untouched.x, 1.0f);
    EXPECT_EQ(untouched.y, 2.0f);
    EXPECT_EQ(untouched.z, 3.0f);
}

TEST(StrategicViewTest, WithoutAMeshNothingHappens)
{
    MapWorld map(8, StrategicView::kModeBattle, false);
    delete map.world.mApp.mTerrain;
    // Clearing the pointer matters twice: BuildMesh must find no terrain, and the fixture's
    // destructor deletes whatever the pointer still holds.
    map.world.mApp.mTerrain = nullptr;
    StrategicView& view = map.view;
    view.BuildMesh();
    EXPECT_FALSE(view.HasMesh());
    // An active platoon of the local force is present, so the empty list below comes from the
    // missing mesh and not from a lack of platoons.
    map.AddPlatoon(500, 1, Vector3(3000.0f, 3000.0f, 0.0f));
    view.Update(0.1f, true);
    EXPECT_TRUE(view.GetUnitList().empty());
    Vector3 out;
    EXPECT_FALSE(view.GetWorldPositionFromClick(320, 240, out));
    EXPECT_EQ(view.PickPlatoonAt(320, 240), nullptr);
    RecordingRenderer renderer;
    view.Render(StrategicView::kModeBattle);
    EXPECT_TRUE(renderer.mDevice.draws.empty());
}

TEST(StrategicViewTest, PlatoonsFadeOutOfSightAndBackIn)
{
    MapWorld map(8, StrategicView::kModePlacementInset);
    Unit& enemy = map.AddPlatoon(700, 2, Vector3(3000.0f, 4000.0f, 0.0f));
    StrategicView& view = map.view;
    map.world.Rules().mFogOfWar = false;

    // New entries start at 0.1; each update fades by 0.1 (never under 0.4)
    // and brightens a seen platoon by 0.2 (never over 1).
    const float seen[] = {0.1f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.0f};
    for (float fade : seen) {
        view.Update(0.0f, false);
        ASSERT_EQ(view.GetUnitList().size(), 1u);
        EXPECT_NEAR(view.GetUnitList().front().mFade, fade, 1e-5f);
    }
    const float lastX = view.GetUnitList().front().mDisplayX;

    // Out of sight: it stays where it was last seen.
    map.world.Rules().mFogOfWar = true;
    // The real platoon moves away while hidden, so an entry that still followed it would betray
    // itself by its world position.
    enemy.mPosition = Vector3(6000.0f, 6000.0f, 0.0f);
    // Out of sight only the fading step applies: from 1 it drops by 0.1 an update and rests at
    // 0.4, so the symbol dims but is never removed.
    const float hidden[] = {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.4f};
    for (float fade : hidden) {
        view.Update(0.0f, false);
        ASSERT_EQ(view.GetUnitList().size(), 1u);
        EXPECT_NEAR(view.GetUnitList().front().mFade, fade, 1e-5f);
        EXPECT_FLOAT_EQ(view.GetUnitList().front().mWorldX, 3000.0f);
        EXPECT_FLOAT_EQ(view.GetUnitList().front().mDisplayX, lastX);
    }

    // Seen again: it moves and brightens.
    map.world.Rules().mFogOfWar = false;
    view.Update(0.0f, false);
    // The entry rests at the floor of 0.4, fading leaves it there and being seen adds 0.2, hence
    // 0.6 after a single update.
    EXPECT_NEAR(view.GetUnitList().front().mFade, 0.6f, 1e-5f);
    EXPECT_FLOAT_EQ(view.GetUnitList().front().mWorldX, 6000.0f);
}

TEST(StrategicViewTest, UnseenPlatoonsNeverAppear)
{
    MapWorld map(8, StrategicView::kModePlacementInset);
    map.world.Rules().mFogOfWar = true;
    map.AddPlatoon(700, 2, Vector3(3000.0f, 4000.0f, 0.0f));
    // Each platoon is kept off for a reason of its own: the first belongs to another force under
    // fog, while the other two are the local force's, one inactive and one with no waiting
    // vehicles.
    Unit& inactive = map.AddPlatoon(701, 1, Vector3(3000.0f, 4000.0f, 0.0f));
    inactive.mActive = false;
    Unit& empty = map.AddPlatoon(702, 1, Vector3(3000.0f, 4000.0f, 0.0f));
    empty.mVehicleNames.clear();
    map.view.Update(0.0f, false);
    EXPECT_TRUE(map.view.GetUnitList().empty());
}

TEST(StrategicViewTest, MarkersArePickedWithinTenPixels)
{
    MapWorld map(8);
    map.world.Rules().mFogOfWar = false;
    // Live vehicles are needed in battle; the inset shows waiting platoons.
    map.view.SetMode(StrategicView::kModePlacementInset);
    // The map is 416 wide in battle and 287.7 in the inset, so the mesh is rebuilt after the
    // change of mode.
    map.view.BuildMesh();
    Unit& near = map.AddPlatoon(800, 1, Vector3(3000.0f, 3000.0f, 0.0f));
    // 100 world units are only about 100 x 287.7 / 6144 = 4.7 map units, so both markers are
    // within reach of the click and the one exactly under it has to win.
    map.AddPlatoon(801, 1, Vector3(3100.0f, 3000.0f, 0.0f));
    map.view.Update(0.0f, false);
    ASSERT_EQ(map.view.GetUnitList().size(), 2u);
    const StrategicView::SymbolEntry& entry = EntryOf(map.view, 800);
    const int x = static_cast<int>(std::lround(entry.mDisplayX));
    const int y = static_cast<int>(std::lround(entry.mDisplayY));
    EXPECT_EQ(map.view.PickPlatoonAt(x, y), &near);
    EXPECT_EQ(map.view.FindUnitMarkerAt(x, y), 800u);
    // One lookup answers with an id and reports a miss as kNoObject; the other answers with the
    // unit and reports a miss as null.
    EXPECT_EQ(map.view.FindUnitMarkerAt(x + 11, y + 11 + 40), StrategicView::kNoObject);
    EXPECT_EQ(map.view.PickPlatoonAt(x, y + 60), nullptr);
}

TEST(StrategicViewTest, PlatoonPicturesAreClampedToAToP)
{
    StrategicView view;
    // The name depends on the index alone, so a view with no world behind it is enough. Indices
    // outside 0 to 15 take the nearest end: 20 becomes P and -3 becomes A.
    EXPECT_STREQ(view.GetPlatoonBitmapName(0), "Platoon-A.bmp");
    EXPECT_STREQ(view.GetPlatoonBitmapName(15), "Platoon-P.bmp");
    EXPECT_STREQ(view.GetPlatoonBitmapName(20), "Platoon-P.bmp");
    EXPECT_STREQ(view.GetPlatoonBitmapName(-3), "Platoon-A.bmp");
    EXPECT_EQ(StrategicSymbolBitmapNames().size(), 37u);
}

TEST(StrategicViewTest, RenderDrawsMeshGridLabelsAndSymbols)
{
    MapWorld map(8, StrategicView::kModePlacementInset);
    map.world.Rules().mFogOfWar = false;
    map.AddPlatoon(900, 1, Vector3(3000.0f, 3000.0f, 0.0f), 20);
    // Allied and enemy platoons stay off the inset in single player.
    map.AddPlatoon(901, 2, Vector3(5000.0f, 3000.0f, 0.0f));
    for (const char* name : {"Ford", "ford"}) {
        auto* swamp = new Swamp;
        // Two swamps differ only in the case of their names. The counts below expect one ford.bmp
        // and one swamp.bmp, so the name is compared with regard to case.
        swamp->mId = name[0] == 'F' ? 910 : 911;
        swamp->mGameName = name;
        swamp->mPosition = Vector3(2000.0f, 2000.0f, 0.0f);
        map.world.Objects().RegisterObject(swamp);
    }
    map.view.Update(0.0f, false);

    RecordingRenderer renderer;
    CapturedLog log;
    map.view.Render(StrategicView::kModePlacementInset);
    const DrawRecorder& draws = renderer.mDevice;
    // Each mesh triangle goes out as a call of its own, so the number of calls equals the number
    // of triangles.
    EXPECT_EQ(draws.Count(D3DPT_TRIANGLELIST), 1152);
    // Grid: 5 inner lines each way of 24 segments.
    EXPECT_EQ(draws.Count(D3DPT_LINESTRIP), 2 * 5 * 24);
    // Eight quadrants leave six bands each way, so the labels run from 1 to 6 and from a to f; the
    // first and last of each are checked.
    EXPECT_EQ(draws.WithMaterial("maptext-1.bmp").size(), 1u);
    EXPECT_EQ(draws.WithMaterial("maptext-6.bmp").size(), 1u);
    EXPECT_EQ(draws.WithMaterial("maptext-a.bmp").size(), 1u);
    EXPECT_EQ(draws.WithMaterial("maptext-f.bmp").size(), 1u);
    // Platoon number 20 is clamped to the P picture, and the recorded material names are in lower
    // case.
    EXPECT_EQ(draws.WithMaterial("platoon-p.bmp").size(), 1u);
    EXPECT_EQ(draws.WithMaterial("vehicle.bmp").size(), 0u);
    EXPECT_EQ(draws.WithMaterial("ford.bmp").size(), 1u);
    EXPECT_EQ(draws.WithMaterial("swamp.bmp").size(), 1u);
    EXPECT_TRUE(draws.WithMaterial("stratback-us.bmp").empty());
    // No map picture: the mesh is drawn plain, with the warning.
    EXPECT_EQ(log.Count("WARNING: null material on entrance to StrategicView::Render()"), 1);

    // A platoon sprite is a 16 x 16 square at its marker, faded.
    const DrawRecorder::Draw& sprite = *draws.WithMaterial("platoon-p.bmp").front();
    ASSERT_EQ(sprite.vertices.size(), 4u);
    const StrategicView::SymbolEntry& entry = EntryOf(map.view, 900);
    // Vertex 0 is the upper left corner of the strip and vertex 3 the lower right, so these two
    // checks fix a square of 8 pixels either side of the marker.
    EXPECT_FLOAT_EQ(sprite.vertices[0].x, entry.mDisplayX - 8.0f);
    EXPECT_FLOAT_EQ(sprite.vertices[3].y, entry.mDisplayY + 8.0f);
    // After a single update the fade is still the starting 0.1, so the alpha is 25.5, rounded to
    // 26.
    EXPECT_EQ(sprite.vertices[0].color.Alpha(), static_cast<int>(std::nearbyint(entry.mFade * 255.0f)));
    EXPECT_EQ(sprite.vertices[3].u, 1.0f);
    EXPECT_EQ(sprite.vertices[3].v, 1.0f);
}

// A bridge its layer has taken up (hidden by message 25) leaves the map's
// bridge symbols; shown again, it is back. The other bridge stays.
TEST(StrategicViewTest, ABridgeTakenUpLeavesTheMapUntilItIsShownAgain)
{
    MapWorld map(8, StrategicView::kModePlacementInset);
    Bridge* bridges[2] = {};
    for (uint32_t i = 0; i < 2; ++i) {
        bridges[i] = new Bridge;
        bridges[i]->mId = 920 + i;
        bridges[i]->mPosition = Vector3(2000.0f + 1000.0f * static_cast<float>(i), 2000.0f, 0.0f);
        map.world.Objects().RegisterObject(bridges[i]);
    }
    const struct
    {
        int shown;
        std::vector<uint32_t> listed;
    } steps[] = {{1, {920, 921}}, {0, {920}}, {1, {920, 921}}};
    // Only the second bridge is switched; the first must stay listed throughout. Going back to
    // shown proves that hiding leaves the object in the world.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.shown);
        MessageArg shown(step.shown);
        bridges[1]->HandleMessage(kMsgSetActive, &shown, nullptr);
        // The message reaches the bridge, not the view, so the bridge list follows only at the
        // next Update.
        map.view.Update(0.0f, false);
        std::vector<uint32_t> listed;
        for (const StrategicView::SymbolEntry& entry : map.view.GetBridgeList())
            listed.push_back(entry.mObjectId);
        // Sorted so that the test depends on which bridges are listed and not on their order.
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, step.listed);
        RecordingRenderer renderer;
        CapturedLog log;
        map.view.Render(StrategicView::kModePlacementInset);
        EXPECT_EQ(renderer.mDevice.WithMaterial("bridge.bmp").size(), step.listed.size());
    }
}

TEST(StrategicViewTest, BattleModeTilesTheBackgroundOfTheLocalSide)
{
    struct Case
    {
        int side;
        const char* picture;
        const char* other;
    };
    const Case cases[] = {{1, "stratback-us.bmp", "stratback-china.bmp"},
                          {2, "stratback-china.bmp", "stratback-us.bmp"}};
    for (const Case& c : cases) {
        MapWorld map(8, StrategicView::kModeBattle);
        // Force 1 is the local force set by MapWorld. Its side is changed after the mesh is built,
        // so the background has to be chosen while rendering.
        map.world.Rules().GetForce(1)->mSide = c.side;
        RecordingRenderer renderer;
        map.view.Render(StrategicView::kModeBattle);
        // (640 / 32 + 1) x (480 / 32 + 1) tiles.
        EXPECT_EQ(renderer.mDevice.WithMaterial(c.picture).size(), 21u * 16u) << c.side;
        EXPECT_TRUE(renderer.mDevice.WithMaterial(c.other).empty()) << c.side;
    }
}

TEST(StrategicViewTest, FirstBattleViewKeepsTheMapAndItsLabelsInsideThe3DView)
{
    struct Case
    {
        const char* name;
        int displayWidth, displayHeight;
        int viewX, viewY, viewWidth, viewHeight;
    };
    // The battle's 3D view beside a 184-pixel control panel above a 95-pixel
    // platoon panel: a map of 0.65 x the display width, nearer rows larger,
    // runs past its left edge unless zoomed out.
    const Case cases[] = {
        {"640 x 480 beside the panels", 640, 480, 0, 0, 456, 385},
        {"800 x 600 beside the panels", 800, 600, 0, 0, 616, 500},
        {"1024 x 768 beside the panels", 1024, 768, 0, 0, 840, 673},
        {"reduced view", 640, 480, 23, 19, 410, 347},
    };
    for (const Case& c : cases) {
        // The mesh waits until the display size, the dial and the viewport are set, because the
        // battle zoom has to fit all three.
        MapWorld map(5, StrategicView::kModeBattle, false);
        map.world.mApp.mDisplay->mWidth = c.displayWidth;
        map.world.mApp.mDisplay->mHeight = c.displayHeight;
        // The heading dial in the view's lower right corner, 64 pixels
        // wide, as the battle places it.
        auto* dial = new CompassDial;
        dial->mWidth = dial->mHeight = 64.0f;
        // The dial's centre is its 32-pixel radius plus an 8-pixel margin in from the corner: in
        // the first case 456 - 40 = 416 across and 385 - 40 = 345 down.
        dial->mCentreX = static_cast<float>(c.viewX + c.viewWidth) - 32.0f - 8.0f;
        dial->mCentreY = static_cast<float>(c.viewY + c.viewHeight) - 32.0f - 8.0f;
        map.world.mApp.mDisplay->mCompass = dial;
        Viewport viewport(gRenderer);
        viewport.mData.dwX = static_cast<DWORD>(c.viewX);
        viewport.mData.dwY = static_cast<DWORD>(c.viewY);
        viewport.mData.dwWidth = static_cast<DWORD>(c.viewWidth);
        viewport.mData.dwHeight = static_cast<DWORD>(c.viewHeight);
        // The viewport is a local object, so the renderer's own pointer is kept and put back right
        // after Render, before the local goes out of scope.
        Viewport* saved = gRenderer.mCurrentViewport;
        gRenderer.mCurrentViewport = &viewport;
        map.view.BuildMesh();
        map.view.Update(0.0f, false);

        RecordingRenderer renderer;
        map.view.Render(StrategicView::kModeBattle);
        gRenderer.mCurrentViewport = saved;

        EXPECT_LT(map.view.GetBattleZoom(), 1.0f) << c.name;
        const float left = static_cast<float>(c.viewX);
        const float top = static_cast<float>(c.viewY);
        const float right = left + static_cast<float>(c.viewWidth);
        const float bottom = top + static_cast<float>(c.viewHeight);
        // Nearest approach of the map itself to an edge of the view.
        float nearest = right - left;
        int checked = 0;
        for (const DrawRecorder::Draw& draw : renderer.mDevice.draws) {
            // Searching backwards from position 0 can match only at the start, so this is a test
            // for the prefix.
            const bool label = draw.material.rfind("maptext-", 0) == 0;
            if (draw.type != D3DPT_TRIANGLELIST && !label)
                continue;
            for (const Vertex& vertex : draw.vertices) {
                ++checked;
                // Distances to all four edges, negative for a vertex outside, so the smallest
                // tells how closely the mesh fills the view. Labels are left out because they
                // stand outside the mesh.
                if (!label)
                    nearest = std::min({nearest, vertex.x - left, right - vertex.x, vertex.y - top, bottom - vertex.y});
                EXPECT_TRUE(vertex.x >= left && vertex.x <= right && vertex.y >= top && vertex.y <= bottom)
                    << c.name << ": " << (label ? draw.material : "mesh") << " at " << vertex.x << ", " << vertex.y;
                // No corner of a label lies under the dial.
                if (label) {
                    EXPECT_GT(std::hypot(vertex.x - dial->mCentreX, vertex.y - dial->mCentreY), 32.0f)
                        << c.name << ": " << draw.material << " under the dial";
                }
            }
        }
        // The mesh alone accounts for 3456 vertices. Requiring more proves that labels were
        // examined too and that the loop did not pass for lack of anything to check.
        EXPECT_GT(checked, 1152 * 3) << c.name;
        // Zoomed out no further than the labels need: the map comes within
        // the labels' room of one edge, or a label comes close to the dial.
        float nearestToDial = 1.0e9f;
        for (const DrawRecorder::Draw& draw : renderer.mDevice.draws) {
            if (draw.material.rfind("maptext-", 0) != 0 || draw.vertices.size() != 4)
                continue;
            // Corners 0 and 3 of a strip of four are opposite each other, so their midpoint is the
            // label's centre.
            const float x = (draw.vertices[0].x + draw.vertices[3].x) * 0.5f;
            const float y = (draw.vertices[0].y + draw.vertices[3].y) * 0.5f;
            nearestToDial = std::min(nearestToDial, std::hypot(x - dial->mCentreX, y - dial->mCentreY));
        }
        // The checks above would also pass for a tiny map; this one sets the other limit. A label
        // centre counts as close to the dial within 52 pixels, 20 beyond its radius.
        EXPECT_TRUE(nearest < 30.0f || nearestToDial < 52.0f) << c.name << ": " << nearest << ", " << nearestToDial;
    }
}

TEST(StrategicViewTest, TextPointsLightTheLinesAroundTheirCell)
{
    MapWorld map(8, StrategicView::kModePlacementInset);
    // The corner cell: only its two inner sides exist as grid lines.
    map.view.AddTextPoint(0, 0);
    RecordingRenderer renderer;
    map.view.Render(StrategicView::kModePlacementInset);
    int lit = 0;
    // Each grid segment is a strip of its own, so lit segments can be counted one by one from the
    // colour of their first vertex.
    for (const DrawRecorder::Draw& draw : renderer.mDevice.draws)
        if (draw.type == D3DPT_LINESTRIP && draw.vertices[0].color.mValue == StrategicView::kTextPointGridColor)
            ++lit;
    // Four segments along each inner side of a 4-vertex band.
    EXPECT_EQ(lit, 8);
}

// Force 1's placement zone centred on the map, in a world with side colours.
static void AddCentredZone(MapWorld& map, uint32_t id, float radius)
{
    map.world.mApp.mDisplay->BuildSideColors(false);
    auto* zone = new MultiplayerPlacementRadius;
    zone->mId = id;
    zone->mForce = 1;
    // The middle of the playable square from 1024 to 7168, which is also the world position of
    // mesh vertex 12 * 25 + 12.
    zone->mPosition = Vector3(4096.0f, 4096.0f, 0.0f);
    zone->mRadius = radius;
    // The square is stored beside the radius and set by hand here, so the two must agree. For a
    // radius of 1e30 it overflows a float to infinity, which is part of what the absurd sizes try
    // out.
    zone->mRadiusSquared = radius * radius;
    map.world.Objects().RegisterObject(zone);
}

TEST(StrategicViewTest, PlacementZonesColourTheMeshAndDrawDashedCircles)
{
    MapWorld map(8, StrategicView::kModePlacementInset);
    AddCentredZone(map, 950, 1200.0f);

    RecordingRenderer renderer;
    // The map was built as an inset; the mode passed to Render is what asks for the zones, and a
    // mesh must still be there afterwards.
    map.view.Render(StrategicView::kModePlacementZones);
    const StrategicView& view = map.view;
    ASSERT_TRUE(view.HasMesh());

    // The centre vertex lies in force 1's zone (team 1: blue), a corner
    // outside every zone (grey 0.6), both lit by their shade.
    const uint32_t centre = view.GetColors()[12 * 25 + 12];
    const uint32_t corner = view.GetColors()[0];
    EXPECT_EQ((centre >> 16) & 0xFFu, 0u);
    EXPECT_EQ((centre >> 8) & 0xFFu, 0u);
    EXPECT_GT(centre & 0xFFu, 100u);
    EXPECT_EQ((corner >> 16) & 0xFFu, corner & 0xFFu);
    // Grey 0.6 is 0.6 x 255 = 153 at full light, and shading can only lower it. Vertex 0 lies some
    // 4344 units from the centre, far outside the radius of 1200.
    EXPECT_LE(corner & 0xFFu, 153u);
    EXPECT_EQ(centre >> 24, 0xFFu);

    // Every dash lies on the circle (within a step) in the zone's colour.
    int dashes = 0;
    // Blue 255 scaled by 255/256.
    const uint32_t zoneColor = 0xFF000000u | 0x0000FEu;
    // Two-vertex strips are also what grid segments could be, so the colour tells the dashes
    // apart; alpha is masked out of the comparison.
    for (const DrawRecorder::Draw& draw : renderer.mDevice.draws) {
        if (draw.type != D3DPT_LINESTRIP || draw.vertices.size() != 2 ||
            (draw.vertices[0].color.mValue & 0xFFFFFFu) != (zoneColor & 0xFFFFFFu))
            continue;
        ++dashes;
    }
    // Four quadrants of a 75-step circle, every second step a dash.
    EXPECT_GT(dashes, 4 * 20);
    // Half of 4 x 75 steps makes about 150 dashes, well inside the bounds of 80 and 240, so a
    // solid circle of 300 steps would fail.
    EXPECT_LT(dashes, 4 * 60);
}

TEST(StrategicViewTest, PlacementCirclesOfAbsurdRadiusAreNotWalked)
{
    // A zone's radius comes from the map file; one too large to step
    // through (or infinite) must not stall the frame.
    for (const float radius : {1.0e30f, INFINITY}) {
        MapWorld map(8, StrategicView::kModePlacementInset);
        AddCentredZone(map, 951, radius);

        RecordingRenderer renderer;
        map.view.Render(StrategicView::kModePlacementZones);
        ASSERT_TRUE(map.view.HasMesh()) << radius;
        int dashes = 0;
        for (const DrawRecorder::Draw& draw : renderer.mDevice.draws)
            if (draw.type == D3DPT_LINESTRIP && draw.vertices.size() == 2 &&
                (draw.vertices[0].color.mValue & 0xFFFFFFu) == 0x0000FEu)
                ++dashes;
        // The circle is skipped as a whole, not cut short: no dash appears, though the mesh is
        // still there.
        EXPECT_EQ(dashes, 0) << radius;
    }
}

TEST(StrategicViewTest, ProductTakesPointsThroughTheSecondMatrixFirst)
{
    Matrix4x4 tilt;
    Matrix4x4 turn;
    Matrix4x4 both;
    MakeRotationX4(tilt, kPi / 2.0f);
    MakeRotationZ4(turn, kPi / 2.0f);
    // The order shows in the result: with the tilt first, (1, 0, 0) would stay on the tilt's own
    // axis and the turn would leave it at (0, -1, 0), with z at 0 instead of 1.
    Multiply4(both, tilt, turn);
    // The turn takes (1, 0, 0) to (0, -1, 0), the tilt then to (0, 0, 1).
    Vector3 point(1.0f, 0.0f, 0.0f);
    TransformPoint4(point, both);
    EXPECT_NEAR(point.x, 0.0f, 1e-6f);
    EXPECT_NEAR(point.y, 0.0f, 1e-6f);
    EXPECT_NEAR(point.z, 1.0f, 1e-6f);
    // w divides.
    Matrix4x4 half;
    MakeIdentity4(half);
    // Element 15 alone sets w to 2 for any point, so (2, 4, 6) comes out as (1, 2, 3).
    half[15] = 2.0f;
    Vector3 scaled(2.0f, 4.0f, 6.0f);
    TransformPoint4(scaled, half);
    EXPECT_FLOAT_EQ(scaled.y, 2.0f);
}

TEST(StrategicViewTest, BattleModeShadesWhatTheForceSeesAndMarksItsSelection)
{
    MapWorld map(8);
    map.world.Rules().mFogOfWar = false;
    // This position coincides with the centre vertex, 12 * 25 + 12, whose colour is read below.
    Unit& own = map.AddArmedPlatoon(1000, 1, Vector3(4096.0f, 4096.0f, 0.0f));
    map.AddArmedPlatoon(1010, 2, Vector3(2000.0f, 2000.0f, 0.0f));
    Force& local = *map.world.Rules().GetForce(1);
    // The force's list is built once both platoons are registered and before the Update that
    // shades the mesh.
    local.BuildPlatoonList();
    local.mSelectedPlatoon = own.mId;
    map.view.Update(0.0f, false);

    // The vertex on the platoon is in its sensor range, a far corner is not.
    const uint32_t seen = map.view.GetColors()[12 * 25 + 12] & 0xFFu;
    const uint32_t unseen = map.view.GetColors()[0] & 0xFFu;
    // The two limits leave a gap between 100 and 150, so differences in the light on the slope
    // cannot make one shade pass for the other.
    EXPECT_GT(seen, 150u);
    EXPECT_LE(unseen, 100u);

    RecordingRenderer renderer;
    map.view.Render(StrategicView::kModeBattle);
    EXPECT_EQ(renderer.mDevice.WithMaterial("platoon-a.bmp").size(), 1u);
    // Two platoons are drawn but only one is selected, so there is a single reticule.
    EXPECT_EQ(renderer.mDevice.WithMaterial("stratreticule.bmp").size(), 1u);
    // In battle another force's platoon is always drawn.
    EXPECT_EQ(renderer.mDevice.WithMaterial("vehicle.bmp").size(), 1u);
}

TEST(StrategicViewTest, OwnAndOtherPlatoonsDrawApartInTheirSideColours)
{
    MapWorld map(8);
    map.world.mApp.mDisplay->BuildSideColors(false);
    map.world.Rules().mFogOfWar = false;
    Unit& own = map.AddArmedPlatoon(1200, 1, Vector3(4096.0f, 4096.0f, 0.0f));
    // Index 1 selects the B picture, which shows that the sprite follows the platoon's index and
    // not a default.
    own.mPlatoonIndex = 1;
    map.AddArmedPlatoon(1210, 2, Vector3(2000.0f, 2000.0f, 0.0f));
    map.view.Update(0.0f, false);

    RecordingRenderer renderer;
    map.view.Render(StrategicView::kModeBattle);
    const std::vector<const DrawRecorder::Draw*> ownSprites = renderer.mDevice.WithMaterial("platoon-b.bmp");
    const std::vector<const DrawRecorder::Draw*> otherSprites = renderer.mDevice.WithMaterial("vehicle.bmp");
    ASSERT_EQ(ownSprites.size(), 1u);
    ASSERT_EQ(otherSprites.size(), 1u);

    // Each in its force's colour (team row, force column), scaled by
    // 255/256: force 1 is team 1 (blue), force 2 team 2 (green).
    auto rgb = [](const DrawRecorder::Draw& draw) { return draw.vertices[0].color.mValue & 0xFFFFFFu; };
    // Works out the expected colour channel by channel, with the same rounding for red, green and
    // blue: 255 x 255 / 256 is about 254.004, stored as 254 or 0xFE.
    auto tint = [](int team, int slot) {
        const uint32_t color = StrategicView::TeamRgb(team, slot);
        uint32_t scaled = 0;
        for (int shift : {16, 8, 0})
            scaled |= static_cast<uint32_t>(std::nearbyint(((color >> shift) & 0xFFu) * 255.0f / 256.0f)) << shift;
        return scaled;
    };
    const uint32_t ownColor = rgb(*ownSprites.front());
    const uint32_t otherColor = rgb(*otherSprites.front());
    // The literal pins the blue down without relying on TeamRgb, which the two checks after it
    // use; the last check rules out both sprites sharing a colour.
    EXPECT_EQ(ownColor, 0x0000FEu);
    EXPECT_EQ(ownColor, tint(1, 1));
    EXPECT_EQ(otherColor, tint(2, 2));
    EXPECT_NE(ownColor, otherColor);
}

TEST(StrategicViewTest, SelectedPlatoonShowsItsRouteWaypointsAndRallyPoint)
{
    MapWorld map(8, StrategicView::kModePlacementInset);
    map.world.Rules().mFogOfWar = false;
    Unit& own = map.AddPlatoon(1100, 1, Vector3(3000.0f, 3000.0f, 0.0f));
    map.world.Rules().GetForce(1)->mSelectedPlatoon = own.mId;
    own.mOrderController = std::make_unique<PlatoonOrderController>();
    auto move = std::make_unique<MoveOrder>(own.mId, Vector3(5000.0f, 5000.0f, 0.0f));
    move->mPath = Polygon();
    // Writing at the current count appends: the points go in at 0, 1, 2 and 3, in the order they
    // are travelled.
    for (const Vector2& point : {Vector2(3000.0f, 3000.0f), Vector2(3600.0f, 3200.0f), Vector2(4300.0f, 4100.0f),
                                 Vector2(5000.0f, 5000.0f)})
        move->mPath.mPoints.At(move->mPath.mPoints.mCount) = point;
    // Path point 0 is where the platoon stands, so the current one is 1. The strips then run from
    // the platoon to point 1, from 1 to 2 and from 2 to 3, the three counted below.
    move->mPathIndex = 1;
    move->mRoute = {Vector3(3600.0f, 3200.0f, 0.0f), Vector3(4300.0f, 4100.0f, 0.0f), Vector3(5000.0f, 5000.0f, 0.0f)};
    move->mWaypoint = 0;
    // The controller takes over the order, so move is null from here on and everything about it
    // has to be set before.
    own.mOrderController->PushBack(std::move(move));
    own.mOrderController->mRallyPoint = Vector3(2500.0f, 2600.0f, 0.0f);
    own.mOrderController->mRallyArmed = true;
    map.view.Update(0.0f, false);

    RecordingRenderer renderer;
    map.view.Render(StrategicView::kModePlacementInset);
    const DrawRecorder& draws = renderer.mDevice;
    EXPECT_EQ(draws.WithMaterial("stratreticule.bmp").size(), 1u);
    // One ground-following strip from the platoon to the current path point
    // and one to each later point.
    int routes = 0;
    for (const DrawRecorder::Draw& draw : draws.draws)
        if (draw.type == D3DPT_LINESTRIP && draw.vertices[0].color.mValue == StrategicView::kRouteColor) {
            ++routes;
            EXPECT_GE(draw.vertices.size(), 2u);
        }
    EXPECT_EQ(routes, 3);
    // A move marks the waypoint after the current one.
    EXPECT_EQ(draws.WithMaterial("waypoint.bmp").size(), 1u);
    // Of the three route points one is drawn as the waypoint, and the other two get this picture.
    EXPECT_EQ(draws.WithMaterial("patrolpoint.bmp").size(), 2u);
    EXPECT_EQ(draws.WithMaterial("rallypoint.bmp").size(), 1u);
}
