// The base of every widget: a rectangle on the screen with a name, attribute
// bits, a parent, optional images, a help text and a sound name. The UI
// manager drives it through the virtual operations below.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "core/String.h"
#include "platform/win32/WinTypes.h"
#include "ui/UIMessage.h"

class BitmapFont;
class PaintCache;
class PaintKey;
class Parser;
class Surface;
class VUIManager;

// Attribute bits, in the order "set_attributes" tests their names.
enum : uint32_t
{
    kAttrEnabled = 0x1,
    kAttrPressed = 0x2,
    kAttrDragged = 0x4,
    kAttrHighlighted = 0x8,
    kAttrMinimized = 0x10,
    kAttrHasFocus = 0x20,
    kAttrVisible = 0x40,
    kAttrClipVisible = 0x80,
    kAttrSingleBuffer = 0x100,
    kAttrKeyTarget = 0x200,
    kAttrDropTarget = 0x400,
    kAttrTabTarget = 0x800,
    kAttrDroppable = 0x1000,
    kAttrSelectable = 0x2000,
    kAttrSelected = 0x4000,
    kAttrDragOutline = 0x8000,
    kAttrDraggable = 0x10000,
    kAttrMetaDraggable = 0x20000,
    kAttrDragObeysParent = 0x40000,
    kAttrXResizable = 0x80000,
    kAttrYResizable = 0x100000,
    kAttrMouseResizable = 0x200000,
    kAttrAutoHighlight = 0x400000,
    kAttrDragOnTop = 0x800000,
    kAttrClipAgainstParent = 0x1000000,
    kAttrOpaque = 0x2000000,
    kAttrHelpOpaque = 0x4000000,
    kAttrDialog = 0x8000000,
    kAttrClipChildren = 0x10000000,
    kAttrSelectedOnTop = 0x20000000,
    kAttrDragMove = 0x40000000,
    kAttrDragResize = 0x80000000u,
};

class VComponent
{
public:
    // The 32 attribute names, bit 0 first.
    static const char* const kAttributeNames[32];

    VComponent();
    VComponent(const VComponent&) = delete;
    VComponent& operator=(const VComponent&) = delete;

    // 0
    virtual ~VComponent();
    // 1
    virtual const String& GetClassName() const;
    // 2
    virtual bool SetDefaultAttributes();
    // 3
    virtual void FinishLoad();
    // 4, 5: kept for subclasses; containers pass ReservedB on to the children.
    virtual void ReservedA(int value);
    virtual void ReservedB();
    // 6
    virtual int AddChild(VComponent* child);
    // 7, 8
    virtual void SetAttribute(uint32_t mask, bool on);
    virtual bool IsAttribute(uint32_t mask) const;
    // 9, 10
    virtual void Show(bool on);
    virtual void Enable(bool on);
    // 11-13
    virtual void InvalidateRect(int x, int y, int w, int h);
    virtual void InvalidateRect(const RECT& rect);
    virtual void Invalidate();
    // 14-17
    virtual void MoveTo(int x, int y, bool redraw);
    virtual void MoveTo(int x, int y);
    virtual void MoveBy(int dx, int dy, bool redraw);
    virtual void MoveBy(int dx, int dy);
    // 18
    virtual void Reanchor(bool fromParent);
    // 19, 20
    virtual bool HandleCommand(const UIMessage& msg);
    virtual bool HandleMessage(const UIMessage& msg);
    // 21, 22
    virtual void SetRole(bool on, int roleIndex);
    virtual void SetSelected(bool on);
    // 23, 24
    virtual void OnDrop(VComponent* source);
    virtual void OnDropped(VComponent* target);
    // 25-36: input handlers; false means not handled.
    virtual bool OnButtonDown(const UIMessage& msg);
    virtual bool OnButtonUp(const UIMessage& msg);
    virtual bool OnWheel(const UIMessage& msg);
    virtual bool ReservedC(const UIMessage& msg);
    virtual bool OnDoubleClick(const UIMessage& msg);
    virtual bool OnMouseEnter(const UIMessage& msg);
    virtual bool OnMouseLeave(const UIMessage& msg);
    virtual bool OnMouseMove(const UIMessage& msg);
    virtual void OnMouseOver(const UIMessage& msg);
    virtual bool OnChar(const UIMessage& msg);
    virtual bool OnKeyDown(const UIMessage& msg);
    virtual bool OnKeyUp(const UIMessage& msg);
    // 37
    virtual VComponent* HitTest(int x, int y);
    // 38-44: drawing.
    virtual void Paint(Surface* target, int a, int b, int c, int d);
    virtual void Draw(Surface* target);
    virtual void DrawBackground(Surface* target);
    virtual void DrawDecoration(Surface* target);
    virtual void DrawImage(Surface* target);
    virtual void DrawText(Surface* target);
    virtual void DrawFill(Surface* target);
    // 45, 46: the text dump of SaveFile / LoadFile.
    virtual void Save(std::ostream& out);
    virtual void Read(Parser& parser);
    // 47, 48: layout lines. ParseKeyword throws Parser::ReadException when an
    // argument is missing.
    virtual bool ParseLine(const String& line);
    virtual bool ParseKeyword(const String& line, int memberIndex, int reserved);
    // 49
    virtual void OnGeometryRead();
    // 50: 0 plain component, 1 container, 2 screen.
    virtual int GetKind() const;
    // 51
    virtual void MarkDirty();

    // For the cached layer (ui/PaintCache.h), about the component's own
    // picture (what Draw draws before the children):
    // - adds everything that picture is drawn from to the key; false when
    //   it also changes by itself (time, game state), and is then drawn
    //   every frame. A subclass whose drawing reads more than the fields
    //   the base adds extends this.
    virtual bool AddPaintState(PaintKey& key) const;
    // - every pixel it may touch (empty when it draws nothing).
    virtual RECT PaintBounds() const;

    void SetHighlighted(bool on);
    void SetSize(int w, int h);
    void SetSurface(Surface* surface) { mSurface = surface; }
    bool OverlapsParent() const;
    bool IsShownInHierarchy() const;
    void GetVisibleRect(RECT& out) const;
    // The point lies in the rectangle (0 <= x - mX < mWidth, likewise y).
    bool Contains(int x, int y) const;

    uint32_t mAttributes;
    int mState;
    VComponent* mParent;
    String mName;
    String mHelpText;
    int mRoleIndex;
    int mValue;
    bool mNoBackground;
    bool mHiddenSinceInvalidate;
    bool mTabChangesFocus;
    int mX, mY;
    int mWidth, mHeight;
    int mRelX, mRelY;
    int mGrabX, mGrabY;
    int mDragStartX, mDragStartY;
    int mLastMouseX, mLastMouseY;
    int mRedrawCount;
    int mOpacity;
    Surface* mSurface;
    uint32_t mColor;
    Surface* mWallpaper;
    String mSound;
    int mTransparentRed, mTransparentGreen, mTransparentBlue;
    bool mHasTransparentColor;

protected:
    // The manager that owns the tree (the process-wide current one).
    static VUIManager* Manager();
    // The manager's cached layer while it is drawing, else null.
    static PaintCache* PaintingCache();
    // Whether drawing done outside Draw's own picture (extras a screen
    // draws over its children) belongs to the pass under way.
    static bool PaintsExtras();
    // The own rectangle, mX, mY, mX + mWidth, mY + mHeight.
    RECT OwnRect() const;
    // The manager's font in a slot and the slot of a font file: null and -1
    // without a manager, its fonts or such a font.
    static BitmapFont* LayoutFont(int index);
    static int LayoutFontIndex(const String& name);
    // Fills the inclusive rectangle (mX, mY) .. (mX + mWidth - 1, mY + mHeight - 1).
    void FillOwnRect(Surface* target, uint32_t color, bool inclusive);
    // The bitmap surface of a file through the renderer's cache (null when
    // it cannot be loaded).
    static Surface* LoadBitmap(const String& fileName);
    // Writes the component record of the dump.
    void SaveComponent(std::ostream& out);
    void ReadComponent(Parser& parser);
};
