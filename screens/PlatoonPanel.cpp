/*
 * Keeps a commander picture, vehicle icons and damage indicators in step with one platoon.
 * FinishLoad looks the child widgets up by name, and later code tests each pointer before using
 * it. ShowPlatoon empties the panel, fills it slot by slot through ShowVehicle and UpdateHealth,
 * and ends with the portrait. UpdateHealth reads the arbiter's selected platoon instead of the one
 * passed to ShowPlatoon, so the selection has to be set before a platoon is shown. Damage messages
 * refresh the indicators and then travel on to the children.
 */
#include "screens/PlatoonPanel.h"

#include "common/renderer/Renderer.h"
#include "game/Arbiter.h"
#include "game/CommanderList.h"
#include "game/CommanderProfile.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/RulesEngine.h"
#include "screens/CommanderFace.h"
#include "screens/ComponentNames.h"
#include "screens/HealthBtn.h"
#include "screens/PlatoonPanelLinks.h"
#include "screens/VehicleBtn.h"
#include "ui/LayoutLine.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "world/WorldAccess.h"

using namespace PlatoonPanelLinks;

namespace {

// The position in both tables is the vehicle slot: slot 0 pairs "Tank1" with "TankDam1". The
// layout's children must carry these names for FinishLoad to find them.
const char* const kIconNames[PlatoonPanel::kSlots] = {"Tank1", "Tank2", "Tank3", "Tank4", "Tank5"};
const char* const kHealthNames[PlatoonPanel::kSlots] = {"TankDam1", "TankDam2", "TankDam3", "TankDam4", "TankDam5"};

// Read anew on each use, so the panel stores no platoon pointer that could outlive the selection.
Unit* ShownPlatoon()
{
    return WorldArbiter() != nullptr ? WorldArbiter()->mSelectedPlatoon : nullptr;
}

} // namespace

PlatoonPanel::PlatoonPanel() : mFace(nullptr), mVehicleButtons(), mHealthButtons() {}

PlatoonPanel::~PlatoonPanel() = default;

const String& PlatoonPanel::GetClassName() const
{
    return kTypePlatoonPanel;
}

bool PlatoonPanel::SetDefaultAttributes()
{
    return VComponent::SetDefaultAttributes();
}

void PlatoonPanel::FinishLoad()
{
    VComponent::FinishLoad();
    mFace = Find<CommanderFace>("Face");
    for (int slot = 0; slot < kSlots; ++slot) {
        mVehicleButtons[slot] = Find<VehicleBtn>(kIconNames[slot]);
        mHealthButtons[slot] = Find<HealthBtn>(kHealthNames[slot]);
    }
    // Has to follow the lookups: before them the constructor's null pointers would turn this into
    // a no-op.
    Clear();
}

bool PlatoonPanel::HandleMessage(const UIMessage& msg)
{
    // An activation that names a sender is consumed here and does not reach the base handling.
    if (msg.type == kUIActivated && msg.sender != nullptr)
        return true;
    return ProcessContainer::HandleMessage(msg);
}

bool PlatoonPanel::OnButtonDown(const UIMessage& msg)
{
    VComponent::OnButtonDown(msg);
    return true;
}

bool PlatoonPanel::OnButtonUp(const UIMessage& msg)
{
    // Without a parent the release is reported as unhandled and the base handling is skipped.
    return mParent != nullptr ? VComponent::OnButtonUp(msg) : false;
}

bool PlatoonPanel::ParseKeyword(const String& text, int memberIndex, int reserved)
{
    // The base class sees the line first; only a line it does not claim is parsed here.
    if (VComponent::ParseKeyword(text, memberIndex, reserved))
        return true;
    LayoutLine line(text);
    if (!line.Next() || !line.Is("set_vehicle_graphics"))
        return false;
    // Names run to the end of the line; only the first eight are kept.
    for (int i = 0; line.Next(); ++i) {
        // A ninth name arrives with i at 8, so it is read but not stored. A shorter list leaves
        // the remaining entries as they were.
        if (i < kVehicleGraphicsCount)
            mVehicleGraphics[i] = line.TokenString();
    }
    return true;
}

void PlatoonPanel::Clear()
{
    for (int slot = 0; slot < kSlots; ++slot) {
        if (mHealthButtons[slot] != nullptr)
            mHealthButtons[slot]->Show(false);
        if (mVehicleButtons[slot] != nullptr) {
            // Dragging is switched off along with the icon; ShowVehicle turns both on again for a
            // filled slot.
            mVehicleButtons[slot]->SetAttribute(kAttrDraggable, false);
            mVehicleButtons[slot]->Show(false);
        }
    }
    if (mFace != nullptr)
        mFace->SetSurface(nullptr);
}

void PlatoonPanel::ShowPlatoon(Unit* platoon)
{
    // The loop below touches only slots that hold a vehicle, so without this the icons and
    // portrait of the previous platoon would remain. A null platoon leaves the panel empty.
    Clear();
    if (platoon == nullptr)
        return;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (Actor* vehicle = platoon->GetVehicle(slot))
            ShowVehicle(slot, vehicle);
    }
    ShowPortrait(platoon);
}

const CommanderProfile* PlatoonPanel::PortraitProfile(const Unit* platoon)
{
    // The force number is checked before it is used as an index: 0 up to kForceSlots - 1 is
    // accepted.
    if (platoon == nullptr || WorldRules() == nullptr || platoon->mForce < 0 ||
        platoon->mForce >= RulesEngine::kForceSlots)
        return nullptr;
    const Force* own = WorldRules()->GetForce(platoon->mForce);
    const Force* local = WorldLocalForce();
    if (own == nullptr || local == nullptr)
        return nullptr;
    // An enemy platoon seen in single player shows a face of the player's
    // own list: its real commander is not known.
    const bool enemy = !IsNetworked() && own->mTeam != local->mTeam;
    CommanderList* list = WorldRules()->GetCommanderList(enemy ? local->mIndex : own->mIndex);
    if (list == nullptr)
        return nullptr;
    // Example: in single player, with the local force on team 1, a platoon on team 2 gives profile
    // 21 of the local list. A platoon on team 1, or any platoon in a network game, gives its own
    // mCommander from its own force's list.
    return &list->GetProfile(enemy ? kEnemyPortrait : platoon->mCommander);
}

void PlatoonPanel::ShowPortrait(Unit* platoon)
{
    // When there is no face, profile or picture name, the portrait stays as Clear left it, without
    // a surface.
    const CommanderProfile* profile = mFace != nullptr ? PortraitProfile(platoon) : nullptr;
    // The list line's second token names the portrait picture.
    if (profile != nullptr && profile->mText2.Length() > 0)
        mFace->SetSurface(gRenderer.LoadBitmapSurface(profile->mText2, 0));
}

void PlatoonPanel::Refresh()
{
    ShowPlatoon(ShownPlatoon());
}

void PlatoonPanel::ShowVehicle(int slot, Actor* vehicle)
{
    // The range test comes before the array read, so slot 5 gives a null icon; UpdateHealth
    // repeats the test for itself.
    VehicleBtn* icon = slot >= 0 && slot < kSlots ? mVehicleButtons[slot] : nullptr;
    if (vehicle != nullptr && icon != nullptr) {
        icon->SetSurface(vehicle->mSideIcon);
        icon->SetAttribute(kAttrDraggable, true);
        icon->Show(true);
    }
    UpdateHealth(slot);
}

void PlatoonPanel::UpdateHealth(int slot)
{
    if (slot < 0 || slot >= kSlots || mHealthButtons[slot] == nullptr)
        return;
    const Unit* platoon = ShownPlatoon();
    if (platoon == nullptr)
        return;
    HealthBtn* health = mHealthButtons[slot];
    const Actor* vehicle = platoon->GetVehicle(slot);
    // Only the indicator is hidden when the slot has become empty; the icon stays until the next
    // Clear.
    if (vehicle == nullptr) {
        health->Show(false);
        return;
    }
    health->Show(true);
    health->SetDamageState(vehicle->mDamageState);
}

void PlatoonPanel::HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2)
{
    if (number == kMsgDamage) {
        // Every slot is read again, whichever vehicle was hit, so the indicators also follow a
        // shown platoon that is not local.
        for (int slot = 0; slot < kSlots; ++slot)
            UpdateHealth(slot);
        const auto* vehicle = dynamic_cast<const Actor*>(ObjectOfArg(target));
        Unit* platoon = vehicle != nullptr ? FindPlatoon(vehicle->mOwnerUnitId) : nullptr;
        // The blink is narrower than the health update: the hit vehicle's platoon must be local
        // and also the one on show.
        if (platoon != nullptr && IsLocalPlatoon(platoon) && platoon == ShownPlatoon()) {
            const int slot = platoon->GetVehicleSlot(vehicle->mId);
            if (slot >= 0 && slot < kSlots && mVehicleButtons[slot] != nullptr)
                mVehicleButtons[slot]->StartBlink(true);
        }
    }
    // This override replaces the base version that visits the children, so they would miss
    // messages without this call.
    ProcessContainer::HandleGameMessage(kind, target, number, a1, a2);
}
