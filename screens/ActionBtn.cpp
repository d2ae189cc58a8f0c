/*
 * Draws the action panel's buttons and ties them to the battle's tool tips. Mouse entry hands the
 * button's item to the battle input handler, choosing a second item while the button is pressed
 * in, and mouse exit clears it again. Painting asks LabelText and LabelColor for what the current
 * look needs. DrawText and PaintBounds compute the same label corner, so the two must change
 * together.
 */
#include "screens/ActionBtn.h"

#include <algorithm>

#include "app/GameInputHandler.h"
#include "common/renderer/BitmapFont.h"
#include "screens/BattleLinks.h"
#include "screens/ComponentNames.h"

namespace {

// Tool-tip items of the four buttons with an "on" text: off item, on item.
constexpr int kPairedItems[][2] = {{4, 12}, {5, 13}, {7, 14}, {8, 15}};

} // namespace

const String& SpecialActionBtn::GetClassName() const { return kTypeSpecialActionBtn; }

int SpecialActionBtn::OnItemOf(int value)
{
    // With value 4 the first pair matches and 12 comes back; value 6 has no pair and comes back as
    // 6.
    for (const auto& pair : kPairedItems)
        if (pair[0] == value)
            return pair[1];
    return value;
}

bool SpecialActionBtn::OnMouseEnter(const UIMessage& msg)
{
    // The hover item is set before the drag test, so a tool tip is still reported while something
    // is dragged; only the base button's reaction is held back.
    if (GameInputHandler* input = battle::BattleInput()) {
        input->SetHoverItem(mState == kLookPressed ? OnItemOf(mValue) : mValue);
        input->mToolTipShown = IsAttribute(kAttrEnabled);
    }
    if (battle::SomethingDragged())
        return false;
    return VButton::OnMouseEnter(msg);
}

bool SpecialActionBtn::OnMouseLeave(const UIMessage& msg)
{
    if (GameInputHandler* input = battle::BattleInput())
        input->SetHoverItem(GameInputHandler::kNoHoverItem);
    return VButton::OnMouseLeave(msg);
}

const String& SpecialActionBtn::LabelText() const
{
    // An empty second text falls back to the first, so a toggle with a single label keeps it in
    // both positions.
    const bool second = IsToggle() && mText2.Length() > 0 && mState != kLookNormal && mState != kLookHighlighted;
    return second ? mText2 : mText;
}

uint32_t SpecialActionBtn::LabelColor() const
{
    // The order decides between attributes that hold at once: disabled beats pressed, and pressed
    // beats highlighted.
    if (!IsAttribute(kAttrEnabled))
        return mDisabledColor;
    if (IsAttribute(kAttrPressed))
        return mPressedColor;
    if (IsAttribute(kAttrHighlighted))
        return mHighlightColor;
    // A latched toggle wears the pressed colour, except a radio button without the text-as-label
    // style, which takes the highlight colour.
    if (IsToggle() && mState == kLookPressed)
        return (mStyle & kStyleRadio) != 0 && (mStyle & kStyleTextAsLabel) == 0 ? mHighlightColor : mPressedColor;
    return mTextColor;
}

RECT SpecialActionBtn::PaintBounds() const
{
    RECT bounds = VButton::PaintBounds();
    if (mFont == nullptr)
        return bounds;
    // The label's corner as DrawText places it, as high as a line of the
    // font but no higher than the button.
    const int top = mY + mHeight - mFont->GetHeight() - 2;
    // The label may reach past the button, so the bounds grow to hold it. With mY 100, height 40
    // and a font 12 high, the label's top is 126 and the bottom is at least 138. A font taller
    // than the button moves the top above mY.
    bounds.top = std::min<LONG>(bounds.top, top);
    bounds.bottom = std::max<LONG>(bounds.bottom, top + std::max(0, std::min(mFont->GetHeight(), mHeight)));
    return bounds;
}

void SpecialActionBtn::DrawText(Surface* target)
{
    if ((mStyle & kStyleEmpty) != 0 || mFont == nullptr || target == nullptr)
        return;
    const String& text = LabelText();
    if (text.Length() == 0)
        return;
    // Lower left corner: the air strikes left sit there.
    mFont->DrawText(text, mX + 4, mY + mHeight - mFont->GetHeight() - 2, mWidth - 4, mHeight, target, LabelColor());
}
