/*
 * Runs the chat panel and its player buttons from two sides: messages from its own child widgets,
 * and game messages that arrive through HandleGameMessage. A typed line leaves through SendLine,
 * and chat lines reach the display when kMsgChat comes in. The button looks are worked out afresh
 * from the rules engine and the session phase at every refresh, so nothing about a player is
 * cached here. A hidden panel still collects text lines but skips button updates, because Show
 * refreshes all four buttons when it comes into view. FinishLoad must have run first, and a child
 * it fails to find stays null and is skipped.
 */
#include "screens/MPChatComponent.h"

#include "app/AppAccess.h"
#include "app/GameApp.h"
#include "core/LogStream.h"
#include "core/SafeText.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/Player.h"
#include "game/RulesEngine.h"
#include "net/MultiplayerSession.h"
#include "platform/win32/Messages.h"
#include "screens/ChatMessages.h"
#include "screens/ComponentNames.h"
#include "screens/MPSetupSlots.h"
#include "screens/PlanningTabs.h"
#include "screens/ScreenSwitcher.h"
#include "ui/VButton.h"
#include "ui/VTextBtnBox.h"
#include "ui/VTextComponent.h"
#include "ui/VUIManager.h"
#include "world/WorldAccess.h"

namespace {

// The position in this table is the player id, so id 0 has "PlayerBtn1" and id 3 has "PlayerBtn4".
const char* const kPlayerButtonNames[MPChatComponent::kPlayerButtons] = {"PlayerBtn1", "PlayerBtn2", "PlayerBtn3",
                                                                          "PlayerBtn4"};
// Looks of a player button (VButton's mState).
constexpr int kLookCurrent = 0;
// In the lobby this look means missing mission files; while planning it means no force or platoons
// not yet placed.
constexpr int kLookMissing = 1;
constexpr int kLookWaiting = 2;
constexpr int kLookNobody = 3;
// Without a force slot the label takes the colour of "no team".
constexpr int kNoTeam = 4;

int SessionPhase()
{
    const MultiplayerSession* session = AppSession();
    return session != nullptr ? session->mPhase : MultiplayerSession::kPhaseNone;
}

// The first force slot 1..4 the player holds, 0 for none.
int SlotOfPlayer(const RulesEngine& rules, int id)
{
    // The search starts at 1 because 0 is the answer for "holds no force"; callers test for slot >
    // 0 before using the result as a force number.
    for (int slot = 1; slot < RulesEngine::kForceSlots; ++slot) {
        if (rules.mForcePlayer[slot] == id)
            return slot;
    }
    return 0;
}

int LookInLobby(const Player& player)
{
    // The lobby look depends on the mission files alone; the ready flag plays no part until the
    // planning phase.
    switch (player.mMissionStatus) {
    case Player::kFilesMissing:
        return kLookMissing;
    case Player::kFilesPresent:
        return kLookWaiting;
    case Player::kFilesCurrent:
        return kLookCurrent;
    default:
        return kLookNobody;
    }
}

int LookInPlanning(const RulesEngine& rules, const Player& player, int slot)
{
    // Placement is tested before readiness, so a player who is ready but has unplaced platoons
    // still gets kLookMissing.
    const Force* force = slot > 0 ? rules.GetForce(slot) : nullptr;
    if (force == nullptr || !force->ArePlatoonsPlaced())
        return kLookMissing;
    return player.mReady ? kLookCurrent : kLookWaiting;
}

} // namespace

MPChatComponent::MPChatComponent() : mPlayerButtons(), mDisplay(nullptr), mEntry(nullptr), mTeamChat(false) {}

MPChatComponent::~MPChatComponent() = default;

const String& MPChatComponent::GetClassName() const
{
    return kTypeMPChatComponent;
}

bool MPChatComponent::SetDefaultAttributes()
{
    return VComponent::SetDefaultAttributes();
}

void MPChatComponent::FinishLoad()
{
    VComponent::FinishLoad();
    for (int i = 0; i < kPlayerButtons; ++i)
        mPlayerButtons[i] = Find<VButton>(kPlayerButtonNames[i]);
    mDisplay = Find<VTextBtnBox>("MPChatDisplay");
    mEntry = Find<VTextComponent>("MPChatEntry");
    // The entry has to report its keys to the panel, since OnEntryKey saves the draft and passes
    // on the arrow keys from those messages.
    if (mEntry != nullptr)
        mEntry->mNotifyKeys = true;
    RefreshAllPlayerButtons();
}

// Looks for a slot that is not the local one, is not run by the computer and has the local force's
// team number. Outside the briefing phase, or without a local force, the answer is false and chat
// goes to everybody.
bool MPChatComponent::HasHumanAlly()
{
    const RulesEngine* rules = WorldRules();
    if (rules == nullptr || SessionPhase() != MultiplayerSession::kPhaseBriefing)
        return false;
    const Force* local = rules->GetLocalForce();
    if (local == nullptr)
        return false;
    // Both bounds are needed: mForceCount ends the search at the forces in play, kForceSlots keeps
    // the number within the slots the engine has.
    for (int slot = 1; slot <= rules->mForceCount && slot < RulesEngine::kForceSlots; ++slot) {
        const Force* force = rules->GetForce(slot);
        if (slot != rules->mLocalForce && force != nullptr && !force->mComputer && force->mTeam == local->mTeam)
            return true;
    }
    return false;
}

void MPChatComponent::Show(bool on)
{
    VContainer::Show(on);
    if (!on)
        return;
    RefreshAllPlayerButtons();
    // Decided once per showing; SendLine uses this stored value and does not look for allies
    // again.
    mTeamChat = AppSession() != nullptr && HasHumanAlly();
    ScreenSwitcher* switcher = AppScreenSwitcher();
    // Puts back the unfinished line that OnEntryKey saved, possibly from the panel of another tab.
    if (mEntry != nullptr && switcher != nullptr)
        mEntry->SetText(switcher->mChatDraft);
    if (VUIManager* manager = Manager()) {
        // The wheel role is released and the entry takes the key focus, so the player can type
        // without clicking the entry first.
        manager->SetRoleComponent(nullptr, VUIManager::kRoleWheel);
        manager->SetRoleComponent(mEntry, VUIManager::kRoleKeyFocus);
    }
}

void MPChatComponent::SetRole(bool on, int roleIndex)
{
    if (!on || (roleIndex != VUIManager::kRoleSelection && roleIndex != VUIManager::kRoleKeyFocus) ||
        mParent == nullptr)
        return;
    VUIManager* manager = Manager();
    if (manager == nullptr)
        return;
    for (int role : {VUIManager::kRoleWheel, VUIManager::kRoleKeyFocus}) {
        // Roles are passed on only where this panel itself holds them, so the key focus that Show
        // gave to the entry stays with the entry.
        if (manager->GetRoleComponent(role) == this)
            manager->SetRoleComponent(mParent, role);
    }
}

bool MPChatComponent::HandleMessage(const UIMessage& msg)
{
    // A text change from the entry means a finished line and is sent, then still passed to the
    // base class. An activation is a single key and ends here.
    if (msg.sender != nullptr && msg.sender == mEntry) {
        if (msg.type == kUITextChanged) {
            SendLine();
            return ProcessContainer::HandleMessage(msg);
        }
        if (msg.type == kUIActivated) {
            OnEntryKey(msg);
            return true;
        }
    }
    if (msg.type == kUIActivated && msg.sender != nullptr && msg.sender == mDisplay)
        return true;
    return ProcessContainer::HandleMessage(msg);
}

void MPChatComponent::OnEntryKey(const UIMessage& msg)
{
    ScreenSwitcher* switcher = AppScreenSwitcher();
    // Saved at every key message, so the draft is up to date whenever the player changes tabs.
    if (switcher != nullptr)
        switcher->mChatDraft = mEntry->mText;
    // Arrow keys typed into the entry still turn the placement screen's map.
    const bool arrow = msg.param1 >= VK_LEFT && msg.param1 <= VK_DOWN;
    // The virtual key codes run left, up, right, down without a gap, so the range test above
    // covers exactly the four arrows. They go to the parent only on the placement screen.
    if (!arrow || switcher == nullptr || switcher->mCurrentIndex != ScreenSwitcher::kMPForcePlacement ||
        mParent == nullptr)
        return;
    const UIMessage key(kUIDown, msg.param1, msg.param2);
    // Both halves of a key stroke must be passed on: the parent starts turning the map on key down
    // and stops it on key up.
    if (msg.param2 == 3)
        mParent->OnKeyUp(key);
    else if (msg.param2 == 2)
        mParent->OnKeyDown(key);
}

void MPChatComponent::SendLine()
{
    if (mEntry == nullptr)
        return;
    // The text is copied before ClearText empties the entry. The line is not added to the display
    // here; that happens when kMsgChat is handled.
    const String text = mEntry->mText;
    mEntry->ClearText();
    chatmessage::Send(text, mTeamChat);
}

void MPChatComponent::AddLine(const std::string& line)
{
    if (mDisplay != nullptr)
        mDisplay->AddLine(String(line.c_str()));
}

void MPChatComponent::RefreshAllPlayerButtons()
{
    for (int id = 0; id < kPlayerButtons; ++id)
        RefreshPlayerButton(id);
}

void MPChatComponent::RefreshPlayerButton(int id)
{
    // Ids outside 0..3 are ignored, so callers may pass the holder of a force slot without
    // checking whether anybody holds it.
    if (id < 0 || id >= kPlayerButtons || mPlayerButtons[id] == nullptr)
        return;
    VButton& button = *mPlayerButtons[id];
    const RulesEngine* rules = WorldRules();
    const Player* player = rules != nullptr ? rules->GetPlayer(id) : nullptr;
    // Without a networked game, a session or a player under this id, the button is reset
    // completely, so no name or colour of an earlier player remains.
    if (rules == nullptr || rules->mSessionMode != kSessionNetworked || player == nullptr || AppSession() == nullptr) {
        button.mState = kLookNobody;
        button.SetText(String(""));
        button.mTextColor = mpsetup::ForceLabelColor(kNoTeam, 0);
        mpsetup::ShowNamePlate(&button, button.mTextColor, kLightPlayerPlate, kDarkPlayerPlate);
        button.Invalidate();
        return;
    }
    const int slot = SlotOfPlayer(*rules, id);
    switch (SessionPhase()) {
    case MultiplayerSession::kPhaseLobby:
        button.mState = LookInLobby(*player);
        break;
    case MultiplayerSession::kPhaseBriefing:
        button.mState = LookInPlanning(*rules, *player, slot);
        break;
    default:
        button.mState = kLookCurrent;
        break;
    }
    button.SetText(String(safetext::Clean(player->mName, safetext::kMaxNameBytes).c_str()));
    // Team entries count from 0 and force slots from 1: slot 2 reads mForceTeam[1]. A player
    // without a slot gets the "no team" colour.
    const int team = slot > 0 ? rules->mMission.mForceTeam[slot - 1] : kNoTeam;
    button.mTextColor = mpsetup::ForceLabelColor(team, slot);
    // The plate is chosen by the text colour, so the colour has to be set first.
    mpsetup::ShowNamePlate(&button, button.mTextColor, kLightPlayerPlate, kDarkPlayerPlate);
    button.Invalidate();
}

void MPChatComponent::HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2)
{
    // Cases that return end the message here; those that break hand it on to the base class below.
    const bool shown = IsShownInHierarchy();
    switch (number) {
    case kMsgChat: {
        const std::string line = chatmessage::ShownLine(chatmessage::SenderOf(a1), chatmessage::TextOf(a2));
        AddLine(line);
        // Every lobby screen keeps the lines; the one in view logs them once.
        if (shown) {
            gLogStream << "Chat: " << line.c_str() << "\n";
            gLogStream.Flush();
        }
        return;
    }
    case kMsgAnnouncePlayerId:
        if (mDisplay != nullptr)
            mDisplay->Clear();
        break;
    case kMsgSetupPlacePlatoon:
    case kMsgSetupAddVehicle:
    case kMsgSetupRemoveVehicle:
    case kMsgSetupLock:
    case kMsgSetupReset:
        // These messages name a force slot as their target, so the slot is translated to the
        // player holding it and just that player's button is redrawn.
        if (kind == kRouteForce && shown && target != nullptr && WorldRules() != nullptr) {
            const int slot = target->GetInt();
            if (slot >= 0 && slot < RulesEngine::kForceSlots)
                RefreshPlayerButton(WorldRules()->mForcePlayer[slot]);
            return;
        }
        break;
    case kMsgPlayerReady:
        // A player who is ready but whose force cannot start the battle is
        // told why, and so is everybody waiting.
        if (a2 != nullptr && a2->GetType() == kArgInt && a2->GetInt() != 0) {
            for (const std::string& line : PlanningTabs::WhyTheBattleWaits(chatmessage::SenderOf(a1))) {
                AddLine(line);
                if (shown) {
                    gLogStream << "Set-up: " << line.c_str() << "\n";
                    gLogStream.Flush();
                }
            }
        }
        [[fallthrough]];
    case kMsgMissionStatus:
        if (shown) {
            RefreshPlayerButton(chatmessage::SenderOf(a1));
            return;
        }
        break;
    case kMsgRemovePlayer: {
        // The text table is data and the name comes from a peer: the name
        // replaces one "%s", nothing is used as a format.
        const char* pattern = gGameApp != nullptr ? static_cast<const char*>(gGameApp->mMiscTexts[4]) : nullptr;
        AddLine(safetext::FormatWithName(pattern, chatmessage::TextOf(a2)));
        if (shown)
            RefreshPlayerButton(chatmessage::SenderOf(a1));
        return;
    }
    case kMsgSetForceSlot:
    case kMsgSelectMission:
        if (shown) {
            // A new mission or slot assignment can change the team and colour of several players
            // at once, so all the buttons are redone.
            RefreshAllPlayerButtons();
            return;
        }
        break;
    default:
        break;
    }
    ProcessContainer::HandleGameMessage(kind, target, number, a1, a2);
}
