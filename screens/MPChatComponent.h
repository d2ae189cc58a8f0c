// The lobby chat panel, the child "Chat" of the multiplayer lobby and
// planning screens: the game's chat lines, the entry line that sends to
// everybody (or to the own team while planning with a human ally) and the
// four player buttons whose looks tell each player's state. The line being
// typed lives in the screen switcher, so it follows the player from tab to
// tab. A screen calls the panel's Show from its own.
#pragma once

#include <string>

#include "screens/ProcessContainer.h"

class VButton;
class VTextBtnBox;
class VTextComponent;

class MPChatComponent : public ProcessContainer
{
public:
    static constexpr int kPlayerButtons = 4;
    // The player buttons' plates (strips of their looks), light and dark:
    // a name stands on whichever its force colour reads better on.
    static constexpr const char* kLightPlayerPlate = "PlayerButtons.bmp";
    static constexpr const char* kDarkPlayerPlate = "PlayerButtonsDark.bmp";

    MPChatComponent();
    ~MPChatComponent() override;

    const String& GetClassName() const override;
    // The plain component's defaults: the panel does not clip its children.
    bool SetDefaultAttributes() override;
    void FinishLoad() override;
    void Show(bool on) override;
    bool HandleMessage(const UIMessage& msg) override;
    // Given the selection or the key focus, the panel hands the wheel and
    // key-focus roles it holds to its parent.
    void SetRole(bool on, int roleIndex) override;
    void HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override;

    // The button of player id 0..3: look, name and team colour.
    void RefreshPlayerButton(int id);
    void RefreshAllPlayerButtons();
    // Sends the entry's line (Enter) and empties the entry.
    void SendLine();

    VButton* mPlayerButtons[kPlayerButtons];
    VTextBtnBox* mDisplay;
    VTextComponent* mEntry;
    bool mTeamChat;

private:
    // While planning: some other human force of the local force's team.
    static bool HasHumanAlly();
    void AddLine(const std::string& line);
    void OnEntryKey(const UIMessage& msg);
};
