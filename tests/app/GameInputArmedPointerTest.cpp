// The pointer a player sees while an order waits for its click: switching
// between the 3-D view and the strategic map drops the armed order, so the
// map shows the plain arrow and takes no order from the click, while an
// order armed on the map shows its own pointer there and the invalid-order
// one beside the map. A reduced 3-D view's black border behaves like the
// sky: no order goes there and the order stays armed; only the interface
// beside and below the view disarms it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/GameApp.h"
#include "app/GameInputTestWorld.h"
#include "app/RenderCallbacks.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Viewport.h"
#include "platform/win32/Messages.h"

namespace gameinputarmedpointertest {

using inputtest::World;

constexpr int kLeftButton = GameInputHandler::kButtonLeft;
constexpr int kSwitchViewCommand = 7;

class AnyOrderPlatoon : public orderstest::OrdersPlatoon
{
  public:
    bool AnyVehicleCan(int) const override { return true; }
};

struct ArmedOrder
{
    const char* name;
    int action;
    int message; // the order message a click on the ground gives
    int cursor;  // the order's own pointer
};

const std::vector<ArmedOrder>& PointerOrders()
{
    static const std::vector<ArmedOrder> orders = {
        {"artillery", GameInputHandler::kActionArtillery, kMsgRequestArtillery, kCursorArtillery},
        {"air strike", GameInputHandler::kActionAirStrike, kMsgRequestCAS, kCursorAirStrike},
        {"mines", GameInputHandler::kActionMinefield, kMsgOrderPlaceMines, kCursorMine},
    };
    return orders;
}

class GameInputArmedPointerTest : public ::testing::Test
{
  protected:
    GameInputArmedPointerTest() : mOwn(mWorld.AddShared<AnyOrderPlatoon>(Vector3(3000.0f, 3000.0f, 0.0f)))
    {
        mOwn.mForce = World::kLocal;
        mWorld.SelectLocal(mOwn);
        ScriptKeyState(VK_SHIFT, false);
    }

    GameInputHandler& Handler() { return mWorld.mHandler; }
    int Pointer() { return mWorld.TheCursor().mKind; }

    bool Sent(int number) const
    {
        for (const orderstest::Sent& sent : mWorld.mRouter->mSent)
            if (sent.mNumber == number)
                return true;
        return false;
    }

    // The pointer comes to rest at (x, y) of the map, as each frame's pick
    // sees it, and shows what it shows there.
    int PointerOnMapAt(POINT at)
    {
        Handler().MouseMove(at.x, at.y, false, false, false);
        Handler().PickOnMap();
        return Pointer();
    }

    // A left click as the window delivers it: the interface's filter first,
    // then the battle input.
    void Click(POINT at)
    {
        mWorld.mRouter->mSent.clear();
        mWorld.Screens().HandleWindowMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(at.x, at.y));
        Handler().MouseDown(at.x, at.y, kLeftButton, false, false, false);
        Handler().MouseUp(at.x, at.y, kLeftButton, false, false, false);
    }

    World mWorld;
    AnyOrderPlatoon& mOwn;
    inputtest::FlatMap mMap{mWorld};
};

TEST_F(GameInputArmedPointerTest, AnOrderArmedInTheViewIsDroppedByEitherWayOfSwitchingToTheMap)
{
    struct Switch
    {
        const char* name;
        void (*to_map)(World&);
    };
    const Switch switches[] = {
        {"Space", [](World& w) { w.mHandler.HandleCommand(kSwitchViewCommand); }},
        {"view button", [](World& w) { w.mApp.SetViewMode(1, 1); }},
    };
    mWorld.mApp.mState = kStateBattle;
    for (const Switch& way : switches) {
        for (const ArmedOrder& order : PointerOrders()) {
            SCOPED_TRACE(std::string(way.name) + ", " + order.name);
            mWorld.mApp.SetViewMode(0, 1);
            Handler().SetPendingCommand(order.action, true);
            ASSERT_EQ(Pointer(), order.cursor);

            way.to_map(mWorld);
            ASSERT_EQ(mWorld.mApp.mViewMode, 1);
            EXPECT_EQ(Handler().mPendingCommand, GameInputHandler::kActionNone);
            EXPECT_EQ(PointerOnMapAt(inputtest::FlatMap::kGround), kCursorDefault);
            EXPECT_EQ(PointerOnMapAt(inputtest::FlatMap::kMargin), kCursorDefault);
            Click(inputtest::FlatMap::kGround);
            EXPECT_FALSE(Sent(order.message)) << "a click on the map after the switch gives no order";
        }
    }
}

TEST_F(GameInputArmedPointerTest, AnOrderArmedOnTheMapShowsItsPointerThereAndTheInvalidOneBesideIt)
{
    mWorld.mApp.mState = kStateBattle;
    mWorld.mApp.SetViewMode(1, 1);
    for (const ArmedOrder& order : PointerOrders()) {
        // The fixture's force has no air strike ready, which the map would
        // show with the invalid-order pointer everywhere.
        if (order.action == GameInputHandler::kActionAirStrike)
            continue;
        SCOPED_TRACE(order.name);
        Handler().SetPendingCommand(order.action, true);
        EXPECT_EQ(PointerOnMapAt(inputtest::FlatMap::kGround), order.cursor);
        EXPECT_EQ(PointerOnMapAt(inputtest::FlatMap::kMargin), kCursorIllegal);
        Click(inputtest::FlatMap::kMargin);
        EXPECT_TRUE(mWorld.mRouter->mSent.empty());
        EXPECT_EQ(Handler().mPendingCommand, order.action) << "beside the map the order stays armed";
        EXPECT_EQ(PointerOnMapAt(inputtest::FlatMap::kGround), order.cursor);
        Click(inputtest::FlatMap::kGround);
        EXPECT_TRUE(Sent(order.message));
        EXPECT_EQ(Handler().mPendingCommand, GameInputHandler::kActionNone);
    }
}

// A 3-D view reduced to three quarters ("ScreenSize" 5) in the 480 x 480 area
// beside a 160-pixel control panel: the view is (60, 60, 360, 360) with a
// black border round it.
class ReducedViewTest : public GameInputArmedPointerTest
{
  protected:
    ReducedViewTest() : mViewport(gRenderer)
    {
        mSavedViewport = gRenderer.mCurrentViewport;
        mWorld.mPanel.mWidth = 160;
        const ViewRect area = BattleViewArea();
        const ViewRect view = ScaledViewRect(area.width, area.height, 5);
        EXPECT_EQ(view.x, 60);
        EXPECT_EQ(view.width, 360);
        mViewport.mData.dwX = static_cast<DWORD>(view.x);
        mViewport.mData.dwY = static_cast<DWORD>(view.y);
        mViewport.mData.dwWidth = static_cast<DWORD>(view.width);
        mViewport.mData.dwHeight = static_cast<DWORD>(view.height);
        gRenderer.mCurrentViewport = &mViewport;
        mWorld.mApp.mState = kStateBattle;
        mWorld.mApp.mViewMode = 0;
        // Ground lies under every ray the view casts.
        mWorld.mHandler.mRendererRay = true;
        mWorld.mHandler.mGroundHit = true;
        mWorld.mHandler.mGroundPoint = Vector3(2500.0f, 3400.0f, 0.0f);
    }
    ~ReducedViewTest() override { gRenderer.mCurrentViewport = mSavedViewport; }

    int PointerInViewAt(POINT at)
    {
        Handler().MouseMove(at.x, at.y, false, false, false);
        Handler().PickInView(false);
        return Pointer();
    }

    Viewport mViewport;
    Viewport* mSavedViewport = nullptr;
};

TEST_F(ReducedViewTest, TheBorderTakesNoOrderAndOnlyTheInterfaceDisarms)
{
    struct Case
    {
        const char* name;
        POINT at;
        int pointer;
        bool ordered;
        int armedAfter; // the armed action after the click
    };
    const int artillery = GameInputHandler::kActionArtillery;
    const Case cases[] = {
        {"left border", {30, 200}, kCursorIllegal, false, artillery},
        {"top border", {200, 30}, kCursorIllegal, false, artillery},
        {"right border", {450, 200}, kCursorIllegal, false, artillery},
        {"view's centre", {240, 240}, kCursorArtillery, true, GameInputHandler::kActionNone},
        // Right of the view's width counted from the screen's edge, still
        // inside the view.
        {"view's right part", {400, 200}, kCursorArtillery, true, GameInputHandler::kActionNone},
        {"view's lower part", {200, 400}, kCursorArtillery, true, GameInputHandler::kActionNone},
        {"control panel", {560, 200}, kCursorIllegal, false, GameInputHandler::kActionNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handler().SetPendingCommand(artillery, true);
        EXPECT_EQ(PointerInViewAt(c.at), c.pointer);
        Click(c.at);
        EXPECT_EQ(Sent(kMsgRequestArtillery), c.ordered);
        EXPECT_EQ(Handler().mPendingCommand, c.armedAfter);
        Handler().SetPendingCommand(GameInputHandler::kActionNone, false);
    }
}

TEST_F(ReducedViewTest, TheBorderShowsNoHoverPointer)
{
    mWorld.TheCursor().SetKind(kCursorFriendlyPlatoon);
    EXPECT_EQ(PointerInViewAt({30, 200}), kCursorDefault);
}

} // namespace gameinputarmedpointertest
