// The 32-byte lit vertex the renderer draws, laid out as the device's lit
// vertex (x, y, z, reserved, colour, specular, u, v). Sprites, effects, the
// terrain and the strategic map fill it too; a pre-transformed vertex keeps
// its reciprocal w in the reserved word.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "common/renderer/Color.h"
#include "core/Vector2.h"
#include "core/Vector3.h"

class Vertex
{
public:
    // Everything zero, then colour and specular opaque black.
    Vertex();

    // Every field zero, colour and specular included.
    void Clear();

    void Set(const Vector3& position, const Vector2& textureCoords, const Color& color);
    void SetPosition(float px, float py, float pz)
    {
        x = px;
        y = py;
        z = pz;
    }
    void SetTextureCoords(const Vector2& coords)
    {
        u = coords.x;
        v = coords.y;
    }
    void SetTextureCoords(float tu, float tv)
    {
        u = tu;
        v = tv;
    }
    Vector2 GetTextureCoords() const { return Vector2(u, v); }
    void SetColor(const Color& c) { color = c; }
    void GetColor(Color& out) const { out = color; }
    Color GetColorValue() const { return color; }
    void SetSpecular(const Color& c) { specular = c; }
    void SetReserved(int32_t value) { reserved = static_cast<uint32_t>(value); }
    // Replaces only the alpha of the colour.
    void SetAlpha(uint8_t alpha) { color.SetAlpha(alpha); }

    float x;
    float y;
    float z;
    uint32_t reserved;
    Color color;
    Color specular;
    float u;
    float v;
};

static_assert(sizeof(Vertex) == 32, "a vertex is eight 32-bit fields");

// Stored form, 28 bytes little-endian: x, y, z, colour, specular, u, v. The
// reserved word is not stored; a read leaves it as it was.
std::ostream& WriteVertex(std::ostream& out, const Vertex& vertex);
std::istream& ReadVertex(std::istream& in, Vertex& vertex);
