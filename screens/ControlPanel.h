// The battle's interface frame beside the 3-D view: the map panel, the
// platoon selector strips A-H and I-P, the platoon panel, the action buttons,
// the formation and rules-of-engagement lists, the view toggle and a hidden
// command line (debug console in single player, chat in a networked game).
// It binds these children by name, relays their actions to the game as game
// messages, keeps them in step with the selected platoon and prints script,
// chat and departure lines into the text panel.
#pragma once

#include "core/String.h"
#include "screens/ProcessContainer.h"

class ActionDropDown;
class MapPanel;
class PlatoonActions;
class PlatoonPanel;
class PlatoonSelectors;
class StratTacBtn;
class Unit;
class VButton;
class VTextComponent;

class ControlPanel : public PlainPictureContainer
{
public:
    ControlPanel();
    ~ControlPanel() override;

    void Show(bool on) override;
    bool HandleMessage(const UIMessage& msg) override;
    // Consumes a press only on an opaque pixel of the panel's picture.
    bool OnButtonDown(const UIMessage& msg) override;
    // Forward shows the I-P strip, backward the A-H strip.
    bool OnWheel(const UIMessage& msg) override;
    bool OnChar(const UIMessage& msg) override;
    bool OnKeyDown(const UIMessage& msg) override;
    bool OnKeyUp(const UIMessage& msg) override;
    // The map panel's rectangle answers for the map panel, shown or not.
    VComponent* HitTest(int x, int y) override;
    void Paint(Surface* target, int a, int b, int c, int d) override;
    void HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override;
    // The panel's children get no per-frame step.
    void Process(float dt) override;

    // Finds the children by name, gives the map panel the mission's map
    // picture, then syncs the lists and the action buttons.
    void BindChildren();
    // Selects the first platoon of the local force with vehicles, follows it
    // with the camera and shows it.
    void SelectFirstPlatoon();
    // Shows the command line with an empty text and gives the panel the key
    // focus; toAll chats to everybody and swallows the first entry.
    void OpenCommandLine(bool toAll);
    // Marks the platoon's selector button and shows it in the platoon panel;
    // always syncs the lists and the action buttons.
    void ShowPlatoon(Unit* platoon);
    // Re-shows the platoon the arbiter has selected (strip A-H or I-P),
    // after greying the letters of platoons without a live vehicle.
    virtual void RefreshSelection();
    // Sets the lists to the local force's selected platoon, disabled without one.
    void SyncDropDowns();
    void ClearSelectorMarks();
    // Closes the drop-down lists unless (x, y) is on one or a row of its list.
    void CloseDropDownsOutside(int x, int y);
    // Swaps the two labels of the view toggle.
    void ToggleViewButtonText();
    // Enables and switches on the twelve action buttons for the selected
    // platoon, the force's support and the armed command.
    virtual void UpdateActionButtons();

    // The height the platoon panel ("Platoon") takes below the 3-D view; 0
    // without one.
    int GetPlatoonPanelHeight() const;
    // The child of that name (null when absent).
    VComponent* FindNamed(const char* name) const;

    String mLastCommand;
    MapPanel* mMapPanel;
    VTextComponent* mCommandLine;
    PlatoonSelectors* mStripAH;
    PlatoonSelectors* mStripIP;
    PlatoonPanel* mPlatoonPanel;
    PlatoonActions* mPlatoonActions;
    ActionDropDown* mRoeDropDown;
    ActionDropDown* mFormationDropDown;
    StratTacBtn* mViewButton;
    VButton* mNextStripButton;
    VButton* mPrevStripButton;
    bool mChatToAll;
    bool mIgnoreNextEntry;

private:
    // The line was entered: chat in a networked game, else the console.
    void EnterCommandLine();
    void SendListChoice(ActionDropDown* list, bool formation);
    bool OnActivated(const UIMessage& msg);
    // The view toggle: strategic map <-> tactical view.
    void SwitchView();
    // Text panel lines of script texts (91), chat (92) and a player's
    // departure (108); peers' texts are bounded and never used as formats.
    void OnScriptText(const MessageArg* a1);
    void OnChat(const MessageArg* a1, const MessageArg* a2);
    void OnPlayerLeft(const MessageArg* a2);
    // Shows the I-P strip (true) or the A-H strip (false) with their buttons.
    void ShowSecondStrip(bool second);
    // The local force's selected platoon becomes the interface's and is shown.
    void ReshowLocalSelection();
    bool IsCommandLineShown() const;
};
