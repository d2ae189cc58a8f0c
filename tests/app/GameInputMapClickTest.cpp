// A point order armed on the strategic map and clicked on a platoon marker
// goes to the ground under the pointer, not to a point picked earlier.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/GameInputTestWorld.h"
#include "screens/StrategicView.h"

namespace gameinputmapclicktest {

using inputtest::World;

// Plays clicks on the strategic map through the input handler and checks the messages that the
// router recorded. The fixture sets up one own and one enemy platoon, switches the app to map mode
// and updates the view once before a test looks up a marker in its symbol list. The first test
// arms a command, clicks a marker and compares the point in the sent order with the view's own
// answer for that pixel. The second makes the same kind of click under an open popup and again
// after it has closed.
constexpr int kLeft = GameInputHandler::kButtonLeft;

// A platoon that can call artillery.
class Spotter : public orderstest::OrdersPlatoon
{
  public:
    bool AnyVehicleCan(int message) const override { return message == kMsgRequestArtillery; }
};

class GameInputMapClickTest : public ::testing::Test
{
  protected:
    GameInputMapClickTest()
        : mOwn(mWorld.AddPickablePlatoon(Vector2(3000.0f, 3000.0f), World::kLocal, 2)),
          mEnemy(mWorld.AddPickablePlatoon(Vector2(4200.0f, 3600.0f), World::kEnemy, 2))
    {
        mWorld.SelectLocal(mOwn);
        // With Shift held a command is armed for appending and outlives its click, so the key is
        // scripted up for tests that expect kActionNone afterwards.
        ScriptKeyState(VK_SHIFT, false);
        mWorld.mApp.mViewMode = 1;
        mView.Update(0.0f, false);
    }

    GameInputHandler& Handler() { return mWorld.mHandler; }

    // The marker's screen point, checked to pick the platoon.
    POINT MarkerOf(const Unit& platoon)
    {
        for (const StrategicView::SymbolEntry& entry : mView.GetUnitList()) {
            if (entry.mObjectId != platoon.mId)
                continue;
            // Display positions are floats while clicks are whole pixels, so 211.6 becomes 212.
            POINT at{static_cast<LONG>(std::lround(entry.mDisplayX)), static_cast<LONG>(std::lround(entry.mDisplayY))};
            EXPECT_EQ(mView.PickPlatoonAt(at.x, at.y), &platoon);
            return at;
        }
        // A function that returns a value cannot use the ASSERT macros. The failure is recorded
        // and the caller goes on with the corner pixel.
        ADD_FAILURE() << "no marker for " << platoon.mId;
        return POINT{0, 0};
    }

    // Declaration order matters: the platoon references and the map are initialised from the
    // world, and the map is destroyed before it.
    World mWorld;
    orderstest::OrdersPlatoon& mOwn;
    orderstest::OrdersPlatoon& mEnemy;
    inputtest::FlatMap mMap{mWorld};
    StrategicView& mView = mMap.mView;
};

TEST_F(GameInputMapClickTest, APointOrderClickedOnAMarkerGoesToTheGroundUnderIt)
{
    Spotter& spotter = mWorld.AddShared<Spotter>(Vector3(3100.0f, 3000.0f, 0.0f));
    spotter.mForce = World::kLocal;
    DynamicArray<uint32_t>& platoons = mWorld.Rules().GetForce(World::kLocal)->mPlatoons;
    // Index mCount is one past the last entry, so the platoons already listed keep their places.
    platoons.At(platoons.mCount) = spotter.mId;

    struct Case
    {
        const char* name;
        int action;
        int message;
        const Unit* marker;
    };
    const std::vector<Case> cases = {
        {"air strike on the enemy", GameInputHandler::kActionAirStrike, kMsgRequestCAS, &mEnemy},
        {"air strike on the own platoon", GameInputHandler::kActionAirStrike, kMsgRequestCAS, &mOwn},
        {"artillery on the enemy", GameInputHandler::kActionArtillery, kMsgRequestArtillery, &mEnemy},
        {"mines on the own platoon", GameInputHandler::kActionMinefield, kMsgOrderPlaceMines, &mOwn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const POINT marker = MarkerOf(*c.marker);
        Vector3 under;
        ASSERT_TRUE(mView.GetWorldPositionFromClick(marker.x, marker.y, under));

        // The pointer rests over open ground first, far from any marker.
        const POINT ground{marker.x < 320 ? marker.x + 150 : marker.x - 150, marker.y};
        // The resting point lies 150 pixels to the side, towards the middle column: a marker at x
        // 400 gives 250, one at 200 gives 350.
        ASSERT_EQ(mView.PickPlatoonAt(ground.x, ground.y), nullptr);
        Vector3 earlier;
        ASSERT_TRUE(mView.GetWorldPositionFromClick(ground.x, ground.y, earlier));
        // Leaves the handler with a remembered target from the resting point, which the later
        // click must replace.
        Handler().MouseMove(ground.x, ground.y, false, false, false);
        Handler().PickOnMap();

        Handler().SetPendingCommand(c.action, false);
        // Drops whatever earlier steps sent, so an order found below comes from this click.
        mWorld.mRouter->mSent.clear();
        Handler().MouseDown(marker.x, marker.y, kLeft, false, false, false);
        Handler().MouseUp(marker.x, marker.y, kLeft, false, false, false);

        const orderstest::Sent* order = nullptr;
        for (const orderstest::Sent& sent : mWorld.mRouter->mSent)
            if (sent.mNumber == c.message)
                order = &sent;
        ASSERT_NE(order, nullptr);
        Vector2 point;
        // The point may travel as a Vector3 or a Vector2, so both argument types are accepted.
        if (const Vector3* at = order->mA1.GetVector3())
            point = Vector2(at->x, at->y);
        else if (const Vector2* at = order->mA1.GetVector2())
            point = *at;
        else
            FAIL() << "no point";
        // Compared without a tolerance, because both values come from converting the same pixel.
        EXPECT_EQ(point.x, under.x);
        EXPECT_EQ(point.y, under.y);
        // The resting point shares the marker's row and differs only in its column, so x is the
        // coordinate that tells them apart.
        EXPECT_NE(point.x, earlier.x);
        EXPECT_EQ(Handler().mPendingCommand, GameInputHandler::kActionNone);
    }
}

TEST_F(GameInputMapClickTest, WhileTheLeaveQuestionIsOpenTheMapTakesNoOrders)
{
    mWorld.Screens().ShowPopup(true, 0, 2);
    ASSERT_TRUE(mWorld.Screens().IsDialogOpen());
    const POINT marker = MarkerOf(mEnemy);
    Handler().MouseDown(320, 240, GameInputHandler::kButtonRight, false, false, false);
    Handler().MouseUp(320, 240, GameInputHandler::kButtonRight, false, false, false);
    // Arming still works under the popup; only the click is refused, and the command stays for the
    // last part of the test.
    Handler().SetPendingCommand(GameInputHandler::kActionAirStrike, false);
    Handler().MouseDown(marker.x, marker.y, kLeft, false, false, false);
    Handler().MouseUp(marker.x, marker.y, kLeft, false, false, false);
    EXPECT_TRUE(mWorld.Routed().empty());

    // Closed, the strike still armed goes out with the next click.
    mWorld.Screens().ShowPopup(false, -1, 0);
    Handler().MouseDown(marker.x, marker.y, kLeft, false, false, false);
    Handler().MouseUp(marker.x, marker.y, kLeft, false, false, false);
    // Exactly one message: the clicks made under the popup were dropped, not queued.
    EXPECT_EQ(mWorld.Routed(), std::vector<std::string>{World::To(kMsgRequestCAS, World::kLocal)});
}

} // namespace gameinputmapclicktest
