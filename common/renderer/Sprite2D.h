// A textured rectangle drawn straight in screen coordinates through the
// device (or the software path), optionally turned about its centre: the
// heading dial and the camera's screen markers. Its size is its material's
// texture size.
#pragma once

#include <cstdint>

#include "common/renderer/Vertex.h"

class Material;

class Sprite2D
{
public:
    // The material is looked up (its texture loaded) by name; an unknown
    // name leaves the sprite not ready.
    explicit Sprite2D(const char* materialName);
    virtual ~Sprite2D();

    Sprite2D(const Sprite2D&) = delete;
    Sprite2D& operator=(const Sprite2D&) = delete;

    // Radians; positive turns clockwise on the screen. Ignored when not ready.
    void SetAngle(float angle);
    // Draws with the top-left corner before turning at (x, y).
    bool Draw(uint32_t x, uint32_t y);

    bool mReady = false;
    float mWidth = 0.0f;
    float mHeight = 0.0f;
    Material* mMaterial = nullptr;
    uint16_t mIndices[6] = {0, 0, 0, 0, 0, 0};
    Vertex mVertices[4];
    float mCos = 1.0f;
    float mSin = 0.0f;
};
