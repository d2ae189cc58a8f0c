/*
 * Runs one platoon letter: its colours and blink, the press that selects a platoon and the drop
 * that moves a vehicle. A press goes to the parent strip first, which makes the selection, and the
 * release then shows the selected platoon. StartBlink sets the times, DrawImage advances them, and
 * LabelColor and DrawLabel read the resulting phase. The strip writes mAlive from outside, which
 * decides between normal and grey. Hovering and dropping share CanJoin, so the cursor and the
 * actual move follow the same range and size rule.
 */
#include "screens/PlatoonSelectorBtn.h"

#include "app/Cursor.h"
#include "app/GameApp.h"
#include "app/Options.h"
#include "core/Distance.h"
#include "core/RandomGenerator.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "platform/win32/TimeFunctions.h"
#include "screens/ComponentNames.h"
#include "screens/ControlPanel.h"
#include "screens/PlatoonPanel.h"
#include "screens/PlatoonPanelLinks.h"
#include "screens/VehicleBtn.h"
#include "sound/SoundBuffer.h"
#include "sound/ZemvaraSoundManager.h"
#include "ui/LayoutLine.h"
#include "ui/PaintCache.h"
#include "ui/VContainer.h"
#include "ui/VUIManager.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "world/WorldAccess.h"

using namespace PlatoonPanelLinks;

namespace {

constexpr uint32_t kWhite = 0x00FFFFFF;

} // namespace

// A letter starts as not alive and so draws grey until PlatoonSelectors marks it.
PlatoonSelectorBtn::PlatoonSelectorBtn()
    : mPlatoonIndex(0), mAlive(false), mBlinkLast(0), mBlinkStart(0), mBlinkPhase(true), mBlinking(false)
{
}

PlatoonSelectorBtn::~PlatoonSelectorBtn() = default;

const String& PlatoonSelectorBtn::GetClassName() const
{
    return kTypePlatoonSelectorBtn;
}

bool PlatoonSelectorBtn::CanJoin(const Unit* selected, const Unit* target)
{
    if (target == nullptr)
        return false;
    const int live = target->CountLiveVehicles();
    // Tested before range and selection, so an empty platoon can be joined from anywhere, even
    // with nothing selected.
    if (live == 0)
        return true;
    if (live >= kFullPlatoon || selected == nullptr)
        return false;
    const Vector2 from(selected->mPosition.x, selected->mPosition.y);
    // The squared distance is compared, over x and y only. An offset of (300, 400) gives 90000 +
    // 160000 = 250000 and is refused, since the limit itself is excluded; (300, 399) gives 249201
    // and passes.
    return DistanceSquared(from, Vector2(target->mPosition.x, target->mPosition.y)) < kJoinRange2;
}

String PlatoonSelectorBtn::RadioCallName(int side, int digit)
{
    String name("#a_fuf#.wav");
    char* text = name.GetBuffer();
    const int length = name.Length();
    text[0] = side == 2 ? 'c' : 'v';
    // The second '#' is the fifth character from the end.
    text[length - 5] = static_cast<char>('0' + digit);
    return name;
}

void PlatoonSelectorBtn::StartBlink(bool on)
{
    if (!on) {
        mBlinking = false;
        // With the start back at 0, a stopped blink does not hold back the next radio call.
        mBlinkStart = mBlinkLast = 0;
        return;
    }
    mBlinking = true;
    const uint32_t now = timeGetTime();
    RandomGenerator* random = WorldRandom();
    if (random != nullptr) {
        const int gap = random->UniformInt(kCallGapMinMs, kCallGapMaxMs);
        // Must run before mBlinkStart is overwritten below. With 5500 ms since the last start, a
        // drawn gap of 5000 plays the call and one of 5800 does not. Each restart moves the start
        // forward, so hits less than 4000 ms apart keep the call silent. The unsigned difference
        // stays right when the timer wraps.
        if (now - mBlinkStart > static_cast<uint32_t>(gap))
            PlayRadioCall();
    }
    mBlinkStart = mBlinkLast = now;
}

void PlatoonSelectorBtn::PlayRadioCall()
{
    ZemvaraSoundManager* sounds = gGameApp->mSoundManager;
    if (sounds == nullptr)
        return;
    const Force* force = WorldLocalForce();
    const int digit = gGameApp->mRandom->UniformInt(1, 5);
    // Without a local force the side is 0, which selects the 'v' name.
    const String name = gGameApp->GetLanguageFolder() + "\\" + RadioCallName(force != nullptr ? force->mSide : 0, digit);
    SoundBuffer* sound = sounds->CreateSound(name, 0, false, false, true);
    // A sound that is still playing is left to finish instead of being started again.
    if (sound == nullptr || sound->IsPlaying())
        return;
    const float volume = gGameApp->mOptions != nullptr ? static_cast<float>(gGameApp->mOptions->m2DSoundVolume) : 0.0f;
    sounds->Play(sound, volume, false);
}

uint32_t PlatoonSelectorBtn::LabelColor() const
{
    // White comes first, so a dead or disabled letter still flashes while it blinks.
    if (mBlinking && mBlinkPhase)
        return kWhite;
    if (!IsAttribute(kAttrEnabled) || !mAlive)
        return mDisabledColor;
    return mTextColor;
}

void PlatoonSelectorBtn::DrawImage(Surface* target)
{
    if (!IsAttribute(kAttrVisible))
        return;
    // Stepped before the base class draws, so the label uses this frame's phase. The step also
    // decides when the blink ends. A hidden button returns above and does not advance its blink.
    if (mBlinking)
        mBlinking = StepButtonBlink(timeGetTime(), mBlinkStart, mBlinkLast, mBlinkPhase);
    VButton::DrawImage(target);
}

void PlatoonSelectorBtn::DrawLabel(Surface* target, const String& text)
{
    const bool white = mBlinking && mBlinkPhase;
    if (!white && mAlive) {
        VButton::DrawLabel(target, text);
        return;
    }
    // The button's drawing picks among its colours by state; every one of
    // them is the override while it draws.
    const uint32_t colour = white ? kWhite : mDisabledColor;
    // The base drawing reads the members themselves, so they are overwritten for one call and must
    // be put back afterwards, or the letter would stay in the override colour.
    const uint32_t saved[4] = {mTextColor, mPressedColor, mHighlightColor, mDisabledColor};
    mTextColor = mPressedColor = mHighlightColor = mDisabledColor = colour;
    VButton::DrawLabel(target, text);
    mTextColor = saved[0];
    mPressedColor = saved[1];
    mHighlightColor = saved[2];
    mDisabledColor = saved[3];
}

bool PlatoonSelectorBtn::OnButtonDown(const UIMessage& msg)
{
    if (msg.param2 != 0 || !IsAttribute(kAttrEnabled))
        return false;
    // The strip sees the state from before the press.
    if (mParent != nullptr) {
        if (VContainer* parent = dynamic_cast<VContainer*>(mParent))
            parent->BringToFront(this);
        mParent->HandleMessage(UIMessage(kUIPressed, 0, 0, this));
    }
    // The parent has to be told before ClickAndPress, because OnLetterPressed uses the letter's on
    // state to tell a new selection from a repeated press.
    VComponent::OnButtonDown(msg);
    ClickAndPress();
    Invalidate();
    return true;
}

bool PlatoonSelectorBtn::OnButtonUp(const UIMessage& msg)
{
    if (msg.param2 != 0)
        return false;
    VButton::OnButtonUp(msg);
    // Shows the force's selection, not the platoon of mPlatoonIndex. If nothing is selected, the
    // arbiter and control panel stay unchanged.
    SelectAndShow(LocalSelectedPlatoon());
    return true;
}

bool PlatoonSelectorBtn::OnMouseEnter(const UIMessage& msg)
{
    const bool changed = VButton::OnMouseEnter(msg);
    const int kind = GetCursorKind();
    // The cursor is changed only while it is one of the two icon grab kinds; any other kind is
    // left alone.
    if (kind != kCursorIconGrab && kind != kCursorIconGrabHighlight)
        return changed;
    const Force* force = WorldLocalForce();
    const Unit* target = force != nullptr ? force->GetPlatoon(mPlatoonIndex) : nullptr;
    if (CanJoin(LocalSelectedPlatoon(), target))
        SetCursorKind(kCursorIconGrabHighlight);
    return changed;
}

bool PlatoonSelectorBtn::OnMouseLeave(const UIMessage& msg)
{
    const bool changed = VButton::OnMouseLeave(msg);
    const int kind = GetCursorKind();
    // Undoes the highlight from OnMouseEnter, so the grab cursor looks plain again between
    // letters.
    if (kind == kCursorIconGrab || kind == kCursorIconGrabHighlight)
        SetCursorKind(kCursorIconGrab);
    return changed;
}

void PlatoonSelectorBtn::OnDrop(VComponent* source)
{
    // Only vehicle icons are dropped here.
    const auto* icon = dynamic_cast<const VehicleBtn*>(source);
    if (icon == nullptr)
        return;
    Force* force = WorldLocalForce();
    Unit* selected = LocalSelectedPlatoon();
    // The icon knows only its slot, so the vehicle is looked up in the local force's selected
    // platoon. An empty slot ends the drop.
    Actor* vehicle = selected != nullptr ? selected->GetVehicle(icon->mSlot) : nullptr;
    if (force == nullptr || vehicle == nullptr)
        return;
    Unit* target = force->GetPlatoon(mPlatoonIndex);
    // CanJoin does not compare the two platoons, so the vehicle's own platoon is ruled out here:
    // with 3 live vehicles it would pass at distance 0.
    if (target == nullptr || target == selected || !CanJoin(selected, target))
        return;
    MessageArg first(vehicle->mId);
    MessageArg second(target->mId);
    // The message is addressed to the platoon the vehicle leaves, with the vehicle first and the
    // receiving platoon second. PlatoonSelectors relies on that order to update both letters.
    SendToObjectId(selected->mId, kMsgMoveVehicleToPlatoon, &first, &second);
    // The strip's parent is the control panel, which holds the platoon panel.
    auto* panel = mParent != nullptr ? dynamic_cast<ControlPanel*>(mParent->mParent) : nullptr;
    if (panel != nullptr && panel->mPlatoonPanel != nullptr)
        panel->mPlatoonPanel->Refresh();
}

bool PlatoonSelectorBtn::ParseKeyword(const String& text, int memberIndex, int reserved)
{
    if (VButton::ParseKeyword(text, memberIndex, reserved))
        return true;
    LayoutLine line(text);
    if (!line.Next() || !line.Is("set_platoon_index"))
        return false;
    mPlatoonIndex = line.ReadInt();
    return true;
}

bool PlatoonSelectorBtn::AddPaintState(PaintKey& key) const
{
    const bool cacheable = VButton::AddPaintState(key);
    key.Add(mAlive ? 1u : 0u);
    // A blinking letter changes with time, which the key does not record, so its picture must not
    // be cached. mAlive is in the key because it changes the label colour.
    return cacheable && !mBlinking;
}
