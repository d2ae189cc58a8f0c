/*
 * Reads forces, slots and players from the rules engine, sends changes through the arbiter and
 * works the columns of drop-downs. The free functions keep no state and read WorldRules() anew on
 * each use, so their answers follow the latest messages. PlayerDropDowns does keep state: Fill
 * builds the tables between players and items, and SelectSlotPlayers and SendChoice depend on
 * them, so Fill must run first and again after players change. Slots and forces count from 1,
 * while the drop-down columns and the mission's own arrays count from 0.
 */
#include "screens/MPSetupSlots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/AppAccess.h"
#include "app/Display.h"
#include "app/GameApp.h"
#include "app/InputHandler.h"
#include "common/renderer/Renderer.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/MissionDescriptor.h"
#include "game/Player.h"
#include "game/RulesEngine.h"
#include "screens/ScreenSwitcher.h"
#include "screens/UIManager.h"
#include "ui/VButton.h"
#include "ui/VDropDownListBox.h"
#include "ui/VTextBtnBox.h"
#include "world/WorldAccess.h"

namespace mpsetup {

namespace {

const char* const kDashes = "--";

bool IsForce(const MissionDescriptor& mission, int force)
{
    // The flag arrays are read at force - 1 behind this test, so the mission's count is capped at
    // kForceCount and a larger one cannot lead past them.
    return force >= 1 && force <= std::min(mission.mForceCount, MissionDescriptor::kForceCount);
}

} // namespace

bool IsNetworked()
{
    return WorldRules() != nullptr && WorldRules()->mSessionMode == kSessionNetworked;
}

bool IsForceSetupOn()
{
    // IsNetworked is false without rules, so the second half never reads through a null pointer.
    return IsNetworked() && WorldRules()->mForceSetupOn;
}

bool IsForceOptional(const MissionDescriptor& mission, int force)
{
    if (!IsForce(mission, force))
        return false;
    // Without playable flags the first force is required and the others are optional.
    return mission.mPlayableFlagsGiven ? mission.mForceFlagA[force - 1] : force != 1;
}

bool IsForceComputer(const MissionDescriptor& mission, int force)
{
    // A number outside the mission is no computer force, so callers that need a real force must
    // test IsForce themselves, as HumanForceCount does.
    if (!IsForce(mission, force))
        return false;
    // The descriptor keeps the computer flag under the name mForcePlayable.
    return mission.mPlayableFlagsGiven ? mission.mForcePlayable[force - 1] : force != 1;
}

int HumanForceCount(const MissionDescriptor& mission)
{
    int count = 0;
    // A mission of three forces without playable flags counts 1, since all but the first then
    // belong to the computer.
    for (int force = 1; force <= MissionDescriptor::kForceCount; ++force) {
        if (IsForce(mission, force) && !IsForceComputer(mission, force))
            ++count;
    }
    return count;
}

int8_t SlotPlayer(int slot)
{
    if (WorldRules() == nullptr || slot < 1 || slot > kSlots)
        return kNoPlayer;
    // mForcePlayer is indexed by the slot itself, without the - 1 used for the columns.
    return WorldRules()->mForcePlayer[slot];
}

bool ShowsPoints(int slot)
{
    if (!IsForceSetupOn())
        return false;
    // IsForceSetupOn has already proved that the rules exist.
    const MissionDescriptor& mission = WorldRules()->mMission;
    if (!mission.mPlayableFlagsGiven || !IsForce(mission, slot) || IsForceComputer(mission, slot))
        return false;
    if (mission.mForceValue[slot - 1] <= 0)
        return false;
    // An empty slot hides its points if the force is optional; a required force shows them even
    // before a player holds it.
    return !(SlotPlayer(slot) == kNoPlayer && IsForceOptional(mission, slot));
}

String PointsText(int value, int percent)
{
    // The product is made in 64 bits, as 30000000 at 200 percent passes the range of a 32-bit int
    // before the division. Fractions are cut off: 333 at 75 percent gives 249.
    const long long points = static_cast<long long>(value) * percent / 100;
    return String(std::to_string(points).c_str());
}

String MinutesSeconds(int64_t seconds)
{
    // Negative times show as 00:00. Minutes run on past the hour: 3725 seconds give 62:05.
    seconds = std::max<int64_t>(seconds, 0);
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return String(text);
}

String HoursMinutesSeconds(int seconds)
{
    seconds = std::max(seconds, 0);
    char text[40];
    // 3725 seconds give 01:02:05; the minutes are 62 % 60.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return String(text);
}

uint32_t ForceLabelColor(int team, int slot)
{
    if (team < 0 || team > 4 || slot < 0 || slot > 4)
        return 0xFFFFFFu;
    // Each team has a row of five colours: team 2, slot 3 reads entry 13. The test above keeps the
    // index from 0 to 24 and answers white for anything else.
    return SideColors[team * 5 + slot];
}

double ContrastRatio(uint32_t first, uint32_t second)
{
    const auto luminance = [](uint32_t color) {
        const auto linear = [](uint32_t byte) {
            const double c = byte / 255.0;
            // Undoes the sRGB curve, because the weights below apply to linear light and not to
            // the stored bytes.
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        // Packed as 0x00BBGGRR.
        return 0.2126 * linear(color & 0xFFu) + 0.7152 * linear((color >> 8) & 0xFFu) +
               0.0722 * linear((color >> 16) & 0xFFu);
    };
    // The added 0.05 keeps black from causing a division by zero. Black against white gives 1.05 /
    // 0.05 = 21, the largest ratio, and equal colours give 1.
    const double a = luminance(first) + 0.05;
    const double b = luminance(second) + 0.05;
    // The lighter colour goes on top, so the order of the arguments does not matter.
    return a > b ? a / b : b / a;
}

bool WantsLightPlate(uint32_t color)
{
    // Pure red has a luminance of 0.2126: about 4.0 against white and 5.25 against black, so it
    // gets the dark plate. A tie goes to the light one.
    return ContrastRatio(color, 0xFFFFFFu) >= ContrastRatio(color, 0u);
}

void ShowNamePlate(VComponent* widget, uint32_t color, const char* lightPicture, const char* darkPicture)
{
    if (widget == nullptr)
        return;
    // If the picture cannot be loaded, the widget keeps the surface it has.
    if (Surface* plate = gRenderer.LoadBitmapSurface(WantsLightPlate(color) ? lightPicture : darkPicture, 0))
        widget->SetSurface(plate);
}

void SendToEverybody(int number, int first, int second)
{
    if (WorldArbiter() == nullptr)
        return;
    // The arbiter gets the addresses of locals, which are gone once this function returns.
    MessageArg a1(first);
    MessageArg a2(second);
    WorldArbiter()->SendToEverybody(number, &a1, &a2);
}

void SendForceSlot(int8_t player, int slot)
{
    if (WorldArbiter() == nullptr)
        return;
    // The player travels as a network ID and not as a plain int, so the helper above, which takes
    // two ints, cannot send this message.
    MessageArg who;
    who.SetNetworkID(player);
    MessageArg where(slot);
    WorldArbiter()->SendToEverybody(kMsgSetForceSlot, &who, &where);
}

void SwitchToBrowser()
{
    if (ScreenSwitcher* switcher = AppScreenSwitcher())
        switcher->SwitchTo(ScreenSwitcher::kMultiplayerSetup);
}

bool IsNetworkFailureAnswer(const VComponent* sender)
{
    const UIManager* ui = AppUIManager();
    // The answer comes from the root dialog, which alone does not tell what was asked; the input
    // handler's status below does.
    if (sender == nullptr || ui == nullptr || sender != ui->mRootDialog || gGameApp == nullptr)
        return false;
    return gGameApp->mInputHandler != nullptr && gGameApp->mInputHandler->mFrontEndStatus == InputHandler::kNetworkFailureQuestion;
}

PlayerDropDowns::PlayerDropDowns() : mDropDowns{}, mItemOfPlayer{}, mPlayerOfItem{}
{
    // Zeroed entries would name player 0, a real id in Fill, so unused items need kNoPlayer.
    std::fill(std::begin(mPlayerOfItem), std::end(mPlayerOfItem), kNoPlayer);
}

void PlayerDropDowns::Find(const VContainer& screen)
{
    for (int i = 0; i < kSlots; ++i) {
        const std::string name = "PlayerAss" + std::to_string(i + 1) + "DD";
        mDropDowns[i] = screen.Find<VDropDownListBox>(name.c_str());
    }
}

void PlayerDropDowns::Fill()
{
    std::fill(std::begin(mItemOfPlayer), std::end(mItemOfPlayer), 0);
    std::fill(std::begin(mPlayerOfItem), std::end(mPlayerOfItem), kNoPlayer);
    int items = 0;
    // Items are numbered in id order from 1, because item 0 is the heading. With players 0 and 2
    // present, mItemOfPlayer[2] is 2 and mPlayerOfItem[2] is 2; if player 0 leaves, player 2 moves
    // to item 1.
    for (int id = 0; id < kSlots && WorldRules() != nullptr; ++id) {
        if (WorldRules()->GetPlayer(id) == nullptr)
            continue;
        ++items;
        mItemOfPlayer[id] = items;
        mPlayerOfItem[items] = static_cast<int8_t>(id);
    }
    const MissionDescriptor* mission = WorldRules() != nullptr ? &WorldRules()->mMission : nullptr;
    for (int slot = 1; slot <= kSlots; ++slot) {
        VDropDownListBox* dropDown = mDropDowns[slot - 1];
        if (dropDown == nullptr)
            continue;
        dropDown->ClearItems();
        // A slot without a force gets a single entry of dashes, and its enabled state is left as
        // it was.
        if (mission == nullptr || !mission->mValid || !IsForce(*mission, slot)) {
            dropDown->AddItem(String(kDashes));
            continue;
        }
        // A computer force shares the heading of an optional one, since no player has to take it.
        const bool optional = IsForceOptional(*mission, slot) || IsForceComputer(*mission, slot);
        const int heading = optional ? kOptionalForceText : kHumanForceText;
        dropDown->AddItem(gGameApp != nullptr ? gGameApp->mMiscTexts[heading] : String(""));
        // Only the heading is listed for a computer force, so there is no player to choose.
        if (IsForceComputer(*mission, slot)) {
            dropDown->Enable(false);
            continue;
        }
        dropDown->Enable(true);
        // The players go into each open slot in the same order, so one pair of tables serves the
        // whole column.
        for (int item = 1; item <= items; ++item)
            dropDown->AddItem(WorldRules()->GetPlayer(mPlayerOfItem[item])->mName);
    }
}

void PlayerDropDowns::SelectSlotPlayers()
{
    const int forces = WorldRules() != nullptr ? WorldRules()->mMission.mForceCount : 0;
    for (int slot = 1; slot <= kSlots; ++slot) {
        VDropDownListBox* dropDown = mDropDowns[slot - 1];
        if (dropDown == nullptr)
            continue;
        // An empty slot selects item 0, the heading, or the dashes where there is no force.
        dropDown->Select(slot <= forces ? ItemOfPlayer(SlotPlayer(slot)) : 0);
    }
}

int PlayerDropDowns::SlotOf(const VComponent* sender) const
{
    for (int i = 0; i < kSlots; ++i) {
        // The null test keeps a null sender from matching a drop-down that was not found; 0 means
        // not in this column.
        if (sender != nullptr && mDropDowns[i] == sender)
            return i + 1;
    }
    return 0;
}

void PlayerDropDowns::SendChoice(int slot) const
{
    if (slot < 1 || slot > kSlots || mDropDowns[slot - 1] == nullptr)
        return;
    // Choosing the heading sends kNoPlayer, which frees the slot, because Fill never assigns a
    // player to item 0.
    SendForceSlot(PlayerOfItem(mDropDowns[slot - 1]->GetSelectedIndex()), slot);
}

int8_t PlayerDropDowns::PlayerOfItem(int item) const
{
    // kSlots itself is a valid item: with the heading at 0, a full game has players at items 1 to
    // kSlots.
    return item >= 0 && item <= kSlots ? mPlayerOfItem[item] : kNoPlayer;
}

int PlayerDropDowns::ItemOfPlayer(int id) const
{
    // Ids out of range and players not listed by Fill both give item 0, the heading.
    return id >= 0 && id < kSlots ? mItemOfPlayer[id] : 0;
}

bool IsListOpen(const VDropDownListBox* dropDown)
{
    return dropDown != nullptr && dropDown->mListOpen;
}

void CloseOthers(const std::array<VDropDownListBox*, kSlots>& column, const VComponent* keep)
{
    for (VDropDownListBox* dropDown : column) {
        if (dropDown != nullptr && dropDown != keep && dropDown->mListOpen)
            dropDown->SetListOpen(false);
    }
}

VComponent* ColumnHitTest(const std::array<VDropDownListBox*, kSlots>& column, VComponent* hitChild, VComponent* hit,
                          int x, int y)
{
    // Starts at the second drop-down, as the first has none above it. With the list of column[0]
    // open, a hit on column[2] goes to that list if it covers the point.
    for (int k = 1; k < kSlots; ++k) {
        if (column[k] == nullptr || column[k] != hitChild)
            continue;
        for (int above = 0; above < k; ++above) {
            if (!IsListOpen(column[above]))
                continue;
            // The first open list above decides; where it is not hit the
            // drop-down below shows and takes the press.
            VComponent* covering = column[above]->HitTest(x, y);
            return covering != nullptr ? covering : hit;
        }
    }
    return hit;
}

VComponent* OpenListHit(std::span<VDropDownListBox* const> dropDowns, int x, int y)
{
    // Unlike ColumnHitTest, a miss on one open list goes on to the next, and only open ones are
    // asked, so a closed drop-down never takes the press here.
    for (VDropDownListBox* dropDown : dropDowns) {
        if (!IsListOpen(dropDown))
            continue;
        if (VComponent* hit = dropDown->HitTest(x, y))
            return hit;
    }
    return nullptr;
}

void DrawColumnOnTop(const std::array<VDropDownListBox*, kSlots>& column, Surface* target)
{
    // The topmost open list of the column is the one painted.
    int open = -1;
    for (int i = 0; i < kSlots && open < 0; ++i) {
        if (IsListOpen(column[i]))
            open = i;
    }
    if (open < 0)
        return;
    // Highlighted drop-downs above the open one are painted again first, so the list painted last
    // ends on top of them.
    for (int i = 0; i < open; ++i) {
        VDropDownListBox* dropDown = column[i];
        if (dropDown != nullptr && dropDown->mTextArea != nullptr &&
            dropDown->mTextArea->mState == VButton::kLookHighlighted)
            dropDown->Paint(target, 0, 0, 0, -1);
    }
    column[open]->Paint(target, 0, 0, 0, -1);
}

void SetDashes(VDropDownListBox* dropDown)
{
    if (dropDown == nullptr)
        return;
    // The old items go first, leaving the dashes as item 0. The drop-down stays disabled until a
    // caller such as ShowSlotPoints enables it again.
    dropDown->ClearItems();
    dropDown->AddItem(String(kDashes));
    dropDown->Select(0);
    dropDown->Enable(false);
}

} // namespace mpsetup
