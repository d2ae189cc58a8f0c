// The UI manager's dispatch of window messages, its role slots and their
// clean-up when components go away, and the clipboard.
#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "platform/win32/Window.h"

namespace {

using namespace ui_test;

// A root with two recording components side by side and a third one that
// can be dragged.
const char* const kTwoTargets =
    "RecordingContainer Root 0 0 640 480\n"
    "RecordingComponent A 0 0 100 100\n"
    "}\n"
    "RecordingComponent B 200 0 100 100\n"
    "}\n"
    "RecordingComponent Dragged 400 0 50 50\n"
    ".set_attributes DRAGGABLE\n"
    "}\n"
    "}\n";

// A covers x 0 to 99, B x 200 to 299 and Dragged x 400 to 449, all from y 0. The mouse positions
// in the tests are picked from these ranges and the gaps between them.
class ManagerTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the tests may use Find
        // results without checking the load again.
        ASSERT_TRUE(Load(kTwoTargets));
        Journal().clear();
    }

    // Filters the journal by kind but keeps its order, so tests can compare sequences of calls. An
    // entry becomes "B.drop(Dragged)", or "A.enter" when it has no sender.
    std::vector<std::string> Seen(std::initializer_list<const char*> kinds) const
    {
        std::vector<std::string> out;
        // This method hides the type of the same name inside the class, so the type needs its
        // namespace.
        for (const ui_test::Seen& seen : Journal()) {
            for (const char* kind : kinds)
                if (seen.what == kind)
                    out.push_back(seen.who + "." + seen.what + (seen.sender != "" && seen.sender != "-" && seen.what != "msg" ? "(" + seen.sender + ")" : ""));
        }
        return out;
    }
};

TEST_F(ManagerTest, DragAndDropGoesToTheDraggedComponentAndEmptiesTheSlot)
{
    VComponent* dragged = Find("Dragged");
    // The press is 10 pixels right of Dragged's left edge and that distance is kept while
    // dragging, so a move to x 260 puts the component at 250.
    mManager->Mouse(WM_LBUTTONDOWN, 410, 10);
    ASSERT_EQ(mManager->GetRoleComponent(0), dragged);
    mManager->Mouse(WM_MOUSEMOVE, 260, 40);
    EXPECT_EQ(dragged->mX, 250);
    Journal().clear();
    // Both Dragged and B lie under the mouse now. The drop has to go to B, so the dragged
    // component must not be found as its own target.
    mManager->Mouse(WM_LBUTTONUP, 260, 40);
    // The dragged component hears of the drop before the target does, and it loses slot 0 last,
    // after its button-up call.
    EXPECT_EQ(Seen({"dropped", "drop", "up", "role-"}),
              (std::vector<std::string>{"Dragged.dropped(B)", "B.drop(Dragged)", "Dragged.up", "Dragged.role-"}));
    EXPECT_EQ(mManager->GetRoleComponent(0), nullptr);
    EXPECT_FALSE(dragged->IsAttribute(kAttrDragged));
}

// Slot 6 holds the component under the mouse. A move calls "over" whenever it hits a recording
// component, but enter and leave come only with a change of holder. Then the new component's
// "over" comes first, followed by the old one's leave and the new one's enter.
TEST_F(ManagerTest, HoverMovesBetweenComponentsAndOffThemAll)
{
    mManager->Mouse(WM_MOUSEMOVE, 10, 10);
    EXPECT_EQ(Seen({"over", "enter", "leave"}), (std::vector<std::string>{"A.over", "A.enter"}));
    EXPECT_EQ(mManager->GetRoleComponent(6), Find("A"));
    Journal().clear();
    mManager->Mouse(WM_MOUSEMOVE, 20, 10);
    EXPECT_EQ(Seen({"over", "enter", "leave"}), (std::vector<std::string>{"A.over"}));
    Journal().clear();
    mManager->Mouse(WM_MOUSEMOVE, 210, 10);
    EXPECT_EQ(Seen({"over", "enter", "leave"}), (std::vector<std::string>{"B.over", "A.leave", "B.enter"}));
    EXPECT_EQ(mManager->GetRoleComponent(6), Find("B"));
    Journal().clear();
    // Over the root itself: the root is no recording component.
    mManager->Mouse(WM_MOUSEMOVE, 150, 300);
    EXPECT_EQ(Seen({"over", "enter", "leave"}), (std::vector<std::string>{"B.leave"}));
    EXPECT_EQ(mManager->GetRoleComponent(6), Root());
    // Outside every component: the slot empties.
    Journal().clear();
    mManager->Mouse(WM_MOUSEMOVE, 700, 10);
    EXPECT_EQ(mManager->GetRoleComponent(6), nullptr);
}

TEST_F(ManagerTest, WheelNotchesAreTruncatedTowardZero)
{
    VComponent* a = Find("A");
    EXPECT_FALSE(mManager->Wheel(240)) << "no wheel target";
    // Slot 5 holds the wheel target; with it empty, the call above returned false.
    mManager->SetRoleComponent(a, 5);
    Journal().clear();
    const int deltas[] = {-119, -240, 120, 359};
    for (int delta : deltas)
        EXPECT_TRUE(mManager->Wheel(delta));
    std::vector<long long> notches;
    for (const ui_test::Seen& seen : Journal())
        if (seen.what == "wheel")
            notches.push_back(seen.param1);
    // One notch is 120: -119 gives 0 and 359 gives 2. A result of 0 is still delivered to the
    // target.
    EXPECT_EQ(notches, (std::vector<long long>{0, -2, 1, 2}));
    EXPECT_NE(mManager->mWheelMessage, 0u);
    // Windows returns the same number each time a message name is registered, so the two can be
    // compared.
    EXPECT_EQ(mManager->mWheelMessage, RegisterWindowMessageA("MSWHEEL_ROLLMSG"));
}

TEST_F(ManagerTest, KeysGoToTheKeyFocusAndTrackModifiers)
{
    EXPECT_FALSE(mManager->Key(WM_KEYDOWN, 'A')) << "no key focus";
    // Modifier keys are tracked even while no component has the key focus.
    mManager->Key(WM_KEYDOWN, VK_CONTROL);
    EXPECT_TRUE(mManager->mControlDown);
    // Windows reports Alt through the system key messages, so both kinds must update the flags.
    mManager->Key(WM_SYSKEYDOWN, VK_MENU);
    EXPECT_TRUE(mManager->mAltDown);
    mManager->Key(WM_KEYUP, VK_CONTROL);
    EXPECT_FALSE(mManager->mControlDown);
    mManager->Key(WM_KEYDOWN, VK_SHIFT);
    EXPECT_TRUE(mManager->mShiftDown);

    mManager->SetRoleComponent(Find("B"), 4);
    Journal().clear();
    EXPECT_TRUE(mManager->Send(WM_KEYDOWN, 'Q', 0x100001));
    EXPECT_TRUE(mManager->Send(WM_CHAR, 'q', 0x100001));
    EXPECT_TRUE(mManager->Send(WM_KEYUP, 'Q', 0));
    EXPECT_FALSE(mManager->Send(WM_DEADCHAR, 'q', 0));
    // Three of the four messages were recorded: WM_DEADCHAR returns false and reaches no
    // component.
    ASSERT_EQ(Journal().size(), 3u);
    EXPECT_EQ(Describe(Journal()[0]), "B:keydown:4:81:1048577:-");
    EXPECT_EQ(Describe(Journal()[1]), "B:char:7:113:1048577:-");
    EXPECT_EQ(Describe(Journal()[2]), "B:keyup:5:81:0:-");
}

// A release goes to whatever lies under the mouse at that moment, not to the component that was
// pressed: B gets the first press and A its release. The second number in the entries is 0 for the
// left button and 1 for the right.
TEST_F(ManagerTest, ButtonsDoubleClicksAndTheRightButtonReachTheComponentUnderTheMouse)
{
    mManager->Mouse(WM_LBUTTONDOWN, 210, 5);
    mManager->Mouse(WM_LBUTTONUP, 20, 5);
    mManager->Mouse(WM_LBUTTONDBLCLK, 20, 5);
    mManager->Mouse(WM_RBUTTONDOWN, 20, 5);
    mManager->Mouse(WM_RBUTTONUP, 220, 5);
    std::vector<std::string> calls;
    for (const ui_test::Seen& seen : Journal())
        if (seen.what != "msg")
            calls.push_back(Describe(seen));
    const long long a = UIMessage::PackPoint(20, 5);
    const long long b = UIMessage::PackPoint(210, 5);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "B:down:4:" + std::to_string(b) + ":0:-",
                         "A:up:5:" + std::to_string(a) + ":0:-",
                         "A:double:5:" + std::to_string(a) + ":0:-",
                         "A:down:4:" + std::to_string(a) + ":1:-",
                         "B:up:5:" + std::to_string(UIMessage::PackPoint(220, 5)) + ":1:-",
                     }));
    // Mouse messages outside everything go nowhere.
    Journal().clear();
    EXPECT_FALSE(mManager->Mouse(WM_LBUTTONDOWN, 900, 900));
    EXPECT_TRUE(Journal().empty());
}

// Setting the same holder twice makes no second call. On a change the old holder is told before
// the new one, and the indices 99 and -1, which name no slot, are ignored.
TEST_F(ManagerTest, SettingTheHolderAgainCallsNoSetRole)
{
    VComponent* a = Find("A");
    VComponent* b = Find("B");
    mManager->SetRoleComponent(a, 2);
    mManager->SetRoleComponent(a, 2);
    mManager->SetRoleComponent(b, 2);
    mManager->SetRoleComponent(b, 99);
    mManager->SetRoleComponent(b, -1);
    EXPECT_EQ(Seen({"role+", "role-"}), (std::vector<std::string>{"A.role+", "A.role-", "B.role+"}));
    EXPECT_EQ(mManager->GetRoleComponent(99), nullptr);
    EXPECT_EQ(mManager->GetRoleComponent(-1), nullptr);
    String name;
    EXPECT_TRUE(mManager->GetClassNameOf(a, name));
    EXPECT_EQ(name, "RecordingComponent");
    // name still holds the earlier result here, so this also proves that a null component empties
    // it.
    EXPECT_FALSE(mManager->GetClassNameOf(nullptr, name));
    EXPECT_EQ(name, "");
}

TEST_F(ManagerTest, DeletedComponentsLeaveTheirSlots)
{
    VComponent* a = Find("A");
    mManager->SetRoleComponent(a, 4);
    mManager->SetRoleComponent(a, 5);
    mManager->Mouse(WM_MOUSEMOVE, 10, 10);
    ASSERT_EQ(mManager->GetRoleComponent(6), a);
    // Taken out of the tree and deleted by the game.
    Root()->mChildren.mData[0] = Root()->mChildren.mData[1];
    Root()->mChildren.mData[1] = Root()->mChildren.mData[2];
    Root()->mChildren.Resize(2);
    // The z-order holds indices into the children, so after removing one it must shrink too and
    // name only 0 and 1. A leftover 2 would point past the end.
    Root()->mZOrder.Resize(2);
    Root()->mZOrder.mData[0] = 0;
    Root()->mZOrder.mData[1] = 1;
    // Deleting the component clears it from the slots it held: 4, 5 and 6.
    delete a;
    for (int role : {4, 5, 6})
        EXPECT_EQ(mManager->GetRoleComponent(role), nullptr) << role;
    // The next messages reach nobody instead of freed memory.
    EXPECT_FALSE(mManager->Key(WM_KEYDOWN, 'A'));
    EXPECT_FALSE(mManager->Wheel(120));
    mManager->Mouse(WM_MOUSEMOVE, 210, 10);
    EXPECT_EQ(mManager->GetRoleComponent(6), Find("B"));
}

TEST_F(ManagerTest, AHandlerThatDeletesTheTreeEndsTheDispatch)
{
    auto* a = dynamic_cast<RecordingComponent*>(Find("A"));
    ASSERT_NE(a, nullptr);
    // The handler destroys the tree, its own component included, while the manager is still
    // delivering the release. The manager must not touch the old target after the call returns.
    a->mOnButtonUp = [this]() { mManager->DeleteRoot(); };
    mManager->Mouse(WM_LBUTTONDOWN, 10, 10);
    mManager->Mouse(WM_LBUTTONUP, 10, 10);
    EXPECT_EQ(mManager->mRoot, nullptr);
    EXPECT_FALSE(mManager->Mouse(WM_MOUSEMOVE, 10, 10)) << "no root: nothing to do";
    for (int role = 0; role < mManager->RoleCount(); ++role)
        EXPECT_EQ(mManager->GetRoleComponent(role), nullptr) << role;
}

TEST_F(ManagerTest, RootlessManagerIgnoresEverything)
{
    mManager->DeleteRoot();
    // Without a root the key is dropped before the modifiers are updated, so the Shift flag stays
    // off.
    EXPECT_FALSE(mManager->Key(WM_KEYDOWN, VK_SHIFT));
    EXPECT_FALSE(mManager->mShiftDown);
    auto target = MakeSurface(8, 8);
    mManager->Draw(target.get());
    // Left is greater than right, so the rectangle is empty: drawing without a root has marked
    // nothing.
    EXPECT_EQ(VContainer::InvalidatedRect().left, 100000);
    EXPECT_EQ(VContainer::InvalidatedRect().right, -1);
}

TEST_F(ManagerTest, ClipboardRoundTrip)
{
    EXPECT_EQ(mManager->GetClipboardText(), "");
    EXPECT_TRUE(mManager->CopyToClipboard(String("copied text")));
    EXPECT_EQ(mManager->GetClipboardText(), "copied text");
    // Copying empty text succeeds and replaces what was there; it is not skipped.
    EXPECT_TRUE(mManager->CopyToClipboard(String("")));
    EXPECT_EQ(mManager->GetClipboardText(), "");
}

TEST_F(ManagerTest, CurrentManagerFollowsConstructionAndDestruction)
{
    EXPECT_EQ(VUIManager::Current(), mManager.get());
    {
        TestUIManager second;
        EXPECT_EQ(VUIManager::Current(), &second);
    }
    // The end of the second manager leaves no current one; the earlier manager does not come back
    // by itself.
    EXPECT_EQ(VUIManager::Current(), nullptr);
    // Puts the fixture's manager back, so that whatever runs afterwards finds it as the current
    // one.
    VUIManager::SetCurrent(mManager.get());
}

} // namespace
