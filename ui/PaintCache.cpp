/*
 * Draws a component tree by walking it several times and letting OwnPaint decide, at each
 * component's own picture, whether it is painted in the current pass. Draw runs the sequence:
 * Survey fills mPictures, Classify splits it into live and cached, FindChanges compares it with
 * mPrevious, UpdateArea repairs the layer, and CopyLayer and DrawLive compose the target. The
 * update and live walks match pictures to the survey by position through mCursor, so the tree must
 * draw in the same order in each walk of a frame. A failed surface step falls back to DrawFull,
 * which also forces a rebuild on the next frame.
 */
#include "ui/PaintCache.h"

#include <algorithm>
#include <cstring>

#include "common/renderer/Renderer.h"
#include "core/LogStream.h"
#include "ui/VComponent.h"

namespace {

// More separate areas than this are drawn again as their bounding box.
constexpr size_t kMaxDirtyAreas = 8;

// The finishing step of SplitMix64. Each operation can be undone, so different inputs give
// different results; 0 stays 0.
uint64_t Mix(uint64_t x)
{
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return x;
}

// Right and bottom are exclusive. An inverted rectangle counts as empty too, which is how
// Intersection reports that two rectangles are apart.
bool IsEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// A shared edge is not enough: areas spanning 0 to 10 and 10 to 20 do not intersect, though Meets
// accepts them.
bool Intersects(const RECT& a, const RECT& b)
{
    return !IsEmpty(a) && !IsEmpty(b) && a.left < b.right && b.left < a.right && a.top < b.bottom &&
           b.top < a.bottom;
}

// Overlapping or touching along an edge: merging them costs no extra area.
bool Meets(const RECT& a, const RECT& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Equal rectangles contain each other, which lets FindLayerAreas drop duplicates.
bool Contains(const RECT& outer, const RECT& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The bounding box of both. An empty rectangle is not ignored and would stretch the result towards
// its corner, so the dirty list must hold only non-empty ones.
RECT Union(const RECT& a, const RECT& b)
{
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// Rectangles that are apart give an inverted result: 0 to 10 against 20 to 30 has left 20 and
// right 10. Test it with IsEmpty before use.
RECT Intersection(const RECT& a, const RECT& b)
{
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// A surface that was never made counts as lost, so PrepareSurfaces goes on to create it.
bool IsLost(const Surface& surface)
{
    return surface.mSurface == nullptr || surface.mSurface->IsLost() == DDERR_SURFACELOST;
}

} // namespace

// ---- PaintKey ----

void PaintKey::Add(uint64_t value)
{
    // The running value goes into each step, so the order of the calls matters: adding 1 then 2
    // gives another key than 2 then 1. The constant moves the common value 0 off the one input
    // that Mix leaves at 0.
    mValue = Mix(mValue ^ Mix(value + 0x632BE59BD9B4E019ull));
}

void PaintKey::AddPointer(const void* pointer)
{
    // The address is hashed, not what it points to. An object changed in place gives the same key,
    // so its changing state has to be added separately. Bytes beyond a 32-bit pointer stay zero.
    uint64_t bits = 0;
    std::memcpy(&bits, &pointer, sizeof(pointer) < sizeof(bits) ? sizeof(pointer) : sizeof(bits));
    Add(bits);
}

void PaintKey::Add(const String& text)
{
    // FNV-1a over the bytes, then the length (a String without a buffer
    // and an empty one draw alike).
    const char* bytes = static_cast<const char*>(text);
    const int length = text.Length();
    uint64_t h = 0xCBF29CE484222325ull;
    for (int i = 0; i < length && bytes != nullptr; ++i) {
        // Without the unsigned cast, bytes from 0x80 up could sign-extend and flip the high bits
        // of the hash.
        h ^= static_cast<unsigned char>(bytes[i]);
        h *= 0x100000001B3ull;
    }
    Add(h);
    Add(static_cast<uint64_t>(length));
}

// ---- PaintCache ----

size_t PaintCache::PictureIdHash::operator()(const PictureId& id) const
{
    uint64_t bits = 0;
    std::memcpy(&bits, &id.component,
                sizeof(id.component) < sizeof(bits) ? sizeof(id.component) : sizeof(bits));
    // A collision only costs time, since PictureId compares both fields exactly.
    return static_cast<size_t>(Mix(bits ^ static_cast<uint64_t>(id.occurrence)));
}

PaintCache::PaintCache() = default;

PaintCache::~PaintCache() = default;

// Makes an off-screen surface in system memory with the target's size and pixel format. Success
// also needs the bit depth that was really obtained to equal the target's. After a failure the
// caller releases the surface.
bool PaintCache::MakeSurface(Surface& surface, const Surface& target)
{
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwWidth = static_cast<DWORD>(target.mWidth);
    desc.dwHeight = static_cast<DWORD>(target.mHeight);
    desc.ddpfPixelFormat = target.mDesc.ddpfPixelFormat;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    if (FAILED(gRenderer.CreateSurface(&desc, surface)) || !surface.GetSurfaceDesc())
        return false;
    return surface.mDesc.ddpfPixelFormat.dwRGBBitCount == target.mDesc.ddpfPixelFormat.dwRGBBitCount;
}

// The layer and the scratch surface in the target's size and pixel depth;
// new ones (and a rebuild) when the target changed or they were lost.
bool PaintCache::PrepareSurfaces(const Surface& target)
{
    if (target.mSurface == nullptr || target.mWidth <= 0 || target.mHeight <= 0)
        return false;
    const DWORD bits = target.mDesc.ddpfPixelFormat.dwRGBBitCount;
    // Matching size and depth are not enough: a lost surface has to be made again even for the
    // same target.
    const bool same = mWidth == target.mWidth && mHeight == target.mHeight && mBits == bits &&
                      !IsLost(mLayer) && !IsLost(mScratch);
    if (same && mRestores == gRenderer.mSurfaceRestores)
        return true;
    // Reaching this point means the layer's pixels can't be relied on. If only the restore count
    // moved, the surfaces are kept and just their contents are drawn again.
    mRebuild = true;
    mRestores = gRenderer.mSurfaceRestores;
    if (same)
        return true;
    // Cleared first, so that after a failure the stored size matches no valid target and the next
    // frame comes back here.
    mWidth = 0;
    mHeight = 0;
    mBits = 0;
    const bool failedBefore = mFailedWidth == target.mWidth && mFailedHeight == target.mHeight &&
                              mFailedBits == bits && mFailedRestores == gRenderer.mSurfaceRestores;
    // Stops a failed creation from being tried and logged every frame. After a failure at 800 x
    // 600, later frames return here until the size, the depth or the restore count changes.
    if (failedBefore)
        return false;
    if (!MakeSurface(mLayer, target) || !MakeSurface(mScratch, target)) {
        mLayer.Release();
        mScratch.Release();
        mFailedWidth = target.mWidth;
        mFailedHeight = target.mHeight;
        mFailedBits = bits;
        mFailedRestores = gRenderer.mSurfaceRestores;
        gLogStream << "PaintCache: no layer surfaces of " << target.mWidth << " x " << target.mHeight
                   << "; the widgets are drawn in full\n";
        gLogStream.Flush();
        return false;
    }
    // A zero size can't match a valid target, so this forgets the earlier failure.
    mFailedWidth = 0;
    mFailedHeight = 0;
    mFailedBits = 0;
    mWidth = target.mWidth;
    mHeight = target.mHeight;
    mBits = bits;
    return true;
}

void PaintCache::Draw(VComponent& root, Surface& target, const RECT& liveArea)
{
    mStats = FrameStats{};
    if (!PrepareSurfaces(target)) {
        DrawFull(root, target);
        return;
    }
    // The live area decides which pictures may be cached, so the layer is drawn anew when it
    // moves.
    if (!SameRect(liveArea, mLiveArea)) {
        mLiveArea = liveArea;
        mRebuild = true;
    }
    if (&root != mRoot) {
        mRoot = &root;
        mRebuild = true;
    }
    // The request is taken and cleared before any pass runs, so one raised while drawing stays set
    // for the next frame.
    const bool rebuild = mRebuild;
    mRebuild = false;
    mDesync = false;

    Survey(root);
    Classify();
    mDirty.clear();
    if (rebuild)
        mDirty.push_back(RECT{0, 0, mWidth, mHeight});
    else
        FindChanges();
    MergeDirty();
    FindLayerAreas();
    mStats.rebuilt = rebuild;
    mStats.areas = static_cast<int>(mDirty.size());
    for (const RECT& area : mDirty) {
        // The layer may be half repaired after a failure. DrawFull discards the picture lists, so
        // the next frame doesn't compare against a layer that was never finished.
        if (!UpdateArea(root, area)) {
            DrawFull(root, target);
            return;
        }
    }
    if (!CopyLayer(target)) {
        DrawFull(root, target);
        return;
    }
    DrawLive(root, target);
    // A tree that drew in another order than it was surveyed: the next
    // frame starts again from scratch.
    if (mDesync)
        mRebuild = true;
    // Swapped only after the live pass, which still reads mPictures. The old list is cleared by
    // the next survey.
    mPrevious.swap(mPictures);
}

void PaintCache::DrawFull(VComponent& root, Surface& target)
{
    // With no pass under way, OwnPaint lets each picture through.
    mPass = Pass::kNone;
    root.Draw(&target);
    mStats.fallback = true;
    mRebuild = true;
    mPictures.clear();
    mPrevious.clear();
}

void PaintCache::Survey(VComponent& root)
{
    mPictures.clear();
    mOccurrences.clear();
    mPass = Pass::kSurvey;
    // Nothing is drawn while surveying; the scratch surface stands in for
    // the target all the same.
    root.Draw(&mScratch);
    mPass = Pass::kNone;
    mStats.pictures = static_cast<int>(mPictures.size());
}

// Answers for one drawing of a component's own picture. The survey records it and refuses to draw;
// the update and live walks look up the record at the same position. The cursor therefore has to
// advance on each call, including those that draw nothing.
bool PaintCache::OwnPaint(const VComponent& component)
{
    switch (mPass) {
    case Pass::kNone:
        return true;
    case Pass::kSurvey: {
        Picture picture;
        picture.component = &component;
        // A component not met before starts at 0, so drawing it twice gives occurrences 0 and 1.
        // This keeps its two pictures apart in FindChanges.
        picture.occurrence = mOccurrences[&component]++;
        PaintKey key;
        picture.cacheable = component.AddPaintState(key);
        picture.key = key.Value();
        picture.bounds = component.PaintBounds();
        mPictures.push_back(picture);
        return false;
    }
    case Pass::kUpdate:
    case Pass::kLive:
        break;
    }
    const Picture* picture = mCursor < mPictures.size() ? &mPictures[mCursor] : nullptr;
    ++mCursor;
    // The walk no longer follows the survey. The live pass draws the picture anyway so that it
    // doesn't go missing, while the update pass keeps it out of the layer; mDesync makes the next
    // frame rebuild.
    if (picture == nullptr || picture->component != &component) {
        mDesync = true;
        return mPass == Pass::kLive;
    }
    if (mPass == Pass::kLive) {
        // Those that draw nothing (the battle's root) are not counted.
        if (picture->live && !IsEmpty(picture->bounds))
            ++mStats.live;
        return picture->live;
    }
    if (picture->live || !Intersects(picture->bounds, mUpdate))
        return false;
    // Counted per area, so a picture touching two dirty areas counts twice.
    ++mStats.redrawn;
    return true;
}

std::vector<const VComponent*> PaintCache::LivePictures() const
{
    std::vector<const VComponent*> live;
    // Draw has already swapped the lists, so the last finished frame is in mPrevious. After a full
    // draw it is empty.
    for (const Picture& picture : mPrevious) {
        if (picture.live && !IsEmpty(picture.bounds))
            live.push_back(picture.component);
    }
    return live;
}

void PaintCache::ClipImage(int x, int y, RECT& visible) const
{
    if (mPass != Pass::kUpdate)
        return;
    // Moves the update area into the component's coordinates. With an area of 100,50 to 200,150
    // and the component at 80,40 it becomes 20,10 to 120,110, and an image visible from 0,0 to
    // 64,64 is cut to 20,10 to 64,64.
    const RECT area{mUpdate.left - x, mUpdate.top - y, mUpdate.right - x, mUpdate.bottom - y};
    visible = Intersection(visible, area);
    if (IsEmpty(visible))
        visible = RECT{0, 0, 0, 0};
}

// Live: what cannot say what it is drawn from, what lies over the live area,
// and whatever is drawn after a live picture and overlaps it (it must stay
// on top of it).
void PaintCache::Classify()
{
    // One walk in drawing order is enough, because a picture can only be forced live by earlier
    // ones. The effect chains: if B overlaps live A, and C overlaps only B, then C turns live too.
    mLiveBounds.clear();
    for (Picture& picture : mPictures) {
        bool live = !picture.cacheable || Intersects(picture.bounds, mLiveArea);
        for (size_t i = 0; !live && i < mLiveBounds.size(); ++i)
            live = Intersects(picture.bounds, mLiveBounds[i]);
        picture.live = live;
        if (live && !IsEmpty(picture.bounds))
            mLiveBounds.push_back(picture.bounds);
        else if (!live && !IsEmpty(picture.bounds))
            ++mStats.cached;
    }
}

// The areas of the layer whose cached pictures differ from the last frame's:
// pictures that changed, came, went, turned live or cached, and pairs of
// overlapping pictures drawn in the other order now.
void PaintCache::FindChanges()
{
    // Most frames list the same pictures in the same order: compare them
    // side by side.
    bool sameList = mPictures.size() == mPrevious.size();
    for (size_t i = 0; sameList && i < mPictures.size(); ++i)
        sameList = mPictures[i].component == mPrevious[i].component &&
                   mPictures[i].occurrence == mPrevious[i].occurrence;
    if (sameList) {
        for (size_t i = 0; i < mPictures.size(); ++i) {
            const Picture& now = mPictures[i];
            const Picture& before = mPrevious[i];
            // Neither frame had it in the layer, so no change to it matters here.
            if (now.live && before.live)
                continue;
            if (now.live != before.live) {
                // A picture that turned live must be wiped from where the layer last held it; one
                // that turned cached must be painted where it is now.
                AddDirty(now.live ? before.bounds : now.bounds);
            } else if (now.key != before.key || !SameRect(now.bounds, before.bounds)) {
                // Both places are needed: a moved picture uncovers its old one and has to appear
                // at its new one.
                AddDirty(before.bounds);
                AddDirty(now.bounds);
            }
        }
        return;
    }
    // The lists differ, so pictures are paired by component and occurrence instead of by position.
    mIndex.clear();
    for (size_t i = 0; i < mPrevious.size(); ++i)
        mIndex[PictureId{mPrevious[i].component, mPrevious[i].occurrence}] = static_cast<int>(i);
    std::vector<int> matched(mPrevious.size(), -1);
    // Positions in the last frame of the pictures cached in both, in this
    // frame's order.
    std::vector<std::pair<int, int>> order;
    for (size_t i = 0; i < mPictures.size(); ++i) {
        const Picture& now = mPictures[i];
        const auto found = mIndex.find(PictureId{now.component, now.occurrence});
        if (found == mIndex.end()) {
            if (!now.live)
                AddDirty(now.bounds);
            continue;
        }
        const Picture& before = mPrevious[static_cast<size_t>(found->second)];
        // Marked before the early exits below, so that the loop over mPrevious finds only pictures
        // that are really gone.
        matched[static_cast<size_t>(found->second)] = static_cast<int>(i);
        if (now.live && before.live)
            continue;
        if (now.live != before.live) {
            AddDirty(now.live ? before.bounds : now.bounds);
            continue;
        }
        if (now.key != before.key || !SameRect(now.bounds, before.bounds)) {
            AddDirty(before.bounds);
            AddDirty(now.bounds);
        }
        order.emplace_back(found->second, static_cast<int>(i));
    }
    for (size_t j = 0; j < mPrevious.size(); ++j) {
        if (matched[j] < 0 && !mPrevious[j].live)
            AddDirty(mPrevious[j].bounds);
    }
    // Pairs were added in this frame's order, so rising old positions mean that nothing changed
    // places. That skips the comparison of all pairs below.
    const bool inOrder = std::is_sorted(
        order.begin(), order.end(),
        [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; });
    if (inOrder)
        return;
    // If A was drawn before B and now comes after it, the old positions read 1, 0 and the pair is
    // out of order. Only their overlap can look different, so only that part is drawn again.
    for (size_t a = 0; a < order.size(); ++a) {
        for (size_t b = a + 1; b < order.size(); ++b) {
            if (order[a].first < order[b].first)
                continue;
            const RECT& first = mPictures[static_cast<size_t>(order[a].second)].bounds;
            const RECT& second = mPictures[static_cast<size_t>(order[b].second)].bounds;
            if (Intersects(first, second))
                AddDirty(Intersection(first, second));
        }
    }
}

void PaintCache::AddDirty(const RECT& rect)
{
    // Clipping keeps later fills and copies within the surfaces, and dropping empty results is
    // what Union relies on.
    const RECT clipped = Intersection(rect, RECT{0, 0, mWidth, mHeight});
    if (!IsEmpty(clipped))
        mDirty.push_back(clipped);
}

// Each remaining area costs a walk of the whole tree in UpdateArea, so fewer areas are cheaper
// even if a union covers more than its parts. The search restarts after each merge, because the
// grown area may now meet one already passed; each merge removes an entry, so it ends.
void PaintCache::MergeDirty()
{
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < mDirty.size() && !merged; ++i) {
            for (size_t j = i + 1; j < mDirty.size(); ++j) {
                if (Meets(mDirty[i], mDirty[j])) {
                    mDirty[i] = Union(mDirty[i], mDirty[j]);
                    mDirty.erase(mDirty.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
            }
        }
    }
    if (mDirty.size() > kMaxDirtyAreas) {
        RECT all = mDirty.front();
        for (const RECT& r : mDirty)
            all = Union(all, r);
        mDirty.assign(1, all);
    }
}

// The areas copied from the layer each frame: the cached pictures' bounds,
// leaving out those inside another (the panels hold their buttons).
void PaintCache::FindLayerAreas()
{
    // Each entry is the clipped bounds of one cached picture, not a union of several. Since
    // Classify keeps cached pictures off the live area, copying these entries never covers it.
    mLayerAreas.clear();
    const RECT whole{0, 0, mWidth, mHeight};
    for (const Picture& picture : mPictures) {
        if (picture.live)
            continue;
        const RECT r = Intersection(picture.bounds, whole);
        if (IsEmpty(r))
            continue;
        bool inside = false;
        for (RECT& area : mLayerAreas) {
            if (Contains(area, r)) {
                inside = true;
                break;
            }
            // The larger picture takes over the smaller one's entry, so it must not be appended
            // again.
            if (Contains(r, area)) {
                area = r;
                inside = true;
                break;
            }
        }
        if (!inside)
            mLayerAreas.push_back(r);
    }
    // A grown area may now hold others.
    for (size_t i = 0; i < mLayerAreas.size(); ++i) {
        for (size_t j = 0; j < mLayerAreas.size();) {
            if (i != j && Contains(mLayerAreas[i], mLayerAreas[j])) {
                mLayerAreas.erase(mLayerAreas.begin() + static_cast<std::ptrdiff_t>(j));
                // Erasing an entry ahead of i moves the area being tested down by one, so i has to
                // follow it.
                if (j < i)
                    --i;
            } else {
                ++j;
            }
        }
    }
}

// Draws one area of the layer again: black, then every cached picture that
// touches it, in the drawing order, on the scratch surface (pictures may
// draw beyond the area); only the area goes into the layer.
bool PaintCache::UpdateArea(VComponent& root, const RECT& area)
{
    // Only this area of the scratch surface is cleared. Whatever older drawing lies outside it
    // does no harm, because only the area is copied to the layer.
    RECT fill = area;
    if (!mScratch.Fill(&fill, 0))
        return false;
    mPass = Pass::kUpdate;
    mUpdate = area;
    // Each area is a fresh walk of the tree, so matching starts again at the first surveyed
    // picture.
    mCursor = 0;
    root.Draw(&mScratch);
    mPass = Pass::kNone;
    return mScratch.BlitFastClip(&mLayer, area.left, area.top, &area);
}

bool PaintCache::CopyLayer(Surface& target)
{
    for (const RECT& area : mLayerAreas) {
        // Overlapping areas may be copied twice, with the same pixels both times.
        if (!mLayer.BlitFastClip(&target, area.left, area.top, &area))
            return false;
    }
    return true;
}

void PaintCache::DrawLive(VComponent& root, Surface& target)
{
    // Must follow CopyLayer, which would otherwise paint cached pictures over live ones.
    mPass = Pass::kLive;
    mCursor = 0;
    root.Draw(&target);
    mPass = Pass::kNone;
}
