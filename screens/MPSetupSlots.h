// What the host's set-up screen and the joining player's view share: the
// mission's forces as this machine's rules engine holds them, the four
// player drop-downs with the two maps between player ids and items, the
// time and points texts, and the column rules of drop-downs whose open
// lists hang over the ones below them.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/String.h"

class MissionDescriptor;
class Surface;
class VComponent;
class VContainer;
class VDropDownListBox;

namespace mpsetup {

inline constexpr int kSlots = 4;
// A force slot nobody holds, and an item that stands for nobody.
inline constexpr int8_t kNoPlayer = -6;
// Miscellaneous texts heading the player lists: an optional or computer
// force, and a human force.
inline constexpr int kOptionalForceText = 1;
inline constexpr int kHumanForceText = 2;

// Networked game (rules engine session mode 2).
bool IsNetworked();
// The force set-up flag; off outside networked games.
bool IsForceSetupOn();
// Optional and computer-controlled forces 1..4: their two flags when the
// mission is offered for networked games, else every force but force 1.
bool IsForceOptional(const MissionDescriptor& mission, int force);
bool IsForceComputer(const MissionDescriptor& mission, int force);
// Forces 1..count that are not computer-controlled.
int HumanForceCount(const MissionDescriptor& mission);
// The player holding force slot 1..4, kNoPlayer when nobody does.
int8_t SlotPlayer(int slot);
// Whether slot 1..4 shows points: networked with force set-up, a mission
// for networked games, a human force of positive value, and not an empty
// optional slot.
bool ShowsPoints(int slot);
// A force's points at a percentage (integer division), in decimal.
String PointsText(int value, int percent);
// "%02d:%02d" and "%02d:%02d:%02d" of whole seconds (negatives read 0).
String MinutesSeconds(int64_t seconds);
String HoursMinutesSeconds(int seconds);
// The packed text colour of force slot 1..4 in its team's colour.
uint32_t ForceLabelColor(int team, int slot);
// The contrast of two packed text colours, 1 (none) to 21 (black and
// white), from their relative luminance.
double ContrastRatio(uint32_t first, uint32_t second);
// Whether a name in the packed colour reads better on a light plate than
// on a dark one (the force colours run from navy to pale yellow, so no one
// plate suits them all).
bool WantsLightPlate(uint32_t color);
// Puts a force's name on the picture (a strip of the widget's looks) its
// packed colour reads better on; a picture that cannot be loaded leaves the
// widget's picture as it was.
void ShowNamePlate(VComponent* widget, uint32_t color, const char* lightPicture, const char* darkPicture);
// Sends a game message with two integer arguments to everybody; 109's
// first argument is a player network id.
void SendToEverybody(int number, int first, int second);
void SendForceSlot(int8_t player, int slot);
// Back to the game browser (screen 5), whose showing drops the session.
void SwitchToBrowser();
// The sender is the UI manager's pop-up and it answered the network
// failure question (5).
bool IsNetworkFailureAnswer(const VComponent* sender);

// The player-assignment column ("PlayerAss1DD".."PlayerAss4DD").
class PlayerDropDowns
{
public:
    PlayerDropDowns();

    // Finds the four drop-downs among the screen's direct children.
    void Find(const VContainer& screen);
    // Numbers the rules engine's players 1, 2 ... in id order and refills
    // every drop-down: within the mission's forces the heading item and one
    // item per player (a computer force's list disabled); "--" beyond.
    void Fill();
    // Selects in each drop-down within the forces the item of the slot's
    // player (0 for none), item 0 beyond.
    void SelectSlotPlayers();
    // Slot 1..4 of a drop-down of the column, 0 for anything else.
    int SlotOf(const VComponent* sender) const;
    // Sends 109 with the player of the item chosen in slot 1..4.
    void SendChoice(int slot) const;
    int8_t PlayerOfItem(int item) const;
    int ItemOfPlayer(int id) const;

    std::array<VDropDownListBox*, kSlots> mDropDowns;

private:
    // Per player id 0..3 its item (0: not listed); per item 0..4 its
    // player (kNoPlayer for none; item 0 always none).
    int mItemOfPlayer[kSlots];
    int8_t mPlayerOfItem[kSlots + 1];
};

// Closes the list of every drop-down of the column but the one given
// (null: all of them).
void CloseOthers(const std::array<VDropDownListBox*, kSlots>& column, const VComponent* keep);
// A hit on a drop-down of the column below an open list of the same column
// goes to the first open list above it, when that list is itself hit.
// hitChild is the screen's direct child that the point hit.
VComponent* ColumnHitTest(const std::array<VDropDownListBox*, kSlots>& column, VComponent* hitChild, VComponent* hit,
                          int x, int y);
// The open list among the drop-downs that the point hits, else null.
VComponent* OpenListHit(std::span<VDropDownListBox* const> dropDowns, int x, int y);
// Draws on top the first drop-down of the column whose list is open and
// each one before it whose text area is highlighted.
void DrawColumnOnTop(const std::array<VDropDownListBox*, kSlots>& column, Surface* target);
// The list of the drop-down is open (false for null).
bool IsListOpen(const VDropDownListBox* dropDown);
// Empties a drop-down to the single item "--", selected and disabled.
void SetDashes(VDropDownListBox* dropDown);

} // namespace mpsetup
