/*
 * Fills the client's view of a multiplayer setup from the rules engine and answers its controls.
 * OnShown fills the player lists first, then the mission's labels, then the values of the force
 * slots. ShowMission puts dashes on slots outside the mission, while RefreshForceSlots writes the
 * points of those within its force count along with the time limits. HandleMessage sends a player
 * choice or returns to the browser, and leaves other messages to MPSetupScreen.
 */
#include "screens/MultiplayerClient.h"

#include <string>

#include "app/GameApp.h"
#include "game/GameMessages.h"
#include "game/RulesEngine.h"
#include "ui/VButton.h"
#include "ui/VDropDownListBox.h"
#include "ui/WidgetCalls.h"
#include "world/WorldAccess.h"

MultiplayerClient::MultiplayerClient()
    : mPtsText{}, mMapText(nullptr),
      mClientPlayersText(nullptr), mClientMapSizeText(nullptr), mClientChooseCommandersBtn(nullptr),
      mClientBriefTimeText(nullptr), mClientGameTimeText(nullptr), mClientGameTypeText(nullptr)
{
}

MultiplayerClient::~MultiplayerClient() = default;

const String& MultiplayerClient::GetClassName() const
{
    // Static because the method returns a reference, which has to outlive the call.
    static const String kName("MultiplayerClient");
    return kName;
}

void MultiplayerClient::FinishLoad()
{
    MPSetupScreen::FinishLoad();
    for (int i = 0; i < mpsetup::kSlots; ++i) {
        // Widget names count from 1 and the array from 0, so "PtsText1" lands in mPtsText[0].
        const std::string slot = std::to_string(i + 1);
        mPtsText[i] = FindChild(("PtsText" + slot).c_str());
    }
    mMapText = FindChild("MapText");
    mClientPlayersText = FindChild("ClientPlayersText");
    mClientMapSizeText = FindChild("ClientMapSizeText");
    mClientChooseCommandersBtn = Find<VButton>("ClientChooseCommandersBtn");
    mClientBriefTimeText = FindChild("ClientBriefTimeText");
    mClientGameTimeText = FindChild("ClientGameTimeText");
    mClientGameTypeText = FindChild("ClientGameTypeText");
}

void MultiplayerClient::OnShown()
{
    mPlayers.Fill();
    ShowMission();
    RefreshForceSlots();
}

void MultiplayerClient::ShowMission()
{
    if (WorldRules() == nullptr)
        return;
    ShowMissionSummary(mClientMapSizeText, mClientPlayersText);
    const MissionDescriptor& mission = WorldRules()->mMission;
    // Without a valid mission these two labels keep their former text; the slots below are still
    // reset.
    if (mission.mValid) {
        SetLabelText(mClientGameTypeText, mission.GetDisplayDescription());
        SetLabelText(mMapText, mission.GetDisplayName());
    }
    // Unlike the host's screen, nothing is sent.
    for (int slot = 1; slot <= mpsetup::kSlots; ++slot) {
        // With a force count of 2, slots from 3 on get dashes and a disabled drop-down.
        const bool inMission = mission.mValid && slot <= mission.mForceCount;
        if (!inMission)
            SetLabelText(mPtsText[slot - 1], String("--"));
        if (VDropDownListBox* player = mPlayers.mDropDowns[slot - 1])
            player->Enable(inMission);
    }
}

void MultiplayerClient::RefreshForceSlots()
{
    // Done before the test for rules, so the player selection is updated even when there are none.
    mPlayers.SelectSlotPlayers();
    if (WorldRules() == nullptr)
        return;
    const RulesEngine& rules = *WorldRules();
    // The cap at kSlots keeps the index inside mPtsText, however large the mission's force count
    // is.
    for (int slot = 1; slot <= std::min(rules.mMission.mForceCount, mpsetup::kSlots); ++slot) {
        // The two arrays are indexed differently: slot 1 reads mForceValue[0] but mForcePoints[1].
        const String points = mpsetup::ShowsPoints(slot)
                                  ? mpsetup::PointsText(rules.mMission.mForceValue[slot - 1], rules.mForcePoints[slot])
                                  : String("--");
        SetLabelText(mPtsText[slot - 1], points);
    }
    if (mClientChooseCommandersBtn != nullptr)
        mClientChooseCommandersBtn->SetOn(!mpsetup::IsForceSetupOn());
    // The limit is shown only while force setup is on as well; a limit alone still gives dashes.
    const bool setupLimit = mpsetup::IsForceSetupOn() && rules.mSetupTimeLimitOn;
    SetLabelText(mClientBriefTimeText,
                 setupLimit ? mpsetup::MinutesSeconds(rules.mSetupTimeLimit) : String("--:--"));
    const bool gameLimit = mpsetup::IsNetworked() && rules.mTimeLimitOn;
    SetLabelText(mClientGameTimeText,
                 gameLimit ? mpsetup::HoursMinutesSeconds(rules.mTimeLimit) : String("--:--:--"));
}

bool MultiplayerClient::HandleMessage(const UIMessage& msg)
{
    if (msg.type != kUIActivated && msg.type != kUIPressed)
        return MPSetupScreen::HandleMessage(msg);
    VComponent* sender = msg.sender;
    // Runs ahead of the returns below, so messages that end in this method close the other lists
    // too.
    if (msg.param2 == 0)
        CloseOtherDropDowns(sender);
    if (msg.type == kUIActivated && sender != nullptr && sender->mName == "DisconnectBtn") {
        mpsetup::SwitchToBrowser();
        return true;
    }
    if (msg.type == kUIActivated && mpsetup::IsNetworkFailureAnswer(sender)) {
        mpsetup::SwitchToBrowser();
        return true;
    }
    // Slots are numbered from 1, which leaves 0 to mean that the sender belongs to no slot.
    if (const int slot = mPlayers.SlotOf(sender); msg.type == kUIPressed && slot != 0) {
        mPlayers.SendChoice(slot);
        RefreshForceSlots();
        return true;
    }
    return MPSetupScreen::HandleMessage(msg);
}

bool MultiplayerClient::RefreshesOn(int number) const
{
    // These match the values that RefreshForceSlots displays; if it is to show another one, the
    // number of the message that changes it belongs here too.
    return number == kMsgSetForceSetup || number == kMsgSetSetupTimeLimit || number == kMsgSetBattleTimeLimit ||
           number == kMsgSetForcePoints;
}
