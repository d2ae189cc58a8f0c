// The push button: press and release messages, toggle and radio rules, the
// looks, hot keys, hover, the click sound, the image strip and the label.
#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "common/renderer/BitmapFont.h"
#include "platform/win32/Window.h"

namespace {

using namespace ui_test;

// Drives a button with synthetic mouse messages sent through the shared manager and checks the
// look in mState, the messages its parent receives, and the sounds or pixels that result. Most
// cases build a small tree with Make, then act through Click or raw Mouse calls. MessagesSeen
// returns entries of the form "receiver:code:sender", so "Root:24:B" is an activation that B
// reported to Root. Scripted cursor and key states must be set before the mouse message whose
// handling depends on them. A few cases skip the mouse and call SetOn, Enable, SetText,
// HandleCommand or Draw directly.
class ButtonTest : public UITest
{
protected:
    // A root with one button "B" at (100, 100) of 80 x 20, configured by
    // the given keyword lines, and a plain component "Elsewhere".
    VButton* Make(const std::string& keywords)
    {
        // The previous tree goes first, so a test may call Make several times. A button pointer
        // from an earlier call must not be used afterwards.
        mManager->DeleteRoot();
        // The keyword lines are spliced in just before the brace that closes B, so each must end
        // with its own newline, or that brace would join the last keyword.
        EXPECT_TRUE(Load("RecordingContainer Root 0 0 640 480\n"
                         "VButton B 100 100 80 20\n" +
                         keywords +
                         "}\n"
                         "VComponent Elsewhere 300 300 50 50\n"
                         "}\n"
                         "}\n"));
        // Whatever loading put in the journal is dropped, so MessagesSeen starts with the test's
        // own actions.
        Journal().clear();
        return FindAs<VButton>("B");
    }
    // The default point lies 10 pixels inside B's top left corner. No mouse move is sent, so a
    // test about hovering has to send one itself.
    void Click(int x = 110, int y = 110)
    {
        mManager->Mouse(WM_LBUTTONDOWN, x, y);
        mManager->Mouse(WM_LBUTTONUP, x, y);
    }
};

TEST_F(ButtonTest, PressThenActivateOnReleaseOverTheButton)
{
    VButton* button = Make(".set_sound click.wav\n");
    // An uncommon volume, so that finding 55 in the recorded play shows the manager's setting
    // reached the sound.
    mManager->mSoundVolume = 55.0f;
    mManager->Mouse(WM_LBUTTONDOWN, 110, 110);
    EXPECT_EQ(button->mState, VButton::kLookPressed);
    EXPECT_TRUE(button->IsAttribute(kAttrPressed));
    mManager->Mouse(WM_LBUTTONUP, 110, 110);
    EXPECT_EQ(button->mState, VButton::kLookNormal);
    // Code 29 goes out on the press and 24 on the release, both to the parent and in that order.
    EXPECT_EQ(MessagesSeen(), (std::vector<std::string>{"Root:29:B", "Root:24:B"}));
    ASSERT_EQ(mManager->mSounds.mPlays.size(), 1u);
    EXPECT_EQ(mManager->mSounds.mPlays[0].name, "click.wav");
    EXPECT_FLOAT_EQ(mManager->mSounds.mPlays[0].volume, 55.0f);
    EXPECT_FALSE(mManager->mSounds.mPlays[0].loop);
}

TEST_F(ButtonTest, ReleaseElsewhereDoesNotActivate)
{
    VButton* button = Make("");
    // This move puts the pointer over B, so that the later move to (310, 310) counts as leaving
    // it.
    mManager->Mouse(WM_MOUSEMOVE, 110, 110);
    mManager->Mouse(WM_LBUTTONDOWN, 110, 110);
    mManager->Mouse(WM_MOUSEMOVE, 310, 310);
    EXPECT_EQ(button->mState, VButton::kLookNormal) << "leaving unpresses it";
    mManager->Mouse(WM_LBUTTONUP, 310, 310);
    // The activation comes from the component under the pointer at the release. B reported the
    // press with 29, yet 24 is sent by Elsewhere.
    EXPECT_EQ(MessagesSeen(), (std::vector<std::string>{"Root:29:B", "Root:24:Elsewhere"}));
}

TEST_F(ButtonTest, ToggleAndRadioRules)
{
    struct Case
    {
        const char* style;
        std::vector<int> looks;   // the look after each of three clicks
    };
    // BUTTON_TOGGLE alone is switched on by the first click and stays on: 1, 1, 1. Together with
    // BUTTON_RADIO each click flips it: 1, 0, 1. Without either style the look is back at 0 after
    // each release.
    const Case cases[] = {
        {".set_style BUTTON_TOGGLE\n", {1, 1, 1}},
        {".set_style BUTTON_TOGGLE BUTTON_RADIO\n", {1, 0, 1}},
        {"", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // A fresh tree for each style, so neither the look nor the journal carries over from the
        // row before.
        VButton* button = Make(c.style);
        std::vector<int> looks;
        for (int i = 0; i < 3; ++i) {
            Click();
            looks.push_back(button->mState);
        }
        EXPECT_EQ(looks, c.looks) << c.style;
        // The search also matches the row with both styles, so both toggle rows expect no
        // activation message.
        const bool toggle = std::string(c.style).find("TOGGLE") != std::string::npos;
        int activations = 0;
        for (const std::string& m : MessagesSeen())
            activations += m == "Root:24:B";
        // Toggles change their look without sending 24 to the parent. The plain button sends it
        // once per release, 3 times for three clicks.
        EXPECT_EQ(activations, toggle ? 0 : 3) << c.style;
        mManager->DeleteRoot();
    }
}

TEST_F(ButtonTest, DisablingAnOnToggleSwitchesItOff)
{
    VButton* button = Make(".set_style BUTTON_TOGGLE\n");
    // Switched on by a call instead of a click, which keeps the journal empty for the check on
    // messages below.
    button->SetOn(true);
    EXPECT_TRUE(button->IsOn());
    button->Enable(false);
    EXPECT_EQ(button->mState, VButton::kLookDisabled);
    // Disabling clears the pressed attribute along with the look. That is why enabling the button
    // again gives the normal look and not the on look.
    EXPECT_FALSE(button->IsAttribute(kAttrPressed));
    Click();
    EXPECT_TRUE(MessagesSeen().empty()) << "a disabled button takes no presses";
    button->Enable(true);
    EXPECT_EQ(button->mState, VButton::kLookNormal);
}

TEST_F(ButtonTest, HotKeyProcessing)
{
    struct Case
    {
        const char* text;
        const char* label;
        char key;
        // Position of the hot key in the label after the tilde has been removed, or -1 when there
        // is none.
        int index;
    };
    // The first tilde with a character after it is removed, and that character becomes the key. In
    // "Save ~As" the tilde stands at 5, so 'A' moves to index 5 of "Save As". A tilde at the very
    // end marks nothing and stays in the label. In "~~x" the first tilde marks the second, which
    // leaves "~x" with '~' as the key.
    const Case cases[] = {
        {"~Quit", "Quit", 'Q', 0},
        {"Save ~As", "Save As", 'A', 5},
        {"Tilde~", "Tilde~", 0, -1},
        {"~~x", "~x", '~', 0},
        {"Plain", "Plain", 0, -1},
    };
    for (const Case& c : cases) {
        VButton button;
        button.SetDefaultAttributes();
        button.SetText(String(c.text));
        EXPECT_EQ(button.mText, c.label) << c.text;
        EXPECT_EQ(button.mHotkeyChar, c.key) << c.text;
        EXPECT_EQ(button.mHotkeyIndex, c.index) << c.text;
    }
}

TEST_F(ButtonTest, SlidingOntoAButtonWithTheButtonHeldPressesOnlyTheOneThatTookThePress)
{
    // Press somewhere, slide off and onto "Exit" with the button held (as a
    // real mouse reports it), release there: only a press that began on
    // "Exit" shows it pressed and activates it.
    struct Case
    {
        const char* name;
        int pressX;
        int pressY;
        // Whether Exit looks pressed once the pointer comes back onto it, before the release.
        bool pressedOnReturn;
        std::vector<std::string> messages;
    };
    // All four rows release over Exit, but only the first sends 24. A button thus differs from a
    // plain component, which reports activation for a press that began elsewhere, as
    // ReleaseElsewhereDoesNotActivate shows. The last two rows expect an empty journal because
    // neither a plain component nor the container sends 29 when pressed.
    const Case cases[] = {
        {"its own press", 110, 210, true, {"Root:29:Exit", "Root:24:Exit"}},
        {"a press on another button", 110, 110, false, {"Root:29:Play"}},
        {"a press on a plain component", 310, 310, false, {}},
        {"a press on the container", 500, 10, false, {}},
    };
    for (const Case& c : cases) {
        mManager->DeleteRoot();
        ASSERT_TRUE(Load("RecordingContainer Root 0 0 640 480\n"
                         "VButton Play 100 100 80 20\n"
                         "}\n"
                         "VButton Exit 100 200 80 20\n"
                         "}\n"
                         "VComponent Elsewhere 300 300 50 50\n"
                         "}\n"
                         "}\n"));
        Journal().clear();
        // Looked up again in each pass, since the tree was deleted and reloaded above.
        VButton* exit = FindAs<VButton>("Exit");
        mManager->Mouse(WM_MOUSEMOVE, c.pressX, c.pressY);
        // The scripted key state covers the press and both moves and ends just before the release,
        // so code that asks for the button's state sees it held for exactly the length of the
        // drag.
        ScriptKeyState(VK_LBUTTON, true);
        mManager->Mouse(WM_LBUTTONDOWN, c.pressX, c.pressY);
        // This point lies on bare Root, so the pointer leaves the pressed child in one move and
        // enters Exit in another.
        mManager->Mouse(WM_MOUSEMOVE, 500, 50);
        mManager->Mouse(WM_MOUSEMOVE, 110, 210);
        EXPECT_EQ(exit->mState, c.pressedOnReturn ? VButton::kLookPressed : VButton::kLookNormal) << c.name;
        ScriptKeyState(VK_LBUTTON, false);
        mManager->Mouse(WM_LBUTTONUP, 110, 210);
        EXPECT_EQ(exit->mState, VButton::kLookNormal) << c.name;
        EXPECT_EQ(MessagesSeen(), c.messages) << c.name;
    }
}

TEST_F(ButtonTest, DoubleClickActivatesOnBothReleases)
{
    VButton* button = Make("");
    Click();
    // Windows sends WM_LBUTTONDBLCLK in place of the second WM_LBUTTONDOWN, so the button has to
    // treat it as a press as well.
    mManager->Mouse(WM_LBUTTONDBLCLK, 110, 110);
    EXPECT_EQ(button->mState, VButton::kLookPressed);
    mManager->Mouse(WM_LBUTTONUP, 110, 110);
    // The second press is reported as 30 instead of 29, while the release after it sends the same
    // 24 as the first.
    EXPECT_EQ(MessagesSeen(), (std::vector<std::string>{"Root:29:B", "Root:24:B", "Root:30:B", "Root:24:B"}));
}

TEST_F(ButtonTest, HighlightOnMouseMoveFollowsTheMouseAndTheCursor)
{
    VButton* button = Make(".set_style HIGHLIGHT_ON_MOUSE_MOVE\n");
    mManager->Mouse(WM_MOUSEMOVE, 110, 110);
    EXPECT_EQ(button->mState, VButton::kLookHighlighted);
    mManager->Mouse(WM_LBUTTONDOWN, 110, 110);
    EXPECT_EQ(button->mState, VButton::kLookPressed);
    // The release looks at the real cursor: inside gives the highlight back.
    ScriptCursorPos(110, 110);
    mManager->Mouse(WM_LBUTTONUP, 110, 110);
    EXPECT_EQ(button->mState, VButton::kLookHighlighted);
    mManager->Mouse(WM_MOUSEMOVE, 500, 10);
    EXPECT_EQ(button->mState, VButton::kLookNormal);
    mManager->Mouse(WM_LBUTTONDOWN, 110, 110);
    // The release message still says (110, 110), inside B, while the scripted cursor is outside.
    // The normal look afterwards shows that the cursor decides, not the point in the message.
    ScriptCursorPos(500, 10);
    mManager->Mouse(WM_LBUTTONUP, 110, 110);
    EXPECT_EQ(button->mState, VButton::kLookNormal);
}

TEST_F(ButtonTest, RoleFiveLightsAndPresses)
{
    VButton* button = Make(".set_style HIGHLIGHT_ON_MOUSE_MOVE\n");
    // Holding role 5 lights the button without any mouse message.
    mManager->SetRoleComponent(button, 5);
    EXPECT_EQ(button->mState, VButton::kLookHighlighted);
    mManager->SetRoleComponent(nullptr, 5);
    EXPECT_EQ(button->mState, VButton::kLookNormal);
    // With the selected attribute already set, the same change of role gives the pressed look
    // instead of the highlight.
    button->SetAttribute(kAttrSelected, true);
    mManager->SetRoleComponent(button, 5);
    EXPECT_EQ(button->mState, VButton::kLookPressed);
    mManager->SetRoleComponent(nullptr, 5);
    // Losing the role removes the selected attribute too, not just the look.
    EXPECT_FALSE(button->IsAttribute(kAttrSelected));
    EXPECT_EQ(button->mState, VButton::kLookNormal);
}

TEST_F(ButtonTest, NoMouseClickIgnoresTheMouse)
{
    // The highlight style is added so that the test also shows hovering being ignored, not just
    // clicks.
    VButton* button = Make(".set_style NO_MOUSECLICK HIGHLIGHT_ON_MOUSE_MOVE\n");
    mManager->Mouse(WM_MOUSEMOVE, 110, 110);
    Click();
    mManager->Mouse(WM_LBUTTONDBLCLK, 110, 110);
    EXPECT_EQ(button->mState, VButton::kLookNormal);
    EXPECT_TRUE(MessagesSeen().empty());
}

TEST_F(ButtonTest, DoubleClickAndBlinkCommands)
{
    VButton* button = Make(".set_style BUTTON_BLINK\n");
    mManager->Mouse(WM_LBUTTONDBLCLK, 110, 110);
    // No plain press came first and no release follows, so 30 stands alone.
    EXPECT_EQ(MessagesSeen(), (std::vector<std::string>{"Root:30:B"}));
    EXPECT_TRUE(button->HandleCommand(UIMessage(kUIStartBlink)));
    EXPECT_TRUE(button->mBlinkOn && button->mBlinkOn2);
    EXPECT_TRUE(button->HandleCommand(UIMessage(kUIStopBlink)));
    EXPECT_FALSE(button->mBlinkOn || button->mBlinkOn2);
    // The value is stored although the result is false, so false does not mean that the command
    // had no effect.
    EXPECT_FALSE(button->HandleCommand(UIMessage(kUISetValue, 4)));
    EXPECT_EQ(button->mValue, 4);
}

TEST_F(ButtonTest, ImageStripFramesFollowTheLook)
{
    VButton* button = Make("");
    // Four frames of the button's own size, 80 x 20, stacked from top to bottom. Frame f fills
    // rows f * 20 up to (f + 1) * 20 - 1, so frame 2 covers rows 40 to 59.
    auto strip = MakeSurface(80, 80);
    const uint16_t frames[4] = {0x1111, 0x2222, 0x3333, 0x4444};
    for (int f = 0; f < 4; ++f) {
        RECT rect{0, f * 20, 80, (f + 1) * 20};
        strip->Fill(&rect, frames[f]);
    }
    button->SetSurface(strip.get());
    auto target = MakeSurface(640, 480);
    struct Case
    {
        int look;
        uint16_t shown;
    };
    // Frames are not stored in the order of the look numbers: look 2 takes the second frame and
    // look 1 the third. Looks 0 and 3 match their positions.
    const Case cases[] = {{0, 0x1111}, {2, 0x2222}, {1, 0x3333}, {3, 0x4444}};
    for (const Case& c : cases) {
        button->mState = c.look;
        button->Draw(target.get());
        EXPECT_EQ(Pixel(*target, 100, 100), c.shown) << c.look;
        // (179, 119) is the button's last pixel, from 100 + 80 - 1 and 100 + 20 - 1. Column 180 is
        // the first one outside and must stay untouched.
        EXPECT_EQ(Pixel(*target, 179, 119), c.shown) << c.look;
        EXPECT_EQ(Pixel(*target, 180, 100), 0) << c.look;
    }
}

TEST_F(ButtonTest, FillsTheWholeRectangleInTheLooksColour)
{
    VButton* button = Make(".set_pressed_color 0 255 0\n.set_background_color 8 0 0\n");
    auto target = MakeSurface(640, 480);
    button->Draw(target.get());
    RECT area{100, 100, 180, 120};
    // The first number of a colour keyword lands in the lowest byte, so "8 0 0" is 0x000008. All
    // 1600 pixels are filled, whereas the base component leaves out its last column and row.
    EXPECT_EQ(CountPixels(*target, RawPixel(0x000008), &area), 80 * 20);
    // The attribute is enough to choose the pressed colour; the test neither presses the mouse nor
    // writes mState.
    button->SetAttribute(kAttrPressed, true);
    button->Draw(target.get());
    EXPECT_EQ(CountPixels(*target, RawPixel(0x00FF00), &area), 80 * 20);
}

TEST_F(ButtonTest, LabelIsCentredInTheLooksColour)
{
    // NO_BACKGROUND keeps the button from painting behind its label. The strips on either side
    // therefore stay 0, and the target has to be cleared by hand before the second draw, or the
    // old white glyphs would remain.
    VButton* button = Make(".set_text ABC\n.set_text_color 255 255 255\n.set_style NO_BACKGROUND\n");
    button->SetFont(MakeFont(8, 10), -1);
    auto target = MakeSurface(640, 480);
    button->Draw(target.get());
    // Three cells of 8 plus two gaps of 1: 26 wide, starting at 100 + 27.
    const uint16_t white = ColorRefPixel(0xFFFFFF);
    RECT left{100, 100, 127, 120};
    // A cell 10 high in a button 20 high leaves 5 rows above it, so the label covers rows 105 to
    // 114.
    RECT text{127, 105, 153, 115};
    RECT right{153, 100, 180, 120};
    EXPECT_EQ(CountPixels(*target, white, &left), 0);
    EXPECT_EQ(CountPixels(*target, white, &right), 0);
    EXPECT_GT(CountPixels(*target, white, &text), 6);
    EXPECT_EQ(Pixel(*target, 127, 105), white) << "each glyph's frame pixel";
    // The label's last column: 127 + 26 - 1 = 152.
    EXPECT_EQ(Pixel(*target, 152, 105), white);

    // Disabled: the disabled colour.
    FillSurface(*target, 0);
    button->Enable(false);
    button->Draw(target.get());
    EXPECT_EQ(CountPixels(*target, white), 0);
    EXPECT_EQ(Pixel(*target, 127, 105), ColorRefPixel(button->mDisabledColor));
}

TEST_F(ButtonTest, SecondLabelShowsWhileAToggleIsOn)
{
    VButton* button = Make(".set_text Off\n.set_text2 On\n.set_style BUTTON_TOGGLE EMPTY\n");
    EXPECT_EQ(button->mText, "Off");
    // The two strings change places, so a second call would restore them. The call is made
    // directly here, without a click or SetOn.
    button->SwapTexts();
    EXPECT_EQ(button->mText, "On");
    EXPECT_EQ(button->mText2, "Off");
}

} // namespace
