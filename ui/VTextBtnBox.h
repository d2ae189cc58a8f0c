// A scrolling list of text lines: the layout gives a column of VButton rows
// named "TextBtn1", "TextBtn2", ... (the box's first children, in order) and
// optionally a VSlider named "TextSlider". The box keeps any number of lines,
// shows a window of them in the rows and lets the user select one row.
#pragma once

#include "core/DynamicArray.h"
#include "ui/VContainer.h"

class VButton;
class VSlider;

class VTextBtnBox : public VContainer
{
public:
    VTextBtnBox();
    ~VTextBtnBox() override;

    const String& GetClassName() const override;
    bool SetDefaultAttributes() override;
    void FinishLoad() override;
    bool HandleMessage(const UIMessage& msg) override;
    bool OnChar(const UIMessage& msg) override;
    void Draw(Surface* target) override;
    void DrawChildren(Surface* target) override;

    int RowIndexOf(const String& name) const;
    void SelectRow(int row);
    int GetSelectedIndex() const;
    String GetSelectedText() const;
    String GetRowText(int row) const;
    void SetRowText(const String& text, int row);
    void ClearRowText(int row);
    int CountFilledRows() const;
    int FirstEmptyRow() const;
    void Clear();
    void AddLine(const String& text);
    void ScrollToTop();
    void RefreshRows();
    bool ContainsLine(const String& text) const;
    // The line equal to text, else the first that differs from it only in
    // letter case or trailing blanks (as ContainsLine compares); -1: none.
    int FindLine(const String& text) const;
    void SetWrappedText(const String& text);
    void SetSelectedLine(int line);

    int LineCount() const { return mLines.mCount; }
    const String& GetLine(int index) const;
    // Row i as a button (child i), or null.
    VButton* GetRow(int row) const;

    int mRowCount;
    VButton* mSelectedRow;
    VSlider* mSlider;
    DynamicArray<String> mLines;
    int mScrollOffset;
    int mSelectedLine;
};
