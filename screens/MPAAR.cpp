/*
 * Shows the report after a networked battle: the local force's result, and for one selected force
 * its tallies, objectives and platoons. Show takes the local force and roster from the rules
 * engine, logs the results and calls ShowForce, which fills the page and calls ShowObjectives and
 * ShowPlatoon in turn. Button presses come in through HandleMessage and lead back to those same
 * methods. mShownForce and mShownIndex hold the selection the lower methods read, so ShowForce
 * must set them first. Continue moves the network phase on, and players who joined a host get only
 * the disconnect button.
 */
#include "screens/MPAAR.h"

#include <string>
#include <vector>

#include "app/AppAccess.h"
#include "app/GameApp.h"
#include "core/Clock.h"
#include "core/LogStream.h"
#include "core/SafeText.h"
#include "game/Arbiter.h"
#include "game/CommanderList.h"
#include "game/Force.h"
#include "game/ForceRoster.h"
#include "game/Objective.h"
#include "game/Player.h"
#include "game/RulesEngine.h"
#include "game/Sides.h"
#include "screens/AAR.h"
#include "screens/ComponentNames.h"
#include "screens/MPSetupSlots.h"
#include "screens/MissionBriefPage.h"
#include "screens/PlanningTabs.h"
#include "screens/ScreenSwitcher.h"
#include "ui/VButton.h"
#include "ui/VContainer.h"
#include "ui/VTextBtnBox.h"
#include "ui/WidgetCalls.h"
#include "world/WorldAccess.h"

namespace {

// Position i stands for force i + 1, since forces are numbered from 1; the loops over these
// buttons rely on that.
const char* const kSelectPlayerNames[MPAAR::kPlayerButtons] = {"SelectPlayer1Btn", "SelectPlayer2Btn",
                                                                "SelectPlayer3Btn", "SelectPlayer4Btn"};
const char* const kCompleteNames[MPAAR::kShownObjectives] = {"Obj1Complete", "Obj2Complete", "Obj3Complete"};
const char* const kIncompleteNames[MPAAR::kShownObjectives] = {"Obj1Inc", "Obj2Inc", "Obj3Inc"};
// The phase every machine returns to from the report.
constexpr int kLobbyPhase = 1;

void ShowAndEnable(VComponent* widget, bool on)
{
    if (widget == nullptr)
        return;
    widget->Show(on);
    widget->Enable(on);
}

String Decimal(int32_t value)
{
    return String(std::to_string(value).c_str());
}

// A text of the game's data or of a peer as one safe label line.
String SafeLabel(const String& text, size_t maxBytes)
{
    return String(safetext::Clean(static_cast<const char*>(text), maxBytes).c_str());
}

// Zero without a rules engine. ShowPlayerButtons depends on this: it uses WorldRules() unchecked,
// but only for buttons below this count.
int MissionForceCount()
{
    return WorldRules() != nullptr ? WorldRules()->mMission.mForceCount : 0;
}

int SideOf(const Force& force)
{
    return force.mSide;
}

} // namespace

MPAAR::MPAAR()
    : mContinueBtn(nullptr), mDisconnectBtn(nullptr), mChat(nullptr), mPlayerName(nullptr), mPlayerNameText(nullptr),
      mSelectPlayer(), mDestroyedMarks(), mObjComplete(), mObjInc(), mObjectiveText(nullptr), mFlagUs(nullptr),
      mFlagCh(nullptr), mPlayerForce(nullptr), mShownForce(nullptr), mShownIndex(0), mRoster(nullptr), mObjectives(),
      mDisconnectSwapped(false)
{
}

MPAAR::~MPAAR() = default;

const String& MPAAR::GetClassName() const
{
    return kTypeMPAAR;
}

void MPAAR::FinishLoad()
{
    VComponent::FinishLoad();
    mContinueBtn = FindBelow<VButton>("ContinueBtn");
    mDisconnectBtn = FindBelow<VButton>("DisconnectBtn");
    mChat = FindBelow("Chat");
    // The chat panel's messages reach the report too.
    if (auto* chat = dynamic_cast<VContainer*>(mChat))
        chat->mForwardToParent = true;
    // The widgets are looked up once here and kept as plain pointers. One that is absent from the
    // layout stays null, and the code that uses it has to allow for that.
    mPlayerName = FindBelow("PlayerName");
    mPlayerNameText = FindBelow("PlayerNameText");
    for (int i = 0; i < kPlayerButtons; ++i)
        mSelectPlayer[i] = FindBelow<VButton>(kSelectPlayerNames[i]);
    mBar.FindChildren(*this);
    for (int i = 0; i < ForceConfigPlatoonBar::kTankSlots; ++i)
        mDestroyedMarks[i] = FindBelow(("DestroyedMark" + std::to_string(i + 1)).c_str());
    // Each objective has two buttons in one place, complete and incomplete, of which
    // ShowObjectives makes at most one visible.
    for (int j = 0; j < kShownObjectives; ++j) {
        mObjComplete[j] = FindBelow<VButton>(kCompleteNames[j]);
        mObjInc[j] = FindBelow<VButton>(kIncompleteNames[j]);
    }
    mObjectiveText = FindBelow<VTextBtnBox>("ObjectiveText");
    mFlagUs = FindBelow("FlagUs");
    mFlagCh = FindBelow("FlagCh");
}

void MPAAR::Show(bool on)
{
    ProcessContainer::Show(on);
    if (mChat != nullptr)
        mChat->Show(on);
    if (!on) {
        // Forgetting the shown force is needed for the next showing: ShowForce returns early for a
        // force already shown, and would leave the old report's figures in place.
        mPlayerForce = nullptr;
        mShownForce = nullptr;
        mShownIndex = 0;
        for (Objective*& objective : mObjectives)
            objective = nullptr;
        // SwapTexts exchanges the two texts, so it must run an even number of times between
        // showings. The flag records whether a swap is outstanding.
        if (mDisconnectSwapped && mDisconnectBtn != nullptr)
            mDisconnectBtn->SwapTexts();
        mDisconnectSwapped = false;
        return;
    }
    if (WorldRules() == nullptr)
        return;
    RulesEngine& rules = *WorldRules();
    mPlayerForce = rules.GetLocalForce();
    SetLabelText(FindBelow("MapName"), SafeLabel(rules.mMission.GetDisplayName(), safetext::kMaxLineBytes));
    const Clock* clock = gGameApp != nullptr ? gGameApp->mClock : nullptr;
    const std::string battleTime = AAR::FormatBattleTime(clock != nullptr ? clock->mGameTime : 0.0f);
    SetLabelText(FindBelow("TimeText"), String(battleTime.c_str()));
    // Set before ShowResult and ShowForce, which both read the tallies from it. The rules engine
    // keeps ownership; the pointer is fetched anew at each showing.
    mRoster = rules.mRoster.get();
    ShowResult(battleTime);
    const bool mayContinue = !PlanningTabs::IsJoiningPlayer();
    ShowAndEnable(mContinueBtn, mayContinue);
    // The flag test keeps a second showing without a hide in between from swapping the texts back.
    if (!mayContinue && !mDisconnectSwapped && mDisconnectBtn != nullptr) {
        mDisconnectBtn->SwapTexts();
        mDisconnectSwapped = true;
    }
    ShowPlayerButtons();
    // The page opens on the local player's own force; ShowPlayerButtons has run by then, so its
    // button can be marked as selected.
    ShowForce(rules.mLocalForce);
}

void MPAAR::ShowResult(const std::string& battleTime)
{
    // Without a local force, or with a result that is not a win, the page shows the lost banner.
    const bool won = mPlayerForce != nullptr && mPlayerForce->mResult == Force::kWon;
    ShowIf(FindBelow("WonBanner"), won);
    ShowIf(FindBelow("SuccessText"), won);
    ShowIf(FindBelow("LostBanner"), !won);
    ShowIf(FindBelow("FailureText"), !won);
    // Every machine logs every force's result and the tallies its page
    // shows, so the machines can be compared after a network game.
    gLogStream << "MPAAR: " << (won ? "won" : "lost") << " after " << battleTime.c_str() << "; results";
    // Slot 0 is no force, so counting starts at 1, and the slot limit guards against a mission
    // that names more forces than the engine holds. An entry reads like "1:won lost 3 of 12 killed
    // 9 of 14".
    for (int force = 1; force <= MissionForceCount() && force < RulesEngine::kForceSlots; ++force) {
        const Force* shown = WorldRules() != nullptr ? WorldRules()->GetForce(force) : nullptr;
        const int32_t result = shown != nullptr ? shown->mResult : 0;
        gLogStream << " " << force << ":" << (result == Force::kWon ? "won" : result == Force::kLost ? "lost" : "none");
        if (shown != nullptr && mRoster != nullptr)
            gLogStream << " lost " << mRoster->GetForceVehiclesLost(shown) << " of "
                       << mRoster->GetForceVehicleTotal(shown) << " killed "
                       << mRoster->GetEnemyVehiclesLost(shown->mTeam) << " of "
                       << mRoster->GetEnemyVehicleTotal(shown->mTeam);
    }
    gLogStream << "\n";
    gLogStream.Flush();
}

void MPAAR::ShowPlayerButtons()
{
    const int count = MissionForceCount();
    for (int i = 0; i < kPlayerButtons; ++i) {
        VButton* button = mSelectPlayer[i];
        if (button == nullptr)
            continue;
        // A mission with three forces uses the first three buttons; the fourth is hidden and
        // disabled.
        const bool used = i < count;
        ShowAndEnable(button, used);
        if (!used)
            continue;
        // The same colour serves the normal and the pressed look, so a player's name keeps its
        // colour when the button is selected.
        const uint32_t color = mpsetup::ForceLabelColor(WorldRules()->GetForceTeam(i + 1), i + 1);
        button->mTextColor = color;
        button->mPressedColor = color;
        // A plain button would fill its pressed look with the text colour
        // too, hiding the name; the plates keep it readable in every look.
        mpsetup::ShowNamePlate(button, color, kLightTabPicture, kDarkTabPicture);
        // Force names arrive with the game's set-up from the host.
        button->SetText(SafeLabel(WorldRules()->mMission.GetForceName(i + 1), safetext::kMaxLineBytes));
    }
}

void MPAAR::ShowForce(int force)
{
    // The number is used as an index into the engine's per-force arrays below, so it is checked
    // against both the mission's count and the slot limit.
    if (WorldRules() == nullptr || force < 1 || force > MissionForceCount() || force >= RulesEngine::kForceSlots)
        return;
    Force* shown = WorldRules()->GetForce(force);
    // Returns before any widget is touched when the force is already shown. The button state is
    // then left to HandleMessage, which presses the shown force's button again after a click.
    if (shown == nullptr || (mShownForce == shown && mShownIndex == force))
        return;
    // Exactly the button of this force is on: force 2 sets index 1 and releases the others.
    for (int i = 0; i < kPlayerButtons; ++i)
        MissionBriefPage::SetButtonOn(mSelectPlayer[i], i == force - 1);
    const Player* player = WorldRules()->GetPlayer(WorldRules()->mForcePlayer[force]);
    SetLabelText(mPlayerNameText, player != nullptr ? SafeLabel(player->mName, safetext::kMaxNameBytes)
                                                    : String(kNoPlayerName));
    // Must come before the calls below: ShowObjectives reads the index, and ShowPlatoon reads
    // both.
    mShownForce = shown;
    mShownIndex = force;
    ShowIf(mFlagUs, SideOf(*shown) == kSideUS);
    ShowIf(mFlagCh, SideOf(*shown) != kSideUS);
    if (mRoster != nullptr)
        ShowTallies(*shown);
    ShowObjectives();
    // Opens on the force's first platoon that has vehicles according to the roster, or on slot 0
    // without a roster.
    ShowPlatoon(mRoster != nullptr ? mRoster->GetFirstOccupiedPlatoon(force) : 0);
}

void MPAAR::ShowTallies(const Force& force)
{
    // The caller has checked mRoster. Losses are counted for the force itself but kills for its
    // team, so two forces of one team show different losses and the same kill figures.
    SetLabelText(FindBelow("NumberLostText"), Decimal(mRoster->GetForceVehiclesLost(&force)));
    SetLabelText(FindBelow("LostTotalText"), Decimal(mRoster->GetForceVehicleTotal(&force)));
    SetLabelText(FindBelow("NumberKilledText"), Decimal(mRoster->GetEnemyVehiclesLost(force.mTeam)));
    SetLabelText(FindBelow("KilledTotalText"), Decimal(mRoster->GetEnemyVehicleTotal(force.mTeam)));
}

VButton* MPAAR::ObjectiveButton(int j) const
{
    if (mObjComplete[j] == nullptr || mObjInc[j] == nullptr)
        return nullptr;
    // Goes by visibility, so it is meaningful only after ShowObjectives has set the pair. If
    // either button is missing the pair counts as absent.
    return mObjComplete[j]->IsAttribute(kAttrVisible) ? mObjComplete[j] : mObjInc[j];
}

void MPAAR::ShowObjectives()
{
    // Index 0 means no force is shown, and every entry then becomes null.
    const std::vector<Objective*>* list =
        WorldRules() != nullptr && mShownIndex > 0 ? &WorldRules()->mForceObjectives[mShownIndex] : nullptr;
    for (int j = 0; j < kShownObjectives; ++j) {
        // Filled before the buttons are tested, so an objective's text can be selected even where
        // its buttons are missing. With two objectives the third entry is null and both its
        // buttons are hidden.
        mObjectives[j] = list != nullptr && static_cast<size_t>(j) < list->size() ? (*list)[static_cast<size_t>(j)]
                                                                                  : nullptr;
        if (mObjComplete[j] == nullptr || mObjInc[j] == nullptr)
            continue;
        const Objective* objective = mObjectives[j];
        mObjComplete[j]->Show(objective != nullptr && objective->mDone);
        mObjInc[j]->Show(objective != nullptr && !objective->mDone);
    }
    // Cleared here because SelectObjective returns without touching the text when the force has no
    // first objective.
    if (mObjectiveText != nullptr)
        mObjectiveText->Clear();
    SelectObjective(0);
}

void MPAAR::SelectObjective(int index)
{
    if (index < 0 || index >= kShownObjectives || mObjectives[index] == nullptr || mObjectiveText == nullptr)
        return;
    mObjectiveText->SetWrappedText(mObjectives[index]->mText);
    for (int j = 0; j < kShownObjectives; ++j) {
        // Releases the other objectives' buttons as it presses this one, so one objective is
        // marked at a time.
        if (mObjectives[j] != nullptr)
            MissionBriefPage::SetButtonOn(ObjectiveButton(j), j == index);
    }
}

void MPAAR::ShowPlatoon(int slot)
{
    if (slot < 0 || slot >= ForceConfigPlatoonBar::kPlatoonSlots)
        return;
    mBar.PressToggle(slot);
    // The bar shows its platoons in two groups: slots 0 to 7 belong to the first, and from slot 8
    // the second is shown.
    mBar.ShowGroup(slot < 8);
    // Without a roster the pictures stay as they were.
    if (mRoster == nullptr || mShownForce == nullptr || WorldRules() == nullptr)
        return;
    // The roster gives the commander's index for this force and slot, and the force's own
    // commander list turns it into a profile. Without a list the face is given null.
    const CommanderList* commanders = WorldRules()->GetCommanderList(mShownIndex);
    mBar.ShowCommanderFace(commanders != nullptr
                               ? &commanders->GetProfile(mRoster->GetCommanderIndex(mShownIndex, slot))
                               : nullptr);
    // Vehicle picture and destroyed mark share the index, so mark i always belongs to tank i.
    for (int i = 0; i < ForceConfigPlatoonBar::kTankSlots; ++i) {
        AAR::ShowVehicle(mBar.mTanks[i], SideOf(*mShownForce), mRoster->GetVehicleName(mShownIndex, slot, i));
        ShowIf(mDestroyedMarks[i], mRoster->IsVehicleLost(mShownIndex, slot, i));
    }
}

void MPAAR::Continue()
{
    // A joining player's button is hidden; should a press still arrive it
    // does nothing.
    if (PlanningTabs::IsJoiningPlayer() || WorldArbiter() == nullptr)
        return;
    // The change goes through the arbiter as a network phase; this method does not switch the
    // screen itself.
    WorldArbiter()->SetNetworkPhase(kLobbyPhase);
}

bool MPAAR::HandleMessage(const UIMessage& msg)
{
    // Asked before anything else. The base still gets an answered pop-up's message, but the button
    // tests below are skipped.
    if (PlanningTabs::OnPopupAnswer(msg))
        return ProcessContainer::HandleMessage(msg);
    VComponent* sender = msg.sender;
    // With a null sender excluded here, the comparisons below cannot match a widget pointer that
    // is null because its widget was not found.
    if (msg.type != kUIPressed || sender == nullptr)
        return ProcessContainer::HandleMessage(msg);
    if (sender == mContinueBtn) {
        Continue();
        return true;
    }
    if (sender == mDisconnectBtn) {
        if (ScreenSwitcher* switcher = AppScreenSwitcher())
            switcher->SwitchTo(ScreenSwitcher::kMultiplayerSetup);
        return true;
    }
    for (int i = 0; i < kPlayerButtons; ++i) {
        if (sender == mSelectPlayer[i]) {
            ShowForce(i + 1);
            // A click on the shown force's toggle must not leave it up.
            if (mShownIndex >= 1 && mShownIndex <= kPlayerButtons)
                MissionBriefPage::SetButtonOn(mSelectPlayer[mShownIndex - 1], true);
            return true;
        }
    }
    // Matched by name, as the report holds no pointer to this button. It switches the visible
    // group and leaves the shown platoon's details alone.
    if (sender->mName == "SwitchPlatoons") {
        mBar.SwitchGroup();
        return true;
    }
    for (int j = 0; j < kShownObjectives; ++j) {
        // Either button of the pair selects the same objective, whichever is visible.
        if (sender == mObjComplete[j] || sender == mObjInc[j]) {
            SelectObjective(j);
            return true;
        }
    }
    int slot = 0;
    // The bar decides whether the sender is one of its toggles and, if so, writes its number to
    // slot for ShowPlatoon.
    if (mBar.OnTogglePressed(sender, slot)) {
        ShowPlatoon(slot);
        return true;
    }
    return ProcessContainer::HandleMessage(msg);
}

bool MPAAR::OnChar(const UIMessage& msg)
{
    // Enter is consumed without effect; other characters are reported as unhandled and are not
    // passed to the base.
    return msg.type == kUIChar && msg.param1 == kKeyEnter;
}

bool MPAAR::OnKeyDown(const UIMessage& msg)
{
    // Escape is consumed here, so it does not reach the base and the report stays open.
    if (msg.param1 == kKeyEscape)
        return true;
    return ProcessContainer::OnKeyDown(msg);
}
