/*
 * Checks the map panel's conversion between world units and screen pixels, its choice of platoons
 * under fog of war, the orders its mouse buttons send, and the markers it draws. The conversion
 * carries the rest: picking and orders start from a pixel turned into a world point, drawing from
 * a world point turned into a pixel. Input tests empty the routed messages before the step they
 * examine, then compare what that step sent. Drawing tests add a renderer and memory surfaces, and
 * read the pixels back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "BattlePanelsTestWorld.h"
#include "app/Display.h"
#include "fixtures/MemorySurface.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Surface.h"
#include "core/Vector2.h"
#include "renderer/RendererTestSupport.h"
#include "screens/MapPanel.h"
#include "world/ObjectClassRegistry.h"
#include "ui/UIMessage.h"

namespace {

// A border of 1024 units on each side is left off the map, so 16384 - 2 * 1024 = 14336 units
// remain. Spread over 128 pixels that makes 112 units to a pixel, the scale behind the expected
// numbers below.
constexpr float kWorld = 16384.0f;

class MapPanelTest : public ::testing::Test
{
protected:
    // The panel sits away from the screen's origin, so a conversion that forgot its position would
    // give wrong pixels. Fog is off, which lets enemies be picked without being spotted; tests
    // that need fog turn it on themselves.
    MapPanelTest()
    {
        mMap.MoveTo(500, 300);
        mMap.SetMapPicture(nullptr);
        mMap.SetWorldSize(kWorld, kWorld);
        mWorld.mWorld.Rules().mFogOfWar = false;
    }

    // Builds a mouse message with the screen point packed into one value. The tests use button 0
    // for selecting and button 1 for giving orders.
    UIMessage Mouse(int type, int x, int y, int button) const { return UIMessage(type, UIMessage::PackPoint(x, y), button); }

    // Declared before the panel, so the world exists when the panel is built and is destroyed
    // after it.
    battlepanels::World mWorld;
    MapPanel mMap;
};

TEST_F(MapPanelTest, WorldToMapAtSixteenQuadrants)
{
    // The pick radius is kept squared, in world units: 768 units are a little under 7 pixels at
    // this scale.
    EXPECT_FLOAT_EQ(mMap.mPickRadius2, 768.0f * 768.0f);
    // 128 pixels cover 14336 units.
    struct Case
    {
        const char* name;
        float x, y;
        int px, py;
    } cases[] = {
        {"the map's lower left corner lies one row below the square", 1024.0f, 1024.0f, 500, 300 + 128},
        {"inside the border: pulled one pixel in", 500.0f, 500.0f, 501, 300 + 127},
        {"the middle", 8192.0f, 8192.0f, 564, 364},
        {"beyond the far corner", 20000.0f, 20000.0f, 500 + 127, 301},
    };
    for (const Case& c : cases) {
        // The conversion overwrites the vector it is given, and clamped points still return true.
        // For the middle, (8192 - 1024) / 112 = 64, giving x = 500 + 64. World y grows upwards and
        // screen y downwards, so y = 300 + 128 - 64 = 364.
        Vector2 p(c.x, c.y);
        EXPECT_TRUE(mMap.WorldToMap(p)) << c.name;
        EXPECT_EQ(static_cast<int>(p.x), c.px) << c.name;
        EXPECT_EQ(static_cast<int>(p.y), c.py) << c.name;
    }
}

TEST_F(MapPanelTest, MapToWorldClampsToThePlayableArea)
{
    struct Case
    {
        const char* name;
        int px, py;
        bool inside;
        float x, y;
    } cases[] = {
        {"the middle", 564, 364, true, 1024.0f + 7168.0f, 1024.0f + 7168.0f},
        {"left of the map", 400, 364, false, 1024.0f, 1024.0f + 7168.0f},
        {"above the map", 564, 200, false, 1024.0f + 7168.0f, 1024.0f + 14335.0f},
    };
    for (const Case& c : cases) {
        Vector2 p(static_cast<float>(c.px), static_cast<float>(c.py));
        // Unlike WorldToMap, a clamped point returns false here, but the vector still receives the
        // nearest playable point. Above the map, y stops at 1024 + 14335 = 15359, one unit short
        // of the far border.
        EXPECT_EQ(mMap.MapToWorld(p), c.inside) << c.name;
        EXPECT_FLOAT_EQ(p.x, c.x) << c.name;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.name;
    }
}

TEST_F(MapPanelTest, TinyWorldsMapNothing)
{
    // At 2048 the two borders use up the whole world and the width left is 0; smaller sizes would
    // make it negative. No scale exists then, so both conversions must refuse instead of clamping.
    for (float size : {0.0f, 1024.0f, 2048.0f}) {
        mMap.SetWorldSize(size, size);
        Vector2 p(1000.0f, 1000.0f);
        EXPECT_FALSE(mMap.WorldToMap(p)) << size;
        EXPECT_FALSE(mMap.MapToWorld(p)) << size;
        EXPECT_TRUE(mMap.HasNoArea()) << size;
        EXPECT_EQ(mMap.PickPlatoon(510, 310, false), nullptr) << size;
    }
}

TEST_F(MapPanelTest, FogOfWarDecidesWhoIsShownAndPicked)
{
    // All four stand on the same spot, pixel (564, 364), so the picks below are decided by who may
    // be picked and not by distance.
    Unit& own = mWorld.AddPlatoon(100, 1, 1, 0, 8192.0f, 8192.0f);
    Unit& enemy = mWorld.AddPlatoon(101, 2, 1, 0, 8192.0f, 8192.0f);
    Unit& ally = mWorld.AddPlatoon(102, 3, 1, 0, 8192.0f, 8192.0f);
    Unit& wreck = mWorld.AddPlatoon(103, 1, 0, 2, 8192.0f, 8192.0f);
    struct Case
    {
        const char* name;
        bool fog;
        Unit* platoon;
        bool shown;
    } cases[] = {
        {"no fog: enemy shown", false, &enemy, true},
        {"fog: own shown", true, &own, true},
        {"fog: unseen enemy hidden", true, &enemy, false},
        {"fog: ally of the team shown", true, &ally, true},
        {"no live vehicle: never", false, &wreck, false},
    };
    for (const Case& c : cases) {
        mWorld.mWorld.Rules().mFogOfWar = c.fog;
        EXPECT_EQ(mMap.IsShownOnMap(c.platoon), c.shown) << c.name;
    }
    // The press asks spotting only of other teams, the release of every
    // other force: an unspotted ally is pressed but not released on.
    mWorld.mWorld.Rules().mFogOfWar = true;
    // With the force's own platoon inactive, the unspotted enemy and the ally remain as live
    // candidates.
    own.mActive = false;
    EXPECT_EQ(mMap.PickPlatoon(564, 364, false), &ally);
    EXPECT_EQ(mMap.PickPlatoon(564, 364, true), nullptr);
}

TEST_F(MapPanelTest, RightReleaseOrdersTheSelectedPlatoonToTheClampedPoint)
{
    Unit& own = mWorld.AddPlatoon(110, 1, 2, 0, 3000.0f, 3000.0f);
    mWorld.F(1).SelectPlatoon(&own);
    // Discards whatever the selection itself routed, so that the count below covers the release
    // alone.
    mWorld.TakeRouted();
    // Pixel 400 lies 100 pixels left of the map. The order is still given, to the clamped point: x
    // becomes 1024, while row 364 gives y = 8192.
    EXPECT_TRUE(mMap.OnButtonUp(Mouse(kUIUp, 400, 364, 1)));
    const auto routed = mWorld.TakeRouted();
    ASSERT_EQ(routed.size(), 2u);
    // The cancel must come before the move; in the other order it would follow the new order
    // instead of clearing the old one.
    EXPECT_EQ(routed[0].mNumber, kMsgOrderCancel);
    EXPECT_EQ(routed[1].mNumber, kMsgOrderMove);
    ASSERT_NE(routed[1].mA1.GetVector3(), nullptr);
    EXPECT_FLOAT_EQ(routed[1].mA1.GetVector3()->x, 1024.0f);
    EXPECT_FLOAT_EQ(routed[1].mA1.GetVector3()->y, 8192.0f);
    EXPECT_FLOAT_EQ(routed[1].mA1.GetVector3()->z, 0.0f);
}

TEST_F(MapPanelTest, PressAndReleaseOnAnEnemyShowsItThenGoesBack)
{
    Unit& own = mWorld.AddPlatoon(120, 1, 2, 0, 3000.0f, 3000.0f);
    Unit& enemy = mWorld.AddPlatoon(121, 2, 2, 0, 8192.0f, 8192.0f);
    mWorld.F(1).SelectPlatoon(&own);
    EXPECT_TRUE(mMap.OnButtonDown(Mouse(kUIDown, 564, 364, 0)));
    // The press only changes which platoon is displayed; the force's own selection is still
    // platoon 120, as the release shows.
    EXPECT_EQ(mWorld.mWorld.Arb().mSelectedPlatoon, &enemy);
    mWorld.TakeRouted();
    EXPECT_TRUE(mMap.OnButtonUp(Mouse(kUIUp, 564, 364, 0)));
    const auto routed = mWorld.TakeRouted();
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_EQ(routed[0].mNumber, kMsgSelectPlatoon);
    EXPECT_EQ(routed[0].mA1.GetUnsigned(), 120u);
    // A release elsewhere shows the force's own selection again.
    mMap.OnButtonDown(Mouse(kUIDown, 564, 364, 0));
    mWorld.TakeRouted();
    // One pixel in from the lower left corner is world point (1136, 1136). The own platoon at
    // (3000, 3000) is 1864 units away on each axis, beyond the 768 of the pick radius, so nothing
    // is hit and nothing is sent.
    mMap.OnButtonUp(Mouse(kUIUp, 501, 427, 0));
    EXPECT_TRUE(mWorld.TakeRouted().empty());
    EXPECT_EQ(mWorld.mWorld.Arb().mSelectedPlatoon, &own);
}

// Markers on real surfaces: a 4096-square and a 1-pixel picture on a
// 640 x 480 target, markers at clamped points beside the picture.
class MapPanelDrawTest : public MapPanelTest
{
protected:
    void SetUp() override
    {
        setenv("BRANNOCH_HEADLESS", "1", 1);
        ASSERT_TRUE(gRenderer.Initialize(0, renderer_test::MakeWindow(), nullptr, nullptr));
        ASSERT_TRUE(gRenderer.Window(640, 480));
        // The tests write their own marker colours into this global table, so its contents are
        // kept for TearDown.
        std::copy(SideColors16, SideColors16 + kSideColorCount, mSavedColours);
    }
    void TearDown() override
    {
        // The colour table is the display's; the next test gets it back.
        std::copy(mSavedColours, mSavedColours + kSideColorCount, SideColors16);
        // The surfaces are destroyed while the renderer is still up.
        mPictures.clear();
        renderer_test::ReleaseRenderer();
        ResetWindowing();
    }
    // The fixture keeps ownership: the returned pointer stays valid until TearDown, even when more
    // surfaces are made. Null means that the surface could not be created.
    Surface* Make(int width, int height)
    {
        std::unique_ptr<Surface> surface = fixtures::MakeMemorySurface565(width, height);
        if (!surface)
            return nullptr;
        mPictures.push_back(std::move(surface));
        return mPictures.back().get();
    }
    // Returns -1 when the surface cannot be locked, which also fails a check for more than zero.
    int CountNonZero(Surface& surface)
    {
        void* bits = nullptr;
        DDSURFACEDESC desc{};
        if (!surface.Lock(&bits, &desc) || bits == nullptr)
            return -1;
        int count = 0;
        // Rows are stepped by lPitch, which is in bytes and may be larger than the width times
        // two, so the cast to 16-bit pixels comes after the row offset.
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            for (DWORD x = 0; x < desc.dwWidth; ++x)
                count += reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(bits) + y * desc.lPitch)[x] != 0;
        surface.Unlock();
        return count;
    }

    std::vector<std::unique_ptr<Surface>> mPictures;
    uint16_t mSavedColours[kSideColorCount] = {};
};

TEST_F(MapPanelDrawTest, MarkersOfAnyPictureSizeStayInsideTheTarget)
{
    // Every entry is made non-zero, so a marker's colour is counted whichever team it belongs to.
    for (int i = 0; i < kSideColorCount; ++i)
        SideColors16[i] = 0xFFFF;
    // Corners of the world and beyond: every marker lands on a clamped
    // point at the picture's edge.
    mWorld.AddPlatoon(130, 1, 1, 0, 0.0f, 0.0f);
    mWorld.AddPlatoon(131, 2, 1, 0, 1.0e9f, 1.0e9f);
    mWorld.AddPlatoon(132, 1, 1, 0, -1.0e9f, 1.0e9f);
    mWorld.AddPlatoon(133, 2, 1, 0, 8192.0f, 8192.0f);
    for (int size : {1, 4096}) {
        Surface* target = Make(640, 480);
        Surface* picture = Make(size, size);
        ASSERT_NE(target, nullptr);
        ASSERT_NE(picture, nullptr);
        // The map hangs over the bottom edge each time and over the right edge for the last two.
        // At (639, 476) just one column and four rows of the target are left, so a marker drawn
        // without clipping would write outside the surface.
        for (int x : {0, 636, 639}) {
            mMap.MoveTo(x, 476);
            mMap.SetAttribute(kAttrVisible, true);
            mMap.SetMapPicture(picture);
            mMap.SetWorldSize(kWorld, kWorld);
            mMap.DrawImage(target);
        }
        EXPECT_GT(CountNonZero(*target), 0) << size;
    }
}

} // namespace

namespace {

// Reads one 16-bit pixel. A failed lock gives 0xDEAD, a value none of the cases expects, so it
// shows up as a mismatch.
uint16_t PixelAt(Surface& surface, int x, int y)
{
    void* bits = nullptr;
    DDSURFACEDESC desc{};
    if (!surface.Lock(&bits, &desc) || bits == nullptr)
        return 0xDEAD;
    const uint16_t value = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(bits) + y * desc.lPitch)[x];
    surface.Unlock();
    return value;
}

// A platoon is a 4 x 4 block with a black ring round its colour, an
// aircraft a 2 x 2 block of colour; the picture shows around them.
TEST_F(MapPanelDrawTest, MarkerShapes)
{
    // Marker colours are looked up by team and not by force, so the force is translated first.
    // Team 1, for example, would use entry 1 * 5 + 2 = 7.
    const int teamOf2 = mWorld.mWorld.Rules().GetForceTeam(2);
    SideColors16[teamOf2 * 5 + 2] = 0xF800;
    mWorld.AddPlatoon(140, 2, 1, 0, 8192.0f, 8192.0f);
    auto* aircraft = new gametest::FakeUnit;
    aircraft->mFlags = kFlagFixedWing;
    aircraft->mId = 141;
    aircraft->mForce = 2;
    aircraft->mActive = true;
    // A quarter of the way along both axes is 32 of 128 pixels. With the map at (100, 100) that is
    // x = 100 + 32 = 132 and y = 100 + 128 - 32 = 196.
    aircraft->mPosition = Vector3(1024.0f + 14336.0f * 0.25f, 1024.0f + 14336.0f * 0.25f, 0.0f);
    mWorld.mWorld.Objects().RegisterObject(aircraft);
    Surface* target = Make(640, 480);
    Surface* picture = Make(128, 128);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(picture, nullptr);
    // This value differs from both the black ring and the marker colour, so picture, ring and
    // marker can be told apart.
    picture->Fill(nullptr, 0x0123);
    mMap.MoveTo(100, 100);
    mMap.SetAttribute(kAttrVisible, true);
    mMap.SetMapPicture(picture);
    mMap.SetWorldSize(kWorld, kWorld);
    mMap.DrawImage(target);
    // The platoon at the middle: pixel (164, 164).
    struct Case
    {
        const char* name;
        int x, y;
        uint16_t value;
    } cases[] = {
        {"platoon inside", 163, 163, 0xF800}, {"platoon inside", 164, 164, 0xF800},
        {"platoon ring", 162, 162, 0},        {"platoon ring", 165, 163, 0},
        {"beside the ring", 166, 164, 0x0123}, {"aircraft", 131, 195, 0xF800},
        {"aircraft", 132, 196, 0xF800},       {"beside the aircraft", 133, 196, 0x0123},
    };
    // The blocks reach further up and left of their point than down and right. The platoon at 164
    // covers 162 to 165, with colour on 163 and 164; the aircraft at (132, 196) covers columns 131
    // to 132 and rows 195 to 196.
    for (const Case& c : cases)
        EXPECT_EQ(PixelAt(*target, c.x, c.y), c.value) << c.name << " at " << c.x << "," << c.y;
}

} // namespace
