// A flat, level quad laid over the ground as the terrain draws it: the quad
// is cut along the terrain's 32-unit cells and the diagonal each cell is
// drawn with (north-west to south-east), so every piece lies in the plane of
// one ground triangle and no slope or hill cuts into it. The pieces are
// pulled towards the eye by a few steps of the depth buffer, so that the
// ground under them neither hides them nor stripes them. No vertex lies
// below a given height: a quad above the ground stays level, lifted only
// where the ground rises into it.
#pragma once

#include <cstdint>
#include <vector>

#include "common/renderer/Vertex.h"
#include "core/Vector2.h"

class Material;

class GroundDrape
{
public:
    // A quad wider than this many cells on either axis is not laid.
    static constexpr int32_t kMaxCells = 64;
    // Steps of a 16-bit depth buffer the pieces lie in front of the ground.
    static constexpr float kDepthSteps = 3.0f;

    // The height of what the eye sees at the point: the ground (a bridge
    // deck included), or the water over it; 0 without a terrain.
    static float FloorHeight(float x, float y);

    // Lays the quad whose four corners go round it in order (their x, y and
    // texture coordinates are read, and the first one's colour and
    // specular); no vertex lies below `lowest`. False, with nothing built, when there is no terrain,
    // the quad has no area seen from above or spans more than kMaxCells.
    bool Build(const Vertex (&corners)[4], float lowest);
    // Draws what was built with the material, world matrix identity (the
    // previous one put back); the render states are the caller's.
    void Draw(Material* material);

    const std::vector<Vertex>& Vertices() const { return mVertices; }
    const std::vector<uint16_t>& Indices() const { return mIndices; }

private:
    struct Point
    {
        float x;
        float y;
        float z;
    };
    // A piece of a ground triangle inside the quad, as a fan.
    void AddPiece(const Point* points, int count);
    void PullTowardsEye();

    Vertex mLook;           // colour and specular of every vertex
    Vector2 mOrigin;        // corner 0
    Vector2 mTextureOrigin; // its texture coordinates
    Vector2 mUGradient;     // change of u, v per unit of x, y
    Vector2 mVGradient;
    Vector2 mSideStart[4];
    Vector2 mSideDirection[4];
    float mTurn = 1.0f; // 1: the corners go counter-clockwise seen from above
    float mLowest = 0.0f;
    std::vector<Vertex> mVertices;
    std::vector<uint16_t> mIndices;
};
