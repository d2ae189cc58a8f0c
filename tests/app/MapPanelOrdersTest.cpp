// A move given with a right click on the battle's small map reaches the log
// in the same words as the same move given in the 3-D view.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "app/GameInputTestWorld.h"
#include "core/Vector2.h"
#include "fixtures/LogCapture.h"
#include "game/GameMessages.h"
#include "screens/MapPanel.h"
#include "ui/UIMessage.h"

namespace mappanelorderstest {

using inputtest::World;

// Used for both sides, so the world is square.
constexpr float kWorldSize = 4096.0f;

// The order lines of the log: number, platoon and point.
struct LoggedOrder
{
    int number = 0;
    unsigned platoon = 0;
    int x = 0;
    int y = 0;
};

// Picks the order lines out of the log in the order they were written and skips all others.
// Coordinates may be negative; the order number and platoon may not.
std::vector<LoggedOrder> OrdersIn(const CapturedLog& log)
{
    static const std::regex line(R"(GameInput: order (\d+) to platoon (\d+) at \((-?\d+), (-?\d+)\))");
    std::vector<LoggedOrder> orders;
    for (const std::string& text : log.Get()) {
        std::smatch m;
        if (std::regex_search(text, m, line))
            orders.push_back({std::stoi(m[1]), static_cast<unsigned>(std::stoul(m[2])), std::stoi(m[3]),
                              std::stoi(m[4])});
    }
    return orders;
}

TEST(MapPanelOrdersTest, ASmallMapRightClickLogsItsMoveLikeTheView)
{
    World world;
    orderstest::OrdersPlatoon& own = world.AddPickablePlatoon(Vector2(500.0f, 500.0f), World::kLocal, 2);
    // Both moves go to the selected platoon, so this has to come before either of them.
    world.SelectLocal(own);

    MapPanel map;
    map.MoveTo(100, 100);
    map.SetMapPicture(nullptr);
    map.SetWorldSize(kWorldSize, kWorldSize);
    // The panel was given no picture; it must still have an area for the click to fall on.
    ASSERT_FALSE(map.HasNoArea());
    // The click is 40 right of and 30 below the panel's corner, at (140, 130). The offsets differ
    // so that a click handler mixing up x and y would give another point.
    const int clickX = 100 + 40;
    const int clickY = 100 + 30;
    Vector2 point(static_cast<float>(clickX), static_cast<float>(clickY));
    // Rewrites point in place, from window to world coordinates; the view's move below is aimed at
    // the result.
    ASSERT_TRUE(map.MapToWorld(point));

    CapturedLog log;
    // The view's move to the same point.
    world.mHandler.mTargetPoint = Vector3(point.x, point.y, 0.0f);
    // The target is set by hand with no picking in the view, so it must also be marked valid.
    world.mHandler.mTargetValid = true;
    world.mHandler.IssueCommand(GameInputHandler::kActionMove);
    const std::vector<LoggedOrder> fromView = OrdersIn(log);
    ASSERT_EQ(fromView.size(), 1u);
    // Without this the view's line would be counted again among the map's orders.
    log.Clear();

    world.mRouter->mSent.clear();
    map.OnButtonUp(UIMessage(kUIUp, UIMessage::PackPoint(clickX, clickY), 1));
    // The click sends two messages, a cancel and then the move, but only the move may leave an
    // order line, hence the single entry expected below.
    ASSERT_EQ(world.mRouter->NumbersTo(own.mId), (std::vector<int>{kMsgOrderCancel, kMsgOrderMove}));
    const std::vector<LoggedOrder> fromMap = OrdersIn(log);
    ASSERT_EQ(fromMap.size(), 1u) << log.Joined();
    EXPECT_EQ(fromMap[0].number, kMsgOrderMove);
    EXPECT_EQ(fromMap[0].platoon, own.mId);
    EXPECT_EQ(fromMap[0].number, fromView[0].number);
    EXPECT_EQ(fromMap[0].platoon, fromView[0].platoon);
    EXPECT_EQ(fromMap[0].x, fromView[0].x);
    EXPECT_EQ(fromMap[0].y, fromView[0].y);
}

} // namespace mappanelorderstest
