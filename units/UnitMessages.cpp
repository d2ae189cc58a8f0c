// The platoon's per-tick update, message handler, order check and radio
// voices.
#include <cmath>
#include <string>

#include "app/GameApp.h"
#include "core/Clock.h"
#include "core/FastSqrt.h"
#include "core/LogStream.h"
#include "core/RandomGenerator.h"
#include "core/SimpleRandom.h"
#include "game/Arbiter.h"
#include "game/Campaign.h"
#include "game/CommanderList.h"
#include "game/Force.h"
#include "game/GameEvents.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "game/ScriptVM.h"
#include "orders/OrderSupport.h"
#include "orders/PlatoonOrderController.h"
#include "sound/ZemvaraSoundManager.h"
#include "terrain/ContainmentInfo.h"
#include "terrain/Terrain.h"
#include "units/Unit.h"
#include "world/Bridge.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"
#include "world/WorldAccess.h"

namespace {

constexpr int kLostHandler = 6;
// A helicopter counts as up at this height, as down at the other.
constexpr float kHighHeight = 115.0f;
constexpr float kLowHeight = 35.0f;
// The way a platoon goes between two of its lines in the log.
constexpr float kTrackStep = 100.0f;

bool IsInteger(const MessageArg* arg)
{
    return arg != nullptr && (arg->GetType() == kArgInt || arg->GetType() == kArgUnsigned);
}

// Arguments left out travel as default-built ones, not as null, and the copies live until the
// arbiter returns.
void Send(GameObject* object, int number, MessageArg a1 = MessageArg(), MessageArg a2 = MessageArg())
{
    if (Arbiter* arbiter = WorldArbiter())
        arbiter->SendToObject(object, number, &a1, &a2);
}

// Replaces the last '#' before ".wav" by last and the one before it by
// first (when given).
std::string FillVoice(const char* pattern, char first, char last)
{
    std::string name(pattern);
    const size_t lastMark = name.rfind('#');
    if (lastMark == std::string::npos)
        return name;
    name[lastMark] = last;
    if (first != 0) {
        // The last mark is already overwritten, so the search from there finds the one before it:
        // "ca_h#a#.wav" with 'u' and '1' becomes "ca_hua1.wav".
        const size_t firstMark = name.rfind('#', lastMark);
        if (firstMark != std::string::npos)
            name[firstMark] = first;
    }
    return name;
}

// The side-2 pattern or the other, by the local force's side.
const char* BySide(const char* china, const char* other)
{
    const RulesEngine* rules = WorldRules();
    return rules != nullptr && rules->GetLocalForceSide() == 2 ? china : other;
}

// One time in three the general acknowledgement replaces the voice.
std::string WithAlternative(std::string name)
{
    // The offset is added to '1', so 0 names file 1 and 7 names file 8. The first character 0
    // tells FillVoice that the pattern has one mark.
    if (OrderRandomInt(1, 3) == 1)
        return FillVoice(BySide("ca_ga#.wav", "va_ga#.wav"), 0, static_cast<char>('1' + OrderRandomInt(0, 7)));
    return name;
}

} // namespace

bool Unit::IsLocalForce() const
{
    const RulesEngine* rules = WorldRules();
    return rules != nullptr && mForce == rules->mLocalForce;
}

void Unit::PlayVoice(const char* name) const
{
    ZemvaraSoundManager* sounds = WorldSounds();
    if (sounds == nullptr || gGameApp == nullptr)
        return;
    const std::string path = std::string(static_cast<const char*>(gGameApp->GetLanguageFolder()) != nullptr ? static_cast<const char*>(gGameApp->GetLanguageFolder()) : "") + "\\" + name;
    sounds->PlayVoice(path.c_str());
}

void Unit::PlayLostVoice() const
{
    const RulesEngine* rules = WorldRules();
    const char side = rules != nullptr && rules->GetLocalForceSide() == 2 ? 'c' : 'v';
    std::string name = "#a_pd.wav";
    name[0] = side;
    PlayVoice(name.c_str());
}

// OnSetHeight has switched mHighAltitude before this runs, so the voice names the new height.
void Unit::PlayHeightOrderVoice() const
{
    const char direction = mHighAltitude ? 'u' : 'd';
    const char digit = static_cast<char>('0' + RandomUniformInt(1, 2));
    PlayVoice(WithAlternative(FillVoice(BySide("ca_h#a#.wav", "va_h#a#.wav"), direction, digit)).c_str());
}

// Two random steps: the height's own report is built first, and one time in three the general one
// takes its place. Without a random generator that one is file 2.
void Unit::PlayHeightReachedVoice() const
{
    const char direction = mHighAltitude ? 'u' : 'd';
    const char digit = static_cast<char>('0' + OrderRandomInt(1, 3));
    std::string name = FillVoice(BySide("ca_h#d#.wav", "va_h#d#.wav"), direction, digit);
    if (OrderRandomInt(1, 3) == 1) {
        RandomGenerator* random = WorldRandom();
        const char choice = random != nullptr && random->RandomBool() ? '1' : '2';
        name = FillVoice(BySide("ca_gd#.wav", "va_gd#.wav"), 0, choice);
    }
    PlayVoice(name.c_str());
}

void Unit::PlayConcealVoice(int number) const
{
    std::string name;
    if (number == kMsgOrderCamo)
        name = FillVoice(BySide("ca_ca#.wav", "va_ca#.wav"), 0, static_cast<char>('0' + RandomUniformInt(1, 2)));
    else
        name = FillVoice(BySide("ca_fa#.wav", "va_fa#.wav"), 0, static_cast<char>('0' + RandomUniformInt(1, 3)));
    PlayVoice(WithAlternative(name).c_str());
}

void Unit::PlayElectronicWarfareVoice() const
{
    const char mode = IsJamming() ? 'j' : 'r';
    const char digit = static_cast<char>('0' + RandomUniformInt(1, 2));
    PlayVoice(WithAlternative(FillVoice(BySide("ca_ew#d#.wav", "va_ew#d#.wav"), mode, digit)).c_str());
}

// Control passes in a fixed order: the controller acts first, then a loss is noticed, then the log
// and height checks look at what is left. The engine sounds come last, at a reference position
// taken after the others have run.
void Unit::Update(float dt)
{
    if (mOrderController != nullptr && mOrderController->IsBound())
        mOrderController->Update(dt);
    // The count includes wrecks, so a count above 0 with none alive means that the last vehicle
    // was destroyed, while a platoon not yet built stays quiet. HandleLoss sets the flag, so later
    // ticks pass this by.
    if (!mDestroyedHandled && mVehicleCount > 0 && CountLiveVehicles() == 0)
        HandleLoss();
    if (!mDestroyedHandled && CountLiveVehicles() > 0)
        TrackInLog();
    if (!mHeightReached) {
        for (const Actor* vehicle : mVehicles) {
            if (vehicle == nullptr || vehicle->mDamageState == PhysicalObject::kDestroyed)
                continue;
            // One live vehicle at the ordered height is enough. On the way up 115 counts and 114
            // does not; on the way down 35 counts and 36 does not.
            if (mHighAltitude ? vehicle->mSpareFloat >= kHighHeight : vehicle->mSpareFloat <= kLowHeight) {
                mHeightReached = true;
                break;
            }
        }
        if (mHeightReached && IsLocalForce())
            PlayHeightReachedVoice();
    }
    Vector3 reference;
    GetReferencePosition(reference);
    mEngineSounds.Upkeep(dt, reference);
}

// Slot 2 of force 1 gives "force 1's platoon C". Without rules, or when the force does not list
// the platoon, slot is -1 and the id stands in for the letter.
std::string Unit::LogName() const
{
    const RulesEngine* rules = WorldRules();
    const Force* force = rules != nullptr ? rules->GetForce(mForce) : nullptr;
    const int slot = force != nullptr ? force->GetPlatoonSlot(mId) : -1;
    std::string name = "force " + std::to_string(mForce) + "'s platoon ";
    if (slot >= 0 && slot < 26)
        name += static_cast<char>('A' + slot);
    else
        name += std::to_string(mId);
    return name;
}

// Distance is measured from the last logged place, not along the way, so circling close to it logs
// nothing. The first call just stores the place.
void Unit::TrackInLog()
{
    const Vector2 here(mPosition.x, mPosition.y);
    if (!mTracked) {
        mTracked = true;
        mTrackedAt = here;
        return;
    }
    const float dx = here.x - mTrackedAt.x;
    const float dy = here.y - mTrackedAt.y;
    // 60 and 80 units make 3600 + 6400 = 10000, which is no longer below the limit and is logged.
    if (dx * dx + dy * dy < kTrackStep * kTrackStep)
        return;
    mTrackedAt = here;
    gLogStream << "Platoon: " << LogName() << " at (" << static_cast<int>(here.x) << ", " << static_cast<int>(here.y)
               << ") after " << WorldTime() << " s\n";
    gLogStream.Flush();
}

// Winds up a destroyed platoon: log, script, targets, contacts, voice, bridge and commander. The
// commander is read for the records before it is reset at the end.
void Unit::HandleLoss()
{
    // One line for the log: whose platoon (by its letter) and when.
    gLogStream << "Unit: " << LogName() << " is lost after " << WorldTime() << " s\n";
    gLogStream.Flush();
    const int32_t handler = GetScriptVariable(kLostHandler);
    if (handler >= 0 && WorldArbiter() != nullptr) {
        ScriptInvocation invocation;
        invocation.mEntry = handler;
        invocation.mArgumentCount = 3;
        invocation.mArguments[0] = static_cast<int32_t>(mId);
        invocation.mArguments[1] = mForce;
        invocation.mArguments[2] = static_cast<int32_t>(mId);
        WorldArbiter()->QueueScriptInvocation(invocation);
    }
    // Set before the messages go out, so nothing they lead to finds the loss still open.
    mDestroyedHandled = true;
    // Going through the message handler reaches the controller's targets and, for the local force,
    // tells the camera too.
    Send(this, kMsgClearTargets, MessageArg(mId));
    ClearContacts();
    const bool local = IsLocalForce();
    if (local)
        PlayLostVoice();
    TheGameEvents().PlatoonLost(mId);
    if (Terrain* terrain = WorldTerrain())
        terrain->ClearBridgeUser(static_cast<int32_t>(mId));
    // Only the local force's own losses touch its commanders and campaign.
    RulesEngine* rules = WorldRules();
    if (local && rules != nullptr && mCommander >= 0 && mCommander < kCommanderCount) {
        Campaign* campaign = rules->mCampaign;
        // The campaign notes the scenario in which the commander was lost, provided that scenario
        // is the campaign's current one in a single-player game.
        if (rules->mSessionMode == kSessionSinglePlayer && campaign != nullptr &&
            rules->mScenarioIndex == campaign->mCurrent)
            campaign->mCommanderLost[mCommander] = rules->mScenarioIndex;
        if (CommanderList* commanders = rules->GetCommanderList(rules->mLocalForce))
            commanders->GetProfile(mCommander).mLost = true;
    }
    mCommander = 0;
}

// Tells each vehicle its place in the formation. It reads mHeading and mFormation, so callers
// store the new value first.
void Unit::SendReportPositions()
{
    const float c = std::cos(mHeading);
    const float s = std::sin(mHeading);
    for (int slot = 0; slot < kVehicleSlots; ++slot) {
        if (mVehicles[slot] == nullptr)
            continue;
        Vector2 point;
        GetFormationPosition(slot, c, s, mFormation, point);
        MessageArg a1;
        a1.SetVector2(point);
        Send(mVehicles[slot], kMsgReportPosition, a1);
    }
}

void Unit::CreateOrderController()
{
    if (mOrderController != nullptr)
        return;
    const RulesEngine* rules = WorldRules();
    if (rules == nullptr)
        return;
    bool runs = mForce == rules->mLocalForce;
    // A computer force's platoon is run by the single-player machine or the server, so a client
    // makes no second controller for it. Forces outside 0 to 4 get none unless local.
    if (!runs && mForce >= 0 && mForce <= 4) {
        const Force* force = rules->GetForce(mForce);
        const bool runsGame = rules->mSessionMode == kSessionSinglePlayer || rules->mIsServer;
        runs = force != nullptr && force->mComputer && runsGame;
    }
    if (!runs)
        return;
    mOrderController = std::make_unique<PlatoonOrderController>();
    mOrderController->BindToUnit(mId);
}

void Unit::AdoptController(std::unique_ptr<PlatoonOrderController> controller)
{
    // Read before the move, which destroys the old controller along with its flag. The new one
    // must not be null.
    const bool selected = mOrderController != nullptr && mOrderController->mSelected;
    mOrderController = std::move(controller);
    mOrderController->mSelected = selected;
    mOrderController->BindToUnit(mId);
}

void Unit::ApplyConcealment(int number, MessageArg* a1, MessageArg* a2, int& own)
{
    const int type = GetCurrentOrderType();
    // A running order of type 1 to 5 is cancelled before the change, when concealment is ended as
    // well as when it starts. The caller has checked that a1 is an integer.
    if (type >= 1 && type <= 5 && mOrderController != nullptr) {
        MessageArg zero1(0);
        MessageArg zero2(0);
        own = mOrderController->HandleMessage(kMsgOrderCancel, &zero1, &zero2);
    }
    const bool on = a1->GetInt() != 0;
    const bool voice = on && IsLocalForce();
    (number == kMsgOrderCamo ? mCamouflaged : mFortified) = on;
    for (Actor* vehicle : mVehicles)
        if (vehicle != nullptr && vehicle->mActive)
            vehicle->HandleMessage(number, a1, a2);
    if (voice)
        PlayConcealVoice(number);
}

void Unit::TransferVehicle(uint32_t vehicleId, uint32_t platoonId, int& own)
{
    ObjectManager* objects = WorldObjects();
    if (objects == nullptr)
        return;
    Unit* other = objects->FindUnit(platoonId);
    Actor* vehicle = objects->FindActor(vehicleId);
    if (other == nullptr || other->mForce != mForce || vehicle == nullptr || vehicle->mOwnerUnitId != mId)
        return;
    // The vehicle is added first and removed here once the other platoon took it, so a refusal
    // leaves it in its slot. Removal still works after the owner has changed, because it looks for
    // the slot and not the owner.
    if (other->AddVehicle(vehicleId) && RemoveVehicle(vehicleId))
        own = 1;
    other->UpdateEngineSounds(false);
    UpdateEngineSounds(false);
}

// Stores the present names, position and heading in one set-up and loads the other. With toFirst
// they go to set-up 0 and come from 1. The loaded set-up keeps its contents, and the vehicles
// themselves do not change, since mVehicleNames is read later by CreateVehicles.
void Unit::SwitchSetup(bool toFirst)
{
    std::deque<String>& saveNames = toFirst ? mSetupNames0 : mSetupNames1;
    Vector3& savePosition = toFirst ? mSetupPosition0 : mSetupPosition1;
    float& saveHeading = toFirst ? mSetupHeading0 : mSetupHeading1;
    const std::deque<String>& loadNames = toFirst ? mSetupNames1 : mSetupNames0;
    const Vector3& loadPosition = toFirst ? mSetupPosition1 : mSetupPosition0;
    const float loadHeading = toFirst ? mSetupHeading1 : mSetupHeading0;
    saveNames = mVehicleNames;
    savePosition = mPosition;
    saveHeading = mHeading;
    mPosition = loadPosition;
    float heading = loadHeading;
    if (!WrapHeading(heading))
        heading = 0.0f;
    mHeading = heading;
    mVehicleNames = loadNames;
}

// Sends each kind to its handler and adds up the results: own is the platoon's share, 0 for
// handlers that return nothing, and GameObject handles every message afterwards. Arguments may be
// null, so the handlers that read them test for it.
int Unit::HandleMessage(int number, MessageArg* a1, MessageArg* a2)
{
    int own = 0;
    switch (number) {
    case kMsgSetHeading: OnSetHeading(a1); break;
    case kMsgWorldLoaded: CreateOrderController(); break;
    case kMsgUnitsLoaded: own = OnUnitsLoaded(); break;
    case kMsgSetActive: OnSetActive(number, a1, a2); break;
    case kMsgEnemySpotted: own = OnEnemySpotted(number, a1, a2); break;
    case kMsgEnemyLost: own = OnEnemyLost(a1, a2); break;
    case kMsgOrderSetRadar:
    case kMsgOrderSetJamming:
    case kMsgOrderSetEWMode: OnElectronicWarfare(number, a1, a2); break;
    case kMsgOrderCamo:
    case kMsgOrderFortify: own = OnConcealment(number, a1, a2); break;
    case kMsgOrderSetHeight: OnSetHeight(); break;
    case kMsgSetFormation: OnSetFormation(a1); break;
    case kMsgSetROE: OnSetROE(a1); break;
    case kMsgMoveVehicleToPlatoon: own = OnMoveVehicleToPlatoon(a1, a2); break;
    case kMsgAddVehicle: own = OnAddVehicle(a1); break;
    case kMsgRemoveVehicle: own = OnRemoveVehicle(a1); break;
    case kMsgSwapVehicles: own = OnSwapVehicles(a1, a2); break;
    case kMsgSetupAddVehicle: OnSetupAddVehicle(a2); break;
    case kMsgSetupRemoveVehicle: OnSetupRemoveVehicle(a2); break;
    case kMsgSetupLock: OnSetupLock(a1); break;
    case kMsgSetupCommander:
    case kMsgSetCommander: OnSetCommander(a1); break;
    case kMsgOrderFinished:
        // Every machine of a network game hears of the end, with the
        // platoon's place as this machine has it.
        gLogStream << "Platoon: " << LogName() << " ends its order at (" << static_cast<int>(mPosition.x) << ", "
                   << static_cast<int>(mPosition.y) << ") after " << WorldTime() << " s\n";
        gLogStream.Flush();
        own = OnOrderMessage(number, a1, a2);
        break;
    default: own = OnOrderMessage(number, a1, a2); break;
    }
    return own + GameObject::HandleMessage(number, a1, a2);
}

// The orders the platoon's controller carries out; other kinds own nothing.
int Unit::OnOrderMessage(int number, MessageArg* a1, MessageArg* a2)
{
    switch (number) {
    case kMsgOrderAttack:
    case kMsgAddTarget:
    case kMsgRemoveTarget:
    case kMsgClearTargets: return OnTargetOrder(number, a1, a2);
    case kMsgOrderMove:
    case kMsgOrderRally:
    case kMsgOrderPatrol:
    case kMsgOrderDeployBridge:
    case kMsgOrderRetrieveBridge:
    case kMsgOrderPlaceMines:
    case kMsgOrderClearMines:
    case kMsgMoveLocation:
    case kMsgMoveRoam:
    case kMsgMoveFollow:
    case kMsgMovePatrol: return OnMoveOrder(number, a1, a2);
    case kMsgOrderFinished:
    case kMsgOrderCancel:
    case kMsgSetBehavior:
    case kMsgRequestArtillery:
    case kMsgTargetChanged:
    case kMsgResetTarget: return PassToController(number, a1, a2);
    default: return 0;
    }
}

int Unit::PassToController(int number, MessageArg* a1, MessageArg* a2)
{
    if (mOrderController != nullptr && mOrderController->IsBound())
        return mOrderController->HandleMessage(number, a1, a2);
    return 0;
}

void Unit::OnSetHeading(const MessageArg* a1)
{
    // A missing or wrongly typed argument becomes NAN, which leaves WrapHeading to decide alone
    // whether a heading is stored.
    float heading = a1 != nullptr && a1->GetType() == kArgFloat ? a1->GetFloat() : NAN;
    if (WrapHeading(heading)) {
        mHeading = heading;
        SendReportPositions();
    }
}

int Unit::OnUnitsLoaded()
{
    CreateVehicles();
    return 1;
}

// OnElectronicWarfare and ApplyConcealment skip inactive vehicles; this must not, or a vehicle
// once switched off could not be switched on again.
void Unit::OnSetActive(int number, MessageArg* a1, MessageArg* a2)
{
    if (IsInteger(a1))
        for (Actor* vehicle : mVehicles)
            if (vehicle != nullptr)
                vehicle->HandleMessage(number, a1, a2);
}

int Unit::OnEnemySpotted(int number, MessageArg* a1, MessageArg* a2)
{
    if (!IsInteger(a1) || !IsInteger(a2))
        return 0;
    const int own = PassToController(number, a1, a2);
    OnContactSpotted(a1->GetUnsigned(), a2->GetUnsigned());
    return own + 1;
}

// Not passed to the controller: OnContactLost removes the target there itself, once no slot sees
// the enemy.
int Unit::OnEnemyLost(const MessageArg* a1, const MessageArg* a2)
{
    if (!IsInteger(a1) || !IsInteger(a2))
        return 0;
    OnContactLost(a1->GetUnsigned(), a2->GetUnsigned());
    return 1;
}

// Target orders also reach the local player's camera.
int Unit::OnTargetOrder(int number, MessageArg* a1, MessageArg* a2)
{
    const int own = PassToController(number, a1, a2);
    if (IsLocalForce())
        if (Observer* camera = WorldCamera())
            Send(camera, number, a1 != nullptr ? *a1 : MessageArg(), a2 != nullptr ? *a2 : MessageArg());
    return own;
}

// A move order first ends camouflage and fortification.
int Unit::OnMoveOrder(int number, MessageArg* a1, MessageArg* a2)
{
    // Sent ahead of the new order, because ApplyConcealment cancels an order of type 1 to 5 and
    // could otherwise hit the one just given.
    if (mCamouflaged)
        Send(this, kMsgOrderCamo, MessageArg(0));
    if (mFortified)
        Send(this, kMsgOrderFortify, MessageArg(0));
    return PassToController(number, a1, a2);
}

void Unit::OnElectronicWarfare(int number, MessageArg* a1, MessageArg* a2)
{
    // Vehicles act first; the voice reads IsJamming afterwards to name the mode now in force.
    for (Actor* vehicle : mVehicles)
        if (vehicle != nullptr && vehicle->mActive)
            vehicle->HandleMessage(number, a1, a2);
    if (IsLocalForce())
        PlayElectronicWarfareVoice();
}

int Unit::OnConcealment(int number, MessageArg* a1, MessageArg* a2)
{
    int own = 0;
    if (IsInteger(a1))
        ApplyConcealment(number, a1, a2, own);
    return own;
}

// A toggle without arguments, so two orders in a row restore the first height. Clearing
// mHeightReached makes Update watch for arrival again.
void Unit::OnSetHeight()
{
    mHighAltitude = !mHighAltitude;
    mHeightReached = false;
    if (IsLocalForce())
        PlayHeightOrderVoice();
}

void Unit::OnSetFormation(const MessageArg* a1)
{
    // Formation 0 has no offsets and would put every vehicle on the platoon's point, so it is
    // refused like anything above 4, and the old formation stays.
    if (IsInteger(a1) && a1->GetInt() >= 1 && a1->GetInt() <= 4) {
        mFormation = a1->GetInt();
        SendReportPositions();
    }
}

void Unit::OnSetROE(const MessageArg* a1)
{
    if (IsInteger(a1) && a1->GetInt() >= kRoeFreeFire && a1->GetInt() <= kRoeHoldFire) {
        mRulesOfEngagement = a1->GetInt();
        // Going over to return fire forgets the enemies seen so far, and the force is told that
        // each is lost. Hold fire keeps the list.
        if (mRulesOfEngagement == kRoeReturnFire)
            ClearContacts();
    }
}

int Unit::OnMoveVehicleToPlatoon(const MessageArg* a1, const MessageArg* a2)
{
    int own = 0;
    if (IsInteger(a1) && IsInteger(a2))
        TransferVehicle(a1->GetUnsigned(), a2->GetUnsigned(), own);
    return own;
}

int Unit::OnAddVehicle(const MessageArg* a1)
{
    if (!IsInteger(a1) || !AddVehicle(a1->GetUnsigned()))
        return 0;
    UpdateEngineSounds(false);
    return 1;
}

int Unit::OnRemoveVehicle(const MessageArg* a1)
{
    if (!IsInteger(a1) || !RemoveVehicle(a1->GetUnsigned()))
        return 0;
    UpdateEngineSounds(false);
    return 1;
}

int Unit::OnSwapVehicles(const MessageArg* a1, const MessageArg* a2)
{
    if (!IsInteger(a1) || !IsInteger(a2))
        return 0;
    return SwapVehicleSlots(a1->GetInt(), a2->GetInt()) ? 1 : 0;
}

void Unit::OnSetupAddVehicle(const MessageArg* a2)
{
    if (const String* name = a2 != nullptr ? a2->GetString() : nullptr;
        name != nullptr && mVehicleNames.size() < kVehicleSlots)
        mVehicleNames.push_back(*name);
}

void Unit::OnSetupRemoveVehicle(const MessageArg* a2)
{
    const String* name = a2 != nullptr ? a2->GetString() : nullptr;
    if (name == nullptr)
        return;
    // Of equal names just the first goes. The return directly after erase matters, since the
    // iterator is no longer valid.
    for (auto it = mVehicleNames.begin(); it != mVehicleNames.end(); ++it) {
        if (*it == *name) {
            mVehicleNames.erase(it);
            return;
        }
    }
}

void Unit::OnSetupLock(const MessageArg* a1)
{
    if (IsInteger(a1))
        SwitchSetup(a1->GetInt() != 0);
}

void Unit::OnSetCommander(const MessageArg* a1)
{
    // The range keeps the index valid for the campaign and profile records that HandleLoss writes.
    if (IsInteger(a1) && a1->GetInt() >= 0 && a1->GetInt() < kCommanderCount)
        mCommander = a1->GetInt();
}

// The point has to lie in an area of the platoon's containment record but not in one of its inner
// areas; a point outside all areas still passes on a bridge.
bool Unit::IsMoveOrderValid(int message, const Vector2& point) const
{
    if (!AnyVehicleCan(message))
        return false;
    const Terrain* terrain = WorldTerrain();
    if (terrain == nullptr)
        return false;
    // One live helicopter selects the air record. AddVehicle does not mix kinds, so it speaks for
    // the whole platoon.
    bool air = false;
    for (const Actor* vehicle : mVehicles)
        if (vehicle != nullptr && vehicle->mDamageState != PhysicalObject::kDestroyed &&
            (vehicle->mFlags & kFlagRotaryWing) != 0)
            air = true;
    const ContainmentInfo* record = terrain->mPathFinder.GetRecord(air);
    if (record == nullptr)
        return false;
    int32_t area = -1;
    if (record->FindAreaContaining(point, area)) {
        // High helicopters are excused from the inner areas; at low height they are stopped by
        // them like ground vehicles.
        if (air && mHighAltitude)
            return true;
        int32_t inner = -1;
        return !record->FindInnerAreaAt(point, area, inner);
    }
    return terrain->FindBridgeAt(Vector3(point.x, point.y, 0.0f)) != nullptr;
}

bool Unit::IsBridgeOrderValid(bool hasTarget, GameObject* target, bool hasPoint, const Vector2& point) const
{
    // Taking up a bridge is tried first and needs one that is laid and has no user. If that fails,
    // the point is still tested for laying one.
    if (AnyVehicleCan(kMsgOrderRetrieveBridge) && hasTarget && target != nullptr &&
        (target->mFlags & kFlagBridge) != 0) {
        const auto* bridge = static_cast<const Bridge*>(target);
        // A destroyed bridge is no longer there to take up.
        if (bridge->mIsLaid && bridge->mUserId == -1 && bridge->mDamageState != PhysicalObject::kDestroyed)
            return true;
    }
    if (!AnyVehicleCan(kMsgOrderDeployBridge) || !hasPoint)
        return false;
    const Terrain* terrain = WorldTerrain();
    const ContainmentInfo* record = terrain != nullptr ? terrain->mPathFinder.GetRecord(false) : nullptr;
    if (record == nullptr)
        return false;
    int32_t area = -1;
    const bool inside = record->FindAreaContaining(point, area);
    Vector2 edge;
    int32_t edgeArea = -1;
    if (!record->FindNearestLegalPoint(point, edgeArea, edge, 0.0f))
        return false;
    const float ex = edge.x - point.x;
    const float ey = edge.y - point.y;
    // From inside an area the point may be at most 75 units from the edge (75 squared is 5625). A
    // point outside has no such limit here.
    if (inside && ex * ex + ey * ey > 5625.0f)
        return false;
    // d points from the edge away from the area. Point (100, 50) inside with edge (130, 90) gives
    // (30, 40), length squared 2500, and after scaling about (0.6, 0.8); for a point outside the
    // signs are turned.
    Vector2 d = inside ? Vector2(ex, ey) : Vector2(-ex, -ey);
    const float lengthSquared = d.x * d.x + d.y * d.y;
    // A point less than 2 units from the edge gives no usable direction and is refused.
    if (lengthSquared < 4.0f)
        return false;
    if (std::fabs(d.x) > 0.0001f || std::fabs(d.y) > 0.0001f) {
        const float inverse = FastInvSqrt(lengthSquared);
        d = Vector2(d.x * inverse, d.y * inverse);
    }
    // One unit past the edge, so the search does not meet that same edge again. In the example it
    // runs from (130.6, 90.8) to (280.6, 290.8), and no crossing within 250 units means no far
    // side to reach.
    const Vector2 start(edge.x + d.x, edge.y + d.y);
    const Vector2 end(start.x + 250.0f * d.x, start.y + 250.0f * d.y);
    int32_t crossArea = -1;
    Vector2 crossing;
    if (!record->FindFirstCrossing(start, end, crossArea, crossing, 0.0f))
        return false;
    // The ground halfway across must be at or below the water level, so a dry gap is refused.
    const float middleHeight = terrain->GetHeight((start.x + crossing.x) * 0.5f, (start.y + crossing.y) * 0.5f);
    return middleHeight <= terrain->GetWaterLevel();
}

bool Unit::IsOrderValid(int message, bool hasPoint, const Vector2& point, bool hasTarget, GameObject* target)
{
    switch (message) {
    case kMsgOrderMove:
    case kMsgOrderRally:
    case kMsgOrderPatrol:
        return hasPoint && IsMoveOrderValid(message, point);
    case kMsgOrderDeployBridge:
    case kMsgOrderRetrieveBridge:
        return IsBridgeOrderValid(hasTarget, target, hasPoint, point);
    case kMsgOrderPlaceMines:
    case kMsgOrderClearMines: {
        if (!hasPoint)
            return false;
        const ObjectManager* objects = WorldObjects();
        const bool mined = objects != nullptr && objects->FindMinefieldAt(Vector3(point.x, point.y, 0.0f)) != nullptr;
        // Both mine orders share one test: laying fits a point without a minefield, clearing fits
        // one with it. A platoon that can lay mines but not clear them gets false on a mined
        // point.
        return (AnyVehicleCan(kMsgOrderPlaceMines) && !mined) || (AnyVehicleCan(kMsgOrderClearMines) && mined);
    }
    case kMsgRequestArtillery:
    case kMsgRequestCAS: {
        const Force* local = WorldLocalForce();
        if (!(hasPoint || hasTarget) || local == nullptr)
            return false;
        return message == kMsgRequestArtillery ? local->HasPlatoonWithCapability() : local->HasSupportReady();
    }
    case kMsgOrderSetRadar:
    case kMsgOrderSetJamming:
    case kMsgOrderSetEWMode:
    case kMsgOrderCamo:
    case kMsgOrderFortify:
    case kMsgOrderSetHeight:
        // These orders need neither point nor target; whether a vehicle can carry them out is not
        // tested here.
        return true;
    default:
        return false;
    }
}
