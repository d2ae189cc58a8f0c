// The front end's layout (layout 0) with its string table, and the texts
// of the in-game pop-up. The screens come from the same tables the screens'
// tests load, so the two cannot drift.
#include <cstdio>
#include <stdexcept>

#include "fixtures/AARLayout.h"
#include "fixtures/BriefingLayout.h"
#include "fixtures/CampaignSetupLayout.h"
#include "fixtures/CreditsLayout.h"
#include "fixtures/EnterMPBriefingLayout.h"
#include "fixtures/ForceConfigLayout.h"
#include "fixtures/JoiningLayout.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/LoadScreenLayout.h"
#include "fixtures/MPAARLayout.h"
#include "fixtures/MPForcePlacementLayout.h"
#include "fixtures/MPGameInfoLayout.h"
#include "fixtures/MPServerDialogLayout.h"
#include "fixtures/MPSetupForcesLayout.h"
#include "fixtures/MPSetupOptionsLayout.h"
#include "fixtures/MainMenuLayout.h"
#include "fixtures/MultiplayerSetupLayout.h"
#include "fixtures/OptionsLayout.h"
#include "fixtures/PlacementLayout.h"
#include "fixtures/PopupLayout.h"
#include "tools/LayoutTable.h"
#include "tools/sample_data/SampleData.h"

namespace sampledata {
namespace {

// Every front-end screen of the single-player and the network game, and
// the host's server dialog.
std::vector<layouttable::Screen> FrontEndScreens()
{
    return {fixtures::MainMenuScreen(),
            fixtures::CreditsScreen(0),
            fixtures::CreditsScreen(1),
            fixtures::CreditsScreen(2),
            fixtures::SinglePlayerSetupScreen(),
            fixtures::MissionBriefScreen(),
            fixtures::ForceConfigScreen(),
            fixtures::ForcePlacementScreen(),
            fixtures::EnterBriefingScreen(),
            fixtures::LoadScreenScreen(),
            fixtures::AARScreen(),
            fixtures::GameOptionsScreen(),
            fixtures::MultiplayerSetupScreen(),
            fixtures::JoiningMPGameScreen(),
            fixtures::MPSetupOptionsScreen(),
            fixtures::MultiplayerClientScreen(),
            fixtures::EnterMPBriefingScreen(),
            fixtures::MPGameInfoScreen(),
            fixtures::MPSetupForcesScreen(),
            fixtures::MPForcePlacementScreen(),
            fixtures::MPAARScreen(),
            fixtures::MPServerDialogScreen()};
}

// The loading picture as the root's picture with a caption, the screens
// over it and the modal pop-up on top. The root takes the game messages
// and the frame's update.
fixtures::LayoutFile FrontEndLayout(const std::vector<layouttable::Screen>& screens)
{
    const fixtures::LayoutWidget caption{
        "VStaticText", "Caption", 24, 446, 420, 16,
        {".set_no_background", ".set_font default.bmp", ".set_text_color 230 220 190", ".set_text CaptionText"},
        {}};
    fixtures::LayoutFile file;
    file.comments = {"The front end's layout of the sample data: the loading picture with a caption",
                     "under every front-end screen, and the modal pop-up."};
    file.stringTable = "FrontEndText.txt";
    file.root = {"ProcessContainer", "FrontEnd", 0, 0, 640, 480, {".set_surface BRNLoading.Bmp"}, {caption}};
    // Every screen starts hidden: the switcher shows one at a time, the main
    // menu first.
    for (layouttable::Screen screen : screens) {
        if (screen.keywords.find("-VISIBLE") == std::string::npos)
            screen.keywords += screen.keywords.empty() ? "set_attributes -VISIBLE" : "; set_attributes -VISIBLE";
        file.root.children.push_back(layouttable::BuildScreen(screen));
    }
    file.root.children.push_back(fixtures::PopupWidget("default.bmp"));
    return file;
}

layouttable::Texts FrontEndTexts(const std::vector<layouttable::Screen>& screens)
{
    layouttable::Texts texts = {{"CaptionText", "Print Screen saves a screenshot"}};
    for (const layouttable::Screen& screen : screens)
        layouttable::MergeTexts(texts, layouttable::ScreenTexts(screen));
    layouttable::MergeTexts(texts, fixtures::PopupLabels());
    return texts;
}

const char kDialogTexts[] =
    "// The ten texts of the in-game pop-up, in order.\n"
    "\"Abort the battle? It will count as a defeat.\"\n"
    "\"The battle has been saved.\"\n"
    "\"The mission could not be started.\"\n"
    "\"This scenario has a saved game. Load it?\"\n"
    "\"Leave the network game?\"\n"
    "\"The network game has ended.\"\n"
    "\"Delete this campaign?\"\n"
    "\"A campaign of that name exists already.\"\n"
    "\"\"\n"
    "\"The new renderer setting takes effect at the next start.\"\n";

} // namespace

bool WriteLayouts(const std::filesystem::path& root)
{
    const std::filesystem::path language = root / "text" / "english";
    bool ok = WriteText(language / "DialogText.txt", kDialogTexts);
    try {
        const std::vector<layouttable::Screen> screens = FrontEndScreens();
        ok &= WriteText(root / "zemvara.rsf", fixtures::BuildLayout(FrontEndLayout(screens)));
        ok &= WriteText(language / "FrontEndText.txt",
                        layouttable::BuildTextTable(FrontEndTexts(screens),
                                                    {"Texts of the front end's layout: key, then text."}));
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "make_sample_data: front-end layout: %s\n", error.what());
        return false;
    }
    return ok;
}

} // namespace sampledata
