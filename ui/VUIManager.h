// The root of the widget tree and the bridge between the window messages and
// the widgets: it owns the root, keeps the role slots, turns window messages
// into UIMessages for the right component, draws the tree, holds the layout
// string table, reads layout files and offers clipboard text.
//
// Exactly one manager is current at a time; components reach it through
// Current(). A manager makes itself current when it is constructed and
// stops being current when it is destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "core/DynamicArray.h"
#include "core/String.h"
#include "core/StringTable.h"
#include "platform/win32/WinTypes.h"

class FontManager;
class PaintCache;
class SoundManager;
class Surface;
class VComponent;

class VUIManager
{
public:
    // Role slots that Initialize makes; radio groups append further slots.
    enum : int
    {
        kRoleDrag = 0,
        kRoleDropTarget = 1,
        kRoleSelection = 2,
        kRoleSelection2 = 3,
        kRoleKeyFocus = 4,
        kRoleWheel = 5,
        kRoleHover = 6,
        kFixedRoleCount = 7,
    };
    // Layout file limits.
    static constexpr int kMaxLayoutLines = 15000;
    static constexpr int kMaxLayoutLineLength = 511;

    VUIManager();
    VUIManager(const VUIManager&) = delete;
    VUIManager& operator=(const VUIManager&) = delete;

    // 0
    virtual ~VUIManager();
    // 1
    virtual bool Initialize();
    // 2
    virtual bool HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // 3: the widget factory; null for a type name it does not know.
    virtual VComponent* CreateComponent(const String& typeName);
    // 4, 5
    virtual SoundManager* GetSoundManager() = 0;
    virtual FontManager* GetFontManager() = 0;
    // 6
    virtual void ActivateRoot();

    VComponent* GetRoleComponent(int index) const;
    void SetRoleComponent(VComponent* component, int index);
    int AppendRole(VComponent* component);
    int RoleCount() const { return mRoles.mCount; }
    bool GetClassNameOf(VComponent* component, String& out) const;
    void Draw(Surface* target);
    // Draws the tree through the cached layer (ui/PaintCache.h) while
    // mLayerCache is set, else as Draw. liveArea: the part of the target
    // drawn anew underneath every frame (the battle's 3-D view).
    void DrawLayered(Surface* target, const RECT& liveArea);
    // The next DrawLayered draws the whole layer again.
    void InvalidateLayer();
    // The cached layer while it is drawing the tree, else null.
    PaintCache* PaintingCache() const;
    // The cached layer once DrawLayered made it, else null.
    PaintCache* LayerCache() const { return mPaintCache.get(); }
    // Deletes the root and drops the radio-group slots its layout made.
    void DeleteRoot();
    // A layout loaded over a root that the caller did not delete: the old
    // tree stays alive (screens may still point into it) and goes with the
    // manager.
    void RetireRoot(VComponent* root);
    // Reads one layout file; false (with a log line naming file and line)
    // when it fails, and then nothing built by it is kept.
    bool LoadLayout(const String& path);
    bool CopyToClipboard(const String& text);
    String GetClipboardText();

    // Called by every component as it is destroyed: empties every role slot
    // that still points at it.
    void ForgetComponent(VComponent* component);

    // How many components were destroyed so far: a widget that hands a
    // message to its parent compares it before and after, since the parent
    // may have deleted the widget.
    uint32_t DestroyedCount() const { return mDestroyed; }

    // The component that took the left press now held (a press or the
    // second press of a double click); null while the left button is up or
    // when the press hit nothing. A button pressed by sliding onto it checks
    // that the press was its own.
    VComponent* PressHolder() const { return mPressHolder; }

    static VUIManager* Current();
    static void SetCurrent(VUIManager* manager);

    StringTable mStringTable;
    String mResourceFolder;
    VComponent* mRoot;
    std::vector<VComponent*> mRetiredRoots;
    DynamicArray<VComponent*> mRoles;
    int mMetaKey;
    bool mMetaDown;
    bool mShiftDown;
    bool mControlDown;
    bool mAltDown;
    VComponent* mCurrent;
    HWND mWindow;
    UINT mWheelMessage;
    String mClipboardText;
    bool mFullRedraw;
    float mSoundVolume;
    int mLastGroup;
    // DrawLayered keeps the unchanging pictures in a cached layer.
    bool mLayerCache = true;

private:
    // The radio-group slots one layout appended: [first, end).
    struct RoleBlock
    {
        VComponent* root;
        int first;
        int end;
    };

    // Records the radio-group slots from first on as belonging to the root
    // that a layout just made.
    void RegisterRootRoles(VComponent* root, int first);
    // Removes the slots [first, end) when they are the last ones; otherwise
    // only empties them, so that later slot numbers stay as they are (they
    // go once they become the last ones).
    void DropRoles(int first, int end);
    void UpdateModifiers(WPARAM key, bool down);
    // The number of components destroyed so far: a handler that deletes
    // part of the tree makes the dispatcher stop touching what it held.
    uint32_t mDestroyed;
    VComponent* mPressHolder;
    std::unique_ptr<PaintCache> mPaintCache;
    std::vector<RoleBlock> mRoleBlocks;
    // Emptied slots of dropped groups that still lie before live ones.
    std::set<int> mDroppedRoles;

    friend class LayoutReader;
};
