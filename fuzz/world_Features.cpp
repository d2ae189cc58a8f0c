// Feeds the scenery classes their file inputs. The first byte picks the
// input, the rest is its bytes: 0 a forest's template record, 1 a foliage
// record, 2 a structure record, 3 a forest resource text. Templates are then
// placed, outlined into two containment records and copied, as binding does.
// Then 4 a road record (snapped to a junction, meshed over a bare terrain),
// 5 a junction record, 6 a bridge record, 7 a swamp record, 8 a marker
// record (its first byte picks the class), 9 and 10 a bridge's binary and
// text state, 11 and 12 the camera's binary and text state.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "ObjectManagerScope.h"
#include "QuietLog.h"
#include "terrain/ContainmentInfo.h"
#include "terrain/Polygon.h"
#include "terrain/QVEFile.h"
#include "terrain/Terrain.h"
#include "world/Bridge.h"
#include "world/KeyPath.h"
#include "world/KeyRadius.h"
#include "world/KeyRect.h"
#include "world/KeyRegion.h"
#include "world/MultiplayerPlacementRadius.h"
#include "world/Observer.h"
#include "world/Road.h"
#include "world/RoadJunction.h"
#include "world/Swamp.h"
#include "world/TextPoint.h"
#include "world/Foliage.h"
#include "world/Forest.h"
#include "world/Structure.h"

namespace {

// The bytes as a FILE; fmemopen refuses an empty buffer.
FILE* OpenBytes(const uint8_t* data, size_t size)
{
    if (size == 0)
        return std::tmpfile();
    return fmemopen(const_cast<uint8_t*>(data), size, "rb");
}

// One open square of the map as the only outer area.
void MakeOpenGround(ContainmentInfo& record)
{
    Polygon& area = record.GetArea(0);
    const Vector2 corners[] = {{0, 0}, {4096, 0}, {4096, 4096}, {0, 4096}, {0, 0}};
    for (int i = 0; i < 5; ++i)
        area.mPoints.At(i) = corners[i];
    area.mIsOuter = 1;
    area.UpdateDerived();
    record.mOuterAreas.At(0) = 0;
}

void RunForest(FILE* file, ContainmentInfo& land, ContainmentInfo& air)
{
    Forest forest;
    forest.ReadTemplate(file);
    forest.PlaceTrees();
    forest.AddContainmentAreas(&land, &air);
    std::unique_ptr<GameObject> copy(forest.Clone());
}

void RunStructure(FILE* file, ContainmentInfo& land, ContainmentInfo& air)
{
    Structure structure;
    if (!structure.ReadTemplate(file))
        return;
    structure.AddFootprintAreas(&land, &air);
    std::unique_ptr<GameObject> copy(structure.Clone());
}

void RunRoad(FILE* file)
{
    R_Road road;
    if (!road.ReadTemplate(file))
        return;
    RoadJunction junction;
    junction.mPosition = Vector3(road.mPosition.x, road.mPosition.y, 0.0f);
    road.ConnectJunctions({&junction});
    Terrain terrain;
    road.BuildMesh(terrain);
    std::unique_ptr<GameObject> copy(road.Clone());
}

void RunMarker(FILE* file)
{
    int pick = std::fgetc(file);
    std::unique_ptr<GameObject> marker;
    switch (pick < 0 ? 0 : pick % 6) {
    case 0: marker = std::make_unique<KeyRadius>(); break;
    case 1: marker = std::make_unique<KeyRect>(); break;
    case 2: marker = std::make_unique<KeyRegion>(); break;
    case 3: marker = std::make_unique<KeyPath>(); break;
    case 4: marker = std::make_unique<TextPoint>(); break;
    default: marker = std::make_unique<MultiplayerPlacementRadius>(); break;
    }
    marker->ReadTemplate(file);
    std::unique_ptr<GameObject> copy(marker->Clone());
}

// Reads a state of the object from the bytes (text or binary), then
// writes it back.
template <class Object>
void RunState(const uint8_t* data, size_t size, bool text)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Object object;
    if (text)
        object.ReadState(in);
    else
        object.LoadState(in);
    std::ostringstream out;
    object.SaveState(out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietLog();
    if (size == 0)
        return 0;
    const uint8_t kind = data[0];
    FILE* file = OpenBytes(data + 1, size - 1);
    if (file == nullptr)
        return 0;
    ObjectManagerScope scope;
    scope.Objects()->mMapExtent = 4096;
    ContainmentInfo land;
    ContainmentInfo air;
    MakeOpenGround(land);
    MakeOpenGround(air);
    switch (kind) {
    case 0:
        RunForest(file, land, air);
        break;
    case 1: {
        Foliage foliage;
        foliage.ReadTemplate(file);
        break;
    }
    case 2:
        RunStructure(file, land, air);
        break;
    case 3: {
        Forest forest;
        forest.ReadTreeKits(file);
        break;
    }
    case 4:
        RunRoad(file);
        break;
    case 5: {
        RoadJunction junction;
        if (junction.ReadTemplate(file))
            junction.ConnectSide(data[size - 1] & 3);
        break;
    }
    case 6: {
        Bridge bridge;
        bridge.ReadTemplate(file);
        break;
    }
    case 7: {
        Swamp swamp;
        swamp.ReadTemplate(file);
        std::unique_ptr<GameObject> copy(swamp.Clone());
        break;
    }
    case 8:
        RunMarker(file);
        break;
    case 9:
    case 10:
        RunState<Bridge>(data + 1, size - 1, kind == 10);
        break;
    case 11:
    case 12:
        RunState<Observer>(data + 1, size - 1, kind == 12);
        break;
    default:
        break;
    }
    std::fclose(file);
    return 0;
}
