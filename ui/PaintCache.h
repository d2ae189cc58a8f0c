// The widgets' cached layer: the pictures of the components that do not
// change from frame to frame are kept in an off-screen surface, and a frame
// copies that surface onto the target and draws only the rest.
//
// Each frame the tree is walked three ways through its own Draw calls, so
// every drawing order the widgets choose (z-order, lists drawn on top, a
// component drawn twice) is kept:
//  1. survey: every drawing of a component's own picture is listed with its
//     paint state (VComponent::AddPaintState) and its bounds
//     (VComponent::PaintBounds), nothing is drawn;
//  2. update: where a listed picture changed, appeared, went or moved in the
//     drawing order since the last frame, that area of the layer is drawn
//     again from black, by every cached picture that touches it;
//  3. live: the layer goes onto the target, then the pictures that cannot be
//     cached are drawn over it: those that change by themselves (blinks, the
//     map's markers), those over the live area (the 3-D view, drawn anew
//     every frame underneath) and everything drawn later that overlaps one
//     of them.
// A change of target size, of the live area or of the root, lost surfaces
// and a renderer restore draw the whole layer again. When the layer's
// surfaces cannot be made, frames are drawn in full (one log line) and the
// surfaces are tried again only for a target of another size or depth, or
// after a renderer restore.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "common/renderer/Surface.h"
#include "core/String.h"
#include "platform/win32/WinTypes.h"

class VComponent;

// What a component's own picture is drawn from, folded into 64 bits: equal
// keys mean an equal picture.
class PaintKey
{
  public:
    void Add(uint64_t value);
    void AddPointer(const void* pointer);
    void Add(const String& text);
    uint64_t Value() const { return mValue; }

  private:
    uint64_t mValue = 0x9E3779B97F4A7C15ull;
};

class PaintCache
{
  public:
    enum class Pass {
        kNone,
        kSurvey,
        kUpdate,
        kLive,
    };

    // Figures of the last frame drawn.
    struct FrameStats
    {
        int pictures = 0; // own pictures listed by the survey
        int cached = 0;   // of them kept in the layer
        int redrawn = 0;  // drawn into the layer this frame
        int live = 0;     // drawn onto the target this frame
        int areas = 0;    // areas of the layer drawn again
        bool rebuilt = false;
        bool fallback = false; // the layer could not be used: drawn in full
    };

    PaintCache();
    ~PaintCache();
    PaintCache(const PaintCache&) = delete;
    PaintCache& operator=(const PaintCache&) = delete;

    // Draws the tree onto the target. liveArea: the part of the target that
    // is drawn anew underneath every frame (empty: none).
    void Draw(VComponent& root, Surface& target, const RECT& liveArea);
    // The next frame draws the whole layer again.
    void Invalidate() { mRebuild = true; }

    // Called by VComponent::Draw before it draws its own picture: whether
    // to draw it in the pass under way.
    bool OwnPaint(const VComponent& component);
    // Cuts an image's visible rectangle (in the component's coordinates, at
    // x, y on the target) to the area being updated.
    void ClipImage(int x, int y, RECT& visible) const;
    Pass CurrentPass() const { return mPass; }
    const FrameStats& LastFrame() const { return mStats; }

    // The components whose pictures the last frame drew live, in drawing
    // order (for tests and measurements).
    std::vector<const VComponent*> LivePictures() const;

  private:
    struct Picture
    {
        const VComponent* component = nullptr;
        int occurrence = 0; // the how-many-th drawing of the component this frame
        uint64_t key = 0;
        RECT bounds{0, 0, 0, 0};
        bool cacheable = false; // it says what it is drawn from
        bool live = false;
    };

    struct PictureId
    {
        const VComponent* component;
        int occurrence;
        bool operator==(const PictureId& other) const
        {
            return component == other.component && occurrence == other.occurrence;
        }
    };
    struct PictureIdHash
    {
        size_t operator()(const PictureId& id) const;
    };

    bool PrepareSurfaces(const Surface& target);
    bool MakeSurface(Surface& surface, const Surface& target);
    void Survey(VComponent& root);
    void Classify();
    void FindChanges();
    void AddDirty(const RECT& rect);
    void MergeDirty();
    void FindLayerAreas();
    bool UpdateArea(VComponent& root, const RECT& area);
    bool CopyLayer(Surface& target);
    void DrawLive(VComponent& root, Surface& target);
    void DrawFull(VComponent& root, Surface& target);

    Surface mLayer;
    Surface mScratch;
    int mWidth = 0;
    int mHeight = 0;
    DWORD mBits = 0;
    uint32_t mRestores = 0;
    // The target the surfaces last could not be made for.
    int mFailedWidth = 0;
    int mFailedHeight = 0;
    DWORD mFailedBits = 0;
    uint32_t mFailedRestores = 0;
    const VComponent* mRoot = nullptr;
    RECT mLiveArea{0, 0, 0, 0};
    bool mRebuild = true;
    bool mDesync = false;

    Pass mPass = Pass::kNone;
    RECT mUpdate{0, 0, 0, 0};
    size_t mCursor = 0;

    std::vector<Picture> mPictures;
    std::vector<Picture> mPrevious;
    std::unordered_map<PictureId, int, PictureIdHash> mIndex;
    std::unordered_map<const VComponent*, int> mOccurrences;
    std::vector<RECT> mLiveBounds;
    std::vector<RECT> mDirty;
    std::vector<RECT> mLayerAreas;
    FrameStats mStats;
};
