// The game's user-interface manager: the toolkit's manager with the game's
// component factory, the sound and font managers of the application, a
// filter in front of the toolkit's message dispatch, the standing dialogs a
// layout may hold and the ten pop-up texts of "\DialogText.txt". The display
// makes a new one at every user-interface reset.
#pragma once

#include "core/String.h"
#include "ui/VUIManager.h"

class VComponent;

class UIManager : public VUIManager
{
public:
    static constexpr int kDialogTextCount = 10;

    UIManager();
    ~UIManager() override;

    // The interface volume from the options, the pop-up texts, then the
    // base's role slots.
    bool Initialize() override;
    bool HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The toolkit's types first, then the game's.
    VComponent* CreateComponent(const String& typeName) override;
    SoundManager* GetSoundManager() override;
    FontManager* GetFontManager() override;
    // The base's, then finds the standing dialogs among the root's children.
    void ActivateRoot() override;
    // Shows or hides the pop-up; with an index of 0 to 9 it shows that text
    // (mode 0 OK and Cancel, 1 one button, 2 OK and Cancel with the
    // alternative labels).
    virtual void ShowPopup(bool show, int textIndex, int mode);
    virtual void ShowPopupText(bool show, const char* text, int mode);

    bool ReadDialogTexts();
    // A battle begins: fits the root to the display, makes the root's
    // "ControlPanel" the application's control panel, binds its children,
    // hides the current front-end screen and shows the panel.
    void EnterBattleInterface();
    // One of the standing dialogs is shown.
    bool IsDialogOpen() const;

    // The text the pop-up was last given, with its button mode.
    const String& GetPopupText() const { return mPopupText; }
    int GetPopupMode() const { return mPopupMode; }

    // While set, mouse moves and buttons do not reach the widgets.
    bool mMouseBypass;
    // The standing dialogs of the current layout (borrowed; null where the
    // layout has none).
    VComponent* mRootDialog;
    VComponent* mActionDialog;
    VComponent* mObjectivesDialog;
    VComponent* mOptionsDialog;
    VComponent* mServerDialog;
    VComponent* mMissionEndDialog;
    String mDialogTexts[kDialogTextCount];

private:
    // In battle: a press closes the panel's drop-down lists elsewhere and,
    // on the interface beside or below the battle view, disarms the armed
    // command.
    void FilterBattlePress(int x, int y);
    void SetPopupMessage(const String& text, int mode);

    String mPopupText;
    int mPopupMode;
};
