/*
 * Runs the campaign page: lists the campaign folders, creates, deletes and resumes campaigns, and
 * starts their scenarios. Widget messages enter through HandleMessage and are told apart mainly by
 * the sender's name. A question to the player leaves its number in the input handler's
 * mFrontEndStatus, where AnswerQuestion finds it once the pop-up reports back. The page's state is
 * the selected campaign line, the text in the name field and the shown campaign, which the rules
 * engine owns when there is one. Text left in the name field makes ShowCampaign create a campaign,
 * so several methods empty it before they refresh the page.
 */
#include "screens/SinglePlayerSetup.h"

#include <algorithm>
#include <memory>
#include <string>

#include "app/AppAccess.h"
#include "app/GameApp.h"
#include "app/InputHandler.h"
#include "app/LoadProgress.h"
#include "app/Options.h"
#include "core/LogStream.h"
#include "game/Campaign.h"
#include "game/CommanderList.h"
#include "game/RulesEngine.h"
#include "game/ScenarioFileName.h"
#include "game/Sides.h"
#include "platform/win32/FileSystem.h"
#include "screens/CampaignName.h"
#include "screens/ComponentNames.h"
#include "screens/DialogOkPopup.h"
#include "screens/LoadScreen.h"
#include "screens/MissionBriefPage.h"
#include "screens/ScreenSwitcher.h"
#include "screens/ScreenWidgets.h"
#include "screens/UIManager.h"
#include "sound/ZemvaraSoundManager.h"
#include "ui/VButton.h"
#include "ui/VStaticText.h"
#include "ui/VTextBtnBox.h"
#include "ui/UIMessage.h"
#include "ui/VTextComponent.h"
#include "ui/WidgetCalls.h"
#include "world/WorldAccess.h"

namespace {

// The pop-up texts hold none for a campaign that cannot be written; the
// folder and the reason follow.
constexpr const char* kNotCreatedText = "The campaign could not be created in ";

// The text of a label, a button or a text field; empty for anything else.
String TextOf(const VComponent* component)
{
    // dynamic_cast of a null pointer is null, so a missing widget falls through to the empty text.
    if (const auto* text = dynamic_cast<const VStaticText*>(component))
        return text->mText;
    if (const auto* button = dynamic_cast<const VButton*>(component))
        return button->mText;
    if (const auto* field = dynamic_cast<const VTextComponent*>(component))
        return field->mText;
    return String("");
}

void ClearHighlight(VComponent* component)
{
    if (component != nullptr)
        component->SetHighlighted(false);
}

// A missing toggle reads as off, so a layout without USAll makes its new campaigns for China.
bool IsOn(const VButton* toggle)
{
    return toggle != nullptr && toggle->IsOn();
}

// Selects the last row that shows a line (row 0 at least when asked).
void SelectLastFilledRow(VTextBtnBox* box, bool atLeastFirst)
{
    if (box == nullptr)
        return;
    // Rows count from 0, so three filled rows select row 2. With none the result is -1, which
    // selects nothing unless atLeastFirst raises it to row 0.
    const int row = box->CountFilledRows() - 1;
    if (row >= 0 || atLeastFirst)
        box->SelectRow(std::max(row, 0));
}

// The mission file's plain name without its extension.
String MissionBaseName(const String& missionFile)
{
    std::string base = StdText(PlainFileName(missionFile));
    // The last dot counts: "A.B.ext" becomes "A.B", and a name without a dot stays whole.
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.resize(dot);
    return String(base.c_str());
}

// A saved game is a regular file of the campaign folder, never a link.
bool IsSavedGame(const String& path)
{
    // The empty path is ruled out first, because SavedGamePath returns one when there is no file
    // to look for.
    return path.Length() > 0 && !campaignname::IsLink(path) && FileExistsResolved(path);
}

UIManager* GameUI()
{
    return dynamic_cast<UIManager*>(VUIManager::Current());
}

} // namespace

SinglePlayerSetup::SinglePlayerSetup()
    : mNewCampaignBtn(nullptr), mResumeCampaignBtn(nullptr), mDeleteCampaignBtn(nullptr),
      mMissionBriefingBtn(nullptr), mCampaignInfo(nullptr), mDisabledSurface(nullptr), mAllUSChina(nullptr),
      mCampDiff(nullptr), mCurrMission(nullptr), mAvailCamps(nullptr), mNewCampaign(nullptr),
      mCampNameEntry(nullptr), mUSAll(nullptr), mChinaAll(nullptr), mOk(nullptr), mCancel(nullptr),
      mFlagUs(nullptr), mFlagCh(nullptr), mCampaign(nullptr), mOwnsCampaign(false)
{
}

SinglePlayerSetup::~SinglePlayerSetup()
{
    // A campaign handed to the rules engine belongs to it, and deleting that one here would leave
    // the engine with a dangling pointer.
    if (mOwnsCampaign)
        delete mCampaign;
}

const String& SinglePlayerSetup::GetClassName() const
{
    return kTypeSinglePlayerSetup;
}

void SinglePlayerSetup::FinishLoad()
{
    VComponent::FinishLoad();
    mNewCampaignBtn = Find<VButton>("New Campaign");
    mResumeCampaignBtn = Find<VButton>("Resume Campaign");
    mDeleteCampaignBtn = Find<VButton>("Delete Campaign");
    mMissionBriefingBtn = Find<VButton>("Mission Briefing");
    mCampaignInfo = Find<VContainer>("CampaignInfo");
    mNewCampaign = Find<VContainer>("NewCampaign");
    // The inner widgets are looked up through their panel, so a layout without the panel leaves
    // all their pointers null, and later code has to test them.
    if (mCampaignInfo != nullptr) {
        // The widgets inside the panel are handled by this screen's HandleMessage, so their
        // messages have to be passed up.
        mCampaignInfo->mForwardToParent = true;
        mDisabledSurface = mCampaignInfo->FindChild("DisabledSurface");
        mAllUSChina = mCampaignInfo->FindChild("AllUSChina");
        mCampDiff = mCampaignInfo->FindChild("CampDiff");
        mCurrMission = mCampaignInfo->Find<VTextBtnBox>("CurrMission");
        mAvailCamps = mCampaignInfo->Find<VTextBtnBox>("AvailCamps");
    }
    if (mNewCampaign != nullptr) {
        mNewCampaign->mForwardToParent = true;
        mCampNameEntry = mNewCampaign->Find<VTextComponent>("CampNameEntry");
        mUSAll = mNewCampaign->Find<VButton>("USAll");
        mChinaAll = mNewCampaign->Find<VButton>("ChinaAll");
        mOk = mNewCampaign->Find<VButton>("Ok");
        mCancel = mNewCampaign->Find<VButton>("Cancel");
        mFlagUs = mNewCampaign->FindChild("FlagUs");
        mFlagCh = mNewCampaign->FindChild("FlagCh");
    }
    SetLabelText(mAllUSChina, String(""));
    SetLabelText(mCampDiff, String(""));
    // OnActivated catches Escape and checks the name on messages this field sends while it is
    // being typed in.
    if (mCampNameEntry != nullptr)
        mCampNameEntry->mNotifyKeys = true;
    if (mUSAll != nullptr)
        mUSAll->SetOn(true);
}

void SinglePlayerSetup::Show(bool on)
{
    ProcessContainer::Show(on);
    if (!on) {
        // StartLoading hides this page with its first switch, so this clears the steps just before
        // it begins to count its own.
        LoadScreen::ResetSteps();
        return;
    }
    if (gGameApp != nullptr && gGameApp->mSoundManager != nullptr)
        gGameApp->mSoundManager->DeleteStreamedSounds();
    // The shown campaign and the typed name both go before the list is refreshed; a name left from
    // the last visit would be turned into a campaign by ShowCampaign.
    SetShownCampaign(nullptr);
    if (mCampNameEntry != nullptr)
        mCampNameEntry->ClearText();
    // Must come before SetPanelMode, which picks the panel by whether the list has lines and then
    // selects the last one.
    ListCampaigns();
    SetPanelMode(false);
    // A new choice of campaign starts the set-up pages afresh.
    MissionBriefPage::ResetForcePages();
}

// ---- campaigns ---------------------------------------------------------------------

String SinglePlayerSetup::SaveFolder()
{
    return Campaign::GetSaveRoot();
}

void SinglePlayerSetup::ListCampaigns()
{
    if (mCurrMission != nullptr)
        mCurrMission->Clear();
    if (mAvailCamps == nullptr)
        return;
    mAvailCamps->Clear();
    for (const String& name : campaignname::ListCampaigns(SaveFolder()))
        mAvailCamps->AddLine(name);
}

void SinglePlayerSetup::SetPanelMode(bool newRequested)
{
    // A new campaign asked for always gets its panel, also when none is
    // listed yet (after Cancel on the first visit).
    const bool info = HasCampaigns() && !newRequested;
    // The list and its buttons, New Campaign included, are off while a name is being typed. An
    // empty list gives the name panel even when no new campaign was asked for.
    EnableInfoControls(info);
    if (info) {
        ShowIf(mNewCampaign, false);
        // A text for the case that no campaign can be shown; ShowCampaign replaces it with the
        // side of the campaign it loads.
        SetSideText(IsOn(mUSAll));
        // Has to precede ShowCampaign, which reads the selected line.
        SelectLastFilledRow(mAvailCamps, false);
        ShowCampaign();
    } else {
        ShowIf(mNewCampaign, true);
        // Moves the keyboard to the name field, so that the player can type without clicking it
        // first.
        if (VUIManager* manager = VUIManager::Current(); manager != nullptr && mCampNameEntry != nullptr)
            manager->SetRoleComponent(mCampNameEntry, VUIManager::kRoleKeyFocus);
        SetLabelText(mAllUSChina, String(""));
        SetLabelText(mCampDiff, String(""));
        if (mCurrMission != nullptr)
            mCurrMission->Clear();
    }
    ShowFlags();
}

// Loads a campaign and makes it the shown one. A typed name wins over the selected line and gives
// a fresh campaign whose status is not read; a selected line gives a stored one. Code that wants
// the listed campaign must therefore find the name field empty. When the name is refused, the
// campaign shown before stays.
void SinglePlayerSetup::ShowCampaign()
{
    const String selected = SelectedCampaignName();
    const String typed = mCampNameEntry != nullptr ? mCampNameEntry->mText : String("");
    if (selected.Length() == 0 && typed.Length() == 0)
        return;
    Campaign* campaign = nullptr;
    if (typed.Length() > 0) {
        if (!CanMakeCampaign(typed))
            return;
        campaign = new Campaign(typed);
        mCampNameEntry->ClearText();
    } else {
        // Listed names come from folders on disk, so they are checked as well before one is used.
        if (!campaignname::IsSafeName(selected))
            return;
        campaign = new Campaign(selected);
        campaign->ReadCampaignStatus();
    }
    // The list is read for the campaign's side, so this has to follow the reading of the status.
    campaign->ReadScenarioList(campaign->mSide);
    // Ownership passes on here. FillScenarioList works on the shown campaign, so it can only run
    // afterwards.
    SetShownCampaign(campaign);
    SetLabelText(mAllUSChina, campaign->mSide == kSideUS      ? TextOf(mUSAll)
                              : campaign->mSide == kSideChina ? TextOf(mChinaAll)
                                                              : String(""));
    FillScenarioList();
}

void SinglePlayerSetup::FillScenarioList()
{
    if (mCurrMission == nullptr)
        return;
    mCurrMission->Clear();
    mCurrMission->ScrollToTop();
    Campaign* campaign = ShownCampaign();
    if (campaign == nullptr)
        return;
    // Scenarios past the list have nothing to show, so a status file naming
    // a far-off current scenario lists the whole campaign and no more.
    const int last = static_cast<int>(
        std::min<int64_t>(campaign->mCurrent, static_cast<int64_t>(campaign->mScenarios.size()) - 1));
    // With 10 scenarios, a current index of 2 lists 0 to 2 and one of 50 lists 0 to 9. With none,
    // last is -1 and the loop does not run; the size is made signed before 1 is subtracted so that
    // this holds.
    for (int i = 0; i <= last; ++i) {
        String line = campaign->GetScenario(i).mBriefingText[0];
        // The star marks a scenario that has a saved game in the campaign folder.
        if (IsSavedGame(SavedGamePath(i)))
            line = line + " *";
        mCurrMission->AddLine(line);
    }
    gLogStream << "SinglePlayerSetup: campaign " << campaign->mName << " offers " << mCurrMission->LineCount()
               << " of " << static_cast<int>(campaign->mScenarios.size()) << " scenarios\n";
    gLogStream.Flush();
    // The last listed scenario is normally the current one, so it becomes the default choice, and
    // the rules engine is told of it below.
    SelectLastFilledRow(mCurrMission, false);
    if (WorldRules() != nullptr)
        WorldRules()->SelectScenario(SelectedScenario());
}

bool SinglePlayerSetup::CreateCampaign()
{
    const String name = mCampNameEntry != nullptr ? mCampNameEntry->mText : String("");
    if (name.Length() == 0 || !CanMakeCampaign(name))
        return false;
    const String folder = campaignname::FolderPath(SaveFolder(), name);
    // Noted before anything is written, so that a failed save takes away only a folder this call
    // brought about. RemoveDirectoryA removes empty folders only, so files in it would keep it in
    // place.
    const bool folderThere = DirectoryExistsResolved(folder);
    // Held by a unique_ptr so that the failure return below frees it; release() gives it up once
    // it becomes the shown campaign.
    auto campaign = std::make_unique<Campaign>(name);
    campaign->mSide = IsOn(mUSAll) ? kSideUS : kSideChina;
    campaign->ReadScenarioList(campaign->mSide);
    campaign->mCurrent = 0;
    campaign->mReplayFlag = 0;
    std::string failure;
    if (!campaign->SaveCampaignStatus(&failure)) {
        // A campaign without its status file could not be resumed: none is
        // made, and the folder made for it goes again.
        if (!folderThere)
            RemoveDirectoryA(folder);
        const std::string text = std::string(kNotCreatedText) + ResolvePath(folder) + ": " + failure;
        LogLine("SinglePlayerSetup: " + text);
        // The notice comes back through the same pop-up handling as the questions. Without this
        // reset, closing it could answer the question asked before.
        if (gGameApp != nullptr && gGameApp->mInputHandler != nullptr)
            gGameApp->mInputHandler->mFrontEndStatus = kNoQuestion;
        if (UIManager* ui = GameUI())
            ui->ShowPopupText(true, text.c_str(), DialogOkPopup::kModeNotice);
        return false;
    }
    if (mAvailCamps != nullptr) {
        // The line is added and selected, and the field emptied, before ShowCampaign runs. It then
        // takes the path of a listed campaign and reads back the status file just written, instead
        // of making a second campaign from the typed name.
        mAvailCamps->AddLine(name);
        mAvailCamps->SetSelectedLine(mAvailCamps->LineCount() - 1);
    }
    mCampNameEntry->ClearText();
    SetShownCampaign(campaign.release());
    ShowCampaign();
    return true;
}

bool SinglePlayerSetup::DeleteCampaign(const String& name)
{
    if (name.Length() == 0)
        return false;
    const String folder = campaignname::FolderPath(SaveFolder(), name);
    // A link is refused because deleting through it would reach files outside the save folder.
    if (folder.Length() == 0 || campaignname::IsLink(folder) || !DirectoryExistsResolved(folder)) {
        gLogStream << "SinglePlayerSetup: no campaign folder for \"" << name << "\"; nothing deleted\n";
        gLogStream.Flush();
        return false;
    }
    // The names of the saved games are worked out from the campaign's own status and scenario
    // list, so they have to be collected before the removal starts.
    if (!campaignname::RemoveCampaign(SaveFolder(), name, SavedGamesOf(name)))
        return false;
    // Dropped before the page is refreshed, so that the page does not go on showing a campaign
    // whose folder is gone.
    Campaign* shown = ShownCampaign();
    if (shown != nullptr && shown->mName == name)
        SetShownCampaign(nullptr);
    ListCampaigns();
    // Shows the last campaign that remains, or opens the name panel when none does.
    SetPanelMode(false);
    return true;
}

std::vector<String> SinglePlayerSetup::SavedGamesOf(const String& name) const
{
    // The folder exists, so reading it creates nothing.
    Campaign campaign(name);
    campaign.ReadCampaignStatus();
    campaign.ReadScenarioList(campaign.mSide);
    std::vector<String> games;
    for (const Scenario& scenario : campaign.mScenarios) {
        const String base = MissionBaseName(scenario.GetMissionFile());
        // Must build names as SavedGamePath does, or a deletion would miss files: mission file
        // "Alpha.ext" gives "Alpha.Sav" in both.
        if (base.Length() > 0)
            games.push_back(base + ".Sav");
    }
    return games;
}

bool SinglePlayerSetup::CanMakeCampaign(const String& name) const
{
    if (!campaignname::IsSafeName(name)) {
        gLogStream << "SinglePlayerSetup: \"" << name << "\" cannot name a campaign\n";
        gLogStream.Flush();
        return false;
    }
    const String folder = campaignname::FolderPath(SaveFolder(), name);
    // Both the folder and the status file in it are tested, since a link at either place would
    // send the status file somewhere else.
    if (campaignname::IsLink(folder) || campaignname::IsLink(folder + "\\" + campaignname::kStatusFile)) {
        gLogStream << "SinglePlayerSetup: the campaign folder " << folder << " is a link; not used\n";
        gLogStream.Flush();
        return false;
    }
    return true;
}

// Runs up to twice for one name: first with ask set, from Ok or Enter, and again without it when
// the player agrees to replace a campaign. The name stays in the field between the two calls.
void SinglePlayerSetup::ConfirmNewCampaign(bool ask)
{
    if (!IsNewCampaignPanelShown() || mCampNameEntry == nullptr)
        return;
    // A copy, because the field is emptied and refilled further down while the name is still
    // needed.
    const String name = mCampNameEntry->mText;
    if (name.Length() == 0)
        return;
    if (mAvailCamps != nullptr && mAvailCamps->ContainsLine(name)) {
        if (ask) {
            Ask(kQuestionReplaceName, kTextReplaceName);
            return;
        }
        // The old campaign goes first; the field is empty meanwhile so that
        // showing the remaining campaigns does not make one of this name.
        mCampNameEntry->ClearText();
        const bool deleted = DeleteCampaign(ListedName(name));
        // CreateCampaign reads the name from the field, so it has to be back before that call. It
        // is also put back when the deletion failed, so the player can change it.
        mCampNameEntry->SetText(name);
        // A campaign that could not be removed is never written over.
        if (!deleted)
            return;
    }
    ClearHighlight(mDeleteCampaignBtn);
    ClearHighlight(mNewCampaignBtn);
    // A campaign that cannot be written is not started; the name stays in
    // the field.
    if (!CreateCampaign())
        return;
    // This selects and shows the last filled row, which can replace the campaign just made as the
    // shown one; the check that follows puts that right.
    SetPanelMode(false);
    // The new campaign is the one to play, wherever the list put it.
    Campaign* shown = ShownCampaign();
    if (mAvailCamps != nullptr && (shown == nullptr || shown->mName != name)) {
        for (int i = 0; i < mAvailCamps->LineCount(); ++i) {
            if (mAvailCamps->GetLine(i) == name) {
                mAvailCamps->SetSelectedLine(i);
                ShowCampaign();
                break;
            }
        }
    }
    // A new campaign goes straight on to loading its first scenario.
    ResumeCampaign();
}

void SinglePlayerSetup::CancelNewCampaign()
{
    if (!IsNewCampaignPanelShown())
        return;
    ClearHighlight(mDeleteCampaignBtn);
    // Emptied before the page is refreshed, or ShowCampaign would create a campaign of the
    // abandoned name.
    if (mCampNameEntry != nullptr)
        mCampNameEntry->ClearText();
    SetPanelMode(false);
    ShowCampaign();
    // With an empty list SetPanelMode(false) has just shown the name panel again and turned New
    // Campaign off. Hiding the one and enabling the other here closes the panel and leaves a way
    // to reopen it.
    ShowIf(mNewCampaign, false);
    EnableIf(mNewCampaignBtn, true);
    ClearHighlight(mNewCampaignBtn);
    // The hidden name field must not keep the keyboard.
    TakeRoles();
}

// Gives the list's own line for a name it finds, else the name unchanged, so that a deletion works
// on the name as it is listed.
String SinglePlayerSetup::ListedName(const String& name) const
{
    const int line = mAvailCamps != nullptr ? mAvailCamps->FindLine(name) : -1;
    return line >= 0 ? mAvailCamps->GetLine(line) : name;
}

// ---- starting a scenario -----------------------------------------------------------

void SinglePlayerSetup::ResumeCampaign()
{
    Campaign* campaign = ShownCampaign();
    if (campaign == nullptr || WorldRules() == nullptr)
        return;
    WorldRules()->mReplayingScenario = false;
    SetCursorShown(false);
    // Plays the campaign's current scenario, whichever row of the mission list is selected.
    WorldRules()->SelectScenario(campaign->mCurrent);
    StartLoading();
}

void SinglePlayerSetup::StartSelectedScenario()
{
    Campaign* campaign = ShownCampaign();
    if (campaign == nullptr || WorldRules() == nullptr)
        return;
    const int selected = SelectedScenario();
    // With current scenario 4, choosing row 4 plays on, while choosing row 2 counts as a replay.
    if (selected == campaign->mCurrent) {
        SetCursorShown(false);
        WorldRules()->SelectScenario(selected);
        WorldRules()->mReplayingScenario = false;
    } else {
        // An earlier scenario again: the selection made in the list stands.
        WorldRules()->mReplayingScenario = true;
        SetCursorShown(false);
    }
    StartLoading();
}

// Swaps the mission while a waiting screen is shown, and ends on the mission briefing. The three
// steps are drawn before the old mission is unloaded, between unloading and loading, and after
// loading; the cursor comes back only then.
void SinglePlayerSetup::StartLoading()
{
    ScreenSwitcher* switcher = AppScreenSwitcher();
    if (switcher != nullptr)
        switcher->SwitchTo(ScreenSwitcher::kEnterBriefing);
    LoadScreen::StepAndPresent(1.0f);
    if (gGameApp != nullptr)
        gGameApp->UnloadMission();
    LoadScreen::StepAndPresent(1.0f);
    if (WorldRules() != nullptr)
        gGameApp->LoadMission(ScenarioFilePath(WorldRules()->mMission.mMissionFile));
    LoadScreen::StepAndPresent(1.0f);
    SetCursorShown(true);
    // Loading may end or replace the front end, so the pointer taken at the start is used only if
    // the application still holds the same switcher.
    if (switcher != nullptr && switcher == AppScreenSwitcher())
        switcher->SwitchTo(ScreenSwitcher::kMissionBrief);
    // Comes after the load because it needs the local force and the scenario index of the new
    // mission.
    MarkLostCommanders();
}

void SinglePlayerSetup::MarkLostCommanders()
{
    Campaign* campaign = ShownCampaign();
    if (campaign == nullptr || WorldRules() == nullptr)
        return;
    CommanderList* commanders = WorldRules()->GetCommanderList(WorldRules()->mLocalForce);
    if (commanders == nullptr)
        return;
    // A loss counts only in later scenarios. A commander lost in scenario 2 is marked in scenario
    // 3, but is available again when scenario 1 or 2 is replayed. The loop stops at the smaller of
    // the two table sizes.
    for (int i = 0; i < Campaign::kCommanderCount && i < CommanderList::kMaxCommanders; ++i)
        commanders->mProfiles[i].mLost = campaign->mCommanderLost[i] < WorldRules()->mScenarioIndex;
}

// Stores the path as well as answering, because LoadSavedGame needs it only after the player has
// replied. A failed search empties it, so no earlier path lingers.
bool SinglePlayerSetup::FindSavedGame()
{
    const String path = SavedGamePath(SelectedScenario());
    if (IsSavedGame(path)) {
        mSavedGamePath = path;
        return true;
    }
    mSavedGamePath = String("");
    return false;
}

String SinglePlayerSetup::CampaignFolder() const
{
    const Campaign* campaign = ShownCampaign();
    return campaign != nullptr ? campaign->mSaveFolder : String("");
}

String SinglePlayerSetup::SavedGamePath(int scenario) const
{
    const Campaign* campaign = ShownCampaign();
    // SelectedScenario returns -1 when no mission is selected; that ends here as an empty path,
    // which IsSavedGame rejects.
    if (campaign == nullptr || scenario < 0 || scenario >= static_cast<int>(campaign->mScenarios.size()))
        return String("");
    const String folder = campaign->mSaveFolder;
    const String base = MissionBaseName(campaign->GetScenario(scenario).GetMissionFile());
    // Without this an empty folder would give a path that starts at the root of the drive.
    if (folder.Length() == 0 || base.Length() == 0)
        return String("");
    return folder + "\\" + base + ".Sav";
}

// ---- questions -----------------------------------------------------------------------

void SinglePlayerSetup::Ask(int question, int text)
{
    // Set before the pop-up opens, so that the number is in place whenever the answer arrives.
    if (gGameApp != nullptr && gGameApp->mInputHandler != nullptr)
        gGameApp->mInputHandler->mFrontEndStatus = question;
    if (UIManager* ui = GameUI())
        ui->ShowPopup(true, text, kPopupMode);
}

void SinglePlayerSetup::AnswerQuestion(bool first)
{
    if (gGameApp == nullptr || gGameApp->mInputHandler == nullptr)
        return;
    switch (gGameApp->mInputHandler->mFrontEndStatus) {
    // Both answers go on to play: the first from the saved game, the second from a newly loaded
    // mission.
    case kQuestionSavedGame:
        if (first)
            LoadSavedGame();
        else
            StartSelectedScenario();
        break;
    case kQuestionDelete:
        if (first)
            DeleteCampaign(SelectedCampaignName());
        break;
    // Agreeing calls ConfirmNewCampaign without the question, or it would be asked again.
    // Declining returns the keyboard to the name field for another name.
    case kQuestionReplaceName:
        if (first)
            ConfirmNewCampaign(false);
        else if (VUIManager* manager = VUIManager::Current(); manager != nullptr && mCampNameEntry != nullptr)
            manager->SetRoleComponent(mCampNameEntry, VUIManager::kRoleKeyFocus);
        break;
    default:
        break;
    }
}

void SinglePlayerSetup::LoadSavedGame()
{
    if (gGameApp == nullptr)
        return;
    const int localSide = WorldRules() != nullptr ? WorldRules()->GetLocalForceSide() : 0;
    const Campaign* campaign = ShownCampaign();
    // The side of the local force comes first, then the campaign's, then the United States. With
    // no local force and a Chinese campaign the loading screen gets China.
    if (ScreenSwitcher* switcher = AppScreenSwitcher())
        switcher->mSide = localSide != 0 ? localSide : campaign != nullptr ? campaign->mSide : kSideUS;
    // Loads nothing itself: it leaves the file and a pending flag with the application.
    gGameApp->mReplayFile = mSavedGamePath;
    gGameApp->mJournalLoadPending = true;
}

// ---- messages ------------------------------------------------------------------------

bool SinglePlayerSetup::HandleMessage(const UIMessage& msg)
{
    if (msg.sender == nullptr)
        return ProcessContainer::HandleMessage(msg);
    const String name = msg.sender->mName;
    switch (msg.type) {
    // An activation handled here stops here; presses and text changes also go on to the base
    // class.
    case kUIActivated:
        if (OnActivated(name, msg))
            return true;
        break;
    case kUIPressed:
        OnPressed(name);
        break;
    case kUITextChanged:
        if (msg.sender == mCampNameEntry)
            TakeRoles();
        break;
    default:
        break;
    }
    return ProcessContainer::HandleMessage(msg);
}

bool SinglePlayerSetup::OnActivated(const String& name, const UIMessage& msg)
{
    // The pop-up is recognised by its type and before the names are compared. Any answer other
    // than Ok counts as the second choice.
    if (dynamic_cast<DialogOkPopup*>(msg.sender) != nullptr) {
        AnswerQuestion(msg.param1 == DialogOkPopup::kAnswerOk);
    } else if (name == "New Campaign") {
        // The toggles are set before the panel opens, because SetPanelMode takes the flag to show
        // from USAll.
        if (mUSAll != nullptr)
            mUSAll->SetOn(true);
        if (mChinaAll != nullptr)
            mChinaAll->SetOn(false);
        SetPanelMode(true);
    } else if (name == "Resume Campaign") {
        ResumeCampaign();
    } else if (name == "Delete Campaign") {
        if (SelectedCampaignName().Length() > 0)
            Ask(kQuestionDelete, kTextDelete);
    } else if (name == "Mission Briefing") {
        if (FindSavedGame())
            Ask(kQuestionSavedGame, kTextSavedGame);
        else
            StartSelectedScenario();
    } else if (name == "ToMainMenu") {
        if (ScreenSwitcher* switcher = AppScreenSwitcher())
            switcher->SwitchTo(ScreenSwitcher::kMainMenu);
    } else if (name == "Ok") {
        ConfirmNewCampaign(true);
    } else if (name == "Cancel") {
        CancelNewCampaign();
    } else if (msg.sender == mCampNameEntry && msg.param2 == 1 && msg.param1 == kKeyEscape) {
        // Escape typed into the name: the field has given the keys back.
        OnEscape();
    } else if (msg.sender == mCampNameEntry && msg.param2 == 1) {
        // Escape was taken out by the branch above, so the check of the last character does not
        // see it.
        OnNameTyped();
    } else {
        return false;
    }
    return true;
}

void SinglePlayerSetup::OnPressed(const String& name)
{
    if (name == "USAll" || name == "ChinaAll") {
        const bool us = name == "USAll";
        // The pressed side stays on: one of the two is always chosen.
        if (mUSAll != nullptr)
            mUSAll->SetOn(us);
        if (mChinaAll != nullptr)
            mChinaAll->SetOn(!us);
        ShowIf(mFlagUs, us);
        ShowIf(mFlagCh, !us);
    } else if (name == "AvailCamps" && mAvailCamps != nullptr) {
        // A press can leave a row without text selected; the last filled row is taken instead, so
        // that a campaign stays chosen.
        if (mAvailCamps->GetSelectedText().Length() == 0 && mAvailCamps->LineCount() > 0)
            SelectLastFilledRow(mAvailCamps, false);
        ShowCampaign();
    } else if (name == "CurrMission" && mCurrMission != nullptr) {
        if (mCurrMission->GetSelectedText().Length() == 0)
            SelectLastFilledRow(mCurrMission, true);
        // Keeps the rules engine in step with the list. StartSelectedScenario relies on this for a
        // replay, where it does not select the scenario again.
        if (WorldRules() != nullptr)
            WorldRules()->SelectScenario(SelectedScenario());
    }
}

void SinglePlayerSetup::OnNameTyped()
{
    if (mCampNameEntry == nullptr || mCampNameEntry->mText.Length() == 0)
        return;
    const int language = AppOptions() != nullptr ? AppOptions()->mLanguage : 0;
    // Runs as the name is typed, so taking off one character is enough: a name one over the limit
    // is back at the limit. The language decides which characters are kept.
    if (static_cast<size_t>(mCampNameEntry->mText.Length()) > campaignname::kMaxNameLength ||
        !campaignname::KeepsLastChar(mCampNameEntry->mText, language))
        mCampNameEntry->RemoveLastChar();
}

bool SinglePlayerSetup::OnChar(const UIMessage& msg)
{
    if (msg.param1 == kKeyEnter) {
        ConfirmNewCampaign(true);
        return true;
    }
    if (msg.param1 == kKeyEscape) {
        OnEscape();
        return true;
    }
    return false;
}

// Goes back one level: from the name panel to the campaign list, and from the list to the main
// menu.
void SinglePlayerSetup::OnEscape()
{
    if (IsNewCampaignPanelShown()) {
        CancelNewCampaign();
        // Without a campaign the name box was all the screen had to show:
        // closing it leaves for the main menu at once.
        if (HasCampaigns())
            return;
    }
    if (ScreenSwitcher* switcher = AppScreenSwitcher())
        switcher->SwitchTo(ScreenSwitcher::kMainMenu);
}

// ---- helpers -------------------------------------------------------------------------

void SinglePlayerSetup::TakeRoles()
{
    VUIManager* manager = VUIManager::Current();
    if (manager == nullptr)
        return;
    // Giving all three roles to the screen takes them from the name field, or from whichever
    // widget held them.
    for (int role : {VUIManager::kRoleWheel, VUIManager::kRoleKeyFocus, VUIManager::kRoleSelection})
        manager->SetRoleComponent(this, role);
}

void SinglePlayerSetup::EnableInfoControls(bool on)
{
    // The casts give the list a single element type, which a braced list in a range-for needs.
    for (VComponent* control : {static_cast<VComponent*>(mNewCampaignBtn), static_cast<VComponent*>(mDeleteCampaignBtn),
                                static_cast<VComponent*>(mResumeCampaignBtn),
                                static_cast<VComponent*>(mMissionBriefingBtn), static_cast<VComponent*>(mCurrMission),
                                static_cast<VComponent*>(mAvailCamps)})
        EnableIf(control, on);
    ShowIf(mDisabledSurface, !on);
}

void SinglePlayerSetup::ShowFlags()
{
    const bool us = IsOn(mUSAll);
    ShowIf(mFlagUs, us);
    ShowIf(mFlagCh, !us);
}

void SinglePlayerSetup::SetSideText(bool us)
{
    SetLabelText(mAllUSChina, us ? TextOf(mUSAll) : TextOf(mChinaAll));
}

bool SinglePlayerSetup::HasCampaigns() const
{
    return mAvailCamps != nullptr && mAvailCamps->LineCount() > 0;
}

// The panel's visible attribute is the only record of which panel is open, so showing or hiding it
// also changes what Enter, Escape and Cancel do.
bool SinglePlayerSetup::IsNewCampaignPanelShown() const
{
    return mNewCampaign != nullptr && mNewCampaign->IsAttribute(kAttrVisible);
}

int SinglePlayerSetup::SelectedScenario() const
{
    if (mCurrMission == nullptr)
        return -1;
    const int row = mCurrMission->GetSelectedIndex();
    if (row < 0)
        return -1;
    const int line = row + mCurrMission->mScrollOffset;
    return line < mCurrMission->LineCount() ? line : -1;
}

String SinglePlayerSetup::SelectedCampaignName() const
{
    return mAvailCamps != nullptr ? mAvailCamps->GetSelectedText() : String("");
}

Campaign* SinglePlayerSetup::ShownCampaign() const
{
    // The rules engine's pointer is used when it owns the campaign, since it may have been given
    // another one elsewhere. Null is a normal result that callers test for.
    return mOwnsCampaign || WorldRules() == nullptr ? mCampaign : WorldRules()->mCampaign;
}

void SinglePlayerSetup::SetShownCampaign(Campaign* campaign)
{
    // Setting the same campaign again must not delete it. A different one frees the old only if
    // the screen owned it, and this is decided before the ownership flag changes below.
    if (mOwnsCampaign && campaign != mCampaign)
        delete mCampaign;
    // The rules engine owns the campaign it is given; without one the
    // screen keeps it.
    mOwnsCampaign = WorldRules() == nullptr;
    if (WorldRules() != nullptr)
        WorldRules()->SetCampaign(campaign);
    mCampaign = campaign;
}
