// A road painted onto the terrain: a centre line of up to six points, a
// width and a texture. When the mission's resources are bound it snaps its
// ends to nearby junctions, hands its centre line to the terrain's road
// network and builds a strip mesh in chunks that are fitted to the ground
// the first time each comes into view.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/renderer/Vertex.h"
#include "core/BoundingBox.h"
#include "core/Geometry.h"
#include "core/Vector2.h"
#include "terrain/Polygon.h"
#include "world/TemplateFields.h"
#include "world/VisibleObject.h"

class Material;
class Terrain;

class R_Road : public VisibleObject
{
public:
    static constexpr int kFilePointCount = 5;
    static constexpr float kDefaultWidth = 64.0f;
    // Vertices sit this far above the ground.
    static constexpr float kLift = 0.7f;
    // A chunk holding more vertices starts a new one.
    static constexpr int kChunkVertexLimit = 119;
    // Squared distances: the near test, and the reach of the start and the
    // end towards a junction.
    static constexpr float kNearSquared = 80.0f;
    static constexpr float kStartSnapSquared = 10000.0f;
    static constexpr float kEndSnapSquared = 40000.0f;

    // One piece of the strip mesh.
    struct Chunk
    {
        std::vector<Vertex> mVertices;
        std::vector<uint16_t> mIndices;
        BoundingBox mBounds;
        bool mOnGround = false;
    };

    R_Road();
    // The base, centre line, texture name, file points and width; the mesh
    // starts empty.
    R_Road(const R_Road& other);
    // Leaves the current terrain's road list and road network.
    ~R_Road() override;

    GameObject* Clone() const override;
    // Snaps to the junctions, registers with the terrain's road network,
    // builds the mesh and finds the material.
    void BindResources(FILE* file) override;
    // The visible object's data, 5 further points (y from the north edge; a
    // pair holding -1 ends the list), width, texture name.
    bool ReadTemplate(FILE* file) override;
    // Pass 2 only: each chunk in view, grounded on its first view.
    void Draw(int32_t pass) override;

    // Snaps the centre line's first and last points to the junctions (all
    // RoadJunction objects of the object manager, in turn).
    void ConnectJunctions(const std::vector<class RoadJunction*>& junctions);
    // Builds the strip mesh from the centre line over the terrain.
    void BuildMesh(const Terrain& terrain);

    // The point lies within squared distance 80 of a segment of the file
    // polyline: the position, then the file points in order.
    bool IsNear(const Vector2& point) const
    {
        Vector2 from(mPosition.x, mPosition.y);
        for (const Vector2& to : mFilePoints) {
            if (PointSegmentDistanceSquared(point, from, to) < kNearSquared)
                return true;
            from = to;
        }
        return false;
    }

    // The centre line as an open polyline; the road network subdivides it.
    Polygon mPolyline;
    // The further centre-line points of the mission file, up to the first
    // -1 (world coordinates).
    std::vector<Vector2> mFilePoints;
    TemplateName mTextureName = {};
    std::vector<Chunk> mChunks;
    float mWidth = kDefaultWidth;
    Material* mMaterial = nullptr;
};
