// The camera: following a platoon, free flight, placing, looking at objects,
// what it sees, its messages and its state.
#include "world/Observer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/renderer/Camera.h"
#include "common/renderer/Renderer.h"
#include "core/MathConstants.h"
#include "fixtures/LogCapture.h"
#include "fixtures/MapExtentScope.h"
#include "fixtures/NearPlane.h"
#include "fixtures/QuadrantWriter.h"
#include "fixtures/TempFolder.h"
#include "game/FakeUnits.h"
#include "game/GameMessages.h"
#include "world/PhysicalTestWorld.h"
#include "world/PickIndex.h"

namespace {

using physicaltest::FakeActor;
using physicaltest::PhysicalWorld;

constexpr float kTick = 0.01f;

float Elevation(const Vector3& f)
{
    return std::atan2(f.z, std::sqrt(f.x * f.x + f.y * f.y));
}

float Heading(const Quat& q)
{
    const Vector3 f = q.Rotate(Vector3(1.0f, 0.0f, 0.0f));
    return std::atan2(f.y, f.x);
}

// A pose looking along the heading, pitched by the elevation (negative looks
// down).
Quat Looking(float heading, float elevation)
{
    Quat q;
    q.FromEulerAngles(Vector3(heading, -elevation, 0.0f));
    return q;
}

class ObserverTest : public ::testing::Test
{
protected:
    ObserverTest()
    {
        mCamera.mId = mWorld.Objects().NextObjectId(true);
        mCamera.SetMapLimits(Vector2(0.0f, 0.0f), Vector2(10000.0f, 10000.0f));
        mWorld.mTerrain.mWaterLevel = -1.0f;
        Observer::sTurnSpeed = 0.0f;
    }

    // A platoon at the position with vehicles of the given class flags (0:
    // none); the first `dead` of them destroyed.
    gametest::FakeUnit& AddPlatoon(const Vector3& position, const std::vector<uint32_t>& vehicles, int dead = 0)
    {
        auto* platoon = new gametest::FakeUnit;
        platoon->mId = mWorld.Objects().NextObjectId(false);
        platoon->mPosition = position;
        mWorld.Objects().RegisterObject(platoon);
        for (size_t i = 0; i < vehicles.size(); ++i) {
            auto& vehicle = mVehicles.emplace_back(std::make_unique<FakeActor>(vehicles[i]));
            vehicle->mPosition = position;
            vehicle->mBoxMin = Vector3(-3.0f, -2.0f, -1.0f);
            vehicle->mBoxMax = Vector3(3.0f, 2.0f, 4.0f);
            vehicle->mDamageState = static_cast<int>(i) < dead ? PhysicalObject::kDestroyed : PhysicalObject::kIntact;
            platoon->mVehicles[i] = vehicle.get();
        }
        return *platoon;
    }

    void Follow(const Unit& platoon)
    {
        mCamera.mFollowing = true;
        mCamera.mFollowUnitId = platoon.mId;
        mCamera.mFollowTimer = 0.0f;
    }

    void Run(float seconds)
    {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / kTick)); ++i)
            mCamera.Update(kTick);
    }

    PhysicalWorld mWorld;
    Observer mCamera;
    std::vector<std::unique_ptr<FakeActor>> mVehicles;
};

} // namespace

TEST_F(ObserverTest, NewCameraFollowsFromBehindAndAboveLookingDown)
{
    const float heading = 0.5f;
    gametest::FakeUnit& platoon = AddPlatoon(Vector3(2000.0f, 3000.0f, 0.0f), {kFlagTracked});
    // As the arbiter starts it: the offset turned by the platoon's heading.
    const float x = mCamera.mFollowOffset.x;
    mCamera.mFollowOffset = Vector3(x * std::cos(heading), x * std::sin(heading), 30.0f);
    Follow(platoon);

    mCamera.Update(kTick);

    EXPECT_NEAR(mCamera.mFollowPitch, -kPi / 9.0f, 1e-6f);
    EXPECT_NEAR(mCamera.mPosition.x, 2000.0f - 75.0f * std::cos(heading), 1e-3f);
    EXPECT_NEAR(mCamera.mPosition.y, 3000.0f - 75.0f * std::sin(heading), 1e-3f);
    EXPECT_NEAR(mCamera.mPosition.z, 30.0f, 1e-4f);
    EXPECT_NEAR(Heading(mCamera.mOrientation), heading, 1e-5f);
    EXPECT_NEAR(Elevation(mCamera.mForward), -kPi / 9.0f, 1e-5f);
    EXPECT_NEAR(mCamera.mHeading, heading, 1e-5f);
}

namespace {

// The ground of a 32-unit square whose north-west corner at (1920, 3008)
// is a rock 100 high, the rest level: as the heights give it (each square
// split by its south-west to north-east diagonal) or as the terrain draws
// it (split by the other diagonal).
float SpikedGround(float x, float y, bool drawn)
{
    constexpr float kCell = 32.0f;
    const float x0 = std::floor(x / kCell) * kCell;
    const float y0 = std::floor(y / kCell) * kCell;
    const float fx = (x - x0) / kCell;
    const float fy = (y - y0) / kCell;
    const auto corner = [&](float dx, float dy) {
        return x0 + dx * kCell == 1920.0f && y0 + dy * kCell == 3008.0f ? 100.0f : 0.0f;
    };
    const float sw = corner(0, 0);
    const float se = corner(1, 0);
    const float nw = corner(0, 1);
    const float ne = corner(1, 1);
    if (!drawn)
        return fx > fy ? sw + fx * (se - sw) + fy * (ne - se) : sw + fy * (nw - sw) + fx * (ne - nw);
    if (fx + fy <= 1.0f)
        return sw + fx * (se - sw) + fy * (nw - sw);
    return ne + (1.0f - fx) * (nw - ne) + (1.0f - fy) * (se - ne);
}

} // namespace

// A platoon on level ground, its follow camera's place (75 behind, 30 up)
// by the rock, where the ground rises above 30: wherever the camera goes,
// it stays its least height above the ground under it, as the heights give
// it and as the terrain draws it.
TEST_F(ObserverTest, TheFollowCameraStaysAboveTheGroundUnderIt)
{
    mWorld.mTerrain.mHeight = [](float x, float y) { return SpikedGround(x, y, false); };
    const Vector2 wanted[] = {{1925.0f, 2992.0f}, {1935.0f, 3000.0f}, {1930.0f, 3000.0f}, {1925.0f, 3010.0f},
                              {1910.0f, 3000.0f}, {1915.0f, 3020.0f}, {1930.0f, 3015.0f}, {1921.0f, 3006.0f}};
    for (const Vector2& eye : wanted) {
        SCOPED_TRACE(std::to_string(eye.x) + ", " + std::to_string(eye.y));
        gametest::FakeUnit& platoon = AddPlatoon(Vector3(eye.x + 75.0f, eye.y, 0.0f), {kFlagTracked});
        ASSERT_FLOAT_EQ(mWorld.mTerrain.GetHeight(platoon.mPosition), 0.0f);
        ASSERT_GT(std::max(SpikedGround(eye.x, eye.y, false), SpikedGround(eye.x, eye.y, true)), 30.0f);
        mCamera.mFollowOffset = Vector3(-75.0f, 0.0f, 30.0f);
        Follow(platoon);
        for (int tick = 0; tick < 3; ++tick) {
            mCamera.Update(kTick);
            const Vector3 at = mCamera.mPosition;
            for (bool drawn : {false, true})
                EXPECT_GE(at.z, SpikedGround(at.x, at.y, drawn) + 5.0f - 1e-3f)
                    << (drawn ? "drawn" : "heights") << " ground at " << at.x << ", " << at.y;
        }
    }
}

namespace {

// Grounds far steeper than the bundled maps': a cliff rising 400 across one
// 32-unit square (its foot along x = 1984; the heights and the drawn cells
// agree), and a rock 400 high on one corner (1920, 3008), where they do
// not. The camera walks from `from` to `to`, past the face.
struct SteepGround
{
    const char* name;
    std::function<float(float, float)> heights;
    std::function<float(float, float)> drawn;
    Vector2 from;
    Vector2 to;
    // The steepest rise of either ground, per unit across.
    float slope;
};

std::vector<SteepGround> SteepGrounds()
{
    const auto cliff = [](float x, float) { return 400.0f * std::clamp((x - 1984.0f) / 32.0f, 0.0f, 1.0f); };
    return {
        {"cliff", cliff, cliff, Vector2(1950.0f, 3000.0f), Vector2(2030.0f, 3000.0f), 12.5f},
        {"rock",
         [](float x, float y) { return 4.0f * SpikedGround(x, y, false); },
         [](float x, float y) { return 4.0f * SpikedGround(x, y, true); },
         Vector2(1880.0f, 2980.0f), Vector2(1960.0f, 3040.0f), 12.5f * std::sqrt(2.0f)},
    };
}

std::string PlaceText(const Vector3& p)
{
    return std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z);
}

} // namespace

// The camera put at its least height while it walks past each face, looking
// every way, wide and narrow: no point of its near clipping plane enters the
// ground as the terrain draws it, it keeps its least height above the
// ground under it, and from one step to the next it rises or sinks no more
// than the ground does (no jump).
TEST_F(ObserverTest, TheWholeNearPlaneStaysAboveASteepFaceBesideTheCamera)
{
    constexpr int kSteps = 400;
    for (const SteepGround& ground : SteepGrounds()) {
        mWorld.mTerrain.mHeight = ground.heights;
        for (float degrees : {Observer::kFieldOfView, Observer::kZoomedFieldOfView}) {
            fixtures::RendererViewScope view(degrees, Observer::kNearClip, 1.2f);
            for (int turn = 0; turn < 8; ++turn) {
                for (float elevation : {-Observer::kPitchLimit, 0.0f, Observer::kPitchLimit}) {
                    SCOPED_TRACE(std::string(ground.name) + ", " + std::to_string(degrees) + " degrees, heading " +
                                 std::to_string(turn * 45) + ", elevation " + std::to_string(elevation));
                    const Quat looking = Looking(static_cast<float>(turn) * kPi / 4.0f, elevation);
                    fixtures::NearPlaneClearance worst;
                    float lowestOverGround = std::numeric_limits<float>::infinity();
                    float steepestStep = 0.0f;
                    Vector3 last(0.0f, 0.0f, 0.0f);
                    for (int step = 0; step <= kSteps; ++step) {
                        const float t = static_cast<float>(step) / kSteps;
                        const Vector2 at = ground.from + t * (ground.to - ground.from);
                        mCamera.PlaceAt(Vector3(at.x, at.y, -100.0f), looking);
                        const Vector3 eye = mCamera.mPosition;
                        const fixtures::NearPlaneClearance clearance =
                            fixtures::MeasureNearPlane(mCamera, ground.drawn);
                        if (clearance.height < worst.height)
                            worst = clearance;
                        const float under = std::max(ground.heights(eye.x, eye.y), ground.drawn(eye.x, eye.y));
                        lowestOverGround = std::min(lowestOverGround, eye.z - under);
                        if (step > 0) {
                            const float across = std::hypot(eye.x - last.x, eye.y - last.y);
                            steepestStep = std::max(steepestStep, std::fabs(eye.z - last.z) / across);
                        }
                        last = eye;
                    }
                    EXPECT_GT(worst.height, 0.0f) << "the near plane in the ground at " << PlaceText(worst.lowest);
                    EXPECT_GE(lowestOverGround, 5.0f - 1e-3f);
                    EXPECT_LE(steepestStep, ground.slope * 1.01f);
                }
            }
        }
    }
}

// A platoon at the cliff's foot, its camera orbiting it once, zoomed (at
// eye height on the lead vehicle, a step from the face) and wide with the
// console's MinHeight 0 (75 away and 30 up, down to the ground on the
// cliff's face and top): at every tick no point of the near plane lies in
// the ground.
TEST_F(ObserverTest, TheNearPlaneOfACameraOrbitingAPlatoonByACliffStaysOutOfIt)
{
    const SteepGround cliff = SteepGrounds().front();
    mWorld.mTerrain.mHeight = cliff.heights;
    for (bool zoomed : {true, false}) {
        SCOPED_TRACE(zoomed ? "zoomed" : "wide, MinHeight 0");
        fixtures::RendererViewScope view(zoomed ? Observer::kZoomedFieldOfView : Observer::kFieldOfView,
                                         Observer::kNearClip, 1.2f);
        gametest::FakeUnit& platoon = AddPlatoon(Vector3(zoomed ? 1983.6f : 1983.0f, 3000.0f, 0.0f), {kFlagTracked});
        mCamera.mZoomed = zoomed;
        mCamera.SetMinHeight(zoomed ? 5.0f : 0.0f);
        mCamera.mFollowOffset = Vector3(-75.0f, 0.0f, 30.0f);
        Follow(platoon);
        mCamera.TurnLeft();
        fixtures::NearPlaneClearance worst;
        const int ticks = static_cast<int>(std::lround(2.0f * kPi / std::fabs(mCamera.mOrbitRate) / kTick));
        for (int tick = 0; tick <= ticks; ++tick) {
            mCamera.Update(kTick);
            const fixtures::NearPlaneClearance clearance = fixtures::MeasureNearPlane(mCamera, cliff.drawn);
            if (clearance.height < worst.height)
                worst = clearance;
        }
        EXPECT_GT(worst.height, 0.0f) << "the near plane in the ground at " << PlaceText(worst.lowest);
        mCamera.StopTurning();
    }
}

namespace {

// Ground given by the heights of the 32-unit corners, as the terrain draws
// it: each square split by its north-west to south-east diagonal.
float DrawnFromCorners(const std::function<float(float, float)>& corner, float x, float y)
{
    constexpr float kCell = 32.0f;
    const float x0 = std::floor(x / kCell) * kCell;
    const float y0 = std::floor(y / kCell) * kCell;
    const float fx = (x - x0) / kCell;
    const float fy = (y - y0) / kCell;
    const float sw = corner(x0, y0);
    const float se = corner(x0 + kCell, y0);
    const float nw = corner(x0, y0 + kCell);
    const float ne = corner(x0 + kCell, y0 + kCell);
    if (fx + fy <= 1.0f)
        return sw + fx * (se - sw) + fy * (nw - sw);
    return ne + (1.0f - fx) * (nw - ne) + (1.0f - fy) * (se - ne);
}

// Level ground at 0 and a wall whose corners stand 60 high: from x = 1920
// to 2240 along y = 960 and 992, its north foot on the map's south limit
// y = 1024 (a compound's wall by the edge of the map); or a ridge 40 high
// along x = 1952, the whole way north to south.
float WallCorner(float x, float y)
{
    return x >= 1920.0f && x <= 2240.0f && (y == 960.0f || y == 992.0f) ? 60.0f : 0.0f;
}

float RidgeCorner(float x, float)
{
    return x == 1952.0f ? 40.0f : 0.0f;
}

// One drive of a platoon past ground that stands between it and its camera.
struct HiddenDrive
{
    const char* name;
    float (*corner)(float, float);
    Vector3 from;
    Vector3 to;
    float seconds;
    // The camera's limits.
    Vector2 min;
    Vector2 max;
    // The camera held on its south limit throughout.
    bool heldBack;
};

const HiddenDrive kHiddenDrives[] = {
    {"south of a wall, beyond the map's limits", WallCorner, Vector3(1700.0f, 900.0f, 0.0f),
     Vector3(2400.0f, 900.0f, 0.0f), 70.0f, Vector2(1024.0f, 1024.0f), Vector2(4096.0f, 4096.0f), true},
    // Closer, the camera must look down more steeply than its tilt allows.
    {"close south of a wall, beyond the map's limits", WallCorner, Vector3(1700.0f, 915.0f, 0.0f),
     Vector3(2400.0f, 915.0f, 0.0f), 70.0f, Vector2(1024.0f, 1024.0f), Vector2(4096.0f, 4096.0f), true},
    {"behind a ridge on the camera's orbit", RidgeCorner, Vector3(2000.0f, 3000.0f, 0.0f),
     Vector3(2000.0f, 3300.0f, 0.0f), 30.0f, Vector2(0.0f, 0.0f), Vector2(10000.0f, 10000.0f), false},
};

// The least height over the drawn ground of the line from the eye to the
// target, but for its last 10 units across.
float LineClearance(const std::function<float(float, float)>& drawn, const Vector3& eye,
                    const Vector3& target)
{
    const Vector3 d = target - eye;
    const float across = std::hypot(d.x, d.y);
    float least = std::numeric_limits<float>::infinity();
    for (float along = 0.0f; along < across - 10.0f; along += 0.5f) {
        const Vector3 p = eye + (along / across) * d;
        least = std::min(least, p.z - drawn(p.x, p.y));
    }
    return least;
}

// Whether the point lies inside the view of the camera, as the renderer's
// field of view and aspect frame it.
bool LiesInTheView(const Observer& camera, const Vector3& point)
{
    Transform view;
    camera.BuildViewMatrix(view);
    const Vector3 right(view.mX.x, view.mY.x, view.mZ.x);
    const Vector3 up(view.mX.y, view.mY.y, view.mZ.y);
    const Vector3 back(view.mX.z, view.mY.z, view.mZ.z);
    const Vector3 d = point - camera.mPosition;
    const float ahead = -d.Dot(back);
    const float halfWidth = std::tan(0.5f * gRenderer.mFieldOfView);
    return ahead > 0.0f && std::fabs(d.Dot(right)) <= halfWidth * ahead &&
           std::fabs(d.Dot(up)) <= halfWidth / gRenderer.mAspectRatio * ahead;
}

} // namespace

// A platoon driving where the ground stands between it and its follow
// camera: south of a wall, where the map's limits hold the camera at the
// wall's north foot, and behind a ridge on the camera's orbit. Once the
// camera has risen (within a second) the line from it to the lead vehicle
// clears the ground and the vehicle lies in the view at every tick; at
// every tick the near plane stays out of the ground and the camera rises or
// sinks by no more than 2 units a tick of 0.01 s (no jump). Without the
// rise the ground would hide the platoon.
TEST_F(ObserverTest, TheFollowCameraLooksOverGroundBetweenItAndThePlatoon)
{
    fixtures::RendererViewScope view(Observer::kFieldOfView, Observer::kNearClip, 1.2f);
    for (const HiddenDrive& drive : kHiddenDrives) {
        SCOPED_TRACE(drive.name);
        const auto drawn = [&drive](float x, float y) { return DrawnFromCorners(drive.corner, x, y); };
        mWorld.mTerrain.mHeight = drawn;
        mCamera.SetMapLimits(drive.min, drive.max);
        gametest::FakeUnit& platoon = AddPlatoon(drive.from, {kFlagTracked});
        Actor& lead = *mVehicles.back();
        mCamera.mFollowOffset = Vector3(-75.0f, 0.0f, 30.0f);
        mCamera.mFollowLift = 0.0f;
        Follow(platoon);

        const int ticks = static_cast<int>(std::lround(drive.seconds / kTick));
        int hiddenBelow = 0;
        for (int tick = 0; tick <= ticks; ++tick) {
            const Vector3 at = drive.from + (static_cast<float>(tick) / ticks) * (drive.to - drive.from);
            platoon.mPosition = at;
            lead.mPosition = at;
            const float before = mCamera.mPosition.z;
            mCamera.Update(kTick);
            const Vector3 eye = mCamera.mPosition;
            const Vector3 middle = at + Vector3(0.0f, 0.0f, 2.5f);
            SCOPED_TRACE("tick " + std::to_string(tick) + ", camera at " + PlaceText(eye));
            if (drive.heldBack) {
                ASSERT_FLOAT_EQ(eye.y, drive.min.y);
            }
            if (LineClearance(drawn, Vector3(eye.x, eye.y, 30.0f), middle) < 0.0f)
                ++hiddenBelow;
            if (tick > 0) {
                ASSERT_LE(std::fabs(eye.z - before), 2.0f);
            }
            ASSERT_GT(fixtures::MeasureNearPlane(mCamera, drawn).height, 0.0f);
            ASSERT_LE(eye.z, drawn(eye.x, eye.y) + 200.0f + 1e-3f);
            if (static_cast<float>(tick) * kTick < 1.0f)
                continue;
            ASSERT_GE(LineClearance(drawn, eye, middle), 0.0f);
            ASSERT_TRUE(LiesInTheView(mCamera, middle));
        }
        EXPECT_GT(hiddenBelow, ticks / 4) << "the ground never stood between the platoon and the camera";
    }
}

// Saved half-way past the wall as a journal keeps it, the camera (its lift
// among its state) is loaded into a new one, which goes on from there tick
// for tick as the first does.
TEST_F(ObserverTest, ALoadedCameraLiftedOverAWallGoesOnAsTheSavedOne)
{
    const HiddenDrive& drive = kHiddenDrives[0];
    mWorld.mTerrain.mHeight = [&drive](float x, float y) { return DrawnFromCorners(drive.corner, x, y); };
    mCamera.SetMapLimits(drive.min, drive.max);
    gametest::FakeUnit& platoon = AddPlatoon(Vector3(2050.0f, 900.0f, 0.0f), {kFlagTracked});
    Actor& lead = *mVehicles.back();
    Follow(platoon);
    const auto driveOn = [&](Observer& camera, int ticks) {
        for (int tick = 0; tick < ticks; ++tick) {
            const Vector3 at = platoon.mPosition + Vector3(0.1f, 0.0f, 0.0f);
            platoon.mPosition = at;
            lead.mPosition = at;
            camera.Update(kTick);
        }
    };
    driveOn(mCamera, 300);
    ASSERT_GT(mCamera.mFollowLift, 30.0f);

    std::stringstream saved;
    ASSERT_TRUE(mCamera.SaveState(saved));
    Observer loaded;
    ASSERT_TRUE(loaded.LoadState(saved));
    const Vector3 platoonAt = platoon.mPosition;
    driveOn(mCamera, 50);
    platoon.mPosition = platoonAt;
    lead.mPosition = platoonAt;
    driveOn(loaded, 50);
    EXPECT_EQ(loaded.mPosition, mCamera.mPosition);
    EXPECT_EQ(loaded.mOrientation.x, mCamera.mOrientation.x);
    EXPECT_EQ(loaded.mOrientation.y, mCamera.mOrientation.y);
    EXPECT_EQ(loaded.mOrientation.z, mCamera.mOrientation.z);
    EXPECT_EQ(loaded.mOrientation.w, mCamera.mOrientation.w);
}

// A lift read from a damaged state (not a number, below 0, beyond the
// greatest height) is not trusted: the camera takes its place behind the
// platoon on open ground at once.
TEST_F(ObserverTest, ALiftFromADamagedStateIsNotTrusted)
{
    gametest::FakeUnit& platoon = AddPlatoon(Vector3(2000.0f, 3000.0f, 0.0f), {kFlagTracked});
    Follow(platoon);
    for (float lift : {std::numeric_limits<float>::quiet_NaN(), -50.0f, 1.0e30f,
                       std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(lift);
        mCamera.mFollowOffset = Vector3(-75.0f, 0.0f, 30.0f);
        mCamera.mFollowLift = lift;
        mCamera.Update(kTick);
        EXPECT_NEAR(mCamera.mPosition.x, 1925.0f, 1e-3f);
        EXPECT_NEAR(mCamera.mPosition.z, 30.0f, 1e-3f);
        EXPECT_EQ(mCamera.mFollowLift, 0.0f);
    }
}

// k = 2 with a helicopter in a slot (destroyed or not), 1 with live ground
// vehicles, 3 with none live; without live vehicles neither the orbit nor
// the tilt moves.
TEST_F(ObserverTest, FollowDistanceDependsOnThePlatoon)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> vehicles;
        int dead;
        float k;
        bool turns;
    };
    const Case cases[] = {
        {"ground, live", {kFlagTracked, kFlagWheeled}, 0, 1.0f, true},
        {"helicopter, live", {kFlagTracked, kFlagRotaryWing}, 0, 2.0f, true},
        {"helicopter destroyed", {kFlagRotaryWing, kFlagTracked}, 1, 2.0f, true},
        {"none live", {kFlagTracked, kFlagTracked}, 2, 3.0f, false},
        {"empty", {}, 0, 3.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector3 at(5000.0f + 100.0f * static_cast<float>(&c - cases), 5000.0f, 0.0f);
        gametest::FakeUnit& platoon = AddPlatoon(at, c.vehicles, c.dead);
        mCamera.mFollowOffset = Vector3(-75.0f, 0.0f, 30.0f);
        mCamera.mFollowPitch = -0.2f;
        mCamera.mOrbitRate = 1.0f;
        mCamera.mRates.y = 0.1f;
        Follow(platoon);

        mCamera.Update(0.5f);

        const float angle = c.turns ? 0.5f : 0.0f;
        EXPECT_NEAR(mCamera.mFollowOffset.x, -75.0f * std::cos(angle), 1e-3f);
        EXPECT_NEAR(mCamera.mFollowOffset.y, -75.0f * std::sin(angle), 1e-3f);
        EXPECT_NEAR(mCamera.mFollowPitch, c.turns ? -0.15f : -0.2f, 1e-6f);
        const Vector3 expected = at + c.k * mCamera.mFollowOffset;
        EXPECT_NEAR(mCamera.mPosition.x, expected.x, 1e-3f);
        EXPECT_NEAR(mCamera.mPosition.y, expected.y, 1e-3f);
        EXPECT_NEAR(mCamera.mPosition.z, expected.z, 1e-3f);
    }
}

TEST_F(ObserverTest, ZoomedFollowSitsOnTheFirstLiveVehicle)
{
    mWorld.mTerrain.mGroundHeight = 12.0f;
    gametest::FakeUnit& platoon = AddPlatoon(Vector3(3000.0f, 3000.0f, 12.0f), {kFlagTracked, kFlagTracked}, 1);
    mVehicles[1]->mPosition = Vector3(3010.0f, 3020.0f, 12.0f);
    mVehicles[1]->mBoxMax.z = 19.0f; // 20 tall
    mCamera.mZoomed = true;
    Follow(platoon);

    mCamera.Update(kTick);

    EXPECT_NEAR(mCamera.mPosition.x, 3010.0f, 1e-3f);
    EXPECT_NEAR(mCamera.mPosition.y, 3020.0f, 1e-3f);
    EXPECT_NEAR(mCamera.mPosition.z, 12.0f + 0.4f * 20.0f + 0.5f, 1e-4f);
}

TEST_F(ObserverTest, FollowTurnsItselfWithMessageTwoAndALostPlatoonFreezesIt)
{
    gametest::FakeUnit& platoon = AddPlatoon(Vector3(2000.0f, 2000.0f, 0.0f), {kFlagTracked});
    Follow(platoon);
    mCamera.mFollowOffset = Vector3(0.0f, 75.0f, 30.0f);
    mCamera.Update(kTick);
    // Looking back at the platoon: south.
    EXPECT_NEAR(mCamera.mHeading, 1.5f * kPi, 1e-5f);

    const Vector3 before = mCamera.mPosition;
    mCamera.mFollowUnitId = 0x12345u;
    mCamera.mOrientation = Looking(1.0f, 0.0f);
    mCamera.Update(kTick);
    EXPECT_TRUE(mCamera.mFollowing);
    EXPECT_EQ(mCamera.mPosition, before);
    EXPECT_NEAR(std::atan2(mCamera.mForward.y, mCamera.mForward.x), 1.0f, 1e-5f);
}

// Let go (keypad 5 after the console's word), the camera stays where the
// follow left it, looking the same way, and flies from there.
TEST_F(ObserverTest, LettingGoKeepsTheCameraWhereItIs)
{
    mWorld.mTerrain.mGroundHeight = 12.0f;
    gametest::FakeUnit& platoon = AddPlatoon(Vector3(2000.0f, 2000.0f, 12.0f), {kFlagTracked});
    Follow(platoon);
    mCamera.mFollowOffset = Vector3(-75.0f, 0.0f, 30.0f);
    mCamera.TurnLeft();
    Run(0.5f);
    const Vector3 where = mCamera.mPosition;
    const Vector3 looking = mCamera.mForward;
    ASSERT_LT(where.z, 12.0f + 60.0f) << "the follow holds the camera lower than a free flight starts";

    mCamera.StopFollowing();
    EXPECT_FALSE(mCamera.mFollowing);
    Run(1.0f);
    EXPECT_NEAR(mCamera.mPosition.x, where.x, 1e-3f);
    EXPECT_NEAR(mCamera.mPosition.y, where.y, 1e-3f);
    EXPECT_NEAR(mCamera.mPosition.z, where.z, 1e-3f);
    EXPECT_NEAR(mCamera.mForward.x, looking.x, 1e-3f);
    EXPECT_NEAR(mCamera.mForward.y, looking.y, 1e-3f);
    EXPECT_NEAR(mCamera.mForward.z, looking.z, 1e-3f);

    // The free camera's keys move it from there.
    mCamera.MoveForward();
    Run(0.5f);
    mCamera.StopForward();
    EXPECT_GT((mCamera.mPosition - where).Length(), 10.0f);
    EXPECT_NEAR(mCamera.mPosition.z, where.z, 0.05f);
}

TEST_F(ObserverTest, HeldTurnKeySpeedsUpAndReleaseStopsAtOnce)
{
    mCamera.PlaceAt(Vector3(5000.0f, 5000.0f, 50.0f), Quat());
    mCamera.TurnLeft();
    Run(1.5f);
    // 0.5 x 2 pi/3 x 1.5^2, less the first tick's speed of 0.
    EXPECT_NEAR(Heading(mCamera.mOrientation), 0.5f * Observer::kTurnRate * 1.5f * 1.5f, 0.03f);

    mCamera.StopTurning();
    const float stopped = Heading(mCamera.mOrientation);
    Run(0.5f);
    EXPECT_NEAR(Heading(mCamera.mOrientation), stopped, 1e-3f);
}

TEST_F(ObserverTest, WithNoKeyHeldTheCameraStopsWithinOneTick)
{
    mCamera.PlaceAt(Vector3(5000.0f, 5000.0f, 50.0f), Looking(0.3f, 0.0f));
    mCamera.MoveForward();
    mCamera.MoveLeft();
    Run(2.0f);
    ASSERT_GT(mCamera.mPosition.x, 5100.0f);
    EXPECT_NEAR(mCamera.mPosition.z, 50.0f, 0.05f);

    mCamera.StopForward();
    mCamera.StopSideways();
    mCamera.Update(kTick);
    const Vector3 stopped = mCamera.mPosition;
    Run(0.5f);
    EXPECT_NEAR(mCamera.mPosition.x, stopped.x, 1e-3f);
    EXPECT_NEAR(mCamera.mPosition.y, stopped.y, 1e-3f);
    EXPECT_NEAR(mCamera.mPosition.z, stopped.z, 0.05f);
}

TEST_F(ObserverTest, ClimbSetsTheClearanceAndTheGroundOnlyRaisesTheCamera)
{
    mCamera.PlaceAt(Vector3(5000.0f, 5000.0f, 50.0f), Quat());
    mCamera.MoveUp();
    Run(1.0f);
    EXPECT_GT(mCamera.mPosition.z, 90.0f);
    EXPECT_FLOAT_EQ(mCamera.mSpareFloat, mCamera.mPosition.z);
    Run(2.0f);
    EXPECT_FLOAT_EQ(mCamera.mPosition.z, 200.0f);
    EXPECT_FLOAT_EQ(mCamera.mSpareFloat, 200.0f);
    mCamera.StopVertical();

    const float clearance = 50.0f;
    mCamera.PlaceAt(Vector3(5000.0f, 5000.0f, clearance), Quat());

    // Over a hill the camera rises by the hill; off it, it keeps the height
    // while that lies within the band.
    mWorld.mTerrain.mGroundHeight = 80.0f;
    Run(0.1f);
    EXPECT_NEAR(mCamera.mPosition.z, 80.0f + clearance, 0.01f);
    mWorld.mTerrain.mGroundHeight = 0.0f;
    Run(0.1f);
    EXPECT_NEAR(mCamera.mPosition.z, 80.0f + clearance, 0.05f);
}

TEST_F(ObserverTest, PlaceAtKeepsInsideTheLimitsAndThePitchBand)
{
    mWorld.mTerrain.mGroundHeight = 10.0f;
    mWorld.mTerrain.mWaterLevel = 30.0f;
    mCamera.SetMapLimits(Vector2(100.0f, 200.0f), Vector2(900.0f, 800.0f));
    struct Case
    {
        Vector3 point;
        Vector3 expected;
    };
    const Case cases[] = {
        {{50.0f, 50.0f, 40.0f}, {100.0f, 200.0f, 40.0f}},
        {{950.0f, 850.0f, 0.0f}, {900.0f, 800.0f, 35.0f}},   // above the water, not the ground
        {{500.0f, 500.0f, 400.0f}, {500.0f, 500.0f, 230.0f}}, // at most 200 above
    };
    for (const Case& c : cases) {
        mCamera.PlaceAt(c.point, Looking(0.0f, -0.5f));
        EXPECT_EQ(mCamera.mPosition, c.expected);
        EXPECT_FLOAT_EQ(mCamera.mSpareFloat, c.expected.z - 30.0f);
        // Pulled back near the lower pitch limit, without roll.
        EXPECT_NEAR(Elevation(mCamera.mOrientation.Rotate(Vector3(1.0f, 0.0f, 0.0f))), -kPi / 9.0f, 0.05f);
        EXPECT_NEAR(mCamera.mOrientation.Rotate(Vector3(0.0f, 1.0f, 0.0f)).z, 0.0f, 1e-5f);
    }
}

TEST_F(ObserverTest, FocusOnObjectLooksDownAtItFromAtMost500)
{
    GameObject target;
    target.mPosition = Vector3(3000.0f, 4000.0f, 0.0f);
    // The level view tilted 22 degrees down (the horizontal part not
    // rescaled first); placing then keeps it within the 20 degree limit.
    Vector3 line(std::cos(0.7f), std::sin(0.7f), std::sin(-0.12222f * kPi));
    line = (1.0f / line.Length()) * line;
    struct Case
    {
        float clearance;
        float along;
    };
    // Clearance 50: 50 / -line.z along the line; 195 would be beyond 500, so
    // the camera comes down to 500 along it.
    const Case cases[] = {{50.0f, 50.0f / -line.z}, {195.0f, 500.0f}};
    for (const Case& c : cases) {
        mCamera.PlaceAt(Vector3(1000.0f, 1000.0f, c.clearance), Looking(0.7f, 0.0f));
        mCamera.FocusOnObject(&target);
        EXPECT_NEAR(Elevation(mCamera.mForward), -kPi / 9.0f, 0.01f);
        EXPECT_NEAR(std::atan2(mCamera.mForward.y, mCamera.mForward.x), 0.7f, 1e-5f);
        const Vector3 ahead = mCamera.mPosition + c.along * line;
        EXPECT_NEAR(ahead.x, 3000.0f, 0.05f);
        EXPECT_NEAR(ahead.y, 4000.0f, 0.05f);
        EXPECT_NEAR(ahead.z, 0.0f, 0.05f);
    }

    // A camera already looking down steeply keeps its tilt.
    mCamera.mMinPitch = -0.5f;
    mCamera.PlaceAt(Vector3(1000.0f, 1000.0f, 100.0f), Looking(0.0f, -0.45f));
    mCamera.FocusOnObject(&target);
    EXPECT_NEAR(Elevation(mCamera.mForward), -0.45f, 1e-3f);
    mCamera.FocusOnObject(nullptr);
}

// A vertical view direction has no heading to build the axes from: the
// orientation stays what it was instead of turning into NaNs.
TEST_F(ObserverTest, LookAlongAVerticalDirectionKeepsTheOrientation)
{
    for (const Vector3& d : {Vector3(0.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, -1.0f), Vector3(0.0f, 0.0f, 0.0f)}) {
        Quat q = Looking(0.4f, -0.2f);
        const Quat before = q;
        Observer::LookAlong(d, q);
        EXPECT_EQ(q.x, before.x);
        EXPECT_EQ(q.y, before.y);
        EXPECT_EQ(q.z, before.z);
        EXPECT_EQ(q.w, before.w);
    }
    Quat q;
    Observer::LookAlong(Vector3(0.0f, 1.0f, 0.0f), q);
    EXPECT_NEAR(Heading(q), kPi / 2.0f, 1e-5f);
}

TEST_F(ObserverTest, FollowDistanceSettersScaleAndLeaveAZeroOffsetAlone)
{
    mCamera.mFollowOffset = Vector3(-30.0f, 40.0f, 120.0f);
    mCamera.SetFollowDistance(65.0f);
    EXPECT_NEAR(mCamera.mFollowOffset.x, -15.0f, 1e-3f);
    EXPECT_NEAR(mCamera.mFollowOffset.y, 20.0f, 1e-3f);
    EXPECT_NEAR(mCamera.mFollowOffset.z, 60.0f, 1e-3f);
    mCamera.SetFollowHorizontalDistance(100.0f);
    EXPECT_NEAR(mCamera.mFollowOffset.x, -60.0f, 1e-2f);
    EXPECT_NEAR(mCamera.mFollowOffset.y, 80.0f, 1e-2f);
    EXPECT_NEAR(mCamera.mFollowOffset.z, 60.0f, 1e-3f);

    mCamera.mFollowOffset = Vector3(0.0f, 0.0f, 0.0f);
    mCamera.SetFollowDistance(50.0f);
    mCamera.SetFollowHorizontalDistance(50.0f);
    EXPECT_EQ(mCamera.mFollowOffset, Vector3(0.0f, 0.0f, 0.0f));
    mCamera.mFollowOffset = Vector3(0.0f, 0.0f, 30.0f);
    mCamera.SetFollowHorizontalDistance(50.0f);
    EXPECT_EQ(mCamera.mFollowOffset, Vector3(0.0f, 0.0f, 30.0f));

    mCamera.SetMinPitch(-45.0f);
    mCamera.SetMaxPitch(10.0f);
    EXPECT_NEAR(mCamera.mMinPitch, -kPi / 4.0f, 1e-6f);
    EXPECT_NEAR(mCamera.mMaxPitch, kPi / 18.0f, 1e-6f);
}

TEST_F(ObserverTest, ControlsWhileFollowingOrbitAndKeepHeightThrustOff)
{
    mCamera.mFollowing = true;
    mCamera.MoveUp();
    mCamera.MoveDown();
    EXPECT_EQ(mCamera.mThrust.z, 0.0f);
    mCamera.TurnLeft();
    EXPECT_FLOAT_EQ(mCamera.mOrbitRate, Observer::kTurnRate);
    mCamera.mZoomed = true;
    mCamera.TurnRight();
    EXPECT_FLOAT_EQ(mCamera.mOrbitRate, -Observer::kTurnRate / 2.0f);
    mCamera.PitchUp();
    EXPECT_FLOAT_EQ(mCamera.mRates.y, Observer::kPitchRate / 2.0f);
    EXPECT_EQ(mCamera.mRates.z, 0.0f);
    mCamera.StopMoving();
    EXPECT_EQ(mCamera.mOrbitRate, 0.0f);
    EXPECT_EQ(mCamera.mRates, Vector3(0.0f, 0.0f, 0.0f));
}

// The pitch operations tilt the view as they are named, following a
// platoon or flying free, within the pitch band.
TEST_F(ObserverTest, PitchUpLooksUpAndPitchDownLooksDownInBothModes)
{
    gametest::FakeUnit& platoon = AddPlatoon(Vector3(2000.0f, 3000.0f, 0.0f), {kFlagTracked});
    struct Case
    {
        const char* name;
        bool following;
        bool up;
    };
    const Case cases[] = {
        {"free, up", false, true},
        {"free, down", false, false},
        {"following, up", true, true},
        {"following, down", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mCamera.StopMoving();
        mCamera.mFollowing = false;
        mCamera.mFollowPitch = 0.0f;
        mCamera.PlaceAt(Vector3(5000.0f, 5000.0f, 50.0f), Looking(0.4f, 0.0f));
        if (c.following)
            Follow(platoon);
        Run(0.1f);
        const float before = Elevation(mCamera.mForward);
        c.up ? mCamera.PitchUp() : mCamera.PitchDown();
        Run(0.2f);
        const float after = Elevation(mCamera.mForward);
        // pi/6 radians per second for 0.2 s.
        EXPECT_NEAR(after - before, (c.up ? 1.0f : -1.0f) * Observer::kPitchRate * 0.2f, 0.02f);
        Run(2.0f);
        EXPECT_NEAR(Elevation(mCamera.mForward), c.up ? mCamera.mMaxPitch : mCamera.mMinPitch, 0.02f);
        // Released, the tilt stays (the band's clamp settles it on the
        // limit).
        mCamera.StopPitching();
        const float held = Elevation(mCamera.mForward);
        Run(0.3f);
        EXPECT_NEAR(Elevation(mCamera.mForward), held, 2e-3f);
    }
}

// Forward and sideways flight keep the height whatever the tilt; only the
// climb keys change it.
TEST_F(ObserverTest, FlyingWhileLookingDownOrUpKeepsTheHeight)
{
    for (const float elevation : {-0.3f, 0.3f}) {
        SCOPED_TRACE(elevation);
        mCamera.StopMoving();
        mCamera.PlaceAt(Vector3(5000.0f, 5000.0f, 60.0f), Looking(0.7f, elevation));
        mCamera.MoveForward();
        mCamera.MoveLeft();
        Run(2.0f);
        const Vector3 moved = mCamera.mPosition - Vector3(5000.0f, 5000.0f, 60.0f);
        EXPECT_GT(moved.x * std::cos(0.7f) + moved.y * std::sin(0.7f), 100.0f);
        EXPECT_NEAR(mCamera.mPosition.z, 60.0f, 0.01f);
        mCamera.StopForward();
        mCamera.StopSideways();
        mCamera.MoveUp();
        Run(0.5f);
        EXPECT_GT(mCamera.mPosition.z, 63.0f);
        mCamera.StopVertical();
    }
}

TEST_F(ObserverTest, AGlideFromAStateRunsOutOrEndsAtAKey)
{
    mCamera.PlaceAt(Vector3(5000.0f, 5000.0f, 50.0f), Quat());
    mCamera.mGlideDone = 0;
    mCamera.mGlideTimeLeft = 0.2f;
    mCamera.mThrust = Vector3(500.0f, 0.0f, 0.0f);
    Run(0.1f);
    EXPECT_EQ(mCamera.mGlideDone, 0);
    EXPECT_GT(mCamera.mPosition.x, 5000.2f);
    Run(0.15f);
    EXPECT_EQ(mCamera.mGlideDone, 1);
    EXPECT_EQ(mCamera.mThrust, Vector3(0.0f, 0.0f, 0.0f));

    mCamera.mGlideDone = 0;
    mCamera.mRates = Vector3(0.0f, 0.1f, 0.2f);
    mCamera.MoveRight();
    EXPECT_EQ(mCamera.mGlideDone, 1);
    EXPECT_EQ(mCamera.mRates, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(mCamera.mThrust.y, -500.0f);
}

TEST_F(ObserverTest, DamageAndDeactivationLeaveTheCameraAlone)
{
    MessageArg amount(500);
    MessageArg off(0);
    EXPECT_EQ(mCamera.HandleMessage(kMsgDamage, &amount, nullptr), 0);
    EXPECT_EQ(mCamera.HandleMessage(kMsgSetActive, &off, nullptr), 0);
    EXPECT_TRUE(mCamera.mActive);
    EXPECT_EQ(mCamera.mHitPoints, -1);
    EXPECT_EQ(mCamera.mDamageState, PhysicalObject::kIntact);
}

TEST_F(ObserverTest, StateRoundTripsInBothForms)
{
    mCamera.mFollowOffset = Vector3(1.5f, -2.25f, 40.0f);
    mCamera.mReservedVector = Vector3(7.0f, 8.0f, 9.0f);
    mCamera.mFollowLift = 0.125f;
    mCamera.SetMapLimits(Vector2(16.0f, 32.0f), Vector2(4000.0f, 5000.0f));
    mCamera.mMinHeight = 6.0f;
    mCamera.mMaxHeight = 150.0f;
    mCamera.mMaxPitch = 0.3f;
    mCamera.mMinPitch = -0.6f;
    mCamera.mThrust = Vector3(500.0f, 0.0f, -500.0f);
    mCamera.mRates = Vector3(0.0f, 0.5f, -2.0f);
    mCamera.mGlideDone = 0;
    mCamera.mGlideTimeLeft = 1.75f;
    mCamera.mFollowing = true;
    mCamera.mFollowUnitId = 0x80000005u;
    mCamera.mFollowDelay = 3.0f;
    mCamera.mFollowTimer = 1.0f;
    mCamera.mForward = Vector3(0.0f, 1.0f, 0.0f);
    // Not in the state.
    mCamera.mFollowPitch = -0.25f;
    mCamera.mZoomed = true;

    Observer plain;
    std::ostringstream base;
    ASSERT_TRUE(plain.PhysicalObject::SaveState(base));
    std::ostringstream binary;
    ASSERT_TRUE(mCamera.SaveState(binary));
    EXPECT_EQ(binary.str().size(), base.str().size() + Observer::kStateSize);

    auto same = [this](const Observer& copy) {
        EXPECT_EQ(copy.mFollowOffset, mCamera.mFollowOffset);
        EXPECT_EQ(copy.mReservedVector, mCamera.mReservedVector);
        EXPECT_EQ(copy.mFollowLift, mCamera.mFollowLift);
        EXPECT_EQ(copy.mMapMin, mCamera.mMapMin);
        EXPECT_EQ(copy.mMapMax, mCamera.mMapMax);
        EXPECT_EQ(copy.mMinHeight, mCamera.mMinHeight);
        EXPECT_EQ(copy.mMaxHeight, mCamera.mMaxHeight);
        EXPECT_EQ(copy.mMaxPitch, mCamera.mMaxPitch);
        EXPECT_EQ(copy.mMinPitch, mCamera.mMinPitch);
        EXPECT_EQ(copy.mThrust, mCamera.mThrust);
        EXPECT_EQ(copy.mRates, mCamera.mRates);
        EXPECT_EQ(copy.mGlideDone, mCamera.mGlideDone);
        EXPECT_EQ(copy.mGlideTimeLeft, mCamera.mGlideTimeLeft);
        EXPECT_EQ(copy.mFollowing, mCamera.mFollowing);
        EXPECT_EQ(copy.mFollowUnitId, mCamera.mFollowUnitId);
        EXPECT_EQ(copy.mFollowDelay, mCamera.mFollowDelay);
        EXPECT_EQ(copy.mFollowTimer, mCamera.mFollowTimer);
        EXPECT_EQ(copy.mForward, mCamera.mForward);
        EXPECT_NE(copy.mFollowPitch, mCamera.mFollowPitch);
        EXPECT_FALSE(copy.mZoomed);
    };
    {
        Observer copy;
        std::istringstream in(binary.str());
        ASSERT_TRUE(copy.LoadState(in));
        same(copy);
    }
    {
        std::ostringstream text;
        ASSERT_TRUE(mCamera.DumpState(text));
        Observer copy;
        std::istringstream in(text.str());
        ASSERT_TRUE(copy.ReadState(in));
        same(copy);
    }
    // Cut anywhere in the camera's part: the load fails.
    for (size_t keep : {base.str().size() + 1, binary.str().size() - 1}) {
        Observer copy;
        std::istringstream in(binary.str().substr(0, keep));
        EXPECT_FALSE(copy.LoadState(in));
    }
}

// Map limits and a height band no battle gives the camera are refused by
// both state readers with a line naming the field: the camera would sit far
// off the map, or above it for ever, and no later save would be taken. A
// band the console may set stays. The map's own limits keep 1024 in from
// each edge of a 4096 map; a limit is refused where a stored place is.
TEST_F(ObserverTest, StateReadersRefuseLimitsAndBandsNoBattleGives)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        Vector2 min;
        Vector2 max;
        float minHeight;
        float maxHeight;
        const char* logged; // the field and fault; null: taken
    };
    const Vector2 low(1024.0f, 1024.0f);
    const Vector2 high(3072.0f, 3072.0f);
    const Case cases[] = {
        {"the map's own", low, high, 5.0f, 200.0f, nullptr},
        {"the whole map, a console's band", Vector2(0.0f, 0.0f), Vector2(4096.0f, 4096.0f), 0.0f, 1000.0f,
         nullptr},
        {"a least limit not a number", Vector2(kNaN, 1024.0f), high, 5.0f, 200.0f,
         "least map limit is not a finite number"},
        {"a least limit 1e30 on", Vector2(1e30f, 1024.0f), high, 5.0f, 200.0f,
         "least map limit lies beyond any map"},
        {"a least limit 1e30 back", Vector2(1024.0f, -1e30f), high, 5.0f, 200.0f,
         "least map limit lies beyond any map"},
        {"a greatest limit 1e9 on", low, Vector2(1e9f, 1e9f), 5.0f, 200.0f,
         "greatest map limit lies beyond any map"},
        {"a greatest limit a map's width off it", low, Vector2(9000.0f, 3072.0f), 5.0f, 200.0f,
         "greatest map limit lies outside the map"},
        {"limits the wrong way round", high, low, 5.0f, 200.0f, "map limits are the wrong way round"},
        {"a least height not a number", low, high, kNaN, 200.0f, "least height is not a finite number"},
        {"a least height 1e30 below", low, high, -1e30f, 200.0f, "least height is negative"},
        {"a greatest height of 1e30", low, high, 5.0f, 1e30f, "greatest height is too large"},
        {"a band the wrong way round", low, high, 300.0f, 200.0f, "height band is the wrong way round"},
    };
    fixtures::MapExtentScope extent(4096);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mCamera.SetMapLimits(c.min, c.max);
        mCamera.mMinHeight = c.minHeight;
        mCamera.mMaxHeight = c.maxHeight;
        std::ostringstream binary;
        ASSERT_TRUE(mCamera.SaveState(binary));
        std::ostringstream text;
        ASSERT_TRUE(mCamera.DumpState(text));

        CapturedLog log;
        Observer fromBinary;
        std::istringstream in(binary.str());
        EXPECT_EQ(fromBinary.LoadState(in), c.logged == nullptr);
        Observer fromText;
        std::istringstream textIn(text.str());
        const bool textTaken = fromText.ReadState(textIn);
        if (c.logged == nullptr) {
            EXPECT_EQ(log.Joined(), "");
            EXPECT_TRUE(textTaken);
            EXPECT_EQ(fromBinary.mMapMax, c.max);
            EXPECT_EQ(fromBinary.mMaxHeight, c.maxHeight);
            EXPECT_EQ(fromText.mMapMax, c.max);
            EXPECT_EQ(fromText.mMaxHeight, c.maxHeight);
            continue;
        }
        // One line for each refusal, naming the field. The text form writes
        // no number that is not finite and its reader reads none (what it
        // read before is then refused or sound).
        const bool written = std::isfinite(c.min.x) && std::isfinite(c.minHeight);
        EXPECT_EQ(log.Count("Saved state: object " + std::to_string(mCamera.mId) + "'s " + c.logged),
                  written ? 2 : 1)
            << log.Joined();
        EXPECT_EQ(log.Count("Saved state: "), textTaken ? 1 : 2) << log.Joined();
        const char* field = nullptr;
        EXPECT_TRUE(!textTaken || fromText.StoredLimitsFault(field) == nullptr);
    }
}

TEST_F(ObserverTest, SetZoomedNarrowsOrWidensTheViewAndSetsTheClips)
{
    const float savedFieldOfView = gRenderer.mFieldOfView;
    const float savedFar = gRenderer.mFarClip;
    const float savedNear = gRenderer.mNearClip;
    struct Case
    {
        bool zoomed;
        float degrees;
    };
    // Each case starts from the other state, so every field must change.
    for (const Case& c : {Case{true, 20.0f}, Case{false, 60.0f}, Case{true, 20.0f}}) {
        SCOPED_TRACE(c.zoomed ? "zoomed" : "wide");
        gRenderer.mFarClip = 50.0f;
        gRenderer.mNearClip = 7.0f;
        mCamera.mZoomed = !c.zoomed;
        mCamera.SetZoomed(c.zoomed);
        EXPECT_NEAR(gRenderer.mFieldOfView, c.degrees * kPi / 180.0f, 1e-6f);
        EXPECT_EQ(gRenderer.mFarClip, 1000.0f);
        EXPECT_EQ(gRenderer.mNearClip, 1.0f);
        EXPECT_EQ(mCamera.mZoomed, c.zoomed);
    }
    gRenderer.SetFieldOfView(savedFieldOfView);
    gRenderer.SetFarClip(savedFar);
    gRenderer.SetNearClip(savedNear);
}

// ---- what the camera sees ----

namespace {

// A flat map of 3 x 3 quadrants, loaded, with a main camera of the given far
// distance and field of view.
class ObserverSightTest : public ObserverTest
{
protected:
    void SetUp() override
    {
        fixtures::QuadrantWriter writer(3, 3);
        writer.SetWorldHeights([](int32_t, int32_t) { return static_cast<uint8_t>(0); });
        writer.tiles.assign(9, {});
        writer.Write(mFolder.Path() / "map.tgf");
        ASSERT_EQ(mTerrain.Load(mFolder.Win("map.tgf").c_str(), nullptr, 0, 0), 0);
        mWorld.mApp.mTerrain = &mTerrain;
        mMain.mFarClip = 1000.0f;
        mMain.mFieldOfView = 1.2f;
        mWorld.mApp.mMainCamera = &mMain;
        mWorld.mApp.mViewMode = 0;
        mCamera.PlaceAt(Vector3(500.0f, 500.0f, 20.0f), Quat());
    }
    void TearDown() override
    {
        mWorld.mApp.mMainCamera = nullptr;
        mWorld.mApp.mTerrain = &mWorld.mTerrain;
    }

    PhysicalObject& Put(const Vector3& at)
    {
        return mWorld.AddBlock(at, Vector3(-5.0f, -5.0f, 0.0f), Vector3(5.0f, 5.0f, 8.0f), 10.0f);
    }

    // A wall 100 long across the x axis and 60 high.
    PhysicalObject& PutWall(const Vector3& at)
    {
        return mWorld.AddBlock(at, Vector3(-5.0f, -50.0f, 0.0f), Vector3(5.0f, 50.0f, 60.0f), 80.0f);
    }

    TempFolder mFolder;
    Terrain mTerrain;
    Camera mMain;
};

} // namespace

TEST_F(ObserverSightTest, SeesWhatIsAheadInRangeAndInTheOpen)
{
    PhysicalObject& ahead = Put(Vector3(800.0f, 700.0f, 0.0f));
    PhysicalObject& behind = Put(Vector3(200.0f, 500.0f, 0.0f));
    PhysicalObject& far = Put(Vector3(1600.0f, 500.0f, 0.0f));
    PhysicalObject& wide = Put(Vector3(600.0f, 800.0f, 0.0f));
    PhysicalObject& hidden = Put(Vector3(900.0f, 500.0f, 0.0f));
    PutWall(Vector3(700.0f, 500.0f, 0.0f));

    EXPECT_TRUE(mCamera.CanSeeObject(ahead.mId));
    EXPECT_FALSE(mCamera.CanSeeObject(behind.mId));
    EXPECT_FALSE(mCamera.CanSeeObject(far.mId));
    EXPECT_FALSE(mCamera.CanSeeObject(wide.mId));
    EXPECT_FALSE(mCamera.CanSeeObject(hidden.mId));
    EXPECT_FALSE(mCamera.CanSeeObject(0x7777u));

    ahead.mActive = false;
    EXPECT_FALSE(mCamera.CanSeeObject(ahead.mId));
    ahead.mActive = true;
    mWorld.mApp.mViewMode = 1;
    EXPECT_FALSE(mCamera.CanSeeObject(ahead.mId));
}

TEST_F(ObserverSightTest, LineOfSightIgnoresTheViewButNotWhatStandsBetween)
{
    // The camera at (500, 500, 20) faces east; line of sight only asks
    // whether the ground or another object blocks the straight line.
    PhysicalObject& ahead = Put(Vector3(800.0f, 700.0f, 0.0f));
    PhysicalObject& behind = Put(Vector3(200.0f, 500.0f, 0.0f));
    PhysicalObject& hidden = Put(Vector3(900.0f, 500.0f, 0.0f));
    PhysicalObject& wall = PutWall(Vector3(700.0f, 500.0f, 0.0f));
    Arbiter& arbiter = mWorld.Arb();

    EXPECT_TRUE(arbiter.HasLineOfSight(&mCamera, ahead.mId));
    EXPECT_TRUE(arbiter.HasLineOfSight(&mCamera, behind.mId));
    EXPECT_TRUE(arbiter.HasLineOfSight(&mCamera, wall.mId));
    EXPECT_FALSE(arbiter.HasLineOfSight(&mCamera, hidden.mId));
    EXPECT_FALSE(arbiter.HasLineOfSight(&mCamera, 0x7777u));
    EXPECT_FALSE(arbiter.HasLineOfSight(nullptr, ahead.mId));

    // With the wall gone from between them the same object is seen.
    wall.mPosition = Vector3(700.0f, 900.0f, 0.0f);
    NotePickBoundsChanged(wall);
    EXPECT_TRUE(arbiter.HasLineOfSight(&mCamera, hidden.mId));
}

TEST_F(ObserverSightTest, LineOfSightToAPointStopsAtWallsAndGroundButNotAtWhatStandsThere)
{
    // The eye is the looker's position, (500, 500, 20).
    PhysicalObject& standing = Put(Vector3(800.0f, 700.0f, 0.0f));
    PutWall(Vector3(700.0f, 500.0f, 0.0f));
    Arbiter& arbiter = mWorld.Arb();
    struct Case
    {
        const char* name;
        Vector3 point;
        bool seen;
    };
    const Case cases[] = {
        {"open ground behind", Vector3(200.0f, 500.0f, 1.0f), true},
        {"behind the wall", Vector3(900.0f, 500.0f, 1.0f), false},
        {"an object standing on the point", standing.mPosition, true},
        {"just beyond the object standing there", Vector3(875.0f, 750.0f, 1.0f), false},
        {"under the ground", Vector3(300.0f, 300.0f, -10.0f), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(arbiter.HasLineOfSightToPoint(&mCamera, c.point), c.seen) << c.name;
    EXPECT_FALSE(arbiter.HasLineOfSightToPoint(nullptr, Vector3(200.0f, 500.0f, 1.0f)));
}
