// A component that owns children: panels, dialogs, screens and the composite
// widgets. Children are kept in creation order and in a separate drawing
// order (z-order).
#pragma once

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
    static RECT sInvalidated;
    // Containers that forward characters to their parent are offered the
    // same character again by that parent; this breaks the circle.
    bool mInOnChar = false;
};
