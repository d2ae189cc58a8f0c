/*
 * Wraps, edits, masks and paints a text field. Text set as a whole goes through SetText, which
 * places the cursor and calls Relayout to rebuild mLineStarts; OnChar, LoadTextFile and Read
 * maintain those boundaries themselves. Entry i is where line i starts and the last entry is where
 * the text ends, which is how GetLine cuts lines for both DrawText and MeasureLineBounds. mCursor
 * is the index of the character before the cursor, -1 at the start, and mCursorX its pixel offset.
 * Measuring goes by the shown text, so in a masked field the stars count and not the real
 * characters.
 */
#include "ui/VTextComponent.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "common/renderer/BitmapFont.h"
#include "common/renderer/FontManager.h"
#include "common/renderer/Surface.h"
#include "core/LogStream.h"
#include "core/Parser.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Messages.h"
#include "platform/win32/TimeFunctions.h"
#include "ui/LayoutDump.h"
#include "ui/LayoutLine.h"
#include "ui/VContainer.h"
#include "ui/VUIManager.h"

namespace {

// One layout word and its effect on mStyle. The bits of a word with a field take the place of that
// field's old bits; flag bits are added to those already set.
struct StyleWord
{
    const char* word;
    uint32_t bits;
    uint32_t field; // the justification field the word replaces, 0 for a flag
};

const StyleWord kStyleWords[] = {
    {"JUSTIFY_LEFT", VTextComponent::kJustifyLeft, VTextComponent::kHorizontalMask},
    {"JUSTIFY_RIGHT", VTextComponent::kJustifyRight, VTextComponent::kHorizontalMask},
    {"CENTER_X", VTextComponent::kCenterX, VTextComponent::kHorizontalMask},
    {"JUSTIFY_TOP", VTextComponent::kJustifyTop, VTextComponent::kVerticalMask},
    {"JUSTIFY_BOTTOM", VTextComponent::kJustifyBottom, VTextComponent::kVerticalMask},
    {"CENTER_Y", VTextComponent::kCenterY, VTextComponent::kVerticalMask},
    {"JUSTIFY_NONE", 0, 0xFF},
    {"NO_BACKGROUND", VTextComponent::kStyleNoBackground, 0},
    {"HIGHLIGHT_ON_MOUSE_MOVE", VTextComponent::kStyleHighlightOnMouseMove, 0},
    {"POP_UP_MENU", VTextComponent::kStylePopUpMenu, 0},
    {"HTML", VTextComponent::kStyleHtml, 0},
    {"EDITABLE", VTextComponent::kStyleEditable, 0},
    {"RETURN_FINISHES", VTextComponent::kStyleReturnFinishes, 0},
    {"NUMBERS_ONLY", VTextComponent::kStyleNumbersOnly, 0},
    {"IP_ADDRESS", VTextComponent::kStyleIpAddress, 0},
    {"DROP_SHADOW_1", VTextComponent::kStyleDropShadow1, 0},
    {"DROP_SHADOW_2", VTextComponent::kStyleDropShadow2, 0},
    {"BACKGROUND_WITH_BORDER", VTextComponent::kStyleBackgroundWithBorder, 0},
    {"MULTISTATE", VTextComponent::kStyleMultistate, 0},
    {"PASSWORD", VTextComponent::kStylePassword, 0},
};

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

VTextComponent::VTextComponent()
    : mText(""), mStyle(0), mFont(nullptr), mFontIndex(-1), mTextColor(0xFFFFFF), mDisabledTextColor(0x323232),
      mHighlightColor(0x1010FF), mReservedColor(0), mCurrentColor(0), mBackgroundColor(0), mInsetLeft(0),
      mInsetRight(0), mInsetTop(0), mInsetBottom(0), mLineHeight(0), mCursorEnabled(true), mCursorPhase(true),
      mNotifyKeys(false), mCursorX(0), mCursor(-1), mMaxChars(-1), mLastBlink(0), mLineStarts(16)
{
    // A single boundary means not laid out yet: LineCount then reports one line and GetLine
    // returns the whole text for it.
    mLineStarts.At(0) = 0;
}

VTextComponent::~VTextComponent()
{
    delete mFont;
    mFont = nullptr;
}

const String& VTextComponent::GetClassName() const
{
    static const String kName("VTextComponent");
    return kName;
}

bool VTextComponent::SetDefaultAttributes()
{
    VComponent::SetDefaultAttributes();
    SetAttribute(kAttrEnabled | kAttrKeyTarget | kAttrClipChildren, true);
    SetInsets(1, 1, 3, 0);
    return true;
}

bool VTextComponent::HandleCommand(const UIMessage& msg)
{
    if (msg.type == kUISetTextField) {
        SetText(String(msg.TextParam()));
        return true;
    }
    return VComponent::HandleCommand(msg);
}

bool VTextComponent::HoldsRole(int index) const
{
    VUIManager* manager = Manager();
    return manager && manager->GetRoleComponent(index) == this;
}

// Role 4 gives an editable field its cursor, set behind the last character, and losing the role
// resets it to -1. Role 5 switches the highlight in fields with that style. Both cases end here;
// the base class gets the remaining ones.
void VTextComponent::SetRole(bool on, int roleIndex)
{
    if (roleIndex == 4 && IsAttribute(kAttrEnabled) && (mStyle & kStyleEditable)) {
        mCursorEnabled = on;
        if (on) {
            const int length = mText.Length();
            mCursorX = length > 0 ? TextWidth(ShownText()) + 1 : 0;
            mCursor = length - 1;
        } else {
            mCursor = -1;
            mCursorX = 0;
        }
        Invalidate();
        return;
    }
    if (roleIndex == 5 && (mStyle & kStyleHighlightOnMouseMove)) {
        SetAttribute(kAttrHighlighted, on);
        Invalidate();
        return;
    }
    VComponent::SetRole(on, roleIndex);
}

bool VTextComponent::OnButtonDown(const UIMessage& msg)
{
    if (!IsAttribute(kAttrEnabled))
        return false;
    // A menu entry reports the press to its parent and goes no further, so it does not claim role
    // 4.
    if (mStyle & kStylePopUpMenu)
        return mParent ? mParent->HandleMessage(UIMessage(kUIPressed, 0, 0, this)) : false;
    if (IsAttribute(kAttrSelectable)) {
        if (VUIManager* manager = Manager()) {
            manager->SetRoleComponent(nullptr, 5);
            manager->SetRoleComponent(this, 4);
        }
    }
    return VComponent::OnButtonDown(msg);
}

bool VTextComponent::OnDoubleClick(const UIMessage&)
{
    if (!IsAttribute(kAttrEnabled) || !mParent)
        return false;
    return mParent->HandleMessage(UIMessage(kUIDoubleClicked, 0, 0, this));
}

bool VTextComponent::OnMouseEnter(const UIMessage&)
{
    if (!IsAttribute(kAttrEnabled))
        return false;
    MarkDirty();
    if (!(mStyle & kStyleHighlightOnMouseMove))
        return false;
    SetAttribute(kAttrHighlighted, true);
    Invalidate();
    if (VContainer* parent = dynamic_cast<VContainer*>(mParent))
        parent->BringToFront(this);
    return true;
}

bool VTextComponent::OnMouseLeave(const UIMessage&)
{
    if (!IsAttribute(kAttrEnabled))
        return false;
    MarkDirty();
    if (!(mStyle & kStyleHighlightOnMouseMove))
        return false;
    SetAttribute(kAttrHighlighted, false);
    Invalidate();
    return true;
}

// Judges single characters, not the form of the whole: 999..1 passes as an IP address. With both
// styles set, the digits-only test also refuses the dot and the colon.
bool VTextComponent::Accepts(unsigned char c) const
{
    if ((mStyle & kStyleNumbersOnly) && !IsDigit(c))
        return false;
    if ((mStyle & kStyleIpAddress) && !IsDigit(c) && c != '.' && c != ':')
        return false;
    return true;
}

void VTextComponent::AppendBoundary(int value)
{
    mLineStarts.At(mLineStarts.mCount) = value;
}

bool VTextComponent::OnChar(const UIMessage& msg)
{
    if (!mFont)
        return false;
    const unsigned char c = static_cast<unsigned char>(msg.param1 & 0xFF);
    VUIManager* manager = Manager();
    int length = mText.Length();
    // Typing always happens at the end of the text: a cursor left behind by
    // a lost focus is brought back there first.
    if (mCursor != length - 1) {
        mCursor = length - 1;
        mCursorX = TextWidth(ShownText());
    }
    bool result = true;
    switch (c) {
    case 8: // Backspace
        if (length == 0)
            return true;
        if (mCursor >= 0) {
            // The width has to be taken while the character is still in mText.
            mCursorX -= ShownCharWidth(mText[length - 1]);
            --mCursor;
        }
        mText = mText.Left(length - 1);
        --length;
        if (mLineStarts.mCount >= 2) {
            // The last boundary is the end of the text and moves back with it. A last line of one
            // character goes from {0, 5, 6} to {0, 5, 5}; the next Backspace makes the end 4,
            // which is less than 5, so that entry is dropped and {0, 5} becomes {0, 4}.
            int& last = mLineStarts.mData[mLineStarts.mCount - 1];
            --last;
            if (last < mLineStarts.mData[mLineStarts.mCount - 2]) {
                mLineStarts.Resize(mLineStarts.mCount - 1);
                if (mLineStarts.mCount >= 2)
                    mLineStarts.mData[mLineStarts.mCount - 1] = length;
            }
        }
        break;
    case kKeyEnter:
        if (!(mStyle & kStyleReturnFinishes) || !mParent)
            return true;
        {
            // The parent may destroy this field in answer, so the count is compared before any
            // member is used again. The key notice further down does the same.
            const uint32_t destroyed = manager ? manager->DestroyedCount() : 0;
            result = mParent->HandleMessage(UIMessage(kUITextChanged, 0, 0, this));
            if (manager && manager->DestroyedCount() != destroyed)
                return result;
        }
        break;
    case kKeyEscape: // hands the focus back to the container
        if (mParent && manager) {
            VComponent* parent = mParent;
            for (int role : {5, 4, 2}) {
                if (manager->GetRoleComponent(role) == this)
                    manager->SetRoleComponent(parent, role);
            }
        }
        // A screen that sees the field's keys answers this Escape itself.
        break;
    case kKeyTab:
        return true;
    default:
        // With Ctrl held the character belongs to a shortcut, which OnKeyDown deals with; it is
        // not inserted, but the parent can still be notified below.
        if (!(manager && manager->mControlDown)) {
            if (!Accepts(c))
                return true;
            if (HasLimit() && length >= mMaxChars)
                return true;
            const int width = ShownCharWidth(static_cast<char>(c));
            const int available = mWidth - mInsetRight - mInsetLeft;
            // The line being typed starts at the last but one boundary, and only its width decides
            // whether the character fits.
            const int lineStart = mLineStarts.mCount >= 2 ? mLineStarts.mData[mLineStarts.mCount - 2] : 0;
            const int lineWidth = TextWidth(ShownText().Mid(lineStart, length - lineStart));
            // A field without a layout first gets {0, length}, so that there is an end entry to
            // move.
            if (mLineStarts.mCount < 2) {
                mLineStarts.Resize(1);
                mLineStarts.mData[0] = 0;
                AppendBoundary(length);
            }
            // A character that does not fit starts a new line: {0, 5} becomes {0, 5, 5} here and
            // {0, 5, 6} once the end is moved below. This can break inside a word, whereas
            // Relayout prefers to break between words, so a later Relayout may place the break
            // elsewhere.
            if (lineWidth + width > available)
                AppendBoundary(mCursor + 1);
            mText += static_cast<char>(c);
            mCursorX += width;
            ++mCursor;
            mLineStarts.mData[mLineStarts.mCount - 1] = mCursor + 1;
        }
        break;
    }
    if (mNotifyKeys && mParent) {
        const uint32_t destroyed = manager ? manager->DestroyedCount() : 0;
        // The second parameter tells the parent what happened: 1 for a character, 2 for an arrow
        // key going down and 3 for one going up.
        mParent->HandleMessage(UIMessage(kUIActivated, c, 1, this));
        if (manager && manager->DestroyedCount() != destroyed)
            return result;
    }
    Invalidate();
    return result;
}

// Arrow keys, Home, End and Delete leave the cursor where it is, as typing happens at the end;
// arrows are only reported to the parent. C, X and V act as shortcuts only while Ctrl is held.
bool VTextComponent::OnKeyDown(const UIMessage& msg)
{
    const int key = static_cast<int>(msg.param1 & 0xFF);
    VUIManager* manager = Manager();
    if (key >= VK_LEFT && key <= VK_DOWN) {
        if (mNotifyKeys && mParent)
            mParent->HandleMessage(UIMessage(kUIActivated, key, 2, this));
        return true;
    }
    if (key == VK_END || key == VK_HOME || key == VK_DELETE)
        return true;
    const bool copy = key == 'C' || key == 'c';
    const bool cut = key == 'X' || key == 'x';
    const bool paste = key == 'V' || key == 'v';
    if (!copy && !cut && !paste)
        return false;
    if (!manager || !manager->mControlDown)
        return true;
    const bool editable = IsAttribute(kAttrEnabled) && (mStyle & kStyleEditable);
    if (copy || cut) {
        // A password never reaches the clipboard.
        if (IsMasked())
            return true;
        if (cut && !editable)
            return true;
        // The text is cleared only after the clipboard has taken it, so a failed copy loses
        // nothing.
        if (manager->CopyToClipboard(mText) && cut)
            ClearText();
        return true;
    }
    if (!editable)
        return true;
    const String pasted = manager->GetClipboardText();
    std::string kept;
    for (int i = 0; i < pasted.Length(); ++i) {
        // Unsigned, so that bytes from 128 up are not taken for negative numbers and pass the test
        // for 32. Line ends and other control characters drop out: pasting 12, a line break and 3a
        // into a NUMBERS_ONLY field inserts 123.
        const unsigned char c = static_cast<unsigned char>(pasted[i]);
        if (c >= 32 && Accepts(c))
            kept += static_cast<char>(c);
    }
    if (!kept.empty())
        InsertAt(String(kept.c_str()), mCursor + 1);
    return true;
}

bool VTextComponent::OnKeyUp(const UIMessage& msg)
{
    const int key = static_cast<int>(msg.param1 & 0xFF);
    if (key >= VK_LEFT && key <= VK_DOWN) {
        if (mNotifyKeys && mParent)
            mParent->HandleMessage(UIMessage(kUIActivated, key, 3, this));
        return true;
    }
    return false;
}

// A masked text has one star per character, so mCursor and the line boundaries fit either string.
String VTextComponent::ShownText() const
{
    if (!IsMasked())
        return mText;
    return String(std::string(static_cast<size_t>(mText.Length()), '*').c_str());
}

int VTextComponent::TextWidth(const String& text) const
{
    return mFont ? mFont->GetStringWidth(text) : 0;
}

int VTextComponent::ShownCharWidth(char c) const
{
    if (!mFont)
        return 0;
    return mFont->GetCharWidth(IsMasked() ? '*' : c);
}

// The limit is applied before anything is measured, and the cursor moves to the end whatever was
// set.
void VTextComponent::SetText(const String& text)
{
    mText = text;
    if (HasLimit() && mText.Length() > mMaxChars)
        mText = mText.Left(mMaxChars);
    // Relayout returns early on a null pointer and would leave the old boundaries standing.
    if (!static_cast<const char*>(mText))
        mText = "";
    mCursorX = TextWidth(ShownText());
    mCursor = mText.Length() - 1;
    Relayout();
    Invalidate();
}

void VTextComponent::ClearText()
{
    mText = "";
    // Relayout does nothing without a font, so the old boundaries are dropped here first.
    mLineStarts.Resize(0);
    mCursorX = 0;
    mCursor = -1;
    Relayout();
    Invalidate();
}

// Whatever passes the limit is cut from the end, not from the inserted text: with a limit of 5, XY
// put into abcd at 2 gives abXYcd and then abXYc. A position beyond the text is moved to its end,
// and SetText leaves the cursor behind the whole text.
void VTextComponent::InsertAt(const String& text, int position)
{
    if (position < 0)
        position = 0;
    if (HasLimit() && position >= mMaxChars)
        return;
    const int length = mText.Length();
    if (position > length)
        position = length;
    SetText(mText.Left(position) + text + mText.Mid(position, length - position));
}

void VTextComponent::RemoveLastChar()
{
    const int length = mText.Length();
    if (length < 2)
        ClearText();
    else
        SetText(mText.Left(length - 1));
}

// Shows a file with the lines it has, without wrapping: each line feed ends a line and carriage
// returns are dropped. The bytes ab, CR, LF, cd become five characters with boundaries 0, 3 and 5.
// A later Relayout, as from SetFont, wraps the text anew and treats the line ends as blanks.
void VTextComponent::LoadTextFile(const String& path)
{
    ClearText();
    // The lines of a file start at the top: the empty layout ClearText made
    // is not kept in front of them.
    mLineStarts.Resize(1);
    mLineStarts.mData[0] = 0;
    FILE* file = FileExistsResolved(path) ? OpenFileResolved(path, "rb") : nullptr;
    if (!file) {
        mLineStarts.Resize(0);
        Relayout();
        return;
    }
    std::string text;
    // An int, because EOF has to stay apart from the byte 255.
    int c = 0;
    long bytes = 0;
    while ((c = std::fgetc(file)) != EOF) {
        if (++bytes > kMaxTextFileBytes) {
            gLogStream << "VTextComponent: " << path << " is larger than " << static_cast<int>(kMaxTextFileBytes)
                       << " bytes; the rest is not shown\n";
            gLogStream.Flush();
            break;
        }
        if (c == '\r')
            continue;
        text += static_cast<char>(c);
        if (c == '\n')
            AppendBoundary(static_cast<int>(text.size()));
    }
    std::fclose(file);
    mText = text.c_str();
    AppendBoundary(static_cast<int>(text.size()));
    mCursorX = TextWidth(ShownText());
    mCursor = mText.Length() - 1;
    Invalidate();
}

void VTextComponent::SetFont(BitmapFont* font)
{
    if (mFont != font)
        delete mFont;
    mFont = font;
    // The memo compares font pointers, and a new font may get the address of the deleted one, so
    // it is invalidated by hand.
    mLineBounds.valid = false;
    // A quarter more than the cell width, rounded down: a cell of 10 gives 12.
    mLineHeight = font ? static_cast<int>(static_cast<float>(font->mCellWidth) * 1.25f) : 0;
    Relayout();
}

void VTextComponent::SetInsets(int left, int right, int top, int bottom)
{
    mInsetLeft = left;
    mInsetRight = right;
    mInsetTop = top;
    mInsetBottom = bottom;
}

void VTextComponent::AddStyle(uint32_t bits)
{
    mStyle |= bits;
    // An exact comparison: only kStyleEditable passed on its own makes the field a tab target.
    if (bits == kStyleEditable)
        SetAttribute(kAttrTabTarget, true);
}

void VTextComponent::SetMasked(bool on)
{
    if (on)
        mStyle |= kStylePassword;
    else
        mStyle &= ~kStylePassword;
    // Stars can have other widths than the characters they hide, so the cursor and the line breaks
    // have to be worked out again.
    mCursorX = TextWidth(ShownText());
    Relayout();
    Invalidate();
}

// Fills each line with as many words as fit and records where the lines start. A component without
// a size keeps the lone entry 0 and so shows its text as one line; without a font the old entries
// stay.
void VTextComponent::Relayout()
{
    if (!mFont || !static_cast<const char*>(mText))
        return;
    mLineStarts.Resize(1);
    mLineStarts.mData[0] = 0;
    if (mWidth == 0 || mHeight == 0)
        return;
    const String shown = ShownText();
    const char* text = shown;
    const int length = shown.Length();
    const int available = mWidth - mInsetRight - mInsetLeft;
    const int blank = mFont->GetCharWidth(' ');
    const int spacing = mFont->mSpacing;
    int room = available;
    bool firstOnLine = true;

    // Places one piece [start, end) of a word.
    auto place = [&](int start, int end) {
        const int width = TextWidth(shown.Mid(start, end - start));
        // A word costs the font's spacing, its width and, unless it is first, a blank. With 100
        // pixels, blanks of 5, no spacing and words of 40, 40 and 30, the room goes 60, 15, -20.
        // The third word then starts a new line, and its blank is given back: 100 - 35 + 5 = 70.
        const int cost = spacing + width + (firstOnLine ? 0 : blank);
        firstOnLine = false;
        room -= cost;
        if (room < 0) {
            AppendBoundary(start);
            room = available - cost + blank;
            firstOnLine = true;
        }
    };

    int i = 0;
    while (i < length) {
        // A run of separators counts as one blank, and a line end is just another separator that
        // forces no break.
        while (i < length && IsSeparator(text[i]))
            ++i;
        if (i >= length)
            break;
        const int wordStart = i;
        while (i < length && !IsSeparator(text[i]))
            ++i;
        const int wordEnd = i;
        if (TextWidth(shown.Mid(wordStart, wordEnd - wordStart)) <= available) {
            place(wordStart, wordEnd);
            continue;
        }
        // A word wider than the line is cut between characters; a character
        // that alone fills the line is a piece of its own.
        int pieceStart = wordStart;
        int sum = 0;
        int k = wordStart;
        // When a piece is closed before k, k stays put and its character is counted again in the
        // next piece. With 50 pixels and characters of 20, the sum reaches 60 at the third; the
        // first two form a piece and the third opens the next. A character that fills the line
        // alone advances k itself, which keeps the loop moving.
        while (k < wordEnd) {
            sum += mFont->GetCharWidth(text[k]);
            if (sum >= available) {
                if (k == pieceStart) {
                    place(pieceStart, k + 1);
                    pieceStart = ++k;
                } else {
                    place(pieceStart, k);
                    pieceStart = k;
                }
                sum = 0;
            } else {
                ++k;
            }
        }
        if (pieceStart < wordEnd)
            place(pieceStart, wordEnd);
    }
    AppendBoundary(length);
}

int VTextComponent::LineCount() const
{
    return mLineStarts.mCount <= 1 ? 1 : mLineStarts.mCount - 1;
}

String VTextComponent::GetLine(int i) const
{
    const String shown = ShownText();
    if (mLineStarts.mCount <= 1)
        return i == 0 ? shown : String("");
    if (i < 0 || i + 1 >= mLineStarts.mCount)
        return String("");
    const int length = shown.Length();
    int start = mLineStarts.mData[i];
    int end = mLineStarts.mData[i + 1];
    // Boundaries can be older than the text, since Relayout does not touch them without a font, so
    // both ends are held inside the string and in order.
    start = start < 0 ? 0 : (start > length ? length : start);
    end = end < start ? start : (end > length ? length : end);
    return shown.Mid(start, end - start);
}

void VTextComponent::DrawFill(Surface* target)
{
    if (!target)
        return;
    if (mStyle & kStyleBackgroundWithBorder) {
        FillOwnRect(target, mBackgroundColor, false);
        return;
    }
    if (mStyle & kStyleNoBackground) {
        if (IsAttribute(kAttrHighlighted)) {
            // Without a background the highlight still fills the inside: at x 10 and width 50 it
            // runs from 11 up to, but not including, 58. A side of 3 pixels or less leaves nothing
            // to fill.
            RECT inner{mX + 1, mY + 1, mX + mWidth - 2, mY + mHeight - 2};
            if (inner.right > inner.left && inner.bottom > inner.top)
                target->Fill(&inner, 0);
        }
        return;
    }
    uint32_t color = 0xFFFFFF;
    if (!IsAttribute(kAttrEnabled))
        color = 0x323232;
    else if (IsAttribute(kAttrHighlighted))
        color = 0;
    FillOwnRect(target, color, false);
}

void VTextComponent::DrawImage(Surface* target)
{
    if (!IsAttribute(kAttrVisible))
        return;
    if (!mSurface || !target) {
        DrawFill(target);
        return;
    }
    if (mStyle & kStyleMultistate) {
        // The states are stacked in the image, each as high as the component. At a height of 20
        // the highlighted frame, 2, covers rows 40 to 59, and an image less than 60 high falls
        // back to frame 0.
        int frame = 0;
        if (!IsAttribute(kAttrEnabled))
            frame = 3;
        else if (IsAttribute(kAttrHighlighted))
            frame = 2;
        if (mSurface->mHeight < (frame + 1) * mHeight)
            frame = 0;
        const RECT source{0, frame * mHeight, mWidth, (frame + 1) * mHeight};
        mSurface->BlitFastClip(target, mX, mY, &source);
        return;
    }
    mSurface->BlitFastClip(target, mX, mY, nullptr);
}

void VTextComponent::DrawText(Surface* target)
{
    if (!mFont || !target)
        return;
    mCurrentColor = IsAttribute(kAttrHighlighted) ? mHighlightColor : mTextColor;
    if (!IsAttribute(kAttrEnabled))
        mCurrentColor = mDisabledTextColor;
    const int fontHeight = mFont->GetHeight();
    // A field with kStyleHtml draws no text here, and MeasureLineBounds leaves it out in the same
    // way.
    if (mText.Length() > 0 && !(mStyle & kStyleHtml)) {
        const int lines = LineCount();
        for (int i = 0; i < lines; ++i) {
            const String line = GetLine(i);
            if (line.Length() == 0)
                continue;
            int x = 0;
            int y = 0;
            LineOrigin(i, lines, mFont->GetStringWidth(line), fontHeight, x, y);
            if (mStyle & kStyleDropShadow1)
                mFont->DrawText(line, x + 1, y + 1, mWidth, mHeight, target, 0);
            else if (mStyle & kStyleDropShadow2)
                mFont->DrawText(line, x + 2, y + 2, mWidth, mHeight, target, 0);
            mFont->DrawText(line, x, y, mWidth, mHeight, target, mCurrentColor);
        }
    }
    DrawCursor(target, fontHeight);
}

// Shared by DrawText and MeasureLineBounds, so that painted lines and reported bounds start at the
// same place. At the bottom, lines are counted upwards: with height 60, no inset, font height 10,
// line height 12 and three lines, the last is at 50 and the first at 26.
void VTextComponent::LineOrigin(int i, int lines, int lineWidth, int fontHeight, int& x, int& y) const
{
    const uint32_t horizontal = mStyle & kHorizontalMask;
    const uint32_t vertical = mStyle & kVerticalMask;
    x = mX + mInsetLeft;
    y = mY + mInsetTop + i * mLineHeight;
    if (horizontal == kCenterX)
        x += (mWidth - lineWidth) / 2;
    else if (horizontal == kJustifyRight)
        x += mWidth - mInsetRight - lineWidth;
    if (vertical == kCenterY)
        y += (mHeight - fontHeight) / 2;
    else if (vertical == kJustifyBottom)
        // The last line rests on the bottom inset, the others above it.
        y = mY + mHeight - mInsetBottom - fontHeight - (lines - 1 - i) * mLineHeight;
}

// Right and bottom are exclusive in a RECT, so the cursor is one pixel wide and one pixel higher
// than the font.
RECT VTextComponent::CursorRect(int fontHeight) const
{
    const int x = mX + mInsetLeft + mCursorX;
    int y = mY + mInsetTop;
    const uint32_t vertical = mStyle & kVerticalMask;
    if (vertical == kCenterY)
        y += (mHeight - fontHeight) / 2;
    else if (vertical == kJustifyBottom)
        y = mY + mHeight - mInsetBottom - fontHeight;
    return RECT{x, y, x + 1, y + fontHeight + 1};
}

// Reports the component as not cacheable: whether the cursor shows depends on the clock, not only
// on stored state.
bool VTextComponent::AddPaintState(PaintKey&) const
{
    return false;
}

namespace {

// The box holding both; an empty rectangle adds nothing.
void Unite(RECT& bounds, const RECT& r)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    // The first real rectangle replaces an empty box; joining the two would drag the result to
    // wherever the empty one lies.
    if (bounds.right <= bounds.left || bounds.bottom <= bounds.top) {
        bounds = r;
        return;
    }
    bounds = RECT{std::min(bounds.left, r.left), std::min(bounds.top, r.top), std::max(bounds.right, r.right),
                  std::max(bounds.bottom, r.bottom)};
}

} // namespace

RECT VTextComponent::PaintBounds() const
{
    RECT bounds = VComponent::PaintBounds();
    if (!mFont)
        return bounds;
    // Line bounds are relative to the component, so they survive a move, and its position is added
    // here. The cursor's place counts even in its dark phase, which keeps the bounds steady while
    // it blinks.
    const RECT lines = LineBounds();
    Unite(bounds, RECT{lines.left + mX, lines.top + mY, lines.right + mX, lines.bottom + mY});
    if (mCursorEnabled)
        Unite(bounds, CursorRect(mFont->GetHeight()));
    return bounds;
}

// Remembers the last measurement, because measuring goes through every line. A value newly read by
// MeasureLineBounds has to be added both to the comparison and to the store below, or an outdated
// box is returned. The position may be left out, as the box is relative. The font must not be
// null, which PaintBounds checks.
RECT VTextComponent::LineBounds() const
{
    LineBoundsMemo& memo = mLineBounds;
    const int insets[4] = {mInsetLeft, mInsetRight, mInsetTop, mInsetBottom};
    const bool same = memo.valid && memo.style == mStyle && memo.font == mFont &&
                      memo.fontHeight == mFont->GetHeight() && memo.width == mWidth && memo.height == mHeight &&
                      std::equal(insets, insets + 4, memo.insets) && memo.lineHeight == mLineHeight &&
                      std::equal(memo.lineStarts.begin(), memo.lineStarts.end(), mLineStarts.begin(),
                                 mLineStarts.end()) &&
                      memo.text == mText;
    if (same)
        return memo.bounds;
    memo.text = mText;
    memo.style = mStyle;
    memo.font = mFont;
    memo.fontHeight = mFont->GetHeight();
    memo.width = mWidth;
    memo.height = mHeight;
    std::copy(insets, insets + 4, memo.insets);
    memo.lineHeight = mLineHeight;
    memo.lineStarts.assign(mLineStarts.begin(), mLineStarts.end());
    memo.bounds = MeasureLineBounds();
    memo.valid = true;
    return memo.bounds;
}

RECT VTextComponent::MeasureLineBounds() const
{
    // What DrawText draws: each line no wider than the component, the font's
    // strip or the line itself, no higher than the component and the font,
    // and its shadow one or two pixels down and right.
    RECT bounds{};
    const int fontHeight = mFont->GetHeight();
    if (mText.Length() == 0 || (mStyle & kStyleHtml))
        return bounds;
    const int shadow = (mStyle & kStyleDropShadow1) ? 1 : (mStyle & kStyleDropShadow2) ? 2 : 0;
    const int height = std::min(fontHeight, mHeight);
    const int lines = LineCount();
    for (int i = 0; i < lines; ++i) {
        const String line = GetLine(i);
        if (line.Length() == 0)
            continue;
        const int lineWidth = mFont->GetStringWidth(line);
        const int width = std::min({lineWidth, mWidth, static_cast<int>(BitmapFont::kScratchWidth)});
        if (width <= 0 || height <= 0)
            continue;
        int x = 0;
        int y = 0;
        LineOrigin(i, lines, lineWidth, fontHeight, x, y);
        Unite(bounds, RECT{x - mX, y - mY, x - mX + width + shadow, y - mY + height + shadow});
    }
    return bounds;
}

void VTextComponent::DrawCursor(Surface* target, int fontHeight)
{
    if (!mCursorEnabled || !HoldsRole(4))
        return;
    const uint32_t now = timeGetTime();
    // Unsigned subtraction stays right when the 32-bit timer wraps: from 0xFFFFFFFB to 5 is 10
    // milliseconds. The phase turns only during a paint, so the blinking needs regular repaints.
    if (now - mLastBlink > kBlinkMilliseconds) {
        mCursorPhase = !mCursorPhase;
        mLastBlink = now;
    }
    if (!mCursorPhase)
        return;
    RECT cursor = CursorRect(fontHeight);
    target->Fill(&cursor, 0xFFFFFF);
}

// Read takes the same fields in the same order, so a field added here has to be added there at the
// same place. The boundaries are saved too, because Relayout could not rebuild the lines of a
// loaded file.
void VTextComponent::Save(std::ostream& out)
{
    SaveComponent(out);
    LayoutDump::WriteText(out, mText);
    LayoutDump::WriteInt(out, static_cast<int>(mStyle));
    LayoutDump::WriteInt(out, mInsetLeft);
    LayoutDump::WriteInt(out, mInsetRight);
    LayoutDump::WriteInt(out, mInsetTop);
    LayoutDump::WriteInt(out, mInsetBottom);
    LayoutDump::WriteInt(out, mFont ? mFontIndex : -1);
    LayoutDump::WriteColor(out, mTextColor);
    LayoutDump::WriteColor(out, mDisabledTextColor);
    LayoutDump::WriteColor(out, mHighlightColor);
    LayoutDump::WriteColor(out, mBackgroundColor);
    LayoutDump::WriteColor(out, mReservedColor);
    LayoutDump::WriteColor(out, mCurrentColor);
    LayoutDump::WriteInt(out, mMaxChars);
    LayoutDump::WriteInt(out, mLineStarts.mCount);
    for (int i = 0; i < mLineStarts.mCount; ++i)
        LayoutDump::WriteInt(out, mLineStarts.mData[i]);
}

void VTextComponent::Read(Parser& parser)
{
    ReadComponent(parser);
    mText = LayoutDump::ReadText(parser);
    mStyle = static_cast<uint32_t>(LayoutDump::ReadInt(parser));
    mInsetLeft = LayoutLine::ClampCoordinate(LayoutDump::ReadInt(parser));
    mInsetRight = LayoutLine::ClampCoordinate(LayoutDump::ReadInt(parser));
    mInsetTop = LayoutLine::ClampCoordinate(LayoutDump::ReadInt(parser));
    mInsetBottom = LayoutLine::ClampCoordinate(LayoutDump::ReadInt(parser));
    const int fontIndex = LayoutDump::ReadInt(parser);
    mTextColor = LayoutDump::ReadColor(parser);
    mDisabledTextColor = LayoutDump::ReadColor(parser);
    mHighlightColor = LayoutDump::ReadColor(parser);
    mBackgroundColor = LayoutDump::ReadColor(parser);
    mReservedColor = LayoutDump::ReadColor(parser);
    mCurrentColor = LayoutDump::ReadColor(parser);
    mMaxChars = LayoutDump::ReadInt(parser);
    const int count = LayoutDump::ReadInt(parser);
    // A text of n characters has at most n + 2 boundaries.
    if (count < 0 || count > mText.Length() + 2)
        throw Parser::ReadException();
    const int length = mText.Length();
    // The count was checked first, so a damaged dump throws before it can size the array; the
    // entries are then held within the text.
    mLineStarts.Resize(count);
    for (int i = 0; i < count; ++i) {
        int value = LayoutDump::ReadInt(parser);
        value = value < 0 ? 0 : (value > length ? length : value);
        mLineStarts.mData[i] = value;
    }
    // Repeats the steps of SetFont without its Relayout, which would replace the boundaries just
    // read. Coming after the reads, it leaves the old font in place if one of them throws.
    BitmapFont* font = LayoutFont(fontIndex);
    if (mFont != font)
        delete mFont;
    mFont = font;
    mLineBounds.valid = false;
    mFontIndex = font ? fontIndex : -1;
    mLineHeight = font ? static_cast<int>(static_cast<float>(font->mCellWidth) * 1.25f) : 0;
}

// The order of keywords matters. set_text and set_font wrap with the size and insets known at that
// moment, while the inset and limit keywords only store their values: a new limit first acts on
// the next text set, typed or inserted.
bool VTextComponent::ParseKeyword(const String& text, int memberIndex, int reserved)
{
    if (VComponent::ParseKeyword(text, memberIndex, reserved))
        return true;
    LayoutLine line(text);
    if (!line.Next())
        return false;
    VUIManager* manager = Manager();
    if (line.Is("set_text")) {
        const String key = line.ReadString();
        SetText(manager ? manager->mStringTable.Lookup(key) : key);
        return true;
    }
    if (line.Is("set_font")) {
        mFontIndex = LayoutFontIndex(line.ReadString());
        if (mFontIndex != -1) {
            SetFont(LayoutFont(mFontIndex));
            if (!mFont)
                mFontIndex = -1;
        }
        if (mFont && line.Next())
            mFont->mSpacing = Parser::ToInt(line.Token());
        return true;
    }
    if (line.Is("file")) {
        LoadTextFile(line.ReadString());
        return true;
    }
    if (line.Is("inset_left")) {
        mInsetLeft = line.ReadCoordinate();
        return true;
    }
    if (line.Is("inset_right")) {
        mInsetRight = line.ReadCoordinate();
        return true;
    }
    if (line.Is("inset_top")) {
        mInsetTop = line.ReadCoordinate();
        return true;
    }
    if (line.Is("inset_bottom")) {
        mInsetBottom = line.ReadCoordinate();
        return true;
    }
    if (line.Is("insets")) {
        const int left = line.ReadCoordinate();
        const int right = line.ReadCoordinate();
        const int top = line.ReadCoordinate();
        const int bottom = line.ReadCoordinate();
        SetInsets(left, right, top, bottom);
        return true;
    }
    if (line.Is("set_max_chars")) {
        mMaxChars = line.ReadInt();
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
    if (line.Is("set_disable_color")) {
        mDisabledTextColor = line.ReadColor();
        return true;
    }
    if (line.Is("set_style")) {
        while (line.Next()) {
            // Unknown words are passed over. Words with a field replace it, so CENTER_X after
            // JUSTIFY_LEFT leaves only CENTER_X, while flags go through AddStyle, which also makes
            // an EDITABLE field a tab target.
            for (const StyleWord& style : kStyleWords) {
                if (!line.Is(style.word))
                    continue;
                if (style.field != 0)
                    mStyle = (mStyle & ~style.field) | style.bits;
                else
                    AddStyle(style.bits);
                break;
            }
        }
        return true;
    }
    return false;
}
