// A textured square where roads meet: its texture follows how many sides
// are connected (dead end, two, three or four) and is turned towards them.
#pragma once

#include <cstdint>
#include <cstdio>

#include "common/renderer/Vertex.h"
#include "world/TemplateFields.h"
#include "world/VisibleObject.h"

class Material;

class RoadJunction : public VisibleObject
{
public:
    static constexpr float kDefaultSize = 64.0f;
    // Corners sit this far above the bare ground.
    static constexpr float kLift = 0.75f;
    // Road ends stop this fraction of the size from the centre.
    static constexpr float kSideReach = 0.49f;

    RoadJunction();
    // The base only; the junction's own fields start as constructed.
    RoadJunction(const RoadJunction& other);

    GameObject* Clone() const override;
    // The four materials; the current one is the one-side material.
    void BindResources(FILE* file) override;
    // The visible object's data, size (corners built about the mirrored
    // position), then four texture names.
    bool ReadTemplate(FILE* file) override;
    // Pass 2 only: the square as one strip on the bare ground.
    void Draw(int32_t pass) override;

    // Marks the side (0 to 3) and turns the texture for the connected sides.
    void ConnectSide(int32_t side);
    int32_t GetConnectedCount() const;

    uint8_t mSideConnected[4] = {0, 0, 0, 0};
    // Corners 0, 3, 1, 2 (strip order).
    Vertex mCorners[4] = {};
    float mSize = kDefaultSize;
    Material* mMaterial = nullptr;
    // For 1, 2, 3 and 4 connected sides.
    TemplateName mTextureNames[4] = {};
    Material* mMaterials[4] = {nullptr, nullptr, nullptr, nullptr};
};
