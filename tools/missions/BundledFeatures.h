// The scenery every bundled mission places on the sample map (one layer):
// a forest on the north-western hill, bushes by the lake, two houses north
// of the track, a road along the track with a junction at each end, a
// placed bridge over the river, a swamp on the lake's eastern shore, a text
// point and a placement radius for each force. Positions are world
// coordinates; the file measures y from the north edge.
#pragma once

#include <algorithm>
#include <array>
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
// The road's texture, then the junction's end, bend, tee and cross.
inline constexpr const char* kRoadTextures[5] = {"road.bmp", "roadend.bmp", "roadbend.bmp", "roadtee.bmp",
                                                 "roadcross.bmp"};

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

inline std::vector<uint8_t> BundledFeatureLayers()
{
    using fixtures::MissionWriter;
    MissionWriter w;
    int32_t count = 0;
    MissionWriter body;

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
        fixtures::WriteForestData(body, PlacedAt(corners[0].first, corners[0].second, 0.0f), v, outline);
        ++count;
    }
    // Bushes by the lake's western and southern shore.
    for (const std::array<float, 2>& at :
         {std::array<float, 2>{1180.0f, 3560.0f}, {1200.0f, 3640.0f}, {1560.0f, 3170.0f}, {1640.0f, 3150.0f}}) {
        fixtures::VisibleObjectRecord v;
        v.resourceName = "bush";
        fixtures::PhysicalObjectRecord p;
        p.motionFlags = 0;
        body.InstanceHeader("Foliage");
        body.PhysicalObjectClassData(PlacedAt(at[0], at[1], SampleGround(at[0], at[1])), v, p);
        ++count;
    }
    // Two houses north of the track; they cut their footprints.
    for (const std::array<float, 3>& at : {std::array<float, 3>{1500.0f, 2330.0f, 0.0f}, {1680.0f, 2350.0f, 30.0f}}) {
        fixtures::VisibleObjectRecord v;
        v.resourceName = "house";
        fixtures::PhysicalObjectRecord p;
        p.motionFlags = 0x8;
        body.InstanceHeader("Structure");
        body.PhysicalObjectClassData(PlacedAt(at[0], at[1], SampleGround(at[0], at[1]), at[2]), v, p);
        ++count;
    }
    // The road along the track, with a junction at each end.
    constexpr float kTrackY = 2200.0f;
    for (float x : {400.0f, 2900.0f}) {
        fixtures::JunctionRecord junction;
        junction.object = PlacedAt(x, kTrackY, SampleGround(x, kTrackY));
        junction.textures = {kRoadTextures[1], kRoadTextures[2], kRoadTextures[3], kRoadTextures[4]};
        body.InstanceHeader("RoadJunction");
        fixtures::WriteJunctionData(body, junction);
        ++count;
    }
    {
        fixtures::RoadRecord road;
        road.object = PlacedAt(400.0f, kTrackY, SampleGround(400.0f, kTrackY));
        road.texture = kRoadTextures[0];
        for (float x : {400.0f, 1000.0f, 1650.0f, 2300.0f, 2900.0f})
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
        bridge.object = PlacedAt(kBridgeX, kBridgeY, deck, 90.0f);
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
        swamp.object = PlacedAt(1950.0f, 3500.0f, 0.0f);
        for (const std::array<float, 2>& at : {std::array<float, 2>{1950.0f, 3500.0f}, {2150.0f, 3480.0f},
                                               {2200.0f, 3700.0f}, {2000.0f, 3760.0f}})
            swamp.corners.push_back({at[0], FileY(at[1])});
        swamp.value = 4.0f;
        body.InstanceHeader("Swamp");
        fixtures::WriteSwampData(body, swamp);
        ++count;
    }
    // A text point at the compound's gate.
    {
        fixtures::TextPointRecord text;
        text.object = PlacedAt(2100.0f, 840.0f, 0.0f);
        text.text = "Compound";
        body.InstanceHeader("TextPoint");
        fixtures::WriteTextPointData(body, text);
        ++count;
    }
    // Placement radii: force 1 in the south-west, force 2 east of the river.
    for (const std::array<float, 3>& at : {std::array<float, 3>{900.0f, 1800.0f, 1.0f}, {4200.0f, 2600.0f, 2.0f}}) {
        fixtures::PointMarkerRecord radius;
        radius.object = PlacedAt(at[0], at[1], 0.0f, 0.0f, static_cast<int32_t>(at[2]));
        radius.point = {at[0] + 400.0f, FileY(at[1])};
        body.InstanceHeader("MultiplayerPlacementRadius");
        fixtures::WritePointMarkerData(body, radius);
        ++count;
    }

    // One layer: its 256-byte name, its instances, the signature.
    std::vector<uint8_t> name(256, 0);
    const std::string layerName = "Scenery";
    std::copy(layerName.begin(), layerName.end(), name.begin());
    w.Count(1).Bytes(name).Count(count).Bytes(body.Data()).Bytes({'Q', 'V', 'E', ' '});
    return w.Data();
}
} // namespace missions
