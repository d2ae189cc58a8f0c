/*
 * Runs the page on which the player looks through the local force's platoons, their vehicles and
 * commanders, and gives a platoon another commander. Presses pick a platoon or vehicle slot, and
 * SelectPlatoon and SelectVehicle then fill labels, icons and preview. A new commander is not set
 * here: CycleCommander sends a message through the arbiter, and HandleGameMessage updates the
 * fields when it arrives. RefreshPlatoon must run before a selection, because the platoon is
 * looked up in mForce. The preview keeps its kit path beside the model so the model can be fetched
 * again.
 */
#include "screens/ForceConfig.h"

#include <cmath>
#include <fstream>
#include <string>

#include "common/renderer/KitLibrary.h"
#include "common/renderer/KitReader.h"
#include "core/MathConstants.h"
#include "core/Parser.h"
#include "game/Arbiter.h"
#include "game/Campaign.h"
#include "game/CommanderList.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "game/Scenario.h"
#include "game/ScenarioFileName.h"
#include "game/Sides.h"
#include "screens/ComponentNames.h"
#include "screens/ModelList.h"
#include "screens/ScreenSwitcher.h"
#include "ui/VButton.h"
#include "ui/VContainer.h"
#include "ui/VTextBtnBox.h"
#include "ui/WidgetCalls.h"
#include "units/Unit.h"
#include "world/GameObject.h"
#include "world/ObjectClassRegistry.h"
#include "world/WorldAccess.h"

namespace {

// The "CommanderBar" children whose help texts name the specialties, by
// branch; any other branch shows the last.
const char* const kSpecialtyNames[] = {"SpecialtyRecon", "SpecialtyArmor", "SpecialtyAirCav", "SpecialtyEngineer",
                                       "SpecialtyNone"};
// Must equal the number of names above; the last index serves as the fallback in ShowCommander.
constexpr int kSpecialtyCount = 5;

// A rating cut to a whole number; values no int can hold read 0.
String RatingText(float rating)
{
    // Converting a float that an int can't hold is undefined, so NaN, infinities and sizes from
    // 2.0e9 up, just below the int limit of 2147483647, are caught first. The cast cuts toward
    // zero: 72.9 reads "72".
    if (!std::isfinite(rating) || std::fabs(rating) >= 2.0e9f)
        return String("0");
    return String(std::to_string(static_cast<int>(rating)).c_str());
}

// Null and empty texts count as blank too.
bool IsBlankLine(const char* text)
{
    for (const char* c = text != nullptr ? text : ""; *c != '\0'; ++c)
        if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n')
            return false;
    return true;
}

// A message may name its target by object or by bare id; both are brought down to an id so the
// caller can compare them with a unit's mId.
uint32_t TargetId(const MessageArg* target)
{
    if (target == nullptr)
        return kNoObjectId;
    if (const GameObject* object = target->GetObject())
        return object->mId;
    return target->GetUnsigned();
}

int LocalSide()
{
    return WorldRules() != nullptr ? WorldRules()->GetLocalForceSide() : 0;
}

} // namespace

ForceConfig::ForceConfig()
    : mCommanderIndex(0), mPlatoonIndex(0), mVehicleIndex(0), mForce(nullptr), mPlatoon(nullptr),
      mCommanderBar(nullptr), mSpecialtyType(nullptr), mMovementStat(nullptr), mCombatStat(nullptr),
      mDetectionStat(nullptr), mNameText(nullptr), mCommanderDescription(nullptr), mVehicleText(nullptr),
      mTabUp(nullptr), mTabDown(nullptr), mVehicleDescription(nullptr), mPreviewModel(nullptr), mPreviewAngle(0.0f),
      mPreviewScale(kDefaultScale)
{
}

ForceConfig::~ForceConfig() = default;

const String& ForceConfig::GetClassName() const
{
    return kTypeForceConfig;
}

void ForceConfig::FinishLoad()
{
    VComponent::FinishLoad();
    MissionBriefPage::SetButtonOn(FindBelow("ForceConfigBtn"), true);
    mCommanderBar = FindBelow<VContainer>("CommanderBar");
    // The commander's fields are searched inside the bar only, so without the bar they keep the
    // null from the constructor.
    if (VContainer* bar = mCommanderBar) {
        bar->mForwardToParent = true;
        mSpecialtyType = bar->FindBelow("SpecialtyType");
        mMovementStat = bar->FindBelow("MovementStat");
        mCombatStat = bar->FindBelow("CombatStat");
        mDetectionStat = bar->FindBelow("DetectionStat");
        mNameText = bar->FindBelow("NameText");
        mCommanderDescription = bar->FindBelow("CommanderDescription");
    }
    if (auto* vehicleBar = FindBelow<VContainer>("VehicleBar")) {
        vehicleBar->mForwardToParent = true;
        mVehicleText = vehicleBar->FindBelow("VehicleText");
    }
    mVehicleDescription = FindBelow<VTextBtnBox>("VehicleDescriptionText");
    mTabUp = FindBelow("TabUp");
    mTabDown = FindBelow("TabDown");
    mPage.FindChildren(*this);
    mBar.FindChildren(*this);
}

// The container gets the first try, blank lines are accepted without effect, and only what is left
// goes to the platoon bar, whose result tells whether the line was understood.
bool ForceConfig::ParseKeyword(const String& line, int memberIndex, int reserved)
{
    if (ProcessContainer::ParseKeyword(line, memberIndex, reserved))
        return true;
    if (IsBlankLine(line))
        return true;
    return mBar.ParseVehicleGraphics(line);
}

// The vehicle index is not touched here; SelectPlatoon puts it back to 0 when the page is next
// shown.
void ForceConfig::Reset()
{
    mPlatoonIndex = 0;
    mBar.Reset();
}

void ForceConfig::Show(bool on)
{
    ProcessContainer::Show(on);
    if (!on) {
        mPage.ReleaseSpeech();
        return;
    }
    mPage.ShowOfficer(*this);
    // Has to come before SelectPlatoon, which searches mForce and would otherwise use the force
    // from the last showing.
    RefreshPlatoon();
    SelectPlatoon(mPlatoonIndex);
    // Done after SelectPlatoon, since that may move the bar back to its first tank.
    MissionBriefPage::SetButtonOn(mBar.mCurrentTank, true);
    Scenario scenario;
    if (MissionBriefPage::SelectedScenario(scenario))
        mPage.ShowSpokenText(scenario.mBriefingText[Scenario::kForceConfigPage]);
    // This only places the request; the speech is started from Paint once the page is visible.
    mPage.RequestOnFirstVisit(ScreenSwitcher::kForceConfig);
}

// An index out of range changes nothing. An empty slot is still remembered as the selected one,
// but its tank buttons are hidden and the commander fields emptied.
void ForceConfig::SelectPlatoon(int index)
{
    if (index < 0 || index >= ForceConfigPlatoonBar::kPlatoonSlots)
        return;
    mPlatoonIndex = index;
    // Each newly selected platoon starts at its first vehicle, so a slot chosen in the previous
    // platoon is not carried over.
    if (mVehicleIndex != 0) {
        mBar.SelectFirstTank();
        mVehicleIndex = 0;
    }
    mPlatoon = ForceConfigPlatoonBar::FindPlatoon(mForce, index);
    if (mPlatoon == nullptr) {
        for (VButton* tank : mBar.mTanks)
            if (tank != nullptr)
                tank->Show(false);
        ClearCommander();
        return;
    }
    SelectVehicle(mVehicleIndex);
    mCommanderIndex = mPlatoon->mCommander;
    ShowCommander();
    // Goes through all the slots, so buttons left visible by a larger platoon are hidden when this
    // one has no vehicle there.
    for (int slot = 0; slot < ForceConfigPlatoonBar::kTankSlots; ++slot) {
        GameObject* vehicleTemplate = ForceConfigPlatoonBar::FindVehicleTemplate(mPlatoon, slot);
        mBar.SetVehicleIcon(slot, vehicleTemplate);
        if (mBar.mTanks[slot] != nullptr)
            mBar.mTanks[slot]->Show(vehicleTemplate != nullptr);
    }
}

void ForceConfig::SelectVehicle(int index)
{
    if (index < 0 || index >= ForceConfigPlatoonBar::kTankSlots)
        return;
    // The index is kept even without a platoon.
    mVehicleIndex = index;
    if (mPlatoon == nullptr)
        return;
    const GameObject* vehicleTemplate = ForceConfigPlatoonBar::FindVehicleTemplate(mPlatoon, index);
    if (vehicleTemplate == nullptr) {
        SetLabelText(mVehicleText, String(""));
        if (mVehicleDescription != nullptr)
            mVehicleDescription->Clear();
        // The path is cleared along with the model; otherwise RefreshPreviewModel would fetch the
        // previous vehicle's kit again.
        mPreviewModel = nullptr;
        mPreviewKitPath.clear();
        return;
    }
    ShowVehicleDescription(vehicleTemplate);
    SetLabelText(mVehicleText, vehicleTemplate->mTemplateName);
    if (mBar.mTanks[index] != nullptr)
        mBar.mTanks[index]->Show(true);
    SetPreviewModel(vehicleTemplate);
}

// Reads the description from a text file named after the template: a plain name of Tank leads to
// \VehicleDesc\Tank.txt in the language's files. Only the first token is shown, so the whole
// description has to be a single token. If the name is empty or the file can't be opened, the text
// on screen stays.
void ForceConfig::ShowVehicleDescription(const GameObject* vehicleTemplate)
{
    if (mVehicleDescription == nullptr)
        return;
    const String plain = PlainFileName(vehicleTemplate->mTemplateName);
    if (plain.Length() == 0)
        return;
    std::ifstream file;
    if (!OpenDataFile(LanguageFilePath(String("\\VehicleDesc\\") + plain + ".txt"), file))
        return;
    Parser parser(file);
    // A file without a token keeps the text shown.
    if (!parser.GetToken())
        return;
    mVehicleDescription->Clear();
    mVehicleDescription->SetWrappedText(parser.GetTokenString());
}

// Finds the kit in steps: resource name and side give a list file, its model line gives a file
// name, and that name adjusted for the side gives the kit path. The members are written only after
// all steps have succeeded, so a failure on the way never leaves a new path beside an old scale.
void ForceConfig::SetPreviewModel(const GameObject* vehicleTemplate)
{
    if (vehicleTemplate == nullptr || gGameApp == nullptr || gGameApp->mKitLibrary == nullptr)
        return;
    const int side = LocalSide();
    const std::string listFile = ModelList::ListFileName(vehicleTemplate->mResourceName, side);
    // A name from a mission's template may not leave the installation folder.
    if (listFile.empty() || !KitReader::StaysInside(listFile.c_str()))
        return;
    ModelList::ModelLine line;
    if (!ModelList::ReadModelLineFromFile(listFile.c_str(), line))
        return;
    const std::string kitPath = ModelList::KitPath(ModelList::PatchVariant(line.fileName, side));
    if (kitPath.empty())
        return;
    mPreviewKitPath = kitPath;
    mPreviewModel = gGameApp->mKitLibrary->GetModelKit(kitPath.c_str());
    mPreviewScale = (vehicleTemplate->mFlags & kFlagRotaryWing) != 0 ? kRotaryWingScale : kDefaultScale;
}

void ForceConfig::ShowCommander()
{
    // A platoon without vehicles is treated like an empty slot, which also disables the two
    // arrows.
    if (!ForceConfigPlatoonBar::HasVehicles(mPlatoon)) {
        ClearCommander();
        return;
    }
    EnableIf(mTabUp, true);
    EnableIf(mTabDown, true);
    CommanderList* list = WorldRules() != nullptr && mForce != nullptr ? WorldRules()->GetCommanderList(mForce->mIndex)
                                                                      : nullptr;
    if (list == nullptr)
        return;
    const CommanderProfile& profile = list->GetProfile(mCommanderIndex);
    mBar.ShowCommanderFace(&profile);
    SetLabelText(mCommanderDescription, profile.mText3);
    SetLabelText(mNameText, profile.mText1);
    SetLabelText(mMovementStat, RatingText(profile.mRating1));
    SetLabelText(mCombatStat, RatingText(profile.mRating2));
    SetLabelText(mDetectionStat, RatingText(profile.mRating3));
    // Only branches 0 to 3 have a name of their own: 2 picks "SpecialtyAirCav", while -1, 4 or 9
    // all become index 4, "SpecialtyNone". The index therefore can't leave the table.
    const int branch = profile.mBranch >= 0 && profile.mBranch < kSpecialtyCount - 1 ? profile.mBranch
                                                                                    : kSpecialtyCount - 1;
    // The wording comes from the help text of a child in the layout, so changing it needs no
    // change here.
    const VComponent* specialty =
        mCommanderBar != nullptr ? mCommanderBar->FindBelow(kSpecialtyNames[branch]) : nullptr;
    if (specialty != nullptr)
        SetLabelText(mSpecialtyType, specialty->mHelpText);
}

void ForceConfig::ClearCommander()
{
    mBar.ShowCommanderFace(nullptr);
    for (VComponent* field : {mCommanderDescription, mNameText, mMovementStat, mCombatStat, mDetectionStat,
                              mSpecialtyType})
        SetLabelText(field, String(""));
    EnableIf(mTabUp, false);
    EnableIf(mTabDown, false);
}

// Tells whether cycling must pass over a commander: lost earlier in the campaign, not available
// for this scenario, or already leading a platoon of the force. Index 0 is never passed over, so
// several platoons may share it and NextCommander has something to land on.
bool ForceConfig::IsCommanderSkipped(int index) const
{
    if (index == 0)
        return false;
    if (WorldRules() != nullptr && WorldRules()->mCampaign != nullptr) {
        const Campaign& campaign = *WorldRules()->mCampaign;
        const int scenario = WorldRules()->mScenarioIndex;
        // The comparison is strict: a commander with the value 2 is still offered in scenario 2
        // and skipped from scenario 3 on. The bound guards the array, and higher indices go on to
        // the tests below.
        if (index < Campaign::kCommanderCount && campaign.mCommanderLost[index] < scenario)
            return true;
        const CommanderList* list = mForce != nullptr ? WorldRules()->GetCommanderList(mForce->mIndex) : nullptr;
        if (list != nullptr && !list->IsCommanderAvailable(index, scenario, LocalSide() == kSideUS))
            return true;
    }
    // The selected platoon is included, so its present commander is skipped as well, unless that
    // is index 0.
    for (int slot = 0; slot < ForceConfigPlatoonBar::kPlatoonSlots; ++slot) {
        const Unit* platoon = ForceConfigPlatoonBar::FindPlatoon(mForce, slot);
        if (platoon != nullptr && platoon->mCommander == index)
            return true;
    }
    return false;
}

// Steps through the slots as a ring: up from the last goes to 0, down from 0 goes to the last, and
// a start outside the range enters at one of those ends. The loop is long enough to visit every
// slot once, so it stops at slot 0 at the latest if all others are taken.
int ForceConfig::NextCommander(bool up) const
{
    int index = mCommanderIndex;
    for (int step = 0; step < kCommanderSlots; ++step) {
        if (up)
            index = index >= kCommanderSlots - 1 || index < 0 ? 0 : index + 1;
        else
            index = index <= 0 || index >= kCommanderSlots ? kCommanderSlots - 1 : index - 1;
        if (!IsCommanderSkipped(index))
            return index;
    }
    return 0;
}

// Looks the force and platoon up afresh, so that callers don't act on pointers kept from an
// earlier call. The result is null when the selected slot is empty.
Unit* ForceConfig::RefreshPlatoon()
{
    mForce = WorldLocalForce();
    mPlatoon = ForceConfigPlatoonBar::FindPlatoon(mForce, mPlatoonIndex);
    return mPlatoon;
}

void ForceConfig::CycleCommander(bool up)
{
    // The refresh stands first because the other two tests and NextCommander read the members it
    // sets.
    if (RefreshPlatoon() == nullptr || mForce == nullptr || !ForceConfigPlatoonBar::HasVehicles(mPlatoon))
        return;
    MessageArg commander(static_cast<uint32_t>(NextCommander(up)));
    // The screen shows the new commander when the message comes back.
    if (Arbiter* arbiter = WorldArbiter())
        arbiter->SendToObject(mPlatoon, kMsgSetupCommander, &commander, nullptr);
}

void ForceConfig::HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2)
{
    // Only a change to the platoon on display matters, and only while the page is shown, as Show
    // reads everything again anyway. The commander is taken from the platoon itself, not from the
    // message's arguments.
    if (number == kMsgSetupCommander && IsShownInHierarchy() && RefreshPlatoon() != nullptr &&
        TargetId(target) == mPlatoon->mId) {
        mCommanderIndex = mPlatoon->mCommander;
        ShowCommander();
    }
    ProcessContainer::HandleGameMessage(kind, target, number, a1, a2);
}

void ForceConfig::Paint(Surface* target, int a, int b, int c, int d)
{
    ProcessContainer::Paint(target, a, b, c, d);
    if (!IsAttribute(kAttrVisible))
        return;
    // Drawn after the container's own painting so that the model isn't covered by it.
    DrawPreview();
    mPage.PlayIfRequested(Scenario::kForceConfigPage);
}

bool ForceConfig::HandleMessage(const UIMessage& msg)
{
    // Presses also go on to the container; the activations a page answers
    // end here.
    if (msg.sender != nullptr && msg.type == kUIPressed)
        OnPressed(msg.sender);
    else if (msg.sender != nullptr && msg.type == kUIActivated && OnActivated(msg.sender))
        return true;
    return ProcessContainer::HandleMessage(msg);
}

bool ForceConfig::OnPressed(VComponent* sender)
{
    int slot = 0;
    if (mBar.OnTogglePressed(sender, slot)) {
        // Pressing the toggle of the platoon already selected is consumed without selecting it
        // again, which would throw the chosen vehicle back to the first.
        if (slot != mPlatoonIndex)
            SelectPlatoon(slot);
        return true;
    }
    if (mBar.OnTankPressed(sender, slot)) {
        SelectVehicle(slot);
        return true;
    }
    return MissionBriefPage::OnPageButton(sender, ScreenSwitcher::kForceConfig);
}

bool ForceConfig::OnActivated(VComponent* sender)
{
    if (sender->mName == "TabUp" || sender->mName == "TabDown") {
        CycleCommander(sender->mName == "TabUp");
        return true;
    }
    if (sender->mName == "SwitchPlatoons") {
        mBar.SwitchGroup();
        return true;
    }
    return mPage.OnActivated(sender);
}

bool ForceConfig::OnChar(const UIMessage& msg)
{
    return MissionBriefPage::OnChar(msg, ScreenSwitcher::kForcePlacement);
}

// Takes off one full turn once the angle passes it, so the value stays small however long the
// model turns: 0.01 past a turn becomes 0.01.
float ForceConfig::NextPreviewAngle(float angle)
{
    angle += kPreviewTurn;
    if (angle > kTwoPi)
        angle -= kTwoPi;
    return angle;
}

// Asks the library again by path instead of relying on the stored pointer. With no library or an
// empty path the model becomes null.
ModelKit* ForceConfig::RefreshPreviewModel()
{
    KitLibrary* library = gGameApp != nullptr ? gGameApp->mKitLibrary : nullptr;
    mPreviewModel = library != nullptr && !mPreviewKitPath.empty() ? library->GetModelKit(mPreviewKitPath.c_str())
                                                                  : nullptr;
    return mPreviewModel;
}
