/*
 * Writes a popup and the in-game dialogs into a layout file in a temporary folder, loads it
 * through a UIManager and inspects the objects that come out. The order of the setup matters: the
 * folder and the global app come first, then the file, then the manager, and the options just
 * before the clicks that change them. The manager lives in an inner block, so it is destroyed
 * before the app is shut down and the previous global app is put back.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/AppTestSupport.h"
#include "app/GameApp.h"
#include "app/Options.h"
#include "core/PathManager.h"
#include "fixtures/InGameDialogsLayout.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/PopupLayout.h"
#include "screens/ActionDialog.h"
#include "screens/MissionEndDialog.h"
#include "screens/ObjectivesDialog.h"
#include "screens/OptionsDialog.h"
#include "screens/UIManager.h"
#include "ui/VButton.h"
#include "ui/VSlider.h"
#include "ui/VTextBtnBox.h"

namespace {

// The bundled dialogs, read by the game's manager from a layout file: the
// factory builds the game's classes, finish-load binds their children and
// the manager finds them as its standing dialogs.
TEST(InGameDialogsLayoutTest, TheManagerFindsTheBoundDialogs)
{
    ::setenv("BRANNOCH_HEADLESS", "1", 1);
    apptest::TempDir dir;
    apptest::CurrentFolderGuard folder(dir.Path());
    // gGameApp is a global and app a local object, so the old pointer is kept for the end of the
    // test to put back.
    GameApp* saved = gGameApp;
    GameApp app;
    gGameApp = &app;
    app.mPathManager = new PathManager;
    app.mPathManager->SetInstallFolder(String(dir.Win().c_str()));
    {
        fixtures::LayoutFile file;
        file.root = {"ProcessContainer", "InGame", 0, 0, 640, 480, {}, {fixtures::PopupWidget("")}};
        for (const fixtures::LayoutWidget& dialog : fixtures::InGameDialogWidgets(""))
            file.root.children.push_back(dialog);
        dir.Write("ingame.rsf", fixtures::BuildLayout(file));
        UIManager ui;
        ASSERT_TRUE(ui.Initialize());
        ASSERT_TRUE(ui.LoadLayout(String("ingame.rsf")));
        // The cast gives null for an object of another class, so the asserts below check both that
        // the dialog was found and that the layout built the right type.
        auto* menu = dynamic_cast<ActionDialog*>(ui.mActionDialog);
        auto* options = dynamic_cast<OptionsDialog*>(ui.mOptionsDialog);
        auto* objectives = dynamic_cast<ObjectivesDialog*>(ui.mObjectivesDialog);
        auto* end = dynamic_cast<MissionEndDialog*>(ui.mMissionEndDialog);
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(options, nullptr);
        ASSERT_NE(objectives, nullptr);
        ASSERT_NE(end, nullptr);
        EXPECT_FALSE(ui.IsDialogOpen());
        for (VButton* button : {menu->mResumeBtn, menu->mSaveBtn, menu->mAbortBtn, menu->mOptionsBtn,
                                menu->mObjectivesBtn})
            EXPECT_NE(button, nullptr);
        for (const char* slider : {"UIVolume", "EnviroVolume", "ActionVolume", "ScreenSizeSlider"})
            EXPECT_NE(dynamic_cast<VSlider*>(options->FindChild(slider)), nullptr) << slider;
        for (VButton* button : objectives->mObjectiveButtons) {
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->IsToggle());
        }
        EXPECT_NE(objectives->mObjectiveText, nullptr);
        EXPECT_NE(objectives->mOkBtn, nullptr);
        EXPECT_STREQ(end->mWonCaption, "EndWon");
        EXPECT_STREQ(end->mLostCaption, "EndLost");

        // A click on the cloud or fog button switches its option off, the
        // next one on again.
        app.mOptions = new Options(String(dir.Win().c_str()));
        for (const char* name : {"CloudBtn", "FogBtn"}) {
            SCOPED_TRACE(name);
            auto* button = dynamic_cast<VButton*>(options->FindChild(name));
            ASSERT_NE(button, nullptr);
            // The reference lets one loop body preset and read whichever option belongs to the
            // button.
            bool& stored = std::string(name) == "CloudBtn" ? app.mOptions->mCloudsOn : app.mOptions->mFogOn;
            stored = true;
            button->SetOn(true);
            for (const bool expected : {false, true, false}) {
                // The point lies two pixels inside the button's top left corner. No release
                // follows, so the option has to change on the press.
                button->OnButtonDown(UIMessage(kUIDown, UIMessage::PackPoint(button->mX + 2, button->mY + 2), 0));
                EXPECT_EQ(button->IsOn(), expected);
                EXPECT_EQ(stored, expected);
            }
        }
    }
    app.Shutdown();
    gGameApp = saved;
}

} // namespace
