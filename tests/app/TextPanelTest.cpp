/*
 * Checks a text panel's message lines, overlay lines and corner text without drawing anything.
 * Each test gets its own application, display and panel from the fixture, which puts them behind
 * the globals the panel works through and takes them out again afterwards. Tests move time by
 * hand, then call Update, which retires at most one old line and fills the renderer's text slots.
 * Results are read from the panel's own lines or from those slots.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/Display.h"
#include "app/GameApp.h"
#include "app/TextPanel.h"
#include "common/renderer/Font.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Surface.h"

namespace {

// The panel's clock, in milliseconds.
uint32_t gNow = 0;
// Gives seconds, worked out from the whole millisecond count on each call, so many small advances
// add up no rounding error: 106300 gives 106.3.
float FakeNow()
{
    return static_cast<float>(gNow) * 0.001f;
}

// Every glyph of the test font is 10 pixels wide and 12 high.
constexpr int kGlyphWidth = 10;
// Both sizes enter the expected positions below, so changing one moves the cut points and the
// corner text.
constexpr int kGlyphHeight = 12;

// A panel in a 3D view of a chosen width, a fixed-width "Default" font in
// the renderer's font list and a millisecond clock the test moves.
class TextPanelTest : public ::testing::Test
{
protected:
    // The clock starts at 100 s rather than zero. The text slots are emptied so that slot 0 is the
    // first one the test itself fills.
    TextPanelTest() : mSavedApp(gGameApp), mDisplay(640, 480, 640, 480, false, false)
    {
        gGameApp = &mApp;
        mApp.mDisplay = &mDisplay;
        gNow = 100000;
        TextPanel::SetTimeSource(&FakeNow);
        // A font list that already exists is shared and outlives the test. Only one made here is
        // noted in mMadeFontList, for the destructor to delete.
        if (gRenderer.mFonts == nullptr) {
            gRenderer.mFonts = new SinglyLinkedList<MappingPair<String, Font*>>();
            mMadeFontList = true;
        }
        mFont = new Font("Arial");
        for (Surface*& glyph : mFont->mGlyphs) {
            glyph = new Surface;
            glyph->mWidth = kGlyphWidth;
            glyph->mHeight = kGlyphHeight;
        }
        gRenderer.mFonts->PushFront(MappingPair<String, Font*>{String("Default"), mFont});
        gRenderer.mTextLines.Resize(0);
    }

    // The font leaves the list before the list may be deleted, since RemoveFont walks it. The
    // display pointer is cleared because mDisplay, declared after mApp, is destroyed first and
    // would leave mApp pointing at a dead object.
    ~TextPanelTest() override
    {
        RemoveFont();
        if (mMadeFontList) {
            delete gRenderer.mFonts;
            gRenderer.mFonts = nullptr;
        }
        gRenderer.mTextLines.Resize(0);
        TextPanel::SetTimeSource(nullptr);
        mApp.mDisplay = nullptr;
        gGameApp = mSavedApp;
    }

    // Takes the list entry out before deleting the font, so the list holds no dangling pointer.
    // Setting mFont to null makes a second call harmless: one test removes the font itself and the
    // destructor then calls this again.
    void RemoveFont()
    {
        if (mFont == nullptr)
            return;
        for (auto it = gRenderer.mFonts->Begin(); !it.IsEnd(); ++it) {
            if (it->mValue == mFont) {
                gRenderer.mFonts->Remove(it);
                break;
            }
        }
        delete mFont;
        mFont = nullptr;
    }

    // The display's width stands for the view's width here, which needs the renderer to have no
    // current viewport. A failed ASSERT leaves only this helper, not the test that called it.
    void SetViewWidth(int width)
    {
        ASSERT_EQ(gRenderer.mCurrentViewport, nullptr);
        mDisplay.mWidth = width;
    }
    void Advance(uint32_t milliseconds) { gNow += milliseconds; }

    // Copies the lines in use, oldest first. A null text becomes "", as a std::string must not be
    // built from a null pointer.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < mPanel.mLineCount; ++i) {
            const char* text = mPanel.mLines.mData[i];
            lines.push_back(text != nullptr ? text : "");
        }
        return lines;
    }
    const TextItem& Item(int slot) { return gRenderer.mTextLines.At(slot); }

    GameApp* mSavedApp;
    GameApp mApp;
    Display mDisplay;
    TextPanel mPanel;
    Font* mFont = nullptr;
    bool mMadeFontList = false;
};

// Mode 0 takes nothing, mode 1 only the category equal to the level, mode 2 categories up to the
// level, and mode 3 everything. With level 100, mode 2 takes 0 and 100 but not 110.
TEST_F(TextPanelTest, FilterKeepsLinesByModeAndCategory)
{
    struct Case
    {
        int mode;
        int level;
        std::vector<int> shown;   // of the categories 0, 100, 110
    };
    const std::vector<Case> cases = {
        {1, 0, {0}}, {2, 100, {0, 100}}, {0, 0, {}}, {3, 0, {0, 100, 110}}, {1, 110, {110}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " level " << c.level);
        TextPanel panel;
        panel.mMessageMode = c.mode;
        panel.mMessageLevel = c.level;
        std::vector<int> shown;
        for (int category : {0, 100, 110}) {
            // A growing count shows that the line was accepted. This works because three lines
            // stay below the panel's limit of six, so none is pushed out.
            const int before = panel.mLineCount;
            panel.AddLine(String(std::to_string(category).c_str()), category, 0xFFFFFF);
            if (panel.mLineCount > before)
                shown.push_back(category);
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(panel.mVisible, !c.shown.empty());
    }
}

// Mode 0 would refuse the line added after Clear, so its arrival shows that the reset filter is
// really in use.
TEST_F(TextPanelTest, ClearResetsTheFilterAndEmptiesThePanel)
{
    mPanel.mMessageMode = 0;
    mPanel.mMessageLevel = 7;
    mPanel.Clear();
    EXPECT_EQ(mPanel.mMessageMode, 1);
    EXPECT_EQ(mPanel.mMessageLevel, 0);
    EXPECT_FALSE(mPanel.mVisible);
    mPanel.AddLine("back", 0, 0xFFFFFF);
    EXPECT_EQ(Lines(), std::vector<std::string>{"back"});
}

TEST_F(TextPanelTest, SeventhLinePushesOutTheFirstAndRestartsTheWait)
{
    for (int i = 1; i <= 6; ++i) {
        mPanel.AddLine(String(("line " + std::to_string(i)).c_str()), 0, 0xFFFFFF);
        Advance(1000);
    }
    const float beforeSeventh = mPanel.mTimerStart;
    mPanel.AddLine("line 7", 0, 0xFFFFFF);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"line 2", "line 3", "line 4", "line 5", "line 6", "line 7"}));
    EXPECT_GT(mPanel.mTimerStart, beforeSeventh);
    EXPECT_FLOAT_EQ(mPanel.mTimerStart, FakeNow());

    // The next line leaves 6.2 s after that removal, not after the first
    // line was added.
    Advance(6100);
    mPanel.Update();
    EXPECT_EQ(mPanel.mLineCount, 6);
    Advance(200);
    mPanel.Update();
    EXPECT_EQ(mPanel.mLineCount, 5);
    EXPECT_EQ(Lines().front(), "line 3");
}

TEST_F(TextPanelTest, LinesLeaveOneAtATimeEvery6Point2Seconds)
{
    mPanel.AddLine("first", 0, 0xFFFFFF);
    EXPECT_TRUE(mPanel.mVisible);
    // A panel that keeps getting lines still loses its oldest one on time.
    for (int step = 0; step < 5; ++step) {
        Advance(1000);
        mPanel.AddLine("more", 0, 0xFFFFFF);
        mPanel.Update();
    }
    EXPECT_EQ(mPanel.mLineCount, 6);
    EXPECT_EQ(Lines().front(), "first");
    // The clock goes from 105 s to 106.3 s, which is 6.3 s after "first" was added. The later
    // lines did not restart the wait, because the panel never held more than six.
    Advance(1300);
    mPanel.Update();
    EXPECT_EQ(Lines().front(), "more");
    EXPECT_EQ(mPanel.mLineCount, 5);

    // Without new lines the panel empties one line per 6.2 s and hides.
    int updates = 0;
    // Five lines need five updates, each 1 ms past the wait. The limit of 100 ends the loop if the
    // panel never empties.
    while (mPanel.mLineCount > 0 && updates < 100) {
        Advance(6201);
        mPanel.Update();
        ++updates;
    }
    EXPECT_EQ(updates, 5);
    EXPECT_FALSE(mPanel.mVisible);
}

TEST_F(TextPanelTest, LongLinesAreCutAtCharacterPositions)
{
    // Room for (300 - 10) / 10 = 29 characters: the head must end left of
    // the view's edge.
    SetViewWidth(300);
    const std::string text(60, 'x');
    std::string marked = text;
    // The letters run on through the alphabet, so a cut one character off changes the text
    // compared below.
    for (size_t i = 0; i < marked.size(); ++i)
        marked[i] = static_cast<char>('a' + i % 26);
    mPanel.AddLine(String(marked.c_str()), 0, 0xFFFFFF);
    const std::vector<std::string> lines = Lines();
    // A piece of 28 characters ends at 10 + 280 = 290, while 29 would end at 300, on the edge
    // itself. The 60 characters therefore split into 28, 28 and 4.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], marked.substr(0, 28));
    EXPECT_EQ(lines[1], marked.substr(28, 28));
    EXPECT_EQ(lines[2], marked.substr(56));
    for (const std::string& line : lines)
        EXPECT_LT(mPanel.mLeft + static_cast<int>(line.size()) * kGlyphWidth, 300);
}

TEST_F(TextPanelTest, TextThatCannotBeCutStaysWhole)
{
    // Not even one character fits: the line runs past the edge.
    SetViewWidth(15);
    // The room is (15 - 10) / 10 = 0 characters, so cutting could never shorten the rest.
    mPanel.AddLine("abc", 0, 0xFFFFFF);
    EXPECT_EQ(Lines(), std::vector<std::string>{"abc"});
}

TEST_F(TextPanelTest, MissingDefaultFontMeasuresNothing)
{
    // Without the font every text counts as 0 pixels wide. The 43 characters, 430 pixels in the
    // test font, stay on one line, and the corner text starts at 50 - 0 - 2 = 48.
    RemoveFont();
    SetViewWidth(50);
    mPanel.AddLine("a line far wider than fifty pixels would be", 0, 0xFFFFFF);
    EXPECT_EQ(Lines(), std::vector<std::string>{"a line far wider than fifty pixels would be"});
    mPanel.AddCornerText("corner", 0xFFFFFF);
    EXPECT_EQ(Item(0).mX, 50 - 0 - 2);
}

// Slots fill in the order overlay, corner, messages, and each row lies 18 pixels below the last.
// The empty overlay line still takes a slot and a row. The message is in slot 3 but on the third
// row, at 25 + 36 = 61, since the corner text uses a slot without using a row.
TEST_F(TextPanelTest, OverlayLinesAndCornerTextComeBeforeTheMessageLines)
{
    SetViewWidth(640);
    mDisplay.mHeight = 480;
    mPanel.AddLine("message", 0, 0xFFFFFF);
    mPanel.AddOverlayLine("", 0xFFFFFF);
    mPanel.AddOverlayLine("POSITION: 1.0 2.0 3.0", 0xFFFFFF);
    mPanel.AddCornerText("tip", 0xFFFFFF);
    mPanel.Update();

    EXPECT_EQ(Item(0).mX, 10);
    EXPECT_EQ(Item(0).mY, 25);
    EXPECT_EQ(Item(1).mY, 25 + 18);
    EXPECT_EQ(Item(1).mColor, static_cast<int32_t>(TextPanel::kOverlayColour));
    // The corner text sits at the bottom right of the view.
    EXPECT_EQ(Item(2).mX, 640 - 3 * kGlyphWidth - 2);
    EXPECT_EQ(Item(2).mY, 480 - kGlyphHeight - 2);
    EXPECT_STREQ(Item(2).mText, "tip");
    // Its slot does not push the message line down.
    EXPECT_STREQ(Item(3).mText, "message");
    EXPECT_EQ(Item(3).mY, 25 + 2 * 18);
    EXPECT_EQ(Item(3).mColor, 0xFFFFFF);
    EXPECT_TRUE(Item(3).mPending);
    // The next frame starts without overlay lines.
    EXPECT_EQ(mPanel.mOverlayCount, 0);
    EXPECT_EQ(mPanel.mCornerShift, 0);
}

// The first update shows the overlay line and resets the overlay count but leaves the panel
// visible. Only the second finds neither messages nor overlay lines and hides it.
TEST_F(TextPanelTest, PanelWithNothingLeftHidesAtTheNextUpdate)
{
    mPanel.AddOverlayLine("stats", 0xFFFFFF);
    mPanel.Update();
    EXPECT_TRUE(mPanel.mVisible);
    mPanel.Update();
    EXPECT_FALSE(mPanel.mVisible);
}

} // namespace
