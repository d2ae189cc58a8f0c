// The scenery every bundled mission places on the sample map (one layer):
// a forest on the north-western hill, bushes by the lake, two houses north
// of the track, a road along the track with a junction at each end, a
// placed bridge over the river, a swamp on the lake's eastern shore, a text
// point, a placement radius for each force and the ford far north. Positions are world
// coordinates; the file measures y from the north edge. Whatever ground
// vehicles use (the road, the bridge, the ford, the placement radii) lies
// inside the sample map's land area (sampledata::kSampleLandMin to
// kSampleLandMax).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/FeatureWriter.h"
#include "fixtures/MissionWriter.h"
#include "fixtures/ScenarioFeatureRecords.h"
#include "tools/sample_data/TerrainSample.h"

namespace missions
{
// The placed bridge: across the river (which runs north) at this y, its
// deck this long between the banks.
inline constexpr float kBridgeY = 1500.0f;
inline constexpr float kBridgeX = 3276.0f;
inline constexpr float kBridgeLength = 320.0f;
// The ford's name (the strategic map shows a swamp of this name as a ford)
// and its corners, counter-clockwise: the wet part of the sample map's ford,
// 70 either side of the river's middle.
inline constexpr const char* kFordName = "Ford";
inline constexpr std::array<std::array<float, 2>, 4> kFordCorners{
    {{3128.0f, sampledata::kSampleFordSouth + 10.0f},
     {3268.0f, sampledata::kSampleFordSouth + 10.0f},
     {3258.0f, sampledata::kSampleFordNorth - 10.0f},
     {3118.0f, sampledata::kSampleFordNorth - 10.0f}}};
// The road's texture, then the junction's end, bend, tee and cross.
inline constexpr const char* kRoadTextures[5] = {"road.bmp", "roadend.bmp", "roadbend.bmp", "roadtee.bmp",
                                                 "roadcross.bmp"};
// The same road under packed snow, for the snowing mission.
inline constexpr const char* kWinterRoadTextures[5] = {"snowroad.bmp", "snowroadend.bmp", "snowroadbend.bmp",
                                                       "snowroadtee.bmp", "snowroadcross.bmp"};

// The placement radii of forces 1 and 2: force 1 in the south-west, force
// 2 east of the river; every radius is kPlacementRadius long. Each circle
// lies inside the land area's square, so that a platoon placed anywhere in
// it, its vehicles round it facing the map's middle, stands inside the
// square the camera keeps to.
inline constexpr float kPlacementRadius = 280.0f;
inline constexpr std::array<std::array<float, 2>, 2> kForce12RadiiAt{{{1430.0f, 1800.0f}, {3700.0f, 2600.0f}}};
// The road along the track: its west and east junctions (world x).
inline constexpr std::array<float, 2> kRoadEndsX{1150.0f, 2900.0f};

inline float FileY(float y)
{
    return sampledata::kSampleExtent - y;
}

// Ground height of the sample map at a world point (16-unit samples).
inline float SampleGround(float x, float y)
{
    const int32_t last = sampledata::kSampleCells;
    const int32_t column = std::clamp(static_cast<int32_t>(x / 16.0f + 0.5f), 0, last);
    const int32_t row = std::clamp(static_cast<int32_t>(y / 16.0f + 0.5f), 0, last);
    return 2.0f * static_cast<float>(sampledata::SampleHeightByte(column, row));
}

inline fixtures::GameObjectRecord PlacedAt(float x, float y, float z, float headingDegrees = 0.0f,
                                           int32_t force = 0)
{
    fixtures::GameObjectRecord g;
    g.position = {x, FileY(y), z};
    g.headingDegrees = headingDegrees;
    g.force = force;
    return g;
}

// Every placed object carries its own id, as the mission editor gives them:
// the reader keeps the file's ids, so objects without one would share the
// id "none" in the object table.
inline constexpr uint32_t kFirstPlacedId = 1000;

inline fixtures::GameObjectRecord PlacedWithId(uint32_t& nextId, float x, float y, float z,
                                               float headingDegrees = 0.0f, int32_t force = 0)
{
    fixtures::GameObjectRecord g = PlacedAt(x, y, z, headingDegrees, force);
    g.id = nextId++;
    return g;
}

// The scenery's instances, appended to a layer's; count grows by the
// instances written, and each takes the next id.
inline void AppendBundledScenery(fixtures::MissionWriter& body, int32_t& count, uint32_t& nextId, bool winter = false)
{
    const char* const* roadTextures = winter ? kWinterRoadTextures : kRoadTextures;

    // Forest on the hill at (700, 4400): the first corner is the position.
    {
        const std::vector<std::pair<float, float>> corners = {
            {520.0f, 4250.0f}, {900.0f, 4230.0f}, {960.0f, 4450.0f}, {800.0f, 4620.0f}, {540.0f, 4580.0f}};
        fixtures::ForestOutline outline;
        for (size_t i = 1; i < corners.size(); ++i)
            outline.corners.push_back({corners[i].first, FileY(corners[i].second)});
        fixtures::VisibleObjectRecord v;
        v.resourceName = "forest";
        body.InstanceHeader("Forest");
        fixtures::WriteForestData(body, PlacedWithId(nextId, corners[0].first, corners[0].second, 0.0f), v, outline);
        ++count;
    }
    // Bushes by the lake's western and southern shore.
    for (const std::array<float, 2>& at :
         {std::array<float, 2>{1180.0f, 3400.0f}, {1200.0f, 3480.0f}, {1560.0f, 3010.0f}, {1640.0f, 2990.0f}}) {
        fixtures::VisibleObjectRecord v;
        v.resourceName = "bush";
        fixtures::PhysicalObjectRecord p;
        p.motionFlags = 0;
        body.InstanceHeader("Foliage");
        body.PhysicalObjectClassData(PlacedWithId(nextId, at[0], at[1], SampleGround(at[0], at[1])), v, p);
        ++count;
    }
    // Two houses north of the track; they cut their footprints, and a
    // vehicle that runs into one stops at its walls: a house outweighs a
    // tank ten times over in the collision response, and a bump leaves no
    // mark on a plate of 1.
    for (const std::array<float, 3>& at : {std::array<float, 3>{1500.0f, 2330.0f, 0.0f}, {1680.0f, 2350.0f, 30.0f}}) {
        fixtures::VisibleObjectRecord v;
        v.resourceName = "house";
        fixtures::PhysicalObjectRecord p;
        p.mass = 100000.0f;
        p.motionFlags = 0xC;
        p.armour = {1, 1, 1, 1, 1, 1};
        body.InstanceHeader("Structure");
        body.PhysicalObjectClassData(PlacedWithId(nextId, at[0], at[1], SampleGround(at[0], at[1]), at[2]), v, p);
        ++count;
    }
    // The road along the track, with a junction at each end.
    constexpr float kTrackY = 2200.0f;
    for (float x : kRoadEndsX) {
        fixtures::JunctionRecord junction;
        junction.object = PlacedWithId(nextId, x, kTrackY, SampleGround(x, kTrackY));
        junction.textures = {roadTextures[1], roadTextures[2], roadTextures[3], roadTextures[4]};
        body.InstanceHeader("RoadJunction");
        fixtures::WriteJunctionData(body, junction);
        ++count;
    }
    {
        fixtures::RoadRecord road;
        road.object = PlacedWithId(nextId, kRoadEndsX[0], kTrackY, SampleGround(kRoadEndsX[0], kTrackY));
        road.texture = roadTextures[0];
        for (float x : {kRoadEndsX[0], 1400.0f, 1650.0f, 2300.0f, kRoadEndsX[1]})
            road.points.push_back({x, FileY(kTrackY)});
        body.InstanceHeader("R_Road");
        fixtures::WriteRoadData(body, road);
        ++count;
    }
    // A placed bridge across the river: its local y axis (heading 90
    // degrees) runs east-west, the deck level with the higher bank.
    {
        const float half = 0.5f * kBridgeLength;
        const float deck = std::max(SampleGround(kBridgeX - half, kBridgeY), SampleGround(kBridgeX + half, kBridgeY));
        fixtures::BridgeRecord bridge;
        bridge.object = PlacedWithId(nextId, kBridgeX, kBridgeY, deck, 90.0f);
        bridge.visible.resourceName = "bridge";
        bridge.visible.groundClamp = 0;
        bridge.visible.alignToGround = 0;
        bridge.physical.motionFlags = 0x8;
        bridge.laid = 0;
        body.InstanceHeader("Bridge");
        fixtures::WriteBridgeData(body, bridge);
        ++count;
    }
    // A swamp on the lake's eastern shore.
    {
        fixtures::SwampRecord swamp;
        swamp.object = PlacedWithId(nextId, 1950.0f, 3340.0f, 0.0f);
        for (const std::array<float, 2>& at : {std::array<float, 2>{1950.0f, 3340.0f}, {2150.0f, 3320.0f},
                                               {2200.0f, 3540.0f}, {2000.0f, 3600.0f}})
            swamp.corners.push_back({at[0], FileY(at[1])});
        swamp.value = 4.0f;
        body.InstanceHeader("Swamp");
        fixtures::WriteSwampData(body, swamp);
        ++count;
    }
    // A text point at the compound's gate.
    {
        fixtures::TextPointRecord text;
        text.object = PlacedWithId(nextId, 2064.0f, 1352.0f, 0.0f);
        text.text = "Compound";
        body.InstanceHeader("TextPoint");
        fixtures::WriteTextPointData(body, text);
        ++count;
    }
    // Placement radii of forces 1 and 2.
    for (int32_t force = 1; force <= 2; ++force) {
        const std::array<float, 2>& at = kForce12RadiiAt[static_cast<size_t>(force - 1)];
        fixtures::PointMarkerRecord radius;
        radius.object = PlacedWithId(nextId, at[0], at[1], 0.0f, 0.0f, force);
        radius.point = {at[0] + kPlacementRadius, FileY(at[1])};
        body.InstanceHeader("MultiplayerPlacementRadius");
        fixtures::WritePointMarkerData(body, radius);
        ++count;
    }
    // The ford: a swamp named "Ford" across the river where the sample map's
    // land crosses it; the ground inside sinks to just under the water.
    {
        fixtures::SwampRecord ford;
        ford.object = PlacedWithId(nextId, kFordCorners[0][0], kFordCorners[0][1], 0.0f);
        ford.object.gameName = kFordName;
        for (const std::array<float, 2>& at : kFordCorners)
            ford.corners.push_back({at[0], FileY(at[1])});
        ford.value = 2.0f;
        body.InstanceHeader("Swamp");
        fixtures::WriteSwampData(body, ford);
        ++count;
    }
}

// The layers section of one layer: the count 1, its 256-byte name, its
// instances and the signature.
inline std::vector<uint8_t> OneLayer(const std::string& layerName, const fixtures::MissionWriter& body, int32_t count)
{
    fixtures::MissionWriter w;
    std::vector<uint8_t> name(256, 0);
    std::copy(layerName.begin(), layerName.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(layerName.size(), 255)),
              name.begin());
    w.Count(1).Bytes(name).Count(count).Bytes(body.Data()).Bytes({'Q', 'V', 'E', ' '});
    return w.Data();
}

// The scenery alone as the layers section.
inline std::vector<uint8_t> BundledFeatureLayers()
{
    fixtures::MissionWriter body;
    int32_t count = 0;
    uint32_t nextId = kFirstPlacedId;
    AppendBundledScenery(body, count, nextId);
    return OneLayer("Scenery", body, count);
}
} // namespace missions
