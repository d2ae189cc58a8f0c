// The renderer's transforms: projection parameters and matrix, world and
// view (from a transform, a look-at triple or a camera pose), their
// products, projection to the screen, picking and the gamma table.
#include <cmath>
#include <cstring>

#include "common/renderer/Renderer.h"
#include "common/renderer/RendererError.h"
#include "common/renderer/Viewport.h"

// Lays the axes out as rows with the translation in the fourth row, the row-vector form: a point
// is multiplied from the left, so products read world, view, projection.
void Renderer::TransformToMatrix(const Transform& t, D3DMATRIX& m)
{
    m._11 = t.mX.x, m._12 = t.mX.y, m._13 = t.mX.z, m._14 = 0.0f;
    m._21 = t.mY.x, m._22 = t.mY.y, m._23 = t.mY.z, m._24 = 0.0f;
    m._31 = t.mZ.x, m._32 = t.mZ.y, m._33 = t.mZ.z, m._34 = 0.0f;
    m._41 = t.mT.x, m._42 = t.mT.y, m._43 = t.mT.z, m._44 = 1.0f;
}

void Renderer::MultiplyMatrices(D3DMATRIX& out, const D3DMATRIX& a, const D3DMATRIX& b)
{
    // The memcpy calls below treat the struct as a 4 by 4 float array, which holds only without
    // padding.
    static_assert(sizeof(D3DMATRIX) == 16 * sizeof(float), "a matrix is sixteen floats");
    float x[4][4];
    float y[4][4];
    std::memcpy(x, &a, sizeof(x));
    std::memcpy(y, &b, sizeof(y));
    // Both inputs were copied and the product is built aside, so out may be the same matrix as a
    // or b.
    float result[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            result[i][j] = x[i][0] * y[0][j] + x[i][1] * y[1][j] + x[i][2] * y[2][j] + x[i][3] * y[3][j];
    std::memcpy(&out, result, sizeof(result));
}

// ---- projection ------------------------------------------------------------------

bool Renderer::SetNearClip(float distance)
{
    mNearClip = distance;
    // The new value stays stored even when this returns false, and the next rebuild uses it.
    return SetProjectionMatrix();
}

bool Renderer::SetFarClip(float distance)
{
    mFarClip = distance;
    return SetProjectionMatrix();
}

bool Renderer::SetFieldOfView(float radians)
{
    mFieldOfView = radians;
    return SetProjectionMatrix();
}

bool Renderer::SetAspectRatio(float aspect)
{
    mAspectRatio = aspect;
    return SetProjectionMatrix();
}

// Every term is scaled by t, the tangent of half the field of view, so w becomes depth times t.
// With near 1 and far 101, _33 is 1.01t and _43 is -1.01t: depth 1 gives z/w = 0, and depth 101
// gives 101t / 101t = 1.
void Renderer::BuildProjectionMatrix(D3DMATRIX* out) const
{
    if (out == nullptr)
        return;
    std::memset(out, 0, sizeof(D3DMATRIX));
    const float t = std::tan(mFieldOfView / 2.0f);
    out->_11 = mXScale;
    // The minus sign makes positive view-space y run down the screen.
    out->_22 = -(mAspectRatio * mYScale);
    out->_31 = mXOffset * t;
    out->_32 = mYOffset * t;
    out->_33 = mFarClip * t / (mFarClip - mNearClip);
    out->_34 = t;
    out->_43 = -mNearClip * mFarClip * t / (mFarClip - mNearClip);
}

// Corrects the clip distances, rebuilds the projection and both products, then passes the
// projection to the device. The members are updated first, so they hold the new matrices even when
// the device call fails and the result is false.
bool Renderer::SetProjectionMatrix()
{
    try {
        // Written as a negated test so that NaN is replaced as well. Near 0 with far 0.5 becomes
        // near 1 and far 2, which keeps far - near from being zero in the divisions. The corrected
        // values overwrite the members.
        if (!(mNearClip > 0.0f))
            mNearClip = 1.0f;
        if (!(mNearClip < mFarClip))
            mFarClip = mNearClip + 1.0f;
        BuildProjectionMatrix(&mProjectionMatrix);
        MultiplyMatrices(mViewProjectionMatrix, mViewMatrix, mProjectionMatrix);
        MultiplyMatrices(mWorldViewProjectionMatrix, mWorldMatrix, mViewProjectionMatrix);
        SetMatrix4(mProjectionMatrix, D3DTRANSFORMSTATE_PROJECTION);
        return true;
    } catch (const RendererError& error) {
        LogRendererError("Renderer::SetProjectionMatrix() failed during ", error);
        return false;
    }
}

// ---- world and view ------------------------------------------------------------------

bool Renderer::SetViewMatrix(const Transform& view)
{
    try {
        TransformToMatrix(view, mViewMatrix);
        // The view-projection product must come first, because the next line builds on it.
        MultiplyMatrices(mViewProjectionMatrix, mViewMatrix, mProjectionMatrix);
        MultiplyMatrices(mWorldViewProjectionMatrix, mWorldMatrix, mViewProjectionMatrix);
        SetMatrix(view, D3DTRANSFORMSTATE_VIEW);
        return true;
    } catch (const RendererError& error) {
        LogRendererError("Renderer::SetViewMatrix() failed during ", error);
        return false;
    }
}

bool Renderer::SetWorldMatrix(const Transform& world)
{
    try {
        TransformToMatrix(world, mWorldMatrix);
        // The view-projection product does not contain the world matrix, so only the full product
        // is redone.
        MultiplyMatrices(mWorldViewProjectionMatrix, mWorldMatrix, mViewProjectionMatrix);
        SetMatrix(world, D3DTRANSFORMSTATE_WORLD);
        return true;
    } catch (const RendererError& error) {
        LogRendererError("Renderer::SetWorldMatrix() failed during ", error);
        return false;
    }
}

// Reports failure by throwing, with the code also left in mLastResult; a missing device counts as
// DDERR_INVALIDOBJECT. SetViewMatrix and SetWorldMatrix turn the exception into a log entry and
// false.
void Renderer::SetMatrix(const Transform& transform, D3DTRANSFORMSTATETYPE state)
{
    D3DMATRIX matrix;
    TransformToMatrix(transform, matrix);
    const HRESULT hr = mDevice != nullptr ? mDevice->SetTransform(state, &matrix) : DDERR_INVALIDOBJECT;
    if (FAILED(hr)) {
        mLastResult = hr;
        THROW_RENDERER_ERROR("Renderer::SetMatrix", hr);
    }
}

void Renderer::SetMatrix4(const D3DMATRIX& matrix, D3DTRANSFORMSTATETYPE state)
{
    // SetTransform is given a pointer to a local matrix, so the const argument is not exposed to
    // it.
    D3DMATRIX copy = matrix;
    const HRESULT hr = mDevice != nullptr ? mDevice->SetTransform(state, &copy) : DDERR_INVALIDOBJECT;
    if (FAILED(hr)) {
        mLastResult = hr;
        THROW_RENDERER_ERROR("Renderer::SetMatrix4", hr);
    }
}

// SetProjectionMatrix handles its own RendererError, but the SetMatrix4 calls here let theirs pass
// to the caller.
void Renderer::SetDefaultTransforms()
{
    SetProjectionMatrix();
    TransformToMatrix(Transform(), mWorldMatrix);
    SetMatrix4(mWorldMatrix, D3DTRANSFORMSTATE_WORLD);
    TransformToMatrix(Transform(), mViewMatrix);
    SetMatrix4(mViewMatrix, D3DTRANSFORMSTATE_VIEW);
    // The products follow the matrices they are made of.
    MultiplyMatrices(mViewProjectionMatrix, mViewMatrix, mProjectionMatrix);
    MultiplyMatrices(mWorldViewProjectionMatrix, mWorldMatrix, mViewProjectionMatrix);
}

// The LookAt result serves as the view matrix directly; the inversion and mViewAdjust of
// SetViewFromPose are not applied.
bool Renderer::SetViewLookAt(const Vector3& eye, const Vector3& target, const Vector3& up)
{
    Transform view;
    view.LookAt(eye, target, up);
    return SetViewMatrix(view);
}

// Turns a camera pose into a view by inverting it, then applies mViewAdjust. For a pure rotation
// the determinant is 1, so the scaling step changes nothing.
bool Renderer::SetViewFromPose(const Vector3& position, const Quat& rotation)
{
    Transform pose(rotation);
    pose.mT = position;
    const Vector3& x = pose.mX;
    const Vector3& y = pose.mY;
    const Vector3& z = pose.mZ;
    const float determinant = x.x * (y.y * z.z - y.z * z.y) - x.y * (y.x * z.z - y.z * z.x) +
                              x.z * (y.x * z.y - y.y * z.x);
    Transform inverse(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    // A nearly flat pose would make 1 / determinant huge, so the inversion is skipped and the
    // twelve zeros go on into the adjustment.
    if (std::fabs(determinant) > 0.0001f) {
        pose.GetInverse(inverse);
        const float scale = 1.0f / determinant;
        for (int row = 0; row < 4; ++row)
            inverse.Row(row) *= scale;
    }
    inverse *= mViewAdjust;
    return SetViewMatrix(inverse);
}

// ---- screen and picking ------------------------------------------------------------------

void Renderer::ProjectToScreen(const Viewport& viewport, const Vector3& p, float out[2]) const
{
    // This product excludes the world matrix, so p must already be in world space.
    const D3DMATRIX& m = mViewProjectionMatrix;
    const float cx = p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41;
    const float cy = p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42;
    // This is the depth times the tangent of half the field of view; the point must lie off the
    // camera plane for the division below.
    const float cw = p.x * m._14 + p.y * m._24 + p.z * m._34 + m._44;
    const D3DVIEWPORT2& data = viewport.mData;
    // Maps -1..1 to pixels: a centred point with dwX 100 and dwWidth 640 lands at 0.5 * 640 + 100
    // = 420.
    out[0] = (cx / cw + 1.0f) * 0.5f * static_cast<float>(data.dwWidth) + static_cast<float>(data.dwX);
    out[1] = (1.0f - (cy / cw + 1.0f) * 0.5f) * static_cast<float>(data.dwHeight) + static_cast<float>(data.dwY);
}

// Gives a direction, not a position, so the view's translation is left out. The half-pixel offset
// aims at the pixel centre.
Vector3 Renderer::ScreenToWorldDirection(const Viewport& viewport, const float point[2]) const
{
    const D3DVIEWPORT2& data = viewport.mData;
    const float t = std::tan(mFieldOfView / 2.0f);
    float x = 0.0f;
    float y = 0.0f;
    // A viewport without area has only its centre line.
    if (data.dwWidth != 0)
        x = t * (((point[0] - static_cast<float>(data.dwX) + 0.5f) * 2.0f / static_cast<float>(data.dwWidth) - 1.0f -
                  mXOffset) /
                 mXScale);
    if (data.dwHeight != 0)
        y = t * (((point[1] - static_cast<float>(data.dwY) + 0.5f) * 2.0f / static_cast<float>(data.dwHeight) -
                  1.0f - mYOffset) /
                 (mAspectRatio * mYScale));
    // The ray is taken through the plane at depth 1, where the extents are already scaled by t.
    const float z = 1.0f;
    // Camera space to world space: the transpose of the view's rotation.
    const D3DMATRIX& v = mViewMatrix;
    // The transpose equals the inverse only while the view's axes are perpendicular and of unit
    // length.
    Vector3 world(x * v._11 + y * v._12 + z * v._13, x * v._21 + y * v._22 + z * v._23,
                  x * v._31 + y * v._32 + z * v._33);
    const float length = std::sqrt(world.x * world.x + world.y * world.y + world.z * world.z);
    // A zero or non-finite vector is returned without being normalized.
    if (length > 0.0f && std::isfinite(length))
        world *= 1.0f / length;
    return world;
}

void Renderer::SetGamma(float gamma)
{
    // Gamma 0 would make the exponent infinite.
    if (!(gamma > 0.0f) || !std::isfinite(gamma))
        return;
    // Reached only with a usable gamma; a rejected one, NaN included, leaves the old gamma and
    // table in place.
    mGamma = gamma;
    const float exponent = 1.0f / gamma;
    for (int i = 0; i < 256; ++i) {
        // The factor scales 0..255 to 0..1. With gamma 2, entry 64 becomes sqrt(0.251) * 255,
        // about 127.75, and is cut to 127.
        const float value = std::pow(static_cast<float>(i) * 0.003921569f, exponent) * 255.0f;
        int entry = 0;
        // Rounding can carry the top entry slightly past 255, so it is capped before the narrowing
        // to uint8_t.
        if (value >= 255.0f)
            entry = 255;
        else if (value > 0.0f)
            entry = static_cast<int>(value);
        mGammaTable[i] = static_cast<uint8_t>(entry);
    }
}
