// The in-game menu: resume, save, abort, options and objectives. The
// battle input handler opens and closes it; it pauses single-player
// battles while open.
#pragma once

#include <string>

#include "screens/InGameDialog.h"

class VButton;

class ActionDialog : public InGameDialog
{
public:
    ActionDialog();
    ~ActionDialog() override;

    const String& GetClassName() const override;
    void FinishLoad() override;
    void Show(bool on) override;
    bool HandleMessage(const UIMessage& msg) override;
    bool OnChar(const UIMessage& msg) override;

    // Writes the battle's journal to "<mission base name>.Sav" in the
    // current campaign's folder; single player only. False, with a log
    // line and the reason in failure when given, when nothing was written
    // (an older save stays as it was).
    static bool SaveGame(std::string* failure = nullptr);
    // That path, empty when there is no campaign folder or mission.
    static String SavePath();

    VButton* mResumeBtn;
    VButton* mSaveBtn;
    VButton* mAbortBtn;
    VButton* mOptionsBtn;
    VButton* mObjectivesBtn;

private:
    void OnSave();
    void OnAbort();
    // Opens another dialog of the UI manager unless it is already open.
    static void OpenDialog(VComponent* dialog);
};
