// The software path's homogeneous polygon clipper. The renderer feeds it one
// triangle at a time (Begin, three AddVertex, End); three pipelined
// Sutherland-Hodgman stages clip against the pairs of planes of x, y and z,
// the survivors are divided by w and mapped into the current viewport, and
// the polygon goes to the rasteriser's current drawer as a fan of clockwise
// triangles. No lists are built between stages: each stage passes a vertex
// on as soon as it can decide.
#pragma once

#include <cstdint>

#include "common/renderer/ClipVertex.h"
#include "common/renderer/ScreenVertex.h"

class Renderer;

class Clipper
{
public:
    // A triangle cut by all six planes gains one vertex per plane.
    static constexpr int kMaxOutput = 9;

    explicit Clipper(Renderer& renderer);

    void Begin(int kind);
    void AddVertex(const ClipVertex& vertex);
    void End();

    struct ClipStage
    {
        ClipVertex mFirst;
        ClipVertex mPrevious;
        uint32_t mPreviousCode;
        // Emptiness is kept apart from w, so a first vertex with w = 0 still
        // counts.
        bool mHasFirst;
    };

    ClipStage mStages[3];
    int32_t mKind = 4;
    ScreenVertex mOutput[kMaxOutput];
    int32_t mOutputCount = 0;

private:
    void Feed(int stage, const ClipVertex& p);
    void Edge(int stage, const ClipVertex& s, uint32_t e, const ClipVertex& p, uint32_t c);
    void Pass(int stage, const ClipVertex& p);
    void Output(const ClipVertex& p);
    void Draw();

    Renderer& mRenderer;
};
