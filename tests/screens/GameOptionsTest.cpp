/*
 * Drives the options screen through the messages and keys a player would cause, and checks both
 * directions: stored options to controls, and controls back to options. A test that cares about
 * starting values puts them in the shared options first and then calls LoadOptions, because
 * loading the screen fills the controls from them. After that the helpers find controls by name,
 * operate them, and the test compares the options, the display's requested mode or the renderer.
 * The conversions for gamma and ports are also checked directly. The music test at the end stands
 * apart: it loads no screen and runs a CD player over wave files it writes itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "MenuScreensTestSupport.h"
#include "app/ShellInputHandler.h"
#include "common/renderer/BitmapFont.h"
#include "common/renderer/Renderer.h"
#include "fixtures/MainMenuLayout.h"
#include "fixtures/MemorySurface.h"
#include "fixtures/OptionsLayout.h"
#include "fixtures/WaveWriter.h"
#include "platform/mci/Mci.h"
#include "screens/GameOptions.h"
#include "sound/CDAudio.h"
#include "sound/SoundTestSupport.h"
#include "ui/VButton.h"
#include "ui/VDropDownListBox.h"
#include "ui/VSlider.h"
#include "ui/VStaticText.h"
#include "ui/VTextBtnBox.h"
#include "ui/VTextComponent.h"

// A named namespace: the test programs may be unity builds.
namespace gameoptionstest {

using menutest::MenuScreensTest;

// Turns a null buffer into an empty string, since building a std::string from a null pointer is
// undefined. An unset String therefore compares equal to "".
std::string Text(const String& text)
{
    const char* bytes = text;
    return bytes != nullptr ? bytes : "";
}

// Holds the loaded screen and the helpers that work on it. The helpers go through mScreen without
// checking it, so LoadOptions has to run before any of them.
class GameOptionsTest : public MenuScreensTest
{
protected:
    // The renderer is a global that lives longer than a test. Its gamma is set to 1.0 on both
    // sides, so a test that ends on 0.5 doesn't hand that value to the next one.
    GameOptionsTest() { gRenderer.SetGamma(1.0f); }
    ~GameOptionsTest() override { gRenderer.SetGamma(1.0f); }

    // Options meant to appear in the controls must be set before this call; later changes to them
    // reach the options object and not the controls already filled. The main menu is loaded too
    // because leaving the options screen switches to it.
    GameOptions& LoadOptions()
    {
        Load({fixtures::MainMenuScreen(), fixtures::GameOptionsScreen()});
        mScreen = Find<GameOptions>("GameOptions");
        EXPECT_NE(mScreen, nullptr);
        return *mScreen;
    }
    // The dynamic_cast gives null for a child of another type just as for a null child, so a
    // control that changed its class shows up as a missing one.
    VButton* Button(const char* name) { return dynamic_cast<VButton*>(mScreen->FindChild(name)); }
    VSlider* Slider(const char* name) { return dynamic_cast<VSlider*>(mScreen->FindChild(name)); }
    VTextComponent* Entry(const char* name) { return dynamic_cast<VTextComponent*>(mScreen->FindChild(name)); }
    // The text "<missing>" can equal no number, so an absent label fails the comparison with a
    // readable message instead of crashing the test.
    std::string Number(const char* name)
    {
        auto* label = dynamic_cast<VStaticText*>(mScreen->FindChild(name));
        return label != nullptr ? Text(label->mText) : "<missing>";
    }
    // An absent button reads as off. A true result therefore also proves that the button exists,
    // while a false one does not.
    bool IsOn(const char* name)
    {
        VButton* button = Button(name);
        return button != nullptr && button->IsOn();
    }
    // Looks at the child's own visible attribute; whether the screen around it is showing plays no
    // part.
    bool Shown(const char* name)
    {
        VComponent* child = mScreen->FindChild(name);
        return child != nullptr && child->IsAttribute(kAttrVisible);
    }
    // The player moves a slider: the screen hears kUIValueChanged.
    void MoveSlider(const char* name, int value)
    {
        VSlider* slider = Slider(name);
        ASSERT_NE(slider, nullptr) << name;
        // Nothing is sent by hand here, unlike in PressToggle: SetValue itself has to bring the
        // change to the screen.
        slider->SetValue(value);
    }
    // The player presses a toggle: it changes, then the screen hears it.
    void PressToggle(const char* name, bool on)
    {
        VButton* button = Button(name);
        ASSERT_NE(button, nullptr) << name;
        button->SetOn(on);
        // The message is the same for on and off. The new state is in the button, which is why
        // SetOn has to come first.
        mScreen->HandleMessage(UIMessage(kUIPressed, 0, 0, button));
    }
    // The player types into an entry that reports every key.
    bool Type(const char* name, const std::string& text)
    {
        VTextComponent* entry = Entry(name);
        // ASSERT_NE returns without a value and so can't be used in a function returning bool. The
        // expectation plus the early return does the same job.
        EXPECT_NE(entry, nullptr) << name;
        if (entry == nullptr)
            return false;
        entry->mMaxChars = -1; // the screen's own cut, not the field's limit
        entry->SetText(String(text.c_str()));
        return mScreen->HandleMessage(UIMessage(kUIActivated, 0, 0, entry));
    }

    // Null until LoadOptions finds the screen among the loaded ones. The fixture borrows the
    // pointer and never deletes it.
    GameOptions* mScreen = nullptr;
};

// The values are chosen so that toggles differ from one another and each slider has its own
// position, which makes a control wired to the wrong option show up.
TEST_F(GameOptionsTest, ControlsShowTheOptionsAtLoad)
{
    Options& options = AppOptionsRef();
    options.mFogOn = true;
    options.mCloudsOn = false;
    options.mMusicOn = 0;
    options.mShowIntroMovies = 1;
    options.mBehindFirewall = true;
    options.mPasswordRequired = false;
    options.mUseHardware = 1;
    options.mScreenWidth = 800;
    options.mScreenHeight = 600;
    // Set to agree with the stored width, so the two resolution toggles have one right answer.
    mApp.mDisplay->mRequestedWidth = 800;
    options.m3DSoundVolume = 70;
    options.m2DSoundVolume = 40;
    options.mUISoundVolume = 100;
    options.mGamma = 2.0;
    options.mScreenSize = 8;
    options.mDetailLevel = 3;
    options.mPlayerName = String("Kim");
    options.mGameName = String("Night");
    options.mPassword = String("hidden");
    options.mJoinPort = 3000;
    options.mAnnouncePort = 3001;
    options.mInfoPort = 3002;
    LoadOptions();

    const struct
    {
        const char* name;
        bool on;
    } toggles[] = {{"Fog", true},          {"Clouds", false},       {"Music", false},
                   {"Movies", true},       {"Behindfirewall", true}, {"PasswordBtn", false},
                   {"Hardware", true},     {"SixForty", false},     {"EightHundred", true}};
    for (const auto& row : toggles)
        EXPECT_EQ(IsOn(row.name), row.on) << row.name;

    const struct
    {
        const char* slider;
        const char* number;
        // Expected both as the slider's value and as the text of the label beside it. Volumes run
        // in steps of ten, so 70 gives 7 and 100 gives 10, while the screen size of 8 is used as
        // it is.
        int position;
    } sliders[] = {{"Slider3", "SoundVolNum", 7},
                   {"EnviroSlider", "EnviroVolNum", 4},
                   {"Slider2", "SoundUIVolNum", 10},
                   // (2.0 - 0.5) / 4.5 x 9 = 3
                   {"Slider4", "GammaNum", 3},
                   {"Slider5", "ScreensizeNum", 8}};
    for (const auto& row : sliders) {
        ASSERT_NE(Slider(row.slider), nullptr) << row.slider;
        EXPECT_EQ(Slider(row.slider)->GetValue(), row.position) << row.slider;
        EXPECT_EQ(Number(row.number), std::to_string(row.position)) << row.number;
    }
    EXPECT_EQ(Number("GraphicNum"), "3");
    // Setting the controls wrote nothing back.
    EXPECT_DOUBLE_EQ(options.mGamma, 2.0);
    // The fixture started the renderer at 1.0, so 2.0 here means that loading the screen applied
    // the stored gamma.
    EXPECT_FLOAT_EQ(gRenderer.mGamma, 2.0f);

    const struct
    {
        const char* name;
        const char* text;
    } entries[] = {{"PlayerNameEntry", "Kim"}, {"GameNameEntry", "Night"},   {"ServerPasswordEntry", "hidden"},
                   {"JoinPortEntry", "3000"},  {"AnnouncePortEntry", "3001"}, {"InfoPortEntry", "3002"}};
    for (const auto& row : entries) {
        ASSERT_NE(Entry(row.name), nullptr) << row.name;
        EXPECT_EQ(Text(Entry(row.name)->mText), row.text) << row.name;
        // The flag makes an entry report while it is being typed into, which is what lets the
        // options follow each key.
        EXPECT_TRUE(Entry(row.name)->mNotifyKeys) << row.name;
    }
    EXPECT_TRUE(Entry("ServerPasswordEntry")->IsMasked());
    EXPECT_FALSE(Entry("PlayerNameEntry")->IsMasked());
    EXPECT_FALSE(Shown("GreyRez"));
    EXPECT_TRUE(Button("EightHundred")->IsAttribute(kAttrEnabled));
}

// Without hardware, loading the screen overrides a stored 800 by 600 in both the options and the
// display's requested mode, and disables the larger choice. Switching the hardware off later has
// to force the same fallback.
TEST_F(GameOptionsTest, SoftwareModeOffersOnly640By480)
{
    Options& options = AppOptionsRef();
    options.mUseHardware = 0;
    options.mScreenWidth = 800;
    options.mScreenHeight = 600;
    mApp.mDisplay->mRequestedWidth = 800;
    mApp.mDisplay->mRequestedHeight = 600;
    LoadOptions();
    EXPECT_EQ(options.mScreenWidth, 640);
    EXPECT_EQ(options.mScreenHeight, 480);
    EXPECT_EQ(mApp.mDisplay->mRequestedWidth, 640);
    EXPECT_EQ(mApp.mDisplay->mRequestedHeight, 480);
    EXPECT_TRUE(IsOn("SixForty"));
    EXPECT_FALSE(IsOn("EightHundred"));
    EXPECT_FALSE(Button("EightHundred")->IsAttribute(kAttrEnabled));
    EXPECT_TRUE(Shown("GreyRez"));

    // Turning the hardware on uncovers the choice and tells the player the
    // change waits for the next start; the 800 by 600 toggle then sets both
    // the options and the display's requested mode.
    mApp.mInputHandler = new ShellInputHandler;
    // The popup is expected to show the text stored at this index, so it has to be in place before
    // the toggle is pressed.
    mUI->mDialogTexts[GameOptions::kHardwareNoticeText] = String("Restart to change the device");
    PressToggle("Hardware", true);
    EXPECT_EQ(options.mUseHardware, 1);
    EXPECT_TRUE(Button("EightHundred")->IsAttribute(kAttrEnabled));
    EXPECT_FALSE(Shown("GreyRez"));
    EXPECT_EQ(mApp.mInputHandler->mFrontEndStatus, GameOptions::kHardwareQuestion);
    EXPECT_EQ(Text(mUI->GetPopupText()), "Restart to change the device");
    EXPECT_EQ(mUI->GetPopupMode(), 1);

    PressToggle("EightHundred", true);
    EXPECT_EQ(options.mScreenWidth, 800);
    EXPECT_EQ(mApp.mDisplay->mRequestedHeight, 600);
    // The press turned on just the 800 by 600 button. The screen has to release the other one
    // itself, so that the pair never shows two modes at once.
    EXPECT_FALSE(IsOn("SixForty"));
    // Pressed while 800 by 600 is active, so the screen has to take the mode back to 640 by 480
    // and not merely disable the button.
    PressToggle("Hardware", false);
    EXPECT_EQ(options.mUseHardware, 0);
    EXPECT_EQ(mApp.mDisplay->mRequestedWidth, 640);
    EXPECT_TRUE(IsOn("SixForty"));
    EXPECT_FALSE(IsOn("EightHundred"));
    EXPECT_TRUE(Shown("GreyRez"));
}

// The scale is gamma = 0.5 + position / maximum x 4.5. Position 1 of 9 gives 1.0 and 5 of 10 gives
// 2.75.
TEST_F(GameOptionsTest, GammaRunsFromHalfToFive)
{
    struct Case
    {
        int position;
        int maximum;
        double gamma;
    };
    // The last row has a maximum of 0: it must yield the lower end, 0.5, rather than divide by
    // zero.
    const Case cases[] = {{0, 9, 0.5}, {9, 9, 5.0}, {1, 9, 1.0}, {5, 10, 2.75}, {0, 0, 0.5}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(GameOptions::PositionToGamma(c.position, c.maximum), c.gamma) << c.position << "/" << c.maximum;
    // Back to positions, cut to whole numbers and kept on the slider.
    EXPECT_EQ(GameOptions::GammaToPosition(1.0, 9), 1);
    // (1.2 - 0.5) / 4.5 x 9 is 1.4, which is cut to 1. Gamma 1.2 thus shows at the same position
    // as 1.0.
    EXPECT_EQ(GameOptions::GammaToPosition(1.2, 9), 1);
    EXPECT_EQ(GameOptions::GammaToPosition(5.0, 10), 10);
    EXPECT_EQ(GameOptions::GammaToPosition(99.0, 10), 10);
    EXPECT_EQ(GameOptions::GammaToPosition(-3.0, 10), 0);
    // Comparisons with NaN are false, so it can slip through an ordinary range check, and
    // converting it to an integer is undefined. It has to end up at position 0.
    EXPECT_EQ(GameOptions::GammaToPosition(std::nan(""), 10), 0);

    LoadOptions();
    // The label reads 9 afterwards, so the top of this slider is position 9 and corresponds to
    // gamma 5.0. The renderer must follow in the same step as the option.
    MoveSlider("Slider4", fixtures::kOptionsGammaMax);
    EXPECT_DOUBLE_EQ(AppOptionsRef().mGamma, 5.0);
    EXPECT_FLOAT_EQ(gRenderer.mGamma, 5.0f);
    EXPECT_EQ(Number("GammaNum"), "9");
    MoveSlider("Slider4", 0);
    EXPECT_DOUBLE_EQ(AppOptionsRef().mGamma, 0.5);
    EXPECT_FLOAT_EQ(gRenderer.mGamma, 0.5f);
    EXPECT_EQ(Number("GammaNum"), "0");
}

// A volume slider stores ten times its position: 3 becomes 30 and 6 becomes 60. The screen size
// stores the position itself.
TEST_F(GameOptionsTest, SlidersWriteTheirOptions)
{
    LoadOptions();
    Options& options = AppOptionsRef();
    MoveSlider("Slider3", 3);
    MoveSlider("EnviroSlider", 0);
    MoveSlider("Slider2", 6);
    MoveSlider("Slider5", 4);
    EXPECT_EQ(options.m3DSoundVolume, 30);
    EXPECT_EQ(options.m2DSoundVolume, 0);
    EXPECT_EQ(options.mUISoundVolume, 60);
    // The interface's click volume follows at once.
    EXPECT_FLOAT_EQ(mUI->mSoundVolume, 60.0f);
    EXPECT_EQ(options.mScreenSize, 4);
    EXPECT_EQ(Number("SoundVolNum"), "3");
    EXPECT_EQ(Number("EnviroVolNum"), "0");
    EXPECT_EQ(Number("SoundUIVolNum"), "6");
    EXPECT_EQ(Number("ScreensizeNum"), "4");

    // A slider left on the stored value writes nothing: 35 stays 35.
    options.m3DSoundVolume = 35;
    // The option was changed behind the slider, which still stands on 3 from the move above. 35
    // also belongs to position 3, so writing the position back would lower it to 30.
    MoveSlider("Slider3", 3);
    EXPECT_EQ(options.m3DSoundVolume, 35);
}

TEST_F(GameOptionsTest, TogglesWriteTheirOptions)
{
    LoadOptions();
    Options& options = AppOptionsRef();
    struct Case
    {
        const char* name;
        bool on;
        // Lambdas without captures convert to this plain function pointer, so one table can read
        // both the bool options and the integer ones, which are compared with 0.
        bool (*read)(const Options&);
    };
    const Case cases[] = {
        {"Fog", false, [](const Options& o) { return o.mFogOn; }},
        {"Clouds", false, [](const Options& o) { return o.mCloudsOn; }},
        {"Movies", false, [](const Options& o) { return o.mShowIntroMovies != 0; }},
        {"Behindfirewall", true, [](const Options& o) { return o.mBehindFirewall; }},
        {"PasswordBtn", true, [](const Options& o) { return o.mPasswordRequired; }},
        // No CD player here: the option changes and nothing plays.
        {"Music", false, [](const Options& o) { return o.mMusicOn != 0; }},
        {"Music", true, [](const Options& o) { return o.mMusicOn != 0; }},
    };
    for (const Case& c : cases) {
        PressToggle(c.name, c.on);
        EXPECT_EQ(c.read(options), c.on) << c.name;
    }
}

// The rows share one screen and one options object and run in order. The refused join ports expect
// 65535 because the last accepted row left that value, so reordering or inserting rows changes
// what later ones must expect.
TEST_F(GameOptionsTest, EntriesAreCutAndPortsMustBePorts)
{
    LoadOptions();
    Options& options = AppOptionsRef();
    options.mJoinPort = 2346;
    struct Case
    {
        const char* name;
        std::string typed;
        // Kept apart from the option because the two may differ: a refused port stays in the field
        // as typed, while the option keeps its last good value.
        std::string field; // the entry afterwards
        std::string option;
    };
    // One character more than the 22 that names and the password may have, so the cut must remove
    // exactly the final W.
    const std::string name23 = "ABCDEFGHIJKLMNOPQRSTUVW";
    const Case cases[] = {
        {"PlayerNameEntry", name23, name23.substr(0, 22), name23.substr(0, 22)},
        {"GameNameEntry", "Dusk", "Dusk", "Dusk"},
        {"ServerPasswordEntry", "s3cret-password-longer-than-22", "s3cret-password-longer", "s3cret-password-longer"},
        {"JoinPortEntry", "4000", "4000", "4000"},
        {"JoinPortEntry", "65535", "65535", "65535"},
        // Above 65535, zero, empty and non-digits keep the old port.
        {"JoinPortEntry", "65536", "65536", "65535"},
        {"JoinPortEntry", "99999", "99999", "65535"},
        {"JoinPortEntry", "0", "0", "65535"},
        {"JoinPortEntry", "", "", "65535"},
        {"JoinPortEntry", "12a", "12a", "65535"},
        // A sixth digit is dropped before the text is read.
        {"AnnouncePortEntry", "123456", "12345", "12345"},
        {"InfoPortEntry", "80", "80", "80"},
    };
    for (const Case& c : cases) {
        // True is expected for refused ports as well: the screen has handled the message even when
        // it stores nothing.
        EXPECT_TRUE(Type(c.name, c.typed)) << c.name << " " << c.typed;
        EXPECT_EQ(Text(Entry(c.name)->mText), c.field) << c.name << " " << c.typed;
        // Numbers are turned into text so that a single comparison serves names and ports alike.
        std::string stored;
        const std::string entry = c.name;
        if (entry == "PlayerNameEntry")
            stored = Text(options.mPlayerName);
        else if (entry == "GameNameEntry")
            stored = Text(options.mGameName);
        else if (entry == "ServerPasswordEntry")
            stored = Text(options.mPassword);
        else if (entry == "JoinPortEntry")
            stored = std::to_string(options.mJoinPort);
        else if (entry == "AnnouncePortEntry")
            stored = std::to_string(options.mAnnouncePort);
        else
            stored = std::to_string(options.mInfoPort);
        EXPECT_EQ(stored, c.option) << c.name << " " << c.typed;
    }
    struct PortCase
    {
        const char* text;
        int port;
    };
    // -1 means not a port. Leading zeros are accepted, so "00080" is 80, but a space, a sign or a
    // sixth digit is not. "123456" fails here although the entry above stored 12345, because the
    // entry is cut before it is parsed. The last text is a byte above 127, negative where char is
    // signed, and must still count as a non-digit.
    const PortCase ports[] = {{"1", 1}, {"00080", 80}, {"65535", 65535}, {"65536", -1}, {"0", -1},
                              {"", -1}, {"-1", -1},    {" 80", -1},      {"123456", -1}, {"\xB9", -1}};
    for (const PortCase& p : ports)
        EXPECT_EQ(GameOptions::ParsePort(String(p.text)), p.port) << p.text;
}

// Sends characters to the fields themselves instead of handing the screen a finished text, so the
// whole path from key to field to screen to option is exercised.
TEST_F(GameOptionsTest, OptionsFollowTheFieldsKeyByKey)
{
    LoadOptions();
    Options& options = AppOptionsRef();
    VTextComponent* name = Entry("PlayerNameEntry");
    VTextComponent* port = Entry("InfoPortEntry");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(port, nullptr);
    // Typing needs a font; a blank one will do (the fields own theirs).
    auto bitmap = fixtures::MakeMemorySurface565(8, 10 * 168);
    for (VTextComponent* entry : {name, port}) {
        // A separate font for each field, because each one owns the font it is given and sharing
        // one would have it deleted twice.
        auto* font = new BitmapFont(bitmap.get());
        font->Init(8, 10, 32, 168, 0xFFFFFF, 0, -1, true);
        entry->SetFont(font);
    }
    // Emptied first, so that the limit of 22 is counted from the first character typed below.
    name->ClearText();
    for (char c : std::string("Sergeant Alexandra Bo-Kim"))
        name->OnChar(UIMessage(kUIChar, static_cast<unsigned char>(c), 0));
    // The 23rd and later characters are dropped; the option kept pace.
    EXPECT_EQ(Text(name->mText), "Sergeant Alexandra Bo-");
    EXPECT_EQ(Text(options.mPlayerName), "Sergeant Alexandra Bo-");
    port->ClearText();
    for (char c : std::string("70000"))
        port->OnChar(UIMessage(kUIChar, c, 0));
    // 7, 70, 700 and 7000 were ports; 70000 is none and keeps 7000.
    EXPECT_EQ(Text(port->mText), "70000");
    EXPECT_EQ(options.mInfoPort, 7000);
    // 8 is backspace. It takes the field from 70000 back to 7000, which is a port again and equals
    // the value that was kept.
    port->OnChar(UIMessage(kUIChar, 8, 0));
    EXPECT_EQ(options.mInfoPort, 7000);
}

// Names without a letter are tolerated while the player types and replaced when the screen is
// left. Replacing them earlier would put a default into a field the player has just emptied to
// type a new name.
TEST_F(GameOptionsTest, BlankNamesGetDefaultsWhenTheScreenIsLeft)
{
    LoadOptions();
    ASSERT_TRUE(Switcher().SwitchTo(ScreenSwitcher::kGameOptions));
    Options& options = AppOptionsRef();
    Type("PlayerNameEntry", "   ");
    Type("GameNameEntry", "-- !");
    EXPECT_EQ(Text(options.mPlayerName), "   ");
    // 27 is Escape. The screen must report the key as used, switch to the main menu and repair
    // both names on the way out.
    EXPECT_TRUE(mScreen->OnChar(UIMessage(kUIChar, 27, 0)));
    EXPECT_EQ(Switcher().mCurrentIndex, ScreenSwitcher::kMainMenu);
    EXPECT_EQ(Text(options.mPlayerName), "Captain Doe");
    EXPECT_EQ(Text(options.mGameName), "BRANNOCH");
    // The entries are corrected along with the options, so the two still agree when the screen is
    // shown again.
    EXPECT_EQ(Text(Entry("PlayerNameEntry")->mText), "Captain Doe");
    EXPECT_EQ(Text(Entry("GameNameEntry")->mText), "BRANNOCH");

    // A name with a letter stays; "ExitBtn" leaves as Escape does.
    ASSERT_TRUE(Switcher().SwitchTo(ScreenSwitcher::kGameOptions));
    Type("PlayerNameEntry", " x ");
    EXPECT_TRUE(mScreen->HandleMessage(UIMessage(kUIActivated, 0, 0, mScreen->FindChild("ExitBtn"))));
    EXPECT_EQ(Switcher().mCurrentIndex, ScreenSwitcher::kMainMenu);
    // The name is kept with its spaces: one letter is enough, and nothing is trimmed.
    EXPECT_EQ(Text(options.mPlayerName), " x ");
    // A key the screen has no use for is reported as not handled.
    EXPECT_FALSE(mScreen->OnChar(UIMessage(kUIChar, 'q', 0)));
}

// The local addresses are written into the screen by hand and the list rebuilt from them, so most
// of the checks don't depend on the machine running the test.
TEST_F(GameOptionsTest, AddressList)
{
    LoadOptions();
    Options& options = AppOptionsRef();
    mApp.mMiscTexts[GameOptions::kDefaultAddressText] = String("Default address");
    VDropDownListBox* list = mScreen->mHostAddressDD;
    ASSERT_NE(list, nullptr);

    // One address: the list stays on the default entry, disabled.
    mScreen->mLocalAddresses = {String("10.0.0.5")};
    // The argument is the default address. It is the only local one here, and since it is left out
    // of the listed addresses nothing remains to choose.
    mScreen->RebuildAddressList(String("10.0.0.5"));
    EXPECT_FALSE(list->IsAttribute(kAttrEnabled));
    EXPECT_EQ(list->GetSelectedIndex(), 0);
    EXPECT_TRUE(mScreen->mListedAddresses.empty());

    // Several: the default address is left out, the rest sorted, and the
    // preferred one is chosen unless the default is in use.
    options.mUseDefaultNetworkAddress = false;
    options.mPreferredNetworkAddress = String("192.168.1.9");
    mScreen->mLocalAddresses = {String("192.168.1.9"), String("10.0.0.5"), String("172.16.0.2")};
    mScreen->RebuildAddressList(String("10.0.0.5"));
    EXPECT_TRUE(list->IsAttribute(kAttrEnabled));
    ASSERT_EQ(mScreen->mListedAddresses.size(), 2u);
    EXPECT_EQ(Text(mScreen->mListedAddresses[0]), "172.16.0.2");
    EXPECT_EQ(Text(mScreen->mListedAddresses[1]), "192.168.1.9");
    EXPECT_EQ(Text(list->mList->GetRowText(0)), "Default address");
    EXPECT_EQ(Text(list->mList->GetRowText(1)), "172.16.0.2");
    EXPECT_EQ(list->GetSelectedIndex(), 2);
    options.mUseDefaultNetworkAddress = true;
    mScreen->RebuildAddressList(String("10.0.0.5"));
    EXPECT_EQ(list->GetSelectedIndex(), 0);

    // Choosing: an address clears the default, item 0 sets it again.
    list->Select(1);
    // Row 1 has to be turned back into index 0 of the listed addresses, giving 172.16.0.2.
    mScreen->HandleMessage(UIMessage(kUIPressed, 0, 0, list));
    EXPECT_FALSE(options.mUseDefaultNetworkAddress);
    EXPECT_EQ(Text(options.mPreferredNetworkAddress), "172.16.0.2");
    list->Select(0);
    mScreen->HandleMessage(UIMessage(kUIPressed, 0, 0, list));
    EXPECT_TRUE(options.mUseDefaultNetworkAddress);
    // Going back to the default keeps the preferred address, so the earlier choice isn't lost.
    EXPECT_EQ(Text(options.mPreferredNetworkAddress), "172.16.0.2");

    // Showing the screen looks the machine's addresses up again.
    mScreen->mLocalAddresses.clear();
    ASSERT_TRUE(Switcher().SwitchTo(ScreenSwitcher::kGameOptions));
    // The addresses were emptied just before, so finding some here shows that switching to the
    // screen looked them up. This step does rely on the machine having at least one.
    EXPECT_FALSE(mScreen->mLocalAddresses.empty());
    EXPECT_EQ(Text(list->mList->GetRowText(0)), "Default address");
    EXPECT_EQ(list->GetSelectedIndex(), 0);
    ASSERT_NE(list->mTextArea, nullptr);
    EXPECT_EQ(Text(list->mTextArea->mText), "Default address");
}

// The files have to exist before LoadOptions, which fills the list. The lowest hundred names must
// remain, so sorting has to come before the cut: cutting first could drop m000 and keep m104.
TEST_F(GameOptionsTest, ScenarioListHoldsAtMostAHundredSortedMissionFiles)
{
    // 105 mission files written in reverse, other files, and a folder whose
    // name looks like a mission file.
    for (int i = 104; i >= 0; --i) {
        char name[32];
        // Padding to three digits makes the order of the names the same as the order of the
        // numbers.
        std::snprintf(name, sizeof name, "scenarios/m%03d.qve", i);
        mDir.Write(name, "x");
    }
    mDir.Write("scenarios/readme.txt", "x");
    // Contains the mission ending in the middle of its name; the file must be judged by how the
    // name ends.
    mDir.Write("scenarios/m000.QVE.bak", "x");
    std::filesystem::create_directories(mDir.Path() / "scenarios" / "a-folder.qve");
    LoadOptions();
    VTextBtnBox* list = mScreen->mScenarioList;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->LineCount(), GameOptions::kMaxScenarioFiles);
    EXPECT_EQ(Text(list->GetLine(0)), "m000.qve");
    EXPECT_EQ(Text(list->GetLine(99)), "m099.qve");
    EXPECT_EQ(list->mScrollOffset, 0);

    // Pressing a line selects that mission (here: its index file is
    // missing, which the descriptor logs by name).
    apptest::LogCapture log;
    VButton* row = list->GetRow(2);
    ASSERT_NE(row, nullptr);
    list->HandleMessage(UIMessage(kUIPressed, 0, 0, row));
    EXPECT_TRUE(log.Contains("m002.IDX")) << log.Joined();
}

// Most options start away from their defaults, so one that the reset forgets keeps a visibly wrong
// value. Starting in software mode also makes the reset bring back the 800 by 600 choice that
// loading had disabled.
TEST_F(GameOptionsTest, ResetRestoresTheDefaultsAndLeavesNoPassword)
{
    Options& options = AppOptionsRef();
    options.mUseHardware = 0;
    options.mFogOn = false;
    options.mCloudsOn = false;
    options.mShowIntroMovies = 0;
    options.mBehindFirewall = true;
    options.m3DSoundVolume = 10;
    options.m2DSoundVolume = 20;
    options.mUISoundVolume = 30;
    options.mGamma = 3.0;
    options.mScreenSize = 5;
    options.mPassword = String("abc");
    options.mPasswordRequired = true;
    options.mPlayerName = String("Kim");
    options.mGameName = String("Night");
    options.mJoinPort = 1;
    options.mAnnouncePort = 2;
    options.mInfoPort = 3;
    options.mDetailLevel = 2;
    options.mUseDefaultNetworkAddress = false;
    options.mPreferredNetworkAddress = String("10.1.1.1");
    LoadOptions();
    ASSERT_TRUE(mScreen->HandleMessage(UIMessage(kUIActivated, 0, 0, mScreen->FindChild("ResetBtn"))));

    EXPECT_EQ(options.mJoinPort, 2346);
    EXPECT_EQ(options.mAnnouncePort, 2347);
    EXPECT_EQ(options.mInfoPort, 2348);
    EXPECT_EQ(options.mUseHardware, 1);
    EXPECT_TRUE(options.mFogOn);
    EXPECT_TRUE(options.mCloudsOn);
    EXPECT_EQ(options.mShowIntroMovies, 1);
    EXPECT_FALSE(options.mBehindFirewall);
    EXPECT_EQ(options.m3DSoundVolume, 100);
    EXPECT_EQ(options.m2DSoundVolume, 100);
    EXPECT_EQ(options.mUISoundVolume, 100);
    // The reset must reach the interface volume and the renderer as well, not just the stored
    // numbers.
    EXPECT_FLOAT_EQ(mUI->mSoundVolume, 100.0f);
    EXPECT_DOUBLE_EQ(options.mGamma, 1.0);
    EXPECT_FLOAT_EQ(gRenderer.mGamma, 1.0f);
    EXPECT_EQ(options.mScreenSize, 10);
    EXPECT_EQ(options.mScreenWidth, 640);
    EXPECT_EQ(mApp.mDisplay->mRequestedWidth, 640);
    EXPECT_EQ(Text(options.mPassword), "");
    EXPECT_FALSE(options.mPasswordRequired);
    EXPECT_EQ(Text(options.mPlayerName), "Captain Doe");
    EXPECT_EQ(Text(options.mGameName), "BRANNOCH");
    // Not reset: the detail level and the address choice.
    EXPECT_EQ(options.mDetailLevel, 2);
    EXPECT_FALSE(options.mUseDefaultNetworkAddress);
    EXPECT_EQ(Text(options.mPreferredNetworkAddress), "10.1.1.1");

    // The controls show the new values.
    for (const char* name : {"Hardware", "Fog", "Clouds", "Movies", "Music", "SixForty"})
        EXPECT_TRUE(IsOn(name)) << name;
    for (const char* name : {"EightHundred", "Behindfirewall", "PasswordBtn"})
        EXPECT_FALSE(IsOn(name)) << name;
    // Follows from the hardware option being on again: the larger mode can be chosen and its cover
    // is gone, though 640 by 480 stays selected.
    EXPECT_TRUE(Button("EightHundred")->IsAttribute(kAttrEnabled));
    EXPECT_FALSE(Shown("GreyRez"));
    EXPECT_EQ(Slider("Slider2")->GetValue(), 10);
    // Default gamma 1.0 gives (1.0 - 0.5) / 4.5 x 9 = 1.
    EXPECT_EQ(Slider("Slider4")->GetValue(), 1);
    EXPECT_EQ(Number("GammaNum"), "1");
    EXPECT_EQ(Number("ScreensizeNum"), "10");
    EXPECT_EQ(Text(Entry("ServerPasswordEntry")->mText), "");
    EXPECT_EQ(Text(Entry("JoinPortEntry")->mText), "2346");
    EXPECT_EQ(Text(Entry("PlayerNameEntry")->mText), "Captain Doe");
}

// Drawing is what raises the list, and only while it is open. The exit button is brought to the
// front first, so the list can't be on top by chance when the closed case is checked.
TEST_F(GameOptionsTest, AnOpenAddressListIsDrawnOnTop)
{
    LoadOptions();
    ASSERT_TRUE(Switcher().SwitchTo(ScreenSwitcher::kGameOptions));
    VDropDownListBox* list = mScreen->mHostAddressDD;
    ASSERT_NE(list, nullptr);
    mScreen->BringToFront(mScreen->FindChild("ExitBtn"));
    auto surface = fixtures::MakeMemorySurface565(640, 480);
    // The z-order holds child indices with the topmost last. Reading it through a lambda fetches
    // the current entry at each call, as Draw may reorder it in between.
    auto topmost = [&] { return mScreen->mZOrder.mData[mScreen->mZOrder.mCount - 1]; };
    mScreen->Draw(surface.get());
    EXPECT_NE(topmost(), mScreen->IndexOfChild(list));
    list->mListOpen = true;
    mScreen->Draw(surface.get());
    EXPECT_EQ(topmost(), mScreen->IndexOfChild(list));
}

// A CD of five short tracks played through the loopback output.
TEST(GameOptionsMusic, MusicOnPlaysTheMenuTracksAndOffStops)
{
    soundtest::LoopbackOutput output{22050};
    soundtest::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "Music");
    // Names the files Track01.wav to Track05.wav. Five are needed because the menu music is
    // expected to use tracks 2 and 5.
    for (int n = 1; n <= 5; ++n) {
        char name[32];
        std::snprintf(name, sizeof(name), "Track%02d.wav", n);
        fixtures::WaveLayout layout;
        layout.sampleRate = 22050;
        ASSERT_TRUE(fixtures::WriteWaveFile(dir.Path() / "Music" / name, layout,
                                            fixtures::SineWave16(22050, 0.05, 220.0, 0.5)));
    }
    // Set before the player is constructed, which then has to find its device open. The path is
    // the folder that contains Music, not Music itself.
    SetCdAudioFolder(dir.Path().string().c_str());
    {
        // The inner scope destroys the player before the folder setting changes and before the
        // temporary files go away.
        CDAudio cd;
        ASSERT_TRUE(cd.IsDeviceOpen());
        // Put in so that the check below can tell replacing from adding: the menu's list must hold
        // 2 and 5 and no longer 4.
        cd.AddAllowedTrack(4);
        GameOptions::SetMenuMusic(true, &cd);
        EXPECT_TRUE(cd.IsPlaying());
        EXPECT_EQ(cd.GetCurrentTrack(), 2);
        EXPECT_EQ(cd.GetMode(), CDAudio::kModeNext);
        ASSERT_EQ(cd.AllowedTracks().mCount, 2);
        EXPECT_EQ(cd.AllowedTracks().At(0), 2);
        EXPECT_EQ(cd.AllowedTracks().At(1), 5);
        GameOptions::SetMenuMusic(false, &cd);
        EXPECT_FALSE(cd.IsPlaying());
        // Without a player nothing happens.
        GameOptions::SetMenuMusic(true, nullptr);
    }
    // The setting outlasts the test, so it is pointed away from the temporary folder.
    SetCdAudioFolder(".");
}

} // namespace gameoptionstest
