// An armed point order clicked where no ground lies under the pointer (the
// sky in the 3-D view, the strategic map's dark margin) gives no order and
// stays armed; clicked on the ground it goes to the ground clicked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/GameInputTestWorld.h"

namespace gameinputnogroundtest {

using inputtest::World;

constexpr int kLeftButton = GameInputHandler::kButtonLeft;

// A platoon that can carry out every order, so that each armed action has
// something to send.
class VersatilePlatoon : public orderstest::OrdersPlatoon
{
  public:
    bool AnyVehicleCan(int) const override { return true; }
};

enum class Place
{
    kSky,        // 3-D view, the pointer on the sky
    kMapMargin,  // strategic map, the pointer beside the map's picture
    kViewGround, // 3-D view, the pointer on the ground
    kMapGround,  // strategic map, the pointer on the map
};

class GameInputNoGroundTest : public ::testing::Test
{
  protected:
    GameInputNoGroundTest()
        : mOwn(mWorld.AddShared<VersatilePlatoon>(Vector3(3000.0f, 3000.0f, 0.0f)))
    {
        mOwn.mForce = World::kLocal;
        mWorld.SelectLocal(mOwn);
        ScriptKeyState(VK_SHIFT, false);
    }

    GameInputHandler& Handler() { return mWorld.mHandler; }

    // The pointer rests on the ground (as each frame's pick sees it: in the
    // view at `before`, on the map at kMapRest), then the left button is
    // clicked at the place. Returns the ground clicked, when there is one.
    Vector3 RestThenClick(Place place, const Vector3& before)
    {
        const bool map = place == Place::kMapMargin || place == Place::kMapGround;
        mWorld.mApp.mViewMode = map ? 1 : 0;
        inputtest::TestHandler& handler = mWorld.mHandler;
        Vector3 clicked(0.0f, 0.0f, 0.0f);
        POINT at{300, 200};
        if (map) {
            Vector3 resting;
            EXPECT_TRUE(mView.GetWorldPositionFromClick(kMapRest.x, kMapRest.y, resting));
            handler.MouseMove(kMapRest.x, kMapRest.y, false, false, false);
            handler.PickOnMap();
            at = place == Place::kMapMargin ? kMargin : kMapGround;
            EXPECT_EQ(mView.PickPlatoonAt(at.x, at.y), nullptr);
            const bool onMap = mView.GetWorldPositionFromClick(at.x, at.y, clicked);
            EXPECT_EQ(onMap, place == Place::kMapGround);
            EXPECT_NE(clicked.x, resting.x);
        } else {
            handler.mGroundHit = true;
            handler.mGroundPoint = before;
            mWorld.Aim(before);
            handler.MouseMove(at.x, at.y, false, false, false);
            handler.PickInView(false);
            if (place == Place::kSky) {
                handler.mGroundHit = false;
                mWorld.AimAway();
            } else {
                clicked = Vector3(2500.0f, 3400.0f, 0.0f);
                handler.mGroundPoint = clicked;
                mWorld.Aim(clicked);
            }
        }
        mWorld.mRouter->mSent.clear();
        handler.MouseDown(at.x, at.y, kLeftButton, false, false, false);
        handler.MouseUp(at.x, at.y, kLeftButton, false, false, false);
        return clicked;
    }

    // The point named by the routed message of that number, if any.
    bool PointOf(int number, Vector2& point) const
    {
        for (const orderstest::Sent& sent : mWorld.mRouter->mSent) {
            if (sent.mNumber != number)
                continue;
            if (const Vector3* v = sent.mA1.GetVector3()) {
                point = Vector2(v->x, v->y);
                return true;
            }
            if (const Vector2* v = sent.mA1.GetVector2()) {
                point = *v;
                return true;
            }
        }
        return false;
    }

    static constexpr POINT kMargin = inputtest::FlatMap::kMargin;
    static constexpr POINT kMapRest = inputtest::FlatMap::kRest;
    static constexpr POINT kMapGround = inputtest::FlatMap::kGround;

    World mWorld;
    VersatilePlatoon& mOwn;
    inputtest::FlatMap mMap{mWorld};
    StrategicView& mView = mMap.mView;
};

TEST_F(GameInputNoGroundTest, APointOrderGoesOnlyWhereTheClickFindsGround)
{
    struct PointOrder
    {
        const char* name;
        int action;
        int message; // the order message a click on the ground gives
        int cursor;  // the pointer while armed
    };
    const std::vector<PointOrder> orders = {
        {"move", GameInputHandler::kActionMove, kMsgOrderMove, kCursorDefault},
        {"patrol", GameInputHandler::kActionPatrol, kMsgOrderPatrol, kCursorDefault},
        {"rally", GameInputHandler::kActionRally, kMsgOrderRally, kCursorDefault},
        {"mines", GameInputHandler::kActionMinefield, kMsgOrderPlaceMines, kCursorMine},
        {"artillery", GameInputHandler::kActionArtillery, kMsgRequestArtillery, kCursorArtillery},
        {"air strike", GameInputHandler::kActionAirStrike, kMsgRequestCAS, kCursorAirStrike},
        {"bridge", GameInputHandler::kActionBridge, kMsgOrderDeployBridge, kCursorBridge},
    };
    struct Case
    {
        const char* place;
        Place where;
        PointOrder order;
        bool ordered;
    };
    std::vector<Case> cases;
    for (const PointOrder& order : orders) {
        cases.push_back({"sky", Place::kSky, order, false});
        cases.push_back({"map margin", Place::kMapMargin, order, false});
    }
    cases.push_back({"view ground", Place::kViewGround, orders[0], true});
    cases.push_back({"map ground", Place::kMapGround, orders[5], true});

    const Vector3 earlier(3600.0f, 2600.0f, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.place) + ", " + c.order.name);
        Handler().SetPendingCommand(c.order.action, false);
        ASSERT_EQ(Handler().mPendingCommand, c.order.action);
        EXPECT_EQ(mWorld.TheCursor().mKind, c.order.cursor);
        const Vector3 clicked = RestThenClick(c.where, earlier);

        Vector2 point;
        if (!c.ordered) {
            EXPECT_TRUE(mWorld.Routed().empty()) << mWorld.Routed().front();
            EXPECT_EQ(Handler().mPendingCommand, c.order.action);
            // An order with a pointer of its own shows the invalid-order one.
            if (c.order.cursor != kCursorDefault) {
                EXPECT_EQ(mWorld.TheCursor().mKind, kCursorIllegal);
            }
            Handler().SetPendingCommand(GameInputHandler::kActionNone, false);
            continue;
        }
        ASSERT_TRUE(PointOf(c.order.message, point));
        EXPECT_EQ(point.x, clicked.x);
        EXPECT_EQ(point.y, clicked.y);
        EXPECT_EQ(Handler().mPendingCommand, GameInputHandler::kActionNone);
    }
}

} // namespace gameinputnogroundtest
