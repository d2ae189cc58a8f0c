// The battle input's mouse: selection clicks, the release rules, heading
// drags, drag detection, edge scrolling, hover cursors and the tooltips.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/GameInputTestWorld.h"
#include "app/LanguageManager.h"
#include "core/PathManager.h"
#include "fixtures/QuadrantWriter.h"
#include "screens/CompassDial.h"
#include "screens/StrategicView.h"

namespace {

using inputtest::World;

// Drives the battle input with scripted presses, moves, polls and releases, then checks the routed
// messages, the selection, the camera, the cursor and the handler's own state. The shared world
// holds two own platoons, the first of them selected, and one enemy. Tests decide what the 3-D
// pick finds by aiming at a vehicle or away and by setting the ground point, and they decide how
// long a button was held by setting the clock. Aim, ground and clock have to be set before the
// press, because the press picks its target and starts the timing. Heading drags also need a
// MouseMove followed by UpdateHeadingDrag before the release.
constexpr int kLeft = GameInputHandler::kButtonLeft;
constexpr int kRight = GameInputHandler::kButtonRight;

class GameInputMouseTest : public ::testing::Test
{
  protected:
    GameInputMouseTest()
        : mOwn(mWorld.AddPickablePlatoon(Vector2(500.0f, 500.0f), World::kLocal, 2)),
          mOther(mWorld.AddPickablePlatoon(Vector2(800.0f, 500.0f), World::kLocal, 2)),
          mEnemy(mWorld.AddPickablePlatoon(Vector2(500.0f, 700.0f), World::kEnemy, 2))
    {
        mWorld.SelectLocal(mOwn);
        ScriptKeyState(VK_SHIFT, false);
    }

    GameInputHandler& Handler() { return mWorld.mHandler; }
    Force& Local() { return *mWorld.Rules().GetForce(World::kLocal); }
    void AimAtVehicle(const Unit& platoon, int slot) { mWorld.Aim(platoon.GetVehicle(slot)->mPosition); }
    // Sets the ground that the 3-D pick reports. It stays set for later picks until a test changes
    // it.
    void GroundAt(const Vector3& point)
    {
        mWorld.mHandler.mGroundHit = true;
        mWorld.mHandler.mGroundPoint = point;
    }
    // Reads the pointer back through the system call, which shows where the handler has put it
    // after a drag.
    POINT Pointer()
    {
        POINT point{0, 0};
        GetCursorPos(&point);
        return point;
    }

    // The world comes first because the platoon references below are bound to objects it creates.
    World mWorld;
    orderstest::OrdersPlatoon& mOwn;
    orderstest::OrdersPlatoon& mOther;
    orderstest::OrdersPlatoon& mEnemy;
};

TEST_F(GameInputMouseTest, ClickOnAnOwnVehicleSelectsItsPlatoonOnRelease)
{
    // Aims at the second vehicle to show the two levels of id: the hover holds the vehicle, while
    // the selection and its message name the platoon.
    AimAtVehicle(mOther, 1);
    Handler().MouseDown(100, 100, kLeft, false, false, false);
    EXPECT_EQ(Handler().mHoverObjectId, mOther.GetVehicle(1)->mId);
    // Shown while the button is down; selected only by the release.
    EXPECT_EQ(mWorld.Arb().mSelectedPlatoon, &mOther);
    // The arbiter's field is what is shown and the force's field is the real selection. Between
    // press and release the two differ.
    EXPECT_EQ(Local().mSelectedPlatoon, mOwn.mId);
    EXPECT_TRUE(mWorld.Routed().empty());

    Handler().MouseUp(102, 101, kLeft, false, false, false);
    EXPECT_EQ(mWorld.Routed(), std::vector<std::string>{World::To(kMsgSelectPlatoon, World::kLocal)});
    EXPECT_EQ(mWorld.mRouter->mSent[0].mA1.GetUnsigned(), mOther.mId);
    EXPECT_EQ(Local().mSelectedPlatoon, mOther.mId);
    EXPECT_EQ(mWorld.mCamera.mFocused, std::vector<uint32_t>{mOther.mId});
    EXPECT_TRUE(mWorld.mCamera.mFollowing);
    EXPECT_EQ(mWorld.mCamera.mFollowUnitId, mOther.mId);
    EXPECT_FALSE(Handler().mLeftDown);
    EXPECT_EQ(Handler().mLeftPressPlatoonId, kNoObjectId);
}

TEST_F(GameInputMouseTest, ReleaseAwayFromThePressRestoresTheSelection)
{
    AimAtVehicle(mOther, 0);
    Handler().MouseDown(100, 100, kLeft, false, false, false);
    mWorld.AimAway();
    // 4 right and 3 down is exactly 5 pixels from the press, so the limit itself still counts as a
    // click.
    Handler().MouseUp(104, 103, kLeft, false, false, false);
    // Within 5 pixels of the press over nothing: still on the platoon.
    EXPECT_EQ(Local().mSelectedPlatoon, mOther.mId);

    // The selection message of the first half must go, or the check for no messages below would
    // fail.
    mWorld.mRouter->mSent.clear();
    AimAtVehicle(mOwn, 0);
    Handler().MouseDown(100, 100, kLeft, false, false, false);
    mWorld.AimAway();
    // 4 right and 4 down is about 5.7 pixels, just past the limit. The press is given up, no
    // message goes out and the display returns to the platoon selected before.
    Handler().MouseUp(104, 104, kLeft, false, false, false);
    EXPECT_TRUE(mWorld.Routed().empty());
    EXPECT_EQ(mWorld.Arb().mSelectedPlatoon, &mOther);
    EXPECT_EQ(Local().mSelectedPlatoon, mOther.mId);
}

TEST_F(GameInputMouseTest, ClickOnAnEnemyShowsItAttacksItAndReselectsTheOwnPlatoon)
{
    AimAtVehicle(mEnemy, 1);
    Handler().MouseDown(300, 200, kLeft, false, false, false);
    EXPECT_EQ(mWorld.Arb().mSelectedPlatoon, &mEnemy);
    Handler().MouseUp(300, 200, kLeft, false, false, false);
    // The order of the two messages is part of the check: the attack goes to the own platoon
    // first, then the force is told to select that platoon again, since the press had put the
    // enemy on show.
    ASSERT_EQ(mWorld.Routed(), (std::vector<std::string>{World::To(kMsgOrderAttack, mOwn.mId),
                                                          World::To(kMsgSelectPlatoon, World::kLocal)}));
    EXPECT_EQ(mWorld.mRouter->mSent[0].mA1.GetUnsigned(), mOwn.mId);
    // The target is the vehicle that was clicked, not its platoon.
    EXPECT_EQ(mWorld.mRouter->mSent[0].mA2.GetUnsigned(), mEnemy.GetVehicle(1)->mId);
    EXPECT_EQ(mWorld.mRouter->mSent[1].mA1.GetUnsigned(), mOwn.mId);
    EXPECT_EQ(mWorld.Arb().mSelectedPlatoon, &mOwn);
    EXPECT_EQ(mWorld.mCamera.mFocused, std::vector<uint32_t>{mOwn.mId});
}

TEST_F(GameInputMouseTest, APlatoonRemovedWhileTheButtonIsDownIsNeverTouched)
{
    AimAtVehicle(mEnemy, 0);
    Handler().MouseDown(300, 200, kLeft, false, false, false);
    // The press is remembered as an id and not as a pointer, so a lookup after the removal can
    // come back empty.
    ASSERT_EQ(Handler().mLeftPressPlatoonId, mEnemy.mId);
    // Copied now because mEnemy and its vehicles must not be read once they are deleted.
    const uint32_t vehicleId = mEnemy.GetVehicle(0)->mId;
    for (int slot = 0; slot < 2; ++slot)
        mWorld.Objects().DeleteObject(mEnemy.GetVehicle(slot));
    mWorld.Objects().DeleteObject(&mEnemy);
    // Runs one update with no time passing, and the assertion after it makes sure that the id no
    // longer resolves before the button goes up.
    mWorld.Objects().Update(0.0f);
    ASSERT_EQ(mWorld.Objects().FindObject(vehicleId), nullptr);

    // Released over the spot where it stood: no attack on what is gone, and
    // the own selection is shown again.
    mWorld.AimAway();
    Handler().MouseUp(300, 200, kLeft, false, false, false);
    EXPECT_EQ(mWorld.mRouter->Count(mOwn.mId, kMsgOrderAttack), 0);
    EXPECT_EQ(mWorld.Arb().mSelectedPlatoon, &mOwn);
}

TEST_F(GameInputMouseTest, ALeftClickIssuesTheArmedCommandInsteadOfSelecting)
{
    GroundAt(Vector3(650.0f, 620.0f, 0.0f));
    mWorld.AimAway();
    // Armed before the press, so the press finds a command to issue and leaves the selection
    // alone.
    Handler().SetPendingCommand(GameInputHandler::kActionMove, false);
    Handler().MouseDown(300, 200, kLeft, false, false, false);
    EXPECT_TRUE(Handler().mTargetValid);
    // Both messages are already out while the button is still down: the old order is cancelled
    // first, then the move is given.
    EXPECT_EQ(mWorld.mRouter->NumbersTo(mOwn.mId), (std::vector<int>{kMsgOrderCancel, kMsgOrderMove}));
    Handler().MouseUp(300, 200, kLeft, false, false, false);
    // Still the same two messages, so the release neither repeats the move nor selects anything.
    EXPECT_EQ(mWorld.mRouter->mSent.size(), 2u);
    EXPECT_EQ(Handler().mPendingCommand, 0);
}

TEST_F(GameInputMouseTest, RightClicksMoveAndLongPressesTurnTheHeading)
{
    GroundAt(Vector3(650.0f, 620.0f, 0.0f));
    mWorld.AimAway();

    // Held 0.9 s: a plain move, dropped again by the release.
    mWorld.SetSeconds(200.0f);
    Handler().MouseDown(300, 200, kRight, false, false, false);
    mWorld.SetSeconds(200.9f);
    Handler().MouseMove(300, 200, false, false, false);
    Handler().UpdateHeadingDrag();
    EXPECT_FALSE(Handler().mHeadingDrag);
    Handler().MouseUp(300, 200, kRight, false, false, false);
    EXPECT_EQ(mWorld.mRouter->NumbersTo(mOwn.mId), (std::vector<int>{kMsgOrderCancel, kMsgOrderMove}));
    // An empty second argument means a move without a heading. The long press below fills the same
    // argument with a float.
    EXPECT_EQ(mWorld.mRouter->mSent.back().mA2.GetType(), kArgNone);
    EXPECT_EQ(Handler().mPendingCommand, 0);
    EXPECT_TRUE(mWorld.Voices().empty());

    // Held 1.1 s: the pointer hides, the mouse turns the arrow, and the
    // release orders the move with a heading and brings the pointer back.
    mWorld.mRouter->mSent.clear();
    mWorld.SetSeconds(300.0f);
    Handler().MouseDown(300, 200, kRight, false, false, false);
    mWorld.SetSeconds(301.1f);
    // Moves 150 pixels left of the press while the button is held, which gives the arrow something
    // to turn by.
    Handler().MouseMove(150, 200, false, false, false);
    Handler().UpdateHeadingDrag();
    EXPECT_TRUE(Handler().mHeadingDrag);
    // The drag changes three things together: the pointer is hidden, the screens are bypassed and
    // edge scrolling is off. The release has to undo all three, or the player would be left
    // without a usable mouse.
    EXPECT_FALSE(mWorld.mApp.mDisplay->mShowCursor);
    EXPECT_TRUE(mWorld.Screens().mMouseBypass);
    EXPECT_FALSE(mWorld.TheCursor().mEdgeMode);
    Handler().MouseUp(150, 200, kRight, false, false, false);
    EXPECT_EQ(mWorld.mRouter->NumbersTo(mOwn.mId), (std::vector<int>{kMsgOrderCancel, kMsgOrderMove}));
    EXPECT_EQ(mWorld.mRouter->mSent.back().mA2.GetType(), kArgFloat);
    EXPECT_FALSE(Handler().mHeadingDrag);
    EXPECT_TRUE(mWorld.mApp.mDisplay->mShowCursor);
    EXPECT_FALSE(mWorld.Screens().mMouseBypass);
    EXPECT_TRUE(mWorld.TheCursor().mEdgeMode);
    // The pointer returns to the pixel of the press, not to x 150 where the button was released.
    EXPECT_EQ(Pointer().x, 300);
    EXPECT_EQ(Pointer().y, 200);
}

TEST_F(GameInputMouseTest, TheCompassDragTurnsTheArrowAndSendsTheHeading)
{
    auto* compass = new CompassDial;
    compass->mCentreX = 600.0f;
    compass->mCentreY = 60.0f;
    compass->mWidth = 64.0f;
    // The display's own dial is deleted before its pointer is overwritten, and the new one is left
    // in the display's hands.
    delete mWorld.mApp.mDisplay->mCompass;
    mWorld.mApp.mDisplay->mCompass = compass;

    // The press is 10 right and 10 down of the centre, about 14 pixels away and so within half the
    // dial's width of 64.
    Handler().MouseDown(610, 70, kLeft, false, false, false);
    ASSERT_TRUE(Handler().mCompassDrag);
    EXPECT_TRUE(compass->mHot);
    // The pointer and the anchor go to the middle of the display.
    EXPECT_EQ(Pointer().x, 320);
    EXPECT_EQ(Pointer().y, 240);
    // The selected platoon's position becomes the target, so the heading is taken from where it
    // stands.
    EXPECT_EQ(Handler().mTargetPoint.x, mOwn.mPosition.x);

    const float pi = 3.14159265f;
    // Moves are measured from the anchor at x 320, so this one is 150 pixels to the left and the
    // next one 150 to the right.
    Handler().MouseMove(170, 240, false, false, false);
    Handler().UpdateHeadingDrag();
    EXPECT_NEAR(compass->mHeadingOffset, pi / 3.0f, 1e-5f);
    Handler().MouseMove(470, 240, false, false, false);
    Handler().UpdateHeadingDrag();
    // The offset is compared as stored and is not wrapped into a single turn: this value lies
    // below minus pi.
    EXPECT_NEAR(compass->mHeadingOffset, -5.0f * pi / 3.0f, 1e-5f);

    Handler().MouseUp(470, 240, kLeft, false, false, false);
    // The platoon passes the heading on to its vehicles.
    ASSERT_FALSE(mWorld.Routed().empty());
    // Only the first message is compared, because the vehicles' own messages follow it. The count
    // then shows that the platoon was told once.
    EXPECT_EQ(mWorld.Routed()[0], World::To(kMsgSetHeading, mOwn.mId));
    EXPECT_EQ(mWorld.mRouter->Count(mOwn.mId, kMsgSetHeading), 1);
    // The heading sent must equal the arrow's, so the platoon turns to what the player saw on the
    // dial.
    EXPECT_EQ(mWorld.mRouter->mSent[0].mA1.GetFloat(), compass->GetArrowHeading());
    EXPECT_FALSE(Handler().mCompassDrag);
    EXPECT_FALSE(compass->mHot);
    EXPECT_EQ(Pointer().x, 320);

    // Without a selected platoon the dial does nothing.
    mWorld.mRouter->mSent.clear();
    Local().SelectPlatoon(nullptr);
    Handler().MouseDown(600, 60, kLeft, false, false, false);
    Handler().MouseUp(600, 60, kLeft, false, false, false);
    EXPECT_FALSE(Handler().mCompassDrag);
    EXPECT_TRUE(mWorld.Routed().empty());
}

TEST_F(GameInputMouseTest, OnTheMapARightClickMovesToTheClickedPoint)
{
    // The map's mesh and its picks come from a loaded ground.
    TempFolder folder;
    fixtures::QuadrantWriter writer(8, 8);
    // One entry for each tile of the 8 by 8 quadrant.
    writer.tiles.assign(64, {});
    writer.Write(folder.Path() / "map.tgf");
    // Load returns 0 on success. It has to come before BuildMesh, which works from the loaded
    // ground.
    ASSERT_EQ(mWorld.mRiver.Load(folder.Win("map.tgf").c_str(), nullptr, 0, 0), 0);
    StrategicView view;
    view.BuildMesh();
    ASSERT_TRUE(view.HasMesh());
    mWorld.mApp.mStrategicView = &view;
    mWorld.mApp.mViewMode = 1;

    Vector3 expected;
    // The view is asked for the pixel first, and the order must then carry the same point exactly.
    ASSERT_TRUE(view.GetWorldPositionFromClick(320, 240, expected));
    Handler().MouseDown(320, 240, kRight, false, false, false);
    Handler().MouseUp(320, 240, kRight, false, false, false);
    EXPECT_EQ(mWorld.mRouter->NumbersTo(mOwn.mId), (std::vector<int>{kMsgOrderCancel, kMsgOrderMove}));
    const orderstest::Sent* move = nullptr;
    // The cancel message is sent as well, so the move is looked up by its number instead of by its
    // place.
    for (const orderstest::Sent& sent : mWorld.mRouter->mSent)
        if (sent.mNumber == kMsgOrderMove)
            move = &sent;
    ASSERT_NE(move, nullptr);
    ASSERT_NE(move->mA1.GetVector3(), nullptr);
    EXPECT_EQ(move->mA1.GetVector3()->x, expected.x);
    EXPECT_EQ(move->mA1.GetVector3()->y, expected.y);

    // Off the map's picture nothing is ordered.
    mWorld.mRouter->mSent.clear();
    Handler().MouseDown(2, 2, kRight, false, false, false);
    Handler().MouseUp(2, 2, kRight, false, false, false);
    EXPECT_TRUE(mWorld.Routed().empty());
    // The view lives on this test's stack and the world outlives it, so the app must let go of the
    // pointer before the test returns.
    mWorld.mApp.mStrategicView = nullptr;
}

TEST_F(GameInputMouseTest, AHeadingDragOffTheGroundEndsWithoutAnOrder)
{
    mWorld.AimAway();
    mWorld.SetSeconds(50.0f);
    Handler().MouseDown(320, 240, kRight, false, false, false);
    // Held for 1.5 s, long enough to start the heading drag even though the pick has found no
    // ground.
    mWorld.SetSeconds(51.5f);
    Handler().MouseMove(400, 240, false, false, false);
    Handler().UpdateHeadingDrag();
    ASSERT_TRUE(Handler().mHeadingDrag);
    Handler().MouseUp(400, 240, kRight, false, false, false);
    // Without a target the release sends nothing, yet it still ends the drag, shows the pointer
    // and puts it back at the press.
    EXPECT_TRUE(mWorld.Routed().empty());
    EXPECT_FALSE(Handler().mHeadingDrag);
    EXPECT_TRUE(mWorld.mApp.mDisplay->mShowCursor);
    EXPECT_EQ(Pointer().x, 320);
}

TEST_F(GameInputMouseTest, ALeftPressBecomesADragAfterTwoSecondsOrFivePixels)
{
    struct Case
    {
        const char* mName;
        float mHeld;
        int mX;
        int mY;
        bool mDragging;
    };
    // Both limits are exclusive: 5 pixels or 2.0 s is still a click, 6 pixels or 2.1 s is a drag.
    // The row that moves up shows that direction does not matter.
    const Case cases[] = {
        {"still", 1.0, 100, 100, false},   {"five right", 1.0, 105, 100, false},
        {"six right", 1.0, 106, 100, true}, {"six up", 1.0, 100, 94, true},
        {"held 2.0", 2.0, 100, 100, false}, {"held 2.1", 2.1, 100, 100, true},
    };
    mWorld.AimAway();
    for (const Case& c : cases) {
        // Each case starts from the same clock value, so the time held is the case's own.
        mWorld.SetSeconds(10.0f);
        Handler().MouseDown(100, 100, kLeft, false, false, false);
        mWorld.SetSeconds(10.0f + c.mHeld);
        Handler().MouseMove(c.mX, c.mY, false, false, false);
        EXPECT_EQ(Handler().IsDragging(), c.mDragging) << c.mName;
        Handler().MouseUp(c.mX, c.mY, kLeft, false, false, false);
        // The release must clear the drag, or the next case would begin with it already set.
        EXPECT_FALSE(Handler().IsDragging()) << c.mName;
    }
}

TEST_F(GameInputMouseTest, EdgesOrbitAFollowingCameraOnly)
{
    struct Case
    {
        int mX;
        int mY;
        int mOrbit; // sign of the orbit rate
        int mPitch; // sign of the pitch rate: the top edge looks up
    };
    // 640 x 480: left below 5, right above 630, top below 5, bottom above 470.
    const Case cases[] = {{4, 240, 1, 0},  {5, 240, 0, 0},  {630, 240, 0, 0},
                          {631, 240, -1, 0}, {320, 4, 0, 1}, {320, 471, 0, -1}};
    mWorld.TheCursor().mEdgeMode = true;
    mWorld.mCamera.mFollowing = true;
    // Reduces a rate to its direction, so the table does not depend on the turning speed.
    const auto sign = [](float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); };
    // The rates are not reset between cases. Going from x 4 to x 5 therefore also checks that
    // leaving the edge stops the orbit.
    for (const Case& c : cases) {
        Handler().MouseMove(c.mX, c.mY, false, false, false);
        EXPECT_EQ(sign(mWorld.mCamera.mOrbitRate), c.mOrbit) << c.mX << "," << c.mY;
        EXPECT_EQ(sign(mWorld.mCamera.mRates.y), c.mPitch) << c.mX << "," << c.mY;
    }
    // A held turn key keeps the orbit going off the edge.
    Handler().MouseMove(4, 240, false, false, false);
    // With the key flag set, moving to the middle must not zero the rate that the edge has just
    // started.
    Handler().mTurnKeyHeld = true;
    Handler().MouseMove(320, 240, false, false, false);
    EXPECT_GT(mWorld.mCamera.mOrbitRate, 0.0f);
    Handler().mTurnKeyHeld = false;

    // A free camera, or edge mode off: nothing turns.
    for (bool following : {false, true}) {
        mWorld.mCamera.mFollowing = following;
        mWorld.TheCursor().mEdgeMode = !following;
        // Clears the rate left over from the held key, so a value other than zero could only come
        // from the move below.
        mWorld.mCamera.StopTurning();
        Handler().MouseMove(4, 240, false, false, false);
        EXPECT_EQ(mWorld.mCamera.mOrbitRate, 0.0f) << following;
        EXPECT_EQ(mWorld.mCamera.mRates.z, 0.0f) << following;
    }
}

TEST_F(GameInputMouseTest, HoverCursorsShowOnlyWhatTheForceMayKnow)
{
    // Starts from the default kind, so the friendly cursor must come from this pick.
    mWorld.TheCursor().SetKind(kCursorDefault);
    AimAtVehicle(mOther, 0);
    Handler().PickInView(false);
    EXPECT_EQ(mWorld.TheCursor().mKind, kCursorFriendlyPlatoon);

    // An enemy nobody has spotted and the camera cannot see: hovered, with
    // no hostile cursor.
    mWorld.TheCursor().SetKind(kCursorDefault);
    AimAtVehicle(mEnemy, 0);
    Handler().PickInView(false);
    // The pick itself still finds the vehicle. Only the cursor holds back what the force has not
    // seen.
    EXPECT_TRUE(Handler().mHoverIsObject);
    EXPECT_EQ(Handler().mHoverObjectId, mEnemy.GetVehicle(0)->mId);
    EXPECT_EQ(mWorld.TheCursor().mKind, kCursorDefault);
}

TEST_F(GameInputMouseTest, TheNearerOfObjectAndGroundIsTheTarget)
{
    const Vector3 vehicle = mOther.GetVehicle(0)->mPosition;
    // The distance from camera to vehicle is the reference for placing the ground nearer or
    // farther along the same ray.
    const float toVehicle = (vehicle - mWorld.mCamera.mPosition).Length();
    struct Case
    {
        const char* mName;
        float mGroundDistance; // along the ray, relative to the vehicle
        bool mObject;
        bool mGround;
    };
    const Case cases[] = {{"ground far behind", 200.0f, true, false}, {"ground in front", -100.0f, false, true}};
    for (const Case& c : cases) {
        mWorld.Aim(vehicle);
        // With a vehicle 400 away, the ground lies at 600 in the first case and the vehicle wins;
        // at 300 in the second, the ground wins.
        GroundAt(mWorld.mCamera.mPosition + mWorld.mHandler.mRay * (toVehicle + c.mGroundDistance));
        Handler().PickInView(false);
        EXPECT_EQ(Handler().mHoverIsObject, c.mObject) << c.mName;
        EXPECT_EQ(Handler().mTargetValid, c.mGround) << c.mName;
        // The picked vehicle is remembered in both cases, even when the ground in front of it
        // becomes the target.
        EXPECT_EQ(Handler().mLastPickedId, mOther.GetVehicle(0)->mId) << c.mName;
    }
    // A right press picks without hovering: the ground stays the target.
    Handler().PickInView(true);
    EXPECT_FALSE(Handler().mHoverIsObject);
    EXPECT_EQ(Handler().mHoverObjectId, kNoObjectId);
    EXPECT_TRUE(Handler().mTargetValid);
}

TEST_F(GameInputMouseTest, PollReadsThePointerAndShift)
{
    mWorld.AimAway();
    // Over the interface the cursor gives up a hover kind.
    mWorld.TheCursor().SetKind(kCursorEnemyPlatoon);
    // x 700 is to the right of the 640 pixel wide view, so the pointer is over the interface.
    ScriptCursorPos(700, 100);
    Handler().Poll();
    EXPECT_EQ(Handler().mMouseX, 700.0f);
    EXPECT_EQ(Handler().mMouseY, 100.0f);
    EXPECT_EQ(mWorld.TheCursor().mKind, kCursorDefault);

    // A move armed with Shift held stays until a poll sees Shift go up.
    ScriptCursorPos(300, 200);
    ScriptKeyState(VK_SHIFT, true);
    // The poll copies the key into mShiftDown, so it has to run before the command is armed.
    Handler().Poll();
    EXPECT_TRUE(Handler().mShiftDown);
    Handler().SetPendingCommand(GameInputHandler::kActionMove, false);
    EXPECT_TRUE(Handler().mAppendOrders);
    // Shift is still down at this poll, so the command survives. Only the change from down to up,
    // seen by the later poll, drops it.
    Handler().Poll();
    EXPECT_EQ(Handler().mPendingCommand, GameInputHandler::kActionMove);
    ScriptKeyState(VK_SHIFT, false);
    Handler().Poll();
    EXPECT_EQ(Handler().mPendingCommand, 0);
}

TEST_F(GameInputMouseTest, AReleaseWithoutAWorldDoesNothing)
{
    // Kept so that the world gets its object manager back before it is torn down.
    ObjectManager* objects = mWorld.mApp.mObjectManager;
    mWorld.mApp.mObjectManager = nullptr;
    // Set by hand to stand for a press made earlier. The flag must stay set, which shows that the
    // release returns before it touches any state.
    Handler().mLeftDown = true;
    EXPECT_FALSE(Handler().MouseUp(10, 10, kLeft, false, false, false));
    EXPECT_TRUE(Handler().mLeftDown);
    mWorld.mApp.mObjectManager = objects;
}

TEST_F(GameInputMouseTest, TheCursorKeepsTheKindOfTheArmedAction)
{
    Handler().SetPendingCommand(GameInputHandler::kActionArtillery, false);
    mWorld.TheCursor().Update();
    EXPECT_EQ(mWorld.TheCursor().mKind, kCursorArtillery);
    // Written straight to the field, bypassing SetPendingCommand, so the default kind can only
    // come from the cursor's own update.
    Handler().mPendingCommand = GameInputHandler::kActionBridge;
    mWorld.TheCursor().Update();
    EXPECT_EQ(mWorld.TheCursor().mKind, kCursorDefault);
}

TEST_F(GameInputMouseTest, TooltipsKeepEighteenTokensAndLeaveTheRestOfAShortFile)
{
    TempFolder text;
    // The directory file gives the number of languages and then their names, one to a line.
    text.Write("languages.dir", "1\nenglish\n");
    std::filesystem::create_directories(text.Path() / "english");
    // The text folder must be set before the language manager loads from it.
    mWorld.mApp.mPathManager->mTextFolder = String(text.Posix().c_str());
    mWorld.mApp.mLanguageManager = new LanguageManager;
    ASSERT_TRUE(mWorld.mApp.mLanguageManager->Load(mWorld.mApp.mPathManager->mTextFolder));
    // The language is loaded but has no tooltip file yet, so the load reports failure.
    EXPECT_FALSE(Handler().LoadToolTips());

    {
        // The stream has a block of its own so that it is flushed and closed before the handler
        // reads the file.
        std::ofstream file(text.Posix("english/ToolTipStrings.txt"));
        // Writes 20 tips, two more than the handler keeps. Index 17 is the last one it stores.
        for (int i = 0; i < 20; ++i)
            file << "\"Tip " << i << "\"\r\n";
    }
    EXPECT_TRUE(Handler().LoadToolTips());
    EXPECT_EQ(std::string(Handler().mToolTips[0]), "Tip 0");
    EXPECT_EQ(std::string(Handler().mToolTips[17]), "Tip 17");

    {
        std::ofstream file(text.Posix("english/ToolTipStrings.txt"));
        // Two words without quotes on one line are two tokens, so they fill slots 0 and 1. Slot 2
        // keeps its text from the load before.
        file << "Move Patrol\n";
    }
    Handler().LoadToolTips();
    EXPECT_EQ(std::string(Handler().mToolTips[0]), "Move");

    EXPECT_EQ(std::string(Handler().mToolTips[1]), "Patrol");
    EXPECT_EQ(std::string(Handler().mToolTips[2]), "Tip 2");

    // A huge unquoted token and a quote that never closes: bounded, no crash.
    {
        // Binary mode writes the bytes unchanged, without line end translation.
        std::ofstream file(text.Posix("english/ToolTipStrings.txt"), std::ios::binary);
        file << std::string(100000, 'x') << "\n\"open " << std::string(5000, 'y');
    }
    Handler().LoadToolTips();
    // Goes through every slot, those left from earlier loads included, since none may exceed 1024
    // characters.
    for (const String& tip : Handler().mToolTips)
        EXPECT_LE(tip.Length(), 1024);
}

TEST_F(GameInputMouseTest, StartUpMakesABattleHandlerWhenThereIsNone)
{
    // The world's handler is a member of the world and not a heap object, so the pointer is
    // cleared and nothing is deleted.
    mWorld.mApp.mInputHandler = nullptr;
    // The step is found by name and run alone, so the test does not depend on its place in the
    // list or on the other steps.
    for (const GameApp::StartUpStep& step : mWorld.mApp.mStartUpSteps) {
        if (std::string(step.mName) != "InputHandler")
            continue;
        EXPECT_TRUE(step.mRun(mWorld.mApp, nullptr, 0));
        EXPECT_NE(dynamic_cast<GameInputHandler*>(mWorld.mApp.mInputHandler), nullptr);
        EXPECT_TRUE(mWorld.mApp.mInputHandler->mInitialized);
    }
    // The step's handler is created on the heap and belongs to this test now. Clearing the pointer
    // afterwards keeps the world's teardown from meeting a deleted object.
    delete mWorld.mApp.mInputHandler;
    mWorld.mApp.mInputHandler = nullptr;
}

} // namespace
