/*
 * Runs a tree of UI components for one window: it turns window messages into component calls,
 * draws the tree and keeps a table of role slots naming the component that holds key focus, hover,
 * drag or wheel. Mouse messages go to the component under the pointer, while key and wheel
 * messages go to whichever component holds the matching slot. Slots from kFixedRoleCount up are
 * appended and later dropped in blocks tied to a root. Initialize must run before roles are
 * assigned, because SetRoleComponent ignores slots that do not exist. ForgetComponent clears the
 * manager's references to a component and advances the counter that message handling checks after
 * each handler.
 */
#include "ui/VUIManager.h"

#include <cstring>

#include "core/LogStream.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Window.h"
#include "ui/LayoutReader.h"
#include "ui/PaintCache.h"
#include "ui/VButton.h"
#include "ui/VComponent.h"
#include "ui/VContainer.h"
#include "ui/VDropDownListBox.h"
#include "ui/VSlider.h"
#include "ui/VStaticText.h"
#include "ui/VTextBtnBox.h"
#include "ui/VTextComponent.h"

namespace {

// The most recently constructed manager, unless SetCurrent chose another; a manager's destructor
// clears it only when it still points to that manager.
VUIManager* gCurrentUIManager = nullptr;

} // namespace

VUIManager* VUIManager::Current()
{
    return gCurrentUIManager;
}

void VUIManager::SetCurrent(VUIManager* manager)
{
    gCurrentUIManager = manager;
}

VUIManager::VUIManager()
    : mRoot(nullptr), mRoles(1), mMetaKey(0), mMetaDown(false), mShiftDown(false), mControlDown(false),
      mAltDown(false), mCurrent(nullptr), mWindow(nullptr), mWheelMessage(0), mFullRedraw(true),
      mSoundVolume(100.0f), mLastGroup(-1), mDestroyed(0), mPressHolder(nullptr)
{
    mWheelMessage = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
    SetCurrent(this);
}

VUIManager::~VUIManager()
{
    // The tree goes first: its components tell the cache as they go.
    DeleteRoot();
    // Newest first: the older trees' slots were registered before.
    while (!mRetiredRoots.empty()) {
        VComponent* root = mRetiredRoots.back();
        mRetiredRoots.pop_back();
        delete root;
    }
    mCurrent = nullptr;
    mRoles.Resize(0);
    if (gCurrentUIManager == this)
        gCurrentUIManager = nullptr;
}

bool VUIManager::Initialize()
{
    // Indexing at the current count appends a slot, so the fixed roles exist, empty, before
    // anything looks them up.
    for (int i = 0; i < kFixedRoleCount; ++i)
        mRoles.At(mRoles.mCount) = nullptr;
    return true;
}

// Returns a new object that the caller must take charge of, or null when the name matches none of
// these types.
VComponent* VUIManager::CreateComponent(const String& typeName)
{
    if (typeName == "VButton")
        return new VButton();
    if (typeName == "VTextComponent")
        return new VTextComponent();
    if (typeName == "VContainer")
        return new VContainer();
    if (typeName == "VSlider")
        return new VSlider();
    if (typeName == "VComponent")
        return new VComponent();
    if (typeName == "VStaticText")
        return new VStaticText();
    if (typeName == "VTextBtnBox")
        return new VTextBtnBox();
    if (typeName == "VDropDownListBox")
        return new VDropDownListBox();
    return nullptr;
}

void VUIManager::ActivateRoot()
{
    if (!mRoot)
        return;
    mRoot->Reanchor(true);
    mRoot->SetAttribute(kAttrKeyTarget, true);
}

// Null means either an empty slot or an index outside the table; callers treat both as nobody
// holding the role.
VComponent* VUIManager::GetRoleComponent(int index) const
{
    if (index < 0 || index >= mRoles.mCount)
        return nullptr;
    return mRoles.mData[index];
}

// Hands a role over. Giving it to its present holder does nothing, so that component gets no
// second SetRole call.
void VUIManager::SetRoleComponent(VComponent* component, int index)
{
    if (index < 0 || index >= mRoles.mCount)
        return;
    VComponent* old = mRoles.mData[index];
    if (old == component)
        return;
    // The old holder is told while the slot still names it. Its SetRole may run code that shrinks
    // the table, hence the second range check.
    if (old)
        old->SetRole(false, index);
    if (index >= mRoles.mCount)
        return;
    // The slot is written before the new holder is told, so a lookup made from its SetRole already
    // finds it.
    mRoles.mData[index] = component;
    if (component)
        component->SetRole(true, index);
}

int VUIManager::AppendRole(VComponent* component)
{
    const int index = mRoles.mCount;
    mRoles.At(index) = component;
    // The count shows whether the table really grew; -1 reports that it did not. The component
    // gets no SetRole call here.
    return mRoles.mCount == index + 1 ? index : -1;
}

bool VUIManager::GetClassNameOf(VComponent* component, String& out) const
{
    if (!component) {
        out = "";
        return false;
    }
    out = component->GetClassName();
    return true;
}

void VUIManager::Draw(Surface* target)
{
    if (mRoot)
        mRoot->Draw(target);
    VContainer::ResetInvalidatedRect();
}

void VUIManager::DrawLayered(Surface* target, const RECT& liveArea)
{
    // Without the layer cache, a root or a target, this falls back to plain drawing, which also
    // resets the invalidated rectangle.
    if (!mLayerCache || !mRoot || !target) {
        Draw(target);
        return;
    }
    if (!mPaintCache)
        mPaintCache = std::make_unique<PaintCache>();
    mPaintCache->Draw(*mRoot, *target, liveArea);
    VContainer::ResetInvalidatedRect();
}

void VUIManager::InvalidateLayer()
{
    if (mPaintCache)
        mPaintCache->Invalidate();
}

// Non-null only while the cache is in the middle of a pass, so a caller can tell cached painting
// from direct drawing.
PaintCache* VUIManager::PaintingCache() const
{
    if (!mPaintCache || mPaintCache->CurrentPass() == PaintCache::Pass::kNone)
        return nullptr;
    return mPaintCache.get();
}

// Keeps a replaced tree alive and takes ownership of it; it is deleted with the manager unless it
// is destroyed earlier.
void VUIManager::RetireRoot(VComponent* root)
{
    if (root != nullptr)
        mRetiredRoots.push_back(root);
}

void VUIManager::DeleteRoot()
{
    // The member is cleared before the delete, so code that runs during destruction cannot reach
    // the dying tree through mRoot.
    VComponent* root = mRoot;
    mRoot = nullptr;
    // The root's destruction empties its components' slots and drops the
    // radio groups its layout made (ForgetComponent).
    delete root;
}

bool VUIManager::LoadLayout(const String& path)
{
    LayoutReader reader(*this, path);
    return reader.Read();
}

void VUIManager::RegisterRootRoles(VComponent* root, int first)
{
    if (first < kFixedRoleCount)
        first = kFixedRoleCount;
    // The block is half-open: with first 40 and a count of 43 it covers slots 40, 41 and 42. A
    // root that added no slots gets no block.
    if (mRoles.mCount > first)
        mRoleBlocks.push_back(RoleBlock{root, first, mRoles.mCount});
}

// Empties slots first to end - 1 without moving later ones, since components refer to slots by
// index. The table shrinks only from its end: with blocks 40-42 and 43-44, dropping the first
// leaves the count at 45, and dropping the second then walks back over the remembered indices and
// cuts it to 40.
void VUIManager::DropRoles(int first, int end)
{
    if (first < kFixedRoleCount)
        first = kFixedRoleCount;
    if (end > mRoles.mCount)
        end = mRoles.mCount;
    if (first >= end)
        return;
    for (int i = first; i < end; ++i) {
        mRoles.mData[i] = nullptr;
        mDroppedRoles.insert(i);
    }
    if (end == mRoles.mCount) {
        int count = end;
        while (count > kFixedRoleCount && mDroppedRoles.count(count - 1)) {
            mDroppedRoles.erase(count - 1);
            --count;
        }
        mRoles.Resize(count);
    }
    // A remembered group at or above the dropped range may no longer have a slot, so it is reset
    // to none.
    if (mLastGroup >= first)
        mLastGroup = -1;
}

void VUIManager::ForgetComponent(VComponent* component)
{
    if (!component)
        return;
    // HandleWindowMessage compares this counter before and after handlers to learn whether its
    // local pointers may still be used.
    ++mDestroyed;
    // Its pictures may still be in the cached layer, and a new component
    // may take its address.
    if (mPaintCache)
        mPaintCache->Invalidate();
    if (mPressHolder == component)
        mPressHolder = nullptr;
    // Slots are emptied directly rather than through SetRoleComponent, so the component gets no
    // SetRole call while it is going away.
    for (int i = 0; i < mRoles.mCount; ++i) {
        if (mRoles.mData[i] == component)
            mRoles.mData[i] = nullptr;
    }
    if (mCurrent == component)
        mCurrent = nullptr;
    if (mRoot == component)
        mRoot = nullptr;
    // Prevents a second delete by the manager's destructor when a retired tree was destroyed
    // elsewhere.
    std::erase(mRetiredRoots, component);
    for (size_t i = 0; i < mRoleBlocks.size(); ++i) {
        if (mRoleBlocks[i].root == component) {
            // Copied first, because the erase on the next line invalidates the element.
            const RoleBlock block = mRoleBlocks[i];
            mRoleBlocks.erase(mRoleBlocks.begin() + static_cast<std::ptrdiff_t>(i));
            DropRoles(block.first, block.end);
            break;
        }
    }
}

void VUIManager::UpdateModifiers(WPARAM key, bool down)
{
    // Tested apart from the chain below, since the meta key may itself be Shift, Control or Alt
    // and must then set both flags.
    if (mMetaKey != 0 && key == static_cast<WPARAM>(mMetaKey))
        mMetaDown = down;
    if (key == VK_SHIFT)
        mShiftDown = down;
    else if (key == VK_CONTROL)
        mControlDown = down;
    else if (key == VK_MENU)
        mAltDown = down;
}

bool VUIManager::HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!mRoot)
        return false;
    // Handlers may delete components (a screen that changes layouts): once
    // anything was destroyed, pointers taken before the call are not used.
    const uint32_t destroyedBefore = mDestroyed;
    auto intact = [&]() { return mDestroyed == destroyedBefore; };
    // These macros keep the sign, so positions left of or above the client area stay negative. Key
    // messages carry other data in lParam and do not use x or y.
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    auto hitTest = [&]() -> VComponent* { return mRoot ? mRoot->HitTest(x, y) : nullptr; };
    const intptr_t key = static_cast<intptr_t>(wParam);

    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        // Updated before the focus lookup, so the modifier flags stay right even when no component
        // has the focus.
        UpdateModifiers(wParam, true);
        VComponent* focus = GetRoleComponent(kRoleKeyFocus);
        if (!focus)
            return false;
        return focus->OnKeyDown(UIMessage(kUIDown, key, lParam));
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        UpdateModifiers(wParam, false);
        VComponent* focus = GetRoleComponent(kRoleKeyFocus);
        if (!focus)
            return false;
        return focus->OnKeyUp(UIMessage(kUIUp, key, lParam));
    }
    case WM_CHAR: {
        VComponent* focus = GetRoleComponent(kRoleKeyFocus);
        if (!focus)
            return false;
        return focus->OnChar(UIMessage(kUIChar, key, lParam));
    }
    case WM_MOUSEMOVE: {
        const UIMessage msg(kUIMouseMove, lParam, 0);
        // The dragged component sees each move first, wherever the pointer is; normal hover
        // handling follows.
        if (VComponent* drag = GetRoleComponent(kRoleDrag)) {
            drag->OnMouseMove(msg);
            if (!intact())
                return false;
        }
        VComponent* hit = hitTest();
        VComponent* hover = GetRoleComponent(kRoleHover);
        if (hit) {
            // Sent on every move over the component, whereas leave and enter are sent only when
            // the component under the pointer changes, leave first.
            hit->OnMouseOver(msg);
            if (!intact() || hit == hover)
                return false;
        }
        if (hover) {
            hover->OnMouseLeave(msg);
            if (!intact())
                return false;
        }
        if (hit) {
            hit->OnMouseEnter(msg);
            if (!intact())
                return false;
        }
        // Reached only if no handler destroyed anything; otherwise the slot keeps its state and
        // the next move compares again.
        SetRoleComponent(hit, kRoleHover);
        return false;
    }
    case WM_LBUTTONDOWN: {
        VComponent* hit = hitTest();
        mPressHolder = hit;
        if (!hit)
            return false;
        const bool result = hit->OnButtonDown(UIMessage(kUIDown, lParam, 0));
        if (intact())
            hit->MarkDirty();
        return result;
    }
    case WM_LBUTTONUP: {
        VComponent* hit = hitTest();
        bool result = false;
        mPressHolder = nullptr;
        // During a drag the release goes to the dragged component, after both sides have been told
        // of the drop; the component underneath gets no OnButtonUp.
        if (VComponent* drag = GetRoleComponent(kRoleDrag)) {
            if (hit) {
                drag->OnDropped(hit);
                if (intact())
                    hit->OnDrop(drag);
            }
            if (intact())
                result = drag->OnButtonUp(UIMessage(kUIUp, lParam, 0));
            // Works through the slot, not the local pointer: if a handler destroyed the dragged
            // component, ForgetComponent has already emptied it.
            SetRoleComponent(nullptr, kRoleDrag);
        } else if (hit) {
            result = hit->OnButtonUp(UIMessage(kUIUp, lParam, 0));
        }
        if (hit && intact())
            hit->MarkDirty();
        return result;
    }
    case WM_LBUTTONDBLCLK: {
        VComponent* hit = hitTest();
        // Windows sends this message in place of the second button-down, so the press must be
        // recorded here too.
        mPressHolder = hit;
        if (!hit)
            return false;
        const bool result = hit->OnDoubleClick(UIMessage(kUIUp, lParam, 0));
        if (intact())
            hit->MarkDirty();
        return result;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
        const bool down = message == WM_RBUTTONDOWN;
        // The meta key can be the right mouse button, which UpdateModifiers never sees because it
        // handles keyboard messages only.
        if (mMetaKey == VK_RBUTTON)
            mMetaDown = down;
        VComponent* hit = hitTest();
        if (!hit)
            return false;
        const UIMessage msg(down ? kUIDown : kUIUp, lParam, 1);
        const bool result = down ? hit->OnButtonDown(msg) : hit->OnButtonUp(msg);
        if (intact())
            hit->MarkDirty();
        return result;
    }
    default:
        break;
    }
    // The number is registered at run time, so it cannot be a case label; 0 means registration
    // failed and must not match message 0.
    if (mWheelMessage != 0 && message == mWheelMessage) {
        // Narrowing to 32 bits first restores the sign: 0xFFFFFF88 becomes -120, which is -1
        // notch.
        const int32_t delta = static_cast<int32_t>(static_cast<uint32_t>(wParam));
        const int notches = delta / WHEEL_DELTA;
        VComponent* wheel = GetRoleComponent(kRoleWheel);
        if (!wheel)
            return false;
        return wheel->OnWheel(UIMessage(kUIWheel, notches, 0));
    }
    return false;
}

bool VUIManager::CopyToClipboard(const String& text)
{
    if (!OpenClipboard(mWindow))
        return false;
    EmptyClipboard();
    const char* raw = text;
    const size_t length = raw ? std::strlen(raw) : 0;
    bool ok = false;
    // One extra byte holds the terminator CF_TEXT needs, so "abc" takes 4 bytes and an empty text
    // takes 1.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, length + 1);
    if (memory) {
        if (char* bytes = static_cast<char*>(GlobalLock(memory))) {
            if (length)
                std::memcpy(bytes, raw, length);
            bytes[length] = '\0';
            GlobalUnlock(memory);
            ok = SetClipboardData(CF_TEXT, memory) != nullptr;
        }
        // After a successful SetClipboardData the system owns the block; it is freed here only
        // when the handover did not happen.
        if (!ok)
            GlobalFree(memory);
    }
    CloseClipboard();
    return ok;
}

String VUIManager::GetClipboardText()
{
    // Cleared first, so a clipboard that cannot be opened or holds no text yields an empty string,
    // not the previous result.
    mClipboardText = "";
    if (OpenClipboard(mWindow)) {
        if (HANDLE data = GetClipboardData(CF_TEXT)) {
            HGLOBAL memory = static_cast<HGLOBAL>(data);
            if (const char* bytes = static_cast<const char*>(GlobalLock(memory))) {
                // The block may lack a terminator: never read past its size.
                const SIZE_T size = GlobalSize(memory);
                size_t length = 0;
                while (length < size && bytes[length] != '\0')
                    ++length;
                // Copied while the block is locked, which also adds a terminator. The handle stays
                // the clipboard's property, so it is unlocked but not freed.
                std::string copy(bytes, length);
                mClipboardText = copy.c_str();
                GlobalUnlock(memory);
            }
        }
        CloseClipboard();
    }
    return mClipboardText;
}
