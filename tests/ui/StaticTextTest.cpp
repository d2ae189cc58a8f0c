// The static text: sizing from its text, justification and shadows, the
// disabled colour and the set-text command.
#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "common/renderer/BitmapFont.h"
#include "ui/VStaticText.h"

namespace {

using namespace ui_test;

// Fixture for labels built in code rather than loaded from a layout, so a test can draw one on its
// own small surface and look at the pixels.
class StaticTextTest : public UITest
{
protected:
    // A static text at (x, 50) of w x h with the 8 x 10 test font.
    std::unique_ptr<VStaticText> Make(const char* text, int x, int w, int h, std::initializer_list<const char*> lines = {})
    {
        // The text and the size are set first, the keyword lines follow and the font comes last.
        // With a size given that is not 0, the label keeps that size instead of taking the text's.
        auto label = std::make_unique<VStaticText>();
        label->SetDefaultAttributes();
        label->MoveTo(x, 50, false);
        label->SetSize(w, h);
        label->SetText(String(text));
        for (const char* line : lines)
            EXPECT_TRUE(label->ParseKeyword(String(line), -1, -1)) << line;
        label->SetFont(MakeFont(8, 10), -1);
        return label;
    }

    // Leftmost and rightmost columns holding the colour, -1 when none.
    static std::pair<int, int> Columns(Surface& surface, uint16_t value)
    {
        // Columns are scanned from left to right and left at their first hit, so the first match
        // fixes the left edge and the latest match ends up as the right one.
        int first = -1;
        int last = -1;
        for (int x = 0; x < surface.mWidth; ++x)
            for (int y = 0; y < surface.mHeight; ++y)
                if (Pixel(surface, x, y) == value) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        return {first, last};
    }
};

TEST_F(StaticTextTest, ZeroSizeBecomesTheTextSize)
{
    // The first label leaves both sizes at 0, the second only its width. Each direction is
    // therefore worked out by itself.
    ASSERT_TRUE(Load("VContainer Root 0 0 640 480\n"
                     "VStaticText Label 10 10 0 0\n"
                     ".set_font default.bmp\n"
                     ".set_text Hello\n"
                     "}\n"
                     "VStaticText Fixed 10 40 0 30\n"
                     ".set_font default.bmp 3\n"
                     ".set_text Hello\n"
                     "}\n"
                     "}\n"));
    auto* label = FindAs<VStaticText>("Label");
    // Five 11-pixel cells with a spacing of 1, less the last spacing.
    EXPECT_EQ(label->mWidth, 59);
    EXPECT_EQ(label->mHeight, 11);
    auto* fixed = FindAs<VStaticText>("Fixed");
    // The same 11-pixel cells with a spacing of 3 advance by 14, and the last spacing is dropped:
    // 70 - 3 = 67. The height of 30 was given and stays.
    EXPECT_EQ(fixed->mWidth, 5 * 14 - 3);
    EXPECT_EQ(fixed->mHeight, 30);
    EXPECT_TRUE(label->mNoBackground);
    EXPECT_TRUE(label->IsAttribute(kAttrEnabled));
}

TEST_F(StaticTextTest, JustificationPlacesTheText)
{
    const uint16_t white = ColorRefPixel(0xFFFFFF);
    struct Case
    {
        const char* text;
        int width;
        std::initializer_list<const char*> lines;
        // Expected top left pixel of the text on the surface. Centred, "AB" starts at 100 + 43 / 2
        // = 121 and row 60. The 89-pixel text does not fit in 60, so centring stops at the left
        // edge, 100, while right justification lets it begin at 71, left of the component.
        int firstColumn;
        int firstRow;
    };
    // "AB" is 17 wide, "ABCDEFGHIJ" 89 wide; the component starts at x 100.
    const Case cases[] = {
        {"AB", 60, {}, 100 + (60 - 17) / 2, 50 + (30 - 10) / 2},
        {"ABCDEFGHIJ", 60, {}, 100, 60},
        {"AB", 60, {".set_style JUSTIFY_RIGHT JUSTIFY_TOP"}, 100 + 60 - 17, 50},
        {"ABCDEFGHIJ", 60, {".set_style JUSTIFY_RIGHT"}, 100 + 60 - 89, 60},
        {"AB", 60, {".set_style JUSTIFY_LEFT JUSTIFY_BOTTOM"}, 100, 50 + 30 - 10},
        {"AB", 60, {".set_style JUSTIFY_NONE"}, 100, 50},
    };
    for (const Case& c : cases) {
        // A fresh surface for each case, as white left from an earlier label would shift the first
        // column found.
        auto target = MakeSurface(300, 120);
        auto label = Make(c.text, 100, c.width, 30, c.lines);
        label->Draw(target.get());
        EXPECT_EQ(Columns(*target, white).first, c.firstColumn) << c.text << " " << label->mStyle;
        EXPECT_EQ(Pixel(*target, c.firstColumn, c.firstRow), white) << c.text << " " << label->mStyle;
    }
}

TEST_F(StaticTextTest, ShadowsAndTheDisabledColour)
{
    auto target = MakeSurface(300, 120);
    auto label = Make("A", 100, 8, 10, {".set_style JUSTIFY_NONE DROP_SHADOW_2", ".set_disabled_text_color 0 255 0"});
    // The whole style is compared, so any further bit left set beside the shadow would fail here.
    EXPECT_EQ(label->mStyle, 0x200u);
    label->Draw(target.get());
    const uint16_t white = ColorRefPixel(0xFFFFFF);
    EXPECT_EQ(Pixel(*target, 100, 50), white);
    // The shadow is drawn in colour 0 on a black target: nothing to see but
    // the text itself sits where it should.
    label->Enable(false);
    // The white letter of the first drawing has to go, or the count of white pixels below could
    // not be 0.
    FillSurface(*target, 0);
    label->Draw(target.get());
    EXPECT_EQ(Pixel(*target, 100, 50), ColorRefPixel(0x00FF00));
    EXPECT_EQ(CountPixels(*target, white), 0);
}

TEST_F(StaticTextTest, SetTextCommandKeepsTheSize)
{
    auto label = Make("Old", 0, 40, 12);
    const char* text = "A much longer text";
    // The text travels as a pointer inside the integer parameter of the message.
    EXPECT_TRUE(label->HandleCommand(UIMessage(kUISetText, reinterpret_cast<intptr_t>(text))));
    EXPECT_EQ(label->mText, "A much longer text");
    // Drawn with this font the new text would need 18 * 9 - 1 = 161 pixels, yet the width stays at
    // 40.
    EXPECT_EQ(label->mWidth, 40);
    EXPECT_FALSE(label->HandleCommand(UIMessage(kUISetValue, 3)));
}

TEST_F(StaticTextTest, NothingIsDrawnWithoutAFontOrText)
{
    auto target = MakeSurface(100, 100);
    // Built by hand because Make would give it a font.
    VStaticText label;
    label.SetDefaultAttributes();
    label.SetSize(50, 20);
    label.SetText(String("X"));
    label.Draw(target.get());
    EXPECT_EQ(CountPixels(*target, 0), 100 * 100);
    // The keyword counts as handled even though the font cannot be loaded; the failure shows only
    // in mFont staying null.
    EXPECT_TRUE(label.ParseKeyword(String(".set_font no-such-font.bmp"), -1, -1));
    EXPECT_EQ(label.mFont, nullptr);
}

} // namespace
