/*
 * Turns mouse events and a regular poll into platoon selections, orders, heading drags and edge
 * scrolling. Presses, releases and polls refresh the pointer and the time, then pick through
 * PickOnMap or PickInView. The pick leaves its result in shared fields such as mUnderPointerId,
 * mHoverIsObject, mTargetPoint and mTargetValid, which the order, selection and cursor code reads,
 * so it has to run first. A press records what it started on, and the release decides between an
 * order, a new selection and a return to the old one. A running heading drag freezes the picked
 * target, and an open box holds back picks and orders.
 */
#include "app/GameInputHandler.h"

#include <cmath>
#include <cstdlib>

#include "app/AppAccess.h"
#include "app/Cursor.h"
#include "app/Display.h"
#include "app/GameApp.h"
#include "app/Options.h"
#include "app/RenderCallbacks.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Viewport.h"
#include "core/Clock.h"
#include "core/Distance.h"
#include "core/MathConstants.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "platform/win32/Window.h"
#include "screens/CompassDial.h"
#include "screens/ControlPanel.h"
#include "screens/StrategicView.h"
#include "screens/UIManager.h"
#include "terrain/Terrain.h"
#include "units/Unit.h"
#include "world/GameObject.h"
#include "world/ObjectClassRegistry.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"
#include "world/PhysicalObject.h"
#include "world/WorldAccess.h"

namespace {

// A left press turns into a drag after this long or this far.
constexpr float kDragSeconds = 2.0f;
// The test is strict: 5 pixels along either axis is still a click, 6 is a drag.
constexpr int kDragPixels = 5;
// A right press held this long starts a heading drag.
constexpr float kHeadingDragSeconds = 1.0f;
// A release this close (squared pixels) to the press counts as on it.
constexpr float kClickRadiusSquared = 25.0f;
// Edge zones: the left and top margins are narrower than the others.
constexpr int kEdgeNear = 5;
constexpr int kEdgeFar = 10;
// Map spin and tilt rates of the edges, radians per second.
constexpr float kEdgeSpinRate = 1.5f;
constexpr float kEdgeTiltRate = 0.5f;
// The heading drag's arrow offset: 150 pixels turn it half a turn, and the
// rest position is 2 pi / 3 behind (single-precision constants).
constexpr float kPerPixel = 0.0066666668f;
constexpr float kTwoThirds = 0.6666667f;

// Has to match the mode for which GameApp::SetViewMode installs the strategic scene; 0 is the
// tactical view.
constexpr int kStrategicMap = 1;

bool OnStrategicMap()
{
    return gGameApp != nullptr && gGameApp->mViewMode == kStrategicMap;
}

int CurrentCursorKind()
{
    const Cursor* cursor = AppCursor();
    return cursor != nullptr ? cursor->mKind : kCursorDefault;
}

bool IsIconGrabKind(int kind)
{
    return kind == kCursorIconGrab || kind == kCursorIconGrabHighlight;
}

// Edge scrolling needs the cursor's edge mode and no widget being dragged.
bool EdgeScrollingAllowed()
{
    const Cursor* cursor = AppCursor();
    if (cursor == nullptr || !cursor->mEdgeMode)
        return false;
    const UIManager* ui = AppUIManager();
    // Without a UI manager there can be no dragged widget, so scrolling stays allowed.
    return ui == nullptr || ui->GetRoleComponent(0) == nullptr;
}

// -1 the near edge, 1 the far edge, 0 neither.
int EdgeZone(int position, int size)
{
    // For a size of 800, positions 0 to 4 give -1, 5 to 790 give 0 and 791 upwards give 1.
    // Positions beyond the window, such as -3, count as its edge.
    if (position < kEdgeNear)
        return -1;
    if (position > size - kEdgeFar)
        return 1;
    return 0;
}

} // namespace

// The ids start as kNoObjectId, so the lookups return null until a pick or press stores one.
// mGroundPicked and mButtonsTakenByBox are missing from the list because the header initializes
// them.
GameInputHandler::GameInputHandler()
    : mHoverObjectId(kNoObjectId), mRightPressPlatoonId(kNoObjectId), mLeftPressPlatoonId(kNoObjectId),
      mTargetPoint(0.0f, 0.0f, 0.0f), mUnderPointerId(kNoObjectId), mLastPickedId(kNoObjectId), mToolTipShown(false),
      mHoverItem(kNoHoverItem), mPendingCommand(kActionNone), mAnchorX(0.0f), mAnchorY(0.0f), mMouseX(0.0f),
      mMouseY(0.0f), mNow(0.0f), mRightPressTime(0.0f), mLeftPressTime(0.0f), mDragging(false), mLeftDown(false),
      mRightDown(false), mLeftPressX(0.0f), mLeftPressY(0.0f), mTargetValid(false), mHoverIsObject(false),
      mHeadingDrag(false), mShiftDown(false), mIssueCount(0), mAppendOrders(false), mTurnKeyHeld(false),
      mTiltKeyHeld(false), mCompassDrag(false), mOrderIssued(false), mAwaitedMessage(-1)
{
}

GameInputHandler::~GameInputHandler() = default;

// ---- set-up ----

bool GameInputHandler::Initialize()
{
    // Only the time, press and drag state and the held keys are reset here; the picked ids, the
    // anchor and the armed action keep their values.
    mNow = 0.0f;
    mRightPressTime = 0.0f;
    mLeftPressTime = 0.0f;
    mLeftPressX = 0.0f;
    mLeftPressY = 0.0f;
    mDragging = false;
    mLeftDown = false;
    mRightDown = false;
    // Neither result changes ours: a handler with fewer bindings or no
    // tooltips still works.
    AddDefaultBindings();
    LoadToolTips();
    mTurnKeyHeld = false;
    mTiltKeyHeld = false;
    mCompassDrag = false;
    mOrderIssued = false;
    mInitialized = true;
    return true;
}

bool GameInputHandler::LoadToolTips()
{
    if (gGameApp == nullptr)
        return false;
    return gGameApp->LoadTextTable(kToolTipFile, mToolTips, kToolTipCount);
}

void GameInputHandler::SetHoverItem(int item)
{
    mHoverItem = item;
}

void GameInputHandler::GetAnchorPosition(float& x, float& y)
{
    x = mAnchorX;
    y = mAnchorY;
}

void GameInputHandler::GetMousePosition(float& x, float& y)
{
    x = mMouseX;
    y = mMouseY;
}

bool GameInputHandler::IsDragging()
{
    return mDragging;
}

// ---- lookups ----

Unit* GameInputHandler::GetSelectedPlatoon()
{
    const Force* local = WorldLocalForce();
    return local != nullptr ? local->GetSelectedPlatoon() : nullptr;
}

// Accepts null and answers false, so the result of GetSelectedPlatoon or FindUnit can be passed
// straight in.
bool GameInputHandler::IsOfLocalForce(const Unit* platoon)
{
    const Force* local = WorldLocalForce();
    return platoon != nullptr && local != nullptr && platoon->mForce == local->mIndex;
}

// kNoObjectId is filtered out here and never reaches the object manager, so callers can pass an id
// field without testing it first.
GameObject* GameInputHandler::FindObject(uint32_t id)
{
    ObjectManager* objects = WorldObjects();
    return objects != nullptr && id != kNoObjectId ? objects->FindObject(id) : nullptr;
}

Unit* GameInputHandler::FindUnit(uint32_t id)
{
    ObjectManager* objects = WorldObjects();
    return objects != nullptr && id != kNoObjectId ? objects->FindUnit(id) : nullptr;
}

Unit* GameInputHandler::FindPlatoonOf(const GameObject* object)
{
    return object != nullptr ? FindUnit(object->mOwnerUnitId) : nullptr;
}

CompassDial* GameInputHandler::GetCompass()
{
    return AppCompass();
}

void GameInputHandler::MovePointerTo(int clientX, int clientY)
{
    const Display* display = AppDisplay();
    POINT point{clientX, clientY};
    // The system pointer lives in screen coordinates.
    if (display != nullptr)
        ClientToScreen(display->mWindow, &point);
    SetCursorPos(point.x, point.y);
}

// Announces the choice by message, then updates the panel and the camera. It does not write the
// force's selection or the arbiter's shown platoon itself. A platoon without live vehicles is
// still announced and shown, but the camera stays where it is.
void GameInputHandler::SelectPlatoon(Unit* platoon)
{
    const Force* local = WorldLocalForce();
    if (platoon == nullptr || local == nullptr || gGameApp == nullptr)
        return;
    if (WorldArbiter() != nullptr) {
        MessageArg id(platoon->mId);
        WorldArbiter()->SendToForce(local->mIndex, kMsgSelectPlatoon, &id, nullptr);
    }
    if (gGameApp->mControlPanel != nullptr)
        gGameApp->mControlPanel->ShowPlatoon(platoon);
    Observer* observer = gGameApp->mObserver;
    if (observer != nullptr && platoon->CountLiveVehicles() > 0) {
        observer->FocusOnObject(platoon);
        observer->StartFollowing(platoon->mId);
    }
}

// Undoes the preview made by PressSelection, which changes the arbiter's platoon and the panel but
// not the force's own selection. With nothing selected the arbiter gets null and the panel is left
// as it is.
void GameInputHandler::RestoreSelection()
{
    Unit* selected = GetSelectedPlatoon();
    if (WorldArbiter() != nullptr)
        WorldArbiter()->mSelectedPlatoon = selected;
    if (selected != nullptr && gGameApp != nullptr && gGameApp->mControlPanel != nullptr)
        gGameApp->mControlPanel->ShowPlatoon(selected);
}

// ---- mouse ----

bool GameInputHandler::MouseMove(int x, int y, bool, bool, bool)
{
    mMouseX = static_cast<float>(x);
    mMouseY = static_cast<float>(y);
    mNow = Now();
    if (!mDragging && mLeftDown) {
        const int dx = std::abs(static_cast<int>(mAnchorX - mMouseX));
        const int dy = std::abs(static_cast<int>(mAnchorY - mMouseY));
        // The time limit is tested only when the mouse moves, so a button held perfectly still
        // becomes a drag at the first move after two seconds. The flag then stays set until a
        // button is released.
        if (mNow - mLeftPressTime > kDragSeconds || dx > kDragPixels || dy > kDragPixels)
            mDragging = true;
    }
    if (OnStrategicMap())
        EdgeScrollMap(x, y);
    else
        EdgeScrollView(x, y);
    return true;
}

void GameInputHandler::EdgeScrollMap(int x, int y)
{
    StrategicView* map = AppStrategicView();
    const Display* display = AppDisplay();
    if (map == nullptr || display == nullptr || !EdgeScrollingAllowed())
        return;
    // The zone's sign gives the direction: the left edge spins at -1.5 and the right edge at 1.5
    // radians per second. Away from the edges the spin is stopped only if no turn key is held,
    // since otherwise moving the mouse would cancel the key's turning.
    const int horizontal = EdgeZone(x, display->mWidth);
    if (horizontal != 0)
        map->SetSpinRate(static_cast<float>(horizontal) * kEdgeSpinRate);
    else if (!mTurnKeyHeld)
        map->StopSpin();
    const int vertical = EdgeZone(y, display->mHeight);
    if (vertical != 0)
        map->SetTiltRate(static_cast<float>(vertical) * kEdgeTiltRate);
    else if (!mTiltKeyHeld)
        map->StopTilt();
}

void GameInputHandler::EdgeScrollView(int x, int y)
{
    Observer* observer = WorldCamera();
    const Display* display = AppDisplay();
    // The edges orbit a followed platoon only; a free camera stays put.
    if (observer == nullptr || !observer->mFollowing || display == nullptr || !EdgeScrollingAllowed())
        return;
    // Same rule as on the map: leaving the edge stops the turn unless a held key is responsible
    // for it.
    const int horizontal = EdgeZone(x, display->mWidth);
    if (horizontal < 0)
        observer->TurnLeft();
    else if (horizontal > 0)
        observer->TurnRight();
    else if (!mTurnKeyHeld)
        observer->StopTurning();
    const int vertical = EdgeZone(y, display->mHeight);
    // The top edge tilts the view up, the bottom edge down.
    if (vertical < 0)
        observer->PitchUp();
    else if (vertical > 0)
        observer->PitchDown();
    else if (!mTiltKeyHeld)
        observer->StopPitching();
}

bool GameInputHandler::MouseDown(int x, int y, int button, bool, bool, bool)
{
    // During a heading drag the anchor is the point the pointer returns to.
    if (!mHeadingDrag) {
        mAnchorX = static_cast<float>(x);
        mAnchorY = static_cast<float>(y);
    }
    mMouseX = static_cast<float>(x);
    mMouseY = static_cast<float>(y);
    mNow = Now();
    if (BoxIsOpen()) {
        // The button bits are collected, so left (1) and right (2) pressed over a box give 3, and
        // MouseUp takes out one bit per release.
        mButtonsTakenByBox |= button;
        return true;
    }
    // Picking comes before the press is handled, because the order and selection steps below read
    // the target it leaves behind.
    if (OnStrategicMap())
        PickOnMap();
    else
        PickInView(button == kButtonRight);
    // A right press during a compass drag records no platoon, because HasHeadingDrag uses this id
    // to recognise a drag that the right button started.
    if (!mCompassDrag && button == kButtonRight) {
        const Unit* selected = GetSelectedPlatoon();
        mRightPressPlatoonId = selected != nullptr ? selected->mId : kNoObjectId;
    }
    if (button == kButtonRight) {
        // Set only after the pick above. PickInView does not pick while the right button is down,
        // so setting this earlier would leave the press with the target of an older pick.
        mRightDown = true;
        mRightPressTime = mNow;
        return true;
    }
    if (button != kButtonLeft)
        return true;

    mLeftPressTime = mNow;
    mLeftDown = true;
    // A left press while the right button is held is noted, but it presses no compass, issues no
    // order and previews no platoon.
    if (mRightDown)
        return true;
    const float point[2] = {mMouseX, mMouseY};
    // The compass comes first, then an armed order, and only then a selection, so a click on the
    // dial never places an order on the ground behind it.
    const CompassDial* compass = AppCompass();
    if (compass != nullptr && compass->ContainsPoint(point)) {
        PressCompass();
    } else if (mPendingCommand != kActionNone) {
        // Without ground under the pointer (the sky, the map's margin) a
        // point order has nowhere to go: the click gives nothing and the
        // order stays armed for the next one.
        if (!IsPointAction(mPendingCommand) || mGroundPicked)
            IssueCommand(mPendingCommand);
        // Set even when no order went out. ApplyReleaseRule checks it, so the release of this same
        // click cannot become a click attack once the command is no longer armed.
        mOrderIssued = true;
    } else {
        PressSelection();
    }
    return true;
}

void GameInputHandler::PressCompass()
{
    const Unit* selected = GetSelectedPlatoon();
    const Display* display = AppDisplay();
    if (selected == nullptr || display == nullptr)
        return;
    // The drag is measured from the anchor, so pointer and anchor both move to the middle, for
    // example 512, 384 at 1024 by 768. This leaves room on both sides and starts the drag at an
    // offset of zero.
    const int centreX = display->mRequestedWidth / 2;
    const int centreY = display->mRequestedHeight / 2;
    MovePointerTo(centreX, centreY);
    mAnchorX = static_cast<float>(centreX);
    mAnchorY = static_cast<float>(centreY);
    mCompassDrag = true;
    // The heading turns about the platoon's own position. While mCompassDrag is set neither pick
    // function runs, so this point is not overwritten before the release.
    mTargetPoint = selected->mPosition;
    SetHeadingDrag(true);
}

void GameInputHandler::PressSelection()
{
    // A preview needs a hovered actor and an already selected platoon. Otherwise
    // mLeftPressPlatoonId stays unset, and the release falls back to RestoreSelection.
    GameObject* hovered = FindObject(mUnderPointerId);
    if (!mHoverIsObject || hovered == nullptr || (hovered->mFlags & kFlagActor) == 0 ||
        GetSelectedPlatoon() == nullptr)
        return;
    Unit* platoon = FindPlatoonOf(hovered);
    if (platoon == nullptr || platoon->CountLiveVehicles() <= 0)
        return;
    // Any force's platoon is shown while the button is down; the release
    // decides what is selected.
    mLeftPressX = mMouseX;
    mLeftPressY = mMouseY;
    mLeftPressPlatoonId = platoon->mId;
    if (WorldArbiter() != nullptr)
        WorldArbiter()->mSelectedPlatoon = platoon;
    if (gGameApp->mControlPanel != nullptr)
        gGameApp->mControlPanel->ShowPlatoon(platoon);
}

bool GameInputHandler::MouseUp(int x, int y, int button, bool, bool, bool)
{
    if (gGameApp == nullptr || WorldObjects() == nullptr)
        return false;
    mNow = Now();
    mMouseX = static_cast<float>(x);
    mMouseY = static_cast<float>(y);
    // A release whose press went to a box is dropped before any pick or order, even if the box has
    // closed since.
    if ((mButtonsTakenByBox & button) != 0) {
        mButtonsTakenByBox &= ~button;
        return false;
    }
    // A press from before a box opened ends without an order or a selection.
    const bool box = BoxIsOpen();
    if (!mCompassDrag && !box) {
        // mRightDown is still set at this point, so in the 3D view a right release keeps the
        // target from the press. On the map the ground point is picked again unless a heading drag
        // has frozen it.
        if (OnStrategicMap())
            PickOnMap();
        else
            PickInView(button == kButtonRight);
        ApplyReleaseRule(button);
    }
    if (box && button == kButtonRight && HasHeadingDrag())
        SetHeadingDrag(false);
    if (button == kButtonRight) {
        mRightDown = false;
        mRightPressTime = 0.0f;
        // Shift keeps a right-button move armed for more points.
        const bool keep = mPendingCommand == kActionMove && mShiftDown;
        // Has to follow ApplyReleaseRule, which reads the armed action. With artillery armed, for
        // example, a right click in the view issues no move there and then drops the artillery
        // order here, so the right button works as a cancel.
        if (mPendingCommand != kActionNone && !keep)
            SetPendingCommand(kActionNone, true);
    }
    if (button == kButtonLeft) {
        if (mCompassDrag) {
            // An open box suppresses the heading order, but the drag itself still ends below.
            if (!box)
                SendCompassHeading();
            mCompassDrag = false;
            SetHeadingDrag(false);
        }
        if (box)
            RestoreSelection();
        else
            ReleaseSelection();
        mLeftDown = false;
        mLeftPressTime = 0.0f;
    }
    // These last until the end because the release rules above read them. They are cleared by the
    // release of any button, not only the left one.
    mLeftPressPlatoonId = kNoObjectId;
    mOrderIssued = false;
    mDragging = false;
    return false;
}

void GameInputHandler::ApplyReleaseRule(int button)
{
    const bool map = OnStrategicMap();
    if (button == kButtonRight) {
        // The right button moves when nothing or a move is armed; on the map an armed patrol
        // counts as well. With any other armed action it gives no order.
        const bool moveRule = mPendingCommand == kActionNone || mPendingCommand == kActionMove ||
                              (map && mPendingCommand == kActionPatrol);
        if (!moveRule)
            return;
        if (mTargetValid)
            IssueCommand(kActionMove);
        else
            SetHeadingDrag(false);
        return;
    }
    // A click attack happens only in the 3D view, with nothing armed and no order handled by this
    // click's press.
    if (map || button != kButtonLeft || mPendingCommand != kActionNone || mOrderIssued)
        return;
    // mLastPickedId survives picks that hit nothing. If the pointer slips off the object before
    // the release but stays within 5 pixels of the press, the object picked last is still the
    // target.
    if (mHoverIsObject)
        IssueClickAttack(FindObject(mUnderPointerId));
    else if (mLeftPressPlatoonId != kNoObjectId && PointerNearLeftPress())
        IssueClickAttack(FindObject(mLastPickedId));
}

void GameInputHandler::ReleaseSelection()
{
    Unit* pressed = FindUnit(mLeftPressPlatoonId);
    if (pressed == nullptr) {
        RestoreSelection();
        return;
    }
    const GameObject* hovered = FindObject(mUnderPointerId);
    // The release may be over a different vehicle as long as it belongs to the pressed platoon.
    // Only when no object is found under the pointer does the distance to the press decide.
    const bool onPressed = hovered != nullptr ? FindPlatoonOf(hovered) == pressed : PointerNearLeftPress();
    if (!onPressed) {
        RestoreSelection();
        return;
    }
    // Another force's platoon was only shown: the own selection comes back.
    Unit* chosen = IsOfLocalForce(pressed) ? pressed : GetSelectedPlatoon();
    // Catches an own platoon that lost its last vehicle between press and release. The force's
    // current selection, used when a foreign platoon was pressed, is not put to this test.
    if (chosen != nullptr && chosen->CountLiveVehicles() <= 0 && chosen == pressed)
        chosen = nullptr;
    if (chosen == nullptr) {
        // The pressed platoon stays shown nowhere: the arbiter follows the
        // force's own selection again.
        RestoreSelection();
        return;
    }
    SelectPlatoon(chosen);
}

// Compares squares to avoid a root: an offset of 3 and 4 pixels gives 25 and still counts, while 4
// and 4 gives 32 and does not.
bool GameInputHandler::PointerNearLeftPress() const
{
    const float dx = mMouseX - mLeftPressX;
    const float dy = mMouseY - mLeftPressY;
    return dx * dx + dy * dy <= kClickRadiusSquared;
}

bool GameInputHandler::HasHeadingDrag() const
{
    return mRightPressPlatoonId != kNoObjectId && mHeadingDrag;
}

bool GameInputHandler::BoxIsOpen() const
{
    const UIManager* ui = AppUIManager();
    return ui != nullptr && ui->IsDialogOpen();
}

// Asks the system for the pointer instead of waiting for a mouse message, so the hover stays
// current when the camera or the units move under a still mouse.
void GameInputHandler::Poll()
{
    mNow = Now();
    const Display* display = AppDisplay();
    POINT pointer{0, 0};
    if (GetCursorPos(&pointer) && display != nullptr)
        ScreenToClient(display->mWindow, &pointer);
    mMouseX = static_cast<float>(pointer.x);
    mMouseY = static_cast<float>(pointer.y);
    // Over the interface the cursor drops the hover and order kinds.
    if (gGameApp != nullptr && IsOverBattleInterface(pointer.x, pointer.y))
        UpdateCursor();
    // The key's present state is in the top bit of the returned short, so a held Shift reads as
    // negative.
    TrackShift(GetAsyncKeyState(VK_SHIFT) < 0);
    // Pointer, time and Shift are kept current behind a box, but the heading drag and the picked
    // target stand still.
    if (BoxIsOpen())
        return;
    // Comes before the pick so that a right-button drag starting in this poll already freezes the
    // target on the map.
    UpdateHeadingDrag();
    if (OnStrategicMap())
        PickOnMap();
    else
        PickInView(false);
}

// ---- picking ----

void GameInputHandler::PickInView(bool rightPress)
{
    // The target stays frozen during a heading drag.
    if (mCompassDrag || HasHeadingDrag())
        return;
    // While the right button is held nothing is picked and the target stays as the press left it.
    // Only the cursor check at the end still runs.
    if (!mRightDown && !IsIconGrabKind(CurrentCursorKind())) {
        // Cleared before each pick so that a miss leaves no stale target. mLastPickedId is not
        // among them, because ApplyReleaseRule falls back on it.
        mHoverIsObject = false;
        mTargetValid = false;
        mGroundPicked = false;
        mHoverObjectId = kNoObjectId;
        mUnderPointerId = kNoObjectId;
        Vector3 direction(0.0f, 0.0f, 0.0f);
        if (!GetPointerRay(direction)) {
            // Beside the view nothing is hovered.
            UpdateCursor();
        } else {
            float objectDistanceSquared = 0.0f;
            PickObjectAlong(direction, rightPress, objectDistanceSquared);
            const bool hit = mUnderPointerId != kNoObjectId;
            // A hit keeps the kind that SetHoverCursor may have chosen; a miss or a right press
            // resets the cursor. Close to a left press on a platoon it is left alone, so it does
            // not flicker during the click.
            if ((!hit || rightPress) && !(mLeftPressPlatoonId != kNoObjectId && PointerNearLeftPress()))
                UpdateCursor();
            if (IntersectGround(direction, mTargetPoint)) {
                mTargetValid = true;
                mGroundPicked = true;
                const Observer* observer = gGameApp->mObserver;
                const float groundDistanceSquared =
                    observer != nullptr ? DistanceSquared(mTargetPoint, observer->mPosition) : 0.0f;
                // The nearer of object and ground is the target.
                if (mHoverIsObject) {
                    // Both distances are squared. An object at 50 against ground at 80 compares
                    // 2500 with 6400: the object stays the target and mTargetValid drops, though
                    // mGroundPicked and mTargetPoint still serve a point order. An object at 90
                    // gives 8100 and loses to the ground.
                    if (objectDistanceSquared > groundDistanceSquared)
                        mHoverIsObject = false;
                    else
                        mTargetValid = false;
                }
            }
        }
    }
    CheckCommandCursor();
}

float GameInputHandler::Now() const
{
    return GetRealTime();
}

bool GameInputHandler::GetPointerRay(Vector3& direction) const
{
    const Viewport* viewport = gRenderer.mCurrentViewport;
    if (viewport == nullptr)
        return false;
    // A reduced view has a border on every side; no ray starts there.
    const float x = mMouseX - static_cast<float>(viewport->mData.dwX);
    const float y = mMouseY - static_cast<float>(viewport->mData.dwY);
    // The far sides are exclusive: a view starting at 100 with a width of 600 accepts x from 100
    // to 699.
    if (x < 0.0f || y < 0.0f || x >= static_cast<float>(viewport->mData.dwWidth) ||
        y >= static_cast<float>(viewport->mData.dwHeight))
        return false;
    // The ray is built from the window position; the view-relative x and y serve only the bounds
    // test.
    const float point[2] = {mMouseX, mMouseY};
    direction = gRenderer.ScreenToWorldDirection(*viewport, point);
    return true;
}

bool GameInputHandler::IntersectGround(const Vector3& direction, Vector3& hit)
{
    Terrain* terrain = WorldTerrain();
    if (terrain == nullptr || !terrain->IntersectRayFromEye(direction, hit))
        return false;
    terrain->SetPickRay(direction);
    return true;
}

void GameInputHandler::PickObjectAlong(const Vector3& direction, bool rightPress, float& objectDistanceSquared)
{
    ObjectManager* objects = WorldObjects();
    const Observer* observer = WorldCamera();
    if (objects == nullptr || observer == nullptr)
        return;
    float distance = 0.0f;
    PhysicalObject* object = objects->PickObject(observer->mPosition, direction, distance, true, nullptr, false);
    if (object == nullptr)
        return;
    mUnderPointerId = object->mId;
    mLastPickedId = object->mId;
    // A right press records the object's id but does not make it the hover, so the ground behind
    // it can become the move's target. On a miss the caller's distance keeps its value.
    if (!rightPress) {
        mHoverIsObject = true;
        mHoverObjectId = object->mId;
        objectDistanceSquared = distance * distance;
    }
    SetHoverCursor(object);
}

void GameInputHandler::SetHoverCursor(GameObject* object)
{
    Cursor* cursor = AppCursor();
    // Only a hover kind may be replaced, which keeps the cursor of an armed order from being
    // overwritten by a passing unit.
    if (cursor == nullptr || (object->mFlags & kFlagActor) == 0 || !Cursor::IsHoverKind(cursor->mKind) ||
        WorldRules() == nullptr)
        return;
    const int localTeam = WorldRules()->GetLocalForceTeam();
    const Force* local = WorldLocalForce();
    const Observer* observer = gGameApp->mObserver;
    // An unspotted enemy the camera cannot see stays hovered without a
    // hostile cursor giving it away.
    const bool known = WorldRules()->GetForceTeam(object->mForce) == localTeam ||
                       (local != nullptr && local->AnnouncerQuery(object->mId)) ||
                       (observer != nullptr && observer->CanSeeObject(object->mId));
    if (!known)
        return;
    const Unit* platoon = FindPlatoonOf(object);
    if (platoon == nullptr)
        return;
    // Compares teams, not forces, so a platoon of an allied force also gets the friendly cursor.
    const bool friendly = WorldRules()->GetForceTeam(platoon->mForce) == localTeam;
    cursor->SetKind(friendly ? kCursorFriendlyPlatoon : kCursorEnemyPlatoon);
}

void GameInputHandler::CheckCommandCursor()
{
    Cursor* cursor = AppCursor();
    if (cursor == nullptr || !Cursor::IsCommandKind(cursor->mKind))
        return;
    // Without a selected platoon there is nothing to validate against, and the armed cursor is
    // simply restored.
    Unit* selected = GetSelectedPlatoon();
    const Vector2 point(mTargetPoint.x, mTargetPoint.y);
    if (selected != nullptr &&
        !selected->IsOrderValid(mAwaitedMessage, mTargetValid, point, mHoverIsObject, FindObject(mUnderPointerId))) {
        cursor->SetKind(kCursorIllegal);
        return;
    }
    // Re-arming restores the armed code's own cursor.
    SetPendingCommand(mPendingCommand, false);
}

void GameInputHandler::PickOnMap()
{
    if (mCompassDrag || HasHeadingDrag() || IsIconGrabKind(CurrentCursorKind()))
        return;
    StrategicView* map = AppStrategicView();
    const int x = static_cast<int>(mMouseX);
    const int y = static_cast<int>(mMouseY);
    Unit* platoon = map != nullptr ? map->PickPlatoonAt(x, y) : nullptr;
    // With the right button down the markers are ignored and the ground point follows the pointer
    // until a heading drag freezes it.
    if (!mRightDown && platoon != nullptr) {
        // The platoon's first vehicle stands for it; a platoon without one
        // is still hovered, with no object.
        mHoverObjectId = kNoObjectId;
        mUnderPointerId = kNoObjectId;
        for (int slot = 0; slot < Unit::kVehicleSlots; ++slot) {
            const GameObject* vehicle = platoon->GetVehicle(slot);
            if (vehicle != nullptr) {
                mUnderPointerId = vehicle->mId;
                mHoverObjectId = vehicle->mId;
                break;
            }
        }
        mHoverIsObject = true;
        // An armed point order clicked on a marker goes to the ground under
        // it, never to a point the pointer passed earlier.
        mTargetValid = map->GetWorldPositionFromClick(x, y, mTargetPoint);
    } else {
        mTargetValid = map != nullptr && map->GetWorldPositionFromClick(x, y, mTargetPoint);
        mUnderPointerId = kNoObjectId;
        mHoverObjectId = kNoObjectId;
        mHoverIsObject = false;
    }
    mGroundPicked = mTargetValid;
    // As in the view, an armed order's pointer turns to the invalid-order
    // one where the order cannot go, such as beside the map.
    CheckCommandCursor();
}

// ---- heading drag ----

void GameInputHandler::UpdateHeadingDrag()
{
    // A compass drag runs at once, while the right button has to be held for more than a second:
    // pressed at 10.0, it qualifies once the time passes 11.0.
    if (!mCompassDrag && !(mRightDown && kHeadingDragSeconds + mRightPressTime < mNow))
        return;
    // The poll that switches the drag on stops here; the arrow is first moved by the next one.
    if (!mHeadingDrag) {
        if (IsOfLocalForce(GetSelectedPlatoon()))
            SetHeadingDrag(true);
        return;
    }
    const float d = mAnchorX - mMouseX;
    CompassDial* compass = AppCompass();
    // With the pointer 75 pixels left of the anchor, d is 75 and the offset is pi / 2 - 2 pi / 3,
    // or -pi / 6. A d of exactly zero leaves the previous offset in place.
    if (d != 0.0f && compass != nullptr)
        compass->mHeadingOffset = kPi * d * kPerPixel - kPi * kTwoThirds;
}

void GameInputHandler::SetHeadingDrag(bool on)
{
    // Switched together with the drag in both directions, so each path that starts a drag has to
    // end it through this method as well.
    if (UIManager* ui = AppUIManager())
        ui->mMouseBypass = on;
    mHeadingDrag = on;
    Cursor* cursor = AppCursor();
    CompassDial* compass = AppCompass();
    if (on) {
        if (cursor != nullptr) {
            cursor->mEdgeMode = false;
            cursor->mImage = cursor->mImages[kCursorDefault];
        }
    } else {
        if (cursor != nullptr) {
            const Options* options = AppOptions();
            // Switching the drag on cleared the edge mode without saving it, so it is taken from
            // the options again. Without options it stays off.
            cursor->mEdgeMode = options != nullptr && options->mUseEdgeBumping != 0;
            if (!cursor->mEdgeMode)
                cursor->mImage = cursor->mImages[kCursorDefault];
        }
        // Makes HasHeadingDrag false again, which lets both pick functions update the target.
        mRightPressPlatoonId = kNoObjectId;
        if (mCompassDrag && compass != nullptr)
            MovePointerTo(static_cast<int>(compass->mCentreX), static_cast<int>(compass->mCentreY));
        else
            MovePointerTo(static_cast<int>(mAnchorX), static_cast<int>(mAnchorY));
    }
    if (compass != nullptr)
        compass->mHot = on;
    // The pointer is hidden while the drag lasts, as the compass arrow shows the result instead.
    if (Display* display = AppDisplay())
        display->mShowCursor = !on;
}
