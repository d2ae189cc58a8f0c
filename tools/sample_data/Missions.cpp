// The bundled missions: data/scenarios/ridge1.qve, ridge2.qve and gorge1.qve,
// each the sample map's elevation layer with the mission's script, which is
// assembled from its source in tools/missions/.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/missions/BundledMissions.h"
#include "tools/sample_data/SampleData.h"

namespace sampledata {

bool WriteMissions(const std::filesystem::path& root)
{
    const fixtures::ElevationLayerRecord elevation = missions::SampleElevationLayer();
    bool ok = true;
    for (const missions::BundledMission& mission : missions::kBundledMissions) {
        std::string source;
        std::vector<uint8_t> bytes;
        std::string error;
        if (!missions::ReadMissionSource(BRANNOCH_SOURCE_DIR, mission, source)) {
            std::fprintf(stderr, "make_sample_data: cannot read the script source of %s\n", mission.mName);
            ok = false;
            continue;
        }
        if (!missions::BuildMissionFile(mission, source, elevation, bytes, error)) {
            std::fprintf(stderr, "make_sample_data: %s.qvs %s\n", mission.mName, error.c_str());
            ok = false;
            continue;
        }
        ok = WriteFile(root / "scenarios" / (std::string(mission.mName) + ".qve"), bytes) && ok;
    }
    return ok;
}

} // namespace sampledata
