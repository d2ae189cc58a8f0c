// A textured quad that turns towards a given direction (a billboard), with an
// optional animation through the cells of a texture atlas. Not a world
// object: effects, particles, snow and the vehicles' markers own them.
#pragma once

#include <cstdint>
#include <memory>

#include "common/renderer/Color.h"
#include "common/renderer/Vertex.h"
#include "core/Transform.h"
#include "core/Vector3.h"

class Material;

class WorldSprite
{
public:
    // The quad lies in its own X-Z plane; drawn as the triangles 0 1 2, 1 3 2.
    static constexpr int kVertexCount = 4;
    static constexpr int kIndexCount = 6;
    static const uint16_t kIndices[kIndexCount];
    static const uint16_t kSoftwareIndices[kIndexCount];

    // Everything DrawTinted needs; time < 0 keeps the current cell.
    struct TintedDraw
    {
        Vector3 mFacing;
        Vector3 mPosition;
        int32_t mAlpha = 255; // only the low byte is used
        Color mColor{0xFFFFFFFFu};
        float mRotation = 0.0f;
        float mTime = -1.0f;
    };

    // White, opaque vertices (red and green through the gamma table), unit
    // atlas, no material.
    WorldSprite();
    virtual ~WorldSprite() = default;

    // Finds (or makes) the material of the texture's name. With
    // loadMaterials the ".cxp" beside it is read first. False, with one log
    // line, when there is no such material; the sprite then draws nothing.
    // The int is not read.
    bool Initialize(const char* texture, const Vector3& size, bool loadMaterials, int unused, uint8_t mode);
    // A sprite of the texture (looked up without a materials file) with a
    // width x height quad and columns x rows cells over duration seconds.
    static std::unique_ptr<WorldSprite> Make(const char* texture, float width, float height, int columns, int rows,
                                             float duration, bool loop, uint8_t mode = 0);
    // Columns x rows cells shown over duration seconds.
    void SetAnimation(float duration, int columns, int rows, bool loop);
    // Moves the animation clock and picks the cell from it.
    void Advance(float dt);
    // Corners from the width (size.x) and height (size.y).
    void SetSize(const Vector3& size);

    // The current cell, facing f, at p (drawn lifted by GroundLift: the
    // effect's own position is not changed); dithering off around the call.
    void Draw(const Vector3& facing, const Vector3& position);
    // The same, turned about the quad's own Y axis.
    void Draw(const Vector3& facing, const Vector3& position, float rotation);
    // Sets the clock and cell first; a cell past a non-looping animation
    // draws nothing.
    void DrawAt(const Vector3& facing, const Vector3& position, float time, float rotation);
    // Tints every vertex (colour through the gamma table) and sets its alpha.
    void DrawTinted(const TintedDraw& draw);
    // The same for a sprite that faces up, laid over the ground under it
    // (GroundDrape) with no vertex below `lowest`; drawn as DrawTinted
    // where there is no ground to lay it on.
    void DrawTintedOnGround(const TintedDraw& draw, float lowest);

    // The cell a time falls in: looping wraps, otherwise -1 outside the
    // animation (nothing drawn).
    int32_t CellAt(float time) const;
    // Texture coordinates of cell f on the four vertices.
    void ApplyCell(int32_t frame);
    // The billboard's world matrix for facing f, position p, rotation a.
    Transform BillboardMatrix(const Vector3& facing, const Vector3& position, float rotation) const;
    // How far the quad at p, facing f, rises to draw whole over the ground
    // under it: its lower edge then stands on the ground under its ends and
    // its middle. 0 where it stands clear of the ground or there is none.
    float GroundLift(const Vector3& facing, const Vector3& position) const;

    Material* GetMaterial() const { return mMaterial; }
    const Vertex* GetVertices() const { return mVertices; }

    Vertex mVertices[kVertexCount];
    Material* mMaterial = nullptr; // not owned
    uint8_t mMode = 0;             // 1: spherical billboard, 0: upright
    float mCellWidth = 1.0f;
    float mCellHeight = 1.0f;
    int32_t mFrame = 0;
    int32_t mFrameCount = 1;
    int32_t mColumns = 1;
    int32_t mRows = 1;
    float mFramesPerSecond = 0.1f;
    float mTime = 0.0f; // seconds
    uint8_t mLoop = 0;

private:
    // Picks the cell of a draw's time and tints the vertices; false when the
    // time lies past a non-looping animation.
    bool PrepareTinted(const TintedDraw& draw);
    void DrawQuad(const Vector3& facing, const Vector3& position, float rotation, bool ditherOff);
};
