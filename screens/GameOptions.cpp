/*
 * Fills the option controls from the shared Options object and writes the player's changes back to
 * it at once. FinishLoad looks up the child components by name and sets them; after that
 * HandleMessage routes slider, press and activation messages to a handler that changes the option
 * and, where needed, the renderer, the display's requested mode or the CD player. Tables of
 * component names tie most controls to their options, so showing and changing walk the same rows.
 * The address choice is resolved through mListedAddresses, which must match the drop-down list row
 * for row after item 0.
 */
#include "screens/GameOptions.h"

#include <algorithm>

#include "app/AppAccess.h"
#include "app/GameApp.h"
#include "app/InputHandler.h"
#include "app/Options.h"
#include "common/renderer/Renderer.h"
#include "core/PathManager.h"
#include "game/Arbiter.h"
#include "net/LocalHost.h"
#include "platform/win32/FileSystem.h"
#include "screens/ComponentNames.h"
#include "screens/DialogOkPopup.h"
#include "screens/NameCheck.h"
#include "screens/ScreenSwitcher.h"
#include "screens/UIManager.h"
#include "sound/CDAudio.h"
#include "sound/ZemvaraSoundManager.h"
#include "ui/UIMessage.h"
#include "ui/VButton.h"
#include "ui/VDropDownListBox.h"
#include "ui/VSlider.h"
#include "ui/VStaticText.h"
#include "ui/VTextBtnBox.h"
#include "ui/VTextComponent.h"
#include "ui/WidgetCalls.h"
#include "world/WorldAccess.h"

namespace {

// The gamma slider runs from kMinGamma to kMinGamma + kGammaSpan, so the span is the width of the
// range and not its top: 0.5 + 4.5 = 5.0.
constexpr double kMinGamma = 0.5;
constexpr double kGammaSpan = 4.5;
constexpr double kDefaultGamma = 1.0;
// Volumes are stored as 0..100, so this value stands at position 10 on its slider.
constexpr int kFullVolume = 100;
constexpr int kDefaultScreenSize = 10;
constexpr uint16_t kDefaultJoinPort = 2346;
constexpr uint16_t kDefaultAnnouncePort = 2347;
constexpr uint16_t kDefaultInfoPort = 2348;

// The menu's music: the first menu track, going on through the allowed
// list.
constexpr int kMenuTrack = 2;
constexpr int kMenuSecondTrack = 5;

// The six text entries; the first three are names, the rest ports.
enum class EntryKind
{
    kPlayerName,
    kGameName,
    kPassword,
    kInfoPort,
    kAnnouncePort,
    kJoinPort,
};

struct EntryRow
{
    const char* mName;
    EntryKind mKind;
};

// The names must match the component names exactly: both the lookup for showing a value and the
// match of a message's sender go by them.
constexpr EntryRow kEntries[] = {
    {"PlayerNameEntry", EntryKind::kPlayerName}, {"GameNameEntry", EntryKind::kGameName},
    {"ServerPasswordEntry", EntryKind::kPassword}, {"InfoPortEntry", EntryKind::kInfoPort},
    {"AnnouncePortEntry", EntryKind::kAnnouncePort}, {"JoinPortEntry", EntryKind::kJoinPort},
};

bool IsPortEntry(EntryKind kind)
{
    return kind == EntryKind::kInfoPort || kind == EntryKind::kAnnouncePort || kind == EntryKind::kJoinPort;
}

// Options or const Options: the port field of an entry, null for names.
template <typename OptionsT>
auto PortOption(OptionsT& options, EntryKind kind) -> decltype(&options.mInfoPort)
{
    // The return type follows the constness of options, so ShowEntries gets a pointer it can only
    // read through and OnEntryChanged one it can write through.
    switch (kind) {
    case EntryKind::kInfoPort:
        return &options.mInfoPort;
    case EntryKind::kAnnouncePort:
        return &options.mAnnouncePort;
    case EntryKind::kJoinPort:
        return &options.mJoinPort;
    case EntryKind::kPlayerName:
    case EntryKind::kGameName:
    case EntryKind::kPassword:
        break;
    }
    return nullptr;
}

// The text field of an entry, null for ports.
template <typename OptionsT>
auto TextOption(OptionsT& options, EntryKind kind) -> decltype(&options.mPassword)
{
    // For each kind exactly one of TextOption and PortOption gives a pointer, which lets callers
    // try the text first and take the port otherwise.
    switch (kind) {
    case EntryKind::kPlayerName:
        return &options.mPlayerName;
    case EntryKind::kGameName:
        return &options.mGameName;
    case EntryKind::kPassword:
        return &options.mPassword;
    case EntryKind::kInfoPort:
    case EntryKind::kAnnouncePort:
    case EntryKind::kJoinPort:
        break;
    }
    return nullptr;
}

// The plain on/off toggles and the option each one edits.
struct ToggleRow
{
    const char* mName;
    // Plain function pointers are enough because the lambdas in the table capture nothing. They
    // also hide whether the option is kept as a bool or as a number.
    bool (*mGet)(const Options&);
    void (*mSet)(Options&, bool);
};

// Hardware, music and the two resolution buttons are left out because changing them does more than
// set one field; OnToggle handles them by name after this table.
const ToggleRow kToggles[] = {
    {"PasswordBtn", [](const Options& o) { return o.mPasswordRequired; },
     [](Options& o, bool on) { o.mPasswordRequired = on; }},
    {"Fog", [](const Options& o) { return o.mFogOn; }, [](Options& o, bool on) { o.mFogOn = on; }},
    {"Movies", [](const Options& o) { return o.mShowIntroMovies != 0; },
     [](Options& o, bool on) { o.mShowIntroMovies = on ? 1 : 0; }},
    {"Clouds", [](const Options& o) { return o.mCloudsOn; }, [](Options& o, bool on) { o.mCloudsOn = on; }},
    {"Behindfirewall", [](const Options& o) { return o.mBehindFirewall; },
     [](Options& o, bool on) { o.mBehindFirewall = on; }},
};

// The sliders, the number text beside each and the option; volumes are
// kept 0..100 and shown in tenths.
enum class SliderKind
{
    k3DVolume,
    k2DVolume,
    kUIVolume,
    kGamma,
    kScreenSize,
};

struct SliderRow
{
    const char* mName;
    const char* mNumber;
    SliderKind mKind;
};

// The component names do not tell which option a slider edits, so the pairing rests on this table:
// "Slider3" is the 3D volume, "Slider2" the UI volume.
constexpr SliderRow kSliders[] = {
    {"Slider3", "SoundVolNum", SliderKind::k3DVolume},   {"EnviroSlider", "EnviroVolNum", SliderKind::k2DVolume},
    {"Slider2", "SoundUIVolNum", SliderKind::kUIVolume}, {"Slider4", "GammaNum", SliderKind::kGamma},
    {"Slider5", "ScreensizeNum", SliderKind::kScreenSize},
};

int Tenths(int volume)
{
    // Integer division drops the units: 75 gives 7 and 100 gives 10.
    return volume / 10;
}

String Decimal(int value)
{
    return String(std::to_string(value).c_str());
}

// Moves the thumb without telling the screen: only the player's moves
// write options.
void SetSliderQuietly(VSlider* slider, int value)
{
    if (slider == nullptr)
        return;
    // SetFraction is given the slider position itself, for example 10 for a volume of 100, and not
    // a share between 0 and 1.
    slider->SetFraction(value);
    slider->Reanchor(true);
    slider->Invalidate();
}

CDAudio* AppCDAudio()
{
    // A null result stands for no player, which SetMenuMusic accepts.
    if (gGameApp == nullptr || gGameApp->mSoundManager == nullptr)
        return nullptr;
    return gGameApp->mSoundManager->GetCDAudio();
}

} // namespace

// The component pointers stay null until FinishLoad looks them up, and a lookup may find nothing,
// so their users test them first.
GameOptions::GameOptions() : mScenarioList(nullptr), mPlayerNameEntry(nullptr), mHostAddressDD(nullptr), mGreyRez(nullptr)
{
}

GameOptions::~GameOptions() = default;

const String& GameOptions::GetClassName() const
{
    return kTypeGameOptions;
}

int GameOptions::GammaToPosition(double gamma, int maximum)
{
    // On a slider with maximum 10, gamma 1.0 gives (1.0 - 0.5) / 4.5 * 10 = 1.11, which is cut to
    // position 1.
    const double position = (gamma - kMinGamma) / kGammaSpan * static_cast<double>(maximum);
    // Cut to a whole number, kept on the slider (and defined for any gamma
    // the ini file may hold).
    if (!(position > 0.0))
        return 0;
    // The bounds are tested as doubles before the cast, since converting a double outside the
    // range of int is undefined. The negated test above also catches NaN, for which every >
    // comparison is false.
    if (position >= static_cast<double>(maximum))
        return std::max(maximum, 0);
    return static_cast<int>(position);
}

double GameOptions::PositionToGamma(int position, int maximum)
{
    // Guards the division below: a slider without a range yields the lowest gamma.
    if (maximum <= 0)
        return kMinGamma;
    // Position 1 of 10 gives 0.1 * 4.5 + 0.5 = 0.95, so a gamma turned into a position and back is
    // not restored exactly.
    return static_cast<double>(position) / static_cast<double>(maximum) * kGammaSpan + kMinGamma;
}

int GameOptions::ParsePort(const String& text)
{
    const char* digits = text;
    if (digits == nullptr || digits[0] == '\0')
        return -1;
    int value = 0;
    for (int i = 0; digits[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(digits[i]);
        // The length is checked before the digit is added, so value stays at 99999 or below and
        // cannot overflow. A sixth character, a sign or a space makes the whole text invalid.
        if (i >= kMaxPortChars || c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    // Leading zeros pass within the five characters, so "00080" gives 80, while "0" and "70000"
    // give -1.
    return value >= 1 && value <= 65535 ? value : -1;
}

void GameOptions::SetToggle(const char* name, bool on)
{
    if (VButton* button = Find<VButton>(name))
        button->SetOn(on);
}

void GameOptions::SetNumberText(const char* name, int value)
{
    SetLabelText(FindChild(name), Decimal(value));
}

void GameOptions::SetSliderAndNumber(const char* slider, const char* number, int position)
{
    SetSliderQuietly(Find<VSlider>(slider), position);
    SetNumberText(number, position);
}

void GameOptions::SetEntryText(const char* name, const String& text)
{
    if (VTextComponent* entry = Find<VTextComponent>(name))
        entry->SetText(text);
}

void GameOptions::FinishLoad()
{
    VComponent::FinishLoad();
    mScenarioList = Find<VTextBtnBox>("ScenarioList");
    mPlayerNameEntry = Find<VTextComponent>("PlayerNameEntry");
    mHostAddressDD = Find<VDropDownListBox>("HostAddressDD");
    mGreyRez = FindChild("GreyRez");
    for (const EntryRow& row : kEntries) {
        if (VTextComponent* entry = Find<VTextComponent>(row.mName))
            entry->mNotifyKeys = true;
    }
    // The password is drawn masked and never copied to the clipboard.
    if (VTextComponent* password = Find<VTextComponent>("ServerPasswordEntry"))
        password->SetMasked(true);

    Options* options = AppOptions();
    // Without options the controls are not set from here, but the scenario list is still filled.
    if (options != nullptr)
        LoadControls(*options);
    FillScenarioList();
    // Hidden before SetResolutionControls runs, because that method can only show it, in software
    // mode; the reverse order would hide it again there.
    if (mGreyRez != nullptr)
        mGreyRez->Show(false);
    if (options != nullptr) {
        SetResolutionControls(*options);
        // The stored gamma has to be applied here, as ShowSliders moves the thumb quietly and so
        // triggers no change handler that would do it.
        gRenderer.SetGamma(static_cast<float>(options->mGamma));
    }
}

void GameOptions::LoadControls(const Options& options)
{
    ShowToggles(options);
    SetNumberText("GraphicNum", options.mDetailLevel);
    ShowSliders(options);
    ShowEntries(options);
}

void GameOptions::ShowToggles(const Options& options)
{
    for (const ToggleRow& row : kToggles)
        SetToggle(row.mName, row.mGet(options));
    SetToggle("Hardware", options.mUseHardware != 0);
    SetToggle("Music", options.mMusicOn != 0);
}

void GameOptions::ShowEntries(const Options& options)
{
    for (const EntryRow& row : kEntries) {
        if (const String* text = TextOption(options, row.mKind))
            SetEntryText(row.mName, *text);
        else if (const uint16_t* port = PortOption(options, row.mKind))
            SetEntryText(row.mName, Decimal(*port));
    }
}

void GameOptions::ShowSliders(const Options& options)
{
    for (const SliderRow& row : kSliders) {
        int position = 0;
        switch (row.mKind) {
        case SliderKind::k3DVolume:
            position = Tenths(options.m3DSoundVolume);
            break;
        case SliderKind::k2DVolume:
            position = Tenths(options.m2DSoundVolume);
            break;
        case SliderKind::kUIVolume:
            position = Tenths(options.mUISoundVolume);
            break;
        case SliderKind::kGamma: {
            VSlider* slider = Find<VSlider>(row.mName);
            // Gamma is the one position that depends on the slider's own maximum. A missing slider
            // passes 0, which makes the position 0.
            position = GammaToPosition(options.mGamma, slider != nullptr ? slider->mMax : 0);
            break;
        }
        case SliderKind::kScreenSize:
            position = options.mScreenSize;
            break;
        }
        // The label gets the position and not the stored option: a volume of 75 reads 7, and gamma
        // reads as a slider step.
        SetSliderAndNumber(row.mName, row.mNumber, position);
    }
}

void GameOptions::SetScreenMode(Options& options, int width, int height)
{
    // SetResolutionControls reads the width back from the display when there is one, so both
    // copies have to change together. Without a display only the options are updated.
    options.mScreenWidth = width;
    options.mScreenHeight = height;
    if (Display* display = AppDisplay()) {
        display->mRequestedWidth = width;
        display->mRequestedHeight = height;
    }
}

void GameOptions::SetResolutionControls(Options& options)
{
    const bool software = options.mUseHardware == 0;
    // Only 640 by 480 is offered without the hardware device.
    if (software)
        SetScreenMode(options, 640, 480);
    const Display* display = AppDisplay();
    // In software mode SetScreenMode has just put 640 into whichever source is read here, so
    // sixForty is true. With hardware the display takes precedence over the options, and a width
    // other than 640 turns "EightHundred" on.
    const int width = display != nullptr ? display->mRequestedWidth : options.mScreenWidth;
    const bool sixForty = width == 640;
    SetToggle("SixForty", sixForty);
    VButton* eightHundred = Find<VButton>("EightHundred");
    if (software) {
        if (eightHundred != nullptr) {
            eightHundred->SetOn(false);
            eightHundred->Enable(false);
        }
        if (mGreyRez != nullptr)
            mGreyRez->Show(true);
    } else if (eightHundred != nullptr) {
        eightHundred->SetOn(!sixForty);
    }
}

void GameOptions::Show(bool on)
{
    // The attribute still holds the old state because the base class Show runs last, so a repeated
    // Show(true) neither looks up the addresses again nor rebuilds the list.
    if (on && !IsAttribute(kAttrVisible)) {
        mLocalAddresses.clear();
        EnumerateLocalAddresses(&mLocalAddresses);
        RebuildAddressList(GetLocalAddress());
    } else if (!on) {
        if (Options* options = AppOptions()) {
            // The names are checked on leaving and not at each change, so a field may be empty for
            // a while as the player types.
            if (!HasAlphanumeric(options->mPlayerName)) {
                options->mPlayerName = String(Options::kDefaultPlayerName);
                SetEntryText("PlayerNameEntry", options->mPlayerName);
            }
            if (!HasAlphanumeric(options->mGameName)) {
                options->mGameName = String(Options::kDefaultGameName);
                SetEntryText("GameNameEntry", options->mGameName);
            }
        }
    }
    ProcessContainer::Show(on);
}

void GameOptions::RebuildAddressList(const String& defaultAddress)
{
    // Cleared even when there is no drop-down list, so no addresses outlive the rows they belonged
    // to.
    mListedAddresses.clear();
    if (mHostAddressDD == nullptr)
        return;
    // An earlier call that found a single address may have disabled the list, so it is enabled
    // again before the count is known.
    mHostAddressDD->Enable(true);
    mHostAddressDD->ClearItems();
    String defaultText;
    if (gGameApp != nullptr)
        defaultText = gGameApp->mMiscTexts[kDefaultAddressText];
    mHostAddressDD->AddItem(defaultText);
    // With one address or none there is nothing to choose: the default row stands alone and
    // mListedAddresses stays empty.
    if (mLocalAddresses.size() <= 1) {
        mHostAddressDD->Enable(false);
        mHostAddressDD->Select(0);
        return;
    }
    const Options* options = AppOptions();
    // Stays 0, the default row, when the preferred address is no longer among the local ones.
    int chosen = 0;
    for (const String& address : mLocalAddresses) {
        if (address == defaultAddress)
            continue;
        // A full list keeps what fits; the choice maps rows to this list.
        if (!mHostAddressDD->AddItem(address))
            break;
        mListedAddresses.push_back(address);
        // Taken after the push, the size equals the row number, because row 0 is the default
        // address. With local addresses A, B and C and B as the default, the rows are default, A,
        // C; a preferred C gives size 2 and so row 2.
        if (options != nullptr && !options->mUseDefaultNetworkAddress && address == options->mPreferredNetworkAddress)
            chosen = static_cast<int>(mListedAddresses.size());
    }
    mHostAddressDD->Select(chosen);
}

void GameOptions::OnAddressChosen()
{
    Options* options = AppOptions();
    if (mHostAddressDD == nullptr || options == nullptr)
        return;
    const int item = mHostAddressDD->GetSelectedIndex();
    // Row 2 maps to mListedAddresses[1]. An index below 1 or past the listed addresses falls
    // through to the default address.
    if (item >= 1 && static_cast<size_t>(item - 1) < mListedAddresses.size()) {
        options->mUseDefaultNetworkAddress = false;
        options->mPreferredNetworkAddress = mListedAddresses[static_cast<size_t>(item - 1)];
        return;
    }
    options->mUseDefaultNetworkAddress = true;
    // An index that names no listed address moves the selection to row 0, so the list shows the
    // default that was just stored.
    if (item != 0)
        mHostAddressDD->Select(0);
}

void GameOptions::FillScenarioList()
{
    if (mScenarioList == nullptr)
        return;
    mScenarioList->Clear();
    const PathManager* paths = gGameApp != nullptr ? gGameApp->mPathManager : nullptr;
    if (paths != nullptr) {
        // No separator is inserted, so mScenarioFolder has to end with one for the search to look
        // inside the folder.
        const std::string pattern = std::string(static_cast<const char*>(paths->mScenarioFolder)) + "*.qve";
        WIN32_FIND_DATAA data;
        // The listing comes sorted by name.
        HANDLE search = FindFirstFileA(pattern.c_str(), &data);
        if (search != INVALID_HANDLE_VALUE) {
            // Counts the lines added. The loop tests it before calling FindNextFileA, so no
            // further entry is fetched once kMaxScenarioFiles is reached.
            int added = 0;
            do {
                // In a do-while loop, continue jumps to the condition, so the next entry is still
                // fetched. A directory takes no place in the count.
                if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                    continue;
                mScenarioList->AddLine(String(data.cFileName));
                ++added;
            } while (added < kMaxScenarioFiles && FindNextFileA(search, &data));
            FindClose(search);
        }
    }
    mScenarioList->ScrollToTop();
}

void GameOptions::Draw(Surface* target)
{
    // The open list would otherwise lie under the controls drawn after it.
    if (IsAttribute(kAttrVisible) && mHostAddressDD != nullptr && mHostAddressDD->mListOpen)
        BringToFront(mHostAddressDD);
    ProcessContainer::Draw(target);
}

bool GameOptions::OnChar(const UIMessage& msg)
{
    if (msg.type != kUIChar || msg.param1 != kKeyEscape)
        return false;
    if (ScreenSwitcher* switcher = AppScreenSwitcher())
        switcher->SwitchTo(ScreenSwitcher::kMainMenu);
    // Escape counts as handled even when there is no switcher to act on it.
    return true;
}

bool GameOptions::HandleMessage(const UIMessage& msg)
{
    // The handlers recognise a control by its pointer or its name, so a message without a sender
    // cannot be routed.
    if (msg.sender == nullptr)
        return false;
    switch (msg.type) {
    case kUIValueChanged:
        // The handler's own result is dropped: slider and press messages are reported as not
        // handled, while an activation is reported as handled even if its sender matches nothing.
        OnSliderChanged(msg.sender);
        return false;
    case kUIPressed:
        OnPressed(msg.sender);
        return false;
    case kUIActivated:
        if (msg.sender->mName == "ExitBtn") {
            if (ScreenSwitcher* switcher = AppScreenSwitcher())
                switcher->SwitchTo(ScreenSwitcher::kMainMenu);
        } else if (msg.sender->mName == "ResetBtn") {
            ResetToDefaults();
        } else {
            OnEntryChanged(msg.sender);
        }
        return true;
    default:
        return false;
    }
}

bool GameOptions::OnSliderChanged(VComponent* sender)
{
    auto* slider = dynamic_cast<VSlider*>(sender);
    Options* options = AppOptions();
    if (slider == nullptr || options == nullptr)
        return false;
    const int value = slider->GetValue();
    for (const SliderRow& row : kSliders) {
        if (!(sender->mName == row.mName))
            continue;
        bool changed = false;
        switch (row.mKind) {
        case SliderKind::k3DVolume:
            // The assignment in the condition records whether the position differs, as != binds
            // tighter than =. Comparing in tenths protects finer values: with 75 stored, a message
            // for position 7 leaves 75 alone, while position 8 writes 80.
            if ((changed = value != Tenths(options->m3DSoundVolume)))
                options->m3DSoundVolume = value * 10;
            break;
        case SliderKind::k2DVolume:
            if ((changed = value != Tenths(options->m2DSoundVolume)))
                options->m2DSoundVolume = value * 10;
            break;
        case SliderKind::kUIVolume:
            // This volume is written through its setter, unlike the two above, which are plain
            // fields here.
            if ((changed = value != Tenths(options->mUISoundVolume)))
                options->SetUISoundVolume(static_cast<float>(value * 10.0));
            break;
        case SliderKind::kGamma:
            // Positions are compared, not gammas: on a slider with maximum 10, gamma 1.0 stands at
            // 1, so a message for 1 does not turn it into 0.95.
            if ((changed = value != GammaToPosition(options->mGamma, slider->mMax))) {
                options->mGamma = PositionToGamma(value, slider->mMax);
                gRenderer.SetGamma(static_cast<float>(options->mGamma));
            }
            break;
        case SliderKind::kScreenSize:
            if ((changed = value != options->mScreenSize))
                options->mScreenSize = value;
            break;
        }
        if (changed)
            SetNumberText(row.mNumber, value);
        // The result tells that the slider is a known one, whether or not its value changed.
        return true;
    }
    return false;
}

bool GameOptions::OnPressed(VComponent* sender)
{
    Options* options = AppOptions();
    if (options == nullptr)
        return false;
    if (sender == mScenarioList && mScenarioList != nullptr) {
        const String line = mScenarioList->GetSelectedText();
        // An empty selection is not passed on, so a press without a chosen line leaves the arbiter
        // alone.
        if (WorldArbiter() != nullptr && line.Length() > 0)
            WorldArbiter()->SelectMission(line);
        return true;
    }
    if (sender == mHostAddressDD && mHostAddressDD != nullptr) {
        OnAddressChosen();
        return true;
    }
    auto* button = dynamic_cast<VButton*>(sender);
    return button != nullptr && OnToggle(*button, *options);
}

bool GameOptions::OnToggle(VButton& button, Options& options)
{
    const String& name = button.mName;
    // The option takes over the button's present state instead of being flipped, so it follows
    // what the button shows.
    const bool on = button.IsOn();
    for (const ToggleRow& row : kToggles) {
        if (name == row.mName) {
            row.mSet(options, on);
            return true;
        }
    }
    if (name == "Hardware")
        OnHardwareToggled(on, options);
    else if (name == "Music")
        OnMusicToggled(on, options);
    else if (name == "SixForty")
        OnResolutionToggled(false, options);
    else if (name == "EightHundred")
        OnResolutionToggled(true, options);
    else
        return false;
    return true;
}

void GameOptions::OnHardwareToggled(bool on, Options& options)
{
    options.mUseHardware = on ? 1 : 0;
    VButton* eightHundred = Find<VButton>("EightHundred");
    // Turning hardware on only lifts the limit: the requested mode stays as it is until the player
    // presses a resolution button.
    if (on) {
        if (eightHundred != nullptr)
            eightHundred->Enable(true);
        if (mGreyRez != nullptr)
            mGreyRez->Show(false);
    } else {
        // The toggles show 640 by 480; the options say the same.
        SetScreenMode(options, 640, 480);
        SetToggle("SixForty", true);
        if (eightHundred != nullptr) {
            eightHundred->SetOn(false);
            eightHundred->Enable(false);
        }
        if (mGreyRez != nullptr)
            mGreyRez->Show(true);
    }
    // The change of device waits for the next start; the notice needs no
    // answer.
    if (gGameApp != nullptr && gGameApp->mInputHandler != nullptr)
        gGameApp->mInputHandler->mFrontEndStatus = kHardwareQuestion;
    if (UIManager* ui = AppUIManager())
        ui->ShowPopup(true, kHardwareNoticeText, DialogOkPopup::kModeNotice);
}

void GameOptions::OnMusicToggled(bool on, Options& options)
{
    // The choice is stored even when there is no player to start or stop.
    options.mMusicOn = on ? 1 : 0;
    SetMenuMusic(on, AppCDAudio());
}

void GameOptions::SetMenuMusic(bool on, CDAudio* player)
{
    if (player == nullptr)
        return;
    if (!on) {
        player->Stop();
        return;
    }
    ScreenSwitcher::MusicCue cue;
    cue.mClearAllowed = true;
    cue.mAllowed[0] = kMenuTrack;
    cue.mAllowed[1] = kMenuSecondTrack;
    // Has to match the number of mAllowed entries filled in above.
    cue.mAllowedCount = 2;
    cue.mTrack = kMenuTrack;
    cue.mMode = CDAudio::kModeNext;
    ScreenSwitcher::ApplyMusicCue(cue, player, true);
}

void GameOptions::OnResolutionToggled(bool eightHundred, Options& options)
{
    // The two behave as one choice: the pressed one stays on.
    if (eightHundred)
        SetScreenMode(options, 800, 600);
    else
        SetScreenMode(options, 640, 480);
    // Both buttons are set on each press, so pressing the one that is already on cannot leave the
    // pair with neither on.
    SetToggle("SixForty", !eightHundred);
    SetToggle("EightHundred", eightHundred);
}

void GameOptions::OnEntryChanged(VComponent* sender)
{
    auto* entry = dynamic_cast<VTextComponent*>(sender);
    Options* options = AppOptions();
    if (entry == nullptr || options == nullptr)
        return;
    for (const EntryRow& row : kEntries) {
        if (!(sender->mName == row.mName))
            continue;
        // The cut comes before the store, so field and option agree: a name of 24 characters is
        // reduced to its first 22 in both.
        const int limit = IsPortEntry(row.mKind) ? kMaxPortChars : kMaxNameChars;
        if (entry->mText.Length() > limit)
            entry->SetText(entry->mText.Left(limit));
        if (String* text = TextOption(*options, row.mKind)) {
            *text = entry->mText;
        } else if (uint16_t* port = PortOption(*options, row.mKind)) {
            // A text that is no port (empty, 0, above 65535) keeps the old
            // one rather than wrapping into another port.
            const int value = ParsePort(entry->mText);
            // ParsePort yields at most 65535, so the cast to uint16_t loses nothing.
            if (value > 0)
                *port = static_cast<uint16_t>(value);
        }
        return;
    }
}

void GameOptions::ResetToDefaults()
{
    Options* options = AppOptions();
    if (options == nullptr)
        return;
    options->mJoinPort = kDefaultJoinPort;
    options->mInfoPort = kDefaultInfoPort;
    options->mAnnouncePort = kDefaultAnnouncePort;
    // Set directly and not through OnHardwareToggled, so a reset raises no notice.
    options->mUseHardware = 1;
    options->mFogOn = true;
    // The cue is applied only if the music was off, so music that is already on is not disturbed
    // by a reset.
    if (options->mMusicOn == 0) {
        options->mMusicOn = 1;
        SetMenuMusic(true, AppCDAudio());
    }
    options->mShowIntroMovies = 1;
    options->mCloudsOn = true;
    SetScreenMode(*options, 640, 480);
    options->mBehindFirewall = false;
    options->m3DSoundVolume = kFullVolume;
    options->m2DSoundVolume = kFullVolume;
    options->SetUISoundVolume(static_cast<float>(kFullVolume));
    options->mGamma = kDefaultGamma;
    gRenderer.SetGamma(static_cast<float>(kDefaultGamma));
    options->mScreenSize = kDefaultScreenSize;
    // No password is built in: the reset leaves none and none required.
    options->mPassword = String("");
    options->mPasswordRequired = false;
    options->mPlayerName = String(Options::kDefaultPlayerName);
    options->mGameName = String(Options::kDefaultGameName);

    // The controls are refreshed once the options are all set, since these methods read from them.
    // The detail level and the choice of network address are not part of the reset.
    ShowToggles(*options);
    ShowSliders(*options);
    ShowEntries(*options);
    SetToggle("SixForty", true);
    if (VButton* eightHundred = Find<VButton>("EightHundred")) {
        // Undoes the software mode look, in which this button was disabled and mGreyRez shown.
        eightHundred->Enable(true);
        eightHundred->SetOn(false);
    }
    if (mGreyRez != nullptr)
        mGreyRez->Show(false);
}
