// The triangle-list part every model kit uses: it also remembers its mesh
// and which built vertices came from each mesh position and each vertex
// record, so it can relight them from a light and the face materials, fade
// them, and keep the vertices of one record or position in step.
#pragma once

#include <cstdint>

#include "common/renderer/TriangleListPart.h"

class LitTriangleListPart : public TriangleListPart
{
public:
    LitTriangleListPart();
    ~LitTriangleListPart() override;

    void Clear() override;
    bool Build(Mesh* mesh, FaceFilter filter) override;
    // Sticks along every corner's normal, for looking at a model's normals.
    void DrawVertexNormals(const Vector3& position, const Quat& orientation, int32_t ignored, int32_t passFlags) override;
    // The lit part keeps no stored form.
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    bool Relight(::Light& light, bool storeBack) override;
    bool Relight(::Light& light) override;
    void ClearLighting() override;
    void RestoreColors() override;
    void PropagateColors() override;
    // Also gives every face of the mesh the material.
    void SetMaterial(Material* material) override;
    // Also colours every vertex record of the mesh.
    void SetColor(const Color& color) override;

    // Maps the first vertex of every record through the renderer's gamma
    // table (unless gamma is exactly 1) and stores the result in the record;
    // once per mesh, which the parts of every kit naming it share.
    void ApplyGamma();
    // Colours the first vertex of every corner's record once per pass:
    // from the material's illumination, else from the light on the face's
    // diffuse colour (grey without material).
    bool Light(::Light& light, bool storeBack, bool lit);
    // Copies the first vertex of each record (texture coordinates, colour)
    // and of each position (place) to the others built from it.
    void SyncVertices();
    // The record's colour with this alpha, on every vertex of the record.
    void SetAlpha(uint8_t alpha);

    VertexLinks mPositionVertices;
    VertexLinks mRecordVertices;

    // Shared by every lit part; a record whose stamp equals it has been
    // handled in the current pass.
    static int32_t sPassCounter;
    // The one face whose normals DrawVertexNormals shows; -1 for all.
    static int32_t sDebugFace;

protected:
    void PrepareLinks(Mesh* mesh) override;
};
