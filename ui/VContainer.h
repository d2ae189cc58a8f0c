// A component that owns children: panels, dialogs, screens and the composite
// widgets. Children are kept in creation order and in a separate drawing
// order (z-order).
#pragma once

#include <string>
#include <typeinfo>
#include <vector>

#include "core/DynamicArray.h"
#include "ui/VComponent.h"

class VContainer : public VComponent
{
public:
    // Deepest nesting LoadFile reads; deeper dumps are refused.
    static constexpr int kMaxReadDepth = 64;

    VContainer();
    ~VContainer() override;

    const String& GetClassName() const override;
    bool SetDefaultAttributes() override;
    void ReservedB() override;
    int AddChild(VComponent* child) override;
    void Show(bool on) override;
    void Enable(bool on) override;
    using VComponent::InvalidateRect;
    void InvalidateRect(int x, int y, int w, int h) override;
    using VComponent::MoveTo;
    void MoveTo(int x, int y, bool redraw) override;
    using VComponent::MoveBy;
    void MoveBy(int dx, int dy, bool redraw) override;
    void Reanchor(bool fromParent) override;
    bool HandleCommand(const UIMessage& msg) override;
    bool HandleMessage(const UIMessage& msg) override;
    bool OnChar(const UIMessage& msg) override;
    bool OnKeyDown(const UIMessage& msg) override;
    bool OnKeyUp(const UIMessage& msg) override;
    VComponent* HitTest(int x, int y) override;
    void Draw(Surface* target) override;
    void Save(std::ostream& out) override;
    void Read(Parser& parser) override;
    int GetKind() const override;
    void MarkDirty() override;

    // 52: the drag step of a child that obeys its parent; the base hands
    // the mouse point back unchanged.
    virtual void ConstrainChildMove(VComponent* child, int x, int y, float& outX, float& outY);
    // 53
    virtual void BringToFront(VComponent* child);
    // 54
    virtual void DrawChildren(Surface* target);
    // 55, 56: a text dump of the subtree; false when the file cannot be
    // opened (LoadFile also on a broken dump, keeping what it read).
    virtual bool SaveFile(const String& path);
    virtual bool LoadFile(const String& path);

    // The direct child of that name (exact, case-sensitive), searched from
    // the last child; null when none.
    VComponent* FindChild(const String& name) const;
    VComponent* FindChild(const char* name) const;
    // The first component of that name in a depth-first walk of the
    // subtree (children in creation order, each before its own children);
    // null when none.
    VComponent* FindBelow(const char* name) const;

    // Typed look-ups for the controls a screen binds by name. Find searches
    // the direct children (as FindChild), FindBelow the whole subtree. When
    // the name is missing or names another type, the result is null and the
    // container logs one line naming the widget and the wanted type, once per
    // name and type, so a look-up repeated every frame does not flood the log.
    // FindOptional is Find for children a layout may leave out: a missing
    // one is null without a line, a wrong type still logs.
    template <class T>
    T* Find(const char* name) const
    {
        return Checked<T>(FindChild(name), name, true);
    }
    template <class T>
    T* FindBelow(const char* name) const
    {
        return Checked<T>(FindBelow(name), name, true);
    }
    template <class T>
    T* FindOptional(const char* name) const
    {
        return Checked<T>(FindChild(name), name, false);
    }

    int ChildCount() const { return mChildren.mCount; }
    VComponent* GetChild(int index) const;
    // Index of the direct child, searched from the last; -1 when not a child.
    int IndexOfChild(const VComponent* child) const;

    // The manager-wide invalidated rectangle, shared by all containers.
    static const RECT& InvalidatedRect();
    static void ResetInvalidatedRect();
    static void SetInvalidatedRect(const RECT& rect);

    // A drag step as a whole number, truncated toward zero.
    static int TruncateStep(float value);

    DynamicArray<int> mZOrder;
    DynamicArray<VComponent*> mChildren;
    int mFocusedChild;
    bool mForwardToParent;

protected:
    // Rebuilds mZOrder as 0 .. count - 1.
    void ResetZOrder();

private:
    template <class T>
    T* Checked(VComponent* found, const char* name, bool required) const
    {
        T* typed = dynamic_cast<T*>(found);
        if (typed == nullptr && (found != nullptr || required))
            ReportLookup(name, typeid(T), found);
        return typed;
    }
    // One log line for a failed typed look-up, the first time that name and
    // type fail in this container.
    void ReportLookup(const char* name, const std::type_info& wanted, const VComponent* found) const;

    // "name:type" of the failed look-ups already logged.
    mutable std::vector<std::string> mReportedLookups;
    static RECT sInvalidated;
    // Containers that forward characters to their parent are offered the
    // same character again by that parent; this breaks the circle.
    bool mInOnChar = false;
};
