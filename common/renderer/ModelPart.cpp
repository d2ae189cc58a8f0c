/*
 * Places a part in the world and stores its bounds and name, while the building and drawing are
 * left to derived classes. The empty methods are defaults for parts with nothing to do there.
 */
#include "common/renderer/ModelPart.h"

#include "common/renderer/Renderer.h"
#include "core/Transform.h"

ModelPart::ModelPart() = default;

ModelPart::~ModelPart() = default;

void ModelPart::Clear() {}

void ModelPart::DrawVertexNormals(const Vector3&, const Quat&, int32_t, int32_t) {}

bool ModelPart::Read(std::istream& in)
{
    // Bounds come before the name, in the same order as Write.
    ReadBoundingBox(in, mBounds);
    mName.ReadString(in);
    return true;
}

bool ModelPart::Write(std::ostream& out) const
{
    WriteBoundingBox(out, mBounds);
    mName.WriteString(out);
    return true;
}

void ModelPart::ClearLighting() {}

void ModelPart::RestoreColors() {}

void ModelPart::PropagateColors() {}

bool ModelPart::DrawAt(const Vector3& position, const Quat& orientation, const Vector3& scale, int32_t ignored,
                       int32_t passFlags)
{
    // Scaling comes first, along the part's own axes, and translation last, so position is neither
    // scaled nor rotated.
    Transform world(scale.x, 0.0f, 0.0f, 0.0f, scale.y, 0.0f, 0.0f, 0.0f, scale.z, 0.0f, 0.0f, 0.0f);
    world.Rotate(orientation);
    world.Translate(position);
    gRenderer.SetWorldMatrix(world);
    return Draw(ignored, passFlags);
}
