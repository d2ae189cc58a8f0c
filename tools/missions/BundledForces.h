// The forces every bundled mission places on the sample map: the vehicle
// templates and the "Platoon" template of the templates section, and, in
// the scenery layer, two platoons per side facing each other on the road, a
// force-2 minefield across the road to force 1's east, a force-1 close air
// support of two strikes, and the key path and key point the mission scripts
// send platoons along and to. Positions are world coordinates; the file
// measures y from the north edge.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/MissionWriter.h"
#include "fixtures/ScenarioFeatureRecords.h"
#include "fixtures/SupportRecords.h"
#include "tools/missions/BundledFeatures.h"
#include "tools/sample_data/SampleData.h"

namespace missions
{
// Ids the mission scripts name: the patrol route along the river's narrow
// stretch and the place force 1 is sent to, inside the compound.
inline constexpr uint32_t kPatrolPathId = 5000;
inline constexpr uint32_t kMoveTargetId = 5001;
inline constexpr std::array<std::array<float, 2>, 5> kPatrolPath{
    {{2980.0f, 3500.0f}, {2975.0f, 3700.0f}, {2965.0f, 3900.0f}, {2950.0f, 4100.0f}, {2940.0f, 4300.0f}}};
inline constexpr std::array<float, 2> kMoveTarget{2100.0f, 1100.0f};

// The road's y, and where the platoons stand on it: force 1 in the west
// facing east, force 2 facing west, the nearest two 500 apart. In file
// order; a force's list takes its platoons newest first, so the last one
// written, nearest the other side, is its slot 0 and holds the road, and
// the first is slot 1, which the scripts send away.
inline constexpr float kRoadY = 2200.0f;
inline constexpr std::array<float, 2> kForce1PlatoonX{1150.0f, 1400.0f};
inline constexpr std::array<float, 2> kForce2PlatoonX{2150.0f, 1900.0f};
// Force 2's minefield across the road east of its platoons, where force 1
// goes on toward the east junction.
inline constexpr std::array<float, 2> kMinefieldAt{2500.0f, kRoadY};
inline constexpr uint32_t kMineDamage = 900;
// Force 1's close air support, in its own corner of the map.
inline constexpr std::array<float, 2> kSupportAt{600.0f, 1800.0f};
inline constexpr int32_t kSupportUses = 2;

// The vehicle template every placed platoon is built from (a tracked tank
// of the bundled vehicles), the aircraft of the close air support and the
// platoons' own template.
inline constexpr const char* kTankTemplate = "Tank";
inline constexpr const char* kAircraftTemplate = "Aeroplane";
inline constexpr const char* kPlatoonTemplate = "Platoon";
inline constexpr const char* kMinefieldTemplate = "Minefield";
inline constexpr int kTanksPerPlatoon = 3;
// The platoons' script block (block 1 of every bundled script).
inline constexpr int32_t kPlatoonScriptBlock = 1;

// The templates section: count, then the weapons and munitions
// (tools/sample_data/Weapons.cpp) and the vehicles that carry them
// (tools/sample_data/Vehicles.cpp), before the "Platoon" template, whose
// reader keeps only vehicle names it already knows; then the minefield that
// mine-laying platoons leave.
inline std::vector<uint8_t> BundledTemplates()
{
    fixtures::MissionWriter entries;
    int32_t count = sampledata::WriteWeaponTemplates(entries);
    count += sampledata::WriteVehicleTemplates(entries);
    {
        fixtures::GameObjectRecord g;
        g.tag = kPlatoonScriptBlock;
        entries.TemplateHeader(kPlatoonTemplate, "Unit");
        fixtures::WritePlatoonData(entries, g, fixtures::PlatoonRecord{});
        ++count;
    }
    {
        // The field a mine-laying platoon leaves (its force makes one on
        // message 77).
        fixtures::VisibleObjectRecord v;
        v.resourceName = "";
        v.groundClamp = 0;
        v.alignToGround = 0;
        entries.TemplateHeader(kMinefieldTemplate, "Minefield");
        fixtures::WriteMinefieldData(entries, fixtures::GameObjectRecord{}, v, kMineDamage);
        ++count;
    }
    fixtures::MissionWriter w;
    w.Count(count).Bytes(entries.Data());
    return w.Data();
}

// The placed forces, appended to a layer's instances; count grows by the
// instances written, and each takes the next id (the key path and key point
// have the fixed ids the scripts name).
inline void AppendBundledForces(fixtures::MissionWriter& body, int32_t& count, uint32_t& nextId)
{
    fixtures::PlatoonRecord tanks;
    for (int slot = 0; slot < kTanksPerPlatoon; ++slot)
        tanks.vehicles[static_cast<size_t>(slot)] = kTankTemplate;
    const auto placePlatoon = [&](float x, float headingDegrees, int32_t force) {
        fixtures::GameObjectRecord g = PlacedWithId(nextId, x, kRoadY, 0.0f, headingDegrees, force);
        g.tag = kPlatoonScriptBlock;
        body.InstanceHeader("Unit");
        fixtures::WritePlatoonData(body, g, tanks);
        ++count;
    };
    for (float x : kForce1PlatoonX)
        placePlatoon(x, 0.0f, 1);
    for (float x : kForce2PlatoonX)
        placePlatoon(x, 180.0f, 2);

    {
        fixtures::VisibleObjectRecord v;
        v.resourceName = "";
        v.groundClamp = 0;
        v.alignToGround = 0;
        body.InstanceHeader("Minefield");
        fixtures::WriteMinefieldData(body, PlacedWithId(nextId, kMinefieldAt[0], kMinefieldAt[1], 0.0f, 0.0f, 2), v,
                                     kMineDamage);
        ++count;
    }
    {
        fixtures::CASRecord support;
        support.aircraftUS = kAircraftTemplate;
        support.aircraftChina = kAircraftTemplate;
        support.uses = kSupportUses;
        support.costPerLevel = 50;
        body.InstanceHeader("CAS");
        fixtures::WriteCASData(body, PlacedWithId(nextId, kSupportAt[0], kSupportAt[1], 0.0f, 0.0f, 1), support);
        ++count;
    }
    {
        fixtures::FivePointMarkerRecord path;
        path.object = PlacedAt(kPatrolPath[0][0], kPatrolPath[0][1], 0.0f);
        path.object.id = kPatrolPathId;
        for (size_t i = 0; i < kPatrolPath.size(); ++i)
            path.points[i] = {kPatrolPath[i][0], FileY(kPatrolPath[i][1])};
        body.InstanceHeader("KeyPath");
        fixtures::WritePathData(body, path);
        ++count;
    }
    {
        fixtures::GameObjectRecord point = PlacedAt(kMoveTarget[0], kMoveTarget[1], 0.0f);
        point.id = kMoveTargetId;
        body.InstanceHeader("KeyPoint");
        body.GameObjectData(point);
        ++count;
    }
}
} // namespace missions
