/*
 * Keeps two records of a button's condition in step: the attribute bits of the base class, and
 * mState, the look from which drawing picks its frame and fill. Mouse handlers and roles change
 * attributes through SetAttribute, which derives the look, and then invalidate the button so that
 * it is drawn again. A press reaches the parent as kUIPressed and the release of a pressed button
 * as kUIActivated; toggles send no activation and hold their look instead. Drawing puts an image
 * frame or a fill under a label, and PaintBounds has to cover whatever DrawLabel can reach. Save
 * and Read must agree on the order of the fields, and ParseKeyword fills the same fields from
 * layout lines.
 */
#include "ui/VButton.h"

#include <algorithm>
#include <ostream>

#include "common/renderer/BitmapFont.h"
#include "common/renderer/FontManager.h"
#include "common/renderer/Surface.h"
#include "core/Parser.h"
#include "platform/win32/Window.h"
#include "sound/SoundManager.h"
#include "ui/LayoutDump.h"
#include "ui/LayoutLine.h"
#include "ui/PaintCache.h"
#include "ui/VContainer.h"
#include "ui/VUIManager.h"

namespace {

struct StyleWord
{
    const char* word;
    uint32_t bit;
};

// ParseKeyword walks this table for each word after "set_style" and takes the first match, so a
// new style needs a row here before a layout can name it.
const StyleWord kStyleWords[] = {
    {"BUTTON_TOGGLE", VButton::kStyleToggle},
    {"BUTTON_RADIO", VButton::kStyleRadio},
    {"BUTTON_STICKY", VButton::kStyleSticky},
    {"BUTTON_BLINK", VButton::kStyleBlink},
    {"HIGHLIGHT_ON_MOUSE_MOVE", VButton::kStyleHighlightOnMouseMove},
    {"NO_BACKGROUND", VButton::kStyleNoBackground},
    {"TEXT_AS_LABEL", VButton::kStyleTextAsLabel},
    {"EMPTY", VButton::kStyleEmpty},
    {"DROP_SHADOW_1", VButton::kStyleDropShadow1},
    {"DROP_SHADOW_2", VButton::kStyleDropShadow2},
    {"COOL_BACKGROUND", VButton::kStyleCoolBackground},
    {"VERTICAL_TEXT", VButton::kStyleVerticalText},
    {"NO_MOUSECLICK", VButton::kStyleNoMouseClick},
};

} // namespace

// An index of -1 stands for none, both for the font (as SetFont stores it) and for the hot key.
VButton::VButton()
    : mStyle(0), mFont(nullptr), mFontIndex(-1), mHotkeyChar(0), mHotkeyIndex(-1), mLabelWidth(0),
      mLabelOffset(0), mBlinkOn(false), mBlinkOn2(false), mTextColor(0x35EDFF), mHighlightColor(0xFFFFFF),
      mPressedColor(0x1010FF), mDisabledColor(0x808080), mBackgroundColor(0x323232)
{
}

VButton::~VButton()
{
    // The button owns its font, so a font object given to SetFont must not be deleted or shared
    // elsewhere.
    delete mFont;
    mFont = nullptr;
}

const String& VButton::GetClassName() const
{
    static const String kName("VButton");
    return kName;
}

bool VButton::SetDefaultAttributes()
{
    VComponent::SetDefaultAttributes();
    mHotkeyIndex = -1;
    mLabelOffset = 3;
    SetAttribute(kAttrEnabled | kAttrTabTarget, true);
    mState = kLookNormal;
    return true;
}

// Asks the system for the pointer's place, because SetAttribute has no mouse message to take it
// from. The screen point is converted to window coordinates, which are the ones Contains works in.
// If the position cannot be read, the pointer counts as outside.
bool VButton::CursorInside() const
{
    POINT point{0, 0};
    if (!GetCursorPos(&point))
        return false;
    VUIManager* manager = Manager();
    ScreenToClient(manager ? manager->mWindow : nullptr, &point);
    return Contains(point.x, point.y);
}

void VButton::SetAttribute(uint32_t mask, bool on)
{
    // The bits are stored first and the look is derived afterwards. Only one branch below runs for
    // each call, so in a mask with several bits the order of the tests decides which one sets
    // mState.
    VComponent::SetAttribute(mask, on);
    if (IsToggle()) {
        // Changing the enabled bit in either direction turns off a toggle that is on: its pressed
        // bit is cleared as well, so that bit and look do not disagree. Enabling a toggle that was
        // on therefore leaves it normal.
        if (mask & kAttrEnabled) {
            if (mState == kLookPressed)
                SetAttribute(kAttrPressed, false);
            mState = on ? kLookNormal : kLookDisabled;
        } else if (mState != kLookPressed && (mask & kAttrHighlighted)) {
            // A toggle that is on keeps its pressed look while the pointer comes and goes; only
            // the highlight bit changes.
            mState = on ? kLookHighlighted : kLookNormal;
        } else if (mask & kAttrPressed) {
            mState = on ? kLookPressed : kLookNormal;
        }
        return;
    }
    if (mask & kAttrEnabled) {
        mState = on ? kLookNormal : kLookDisabled;
    } else if (mask & kAttrPressed) {
        if (on) {
            mState = kLookPressed;
        } else {
            // A released button falls back to normal, but if the pointer still rests on it and the
            // style highlights on mouse move, it goes straight to highlighted. Otherwise it would
            // stay plain until the pointer left and came back.
            mState = kLookNormal;
            if ((mStyle & kStyleHighlightOnMouseMove) && CursorInside())
                SetAttribute(kAttrHighlighted, true);
        }
    } else if (mask & kAttrHighlighted) {
        mState = on ? kLookHighlighted : kLookNormal;
    }
}

void VButton::Enable(bool on)
{
    // Unlike the base, this applies the attribute even when it is already set, so the look is
    // derived anew: enabling an enabled button that is highlighted shows it as normal.
    SetAttribute(kAttrEnabled, on);
    if (IsAttribute(kAttrVisible))
        InvalidateRect(mX, mY, mWidth, mHeight);
}

bool VButton::HandleCommand(const UIMessage& msg)
{
    // Blink commands are consumed by every button, but only one with the blink style changes its
    // flags.
    if (msg.type == kUIStopBlink || msg.type == kUIStartBlink) {
        if (mStyle & kStyleBlink)
            mBlinkOn = mBlinkOn2 = msg.type == kUIStartBlink;
        return true;
    }
    return VComponent::HandleCommand(msg);
}

void VButton::SetRole(bool on, int roleIndex)
{
    // Roles 0 to 4 keep their base meaning. Role 5 is handled here, and other indexes are ignored.
    if (roleIndex >= 0 && roleIndex <= 4) {
        VComponent::SetRole(on, roleIndex);
        return;
    }
    if (roleIndex != 5)
        return;
    if (on) {
        // Taking role 5 presses a button that is already selected; one that is not selected is at
        // most highlighted, and only if its style allows it.
        if (IsAttribute(kAttrSelected)) {
            SetAttribute(kAttrPressed, true);
            Invalidate();
        } else if (mStyle & kStyleHighlightOnMouseMove) {
            SetAttribute(kAttrHighlighted, true);
            Invalidate();
        }
    } else if (IsAttribute(kAttrPressed)) {
        // Losing the role clears all three bits in one call. The pressed bit is in the mask, so
        // the look goes back to normal for toggles and plain buttons alike.
        SetAttribute(kAttrSelected | kAttrHighlighted | kAttrPressed, false);
        Invalidate();
    } else if (mStyle & kStyleHighlightOnMouseMove) {
        SetAttribute(kAttrHighlighted, false);
        Invalidate();
    }
}

void VButton::OnDrop(VComponent* source)
{
    if (mParent)
        mParent->OnDrop(source);
}

// Presses the button, then tells the parent. The base call comes first because it starts or clears
// a drag, and it does so before a press with a nonzero param2 is turned away.
bool VButton::OnButtonDown(const UIMessage& msg)
{
    if (!IsAttribute(kAttrEnabled) || (mStyle & kStyleNoMouseClick))
        return false;
    VComponent::OnButtonDown(msg);
    if (msg.param2 != 0)
        return false;
    VUIManager* manager = Manager();
    ClickAndPress();
    if (mParent) {
        // The count is taken before the parent is called, and manager is a local copy, so the
        // check afterwards reads no member of a button that may be gone. Keep member access behind
        // that check.
        const uint32_t destroyed = manager ? manager->DestroyedCount() : 0;
        if (VContainer* parent = dynamic_cast<VContainer*>(mParent))
            parent->BringToFront(this);
        mParent->HandleMessage(UIMessage(kUIPressed, 0, 0, this));
        // The parent may have taken this button down with its screen.
        if (manager && manager->DestroyedCount() != destroyed)
            return true;
    }
    Invalidate();
    return true;
}

// Without the toggle style the button goes down. A toggle with the radio style flips, so a second
// press turns it off; a toggle without it only turns on, and a further press leaves it on. The
// sound is played before the look changes, and needs both a name and a manager.
void VButton::ClickAndPress()
{
    VUIManager* manager = Manager();
    if (manager && manager->mMetaDown)
        return;
    if (mSound.Length() > 0 && manager) {
        if (SoundManager* sounds = manager->GetSoundManager())
            sounds->PlayNamed(mSound, manager->mSoundVolume, false);
    }
    if (!IsToggle())
        SetAttribute(kAttrPressed, true);
    else if (mStyle & kStyleRadio)
        SetAttribute(kAttrPressed, mState != kLookPressed);
    else if (mState != kLookPressed)
        SetAttribute(kAttrPressed, true);
}

bool VButton::OnButtonUp(const UIMessage& msg)
{
    if (!IsAttribute(kAttrEnabled) || (mStyle & kStyleNoMouseClick) || msg.param2 != 0)
        return false;
    // A toggle keeps the look its press gave it, so the release is neither used nor reported.
    if (IsToggle())
        return false;
    // Only a button that is pressed activates: one whose press began on
    // another component (released after sliding here) is not.
    const bool pressed = IsAttribute(kAttrPressed);
    // The pressed bit is cleared before the parent hears of the activation, so a handler that
    // looks at the button finds it released.
    SetAttribute(kAttrPressed, false);
    Invalidate();
    if (pressed)
        VComponent::OnButtonUp(msg);
    return true;
}

bool VButton::OnDoubleClick(const UIMessage&)
{
    if (!IsAttribute(kAttrEnabled) || (mStyle & kStyleNoMouseClick))
        return false;
    // The second press of a double click presses as the first did, so that
    // its release activates too.
    if (!IsToggle()) {
        // Toggles are left out: the first press has already changed them, and pressing again would
        // undo or repeat that.
        SetAttribute(kAttrPressed, true);
        Invalidate();
    }
    if (mParent)
        mParent->HandleMessage(UIMessage(kUIDoubleClicked, 0, 0, this));
    return false;
}

bool VButton::OnMouseEnter(const UIMessage&)
{
    if (!IsAttribute(kAttrEnabled) || (mStyle & kStyleNoMouseClick))
        return false;
    // Marks the button for drawing even if neither the highlight nor the press below changes it.
    // The result is true only when the highlight style took effect.
    MarkDirty();
    bool result = false;
    bool invalidated = false;
    if (mStyle & kStyleHighlightOnMouseMove) {
        SetAttribute(kAttrHighlighted, true);
        Invalidate();
        invalidated = true;
        if (VContainer* parent = dynamic_cast<VContainer*>(mParent))
            parent->BringToFront(this);
        result = true;
    }
    // Sliding back onto the button that took the press presses it again;
    // a press that began elsewhere presses nothing here.
    VUIManager* manager = Manager();
    // Both conditions are needed: the left mouse button must be down at this moment, and the press
    // must belong to this button. Without a manager the owner is unknown and the button counts as
    // its own.
    const bool ownPress = !manager || manager->PressHolder() == this;
    if (!IsToggle() && ownPress && (GetAsyncKeyState(VK_LBUTTON) & 0x8000)) {
        SetAttribute(kAttrPressed, true);
        if (!invalidated)
            Invalidate();
    }
    return result;
}

bool VButton::OnMouseLeave(const UIMessage&)
{
    if (!IsAttribute(kAttrEnabled) || (mStyle & kStyleNoMouseClick))
        return false;
    MarkDirty();
    bool result = false;
    bool invalidated = false;
    if (mStyle & kStyleHighlightOnMouseMove) {
        SetAttribute(kAttrHighlighted, false);
        Invalidate();
        invalidated = true;
        result = true;
    }
    // Sliding off releases a plain button, so letting go elsewhere does not activate it.
    // OnMouseEnter can press it again while the mouse button is held.
    if (IsAttribute(kAttrPressed) && !IsToggle()) {
        SetAttribute(kAttrPressed, false);
        if (!invalidated)
            Invalidate();
        result = true;
    }
    return result;
}

void VButton::DrawImage(Surface* target)
{
    if (!IsAttribute(kAttrVisible))
        return;
    if (!mSurface || !target) {
        DrawFill(target);
        return;
    }
    // The image strip is ordered normal, highlighted, pressed, disabled, which differs from the
    // numbering of the looks, so looks 1 and 2 are swapped. With mHeight 20, a pressed button is
    // frame 2 and shows rows 40 to 59. A look outside 0 to 3, which a layout can set, shows frame
    // 0.
    static const int kFrameOfLook[4] = {0, 2, 1, 3};
    const int frame = mState >= 0 && mState < 4 ? kFrameOfLook[mState] : 0;
    const RECT source{0, frame * mHeight, mSurface->mWidth, (frame + 1) * mHeight};
    mSurface->BlitFastClip(target, mX, mY, &source);
}

void VButton::DrawText(Surface* target)
{
    if (mStyle & kStyleEmpty)
        return;
    // The second text belongs to toggles that are on or disabled. If it is empty, the first text
    // is shown in those looks too.
    const bool second = IsToggle() && mText2.Length() > 0 && (mState == kLookPressed || mState == kLookDisabled);
    const String& label = second ? mText2 : mText;
    if (label.Length() > 0)
        DrawLabel(target, label);
}

void VButton::DrawFill(Surface* target)
{
    if ((mStyle & kStyleNoBackground) || !target)
        return;
    uint32_t color = mBackgroundColor;
    if (mState == kLookPressed)
        color = mPressedColor;
    else if (mState == kLookHighlighted)
        color = mHighlightColor;
    else if (mState == kLookDisabled)
        color = mDisabledColor;
    // Passes false so that the fill reaches the right and bottom edges, unlike the base's own
    // fill.
    FillOwnRect(target, color, false);
}

void VButton::DrawLabel(Surface* target, const String& text)
{
    if (!mFont || !target)
        return;
    const int right = mX + mWidth;
    // Label style starts the text mLabelWidth before the right edge; otherwise it is centred. With
    // mX 10, mWidth 100 and a text 40 wide, x is 10 + 30 = 40. A text wider than the button gives
    // an x left of mX.
    int x = (mStyle & kStyleTextAsLabel) ? right - mLabelWidth : mX + (mWidth - mFont->GetStringWidth(text)) / 2;
    int y = mY + mHeight / 2 - mFont->GetHeight() / 2;

    uint32_t color = mTextColor;
    // The attribute bits decide the colour first. The last case is for a toggle whose look is
    // pressed without the pressed bit, as after "set_state" in a layout.
    if (!IsAttribute(kAttrEnabled))
        color = mDisabledColor;
    else if (IsAttribute(kAttrPressed))
        color = mPressedColor;
    else if (IsAttribute(kAttrHighlighted))
        color = mHighlightColor;
    else if (IsToggle() && mState == kLookPressed)
        color = ((mStyle & kStyleRadio) && !(mStyle & kStyleTextAsLabel)) ? mHighlightColor : mPressedColor;

    // Vertical text is centred by the width of one character cell and returns here, so the drop
    // shadow styles have no effect on it.
    if (mStyle & kStyleVerticalText) {
        x = mX + (mWidth - mFont->mCellWidth) / 2;
        y = mY + mHeight / 2 - mFont->GetVerticalTextHeight(text) / 2;
        mFont->DrawTextVertical(text, x, y, right - x, mHeight, target, color, 0);
        return;
    }
    // The shadow is drawn first so that the text covers it. If both shadow styles are set, the
    // first one wins.
    if (mStyle & kStyleDropShadow1)
        mFont->DrawText(text, x + 1, y + 1, right - x + 1, mHeight, target, 0);
    else if (mStyle & kStyleDropShadow2)
        mFont->DrawText(text, x + 2, y + 2, right - x + 2, mHeight, target, 0);
    mFont->DrawText(text, x, y, right - x, mHeight, target, color);
}

// Adds what the button's drawing depends on beyond the base's state. A new field that changes the
// picture must be added here, or a cached picture could be kept after the field changes. The base
// alone decides whether the button can be cached.
bool VButton::AddPaintState(PaintKey& key) const
{
    const bool cacheable = VComponent::AddPaintState(key);
    key.Add(mText);
    key.Add(mText2);
    key.Add(mStyle);
    key.AddPointer(mFont);
    // The spacing can change while the font object stays the same, so the pointer alone would miss
    // it.
    if (mFont)
        key.Add(static_cast<uint64_t>(static_cast<uint32_t>(mFont->mSpacing)));
    key.Add(static_cast<uint64_t>(static_cast<uint32_t>(mLabelWidth)));
    key.Add(static_cast<uint64_t>(mTextColor) << 32 | mHighlightColor);
    key.Add(static_cast<uint64_t>(mPressedColor) << 32 | mDisabledColor);
    key.Add(mBackgroundColor);
    return cacheable;
}

RECT VButton::PaintBounds() const
{
    // The fill and the image's frame start at the own corner (a frame is as
    // wide as the image); a label may start left of or above the button
    // and its shadow runs past the right edge.
    RECT bounds = OwnRect();
    if (mSurface)
        bounds.right = std::max<LONG>(bounds.right, mX + mSurface->mWidth);
    if (mFont && !(mStyle & kStyleEmpty)) {
        // Both texts count, whichever one the current look shows, so the bounds also hold after a
        // toggle changes over.
        for (const String* text : {&mText, &mText2}) {
            if (text->Length() > 0) {
                const RECT label = LabelBounds(*text);
                bounds = RECT{std::min(bounds.left, label.left), std::min(bounds.top, label.top),
                              std::max(bounds.right, label.right), std::max(bounds.bottom, label.bottom)};
            }
        }
    }
    return bounds;
}

// Must follow any change to the placement in DrawLabel. With a font 12 high in a button 20 high
// and the second shadow style, the bottom is y + 12 + 2.
RECT VButton::LabelBounds(const String& text) const
{
    if (!mFont)
        return OwnRect();
    // As DrawLabel places it.
    const int right = mX + mWidth;
    if (mStyle & kStyleVerticalText) {
        const int x = mX + (mWidth - mFont->mCellWidth) / 2;
        const int y = mY + mHeight / 2 - mFont->GetVerticalTextHeight(text) / 2;
        return RECT{x, y, right, y + mHeight};
    }
    const int x = (mStyle & kStyleTextAsLabel) ? right - mLabelWidth : mX + (mWidth - mFont->GetStringWidth(text)) / 2;
    const int y = mY + mHeight / 2 - mFont->GetHeight() / 2;
    const int shadow = (mStyle & kStyleDropShadow1) ? 1 : (mStyle & kStyleDropShadow2) ? 2 : 0;
    return RECT{x, y, right + shadow, y + std::max(0, std::min(mFont->GetHeight(), mHeight)) + shadow};
}

void VButton::SetOn(bool on)
{
    if (IsToggle())
        SetAttribute(kAttrPressed, on);
}

bool VButton::IsOn() const
{
    // Reads the look, not the attribute bit, so a disabled toggle counts as off.
    return IsToggle() && mState == kLookPressed;
}

void VButton::SwapTexts()
{
    // The texts are swapped after their '~' has been taken out, so the hot key stays as it was.
    const String first = mText;
    mText = mText2;
    mText2 = first;
}

// Removes the first '~' and remembers the character behind it: "E~xit" gives "Exit", hot key 'x'
// and index 1, which is also that character's place in the result. Without a '~', or with the
// first one at the very end, the text comes back unchanged and an earlier hot key stays. Both
// labels share one hot key, so the last marked text sets it.
String VButton::ProcessHotkey(const String& text)
{
    const int tilde = text.Find(0, '~');
    if (tilde < 0 || tilde + 1 >= text.Length())
        return text;
    mHotkeyChar = text[tilde + 1];
    mHotkeyIndex = tilde;
    return text.Left(tilde) + text.Mid(tilde + 1, text.Length() - tilde - 1);
}

void VButton::SetText(const String& text)
{
    mText = ProcessHotkey(text);
}

void VButton::SetText2(const String& text)
{
    mText2 = ProcessHotkey(text);
}

void VButton::SetFont(BitmapFont* font, int fontIndex)
{
    // Giving the same object again must not delete it, since mFont would then point at freed
    // memory.
    if (mFont != font)
        delete mFont;
    mFont = font;
    mFontIndex = font ? fontIndex : -1;
}

void VButton::Save(std::ostream& out)
{
    SaveComponent(out);
    LayoutDump::WriteText(out, mText);
    LayoutDump::WriteText(out, mText2);
    LayoutDump::WriteInt(out, mState);
    LayoutDump::WriteInt(out, static_cast<int>(mStyle));
    // The hot key is stored on its own because the saved texts no longer hold the '~'. The
    // unsigned cast keeps characters above 127 from being written as negative numbers.
    LayoutDump::WriteInt(out, static_cast<unsigned char>(mHotkeyChar));
    LayoutDump::WriteInt(out, mHotkeyIndex);
    LayoutDump::WriteInt(out, mLabelWidth);
    LayoutDump::WriteInt(out, mLabelOffset);
    LayoutDump::WriteInt(out, mFontIndex);
    LayoutDump::WriteInt(out, mFont ? mFont->mSpacing : -1);
    LayoutDump::WriteColor(out, mTextColor);
    LayoutDump::WriteColor(out, mHighlightColor);
    LayoutDump::WriteColor(out, mPressedColor);
    LayoutDump::WriteColor(out, mDisabledColor);
    LayoutDump::WriteColor(out, mBackgroundColor);
}

void VButton::Read(Parser& parser)
{
    // ReadComponent sets the attribute bits directly, without SetAttribute, so the look has to
    // come from its own field below.
    ReadComponent(parser);
    mText = LayoutDump::ReadText(parser);
    mText2 = LayoutDump::ReadText(parser);
    mState = LayoutDump::ReadInt(parser);
    mStyle = static_cast<uint32_t>(LayoutDump::ReadInt(parser));
    mHotkeyChar = static_cast<char>(LayoutDump::ReadInt(parser));
    mHotkeyIndex = LayoutDump::ReadInt(parser);
    mLabelWidth = LayoutLine::ClampCoordinate(LayoutDump::ReadInt(parser));
    mLabelOffset = LayoutDump::ReadInt(parser);
    const int fontIndex = LayoutDump::ReadInt(parser);
    const int spacing = LayoutDump::ReadInt(parser);
    mTextColor = LayoutDump::ReadColor(parser);
    mHighlightColor = LayoutDump::ReadColor(parser);
    mPressedColor = LayoutDump::ReadColor(parser);
    mDisabledColor = LayoutDump::ReadColor(parser);
    mBackgroundColor = LayoutDump::ReadColor(parser);
    // The file holds only the font's index, so the object is fetched again. An index of -1 gives
    // no font, and a spacing of -1 leaves the font's own spacing alone.
    SetFont(LayoutFont(fontIndex), fontIndex);
    if (mFont && spacing != -1)
        mFont->mSpacing = spacing;
}

bool VButton::ParseKeyword(const String& text, int memberIndex, int reserved)
{
    // The base goes first, so a keyword it accepts never reaches the button.
    if (VComponent::ParseKeyword(text, memberIndex, reserved))
        return true;
    LayoutLine line(text);
    if (!line.Next())
        return false;
    VUIManager* manager = Manager();
    if (line.Is("set_text")) {
        const String key = line.ReadString();
        // The layout gives a key into the string table; the text found there may mark the hot key.
        // Without a manager the key itself becomes the label.
        SetText(manager ? manager->mStringTable.Lookup(key) : key);
        return true;
    }
    if (line.Is("set_text2")) {
        const String key = line.ReadString();
        SetText2(manager ? manager->mStringTable.Lookup(key) : key);
        return true;
    }
    if (line.Is("set_state")) {
        // Sets the look alone. The pressed and enabled bits do not follow it.
        mState = line.ReadInt();
        return true;
    }
    if (line.Is("set_label_offset")) {
        mLabelOffset = line.ReadInt();
        return true;
    }
    if (line.Is("set_label_width")) {
        mLabelWidth = line.ReadCoordinate();
        return true;
    }
    if (line.Is("set_font")) {
        const int index = LayoutFontIndex(line.ReadString());
        SetFont(LayoutFont(index), index);
        // A number after the font name is optional and replaces the font's spacing.
        if (mFont && line.Next())
            mFont->mSpacing = Parser::ToInt(line.Token());
        return true;
    }
    if (line.Is("set_style")) {
        // Styles are added to those already set, so a second "set_style" line takes none away.
        // Words that are not in the table are skipped without an error.
        while (line.Next()) {
            for (const StyleWord& style : kStyleWords) {
                if (line.Is(style.word)) {
                    mStyle |= style.bit;
                    break;
                }
            }
        }
        return true;
    }
    if (line.Is("set_text_color")) {
        mTextColor = line.ReadColor();
        return true;
    }
    if (line.Is("set_highlight_color")) {
        mHighlightColor = line.ReadColor();
        return true;
    }
    if (line.Is("set_pressed_color")) {
        mPressedColor = line.ReadColor();
        return true;
    }
    if (line.Is("set_background_color")) {
        mBackgroundColor = line.ReadColor();
        return true;
    }
    if (line.Is("set_disable_color")) {
        mDisabledColor = line.ReadColor();
        return true;
    }
    return false;
}
