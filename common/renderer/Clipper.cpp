/*
 * Clips one polygon at a time to the visible volume and draws what is left as a triangle fan,
 * using the Sutherland-Hodgman method in streaming form. Three chained stages handle x, y and z,
 * each cutting against both planes of its axis and passing vertices straight to the next. The last
 * stage projects them to the screen and collects them in mOutput. Calls go Begin, AddVertex for
 * each corner, End; Begin is needed before every polygon, because End leaves the stages and the
 * output as they are.
 */
#include "common/renderer/Clipper.h"

#include <cmath>

#include "common/renderer/Renderer.h"
#include "common/renderer/SoftwareRasterizer.h"
#include "common/renderer/Viewport.h"

namespace {

constexpr uint32_t kInside = 0;
// The two codes are separate bits, so the AND of two outcodes is nonzero only when both points lie
// beyond the same plane.
constexpr uint32_t kBelow = 1;   // beyond the lower plane
constexpr uint32_t kAbove = 2;   // beyond the upper plane
constexpr uint32_t kNoCode = 255;

float Axis(const ClipVertex& v, int stage)
{
    return stage == 0 ? v.x : (stage == 1 ? v.y : v.z);
}

// A point exactly on a plane counts as inside. The lower bound is 0 for z but -w for x and y.
uint32_t Outcode(const ClipVertex& v, int stage)
{
    const float value = Axis(v, stage);
    if (stage == 2) {
        if (value < 0.0f)
            return kBelow;
        if (value > v.w)
            return kAbove;
        return kInside;
    }
    if (value < -v.w)
        return kBelow;
    if (value > v.w)
        return kAbove;
    return kInside;
}

// The point of s->p on the stage's plane of the given code.
ClipVertex Intersect(const ClipVertex& s, const ClipVertex& p, int stage, uint32_t code)
{
    // t comes from the distances of both ends to the plane. For x from 0 to 3 with w 1 they are 1
    // and -2, so t = 1 / 3 and the cut lies at x = 1. Edge only asks for planes that separate the
    // ends, so the divisor is not 0.
    const float sa = Axis(s, stage);
    const float pa = Axis(p, stage);
    float t;
    if (stage == 2 && code == kBelow) {
        t = sa / (sa - pa);
    } else if (code == kBelow) {
        t = (s.w + sa) / ((s.w + sa) - (p.w + pa));
    } else {
        t = (s.w - sa) / ((s.w - sa) - (p.w - pa));
    }
    ClipVertex r;
    r.x = s.x + t * (p.x - s.x);
    r.y = s.y + t * (p.y - s.y);
    r.z = s.z + t * (p.z - s.z);
    r.u = s.u + t * (p.u - s.u);
    r.v = s.v + t * (p.v - s.v);
    const float a = Axis(r, stage);
    // Taking w from the clipped coordinate puts the point exactly on the plane despite rounding.
    // On the plane z = 0 the coordinate says nothing about w, so there it is interpolated.
    if (stage == 2 && code == kBelow)
        r.w = s.w + t * (p.w - s.w);
    else
        r.w = code == kBelow ? -a : a;
    // Colours are not interpolated across a cut; the fog factor (specular
    // alpha) is, so that a cut leaves no fog edge.
    r.color = s.color;
    // Only the top byte survives the cut: 200 and 100 at t = 0.5 give 150, and the lower three
    // bytes become 0.
    const float fs = static_cast<float>(s.specular >> 24);
    const float fp = static_cast<float>(p.specular >> 24);
    const float fog = fs + t * (fp - fs);
    r.specular = fog >= 255.0f ? 0xFF000000u : fog > 0.0f ? static_cast<uint32_t>(fog + 0.5f) << 24 : 0u;
    return r;
}

float Clamp(float value, float high)
{
    if (value > high)
        return high;
    if (value < 0.0f)
        return 0.0f;
    return value;
}

} // namespace

Clipper::Clipper(Renderer& renderer) : mRenderer(renderer)
{
    Begin(4);
}

void Clipper::Begin(int kind)
{
    for (ClipStage& stage : mStages) {
        stage.mFirst.w = 0.0f;
        stage.mPrevious.w = 0.0f;
        stage.mPreviousCode = kNoCode;
        stage.mHasFirst = false;
    }
    mKind = kind;
    mOutputCount = 0;
}

void Clipper::AddVertex(const ClipVertex& vertex)
{
    Feed(0, vertex);
}

void Clipper::Feed(int stage, const ClipVertex& p)
{
    ClipStage& st = mStages[stage];
    const uint32_t c = Outcode(p, stage);
    // The first vertex is only remembered, as there is no edge yet. It is passed on when End
    // closes the polygon with the edge leading back to it.
    if (!st.mHasFirst) {
        st.mFirst = p;
        st.mPrevious = p;
        st.mPreviousCode = c;
        st.mHasFirst = true;
        return;
    }
    // The stage's record changes before the vertices pass on, so copy.
    const ClipVertex s = st.mPrevious;
    const uint32_t e = st.mPreviousCode;
    st.mPrevious = p;
    st.mPreviousCode = c;
    Edge(stage, s, e, p, c);
}

// Handles the edge from s to p, where s was already dealt with as the end of the edge before.
// Entering passes the cut and then p, leaving passes only the cut. An edge from below to above,
// such as x from -2 to 2 with w 1, passes both cuts in travel order.
void Clipper::Edge(int stage, const ClipVertex& s, uint32_t e, const ClipVertex& p, uint32_t c)
{
    if (c & e)
        return;
    if (c == kInside && e == kInside) {
        Pass(stage, p);
        return;
    }
    if (e != kInside)
        Pass(stage, Intersect(s, p, stage, e));
    if (c == kInside)
        Pass(stage, p);
    else
        Pass(stage, Intersect(s, p, stage, c));
}

void Clipper::Pass(int stage, const ClipVertex& p)
{
    if (stage < 2)
        Feed(stage + 1, p);
    else
        Output(p);
}

void Clipper::Output(const ClipVertex& p)
{
    // A well-formed triangle cannot exceed the list; anything else is cut.
    if (mOutputCount >= kMaxOutput)
        return;
    const Viewport* viewport = mRenderer.mCurrentViewport;
    const float vx = viewport != nullptr ? static_cast<float>(viewport->mData.dwX) : 0.0f;
    const float vy = viewport != nullptr ? static_cast<float>(viewport->mData.dwY) : 0.0f;
    const float vw = viewport != nullptr ? static_cast<float>(viewport->mData.dwWidth) : 0.0f;
    const float vh = viewport != nullptr ? static_cast<float>(viewport->mData.dwHeight) : 0.0f;
    ScreenVertex& out = mOutput[mOutputCount++];
    // The divide by w maps the volume to -1..1, then to 0..1 and on to the viewport: x = 0 in a
    // 640-wide viewport at 0 lands on 320. y is flipped because screen rows grow downwards.
    const float r = 1.0f / p.w;
    float sx = (p.x * r + 1.0f) * 0.5f;
    if (sx > 1.0f)
        sx = 1.0f;
    const float sy = (p.y * r + 1.0f) * 0.5f;
    out.sx = sx * vw + vx;
    out.sy = (1.0f - sy) * vh + vy;
    out.sz = p.z * r;
    out.rhw = r;
    out.color = p.color;
    out.specular = p.specular;
    out.tu = p.u;
    out.tv = p.v;
}

void Clipper::End()
{
    // The stages must close in this order, since the closing edge of one can still feed vertices
    // into the next. A stage that never received a vertex has nothing to close.
    for (int stage = 0; stage < 3; ++stage) {
        ClipStage& st = mStages[stage];
        if (!st.mHasFirst)
            continue;
        const ClipVertex s = st.mPrevious;
        const uint32_t e = st.mPreviousCode;
        const ClipVertex first = st.mFirst;
        Edge(stage, s, e, first, Outcode(first, stage));
    }
    Draw();
}

void Clipper::Draw()
{
    SoftwareRasterizer* rasterizer = mRenderer.mRasterizer;
    // A polygon wholly outside leaves no vertices and ends here; the loop below also needs the
    // first two entries to exist.
    if (rasterizer == nullptr || rasterizer->mDrawer == nullptr || mOutputCount < 3)
        return;
    // Vertices are kept on the target: a cut that rounds past its edge must
    // not reach the drawers.
    const float maxX = static_cast<float>(rasterizer->mWidth);
    const float maxY = static_cast<float>(rasterizer->mHeight);
    for (int i = 0; i < 2; ++i) {
        mOutput[i].sx = Clamp(mOutput[i].sx, maxX);
        mOutput[i].sy = Clamp(mOutput[i].sy, maxY);
    }
    const ScreenVertex& a = mOutput[0];
    for (int i = 1; i + 1 < mOutputCount; ++i) {
        const ScreenVertex& b = mOutput[i];
        ScreenVertex& c = mOutput[i + 1];
        // Twice the signed area, negative for corners that run clockwise on the screen: (0,0),
        // (10,0), (10,10) gives -100 and is drawn. Triangles facing the other way or without area
        // are dropped.
        const float s = (b.sx - a.sx) * (b.sy + a.sy) + (c.sy + b.sy) * (c.sx - b.sx) + (c.sy + a.sy) * (a.sx - c.sx);
        if (s < 0.0f) {
            c.sx = Clamp(c.sx, maxX);
            c.sy = Clamp(c.sy, maxY);
            rasterizer->mDrawer(rasterizer, &a, &b, &c);
        }
    }
}
