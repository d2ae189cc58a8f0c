// The front end's layout with its string table, and the texts of the
// in-game pop-up.
#include "fixtures/LayoutWriter.h"
#include "fixtures/PopupLayout.h"
#include "tools/sample_data/SampleData.h"

namespace sampledata {
namespace {

// The loading picture as the screen's picture, with a caption, and the
// modal pop-up. The root takes the game messages and the frame's update.
fixtures::LayoutFile FrontEndLayout()
{
    const fixtures::LayoutWidget caption{
        "VStaticText", "Caption", 24, 446, 420, 16,
        {".set_no_background", ".set_font default.bmp", ".set_text_color 230 220 190", ".set_text CaptionText"},
        {}};
    fixtures::LayoutFile file;
    file.comments = {"The front end's layout of the sample data: the loading picture as the",
                     "screen's picture with a caption, and the modal pop-up."};
    file.stringTable = "FrontEndText.txt";
    file.root = {"ProcessContainer", "FrontEnd", 0, 0, 640, 480, {".set_surface BRNLoading.Bmp"},
                 {caption, fixtures::PopupWidget("default.bmp")}};
    return file;
}

std::vector<std::pair<std::string, std::string>> FrontEndTexts()
{
    std::vector<std::pair<std::string, std::string>> texts = {{"CaptionText", "Print Screen saves a screenshot"}};
    for (const auto& label : fixtures::PopupLabels())
        texts.push_back(label);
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
    bool ok = WriteText(root / "zemvara.rsf", fixtures::BuildLayout(FrontEndLayout()));
    ok &= WriteText(language / "FrontEndText.txt",
                    fixtures::BuildStringTable({"Texts of the front end's layout: key, then text."},
                                               FrontEndTexts()));
    ok &= WriteText(language / "DialogText.txt", kDialogTexts);
    return ok;
}

} // namespace sampledata
