// The options screen (switcher index 4): toggles, sliders and text entries
// that edit the program's options the moment they change, the choice of
// the network address announced for multiplayer games, the list of mission
// files of the scenarios folder and a reset to defaults. The options reach
// the ini file when the program ends.
#pragma once

#include <set>
#include <vector>

#include "core/String.h"
#include "screens/ProcessContainer.h"

class CDAudio;
class Options;
class VButton;
class VDropDownListBox;
class VSlider;
class VTextBtnBox;
class VTextComponent;

class GameOptions : public ProcessContainer
{
public:
    // Longest name or password an entry keeps, and longest port text.
    static constexpr int kMaxNameChars = 22;
    static constexpr int kMaxPortChars = 5;
    // Most mission files the scenario list shows.
    static constexpr int kMaxScenarioFiles = 100;
    // Index of the miscellaneous text naming the default address (the
    // sixth text).
    static constexpr int kDefaultAddressText = 5;
    // The pop-up that tells a change of device waits for the next start.
    static constexpr int kHardwareQuestion = 10;
    static constexpr int kHardwareNoticeText = 9;

    GameOptions();
    ~GameOptions() override;

    const String& GetClassName() const override;
    // Sets every control from its option, fills the scenario list, settles
    // the resolution toggles for the device and applies the gamma once.
    void FinishLoad() override;
    // Appearing: the local addresses are looked up again and the address
    // list rebuilt. Leaving: blank player and game names get their
    // defaults.
    void Show(bool on) override;
    bool HandleMessage(const UIMessage& msg) override;
    // Escape goes back to the main menu.
    bool OnChar(const UIMessage& msg) override;
    // An open address list is drawn on top of the other controls.
    void Draw(Surface* target) override;

    // Rebuilds "HostAddressDD" from mLocalAddresses: item 0 the default
    // address, then every local address but defaultAddress (the one
    // GetLocalAddress gives), sorted; the preferred address is selected
    // unless the default is in use. One address or none disables the list.
    void RebuildAddressList(const String& defaultAddress);
    // Lists the "*.qve" files of the scenarios folder, sorted by name, at
    // most kMaxScenarioFiles.
    void FillScenarioList();
    // Puts the options the reset button covers back to their defaults.
    void ResetToDefaults();

    // Music on: the player's allowed list becomes tracks 2 and 5 and the
    // menu's track plays, going on to the next allowed one. Off: it stops.
    // Without a player (no CD) nothing happens.
    static void SetMenuMusic(bool on, CDAudio* player);

    // Slider position of a gamma and the gamma of a position on a slider
    // whose maximum is given (0.5 at 0, 5.0 at the maximum).
    static int GammaToPosition(double gamma, int maximum);
    static double PositionToGamma(int position, int maximum);
    // The port a text names: 1..65535 in decimal digits; -1 for anything
    // else (the option then keeps its old port).
    static int ParsePort(const String& text);

    VTextBtnBox* mScenarioList;
    VTextComponent* mPlayerNameEntry;
    VDropDownListBox* mHostAddressDD;
    VComponent* mGreyRez;
    // The local machine's IPv4 addresses, sorted.
    std::set<String> mLocalAddresses;
    // The addresses after item 0 of the address list, in list order.
    std::vector<String> mListedAddresses;

private:
    // Finish-load's part: controls from options.
    void LoadControls(const Options& options);
    void SetResolutionControls(Options& options);
    // The controls of each kind from the options; slider thumbs move
    // without telling the screen.
    void ShowToggles(const Options& options);
    void ShowSliders(const Options& options);
    void ShowEntries(const Options& options);
    void SetNumberText(const char* name, int value);
    void SetSliderAndNumber(const char* slider, const char* number, int position);
    void SetEntryText(const char* name, const String& text);
    void SetToggle(const char* name, bool on);

    bool OnSliderChanged(VComponent* sender);
    bool OnPressed(VComponent* sender);
    bool OnToggle(VButton& button, Options& options);
    void OnHardwareToggled(bool on, Options& options);
    void OnMusicToggled(bool on, Options& options);
    void OnResolutionToggled(bool eightHundred, Options& options);
    void OnAddressChosen();
    void OnEntryChanged(VComponent* sender);
    // Both the options and the display's requested mode.
    static void SetScreenMode(Options& options, int width, int height);
};
