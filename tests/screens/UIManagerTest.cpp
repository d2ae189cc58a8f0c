/*
 * Drives a UIManager against a temporary install folder, with an application object that takes the
 * place of gGameApp for the length of a test. A test writes the text or options files it needs,
 * calls Make to build and initialise the manager, then loads a small layout where it needs
 * widgets. From there it sends window messages or calls the pop-up methods and looks at the
 * widgets' state. The order matters: the options and the dialog texts are picked up inside Make,
 * so they have to be on disk or in the application before it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/GameApp.h"
#include "app/LanguageManager.h"
#include "app/Options.h"
#include "core/PathManager.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Window.h"
#include "screens/ComponentNames.h"
#include "screens/UIManager.h"
#include "ui/VButton.h"
#include "ui/VComponent.h"
#include "ui/VContainer.h"
#include "ui/VStaticText.h"

namespace {

// An install folder with one language, an application object of the test's
// own (reached through gGameApp) and a manager made the way the display
// makes it.
class UIManagerTest : public ::testing::Test
{
protected:
    // mSaved takes the old gGameApp here, before the body points it at mApp, so that the
    // destructor can put it back.
    UIManagerTest() : mRegistry("BRANNOCH_REGISTRY", mDir.Posix("registry")), mFolder(mDir.Path()), mSaved(gGameApp)
    {
        ::setenv("BRANNOCH_HEADLESS", "1", 1);
        // The language list and its folder have to be on disk before the Load at the end of this
        // body is given the text folder.
        mDir.Write("text/languages.dir", "1\nenglish\n");
        mDir.MakeDir("text/english");
        gGameApp = &mApp;
        mApp.mPathManager = new PathManager;
        // Comes before the Load below, which takes mTextFolder from this same path manager.
        mApp.mPathManager->SetInstallFolder(String(mDir.Win().c_str()));
        mApp.mLanguageManager = new LanguageManager;
        mApp.mLanguageManager->Load(mApp.mPathManager->mTextFolder);
    }
    ~UIManagerTest() override
    {
        // The manager goes first, while mApp and gGameApp are still in place. A test that made no
        // manager, or deleted its own and cleared the pointer, leaves a null here, which delete
        // ignores.
        delete mManager;
        mApp.Shutdown();
        gGameApp = mSaved;
    }

    // Makes a fresh, initialised manager that the fixture owns. The reference holds until the next
    // Make or the end of the test. A failed Initialize is reported, but the manager is still
    // returned.
    UIManager& Make()
    {
        // Deleted before the new one is made, because destroying a manager leaves
        // VUIManager::Current() null.
        delete mManager;
        mManager = new UIManager;
        EXPECT_TRUE(mManager->Initialize());
        return *mManager;
    }
    // Call it before Make, which reads the file, or follow it with ReadDialogTexts to read it
    // again.
    void WriteDialogTexts(const std::string& text) { mDir.Write("text/english/DialogText.txt", text); }

    // A root with the pop-up (and an OK button in it) and a button outside.
    void LoadInGameLayout(UIManager& ui)
    {
        // Each element, buttons included, is closed by its own brace line. Positions are relative
        // to the parent: OkBtn at 20,80 inside RootDialog at 200,150 covers x 220 to 280 and y 230
        // to 250 on the screen. Both dialogs start hidden, so no dialog is open right after
        // loading.
        mDir.Write("ingame.rsf", "VContainer InGame 0 0 640 480\n"
                                 "VButton Outside 10 10 50 20\n"
                                 "}\n"
                                 "VContainer RootDialog 200 150 240 120\n"
                                 ".set_attributes -VISIBLE\n"
                                 "VButton OkBtn 20 80 60 20\n"
                                 "}\n"
                                 "}\n"
                                 "VContainer Objectives 0 0 100 100\n"
                                 ".set_attributes -VISIBLE\n"
                                 "}\n"
                                 "}\n");
        ASSERT_TRUE(ui.LoadLayout(String("ingame.rsf")));
    }
    // Looks among the root's children first and then inside the pop-up, which is how OkBtn is
    // reached. Gives null when no container is loaded as the root or the name is in neither place.
    VComponent* Child(UIManager& ui, const char* name)
    {
        auto* root = dynamic_cast<VContainer*>(ui.mRoot);
        if (root == nullptr)
            return nullptr;
        if (VComponent* found = root->FindChild(name))
            return found;
        auto* dialog = dynamic_cast<VContainer*>(root->FindChild(kRootDialogName));
        return dialog != nullptr ? dialog->FindChild(name) : nullptr;
    }

    // Declared first because mRegistry and mFolder are built from its paths. Members are destroyed
    // in reverse order, so the folder also outlives both guards.
    apptest::TempDir mDir;
    apptest::EnvGuard mRegistry;
    apptest::CurrentFolderGuard mFolder;
    GameApp* mSaved;
    GameApp mApp;
    // Owned by the fixture and null until Make. A test that deletes it must set it to null again,
    // or the destructor would delete it twice.
    UIManager* mManager = nullptr;
};

TEST_F(UIManagerTest, ToolkitTypesComeFirstAndNamesAreExact)
{
    UIManager& ui = Make();
    for (const char* name : {"VButton", "VContainer", "VStaticText", "VComponent", "VSlider", "VTextComponent",
                             "VTextBtnBox", "VDropDownListBox"}) {
        // The caller owns what CreateComponent returns. Names match by exact case: "VButton" gives
        // a button, "vbutton" gives null.
        VComponent* component = ui.CreateComponent(String(name));
        ASSERT_NE(component, nullptr) << name;
        EXPECT_STREQ(component->GetClassName(), name);
        delete component;
    }
    VComponent* button = ui.CreateComponent(String("VButton"));
    // The class name alone is just a string; the cast shows that the object really is a VButton.
    EXPECT_NE(dynamic_cast<VButton*>(button), nullptr);
    delete button;
    for (const char* name : {"ForceStructureControl", "controlpanel", "vbutton", "", "Nothing"})
        EXPECT_EQ(ui.CreateComponent(String(name)), nullptr) << name;
    EXPECT_EQ(ui.CreateComponent(String()), nullptr);
}

TEST_F(UIManagerTest, InterfaceVolumeComesFromTheOptions)
{
    mDir.Write("Brannoch.ini", "[Brannoch]\nUISoundVolume=35\n");
    // Has to exist before Make, where the manager takes its volume from it. The 35 in the file
    // arrives unscaled as 35.0f.
    mApp.mOptions = new Options(String(mDir.Win().c_str()));
    UIManager& ui = Make();
    EXPECT_FLOAT_EQ(ui.mSoundVolume, 35.0f);
    EXPECT_EQ(ui.GetSoundManager(), nullptr);
    EXPECT_EQ(ui.GetFontManager(), nullptr);
    // The manager is the toolkit's current one while it lives.
    EXPECT_EQ(VUIManager::Current(), &ui);
    delete mManager;
    mManager = nullptr;
    EXPECT_EQ(VUIManager::Current(), nullptr);
}

TEST_F(UIManagerTest, DialogTextsFillTheirSlotsInOrder)
{
    // Texts are split by their quotes and not by lines: the second text line holds two of them and
    // fills slots 1 and 2. The line starting with two slashes takes no slot.
    WriteDialogTexts("// pop-up texts\n\"Abort?\"\n\"Saved.\" \"No start.\"\n");
    UIManager& ui = Make();
    EXPECT_STREQ(ui.mDialogTexts[0], "Abort?");
    EXPECT_STREQ(ui.mDialogTexts[1], "Saved.");
    EXPECT_STREQ(ui.mDialogTexts[2], "No start.");
    EXPECT_EQ(ui.mDialogTexts[3].Length(), 0);
    // Three texts leave slots empty, so the result is false although the texts that were there
    // have been stored.
    EXPECT_FALSE(ui.ReadDialogTexts());

    // One text more than the ten slots, with CRLF line ends. Slots 0 to 9 are filled, which makes
    // the result true, and "text 10" finds no slot.
    std::string eleven;
    for (int i = 0; i < 11; ++i)
        eleven += "\"text " + std::to_string(i) + "\"\r\n";
    WriteDialogTexts(eleven);
    EXPECT_TRUE(ui.ReadDialogTexts());
    EXPECT_STREQ(ui.mDialogTexts[9], "text 9");
}

TEST_F(UIManagerTest, MissingDialogTextsLeaveThemEmpty)
{
    // Make expects Initialize to succeed, so a missing text file does not keep the manager from
    // starting.
    UIManager& ui = Make();
    EXPECT_FALSE(ui.ReadDialogTexts());
    for (const String& text : ui.mDialogTexts)
        EXPECT_EQ(text.Length(), 0);
}

TEST_F(UIManagerTest, StandingDialogsAreFoundByName)
{
    UIManager& ui = Make();
    LoadInGameLayout(ui);
    EXPECT_NE(ui.mRootDialog, nullptr);
    EXPECT_STREQ(ui.mRootDialog->mName, "RootDialog");
    EXPECT_NE(ui.mObjectivesDialog, nullptr);
    // The layout holds no dialog of these names, so the four pointers stay null after loading.
    EXPECT_EQ(ui.mActionDialog, nullptr);
    EXPECT_EQ(ui.mOptionsDialog, nullptr);
    EXPECT_EQ(ui.mServerDialog, nullptr);
    EXPECT_EQ(ui.mMissionEndDialog, nullptr);
    EXPECT_FALSE(ui.IsDialogOpen());
    ui.mObjectivesDialog->Show(true);
    EXPECT_TRUE(ui.IsDialogOpen());
}

TEST_F(UIManagerTest, PopUpShowsItsStockTextsByIndex)
{
    WriteDialogTexts("\"Abort?\"\n\"Saved.\" \"No start.\"\n");
    UIManager& ui = Make();
    // Without the pop-up nothing happens.
    ui.ShowPopup(true, 0, 2);
    EXPECT_EQ(ui.GetPopupText().Length(), 0);

    LoadInGameLayout(ui);
    ui.ShowPopup(true, 0, 2);
    EXPECT_TRUE(ui.mRootDialog->IsShownInHierarchy());
    EXPECT_STREQ(ui.GetPopupText(), "Abort?");
    // A stock index from 0 to 9 sets both the text and the mode, here text 0 and mode 2.
    EXPECT_EQ(ui.GetPopupMode(), 2);

    // Text 5 was not in the file: an empty text with one button.
    ui.ShowPopup(true, 5, 1);
    EXPECT_EQ(ui.GetPopupText().Length(), 0);
    EXPECT_EQ(ui.GetPopupMode(), 1);

    // An index outside 0..9 only shows or hides.
    ui.ShowPopupText(true, "Own text", 0);
    ui.ShowPopup(false, 10, 1);
    // Index 10 has no slot, so the call hides the pop-up but keeps "Own text" and mode 0, although
    // it passed mode 1.
    EXPECT_FALSE(ui.mRootDialog->IsShownInHierarchy());
    EXPECT_STREQ(ui.GetPopupText(), "Own text");
    EXPECT_EQ(ui.GetPopupMode(), 0);
    ui.ShowPopupText(true, nullptr, 2);
    EXPECT_TRUE(ui.mRootDialog->IsShownInHierarchy());
    // A null text shows the pop-up again with the text it already had.
    EXPECT_STREQ(ui.GetPopupText(), "Own text");
}

TEST_F(UIManagerTest, OpenPopUpTakesOnlyWhatFallsInsideIt)
{
    UIManager& ui = Make();
    LoadInGameLayout(ui);
    VComponent* outside = Child(ui, "Outside");
    VComponent* ok = Child(ui, "OkBtn");
    ASSERT_NE(outside, nullptr);
    ASSERT_NE(ok, nullptr);

    ui.ShowPopup(true, 0, 0);
    // 20,15 lies inside Outside, which covers 10,10 to 60,30, so the open pop-up is what keeps the
    // press from it.
    EXPECT_FALSE(ui.HandleWindowMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 15)));
    EXPECT_FALSE(outside->IsAttribute(kAttrPressed));
    ui.HandleWindowMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(230, 235));
    EXPECT_TRUE(ok->IsAttribute(kAttrPressed));
    // Ends the press on the OK button before the pop-up is hidden, so the next press starts with
    // no button held.
    ui.HandleWindowMessage(WM_LBUTTONUP, 0, MAKELPARAM(230, 235));

    // With the pop-up closed the outside button gets its press again.
    ui.ShowPopup(false, -1, 0);
    ui.HandleWindowMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 15));
    EXPECT_TRUE(outside->IsAttribute(kAttrPressed));
}

TEST_F(UIManagerTest, MouseBypassKeepsEveryMouseMessageFromTheWidgets)
{
    UIManager& ui = Make();
    LoadInGameLayout(ui);
    VComponent* outside = Child(ui, "Outside");
    ASSERT_NE(outside, nullptr);
    ui.mMouseBypass = true;
    for (UINT message : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
                         WM_RBUTTONUP})
        EXPECT_FALSE(ui.HandleWindowMessage(message, 0, MAKELPARAM(20, 15))) << message;
    EXPECT_FALSE(outside->IsAttribute(kAttrPressed));
    ui.mMouseBypass = false;
    // The same point as in the loop. That it presses the button now shows the bypass, and not a
    // miss, kept the messages away before.
    ui.HandleWindowMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 15));
    EXPECT_TRUE(outside->IsAttribute(kAttrPressed));
}

TEST_F(UIManagerTest, KeysReachTheFocusedWidgetEvenWithThePopUpOpen)
{
    UIManager& ui = Make();
    LoadInGameLayout(ui);
    ui.ShowPopup(true, 0, 0);
    struct KeyTaker : VComponent
    {
        bool OnKeyDown(const UIMessage&) override
        {
            ++mKeys;
            return true;
        }
        int mKeys = 0;
    };
    // Declared after the manager reference and living on the stack, it goes away before the
    // fixture deletes the manager.
    KeyTaker focus;
    ui.SetRoleComponent(&focus, VUIManager::kRoleKeyFocus);
    EXPECT_TRUE(ui.HandleWindowMessage(WM_KEYDOWN, VK_RETURN, 0));
    EXPECT_EQ(focus.mKeys, 1);
    // Takes the focus back while the widget still exists; otherwise the manager would be left with
    // a pointer to a dead object.
    ui.SetRoleComponent(nullptr, VUIManager::kRoleKeyFocus);
}

TEST_F(UIManagerTest, TypeNameConstantsSpellTheLayoutNames)
{
    // Compared with literals, so a changed letter or case in a constant shows up here.
    EXPECT_STREQ(kTypeMainMenu, "MainMenu");
    EXPECT_STREQ(kTypeControlPanel, "ControlPanel");
    EXPECT_STREQ(kTypeDialogOkPopup, "DialogOkPopup");
    EXPECT_STREQ(kTypeObjectivesDialog, "ObjectivesDialog");
    EXPECT_STREQ(kTypeMPForcePlacement, "MPForcePlacement");
    EXPECT_STREQ(kTypeForceStructureControl, "ForceStructureControl");
}

} // namespace
