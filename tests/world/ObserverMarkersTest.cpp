// What the camera draws for the followed platoon: corner markers round the
// platoon's targets, side markers round what each live vehicle engages
// (only ahead of the view), and with "Neon" the front move order's route.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/renderer/Material.h"
#include "common/renderer/MaterialLibrary.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Vertex.h"
#include "common/renderer/Viewport.h"
#include "core/MathConstants.h"
#include "fixtures/StubDevice.h"
#include "game/FakeUnits.h"
#include "orders/MoveOrder.h"
#include "orders/OrderTarget.h"
#include "orders/PlatoonOrderController.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"
#include "world/PhysicalTestWorld.h"

namespace {

using physicaltest::FakeActor;
using physicaltest::PhysicalWorld;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A device that keeps the screen sprites (by material, with the centre of
// their four corners) and the lines drawn on it.
class MarkerDevice final : public StubDevice
{
public:
    struct Sprite
    {
        std::string material;
        float x;
        float y;
    };
    struct Line
    {
        Vertex from;
        Vertex to;
    };

    // Keeps only quads of four already transformed vertices, which is how the markers reach the
    // device; anything else is ignored but still answered with D3D_OK so that the renderer carries
    // on. The sprite's name comes from the renderer's current material at the moment of the call,
    // or is empty without one.
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, D3DVERTEXTYPE type, LPVOID vertices, DWORD count, WORD*, DWORD,
                                 DWORD) override
    {
        if (type != D3DVT_TLVERTEX || count != 4)
            return D3D_OK;
        const auto* v = static_cast<const Vertex*>(vertices);
        const Material* current = gRenderer.mCurrentMaterial;
        const char* name = current != nullptr ? static_cast<const char*>(current->mName) : nullptr;
        sprites.push_back({name != nullptr ? name : "", (v[0].x + v[1].x + v[2].x + v[3].x) / 4.0f,
                           (v[0].y + v[1].y + v[2].y + v[3].y) / 4.0f});
        return D3D_OK;
    }
    // Takes single lines only, a list of two vertices, and copies both, as the caller's buffer
    // need not outlive the call.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE, LPVOID vertices, DWORD count, DWORD) override
    {
        if (type == D3DPT_LINELIST && count == 2) {
            const auto* v = static_cast<const Vertex*>(vertices);
            lines.push_back({v[0], v[1]});
        }
        return D3D_OK;
    }

    // Keeps the drawing order, which lets a test take the pieces of a marker in groups of four.
    // The pointers lead into sprites and go stale when it is cleared or grows.
    std::vector<const Sprite*> With(const std::string& material) const
    {
        std::vector<const Sprite*> found;
        for (const Sprite& sprite : sprites)
            if (sprite.material == material)
                found.push_back(&sprite);
        return found;
    }

    std::vector<Sprite> sprites;
    std::vector<Line> lines;
};

// The renderer draws into the device through a 640 x 480 viewport with a
// 60 degree view, and names its materials from a library of its own.
class MarkerRenderer
{
public:
    // The renderer is a global, so its state is saved in the initialiser list before the body
    // replaces any of it. The software rasterizer is switched off so that drawing goes through the
    // device that records it.
    MarkerRenderer()
        : mViewport(gRenderer), mSavedDevice(gRenderer.mDevice), mSavedLibrary(gRenderer.mMaterialLibrary),
          mSavedViewport(gRenderer.mCurrentViewport), mSavedSoftware(gRenderer.mSoftwareRasterizer),
          mSavedFieldOfView(gRenderer.mFieldOfView), mSavedAspect(gRenderer.mAspectRatio)
    {
        gRenderer.mDevice = &mDevice;
        gRenderer.mMaterialLibrary = &mLibrary;
        gRenderer.mSoftwareRasterizer = false;
        mViewport.mData.dwWidth = kWidth;
        mViewport.mData.dwHeight = kHeight;
        gRenderer.mCurrentViewport = &mViewport;
        gRenderer.SetFieldOfView(kPi / 3.0f);
        gRenderer.SetAspectRatio(static_cast<float>(kWidth) / static_cast<float>(kHeight));
    }
    // Puts the global renderer back. The current material is set to null rather than restored, as
    // it may point into mLibrary, which dies right after this body.
    ~MarkerRenderer()
    {
        gRenderer.mDevice = mSavedDevice;
        gRenderer.mMaterialLibrary = mSavedLibrary;
        gRenderer.mCurrentViewport = mSavedViewport;
        gRenderer.mSoftwareRasterizer = mSavedSoftware;
        gRenderer.mCurrentMaterial = nullptr;
        gRenderer.mFieldOfView = mSavedFieldOfView;
        gRenderer.mAspectRatio = mSavedAspect;
    }
    MarkerRenderer(const MarkerRenderer&) = delete;
    MarkerRenderer& operator=(const MarkerRenderer&) = delete;

    // The view from the camera, as the battle's scene sets it.
    void ViewFrom(const Observer& camera)
    {
        // The z column of the camera's matrix points backwards, away from the view. Negating it in
        // each row makes depth grow ahead of the camera; otherwise points ahead and behind would
        // change places.
        Transform view;
        camera.BuildViewMatrix(view);
        for (int row = 0; row < 4; ++row)
            view.Row(row).z = -view.Row(row).z;
        gRenderer.SetViewMatrix(view);
    }

    // Gives the whole pixel a marker is centred on. The fractions are cut off because the result
    // is compared with sprites placed on whole pixels: a projected 300.7 counts as 300.
    void Project(const Vector3& point, float& x, float& y) const
    {
        float screen[2] = {0.0f, 0.0f};
        gRenderer.ProjectToScreen(mViewport, point, screen);
        x = std::trunc(screen[0]);
        y = std::trunc(screen[1]);
    }

    MarkerDevice mDevice;
    MaterialLibrary mLibrary;
    Viewport mViewport;

private:
    IDirect3DDevice2* mSavedDevice;
    MaterialLibrary* mSavedLibrary;
    Viewport* mSavedViewport;
    bool mSavedSoftware;
    float mSavedFieldOfView;
    float mSavedAspect;
};

// Sets a camera, a followed platoon and a second one not followed into a world of flat ground. Its
// members are public because the cases' set-up functions reach them through a reference to this
// class.
class ObserverMarkersTest : public ::testing::Test
{
public:
    ObserverMarkersTest()
    {
        mCamera.mId = mWorld.Objects().NextObjectId(true);
        mCamera.SetMapLimits(Vector2(0.0f, 0.0f), Vector2(10000.0f, 10000.0f));
        mWorld.mTerrain.mWaterLevel = -1.0f;
        mWorld.mTerrain.mGroundHeight = 10.0f;
        // At (5000, 5000), 50 up, looking east and a little down.
        Quat look;
        // The second angle tilts the view down by 0.2 radians, about 11 degrees, which lies within
        // the 20 degrees that PlaceAt allows, so the pose is not pulled back.
        look.FromEulerAngles(Vector3(0.0f, 0.2f, 0.0f));
        mCamera.PlaceAt(Vector3(5000.0f, 5000.0f, 50.0f), look);
        mPlatoon = &AddPlatoon(Vector3(5100.0f, 5000.0f, 10.0f));
        mOther = &AddPlatoon(Vector3(5100.0f, 5200.0f, 10.0f));
        mCamera.StartFollowing(mPlatoon->mId);
        // Comes last, as the view is copied from the camera's pose at this moment and does not
        // follow later changes.
        mRenderer.ViewFrom(mCamera);
    }

    // A platoon of three tanks with an order controller.
    gametest::FakeUnit& AddPlatoon(const Vector3& at)
    {
        auto* platoon = new gametest::FakeUnit;
        platoon->mId = mWorld.Objects().NextObjectId(false);
        platoon->mPosition = at;
        mWorld.Objects().RegisterObject(platoon);
        platoon->mOrderController = std::make_unique<PlatoonOrderController>();
        for (int i = 0; i < 3; ++i) {
            // The vehicles stand at the platoon's point and 10 and 20 units north of it. The
            // platoon only points to them; they are created through the world.
            auto& vehicle = mWorld.Add<FakeActor>(at + Vector3(0.0f, 10.0f * static_cast<float>(i), 0.0f));
            vehicle.mActive = true;
            vehicle.mDamageState = PhysicalObject::kIntact;
            platoon->mVehicles[i] = &vehicle;
        }
        return *platoon;
    }

    // ASSERT_TRUE needs a function that returns void, and a failure ends only this helper, not the
    // test that called it.
    static void AddPlatoonTarget(Unit& platoon, std::unique_ptr<OrderTarget> target)
    {
        ASSERT_TRUE(platoon.mOrderController->mTargets.Add(target));
    }

    Actor& Vehicle(Unit& platoon, int slot) { return *platoon.mVehicles[slot]; }

    // An enemy tank at the point; destroyed or not.
    FakeActor& Enemy(const Vector3& at, bool destroyed)
    {
        auto& enemy = mWorld.Add<FakeActor>(at);
        enemy.mActive = true;
        enemy.mForce = 2;
        enemy.mDamageState = destroyed ? PhysicalObject::kDestroyed : PhysicalObject::kIntact;
        return enemy;
    }

    PhysicalWorld mWorld;
    MarkerRenderer mRenderer;
    Observer mCamera;
    gametest::FakeUnit* mPlatoon = nullptr;
    gametest::FakeUnit* mOther = nullptr;
};

// Seen from the camera at (5000, 5000) looking east: 300 ahead and 20 to the right, 250 ahead and
// 60 to the left, and 300 behind. The first two are well inside the 60 degree view.
const Vector3 kAhead(5300.0f, 4980.0f, 10.0f);
const Vector3 kAheadElsewhere(5250.0f, 5060.0f, 10.0f);
const Vector3 kBehind(4700.0f, 5000.0f, 10.0f);

} // namespace

// Each case sets up targets; the draw of the second pass shows a corner
// marker for each of the platoon's targets ahead and a side marker for each
// engaged target ahead of a live vehicle of the followed platoon.
TEST_F(ObserverMarkersTest, MarkersForTheFollowedPlatoonsTargetsAheadOnly)
{
    struct Case
    {
        const char* name;
        std::function<void(ObserverMarkersTest&)> setUp;
        std::vector<Vector3> corners; // points with a corner marker
        std::vector<Vector3> sides;   // points with a side marker
        // Only the last case overrides this, to show that the first pass draws no markers.
        int pass = ObjectManager::kSecondDrawPass;
    };
    const Case cases[] = {
        {"platoon's target ahead",
         [](ObserverMarkersTest& t) { AddPlatoonTarget(*t.mPlatoon, std::make_unique<OrderTarget>(kAhead)); },
         {kAhead},
         {}},
        {"platoon's target behind",
         [](ObserverMarkersTest& t) { AddPlatoonTarget(*t.mPlatoon, std::make_unique<OrderTarget>(kBehind)); },
         {},
         {}},
        {"platoon's targets ahead and behind",
         [](ObserverMarkersTest& t) {
             // The target behind is added between the two ahead, so leaving it out must not end
             // the walk over the targets.
             AddPlatoonTarget(*t.mPlatoon, std::make_unique<OrderTarget>(kAhead));
             AddPlatoonTarget(*t.mPlatoon, std::make_unique<OrderTarget>(kBehind));
             AddPlatoonTarget(*t.mPlatoon, std::make_unique<OrderTarget>(kAheadElsewhere));
         },
         // In the registry's order, newest first.
         {kAheadElsewhere, kAhead},
         {}},
        {"vehicle's engaged target ahead",
         [](ObserverMarkersTest& t) { t.Vehicle(*t.mPlatoon, 1).mTarget = OrderTarget(kAhead); },
         {},
         {kAhead}},
        {"vehicle's engaged target behind",
         [](ObserverMarkersTest& t) { t.Vehicle(*t.mPlatoon, 1).mTarget = OrderTarget(kBehind); },
         {},
         {}},
        {"engaged target of a destroyed vehicle",
         [](ObserverMarkersTest& t) {
             Actor& vehicle = t.Vehicle(*t.mPlatoon, 0);
             vehicle.mTarget = OrderTarget(kAhead);
             // The vehicle keeps its target; its own damage alone takes the marker away.
             vehicle.mDamageState = PhysicalObject::kDestroyed;
         },
         {},
         {}},
        {"live enemy engaged",
         [](ObserverMarkersTest& t) {
             t.Vehicle(*t.mPlatoon, 2).mTarget = OrderTarget(t.Enemy(kAheadElsewhere, false).mId);
         },
         {},
         {kAheadElsewhere}},
        {"destroyed enemy engaged",
         [](ObserverMarkersTest& t) {
             // Unlike a bare point, a destroyed object is no longer marked.
             t.Vehicle(*t.mPlatoon, 2).mTarget = OrderTarget(t.Enemy(kAheadElsewhere, true).mId);
         },
         {},
         {}},
        {"destroyed enemy designated by an attack order",
         [](ObserverMarkersTest& t) {
             OrderTarget target(t.Enemy(kAheadElsewhere, true).mId);
             // The one difference from the case before: a designated target keeps its marker even
             // as a wreck.
             target.mDesignated = true;
             t.Vehicle(*t.mPlatoon, 2).mTarget = target;
         },
         {},
         {kAheadElsewhere}},
        {"targets of a platoon not followed",
         [](ObserverMarkersTest& t) {
             // Both kinds of target are set, so a draw that looked beyond the followed platoon
             // would show up in either list.
             AddPlatoonTarget(*t.mOther, std::make_unique<OrderTarget>(kAhead));
             t.Vehicle(*t.mOther, 0).mTarget = OrderTarget(kAhead);
         },
         {},
         {}},
        {"a camera that follows nothing",
         [](ObserverMarkersTest& t) {
             AddPlatoonTarget(*t.mPlatoon, std::make_unique<OrderTarget>(kAhead));
             t.Vehicle(*t.mPlatoon, 0).mTarget = OrderTarget(kAhead);
             // Works because setUp runs after StartFollowing; the next case's StartFollowing turns
             // it on again.
             t.mCamera.mFollowing = false;
         },
         {},
         {}},
        {"the first pass",
         [](ObserverMarkersTest& t) {
             AddPlatoonTarget(*t.mPlatoon, std::make_unique<OrderTarget>(kAhead));
             t.Vehicle(*t.mPlatoon, 0).mTarget = OrderTarget(kAhead);
         },
         {},
         {},
         ObjectManager::kFirstDrawPass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh platoon state per case.
        for (Unit* platoon : {static_cast<Unit*>(mPlatoon), static_cast<Unit*>(mOther)}) {
            // Targets and damage have to be undone by hand. Enemies of earlier cases stay in the
            // world, but without a target pointing at them they get no marker.
            platoon->mOrderController->mTargets.Clear();
            for (int slot = 0; slot < 3; ++slot) {
                platoon->mVehicles[slot]->mTarget = OrderTarget();
                platoon->mVehicles[slot]->mDamageState = PhysicalObject::kIntact;
            }
        }
        mCamera.StartFollowing(mPlatoon->mId);
        c.setUp(*this);
        mRenderer.mDevice.sprites.clear();
        mCamera.Draw(c.pass);

        // Sprites without a picture are 0 x 0: each piece's centre is its
        // corner, 16 pixels from the projected point.
        const auto corners = mRenderer.mDevice.With("selectioncorner.bmp");
        ASSERT_EQ(corners.size(), 4 * c.corners.size());
        for (size_t i = 0; i < c.corners.size(); ++i) {
            float x = 0.0f;
            float y = 0.0f;
            mRenderer.Project(c.corners[i], x, y);
            // The whole marker must fit on the screen sideways, 16 pixels each way, so x has to
            // lie between 16 and 624.
            ASSERT_GT(x, 16.0f);
            ASSERT_LT(x, kWidth - 16.0f);
            // Clockwise from the upper left, with y growing downwards: a point at (300, 200) gives
            // (284, 184), (316, 184), (316, 216) and (284, 216). Piece k of marker i is sprite 4 *
            // i + k.
            const float expected[4][2] = {{x - 16, y - 16}, {x + 16, y - 16}, {x + 16, y + 16}, {x - 16, y + 16}};
            for (int k = 0; k < 4; ++k) {
                EXPECT_FLOAT_EQ(corners[4 * i + k]->x, expected[k][0]) << i << " " << k;
                EXPECT_FLOAT_EQ(corners[4 * i + k]->y, expected[k][1]) << i << " " << k;
            }
        }
        const auto sides = mRenderer.mDevice.With("targetacquired.bmp");
        ASSERT_EQ(sides.size(), 4 * c.sides.size());
        for (size_t i = 0; i < c.sides.size(); ++i) {
            float x = 0.0f;
            float y = 0.0f;
            mRenderer.Project(c.sides[i], x, y);
            // Here the pieces sit on the middles of the sides, clockwise from the top: (300, 200)
            // gives (300, 184), (316, 200), (300, 216) and (284, 200).
            const float expected[4][2] = {{x, y - 16}, {x + 16, y}, {x, y + 16}, {x - 16, y}};
            for (int k = 0; k < 4; ++k) {
                EXPECT_FLOAT_EQ(sides[4 * i + k]->x, expected[k][0]) << i << " " << k;
                EXPECT_FLOAT_EQ(sides[4 * i + k]->y, expected[k][1]) << i << " " << k;
            }
        }
    }
}

// "Neon": the front move order's route in red, from its last point back to
// its first, 25 units above the ground; nothing with "Neon" off or without
// a move order in front.
TEST_F(ObserverMarkersTest, NeonDrawsTheFrontMoveOrdersRouteInRed)
{
    auto move = std::make_unique<MoveOrder>(mPlatoon->mId, Vector3(5300.0f, 5100.0f, 10.0f));
    const Vector2 route[3] = {{5100.0f, 5000.0f}, {5200.0f, 5100.0f}, {5300.0f, 5100.0f}};
    // Empties the path the order was built with, so the route is exactly the three points written
    // next; At extends the list as it goes.
    move->mPath.mPoints.Resize(0);
    for (int i = 0; i < 3; ++i)
        move->mPath.mPoints.At(i) = route[i];
    mPlatoon->mOrderController->PushBack(std::move(move));

    // Drawn once with the route in place but the switch off, so that the lines seen later can only
    // come from Neon.
    mCamera.Draw(ObjectManager::kSecondDrawPass);
    EXPECT_TRUE(mRenderer.mDevice.lines.empty()) << "Neon is off";

    mWorld.mApp.mConsoleValues.mNeon = true;
    mCamera.Draw(ObjectManager::kSecondDrawPass);
    const auto& lines = mRenderer.mDevice.lines;
    ASSERT_EQ(lines.size(), 2u);
    // Three points make two lines, and the walk runs backwards: the first line leaves the last
    // point, (5300, 5100), and the second ends at the first, (5100, 5000).
    const Vector2 expected[2][2] = {{{5300.0f, 5100.0f}, {5200.0f, 5100.0f}},
                                    {{5200.0f, 5100.0f}, {5100.0f, 5000.0f}}};
    for (size_t i = 0; i < lines.size(); ++i) {
        for (const auto& [end, point] : {std::pair{lines[i].from, expected[i][0]}, {lines[i].to, expected[i][1]}}) {
            EXPECT_FLOAT_EQ(end.x, point.x);
            EXPECT_FLOAT_EQ(end.y, point.y);
            // The ground lies at 10 and the route 25 above it: 35.
            EXPECT_FLOAT_EQ(end.z, 35.0f);
            EXPECT_EQ(end.color, kColorRed);
        }
    }
    // A patrol in front: no route.
    mRenderer.mDevice.lines.clear();
    // The move order is still in the queue behind the patrol and Neon is still on, so only the
    // order in front can decide.
    mPlatoon->mOrderController->PushFront(CreateOrderOfKind(kOrderPatrol));
    mCamera.Draw(ObjectManager::kSecondDrawPass);
    EXPECT_TRUE(mRenderer.mDevice.lines.empty());
    mWorld.mApp.mConsoleValues.mNeon = false;
}
