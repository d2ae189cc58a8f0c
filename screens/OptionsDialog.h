// The in-game options: clouds, fog, three volumes and the view size. The
// sliders show the volumes in tenths; the options are changed at once.
#pragma once

#include "screens/InGameDialog.h"

class Options;

class OptionsDialog : public InGameDialog
{
public:
    OptionsDialog();
    ~OptionsDialog() override;

    const String& GetClassName() const override;
    void FinishLoad() override;
    void Show(bool on) override;
    bool HandleMessage(const UIMessage& msg) override;
    bool OnChar(const UIMessage& msg) override;

private:
    // Sets the controls from the options.
    void LoadControls(Options& options);
    bool OnSliderChanged(const UIMessage& msg);
    bool OnToggle(const UIMessage& msg);
};
