/*
 * Implements the vehicle icon as a button tied to one slot of the locally selected platoon. A
 * press on a wreck and a drop on another icon do not change the platoon here; they send a message
 * to the platoon's object and then refresh the panel. While the pointer drags outside the panel,
 * mShown hides the icon and the cursor stands in for it, until a move back inside or the button's
 * release restores both.
 */
#include "screens/VehicleBtn.h"

#include "app/AppAccess.h"
#include "app/Cursor.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "platform/win32/Messages.h"
#include "platform/win32/TimeFunctions.h"
#include "platform/win32/Window.h"
#include "screens/ComponentNames.h"
#include "screens/ControlPanel.h"
#include "screens/PlatoonPanel.h"
#include "screens/PlatoonPanelLinks.h"
#include "screens/UIManager.h"
#include "ui/LayoutLine.h"
#include "ui/PaintCache.h"
#include "units/Actor.h"
#include "units/Unit.h"

using namespace PlatoonPanelLinks;

namespace {

bool DialogOpen()
{
    const auto* manager = dynamic_cast<const UIManager*>(VUIManager::Current());
    return manager != nullptr && manager->IsDialogOpen();
}

} // namespace

// Unsigned differences keep the timing right when the millisecond clock wraps. With start and last
// at 1000, the phase holds at 1200, flips at 1201, and from 3400 on the result is false with the
// phase left as it was.
bool StepButtonBlink(uint32_t now, uint32_t start, uint32_t& last, bool& phase)
{
    if (now - start >= kButtonBlinkMs)
        return false;
    if (now - last > kButtonBlinkPhaseMs) {
        last = now;
        phase = !phase;
    }
    return true;
}

VehicleBtn::VehicleBtn()
    : mSlot(0), mShown(true), mBlinkLast(0), mBlinkStart(0), mBlinkPhase(true), mBlinking(false)
{
    mColor = 0;
    mPressedColor = mHighlightColor = mDisabledColor = mBackgroundColor = 0;
}

VehicleBtn::~VehicleBtn() = default;

const String& VehicleBtn::GetClassName() const
{
    return kTypeVehicleBtn;
}

PlatoonPanel* VehicleBtn::OwnerPanel() const
{
    return dynamic_cast<PlatoonPanel*>(mParent);
}

void VehicleBtn::StartBlink(bool on)
{
    mBlinking = on;
    mBlinkStart = mBlinkLast = on ? timeGetTime() : 0;
}

// An open dialog swallows the press before the base class sees it.
bool VehicleBtn::OnButtonDown(const UIMessage& msg)
{
    if (DialogOpen())
        return true;
    Unit* selected = LocalSelectedPlatoon();
    Actor* vehicle = selected != nullptr ? selected->GetVehicle(mSlot) : nullptr;
    // A vehicle counts as a wreck if it is inactive or destroyed; an empty slot gives null and
    // sends nothing.
    if (vehicle != nullptr && (!vehicle->mActive || vehicle->mDamageState == PhysicalObject::kDestroyed)) {
        MessageArg first(vehicle->mId);
        MessageArg second;
        SendToObjectId(selected->mId, kMsgRemoveVehicle, &first, &second);
        SelectAndShow(selected);
    }
    VButton::OnButtonDown(msg);
    return true;
}

bool VehicleBtn::OnButtonUp(const UIMessage& msg)
{
    VButton::OnButtonUp(msg);
    mShown = true;
    SetCursorKind(kCursorDefault);
    if (msg.param2 == 0)
        SelectAndShow(LocalSelectedPlatoon());
    return true;
}

bool VehicleBtn::OnMouseEnter(const UIMessage&)
{
    if (!IsAttribute(kAttrEnabled) || (mStyle & kStyleNoMouseClick))
        return false;
    bool highlighted = false;
    if (mStyle & kStyleHighlightOnMouseMove) {
        SetAttribute(kAttrHighlighted, true);
        highlighted = true;
    }
    // The high bit tells that the left button is down now, so a button entered with the mouse held
    // looks pressed at once.
    if (!IsToggle() && (GetAsyncKeyState(VK_LBUTTON) & 0x8000))
        SetAttribute(kAttrPressed, true);
    return highlighted;
}

bool VehicleBtn::OnMouseMove(const UIMessage& msg)
{
    VComponent::OnMouseMove(msg);
    const ControlPanel* panel = AppControlPanel();
    // The parent is asked just when there is no control panel; if neither yields a platoon panel,
    // the pointer counts as outside.
    const PlatoonPanel* platoonPanel = panel != nullptr ? panel->mPlatoonPanel : OwnerPanel();
    if (platoonPanel != nullptr && platoonPanel->Contains(msg.MouseX(), msg.MouseY())) {
        mShown = true;
        SetCursorKind(kCursorDefault);
        return false;
    }
    mShown = false;
    const int kind = GetCursorKind();
    // A highlighted grab cursor is left alone, otherwise each move would reset it to the plain
    // one.
    if (kind != kCursorIconGrab && kind != kCursorIconGrabHighlight)
        SetCursorKind(kCursorIconGrab);
    return false;
}

// Runs on the icon that receives the drop: dragging slot 2 onto slot 0 sends 2 as the first
// argument and 0 as the second. Sources of another type are ignored.
void VehicleBtn::OnDrop(VComponent* source)
{
    auto* icon = dynamic_cast<VehicleBtn*>(source);
    if (icon == nullptr)
        return;
    Unit* selected = LocalSelectedPlatoon();
    if (selected == nullptr) {
        SetCursorKind(kCursorDefault);
        return;
    }
    if (!IsLocalPlatoon(selected))
        return;
    MessageArg first(icon->mSlot);
    MessageArg second(mSlot);
    SendToObjectId(selected->mId, kMsgSwapVehicles, &first, &second);
    if (PlatoonPanel* panel = OwnerPanel())
        panel->ShowPlatoon(selected);
    SetCursorKind(kCursorDefault);
}

void VehicleBtn::OnDropped(VComponent*)
{
    // The widget returns to where the drag began, since a swap changes the platoon and not the
    // icons' places. A drag started at x 110 and grabbed 10 from the edge goes back to 100.
    MoveTo(mDragStartX - mGrabX, mDragStartY - mGrabY);
    SetCursorKind(kCursorDefault);
}

VComponent* VehicleBtn::HitTest(int x, int y)
{
    // "VISIBLE" is not asked: an empty slot takes a dropped icon.
    if (IsAttribute(kAttrOpaque | kAttrClipVisible) && !IsAttribute(kAttrDragged) && Contains(x, y))
        return this;
    return nullptr;
}

void VehicleBtn::Draw(Surface* target)
{
    if (mShown)
        VButton::Draw(target);
}

void VehicleBtn::DrawImage(Surface* target)
{
    if (!IsAttribute(kAttrVisible))
        return;
    // The blink advances while drawing, so AddPaintState must refuse caching until it ends; a
    // reused picture would freeze the phase.
    if (mBlinking)
        mBlinking = StepButtonBlink(timeGetTime(), mBlinkStart, mBlinkLast, mBlinkPhase);
    // Once the blink is over the image is drawn whatever phase it stopped in.
    if (!mBlinking || mBlinkPhase)
        VButton::DrawImage(target);
}

bool VehicleBtn::AddPaintState(PaintKey& key) const
{
    // A hidden button is not drawn at all, so only the blink matters here.
    return VButton::AddPaintState(key) && !mBlinking;
}

bool VehicleBtn::ParseKeyword(const String& text, int memberIndex, int reserved)
{
    // The base class gets each keyword first; just what it does not know is tried as the slot
    // number.
    if (VButton::ParseKeyword(text, memberIndex, reserved))
        return true;
    LayoutLine line(text);
    if (!line.Next() || !line.Is("set_formation_index"))
        return false;
    mSlot = line.ReadInt();
    return true;
}
