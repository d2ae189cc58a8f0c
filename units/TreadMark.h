// The track one tread or wheel leaves on the ground: a ribbon one unit wide
// laid along a polyline of ground points, lifted slightly above the terrain
// and drawn as one triangle strip in the model pass. Vehicles create marks
// from the template "TreadMark", add a point every few units, then give the
// finished mark a lifetime; in its last seconds the ribbon shrinks from its
// start by one pair of vertices a second.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "common/renderer/Vertex.h"
#include "core/DynamicArray.h"
#include "core/Vector2.h"
#include "world/VisibleObject.h"

class Material;
class Polygon;

class TreadMark : public VisibleObject
{
public:
    static constexpr float kWidth = 1.0f;
    static constexpr float kHalfWidth = 0.5f;
    static constexpr float kLift = 0.95f;
    // A joint is mitred when the mitre scale k has kMitreMin < |k| < kMitreMax.
    static constexpr float kMitreMin = 1.2f;
    static constexpr float kMitreMax = 2.0f;

    TreadMark();
    // Copies the visible-object part and the centre line's points; the copy
    // has no ribbon and no material and is not draped.
    TreadMark(const TreadMark& other);
    ~TreadMark() override;

    GameObject* Clone() const override;
    // VisibleObject's bind, then the tread material of the terrain's season.
    void BindResources(FILE* file) override;
    // Model pass (bit 1) only.
    void Draw(int32_t pass) override;

    // Appends a ground point and rebuilds the ribbon.
    void AddPoint(const Vector2& point);
    // Builds the ribbon again from all points (heights from the terrain).
    void RebuildStrip();
    // The first vertex the strip starts at for the current lifetime; -1 when
    // nothing is drawn.
    int32_t FirstDrawnVertex() const;

    // The vehicles read the last point and the length (mLength).
    Polygon& GetCentreLine() { return *mCentreLine; }
    const Polygon& GetCentreLine() const { return *mCentreLine; }
    int32_t GetVertexCount() const { return mVertices.mCount; }

    std::unique_ptr<Polygon> mCentreLine;
    DynamicArray<Vertex> mVertices{1};
    Material* mMaterial = nullptr; // not owned
    bool mDraped = false;

private:
    // Lifts a vertex to the ground under it.
    static void Lift(Vertex& vertex);
    void Drape();
};
