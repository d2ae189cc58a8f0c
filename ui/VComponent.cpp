/*
 * Gives every widget its shared behaviour: attribute bits, place and size, dragging, redraw
 * requests, drawing, and reading or writing its layout. A change calls Invalidate, which passes
 * the area up through the parents and marks the component, and Draw then paints it for as long as
 * its redraw count lasts. mX and mY are window coordinates used for drawing and hits, while mRelX
 * and mRelY are what layouts store; Reanchor converts between the two. The manager is looked up
 * for each use and can be absent, so the methods that need it check for null.
 */
#include "ui/VComponent.h"

#include <algorithm>
#include <cstdint>
#include <ostream>

#include "common/renderer/FontManager.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Surface.h"
#include "core/Parser.h"
#include "ui/LayoutDump.h"
#include "ui/LayoutLine.h"
#include "ui/PaintCache.h"
#include "ui/VContainer.h"
#include "ui/VUIManager.h"

// The position in this table is the bit number: VISIBLE is entry 6 and so stands for 1 << 6 =
// 0x40. The order must match the attribute constants, and the search in ParseKeyword relies on
// there being 32 entries.
const char* const VComponent::kAttributeNames[32] = {
    "ENABLED",           "PRESSED",         "DRAGGED",         "HIGHLIGHTED",     "MINIMIZED",
    "HAS_FOCUS",         "VISIBLE",         "CLIP_VISIBLE",    "SINGLE_BUFFER",   "KEY_TARGET",
    "DROP_TARGET",       "TAB_TARGET",      "DROPPABLE",       "SELECTABLE",      "SELECTED",
    "DRAG_OUTLINE",      "DRAGGABLE",       "META_DRAGGABLE",  "DRAG_OBEYS_PARENT", "X_RESIZABLE",
    "Y_RESIZABLE",       "MOUSE_RESIZABLE", "AUTO_HIGHLIGHT",  "DRAG_ON_TOP",     "CLIP_AGAINST_PARENT",
    "OPAQUE",            "HELP_OPAQUE",     "DIALOG",          "CLIP_CHILDREN",   "SELECTED_ON_TOP",
    "DRAG_MOVE",         "DRAG_RESIZE",
};

// A new component starts with a redraw count of 2, so it is drawn without being invalidated first.
// A role index of -1 means that it belongs to no role.
VComponent::VComponent()
    : mAttributes(0), mState(0), mParent(nullptr), mRoleIndex(-1), mValue(-1), mNoBackground(false),
      mHiddenSinceInvalidate(false), mTabChangesFocus(false), mX(0), mY(0), mWidth(0), mHeight(0), mRelX(0),
      mRelY(0), mGrabX(0), mGrabY(0), mDragStartX(0), mDragStartY(0), mLastMouseX(0), mLastMouseY(0),
      mRedrawCount(2), mOpacity(100), mSurface(nullptr), mColor(0), mWallpaper(nullptr), mTransparentRed(0),
      mTransparentGreen(0), mTransparentBlue(0), mHasTransparentColor(false)
{
}

VComponent::~VComponent()
{
    // A deleted component must not stay behind in a role slot.
    if (VUIManager* manager = Manager())
        manager->ForgetComponent(this);
}

VUIManager* VComponent::Manager()
{
    return VUIManager::Current();
}

PaintCache* VComponent::PaintingCache()
{
    VUIManager* manager = Manager();
    return manager ? manager->PaintingCache() : nullptr;
}

// True when there is no cache at work or when the cache is in its live pass.
bool VComponent::PaintsExtras()
{
    const PaintCache* cache = PaintingCache();
    return cache == nullptr || cache->CurrentPass() == PaintCache::Pass::kLive;
}

// Right and bottom are one past the last pixel, as is usual for a RECT.
RECT VComponent::OwnRect() const
{
    return RECT{mX, mY, mX + mWidth, mY + mHeight};
}

// Returns null for a negative index as well as for a missing manager or font manager, so the -1
// from LayoutFontIndex can be passed straight in.
BitmapFont* VComponent::LayoutFont(int index)
{
    VUIManager* manager = Manager();
    FontManager* fonts = manager ? manager->GetFontManager() : nullptr;
    return fonts && index >= 0 ? fonts->Get(index) : nullptr;
}

int VComponent::LayoutFontIndex(const String& name)
{
    VUIManager* manager = Manager();
    FontManager* fonts = manager ? manager->GetFontManager() : nullptr;
    return fonts ? fonts->FindFont(name) : -1;
}

const String& VComponent::GetClassName() const
{
    static const String kName("VComponent");
    return kName;
}

bool VComponent::SetDefaultAttributes()
{
    // HitTest asks for these three bits together, and Paint for the two visible ones, so without
    // them a new component would neither show nor take the mouse.
    SetAttribute(kAttrOpaque | kAttrVisible | kAttrClipVisible, true);
    return true;
}

// Applies the transparent colour once loading is done, so a layout may name the colour before or
// after the image. Each part is cut to 8 bits: 300 becomes 44.
void VComponent::FinishLoad()
{
    if (mHasTransparentColor && mSurface)
        mSurface->SetTransparentColor(static_cast<uint8_t>(mTransparentRed & 0xFF),
                                      static_cast<uint8_t>(mTransparentGreen & 0xFF),
                                      static_cast<uint8_t>(mTransparentBlue & 0xFF), 255);
}

void VComponent::ReservedA(int) {}

void VComponent::ReservedB() {}

int VComponent::AddChild(VComponent*)
{
    // The base holds no children, and -1 says that none was added.
    return -1;
}

void VComponent::SetAttribute(uint32_t mask, bool on)
{
    if (on)
        mAttributes |= mask;
    else
        mAttributes &= ~mask;
}

bool VComponent::IsAttribute(uint32_t mask) const
{
    // With several bits in the mask, all of them must be set for the answer to be true.
    return (mAttributes & mask) == mask;
}

void VComponent::Show(bool on)
{
    // Showing marks the component even when it is already visible, so this can be used to have it
    // drawn again.
    if (on)
        MarkDirty();
    if (IsAttribute(kAttrVisible) == on)
        return;
    // Must be set before the attribute is cleared. InvalidateRect ignores hidden components, and
    // this flag lets one request through so that the place the component leaves is repainted.
    if (!on)
        mHiddenSinceInvalidate = true;
    SetAttribute(kAttrVisible, on);
    Invalidate();
}

void VComponent::Enable(bool on)
{
    if (IsAttribute(kAttrEnabled) == on)
        return;
    SetAttribute(kAttrEnabled, on);
    if (IsAttribute(kAttrVisible))
        Invalidate();
}

// Passes the area up to the parent while the component is visible, or once just after it was
// hidden. An empty area goes no further, but the component is marked for drawing in any case.
void VComponent::InvalidateRect(int x, int y, int w, int h)
{
    if ((IsAttribute(kAttrVisible) || mHiddenSinceInvalidate) && w > 0 && h > 0) {
        mHiddenSinceInvalidate = false;
        if (mParent) {
            // A component that clips its children passes on only the part inside itself: with mX
            // 10 and mWidth 50, a request for x 50 and width 30 becomes x 50 and width 10. While
            // it is being dragged the area is passed on whole.
            if (IsAttribute(kAttrClipChildren) && !IsAttribute(kAttrDragged)) {
                const int left = x > mX ? x : mX;
                const int top = y > mY ? y : mY;
                const int right = x + w < mX + mWidth ? x + w : mX + mWidth;
                const int bottom = y + h < mY + mHeight ? y + h : mY + mHeight;
                mParent->InvalidateRect(left, top, right - left, bottom - top);
            } else {
                mParent->InvalidateRect(x, y, w, h);
            }
        }
    }
    MarkDirty();
}

void VComponent::InvalidateRect(const RECT& rect)
{
    InvalidateRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

void VComponent::Invalidate()
{
    InvalidateRect(mX, mY, mWidth, mHeight);
}

// Invalidates twice, first where the component was and then where it is now, so both places are
// repainted. The relative position does not follow; Reanchor(false) brings it up to date.
void VComponent::MoveTo(int x, int y, bool redraw)
{
    if (redraw)
        Invalidate();
    mX = x;
    mY = y;
    if (redraw)
        Invalidate();
}

void VComponent::MoveTo(int x, int y)
{
    MoveTo(x, y, true);
}

void VComponent::MoveBy(int dx, int dy, bool redraw)
{
    if (redraw) {
        // One rectangle over the old and the new place; a redrawn move stops
        // at the screen's left and top edges.
        int left = mX;
        // Moving right or down widens the rectangle by the step: mX 5, mWidth 20 and dx 10 give 5
        // to 35.
        int width = mWidth + dx;
        if (dx < 0) {
            left = mX + dx;
            if (left < 0) {
                // The step is cut so that the component stops at 0: mX 5 with dx -10 becomes a
                // step of -5. One that is already at or past the edge does not move further. The
                // width below must use the shortened step, giving 25 for a width of 20.
                dx = mX > 0 ? -mX : 0;
                left = mX + dx;
            }
            width = mWidth - dx;
        }
        int top = mY;
        int height = mHeight + dy;
        if (dy < 0) {
            top = mY + dy;
            if (top < 0) {
                dy = mY > 0 ? -mY : 0;
                top = mY + dy;
            }
            height = mHeight - dy;
        }
        InvalidateRect(left, top, width, height);
    }
    mX += dx;
    mY += dy;
    // Moving can bring the component into or out of its parent's area, so the clip bit that Paint
    // and HitTest check is worked out again.
    if (IsAttribute(kAttrClipAgainstParent))
        SetAttribute(kAttrClipVisible, OverlapsParent());
}

void VComponent::MoveBy(int dx, int dy)
{
    MoveBy(dx, dy, true);
}

// With fromParent true the window position is computed from the relative one, to be used after the
// parent has moved or the relative position was set. With false it goes the other way, after the
// component itself has moved. Without a parent the two are equal.
void VComponent::Reanchor(bool fromParent)
{
    if (fromParent) {
        if (mParent) {
            mX = mParent->mX + mRelX;
            mY = mParent->mY + mRelY;
            if (IsAttribute(kAttrClipAgainstParent))
                SetAttribute(kAttrClipVisible, OverlapsParent());
        } else {
            mX = mRelX;
            mY = mRelY;
        }
    } else if (mParent) {
        mRelX = mX - mParent->mX;
        mRelY = mY - mParent->mY;
    } else {
        mRelX = mX;
        mRelY = mY;
    }
}

// Only the role command returns true; the others are carried out and still return false.
bool VComponent::HandleCommand(const UIMessage& msg)
{
    switch (msg.type) {
    case kUITakeGroupRole:
        if (VUIManager* manager = Manager())
            manager->SetRoleComponent(this, mRoleIndex);
        return true;
    case kUIInvalidate:
        Invalidate();
        break;
    case kUISetAttributes:
        // SetAttribute is virtual, so a widget that keeps a look of its own follows these commands
        // too. No redraw is requested here.
        SetAttribute(static_cast<uint32_t>(msg.param1), true);
        break;
    case kUIClearAttributes:
        SetAttribute(static_cast<uint32_t>(msg.param1), false);
        break;
    case kUISetRelX:
        // Changes only the relative position; the component stays where it is until Reanchor(true)
        // runs.
        mRelX = static_cast<int>(msg.param1);
        break;
    case kUISetRelY:
        mRelY = static_cast<int>(msg.param1);
        break;
    case kUISetValue:
        mValue = static_cast<int>(msg.param1);
        break;
    default:
        break;
    }
    return false;
}

bool VComponent::HandleMessage(const UIMessage&)
{
    return false;
}

// Called with on set to true when the component takes a role and false when it loses it. Role 0 is
// being dragged, role 1 is being the drop target, and roles 2 and 3 both select.
void VComponent::SetRole(bool on, int roleIndex)
{
    switch (roleIndex) {
    case 0:
        if (IsAttribute(kAttrDragged) != on) {
            SetAttribute(kAttrDragged, on);
            Invalidate();
        }
        break;
    case 1:
        // Only a droppable component can become a drop target; for others the role leaves no
        // trace.
        if (IsAttribute(kAttrDroppable) && IsAttribute(kAttrDropTarget) != on)
            SetAttribute(kAttrDropTarget, on);
        break;
    case 2:
    case 3:
        SetSelected(on);
        break;
    default:
        break;
    }
}

void VComponent::SetSelected(bool on)
{
    if (!IsAttribute(kAttrSelectable))
        return;
    SetAttribute(kAttrSelected, on);
    // The highlight follows the selection only with the auto highlight bit, and a redraw is
    // requested only when it really changes.
    if (IsAttribute(kAttrAutoHighlight) && IsAttribute(kAttrHighlighted) != on) {
        SetAttribute(kAttrHighlighted, on);
        InvalidateRect(mX, mY, mWidth, mHeight);
    }
}

void VComponent::OnDrop(VComponent*) {}

void VComponent::OnDropped(VComponent*) {}

// Starts a drag if the component can be dragged, either freely or with the meta key held. It
// returns false even then.
bool VComponent::OnButtonDown(const UIMessage& msg)
{
    if (msg.param2 != 0)
        return false;
    VUIManager* manager = Manager();
    const bool metaDown = manager && manager->mMetaDown;
    if (IsAttribute(kAttrDraggable) || (IsAttribute(kAttrMetaDraggable) && metaDown)) {
        SetAttribute(kAttrDragMove, true);
        const int x = msg.MouseX();
        const int y = msg.MouseY();
        // The last position starts at the press, so the first OnMouseMove moves by the distance
        // since the press and not by a jump from an older point.
        mDragStartX = mLastMouseX = x;
        mDragStartY = mLastMouseY = y;
        mGrabX = x - mX;
        mGrabY = y - mY;
        if (manager)
            manager->SetRoleComponent(this, 0);
    } else if (manager) {
        // A press on something that cannot be dragged empties the drag role, so an earlier holder
        // loses it.
        manager->SetRoleComponent(nullptr, 0);
    }
    return false;
}

// Reports the activation to the parent, whose answer becomes the result. Without a parent nobody
// can be told, and the result is false.
bool VComponent::OnButtonUp(const UIMessage&)
{
    if (!mParent)
        return false;
    const UIMessage activated(kUIActivated, 0, 0, this);
    const bool result = mParent->HandleMessage(activated);
    // Compares the exact class name, so a class derived from VContainer that returns its own name
    // is not selected here.
    if (GetClassName() == "VContainer")
        SetSelected(true);
    return result;
}

bool VComponent::OnWheel(const UIMessage&)
{
    return false;
}

bool VComponent::ReservedC(const UIMessage&)
{
    return false;
}

bool VComponent::OnDoubleClick(const UIMessage&)
{
    return false;
}

bool VComponent::OnMouseEnter(const UIMessage&)
{
    MarkDirty();
    return false;
}

bool VComponent::OnMouseLeave(const UIMessage&)
{
    MarkDirty();
    return false;
}

bool VComponent::OnMouseMove(const UIMessage& msg)
{
    const int x = msg.MouseX();
    const int y = msg.MouseY();
    int dx = 0;
    int dy = 0;
    // The parent decides how far the component may go, and its fractional steps are cut to whole
    // pixels. Without a VContainer as parent the move is dropped and the last position is kept.
    if (IsAttribute(kAttrDragObeysParent)) {
        VContainer* parent = dynamic_cast<VContainer*>(mParent);
        if (!parent)
            return false;
        float fx = 0.0f;
        float fy = 0.0f;
        parent->ConstrainChildMove(this, x, y, fx, fy);
        dx = VContainer::TruncateStep(fx);
        dy = VContainer::TruncateStep(fy);
    } else {
        // Each move covers the distance since the last one: from x 100 to 104 the component goes 4
        // to the right.
        dx = x - mLastMouseX;
        dy = y - mLastMouseY;
    }
    if (IsAttribute(kAttrDragMove))
        MoveBy(dx, dy, true);
    mLastMouseX = x;
    mLastMouseY = y;
    // The parent is told even when the component did not move, as the message is not tied to the
    // drag bit.
    if (mParent) {
        const UIMessage moved(kUIMoved, 0, 0, this);
        mParent->HandleMessage(moved);
    }
    return false;
}

void VComponent::OnMouseOver(const UIMessage&) {}

bool VComponent::OnChar(const UIMessage&)
{
    return false;
}

bool VComponent::OnKeyDown(const UIMessage&)
{
    return false;
}

bool VComponent::OnKeyUp(const UIMessage&)
{
    return false;
}

bool VComponent::Contains(int x, int y) const
{
    // The difference is taken in 64 bits so that extreme coordinates cannot overflow. The right
    // and bottom edges are outside: with mX 10 and mWidth 20, x 29 hits and x 30 does not.
    const int64_t rx = static_cast<int64_t>(x) - mX;
    const int64_t ry = static_cast<int64_t>(y) - mY;
    return rx >= 0 && rx < mWidth && ry >= 0 && ry < mHeight;
}

VComponent* VComponent::HitTest(int x, int y)
{
    // A dragged component lies under the pointer all the time; leaving it out lets the search find
    // what is beneath it.
    if (IsAttribute(kAttrOpaque | kAttrVisible | kAttrClipVisible) && !IsAttribute(kAttrDragged) &&
        Contains(x, y))
        return this;
    return nullptr;
}

void VComponent::Paint(Surface* target, int, int, int, int)
{
    if (IsAttribute(kAttrVisible | kAttrClipVisible))
        Draw(target);
}

// MarkDirty sets the count to 2, so a marked component is painted by two calls and then skipped,
// unless the manager wants a full redraw or there is no manager.
void VComponent::Draw(Surface* target)
{
    if (!IsAttribute(kAttrVisible))
        return;
    VUIManager* manager = Manager();
    const bool fullRedraw = !manager || manager->mFullRedraw;
    if (mRedrawCount == 0 && !fullRedraw)
        return;
    PaintCache* cache = manager ? manager->PaintingCache() : nullptr;
    // With a cache at work, OwnPaint decides whether the four steps run. Their order matters,
    // since each one paints over the one before: background, decoration, image, text.
    if (cache == nullptr || cache->OwnPaint(*this)) {
        DrawBackground(target);
        DrawDecoration(target);
        DrawImage(target);
        DrawText(target);
    }
    // Counts down even if the cache held the drawing back, and also during a full redraw.
    if (mRedrawCount > 0)
        --mRedrawCount;
}

// Gives the part to redraw in the component's own coordinates, cut to its size. With mX 120,
// mWidth 20 and a dirty area from 100 to 150, the result runs from 0 to 20. If the two do not
// meet, right ends up at or before left.
void VComponent::GetVisibleRect(RECT& out) const
{
    VUIManager* manager = Manager();
    if (!manager || manager->mFullRedraw || !mParent) {
        out = RECT{0, 0, mWidth, mHeight};
        return;
    }
    const RECT& dirty = VContainer::InvalidatedRect();
    out.left = dirty.left - mX;
    out.top = dirty.top - mY;
    out.right = dirty.right - mX;
    out.bottom = dirty.bottom - mY;
    if (out.left < 0)
        out.left = 0;
    if (out.top < 0)
        out.top = 0;
    if (out.right > mWidth)
        out.right = mWidth;
    if (out.bottom > mHeight)
        out.bottom = mHeight;
}

void VComponent::FillOwnRect(Surface* target, uint32_t color, bool inclusive)
{
    if (!target)
        return;
    // The base's rectangle ends one short of the right and bottom edges (the
    // widgets that fill their whole rectangle pass inclusive = false).
    const int shrink = inclusive ? 1 : 0;
    RECT rect{mX, mY, mX + mWidth - shrink, mY + mHeight - shrink};
    // Skips rectangles with no area, which includes one a single pixel wide once the inclusive
    // shrink is taken off.
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    target->Fill(&rect, color);
}

void VComponent::DrawBackground(Surface* target)
{
    if (!IsAttribute(kAttrVisible) || !target)
        return;
    // Colour 0 means no fill here, whereas DrawFill does paint it.
    if (mColor != 0)
        FillOwnRect(target, mColor, true);
    // The size checks also protect the loops below: a step of 0 would never end.
    if (mWallpaper && mWallpaper->mWidth > 0 && mWallpaper->mHeight > 0) {
        RECT visible;
        GetVisibleRect(visible);
        for (int ty = 0; ty < mHeight; ty += mWallpaper->mHeight) {
            for (int tx = 0; tx < mWidth; tx += mWallpaper->mWidth)
                mWallpaper->BlitFastClip(target, mX + tx, mY + ty, &visible);
        }
    }
}

void VComponent::DrawDecoration(Surface*) {}

void VComponent::DrawImage(Surface* target)
{
    if (!IsAttribute(kAttrVisible))
        return;
    if (!mSurface) {
        DrawFill(target);
        return;
    }
    if (!target)
        return;
    RECT visible;
    GetVisibleRect(visible);
    // Drawing one area of the cached layer again: only that part.
    if (const PaintCache* cache = PaintingCache())
        cache->ClipImage(mX, mY, visible);
    // The visible part is both the source area and the offset of the target, so the image stays in
    // place when only a piece of it is drawn.
    mSurface->BlitFastClip(target, mX + visible.left, mY + visible.top, &visible);
}

void VComponent::DrawText(Surface*) {}

void VComponent::DrawFill(Surface* target)
{
    // Runs for a component without an image, and paints whatever mColor holds, 0 included, unless
    // the background is switched off.
    if (mNoBackground || !IsAttribute(kAttrVisible))
        return;
    FillOwnRect(target, mColor, true);
}

// Writes the fields in the order ReadComponent expects. The values have no names in the file, so a
// field added here must be added there at the same place. The class name comes first and is not
// read back by ReadComponent, so it has to be consumed before.
void VComponent::SaveComponent(std::ostream& out)
{
    LayoutDump::WriteText(out, GetClassName());
    LayoutDump::WriteText(out, mName);
    LayoutDump::WriteInt(out, mRelX);
    LayoutDump::WriteInt(out, mRelY);
    LayoutDump::WriteInt(out, mWidth);
    LayoutDump::WriteInt(out, mHeight);
    LayoutDump::WriteInt(out, static_cast<int>(mAttributes));
    LayoutDump::WriteInt(out, mRoleIndex);
    LayoutDump::WriteInt(out, mOpacity);
    LayoutDump::WriteInt(out, mNoBackground ? 1 : 0);
    LayoutDump::WriteInt(out, mValue);
    LayoutDump::WriteText(out, mHelpText);
    // Optional parts start with a 1 or 0, and the text follows only after a 1.
    if (mSurface) {
        LayoutDump::WriteInt(out, 1);
        LayoutDump::WriteText(out, mSurface->mFileName);
    } else {
        LayoutDump::WriteInt(out, 0);
    }
    if (mWallpaper) {
        LayoutDump::WriteInt(out, 1);
        LayoutDump::WriteText(out, mWallpaper->mFileName);
    } else {
        LayoutDump::WriteInt(out, 0);
    }
    if (mSound.Length() > 0) {
        LayoutDump::WriteInt(out, 1);
        LayoutDump::WriteText(out, mSound);
    } else {
        LayoutDump::WriteInt(out, 0);
    }
    LayoutDump::WriteInt(out, mHasTransparentColor ? 1 : 0);
    if (mHasTransparentColor) {
        LayoutDump::WriteInt(out, mTransparentRed);
        LayoutDump::WriteInt(out, mTransparentGreen);
        LayoutDump::WriteInt(out, mTransparentBlue);
    }
    LayoutDump::WriteInt(out, mTabChangesFocus ? 1 : 0);
}

void VComponent::ReadComponent(Parser& parser)
{
    mName = LayoutDump::ReadText(parser);
    // Only the relative position is stored, so mX and mY are not valid until Reanchor(true) has
    // run.
    mRelX = LayoutLine::ClampCoordinate(LayoutDump::ReadInt(parser));
    mRelY = LayoutLine::ClampCoordinate(LayoutDump::ReadInt(parser));
    mWidth = LayoutLine::ClampCoordinate(LayoutDump::ReadInt(parser));
    mHeight = LayoutLine::ClampCoordinate(LayoutDump::ReadInt(parser));
    mAttributes = static_cast<uint32_t>(LayoutDump::ReadInt(parser));
    mRoleIndex = LayoutDump::ReadInt(parser);
    mOpacity = LayoutDump::ReadInt(parser);
    mNoBackground = LayoutDump::ReadFlag(parser);
    mValue = LayoutDump::ReadInt(parser);
    mHelpText = LayoutDump::ReadText(parser);
    // The text may be read only if the flag was set; otherwise the next field would be taken for
    // it and everything after would be shifted.
    if (LayoutDump::ReadFlag(parser))
        mSurface = LoadBitmap(LayoutDump::ReadText(parser));
    if (LayoutDump::ReadFlag(parser))
        mWallpaper = LoadBitmap(LayoutDump::ReadText(parser));
    if (LayoutDump::ReadFlag(parser))
        mSound = LayoutDump::ReadText(parser);
    mHasTransparentColor = LayoutDump::ReadFlag(parser);
    if (mHasTransparentColor) {
        mTransparentRed = LayoutDump::ReadInt(parser);
        mTransparentGreen = LayoutDump::ReadInt(parser);
        mTransparentBlue = LayoutDump::ReadInt(parser);
    }
    mTabChangesFocus = LayoutDump::ReadFlag(parser);
}

void VComponent::Save(std::ostream& out)
{
    SaveComponent(out);
}

void VComponent::Read(Parser& parser)
{
    ReadComponent(parser);
}

bool VComponent::ParseLine(const String& line)
{
    return ParseKeyword(line, -1, -1);
}

// Takes one layout line, either the rest of a creation line or a keyword starting with a dot.
// False means that the line was not understood here, which lets a derived class try it; an empty
// line counts as handled.
bool VComponent::ParseKeyword(const String& text, int, int)
{
    LayoutLine line(text);
    if (!line.Next())
        return true;
    const char* token = line.Token();
    if (token[0] != '.') {
        // The creation line's tail: name and geometry.
        mName = token;
        // The four numbers follow the name in this order: ok, 10, 20, 80, 24 places "ok" at 10, 20
        // in its parent with width 80 and height 24. OnGeometryRead then lets a widget react to
        // its size.
        mRelX = line.ReadCoordinate();
        mRelY = line.ReadCoordinate();
        mWidth = line.ReadCoordinate();
        mHeight = line.ReadCoordinate();
        OnGeometryRead();
        return true;
    }
    if (line.Is("set_attributes")) {
        while (line.Next()) {
            const char* name = line.Token();
            // A leading '-' clears the attribute, so "-VISIBLE" hides the component. The name is
            // compared from its end, which lets the sign stay on the token.
            const bool on = name[0] != '-';
            int bit = 0;
            while (bit < 32 && !LayoutLine::EndsWith(name, kAttributeNames[bit]))
                ++bit;
            // An unknown name ends the line with false, but the attributes named before it have
            // already been changed.
            if (bit == 32)
                return false;
            SetAttribute(1u << bit, on);
        }
        return true;
    }
    if (line.Is("set_transparent_color")) {
        // Only stored here; FinishLoad hands the colour to the image.
        mHasTransparentColor = true;
        mTransparentRed = line.ReadInt();
        mTransparentGreen = line.ReadInt();
        mTransparentBlue = line.ReadInt();
        return true;
    }
    if (line.Is("set_color")) {
        mColor = line.ReadColor();
        return true;
    }
    if (line.Is("set_no_background")) {
        mNoBackground = true;
        return true;
    }
    if (line.Is("tab_changes_focus")) {
        mTabChangesFocus = true;
        return true;
    }
    if (line.Is("set_surface")) {
        mSurface = LoadBitmap(line.ReadString());
        return true;
    }
    if (line.Is("set_sound")) {
        mSound = line.ReadString();
        return true;
    }
    if (line.Is("wallpaper")) {
        mWallpaper = LoadBitmap(line.ReadString());
        return true;
    }
    if (line.Is("set_opacity")) {
        mOpacity = line.ReadInt();
        return true;
    }
    if (line.Is("set_value")) {
        mValue = line.ReadInt();
        return true;
    }
    if (line.Is("set_help_text")) {
        const String key = line.ReadString();
        VUIManager* manager = Manager();
        mHelpText = manager ? manager->mStringTable.Lookup(key) : key;
        return true;
    }
    if (line.Is("set_selected")) {
        VUIManager* manager = Manager();
        // The role index says which role to take, so the line fails for a component without one,
        // and also without a manager.
        if (mRoleIndex == -1 || !manager)
            return false;
        manager->SetRoleComponent(this, mRoleIndex);
        return true;
    }
    return false;
}

void VComponent::OnGeometryRead() {}

int VComponent::GetKind() const
{
    return 0;
}

void VComponent::MarkDirty()
{
    // Two, not one, because Draw takes one off at each call.
    mRedrawCount = 2;
}

// Adds everything the base drawing depends on, so that any change gives a different key. True
// means that the component can be cached.
bool VComponent::AddPaintState(PaintKey& key) const
{
    key.Add(mAttributes);
    key.Add(static_cast<uint64_t>(static_cast<uint32_t>(mState)));
    // Two 32-bit values share one word. The cast to unsigned matters for the low half: a negative
    // y would otherwise spread its sign over x.
    key.Add(static_cast<uint64_t>(static_cast<uint32_t>(mX)) << 32 | static_cast<uint32_t>(mY));
    key.Add(static_cast<uint64_t>(static_cast<uint32_t>(mWidth)) << 32 | static_cast<uint32_t>(mHeight));
    key.AddPointer(mSurface);
    // The size is added next to the pointer, so a change of size in the same surface is noticed.
    // The transparency flag takes bit 31, which a positive height leaves free.
    if (mSurface)
        key.Add(static_cast<uint64_t>(static_cast<uint32_t>(mSurface->mWidth)) << 32 |
                static_cast<uint32_t>(mSurface->mHeight) | (mSurface->mTransparent ? 1ull << 31 : 0));
    key.AddPointer(mWallpaper);
    if (mWallpaper)
        key.Add(static_cast<uint64_t>(static_cast<uint32_t>(mWallpaper->mWidth)) << 32 |
                static_cast<uint32_t>(mWallpaper->mHeight));
    key.Add(mColor);
    key.Add(mNoBackground ? 1u : 0u);
    return true;
}

RECT VComponent::PaintBounds() const
{
    // The base draws a fill, a tiled wallpaper and an image, each inside
    // the own rectangle but the wallpaper's last tiles, which run over.
    const bool wallpaper = mWallpaper && mWallpaper->mWidth > 0 && mWallpaper->mHeight > 0;
    // Nothing would be drawn at all, so the area is empty. Colour 0 alone is not enough, because
    // DrawFill still paints it while the background is on.
    if (mColor == 0 && !wallpaper && !mSurface && mNoBackground)
        return RECT{0, 0, 0, 0};
    RECT bounds = OwnRect();
    if (wallpaper && mWidth > 0 && mHeight > 0) {
        const int64_t w = mWallpaper->mWidth;
        const int64_t h = mWallpaper->mHeight;
        // Rounds the size up to whole tiles: a width of 100 with tiles of 32 gives (100 + 31) / 32
        // * 32 = 128. The 64-bit sum is capped before the cast so that it cannot wrap to a
        // negative edge.
        const int64_t right = mX + (mWidth + w - 1) / w * w;
        const int64_t bottom = mY + (mHeight + h - 1) / h * h;
        bounds.right = static_cast<LONG>(std::min<int64_t>(right, INT32_MAX));
        bounds.bottom = static_cast<LONG>(std::min<int64_t>(bottom, INT32_MAX));
    }
    return bounds;
}

void VComponent::SetHighlighted(bool on)
{
    if (IsAttribute(kAttrHighlighted) == on)
        return;
    SetAttribute(kAttrHighlighted, on);
    InvalidateRect(mX, mY, mWidth, mHeight);
}

// Requests no redraw; a caller that resizes a shown component has to invalidate the old and the
// new area.
void VComponent::SetSize(int w, int h)
{
    mWidth = w;
    mHeight = h;
}

// Components that only touch do not overlap: with a parent from 10 to 60, a component starting at
// x 60 is outside.
bool VComponent::OverlapsParent() const
{
    if (!mParent)
        return false;
    const VComponent& p = *mParent;
    return mX < p.mX + p.mWidth && mY < p.mY + p.mHeight && p.mX < mX + mWidth && p.mY < mY + mHeight;
}

// One hidden ancestor is enough to hide the component. Only the visible bit is tested, not the
// clip bit.
bool VComponent::IsShownInHierarchy() const
{
    for (const VComponent* c = this; c; c = c->mParent) {
        if (!c->IsAttribute(kAttrVisible))
            return false;
    }
    return true;
}

Surface* VComponent::LoadBitmap(const String& fileName)
{
    return gRenderer.LoadBitmapSurface(fileName, 0);
}
