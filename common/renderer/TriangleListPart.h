// A model part drawn as one vertex list and one 16-bit triangle list per
// material, kept apart by pass: opaque lists are drawn in the opaque pass,
// transparent ones later, blended and without depth writes.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

#include "common/renderer/ModelPart.h"
#include "common/renderer/TriangleList.h"
#include "core/SinglyLinkedList.h"

class Color;
class Face;
class Vertex;

class TriangleListPart : public ModelPart
{
public:
    // One distinct corner of a batch: a mesh position and a vertex record,
    // and the index of the vertex built from them.
    struct CornerKey
    {
        int32_t mPosition;
        int32_t mRecord;
        int32_t mOutput;
    };
    // Per mesh position and per vertex record: the vertices built from it.
    using VertexLinks = std::vector<std::vector<Vertex*>>;

    TriangleListPart();
    ~TriangleListPart() override;

    void Clear() override;
    bool Build(Mesh* mesh, FaceFilter filter) override;
    bool Draw(int32_t ignored, int32_t passFlags) override;
    // Stored form: the opaque lists, the transparent lists, the box.
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    bool Relight(::Light& light, bool storeBack) override;
    bool Relight(::Light& light) override;
    void SetMaterial(Material* material) override;

    virtual bool DrawTriangleList(TriangleList* list, Material* material);
    // Builds the lists of one material from face `first` on, in batches
    // that stay below the device's vertex limit.
    virtual void BuildMaterialList(Mesh* mesh, Material* material, int32_t first, FaceFilter filter,
                                   std::vector<bool>& done, VertexLinks* positionVertices,
                                   VertexLinks* recordVertices);
    virtual void AddTriangle(TriangleList* list, const Face& face, const std::vector<CornerKey>& keys,
                             int32_t& counter);
    virtual void SetColor(const Color& color);

    SinglyLinkedList<TriangleList*> mOpaqueLists;
    SinglyLinkedList<TriangleList*> mTransparentLists;

protected:
    // The lit part allocates its vertex links before the lists are built.
    virtual void PrepareLinks(Mesh* mesh);
    VertexLinks* mPositionLinks = nullptr;
    VertexLinks* mRecordLinks = nullptr;
};
