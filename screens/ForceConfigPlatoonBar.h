// The platoon bar of the force configuration and force placement pages: the
// platoon toggles "PlatoonToggleA" to "PlatoonToggleP" in the two groups
// "AtoH" and "ItoP" (each toggle's mValue is its platoon slot), the
// commander's face and the tank buttons "Tank1" to "Tank5" of the chosen
// platoon's vehicles, with the layout keyword "set_vehicle_graphics". A page
// holds one and forwards its presses.
#pragma once

#include "core/String.h"

struct CommanderProfile;
class Force;
class GameObject;
class Unit;
class VButton;
class VComponent;
class VContainer;

class ForceConfigPlatoonBar
{
public:
    static constexpr int kPlatoonSlots = 16;
    static constexpr int kTankSlots = 5;
    static constexpr int kVehicleGraphics = 8;

    // Looks the bar's widgets up below the page; "PlatoonBar", "AtoH" and
    // "ItoP" forward their messages to their parents; "PlatoonToggleA"
    // becomes the current toggle (on), "Tank1" the current tank, and the
    // group A to H is shown.
    void FindChildren(const VContainer& page);
    // The group A to H shown, the current toggle off and "PlatoonToggleA"
    // the current one, on. The caller sets its platoon index to 0.
    void Reset();
    // "AtoH" shown and "ItoP" hidden, or the reverse.
    void ShowGroup(bool aToH);
    // To the group that is not visible now.
    void SwitchGroup();
    // Toggle slot (0..15) becomes the current one, on; the one before off.
    void PressToggle(int slot);

    // A press on a platoon toggle (a sender name between "PlatoonToggleA"
    // and "PlatoonToggleP", byte-wise): the toggle becomes the current one
    // and its platoon slot is given back. False for other senders.
    bool OnTogglePressed(VComponent* sender, int& platoonSlot);
    // A press on "Tank1" to "Tank5": the button becomes the current tank
    // and its vehicle slot 0..4 is given back. False for other senders.
    bool OnTankPressed(VComponent* sender, int& vehicleSlot);
    // Makes "Tank1" the current tank, switched on.
    void SelectFirstTank();

    // The platoon of a slot 0..15 of the force (found by id in the world);
    // null without a force, a world or such a platoon.
    static Unit* FindPlatoon(const Force* force, int slot);
    // The template of a vehicle slot: the platoon's vehicle template names
    // in order, found by name in the world; null past the list's end.
    static GameObject* FindVehicleTemplate(const Unit* platoon, int slot);
    // True when the platoon has a vehicle to show: one built, or one of its
    // vehicle slots with a template. A platoon without vehicles shows no
    // commander.
    static bool HasVehicles(const Unit* platoon);
    // The slot's tank button shows the template's side icon (loaded on
    // first use); no template clears the picture.
    void SetVehicleIcon(int slot, GameObject* vehicleTemplate);
    // The tank button of a slot for the platoon: off, and enabled exactly
    // when the slot has a template (pages that only show the vehicles).
    void RefreshTank(const Unit* platoon, int slot);
    // Every tank button shows the side icon of its slot's template, off and
    // enabled exactly with a template.
    void ShowVehicles(const Unit* platoon);
    // Every tank button without picture, off and disabled; no face.
    void Clear();
    // The face picture of the commander; null clears it.
    void ShowCommanderFace(const CommanderProfile* profile);
    // The "set_vehicle_graphics" line: up to eight names are kept, later
    // ones read and dropped. False for any other keyword.
    bool ParseVehicleGraphics(const String& line);

    VComponent* mPlatoonBar = nullptr;
    VComponent* mAtoH = nullptr;
    VComponent* mItoP = nullptr;
    VComponent* mCommanderFace = nullptr;
    VButton* mToggles[kPlatoonSlots] = {};
    VButton* mTanks[kTankSlots] = {};
    VButton* mCurrentToggle = nullptr;
    VButton* mCurrentTank = nullptr;
    String mVehicleGraphics[kVehicleGraphics];
};
