// A patch of trees: an outline in 50-unit cells read from the template, one
// tree per whole cell strictly inside it (placed the same way on every
// load), up to three tree models named by the resource file, and the
// outline added to the terrain's containment records as an obstacle. Every
// tree is drawn as a model turned towards the camera. Only VisibleObject's
// state is saved: the trees come back from the template and resource file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/DynamicArray.h"
#include "core/Vector2.h"
#include "core/Vector3.h"
#include "world/VisibleObject.h"

class ContainmentInfo;
class ModelKit;
class Polygon;

class Forest : public VisibleObject
{
public:
    // World units per outline cell.
    static constexpr float kCellSize = 50.0f;
    // Outline pairs in the template after the forest's own position.
    static constexpr int kTemplatePoints = 5;
    static constexpr int kTemplateSize = kTemplatePoints * 8;
    static constexpr int kMaxTreeKits = 3;
    // Seed of the placement generator and of the per-frame kit picks.
    static constexpr uint32_t kTreeSeed = 120266;
    // Largest offset of a tree from its cell corner, each axis.
    static constexpr float kTreeSpread = 20.0f;
    // Trees stand no lower than this below the water level, and are sunk
    // by kTreeSink into the ground.
    static constexpr float kWaterMargin = 2.5f;
    static constexpr float kTreeSink = 1.0f;
    // Longest word read from a resource file.
    static constexpr int kMaxWordLength = 255;

    Forest();
    // Own outline with the source's points, the source's kits, no trees.
    Forest(const Forest& other);
    Forest& operator=(const Forest&) = delete;
    ~Forest() override;

    GameObject* Clone() const override;
    // Tree kits, tree heights and the containment areas; with no file the
    // forest has no kits but still adds its areas.
    void BindResources(FILE* file) override;
    bool ReadState(std::istream& in) override;
    bool DumpState(std::ostream& out) override;
    bool LoadState(std::istream& in) override;
    bool SaveState(std::ostream& out) override;
    // VisibleObject's data, then five outline pairs (x, y; stored y), with
    // the position as the first corner; then the trees are placed.
    bool ReadTemplate(FILE* file) override;
    // Every tree facing the camera, in the model pass only.
    void Draw(int32_t pass) override;

    // Fills mTreePositions from mOutline (a scan conversion: one tree per
    // whole cell strictly inside, off the first and last rows and the outer
    // column of each span).
    void PlaceTrees();
    // The tree kits named by "tree <index> <name>" lines.
    void ReadTreeKits(FILE* file);
    // Surface height, no lower than water - 2.5, then sunk by 1.
    void SetTreeHeights();
    // The outline in world units, closed and counter-clockwise, appended to
    // the land record when any corner is free and to the air record when
    // any point is. Either record may be null.
    void AddContainmentAreas(ContainmentInfo* land, ContainmentInfo* air) const;

    // In cells (world / 50, y mirrored), not closed.
    Polygon* mOutline;
    // The kit library's kits; null slots are not drawn.
    ModelKit* mTreeKits[kMaxTreeKits];
    int32_t mTreeKitCount;
    DynamicArray<Vector3> mTreePositions;
};

// Shared with the structures' footprints.
// Drops repeated points, turns the outline counter-clockwise
// and refreshes bounds, hull and length.
void FinishFeatureOutline(Polygon& outline);
// Whether the point lies in an outer area of the record and in none of that
// area's obstacles.
bool IsPointFree(const ContainmentInfo& record, const Vector2& point);
// Appends the outline as a new area of the record when any of its points is
// free (tested from the last to the first); true when it was appended.
bool AppendAreaIfAnyFree(ContainmentInfo& record, const Polygon& outline);
