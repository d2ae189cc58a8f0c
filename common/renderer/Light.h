// A light that bakes its contribution into vertex colours: the model code
// asks it to colour each vertex from the vertex normal once, and the device
// then draws pre-lit vertices. Lights are plain objects made where they are
// needed; nothing registers them with the renderer.
#pragma once

#include <cstdint>

#include "common/renderer/Color.h"
#include "core/Quat.h"
#include "core/String.h"
#include "core/Vector3.h"

class Light
{
public:
    static constexpr int32_t kKindDirectional = 2;

    Light() = default;
    virtual ~Light();

    // Adds the light's share to colour, from the normal and the base colour;
    // an unlit vertex (lit false) is left as it is.
    virtual void ApplyToVertex(const Vector3& position, const Vector3& normal, Color& color,
                               const Color& baseColor, bool lit) = 0;
    // Brackets the lighting of one object placed at position, orientation
    // and scale.
    virtual void BeginObject(const Vector3& position, const Quat& orientation, float scale);
    virtual void EndObject();

    String mName;
    Color mColor{0xFFFFFFFFu};
    bool mOn = true;
    int32_t mKind = 0;
};
