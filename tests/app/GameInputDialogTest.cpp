// While an in-game box is open (the leave question, the menu) the battle
// behind it takes no clicks and no order or view keys; the box still
// closes with its own key.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/GameInputTestWorld.h"
#include "common/renderer/Renderer.h"
#include "fixtures/KeyPresses.h"
#include "platform/win32/Messages.h"
#include "screens/PlatoonActions.h"
#include "screens/StrategicView.h"
#include "ui/VButton.h"
#include "ui/VContainer.h"

namespace gameinputdialogtest {

using inputtest::World;

using fixtures::Press;
using fixtures::Release;

constexpr int kLeft = GameInputHandler::kButtonLeft;
constexpr int kRight = GameInputHandler::kButtonRight;

// Each test runs on a selected own platoon, an enemy platoon, the default key bindings and a
// hidden menu. Input goes straight to the handler's mouse and key entry points, and the router's
// record of sent messages tells whether the battle reacted.
class GameInputDialogTest : public ::testing::Test
{
  protected:
    GameInputDialogTest()
        : mOwn(mWorld.AddPickablePlatoon(Vector2(500.0f, 500.0f), World::kLocal, 2)),
          mEnemy(mWorld.AddPickablePlatoon(Vector2(500.0f, 700.0f), World::kEnemy, 2))
    {
        mWorld.SelectLocal(mOwn);
        ScriptKeyState(VK_SHIFT, false);
        Handler().AddDefaultBindings();
        // The action keys do nothing when the panel has no action buttons, so the panel gets them
        // here. Otherwise the hold and air strike rows below would pass even if a box let their
        // keys through.
        auto* actions = new PlatoonActions;
        for (int code = PlatoonActions::kFirstAction; code <= PlatoonActions::kLastAction; ++code) {
            auto* button = new VButton;
            button->mName = PlatoonActions::ActionButtonName(code);
            actions->AddChild(button);
        }
        mWorld.mPanel.AddChild(actions);
        mWorld.mPanel.mPlatoonActions = actions;
        // The menu starts hidden so that the first press of its key opens it. It is both a child
        // of the root and the manager's mActionDialog, the pointer behind that key.
        mMenu = new VContainer;
        mMenu->Show(false);
        Ui().mRoot->AddChild(mMenu);
        Ui().mActionDialog = mMenu;
        mWorld.mApp.mStrategicView = &mView;
        // A ground point is set under the cursor, so a right click that got past an open box would
        // give a move order and fail the test.
        mWorld.mHandler.mGroundHit = true;
        mWorld.mHandler.mGroundPoint = Vector3(650.0f, 620.0f, 0.0f);
        mWorld.AimAway();
    }
    ~GameInputDialogTest() override
    {
        // mView is declared after mWorld and so is destroyed before it. The app's pointer must be
        // cleared first, or it would dangle while the world is torn down.
        mWorld.mApp.mStrategicView = nullptr;
        gRenderer.mSceneCallback = mSavedScene;
        gRenderer.mOverlayCallback = mSavedOverlay;
    }

    GameInputHandler& Handler() { return mWorld.mHandler; }
    UIManager& Ui() { return mWorld.Screens(); }
    Observer& Camera() { return mWorld.mCamera; }

    void Click(int button, int x = 300, int y = 200)
    {
        Handler().MouseDown(x, y, button, false, false, false);
        Handler().MouseUp(x, y, button, false, false, false);
    }
    // Sends both halves of a key stroke because bindings differ: Space acts on its release, Tab
    // and Backspace on their press.
    void Key(int code)
    {
        Handler().HandleKey(Press(code));
        Handler().HandleKey(Release(code));
    }

    World mWorld;
    orderstest::OrdersPlatoon& mOwn;
    orderstest::OrdersPlatoon& mEnemy;
    StrategicView mView;
    VComponent* mMenu = nullptr;
    // Members initialise in declaration order, so this copy is made after mWorld is built and
    // before the constructor's body runs. gRenderer is global and outlives the fixture, hence the
    // restore in the destructor.
    const Renderer::SceneCallback mSavedScene = gRenderer.mSceneCallback;
    const Renderer::OverlayCallback mSavedOverlay = gRenderer.mOverlayCallback;
};

TEST_F(GameInputDialogTest, AnOpenBoxKeepsClicksAndKeysFromTheBattle)
{
    struct Box
    {
        const char* name;
        int openKey; // opens it, and closes it again
        std::function<bool()> shown;
    };
    const std::vector<Box> boxes = {
        {"leave question", VK_ESCAPE, [this] { return Ui().mRootDialog->IsAttribute(kAttrVisible); }},
        {"menu", 0x79, [this] { return mMenu->IsAttribute(kAttrVisible); }},
    };
    struct Input
    {
        const char* name;
        // A null act marks the one row whose right press comes before the box opens and whose
        // release comes while it is open.
        std::function<void()> act;
        int armed = GameInputHandler::kActionNone;
    };
    const std::vector<Input> inputs = {
        {"right click in the view", [this] { Click(kRight); }},
        {"left click with the move armed", [this] { Click(kLeft); }, GameInputHandler::kActionMove},
        {"left click on an enemy vehicle",
         [this] {
             mWorld.Aim(mEnemy.GetVehicle(0)->mPosition);
             Click(kLeft);
         }},
        {"Space", [this] { Key(VK_SPACE); }},
        {"hold key", [this] { Key(VK_BACK); }},
        {"air strike key", [this] { Key('X'); }},
        {"next platoon", [this] { Key(VK_TAB); }},
        {"camera keys",
         [this] {
             Handler().HandleKey(Press(0x68));
             Handler().HandleKey(Press(VK_LEFT));
         }},
        {"right pressed before the box, released in it", nullptr},
    };
    // Two boxes times nine inputs give 18 rounds on one world, so each round first resets the
    // view, aim, camera and armed action that an earlier one may have changed.
    for (const Box& box : boxes) {
        for (const Input& input : inputs) {
            SCOPED_TRACE(std::string(box.name) + ": " + input.name);
            mWorld.mApp.mViewMode = 0;
            mWorld.AimAway();
            // The camera must be free here: while it follows a platoon, the drive key gives no
            // thrust and the turn key changes the orbit rate instead of mRates.z, so the checks
            // below could not notice a leaked key.
            Camera().mFollowing = false;
            Camera().mThrust = Vector3(0.0f, 0.0f, 0.0f);
            Camera().mRates = Vector3(0.0f, 0.0f, 0.0f);
            Handler().mPendingCommand = input.armed;
            if (input.act == nullptr)
                Handler().MouseDown(300, 200, kRight, false, false, false);
            // Cleared after the early right press but before the box opens, so opening the box
            // must send nothing either.
            mWorld.mRouter->mSent.clear();

            Handler().HandleKey(Press(box.openKey));
            ASSERT_TRUE(box.shown());
            // Read after the box is open, so the later comparison covers only what the input does,
            // not what opening the box did.
            const int armed = Handler().mPendingCommand;
            const int view = mWorld.mApp.mViewMode;
            if (input.act != nullptr)
                input.act();
            else
                Handler().MouseUp(300, 200, kRight, false, false, false);

            EXPECT_TRUE(mWorld.Routed().empty());
            EXPECT_EQ(mWorld.mApp.mViewMode, view);
            EXPECT_EQ(Camera().mThrust.x, 0.0f);
            EXPECT_EQ(Camera().mRates.z, 0.0f);
            if (input.act != nullptr) {
                EXPECT_EQ(Handler().mPendingCommand, armed);
            }
            EXPECT_FALSE(Handler().mHeadingDrag);

            // The box's own key still closes it.
            mWorld.mApp.mViewMode = 0;
            Handler().HandleKey(Press(box.openKey));
            EXPECT_FALSE(box.shown());
        }
    }
}

// The mirror image of the null row above: the press falls while the box is open and the release
// after it has closed, so neither half may complete a click.
TEST_F(GameInputDialogTest, APressTakenByTheBoxGivesNoOrderWhenReleasedAfterItCloses)
{
    Handler().HandleKey(Press(VK_ESCAPE));
    ASSERT_TRUE(Ui().mRootDialog->IsAttribute(kAttrVisible));
    Handler().MouseDown(300, 200, kRight, false, false, false);
    Handler().HandleKey(Press(VK_ESCAPE));
    ASSERT_FALSE(Ui().mRootDialog->IsAttribute(kAttrVisible));
    Handler().MouseUp(300, 200, kRight, false, false, false);
    EXPECT_TRUE(mWorld.Routed().empty());

    // The next click is the battle's again.
    Click(kRight);
    // The comparison is ordered: one right click on the ground first cancels the platoon's old
    // order and then sends the move.
    EXPECT_EQ(mWorld.mRouter->NumbersTo(mOwn.mId), (std::vector<int>{kMsgOrderCancel, kMsgOrderMove}));
}

} // namespace gameinputdialogtest
