// The forces every bundled mission places on the sample map: the vehicle
// templates and the "Platoon" template of the templates section, and, in
// the scenery layer, platoons of both sides facing each other on the road
// (the campaign's first mission adds force 1's bridgelayer and leaves force
// 2 one platoon; its last adds force 2's reserves west of the river and force 1's
// reinforcements), a force-2 minefield across the road to force 1's east, a
// force-1 close air support of two strikes, and the key path and key points
// the mission scripts send platoons along and to; and the two more forces of
// the map for two to four players. Positions are world coordinates; the
// file measures y from the north edge.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/MissionWriter.h"
#include "fixtures/ScenarioFeatureRecords.h"
#include "fixtures/SupportRecords.h"
#include "game/Sides.h"
#include "tools/missions/BundledEffects.h"
#include "tools/missions/BundledFeatures.h"
#include "tools/sample_data/SampleData.h"

namespace missions
{
// Ids the mission scripts name: the patrol route from beside force 2's
// platoon on the road up the west bank to the river's narrow stretch (the
// patrol comes back within the road's reach on every round), and the place
// force 1 is sent to, inside the compound.
inline constexpr uint32_t kPatrolPathId = 5000;
inline constexpr uint32_t kMoveTargetId = 5001;
// Force 1's close air support, which ridge2's script calls in.
inline constexpr uint32_t kSupportId = 5002;
inline constexpr std::array<std::array<float, 2>, 5> kPatrolPath{
    {{2450.0f, 2400.0f}, {2800.0f, 2700.0f}, {2950.0f, 3000.0f}, {2980.0f, 3300.0f}, {2965.0f, 3550.0f}}};
inline constexpr std::array<float, 2> kMoveTarget{2068.0f, 1612.0f};

// The road's y, and where the platoons stand: force 1 at the road's west
// end facing east, its slot 1 beside slot 0, force 2 on the road by the
// compound's north-east corner facing west. The two sides start out of
// each other's sight: further apart than a tank sees along its gun with
// the keenest commander of either list (880 x sqrt((4.6 + 2) x 0.2 x 1.3),
// about 1,155), and inside the land area, so that the tanks spread behind
// each platoon stand inside the small map's area (MapPanel::kBorder from
// every edge). In file order; a force's list takes its platoons newest
// first, so the last one written, nearest the other side, is its slot 0
// and holds the road, and the first is slot 1, which the scripts send away.
inline constexpr float kRoadY = 2200.0f;
inline constexpr std::array<std::array<float, 2>, 2> kForce1PlatoonsAt{{{1200.0f, 2050.0f}, {1200.0f, kRoadY}}};
inline constexpr std::array<float, 2> kForce2PlatoonX{2750.0f, 2500.0f};
inline constexpr float kStartGap = 1300.0f;
static_assert(kForce2PlatoonX[1] - kForce1PlatoonsAt[1][0] >= kStartGap);
// Force 2's minefield across the road east of its platoons, where force 1
// goes on toward the east junction.
inline constexpr std::array<float, 2> kMinefieldAt{2650.0f, kRoadY};
inline constexpr uint32_t kMineDamage = 900;
// Force 1's close air support, in its own corner of the map.
inline constexpr std::array<float, 2> kSupportAt{600.0f, 1800.0f};
inline constexpr int32_t kSupportUses = 2;
// When ridge2's script calls in the air strike, in seconds.
inline constexpr float kScriptedStrikeSeconds = 20.0f;

// The vehicle template every placed platoon is built from (a tracked tank
// of the bundled vehicles), the aircraft of the close air support and the
// platoons' own template.
inline constexpr const char* kTankTemplate = "Tank";
inline constexpr const char* kAircraftTemplate = "Aeroplane";
// China's own tank and aircraft (every kind has a template for each side).
inline constexpr const char* kChinaTankTemplate = "CNTank";
inline constexpr const char* kChinaAircraftTemplate = "CNAeroplane";
inline constexpr const char* kPlatoonTemplate = "Platoon";
inline constexpr const char* kMinefieldTemplate = "Minefield";
inline constexpr int kTanksPerPlatoon = 3;
// The platoons' script block (block 1 of every bundled script).
inline constexpr int32_t kPlatoonScriptBlock = 1;

// The templates section: count, then the weapons and munitions
// (tools/sample_data/Weapons.cpp) and the vehicles that carry them
// (tools/sample_data/Vehicles.cpp), before the "Platoon" template, whose
// reader keeps only vehicle names it already knows; then the minefield that
// mine-laying platoons leave, and the effects (tools/missions/BundledEffects.h).
// withSupport adds the two players' map's mine
// layers and guns.
inline std::vector<uint8_t> BundledTemplates(bool withSupport = false)
{
    fixtures::MissionWriter entries;
    int32_t count = sampledata::WriteWeaponTemplates(entries);
    count += sampledata::WriteVehicleTemplates(entries, withSupport);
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
    count += WriteEffectTemplates(entries);
    fixtures::MissionWriter w;
    w.Count(count).Bytes(entries.Data());
    return w.Data();
}

// China's bridgelayer, which lays its own bridge.
inline constexpr const char* kChinaBridgelayerTemplate = "MTU-72";

// The template of a vehicle kind for a side: China's are named with "CN"
// before the kind (its bridgelayer is the "MTU-72"), the United States'
// without.
inline const char* VehicleForSide(const char* vehicle, int32_t side)
{
    static constexpr std::array<std::array<const char*, 2>, 7> kPairs{{{"Tank", "CNTank"},
                                                                      {"BridgeTank", kChinaBridgelayerTemplate},
                                                                      {"RadarScout", "CNRadarScout"},
                                                                      {"Helicopter", "CNHelicopter"},
                                                                      {"Aeroplane", "CNAeroplane"},
                                                                      {"Sapper", "CNSapper"},
                                                                      {"SPGun", "CNSPGun"}}};
    for (const auto& pair : kPairs)
        if (std::string(vehicle) == pair[0] || std::string(vehicle) == pair[1])
            return pair[side == kSideChina ? 1 : 0];
    return vehicle;
}

// One platoon of `vehicles` vehicles of the template for the force at
// (x, y), taking the next id; with a name when one is given.
inline void AppendPlatoon(fixtures::MissionWriter& body, int32_t& count, uint32_t& nextId, float x, float y,
                          float headingDegrees, int32_t force, const char* vehicle, int vehicles,
                          const char* gameName = nullptr)
{
    fixtures::PlatoonRecord platoon;
    for (size_t slot = 0; slot < platoon.vehicles.size() && static_cast<int>(slot) < vehicles; ++slot)
        platoon.vehicles[slot] = vehicle;
    fixtures::GameObjectRecord g = PlacedWithId(nextId, x, y, 0.0f, headingDegrees, force);
    g.tag = kPlatoonScriptBlock;
    if (gameName != nullptr)
        g.gameName = gameName;
    body.InstanceHeader("Unit");
    fixtures::WritePlatoonData(body, g, platoon);
    ++count;
}

// One platoon of three tanks of the force at (x, y), taking the next id.
inline void AppendTankPlatoon(fixtures::MissionWriter& body, int32_t& count, uint32_t& nextId, float x, float y,
                              float headingDegrees, int32_t force, const char* tank = kTankTemplate,
                              const char* gameName = nullptr)
{
    AppendPlatoon(body, count, nextId, x, y, headingDegrees, force, tank, kTanksPerPlatoon, gameName);
}

// Which forces a bundled mission places: the campaign's first mission, the
// two platoons a side on the road of ridge2, the same with each side's
// support (gorge1, the two players' map), the campaign's last and largest
// battle, or two platoons a side inside the forces' placement radii on the
// two banks (the four-force map).
enum class MissionForces
{
    kFirst,
    kRoad,
    kSupported,
    kLarge,
    kBanks,
};

// The two players' map gives each side a bridgelayer west of the river's
// narrow stretch (facing it, the two at its ends, far enough apart that
// neither's bridge hides the other's and neither sees the other, force 1's
// out of reach of force 2's gun), a mine layer and a self-propelled gun in
// open ground, and an air support of its own. Written before the road's platoons, they follow them in each force's
// list: C the bridgelayer, D the mine layer, E the gun.
struct SideSupport
{
    int32_t force;
    std::array<float, 2> bridgelayer;
    std::array<float, 2> sapper;
    std::array<float, 2> gun;
    float headingDegrees;
};
inline constexpr std::array<SideSupport, 2> kSideSupport{{
    {1, {2900.0f, 3650.0f}, {1200.0f, 2700.0f}, {1200.0f, 2500.0f}, 0.0f},
    {2, {2900.0f, 3250.0f}, {2600.0f, 2900.0f}, {3000.0f, 2500.0f}, 180.0f},
}};
inline constexpr const char* kSapperTemplate = "Sapper";
inline constexpr const char* kGunTemplate = "SPGun";
// Force 2's air support, in its own corner east of the river.
inline constexpr uint32_t kForce2SupportId = 5010;
inline constexpr std::array<float, 2> kForce2SupportAt{4500.0f, 2600.0f};

// The platoons of forces 1 (United States tanks, west bank) and 2 (China's
// tanks, east bank) on the four-force map, each inside its force's placement
// radius (kForce12RadiiAt).
inline constexpr std::array<std::array<float, 2>, 2> kForce1BankPlatoonsAt{{{1400.0f, 1750.0f}, {1550.0f, 1950.0f}}};
inline constexpr std::array<std::array<float, 2>, 2> kForce2BankPlatoonsAt{{{3750.0f, 2650.0f}, {3600.0f, 2500.0f}}};

// The two players' map's markers, which its script asks about: a region
// round the east junction (the objective force 1 takes and holds), a
// rectangle over the road's western approach to force 2's road block (the
// ambush springs when force 1 drives into it; its first corner, by the road
// block, is where the sprung road block drives to), a circle round force 2's
// gun line (the guns stop shelling once force 1 is inside it; the patrol
// roams round it once the road block is gone), the point on the road where
// force 2's mine layer lays its field and the ford, which the script mines
// on its timer.
inline constexpr uint32_t kJunctionRegionId = 5020;
inline constexpr std::array<std::array<float, 2>, 6> kJunctionRegion{
    {{2750.0f, 2050.0f}, {3050.0f, 2050.0f}, {3100.0f, 2200.0f}, {3050.0f, 2350.0f}, {2750.0f, 2350.0f}, {2700.0f, 2200.0f}}};
inline constexpr uint32_t kApproachRectId = 5021;
inline constexpr std::array<std::array<float, 2>, 2> kApproachRect{{{1900.0f, 2050.0f}, {1500.0f, 2450.0f}}};
inline constexpr uint32_t kGunLineRadiusId = 5022;
inline constexpr float kGunLineRadius = 450.0f;
inline constexpr uint32_t kMineSiteId = 5023;
inline constexpr std::array<float, 2> kMineSite{2000.0f, 2250.0f};
inline constexpr uint32_t kFordMinesId = 5024;
inline constexpr std::array<float, 2> kFordMines{3193.0f, 3925.0f};
// When the script's barrages and the ford's mines come, in seconds.
inline constexpr float kFirstBarrageSeconds = 30.0f;
inline constexpr float kBarrageInterval = 45.0f;
inline constexpr float kFordMinesSeconds = 50.0f;
// The names the two players' map gives each side's platoons, by slot (the
// script's contact report reads them).
inline constexpr std::array<const char*, 5> kGorgePlatoonNames{"Lead tanks", "Second tanks", "Bridgelayer",
                                                               "Engineers", "Gun line"};

// The campaign's first mission: force 1's two platoons on the road and, as
// its slot 2, a platoon of one bridgelayer west of the river's narrow
// stretch (the bridge site), facing east; force 2 holds the road with one
// platoon, its slot 0's, of two tanks: it waits while the player's tanks
// come on, and a moving tank hits less often than a standing one, so three
// against three lose as often as not.
inline constexpr int kFirstMissionEnemyTanks = 2;
inline constexpr const char* kBridgelayerTemplate = "BridgeTank";
inline constexpr int kBridgelayersPerPlatoon = 1;
inline constexpr std::array<float, 2> kBridgelayersAt{2900.0f, 3500.0f};
// Where the bridgelayers span the river: 25 west of the west bank of the
// narrow stretch, east of them.
inline constexpr std::array<float, 2> kBridgeSiteAt{3092.0f, 3500.0f};
inline constexpr int32_t kBridgelayerSlot = 2;

// The last mission adds, on force 1's side, a third tank platoon (slot 2),
// the bridgelayer (slot 3, behind the start: the enemy's patrol passes the
// bridge site) and a reinforcement platoon of helicopters in the
// south-west (slot 4), which the script hides at the start and brings in
// on its timer; on force
// 2's side, two platoons in reserve on the west bank, one by the bridge
// (slot 2) and one by the narrow stretch (slot 3), two tanks each, and a
// platoon of radar scouts north of them (slot 4); the script sends its
// patrol (slot 1) and then these down the road one after the other. Every
// enemy stands inside the maps' area and out of sight of force 1's start.
inline constexpr std::array<float, 2> kThirdPlatoonAt{1250.0f, 2450.0f};
inline constexpr std::array<float, 2> kLastBridgelayersAt{1250.0f, 1900.0f};
inline constexpr std::array<float, 2> kReinforcementsAt{1400.0f, 1300.0f};
inline constexpr int32_t kReinforcementSlot = 4;
// The reinforcements are a helicopter platoon: the one the single-player
// battles give a player.
inline constexpr const char* kReinforcementTemplate = "Helicopter";
inline constexpr int kReinforcementVehicles = 3;
inline constexpr std::array<std::array<float, 2>, 2> kReservePlatoonsAt{{{2950.0f, 1900.0f}, {2850.0f, 3250.0f}}};
inline constexpr std::array<float, 2> kScoutsAt{2650.0f, 3600.0f};
inline constexpr const char* kScoutTemplate = "RadarScout";
inline constexpr int kScoutsPerPlatoon = 3;
// The point on the road the reinforcements drive to.
inline constexpr uint32_t kReinforcementTargetId = 5003;
inline constexpr std::array<float, 2> kReinforcementTarget{1900.0f, kRoadY};
inline constexpr int kReserveTanks = 2;
// The point on the road force 2's platoons drive to, one at a time: its
// patrol (slot 1) first, then the reserves and the scouts.
inline constexpr uint32_t kCounterAttackTargetId = 5004;
inline constexpr std::array<float, 2> kCounterAttackTarget{2400.0f, kRoadY};
// Where force 2's platoons push on to a minute after the last set out: by
// force 1's start, so that no battle stands still with both sides out of
// each other's sight.
inline constexpr uint32_t kPushTargetId = 5005;
inline constexpr std::array<float, 2> kPushTarget{1250.0f, kRoadY};
inline constexpr float kPushDelaySeconds = 60.0f;
inline constexpr int32_t kFirstCounterAttackSlot = 1;
inline constexpr int kCounterAttacks = 4;
// When the last mission's air strike goes in, its platoons set out down the
// road (the first, then one more each interval) and its reinforcements
// arrive, in seconds.
inline constexpr float kLastStrikeSeconds = 30.0f;
inline constexpr float kFirstCounterAttackSeconds = 45.0f;
inline constexpr float kCounterAttackInterval = 35.0f;
inline constexpr float kReinforcementSeconds = 60.0f;

// The two players' map's markers (kJunctionRegionId and the rest), with
// their fixed ids.
inline void AppendGorgeMarkers(fixtures::MissionWriter& body, int32_t& count)
{
    {
        fixtures::FivePointMarkerRecord region;
        region.object = PlacedAt(kJunctionRegion[0][0], kJunctionRegion[0][1], 0.0f);
        region.object.id = kJunctionRegionId;
        for (size_t i = 0; i < region.points.size(); ++i)
            region.points[i] = {kJunctionRegion[i + 1][0], FileY(kJunctionRegion[i + 1][1])};
        body.InstanceHeader("KeyRegion");
        fixtures::WriteRegionData(body, region);
        ++count;
    }
    {
        fixtures::PointMarkerRecord rect;
        rect.object = PlacedAt(kApproachRect[0][0], kApproachRect[0][1], 0.0f);
        rect.object.id = kApproachRectId;
        rect.point = {kApproachRect[1][0], FileY(kApproachRect[1][1])};
        body.InstanceHeader("KeyRect");
        fixtures::WritePointMarkerData(body, rect);
        ++count;
    }
    {
        // A radius's edge point is read as the file has it, like its
        // position.
        const std::array<float, 2>& at = kSideSupport[1].gun;
        fixtures::PointMarkerRecord radius;
        radius.object = PlacedAt(at[0], at[1], 0.0f);
        radius.object.id = kGunLineRadiusId;
        radius.point = {at[0] + kGunLineRadius, FileY(at[1])};
        body.InstanceHeader("KeyRadius");
        fixtures::WritePointMarkerData(body, radius);
        ++count;
    }
    for (const auto& [id, at] : {std::pair{kMineSiteId, kMineSite}, std::pair{kFordMinesId, kFordMines}}) {
        fixtures::GameObjectRecord point = PlacedAt(at[0], at[1], 0.0f);
        point.id = id;
        body.InstanceHeader("KeyPoint");
        body.GameObjectData(point);
        ++count;
    }
}

// Force 1's bridgelayer platoon, as the first and last missions place it.
inline void AppendBridgelayers(fixtures::MissionWriter& body, int32_t& count, uint32_t& nextId,
                               const char* bridgelayer = kBridgelayerTemplate,
                               const std::array<float, 2>& at = kBridgelayersAt)
{
    AppendPlatoon(body, count, nextId, at[0], at[1], 0.0f, 1, bridgelayer, kBridgelayersPerPlatoon);
}

// The placed forces, appended to a layer's instances; count grows by the
// instances written, and each takes the next id (the close air support, the
// key path and the key point have the fixed ids the scripts name). A force
// takes its platoons newest first: what is written before the road's
// platoons comes after them in the force's list. Each force drives its own
// side's vehicles: with force 1 of China's side, force 1's vehicles are
// China's and force 2's the United States', and the other way round.
inline void AppendBundledForces(fixtures::MissionWriter& body, int32_t& count, uint32_t& nextId,
                                MissionForces forces = MissionForces::kRoad, int32_t force1Side = kSideUS)
{
    const int32_t force2Side = force1Side == kSideChina ? kSideUS : kSideChina;
    const auto kind = [force1Side, force2Side](const char* vehicle, int32_t force) {
        return VehicleForSide(vehicle, force == 1 ? force1Side : force2Side);
    };
    if (forces == MissionForces::kLarge) {
        AppendPlatoon(body, count, nextId, kReinforcementsAt[0], kReinforcementsAt[1], 45.0f, 1,
                      kind(kReinforcementTemplate, 1), kReinforcementVehicles);
        AppendBridgelayers(body, count, nextId, kind(kBridgelayerTemplate, 1), kLastBridgelayersAt);
        AppendTankPlatoon(body, count, nextId, kThirdPlatoonAt[0], kThirdPlatoonAt[1], 0.0f, 1, kind(kTankTemplate, 1));
        AppendPlatoon(body, count, nextId, kScoutsAt[0], kScoutsAt[1], 180.0f, 2, kind(kScoutTemplate, 2),
                      kScoutsPerPlatoon);
        for (auto it = kReservePlatoonsAt.rbegin(); it != kReservePlatoonsAt.rend(); ++it)
            AppendPlatoon(body, count, nextId, (*it)[0], (*it)[1], 180.0f, 2, kind(kTankTemplate, 2), kReserveTanks);
    }
    if (forces == MissionForces::kFirst)
        AppendBridgelayers(body, count, nextId, kind(kBridgelayerTemplate, 1));
    if (forces == MissionForces::kSupported)
        for (const SideSupport& side : kSideSupport) {
            // Force 1 the United States', force 2 China's.
            const int32_t vehicleSide = side.force;
            AppendPlatoon(body, count, nextId, side.gun[0], side.gun[1], side.headingDegrees, side.force,
                          VehicleForSide(kGunTemplate, vehicleSide), 1, kGorgePlatoonNames[4]);
            AppendPlatoon(body, count, nextId, side.sapper[0], side.sapper[1], side.headingDegrees, side.force,
                          VehicleForSide(kSapperTemplate, vehicleSide), 1, kGorgePlatoonNames[3]);
            AppendPlatoon(body, count, nextId, side.bridgelayer[0], side.bridgelayer[1], 0.0f, side.force,
                          VehicleForSide(kBridgelayerTemplate, vehicleSide), kBridgelayersPerPlatoon,
                          kGorgePlatoonNames[2]);
        }
    if (forces == MissionForces::kBanks) {
        for (const std::array<float, 2>& at : kForce1BankPlatoonsAt)
            AppendTankPlatoon(body, count, nextId, at[0], at[1], 0.0f, 1);
        for (const std::array<float, 2>& at : kForce2BankPlatoonsAt)
            AppendTankPlatoon(body, count, nextId, at[0], at[1], 180.0f, 2, kChinaTankTemplate);
    } else {
        // The two players' map names the road's platoons: slot 1 is
        // written first, slot 0 last.
        const bool named = forces == MissionForces::kSupported;
        for (const std::array<float, 2>& at : kForce1PlatoonsAt)
            AppendTankPlatoon(body, count, nextId, at[0], at[1], 0.0f, 1, kind(kTankTemplate, 1),
                              named ? kGorgePlatoonNames[&at == &kForce1PlatoonsAt[0] ? 1 : 0] : nullptr);
        for (float x : kForce2PlatoonX)
            if (forces != MissionForces::kFirst)
                AppendTankPlatoon(body, count, nextId, x, kRoadY, 180.0f, 2, kind(kTankTemplate, 2),
                                  named ? kGorgePlatoonNames[x == kForce2PlatoonX[0] ? 1 : 0] : nullptr);
            else if (x == kForce2PlatoonX[1])
                AppendPlatoon(body, count, nextId, x, kRoadY, 180.0f, 2, kind(kTankTemplate, 2),
                              kFirstMissionEnemyTanks);
    }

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
        support.aircraftChina = kChinaAircraftTemplate;
        support.uses = kSupportUses;
        support.costPerLevel = 50;
        body.InstanceHeader("CAS");
        fixtures::GameObjectRecord g = PlacedAt(kSupportAt[0], kSupportAt[1], 0.0f, 0.0f, 1);
        g.id = kSupportId;
        fixtures::WriteCASData(body, g, support);
        ++count;
        if (forces == MissionForces::kSupported) {
            fixtures::GameObjectRecord own = PlacedAt(kForce2SupportAt[0], kForce2SupportAt[1], 0.0f, 0.0f, 2);
            own.id = kForce2SupportId;
            body.InstanceHeader("CAS");
            fixtures::WriteCASData(body, own, support);
            ++count;
        }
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
    if (forces == MissionForces::kSupported)
        AppendGorgeMarkers(body, count);
    if (forces == MissionForces::kLarge) {
        for (const auto& [id, at] : {std::pair{kReinforcementTargetId, kReinforcementTarget},
                                     std::pair{kCounterAttackTargetId, kCounterAttackTarget},
                                     std::pair{kPushTargetId, kPushTarget}}) {
            fixtures::GameObjectRecord point = PlacedAt(at[0], at[1], 0.0f);
            point.id = id;
            body.InstanceHeader("KeyPoint");
            body.GameObjectData(point);
            ++count;
        }
    }
}

// The networked map for two to four players: forces 1 and 3 (United
// States) against forces 2 and 4 (China). Forces 3 and 4 are optional, so
// two players can play it alone. Each extra force gets two platoons and a
// placement radius: force 3 north of the road in the west, force 4 east of
// the river.
inline constexpr int32_t kFourForces = 4;
// Every force's base points on every bundled map: the mission file's force
// block and the index file carry the same value, so that the points the
// host's set-up shows (the index's value x the slot's percentage / 100) are
// the budget the force gets (the mission's value x that percentage / 100).
inline constexpr int32_t kForcePoints = 1000;
inline constexpr std::array<std::array<float, 2>, 2> kForce3PlatoonsAt{{{1350.0f, 2700.0f}, {1550.0f, 2750.0f}}};
inline constexpr std::array<std::array<float, 2>, 2> kForce4PlatoonsAt{{{3750.0f, 3350.0f}, {3600.0f, 3450.0f}}};
inline constexpr std::array<std::array<float, 2>, 2> kForce34RadiiAt{{{1450.0f, 2750.0f}, {3700.0f, 3400.0f}}};

// The force block of the four-force map: sides 1, 2, 1, 2, each force's
// base points, teams "1,3" and "2,4".
inline fixtures::ForceSetupRecord FourForceSetup()
{
    fixtures::ForceSetupRecord forces;
    forces.count = kFourForces;
    forces.sides = {1, 2, 1, 2};
    forces.budgetPercents = {kForcePoints, kForcePoints, kForcePoints, kForcePoints};
    forces.teamLists = {"1,3", "2,4", "", ""};
    return forces;
}

// The force block of the other missions: force 1 United States, force 2
// China, teams "1" and "2", each force's base points.
inline fixtures::ForceSetupRecord TwoForceSetup()
{
    fixtures::ForceSetupRecord forces;
    forces.budgetPercents = {kForcePoints, kForcePoints, 0, 0};
    return forces;
}

// Forces 3 and 4's platoons and placement radii, appended after the
// bundled forces.
inline void AppendFourForceExtras(fixtures::MissionWriter& body, int32_t& count, uint32_t& nextId)
{
    for (const std::array<float, 2>& at : kForce3PlatoonsAt)
        AppendTankPlatoon(body, count, nextId, at[0], at[1], 0.0f, 3);
    for (const std::array<float, 2>& at : kForce4PlatoonsAt)
        AppendTankPlatoon(body, count, nextId, at[0], at[1], 180.0f, 4, kChinaTankTemplate);
    for (int32_t i = 0; i < 2; ++i) {
        const std::array<float, 2>& at = kForce34RadiiAt[static_cast<size_t>(i)];
        fixtures::PointMarkerRecord radius;
        radius.object = PlacedWithId(nextId, at[0], at[1], 0.0f, 0.0f, 3 + i);
        radius.point = {at[0] + kPlacementRadius, FileY(at[1])};
        body.InstanceHeader("MultiplayerPlacementRadius");
        fixtures::WritePointMarkerData(body, radius);
        ++count;
    }
}
} // namespace missions
