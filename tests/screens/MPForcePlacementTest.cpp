/*
 * Drives the force placement screen inside a planning world and checks both what it sends and how
 * it reacts to what arrives. Presses and clicks become messages that a spy records; with mDeliver
 * off they go no further, so a request can be checked apart from its effect. Tests set up the
 * state the screen should open with, call ShowScreen, which throws away the messages caused by
 * opening, and then read what they caused with TakeRouted. The layout test needs no world and
 * works on the table of rows alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "PlanningTestWorld.h"
#include "fixtures/QuadrantWriter.h"
#include "fixtures/TempFolder.h"
#include "terrain/Terrain.h"
#include "fixtures/MPForcePlacementLayout.h"
#include "fixtures/MPGameInfoLayout.h"
#include "platform/win32/Messages.h"
#include "screens/MPChatComponent.h"
#include "screens/MPForcePlacement.h"
#include "ui/VTextBtnBox.h"

namespace {

using planningtest::PlanningWorld;

class MPForcePlacementTest : public ::testing::Test
{
protected:
    MPForcePlacementTest() : mWorld(fixtures::MPForcePlacementScreen(), true)
    {
        mScreen = mWorld.Find<MPForcePlacement>("MPForcePlacement");
    }
    void ShowScreen()
    {
        ASSERT_TRUE(mWorld.mLoaded);
        ASSERT_NE(mScreen, nullptr);
        mWorld.Switcher().SwitchTo(ScreenSwitcher::kMPForcePlacement);
        mWorld.TakeRouted();
    }
    // The result of Find is used unchecked here and in Shown, so the name must be one from the
    // layout.
    bool On(const char* name) { return mWorld.Find<VButton>(name)->IsOn(); }
    bool Shown(const char* name) { return mWorld.Find<VComponent>(name)->IsAttribute(kAttrVisible); }

    PlanningWorld mWorld;
    MPForcePlacement* mScreen = nullptr;
};

// Platoons count from 0, so letter E is 4 and L is 11. The press only sends a request to force 1;
// screen and force both stay at 4 until the selection itself changes.
TEST_F(MPForcePlacementTest, AToggleAsksTheForceAndTheBarFollowsOnlyWhenTheAnswerComesBack)
{
    mWorld.SelectOnForce(4);
    ShowScreen();
    EXPECT_EQ(mScreen->mCurrentPlatoon, 4);
    EXPECT_TRUE(On("PlatoonToggleE"));

    // Keeps the request from arriving, which freezes the moment between asking and being answered.
    mWorld.Spy().mDeliver = false;
    mWorld.Press(*mScreen, "PlatoonToggleL");
    auto routed = mWorld.TakeRouted();
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_EQ(routed[0].mNumber, kMsgSetupSelectPlatoon);
    EXPECT_EQ(routed[0].mKind, kRouteForce);
    EXPECT_EQ(routed[0].mTarget.GetInt(), 1);
    EXPECT_EQ(routed[0].mA1.GetUnsigned(), PlanningWorld::kFirstPlatoon + 11);
    EXPECT_EQ(mScreen->mCurrentPlatoon, 4);
    EXPECT_EQ(mWorld.Own().GetSelectedPlatoon()->mId, PlanningWorld::kFirstPlatoon + 4);

    mWorld.Spy().mDeliver = true;
    mWorld.SelectOnForce(11);
    EXPECT_EQ(mScreen->mCurrentPlatoon, 11);
    EXPECT_EQ(mScreen->mShownPlatoon, &mWorld.Platoon(11));
    EXPECT_TRUE(On("PlatoonToggleL"));
    EXPECT_FALSE(On("PlatoonToggleE"));
    EXPECT_TRUE(Shown("ItoP"));
    EXPECT_FALSE(Shown("AtoH"));
    mWorld.Press(*mScreen, "SwitchPlatoons");
    EXPECT_TRUE(Shown("AtoH"));
    EXPECT_FALSE(Shown("ItoP"));
}

// Buttons are numbered from 1 and vehicles from 0, so Tank2 selects vehicle 1. With two vehicles
// only the first two of the five buttons are enabled.
TEST_F(MPForcePlacementTest, TheTankButtonsFollowTheShownPlatoonsVehicles)
{
    mWorld.Platoon(3).mVehicleNames = {String("Tank"), String("APC")};
    mWorld.Platoon(3).mCommander = 2;
    // Selected before the screen opens, so the test also covers a screen that picks up an existing
    // selection.
    mWorld.SelectOnForce(3);
    ShowScreen();
    ASSERT_EQ(mScreen->mShownPlatoon, &mWorld.Platoon(3));
    EXPECT_EQ(mScreen->mCommanderIndex, 2);
    auto enabled = [this](int tank) {
        return mWorld.Find<VButton>(("Tank" + std::to_string(tank)).c_str())->IsAttribute(kAttrEnabled);
    };
    const bool withVehicles[] = {true, true, false, false, false};
    for (int tank = 1; tank <= 5; ++tank)
        EXPECT_EQ(enabled(tank), withVehicles[tank - 1]) << tank;
    mWorld.Press(*mScreen, "Tank2");
    EXPECT_EQ(mScreen->mCurrentVehicle, 1);
    // The platoon has two vehicles, so 7 is out of range and the earlier choice of 1 must remain.
    mScreen->SelectVehicle(7); // ignored
    EXPECT_EQ(mScreen->mCurrentVehicle, 1);

    // A platoon without vehicles leaves every tank button disabled.
    mWorld.SelectOnForce(5);
    for (int tank = 1; tank <= 5; ++tank)
        EXPECT_FALSE(enabled(tank)) << tank;
}

TEST_F(MPForcePlacementTest, AClickBesideTheMapSendsNothing)
{
    ShowScreen();
    // No terrain: the click cannot hit the map.
    EXPECT_TRUE(mScreen->OnButtonDown(UIMessage(kUIDown, UIMessage::PackPoint(100, 100))));
    // The click still counts as handled although it led to no message.
    EXPECT_TRUE(mWorld.TakeRouted().empty());
}

TEST_F(MPForcePlacementTest, ReadyTogglesThroughMessage106)
{
    ShowScreen();
    EXPECT_FALSE(On("ReadyBtn"));
    // Without delivery the press cannot set the ready flag, which the test sets by hand below.
    mWorld.Spy().mDeliver = false;
    mWorld.Press(*mScreen, "ReadyBtn");
    auto routed = mWorld.TakeRouted();
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_EQ(routed[0].mNumber, kMsgPlayerReady);
    EXPECT_EQ(routed[0].mKind, kRouteEverybody);
    // The message carries the state asked for, the opposite of the present one: not ready now, so
    // 1.
    EXPECT_EQ(routed[0].mA2.GetInt(), 1);
    // The rules engine sets the flag when 106 arrives; the screen follows
    // a 106 about the local player only.
    mWorld.Rules().GetPlayer(1)->mReady = true;
    MessageArg other = gametest::NetId(1);
    mScreen->HandleGameMessage(kRouteEverybody, nullptr, kMsgPlayerReady, &other, nullptr);
    // Player 1 is ready by now, but the button stands for local player 0 and must stay off.
    EXPECT_FALSE(On("ReadyBtn"));
    mWorld.Rules().GetPlayer(0)->mReady = true;
    MessageArg own = gametest::NetId(0);
    // The second argument is null, so the screen can take the new state only from the player's
    // record, which has to be set before the message.
    mScreen->HandleGameMessage(kRouteEverybody, nullptr, kMsgPlayerReady, &own, nullptr);
    EXPECT_TRUE(On("ReadyBtn"));
}

// A player who is ready while a bought platoon stands outside the zone
// holds the battle back: the chat panel tells the player which platoon and
// where to place it, and tells everybody else what the battle waits for.
TEST_F(MPForcePlacementTest, ReadyWithAPlatoonLeftUnplacedSaysWhatTheBattleWaitsFor)
{
    ShowScreen();
    const auto* chat = mWorld.Find<MPChatComponent>("Chat");
    ASSERT_NE(chat, nullptr);
    ASSERT_NE(chat->mDisplay, nullptr);
    // Joins all lines added since the given index, each closed with a bar, so that one comparison
    // covers their number, order and text.
    const auto linesAfter = [&](int first) {
        std::string lines;
        for (int i = first; i < chat->mDisplay->LineCount(); ++i)
            lines += std::string(static_cast<const char*>(chat->mDisplay->GetLine(i))) + "|";
        return lines;
    };
    // A stands in the zone; C was bought and never placed; D is empty.
    mWorld.Platoon(0).mVehicleNames = {String("Tank")};
    mWorld.Platoon(0).mPosition = Vector3(520.0f, 480.0f, 0.0f);
    mWorld.Platoon(2).mVehicleNames = {String("Tank"), String("APC")};
    mWorld.Platoon(2).mPosition = Vector3(0.0f, 0.0f, 0.0f);
    // Confirms that the setup holds the battle back at all; otherwise the cases below would prove
    // nothing.
    ASSERT_FALSE(mWorld.Own().ArePlatoonsPlaced());

    struct Case
    {
        const char* what;
        int holder;        // the player holding the force
        int sender;        // whose ready message arrives (0: the host's own press)
        int ready;         // its flag
        bool placeC;       // C put into the zone first
        const char* lines; // what the chat panel adds
    };
    // The cases share one game and depend on their order. The host stands down by pressing the
    // same button that made him ready, and C stays in the zone once the last case has put it
    // there. Only C is ever named, since D has no vehicles to place.
    const Case cases[] = {
        {"the host readies with C outside", 0, 0, 1, false,
         "Not placed: platoon C. Click the map under Placement.|"
         "The battle starts when every force is placed and ready.|"},
        {"the host stands down", 0, 0, 0, false, ""},
        {"the guest readies with C outside", 1, 1, 1, false,
         "Guest is ready, but platoon C is not placed: the battle waits.|"},
        {"the guest readies with C placed", 1, 1, 1, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mWorld.Rules().AssignForceToPlayer(1, c.holder);
        if (c.placeC)
            mWorld.Platoon(2).mPosition = Vector3(450.0f, 520.0f, 0.0f);
        const int before = chat->mDisplay->LineCount();
        // The local player goes through the button, where the ready column is just the expected
        // result. For the guest the message is sent as if it came from him, with that column as
        // its flag.
        if (c.sender == mWorld.Rules().mLocalPlayerId) {
            mWorld.Press(*mScreen, "ReadyBtn");
        } else {
            MessageArg id = gametest::NetId(static_cast<int8_t>(c.sender));
            MessageArg flag(c.ready);
            mWorld.mWorld.Arb().SendToEverybody(kMsgPlayerReady, &id, &flag);
        }
        EXPECT_EQ(mWorld.Rules().GetPlayer(c.sender)->mReady, c.ready != 0);
        EXPECT_EQ(linesAfter(before), c.lines);
    }
}

TEST_F(MPForcePlacementTest, TheDisplayEdgesAndTheArrowsTurnTheMap)
{
    ShowScreen();
    StrategicView& map = mWorld.Map();
    struct Move
    {
        int x;
        int y;
        float spin;
        float tilt;
    };
    // The bands are 5 pixels wide on the left and 4 on the right: x from 0 to 4 spins one way and
    // from 636 the other, while 5 and 635 do nothing. The last move is to the middle, which stops
    // the map before the keys are tried.
    const Move moves[] = {{0, 240, -1.5f, 0.0f},  {4, 240, -1.5f, 0.0f}, {5, 240, 0.0f, 0.0f},
                          {635, 240, 0.0f, 0.0f}, {636, 240, 1.5f, 0.0f}, {320, 4, 0.0f, -0.5f},
                          {320, 476, 0.0f, 0.5f}, {320, 240, 0.0f, 0.0f}};
    for (const Move& m : moves) {
        mScreen->OnMouseOver(UIMessage(kUIMouseMove, UIMessage::PackPoint(m.x, m.y)));
        EXPECT_FLOAT_EQ(map.GetSpinRate(), m.spin) << m.x << "," << m.y;
        EXPECT_FLOAT_EQ(map.GetTiltRate(), m.tilt) << m.x << "," << m.y;
    }
    EXPECT_TRUE(mScreen->OnKeyDown(UIMessage(kUIDown, VK_LEFT)));
    EXPECT_TRUE(mScreen->OnKeyDown(UIMessage(kUIDown, VK_DOWN)));
    // The arrows turn the map faster than the edges do: 2.5 against 1.5 for spin and 1.0 against
    // 0.5 for tilt.
    EXPECT_FLOAT_EQ(map.GetSpinRate(), -2.5f);
    EXPECT_FLOAT_EQ(map.GetTiltRate(), 1.0f);
    // Releasing either sideways arrow stops the spin, even though it was the left one that was
    // pressed. The tilt goes on, because the two directions are kept apart.
    EXPECT_TRUE(mScreen->OnKeyUp(UIMessage(kUIUp, VK_RIGHT)));
    EXPECT_FLOAT_EQ(map.GetSpinRate(), 0.0f);
    EXPECT_FLOAT_EQ(map.GetTiltRate(), 1.0f);
    // Leaving the screen stops the map.
    mWorld.Switcher().SwitchTo(ScreenSwitcher::kMPGameInfo);
    EXPECT_FLOAT_EQ(map.GetTiltRate(), 0.0f);
    // The screen also lets go of its force, so it holds no pointer to it while another tab is
    // open.
    EXPECT_EQ(mScreen->mPlayerForce, nullptr);
}

TEST_F(MPForcePlacementTest, TabAndEscape)
{
    ShowScreen();
    EXPECT_TRUE(mScreen->OnChar(UIMessage(kUIChar, 9, 0)));
    EXPECT_EQ(mWorld.Switcher().mCurrentIndex, ScreenSwitcher::kMPGameInfo);
    // Tab has left the screen, so it must be opened again before Escape can be tried on it.
    mWorld.Switcher().SwitchTo(ScreenSwitcher::kMPForcePlacement);
    EXPECT_TRUE(mScreen->OnChar(UIMessage(kUIChar, 27, 0)));
    EXPECT_EQ(mWorld.mSession->mPhase, 1);
}

// The bundled layout keeps the map inset free, keeps every widget inside
// its parent and the screen, and gives the chat the size it has on the game
// information tab.
TEST(MPForcePlacementLayout, LeavesTheMapFreeAndTheChatAsWideAsOnTheOtherTabs)
{
    struct Box
    {
        int x, y, width, height;
    };
    // The map covers x from 20 to 430 and y from 19 to 334. A widget may touch it, so one starting
    // at x 431 passes.
    const Box inset{20, 19, 411, 316};
    const layouttable::Screen screen = fixtures::MPForcePlacementScreen();
    // A stack of open boxes in screen coordinates: entry 0 is the screen and entry n the latest
    // row at depth n. A row at depth d therefore finds its parent at d - 1.
    std::vector<Box> parents = {{0, 0, screen.width, screen.height}};
    for (const layouttable::Row& row : screen.rows) {
        ASSERT_GE(row.depth, 1) << row.name;
        // A row may be at most one level deeper than the row before it; anything more would have
        // no parent on the stack.
        ASSERT_LE(static_cast<size_t>(row.depth), parents.size()) << row.name;
        const Box parent = parents[static_cast<size_t>(row.depth) - 1];
        // Row positions are relative to the parent, so they are compared with its size alone. The
        // parent's corner is added only afterwards, for the test against the map.
        EXPECT_TRUE(row.x >= 0 && row.y >= 0 && row.x + row.width <= parent.width &&
                    row.y + row.height <= parent.height)
            << row.name;
        const Box box{parent.x + row.x, parent.y + row.y, row.width, row.height};
        EXPECT_TRUE(box.x >= inset.x + inset.width || box.x + box.width <= inset.x ||
                    box.y >= inset.y + inset.height || box.y + box.height <= inset.y)
            << row.name << " covers the map";
        // Drops the boxes of finished branches before adding this one. After a row at depth 2 the
        // stack holds three boxes; a following row at depth 1 cuts it to the screen and then
        // becomes entry 1.
        parents.resize(static_cast<size_t>(row.depth));
        parents.push_back(box);
    }
    auto chat = [](const layouttable::Screen& s) {
        for (const layouttable::Row& row : s.rows)
            if (row.name == "Chat")
                return std::pair(row.width, row.height);
        return std::pair(0, 0);
    };
    EXPECT_EQ(chat(screen), chat(fixtures::MPGameInfoScreen()));
}

} // namespace

namespace {

uint8_t PlacementFlatGround(int32_t, int32_t)
{
    return 10;
}

// Takes a point known to be on the terrain, finds its pixel and clicks there. The order sent must
// name platoon 6 and carry the world position the map itself gives for that pixel.
TEST_F(MPForcePlacementTest, AClickOnTheMapPlacesTheShownPlatoon)
{
    TempFolder folder;
    fixtures::QuadrantWriter writer(8, 8);
    writer.SetWorldHeights(PlacementFlatGround);
    // One tile for each cell of the 8 by 8 quadrant.
    writer.tiles.assign(64, {});
    writer.Write(folder.Path() / "map.tgf");
    auto* terrain = new Terrain;
    ASSERT_EQ(terrain->Load(folder.Win("map.tgf").c_str(), nullptr, 0, 0), 0);
    mWorld.App().mTerrain = terrain; // the application's
    StrategicView& map = mWorld.Map();
    // Mode, mesh and update come in this order and before the projection, which needs vertices and
    // a view that are already worked out.
    map.SetMode(StrategicView::kModePlacementZones);
    map.BuildMesh();
    map.Update(0.0f, true);
    mWorld.SelectOnForce(6);
    ShowScreen();
    mWorld.Spy().mDeliver = false;

    // Row 12, column 12 in rows of 25 vertices, index 312. It is a copy, since Project overwrites
    // the vertex with its screen position.
    Vertex screen = map.GetViewVertices()[12 * 25 + 12];
    map.Project(screen);
    const int x = static_cast<int>(std::lround(screen.x));
    const int y = static_cast<int>(std::lround(screen.y));
    Vector3 expected;
    // Asked again for the rounded pixel instead of using the vertex's own position, because
    // rounding moves the point slightly and the click sees only whole pixels.
    ASSERT_TRUE(map.GetWorldPositionFromClick(x, y, expected));
    EXPECT_TRUE(mScreen->OnButtonDown(UIMessage(kUIDown, UIMessage::PackPoint(x, y))));
    const auto routed = mWorld.TakeRouted();
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_EQ(routed[0].mNumber, kMsgSetupPlacePlatoon);
    EXPECT_EQ(routed[0].mKind, kRouteForce);
    EXPECT_EQ(routed[0].mTarget.GetInt(), 1);
    EXPECT_EQ(routed[0].mA1.GetType(), kArgUnsigned);
    EXPECT_EQ(routed[0].mA1.GetUnsigned(), PlanningWorld::kFirstPlatoon + 6);
    ASSERT_NE(routed[0].mA2.GetVector2(), nullptr);
    EXPECT_FLOAT_EQ(routed[0].mA2.GetVector2()->x, expected.x);
    EXPECT_FLOAT_EQ(routed[0].mA2.GetVector2()->y, expected.y);
    delete mWorld.App().mTerrain;
    // Cleared after the delete so that the application does not keep a pointer to freed terrain.
    mWorld.App().mTerrain = nullptr;
}

} // namespace
