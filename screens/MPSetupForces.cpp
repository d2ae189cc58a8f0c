/*
 * Turns clicks on the force creation tab into set-up messages and redraws the tab from the force's
 * state. Showing the tab fetches the local force, builds the catalogue from the world's templates
 * and then fills the lists and labels. Purchases, removals, selection and commander changes are
 * only requested, through PlanningTabs or the arbiter; HandleGameMessage reads the force again
 * when such a message arrives. Stepping through categories is local to the screen and sends
 * nothing. The force and platoon pointers are borrowed: they are set while the tab is shown and
 * cleared when it is hidden.
 */
#include "screens/MPSetupForces.h"

#include <string>

#include "app/AppAccess.h"
#include "app/GameApp.h"
#include "common/renderer/Renderer.h"
#include "game/Arbiter.h"
#include "game/CommanderList.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "game/Sides.h"
#include "screens/ComponentNames.h"
#include "screens/MissionBriefPage.h"
#include "screens/PlanningTabs.h"
#include "screens/ScreenSwitcher.h"
#include "screens/StrategicView.h"
#include "ui/UIMessage.h"
#include "ui/VButton.h"
#include "ui/VContainer.h"
#include "ui/VStaticText.h"
#include "ui/VTextBtnBox.h"
#include "ui/WidgetCalls.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "world/ObjectClassRegistry.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

namespace {

// The children of "CommanderStatsBar" whose help texts name the
// specialties, by branch; any other branch shows the last.
const char* const kSpecialtyNames[] = {"SpecialtyRecon", "SpecialtyArmor", "SpecialtyAirCav", "SpecialtyEngineer",
                                       "SpecialtyNone"};
// Has to equal the length of kSpecialtyNames, because ShowCommander uses kSpecialtyCount - 1, here
// 4, as the index of the fallback entry.
constexpr int kSpecialtyCount = 5;

// Takes 64 bits so that ShowPoints can pass a difference that was widened before the subtraction.
String Number(int64_t value)
{
    return String(std::to_string(value).c_str());
}

// A rating cut to a whole number; values no int can hold read 0.
String Rating(float rating)
{
    // Written as a negated range test so that NaN, which fails both comparisons, also gives 0. The
    // bounds lie inside the range of a 32-bit int, which keeps the cast below defined; it cuts
    // towards zero, so 72.9 reads 72.
    if (!(rating > -2.0e9f && rating < 2.0e9f))
        return String("0");
    return Number(static_cast<int>(rating));
}

// A target can carry the object itself or just its id. The object is tried first, then an unsigned
// argument is taken as the id; any other type gives kNoObjectId.
uint32_t TargetId(const MessageArg* target)
{
    if (target == nullptr)
        return kNoObjectId;
    if (const GameObject* object = target->GetObject())
        return object->mId;
    return target->GetType() == kArgUnsigned ? target->GetUnsigned() : kNoObjectId;
}

// The order of the tests matters: the argument's type is checked before GetInt reads it, and the
// rules are checked before mLocalForce is read.
bool IsToLocalForce(int kind, const MessageArg* target)
{
    return kind == kRouteForce && target != nullptr && target->GetType() == kArgInt && WorldRules() != nullptr &&
           target->GetInt() == WorldRules()->mLocalForce;
}

} // namespace

// The position is the category number. FillCatalogue files a vehicle under the number its
// GetCategory returns, so reordering this table would put vehicles under the wrong heading.
const char* const MPSetupForces::kCategoryKeys[UnitCatalogue::kCategories] = {
    "Battle Tanks", "Mechanized", "Light Wheeled", "Artillery", "Helicopters", "Engineers", "Logistics", "Air Defense"};

// Indexed by platoon slot, from Alpha for slot 0 to Pappa for slot 15.
const char* const MPSetupForces::kPlatoonNames[kPlatoonSlots] = {
    "Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel",
    "India", "Juliet", "Kilo", "Lima", "Mike", "November", "Oscar", "Pappa"};

// mCurrentPlatoon starts at -1, meaning no platoon, so the first RefreshSelection that finds one
// sees a change and presses its toggle.
MPSetupForces::MPSetupForces()
    : mCurrentCategory(0), mCurrentPlatoon(-1), mSelectedPlatoon(nullptr), mPlayerForce(nullptr),
      mReadyBtn(nullptr), mQuitBtn(nullptr), mTimeLeft(nullptr), mChat(nullptr), mStatsBar(nullptr),
      mSpecialtyStat(nullptr), mCombatStat(nullptr), mMoveStat(nullptr), mDetectStat(nullptr), mStructure(nullptr),
      mAddUnit(nullptr), mRemoveUnit(nullptr), mCostTexts{}, mPlatoonText(nullptr), mUnitText(nullptr),
      mPointsText(nullptr), mPlatoonBox(nullptr), mUnitBox(nullptr), mDefaultUnits(nullptr), mDefaultText(nullptr),
      mCasBox(nullptr), mCasDown(nullptr), mCasAmount(nullptr), mCasCost(nullptr), mPlanningInvalid(nullptr)
{
    // The table is only needed for the eight names: it is not kept.
    StringTable table;
    // Without an app the table stays empty, and each category is then shown under its key.
    if (gGameApp != nullptr)
        table.Load(gGameApp->GetLanguageFilePath("\\UnitCategories.txt"));
    SetCategoryNames(table);
}

MPSetupForces::~MPSetupForces() = default;

const String& MPSetupForces::GetClassName() const
{
    return kTypeMPSetupForces;
}

void MPSetupForces::SetCategoryNames(const StringTable& table)
{
    for (int i = 0; i < UnitCatalogue::kCategories; ++i)
        mCategoryNames[i] = table.Lookup(String(kCategoryKeys[i]));
}

// The base class sees each line first; only a line it declines is offered to the platoon bar,
// whose answer becomes the result.
bool MPSetupForces::ParseKeyword(const String& line, int memberIndex, int reserved)
{
    if (ProcessContainer::ParseKeyword(line, memberIndex, reserved))
        return true;
    return mBar.ParseVehicleGraphics(line);
}

void MPSetupForces::FindChildren()
{
    mReadyBtn = FindBelow<VButton>("ReadyBtn");
    mQuitBtn = FindBelow<VButton>("QuitBtn");
    mTimeLeft = FindBelow("TimeLeftTimeText");
    mChat = FindBelow("Chat");
    mStatsBar = FindBelow("CommanderStatsBar");
    mSpecialtyStat = FindBelow("SpecialtyStatText");
    mCombatStat = FindBelow("CombatStatText");
    mMoveStat = FindBelow("MoveStatText");
    mDetectStat = FindBelow("DetectStatText");
    mStructure = FindBelow("ForceStructureControl");
    mAddUnit = FindBelow("AddUnit");
    mRemoveUnit = FindBelow("RemoveUnit");
    // The labels are numbered from 1: row 0 uses NumUnitText1 and row 9 NumUnitText10.
    for (int i = 0; i < kCatalogueRows; ++i)
        mCostTexts[i] = FindBelow(("NumUnitText" + std::to_string(i + 1)).c_str());
    mPlatoonText = FindBelow("PlatoonText");
    mUnitText = FindBelow("UnitText");
    mPointsText = FindBelow("PointsRemText");
    mPlatoonBox = FindBelow<VTextBtnBox>("PlatoonTextContainer");
    mUnitBox = FindBelow<VTextBtnBox>("UnitTextContainer");
    mDefaultUnits = FindBelow<VButton>("DefaultunitsBtn");
    mDefaultText = FindBelow("Defaulttext");
    mCasBox = FindBelow("CasBox");
    mCasDown = FindBelow("CasDown");
    mCasAmount = FindBelow("CASamount");
    mCasCost = FindBelow("CAScost");
    mPlanningInvalid = FindBelow("PlanningInvalidControl");
}

void MPSetupForces::FinishLoad()
{
    VComponent::FinishLoad();
    // Has to come before the steps below, which use the pointers it fills in.
    FindChildren();
    MissionBriefPage::SetButtonOn(FindBelow("ForceCreationBtn"), true);
    // The buttons inside these containers are handled by this screen's OnPressed, so their
    // messages have to be forwarded upwards. A dynamic_cast of null gives null, so a missing
    // container is skipped.
    for (VComponent* container : {mStatsBar, mStructure, mCasBox})
        if (auto* c = dynamic_cast<VContainer*>(container))
            c->mForwardToParent = true;
    mBar.FindChildren(*this);
    // The word is read here, before ShowPlatoonName overwrites the label with a full title such as
    // "Alpha Platoon". The label may be a static text or a button; if it is missing or empty,
    // "Platoon" is used.
    String word;
    if (const auto* label = dynamic_cast<const VStaticText*>(mPlatoonText))
        word = label->mText;
    else if (const auto* button = dynamic_cast<const VButton*>(mPlatoonText))
        word = button->mText;
    mPlatoonWord = mPlatoonText != nullptr && word.Length() > 0 ? word : String("Platoon");
}

void MPSetupForces::Show(bool on)
{
    // Read before the base call changes it, so that only a real change runs the steps below.
    // SwapQuitTexts runs once on showing and once on hiding; a repeated Show(true) must not swap
    // the texts again.
    const bool wasShown = IsShownInHierarchy();
    ProcessContainer::Show(on);
    ShowIf(mChat, on);
    if (on && !wasShown) {
        // Set first, because the catalogue, the selection and the points are all read from this
        // force. FillCatalogue likewise has to precede ShowCategory, which displays its entries.
        mPlayerForce = WorldLocalForce();
        PlanningTabs::SwapQuitTexts(mQuitBtn);
        FillCatalogue();
        ShowCategory();
        RefreshSelection();
        PlanningTabs::ShowReady(mReadyBtn);
        ShowPoints();
        SetLabelText(mTimeLeft, String(""));
    } else if (!on && wasShown) {
        // With the platoon index back at -1, the next showing presses the toggle again.
        // mCurrentCategory is not reset, so the tab reopens on the category last viewed.
        mPlayerForce = nullptr;
        mCurrentPlatoon = -1;
        mSelectedPlatoon = nullptr;
        if (StrategicView* map = AppStrategicView())
            map->ClearSymbolLists();
        PlanningTabs::SwapQuitTexts(mQuitBtn);
    }
}

bool MPSetupForces::HandleMessage(const UIMessage& msg)
{
    if (PlanningTabs::OnActivated(msg, mQuitBtn))
        return true;
    if (msg.type == kUIPressed && msg.sender != nullptr && OnPressed(msg.sender))
        return true;
    // A double click in the catalogue adds the chosen vehicle and one in the platoon's list
    // removes it, just as the AddUnit and RemoveUnit buttons do.
    if (msg.type == kUIDoubleClicked && msg.sender != nullptr) {
        if (msg.sender == mUnitBox) {
            AddSelectedVehicle();
            return true;
        }
        if (msg.sender == mPlatoonBox) {
            RemoveSelectedVehicle();
            return true;
        }
    }
    return ProcessContainer::HandleMessage(msg);
}

// Returns true for every press it recognises, even one that changes nothing, such as the tab
// already open. False lets HandleMessage pass the press to the base class. The platoon toggles are
// tried last, and the bar writes the pressed slot into slot.
bool MPSetupForces::OnPressed(VComponent* sender)
{
    const String& name = sender->mName;
    int slot = 0;
    if (sender == mReadyBtn) {
        PlanningTabs::SendReady();
    } else if (name == "GameInfoBtn") {
        MissionBriefPage::GoToPage(sender, ScreenSwitcher::kMPGameInfo);
    } else if (name == "ForcePlacementBtn") {
        MissionBriefPage::GoToPage(sender, ScreenSwitcher::kMPForcePlacement);
    } else if (name == "ForceCreationBtn") {
        // Already here.
    } else if (name == "LeftPlatoon" || name == "RightPlatoon") {
        // Stepping left adds 15 instead of subtracting 1, so the remainder never goes negative:
        // from slot 0 it gives 15 % 16 = 15. With no platoon selected the step counts from slot 0,
        // so right gives slot 1.
        const int from = mCurrentPlatoon < 0 ? 0 : mCurrentPlatoon;
        SelectSlot((from + (name == "LeftPlatoon" ? kPlatoonSlots - 1 : 1)) % kPlatoonSlots);
    } else if (name == "LeftUnit" || name == "RightUnit") {
        StepCategory(name == "RightUnit");
    } else if (name == "AddUnit") {
        AddSelectedVehicle();
    } else if (name == "RemoveUnit") {
        RemoveSelectedVehicle();
    } else if (name == "CasUp" || name == "CasDown") {
        PlanningTabs::SendToLocalForce(name == "CasUp" ? kMsgSetupBuySupport : kMsgSetupSellSupport, nullptr, nullptr);
    } else if (name == "ResetUnits") {
        PlanningTabs::SendToLocalForce(kMsgSetupReset, nullptr, nullptr);
    } else if (sender == mDefaultUnits) {
        // Asks for the opposite of the present state: 0 unlocks a locked set-up and 1 locks an
        // open one. Without a force the argument is 1.
        MessageArg locked(mPlayerForce != nullptr && mPlayerForce->IsSetupLocked() ? 0 : 1);
        PlanningTabs::SendToLocalForce(kMsgSetupLock, &locked, nullptr);
    } else if (name == "SwitchPlatoons") {
        mBar.SwitchGroup();
    } else if (name == "TabUp" || name == "TabDown") {
        StepCommander(name == "TabUp");
    } else if (mBar.OnTogglePressed(sender, slot)) {
        SelectSlot(slot);
    } else {
        return false;
    }
    return true;
}

bool MPSetupForces::OnChar(const UIMessage& msg)
{
    return PlanningTabs::OnChar(msg, ScreenSwitcher::kMPForcePlacement);
}

bool MPSetupForces::OnKeyDown(const UIMessage& msg)
{
    // The base class runs for its effects only; its answer is dropped and the key counts as
    // consumed.
    ProcessContainer::OnKeyDown(msg);
    return true;
}

void MPSetupForces::SelectSlot(int slot)
{
    // Selection is the force's: the toggles follow when 103 comes back.
    const Force* force = mPlayerForce;
    // The limit is the force's own platoon count, not kPlatoonSlots: in a force of 12 platoons,
    // slot 15 sends nothing.
    if (force == nullptr || slot < 0 || slot >= force->GetPlatoonCount())
        return;
    MessageArg id(force->mPlatoons.mData[slot]);
    PlanningTabs::SendToLocalForce(kMsgSetupSelectPlatoon, &id, nullptr);
}

void MPSetupForces::HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2)
{
    // The range test relies on the numeric order of the message constants. A hidden tab skips the
    // redraw, since Show(true) reads everything afresh, but the base class below still gets every
    // message.
    if (IsShownInHierarchy() && number >= kMsgSetupAddVehicle && number <= kMsgPlayerReady) {
        // This message is addressed to a platoon, not to a force, so it is matched by object id.
        // Only the commander's part of the screen is redrawn, and only for the selected platoon.
        if (number == kMsgSetupCommander) {
            if (mSelectedPlatoon != nullptr && TargetId(target) == mSelectedPlatoon->mId)
                ShowCommander(mSelectedPlatoon->mCommander);
        } else if (number == kMsgPlayerReady) {
            if (PlanningTabs::IsAboutLocalPlayer(a1))
                PlanningTabs::ShowReady(mReadyBtn);
        } else if (number == kMsgSetupSelectPlatoon) {
            // The target is not checked here: the refresh reads the local force, so a selection
            // made in another force just shows the same platoon again.
            RefreshSelection();
        } else if (IsToLocalForce(kind, target)) {
            // ShowPoints enables or disables the whole structure container; RefreshSelection
            // follows and sets AddUnit and RemoveUnit to suit the platoon's vehicle count.
            ShowPoints();
            RefreshSelection();
        }
    }
    ProcessContainer::HandleGameMessage(kind, target, number, a1, a2);
}

void MPSetupForces::Process(float dt)
{
    ProcessContainer::Process(dt);
    if (IsShownInHierarchy())
        PlanningTabs::UpdateCountdown(mTimeLeft);
}

bool MPSetupForces::IsLocked() const
{
    return mPlayerForce == nullptr || mPlayerForce->IsSetupLocked();
}

void MPSetupForces::ShowPlanning(bool available)
{
    ShowIf(mPlanningInvalid, !available);
    // The cast gives every element of the braced list the same type, without which the loop would
    // not compile.
    for (VComponent* widget : {mStructure, mCasBox, static_cast<VComponent*>(mDefaultUnits), mDefaultText})
        ShowIf(widget, available);
}

void MPSetupForces::FillCatalogue()
{
    // Emptied before the availability test, so that an earlier catalogue does not survive when
    // placement is inactive; ShowCategory then blanks its rows.
    mCatalogue.Clear();
    if (mPlayerForce == nullptr || !mPlayerForce->IsPlacementActive()) {
        if (mPlanningInvalid != nullptr) {
            // A missing force counts as not US and gets the other picture.
            const bool us = mPlayerForce != nullptr && mPlayerForce->mSide == kSideUS;
            mPlanningInvalid->SetSurface(
                gRenderer.LoadBitmapSurface(us ? "US-PlanningUnavailable.bmp" : "China-PlanningUnavailable.bmp", 0));
        }
        ShowPlanning(false);
        return;
    }
    ShowPlanning(true);
    for (int i = 0; i < UnitCatalogue::kCategories; ++i)
        mCatalogue.SetCategoryName(mCategoryNames[i], i);
    const ObjectManager* world = WorldObjects();
    for (int i = 0; world != nullptr && i < world->GetTemplateCount(); ++i) {
        const GameObject* object = world->GetTemplate(i);
        // The flag is what permits the static_cast below: a template without it may not be an
        // Actor and must not be read as one.
        if (object == nullptr || (object->mFlags & kFlagActor) == 0)
            continue;
        const auto* vehicle = static_cast<const Actor*>(object);
        // A cost of 0 or less keeps a template out of the catalogue, so it cannot be picked here.
        if (vehicle->mSide == mPlayerForce->mSide && vehicle->mPointCost > 0)
            mCatalogue.Add(vehicle->mTemplateName, vehicle->GetCategory(), vehicle->mPointCost);
    }
}

void MPSetupForces::StepCategory(bool next)
{
    const int start = mCurrentCategory;
    int category = start;
    // The step comes before the test, so the walk always leaves the starting category and ends at
    // the first one with entries or back at the start. Backwards adds 7 in a circle of 8: from 0
    // it goes to 7, from 3 to 10 % 8 = 2.
    do {
        category = (category + (next ? 1 : UnitCatalogue::kCategories - 1)) % UnitCatalogue::kCategories;
    } while (category != start && mCatalogue.GetCount(category) == 0);
    mCurrentCategory = category;
    ShowCategory();
}

void MPSetupForces::ShowCategory()
{
    SetLabelText(mUnitText, mCatalogue.GetCategoryName(mCurrentCategory));
    const int count = mCatalogue.GetCount(mCurrentCategory);
    // All ten rows are written, so a short category shown after a long one leaves no old names or
    // costs behind. A category with more than ten entries shows its first ten.
    for (int row = 0; row < kCatalogueRows; ++row) {
        const bool filled = row < count;
        if (mUnitBox != nullptr)
            mUnitBox->SetRowText(filled ? mCatalogue.GetName(mCurrentCategory, row) : String(""), row);
        SetLabelText(mCostTexts[row], filled ? Number(mCatalogue.GetCost(mCurrentCategory, row)) : String(""));
    }
    if (mUnitBox != nullptr)
        mUnitBox->SelectRow(0);
}

void MPSetupForces::AddSelectedVehicle()
{
    const int row = mUnitBox != nullptr ? mUnitBox->GetSelectedIndex() : -1;
    // The row is also the index within the current category. Blank rows can be selected too: with
    // 4 entries, row 6 fails the last test and nothing is sent.
    if (mSelectedPlatoon == nullptr || row < 0 || row >= mCatalogue.GetCount(mCurrentCategory))
        return;
    MessageArg platoon(mSelectedPlatoon->mId);
    MessageArg name;
    // The vehicle travels as its template name, because a row number means something only on this
    // screen.
    name.SetString(mCatalogue.GetName(mCurrentCategory, row));
    PlanningTabs::SendToLocalForce(kMsgSetupAddVehicle, &platoon, &name);
}

void MPSetupForces::RemoveSelectedVehicle()
{
    const int row = mPlatoonBox != nullptr ? mPlatoonBox->GetSelectedIndex() : -1;
    // Rows follow the order of mVehicleNames, so the row is the index. The test for a negative row
    // comes before the cast to an unsigned size.
    if (mSelectedPlatoon == nullptr || row < 0 || static_cast<size_t>(row) >= mSelectedPlatoon->mVehicleNames.size())
        return;
    MessageArg platoon(mSelectedPlatoon->mId);
    MessageArg name;
    name.SetString(mSelectedPlatoon->mVehicleNames[static_cast<size_t>(row)]);
    PlanningTabs::SendToLocalForce(kMsgSetupRemoveVehicle, &platoon, &name);
}

int MPSetupForces::NextFreeCommander(int current, bool next, const bool taken[kCommanders])
{
    // A commander read from elsewhere may lie outside 0..20: the walk
    // starts from its place in the circle, so it never leaves the table.
    int commander = (current % kCommanders + kCommanders) % kCommanders;
    // 21 steps make a full circle, which must pass 0, so the walk returns from inside the loop.
    // With 1 and 2 taken, next from 0 gives 3; previous from 0 gives 20 if that one is free.
    for (int step = 0; step < kCommanders; ++step) {
        commander = next ? (commander + 1) % kCommanders : (commander <= 0 ? kCommanders - 1 : commander - 1);
        if (commander == 0 || !taken[commander])
            return commander;
    }
    return 0;
}

void MPSetupForces::StepCommander(bool next)
{
    if (mSelectedPlatoon == nullptr || mPlayerForce == nullptr || WorldArbiter() == nullptr)
        return;
    // Collected anew from the force's other platoons on each press. The selected platoon is left
    // out, so its own commander does not count as taken, and numbers outside 0..20 are skipped
    // because they would index past the array.
    bool taken[kCommanders] = {};
    for (int slot = 0; slot < kPlatoonSlots; ++slot) {
        const Unit* other = mPlayerForce->GetPlatoon(slot);
        if (other != nullptr && other != mSelectedPlatoon && other->mCommander >= 0 && other->mCommander < kCommanders)
            taken[other->mCommander] = true;
    }
    MessageArg commander(static_cast<uint32_t>(NextFreeCommander(mSelectedPlatoon->mCommander, next, taken)));
    // Local-only platoons take it at once, shared ones through the router.
    WorldArbiter()->SendToObject(mSelectedPlatoon, kMsgSetupCommander, &commander, nullptr);
}

void MPSetupForces::RefreshSelection()
{
    mSelectedPlatoon = mPlayerForce != nullptr ? mPlayerForce->GetSelectedPlatoon() : nullptr;
    const int index = mSelectedPlatoon != nullptr ? mPlayerForce->GetPlatoonSlot(mSelectedPlatoon->mId) : -1;
    // The bar is touched only when the selected slot changes. Otherwise each redraw, for example
    // after adding a vehicle, would undo a group the player had switched to with SwitchPlatoons.
    if (index != mCurrentPlatoon) {
        mCurrentPlatoon = index;
        if (index >= 0 && index < kPlatoonSlots) {
            mBar.PressToggle(index);
            // The bar shows the slots in two groups: 0 to 7 pass true, 8 to 15 false.
            mBar.ShowGroup(index < 8);
        }
    }
    ShowPlatoonName();
    ShowPlatoonVehicles();
    ShowPlatoonBar();
}

String MPSetupForces::PlatoonTitle(int index, const String& platoonWord)
{
    if (index < 0 || index >= kPlatoonSlots)
        return String("");
    return String((std::string(kPlatoonNames[index]) + " " + static_cast<const char*>(platoonWord)).c_str());
}

void MPSetupForces::ShowPlatoonName()
{
    SetLabelText(mPlatoonText, PlatoonTitle(mCurrentPlatoon, mPlatoonWord));
}

void MPSetupForces::ShowPlatoonVehicles()
{
    // Without a platoon the count is 0, which blanks all five rows and keeps the null pointer from
    // being read in the loop.
    const size_t count = mSelectedPlatoon != nullptr ? mSelectedPlatoon->mVehicleNames.size() : 0;
    for (int row = 0; mPlatoonBox != nullptr && row < kPlatoonRows; ++row)
        mPlatoonBox->SetRowText(static_cast<size_t>(row) < count ? mSelectedPlatoon->mVehicleNames[static_cast<size_t>(row)]
                                                                 : String(""),
                                row);
    // While locked, or without a force, the two buttons are left as they are.
    if (IsLocked())
        return;
    // At five vehicles adding is switched off; at none, removing is.
    EnableIf(mAddUnit, count < static_cast<size_t>(kPlatoonRows));
    EnableIf(mRemoveUnit, count > 0);
}

void MPSetupForces::ShowPlatoonBar()
{
    // With no platoon selected the bar shows commander 0, and every vehicle slot is still written,
    // so nothing of the former platoon remains.
    ShowCommander(mSelectedPlatoon != nullptr ? mSelectedPlatoon->mCommander : 0);
    for (int slot = 0; slot < ForceConfigPlatoonBar::kTankSlots; ++slot)
        mBar.SetVehicleIcon(slot, ForceConfigPlatoonBar::FindVehicleTemplate(mSelectedPlatoon, slot));
}

void MPSetupForces::ShowCommander(int commander)
{
    CommanderList* list =
        WorldRules() != nullptr ? WorldRules()->GetCommanderList(WorldRules()->mLocalForce) : nullptr;
    // Without rules or a commander list the face, ratings and specialty keep what they last
    // showed.
    if (list == nullptr)
        return;
    const CommanderProfile& profile = list->GetProfile(commander);
    mBar.ShowCommanderFace(&profile);
    // The profile numbers its ratings: the first is shown as movement, the second as combat and
    // the third as detection, which differs from the order in which FindChildren looks the labels
    // up.
    SetLabelText(mMoveStat, Rating(profile.mRating1));
    SetLabelText(mCombatStat, Rating(profile.mRating2));
    SetLabelText(mDetectStat, Rating(profile.mRating3));
    // Branches 0 to 3 pick their own entry; any other value, such as -1 or 7, gives index 4,
    // "SpecialtyNone".
    const int branch =
        profile.mBranch >= 0 && profile.mBranch < kSpecialtyCount - 1 ? profile.mBranch : kSpecialtyCount - 1;
    const auto* bar = dynamic_cast<const VContainer*>(mStatsBar);
    const VComponent* specialty = bar != nullptr ? bar->FindBelow(kSpecialtyNames[branch]) : nullptr;
    // The text shown is the help text of the matching child. If that child is not found, the label
    // keeps its previous text.
    if (specialty != nullptr)
        SetLabelText(mSpecialtyStat, specialty->mHelpText);
}

// Needs mPlayerForce to be set; ShowPoints, which calls it, has already tested that.
void MPSetupForces::ShowCloseAirSupport()
{
    bool hasSupport = false;
    // One usable support entry is enough, and the loop stops at the first.
    for (int i = 0; i < static_cast<int>(mPlayerForce->mSupport.mCount) && !hasSupport; ++i)
        hasSupport = mPlayerForce->GetSupport(i) != nullptr;
    if (mPlayerForce->IsSetupLocked() || !hasSupport) {
        SetLabelText(mCasAmount, String("--"));
        SetLabelText(mCasCost, String("--"));
        EnableIf(mCasBox, false);
        return;
    }
    SetLabelText(mCasAmount, Number(mPlayerForce->GetSupportLevel()));
    SetLabelText(mCasCost, Number(mPlayerForce->GetSupportLevelCost()));
    EnableIf(mCasBox, true);
    // Set after the box as a whole, because enabling a container can re-enable what it holds; at
    // level 0 there is nothing to sell.
    EnableIf(mCasDown, mPlayerForce->GetSupportLevel() > 0);
}

void MPSetupForces::ShowPoints()
{
    // When placement is inactive, FillCatalogue has already hidden these controls, so their texts
    // are left alone.
    if (mPlayerForce == nullptr || !mPlayerForce->IsPlacementActive())
        return;
    ShowCloseAirSupport();
    if (mPlayerForce->IsSetupLocked()) {
        SetLabelText(mPointsText, String("--"));
        EnableIf(mStructure, false);
        // The button is on while the set-up is open and off once it is locked, matching the lock
        // request that OnPressed sends for it.
        MissionBriefPage::SetButtonOn(mDefaultUnits, false);
        return;
    }
    // Widened before subtracting; a budget of 5000 with 1200 spent shows 3800.
    SetLabelText(mPointsText, Number(static_cast<int64_t>(mPlayerForce->GetBudget()) - mPlayerForce->mPointsSpent));
    // Enabling the container re-enables its rows; the selection stays.
    const int row = mUnitBox != nullptr ? mUnitBox->GetSelectedIndex() : -1;
    EnableIf(mStructure, true);
    if (mUnitBox != nullptr && row >= 0)
        mUnitBox->SelectRow(row);
    MissionBriefPage::SetButtonOn(mDefaultUnits, true);
}
