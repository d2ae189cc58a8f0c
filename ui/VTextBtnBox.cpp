/*
 * Keeps the full list in mLines, from which RefreshRows copies the stretch starting at
 * mScrollOffset into the row buttons. Scrolling runs through the slider: its kUIValueChanged
 * message reaches HandleMessage, which takes the new offset and refreshes. A pressed row is
 * selected first and then reported to the parent, which can read the selection at once.
 * mSelectedLine indexes the lines while mSelectedRow points at a button, so a selection can
 * outlast its line's stay in the window. FinishLoad has to count the rows before lines are added.
 */
#include "ui/VTextBtnBox.h"

#include <string>

#include "common/renderer/BitmapFont.h"
#include "core/Parser.h"
#include "ui/VButton.h"
#include "ui/VSlider.h"
#include "ui/VUIManager.h"

namespace {

// Lower case, without trailing blanks, tabs and line ends.
std::string Normalised(const String& text)
{
    const char* raw = text;
    std::string value = raw ? raw : "";
    while (!value.empty()) {
        const char c = value.back();
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\v' && c != '\f')
            break;
        value.pop_back();
    }
    for (char& c : value) {
        // Only ASCII letters are folded; other bytes have to match exactly.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return value;
}

} // namespace

VTextBtnBox::VTextBtnBox()
    : mRowCount(0), mSelectedRow(nullptr), mSlider(nullptr), mLines(16), mScrollOffset(0), mSelectedLine(-1)
{
}

VTextBtnBox::~VTextBtnBox()
{
    mLines.Resize(0);
}

const String& VTextBtnBox::GetClassName() const
{
    static const String kName("VTextBtnBox");
    return kName;
}

bool VTextBtnBox::SetDefaultAttributes()
{
    return VComponent::SetDefaultAttributes();
}

void VTextBtnBox::FinishLoad()
{
    VComponent::FinishLoad();
    mSlider = FindOptional<VSlider>("TextSlider");
    mRowCount = 0;
    for (int i = 0; i < ChildCount(); ++i) {
        VButton* button = dynamic_cast<VButton*>(GetChild(i));
        if (button && button->mName.StartsWith(String("TextBtn")))
            ++mRowCount;
    }
}

VButton* VTextBtnBox::GetRow(int row) const
{
    if (row < 0 || row >= mRowCount)
        return nullptr;
    return dynamic_cast<VButton*>(GetChild(row));
}

const String& VTextBtnBox::GetLine(int index) const
{
    static const String kEmpty("");
    if (index < 0 || index >= mLines.mCount)
        return kEmpty;
    return mLines.mData[index];
}

// Skips the seven letters of TextBtn without checking them and turns the one-based number into an
// index: TextBtn3 gives 2. A number outside 1 to mRowCount gives -1.
int VTextBtnBox::RowIndexOf(const String& name) const
{
    if (name.Length() == 0)
        return -1;
    const String number = name.Mid(7, name.Length() - 7);
    const int row = Parser::ToInt(number);
    if (row >= 1 && row <= mRowCount)
        return row - 1;
    return -1;
}

void VTextBtnBox::SelectRow(int row)
{
    for (int i = 0; i < ChildCount(); ++i) {
        if (i == row)
            continue;
        if (VButton* button = dynamic_cast<VButton*>(GetChild(i)))
            button->SetAttribute(kAttrPressed, false);
    }
    if (row >= 0 && row < mRowCount) {
        if (VButton* button = dynamic_cast<VButton*>(GetChild(row))) {
            mSelectedRow = button;
            button->SetAttribute(kAttrPressed, true);
        }
        mSelectedLine = row + mScrollOffset;
    }
}

int VTextBtnBox::GetSelectedIndex() const
{
    return mSelectedRow ? RowIndexOf(mSelectedRow->mName) : -1;
}

String VTextBtnBox::GetSelectedText() const
{
    // mSelectedRow stays set after SelectRow has released its button, so the look decides whether
    // the text counts as selected.
    if (mSelectedRow && mSelectedRow->mState == VButton::kLookPressed)
        return mSelectedRow->mText;
    return String("");
}

String VTextBtnBox::GetRowText(int row) const
{
    if (const VButton* button = dynamic_cast<const VButton*>(GetChild(row)))
        return button->mText;
    return String("");
}

void VTextBtnBox::SetRowText(const String& text, int row)
{
    if (VButton* button = GetRow(row)) {
        button->mText = text;
        button->Invalidate();
    }
}

void VTextBtnBox::ClearRowText(int row)
{
    SetRowText(String(""), row);
}

int VTextBtnBox::CountFilledRows() const
{
    int filled = 0;
    for (int row = 0; row < mRowCount; ++row) {
        if (GetRowText(row).Length() > 0)
            ++filled;
    }
    return filled;
}

int VTextBtnBox::FirstEmptyRow() const
{
    for (int row = 0; row < mRowCount; ++row) {
        if (GetRowText(row).Length() == 0)
            return row;
    }
    return -1;
}

void VTextBtnBox::Clear()
{
    for (int i = 0; i < ChildCount(); ++i) {
        if (VButton* button = dynamic_cast<VButton*>(GetChild(i)))
            button->mText = "";
    }
    mLines.Resize(0);
}

void VTextBtnBox::AddLine(const String& text)
{
    const int index = mLines.mCount;
    mLines.At(index) = text;
    const int count = mLines.mCount;
    if (count > mRowCount && mSlider) {
        const int before = mSlider->GetValue();
        mSlider->mMin = 0;
        mSlider->mMax = count - 2;
        if (before + mRowCount < count) {
            mScrollOffset = count - mRowCount;
            mSlider->SetValue(mScrollOffset);
        } else {
            mSlider->SetValue(before);
        }
        return;
    }
    RefreshRows();
}

void VTextBtnBox::ScrollToTop()
{
    if (mSlider)
        mSlider->SetValue(mSlider->mMin);
    mScrollOffset = 0;
}

void VTextBtnBox::RefreshRows()
{
    for (int row = 0; row < mRowCount; ++row) {
        const int line = row + mScrollOffset;
        SetRowText(line >= 0 && line < mLines.mCount ? mLines.mData[line] : String(""), row);
    }
    SelectRow(mSelectedLine - mScrollOffset);
}

bool VTextBtnBox::ContainsLine(const String& text) const
{
    return FindLine(text) >= 0;
}

int VTextBtnBox::FindLine(const String& text) const
{
    const std::string wanted = Normalised(text);
    int found = -1;
    for (int i = 0; i < mLines.mCount; ++i) {
        // An exact match wins even after a loose one: for map, the lines Map and map give 1, not
        // 0.
        if (mLines.mData[i] == text)
            return i;
        if (found < 0 && Normalised(mLines.mData[i]) == wanted)
            found = i;
    }
    return found;
}

// Wraps to the width and font of the first row, which stand for all rows; without that button or
// its font the box is left empty.
void VTextBtnBox::SetWrappedText(const String& text)
{
    Clear();
    const VButton* first = dynamic_cast<const VButton*>(GetChild(0));
    if (!first || !first->mFont)
        return;
    BitmapFont* font = first->mFont;
    const int limit = first->mWidth;
    const int length = text.Length();
    const char* raw = text;
    int lineStart = 0;
    int width = 0;
    int p = 0;
    while (p < length) {
        const int charWidth = font->GetCharWidth(raw[p]);
        // Demanding p > lineStart puts at least one character on a line, so one wider than the row
        // cannot stall the loop.
        if (width + charWidth > limit && p > lineStart) {
            // Break before the character that does not fit, at the last
            // blank of the line when there is one.
            int cut = p;
            for (int k = p; k > lineStart && p - k <= limit; --k) {
                if (raw[k] == ' ') {
                    cut = k;
                    break;
                }
            }
            // The blank at the break is dropped and the rest is measured again. With 10 pixels a
            // character and a limit of 50, "one two" overflows at index 5, is cut at 3, and the
            // next line starts at 4.
            AddLine(text.Mid(lineStart, cut - lineStart));
            lineStart = raw[cut] == ' ' ? cut + 1 : cut;
            p = lineStart;
            width = 0;
            continue;
        }
        width += charWidth;
        ++p;
    }
    if (lineStart < length)
        AddLine(text.Mid(lineStart, length - lineStart));
    ScrollToTop();
}

void VTextBtnBox::SetSelectedLine(int line)
{
    const int count = mLines.mCount;
    if (line < 0 || line >= count)
        return;
    if (line <= 4)
        mScrollOffset = 0;
    else
        mScrollOffset = line < count - 5 ? line : count - 5;
    mSelectedLine = line;
    if (mSlider)
        mSlider->SetValue(line);
    RefreshRows();
}

bool VTextBtnBox::HandleMessage(const UIMessage& msg)
{
    VUIManager* manager = Manager();
    // The parent's handler may destroy this box. A changed count means that members may no longer
    // be touched, so the early returns below use locals only.
    const uint32_t destroyed = manager ? manager->DestroyedCount() : 0;
    auto intact = [&]() { return !manager || manager->DestroyedCount() == destroyed; };
    const bool fromChild = msg.sender && IndexOfChild(msg.sender) >= 0;
    if (msg.type == kUIValueChanged && fromChild && msg.sender->mName == "TextSlider") {
        if (mSlider)
            mScrollOffset = mSlider->GetValue();
        RefreshRows();
    } else if (msg.type == kUIPressed && fromChild) {
        const int row = RowIndexOf(msg.sender->mName);
        if (row >= 0)
            SelectRow(row);
        if (mParent)
            mParent->HandleMessage(UIMessage(kUIPressed, 0, 0, this));
        if (row >= 0 || !intact())
            return row >= 0;
    } else if (msg.type == kUIDoubleClicked && fromChild) {
        if (mParent)
            mParent->HandleMessage(UIMessage(kUIDoubleClicked, 0, 0, this));
        if (!intact())
            return false;
    }
    return VContainer::HandleMessage(msg);
}

bool VTextBtnBox::OnChar(const UIMessage& msg)
{
    // Only Escape (27) is taken; roles 5, 4 and 2 then go to the parent.
    if ((msg.param1 & 0xFF) != 27)
        return false;
    if (mParent) {
        if (VUIManager* manager = Manager()) {
            VComponent* parent = mParent;
            manager->SetRoleComponent(parent, 5);
            manager->SetRoleComponent(parent, 4);
            manager->SetRoleComponent(parent, 2);
        }
    }
    return true;
}

void VTextBtnBox::Draw(Surface* target)
{
    if (!IsAttribute(kAttrVisible))
        return;
    VContainer::Draw(target);
    // Painted again after the children, so the selected row ends on top of neighbours that overlap
    // it.
    if (mSelectedRow)
        mSelectedRow->Paint(target, 0, 0, 0, -1);
}

void VTextBtnBox::DrawChildren(Surface* target)
{
    if (!IsAttribute(kAttrVisible))
        return;
    for (int i = 0; i < ChildCount(); ++i) {
        VComponent* child = GetChild(i);
        if (child && child->mState == VButton::kLookHighlighted) {
            BringToFront(child);
            break;
        }
    }
    VContainer::DrawChildren(target);
}
