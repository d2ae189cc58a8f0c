// The camera that follows a platoon shows it: in every bundled mission, for
// each of the local force's first three platoons, at the start, after some
// fighting and (but on the networked four-force map) after the saved game
// is loaded again, the lead vehicle lies inside the 3-D view with nothing
// of the ground between, and the camera is above the ground and outside
// every structure. Driven past the steepest faces of each bundled map, the
// near clipping plane of the view stays above the ground in every frame and,
// but zoomed, the lead vehicle is in the view with the ground not between.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ScreenTestSupport.h"
#include "app/DebugConsole.h"
#include "app/GameInputHandler.h"
#include "common/renderer/KitLibrary.h"
#include "common/renderer/Viewport.h"
#include "core/Clock.h"
#include "core/PathManager.h"
#include "core/ResourceFileList.h"
#include "fixtures/BattleLayout.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/MissionIndexWriter.h"
#include "fixtures/NearPlane.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/JournalManager.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "screens/ScreenSwitcher.h"
#include "sound/MoviePlayer.h"
#include "terrain/Polygon.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainSurface.h"
#include "tools/missions/BundledMissions.h"
#include "tools/sample_data/SampleData.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"
#include "world/Structure.h"
#include "world/WorldAccess.h"

namespace {

// The program's 3-D view beside the control panel and above the platoon
// panel at 640 x 480.
constexpr int kViewWidth = fixtures::kPlatoonPanelWidth;
constexpr int kViewHeight = 480 - fixtures::kPlatoonPanelHeight;
// Platoons A, B and C.
constexpr int kPlatoonsChecked = 3;

class FollowCameraTest : public screentest::ScreenTest
{
protected:
    FollowCameraTest()
    {
        WriteLayouts();
        EXPECT_TRUE(sampledata::WriteTerrain(mDir.Path()));
        EXPECT_TRUE(sampledata::WriteVehicles(mDir.Path()));
        EXPECT_TRUE(sampledata::WriteScenery(mDir.Path()));
        mDir.MakeDir("scenarios");
        mApp.mPathManager = new PathManager;
        mApp.mPathManager->SetInstallFolder(String(mDir.Win().c_str()));
        mApp.mResourceFiles = new ResourceFileList;
        mApp.mResourceFiles->SetFolder(String(mDir.Win().c_str()));
        mApp.mResourceFiles->Load(String(mDir.Win("resourcefiles.txt").c_str()));
        mApp.mClock = new Clock;
        mApp.mRulesEngine = new RulesEngine;
        mApp.mArbiter = new Arbiter;
        mApp.mArbiter->SetSessionMode(kSessionSinglePlayer, false);
        mApp.mMoviePlayer = new MoviePlayer;
        mApp.mKitLibrary = new KitLibrary;
        mDisplayStarted = StartDisplay();
        mApp.mStarted = true;
        mApp.LoadFrontEndLayout();
        mApp.mScreenSwitcher = new ScreenSwitcher;
        mApp.SetState(kStateShell);
        SetMillisecondSource(screentest::FakeMillisecondSource);
    }
    ~FollowCameraTest() override
    {
        mApp.Shutdown();
    }

    void WriteLayouts() { screentest::WriteBareBattleLayouts(mDir); }

    // The mission and its index file in the scenarios folder, the rules
    // expecting it, and the battle started.
    void StartMission(const missions::BundledMission& mission, bool fourForces)
    {
        std::string source;
        ASSERT_TRUE(missions::ReadMissionSource(BRANNOCH_SOURCE_DIR, mission, source));
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(fourForces ? missions::BuildFourForceMissionFile(mission, source, bytes, error)
                               : missions::BuildBundledMissionFile(mission, source, bytes, error))
            << error;
        const std::string file = std::string(mission.mName) + ".qve";
        mDir.Write("scenarios/" + file, std::string(bytes.begin(), bytes.end()));
        fixtures::MissionIndexRecord index;
        index.missionFile = file;
        index.dateStamp = mission.mTimeStamp;
        index.terrainFile = sampledata::kSampleTerrainName;
        const std::vector<uint8_t> indexBytes = fixtures::BuildMissionIndex(index);
        mDir.Write("scenarios/" + std::string(mission.mName) + ".IDX",
                   std::string(indexBytes.begin(), indexBytes.end()));
        RulesEngine& rules = *mApp.mRulesEngine;
        rules.mMission.mMissionFile = file.c_str();
        rules.mMission.mDateStamp = mission.mTimeStamp;
        mApp.mArbiter->SelectMission(file.c_str());
        ASSERT_TRUE(mApp.StartMission());
        ASSERT_EQ(mApp.mState, kStateBattle);
        UseTheProgramsView();
    }

    // The renderer's view as the program's: the 3-D view's aspect.
    void UseTheProgramsView()
    {
        gRenderer.SetAspectRatio(static_cast<float>(kViewWidth) / static_cast<float>(kViewHeight));
    }

    // Frames of the program over the seconds of game time.
    void Run(float seconds, int stepMilliseconds = 100)
    {
        for (int elapsed = 0; elapsed < static_cast<int>(seconds * 1000.0f); elapsed += stepMilliseconds) {
            screentest::FakeMilliseconds() += static_cast<DWORD>(stepMilliseconds);
            mApp.Update();
            if (mApp.mState != kStateBattle)
                return;
            UseTheProgramsView();
        }
    }

    // The local force's platoons A, B and C that still have live vehicles.
    std::vector<Unit*> LivePlatoons() const
    {
        std::vector<Unit*> platoons;
        const Force* force = mApp.mRulesEngine->GetLocalForce();
        if (force == nullptr)
            return platoons;
        for (int slot = 0; slot < force->GetPlatoonCount() && slot < kPlatoonsChecked; ++slot) {
            Unit* platoon = force->GetPlatoon(slot);
            if (platoon != nullptr && platoon->CountLiveVehicles() > 0)
                platoons.push_back(platoon);
        }
        return platoons;
    }

    // Selects the platoon as a click on its letter does.
    void Select(Unit* platoon)
    {
        auto* input = dynamic_cast<GameInputHandler*>(mApp.mInputHandler);
        ASSERT_NE(input, nullptr);
        input->SelectPlatoon(platoon);
        Run(0.3f);
    }

    // The followed platoon's lead vehicle seen from the camera: inside the
    // view, the ground not between; the camera above the ground and outside
    // every structure.
    void ExpectTheLeadVehicleShown(const char* when)
    {
        const Observer* camera = mApp.mObserver;
        ASSERT_NE(camera, nullptr) << when;
        ASSERT_TRUE(camera->mFollowing) << when;
        const Unit* platoon = mApp.mObjectManager->FindUnit(camera->mFollowUnitId);
        ASSERT_NE(platoon, nullptr) << when;
        SCOPED_TRACE(std::string(when) + ", platoon " + static_cast<const char*>(platoon->mGameName) + " (" +
                     std::to_string(platoon->mId) + ")");
        const Actor* lead = nullptr;
        for (const Actor* vehicle : platoon->mVehicles)
            if (lead == nullptr && vehicle != nullptr && vehicle->mDamageState != PhysicalObject::kDestroyed)
                lead = vehicle;
        ASSERT_NE(lead, nullptr);

        const Vector3 eye = camera->mPosition;
        Terrain& terrain = *mApp.mTerrain;
        const float ground = std::fmax(terrain.GetHeight(eye), terrain.GetWaterLevel());
        EXPECT_GT(eye.z, ground + 1.0f) << "camera at " << eye.x << ", " << eye.y << ", " << eye.z;

        for (const PhysicalObject* object : mApp.mObjectManager->mStaticColliders) {
            if ((object->mFlags & kFlagStructure) == 0)
                continue;
            ASSERT_GT(object->mBoxMax.x - object->mBoxMin.x, 1.0f) << "a structure without its model";
            Polygon footprint;
            static_cast<const Structure*>(object)->BuildFootprint(0.0f, footprint);
            EXPECT_FALSE(footprint.Contains(Vector2(eye.x, eye.y)))
                << "camera at " << eye.x << ", " << eye.y << " in the structure at " << object->mPosition.x << ", "
                << object->mPosition.y;
        }

        const Vector3 middle = lead->mPosition + Vector3(0.0f, 0.0f, 0.5f * (lead->mBoxMax.z - lead->mBoxMin.z));
        float screen[2] = {0.0f, 0.0f};
        ASSERT_TRUE(ProjectIntoView(*camera, middle, screen)) << "the lead vehicle is behind the camera";
        EXPECT_GE(screen[0], 0.0f) << "camera at " << eye.x << ", " << eye.y << ", lead vehicle at " << middle.x
                                   << ", " << middle.y;
        EXPECT_LT(screen[0], static_cast<float>(kViewWidth));
        EXPECT_GE(screen[1], 0.0f);
        EXPECT_LT(screen[1], static_cast<float>(kViewHeight));

        Vector3 hit;
        if (terrain.IntersectSegment(eye, middle, hit)) {
            const Vector3 toHit = hit - eye;
            const Vector3 toLead = middle - eye;
            EXPECT_GE(toHit.Dot(toHit), 0.95f * 0.95f * toLead.Dot(toLead))
                << "the ground at " << hit.x << ", " << hit.y << ", " << hit.z << " hides the lead vehicle";
        }
    }

    // Where the point shows in the 3-D view, as the scene draws it (the
    // camera's matrix with z turned round); false when it lies behind the
    // camera.
    static bool ProjectIntoView(const Observer& camera, const Vector3& point, float screen[2])
    {
        Transform view;
        camera.BuildViewMatrix(view);
        for (int row = 0; row < 4; ++row)
            view.Row(row).z = -view.Row(row).z;
        gRenderer.SetViewMatrix(view);
        Viewport viewport(gRenderer);
        viewport.mData.dwWidth = kViewWidth;
        viewport.mData.dwHeight = kViewHeight;
        const Vector3 forward = camera.mOrientation.Rotate(Vector3(1.0f, 0.0f, 0.0f));
        if ((point - camera.mPosition).Dot(forward) <= 0.0f)
            return false;
        gRenderer.ProjectToScreen(viewport, point, screen);
        return true;
    }

    // Each live platoon of A, B and C selected and looked at.
    void ExpectEachPlatoonShown(const std::string& when)
    {
        for (Unit* platoon : LivePlatoons()) {
            ASSERT_NO_FATAL_FAILURE(Select(platoon));
            ExpectTheLeadVehicleShown(when.c_str());
        }
    }

    bool mDisplayStarted = false;

private:
};

struct MissionCase
{
    const missions::BundledMission* mission;
    bool fourForces;
};

std::vector<MissionCase> EveryBundledMission()
{
    std::vector<MissionCase> cases;
    for (const missions::BundledMission& mission : missions::kBundledMissions)
        cases.push_back({&mission, false});
    cases.push_back({&missions::kFourForceMission, true});
    return cases;
}

} // namespace

TEST_F(FollowCameraTest, TheFollowedPlatoonIsInViewAtTheStartInBattleAndAfterALoad)
{
    ASSERT_TRUE(mDisplayStarted);
    for (const MissionCase& c : EveryBundledMission()) {
        SCOPED_TRACE(c.mission->mName);
        ASSERT_NO_FATAL_FAILURE(StartMission(*c.mission, c.fourForces));
        Run(0.5f);
        ExpectTheLeadVehicleShown("the first platoon at the start");
        ExpectEachPlatoonShown("at the start");

        // The second platoon followed while the battle goes on (in the
        // first mission it drives off towards the walled compound).
        const std::vector<Unit*> platoons = LivePlatoons();
        ASSERT_GE(platoons.size(), 2u);
        ASSERT_NO_FATAL_FAILURE(Select(platoons[1]));
        for (int check = 0; check < 4 && mApp.mState == kStateBattle; ++check) {
            Run(5.0f, 500);
            if (mApp.mState != kStateBattle || LivePlatoons().empty())
                break;
            const Unit* followed = mApp.mObjectManager->FindUnit(mApp.mObserver->mFollowUnitId);
            if (followed == nullptr || followed->CountLiveVehicles() == 0) {
                ASSERT_NO_FATAL_FAILURE(Select(LivePlatoons().front()));
            }
            ExpectTheLeadVehicleShown(("in battle after " + std::to_string(5 * (check + 1)) + " s").c_str());
        }
        ASSERT_EQ(mApp.mState, kStateBattle) << "the battle ended before the save";
        // The four-force map is played over the network, where nobody loads
        // a saved game.
        if (c.fourForces) {
            mApp.EndSinglePlayerGame();
            continue;
        }

        ASSERT_NE(mApp.mJournalManager, nullptr);
        const std::string saved = mDir.Win(std::string(c.mission->mName) + ".jnl");
        ASSERT_TRUE(mApp.mJournalManager->Save(saved.c_str()));
        mApp.EndSinglePlayerGame();
        mApp.mReplayFile = PathName(saved.c_str());
        mApp.mJournalLoadPending = true;
        Run(0.1f);
        ASSERT_EQ(mApp.mState, kStateBattle);
        UseTheProgramsView();
        Run(0.2f);
        ExpectTheLeadVehicleShown("after the load");
        ExpectEachPlatoonShown("after the load");
        mApp.EndSinglePlayerGame();
    }
}

namespace {

// The ground as the terrain draws it: the lit grid of 32-unit squares
// around the camera, each split by its north-west to south-east diagonal;
// far below wherever the grid does not reach.
float DrawnGroundOfTheGrid(const Terrain& terrain, float x, float y)
{
    constexpr float cell = TerrainSurface::kCellSize;
    const float gx = (x - terrain.mCullingOrigin.x) / cell;
    const float gy = (y - terrain.mCullingOrigin.y) / cell;
    const int column = static_cast<int>(std::floor(gx));
    const int row = static_cast<int>(std::floor(gy));
    if (column < 0 || row < 0 || column >= TerrainSurface::kCullingSize || row >= TerrainSurface::kCullingSize ||
        terrain.mVertexGrid.empty())
        return -1.0e6f;
    const auto corner = [&](int dc, int dr) {
        return terrain.mVertexGrid[static_cast<size_t>(row + dr) * TerrainSurface::kGridSize +
                                   static_cast<size_t>(column + dc)]
            .z;
    };
    const float fx = gx - static_cast<float>(column);
    const float fy = gy - static_cast<float>(row);
    if (fx + fy <= 1.0f)
        return corner(0, 0) + fx * (corner(1, 0) - corner(0, 0)) + fy * (corner(0, 1) - corner(0, 0));
    return corner(1, 1) + (1.0f - fx) * (corner(0, 1) - corner(1, 1)) + (1.0f - fy) * (corner(1, 0) - corner(1, 1));
}

// The steepest rise (per unit across) of the two drawn triangles of the
// 32-unit square whose south-west corner is (x, y).
float SquareSlope(const Terrain& terrain, float x, float y)
{
    constexpr float cell = TerrainSurface::kCellSize;
    const float southWest = terrain.GetHeight(x, y);
    const float southEast = terrain.GetHeight(x + cell, y);
    const float northWest = terrain.GetHeight(x, y + cell);
    const float northEast = terrain.GetHeight(x + cell, y + cell);
    return std::max(std::hypot(southEast - southWest, northWest - southWest),
                    std::hypot(northEast - northWest, northEast - southEast)) /
           cell;
}

// One drive past the steep faces: the mission (so its map), the camera's
// least height (the console's MinHeight; 5 is the game's own) and the
// narrow view.
struct SteepFaceDrive
{
    const missions::BundledMission* mission;
    const char* name;
    const char* minHeight;
    bool zoomed;
};

const SteepFaceDrive kSteepFaceDrives[] = {
    {&missions::kBundledMissions[0], "SummerMapAsTheGameSetsTheCamera", "5", false},
    {&missions::kBundledMissions[2], "WinterMapWithTheCameraDownToTheGround", "0", false},
    {&missions::kBundledMissions[3], "GorgeRoadMapZoomedWithTheCameraDownToTheGround", "0", true},
};

// The least height over the drawn ground of the line from the eye to the
// point, but for its last 10 units across (the platoon's own ground).
float SightClearance(const Terrain& terrain, const Vector3& eye, const Vector3& point)
{
    const Vector3 d = point - eye;
    const float across = std::hypot(d.x, d.y);
    float least = std::numeric_limits<float>::infinity();
    for (float along = 0.0f; along < across - 10.0f; along += 0.5f) {
        const Vector3 p = eye + (along / across) * d;
        least = std::min(least, p.z - DrawnGroundOfTheGrid(terrain, p.x, p.y));
    }
    return least;
}

class SteepFaceDriveTest : public FollowCameraTest, public ::testing::WithParamInterface<SteepFaceDrive>
{
};

// The walled compound's yard: the way there skirts the compound's walls,
// the steepest faces of the bundled ground.
const Vector3 kCompoundYard(missions::kMoveTarget[0], missions::kMoveTarget[1], 0.0f);

} // namespace

// A player's drive on each bundled map: the first platoon sent into the
// walled compound's yard, its camera following, as the game sets it up or
// lowered to the ground by the console, wide or zoomed. On the summer map
// (Ridge Line, seed 11) it is the player's own: A selected and sent to the
// compound, whose gate it reaches round the compound's walls, inside the
// camera's limits all the way. In every frame the near clipping plane of
// the view lies above the ground as the terrain draws it (and the water);
// with the wide view the lead vehicle lies in the view and the line to it
// clears the drawn ground, so no frame shows a screen of rock. Somewhere on
// the way the wide view's camera stands over one of the walls' faces.
TEST_P(SteepFaceDriveTest, TheViewShowsThePlatoonAndNeverTheInsideOfTheGround)
{
    const SteepFaceDrive& drive = GetParam();
    ASSERT_TRUE(mDisplayStarted);
    apptest::EnvGuard seed("BRANNOCH_BATTLE_SEED", "11");
    ASSERT_NO_FATAL_FAILURE(StartMission(*drive.mission, false));
    Run(0.5f);
    Terrain& terrain = *mApp.mTerrain;
    Observer& camera = *mApp.mObserver;

    // The steepest square round the compound (its walls' faces).
    constexpr float cell = TerrainSurface::kCellSize;
    constexpr float kRound = 400.0f;
    float steepest = 0.0f;
    for (float y = kCompoundYard.y - kRound; y < kCompoundYard.y + kRound; y += cell)
        for (float x = kCompoundYard.x - kRound; x < kCompoundYard.x + kRound; x += cell)
            steepest = std::max(steepest, SquareSlope(terrain, x, y));
    ASSERT_GT(steepest, 1.0f) << "no steep face round the compound";

    std::string command = std::string("MinHeight ") + drive.minHeight;
    ASSERT_TRUE(ExecuteConsoleCommand(command.data()));
    auto* input = dynamic_cast<GameInputHandler*>(mApp.mInputHandler);
    ASSERT_NE(input, nullptr);
    if (drive.zoomed)
        input->HandleCommand(57);
    ASSERT_EQ(camera.mZoomed, drive.zoomed);
    const std::vector<Unit*> platoons = LivePlatoons();
    ASSERT_FALSE(platoons.empty());
    Unit* platoon = platoons.front();
    ASSERT_NO_FATAL_FAILURE(Select(platoon));
    MessageArg none;
    MessageArg noHeading;
    GameInputHandler::SendToSelected(kMsgOrderCancel, &none, &noHeading);
    MessageArg goal(kCompoundYard);
    GameInputHandler::SendToSelected(kMsgOrderMove, &goal, &none);

    fixtures::NearPlaneClearance worst;
    float worstTime = 0.0f;
    float steepestPassed = 0.0f;
    float beyondTheLimits = 0.0f;
    int hidden = 0;
    int outOfView = 0;
    std::string firstHidden;
    std::string firstOutOfView;
    const auto ground = [&terrain](float x, float y) {
        return std::max(DrawnGroundOfTheGrid(terrain, x, y), terrain.GetWaterLevel());
    };
    // Frames of a quarter second until the platoon is in the yard.
    for (float time = 0.0f; time < 240.0f && mApp.mState == kStateBattle && camera.mFollowing; time += 0.25f) {
        Run(0.25f, 250);
        const fixtures::NearPlaneClearance clearance = fixtures::MeasureNearPlane(camera, ground);
        if (clearance.height < worst.height) {
            worst = clearance;
            worstTime = mApp.mClock->mGameTime;
        }
        const Vector3 eye = camera.mPosition;
        const float squareX = std::floor(eye.x / cell) * cell;
        const float squareY = std::floor(eye.y / cell) * cell;
        steepestPassed = std::max(steepestPassed, SquareSlope(terrain, squareX, squareY));
        Vector3 at;
        platoon->GetReferencePosition(at);
        if (at.x < camera.mMapMin.x || at.y < camera.mMapMin.y || at.x > camera.mMapMax.x || at.y > camera.mMapMax.y)
            beyondTheLimits += 0.25f;
        const Actor* lead = nullptr;
        for (const Actor* vehicle : platoon->mVehicles)
            if (lead == nullptr && vehicle != nullptr && vehicle->mDamageState != PhysicalObject::kDestroyed)
                lead = vehicle;
        if (!drive.zoomed && lead != nullptr) {
            const Vector3 middle =
                lead->mPosition + Vector3(0.0f, 0.0f, 0.5f * (lead->mBoxMax.z - lead->mBoxMin.z));
            const std::string frame = "after " + std::to_string(mApp.mClock->mGameTime) + " s, camera at " +
                                      std::to_string(eye.x) + ", " + std::to_string(eye.y) + ", " +
                                      std::to_string(eye.z) + ", lead vehicle at " +
                                      std::to_string(middle.x) + ", " + std::to_string(middle.y) + ", " +
                                      std::to_string(middle.z);
            if (SightClearance(terrain, eye, middle) < 0.0f && hidden++ == 0)
                firstHidden = frame;
            float screen[2] = {-1.0f, -1.0f};
            const bool shown = ProjectIntoView(camera, middle, screen) && screen[0] >= 0.0f &&
                               screen[0] < static_cast<float>(kViewWidth) && screen[1] >= 0.0f &&
                               screen[1] < static_cast<float>(kViewHeight);
            if (!shown && outOfView++ == 0)
                firstOutOfView = frame;
        }
        if (std::hypot(at.x - kCompoundYard.x, at.y - kCompoundYard.y) < 40.0f)
            break;
    }
    EXPECT_EQ(beyondTheLimits, 0.0f) << "the way to the compound leads beyond the camera's limits";
    EXPECT_EQ(hidden, 0) << "frames with the ground between the camera and the lead vehicle, the first "
                         << firstHidden;
    EXPECT_EQ(outOfView, 0) << "frames without the lead vehicle in the view, the first " << firstOutOfView;
    EXPECT_GT(worst.height, 0.0f) << "after " << worstTime << " s the near plane is in the ground at "
                                  << worst.lowest.x << ", " << worst.lowest.y << ", " << worst.lowest.z;
    // (The zoomed camera rides the lead vehicle, over the ground it drives
    // on.)
    if (!drive.zoomed) {
        EXPECT_GE(steepestPassed, 2.0f / 3.0f * steepest) << "the camera never stood over a steep face";
    }
    // The renderer's view outlives the battle.
    if (camera.mZoomed)
        input->HandleCommand(57);
    mApp.EndSinglePlayerGame();
}

INSTANTIATE_TEST_SUITE_P(BundledMaps, SteepFaceDriveTest, ::testing::ValuesIn(kSteepFaceDrives),
                         [](const ::testing::TestParamInfo<SteepFaceDrive>& info) { return info.param.name; });
