// The modal OK/Cancel pop-up ("RootDialog" under the layout's root): it asks
// the player a question or gives a notice and hands the answer to the
// current front-end screen, or in battle (no screen switcher) to the input
// handler's AnswerDialog. While shown in battle it holds the game paused,
// except in a networked game.
#pragma once

#include "core/String.h"
#include "screens/InGameDialog.h"

class VButton;
class VTextBtnBox;

class DialogOkPopup : public InGameDialog
{
public:
    // SetMessage's button arrangements.
    static constexpr int kModeOkCancel = 0;
    static constexpr int kModeNotice = 1;
    static constexpr int kModeOkCancelAlternative = 2;
    // The answer's first parameter in the kUIActivated message.
    static constexpr int kAnswerOk = 0;
    static constexpr int kAnswerCancel = 1;

    DialogOkPopup();
    ~DialogOkPopup() override;

    const String& GetClassName() const override;
    // Finds "OkBtn", "OkBtn2", "CancelBtn" and "DialogText" and keeps the
    // two buttons' labels as the layout gave them.
    void FinishLoad() override;
    // Centred on the 3D view in battle (pausing outside networked games),
    // on a 640 x 480 screen in the front end; brought to the front.
    void Show(bool on) override;
    bool HandleMessage(const UIMessage& msg) override;
    // Enter answers OK for a one-button notice, Cancel for a question.
    bool OnChar(const UIMessage& msg) override;
    // Escape answers Cancel, only in the front end.
    bool OnKeyUp(const UIMessage& msg) override;

    // Wraps the text into "DialogText" and arranges the buttons: mode 0 OK
    // and Cancel with their first labels, 1 only "OkBtn2", 2 OK and Cancel
    // with their second labels; any other mode changes only the text.
    void SetMessage(const String& text, int mode);

    VButton* mOkBtn;
    VButton* mOkBtn2;
    VButton* mCancelBtn;
    VTextBtnBox* mDialogText;
    String mOkText2;
    String mCancelText2;
    String mOkText;
    String mCancelText;

private:
    // Hides the pop-up and delivers the answer; the roles the pop-up held
    // go to the current screen.
    void Answer(bool ok);
    void Deliver(bool ok);
    // appeared: the pop-up was hidden before this Show.
    void CentreAndPause(bool appeared);
    void HandBackAndResume();
};
