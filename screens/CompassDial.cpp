/*
 * Draws the dial and the platoon's arrow, and tests points against the dial's circle. The input
 * handler writes mHot and mHeadingOffset; Draw and GetArrowHeading both use the offset, so the
 * arrow on screen matches the heading reported. Draw clears the offset whenever mHot is false, so
 * a turned heading has to be read before the first draw after mHot is cleared.
 */
#include "screens/CompassDial.h"

#include <algorithm>
#include <cstdint>

#include "common/renderer/RenderStateCache.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Sprite2D.h"
#include "core/MathConstants.h"
#include "core/Vector2.h"
#include "game/RulesEngine.h"
#include "game/Sides.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"
#include "world/WorldAccess.h"

namespace {

// The state cache's values: 0 switches a state on; blend factors are
// indices into its factor tables (2 source alpha, 3 inverse source alpha).
constexpr int32_t kStateOn = 0;
constexpr int32_t kBlendSourceAlpha = 2;
constexpr int32_t kBlendInverseSourceAlpha = 3;

// Draws the sprite with its centre at (x, y); corners truncate toward zero
// and stop at the screen's edge.
void DrawCentred(Sprite2D* sprite, float x, float y)
{
    if (sprite == nullptr)
        return;
    // A sprite 64 wide centred on x = 450 starts at 450 - 32 = 418.
    const int left = static_cast<int>(x - sprite->mWidth * 0.5f);
    const int top = static_cast<int>(y - sprite->mHeight * 0.5f);
    // The clamp comes before the cast, since a negative corner would wrap to a huge unsigned
    // coordinate.
    sprite->Draw(static_cast<uint32_t>(std::max(0, left)), static_cast<uint32_t>(std::max(0, top)));
}

} // namespace

CompassDial::CompassDial()
    : mLoaded(false), mHeadingOffset(0.0f), mHot(false), mCentreX(450.0f), mCentreY(320.0f), mWidth(0.0f),
      mHeight(0.0f), mDial(new Sprite2D("Dial.tga")), mArrow(new Sprite2D("HeadingArrow.bmp")),
      mArrowUS(new Sprite2D("Arrow-US-Hilite.bmp")), mArrowChina(new Sprite2D("Arrow-CH-Hilite.bmp"))
{
    mWidth = mDial->mWidth;
    mHeight = mDial->mHeight;
    mLoaded = true;
}

CompassDial::~CompassDial()
{
    delete mDial;
    delete mArrow;
    delete mArrowUS;
    delete mArrowChina;
}

float CompassDial::DialAngle(float cameraHeading) { return cameraHeading + kPi * 0.5f; }

float CompassDial::ArrowAngle(float cameraHeading, float platoonHeading, float offset)
{
    // With equal headings and no offset the angle is pi; a growing offset makes it smaller.
    return cameraHeading - (platoonHeading + offset) + kPi;
}

Unit* CompassDial::FollowedPlatoon()
{
    const Observer* camera = WorldCamera();
    const ObjectManager* objects = WorldObjects();
    if (camera == nullptr || objects == nullptr || !camera->mFollowing)
        return nullptr;
    return objects->FindUnit(camera->mFollowUnitId);
}

float CompassDial::GetArrowHeading() const
{
    const Unit* platoon = FollowedPlatoon();
    return platoon != nullptr ? platoon->mHeading + mHeadingOffset : mHeadingOffset;
}

bool CompassDial::ContainsPoint(const Vector2& p) const
{
    const float dx = p.x - mCentreX;
    const float dy = p.y - mCentreY;
    // Squares are compared, so no root is needed: a width of 100 gives 2500, a radius of 50, edge
    // included.
    return dx * dx + dy * dy <= mWidth * mWidth * 0.25f;
}

bool CompassDial::ContainsPoint(const float point[2]) const { return ContainsPoint(Vector2(point[0], point[1])); }

void CompassDial::Draw(float cameraHeading)
{
    if (!mLoaded)
        return;
    RenderStateCache& states = gRenderer.mRenderStateCache;
    // The state cache is shared with other drawing, so each state changed here is read first and
    // put back afterwards.
    const int32_t colorKey = states.GetValue(RenderStateCache::kColorKeyEnable);
    states.SetColorKeyEnable(kStateOn);

    mDial->SetAngle(DialAngle(cameraHeading));
    const int32_t blend = states.GetValue(RenderStateCache::kAlphaBlendEnable);
    const int32_t source = states.GetValue(RenderStateCache::kSourceBlend);
    const int32_t dest = states.GetValue(RenderStateCache::kDestBlend);
    states.SetAlphaBlendEnable(kStateOn);
    states.SetSourceBlend(kBlendSourceAlpha);
    states.SetDestBlend(kBlendInverseSourceAlpha);
    DrawCentred(mDial, mCentreX, mCentreY);
    // Blending goes back before the arrow is drawn; the arrow relies on the colour key alone,
    // which stays on until the end.
    states.SetAlphaBlendEnable(blend);
    states.SetSourceBlend(source);
    states.SetDestBlend(dest);

    // Without a rules engine a hot arrow falls back to mArrowChina.
    Sprite2D* arrow = mArrow;
    if (mHot)
        arrow = WorldRules() != nullptr && WorldRules()->GetLocalForceSide() == kSideUS ? mArrowUS : mArrowChina;
    else
        mHeadingOffset = 0.0f;
    if (const Unit* platoon = FollowedPlatoon()) {
        arrow->SetAngle(ArrowAngle(cameraHeading, platoon->mHeading, mHeadingOffset));
        DrawCentred(arrow, mCentreX, mCentreY);
    }
    states.SetColorKeyEnable(colorKey);
}
