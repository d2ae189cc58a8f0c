// The widgets' cached layer: a frame drawn through it equals the same frame
// drawn in full, pixel for pixel, before and after each kind of change (a
// press, a text, a hide, a move, a reorder, a blink, a dialog over the live
// area, a new picture); an unchanged frame draws no picture into the layer;
// a change draws only what it touches; and a new target size, a new live
// area or a renderer restore draw the whole layer again.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "UITestSupport.h"
#include "common/renderer/Renderer.h"
#include "fixtures/LogCapture.h"
#include "fixtures/MemorySurface.h"
#include "ui/PaintCache.h"
#include "ui/VStaticText.h"

namespace {

using namespace ui_test;

// A plain component that counts its own drawings and can be told to
// change by itself (as a blink does).
class CountingComponent : public VComponent
{
  public:
    void DrawImage(Surface* target) override
    {
        ++mDraws;
        VComponent::DrawImage(target);
    }
    bool AddPaintState(PaintKey& key) const override { return VComponent::AddPaintState(key) && !mAnimated; }
    int mDraws = 0;
    bool mAnimated = false;
};

// The 3-D view's area of these tests: left of the panel.
constexpr RECT kView{0, 0, 440, 480};

class PaintCacheTest : public UITest
{
  protected:
    void SetUp() override
    {
        UITest::SetUp();
        const std::string panel = WriteColourBmp(mFolder->Path(), "panel.bmp", 200, 480, 90, 100, 80);
        mOther = WriteColourBmp(mFolder->Path(), "other.bmp", 200, 480, 20, 40, 160);
        const std::string strip = WriteColourBmp(mFolder->Path(), "strip.bmp", 60, 80, 200, 180, 40);
        // The root paints nothing: the view shows through it. The panel
        // holds two overlapping buttons, a label, a button whose label runs
        // out over the view, a counted component and a button over it; the
        // dialog lies over the view.
        ASSERT_TRUE(Load("RecordingContainer Root 0 0 640 480\n"
                         ".set_no_background\n"
                         "VContainer Panel 440 0 200 480\n"
                         ".set_surface \"" +
                         panel +
                         "\"\n"
                         "VButton Move 10 20 60 20\n"
                         ".set_font default.bmp\n.set_text Move\n.set_style BUTTON_TOGGLE\n"
                         ".set_surface \"" +
                         strip +
                         "\"\n"
                         "}\n"
                         "VButton Hold 50 30 60 20\n"
                         ".set_font default.bmp\n.set_text Hold\n.set_background_color 200 0 0\n"
                         "}\n"
                         "VStaticText Count 10 60 100 16\n"
                         ".set_font default.bmp\n.set_text 3\n"
                         "}\n"
                         "VButton Wide 10 100 40 20\n"
                         ".set_font default.bmp\n.set_text \"A label wider than the button\"\n"
                         "}\n"
                         "}\n"
                         "VContainer Dialog 100 100 200 100\n"
                         ".set_color 0 0 200\n"
                         ".set_attributes -VISIBLE\n"
                         "VButton Ok 10 10 60 20\n"
                         ".set_font default.bmp\n.set_text Ok\n"
                         "}\n"
                         "}\n"
                         "}\n"));
        auto* panelContainer = FindAs<VContainer>("Panel");
        ASSERT_NE(panelContainer, nullptr);
        mCounted = new CountingComponent;
        mCounted->SetDefaultAttributes();
        mCounted->mName = "Counted";
        mCounted->mRelX = 20;
        mCounted->mRelY = 200;
        mCounted->SetSize(40, 40);
        mCounted->mColor = 0x07E0;
        panelContainer->AddChild(mCounted);
        // Over the counted component, drawn after it.
        auto* over = new VButton;
        over->SetDefaultAttributes();
        over->mName = "Over";
        over->mRelX = 30;
        over->mRelY = 210;
        over->SetSize(60, 20);
        over->mBackgroundColor = 0xF800;
        panelContainer->AddChild(over);
        mManager->mRoot->Reanchor(true);
        mCached = MakeSurface(640, 480);
        mFull = MakeSurface(640, 480);
    }

    // One frame both ways over the same picture underneath (a pattern of
    // the frame number, as the 3-D view and older frames leave it).
    void Frame(const std::string& name, const RECT& view = kView)
    {
        ++mFrame;
        const uint16_t under = static_cast<uint16_t>(0x1234 + mFrame * 977);
        FillSurface(*mCached, under);
        FillSurface(*mFull, under);
        mManager->DrawLayered(mCached.get(), view);
        mManager->Draw(mFull.get());
        std::string where;
        EXPECT_TRUE(fixtures::SamePixels16(*mCached, *mFull, where)) << name << ": first difference at " << where;
    }
    const PaintCache::FrameStats& Stats() const { return mManager->LayerCache()->LastFrame(); }

    std::unique_ptr<Surface> mCached;
    std::unique_ptr<Surface> mFull;
    CountingComponent* mCounted = nullptr;
    std::string mOther;
    int mFrame = 0;
};

TEST_F(PaintCacheTest, EveryChangeDrawsWhatAFullDrawDraws)
{
    VButton* move = FindAs<VButton>("Panel/Move");
    VButton* hold = FindAs<VButton>("Panel/Hold");
    auto* count = FindAs<VStaticText>("Panel/Count");
    auto* panel = FindAs<VContainer>("Panel");
    auto* dialog = FindAs<VContainer>("Dialog");
    ASSERT_TRUE(move && hold && count && panel && dialog);
    struct Case
    {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"first frame", [] {}},
        {"unchanged", [] {}},
        {"button pressed", [&] { move->SetAttribute(kAttrPressed, true); }},
        {"label written directly", [&] { move->mText = "Moving"; }},
        {"text changed", [&] { count->SetText(String("2")); }},
        {"button hidden", [&] { hold->Show(false); }},
        {"button shown", [&] { hold->Show(true); }},
        {"overlapping button brought to front", [&] { panel->BringToFront(move); }},
        {"and back", [&] { panel->BringToFront(hold); }},
        {"button moved", [&] { hold->MoveTo(hold->mX + 7, hold->mY + 40); }},
        {"component starts to change by itself", [&] { mCounted->mAnimated = true; }},
        {"and changes", [&] { mCounted->mColor = 0x001F; }},
        {"and stops", [&] { mCounted->mAnimated = false; }},
        {"dialog over the view", [&] { dialog->Show(true); }},
        {"dialog hidden", [&] { dialog->Show(false); }},
        {"panel picture swapped", [&] { panel->SetSurface(gRenderer.LoadBitmapSurface(mOther.c_str(), 0)); }},
        {"colour of a fill", [&] { hold->mBackgroundColor = 0x07FF; }},
        {"unchanged at the end", [] {}},
    };
    for (const Case& c : cases) {
        c.change();
        Frame(c.name);
    }
}

TEST_F(PaintCacheTest, AnUnchangedFrameDrawsNoPictureIntoTheLayer)
{
    Frame("first");
    EXPECT_TRUE(Stats().rebuilt);
    EXPECT_GT(Stats().redrawn, 0);
    const int draws = mCounted->mDraws;
    for (int i = 0; i < 3; ++i) {
        Frame("unchanged " + std::to_string(i));
        EXPECT_FALSE(Stats().rebuilt);
        EXPECT_EQ(Stats().redrawn, 0) << i;
        EXPECT_EQ(Stats().areas, 0) << i;
        EXPECT_EQ(Stats().live, 1) << i << ": the wide label over the view alone";
        EXPECT_GT(Stats().cached, 0);
    }
    EXPECT_EQ(mCounted->mDraws, draws + 3) << "only the full draws drew it";
}

TEST_F(PaintCacheTest, AChangeDrawsOnlyThePicturesItTouches)
{
    Frame("first");
    VButton* move = FindAs<VButton>("Panel/Move");
    ASSERT_NE(move, nullptr);
    const int draws = mCounted->mDraws;
    move->SetAttribute(kAttrPressed, true);
    Frame("pressed");
    // The panel's picture under the button, the button and the one it
    // overlaps; not the counted component further down.
    EXPECT_EQ(Stats().areas, 1);
    EXPECT_GE(Stats().redrawn, 2);
    EXPECT_LE(Stats().redrawn, 4);
    EXPECT_EQ(mCounted->mDraws, draws + 1) << "drawn by the full draw only";
}

TEST_F(PaintCacheTest, WhatChangesByItselfIsDrawnEveryFrameWithWhatLiesOverIt)
{
    mCounted->mAnimated = true;
    Frame("first");
    const int draws = mCounted->mDraws;
    Frame("second");
    EXPECT_EQ(mCounted->mDraws, draws + 2) << "live on the layer's target and in the full draw";
    // The counted component, the button drawn over it and the wide label
    // over the view.
    EXPECT_EQ(Stats().live, 3);
    EXPECT_EQ(Stats().redrawn, 0);
}

// Layer surfaces that cannot be made leave the frames drawn in full, with
// one line; they are not asked for again every frame, only for a target of
// another size.
TEST_F(PaintCacheTest, ALayerThatCannotBeMadeIsTriedAgainOnlyForANewSize)
{
    CapturedLog log;
    IDirectDraw* const directDraw = gRenderer.mDirectDraw;
    gRenderer.mDirectDraw = nullptr;
    for (int i = 0; i < 3; ++i) {
        Frame("without surfaces " + std::to_string(i));
        EXPECT_TRUE(Stats().fallback);
    }
    gRenderer.mDirectDraw = directDraw;
    EXPECT_EQ(log.Count("PaintCache: no layer surfaces of 640 x 480"), 1);
    // The same size is not tried again.
    Frame("same size, not tried");
    EXPECT_TRUE(Stats().fallback);
    auto larger = MakeSurface(800, 600);
    mManager->DrawLayered(larger.get(), kView);
    EXPECT_FALSE(Stats().fallback);
    Frame("back to 640 x 480");
    EXPECT_FALSE(Stats().fallback);
    EXPECT_EQ(log.Count("PaintCache:"), 1);
}

TEST_F(PaintCacheTest, NewTargetSizeLiveAreaOrRestoreDrawsTheWholeLayerAgain)
{
    Frame("first");
    Frame("settled");
    EXPECT_FALSE(Stats().rebuilt);
    ++gRenderer.mSurfaceRestores;
    Frame("after a restore");
    EXPECT_TRUE(Stats().rebuilt);
    Frame("settled again");
    EXPECT_FALSE(Stats().rebuilt);
    Frame("smaller view", RECT{0, 0, 300, 300});
    EXPECT_TRUE(Stats().rebuilt);
    // A target of another size (a new display mode).
    auto larger = MakeSurface(800, 600);
    mManager->DrawLayered(larger.get(), RECT{0, 0, 300, 300});
    EXPECT_TRUE(Stats().rebuilt);
    EXPECT_FALSE(Stats().fallback);
    Frame("back to 640 x 480", RECT{0, 0, 300, 300});
    EXPECT_TRUE(Stats().rebuilt);
    mManager->InvalidateLayer();
    Frame("invalidated", RECT{0, 0, 300, 300});
    EXPECT_TRUE(Stats().rebuilt);
    // A component going away (its address may come back) starts afresh.
    auto* panel = FindAs<VContainer>("Panel");
    ASSERT_NE(panel, nullptr);
    Frame("settled once more", RECT{0, 0, 300, 300});
    EXPECT_FALSE(Stats().rebuilt);
    delete new VComponent;
    Frame("after a deletion", RECT{0, 0, 300, 300});
    EXPECT_TRUE(Stats().rebuilt);
}

TEST_F(PaintCacheTest, ALiveAreaOverEverythingDrawsEverythingLive)
{
    Frame("whole screen live", RECT{0, 0, 640, 480});
    EXPECT_EQ(Stats().cached, 0);
    EXPECT_EQ(Stats().redrawn, 0);
    EXPECT_GT(Stats().live, 0);
    Frame("again", RECT{0, 0, 640, 480});
    EXPECT_EQ(Stats().cached, 0);
}

TEST_F(PaintCacheTest, OffDrawsAsTheFullDraw)
{
    mManager->mLayerCache = false;
    Frame("cache off");
    EXPECT_EQ(mManager->LayerCache(), nullptr);
}

} // namespace
