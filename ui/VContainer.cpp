/*
 * Keeps a list of owned child components and passes calls down through it, so that a tree of
 * widgets moves, enables, draws and saves as one. Two arrays work together: one holds the children
 * in insertion order, the other holds indexes into it in drawing order, from back to front.
 * Drawing walks the second array forwards and hit testing walks it backwards. Invalidation is
 * gathered in one rectangle shared by all containers and then marks the subtree for redrawing.
 * Characters and the Tab key are routed among the children, and a text dump is written and read
 * back recursively.
 */
#include "ui/VContainer.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "core/LogStream.h"
#include "core/Parser.h"
#include "platform/win32/FileSystem.h"
#include "ui/LayoutDump.h"
#include "ui/VTextComponent.h"
#include "ui/VUIManager.h"

RECT VContainer::sInvalidated{0, 0, 640, 480};

namespace {

// Nesting of the dump being read, across the virtual Read calls.
int gReadDepth = 0;

// Unwinding runs the destructor too, so a dump that fails deep inside leaves the count at its old
// value and the next load does not start with levels used up.
struct ReadDepthGuard
{
    ReadDepthGuard() { ++gReadDepth; }
    ~ReadDepthGuard() { --gReadDepth; }
};

// A class's readable name ("VButton", not its mangled form).
std::string ReadableTypeName(const std::type_info& type)
{
    int status = 0;
    // The demangler allocates its result with malloc, so the text is copied into a std::string
    // before it is freed. If demangling fails, the raw type name is used.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
    std::free(demangled);
    return name;
}

} // namespace

VContainer::VContainer() : mZOrder(1), mChildren(1), mFocusedChild(-1), mForwardToParent(false) {}

VContainer::~VContainer()
{
    // The container owns its children. Each slot is cleared before the delete, so code that walks
    // the list while a child is being destroyed meets null, which the loops here skip, and not a
    // dying object.
    for (int i = 0; i < mChildren.mCount; ++i) {
        VComponent* child = mChildren.mData[i];
        mChildren.mData[i] = nullptr;
        delete child;
    }
    mChildren.Resize(0);
    mZOrder.Resize(0);
}

const String& VContainer::GetClassName() const
{
    static const String kName("VContainer");
    return kName;
}

bool VContainer::SetDefaultAttributes()
{
    VComponent::SetDefaultAttributes();
    SetAttribute(kAttrClipChildren, true);
    return true;
}

void VContainer::ReservedB()
{
    for (int i = mChildren.mCount - 1; i >= 0; --i) {
        if (VComponent* child = mChildren.mData[i])
            child->ReservedB();
    }
}

void VContainer::ResetZOrder()
{
    // Back to plain index order: three children give 0, 1, 2, with the newest in front.
    mZOrder.Resize(mChildren.mCount);
    for (int i = 0; i < mChildren.mCount; ++i)
        mZOrder.mData[i] = i;
}

// Returns the new child's index, or -1 for null or when the array did not grow by exactly one.
// Ownership passes to the container only on success; after -1 the caller still holds the child.
// Adding also resets the drawing order, so an earlier BringToFront is lost.
int VContainer::AddChild(VComponent* child)
{
    if (!child)
        return -1;
    const int index = mChildren.mCount;
    mChildren.At(index) = child;
    if (mChildren.mCount != index + 1)
        return -1;
    child->mParent = this;
    ResetZOrder();
    return index;
}

VComponent* VContainer::GetChild(int index) const
{
    if (index < 0 || index >= mChildren.mCount)
        return nullptr;
    return mChildren.mData[index];
}

int VContainer::IndexOfChild(const VComponent* child) const
{
    if (!child)
        return -1;
    for (int i = mChildren.mCount - 1; i >= 0; --i) {
        if (mChildren.mData[i] == child)
            return i;
    }
    return -1;
}

void VContainer::Show(bool on)
{
    VComponent::Show(on);
    // Role 4 is the component that OnChar looks up before it lets characters through, so showing a
    // key target makes it the current one.
    if (on && IsAttribute(kAttrKeyTarget)) {
        if (VUIManager* manager = Manager())
            manager->SetRoleComponent(this, 4);
    }
}

void VContainer::Enable(bool on)
{
    SetAttribute(kAttrEnabled, on);
    // The call is virtual, so nested containers hand the state on to their own children.
    for (int i = mChildren.mCount - 1; i >= 0; --i) {
        if (VComponent* child = mChildren.mData[i])
            child->Enable(on);
    }
    if (IsAttribute(kAttrVisible))
        Invalidate();
}

const RECT& VContainer::InvalidatedRect()
{
    return sInvalidated;
}

void VContainer::ResetInvalidatedRect()
{
    // An inverted rectangle, so the first InvalidateRect replaces every edge. Invalidating x 10, y
    // 20, w 30, h 40 after this gives 10, 20, 40, 60.
    sInvalidated = RECT{100000, 100000, -1, -1};
}

void VContainer::SetInvalidatedRect(const RECT& rect)
{
    sInvalidated = rect;
}

void VContainer::InvalidateRect(int x, int y, int w, int h)
{
    VComponent::InvalidateRect(x, y, w, h);
    if (x < sInvalidated.left)
        sInvalidated.left = x;
    if (y < sInvalidated.top)
        sInvalidated.top = y;
    // The sums are made in 64 bits because x + w can exceed the int range; the far edges are then
    // capped at INT32_MAX.
    const int64_t right = static_cast<int64_t>(x) + w;
    const int64_t bottom = static_cast<int64_t>(y) + h;
    if (right > sInvalidated.right)
        sInvalidated.right = static_cast<LONG>(right > INT32_MAX ? INT32_MAX : right);
    if (bottom > sInvalidated.bottom)
        sInvalidated.bottom = static_cast<LONG>(bottom > INT32_MAX ? INT32_MAX : bottom);
    MarkDirty();
}

void VContainer::MoveTo(int x, int y, bool redraw)
{
    const int oldX = mX;
    const int oldY = mY;
    VComponent::MoveTo(x, y, redraw);
    // The children follow the distance the base call really moved the container, not the requested
    // one, and so keep their place relative to it. They move with redraw off.
    const int dx = mX - oldX;
    const int dy = mY - oldY;
    for (int i = mChildren.mCount - 1; i >= 0; --i) {
        if (VComponent* child = mChildren.mData[i])
            child->MoveBy(dx, dy, false);
    }
}

void VContainer::MoveBy(int dx, int dy, bool redraw)
{
    const int oldX = mX;
    const int oldY = mY;
    VComponent::MoveBy(dx, dy, redraw);
    const int madeX = mX - oldX;
    const int madeY = mY - oldY;
    for (int i = mChildren.mCount - 1; i >= 0; --i) {
        if (VComponent* child = mChildren.mData[i])
            child->MoveBy(madeX, madeY, false);
    }
}

void VContainer::Reanchor(bool fromParent)
{
    VComponent::Reanchor(fromParent);
    for (int i = mChildren.mCount - 1; i >= 0; --i) {
        if (VComponent* child = mChildren.mData[i])
            child->Reanchor(fromParent);
    }
}

bool VContainer::HandleCommand(const UIMessage& msg)
{
    VComponent::HandleCommand(msg);
    for (int i = mChildren.mCount - 1; i >= 0; --i) {
        // A child's handler may shrink the list. The index is then counted down until it is inside
        // the list again.
        if (i >= mChildren.mCount)
            continue;
        if (VComponent* child = mChildren.mData[i])
            child->HandleCommand(msg);
    }
    return true;
}

bool VContainer::HandleMessage(const UIMessage& msg)
{
    if (mForwardToParent && mParent)
        mParent->HandleMessage(msg);
    switch (msg.type) {
    case kUIActivated:
        // A sender that is not a direct child gives -1, meaning no focused child.
        mFocusedChild = IndexOfChild(msg.sender);
        break;
    case kUIHide:
        Show(false);
        SetAttribute(kAttrVisible, false);
        break;
    case kUIShow:
        Show(true);
        SetAttribute(kAttrVisible, true);
        Invalidate();
        break;
    default:
        break;
    }
    return false;
}

bool VContainer::OnChar(const UIMessage& msg)
{
    // With forwarding on, the parent's OnChar may offer the same character back to this container.
    // The flag ends that loop, and the guard clears it on every return path.
    if (mInOnChar)
        return false;
    struct Guard
    {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(mInOnChar);

    if (mForwardToParent && mParent)
        mParent->OnChar(msg);
    VUIManager* manager = Manager();
    VComponent* focus = manager ? manager->GetRoleComponent(4) : nullptr;
    if (!focus || !focus->IsAttribute(kAttrKeyTarget))
        return false;
    for (int i = mChildren.mCount - 1; i >= 0; --i) {
        if (i >= mChildren.mCount)
            continue;
        VComponent* child = mChildren.mData[i];
        if (!child)
            continue;
        bool takes = false;
        // The exact class name is checked before the static_cast. Editable, enabled text fields
        // take characters; among other classes only containers and screens are asked, and the role
        // 4 component itself is left out.
        if (child->GetClassName() == "VTextComponent") {
            const VTextComponent* text = static_cast<const VTextComponent*>(child);
            takes = child->IsAttribute(kAttrEnabled) && (text->mStyle & VTextComponent::kStyleEditable) != 0;
        } else {
            takes = child->GetKind() != 0 && child != focus;
        }
        if (takes && child->OnChar(msg))
            return true;
    }
    return false;
}

bool VContainer::OnKeyDown(const UIMessage& msg)
{
    if (msg.param1 != kKeyTab || !mTabChangesFocus)
        return false;
    const int count = mChildren.mCount;
    const int start = mFocusedChild;
    mFocusedChild = -1;
    if (count <= 0)
        return false;
    // The search starts after the focused child and wraps once. With five children and tab targets
    // 0 and 3, focus on 1 starts at 2 and finds 3; focus on 3 starts at 4, finds nothing, and the
    // second pass finds 0.
    int from = 0;
    if (start >= 0 && start + 1 < count)
        from = start + 1;
    int found = -1;
    for (int pass = 0; pass < 2 && found < 0; ++pass) {
        for (int i = pass == 0 ? from : 0; i < count; ++i) {
            VComponent* child = mChildren.mData[i];
            if (child && child->IsAttribute(kAttrTabTarget)) {
                found = i;
                break;
            }
        }
    }
    if (found < 0)
        return false;
    mFocusedChild = found;
    // The old highlight goes off before the new one goes on, so a sole tab target that finds
    // itself again stays highlighted.
    if (start >= 0 && start < count && mChildren.mData[start])
        mChildren.mData[start]->SetHighlighted(false);
    VComponent* next = mChildren.mData[found];
    next->SetHighlighted(true);
    if (VUIManager* manager = Manager())
        manager->SetRoleComponent(next, 4);
    return false;
}

bool VContainer::OnKeyUp(const UIMessage&)
{
    return false;
}

VComponent* VContainer::HitTest(int x, int y)
{
    if (IsAttribute(kAttrOpaque | kAttrVisible | kAttrClipVisible) && !IsAttribute(kAttrDragged)) {
        // Children are asked from front to back, so where they overlap the one drawn last wins.
        // The container's own rectangle counts only when no child is hit.
        for (int i = mZOrder.mCount - 1; i >= 0; --i) {
            VComponent* child = GetChild(mZOrder.mData[i]);
            if (!child)
                continue;
            if (VComponent* hit = child->HitTest(x, y))
                return hit;
        }
    }
    return VComponent::HitTest(x, y);
}

void VContainer::Draw(Surface* target)
{
    if (IsAttribute(kAttrVisible))
        VComponent::Draw(target);
    DrawChildren(target);
}

void VContainer::DrawChildren(Surface* target)
{
    if (!IsAttribute(kAttrVisible))
        return;
    for (int i = 0; i < mZOrder.mCount; ++i) {
        if (VComponent* child = GetChild(mZOrder.mData[i]))
            child->Paint(target, 0, 0, 0, -1);
    }
}

void VContainer::ConstrainChildMove(VComponent*, int x, int y, float& outX, float& outY)
{
    outX = static_cast<float>(x);
    outY = static_cast<float>(y);
}

// Rebuilds the order as plain index order with the child moved to the end: raising child 1 of four
// gives 0, 2, 3, 1. Only the latest raise is kept. Null or a component that is not a child just
// restores index order.
void VContainer::BringToFront(VComponent* child)
{
    const int index = IndexOfChild(child);
    int n = 0;
    mZOrder.Resize(mChildren.mCount);
    for (int i = 0; i < mChildren.mCount; ++i) {
        if (i != index)
            mZOrder.mData[n++] = i;
    }
    if (index >= 0)
        mZOrder.mData[n] = index;
    if (child)
        child->Invalidate();
}

// Looks at direct children only; among equal names the one added last wins.
VComponent* VContainer::FindChild(const String& name) const
{
    for (int i = mChildren.mCount - 1; i >= 0; --i) {
        VComponent* child = mChildren.mData[i];
        if (child && child->mName == name)
            return child;
    }
    return nullptr;
}

VComponent* VContainer::FindChild(const char* name) const
{
    return FindChild(String(name));
}

// Searches depth first, and a child's whole subtree comes before its next sibling. A match nested
// in child 0 therefore wins over child 1 itself.
VComponent* VContainer::FindBelow(const char* name) const
{
    for (int i = 0; i < mChildren.mCount; ++i) {
        VComponent* child = mChildren.mData[i];
        if (child == nullptr)
            continue;
        if (child->mName == name)
            return child;
        if (const auto* container = dynamic_cast<const VContainer*>(child)) {
            if (VComponent* found = container->FindBelow(name))
                return found;
        }
    }
    return nullptr;
}

void VContainer::ReportLookup(const char* name, const std::type_info& wanted, const VComponent* found) const
{
    const std::string wantedName = ReadableTypeName(wanted);
    // Each pair of name and wanted type is logged once per container, so a lookup repeated every
    // frame does not flood the log.
    std::string key = std::string(name != nullptr ? name : "") + ":" + wantedName;
    if (std::find(mReportedLookups.begin(), mReportedLookups.end(), key) != mReportedLookups.end())
        return;
    mReportedLookups.push_back(std::move(key));
    const char* ownName = mName;
    gLogStream << ReadableTypeName(typeid(*this)) << " \"" << (ownName != nullptr ? ownName : "") << "\": ";
    if (found == nullptr)
        gLogStream << "missing widget \"" << (name != nullptr ? name : "") << "\" (wanted " << wantedName
                   << ")\n";
    else
        gLogStream << "widget \"" << name << "\" is a " << ReadableTypeName(typeid(*found)) << ", not a "
                   << wantedName << "\n";
    gLogStream.Flush();
}

int VContainer::GetKind() const
{
    // Being nonzero, this is what lets a parent container's OnChar pass characters down here.
    return 1;
}

void VContainer::MarkDirty()
{
    mRedrawCount = 2;
    for (int i = 0; i < mChildren.mCount; ++i) {
        if (VComponent* child = mChildren.mData[i])
            child->MarkDirty();
    }
}

// Drops the fraction, so -3.7 gives -3. NaN gives 0 and values near or beyond the int range
// saturate, because converting such a float to int is undefined. The limit 2147483520 is the
// largest float below 2^31.
int VContainer::TruncateStep(float value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483520.0f)
        return INT32_MAX;
    if (value <= -2147483520.0f)
        return INT32_MIN;
    return static_cast<int>(value);
}

void VContainer::Save(std::ostream& out)
{
    SaveComponent(out);
    LayoutDump::WriteInt(out, mChildren.mCount);
    for (int i = 0; i < mChildren.mCount; ++i) {
        if (mChildren.mData[i])
            mChildren.mData[i]->Save(out);
    }
}

// Expects the class name to have been read already: LoadFile does so for the root and the loop
// below for each child.
void VContainer::Read(Parser& parser)
{
    ReadDepthGuard depth;
    if (gReadDepth > kMaxReadDepth) {
        gLogStream << "VContainer: dump nested deeper than " << kMaxReadDepth << " containers\n";
        gLogStream.Flush();
        throw Parser::ReadException();
    }
    ReadComponent(parser);
    const int count = LayoutDump::ReadInt(parser);
    VUIManager* manager = Manager();
    for (int i = 0; i < count; ++i) {
        const String className = LayoutDump::ReadText(parser);
        // The unique_ptr frees a half-read child if its Read throws; it lets go only once AddChild
        // has accepted the child.
        std::unique_ptr<VComponent> child(manager ? manager->CreateComponent(className) : nullptr);
        if (!child)
            continue;
        child->SetDefaultAttributes();
        child->Read(parser);
        if (AddChild(child.get()) >= 0)
            child.release();
    }
}

bool VContainer::SaveFile(const String& path)
{
    Reanchor(true);
    std::ofstream out(ResolvePath(static_cast<const char*>(path)), std::ios::out | std::ios::trunc);
    if (!out.is_open())
        return false;
    Save(out);
    return static_cast<bool>(out);
}

// Loaded children are appended to those already present. On a broken dump the result is false, but
// children completed before the error stay in the container.
bool VContainer::LoadFile(const String& path)
{
    if (!FileExistsResolved(path))
        return false;
    std::ifstream in(ResolvePath(static_cast<const char*>(path)), std::ios::in);
    if (!in.is_open())
        return false;
    Parser parser(in);
    try {
        String className;
        parser.ReadString(className);
        Read(parser);
    } catch (const Parser::ReadException&) {
        gLogStream << "VContainer: dump " << path << " ends early or is broken\n";
        gLogStream.Flush();
        return false;
    }
    return true;
}
