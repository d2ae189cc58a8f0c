// The device the renderer takes from the stand-in's list: the hardware device
// by default, the RGB emulation device with the software option, and what
// follows from the choice: where the buffers and textures live, how
// double-sided faces are built and drawn, and the texture memory that sets
// the texture reduction.
#include <gtest/gtest.h>

#include "TextureTestSupport.h"
#include "common/renderer/LitTriangleListPart.h"
#include "common/renderer/Material.h"
#include "common/renderer/Mesh.h"
#include "common/renderer/Texture.h"

namespace {

using namespace texture_test;

constexpr unsigned kTextureMemory = 64u * 1024 * 1024;
// Free texture memory from which the application keeps the reduction at 1.
constexpr unsigned kFullSizeTextureMemory = 0x400000;

struct Choice
{
    const char* name;
    int flags;
    bool fullScreen;
    const GUID* device;
    bool hardware;   // also: buffers and textures in video memory
    int doubleSidedTriangles;
};

const Choice kChoices[] = {
    {"window", 0, false, &IID_IDirect3DHALDevice, true, 1},
    {"full screen", 0, true, &IID_IDirect3DHALDevice, true, 1},
    {"software option, window", 7, false, &IID_IDirect3DRGBDevice, false, 2},
    {"software option, full screen", 7, true, &IID_IDirect3DRGBDevice, false, 2},
};

class DeviceChoiceTest : public TextureTest
{
protected:
    void Start(const Choice& choice, int width = 640, int height = 480)
    {
        ASSERT_TRUE(gRenderer.Initialize(choice.flags, renderer_test::MakeWindow(width, height), nullptr, nullptr));
        ASSERT_TRUE(choice.fullScreen ? gRenderer.Fullscreen(width, height, 16) : gRenderer.Window(width, height));
        unsigned kind = 2;
        ASSERT_TRUE(gRenderer.ChooseTextureFormat(&kind));
    }

    // One triangle in the plane z = 0 round the origin, in either winding.
    static void FillTriangle(Mesh& mesh, Material* material, bool reversed)
    {
        const Vector3 corners[3] = {{-3.0f, -3.0f, 0.0f}, {3.0f, -3.0f, 0.0f}, {0.0f, 3.0f, 0.0f}};
        for (int k = 0; k < 3; ++k) {
            mesh.SetVertexPosition(k, corners[k]);
            VertexRecord& record = mesh.GetVertexRecord(k);
            record.mNormal = Vector3(0, 0, -1);
            record.mColor = Color(0xFFFFFFFFu);
        }
        Face& face = mesh.GetFace(0);
        face.mOwner = &mesh;
        if (reversed) {
            face.SetVertexIndices(0, 2, 1);
            face.SetNormalIndices(0, 2, 1);
        } else {
            face.SetVertexIndices(0, 1, 2);
            face.SetNormalIndices(0, 1, 2);
        }
        face.SetMaterial(material);
        mesh.ComputeBounds();
    }

    // Draws the part in one frame, seen from z = -5, and tells whether the
    // centre of the picture was drawn over.
    static bool CoversTheCentre(ModelPart& part)
    {
        sPart = &part;
        gRenderer.SetSceneCallback(DrawPart);
        const bool drawn = gRenderer.RenderFrame();
        gRenderer.SetSceneCallback(nullptr);
        sPart = nullptr;
        EXPECT_TRUE(drawn);
        return PixelAt(gRenderer.mBackBuffer, gRenderer.mBufferWidth / 2, gRenderer.mBufferHeight / 2) != 0;
    }

    void TearDown() override
    {
        gRenderer.SetSceneCallback(nullptr);
        TextureTest::TearDown();
    }

private:
    static void DrawPart(Camera*)
    {
        gRenderer.SetNearClip(1.0f);
        gRenderer.SetFarClip(100.0f);
        gRenderer.SetViewLookAt(Vector3(0, 0, -5), Vector3(0, 0, 0), Vector3(0, 1, 0));
        gRenderer.ClearViewport();
        sPart->DrawAt(Vector3(0, 0, 0), Quat(), Vector3(1, 1, 1), 0, ModelPart::kPassOpaque);
    }

    static inline ModelPart* sPart = nullptr;
};

TEST_F(DeviceChoiceTest, TheSoftwareOptionDecidesTheDeviceAndWhereSurfacesLive)
{
    for (const Choice& choice : kChoices) {
        SCOPED_TRACE(choice.name);
        Start(choice);
        ASSERT_NE(gRenderer.mCurrentDevice, nullptr);
        EXPECT_EQ(gRenderer.mCurrentDevice->mGuid, *choice.device);
        EXPECT_EQ(gRenderer.CurrentDeviceIsHardware(), choice.hardware);
        EXPECT_EQ(gRenderer.mSoftwareRasterizer, !choice.hardware);
        // With the software option the hardware device is not even listed.
        EXPECT_EQ(gRenderer.mDeviceCount, choice.hardware ? 2 : 1);
        EXPECT_EQ(gRenderer.mBackBufferInVideoMemory, choice.hardware);
        EXPECT_EQ((gRenderer.mBackBuffer.mDesc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY) != 0, choice.hardware);
        EXPECT_EQ(gRenderer.mZBufferInVideoMemory, choice.hardware);
        gRenderer.Release();
    }
}

TEST_F(DeviceChoiceTest, TexturesKeepTheirFullSize)
{
    WriteFile("big.bmp", Bmp24(256, 256, Solid(256, 256, Rgba{30, 60, 90, 255})));
    for (const Choice& choice : kChoices) {
        SCOPED_TRACE(choice.name);
        Start(choice);
        unsigned total = 0, free = 0;
        ASSERT_TRUE(gRenderer.GetAvailableTextureMemory(&total, &free, 0));
        EXPECT_EQ(total, kTextureMemory);
        EXPECT_GE(free, kFullSizeTextureMemory);

        TextureManager& manager = *gRenderer.mTextureManager;
        Texture* big = manager.GetTexture(PathOf("big.bmp").c_str(), false);
        ASSERT_NE(big, nullptr);
        ASSERT_TRUE(manager.LoadAllTextures());
        EXPECT_EQ(manager.mReduction, 1);
        EXPECT_EQ(WidthOf(*big), 256);
        EXPECT_EQ(HeightOf(*big), 256);
        EXPECT_EQ((big->mDesc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY) != 0, choice.hardware);
        EXPECT_NE(big->mHandle, 0u);
        gRenderer.Release();
    }
}

TEST_F(DeviceChoiceTest, DoubleSidedFacesShowFromBehindOnBothDevices)
{
    for (const Choice& choice : kChoices) {
        if (choice.fullScreen)
            continue;
        SCOPED_TRACE(choice.name);
        Start(choice, 64, 64);
        Material* one = gRenderer.GetColorMaterial(Color(0xFFC86432u));
        Material* both = gRenderer.GetColorMaterial(Color(0xFF3264C8u));
        ASSERT_NE(one, nullptr);
        ASSERT_NE(both, nullptr);
        both->mDoubleSided = true;

        int oneSidedShown = 0;
        for (bool reversed : {false, true}) {
            Mesh single;
            FillTriangle(single, one, reversed);
            LitTriangleListPart singlePart;
            ASSERT_TRUE(singlePart.Build(&single, nullptr));
            ASSERT_EQ(singlePart.mOpaqueLists.mCount, 1);
            EXPECT_EQ(singlePart.mOpaqueLists.mHead->mValue->mTriangleCount, 1);
            oneSidedShown += CoversTheCentre(singlePart) ? 1 : 0;

            Mesh doubled;
            FillTriangle(doubled, both, reversed);
            LitTriangleListPart doubledPart;
            ASSERT_TRUE(doubledPart.Build(&doubled, nullptr));
            ASSERT_EQ(doubledPart.mOpaqueLists.mCount, 1);
            // The emulation device gets the face twice, once in each winding;
            // the hardware device once, drawn with culling off.
            EXPECT_EQ(doubledPart.mOpaqueLists.mHead->mValue->mTriangleCount, choice.doubleSidedTriangles);
            EXPECT_TRUE(CoversTheCentre(doubledPart)) << (reversed ? "reversed" : "as given");
        }
        // One of the two windings faces away and is culled when single-sided.
        EXPECT_EQ(oneSidedShown, 1);
        gRenderer.Release();
    }
}

} // namespace
