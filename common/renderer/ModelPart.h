// A model part: the drawable form of one mesh. This base keeps the part's
// name, bounds and flags and places the part in the world before drawing
// it; the triangle-list parts build and draw the per-material lists.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "core/BoundingBox.h"
#include "core/PathName.h"
#include "core/Quat.h"
#include "core/Vector3.h"

class Light;
class Material;
class Mesh;

// Decides, from a face's tag, whether the face takes part in a build.
using FaceFilter = bool (*)(Mesh* mesh, int32_t tag);

class ModelPart
{
public:
    static constexpr int32_t kKindTriangleList = 0;
    static constexpr int32_t kKindLitTriangleList = 1;

    // Pass flags of Draw: 2 the opaque lists, 1 the transparent ones.
    static constexpr int32_t kPassOpaque = 2;
    static constexpr int32_t kPassTransparent = 1;

    ModelPart();
    virtual ~ModelPart();

    // Releases what was built.
    virtual void Clear();
    virtual bool Build(Mesh* mesh, FaceFilter filter) = 0;
    virtual bool Draw(int32_t ignored, int32_t passFlags) = 0;
    // A debugging picture of the normals at a placement; nothing here.
    virtual void DrawVertexNormals(const Vector3& position, const Quat& orientation, int32_t ignored, int32_t passFlags);
    // Bounding box and name.
    virtual bool Read(std::istream& in);
    virtual bool Write(std::ostream& out) const;
    // Relighting: with the store-back switch (colours also go back to the
    // mesh), and plain.
    virtual bool Relight(::Light& light, bool storeBack) = 0;
    virtual bool Relight(::Light& light) = 0;
    virtual void ClearLighting();
    // Gives every vertex the colour its record was built with, undoing
    // every lighting pass since.
    virtual void RestoreColors();
    // Copies each shared vertex's colour to the other vertices of its record.
    virtual void PropagateColors();
    virtual void SetMaterial(Material* material) = 0;

    // Sets the world matrix (scale, then the rotation, then the translation
    // to position) and draws the part.
    bool DrawAt(const Vector3& position, const Quat& orientation, const Vector3& scale, int32_t ignored,
                int32_t passFlags);

    BoundingBox mBounds;
    PathName mName;
    bool mTextured = true;
    bool mBuilt = false;
    int32_t mKind = kKindTriangleList;
    Mesh* mSourceMesh = nullptr;
    bool mBlended = false;
    bool mColorKeyed = false;
};
