// The terrain's frame on a 16 x 16 map: SetView + Draw through the game's
// renderer on the software Direct3D device, at 640 x 480 and 1024 x 768,
// against Mesa's llvmpipe (one thread, through OSMesa) drawing the same
// cells as the same 4-vertex fans with the same textures, colours, fog and
// culling. Water and clouds are left out of both, so both draw exactly the
// cells' triangles. Also: the relighting of the 129 x 129 grid when the
// view moves a quadrant (the hitch), and the resident memory after loading
// the map.
//
// Counters: "fps" frames per second (compare the Device and Llvmpipe rows of
// one size), "triangles" per frame; BM_Relight's time is the hitch;
// BM_LoadMap's "rss_MB" is the resident memory after loading and drawing a
// frame, "rss_load_MB" what loading added.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/OsMesaHarness.h"
#include "common/renderer/Material.h"
#include "common/renderer/Renderer.h"
#include "core/Transform.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Window.h"
#include "terrain/Terrain.h"
#include "tests/fixtures/QuadrantWriter.h"

namespace {

namespace fs = std::filesystem;

// Measures drawing, relighting and loading of a generated terrain, and draws the same cells
// through OpenGL for comparison. TerrainRig writes the map and textures to a scratch folder,
// starts gRenderer, loads the terrain and draws one frame; its ok flag stays false if a step
// fails, and each benchmark checks it before using the rig. A frame goes from RenderFrame to the
// DrawScene callback, which finds the rig through the static sRig, so only one rig can be in use
// at a time. MesaTerrain copies cells, colours and matrices out of a rig that has already drawn,
// and from then on draws from its own arrays.
constexpr int32_t kQuadrants = 16;
constexpr int32_t kSamples = kQuadrants * 64;
constexpr int32_t kSquares = kQuadrants * 32;   // ground-type squares per side
constexpr int kTextureSize = 64;
constexpr float kFar = 1500.0f;
constexpr float kFogNear = 400.0f;
constexpr float kFogFar = 1500.0f;
const Vector3 kEye(7300.0f, 7100.0f, 420.0f);
const Vector3 kTarget(8100.0f, 8000.0f, 120.0f);
const Vector3 kUp(0.0f, 0.0f, 1.0f);

// The waves add at most 45 + 18 to either side of 70, so heights stay between 7 and 133 and fit in
// a byte. At (0, 0) both sines are 0 and the height is 70.
double HeightByte(int32_t c, int32_t r)
{
    return 70.0 + 45.0 * std::sin(c * 0.021) * std::cos(r * 0.017) + 18.0 * std::sin(c * 0.09 + r * 0.05);
}

// A ground square spans two height samples, hence the doubling. The result follows the order of
// the texture kinds: above 100 is 1 for rock, below 45 is 2 for dirt, and the rest, such as 70 at
// the origin, is 0 for grass.
int32_t GroundKind(int32_t square, int32_t row)
{
    const double h = HeightByte(2 * square, 2 * row);
    return h > 100.0 ? 1 : h < 45.0 ? 2 : 0;
}

// The second number in statm is the resident size in pages, so 1000 pages of 4096 bytes give
// 4,096,000. If the file cannot be read, the result is 0.
long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The 5-6-5 texels of texture `index` (kind x 4 + variant), row 0 at the
// top, and its BMP file.
std::vector<uint16_t> Texels(int index)
{
    const int base[3][3] = {{60, 110, 45}, {130, 125, 118}, {150, 120, 80}};
    std::vector<uint16_t> texels;
    // Seeding from the index gives each texture its own noise, yet the same noise on every call.
    // The OpenGL side relies on this, as it calls Texels again instead of reading the files.
    uint32_t seed = 1234u + static_cast<uint32_t>(index);
    for (int i = 0; i < kTextureSize * kTextureSize; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The noise is taken from the high bits, as the low bits of such a generator repeat
        // quickly. It runs from -16 to 15 and is added to all three channels alike, so it changes
        // brightness more than hue.
        const int n = static_cast<int>((seed >> 24) & 31) - 16;
        const int* c = base[index / 4];
        const int r = std::clamp(c[0] + n, 0, 255), g = std::clamp(c[1] + n, 0, 255), b = std::clamp(c[2] + n, 0, 255);
        // Keeps the top 5, 6 and 5 bits. The plain grass colour 60, 110, 45 becomes 7, 27 and 5,
        // packed as 15205.
        texels.push_back(static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)));
    }
    return texels;
}

// Writes a 24-bit BMP: a 54-byte header, then the rows from bottom to top in blue, green, red
// order. BMP rows must fill a multiple of 4 bytes; 64 * 3 = 192 does so already, and a texture
// size that is not a multiple of 4 would need padding here.
void WriteBmp(const fs::path& path, const std::vector<uint16_t>& texels)
{
    std::vector<uint8_t> out(54, 0);
    const uint32_t imageBytes = kTextureSize * kTextureSize * 3;
    // Stores the low byte first, as BMP requires, whatever the byte order of the machine.
    auto put32 = [&out](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, 54 + imageBytes);
    put32(10, 54);
    put32(14, 40);
    put32(18, kTextureSize);
    put32(22, kTextureSize);
    // The plane count and the bits per pixel are 16-bit fields; the zero fill of the header
    // already supplies their high bytes.
    out[26] = 1;
    out[28] = 24;
    put32(34, imageBytes);
    for (int y = kTextureSize - 1; y >= 0; --y)
        for (int x = 0; x < kTextureSize; ++x) {
            // Each channel is shifted back up with its low bits zero, so cutting it down to 5-6-5
            // again gives the same texel: 7 becomes 56, and 56 >> 3 is 7.
            const uint16_t p = texels[static_cast<size_t>(y) * kTextureSize + x];
            out.push_back(static_cast<uint8_t>((p & 31) << 3));
            out.push_back(static_cast<uint8_t>(((p >> 5) & 63) << 2));
            out.push_back(static_cast<uint8_t>((p >> 11) << 3));
        }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                                 static_cast<std::streamsize>(out.size()));
}

// The index must lie between 0 and 11. For example, 6 gives kind 1 and variant 2, which is
// "rockb.bmp".
std::string TextureName(int index)
{
    static const char* const kKinds[3] = {"grass", "rock", "dirt"};
    static const char* const kVariants[4] = {"", "a", "b", "c"};
    return std::string(kKinds[index / 4]) + kVariants[index % 4] + ".bmp";
}

// The renderer gets each message first, and DefWindowProcA takes those it leaves unhandled.
LRESULT WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    bool handled = false;
    LRESULT result = 0;
    gRenderer.HandleWindowMessage(&handled, &result, window, message, wParam, lParam);
    return handled ? result : DefWindowProcA(window, message, wParam, lParam);
}

// A data folder with the map and its textures, the renderer started
// headless at one size and the terrain loaded; made once per size.
class TerrainRig
{
public:
    // A failed step returns early with ok still false. The object is fully constructed even then,
    // so the destructor runs and has to cope with a missing window or terrain.
    TerrainRig(int width, int height) : mWidth(width), mHeight(height)
    {
        setenv("BRANNOCH_HEADLESS", "1", 1);
        SetDebugOutputSink([](const char*) {});
        mFolder = fs::temp_directory_path() / ("brannoch-bench-terrain-" + std::to_string(getpid()));
        fs::create_directories(mFolder / "terrain");
        fixtures::QuadrantWriter writer(kQuadrants, kQuadrants);
        // Heights are rounded to the nearest whole number before they are narrowed to a byte; the
        // clamp guards that cast if the height formula is changed.
        writer.SetWorldHeights([](int32_t c, int32_t r) {
            return static_cast<uint8_t>(std::clamp(std::lround(HeightByte(c, r)), 0L, 255L));
        });
        writer.waterLevel = -1.0f;
        writer.Write(mFolder / "terrain" / "bench.tgf");
        for (int i = 0; i < 12; ++i)
            WriteBmp(mFolder / TextureName(i), Texels(i));
        // The map and the textures are later opened by relative names, so this folder has to be
        // the current one before Load runs.
        fs::current_path(mFolder);

        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = WindowProcedure;
        windowClass.lpszClassName = "TerrainBench";
        RegisterClassExA(&windowClass);
        mWindow = CreateWindowExA(0, "TerrainBench", "terrain bench", WS_OVERLAPPEDWINDOW, 0, 0, width, height,
                                  nullptr, nullptr, nullptr, nullptr);
        if (mWindow == nullptr || !gRenderer.Initialize(0, mWindow, nullptr, nullptr) ||
            !gRenderer.Window(width, height))
            return;
        gRenderer.mPresentAtEndOfFrame = false;
        gRenderer.mNearClip = 1.0f;
        gRenderer.mFarClip = kFar;
        gRenderer.mAspectRatio = static_cast<float>(width) / static_cast<float>(height);
        // This takes radians, while SetProjection in Load gets the same 60 degrees as they are.
        // Both must agree, with the same clip distances, or the terrain would choose cells for a
        // different view than the one drawn.
        gRenderer.SetFieldOfView(60.0f * 3.14159265f / 180.0f);

        // Taken after the renderer has started, so that its memory is not counted. The second
        // reading follows the first frame, so what that frame allocates is counted.
        const long before = ResidentBytes();
        if (!Load())
            return;
        gRenderer.SetSceneCallback(DrawScene);
        // Must be set before RenderFrame, because DrawScene uses sRig without checking it.
        sRig = this;
        gRenderer.RenderFrame();
        residentAfterLoad = ResidentBytes();
        residentAdded = residentAfterLoad - before;
        // A first frame without triangles also counts as a failure, since timing an empty view
        // would say nothing about the terrain.
        ok = mTerrain->mTriangleCount > 0;
    }

    // The callback and sRig go first, so that no later frame can reach the terrain. The terrain is
    // freed before the renderer is released, and the window goes after that. The process leaves
    // the scratch folder before deleting it, and errors there are ignored.
    ~TerrainRig()
    {
        gRenderer.SetSceneCallback(nullptr);
        sRig = nullptr;
        mTerrain.reset();
        gRenderer.Release();
        if (mWindow != nullptr)
            DestroyWindow(mWindow);
        std::error_code error;
        fs::current_path(fs::temp_directory_path(), error);
        fs::remove_all(mFolder, error);
    }

    void Frame() { gRenderer.RenderFrame(); }

    // The view both renderers draw from.
    static Transform View()
    {
        Transform view;
        view.LookAt(kEye, kTarget, kUp);
        return view;
    }

    Terrain& terrain() { return *mTerrain; }

    bool ok = false;
    long residentAfterLoad = 0;
    long residentAdded = 0;

private:
    bool Load()
    {
        auto groundTypes = std::make_unique<uint8_t[]>(static_cast<size_t>(kSquares) * kSquares);
        // Rows are stored in reverse: r = 0 goes to row 511, the last one. The stored value is the
        // kind plus one, so it runs from 1 to 3.
        for (int32_t r = 0; r < kSquares; ++r)
            for (int32_t c = 0; c < kSquares; ++c)
                groundTypes[static_cast<size_t>(kSquares - 1 - r) * kSquares + c] =
                    static_cast<uint8_t>(GroundKind(c, r) + 1);
        mTerrain = std::make_unique<Terrain>();
        // The array is moved in, so groundTypes is empty afterwards. Any result but 0 means that
        // the map was not loaded.
        if (mTerrain->Load("terrain/bench.tgf", std::move(groundTypes), static_cast<size_t>(kSquares) * kSquares,
                           3) != 0)
            return false;
        std::vector<std::string> names;
        for (int i = 0; i < 12; ++i)
            names.push_back(TextureName(i));
        mTerrain->SetSunAzimuth(35.0f);
        mTerrain->SetGroundMaterials(names);
        mTerrain->SetFogColor(170, 190, 220);
        mTerrain->mFogNear = kFogNear;
        mTerrain->mFogFar = kFogFar;
        mTerrain->mDrawWater = false;
        mTerrain->mAspect = 0.0f;
        mTerrain->SetProjection(60.0f, static_cast<float>(mWidth) / static_cast<float>(mHeight), 1.0f, kFar);
        return true;
    }

    static void DrawScene(Camera*)
    {
        const Transform view = View();
        gRenderer.SetViewLookAt(kEye, kTarget, kUp);
        Matrix4 terrainView(view);
        // Negating the third element of each row flips the sign of depth in the terrain's view
        // matrix only. The renderer gets its own view from the same eye, target and up vectors, so
        // the two must be changed together.
        for (auto& row : terrainView.m)
            row[2] = -row[2];
        Terrain& terrain = *sRig->mTerrain;
        terrain.SetView(kEye, terrainView);
        TerrainSurface::DrawSettings settings;
        settings.fogOn = true;
        terrain.Draw(settings);
    }

    static inline TerrainRig* sRig = nullptr;
    int mWidth;
    int mHeight;
    fs::path mFolder;
    HWND mWindow = nullptr;
    std::unique_ptr<Terrain> mTerrain;
};

void BM_DeviceTerrainFrame(benchmark::State& state)
{
    TerrainRig rig(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!rig.ok) {
        state.SkipWithError("the renderer or the map could not be set up");
        return;
    }
    for (auto _ : state)
        rig.Frame();
    Surface& back = gRenderer.mBackBuffer;
    void* bits = nullptr;
    DDSURFACEDESC desc{};
    // Reading back happens after the timed loop, and a failed lock just leaves out the dump. The
    // pitch is passed along because a row can take more bytes than its pixels need.
    if (back.Lock(&bits, &desc) && bits != nullptr) {
        bench::DumpFrame("terrain-device", static_cast<const uint16_t*>(bits), static_cast<int>(desc.dwWidth),
                         static_cast<int>(desc.dwHeight), desc.lPitch, false);
        back.Unlock();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles"] = rig.terrain().mTriangleCount;
}

// The relighting of the grid and the cells' materials, done whenever the
// view crosses into another quadrant.
void BM_Relight(benchmark::State& state)
{
    TerrainRig rig(640, 480);
    if (!rig.ok) {
        state.SkipWithError("the renderer or the map could not be set up");
        return;
    }
    for (auto _ : state)
        rig.terrain().ComputeLighting();
}

void BM_LoadMap(benchmark::State& state)
{
    for (auto _ : state) {
        // The rig is built and destroyed inside the loop, so the time covers writing the files,
        // starting the renderer, loading, the first frame and the cleanup.
        TerrainRig rig(640, 480);
        if (!rig.ok) {
            state.SkipWithError("the renderer or the map could not be set up");
            return;
        }
        state.counters["rss_MB"] = static_cast<double>(rig.residentAfterLoad) / (1024.0 * 1024.0);
        state.counters["rss_load_MB"] = static_cast<double>(rig.residentAdded) / (1024.0 * 1024.0);
    }
}

// First, so that the resident memory is the map's and not other rows'.
BENCHMARK(BM_LoadMap)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeviceTerrainFrame)->Args({640, 480})->Args({1024, 768})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Relight)->Unit(benchmark::kMillisecond);

#if defined(BRANNOCH_HAVE_OSMESA)

// The cells the terrain drew in its last frame, as fans with their
// textures, drawn by llvmpipe from the renderer's own matrices.
class MesaTerrain
{
public:
    // The rig must have drawn its first frame already, because the cells, their materials and the
    // lit vertices are read from the state that frame left. If the target could not be made, ok
    // stays false and nothing else is set up.
    MesaTerrain(TerrainRig& rig, int width, int height) : mTarget(width, height)
    {
        if (!mTarget.ok)
            return;
        Terrain& terrain = rig.terrain();
        std::map<Material*, GLuint> textures;
        // Textures are keyed by the renderer's material pointer, so a cell's material leads
        // straight to the OpenGL texture made from the same texels.
        for (int i = 0; i < 12; ++i)
            textures[gRenderer.GetMaterial(TextureName(i).c_str(), true)] =
                bench::OsMesaTarget::UploadTexture(kTextureSize, kTextureSize, Texels(i), false, false);
        TerrainSurface::DrawSettings settings;
        static const float kUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int32_t cell : terrain.CellsToDraw(settings)) {
            // A cell number is row times kCullingSize plus column, so the division gives the row i
            // and the remainder the column j.
            const int32_t i = cell / TerrainSurface::kCullingSize;
            const int32_t j = cell % TerrainSurface::kCullingSize;
            const auto found = textures.find(terrain.mCellMaterials[static_cast<size_t>(cell)]);
            // A material without an entry gets 0, which is OpenGL's default texture.
            mTextures.push_back(found != textures.end() ? found->second : 0);
            // Corners are column and row, listed round the edge so that four vertices make a fan
            // of two triangles. Cell 0 gives (0, 1), (1, 1), (1, 0), (0, 0). The direction also
            // decides which side is culled, so the order must be kept.
            const int32_t corners[4][2] = {{j, i + 1}, {j + 1, i + 1}, {j + 1, i}, {j, i}};
            for (int k = 0; k < 4; ++k) {
                const Vertex& v = terrain.mVertexGrid[static_cast<size_t>(corners[k][1]) * TerrainSurface::kGridSize +
                                                      static_cast<size_t>(corners[k][0])];
                mXyz.insert(mXyz.end(), {v.x, v.y, v.z});
                const uint32_t color = v.color.mValue;
                // The colour holds red, green and blue from bit 16 downwards, while OpenGL reads
                // the bytes as red, green, blue, alpha: 0xFF102030 becomes 16, 32, 48, 255. Alpha
                // is always written as opaque.
                mRgba.insert(mRgba.end(), {static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                                           static_cast<uint8_t>(color), 255});
                mUv.insert(mUv.end(), {kUv[k][0], kUv[k][1]});
            }
        }
        triangles = 2 * static_cast<int>(mTextures.size());
        D3DMATRIX projection;
        gRenderer.BuildProjectionMatrix(&projection);
        bench::OsMesaTarget::LoadProjection(projection);
        Renderer::TransformToMatrix(TerrainRig::View(), mView);
        uint8_t r = 0, g = 0, b = 0;
        terrain.GetFogColor(r, g, b);
        // Packs the fog colour in the same layout: 170, 190, 220 becomes 0xFFAABEDC.
        bench::OsMesaTarget::SetSceneStates(0xFF000000u | r << 16 | g << 8 | b, kFogNear, kFogFar);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        // OpenGL keeps these addresses and reads from them at each draw, so the pointers are set
        // after the vectors are filled, and the vectors must not change while Frame is in use.
        glVertexPointer(3, GL_FLOAT, 0, mXyz.data());
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, mRgba.data());
        glTexCoordPointer(2, GL_FLOAT, 0, mUv.data());
        ok = glGetError() == GL_NO_ERROR;
    }

    void Frame()
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // No transpose is needed: Direct3D's row-vector matrix stored by rows has the same memory
        // layout as OpenGL's column-vector matrix stored by columns.
        glLoadMatrixf(&mView._11);
        // No texture has this name, so the first cell always binds its own. After that a bind
        // happens only when the texture differs from the previous cell's.
        GLuint current = ~0u;
        for (size_t c = 0; c < mTextures.size(); ++c) {
            if (mTextures[c] != current) {
                current = mTextures[c];
                glBindTexture(GL_TEXTURE_2D, current);
            }
            // Each cell owns four vertices in a row, so cell 3 starts at vertex 12.
            glDrawArrays(GL_TRIANGLE_FAN, static_cast<GLint>(4 * c), 4);
        }
        // Waits until the drawing is done; without it the loop could time the queueing of commands
        // rather than the frame.
        glFinish();
    }

    void Dump() const { mTarget.Dump("terrain-llvmpipe"); }

    bool ok = false;
    int triangles = 0;
    std::string name() const { return mTarget.name; }

private:
    bench::OsMesaTarget mTarget;
    D3DMATRIX mView{};
    std::vector<GLuint> mTextures;
    std::vector<float> mXyz, mUv;
    std::vector<uint8_t> mRgba;
};

void BM_LlvmpipeTerrainFrame(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    TerrainRig rig(width, height);
    if (!rig.ok) {
        state.SkipWithError("the renderer or the map could not be set up");
        return;
    }
    // Declared after the rig whose terrain it reads, so it is destroyed before the rig is.
    MesaTerrain mesa(rig, width, height);
    if (!mesa.ok) {
        state.SkipWithError("OSMesa could not be set up");
        return;
    }
    for (auto _ : state)
        mesa.Frame();
    mesa.Dump();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles"] = mesa.triangles;
    // Puts the OpenGL target's name beside the result, to show which renderer was measured.
    state.SetLabel(mesa.name());
}

BENCHMARK(BM_LlvmpipeTerrainFrame)->Args({640, 480})->Args({1024, 768})->Unit(benchmark::kMillisecond);

#endif

} // namespace
