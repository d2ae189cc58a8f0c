// The combo box, assembled in the layout from named children: a button
// "TextAreaBtn" showing the current choice, an arrow button "DDArrowButton",
// a VTextBtnBox "DDBox" holding the choices (opening below), and an optional
// picture "DDGraphic" showing an image that belongs to the chosen row.
#pragma once

#include "core/DynamicArray.h"
#include "ui/VContainer.h"

class VButton;
class VTextBtnBox;

class VDropDownListBox : public VContainer
{
public:
    VDropDownListBox();
    ~VDropDownListBox() override;

    const String& GetClassName() const override;
    bool SetDefaultAttributes() override;
    void FinishLoad() override;
    void Show(bool on) override;
    void Enable(bool on) override;
    bool HandleMessage(const UIMessage& msg) override;
    bool OnButtonDown(const UIMessage& msg) override;
    bool OnButtonUp(const UIMessage& msg) override;
    bool OnDoubleClick(const UIMessage& msg) override;
    bool OnMouseEnter(const UIMessage& msg) override;
    bool OnMouseLeave(const UIMessage& msg) override;
    bool OnChar(const UIMessage& msg) override;
    VComponent* HitTest(int x, int y) override;
    void Draw(Surface* target) override;
    bool ParseKeyword(const String& line, int memberIndex, int reserved) override;
    void DrawChildren(Surface* target) override;

    int GetSelectedIndex() const;
    int IndexOfText(const String& text) const;
    void Select(int row);
    void SetListOpen(bool open);
    bool AddItem(const String& text);
    void ClearItems();

    DynamicArray<String> mGraphicNames;
    VButton* mTextArea;
    VButton* mArrowButton;
    VTextBtnBox* mList;
    VButton* mSelectedRowButton;
    VComponent* mGraphic;
    bool mListOpen;

private:
    // What a chosen row changes: the text area, the selected row button, the
    // closed list and the picture.
    void TakeChoice();
    void GraphicToFront();
};
