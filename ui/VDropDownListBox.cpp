/*
 * Runs a combo box made of named child widgets. FinishLoad binds those children to pointers that
 * stay null until then and may remain null, so the methods test them before use. Child messages
 * arrive in HandleMessage, which toggles the list or, for a chosen row, runs TakeChoice and then
 * reports to the parent with the box as sender. Select shares TakeChoice but leaves out that
 * report. HitTest claims the box's own rectangle for the box itself, so the mouse handlers have to
 * pass presses, releases and hover on to the parts.
 */
#include "ui/VDropDownListBox.h"

#include "common/renderer/Renderer.h"
#include "ui/LayoutLine.h"
#include "ui/VButton.h"
#include "ui/VTextBtnBox.h"
#include "ui/VUIManager.h"

VDropDownListBox::VDropDownListBox()
    : mGraphicNames(1), mTextArea(nullptr), mArrowButton(nullptr), mList(nullptr), mSelectedRowButton(nullptr),
      mGraphic(nullptr), mListOpen(false)
{
}

VDropDownListBox::~VDropDownListBox()
{
    mGraphicNames.Resize(0);
}

const String& VDropDownListBox::GetClassName() const
{
    static const String kName("VDropDownListBox");
    return kName;
}

bool VDropDownListBox::SetDefaultAttributes()
{
    return VComponent::SetDefaultAttributes();
}

// Must run after the layout lines are parsed and the children added, since it looks children up by
// name and loads the pictures that ParseKeyword collected. A missing button or list is logged by
// Find; the picture is looked up with FindChild, so its absence stays silent.
void VDropDownListBox::FinishLoad()
{
    VComponent::FinishLoad();
    SetAttribute(kAttrEnabled, true);
    mTextArea = Find<VButton>("TextAreaBtn");
    mArrowButton = Find<VButton>("DDArrowButton");
    mList = Find<VTextBtnBox>("DDBox");
    mGraphic = FindChild("DDGraphic");
    if (mList) {
        mList->Show(mListOpen);
        if (!mListOpen)
            mList->SetAttribute(kAttrVisible, false);
        // The first row's text serves as the initial choice shown. The list's own selection is not
        // set here, so GetSelectedIndex need not agree with that text yet.
        if (mTextArea && mList->CountFilledRows() > 0)
            mTextArea->mText = mList->GetRowText(0);
    }
    if (mGraphic) {
        // Loaded once now, so that later choices find them cached.
        for (int i = 0; i < mGraphicNames.mCount; ++i)
            gRenderer.LoadBitmapSurface(mGraphicNames.mData[i], 0);
    }
}

void VDropDownListBox::Show(bool on)
{
    VContainer::Show(on);
}

// Switching off also wipes the shown text and picture. Switching on does not bring them back; that
// takes a new choice through Select or a click.
void VDropDownListBox::Enable(bool on)
{
    if (IsAttribute(kAttrEnabled) == on)
        return;
    SetAttribute(kAttrEnabled, on);
    if (IsAttribute(kAttrVisible))
        Invalidate();
    if (!mTextArea)
        return;
    if (!on) {
        mTextArea->mText = "";
        if (mGraphic)
            mGraphic->mSurface = nullptr;
    }
    mTextArea->Enable(on);
    if (mArrowButton)
        mArrowButton->Enable(on);
}

void VDropDownListBox::GraphicToFront()
{
    if (mGraphic)
        BringToFront(mGraphic);
}

// The flag is kept even without a list, because DrawChildren and the toggle in HandleMessage read
// it.
void VDropDownListBox::SetListOpen(bool open)
{
    mListOpen = open;
    if (mList)
        mList->Show(open);
    GraphicToFront();
}

void VDropDownListBox::TakeChoice()
{
    if (!mList)
        return;
    if (mTextArea) {
        mTextArea->mText = mList->GetSelectedText();
        mTextArea->Invalidate();
    }
    // Borrowed from the list, which remains in charge of the row button.
    mSelectedRowButton = mList->mSelectedRow;
    SetListOpen(false);
    if (mGraphic) {
        const int index = mList->GetSelectedIndex();
        // Pictures pair with rows by index. With three names, row 2 loads the third picture, while
        // row 3 or a selection of -1 leaves the previous picture in place.
        if (index >= 0 && index < mGraphicNames.mCount)
            mGraphic->mSurface = gRenderer.LoadBitmapSurface(mGraphicNames.mData[index], 0);
        GraphicToFront();
    }
}

// Returns false on all paths, including for messages acted on here, so the result can't be used to
// tell whether the box reacted.
bool VDropDownListBox::HandleMessage(const UIMessage& msg)
{
    VUIManager* manager = Manager();
    // The parent's handler may destroy components, this box among them. The manager pointer and
    // its count are therefore taken into locals beforehand, so the check afterwards needs no
    // member of the box.
    const uint32_t destroyed = manager ? manager->DestroyedCount() : 0;
    if (msg.sender && (msg.type == kUIPressed || msg.type == kUIDoubleClicked)) {
        const String& name = msg.sender->mName;
        if (msg.type == kUIPressed && (name == "DDArrowButton" || name == "TextAreaBtn")) {
            SetListOpen(!mListOpen);
        } else if (msg.type == kUIPressed && name == "DDBox") {
            // The choice is applied before the parent hears of it, so a parent that calls
            // GetSelectedIndex or reads the text area in its handler sees the new state.
            TakeChoice();
            if (mParent)
                mParent->HandleMessage(UIMessage(kUIPressed, 0, 0, this));
        } else if (msg.type == kUIDoubleClicked && IndexOfChild(msg.sender) >= 0) {
            if (mParent)
                mParent->HandleMessage(UIMessage(kUIDoubleClicked, 0, 0, this));
        }
        // The count covers the whole manager, so the destruction of an unrelated component also
        // ends handling here. That costs the base class call but avoids using a box that may be
        // gone.
        if (manager && manager->DestroyedCount() != destroyed)
            return false;
    }
    VContainer::HandleMessage(msg);
    return false;
}

bool VDropDownListBox::OnButtonDown(const UIMessage& msg)
{
    if (!IsAttribute(kAttrEnabled))
        return false;
    VComponent::OnButtonDown(msg);
    const int x = msg.MouseX();
    const int y = msg.MouseY();
    // The order decides who gets the press where parts overlap: text area, then list, then arrow.
    // The loop stops at the first hit, and a press that hits none is still reported as handled.
    VComponent* parts[] = {mTextArea, mList, mArrowButton};
    for (VComponent* part : parts) {
        if (part && part->HitTest(x, y)) {
            part->OnButtonDown(msg);
            break;
        }
    }
    return true;
}

bool VDropDownListBox::OnButtonUp(const UIMessage& msg)
{
    if (!IsAttribute(kAttrEnabled))
        return false;
    VUIManager* manager = Manager();
    const uint32_t destroyed = manager ? manager->DestroyedCount() : 0;
    VComponent::OnButtonUp(msg);
    // The base call can lead to destruction as well, so the child pointers are not read once the
    // count has changed.
    if (manager && manager->DestroyedCount() != destroyed)
        return true;
    const int x = msg.MouseX();
    const int y = msg.MouseY();
    if (mTextArea && mTextArea->HitTest(x, y))
        mTextArea->OnButtonUp(msg);
    else if (mList && mList->HitTest(x, y))
        mList->OnButtonDown(msg);
    return true;
}

bool VDropDownListBox::OnDoubleClick(const UIMessage&)
{
    return false;
}

bool VDropDownListBox::OnMouseEnter(const UIMessage& msg)
{
    VUIManager* manager = Manager();
    if (!IsAttribute(kAttrEnabled) || (manager && manager->GetRoleComponent(0)))
        return false;
    MarkDirty();
    const int x = msg.MouseX();
    const int y = msg.MouseY();
    // Text area and arrow act as one control: hovering over either sends the enter event to both.
    if ((mTextArea && mTextArea->HitTest(x, y)) || (mArrowButton && mArrowButton->HitTest(x, y))) {
        if (mTextArea)
            mTextArea->OnMouseEnter(msg);
        if (mArrowButton)
            mArrowButton->OnMouseEnter(msg);
        GraphicToFront();
    }
    return true;
}

// No hit test here, unlike on entering: the pointer may already be outside both parts, and they
// still have to drop their hover look.
bool VDropDownListBox::OnMouseLeave(const UIMessage& msg)
{
    if (!IsAttribute(kAttrEnabled))
        return false;
    MarkDirty();
    if (mTextArea)
        mTextArea->OnMouseLeave(msg);
    if (mArrowButton)
        mArrowButton->OnMouseLeave(msg);
    GraphicToFront();
    return true;
}

bool VDropDownListBox::OnChar(const UIMessage& msg)
{
    if ((msg.param1 & 0xFF) == kKeyEscape && mParent) {
        if (VUIManager* manager = Manager()) {
            // The parent is copied first so that the three calls name the same component even if
            // mParent changes in between.
            VComponent* parent = mParent;
            manager->SetRoleComponent(parent, 5);
            manager->SetRoleComponent(parent, 4);
            manager->SetRoleComponent(parent, 2);
        }
    }
    return false;
}

// A point inside the box yields the box, not the child under it. Points outside are tried on the
// children from the top of the z-order down, which is how a list opened below the box's rectangle
// can still be hit.
VComponent* VDropDownListBox::HitTest(int x, int y)
{
    if (VComponent::HitTest(x, y))
        return this;
    if (!IsAttribute(kAttrOpaque | kAttrVisible | kAttrClipVisible) || IsAttribute(kAttrDragged))
        return nullptr;
    for (int i = mZOrder.mCount - 1; i >= 0; --i) {
        VComponent* child = GetChild(mZOrder.mData[i]);
        if (!child)
            continue;
        if (VComponent* hit = child->HitTest(x, y))
            return hit;
    }
    return nullptr;
}

void VDropDownListBox::Draw(Surface* target)
{
    VContainer::Draw(target);
}

void VDropDownListBox::DrawChildren(Surface* target)
{
    if (!IsAttribute(kAttrVisible))
        return;
    VContainer::DrawChildren(target);
    // A highlighted text area is painted a second time, over whatever the normal pass put on top
    // of it, and the picture follows because it sits on the text area.
    const bool textHighlighted = mTextArea && mTextArea->mState == VButton::kLookHighlighted;
    if (textHighlighted) {
        mTextArea->Paint(target, 0, 0, 0, -1);
        if (mGraphic)
            mGraphic->Paint(target, 0, 0, 0, -1);
    }
    // With the list open, the painting order is text area, picture, list, so that the list ends up
    // covering the other two.
    if (mListOpen && mList && mTextArea && !textHighlighted) {
        mTextArea->Paint(target, 0, 0, 0, -1);
        if (mGraphic)
            mGraphic->Paint(target, 0, 0, 0, -1);
        mList->Paint(target, 0, 0, 0, -1);
    }
}

bool VDropDownListBox::ParseKeyword(const String& text, int memberIndex, int reserved)
{
    if (VComponent::ParseKeyword(text, memberIndex, reserved))
        return true;
    LayoutLine line(text);
    if (!line.Next())
        return false;
    if (line.Is("set_DD_graphic")) {
        // Writing at index mCount appends, so several such lines add up and the order of names in
        // the layout gives the row numbers they belong to.
        while (line.Next())
            mGraphicNames.At(mGraphicNames.mCount) = line.TokenString();
        return true;
    }
    return false;
}

int VDropDownListBox::GetSelectedIndex() const
{
    return mList ? mList->GetSelectedIndex() : -1;
}

// Compares exactly and returns the first match when rows repeat a text. An empty text gives -1 up
// front, so it can't match a blank row.
int VDropDownListBox::IndexOfText(const String& text) const
{
    if (!mList || text.Length() == 0)
        return -1;
    for (int row = 0; row < mList->mRowCount; ++row) {
        if (mList->GetRowText(row) == text)
            return row;
    }
    return -1;
}

// Has the same effects as a click on the row, closing the list included, but sends the parent no
// message from here. Rows outside 0 to mRowCount - 1 are ignored.
void VDropDownListBox::Select(int row)
{
    if (!mTextArea || !mList || row < 0 || row >= mList->mRowCount)
        return;
    mList->SelectRow(row);
    TakeChoice();
}

// Fills the first empty row, so a gap is used before the end of the list. The number of rows is
// fixed by the list: false means it is full or absent.
bool VDropDownListBox::AddItem(const String& text)
{
    if (!mList)
        return false;
    const int row = mList->FirstEmptyRow();
    if (row < 0)
        return false;
    mList->SetRowText(text, row);
    return true;
}

// Empties the rows only. The shown text, the picture and mGraphicNames stay as they were.
void VDropDownListBox::ClearItems()
{
    if (!mList)
        return;
    for (int row = 0; row < mList->mRowCount; ++row)
        mList->ClearRowText(row);
}
