/*
 * Copies the options into the widgets when the dialog opens in a battle, and writes each change
 * straight back to the options. There is therefore nothing to confirm or cancel: OkBtn only hides
 * the dialog. HandleMessage offers value changes to OnSliderChanged and presses to OnToggle, and
 * passes on to the base class what neither of them claims. Volumes lose their last digit on the
 * way to a slider, so changes are detected by comparing tenths.
 */
#include "screens/OptionsDialog.h"

#include "app/AppAccess.h"
#include "app/GameApp.h"
#include "app/Options.h"
#include "screens/ComponentNames.h"
#include "ui/VButton.h"
#include "ui/VSlider.h"

namespace {

// The detail preset that says the player chose the details by hand.
constexpr int kCustomDetail = -1;

// Volumes are kept 0..100 and shown in tenths.
int Tenths(int volume)
{
    // The fraction is cut off, not rounded: 57 becomes 5, and 100 becomes 10.
    return static_cast<int>(static_cast<double>(volume) * 0.1);
}

} // namespace

OptionsDialog::OptionsDialog() = default;

OptionsDialog::~OptionsDialog() = default;

const String& OptionsDialog::GetClassName() const
{
    return kTypeOptionsDialog;
}

void OptionsDialog::FinishLoad()
{
    VComponent::FinishLoad();
}

void OptionsDialog::Show(bool on)
{
    // A second hide (Escape's key and its character) must not resume twice.
    const bool wasShown = IsAttribute(kAttrVisible);
    ProcessContainer::Show(on);
    if (!on) {
        RolesBack();
        if (wasShown)
            ResumeOnHide();
        return;
    }
    // Outside a battle the dialog is made visible, but it is not centred, does not pause and
    // leaves its controls unloaded.
    if (!InBattle())
        return;
    Centre();
    PauseOnShow();
    if (Options* options = AppOptions())
        LoadControls(*options);
}

void OptionsDialog::LoadControls(Options& options)
{
    if (auto* clouds = Find<VButton>("CloudBtn"))
        clouds->SetOn(options.mCloudsOn);
    if (auto* fog = Find<VButton>("FogBtn"))
        fog->SetOn(options.mFogOn);
    const struct
    {
        const char* mName;
        int mValue;
    } sliders[] = {
        {"UIVolume", Tenths(options.mUISoundVolume)},
        {"EnviroVolume", Tenths(options.m2DSoundVolume)},
        {"ActionVolume", Tenths(options.m3DSoundVolume)},
        {"ScreenSizeSlider", options.mScreenSize},
    };
    for (const auto& row : sliders) {
        if (auto* slider = Find<VSlider>(row.mName)) {
            slider->SetValue(row.mValue);
            slider->Reanchor(true);
        }
    }
}

bool OptionsDialog::HandleMessage(const UIMessage& msg)
{
    if (msg.sender != nullptr) {
        if (msg.type == kUIValueChanged && OnSliderChanged(msg))
            return true;
        if (msg.type == kUIPressed && OnToggle(msg))
            return true;
        if (msg.type == kUIActivated && msg.sender->mName == "OkBtn") {
            Show(false);
            return true;
        }
    }
    return ProcessContainer::HandleMessage(msg);
}

bool OptionsDialog::OnSliderChanged(const UIMessage& msg)
{
    const String& name = msg.sender->mName;
    const bool known = name == "UIVolume" || name == "EnviroVolume" || name == "ActionVolume" ||
                       name == "ScreenSizeSlider";
    auto* slider = dynamic_cast<VSlider*>(msg.sender);
    Options* options = AppOptions();
    // One of our names without a slider or options is consumed with nothing changed; an unknown
    // name returns false, so the base class gets the message.
    if (!known || slider == nullptr || options == nullptr)
        return known;
    const int value = slider->GetValue();
    if (name == "UIVolume") {
        // Comparing in tenths keeps a finer stored volume intact. With 57 stored the slider stands
        // at 5; a message reporting 5 changes nothing, while 6 stores 60. Comparing with 57 itself
        // would turn it into 50.
        if (value != Tenths(options->mUISoundVolume))
            options->SetUISoundVolume(static_cast<float>(value * 10.0));
    } else if (name == "EnviroVolume") {
        if (value != Tenths(options->m2DSoundVolume))
            options->m2DSoundVolume = value * 10;
    } else if (name == "ActionVolume") {
        if (value != Tenths(options->m3DSoundVolume))
            options->m3DSoundVolume = value * 10;
    } else if (value != options->mScreenSize) {
        // The new size is stored in any case; the viewport is updated at once only while a battle
        // runs.
        options->mScreenSize = value;
        if (InBattle() && gGameApp != nullptr)
            gGameApp->UpdateViewport();
    }
    return true;
}

bool OptionsDialog::OnToggle(const UIMessage& msg)
{
    const String& name = msg.sender->mName;
    const bool clouds = name == "CloudBtn";
    if (!clouds && !(name == "FogBtn"))
        return false;
    auto* button = dynamic_cast<VButton*>(msg.sender);
    Options* options = AppOptions();
    if (button == nullptr || options == nullptr)
        return true;
    // A reference, so that the assignment below changes the chosen option itself and not a copy.
    bool& stored = clouds ? options->mCloudsOn : options->mFogOn;
    const bool on = button->IsOn();
    // Only a real change marks the details as chosen by hand; a press that leaves the button
    // matching the option keeps the preset.
    if (on != stored) {
        stored = on;
        options->mDetailLevel = kCustomDetail;
    }
    return true;
}

bool OptionsDialog::OnChar(const UIMessage& msg)
{
    return HideOnEscape(msg);
}
