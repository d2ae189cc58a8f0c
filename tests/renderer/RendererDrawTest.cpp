// Primitive drawing on both paths, material and texture binding, the box
// mesh and the screenshot writer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "DrawTestSupport.h"
#include "PixelSurface.h"
#include "common/renderer/ClipVertex.h"
#include "common/renderer/Clipper.h"
#include "common/renderer/Material.h"
#include "common/renderer/Mesh.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/ScreenVertex.h"
#include "common/renderer/SoftwareRasterizer.h"
#include "common/renderer/Texture.h"
#include "common/renderer/Vertex.h"
#include "common/renderer/Viewport.h"
#include "platform/ddraw/FaultInjector.h"
#include "platform/ddraw/SoftwareDevice.h"
#include "platform/win32/FileSystem.h"
#include "fixtures/StubDevice.h"

namespace {

// Records which vertices reach the drawer: each test vertex carries its
// index in its colour.
std::vector<std::vector<uint32_t>>& DrawnIds()
{
    // The drawer is a plain function that receives no test object, so its results go into static
    // storage. That storage outlives each test and has to be cleared before use.
    static std::vector<std::vector<uint32_t>> ids;
    return ids;
}

void RecordIds(SoftwareRasterizer*, const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c)
{
    DrawnIds().push_back({a->color, b->color, c->color});
}

// A device double counting the draw calls forwarded to it.
class DrawDevice final : public StubDevice
{
public:
    int drawPrimitive = 0;
    int drawIndexed = 0;
    DWORD lastType = 0;

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE, LPVOID, DWORD, DWORD) override
    {
        ++drawPrimitive;
        lastType = type;
        return D3D_OK;
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE, LPVOID, DWORD, WORD*, DWORD, DWORD) override
    {
        ++drawIndexed;
        lastType = type;
        return D3D_OK;
    }
};

// A renderer of its own on the software path, with a 200 x 200 viewport,
// identity transforms and a drawer that records.
class SoftwarePathTest : public ::testing::Test
{
protected:
    // mViewport is built from mRenderer, which must therefore be declared before it.
    SoftwarePathTest() : mTarget(200, 200), mViewport(mRenderer)
    {
        mViewport.mData.dwWidth = 200;
        mViewport.mData.dwHeight = 200;
        mRenderer.mCurrentViewport = &mViewport;
        mRenderer.mSoftwareRasterizer = true;
        mRenderer.mDevice = &mDevice;
        mRenderer.mRasterizer->SetRenderTargets(&mTarget, nullptr);
        // Replaces the triangle drawer, so tests see which triangles reach it and in what order,
        // not pixels.
        mRenderer.mRasterizer->mDrawer = RecordIds;
        DrawnIds().clear();
    }

    // Runs before the members are destroyed. The viewport goes before the renderer, so the
    // renderer's pointer to it is cleared while both still exist.
    ~SoftwarePathTest() override
    {
        mRenderer.mCurrentViewport = nullptr;
        mRenderer.mDevice = nullptr;
    }

    // Screen vertices in a zigzag that keeps every strip triangle clockwise.
    static std::vector<ScreenVertex> Strip(unsigned count)
    {
        // The integer division i / 2 puts vertices in pairs at the same x. With count 5 the x
        // values are 10, 10, 46, 46 and 82; even vertices sit at y 50 and odd ones at y 10.
        std::vector<ScreenVertex> v(count);
        for (unsigned i = 0; i < count; ++i)
            v[i] = ScreenVertex{10.0f + 180.0f * static_cast<float>(i / 2) / static_cast<float>(count),
                                (i & 1) ? 10.0f : 50.0f, 0.5f, 1.0f, i, 0, 0.0f, 0.0f};
        return v;
    }

    // Lit vertices of the same zigzag in clip space (identity transforms).
    static std::vector<Vertex> LitStrip(unsigned count)
    {
        std::vector<Vertex> v(count);
        for (unsigned i = 0; i < count; ++i) {
            // The signs of y are the reverse of Strip's because y points up in clip space. All
            // points stay inside the clip volume, so no triangle is split or dropped and the
            // indices arrive unchanged.
            v[i].SetPosition(-0.9f + 1.8f * static_cast<float>(i / 2) / static_cast<float>(count),
                             (i & 1) ? 0.5f : -0.5f, 0.5f);
            v[i].color = Color(i);
        }
        return v;
    }

    // The target and the device come before the renderer that points to them, so they are
    // destroyed after it.
    PixelSurface mTarget;
    DrawDevice mDevice;
    Renderer mRenderer;
    Viewport mViewport;
};

// Lets an expected triangle be written inside a test macro, where the commas of a bare brace list
// would split the argument.
std::vector<uint32_t> Ids(uint32_t a, uint32_t b, uint32_t c)
{
    return {a, b, c};
}

} // namespace

TEST_F(SoftwarePathTest, CountsAndTypesAreChecked)
{
    std::vector<ScreenVertex> v = Strip(6);
    // The arguments are primitive type, vertex type, vertices, count and flags. Type 4 is a
    // triangle list, 5 a strip and 6 a fan; vertex type 3 goes with ScreenVertex and 2 with
    // Vertex.
    EXPECT_EQ(mRenderer.DrawPrimitive(4, 3, v.data(), 0, 0), E_INVALIDARG);
    // A list needs a multiple of three vertices, so 4 is refused outright and not cut down to one
    // triangle.
    EXPECT_EQ(mRenderer.DrawPrimitive(4, 3, v.data(), 4, 0), E_INVALIDARG);
    // Strips and fans need at least three vertices.
    EXPECT_EQ(mRenderer.DrawPrimitive(6, 3, v.data(), 2, 0), E_INVALIDARG);
    EXPECT_EQ(mRenderer.DrawPrimitive(5, 3, nullptr, 3, 0), E_INVALIDARG);
    EXPECT_TRUE(DrawnIds().empty());
    EXPECT_EQ(mRenderer.DrawPrimitive(5, 3, v.data(), 3, 0), D3D_OK);
    EXPECT_EQ(DrawnIds().size(), 1u);
    // Other primitive types go to the device, as does everything off the
    // software path (count 0 is refused there too).
    EXPECT_EQ(mRenderer.DrawPrimitive(2, 3, v.data(), 2, 0), D3D_OK);
    EXPECT_EQ(mDevice.drawPrimitive, 1);
    mRenderer.mSoftwareRasterizer = false;
    EXPECT_EQ(mRenderer.DrawPrimitive(4, 3, v.data(), 0, 0), E_INVALIDARG);
    EXPECT_EQ(mRenderer.DrawPrimitive(4, 3, v.data(), 3, 0), D3D_OK);
    // Only the call with three vertices was added; the one with count 0 was refused before it
    // reached the device.
    EXPECT_EQ(mDevice.drawPrimitive, 2);
}

TEST_F(SoftwarePathTest, StripsAndFansKeepTheirOrder)
{
    std::vector<ScreenVertex> strip = Strip(5);
    ASSERT_EQ(mRenderer.DrawPrimitive(5, 3, strip.data(), 5, 0), D3D_OK);
    ASSERT_EQ(DrawnIds().size(), 3u);
    EXPECT_EQ(DrawnIds()[0], Ids(0, 1, 2));
    // Every second strip triangle has its last two vertices swapped, (1, 3, 2) and not (1, 2, 3),
    // so that all of them keep the same winding.
    EXPECT_EQ(DrawnIds()[1], Ids(1, 3, 2));
    EXPECT_EQ(DrawnIds()[2], Ids(2, 3, 4));

    DrawnIds().clear();
    // A fan around a centre, clockwise on the screen.
    std::vector<ScreenVertex> fan = {{100, 100, 0.5f, 1, 0, 0, 0, 0}, {40, 40, 0.5f, 1, 1, 0, 0, 0},
                                     {100, 20, 0.5f, 1, 2, 0, 0, 0},  {160, 40, 0.5f, 1, 3, 0, 0, 0},
                                     {180, 100, 0.5f, 1, 4, 0, 0, 0}};
    ASSERT_EQ(mRenderer.DrawPrimitive(6, 3, fan.data(), 5, 0), D3D_OK);
    ASSERT_EQ(DrawnIds().size(), 3u);
    EXPECT_EQ(DrawnIds()[0], Ids(0, 1, 2));
    // Each fan triangle starts at vertex 0 and takes the next two neighbours, so five vertices
    // give three triangles.
    EXPECT_EQ(DrawnIds()[1], Ids(0, 2, 3));
    EXPECT_EQ(DrawnIds()[2], Ids(0, 3, 4));
}

// The draw overwrites the vertices it is given, so the same array cannot be drawn again as screen
// vertices. Each position is mapped from the viewport to -1..1 with y flipped, then multiplied by
// w, and w replaces rhw.
TEST_F(SoftwarePathTest, ScreenVerticesBecomeClipSpaceInTheCallersArray)
{
    mViewport.mData.dwX = 20;
    mViewport.mData.dwY = 10;
    mViewport.mData.dwWidth = 160;
    mViewport.mData.dwHeight = 120;
    mRenderer.mAspectRatio = 160.0f / 120.0f;
    std::vector<ScreenVertex> v = {{20, 10, 0.25f, 1, 0, 0, 0, 0}, {180, 10, 0.25f, 1, 1, 0, 0, 0},
                                   {20, 130, 0.25f, 0.5f, 2, 0, 0, 0}};
    ASSERT_EQ(mRenderer.DrawPrimitive(4, 3, v.data(), 3, 0), D3D_OK);
    // x 20 is the left edge: (20 - 20) / 160 * 2 - 1 = -1. y 10 is the top edge and becomes 1.
    EXPECT_FLOAT_EQ(v[0].sx, -1.0f);
    EXPECT_FLOAT_EQ(v[0].sy, 1.0f);
    EXPECT_FLOAT_EQ(v[0].sz, 0.25f);
    EXPECT_FLOAT_EQ(v[0].rhw, 1.0f);
    EXPECT_FLOAT_EQ(v[1].sx, 1.0f);
    // rhw 0.5: w 2, everything scaled by it.
    EXPECT_FLOAT_EQ(v[2].sx, -2.0f);
    // y 130 is the bottom edge, -1 before scaling and -2 after it.
    EXPECT_FLOAT_EQ(v[2].sy, -2.0f);
    EXPECT_FLOAT_EQ(v[2].rhw, 2.0f);
    EXPECT_EQ(DrawnIds().size(), 1u);
}

TEST_F(SoftwarePathTest, IndexedStripsAndFansGoToTheDeviceAndBadIndicesAreRefused)
{
    std::vector<ScreenVertex> v = Strip(6);
    const uint16_t indices[] = {0, 1, 2, 2, 1, 3};
    // Only indexed triangle lists are rasterized here. Indexed strips and fans go to the device
    // even on the software path, and their vertices are left unconverted.
    EXPECT_EQ(mRenderer.DrawIndexedPrimitive(5, 3, v.data(), 6, indices, 6, 0), D3D_OK);
    EXPECT_EQ(mRenderer.DrawIndexedPrimitive(6, 3, v.data(), 6, indices, 6, 0), D3D_OK);
    EXPECT_EQ(mDevice.drawIndexed, 2);
    EXPECT_TRUE(DrawnIds().empty());

    // Valid indices are 0 to 5. The 6 stands in the second triangle, yet the first is not drawn
    // either: all indices are checked before any work starts.
    const uint16_t bad[] = {0, 1, 2, 2, 1, 6};
    EXPECT_EQ(mRenderer.DrawIndexedPrimitive(4, 3, v.data(), 6, bad, 6, 0), E_INVALIDARG);
    EXPECT_TRUE(DrawnIds().empty());
    // Nothing was converted either.
    EXPECT_FLOAT_EQ(v[0].sx, 10.0f);

    // The refused call left the vertices in screen space, so the same array can be used again
    // here.
    EXPECT_EQ(mRenderer.DrawIndexedPrimitive(4, 3, v.data(), 6, indices, 6, 0), D3D_OK);
    ASSERT_EQ(DrawnIds().size(), 2u);
    EXPECT_EQ(DrawnIds()[0], Ids(0, 1, 2));
    EXPECT_EQ(DrawnIds()[1], Ids(2, 1, 3));
}

TEST_F(SoftwarePathTest, CallsBeyondTheTransformBufferDrawEveryTriangle)
{
    // Too many vertices for one pass through the transform buffer, so the strip has to be drawn in
    // pieces. The pieces must overlap and keep the odd and even turns in step, or triangles at the
    // joins would be lost or wound the wrong way.
    const unsigned count = 2500;
    std::vector<Vertex> strip = LitStrip(count);
    ASSERT_EQ(mRenderer.DrawPrimitive(5, 2, strip.data(), count, 0), D3D_OK);
    ASSERT_EQ(DrawnIds().size(), count - 2);
    for (unsigned t = 0; t < count - 2; ++t) {
        // The same swap as in a short strip: triangle 1 is (1, 3, 2) and triangle 2 is (2, 3, 4).
        const std::vector<uint32_t> want = (t & 1) ? Ids(t, t + 2, t + 1) : Ids(t, t + 1, t + 2);
        ASSERT_EQ(DrawnIds()[t], want) << t;
    }

    DrawnIds().clear();
    std::vector<Vertex> list(3 * 700);
    for (unsigned i = 0; i < list.size(); ++i) {
        // Top left, top right, bottom middle: clockwise on the screen.
        const float corner[3][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, -0.5f}};
        list[i].SetPosition(corner[i % 3][0], corner[i % 3][1], 0.5f);
        list[i].color = Color(i);
    }
    ASSERT_EQ(mRenderer.DrawPrimitive(4, 2, list.data(), static_cast<unsigned>(list.size()), 0), D3D_OK);
    ASSERT_EQ(DrawnIds().size(), 700u);
    EXPECT_EQ(DrawnIds()[699], Ids(2097, 2098, 2099));

    DrawnIds().clear();
    std::vector<uint16_t> indices;
    for (unsigned i = 0; i < list.size(); ++i)
        indices.push_back(static_cast<uint16_t>(list.size() - 1 - i));
    // Reversed order reverses the winding: rebuild clockwise triangles.
    for (size_t i = 0; i < indices.size(); i += 3)
        std::swap(indices[i], indices[i + 2]);
    ASSERT_EQ(mRenderer.DrawIndexedPrimitive(4, 2, list.data(), static_cast<unsigned>(list.size()), indices.data(),
                                             static_cast<unsigned>(indices.size()), 0),
              D3D_OK);
    ASSERT_EQ(DrawnIds().size(), 700u);
    // The reversed indices start 2099, 2098, 2097, and swapping the outer two gives 2097, 2098,
    // 2099. The last triangle of the list is thus drawn first.
    EXPECT_EQ(DrawnIds()[0], Ids(2097, 2098, 2099));
}

TEST_F(SoftwarePathTest, TheCountingDrawCountsAndCallsItsHooks)
{
    // The hooks are lambdas without captures, so the totals have to be static; they are reset
    // because statics keep their values when the test is repeated.
    static int before = 0, after = 0;
    before = after = 0;
    mRenderer.mBeforeLitDraw = [](void*, int count) { before += count; };
    mRenderer.mAfterLitDraw = [](void*, int count) { after += count; };
    std::vector<Vertex> v = LitStrip(4);
    // Seven indices make two triangles and one left over. This call ignores the extra index,
    // whereas DrawPrimitive refuses a list count that is not a multiple of three.
    const uint16_t indices[] = {0, 1, 2, 2, 1, 3, 0};
    EXPECT_EQ(mRenderer.DrawIndexedTriangles(v.data(), 4, indices, 7, 0), D3D_OK);
    EXPECT_EQ(mRenderer.mTrianglesDrawn, 2);
    // Counts the four vertices passed in, not the indices; the hooks receive the same number.
    EXPECT_EQ(mRenderer.mVerticesDrawn, 4);
    EXPECT_EQ(before, 4);
    EXPECT_EQ(after, 4);
    EXPECT_EQ(DrawnIds().size(), 2u);
}

TEST_F(SoftwarePathTest, AViewportWithoutWidthDrawsNothing)
{
    mViewport.mData.dwWidth = 0;
    std::vector<ScreenVertex> v = Strip(3);
    // An empty viewport counts as success with nothing to draw, not as a bad argument.
    EXPECT_EQ(mRenderer.DrawPrimitive(4, 3, v.data(), 3, 0), D3D_OK);
    EXPECT_TRUE(DrawnIds().empty());
}

TEST(BoxMesh, EveryFaceFacesItsRecordNormal)
{
    Mesh mesh;
    Renderer::BuildBoxMesh(2.0f, 4.0f, 6.0f, &mesh);
    // Eight corners, one record for each of the six sides and two triangles per side.
    ASSERT_EQ(mesh.mPositions.mCount, 8);
    ASSERT_EQ(mesh.mRecords.mCount, 6);
    ASSERT_EQ(mesh.mFaces.mCount, 12);
    // The sizes are full lengths, so the corners lie at half of them: 1, 2 and 3. Corner 0 is
    // positive on every axis, and corner 7, with all three bits set, has the negative values.
    EXPECT_EQ(mesh.GetVertexPosition(0).x, 1.0f);
    EXPECT_EQ(mesh.GetVertexPosition(0).y, 2.0f);
    EXPECT_EQ(mesh.GetVertexPosition(0).z, 3.0f);
    EXPECT_EQ(mesh.GetVertexPosition(7).x, -1.0f);
    EXPECT_EQ(mesh.GetVertexPosition(7).z, -3.0f);
    EXPECT_EQ(mesh.GetVertexPosition(5).y, 2.0f);   // bit 1 clear
    for (int i = 0; i < 12; ++i) {
        Face& face = mesh.GetFace(i);
        EXPECT_EQ(face.mOwner, &mesh);
        // This normal comes from the order of the face's vertices, so a face wound the wrong way
        // would give the opposite of its stored normal.
        const Vector3 n = face.CalculateNormal();
        const Vector3& r = face.GetRecord(0).mNormal;
        EXPECT_NEAR(n.x, r.x, 1e-3f) << i;
        EXPECT_NEAR(n.y, r.y, 1e-3f) << i;
        EXPECT_NEAR(n.z, r.z, 1e-3f) << i;
        EXPECT_EQ(face.GetRecord(0).mColor, Color(0xFF646464u));
    }
}

namespace {

class BindingTest : public draw_test::ReadyRendererTest
{
protected:
    void SetUp() override
    {
        ReadyRendererTest::SetUp();
        // The emulation device, whose flat-colour materials have textures.
        DDrawSettings::Get().SetDevices({DDrawSettings::SoftwareDeviceOffer()});
        // The device list has to be in place before the renderer starts and picks from it.
        Start();
    }

    DWORD TextureState() const
    {
        // Reads back what the device was last told, so the tests check the real binding and not
        // just the renderer's own pointers.
        return SoftwareDevice::From(gRenderer.mDevice)->RenderState(D3DRENDERSTATE_TEXTUREHANDLE);
    }
};

} // namespace

TEST_F(BindingTest, ADefaultMaterialComesWithEveryDevice)
{
    ASSERT_NE(gRenderer.mDefaultMaterial, nullptr);
    EXPECT_EQ(gRenderer.mDefaultMaterial->GetDiffuseColor(), Color(0xFF000000u));
    EXPECT_NE(gRenderer.mDefaultMaterial->mHandle, 0u);
    // Switching to another window size must leave a default material in place as well.
    ASSERT_TRUE(gRenderer.Window(320, 240));
    EXPECT_NE(gRenderer.mDefaultMaterial, nullptr);
    ASSERT_TRUE(gRenderer.Release());
    EXPECT_EQ(gRenderer.mDefaultMaterial, nullptr);
}

TEST_F(BindingTest, TexturesAndMaterialsAreBound)
{
    Material* red = gRenderer.GetColorMaterial(kColorRed);
    ASSERT_NE(red, nullptr);
    ASSERT_NE(red->mTexture, nullptr);
    // An arbitrary number that is easy to recognise when the device's texture state is read back.
    red->mTexture->mHandle = 77;
    // One call binds two things: the material's handle through a light state and its texture
    // through a render state.
    EXPECT_TRUE(gRenderer.SetMaterial(red));
    EXPECT_EQ(gRenderer.mCurrentMaterial, red);
    EXPECT_EQ(gRenderer.mCurrentTexture, red->mTexture);
    EXPECT_EQ(TextureState(), 77u);
    EXPECT_EQ(SoftwareDevice::From(gRenderer.mDevice)->LightState(D3DLIGHTSTATE_MATERIAL), red->mHandle);

    // Null is a valid argument that unbinds the texture; the device is sent handle 0.
    EXPECT_TRUE(gRenderer.SetTexture(nullptr));
    EXPECT_EQ(gRenderer.mCurrentTexture, nullptr);
    EXPECT_EQ(TextureState(), 0u);

    // With texturing off a material leaves the texture alone.
    gRenderer.mTexturingOn = false;
    Material* blue = gRenderer.GetColorMaterial(kColorBlue);
    EXPECT_TRUE(gRenderer.SetMaterial(blue));
    // Still null from the SetTexture call above, because SetMaterial did not touch the binding.
    EXPECT_EQ(gRenderer.mCurrentTexture, nullptr);
    gRenderer.mTexturingOn = true;

    // Textures off: every texture binds as none.
    gRenderer.mTexturesOn = false;
    // The call succeeds although the texture is not bound, so a true result does not prove that
    // the texture is in use.
    EXPECT_TRUE(gRenderer.SetTexture(red->mTexture));
    EXPECT_EQ(gRenderer.mCurrentTexture, nullptr);
    gRenderer.mTexturesOn = true;

    // Makes the device call fail, to show that the error comes back as false and leaves a trace.
    FaultInjector::Get().Fail("SetLightState", E_FAIL);
    EXPECT_FALSE(gRenderer.SetMaterial(red));
    EXPECT_TRUE(renderer_test::HasTrace("Renderer::SetMaterial() failed"));
    FaultInjector::Get().Fail("SetRenderState", E_FAIL);
    EXPECT_FALSE(gRenderer.SetTexture(red->mTexture));
    EXPECT_TRUE(renderer_test::HasTrace("Renderer::SetTexture() failed"));
}

TEST_F(BindingTest, ScreenshotsAreTwentyFourBitBitmaps)
{
    // The process id keeps test runs at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("draw_shot_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "shot.bmp";
    // One red pixel at the top left shows the row order.
    RECT corner{0, 0, 1, 1};
    gRenderer.mBackBuffer.Fill(nullptr, 0);
    // In a 16-bit 5-6-5 pixel the top five bits are red, so 0xF800 is full red with no green or
    // blue.
    gRenderer.mBackBuffer.Fill(&corner, 0xF800);
    ASSERT_TRUE(gRenderer.SaveBackBuffer(String(ToWindowsPath(file.string()).c_str())));
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 54 header bytes plus 640 * 480 * 3 = 921600 pixel bytes. A row takes 1920 bytes, a multiple
    // of four, so it needs no padding.
    ASSERT_EQ(bytes.size(), 921654u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    // Byte 10 starts the offset of the pixel data, 14 + 40 header bytes; byte 28 starts the bits
    // per pixel.
    EXPECT_EQ(bytes[10], 54);
    EXPECT_EQ(bytes[28], 24);
    // Bottom-up: the top-left pixel is the first of the last row.
    const size_t topLeft = 54 + 3 * 640 * 479;
    // Bitmap pixels are stored blue, green, red, so red is the third byte.
    EXPECT_EQ(bytes[topLeft + 0], 0);
    EXPECT_EQ(bytes[topLeft + 1], 0);
    // The five-bit value is scaled by a whole number: 255 / 31 is 8, so full red becomes 248 and
    // not 255.
    EXPECT_EQ(bytes[topLeft + 2], 31 * (255 / 31));
    // The first stored pixel is the bottom-left one, which must have stayed black.
    EXPECT_EQ(bytes[54 + 2], 0);

    EXPECT_FALSE(gRenderer.SaveSurfaceToBitmap(nullptr, "x.bmp"));
    EXPECT_TRUE(renderer_test::HasLogLine("renderer: SaveSurfaceToBitmap passed a null surface"));
    // The folder does not exist, so opening the file fails; the log line must name the path just
    // as it was passed in.
    const std::string missing = ToWindowsPath((folder / "no" / "such" / "dir" / "x.bmp").string());
    EXPECT_FALSE(gRenderer.SaveBackBuffer(String(missing.c_str())));
    EXPECT_TRUE(renderer_test::HasLogLine("Unable to open file [" + missing + "]"));
    std::filesystem::remove_all(folder);
}
