// A battle frame's interface, the control panel as the bundled layouts carry
// it with pictures and a font, drawn through the cached layer and in full
// over the same picture underneath: the two agree pixel for pixel before
// and after each thing a player does (press an action button, select
// another platoon, hover, open a list, turn the wheel, hide the map), when a
// value changes (a vehicle's health) and while a letter blinks; and a frame
// in which nothing changed draws no widget but the map, whose markers move.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/renderer/FontManager.h"
#include "common/renderer/Renderer.h"
#include "fixtures/MemorySurface.h"
#include "common/renderer/Surface.h"
#include "common/renderer/SurfaceCache.h"
#include "fixtures/BattleLayout.h"
#include "fixtures/ImageWriter.h"
#include "fixtures/TempFolder.h"
#include "platform/win32/Messages.h"
#include "platform/win32/TimeFunctions.h"
#include "renderer/RendererTestSupport.h"
#include "screens/ControlPanelTestWorld.h"
#include "screens/HealthBtn.h"
#include "screens/MapPanel.h"
#include "screens/PlatoonPanel.h"
#include "screens/PlatoonSelectorBtn.h"
#include "screens/PlatoonSelectors.h"
#include "ui/PaintCache.h"
#include "world/Observer.h"

namespace {

// The time the interface sees. It moves only when a test adds to it, so both draws of a frame
// happen at the same instant; with a running clock a blinking letter could differ between them. It
// isn't reset between tests and so keeps rising.
DWORD gBattleFrameNow = 0;
DWORD BattleFrameMilliseconds()
{
    return gBattleFrameNow;
}

// A picture whose every pixel tells where it came from.
void WritePattern(const std::filesystem::path& file, int width, int height, int seed)
{
    // The sums wrap at 256 through the casts. For seed 1, the pixel at x 10, y 4 is red 50 + 40 =
    // 90, green 12 + 70 = 82 and blue 14 + 13 = 27. A picture drawn a few pixels off, or in place
    // of another, therefore shows up in the comparison.
    std::vector<fixtures::Rgba> pixels;
    // The cast comes before the multiplication, so the product is computed in size_t.
    pixels.reserve(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back({static_cast<uint8_t>(x * 5 + seed * 40),
                              static_cast<uint8_t>(y * 3 + seed * 70),
                              static_cast<uint8_t>((x ^ y) + seed * 13), 255});
    fixtures::BmpLayout layout;
    layout.width = width;
    layout.height = height;
    fixtures::WriteImageFile(file, fixtures::BuildBmp(layout, pixels));
}

// The layout's first font: glyphs of the font table's cells in the key
// colour on black, each a different pattern.
void WriteFont(const std::filesystem::path& folder)
{
    const FontTableEntry& entry = FontManager::kFontTable[0];
    // mLast is exclusive: it is one past the last character in the table.
    const int count = entry.mLast - entry.mFirst;
    std::vector<fixtures::Rgba> pixels;
    for (int i = 0; i < count; ++i) {
        const int c = entry.mFirst + i;
        for (int r = 0; r < entry.mCellHeight; ++r) {
            for (int x = 0; x < entry.mCellWidth; ++x) {
                // The top and bottom rows stay empty and the ink's width depends on the character.
                // For 'A' (65), 65 % 7 = 2 allows columns 0 to 2, and the remainder test leaves
                // column 2 blank. A space has no ink at all.
                const bool ink = c != ' ' && r > 0 && r < entry.mCellHeight - 1 && x < 1 + c % 7 &&
                                 (c * 7 + r * 3 + x * 5) % 3 != 0;
                pixels.push_back(ink ? fixtures::Rgba{255, 0, 128, 255} : fixtures::Rgba{0, 0, 0, 255});
            }
        }
    }
    fixtures::BmpLayout layout;
    // The picture is one cell wide with the glyphs stacked, so glyph i starts at row i *
    // mCellHeight, the order in which the loops filled the pixels.
    layout.width = entry.mCellWidth;
    layout.height = count * entry.mCellHeight;
    fixtures::WriteImageFile(folder / entry.mFileName, fixtures::BuildBmp(layout, pixels));
}

// Holds a complete battle interface and two surfaces of equal size: mCached is drawn through the
// layer, mFull from scratch. Frame draws and compares both; the tests change something in between
// and read the layer's statistics.
class BattleFrameTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        setenv("BRANNOCH_HEADLESS", "1", 1);
        SetMillisecondSource(BattleFrameMilliseconds);
        // A fatal failure in SetUp skips the test body, but TearDown still runs. It therefore has
        // to cope with whatever was not yet created.
        ASSERT_TRUE(gRenderer.Initialize(0, renderer_test::MakeWindow(), nullptr, nullptr));
        ASSERT_TRUE(gRenderer.Window(640, 480));
        // A cache that the renderer already has is left in place; mOwnCache records that this one
        // was made here and must be deleted in TearDown.
        if (gRenderer.mSurfaceCache == nullptr) {
            mOwnCache = new SurfaceCache();
            gRenderer.mSurfaceCache = mOwnCache;
        }
        // The pictures the layout names, found in the current folder.
        const struct
        {
            const char* name;
            int width, height;
        } pictures[] = {
            {"ControlPanel.bmp", fixtures::kBattlePanelWidth, fixtures::kBattlePanelHeight},
            {"PlatoonPanel.bmp", fixtures::kPlatoonPanelWidth, fixtures::kPlatoonPanelHeight},
            {"PlatoonStrip.bmp", 180, 24},
            {"PlatoonLetter.bmp", 22, 80},
            {"ActionButton.bmp", fixtures::kActionButtonWidth, 4 * fixtures::kActionButtonHeight},
            {"ActionAirstrike.bmp", fixtures::kActionButtonWidth, 4 * fixtures::kActionButtonHeight},
            {"NavButton.bmp", fixtures::kNavButtonWidth, 4 * fixtures::kNavButtonHeight},
            {"NavWide.bmp", fixtures::kNavWideWidth, 4 * fixtures::kNavButtonHeight},
            {"VehicleHealth.bmp", 32, 24},
            {"Map.bmp", 176, 176},
        };
        // Each picture gets its own seed, so two pictures of the same size, such as the two action
        // button ones, still differ.
        int seed = 0;
        for (const auto& p : pictures)
            WritePattern(mFolder.Path() / p.name, p.width, p.height, ++seed);
        WriteFont(mFolder.Path());
        mFonts.mFontFolder = mFolder.Win().c_str();
        // Pictures are loaded by bare file name, so the folder must be current before the layout
        // and the map picture are loaded.
        mGuard = std::make_unique<CurrentFolderGuard>(mFolder.Path());

        GameApp& app = mBattle.mWorld.mApp;
        // The app gets plain pointers to members of this fixture, which is why TearDown sets them
        // back to null.
        app.mFontManager = &mFonts;
        app.mObserver = &mCamera;
        fixtures::LayoutFile file;
        // The root covers the whole 640 by 480 screen but has no background, so the fill
        // underneath stays visible wherever no widget draws.
        file.root = {"ProcessContainer",
                     "Battle",
                     0,
                     0,
                     640,
                     480,
                     {".set_no_background"},
                     {fixtures::BattleControlPanel(FontManager::kFontTable[0].mFileName)}};
        ASSERT_TRUE(mBattle.LoadInterface(fixtures::BuildLayout(file)));
        mUi = mBattle.mUi;
        mBattle.AddPlatoon(300, 1, 3);
        mBattle.AddPlatoon(301, 1, 2);
        mUi->EnterBattleInterface();
        mPanel = app.mControlPanel;
        ASSERT_NE(mPanel, nullptr);
        app.mInputHandler = mInput = new GameInputHandler;
        mPanel->SelectFirstPlatoon();
        ASSERT_NE(mPanel->mMapPanel, nullptr);
        mPanel->mMapPanel->SetMapPicture(gRenderer.LoadBitmapSurface("Map.bmp", 0));
        // Both surfaces have the same size and the same 16-bit format, which lets them be compared
        // pixel by pixel.
        mCached = fixtures::MakeMemorySurface565(640, 480);
        mFull = fixtures::MakeMemorySurface565(640, 480);
        ASSERT_TRUE(mCached && mFull);
    }
    void TearDown() override
    {
        GameApp& app = mBattle.mWorld.mApp;
        app.mControlPanel = nullptr;
        app.mObserver = nullptr;
        mCached.reset();
        mFull.reset();
        // The interface is deleted here, while the fonts, the surface cache and the renderer still
        // exist. mBattle itself is destroyed only after TearDown, when the renderer has been
        // released, so the pointer is cleared to leave nothing dangling.
        if (app.mDisplay != nullptr && app.mDisplay->mUIManager != nullptr) {
            delete app.mDisplay->mUIManager;
            app.mDisplay->mUIManager = nullptr;
        }
        app.mFontManager = nullptr;
        mGuard.reset();
        // Runs after the interface is gone and before the renderer is released, and only for the
        // cache made in SetUp.
        if (mOwnCache != nullptr && gRenderer.mSurfaceCache == mOwnCache) {
            gRenderer.mSurfaceCache = nullptr;
            delete mOwnCache;
        }
        renderer_test::ReleaseRenderer();
        ResetWindowing();
        // Takes the test's clock function out again, so that tests in other files don't run on a
        // time that stands still.
        SetMillisecondSource(nullptr);
    }

    // One frame through the layer and one in full over the same picture
    // underneath, 17 ms after the last.
    void Frame(const std::string& name)
    {
        gBattleFrameNow += 17;
        // The colour underneath changes with every frame: 9029 + 1013 = 10042 for the first, 11055
        // for the second. Pixels that the layer wrongly keeps from an earlier frame then differ
        // from the full draw.
        const uint16_t under = static_cast<uint16_t>(0x2345 + ++mFrame * 1013);
        mCached->Fill(nullptr, under);
        mFull->Fill(nullptr, under);
        // The part of the screen left of the control panel and above the platoon panel, worked out
        // each time from their present sizes.
        const RECT view{0, 0, 640 - mPanel->mWidth, 480 - mPanel->GetPlatoonPanelHeight()};
        mUi->DrawLayered(mCached.get(), view);
        mUi->Draw(mFull.get());
        std::string where;
        EXPECT_TRUE(fixtures::SamePixels16(*mCached, *mFull, where)) << name << ": first difference at " << where;
    }
    // Sends move, press and release as window messages, the way a real mouse would, so the hover
    // and press states change as well and not just the final action.
    void Click(int x, int y)
    {
        mUi->HandleWindowMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        mUi->HandleWindowMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(x, y));
        mUi->HandleWindowMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    // Describes the latest DrawLayered, so call Frame first.
    const PaintCache::FrameStats& Stats() const { return mUi->LayerCache()->LastFrame(); }
    // Used only in failure messages, to tell which widgets were drawn outside the layer; one
    // without a name appears as "?".
    std::string LiveNames() const
    {
        std::string names;
        for (const VComponent* c : mUi->LayerCache()->LivePictures())
            names += std::string(c->mName.Length() > 0 ? static_cast<const char*>(c->mName) : "?") + " ";
        return names;
    }
    // A child's centre on the screen.
    static std::pair<int, int> Centre(const VComponent* c)
    {
        return {c->mX + c->mWidth / 2, c->mY + c->mHeight / 2};
    }

    // Declared first and so destroyed last: members that may still use files in the folder go
    // before it.
    TempFolder mFolder{"brannoch-battle-frame-"};
    std::unique_ptr<CurrentFolderGuard> mGuard;
    SurfaceCache* mOwnCache = nullptr;
    FontManager mFonts;
    Observer mCamera;
    paneltest::Battle mBattle;
    UIManager* mUi = nullptr;
    ControlPanel* mPanel = nullptr;
    GameInputHandler* mInput = nullptr;
    std::unique_ptr<Surface> mCached;
    std::unique_ptr<Surface> mFull;
    int mFrame = 0;
};

// The cases run on one interface and build on each other, so their order matters: the list must be
// open before a press closes it, and the second click on the map button undoes the first.
TEST_F(BattleFrameTest, CachedFrameEqualsTheFullDrawThroughAPlayersActions)
{
    // Looked up once; the pointers are used through all the cases, so no action may replace these
    // widgets.
    VComponent* move = mPanel->mPlatoonActions->GetActionButton(4);
    PlatoonSelectorBtn* second = mPanel->mStripAH->FindButton(1);
    VComponent* health = mPanel->mPlatoonPanel->FindChild("TankDam1");
    VComponent* displayMap = mPanel->FindNamed("DisplayMap");
    ASSERT_TRUE(move && second && health && displayMap && mPanel->mRoeDropDown && mPanel->mViewButton);
    struct Case
    {
        const char* name;
        std::function<void()> act;
    };
    // The lambdas work out positions when their case runs, not when the table is built. The empty
    // ones check that a frame without any change still matches the full draw.
    const Case cases[] = {
        {"first frame", [] {}},
        {"nothing changed", [] {}},
        {"Move pressed", [&] { Click(Centre(move).first, Centre(move).second); }},
        {"hover on the view button",
         [&] {
             // Only moves the mouse, so the hover look is compared without a press.
             mUi->HandleWindowMessage(
                 WM_MOUSEMOVE, 0,
                 MAKELPARAM(Centre(mPanel->mViewButton).first, Centre(mPanel->mViewButton).second));
         }},
        {"second platoon selected", [&] { Click(Centre(second).first, Centre(second).second); }},
        {"a vehicle's health changes",
         [&] {
             // Shown first, so that the new damage state belongs to a widget that is visible in
             // the frame that follows.
             health->Show(true);
             dynamic_cast<HealthBtn*>(health)->SetDamageState(1);
         }},
        {"engagement list opened",
         [&] { Click(Centre(mPanel->mRoeDropDown).first, Centre(mPanel->mRoeDropDown).second); }},
        {"list closed by a press in the view", [&] { Click(100, 100); }},
        {"wheel shows I-P",
         [&] { mUi->HandleWindowMessage(mUi->mWheelMessage, static_cast<WPARAM>(120), 0); }},
        {"wheel back to A-H",
         [&] { mUi->HandleWindowMessage(mUi->mWheelMessage, static_cast<WPARAM>(-120), 0); }},
        {"map hidden", [&] { Click(Centre(displayMap).first, Centre(displayMap).second); }},
        {"map shown", [&] { Click(Centre(displayMap).first, Centre(displayMap).second); }},
        {"nothing changed at the end", [] {}},
    };
    for (const Case& c : cases) {
        c.act();
        Frame(c.name);
    }
}

// Equal pixels alone would not show whether the layer saves any work, so this test reads the
// counts.
TEST_F(BattleFrameTest, AnUnchangedFrameRedrawsNoWidgetButTheMap)
{
    Frame("first");
    // The first frame has to fill the layer, which is why the counts are checked only from the
    // second one on.
    EXPECT_TRUE(Stats().rebuilt);
    for (int i = 0; i < 3; ++i) {
        Frame("unchanged");
        // Nothing redrawn and no area refreshed; the map is the one widget drawn live, and at
        // least 40 others come from the layer.
        EXPECT_EQ(Stats().redrawn, 0) << i;
        EXPECT_EQ(Stats().areas, 0) << i;
        EXPECT_EQ(Stats().live, 1) << i << ": the map, whose markers move; live: " << LiveNames();
        EXPECT_GE(Stats().cached, 40) << i;
    }
    // Hidden, the map leaves nothing to draw.
    mPanel->mMapPanel->Show(false);
    // Hiding the map is itself a change, so this frame is compared but not counted. The one after
    // it must be free of drawing.
    Frame("map hidden");
    Frame("map hidden, unchanged");
    EXPECT_EQ(Stats().live, 0);
    EXPECT_EQ(Stats().redrawn, 0);
}

// A blinking widget changes without any input, so it leaves the layer while it blinks and returns
// afterwards.
TEST_F(BattleFrameTest, ABlinkingLetterIsDrawnLiveUntilItStops)
{
    PlatoonSelectorBtn* letter = mPanel->mStripAH->FindButton(1);
    ASSERT_NE(letter, nullptr);
    Frame("before");
    letter->StartBlink(true);
    for (int i = 0; i < 10; ++i) {
        // With the 17 ms from Frame each round lasts 167 ms, so the ten rounds sample the blink
        // over about 1.7 seconds.
        gBattleFrameNow += 150;
        Frame("blinking " + std::to_string(i));
        EXPECT_EQ(Stats().live, 2) << "the map and the letter; live: " << LiveNames();
    }
    // Long enough to carry the clock past the end of the blink.
    gBattleFrameNow += 3000;
    // The draw that finds the blink over ends it; the next frame puts the
    // letter back into the layer.
    Frame("blink ran out");
    Frame("letter back in the layer");
    EXPECT_GT(Stats().redrawn, 0);
    // One more frame, after the letter has been drawn back into the layer, to show that the counts
    // settle at the map alone.
    Frame("after");
    EXPECT_EQ(Stats().live, 1) << "the map alone; live: " << LiveNames();
    EXPECT_EQ(Stats().redrawn, 0);
}

} // namespace

// The command line over the view: every frame while it shows, is typed
// into and closes equals the full draw, and only it and the map draw live.
TEST_F(BattleFrameTest, TheCommandLineDrawsLiveAloneOverTheView)
{
    // Fills the layer before the command line exists on screen, so that what follows is measured
    // against a finished layer.
    Frame("before");
    mPanel->OpenCommandLine(false);
    mPanel->mCommandLine->SetText(String("hello there"));
    Frame("command line shown");
    // The counts are read on the second frame, when showing the line is no longer itself a change.
    Frame("command line unchanged");
    EXPECT_EQ(Stats().live, 2) << "the map and the command line; live: " << LiveNames();
    // Sets the text directly instead of sending keys. The line stays live, so a new text must not
    // raise the number of live widgets.
    mPanel->mCommandLine->SetText(String("hello there!"));
    Frame("typed");
    EXPECT_EQ(Stats().live, 2) << "the map and the command line; live: " << LiveNames();
    // Closing takes effect in the very next frame: the live count drops to one without a frame in
    // between.
    mPanel->mCommandLine->Show(false);
    Frame("command line closed");
    EXPECT_EQ(Stats().live, 1) << "the map alone; live: " << LiveNames();
}
