/*
 * Turns button activations and the Escape key into screen switches or the end of the program. The
 * constructor claims the key focus that OnKeyDown relies on, and FinishLoad fills in the version
 * text. HandleMessage offers an activation to OnButton by its sender's name, then checks for the
 * pop-up, and leaves the rest to VContainer.
 */
#include "screens/MainMenu.h"

#include "app/AppAccess.h"
#include "app/GameApp.h"
#include "game/Arbiter.h"
#include "game/RulesEngine.h"
#include "screens/ComponentNames.h"
#include "screens/ScreenSwitcher.h"
#include "screens/ScreenWidgets.h"
#include "screens/UIManager.h"
#include "ui/UIMessage.h"
#include "ui/VStaticText.h"
#include "ui/VUIManager.h"
#include "world/WorldAccess.h"

namespace {

// Only sets the application's state; without an application object it does nothing.
void Quit()
{
    if (gGameApp != nullptr)
        gGameApp->SetState(kStateQuit);
}

} // namespace

MainMenu::MainMenu()
{
    if (VUIManager* manager = VUIManager::Current())
        manager->SetRoleComponent(this, VUIManager::kRoleKeyFocus);
}

MainMenu::~MainMenu() = default;

const String& MainMenu::GetClassName() const
{
    return kTypeMainMenu;
}

void MainMenu::FinishLoad()
{
    // The base class runs first, and the text is then looked up by name. A layout without it, or a
    // missing rules engine, leaves the label as it was.
    VComponent::FinishLoad();
    auto* version = Find<VStaticText>("VersionNum");
    if (version == nullptr || WorldRules() == nullptr)
        return;
    version->SetText(String(("v" + WorldRules()->mGameVersion.ToString()).c_str()));
}

bool MainMenu::HandleMessage(const UIMessage& msg)
{
    if (msg.type == kUIActivated && msg.sender != nullptr) {
        if (OnButton(msg.sender->mName))
            return true;
        // The answer to a notice such as a mission that failed to start.
        UIManager* ui = AppUIManager();
        if (ui != nullptr && ui->mRootDialog != nullptr && msg.sender == ui->mRootDialog)
            return true;
    }
    return VContainer::HandleMessage(msg);
}

bool MainMenu::OnButton(const String& name)
{
    if (name == "SinglePlayer") {
        // A networked session left over from the lobby ends here.
        if (WorldArbiter() != nullptr)
            WorldArbiter()->SetSessionMode(kSessionSinglePlayer, false);
        // The session mode is reset before the switch, so the set-up screen already starts in
        // single-player mode.
        SwitchAppScreen(ScreenSwitcher::kSinglePlayerSetup);
    } else if (name == "MultiPlayer") {
        SwitchAppScreen(ScreenSwitcher::kMultiplayerSetup);
    } else if (name == "GameOptions") {
        SwitchAppScreen(ScreenSwitcher::kGameOptions);
    } else if (name == "Credits") {
        SwitchAppScreen(ScreenSwitcher::kCredits);
    } else if (name == "Exit") {
        Quit();
    } else {
        // False tells HandleMessage that the name is no button of this menu.
        return false;
    }
    return true;
}

bool MainMenu::OnKeyDown(const UIMessage& msg)
{
    if (msg.type != kUIDown || msg.param1 != kKeyEscape)
        return false;
    Quit();
    return true;
}
