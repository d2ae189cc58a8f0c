// A forest of 2,000 trees drawn through the software device, against 2,000
// plain ModelKit::Draw calls of the same kit at the same positions. The
// difference is the forest's own share of a frame: the view test, the
// per-tree kit pick and culling-image test, and the billboard turn. Also the
// build time of a long road's strip mesh over flat ground.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "app/GameApp.h"
#include "common/renderer/LitTriangleListPart.h"
#include "common/renderer/Material.h"
#include "common/renderer/Mesh.h"
#include "common/renderer/ModelKit.h"
#include "common/renderer/Renderer.h"
#include "HeadlessWindow.h"
#include "terrain/Polygon.h"
#include "terrain/Terrain.h"
#include "world/Forest.h"
#include "world/Road.h"

namespace {

constexpr int kSide = 45; // 45 x 45 cells, 2,025 tree slots
constexpr int kTrees = 2000;

// Every point in view and in the culling image.
class OpenGround : public Terrain
{
public:
    OpenGround() { mViewProjection = Matrix4(1e-5f, 0, 0, 0, 0, 1e-5f, 0, 0, 0, 0, 1e-3f, 0, 0, 0, 0, 1); }
    float GetSurfaceHeight(const Vector3&) const override { return 0.0f; }
    bool IsPointInCullingImage(const Vector3&) const override { return true; }
};

// A small tree: two crossed quads, four triangles.
void MakeTree(Mesh& mesh, Material* material)
{
    const Vector3 corners[8] = {{-3, 0, 0}, {3, 0, 0}, {3, 0, 12}, {-3, 0, 12},
                                {0, -3, 0}, {0, 3, 0}, {0, 3, 12}, {0, -3, 12}};
    for (int i = 0; i < 8; ++i) {
        mesh.SetVertexPosition(i, corners[i]);
        VertexRecord& r = mesh.GetVertexRecord(i);
        r.mNormal = Vector3(0.0f, 0.0f, 1.0f);
        r.mColor = Color(0xFF308030u);
    }
    const int faces[4][3] = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}};
    for (int f = 0; f < 4; ++f) {
        Face& face = mesh.GetFace(f);
        face.mOwner = &mesh;
        face.SetVertexIndices(faces[f][0], faces[f][1], faces[f][2]);
        face.SetNormalIndices(faces[f][0], faces[f][1], faces[f][2]);
        face.SetMaterial(material);
        face.CalculateNormal();
    }
    mesh.ComputeBounds();
}

// Either the forest draws its trees, or the same kit is drawn plainly at
// the same places.
void DrawTrees(benchmark::State& state, bool throughForest)
{
    if (!gRenderer.Initialize(7, benchwindow::Window("ForestBench"), nullptr, nullptr) ||
        !gRenderer.Window(640, 480)) {
        state.SkipWithError("no renderer");
        return;
    }
    {
        Terrain* savedTerrain = gGameApp->mTerrain;
        OpenGround ground;
        gGameApp->mTerrain = &ground;

        Mesh mesh;
        Color green;
        green.Set(40, 130, 40, 255);
        MakeTree(mesh, gRenderer.GetColorMaterial(green));
        auto* part = new LitTriangleListPart();
        part->Build(&mesh, nullptr);
        ModelKit kit;
        auto* root = new KitModel("Tree");
        root->mParts[0] = part;
        kit.AddModel(root, 0, 0);

        Forest forest;
        const Vector2 corners[4] = {{0, 0}, {kSide + 2.0f, 0}, {kSide + 2.0f, kSide + 2.0f}, {0, kSide + 2.0f}};
        for (int i = 0; i < 4; ++i)
            forest.mOutline->mPoints.At(i) = corners[i];
        forest.mOutline->UpdateBounds();
        for (int i = 0; i < kTrees; ++i)
            forest.mTreePositions.At(i) =
                Vector3(50.0f * static_cast<float>(1 + i % kSide), 50.0f * static_cast<float>(1 + i / kSide), 0.0f);
        forest.mTreeKits[0] = &kit;
        forest.mTreeKitCount = 1;

        const float middle = 25.0f * (kSide + 2);
        gRenderer.SetViewLookAt(Vector3(middle, -600.0f, 900.0f), Vector3(middle, middle, 0.0f), Vector3(0, 0, 1));
        for (auto _ : state) {
            gRenderer.BeginScene();
            if (throughForest) {
                forest.Draw(VisibleObject::kPassModels);
            } else {
                for (const Vector3& tree : forest.mTreePositions)
                    kit.Draw(tree, Quat(), Vector3(1, 1, 1), 0, 0, VisibleObject::kPassModels);
            }
            gRenderer.EndScene();
        }
        state.SetItemsProcessed(state.iterations() * kTrees);
        gGameApp->mTerrain = savedTerrain;
        delete part;
    }
    gRenderer.Release();
}

void BM_ForestDraw2000(benchmark::State& state)
{
    DrawTrees(state, true);
}

void BM_PlainKitDraw2000(benchmark::State& state)
{
    DrawTrees(state, false);
}

// Flat ground at height 0 with an upward normal everywhere.
class FlatGround : public Terrain
{
public:
    float GetHeight(const Vector3&) const override { return 0.0f; }
    float GetSurfaceHeight(const Vector3&) const override { return 0.0f; }
    void GetSurfaceNormal(const Vector3&, Vector3& normal) const override { normal = Vector3(0.0f, 0.0f, 1.0f); }
};

// A winding road of 400 centre-line points, 30 units apart, turning
// gently enough that every inner point gets a mitre.
void BM_RoadBuildMesh400(benchmark::State& state)
{
    constexpr int kPoints = 400;
    FlatGround ground;
    R_Road road;
    for (int i = 0; i < kPoints; ++i) {
        const float t = static_cast<float>(i);
        road.mPolyline.mPoints.At(i) = Vector2(100.0f + 30.0f * t, 2000.0f + 400.0f * std::sin(t * 0.05f));
    }
    for (auto _ : state) {
        road.BuildMesh(ground);
        benchmark::DoNotOptimize(road.mChunks.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.counters["chunks"] = static_cast<double>(road.mChunks.size());
}

BENCHMARK(BM_ForestDraw2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainKitDraw2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoadBuildMesh400)->Unit(benchmark::kMicrosecond);

} // namespace
