// Model kits: vertices lit and transformed per second when a 1,000-triangle
// kit is relit and drawn through the device and through the software path,
// and the vertex-normal smoothing of a 5,000-face mesh at load.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "common/renderer/DirectionalLight.h"
#include "common/renderer/LitTriangleListPart.h"
#include "common/renderer/Material.h"
#include "common/renderer/Mesh.h"
#include "common/renderer/ModelKit.h"
#include "common/renderer/Renderer.h"
#include "HeadlessWindow.h"
#include "core/Transform.h"

namespace {

// A gently waved grid of columns x rows quads, two faces each, every corner
// with its own position and a shared record per grid point.
void MakeGrid(Mesh& mesh, int columns, int rows, Material* material)
{
    const int stride = columns + 1;
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= columns; ++x) {
            const int i = y * stride + x;
            const float h = 0.3f * std::sin(0.7f * static_cast<float>(x)) * std::cos(0.5f * static_cast<float>(y));
            mesh.SetVertexPosition(i, Vector3(static_cast<float>(x), static_cast<float>(y), h));
            VertexRecord& r = mesh.GetVertexRecord(i);
            r.mNormal = Vector3(0.0f, 0.0f, 1.0f);
            r.u = static_cast<float>(x) / static_cast<float>(columns);
            r.v = static_cast<float>(y) / static_cast<float>(rows);
            r.mColor = Color(0xFFC0C0C0u);
        }
    int f = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const int a = y * stride + x, b = a + 1, c = a + stride, d = c + 1;
            const int corners[2][3] = {{a, b, c}, {b, d, c}};
            for (const auto& t : corners) {
                Face& face = mesh.GetFace(f++);
                face.mOwner = &mesh;
                face.SetVertexIndices(t[0], t[1], t[2]);
                face.SetNormalIndices(t[0], t[1], t[2]);
                if (material != nullptr)
                    face.SetMaterial(material);
                face.CalculateNormal();
            }
        }
    mesh.ComputeBounds();
}

// Relights the kit (every vertex record once) and draws it: each built
// vertex is transformed once. The camera stands `distance` away: near, the
// kit fills much of the 640 x 480 view; far, it is a few dozen pixels, so
// that lighting and transforming dominate.
void DrawKit(benchmark::State& state, int flags)
{
    if (!gRenderer.Initialize(flags, benchwindow::Window("KitBench"), nullptr, nullptr) ||
        !gRenderer.Window(640, 480)) {
        state.SkipWithError("no renderer");
        return;
    }
    {
        Mesh mesh;
        Color grey;
        grey.Set(180, 180, 180, 255);
        MakeGrid(mesh, 25, 20, gRenderer.GetColorMaterial(grey));
        auto* part = new LitTriangleListPart();
        part->Build(&mesh, nullptr);
        ModelKit kit;
        auto* root = new KitModel("Grid");
        root->mParts[0] = part;
        kit.AddModel(root, 0, 0);
        const float distance = static_cast<float>(state.range(0));
        gRenderer.SetViewLookAt(Vector3(12, 10 - distance, distance * 0.8f), Vector3(12, 10, 0), Vector3(0, 0, 1));
        DirectionalLight light(Vector3(0.3f, 0.4f, -1.0f));
        int64_t vertices = 0;
        for (TriangleList* list : part->mOpaqueLists)
            vertices += list->mVertexCount;
        // Every triangle is drawn, whichever way it faces.
        gRenderer.mRenderStateCache.SetCullMode(2);
        for (auto _ : state) {
            gRenderer.BeginScene();
            part->ClearLighting();
            kit.LightParts(light, 0, 0);
            part->PropagateColors();
            kit.Draw(Vector3(0, 0, 0), Quat(), Vector3(1, 1, 1), 0, 0, 3);
            gRenderer.EndScene();
        }
        state.SetItemsProcessed(state.iterations() * vertices);
        state.counters["triangles"] = static_cast<double>(mesh.mFaces.mCount);
        delete part;
    }
    gRenderer.Release();
}

void BM_DrawKit1000Device(benchmark::State& state)
{
    DrawKit(state, 0);
}

void BM_DrawKit1000Software(benchmark::State& state)
{
    DrawKit(state, 7);
}

void BM_VertexNormals5000(benchmark::State& state)
{
    setenv("BRANNOCH_QUIET_DEBUG", "1", 1);
    Mesh mesh;
    MakeGrid(mesh, 50, 50, nullptr);
    for (auto _ : state)
        mesh.CalculateVertexNormals();
    state.SetItemsProcessed(state.iterations() * mesh.mFaces.mCount);
    state.counters["faces"] = static_cast<double>(mesh.mFaces.mCount);
}

BENCHMARK(BM_DrawKit1000Device)->Arg(40)->Arg(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawKit1000Software)->Arg(40)->Arg(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VertexNormals5000)->Unit(benchmark::kMillisecond);

} // namespace
