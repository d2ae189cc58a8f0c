/*
 * Keeps a short list of timed message lines and hands them, with the texts of the current frame,
 * to numbered text slots of the renderer. AddLine filters and wraps a message into the list, while
 * overlay lines and corner text go straight to the renderer, taking slots from 0 up. Update puts
 * the messages in the slots after those, retires the oldest line when its time is up and zeroes
 * the slot count for the next frame.
 */
#include "app/TextPanel.h"

#include <string>
#include <vector>

#include "app/GameApp.h"
#include "common/renderer/Font.h"
#include "common/renderer/Renderer.h"
#include "core/Clock.h"

namespace {

// One source for all panels; after a change, mTimerStart still holds a time from the old one.
TextPanel::TimeSource gTimeSource = nullptr;

float Now()
{
    return gTimeSource != nullptr ? gTimeSource() : GetRealTime();
}

// Null becomes an empty text, because AddLine builds a std::string from it and null is not allowed
// there.
const char* TextOf(const String& text)
{
    const char* data = text;
    return data != nullptr ? data : "";
}

} // namespace

TextPanel::TextPanel() = default;

void TextPanel::SetTimeSource(TimeSource source)
{
    gTimeSource = source;
}

Font* TextPanel::DefaultFont()
{
    if (gRenderer.mFonts == nullptr)
        return nullptr;
    for (MappingPair<String, Font*>& entry : *gRenderer.mFonts) {
        if (entry.mKey == "Default")
            return entry.mValue;
    }
    return nullptr;
}

void TextPanel::Place(const String& text, int slot, uint32_t colour, int x, int y)
{
    TextItem& item = gRenderer.SetTextLine(text, slot, static_cast<int>(colour));
    item.mX = x;
    item.mY = y;
}

void TextPanel::AddLine(const String& text, int category, uint32_t colour)
{
    // Mode 0 drops everything, 1 takes only the category equal to the level, 2 those up to it,
    // other modes all.
    switch (mMessageMode) {
    case 0:
        return;
    case 1:
        if (category != mMessageLevel)
            return;
        break;
    case 2:
        if (category > mMessageLevel)
            return;
        break;
    default:
        break;
    }

    // The line and what is left of it after each cut, in order.
    std::string rest = TextOf(text);
    for (;;) {
        if (mLineCount == 0) {
            mTimerStart = Now();
            mVisible = true;
        }

        // Without a "Default" font every text measures 0 and stays whole.
        const Font* font = DefaultFont();
        std::vector<int32_t> prefix(rest.size() + 1, 0);
        for (size_t i = 0; i < rest.size(); ++i)
            prefix[i + 1] = prefix[i] + (font != nullptr ? font->GetCharWidth(rest[i]) : 0);
        const int32_t width = prefix[rest.size()];
        const int viewWidth = gGameApp != nullptr ? gGameApp->GetViewWidth() : 0;

        // The longest head that fits; the cut may fall inside a word.
        size_t split = 0;
        // With 10-pixel characters, a view 640 wide and mLeft 10, 100 characters split into 62 and
        // 38. If not even one fits, split stays 0 and the text goes in whole, which also ends the
        // loop.
        if (mLeft + width > viewWidth) {
            for (size_t n = rest.size() > 0 ? rest.size() - 1 : 0; n >= 1; --n) {
                if (mLeft + prefix[n] < viewWidth) {
                    split = n;
                    break;
                }
            }
        }

        const std::string line = split > 0 ? rest.substr(0, split) : rest;
        mLines.At(mLineCount) = String(line.c_str());
        mColours.At(mLineCount) = colour;
        ++mLineCount;
        if (mLineCount > mMaxLines)
            RemoveOldestLine();

        if (split == 0)
            return;
        rest.erase(0, split);
    }
}

void TextPanel::AddOverlayLine(const String& text, uint32_t)
{
    mVisible = true;
    Place(text, mOverlayCount, kOverlayColour, mLeft, mTop + mOverlayCount * mLineHeight);
    ++mOverlayCount;
}

void TextPanel::AddCornerText(const String& text, uint32_t)
{
    mVisible = true;
    const Font* font = DefaultFont();
    const int32_t width = font != nullptr ? font->GetStringWidth(TextOf(text)) : 0;
    const int32_t height = font != nullptr ? font->GetCharHeight('a') : 0;
    const int viewWidth = gGameApp != nullptr ? gGameApp->GetViewWidth() : 0;
    const int viewHeight = gGameApp != nullptr ? gGameApp->GetViewHeight() : 0;
    Place(text, mOverlayCount, kOverlayColour, viewWidth - width - 2, viewHeight - height - 2);
    ++mOverlayCount;
    mCornerShift = 1;
}

void TextPanel::Update()
{
    if (!mVisible)
        return;
    for (int32_t i = 0; i < mLineCount; ++i) {
        const int32_t slot = mOverlayCount + i;
        // The corner text uses a slot but no row: after one overlay line and then the corner text,
        // the first message has slot 2 but row 1, so y = 25 + 18 = 43.
        Place(mLines.mData[i], slot, mColours.mData[i], mLeft, mTop + (slot - mCornerShift) * mLineHeight);
    }
    if (mOverlayCount == 0 && mLineCount == 0)
        mVisible = false;
    // The timer runs for the oldest line alone and restarts on each removal, so lines leave one by
    // one, at least 6.2 seconds apart, not each at its own age.
    if (Now() > mTimerStart + mLifetime)
        RemoveOldestLine();
    mOverlayCount = 0;
    mCornerShift = 0;
}

void TextPanel::RemoveOldestLine()
{
    if (mLineCount <= 0)
        return;
    // Clear fills mMaxLines entries with mLineCount at 0, so the arrays may hold more than the
    // list; the shift goes by their own size.
    const int32_t count = mLines.mCount;
    for (int32_t i = 1; i < count; ++i)
        mLines.mData[i - 1] = mLines.mData[i];
    if (count > 0)
        mLines.Resize(count - 1);
    const int32_t colours = mColours.mCount;
    for (int32_t i = 1; i < colours; ++i)
        mColours.mData[i - 1] = mColours.mData[i];
    if (colours > 0)
        mColours.Resize(colours - 1);
    --mLineCount;
    if (mLineCount == 0 && mOverlayCount == 0)
        mVisible = false;
    mTimerStart = Now();
}

void TextPanel::Clear()
{
    mTimerStart = 0.0f;
    mLineCount = 0;
    mOverlayCount = 0;
    mCornerShift = 0;
    mVisible = false;
    // From here only category 0 passes; set another filter after Clear, not before.
    mMessageMode = 1;
    mMessageLevel = 0;
    for (int32_t i = 0; i < mMaxLines; ++i) {
        mLines.At(i) = "";
        mColours.At(i) = 0xFFFFFF;
    }
}
