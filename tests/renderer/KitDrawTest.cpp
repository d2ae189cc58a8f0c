// A test-made kit of two objects in a hierarchy, loaded, lit and drawn in a
// frame (opaque pass, then transparent pass) through the Direct3D device,
// compared with a golden image; and relit as the vehicles sharing it do.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "KitTestSupport.h"
#include "common/renderer/DirectionalLight.h"
#include "common/renderer/KitModel.h"
#include "common/renderer/LitTriangleListPart.h"
#include "common/renderer/ModelKit.h"

namespace {

using namespace kit_test;

ModelKit* gDrawnKit = nullptr;
int gPasses = 0;

void DrawScene(Camera*)
{
    gRenderer.SetViewLookAt(Vector3(3.5f, -4.5f, 3.5f), Vector3(0, 0, 0.3f), Vector3(0, 0, 1));
    // Culling off: the picture shows the kit's drawing, whichever winding
    // the device takes for front faces.
    gRenderer.mRenderStateCache.SetCullMode(2);
    const Quat turn(Vector3(0, 0, 1), 0.3f);
    gDrawnKit->Draw(Vector3(0, 0, 0), turn, Vector3(1, 1, 1), 0, 0, ModelPart::kPassOpaque);
    gDrawnKit->Draw(Vector3(0, 0, 0), turn, Vector3(1, 1, 1), 0, 0, ModelPart::kPassTransparent);
    ++gPasses;
}

// The back buffer as rows of 16-bit values in hex.
std::string HexImage(Surface& surface)
{
    const std::vector<uint16_t> pixels = ReadPixels(surface);
    std::string text;
    char cell[8];
    for (size_t i = 0; i < pixels.size(); ++i) {
        std::snprintf(cell, sizeof(cell), "%04x", pixels[i]);
        text += cell;
        text += (i + 1) % static_cast<size_t>(surface.mWidth) == 0 ? '\n' : ' ';
    }
    return text;
}

class KitDrawTest : public KitFileTest
{
protected:
    void SetUp() override
    {
        renderer_test::RendererTest::SetUp();
        ASSERT_TRUE(gRenderer.Initialize(0, renderer_test::MakeWindow(64, 48), nullptr, nullptr));
        ASSERT_TRUE(gRenderer.Window(64, 48));
        mSavedFolder = std::filesystem::current_path();
        std::filesystem::current_path(mFolder.Path());
        std::filesystem::create_directories(mFolder.Path() / "Models");
        // The application's projection and gamma, whatever earlier tests set.
        gRenderer.SetFarClip(1000.0f);
        gRenderer.SetNearClip(1.0f);
        gRenderer.SetFieldOfView(1.0471976f);
        gRenderer.SetAspectRatio(4.0f / 3.0f);
        gRenderer.SetGamma(1.0f);
    }
    void TearDown() override
    {
        gRenderer.mSceneCallback = nullptr;
        KitFileTest::TearDown();
    }
};

TEST_F(KitDrawTest, ATwoObjectKitDrawsItsPassesAsTheGoldenImage)
{
    // Dark vertex colours and mid-tone materials, so that the light shows.
    fixtures::KitFile file = fixtures::TwoObjectKit();
    file.materials[0].diffuse = {200, 120, 60};
    file.materials[1].diffuse = {60, 120, 220};
    for (fixtures::KitObject& object : file.objects)
        for (fixtures::KitVertexRecord& record : object.records)
            record.rgb = {40, 40, 40};
    WriteKit("tank.kit", file);
    KitLibrary library;
    ModelKit* kit = library.GetModelKit("Models\\tank.kit");
    ASSERT_NE(kit, nullptr);
    DirectionalLight light(Vector3(-0.5f, 0.7f, -1.0f));
    for (uint16_t first = 0; first < 3; ++first)
        for (uint16_t second = 0; second < 3; ++second)
            kit->LightParts(light, first, second);
    EXPECT_EQ(kit->GetPartPosition("Muzzle", 0, 0), Vector3(2.5f, 0, 1.25f));

    gDrawnKit = kit;
    gPasses = 0;
    gRenderer.mSceneCallback = DrawScene;
    gRenderer.RenderFrame();
    EXPECT_EQ(gPasses, 1);
    // Two lists: the hull's opaque one and the turret's transparent one.
    EXPECT_EQ(gRenderer.mTrianglesDrawn, 24);
    ExpectGolden("Kit_TwoObjects_Device.txt", HexImage(gRenderer.mBackBuffer));
}

} // namespace

namespace {

// Every vertex colour of the kit's parts for the variant pair, root first.
std::vector<uint32_t> PartColours(ModelKit& kit, const char* const names[], int count)
{
    std::vector<uint32_t> colours;
    for (int i = 0; i < count; ++i) {
        KitModel* node = kit.FindPart(String(names[i]));
        if (node == nullptr || node->mParts[0] == nullptr)
            continue;
        auto* part = static_cast<LitTriangleListPart*>(node->mParts[0]);
        for (const std::vector<Vertex*>& record : part->mRecordVertices)
            for (const Vertex* vertex : record)
                colours.push_back(vertex->color.mValue);
    }
    return colours;
}

} // namespace

// Copies of a kit share its parts, and every vehicle that binds a copy
// lights it: the colours must not brighten with the number of vehicles.
TEST_F(KitDrawTest, RelightingSharedPartsGivesTheSameColoursEveryTime)
{
    fixtures::KitFile file = fixtures::TwoObjectKit();
    file.materials[0].diffuse = {92, 104, 58};
    file.materials[0].ambient = {92, 104, 58};
    for (fixtures::KitVertexRecord& record : file.objects[0].records)
        record.rgb = {92, 104, 58};
    WriteKit("olive.kit", file);
    KitLibrary library;
    ModelKit* kit = library.GetModelKit("Models\\olive.kit");
    ASSERT_NE(kit, nullptr);
    ModelKit copy(*kit);
    const float third = 1.0f / std::sqrt(3.0f);
    DirectionalLight light(Vector3(third, third, third));
    light.mColor.Set(255, 255, 255, 255);
    const char* const names[] = {"Hull", "Turret"};

    kit->LightPartsAfresh(light, 0, 0);
    const std::vector<uint32_t> once = PartColours(*kit, names, 2);
    ASSERT_FALSE(once.empty());
    for (int vehicle = 0; vehicle < 4; ++vehicle)
        copy.LightPartsAfresh(light, 0, 0);
    EXPECT_EQ(PartColours(*kit, names, 2), once);

    // The hull's faces towards the light are brighter than olive, the
    // others olive, and no face turns white.
    KitModel* hull = kit->FindPart(String("Hull"));
    auto* part = static_cast<LitTriangleListPart*>(hull->mParts[0]);
    int lit = 0, plain = 0;
    for (const std::vector<Vertex*>& record : part->mRecordVertices) {
        if (record.empty())
            continue;
        const Color first = record.front()->color;
        for (const Vertex* vertex : record)
            EXPECT_EQ(vertex->color.mValue, first.mValue) << "a record's vertices share its colour";
        EXPECT_LT(first.Blue(), 200);
        EXPECT_GT(first.Green(), first.Blue());
        if (first.Green() > 104)
            ++lit;
        else if (first.Green() == 104)
            ++plain;
    }
    EXPECT_GT(lit, 0);
    EXPECT_GT(plain, 0);
}
