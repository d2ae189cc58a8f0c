// A test-made kit of two objects in a hierarchy, loaded, lit and drawn in a
// frame (opaque pass, then transparent pass) through the Direct3D device,
// compared with a golden image; and relit as the vehicles sharing it do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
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

namespace {

// The sample data's house, small enough for the test camera: walls whose
// built colour is their material's, under a darker roof.
fixtures::KitFile SmallHouseKit()
{
    fixtures::KitFile kit;
    kit.materials.push_back(fixtures::MakeFlatMaterial({200, 190, 170}));
    kit.materials.push_back(fixtures::MakeFlatMaterial({130, 60, 50}));
    kit.hierarchy = {{"Walls", "*"}, {"Roof", "Walls"}};
    kit.objects.push_back(fixtures::MakeBoxObject("Walls", {0, 0, 0.3f}, {0.6f, 0.4f, 0.3f}, 0, {200, 190, 170}));
    kit.objects.push_back(fixtures::MakeBoxObject("Roof", {0, 0, 0.7f}, {0.65f, 0.45f, 0.1f}, 1, {130, 60, 50}));
    return kit;
}

struct HousePixel
{
    int r = 0, g = 0, b = 0;
};

// A back-buffer pixel with each channel scaled to 0..255.
HousePixel UnpackHousePixel(uint16_t pixel, const DDPIXELFORMAT& format)
{
    auto channel = [pixel](DWORD mask) {
        if (mask == 0)
            return 0;
        int shift = 0;
        while (((mask >> shift) & 1u) == 0)
            ++shift;
        const DWORD max = mask >> shift;
        return static_cast<int>(((pixel & mask) >> shift) * 255u / max);
    };
    return {channel(format.dwRBitMask), channel(format.dwGBitMask), channel(format.dwBBitMask)};
}

bool IsWhite(const HousePixel& c)
{
    return c.r == 255 && c.g == 255 && c.b == 255;
}

} // namespace

// One brightness step: the house's list names its kit for all nine
// variants, as the scenery's lists do, and every variant's part shares the
// kit's meshes. The gamma table must reach their colours once: at 1.5 the
// picture is brighter than at 1.0 but no face that was not white turns
// white, and the unlit roof shows its colour through the table once.
TEST_F(KitDrawTest, OneBrightnessStepBrightensTheSharedHouseOnce)
{
    WriteKit("house.kit", SmallHouseKit());
    std::string list;
    for (int first = 0; first < 3; ++first)
        for (int second = 0; second < 3; ++second)
            list += "model " + std::to_string(first) + " " + std::to_string(second) + " house.kit\r\n";
    fixtures::WriteBytes(mFolder.Path() / "house.rsc", std::vector<uint8_t>(list.begin(), list.end()));

    auto draw = [&](float gamma) {
        gRenderer.SetGamma(gamma);
        KitLibrary library;
        FILE* file = std::fopen("house.rsc", "rb");
        EXPECT_NE(file, nullptr);
        ModelKit* kit = file != nullptr ? library.ReadModelList(file, "house.rsc", false) : nullptr;
        if (file != nullptr)
            std::fclose(file);
        EXPECT_NE(kit, nullptr);
        std::vector<HousePixel> picture;
        if (kit == nullptr)
            return picture;
        // The light every world object is lit with when it is placed.
        const uint8_t grey = gRenderer.mGammaTable[255];
        const float third = 1.0f / std::sqrt(3.0f);
        DirectionalLight light(Vector3(third, third, third));
        light.mColor.Set(grey, grey, grey, 255);
        for (uint16_t first = 0; first < 3; ++first)
            for (uint16_t second = 0; second < 3; ++second)
                kit->LightPartsAfresh(light, first, second);
        gDrawnKit = kit;
        gRenderer.mSceneCallback = DrawScene;
        gRenderer.RenderFrame();
        gRenderer.mSceneCallback = nullptr;
        EXPECT_TRUE(gRenderer.mBackBuffer.GetSurfaceDesc());
        const DDPIXELFORMAT format = gRenderer.mBackBuffer.mDesc.ddpfPixelFormat;
        for (uint16_t pixel : ReadPixels(gRenderer.mBackBuffer))
            picture.push_back(UnpackHousePixel(pixel, format));
        return picture;
    };
    const std::vector<HousePixel> background = [&] {
        gRenderer.SetGamma(1.0f);
        gRenderer.mSceneCallback = nullptr;
        gRenderer.RenderFrame();
        std::vector<HousePixel> empty;
        for (uint16_t pixel : ReadPixels(gRenderer.mBackBuffer))
            empty.push_back(UnpackHousePixel(pixel, gRenderer.mBackBuffer.mDesc.ddpfPixelFormat));
        return empty;
    }();
    const std::vector<HousePixel> stepOne = draw(1.0f);
    const std::vector<HousePixel> stepTwo = draw(1.5f);
    uint8_t table[256];
    std::copy(gRenderer.mGammaTable, gRenderer.mGammaTable + 256, table);
    gRenderer.SetGamma(1.0f);
    ASSERT_EQ(stepOne.size(), background.size());
    ASSERT_EQ(stepTwo.size(), background.size());

    auto same = [](const HousePixel& a, const HousePixel& b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    auto near = [](const HousePixel& a, int r, int g, int b) {
        return std::abs(a.r - r) <= 8 && std::abs(a.g - g) <= 4 && std::abs(a.b - b) <= 8;
    };
    // The roof's top faces away from the light: it shows its built colour.
    int house = 0, brighter = 0, darker = 0, bleached = 0, roofOne = 0, roofTwo = 0;
    for (size_t i = 0; i < background.size(); ++i) {
        if (same(stepOne[i], background[i]))
            continue;
        ++house;
        const HousePixel& one = stepOne[i];
        const HousePixel& two = stepTwo[i];
        if (two.r < one.r || two.g < one.g || two.b < one.b)
            ++darker;
        else if (two.r + two.g + two.b > one.r + one.g + one.b)
            ++brighter;
        if (!IsWhite(one) && IsWhite(two))
            ++bleached;
        if (near(one, 130, 60, 50)) {
            ++roofOne;
            if (near(two, table[130], table[60], table[50]))
                ++roofTwo;
        }
    }
    EXPECT_GT(house, 0);
    EXPECT_EQ(bleached, 0) << "of " << house << " pixels of the house, " << bleached << " turned white";
    EXPECT_EQ(darker, 0);
    EXPECT_GT(brighter, house / 2);
    ASSERT_GT(roofOne, 0) << "the roof's top is not in the picture";
    EXPECT_EQ(roofTwo, roofOne);
    EXPECT_GT(table[60], 60);
    EXPECT_LT(table[130], 200);
}

namespace {

// The bundled bridge, small enough for the test camera: a grey deck over a
// darker pier.
fixtures::KitFile SmallBridgeKit()
{
    fixtures::KitFile kit;
    kit.materials.push_back(fixtures::MakeFlatMaterial({150, 150, 145}));
    kit.materials.push_back(fixtures::MakeFlatMaterial({90, 85, 80}));
    kit.hierarchy = {{"Body", "*"}, {"Piers", "Body"}};
    kit.objects.push_back(fixtures::MakeBoxObject("Body", {0, 0, 0.3f}, {0.6f, 2.0f, 0.1f}, 0, {150, 150, 145}));
    kit.objects.push_back(fixtures::MakeBoxObject("Piers", {0, 0, -0.3f}, {0.2f, 0.6f, 0.5f}, 1, {90, 85, 80}));
    return kit;
}

ModelKit* gCulledKit = nullptr;
int32_t gCullMode = 0;

// The bridge turned a quarter, as the bundled mission places it, seen from
// above with the given culling.
void DrawCulledScene(Camera*)
{
    gRenderer.SetViewLookAt(Vector3(2.5f, -3.5f, 4.5f), Vector3(0, 0, 0), Vector3(0, 0, 1));
    gRenderer.mRenderStateCache.SetCullMode(gCullMode);
    const Quat turn(Vector3(0, 0, 1), 1.5707964f);
    gCulledKit->Draw(Vector3(0, 0, 0), turn, Vector3(1, 1, 1), 0, 0, ModelPart::kPassOpaque);
}

} // namespace

// The game draws models with counter-clockwise triangles culled, as the
// terrain leaves the device: a test-made kit must then show its outside,
// the picture the depth test alone gives, with the deck's unlit top in its
// own grey (inside out, the lit underside showed through it).
TEST_F(KitDrawTest, ABoxKitShowsItsOutsideUnderTheGameCulling)
{
    WriteKit("bridge.kit", SmallBridgeKit());
    KitLibrary library;
    ModelKit* kit = library.GetModelKit("Models\\bridge.kit");
    ASSERT_NE(kit, nullptr);
    // The light every world object is lit with when it is placed.
    const float third = 1.0f / std::sqrt(3.0f);
    DirectionalLight light(Vector3(third, third, third));
    light.mColor.Set(255, 255, 255, 255);
    kit->LightPartsAfresh(light, 0, 0);

    auto draw = [&](int32_t cull) {
        gCulledKit = kit;
        gCullMode = cull;
        gRenderer.mSceneCallback = DrawCulledScene;
        gRenderer.RenderFrame();
        gRenderer.mSceneCallback = nullptr;
        EXPECT_TRUE(gRenderer.mBackBuffer.GetSurfaceDesc());
        const DDPIXELFORMAT format = gRenderer.mBackBuffer.mDesc.ddpfPixelFormat;
        std::vector<HousePixel> picture;
        for (uint16_t pixel : ReadPixels(gRenderer.mBackBuffer))
            picture.push_back(UnpackHousePixel(pixel, format));
        return picture;
    };
    const std::vector<HousePixel> unculled = draw(2);
    const std::vector<HousePixel> culled = draw(0);
    ASSERT_EQ(culled.size(), unculled.size());

    auto near = [](const HousePixel& a, int r, int g, int b) {
        return std::abs(a.r - r) <= 8 && std::abs(a.g - g) <= 4 && std::abs(a.b - b) <= 8;
    };
    int differing = 0, top = 0;
    for (size_t i = 0; i < culled.size(); ++i) {
        const HousePixel& c = culled[i];
        if (c.r != unculled[i].r || c.g != unculled[i].g || c.b != unculled[i].b)
            ++differing;
        if (near(c, 150, 150, 145))
            ++top;
    }
    EXPECT_EQ(differing, 0) << "culling changed " << differing << " pixels: the kit is drawn inside out";
    EXPECT_GT(top, 50) << "the deck's top is not in the picture";
}
