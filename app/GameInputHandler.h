// Input of the battle: the pointer over the 3-D view or the strategic map
// (hover, pick, selection clicks, heading drags, edge scrolling), the key
// bindings of both views and their commands, and the twelve platoon actions
// that are armed by a key or button and issued by a click.
//
// Objects under the pointer and the platoons a press started on are kept as
// ids and looked up again at each use, so an object removed between two
// frames is never touched.
#pragma once

#include <cstdint>
#include <map>

#include "app/InputHandler.h"
#include "core/String.h"
#include "core/Vector3.h"

class GameObject;
class MessageArg;
class Unit;
class CompassDial;
class Force;

class GameInputHandler : public InputHandler
{
public:
    static constexpr int kToolTipCount = 18;
    // The hover item that means "no interface item under the pointer".
    static constexpr int kNoHoverItem = 18;
    static constexpr const char* kToolTipFile = "\\ToolTipStrings.txt";

    // Action codes of the twelve platoon actions; 0 is "nothing armed".
    enum ActionCode : int
    {
        kActionNone = 0,
        kActionHeliHeight = 1,
        kActionCamo = 2,
        kActionFortify = 3,
        kActionMove = 4,
        kActionBridge = 5,
        kActionMinefield = 6,
        kActionPatrol = 7,
        kActionRally = 8,
        kActionEWMode = 9,
        kActionArtillery = 10,
        kActionAirStrike = 11,
        kActionHold = 12,
    };

    // Mouse buttons as InputHandler passes them.
    static constexpr int kButtonLeft = 1;
    static constexpr int kButtonRight = 2;
    static constexpr int kButtonMiddle = 4;

    GameInputHandler();
    ~GameInputHandler() override;

    // --- set-up and mouse (app/GameInputHandler.cpp) ---
    bool Initialize() override;
    bool MouseMove(int x, int y, bool shift, bool control, bool alt) override;
    bool MouseDown(int x, int y, int button, bool shift, bool control, bool alt) override;
    bool MouseUp(int x, int y, int button, bool shift, bool control, bool alt) override;
    void GetAnchorPosition(float& x, float& y) override;
    void GetMousePosition(float& x, float& y) override;
    bool IsDragging() override;
    void Poll() override;

    // The in-game buttons report the item under the pointer (18: none).
    void SetHoverItem(int item);
    // Reads up to 18 tooltip texts from the language's tooltip file; false
    // when it is missing or a token could not be read (those read stay).
    bool LoadToolTips();
    void SetHeadingDrag(bool on);
    // Refresh the hovered object and the order's target point.
    void PickInView(bool rightPress);
    void PickOnMap();
    void UpdateHeadingDrag();
    void EdgeScrollView(int x, int y);
    void EdgeScrollMap(int x, int y);

    // --- arming and issuing orders (app/GameInputOrders.cpp) ---
    // Arms action code 1..12; 0 or 12 drops the armed action. playBark
    // chooses and plays the commander's query; the cursor's re-arming each
    // frame passes false, so it draws nothing from the game's generators.
    void SetPendingCommand(int code, bool playBark);
    // Issues code 1..12 for the local force's selected platoon.
    void IssueCommand(int code);
    // Sends order number to the selected platoon and logs it ("GameInput:
    // order ..."), as every way of giving an order does.
    static void SendToSelected(int number, MessageArg* a1, MessageArg* a2);
    // Called each poll with the present Shift state.
    void TrackShift(bool down);
    // The left click's attack on the target object (nothing armed).
    void IssueClickAttack(GameObject* target);
    // The heading order of a compass drag, to the local force's selected
    // platoon.
    void SendCompassHeading();
    // The file name of a voice: "ca_"/"va_" by the local side, '#'
    // replaced by the digit. Exposed for the bundled data and tests.
    static String MakeBarkName(const char* stem, int digit, bool china);
    // Plays a voice file of the current language unless it is playing.
    void PlayBark(const String& fileName);

    // --- key bindings and commands (app/GameInputKeys.cpp) ---
    bool AddDefaultBindings() override;
    bool HandleKey(const KeyEvent& key) override;
    void HandleCommand(int command) override;
    bool AddSystemKeys();
    bool AddCommandKeys();
    bool AddCameraKeys();
    bool AddMapKeys();
    bool AddCameraBinding(int command, const KeyEvent& key, bool replace);
    bool AddMapBinding(int command, const KeyEvent& key, bool replace);

    // --- lookups shared by the three files ---
    // The local force's selected platoon, null without one.
    static Unit* GetSelectedPlatoon();
    // True when the platoon belongs to the local force.
    static bool IsOfLocalForce(const Unit* platoon);
    // Null when the id names nothing (now).
    static GameObject* FindObject(uint32_t id);
    static Unit* FindUnit(uint32_t id);
    // The platoon named by the object's owning-unit id, null when none.
    static Unit* FindPlatoonOf(const GameObject* object);
    // Selects the platoon for the local force as a click does: message 89
    // to the force, the panel, and the camera follows it when it has live
    // vehicles.
    void SelectPlatoon(Unit* platoon);
    // The arbiter's shown platoon = the local force's selected one.
    void RestoreSelection();
    // The display's compass dial, null without one.
    static CompassDial* GetCompass();
    // Moves the system pointer to client coordinates of the display window.
    static void MovePointerTo(int clientX, int clientY);

    String mToolTips[kToolTipCount];
    std::map<KeyEvent, int32_t> mCameraKeys;
    std::map<KeyEvent, int32_t> mMapKeys;
    uint32_t mHoverObjectId;
    uint32_t mRightPressPlatoonId;
    uint32_t mLeftPressPlatoonId;
    Vector3 mTargetPoint;
    // The object under the pointer; mHoverObjectId marks it as hovered
    // only outside a right press.
    uint32_t mUnderPointerId;
    uint32_t mLastPickedId;
    bool mToolTipShown;
    int32_t mHoverItem;
    int32_t mPendingCommand;
    float mAnchorX;
    float mAnchorY;
    float mMouseX;
    float mMouseY;
    float mNow;
    float mRightPressTime;
    float mLeftPressTime;
    bool mDragging;
    bool mLeftDown;
    bool mRightDown;
    float mLeftPressX;
    float mLeftPressY;
    bool mTargetValid;
    // The last pick found ground under the pointer, and mTargetPoint is
    // that ground, even where a nearer object took the hover.
    bool mGroundPicked = false;
    bool mHoverIsObject;
    bool mHeadingDrag;
    bool mShiftDown;
    int32_t mIssueCount;
    bool mAppendOrders;
    bool mTurnKeyHeld;
    bool mTiltKeyHeld;
    bool mCompassDrag;
    bool mOrderIssued;
    int32_t mAwaitedMessage;

protected:
    // Real seconds now.
    virtual float Now() const;
    // The world direction of the ray under the pointer in the 3-D view;
    // false when the pointer lies outside the view.
    virtual bool GetPointerRay(Vector3& direction) const;
    // The ground point along the ray from the camera; false when none.
    virtual bool IntersectGround(const Vector3& direction, Vector3& hit);

private:
    // Helpers of the key commands (free to change with them).
    void CycleSelection(bool next);
    void PressActionButton(int actionCode, bool arm);
    void PlayComponentClick(const char* componentName);
    void ToggleFollow();
    void ToggleMagnifier();
    void SwitchView();
    void AskToLeave();
    void ToggleActionDialog();
    void ToggleObjectivesDialog();
    void ToggleMapPanel();
    void RunMapCommand(int command);
    void RunCameraCommand(int command);

    // Helpers of the mouse.
    void ApplyReleaseRule(int button);
    void ReleaseSelection();
    void PressCompass();
    void PressSelection();
    void PickObjectAlong(const Vector3& direction, bool rightPress, float& objectDistanceSquared);
    void SetHoverCursor(GameObject* object);
    void CheckCommandCursor();
    bool PointerNearLeftPress() const;
    // A heading drag that the right button started (the press kept a
    // platoon).
    bool HasHeadingDrag() const;
    // An in-game box (the leave question, the menu, a dialog) is open: the
    // battle behind it takes no clicks and no order or view keys.
    bool BoxIsOpen() const;
    // Whether a key command still runs while a box is open.
    static bool RunsOverBox(int command);

    // Helpers of the orders.
    // An armed action that needs a point on the ground (move, patrol,
    // rally, mines, artillery, air strike, bridge).
    static bool IsPointAction(int code);
    void DropCommand();
    void RefreshActionButtons();
    void UpdateCursor();
    // The query bark of an armed code (draws the random values), empty
    // when the code has none.
    String ChooseQueryBark(int code);
    void IssueMove();
    void IssueBridge(Unit* platoon);
    void IssueMines();
    void IssuePatrol();
    void IssueRally();
    void IssueArtillery();
    void IssueAirStrike();
    void IssueHold();
    float ArrowHeading() const;

    // Buttons (their kButton bits) pressed while a box was open: their
    // releases belong to the box too, even when it has closed meanwhile.
    int mButtonsTakenByBox = 0;
};
