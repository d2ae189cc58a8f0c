// Writes the bundled sample data of data/ from code: pictures, cursors,
// bitmap fonts, the materials file, the front end's layout with its texts,
// the splash movie and the world objects' models. Every picture is drawn
// here; nothing is copied from anywhere.
//
//   make_sample_data [data folder]      (default: "data")
//
// Exit code 0 when every file was written, 1 otherwise.
#include <cstdio>
#include <filesystem>

#include "tools/sample_data/SampleData.h"

namespace {

struct Step
{
    const char* name;
    bool (*write)(const std::filesystem::path& root);
};

// Each step writes one kind of data; a failed step does not stop the rest.
constexpr Step kSteps[] = {
    {"pictures", sampledata::WritePictures}, {"cursors", sampledata::WriteCursors},
    {"fonts", sampledata::WriteFonts},       {"layouts", sampledata::WriteLayouts},
    {"battle layouts", sampledata::WriteBattleLayouts},
    {"front-end pictures", sampledata::WriteFrontEndPictures},
    {"movies", sampledata::WriteMovies},     {"models", sampledata::WriteModels},
    {"end pictures", sampledata::WriteEndPictures},
    {"scenery", sampledata::WriteScenery},
    {"terrain", sampledata::WriteTerrain},
    {"missions", sampledata::WriteMissions},
    {"campaigns", sampledata::WriteCampaigns},
    {"support data", sampledata::WriteSupport},
    {"radio voices", sampledata::WriteVoices},
    {"tooltips", sampledata::WriteToolTips},
    {"vehicles", sampledata::WriteVehicles},
    {"weapons", sampledata::WriteWeapons},
    {"impact and destruction sounds", sampledata::WriteImpactSounds},
    {"ambient sounds", sampledata::WriteAmbientSounds},
    {"effects", sampledata::WriteEffects},
    {"strategic map symbols", sampledata::WriteStrategicSymbols},
    {"platoon panel pictures", sampledata::WritePlatoonPanelPictures},
    {"network game's data", sampledata::WriteLobbyData},
    {"music tracks", sampledata::WriteMusic},
};

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path root = argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::path("data");
    bool ok = true;
    for (const Step& step : kSteps) {
        if (!step.write(root)) {
            std::fprintf(stderr, "make_sample_data: the %s are incomplete\n", step.name);
            ok = false;
        }
    }
    if (!ok)
        return 1;
    std::printf("make_sample_data: wrote the sample data into %s\n", root.string().c_str());
    return 0;
}
