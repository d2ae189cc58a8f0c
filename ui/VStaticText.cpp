/*
 * Holds one string with its style, colours and an owned font, and paints it in DrawText. The
 * values can come from layout keywords, from a saved dump or, for the text alone, from a
 * kUISetText command. AddPaintState and PaintBounds describe the same painting to the drawing
 * code, so a change to what DrawText reads or where it draws has to be matched in both. Save and
 * Read share one field order.
 */
#include "ui/VStaticText.h"

#include <algorithm>
#include <ostream>

#include "common/renderer/BitmapFont.h"
#include "common/renderer/FontManager.h"
#include "core/Parser.h"
#include "ui/LayoutDump.h"
#include "ui/LayoutLine.h"
#include "ui/PaintCache.h"
#include "ui/VUIManager.h"

VStaticText::VStaticText()
    : mStyle(kCenterX | kCenterY), mFont(nullptr), mTextColor(0xFFFFFF), mDisabledTextColor(0x323232),
      mFontIndex(-1)
{
    mNoBackground = true;
}

VStaticText::~VStaticText()
{
    delete mFont;
    mFont = nullptr;
}

const String& VStaticText::GetClassName() const
{
    static const String kName("VStaticText");
    return kName;
}

bool VStaticText::SetDefaultAttributes()
{
    VComponent::SetDefaultAttributes();
    SetAttribute(kAttrEnabled, true);
    return true;
}

// A width or height of zero means as large as the text: with a string 80 pixels wide, width 0
// becomes 80. Without a font a zero size stays. Later text changes do not measure again.
void VStaticText::FinishLoad()
{
    VComponent::FinishLoad();
    if (!mFont)
        return;
    if (mWidth == 0)
        mWidth = mFont->GetStringWidth(mText);
    if (mHeight == 0)
        mHeight = mFont->GetHeight();
}

bool VStaticText::HandleCommand(const UIMessage& msg)
{
    if (msg.type == kUISetText) {
        mText = msg.TextParam();
        return true;
    }
    return VComponent::HandleCommand(msg);
}

// The old font is deleted only when a different one arrives, so passing the current font again
// just updates its slot. The slot is -1 whenever there is no font.
void VStaticText::SetFont(BitmapFont* font, int fontIndex)
{
    if (mFont != font)
        delete mFont;
    mFont = font;
    mFontIndex = font ? fontIndex : -1;
}

void VStaticText::DrawText(Surface* target)
{
    if (!mFont || !target || mText.Length() == 0)
        return;
    const int textWidth = mFont->GetStringWidth(mText);
    const int fontHeight = mFont->GetHeight();
    int x = mX;
    int y = mY;
    // The field is compared as a whole, not bit by bit: kCenterX (3) contains the bits of both
    // kJustifyLeft (1) and kJustifyRight (2).
    const uint32_t horizontal = mStyle & kHorizontalMask;
    if (horizontal == kCenterX) {
        // Centred text that is too wide starts at the left edge: width 50 and text 80 give -15,
        // which is pulled back to 0. Right-justified text is not held back and starts at -30.
        x += (mWidth - textWidth) / 2;
        if (x < mX)
            x = mX;
    } else if (horizontal == kJustifyRight) {
        x += mWidth - textWidth;
    }
    const uint32_t vertical = mStyle & kVerticalMask;
    if (vertical == kCenterY)
        y += (mHeight - fontHeight) / 2;
    else if (vertical == kJustifyBottom)
        y += mHeight - fontHeight;
    // The shadow goes first so that the text covers it; when both bits are set, kDropShadow1 wins.
    if (mStyle & kDropShadow1)
        mFont->DrawText(mText, x + 1, y + 1, mWidth, mHeight, target, 0);
    else if (mStyle & kDropShadow2)
        mFont->DrawText(mText, x + 2, y + 2, mWidth, mHeight, target, 0);
    mFont->DrawText(mText, x, y, mWidth, mHeight, target,
                    IsAttribute(kAttrEnabled) ? mTextColor : mDisabledTextColor);
}

bool VStaticText::AddPaintState(PaintKey& key) const
{
    const bool cacheable = VComponent::AddPaintState(key);
    key.Add(mText);
    key.Add(mStyle);
    key.AddPointer(mFont);
    // ParseKeyword can change the spacing inside the font object, which leaves the pointer the
    // same, so the spacing needs its own entry.
    if (mFont)
        key.Add(static_cast<uint64_t>(static_cast<uint32_t>(mFont->mSpacing)));
    key.Add(static_cast<uint64_t>(mTextColor) << 32 | mDisabledTextColor);
    return cacheable;
}

RECT VStaticText::PaintBounds() const
{
    RECT bounds = VComponent::PaintBounds();
    if (!mFont || mText.Length() == 0)
        return bounds;
    // A line no wider or higher than the component, which DrawText may
    // start left of (right-justified) or above it (centred or at the bottom
    // when the font is taller); the shadow runs two pixels further.
    const int textWidth = mFont->GetStringWidth(mText);
    const int fontHeight = mFont->GetHeight();
    // Takes the highest start of any vertical style without reading mStyle: height 10 and font
    // height 15 give min(0, -5, -2) = -5.
    const int above = std::min({0, mHeight - fontHeight, (mHeight - fontHeight) / 2});
    const RECT text{mX + std::min(0, mWidth - textWidth), mY + above, mX + mWidth + 2, mY + mHeight + 2};
    // An empty base rectangle is not joined in, since its corners would stretch the result to
    // where nothing is drawn.
    if (bounds.right <= bounds.left || bounds.bottom <= bounds.top)
        return text;
    return RECT{std::min(bounds.left, text.left), std::min(bounds.top, text.top), std::max(bounds.right, text.right),
                std::max(bounds.bottom, text.bottom)};
}

void VStaticText::Save(std::ostream& out)
{
    SaveComponent(out);
    LayoutDump::WriteText(out, mText);
    LayoutDump::WriteInt(out, static_cast<int>(mStyle));
    LayoutDump::WriteInt(out, mFont ? mFontIndex : -1);
    LayoutDump::WriteColor(out, mTextColor);
    LayoutDump::WriteColor(out, mDisabledTextColor);
}

void VStaticText::Read(Parser& parser)
{
    ReadComponent(parser);
    mText = LayoutDump::ReadText(parser);
    mStyle = static_cast<uint32_t>(LayoutDump::ReadInt(parser));
    const int fontIndex = LayoutDump::ReadInt(parser);
    mTextColor = LayoutDump::ReadColor(parser);
    mDisabledTextColor = LayoutDump::ReadColor(parser);
    // The font comes last, so a read that throws earlier leaves the old one in place.
    SetFont(LayoutFont(fontIndex), fontIndex);
}

bool VStaticText::ParseKeyword(const String& text, int memberIndex, int reserved)
{
    if (VComponent::ParseKeyword(text, memberIndex, reserved))
        return true;
    LayoutLine line(text);
    if (!line.Next())
        return false;
    VUIManager* manager = Manager();
    if (line.Is("set_text")) {
        const String key = line.ReadString();
        mText = manager ? manager->mStringTable.Lookup(key) : key;
        return true;
    }
    if (line.Is("set_font")) {
        const int index = LayoutFontIndex(line.ReadString());
        SetFont(LayoutFont(index), index);
        if (mFont && line.Next())
            mFont->mSpacing = Parser::ToInt(line.Token());
        return true;
    }
    if (line.Is("set_text_color")) {
        mTextColor = line.ReadColor();
        return true;
    }
    if (line.Is("set_disabled_text_color")) {
        mDisabledTextColor = line.ReadColor();
        return true;
    }
    if (line.Is("set_style")) {
        while (line.Next()) {
            // Words act in order and clear their own field first; ORing kJustifyLeft (0x1) onto
            // kJustifyRight (0x2) would give kCenterX (0x3). JUSTIFY_NONE clears both fields and
            // keeps the shadow bits.
            if (line.Is("JUSTIFY_NONE"))
                mStyle &= ~0xFFu;
            else if (line.Is("JUSTIFY_LEFT"))
                mStyle = (mStyle & ~kHorizontalMask) | kJustifyLeft;
            else if (line.Is("JUSTIFY_RIGHT"))
                mStyle = (mStyle & ~kHorizontalMask) | kJustifyRight;
            else if (line.Is("CENTER_X"))
                mStyle = (mStyle & ~kHorizontalMask) | kCenterX;
            else if (line.Is("JUSTIFY_TOP"))
                mStyle = (mStyle & ~kVerticalMask) | kJustifyTop;
            else if (line.Is("JUSTIFY_BOTTOM"))
                mStyle = (mStyle & ~kVerticalMask) | kJustifyBottom;
            else if (line.Is("CENTER_Y"))
                mStyle = (mStyle & ~kVerticalMask) | kCenterY;
            else if (line.Is("DROP_SHADOW_1"))
                mStyle |= kDropShadow1;
            else if (line.Is("DROP_SHADOW_2"))
                mStyle |= kDropShadow2;
        }
        return true;
    }
    return false;
}
