/*
 * Forwards announcements from game and network code to whichever screen objects exist at that
 * moment. Receivers are looked up again on each call and no pointer is kept between calls, so
 * screens may come and go without telling this class. Phase changes and the start and end of a
 * briefing load finish in a screen switch, which does nothing while the application has no
 * switcher. A briefing load is announced as started, then in steps, then as ended; the step count
 * of the loading screen is cleared at both ends.
 */
#include "screens/ScreenEvents.h"

#include "app/AppAccess.h"
#include "app/Cursor.h"
#include "app/TextPanel.h"
#include "game/RulesEngine.h"
#include "net/MultiplayerSession.h"
#include "screens/ControlPanel.h"
#include "screens/LoadScreen.h"
#include "screens/ProcessContainer.h"
#include "screens/ScreenSwitcher.h"
#include "screens/ScreenWidgets.h"
#include "screens/StrategicView.h"
#include "screens/UIManager.h"
#include "world/WorldAccess.h"

namespace {

ScreenSwitcher* Switcher()
{
    return gGameApp != nullptr ? gGameApp->mScreenSwitcher : nullptr;
}

// The screens that take game messages: the interface's root when it is a
// process container, else null.
ProcessContainer* CurrentScreens()
{
    const UIManager* ui = AppUIManager();
    VComponent* root = ui != nullptr ? ui->mRoot : nullptr;
    // static_cast checks nothing at run time, so the kind has to be compared before the cast.
    if (root == nullptr || root->GetKind() != ProcessContainer::kKind)
        return nullptr;
    return static_cast<ProcessContainer*>(root);
}

// False without a rules engine, in which case ScreenForPhase picks the client's lobby screen.
bool IsSinglePlayerOrServer()
{
    return WorldRules() != nullptr &&
           (WorldRules()->mSessionMode == kSessionSinglePlayer || WorldRules()->mIsServer);
}

} // namespace

void ScreenEvents::ActionButtonsChanged()
{
    if (ControlPanel* panel = AppControlPanel())
        panel->UpdateActionButtons();
}

void ScreenEvents::SelectionChanged()
{
    if (ControlPanel* panel = AppControlPanel())
        panel->RefreshSelection();
    if (Cursor* cursor = AppCursor())
        cursor->Update();
}

void ScreenEvents::PlatoonLost(uint32_t /*platoonId*/)
{
    // The cursor may show a kind that no longer applies.
    if (Cursor* cursor = AppCursor())
        cursor->Update();
}

void ScreenEvents::VehicleCreated(uint32_t /*platoonId*/, uint32_t /*vehicleId*/)
{
    // One frame, so that the loading screen advances.
    if (Display* display = AppDisplay())
        display->Present();
}

void ScreenEvents::TextLine(const char* text, int category)
{
    constexpr uint32_t kWhite = 0xFFFFFFFFu;
    // A null text is added as an empty line rather than dropped.
    if (TextPanel* panel = AppTextPanel())
        panel->AddLine(String(text != nullptr ? text : ""), category, kWhite);
}

void ScreenEvents::MapRebuilt()
{
    if (StrategicView* map = AppStrategicView())
        map->BuildMesh();
}

void ScreenEvents::MapMaterialsRead()
{
    if (StrategicView* map = AppStrategicView())
        map->LoadMapMaterial();
}

void ScreenEvents::GameMessageDelivered(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2)
{
    if (ProcessContainer* screens = CurrentScreens())
        screens->HandleGameMessage(kind, target, number, a1, a2);
}

void ScreenEvents::ShowPopupText(const char* text)
{
    if (UIManager* ui = AppUIManager())
        ui->ShowPopupText(true, text, 1);
}

bool ScreenEvents::IsLoadScreenShown() const
{
    // Goes by the switcher's index, not by what is drawn, so the answer is false in battle, when
    // there is no switcher.
    const ScreenSwitcher* switcher = Switcher();
    return switcher != nullptr && switcher->mCurrentIndex == ScreenSwitcher::kLoadScreen;
}

int ScreenEvents::ScreenForPhase(int phase)
{
    switch (phase) {
    case MultiplayerSession::kPhaseConnecting:
        return ScreenSwitcher::kJoiningMPGame;
    // The lobby is the one phase with two screens: the server gets index 7, where the options are
    // set, and a joined client gets index 6.
    case MultiplayerSession::kPhaseLobby:
        return IsSinglePlayerOrServer() ? ScreenSwitcher::kMPSetupOptions : ScreenSwitcher::kMultiplayerClient;
    case MultiplayerSession::kPhaseBriefing:
        return ScreenSwitcher::kEnterMPBriefing;
    default:
        return ScreenSwitcher::kLoadScreen;
    }
}

void ScreenEvents::PhaseEntered(int phase)
{
    SwitchAppScreen(ScreenForPhase(phase));
}

void ScreenEvents::BriefingLoadStarted()
{
    // Cleared before the waiting screen appears, so that steps left from an earlier load do not
    // count towards this one.
    LoadScreen::ResetSteps();
    SwitchAppScreen(ScreenSwitcher::kEnterMPBriefing);
}

void ScreenEvents::BriefingLoadStep()
{
    LoadScreen::StepAndPresent(1.0f);
}

void ScreenEvents::BriefingLoadEnded()
{
    // The switch comes first here, the reverse of BriefingLoadStarted, so the waiting screen has
    // been left by the time its steps are cleared.
    SwitchAppScreen(ScreenSwitcher::kMPGameInfo);
    LoadScreen::ResetSteps();
}
