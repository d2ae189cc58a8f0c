// What the briefing, the force setup and a network game ask of a mission
// descriptor read from a hostile index file: each force's name and whether
// it can be played (forces out of range included), and the network form,
// read back into a copy that is returned.
#pragma once

#include "game/MissionDescriptor.h"
#include "net/CommBuffer.h"

namespace fuzzing
{
inline MissionDescriptor AskMission(MissionDescriptor& mission)
{
    mission.GetMissionStatus();
    for (int force = -1; force <= MissionDescriptor::kForceCount + 1; ++force) {
        mission.IsForcePlayable(force);
        mission.GetForceName(force);
    }
    CommBuffer buffer;
    mission.Write(buffer);
    MissionDescriptor copy;
    copy.Read(buffer);
    return copy;
}
} // namespace fuzzing
