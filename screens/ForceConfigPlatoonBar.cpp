/*
 * Keeps a page's platoon toggles, tank buttons and commander face in step with the chosen platoon.
 * FindChildren has to run first, since the other widget methods work on the pointers it collects.
 * The page then hands each press to OnTogglePressed and OnTankPressed, which turn it into a slot
 * number; FindPlatoon turns a platoon slot into a unit, and ShowVehicles puts that unit's vehicles
 * on the buttons. mCurrentToggle and mCurrentTank remember which button to switch off when another
 * takes over.
 */
#include "screens/ForceConfigPlatoonBar.h"

#include <string>

#include "common/renderer/Renderer.h"
#include "game/CommanderProfile.h"
#include "game/Force.h"
#include "screens/MissionBriefPage.h"
#include "ui/LayoutLine.h"
#include "ui/VButton.h"
#include "ui/VContainer.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

namespace {

constexpr const char* kFirstToggle = "PlatoonToggleA";
constexpr const char* kLastToggle = "PlatoonToggleP";

// The cast also yields null for a null widget, so a layout without one of the groups needs no test
// by the caller.
void ForwardToParent(VComponent* widget)
{
    if (auto* container = dynamic_cast<VContainer*>(widget))
        container->mForwardToParent = true;
}

// The null test comes first because a std::string cannot be built from a null pointer.
bool IsToggleName(const String& name)
{
    const char* text = name;
    return text != nullptr && std::string(text) >= kFirstToggle && std::string(text) <= kLastToggle;
}

} // namespace

void ForceConfigPlatoonBar::FindChildren(const VContainer& page)
{
    mPlatoonBar = page.FindBelow("PlatoonBar");
    mAtoH = page.FindBelow("AtoH");
    mItoP = page.FindBelow("ItoP");
    mCommanderFace = page.FindBelow("CommanderFace");
    ForwardToParent(mPlatoonBar);
    ForwardToParent(mAtoH);
    ForwardToParent(mItoP);
    // Array position and letter go together: i = 2 gives 'A' + 2, so mToggles[2] is
    // "PlatoonToggleC".
    for (int i = 0; i < kPlatoonSlots; ++i) {
        const std::string name = std::string("PlatoonToggle") + static_cast<char>('A' + i);
        mToggles[i] = page.FindBelow<VButton>(name.c_str());
    }
    for (int i = 0; i < kTankSlots; ++i) {
        // Names count from 1 and slots from 0: "Tank1" is slot 0.
        const std::string name = "Tank" + std::to_string(i + 1);
        mTanks[i] = page.FindBelow<VButton>(name.c_str());
    }
    mCurrentToggle = mToggles[0];
    MissionBriefPage::SetButtonOn(mCurrentToggle, true);
    // Only remembered here, not switched on; SelectFirstTank does that for a page that wants a
    // pressed tank.
    mCurrentTank = mTanks[0];
    ShowGroup(true);
}

void ForceConfigPlatoonBar::Reset()
{
    ShowGroup(true);
    // Off before on: when the current toggle already is the first one, it still ends up on.
    MissionBriefPage::SetButtonOn(mCurrentToggle, false);
    mCurrentToggle = mToggles[0];
    MissionBriefPage::SetButtonOn(mCurrentToggle, true);
}

void ForceConfigPlatoonBar::PressToggle(int slot)
{
    if (slot < 0 || slot >= kPlatoonSlots)
        return;
    VButton* toggle = mToggles[slot];
    if (mCurrentToggle != toggle)
        MissionBriefPage::SetButtonOn(mCurrentToggle, false);
    mCurrentToggle = toggle;
    MissionBriefPage::SetButtonOn(toggle, true);
}

void ForceConfigPlatoonBar::ShowGroup(bool aToH)
{
    if (mAtoH != nullptr)
        mAtoH->Show(aToH);
    if (mItoP != nullptr)
        mItoP->Show(!aToH);
}

// The visibility of the first group is the only record of which one is showing, so there is no
// flag to keep in step.
void ForceConfigPlatoonBar::SwitchGroup()
{
    ShowGroup(mAtoH == nullptr || !mAtoH->IsAttribute(kAttrVisible));
}

bool ForceConfigPlatoonBar::OnTogglePressed(VComponent* sender, int& platoonSlot)
{
    auto* toggle = dynamic_cast<VButton*>(sender);
    if (toggle == nullptr || !IsToggleName(toggle->mName))
        return false;
    if (mCurrentToggle != toggle)
        MissionBriefPage::SetButtonOn(mCurrentToggle, false);
    mCurrentToggle = toggle;
    // The slot comes from the toggle's own value, not from its place in mToggles, and is not
    // range-checked here; the caller does that.
    platoonSlot = toggle->mValue;
    return true;
}

bool ForceConfigPlatoonBar::OnTankPressed(VComponent* sender, int& vehicleSlot)
{
    for (int i = 0; i < kTankSlots; ++i) {
        // The null test keeps a null sender from matching the null entry of a button the layout
        // lacks.
        if (sender == nullptr || sender != mTanks[i])
            continue;
        if (mCurrentTank != mTanks[i])
            MissionBriefPage::SetButtonOn(mCurrentTank, false);
        mCurrentTank = mTanks[i];
        vehicleSlot = i;
        return true;
    }
    return false;
}

void ForceConfigPlatoonBar::SelectFirstTank()
{
    MissionBriefPage::SetButtonOn(mCurrentTank, false);
    mCurrentTank = mTanks[0];
    MissionBriefPage::SetButtonOn(mCurrentTank, true);
}

Unit* ForceConfigPlatoonBar::FindPlatoon(const Force* force, int slot)
{
    return force != nullptr && WorldObjects() != nullptr ? force->GetPlatoon(slot) : nullptr;
}

GameObject* ForceConfigPlatoonBar::FindVehicleTemplate(const Unit* platoon, int slot)
{
    const ObjectManager* world = WorldObjects();
    // The negative test must precede the cast, which would turn -1 into a huge index. With three
    // names, slots 3 and 4 give null and their buttons stay empty.
    if (platoon == nullptr || world == nullptr || slot < 0 || static_cast<size_t>(slot) >= platoon->mVehicleNames.size())
        return nullptr;
    return world->FindTemplate(platoon->mVehicleNames[static_cast<size_t>(slot)]);
}

bool ForceConfigPlatoonBar::HasVehicles(const Unit* platoon)
{
    if (platoon == nullptr)
        return false;
    // Built vehicles settle it at once; otherwise a single slot name that resolves to a template
    // is enough.
    if (platoon->GetVehicleCount() > 0)
        return true;
    for (int slot = 0; slot < kTankSlots; ++slot)
        if (FindVehicleTemplate(platoon, slot) != nullptr)
            return true;
    return false;
}

void ForceConfigPlatoonBar::SetVehicleIcon(int slot, GameObject* vehicleTemplate)
{
    VButton* tank = slot >= 0 && slot < kTankSlots ? mTanks[slot] : nullptr;
    if (tank == nullptr)
        return;
    auto* vehicle = dynamic_cast<Actor*>(vehicleTemplate);
    // The icon stays with the template, so it is loaded once and found again by later calls.
    if (vehicle != nullptr && vehicle->mSideIcon == nullptr)
        vehicle->LoadSideIcon();
    tank->SetSurface(vehicle != nullptr ? vehicle->mSideIcon : nullptr);
    tank->Invalidate();
}

void ForceConfigPlatoonBar::RefreshTank(const Unit* platoon, int slot)
{
    VButton* tank = slot >= 0 && slot < kTankSlots ? mTanks[slot] : nullptr;
    if (tank == nullptr)
        return;
    tank->SetOn(false);
    tank->Enable(FindVehicleTemplate(platoon, slot) != nullptr);
}

void ForceConfigPlatoonBar::ShowVehicles(const Unit* platoon)
{
    // Picture and enabled state come from the same lookup and therefore agree. A null platoon
    // finds no templates, which empties and disables all the buttons.
    for (int slot = 0; slot < kTankSlots; ++slot) {
        SetVehicleIcon(slot, FindVehicleTemplate(platoon, slot));
        RefreshTank(platoon, slot);
    }
}

void ForceConfigPlatoonBar::Clear()
{
    for (int slot = 0; slot < kTankSlots; ++slot) {
        SetVehicleIcon(slot, nullptr);
        if (VButton* tank = mTanks[slot]) {
            tank->SetOn(false);
            tank->Enable(false);
        }
    }
    ShowCommanderFace(nullptr);
}

void ForceConfigPlatoonBar::ShowCommanderFace(const CommanderProfile* profile)
{
    if (mCommanderFace == nullptr)
        return;
    // The list line's second token names the face picture.
    mCommanderFace->SetSurface(profile != nullptr && profile->mText2.Length() > 0
                                   ? gRenderer.LoadBitmapSurface(profile->mText2, 0)
                                   : nullptr);
    mCommanderFace->Invalidate();
}

bool ForceConfigPlatoonBar::ParseVehicleGraphics(const String& text)
{
    LayoutLine line(text);
    if (!line.Next() || !line.Is("set_vehicle_graphics"))
        return false;
    int kept = 0;
    while (line.Next()) {
        // With ten names the first eight are stored and the last two only read. A shorter line
        // leaves the remaining entries as they were.
        if (kept < kVehicleGraphics)
            mVehicleGraphics[kept++] = line.TokenString();
    }
    return true;
}
