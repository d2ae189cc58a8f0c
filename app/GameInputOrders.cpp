// Arming and issuing the twelve platoon actions of the battle input.
#include "app/GameInputHandler.h"

#include <algorithm>
#include <vector>

#include "app/Cursor.h"
#include "app/AppAccess.h"
#include "app/Display.h"
#include "app/GameApp.h"
#include "app/Options.h"
#include "core/LogStream.h"
#include "core/RandomGenerator.h"
#include "core/SimpleRandom.h"
#include "core/Vector2.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "platform/win32/Window.h"
#include "screens/CompassDial.h"
#include "screens/ControlPanel.h"
#include "sound/SoundBuffer.h"
#include "sound/ZemvaraSoundManager.h"
#include "units/Minefield.h"
#include "units/Unit.h"
#include "world/GameObject.h"
#include "world/ObjectClassRegistry.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

namespace {

// What arming an action that waits for a target sets up.
struct ArmedAction
{
    // The key FindArmedAction searches by, so each code may have only one row; a second row for
    // the same code would never be reached.
    int mCode;
    int mCursorKind; // -1: the cursor is left alone
    // The order number stored in mAwaitedMessage while the action is armed. Move, patrol and rally
    // carry -1, the same value SetPendingCommand uses for awaiting nothing.
    int mAwaitedMessage;
    // The # marks where MakeBarkName writes the digit; a stem without one would be used unchanged.
    const char* mQueryStem; // voice file name after the side prefix
    // The upper bound of the random draw. MakeBarkName writes a single character, so this must
    // stay between 1 and 9.
    int mQueryDigits; // the digit is 1..mQueryDigits
};

// Doubles as the list of actions that need a target: IsPointAction answers true exactly for the
// codes with a row here. The bridge, minefield, artillery and air strike rows must stay, because
// SetPendingCommand uses them without a null test.
constexpr ArmedAction kArmedActions[] = {
    {GameInputHandler::kActionMove, -1, -1, "mq#.wav", 2},
    {GameInputHandler::kActionBridge, kCursorBridge, kMsgOrderRetrieveBridge, "bq#.wav", 1},
    {GameInputHandler::kActionMinefield, kCursorMine, kMsgOrderPlaceMines, "moq#.wav", 1},
    {GameInputHandler::kActionPatrol, -1, -1, "pq#.wav", 1},
    {GameInputHandler::kActionRally, -1, -1, "rq#.wav", 1},
    {GameInputHandler::kActionArtillery, kCursorArtillery, kMsgRequestArtillery, "aq#.wav", 3},
    {GameInputHandler::kActionAirStrike, kCursorAirStrike, kMsgRequestCAS, "asq#.wav", 1},
};

// One time in three a query is the commander's generic one.
constexpr const char* kGenericQueryStem = "gq#.wav";
constexpr int kGenericQueryDigits = 2;
constexpr const char* kHoldStem = "ga#.wav";
// Hold has no row in the table above because it is issued at once; IssueHold draws its digit from
// 1 to 8.
constexpr int kHoldDigits = 8;
constexpr int kChinaSide = 2;

const ArmedAction* FindArmedAction(int code)
{
    // A linear search that gives null for actions done at once, such as camouflage or hold, and
    // for kActionNone.
    for (const ArmedAction& action : kArmedActions)
        if (action.mCode == code)
            return &action;
    return nullptr;
}

bool LocalSideIsChina()
{
    // Without rules the answer is false, so voice files then get the "va_" prefix.
    return WorldRules() != nullptr && WorldRules()->GetLocalForceSide() == kChinaSide;
}

// The point an order's first argument names, when it names one.
bool OrderPoint(const MessageArg* arg, Vector2& point)
{
    if (arg == nullptr)
        return false;
    // Orders carry their point in two forms: move, patrol, rally, artillery and air strike pass
    // the full target point, bridge and mine orders a flat one from PointXY. Both are tried, and
    // the height is dropped.
    if (const Vector3* v = arg->GetVector3()) {
        point = Vector2(v->x, v->y);
        return true;
    }
    if (const Vector2* v = arg->GetVector2()) {
        point = *v;
        return true;
    }
    return false;
}

// The player's orders in the log, so that a play can be followed there:
// the order, whom it goes to and, for an order at a point or an object,
// where or which.
void LogOrder(int number, const char* to, uint32_t id, const MessageArg* a1 = nullptr,
              uint32_t objectId = kNoObjectId)
{
    // A move to (120.7, 340.2) by platoon 5 logs "to platoon 5 at (120, 340)", since the casts cut
    // off the fraction. A given object id takes precedence over the point, and an order with
    // neither ends after the receiver's id.
    gLogStream << "GameInput: order " << number << " to " << to << " " << id;
    Vector2 point;
    if (objectId != kNoObjectId)
        gLogStream << " on " << objectId;
    else if (OrderPoint(a1, point))
        gLogStream << " at (" << static_cast<int>(point.x) << ", " << static_cast<int>(point.y) << ")";
    gLogStream << "\n";
    // Flushed for each order, so the line can be read while the battle is still running.
    gLogStream.Flush();
}

// Addresses one given platoon, whatever is selected. Only artillery requests are logged here, so
// the cancel that IssueArtillery sends before each of them adds no line.
void SendToPlatoon(GameObject* platoon, int number, MessageArg* a1, MessageArg* a2)
{
    if (WorldArbiter() == nullptr)
        return;
    WorldArbiter()->SendToObject(platoon, number, a1, a2);
    if (number == kMsgRequestArtillery && platoon != nullptr)
        LogOrder(number, "platoon", platoon->mId, a1);
}

MessageArg FloatArg(float value)
{
    MessageArg arg;
    arg.SetFloat(value);
    return arg;
}

// Drops the height, for the bridge and mine orders that take a flat point.
MessageArg PointXY(const Vector3& point)
{
    MessageArg arg;
    arg.SetVector2(Vector2(point.x, point.y));
    return arg;
}

} // namespace

// Sends to the arbiter's selected platoon and logs every order except a cancel, which mostly just
// precedes the order that replaces the old ones. Without a selection nothing is logged.
void GameInputHandler::SendToSelected(int number, MessageArg* a1, MessageArg* a2)
{
    if (WorldArbiter() == nullptr)
        return;
    WorldArbiter()->SendToSelectedPlatoon(number, a1, a2);
    // Taking up a bridge and clearing mines name their object.
    const bool onObject = number == kMsgOrderRetrieveBridge || number == kMsgOrderClearMines;
    // For these two orders the second argument is an object id, while for others it may be a
    // heading, so it is read as an id only here. kNoObjectId makes LogOrder fall back to the
    // point.
    const uint32_t objectId = onObject && a2 != nullptr ? a2->GetUnsigned() : kNoObjectId;
    if (number != kMsgOrderCancel && WorldArbiter()->mSelectedPlatoon != nullptr)
        LogOrder(number, "platoon", WorldArbiter()->mSelectedPlatoon->mId, a1, objectId);
}

// Joins side prefix, stem and digit: "aq#.wav" with 3 and china false gives "va_aq3.wav". A null
// stem leaves just the prefix. The digit is clamped to 0 to 9 so that it fills exactly one
// character.
String GameInputHandler::MakeBarkName(const char* stem, int digit, bool china)
{
    std::string name = china ? "ca_" : "va_";
    name += stem != nullptr ? stem : "";
    const size_t mark = name.find('#');
    if (mark != std::string::npos)
        name[mark] = static_cast<char>('0' + std::clamp(digit, 0, 9));
    return String(name.c_str());
}

// Looks for the file in the current language's folder. An empty name means there is nothing to say
// and returns before any sound is created.
void GameInputHandler::PlayBark(const String& fileName)
{
    ZemvaraSoundManager* sounds = WorldSounds();
    if (sounds == nullptr || fileName.Length() == 0)
        return;
    const String path = gGameApp->GetLanguageFolder() + "\\" + fileName;
    SoundBuffer* sound = sounds->CreateSound(path, 0, false, false, true);
    // A missing file, or the same bark still playing, is skipped.
    if (sound == nullptr || sound->IsPlaying())
        return;
    const float volume = gGameApp->mOptions != nullptr ? static_cast<float>(gGameApp->mOptions->m2DSoundVolume) : 1.0f;
    sounds->Play(sound, volume, false);
}

// Picks a voice file name without playing it; an empty string means no bark. The first draw
// decides between the generic query and the action's own, the second picks the digit.
String GameInputHandler::ChooseQueryBark(int code)
{
    const ArmedAction* action = FindArmedAction(code);
    RandomGenerator* random = WorldRandom();
    if (action == nullptr || random == nullptr)
        return String("");
    // The draws happen whether or not the bark is played, so a journal
    // replay draws the same numbers.
    const bool china = LocalSideIsChina();
    if (random->UniformInt(1, 3) == 1)
        return MakeBarkName(kGenericQueryStem, RandomUniformInt(1, kGenericQueryDigits), china);
    // An action with a single recording takes digit 1 without a second draw. Changing mQueryDigits
    // from 1 to more therefore adds a draw as well as a file.
    const int digit = action->mQueryDigits > 1 ? RandomUniformInt(1, action->mQueryDigits) : 1;
    return MakeBarkName(action->mQueryStem, digit, china);
}

void GameInputHandler::UpdateCursor()
{
    if (Cursor* cursor = AppCursor())
        cursor->Update();
}

void GameInputHandler::RefreshActionButtons()
{
    if (gGameApp != nullptr && gGameApp->mControlPanel != nullptr)
        gGameApp->mControlPanel->UpdateActionButtons();
}

bool GameInputHandler::IsPointAction(int code)
{
    return FindArmedAction(code) != nullptr;
}

// Runs through SetPendingCommand's default branch, which also clears the append flag and refreshes
// cursor and buttons. That branch returns before the bark, so passing true plays nothing.
void GameInputHandler::DropCommand()
{
    SetPendingCommand(kActionNone, true);
}

// The heading sent with move, rally, bridge and mine orders; 0 when there is no compass.
float GameInputHandler::ArrowHeading() const
{
    const CompassDial* compass = GetCompass();
    return compass != nullptr ? compass->GetArrowHeading() : 0.0f;
}

// ---- arming ----

void GameInputHandler::SetPendingCommand(int code, bool playBark)
{
    // Cleared before the selection is tested, so no earlier awaited order survives, even when
    // nothing can be commanded.
    mAwaitedMessage = -1;
    if (!IsOfLocalForce(GetSelectedPlatoon())) {
        // Nothing to command: the armed code stays as it was.
        mAppendOrders = false;
        UpdateCursor();
        RefreshActionButtons();
        return;
    }
    // Restarts the count that IssuePatrol uses to tell the first point from later ones.
    mIssueCount = 0;
    mPendingCommand = code;
    // GetAsyncKeyState sets the top bit while the key is down, which makes the SHORT negative.
    // Shift is sampled once, at arming, and IssueMove then reads the stored flag.
    mAppendOrders = GetAsyncKeyState(VK_SHIFT) < 0;

    String bark("");
    switch (code) {
    case kActionMove:
        mIssueCount = 1;
        // A right-button move is being given: no question is asked.
        if (!mRightDown && playBark)
            bark = ChooseQueryBark(code);
        break;
    case kActionBridge:
    case kActionMinefield:
    case kActionArtillery:
    case kActionAirStrike: {
        // Never null here, since all four codes of this case have a row in kArmedActions.
        const ArmedAction* action = FindArmedAction(code);
        if (Cursor* cursor = AppCursor())
            cursor->SetKind(action->mCursorKind);
        mAwaitedMessage = action->mAwaitedMessage;
        if (playBark)
            bark = ChooseQueryBark(code);
        break;
    }
    case kActionPatrol:
    case kActionRally:
        if (playBark)
            bark = ChooseQueryBark(code);
        break;
    case kActionHeliHeight:
    case kActionCamo:
    case kActionFortify:
    case kActionEWMode:
        break;
    default:
        // 0, 12 and anything else drop the armed action.
        mPendingCommand = kActionNone;
        mAppendOrders = false;
        UpdateCursor();
        RefreshActionButtons();
        return;
    }
    if (playBark && bark.Length() > 0)
        PlayBark(bark);
}

void GameInputHandler::TrackShift(bool down)
{
    // Acts only on the change from held to released, which ends a chain of moves or rallies built
    // with Shift. An armed patrol is left alone and keeps taking points.
    if (down != mShiftDown && mShiftDown && !down &&
        (mPendingCommand == kActionMove || mPendingCommand == kActionRally)) {
        DropCommand();
        mIssueCount = 0;
    }
    mShiftDown = down;
}

// ---- issuing ----

void GameInputHandler::IssueCommand(int code)
{
    // The cases below dereference platoon, so they rely on this test to turn away a missing
    // selection as well as a foreign platoon.
    Unit* platoon = GetSelectedPlatoon();
    if (!IsOfLocalForce(platoon))
        return;
    // Raised before the dispatch, so IssuePatrol sees 1 at the first point after arming and 2 at
    // the second.
    ++mIssueCount;
    MessageArg none;
    switch (code) {
    case kActionHeliHeight:
        SendToPlatoon(platoon, kMsgOrderSetHeight, nullptr, nullptr);
        break;
    case kActionCamo: {
        // Sends the opposite of the present state: 0 for a camouflaged platoon, 1 otherwise. The
        // flag itself is not changed here.
        MessageArg on(platoon->mCamouflaged ? 0 : 1);
        SendToPlatoon(platoon, kMsgOrderCamo, &on, &none);
        break;
    }
    case kActionFortify: {
        MessageArg on(platoon->mFortified ? 0 : 1);
        SendToPlatoon(platoon, kMsgOrderFortify, &on, &none);
        break;
    }
    // Move, patrol, rally and hold return past the common ending, because each decides for itself
    // whether the action stays armed.
    case kActionMove:
        IssueMove();
        return;
    case kActionBridge:
        IssueBridge(platoon);
        break;
    case kActionMinefield:
        IssueMines();
        break;
    case kActionPatrol:
        IssuePatrol();
        return;
    case kActionRally:
        IssueRally();
        return;
    case kActionEWMode:
        SendToPlatoon(platoon, kMsgOrderSetEWMode, nullptr, nullptr);
        break;
    case kActionArtillery:
        IssueArtillery();
        break;
    case kActionAirStrike:
        IssueAirStrike();
        break;
    case kActionHold:
        IssueHold();
        return;
    default:
        return;
    }
    // The actions done at once and the targeted ones other than move,
    // patrol and rally end here.
    DropCommand();
    RefreshActionButtons();
}

void GameInputHandler::IssueMove()
{
    // Without appending, the cancel must go out before the move; sent after it, it would hit the
    // new order too.
    if (!mAppendOrders)
        SendToSelected(kMsgOrderCancel, nullptr, nullptr);
    MessageArg target(mTargetPoint);
    const bool withHeading = mCompassDrag || HasHeadingDrag();
    if (withHeading) {
        MessageArg heading = FloatArg(ArrowHeading());
        SendToSelected(kMsgOrderMove, &target, &heading);
        // Ends the drag so that the next order does not take this heading again. This path leaves
        // the armed action as it is.
        SetHeadingDrag(false);
        return;
    }
    MessageArg none;
    SendToSelected(kMsgOrderMove, &target, &none);
    // A click move arms the move (a right click's release drops it again
    // unless Shift is held); an armed move stays only while appending.
    if (mPendingCommand != kActionMove)
        SetPendingCommand(kActionMove, true);
    else if (!mAppendOrders)
        DropCommand();
}

// Over a bridge this takes it up, elsewhere it lays one. Both orders go out only if the platoon
// accepts them; IssueCommand drops the armed action either way.
void GameInputHandler::IssueBridge(Unit* platoon)
{
    // The object under the pointer counts as hovered only when mHoverIsObject is set, but
    // IsOrderValid gets both the flag and the object.
    GameObject* target = FindObject(mUnderPointerId);
    GameObject* hovered = mHoverIsObject ? target : nullptr;
    const Vector2 point(mTargetPoint.x, mTargetPoint.y);
    MessageArg xy = PointXY(mTargetPoint);
    if (hovered != nullptr && (hovered->mFlags & kFlagBridge) != 0) {
        if (platoon->IsOrderValid(kMsgOrderRetrieveBridge, mTargetValid, point, mHoverIsObject, target)) {
            MessageArg bridge(hovered->mId);
            SendToSelected(kMsgOrderRetrieveBridge, &xy, &bridge);
        }
        // Leaves even when taking up was refused, so a click on a bridge never tries to lay
        // another there.
        return;
    }
    if (platoon->IsOrderValid(kMsgOrderDeployBridge, mTargetValid, point, mHoverIsObject, target)) {
        MessageArg heading = FloatArg(ArrowHeading());
        SendToSelected(kMsgOrderDeployBridge, &xy, &heading);
    }
}

void GameInputHandler::IssueMines()
{
    const Force* local = WorldLocalForce();
    ObjectManager* objects = WorldObjects();
    // The force's own minefields in id order; the first under the point is
    // cleared, else a new one is laid.
    std::vector<const Minefield*> fields;
    if (local != nullptr && objects != nullptr)
        for (const Minefield* field : objects->mMinefields.Values())
            if (field != nullptr && field->mForce == local->mIndex)
                fields.push_back(field);
    // Sorting makes the choice independent of the container's order: if fields 12 and 7 both cover
    // the point, 7 is cleared.
    std::sort(fields.begin(), fields.end(), [](const Minefield* a, const Minefield* b) { return a->mId < b->mId; });
    MessageArg xy = PointXY(mTargetPoint);
    for (const Minefield* field : fields) {
        if (field->Contains(mTargetPoint)) {
            MessageArg id(field->mId);
            SendToSelected(kMsgOrderClearMines, &xy, &id);
            return;
        }
    }
    // Also reached with no local force or object manager, since the list is then empty.
    MessageArg heading = FloatArg(ArrowHeading());
    SendToSelected(kMsgOrderPlaceMines, &xy, &heading);
}

void GameInputHandler::IssuePatrol()
{
    // Only the first point since arming replaces the platoon's orders.
    if (mIssueCount <= 1)
        SendToSelected(kMsgOrderCancel, nullptr, nullptr);
    MessageArg target(mTargetPoint);
    MessageArg none;
    // Patrol stays armed after each point, so further clicks extend the route: the first sends
    // cancel and patrol, the second only patrol.
    SendToSelected(kMsgOrderPatrol, &target, &none);
    if (HasHeadingDrag())
        SetHeadingDrag(false);
}

// Sends no cancel first, unlike a move that is not appended.
void GameInputHandler::IssueRally()
{
    MessageArg target(mTargetPoint);
    if (HasHeadingDrag()) {
        MessageArg heading = FloatArg(ArrowHeading());
        SendToSelected(kMsgOrderRally, &target, &heading);
        SetHeadingDrag(false);
        return;
    }
    MessageArg none;
    SendToSelected(kMsgOrderRally, &target, &none);
    DropCommand();
}

void GameInputHandler::IssueArtillery()
{
    const Force* local = WorldLocalForce();
    if (local == nullptr)
        return;
    // Artillery goes to every platoon of the local force with a vehicle that can fire it, not just
    // the selected one. The list holds ids, so one that no longer resolves to a unit is skipped.
    for (int32_t i = 0; i < local->mPlatoons.mCount; ++i) {
        Unit* platoon = FindUnit(local->mPlatoons.mData[i]);
        if (platoon == nullptr || !platoon->AnyVehicleCan(kMsgRequestArtillery))
            continue;
        MessageArg target(mTargetPoint);
        MessageArg none;
        // The cancel precedes the request for each platoon, so that it does not undo the fire
        // order.
        SendToPlatoon(platoon, kMsgOrderCancel, nullptr, nullptr);
        SendToPlatoon(platoon, kMsgRequestArtillery, &target, &none);
    }
}

void GameInputHandler::IssueAirStrike()
{
    const Force* local = WorldLocalForce();
    if (local == nullptr || WorldArbiter() == nullptr)
        return;
    MessageArg target(mTargetPoint);
    MessageArg none;
    // An air strike is asked of the force as a whole; no platoon receives it and no platoon's
    // orders are cancelled.
    WorldArbiter()->SendToForce(local->mIndex, kMsgRequestCAS, &target, &none);
    LogOrder(kMsgRequestCAS, "force", static_cast<uint32_t>(local->mIndex), &target);
}

void GameInputHandler::IssueHold()
{
    // The random generator is needed only for the voice; the cancel below goes out without it.
    if (RandomGenerator* random = WorldRandom())
        PlayBark(MakeBarkName(kHoldStem, random->UniformInt(1, kHoldDigits), LocalSideIsChina()));
    SendToSelected(kMsgOrderCancel, nullptr, nullptr);
    DropCommand();
}

void GameInputHandler::IssueClickAttack(GameObject* target)
{
    const Unit* selected = GetSelectedPlatoon();
    if (target == nullptr || !IsOfLocalForce(selected) || WorldRules() == nullptr || WorldArbiter() == nullptr)
        return;
    // Compares teams rather than forces, so a click on an ally's unit is turned away as well as
    // one on the player's own.
    if (WorldRules()->GetForceTeam(target->mForce) == WorldRules()->GetLocalForceTeam())
        return;
    MessageArg own(selected->mId);
    MessageArg enemy(target->mId);
    WorldArbiter()->SendToObjectId(selected->mId, kMsgOrderAttack, &own, &enemy);
    // The first argument of an attack is the attacker's id, not a point, so the log gets null for
    // it and names the target instead.
    LogOrder(kMsgOrderAttack, "platoon", selected->mId, nullptr, target->mId);
}

void GameInputHandler::SendCompassHeading()
{
    const Force* local = WorldLocalForce();
    if (local == nullptr || WorldArbiter() == nullptr)
        return;
    MessageArg heading = FloatArg(ArrowHeading());
    MessageArg none;
    // The receiver is the platoon id kept by the local force, not the arbiter's selection that
    // SendToSelected uses. The heading goes alone, with no move and no log line.
    WorldArbiter()->SendToObjectId(local->mSelectedPlatoon, kMsgSetHeading, &heading, &none);
}
