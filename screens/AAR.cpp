/*
 * Runs the report screen after a battle: result, time, objectives, vehicle counts and two platoon
 * browsers. FinishLoad looks up the lasting widgets; Show(true) then fills the screen from the
 * world's rules, judges the result and may advance the campaign after a victory. The order inside
 * Show matters, as mWon and mCampaignDone set by ShowResult steer the steps after it, and the rows
 * found by ShowCounts steer both browsers. HandleMessage then switches platoons or leaves the
 * screen through Replay, Next or ReturnToMenu.
 */
#include "screens/AAR.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "app/AppAccess.h"
#include "app/Display.h"
#include "app/GameApp.h"
#include "common/renderer/Renderer.h"
#include "core/Clock.h"
#include "core/LogStream.h"
#include "game/Campaign.h"
#include "game/CommanderList.h"
#include "game/Force.h"
#include "game/ForceRoster.h"
#include "game/Objective.h"
#include "game/RulesEngine.h"
#include "game/ScenarioFileName.h"
#include "game/Sides.h"
#include "screens/ComponentNames.h"
#include "screens/DialogOkPopup.h"
#include "screens/LoadScreen.h"
#include "screens/MissionBriefPage.h"
#include "screens/ScreenSwitcher.h"
#include "screens/ScreenWidgets.h"
#include "screens/UIManager.h"
#include "ui/VButton.h"
#include "ui/VContainer.h"
#include "ui/VTextBtnBox.h"
#include "ui/WidgetCalls.h"
#include "world/WorldAccess.h"

namespace {

const char* const kTankLostNames[AAR::kTankSlots] = {"TankLost1", "TankLost2", "TankLost3", "TankLost4", "TankLost5"};
const char* const kTankKilledNames[AAR::kTankSlots] = {"TankKilled1", "TankKilled2", "TankKilled3", "TankKilled4",
                                                       "TankKilled5"};
// The enemy's commander is not known: a face of the enemy's side stands in.
constexpr const char* kChinaEnemyFace = "chinaguy22.bmp";
constexpr const char* kUnitedStatesEnemyFace = "usguy22.BMP";
// The pop-up texts hold none for progress that could not be saved; the
// reason follows.
constexpr const char* kProgressNotSavedText = "The campaign's progress could not be saved: ";

// Null both without rules and outside a campaign. A non-null result therefore proves that
// WorldRules() is non-null too, which ShowResult, AdvanceCampaign and Replay rely on.
Campaign* CurrentCampaign()
{
    return WorldRules() != nullptr ? WorldRules()->mCampaign : nullptr;
}

int SideOfRow(int row)
{
    const Force* force = WorldRules() != nullptr ? WorldRules()->GetForce(row) : nullptr;
    return force != nullptr ? force->mSide : 0;
}

// The byte-wise range of toggle names "<prefix>A" .. "<prefix>P".
bool IsToggleOf(const VComponent* sender, const char* prefix)
{
    // Compared as text: PlatoonToggleLostC falls within the range of PlatoonToggleLost, while
    // PlatoonToggleLostP1 sorts after its last name and does not.
    const std::string name = StdText(sender->mName);
    const std::string first = std::string(prefix) + "A";
    const std::string last = std::string(prefix) + "P";
    return name >= first && name <= last;
}

// A browser shows the other of its two toggle groups; nothing unless both
// exist.
void SwitchGroups(VContainer* aToH, VContainer* iToP)
{
    if (aToH == nullptr || iToP == nullptr)
        return;
    // Only the first group's state is read and the second gets the opposite, so the two end up in
    // opposite states even if both were visible before.
    const bool showAtoH = !aToH->IsAttribute(kAttrVisible);
    aToH->Show(showAtoH);
    iToP->Show(!showAtoH);
}

} // namespace

void AAR::ShowPicture(VComponent* widget, const String& name)
{
    if (widget == nullptr)
        return;
    const String plain = PlainFileName(name);
    // An empty name clears the picture instead of leaving the previous one.
    widget->SetSurface(plain.Length() > 0 ? gRenderer.LoadBitmapSurface(plain, 0) : nullptr);
}

void AAR::ShowVehicle(VComponent* widget, int side, const String& vehicle)
{
    const String plain = PlainFileName(vehicle);
    if (plain.Length() == 0) {
        ShowPicture(widget, String(""));
        return;
    }
    // A plain name Tank becomes US-Tank.bmp for the United States side and China-Tank.bmp for
    // every other side, 0 included.
    ShowPicture(widget, String(side == kSideUS ? "US-" : "China-") + plain + ".bmp");
}

AAR::AAR()
    : mAtoHLost(nullptr), mItoPLost(nullptr), mAtoHKilled(nullptr), mItoPKilled(nullptr), mLostToggle(nullptr),
      mKilledToggle(nullptr), mCommanderLost(nullptr), mCommanderKilled(nullptr), mTankLost(), mTankKilled(),
      mLostMarks(), mKilledMarks(), mComIncTextBtn(nullptr), mObjectives(), mRoster(nullptr),
      mOwnRow(0), mEnemyRow(0), mWon(false), mCampaignDone(false)
{
}

AAR::~AAR() = default;

const String& AAR::GetClassName() const
{
    return kTypeAAR;
}

void AAR::FinishLoad()
{
    VComponent::FinishLoad();
    mAtoHLost = FindBelow<VContainer>("AtoHLost");
    mItoPLost = FindBelow<VContainer>("ItoPLost");
    mAtoHKilled = FindBelow<VContainer>("AtoHKilled");
    mItoPKilled = FindBelow<VContainer>("ItoPKilled");
    for (VContainer* group : {mAtoHLost, mItoPLost, mAtoHKilled, mItoPKilled}) {
        if (group != nullptr)
            group->mForwardToParent = true;
    }
    // Platoon A starts as the lit toggle of each browser. From here on these pointers hold the
    // toggle last chosen, so that HandleMessage knows which one to switch off.
    mLostToggle = FindBelow<VButton>("PlatoonToggleLostA");
    mKilledToggle = FindBelow<VButton>("PlatoonToggleKilledA");
    MissionBriefPage::SetButtonOn(mLostToggle, true);
    MissionBriefPage::SetButtonOn(mKilledToggle, true);
    mCommanderLost = FindBelow("CommanderLost");
    mCommanderKilled = FindBelow("CommanderKilled");
    for (int i = 0; i < kTankSlots; ++i) {
        mTankLost[i] = FindBelow(kTankLostNames[i]);
        mTankKilled[i] = FindBelow(kTankKilledNames[i]);
        mLostMarks[i] = FindBelow(("LostMark" + std::to_string(i + 1)).c_str());
        mKilledMarks[i] = FindBelow(("KilledMark" + std::to_string(i + 1)).c_str());
    }
    mComIncTextBtn = FindBelow<VButton>("ComIncTextBtn");
    mObjectives.FindChildren(*this);
}

std::string AAR::FormatBattleTime(float seconds)
{
    // Whole seconds; a time past about 68 years is not a battle.
    long long whole = 0;
    // Negative, infinite and NaN times all become 00:00:00; the cap keeps the conversion to an
    // integer in range.
    if (std::isfinite(seconds) && seconds > 0.0f)
        whole = seconds < 2.0e9f ? static_cast<long long>(seconds) : 2000000000LL;
    char text[32];
    // 3725.9 seconds are cut to 3725, giving 1 hour, 62 % 60 = 2 minutes and 5 seconds: 01:02:05.
    // Hours are not wrapped at 24 and grow past two digits when needed.
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

void AAR::Show(bool on)
{
    ProcessContainer::Show(on);
    if (!on)
        return;
    const Clock* clock = gGameApp != nullptr ? gGameApp->mClock : nullptr;
    SetLabelText(FindBelow("TimeText"),
                 String(FormatBattleTime(clock != nullptr ? clock->mGameTime : 0.0f).c_str()));
    Campaign* campaign = CurrentCampaign();
    if (WorldRules() != nullptr)
        SetLabelText(FindBelow("MapName"),
                     campaign != nullptr
                         ? campaign->GetScenario(WorldRules()->mScenarioIndex).mBriefingText[0]
                         : WorldRules()->mMission.GetDisplayName());
    // The player's flag goes on top.
    VComponent* flagUs = FindBelow("FlagUs");
    VComponent* flagCh = FindBelow("FlagCh");
    VComponent* flagTop = FindBelow("FlagTop");
    VComponent* flagBottom = FindBelow("FlagBottom");
    const bool china = WorldRules() != nullptr && WorldRules()->GetLocalForceSide() == kSideChina;
    // For China only the heights are exchanged. They are taken from the two marker widgets, not
    // from the flags, so showing the screen again gives the same layout.
    if (china && flagUs != nullptr && flagCh != nullptr && flagTop != nullptr && flagBottom != nullptr) {
        flagUs->MoveTo(flagUs->mX, flagBottom->mY);
        flagCh->MoveTo(flagCh->mX, flagTop->mY);
    }
    if (flagUs != nullptr && flagCh != nullptr && flagTop != nullptr)
        gLogStream << "AAR: own flag "
                   << (flagCh->mY == flagTop->mY ? "China" : flagUs->mY == flagTop->mY ? "United States" : "none")
                   << "\n";
    // ShowResult must come first: AdvanceCampaign acts on mWon and mCampaignDone, and Next is
    // judged by the completed count before AdvanceScenario runs. ShowCounts also logs mWon.
    ShowResult();
    AdvanceCampaign();
    FillObjectives();
    ShowCounts();
    MissionBriefPage::ResetForcePages();
}

void AAR::ShowResult()
{
    const Force* local = WorldLocalForce();
    const Campaign* campaign = CurrentCampaign();
    // Without a local force the battle counts as lost.
    mWon = local != nullptr && local->mResult == Force::kWon;
    mCampaignDone = false;
    ShowIf(FindBelow("WonBanner"), mWon);
    ShowIf(FindBelow("SuccessText"), mWon);
    ShowIf(FindBelow("LostBanner"), !mWon);
    ShowIf(FindBelow("FailureText"), !mWon);
    VComponent* next = FindBelow("NextBtn");
    VComponent* replay = FindBelow("ReplayBtn");
    if (campaign == nullptr) {
        EnableIf(next, false);
        EnableIf(replay, false);
        return;
    }
    EnableIf(replay, true);
    if (!mWon) {
        // Only a replay of a scenario already won may go on after a loss.
        EnableIf(next, campaign->mReplayFlag != 0);
        return;
    }
    const int completed = campaign->GetCompletedCount();
    EnableIf(next, completed == WorldRules()->mScenarioIndex);
    // With ten scenarios a completed count of 9 ends the campaign here: Next, perhaps just enabled
    // above, is closed, and mCampaignDone keeps AdvanceCampaign from moving past the end.
    if (completed == campaign->mScenarioCount - 1) {
        mCampaignDone = true;
        EnableIf(next, false);
    }
}

void AAR::AdvanceCampaign()
{
    Campaign* campaign = CurrentCampaign();
    // A replay, an earlier scenario or the campaign's end never advances.
    if (!mWon || mCampaignDone || campaign == nullptr || campaign->mReplayFlag != 0 ||
        WorldRules()->mScenarioIndex != campaign->GetCompletedCount())
        return;
    std::string failure;
    if (campaign->AdvanceScenario(&failure))
        return;
    // The campaign goes on in this session, but the next start would not
    // know of this victory: the player is told why.
    if (auto* ui = dynamic_cast<UIManager*>(VUIManager::Current()))
        ui->ShowPopupText(true, (kProgressNotSavedText + failure).c_str(), DialogOkPopup::kModeNotice);
}

void AAR::FillObjectives()
{
    mObjectives.Refresh();
    for (int i = 0; i < MissionBriefObjectives::kShown; ++i) {
        VButton* button = mObjectives.mButtons[i];
        if (button == nullptr || mComIncTextBtn == nullptr || mObjectives.mTexts[i].Length() == 0)
            continue;
        // The first three characters (the objective's number) and the word
        // for complete or incomplete.
        const std::string head = StdText(mObjectives.mTexts[i]).substr(0, 3);
        // mComIncTextBtn carries both words, mText for complete and mText2 for incomplete. An
        // objective text starting with "1. " thus ends up as that number followed by one of the
        // two words.
        const String& word = mObjectives.mDone[i] ? mComIncTextBtn->mText : mComIncTextBtn->mText2;
        button->SetText(String(head.c_str()) + word);
    }
}

void AAR::ShowCounts()
{
    mRoster = WorldRules() != nullptr ? WorldRules()->mRoster.get() : nullptr;
    const Force* local = WorldLocalForce();
    // Without a local force the count labels stay as they are, and platoon 0 is shown for the rows
    // already set, which the constructor starts at 0. Without a roster the two calls return at
    // once.
    if (mRoster == nullptr || local == nullptr) {
        ShowLostPlatoon(0);
        ShowEnemyPlatoon(0);
        return;
    }
    mOwnRow = local->mIndex;
    mEnemyRow = 0;
    // The first row whose force has a side other than the player's becomes the enemy row. Empty
    // rows and rows of the player's own side are passed over; if nothing matches, the row stays 0.
    for (int row = 0; row < RulesEngine::kForceSlots; ++row) {
        const int side = SideOfRow(row);
        if (WorldRules()->GetForce(row) != nullptr && side != 0 && side != local->mSide) {
            mEnemyRow = row;
            break;
        }
    }
    ShowLostPlatoon(mRoster->GetFirstOccupiedPlatoon(mOwnRow));
    ShowEnemyPlatoon(mRoster->GetFirstOccupiedPlatoon(mEnemyRow));
    const int32_t lost = mRoster->GetForceVehiclesLost(local);
    const int32_t own = mRoster->GetForceVehicleTotal(local);
    // The enemy numbers are asked for by the player's team and not by mEnemyRow, so they don't
    // depend on which row the browser displays.
    const int32_t killed = mRoster->GetEnemyVehiclesLost(local->mTeam);
    const int32_t enemy = mRoster->GetEnemyVehicleTotal(local->mTeam);
    const auto decimal = [](int32_t value) { return String(std::to_string(value).c_str()); };
    SetLabelText(FindBelow("NumberLostText"), decimal(lost));
    SetLabelText(FindBelow("LostTotalText"), decimal(own));
    SetLabelText(FindBelow("NumberKilledText"), decimal(killed));
    SetLabelText(FindBelow("KilledTotalText"), decimal(enemy));
    gLogStream << "AAR: " << (mWon ? "won" : "lost") << "; vehicles lost " << lost << " of " << own << ", killed "
               << killed << " of " << enemy << "\n";
    gLogStream.Flush();
}

// Shows one platoon of the player's row: its commander, its vehicles and their loss marks. It
// reads mRoster and mOwnRow as ShowCounts left them, so a toggle press needs no new search.
void AAR::ShowLostPlatoon(int slot)
{
    if (slot < 0 || slot >= kPlatoonSlots || mRoster == nullptr || WorldRules() == nullptr)
        return;
    const CommanderList* list = WorldRules()->GetCommanderList(mOwnRow);
    VComponent* mark = FindBelow("CommanderKIAText");
    if (list != nullptr) {
        const CommanderProfile& profile = list->GetProfile(mRoster->GetCommanderIndex(mOwnRow, slot));
        ShowPicture(mCommanderLost, profile.mText2);
        // A profile with index 0 never gets the mark, even if it is flagged as lost.
        ShowIf(mark, profile.mIndex != 0 && profile.mLost);
    }
    const int side = SideOfRow(mOwnRow);
    for (int i = 0; i < kTankSlots; ++i) {
        ShowVehicle(mTankLost[i], side, mRoster->GetVehicleName(mOwnRow, slot, i));
        ShowIf(mLostMarks[i], mRoster->IsVehicleLost(mOwnRow, slot, i));
    }
}

void AAR::ShowEnemyPlatoon(int slot)
{
    if (slot < 0 || slot >= kPlatoonSlots || mRoster == nullptr)
        return;
    const int side = SideOfRow(mEnemyRow);
    ShowPicture(mCommanderKilled, String(side == kSideChina ? kChinaEnemyFace : kUnitedStatesEnemyFace));
    for (int i = 0; i < kTankSlots; ++i) {
        ShowVehicle(mTankKilled[i], side, mRoster->GetVehicleName(mEnemyRow, slot, i));
        ShowIf(mKilledMarks[i], mRoster->IsVehicleLost(mEnemyRow, slot, i));
    }
}

// Changes only which group is visible; the platoon on display stays until a toggle is pressed.
void AAR::SwitchLostGroup()
{
    SwitchGroups(mAtoHLost, mItoPLost);
}

void AAR::SwitchEnemyGroup()
{
    SwitchGroups(mAtoHKilled, mItoPKilled);
}

// Brings the commander list in line with the campaign, whose mCommanderLost is compared with
// scenario numbers. Without a campaign or a list for the local force it does nothing.
void AAR::MarkLostCommanders(bool restore)
{
    Campaign* campaign = CurrentCampaign();
    const Force* local = WorldLocalForce();
    CommanderList* list = local != nullptr ? WorldRules()->GetCommanderList(local->mIndex) : nullptr;
    if (campaign == nullptr || list == nullptr)
        return;
    const int32_t scenario = WorldRules()->mScenarioIndex;
    for (int i = 0; i < Campaign::kCommanderCount && i < CommanderList::kMaxCommanders; ++i) {
        int32_t& status = campaign->mCommanderLost[i];
        // In scenario 3 a status of 1 marks the commander as lost, while a status of 3 does not,
        // and restore then resets it. Without restore the 3 stays and counts as a loss from
        // scenario 4 on.
        list->mProfiles[i].mLost = status < scenario;
        // Commanders lost in an earlier try at this scenario come back.
        if (restore && status == scenario)
            status = Campaign::kNeverLost;
    }
}

// Loads whatever mission the rules currently hold, so a caller that wants another scenario must
// select it before. Replay and Next each pass 3.0 in total to StepAndPresent, this call included.
void AAR::LoadSelectedMission()
{
    if (WorldRules() != nullptr)
        gGameApp->LoadMission(ScenarioFilePath(WorldRules()->mMission.mMissionFile));
    LoadScreen::StepAndPresent(1.0f);
}

void AAR::Replay()
{
    Campaign* campaign = CurrentCampaign();
    if (campaign != nullptr) {
        if (mWon) {
            // Won once already: the campaign must not advance again.
            campaign->mReplayFlag = 1;
            if (!WorldRules()->mReplayingScenario)
                campaign->SaveCampaignStatus();
        }
        MarkLostCommanders(true);
    }
    SetCursorShown(false);
    SwitchAppScreen(ScreenSwitcher::kEnterBriefing);
    LoadScreen::StepAndPresent(2.0f);
    LoadSelectedMission();
    SetCursorShown(true);
    SwitchAppScreen(ScreenSwitcher::kMissionBrief);
}

void AAR::Next()
{
    if (WorldRules() == nullptr)
        return;
    WorldRules()->mReplayingScenario = false;
    // Provisional in a campaign: the selection from mCurrent further down replaces it.
    WorldRules()->SelectScenario(WorldRules()->mScenarioIndex + 1);
    SetCursorShown(false);
    SwitchAppScreen(ScreenSwitcher::kEnterBriefing);
    LoadScreen::StepAndPresent(1.0f);
    Campaign* campaign = CurrentCampaign();
    // After a loss ShowResult leaves Next open only when mReplayFlag is set. The campaign status
    // is then read back first, and mCurrent decides where to go on.
    if (!mWon && campaign != nullptr)
        campaign->ReadCampaignStatus();
    if (campaign != nullptr) {
        // Cleared after the read, so that a replay flag brought back by it cannot survive and
        // block AdvanceCampaign after the next battle.
        campaign->mReplayFlag = 0;
        WorldRules()->SelectScenario(campaign->mCurrent);
    }
    LoadScreen::StepAndPresent(1.0f);
    LoadSelectedMission();
    // Judged against the newly selected scenario: losses from earlier ones now count, and nothing
    // is restored.
    MarkLostCommanders(false);
    SetCursorShown(true);
    SwitchAppScreen(ScreenSwitcher::kMissionBrief);
}

void AAR::ReturnToMenu()
{
    // Ends a replay, so that a later victory is able to advance the campaign.
    if (Campaign* campaign = CurrentCampaign())
        campaign->mReplayFlag = 0;
    SwitchAppScreen(ScreenSwitcher::kMainMenu);
}

bool AAR::HandleMessage(const UIMessage& msg)
{
    VComponent* sender = msg.sender;
    if (sender == nullptr)
        return ProcessContainer::HandleMessage(msg);
    if (msg.type == kUIActivated) {
        if (sender->mName == "ReplayBtn")
            Replay();
        else if (sender->mName == "NextBtn")
            Next();
        else if (sender->mName == "ReturnMMBtn")
            ReturnToMenu();
        else
            return ProcessContainer::HandleMessage(msg);
        return true;
    }
    if (msg.type != kUIPressed)
        return ProcessContainer::HandleMessage(msg);
    if (IsToggleOf(sender, "PlatoonToggleLost")) {
        // A press on the toggle already chosen is consumed without redrawing. Otherwise the old
        // one is switched off before the pointer moves on, since nothing else here remembers it;
        // mValue is the platoon slot.
        if (sender != mLostToggle) {
            MissionBriefPage::SetButtonOn(mLostToggle, false);
            mLostToggle = dynamic_cast<VButton*>(sender);
            ShowLostPlatoon(sender->mValue);
        }
        return true;
    }
    if (IsToggleOf(sender, "PlatoonToggleKilled")) {
        if (sender != mKilledToggle) {
            MissionBriefPage::SetButtonOn(mKilledToggle, false);
            mKilledToggle = dynamic_cast<VButton*>(sender);
            ShowEnemyPlatoon(sender->mValue);
        }
        return true;
    }
    if (sender->mName == "NextPlatoonLost") {
        SwitchLostGroup();
        return true;
    }
    if (sender->mName == "NextPlatoonKills") {
        SwitchEnemyGroup();
        return true;
    }
    if (mObjectives.OnPressed(sender))
        return true;
    return ProcessContainer::HandleMessage(msg);
}

// Only Enter is consumed; other characters return false without being passed to the base class.
bool AAR::OnChar(const UIMessage& msg)
{
    // Enter must not press a button behind the report.
    return msg.type == kUIChar && msg.param1 == kKeyEnter;
}

bool AAR::OnKeyDown(const UIMessage& msg)
{
    if (msg.param1 == kKeyEscape) {
        ReturnToMenu();
        return true;
    }
    return ProcessContainer::OnKeyDown(msg);
}
