// The bundled battles played by the whole game in this process, headless at
// 640 x 480, and what a player sees of the effects in the drawn frames: the
// burst of a bomb (on the default device and on the software rasteriser),
// the tread marks a driving tank leaves and the flakes of the snowing
// mission. The game runs on a copy of the sample data that make_sample_data
// writes, with the test's own clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ScreenTestSupport.h"
#include "ScriptedPlayer.h"
#include "app/GameApp.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Viewport.h"
#include "core/MathConstants.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "game/Sides.h"
#include "terrain/Polygon.h"
#include "terrain/Terrain.h"
#include "units/Actor.h"
#include "units/Snow.h"
#include "units/TreadMark.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"
#include "world/WorldAccess.h"

namespace effectspicturetest {

struct ViewColour
{
    int r, g, b;
};

// The 3-D view's part of the back buffer, as 8-bit colours, row by row.
struct ViewPicture
{
    int width = 0;
    int height = 0;
    std::vector<ViewColour> pixels;
};

int Widened(uint32_t value, uint32_t mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    const uint32_t top = mask >> shift;
    return static_cast<int>(((value & mask) >> shift) * 255u / top);
}

ViewPicture GrabView()
{
    ViewPicture picture;
    const Viewport* viewport = gRenderer.mCurrentViewport;
    if (viewport == nullptr)
        return picture;
    void* bits = nullptr;
    DDSURFACEDESC desc{};
    if (!gRenderer.mBackBuffer.Lock(&bits, &desc) || bits == nullptr)
        return picture;
    const int left = static_cast<int>(viewport->mData.dwX);
    const int top = static_cast<int>(viewport->mData.dwY);
    picture.width = static_cast<int>(viewport->mData.dwWidth);
    picture.height = static_cast<int>(viewport->mData.dwHeight);
    const DDPIXELFORMAT& format = desc.ddpfPixelFormat;
    for (int y = top; y < top + picture.height; ++y)
        for (int x = left; x < left + picture.width; ++x) {
            const uint32_t p = static_cast<const uint16_t*>(bits)[y * (desc.lPitch / 2) + x];
            picture.pixels.push_back({Widened(p, format.dwRBitMask), Widened(p, format.dwGBitMask),
                                      Widened(p, format.dwBBitMask)});
        }
    gRenderer.mBackBuffer.Unlock();
    return picture;
}

// Fire: bright red, less green, little blue (a flash's yellow-white core
// fading into orange); neither the ground, the sky nor the vehicles show it.
bool IsFireColoured(const ViewColour& c)
{
    return c.r >= 200 && c.g <= c.r - 20 && c.b <= c.r - 90;
}

// Pixels where the picture `with` shows the quality and `without` does not.
int NewPixels(const ViewPicture& without, const ViewPicture& with, const std::function<bool(const ViewColour&)>& quality)
{
    if (without.pixels.size() != with.pixels.size())
        return -1;
    int count = 0;
    for (size_t i = 0; i < with.pixels.size(); ++i)
        count += quality(with.pixels[i]) && !quality(without.pixels[i]) ? 1 : 0;
    return count;
}

bool Differs(const ViewColour& a, const ViewColour& b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24;
}

// A bundled mission played by the whole game ("window [software]
// qvefile=<mission> gogogo") in a copy of the written sample data, with the
// test's clock: one 60 Hz display period a frame.
class PictureGame
{
public:
    PictureGame(const std::string& mission, bool software)
    {
        namespace fs = std::filesystem;
        const fs::path& written = apptest::WrittenSampleData();
        if (written.empty()) {
            mProblem = "make_sample_data is not built or failed";
            return;
        }
        std::error_code failed;
        fs::copy(written, mData, fs::copy_options::recursive, failed);
        if (failed) {
            mProblem = "cannot copy the sample data: " + failed.message();
            return;
        }
        mInData.emplace(mData);
        SetMillisecondSource(screentest::FakeMillisecondSource);
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof(WNDCLASSEXA);
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = WindowProc;
        windowClass.lpszClassName = kProductName;
        RegisterClassExA(&windowClass);
        std::string line = std::string(software ? "window software" : "window") + " qvefile=" + mission + ".qve gogogo";
        std::vector<char> words(line.begin(), line.end());
        words.push_back('\0');
        if (!mApp.Initialize(nullptr, words.data(), SW_SHOWNORMAL)) {
            mProblem = "the game did not start: " + mApp.mStartUpProblem;
            return;
        }
        for (int i = 0; i < kLoadFrameLimit && mApp.mState != kStateBattle; ++i)
            Frame();
        if (mApp.mState != kStateBattle || WorldCamera() == nullptr || WorldObjects() == nullptr)
            mProblem = mission + " did not reach the battle";
    }
    ~PictureGame()
    {
        mApp.Shutdown();
        UnregisterClassA(kProductName, nullptr);
        SetMillisecondSource(nullptr);
    }
    PictureGame(const PictureGame&) = delete;
    PictureGame& operator=(const PictureGame&) = delete;

    void Frame()
    {
        screentest::FakeMilliseconds() += 17;
        mApp.Update();
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }

    // A free camera at the eye looking at the point.
    void LookAt(const Vector3& eye, const Vector3& point)
    {
        Observer* camera = WorldCamera();
        camera->mFollowing = false;
        Quat turn = camera->mOrientation;
        // The camera's axes are built from a unit direction.
        const Vector3 along = point - eye;
        Observer::LookAlong(along * (1.0f / along.Length()), turn);
        camera->PlaceAt(eye, turn);
    }

    // The same frame drawn again with the objects hidden: the pixels they
    // change in the view. Nothing moves between the two pictures.
    template <typename T>
    int PixelsDrawnBy(const std::vector<T*>& objects)
    {
        gRenderer.RenderFrame();
        const ViewPicture with = GrabView();
        for (T* object : objects)
            object->mActive = false;
        gRenderer.RenderFrame();
        const ViewPicture without = GrabView();
        for (T* object : objects)
            object->mActive = true;
        if (with.pixels.empty() || with.pixels.size() != without.pixels.size())
            return -1;
        int count = 0;
        for (size_t i = 0; i < with.pixels.size(); ++i)
            count += Differs(with.pixels[i], without.pixels[i]) ? 1 : 0;
        return count;
    }

    template <typename T>
    std::vector<T*> Live() const
    {
        std::vector<T*> found;
        for (GameObject* object : WorldObjects()->GetAllObjects())
            if (auto* typed = dynamic_cast<T*>(object); typed != nullptr && object->mActive)
                found.push_back(typed);
        return found;
    }

    std::string mProblem;

private:
    static constexpr int kLoadFrameLimit = 600;
    apptest::TempDir mDir;
    std::filesystem::path mData = mDir.Path() / "data";
    apptest::EnvGuard mConfig{"XDG_CONFIG_HOME", mDir.Posix("config")};
    apptest::EnvGuard mQuiet{"BRANNOCH_QUIET_DEBUG", std::string("1")};
    std::optional<CurrentFolderGuard> mInData;
    GameApp mApp;
    screentest::CurrentApp mCurrent{mApp};
};

// The first of force 1's vehicles: where the battle is.
const Actor* FirstVehicle()
{
    const Force* force = WorldRules() != nullptr ? WorldRules()->GetForce(1) : nullptr;
    const Unit* platoon = force != nullptr ? force->GetPlatoon(0) : nullptr;
    return platoon != nullptr ? platoon->GetVehicle(0) : nullptr;
}

float GroundAt(float x, float y)
{
    return WorldTerrain()->GetHeight(x, y);
}

TEST(EffectsPictureTest, FrameAfterABombLandsShowsTheBurst)
{
    for (const bool software : {false, true}) {
        SCOPED_TRACE(software ? "software rasteriser" : "default device");
        PictureGame game("ridge1", software);
        ASSERT_EQ(game.mProblem, "");
        game.Frames(10);
        const Actor* vehicle = FirstVehicle();
        ASSERT_NE(vehicle, nullptr);
        // The bomb falls 150 units north of the tank, away from everybody;
        // the camera looks at the spot from the south-west.
        const float x = vehicle->mPosition.x;
        const float y = vehicle->mPosition.y + 150.0f;
        const Vector3 spot(x, y, GroundAt(x, y));
        game.LookAt(spot + Vector3(-60.0f, -60.0f, 40.0f), spot);
        const Vector3 drop = spot + Vector3(0.0f, 0.0f, 40.0f);
        GameObject* bomb = WorldArbiter()->CreateObjectFromTemplate("Bomb", 1, &drop);
        ASSERT_NE(bomb, nullptr);
        MessageArg fall(Vector3(0.0f, 0.0f, -60.0f));
        WorldArbiter()->SendToObject(bomb, kMsgSetWorldVelocity, &fall, nullptr);
        WorldArbiter()->MarkObjectInitialized(bomb);
        const uint32_t id = bomb->mId;

        ViewPicture before;
        int frames = 0;
        for (; frames < 120 && WorldObjects()->FindObject(id) != nullptr; ++frames) {
            before = GrabView();
            game.Frame();
        }
        ASSERT_LT(frames, 120) << "the bomb never landed";
        ASSERT_FALSE(before.pixels.empty());
        EXPECT_EQ(NewPixels(before, before, IsFireColoured), 0);
        // The burst swells from nothing: a few frames on it is a fireball.
        game.Frames(4);
        const ViewPicture after = GrabView();
        EXPECT_GT(NewPixels(before, after, IsFireColoured), 150);
    }
}

TEST(EffectsPictureTest, DrivingTankLeavesTreadMarksOnTheGround)
{
    PictureGame game("ridge1", false);
    ASSERT_EQ(game.mProblem, "");
    // The mission sends platoon B into the compound at the start: ten
    // seconds of driving.
    game.Frames(600);
    const std::vector<TreadMark*> marks = game.Live<TreadMark>();
    ASSERT_FALSE(marks.empty()) << "no tank left a tread mark";
    const TreadMark* longest = marks.front();
    for (const TreadMark* mark : marks)
        if (mark->GetVertexCount() > longest->GetVertexCount())
            longest = mark;
    ASSERT_GE(longest->GetVertexCount(), 4);
    // The camera close by, looking along the mark's middle as low as the
    // camera may look down.
    const Polygon& line = const_cast<TreadMark*>(longest)->GetCentreLine();
    const float x = 0.5f * (line.mMinX + line.mMaxX);
    const float y = 0.5f * (line.mMinY + line.mMaxY);
    const Vector3 middle(x, y, GroundAt(x, y));
    game.LookAt(middle + Vector3(-30.0f, -30.0f, 13.0f), middle);
    game.Frame();
    EXPECT_GT(game.PixelsDrawnBy(marks), 100);
}

// The bundled mission with a snow object.
constexpr const char* kSnowingMission = "ridge3";

TEST(EffectsPictureTest, SnowingMissionDrawsFlakes)
{
    PictureGame game(kSnowingMission, false);
    ASSERT_EQ(game.mProblem, "");
    game.Frames(60);
    const std::vector<Snow*> snow = game.Live<Snow>();
    ASSERT_FALSE(snow.empty()) << "the mission has no snow";
    EXPECT_GT(game.PixelsDrawnBy(snow), 100);
}

// Snow-covered ground: light and grey or bluish, never green.
bool IsSnowLight(const ViewColour& c)
{
    return std::min({c.r, c.g, c.b}) >= 150 && c.g <= c.b + 12;
}

bool IsGrassGreen(const ViewColour& c)
{
    return c.g >= c.r + 12 && c.g >= c.b + 12;
}

// The share of the lower half of the view (the near ground, below the
// horizon) with the quality.
double GroundShareOf(const ViewPicture& picture, const std::function<bool(const ViewColour&)>& quality)
{
    const size_t first = static_cast<size_t>(picture.height / 2) * static_cast<size_t>(picture.width);
    if (picture.pixels.size() <= first)
        return 0.0;
    int count = 0;
    for (size_t i = first; i < picture.pixels.size(); ++i)
        count += quality(picture.pixels[i]) ? 1 : 0;
    return static_cast<double>(count) / static_cast<double>(picture.pixels.size() - first);
}

// The same open meadow seen from the same camera, the river in the
// distance: green grass in a summer mission, snow in the snowing one (both
// campaigns' copies). The falling flakes are hidden, so only the ground is
// judged.
TEST(EffectsPictureTest, SnowingMissionsGroundIsSnowWhereSummerGroundIsGrass)
{
    struct Case
    {
        const char* mission;
        bool winter;
    };
    for (const Case& c : {Case{"ridge1", false}, Case{kSnowingMission, true}, Case{"ridge3cn", true}}) {
        SCOPED_TRACE(c.mission);
        PictureGame game(c.mission, false);
        ASSERT_EQ(game.mProblem, "");
        game.Frames(10);
        for (Snow* snow : game.Live<Snow>())
            snow->mActive = false;
        const Vector3 spot(1500.0f, 2700.0f, GroundAt(1500.0f, 2700.0f));
        game.LookAt(spot + Vector3(-70.0f, -70.0f, 80.0f), spot);
        game.Frame();
        gRenderer.RenderFrame();
        const ViewPicture view = GrabView();
        ASSERT_FALSE(view.pixels.empty());
        const double light = GroundShareOf(view, IsSnowLight);
        const double green = GroundShareOf(view, IsGrassGreen);
        if (c.winter) {
            EXPECT_GT(light, 0.6);
            EXPECT_LT(green, 0.05);
        } else {
            EXPECT_GT(green, 0.6);
            EXPECT_LT(light, 0.05);
        }
    }
}

// The mean colour of the pixels the object draws: the frame with it
// against the same frame without it; pixels is how many there were.
ViewColour MeanColourDrawnBy(GameObject& object, int& pixels)
{
    gRenderer.RenderFrame();
    const ViewPicture with = GrabView();
    object.mActive = false;
    gRenderer.RenderFrame();
    const ViewPicture without = GrabView();
    object.mActive = true;
    pixels = 0;
    long r = 0, g = 0, b = 0;
    for (size_t i = 0; i < with.pixels.size() && with.pixels.size() == without.pixels.size(); ++i)
        if (Differs(with.pixels[i], without.pixels[i])) {
            ++pixels;
            r += with.pixels[i].r;
            g += with.pixels[i].g;
            b += with.pixels[i].b;
        }
    if (pixels == 0)
        return {0, 0, 0};
    return {static_cast<int>(r / pixels), static_cast<int>(g / pixels), static_cast<int>(b / pixels)};
}

// Each side's tanks wear their own look: in the first mission, each seen
// from the same offset in the same light, the United States' tank is olive
// (more green than blue) and China's grey-blue (more blue than green), so
// friend and foe differ without their markers.
TEST(EffectsPictureTest, EachSidesTanksWearTheirOwnColours)
{
    PictureGame game("ridge1", false);
    ASSERT_EQ(game.mProblem, "");
    game.Frames(10);
    ViewColour seen[2] = {};
    for (int force : {1, 2}) {
        SCOPED_TRACE(force);
        const Unit* platoon = WorldRules()->GetForce(force)->GetPlatoon(0);
        ASSERT_NE(platoon, nullptr);
        Actor* tank = platoon->GetVehicle(0);
        ASSERT_NE(tank, nullptr);
        EXPECT_EQ(tank->mSide, force == 1 ? kSideUS : kSideChina);
        const Vector3 middle = tank->mPosition + Vector3(0.0f, 0.0f, 2.0f);
        game.LookAt(middle + Vector3(-14.0f, -14.0f, 8.0f), middle);
        // A frame brings in the ground the camera now looks at.
        game.Frame();
        int pixels = 0;
        const ViewColour mean = MeanColourDrawnBy(*tank, pixels);
        ASSERT_GT(pixels, 2000) << "the tank fills little of the view";
        seen[force - 1] = mean;
        if (force == 1) {
            EXPECT_GT(mean.g, mean.b + 15) << mean.r << " " << mean.g << " " << mean.b;
        } else {
            EXPECT_GT(mean.b, mean.g + 5) << mean.r << " " << mean.g << " " << mean.b;
        }
    }
    EXPECT_GT(std::abs(seen[0].b - seen[1].b) + std::abs(seen[0].g - seen[1].g) + std::abs(seen[0].r - seen[1].r),
              40);
}

} // namespace effectspicturetest
