/*
 * Draws a textured quad turned towards a given direction, showing one cell of a texture atlas. A
 * time becomes a cell number in CellAt, ApplyCell turns that number into texture coordinates,
 * BillboardMatrix places the quad, and DrawQuad raises it clear of the ground and sends it to the
 * renderer. The draw calls work on one shared set of vertices, so the cell and tint of one call
 * stay on the sprite until another call overwrites them. Initialize has to find a material first,
 * or drawing does nothing.
 */
#include "units/WorldSprite.h"

#include <algorithm>
#include <cmath>

#include "common/renderer/Material.h"
#include "common/renderer/MaterialLibrary.h"
#include "common/renderer/RenderStateCache.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/RendererTrace.h"
#include "core/LogStream.h"
#include "core/MathConstants.h"
#include "core/PathName.h"
#include "core/Quat.h"
#include "units/EffectBlending.h"
#include "units/GroundDrape.h"
#include "world/WorldAccess.h"

namespace {

// Reads the ".cxp" materials file beside a texture name.
void ReadMaterialsBeside(const char* texture, bool logIt)
{
    if (gRenderer.mMaterialLibrary == nullptr)
        return;
    PathName materials(texture);
    materials.SetExtension("cxp");
    if (logIt) {
        gLogStream << "WS INIT: " << static_cast<const char*>(materials) << "\n";
        gLogStream.Flush();
    }
    gRenderer.mMaterialLibrary->ReadMaterialFile(materials);
}

} // namespace

// The two triangles share the edge between corners 1 and 2 and turn the same way, so culling
// treats both alike.
const uint16_t WorldSprite::kIndices[kIndexCount] = {0, 1, 2, 1, 3, 2};
// The software rasteriser fills only the other turn of triangle.
const uint16_t WorldSprite::kSoftwareIndices[kIndexCount] = {0, 2, 1, 1, 2, 3};

WorldSprite::WorldSprite()
{
    const uint8_t white = gRenderer.mGammaTable[255];
    Color color;
    color.Set(white, white, 255, 255);
    for (Vertex& vertex : mVertices) {
        vertex.SetColor(color);
        vertex.SetSpecular(Color(0xFF000000u));
    }
    // Corners 0 and 2, at +x, take the right edge of the picture, and corners 0 and 1 the bottom
    // edge. SetSize and ApplyCell rely on the same corner order.
    mVertices[0].SetTextureCoords(1.0f, 1.0f);
    mVertices[1].SetTextureCoords(0.0f, 1.0f);
    mVertices[2].SetTextureCoords(1.0f, 0.0f);
    mVertices[3].SetTextureCoords(0.0f, 0.0f);
}

bool WorldSprite::Initialize(const char* texture, const Vector3& size, bool loadMaterials, int, uint8_t mode)
{
    if (texture == nullptr)
        texture = "";
    if (loadMaterials)
        ReadMaterialsBeside(texture, true);
    // A missing image still gives a material (the texture manager shows it
    // red); only a renderer without a material library gives none.
    mMaterial = gRenderer.GetMaterial(texture, true);
    if (mMaterial == nullptr) {
        gLogStream << "WorldSprite::Initialize. Material: " << texture << " was not found!\n";
        gLogStream.Flush();
        return false;
    }
    SetSize(size);
    mMode = mode;
    return true;
}

std::unique_ptr<WorldSprite> WorldSprite::Make(const char* texture, float width, float height, int columns,
                                               int rows, float duration, bool loop, uint8_t mode)
{
    auto sprite = std::make_unique<WorldSprite>();
    // The result is not passed on: the caller gets a sprite even when no material was found.
    sprite->Initialize(texture, Vector3(width, height, width), false, 0, mode);
    sprite->SetAnimation(duration, columns, rows, loop);
    return sprite;
}

void WorldSprite::SetSize(const Vector3& size)
{
    const float w = size.x * 0.5f;
    const float h = size.y * 0.5f;
    mVertices[0].SetPosition(w, 0.0f, -h);
    mVertices[1].SetPosition(-w, 0.0f, -h);
    mVertices[2].SetPosition(w, 0.0f, h);
    mVertices[3].SetPosition(-w, 0.0f, h);
}

void WorldSprite::SetAnimation(float duration, int columns, int rows, bool loop)
{
    // A layout of no cells would divide by zero below: keep one cell.
    mColumns = columns > 0 ? columns : 1;
    mRows = rows > 0 ? rows : 1;
    mFrameCount = mColumns * mRows;
    mTime = 0.0f;
    mLoop = loop ? 1 : 0;
    // A layout of 4 by 2 cells over 2 seconds gives 8 / 2 = 4 cells a second. A zero duration
    // makes the rate infinite, which the range test in CellAt catches.
    mFramesPerSecond = static_cast<float>(mFrameCount) / duration;
    mCellWidth = 1.0f / static_cast<float>(mColumns);
    mCellHeight = 1.0f / static_cast<float>(mRows);
}

int32_t WorldSprite::CellAt(float time) const
{
    const float cell = time * mFramesPerSecond;
    // Also refuses NaN and values past the int range.
    if (!(cell > -2147483648.0f && cell < 2147483648.0f))
        return mLoop ? 0 : -1;
    // The cast truncates towards zero, so cell -0.5 still counts as frame 0.
    const int32_t frame = static_cast<int32_t>(cell);
    if (mLoop) {
        // The remainder keeps the sign of the frame, hence the correction below. With 8 cells at 4
        // a second, 2.5 s is frame 10 and wraps to 2, while -0.5 s is frame -2 and wraps to 6;
        // without looping both give -1.
        const int32_t wrapped = frame % mFrameCount;
        return wrapped < 0 ? wrapped + mFrameCount : wrapped;
    }
    return frame >= 0 && frame < mFrameCount ? frame : -1;
}

void WorldSprite::Advance(float dt)
{
    // The clock is not wrapped here; CellAt wraps the cell number instead.
    mTime += dt;
    const int32_t frame = CellAt(mTime);
    if (frame >= 0) {
        mFrame = frame;
        return;
    }
    // Not looping: hold the first or the last cell.
    mFrame = mTime * mFramesPerSecond < 0.0f ? 0 : mFrameCount - 1;
}

void WorldSprite::ApplyCell(int32_t frame)
{
    // Cells are numbered along the rows from the top left. Frame 5 of a 4 by 2 atlas is column 1,
    // row 1: u from 0.25 to 0.5, v from 0.5 to 1. Each far edge is divided afresh, so it equals
    // the near edge of the next cell exactly.
    const int32_t c = frame % mColumns;
    const int32_t r = frame / mColumns;
    const float columns = static_cast<float>(mColumns);
    const float rows = static_cast<float>(mRows);
    const float u0 = static_cast<float>(c) / columns;
    const float u1 = static_cast<float>(c + 1) / columns;
    const float v0 = static_cast<float>(r) / rows;
    const float v1 = static_cast<float>(r + 1) / rows;
    mVertices[0].SetTextureCoords(u1, v1);
    mVertices[1].SetTextureCoords(u0, v1);
    mVertices[2].SetTextureCoords(u1, v0);
    mVertices[3].SetTextureCoords(u0, v0);
}

Transform WorldSprite::BillboardMatrix(const Vector3& facing, const Vector3& position, float rotation) const
{
    const float ca = std::cos(rotation);
    const float sa = std::sin(rotation);
    Transform m(ca, 0.0f, -sa, 0.0f, 1.0f, 0.0f, sa, 0.0f, ca, 0.0f, 0.0f, 0.0f);
    // The quad lies in its X-Z plane, so its normal is its Y axis; the added quarter turn brings
    // that axis onto the line of the facing direction.
    const float b = std::atan2(facing.y, facing.x) + kHalfPi;
    const float cb = std::cos(b);
    const float sb = std::sin(b);
    m *= Transform(cb, sb, 0.0f, -sb, cb, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    // Other modes ignore facing.z and stay upright.
    if (mMode == 1) {
        const float tilt = -std::atan2(facing.z, std::sqrt(facing.x * facing.x + facing.y * facing.y));
        Vector3 axis = m.mX;
        axis.Normalize();
        m.Rotate(axis, tilt);
    }
    // Set last, so that the turns above act about the quad's own centre.
    m.mT = position;
    return m;
}

float WorldSprite::GroundLift(const Vector3& facing, const Vector3& position) const
{
    if (WorldTerrain() == nullptr)
        return 0.0f;
    // The upright quad's lower edge (a turn about its own axis leaves a
    // round picture as it is); tilted with the view, it comes towards the eye.
    const Transform place = BillboardMatrix(facing, position, 0.0f);
    const float halfWidth = std::fabs(mVertices[0].x);
    const float halfHeight = std::fabs(mVertices[0].z);
    const Vector3 left = place.TransformPoint(Vector3(-halfWidth, 0.0f, -halfHeight));
    const Vector3 right = place.TransformPoint(Vector3(halfWidth, 0.0f, -halfHeight));
    const Vector3 middle = (left + right) * 0.5f;
    // Starts with the ground under the centre, because the lower edge of a tilted quad lies to one
    // side of it. The largest gap wins: floors 0.5 and 1 above the edge give a lift of 1.
    float lift = GroundDrape::FloorHeight(position.x, position.y) - middle.z;
    for (const Vector3& p : {left, middle, right})
        lift = std::max(lift, GroundDrape::FloorHeight(p.x, p.y) - p.z);
    // Also refuses NaN.
    return lift > 0.0f ? lift : 0.0f;
}

void WorldSprite::DrawQuad(const Vector3& facing, const Vector3& position, float rotation, bool ditherOff)
{
    if (mMaterial == nullptr)
        return;
    // Advance and the timed draws set just the cell number; the texture coordinates are brought up
    // to date here.
    ApplyCell(mFrame);
    // Drawn with the depth test, a quad reaching into the ground would lose
    // its lower part to it: it is drawn standing on the ground instead.
    Vector3 standing = position;
    standing.z += GroundLift(facing, position);
    SavedWorldMatrix saved;
    gRenderer.SetWorldMatrix(BillboardMatrix(facing, standing, rotation));
    gRenderer.SetMaterial(mMaterial);
    RenderStateCache& states = gRenderer.mRenderStateCache;
    if (ditherOff)
        states.SetDitherEnable(1);
    const uint16_t* indices = gRenderer.mSoftwareRasterizer ? kSoftwareIndices : kIndices;
    const HRESULT hr = gRenderer.DrawIndexedTriangles(mVertices, kVertexCount, indices, kIndexCount, 0);
    if (FAILED(hr))
        RendererTrace("Unable to Draw() the triangle list for worldsprite", hr);
    if (ditherOff)
        states.SetDitherEnable(0);
}

void WorldSprite::Draw(const Vector3& facing, const Vector3& position)
{
    DrawQuad(facing, position, 0.0f, true);
}

void WorldSprite::Draw(const Vector3& facing, const Vector3& position, float rotation)
{
    DrawQuad(facing, position, rotation, false);
}

void WorldSprite::DrawAt(const Vector3& facing, const Vector3& position, float time, float rotation)
{
    // The clock is set even when the time lies outside the animation and nothing is drawn; the
    // cell then stays as it was.
    mTime = time;
    const int32_t frame = CellAt(time);
    if (frame < 0)
        return;
    mFrame = frame;
    DrawQuad(facing, position, rotation, false);
}

bool WorldSprite::PrepareTinted(const TintedDraw& draw)
{
    if (draw.mTime >= 0.0f) {
        mTime = draw.mTime;
        const int32_t frame = CellAt(draw.mTime);
        if (frame < 0)
            return false;
        mFrame = frame;
    }
    Color color;
    // Alpha skips the gamma table and keeps its low byte: 255 stays opaque, but 256 becomes 0 and
    // 300 becomes 44, so values have to be limited before the call.
    color.Set(gRenderer.mGammaTable[draw.mColor.Red()], gRenderer.mGammaTable[draw.mColor.Green()],
              gRenderer.mGammaTable[draw.mColor.Blue()], draw.mAlpha & 0xFF);
    for (Vertex& vertex : mVertices)
        vertex.SetColor(color);
    return true;
}

void WorldSprite::DrawTinted(const TintedDraw& draw)
{
    if (PrepareTinted(draw))
        DrawQuad(draw.mFacing, draw.mPosition, draw.mRotation, false);
}

void WorldSprite::DrawTintedOnGround(const TintedDraw& draw, float lowest)
{
    if (mMaterial == nullptr || !PrepareTinted(draw))
        return;
    // Needed before the vertices are copied, since the copies carry the texture coordinates to the
    // drape.
    ApplyCell(mFrame);
    // The corners where the billboard puts them, in order round the quad.
    const Transform place = BillboardMatrix(draw.mFacing, draw.mPosition, draw.mRotation);
    // The quad's own order 0 1 2 3 would cross over its diagonal; 0 1 3 2 goes round the edge.
    Vertex corners[4] = {mVertices[0], mVertices[1], mVertices[3], mVertices[2]};
    for (Vertex& corner : corners) {
        const Vector3 at = place.TransformPoint(Vector3(corner.x, corner.y, corner.z));
        corner.SetPosition(at.x, at.y, at.z);
    }
    // The drape gets corners in world space without GroundLift; just the fallback draws the lifted
    // quad.
    GroundDrape drape;
    if (drape.Build(corners, lowest))
        drape.Draw(mMaterial);
    else
        DrawQuad(draw.mFacing, draw.mPosition, draw.mRotation, false);
}
