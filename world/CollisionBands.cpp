#include "world/CollisionBands.h"

#include <cmath>

#include "core/Vector3.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "units/Bomb.h"
#include "world/Collision.h"
#include "world/PhysicalObject.h"
#include "world/WorldAccess.h"

namespace
{

bool IsActiveCollider(const PhysicalObject* object)
{
    return object->mActive && (object->mMotionFlags & kMotionCollider) != 0;
}

// A bomb or missile never collides with the object that launched it.
bool IsLaunchedBy(const PhysicalObject* munition, const PhysicalObject* launcher)
{
    return (munition->mFlags & kFlagBomb) != 0 &&
           static_cast<const Bomb*>(munition)->mLauncherId == launcher->mId;
}

bool Collides(const PhysicalObject* mover, const PhysicalObject* other)
{
    return IsActiveCollider(other) && CollisionTest(mover, other) && AreApproaching(*mover, *other);
}

} // namespace

CollisionBands::CollisionBands(int32_t extent)
    : mBandCount(extent > 0 ? extent / (1 << kBandShift) : 0), mFilled(false), mTimeStep(0.0f)
{
    mBands.resize(static_cast<size_t>(mBandCount));
}

int32_t CollisionBands::GetBand(float y) const
{
    if (!std::isfinite(y))
        return kNoBand;
    // Half to even, as the default rounding mode does; -0.4 gives -0.0 and
    // so band 0, while any negative integer shifts to a negative band.
    const float rounded = std::nearbyint(y);
    if (rounded < 0.0f || rounded >= static_cast<float>(mBandCount) * (1 << kBandShift))
        return kNoBand;
    return static_cast<int32_t>(rounded) >> kBandShift;
}

void CollisionBands::Fill(const std::list<GameObject*>& objects)
{
    for (std::vector<PhysicalObject*>& band : mBands)
        band.clear();
    // The list is newest first and each object goes to the front of its
    // band, so a band ends up oldest first: walk from the back and append.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        GameObject* object = *it;
        if ((object->mFlags & kFlagPhysicalObject) == 0)
            continue;
        PhysicalObject* physical = static_cast<PhysicalObject*>(object);
        if ((physical->mMotionFlags & kMotionCollider) == 0)
            continue;
        const int32_t band = GetBand(physical->mPosition.y);
        if (band != kNoBand)
            mBands[static_cast<size_t>(band)].push_back(physical);
    }
    mFilled = true;
}

void CollisionBands::Step(float dt, const std::list<PhysicalObject*>& movers)
{
    mTimeStep = dt;
    for (auto it = movers.begin(); it != movers.end();) {
        PhysicalObject* mover = *it;
        ++it;
        if ((mover->mMotionFlags & kMotionMover) == 0)
            continue;
        const int32_t band = GetBand(mover->mPosition.y);
        if (band == kNoBand)
            continue;
        TestBand(band, mover);
        // One neighbour at most: the band the mover reaches into with half
        // its radius, the upper one first.
        if (mover->mActive) {
            const float reach = mover->mBoundingRadius * 0.5f;
            const int32_t upper = GetBand(mover->mPosition.y + reach);
            if (upper != band && upper != kNoBand) {
                TestBand(upper, mover);
            } else {
                const int32_t lower = GetBand(mover->mPosition.y - reach);
                if (lower != band && lower != kNoBand)
                    TestBand(lower, mover);
            }
        }
        if (mover->mActive && (mover->mMotionFlags & kMotionGroundCheck) != 0 &&
            mover->mWasAirborne)
            TestGroundContact(*mover);
    }
}

void CollisionBands::TestBand(int32_t band, PhysicalObject* mover)
{
    const std::vector<PhysicalObject*>& entries = mBands[static_cast<size_t>(band)];
    // By index: nothing refills the bands during the step, but the size is
    // read afresh all the same.
    for (size_t i = 0; i < entries.size() && mover->mActive; ++i) {
        PhysicalObject* other = entries[i];
        if (other == mover || IsBeyondNearMiss(*mover, *other))
            continue;
        if (Collides(mover, other) && !IsLaunchedBy(mover, other) && !IsLaunchedBy(other, mover)) {
            RespondToCollision(*mover, *other);
            continue;
        }
        if (IsNearMiss(mover, other)) {
            MessageArg otherId(other->mId);
            if (WorldArbiter() != nullptr)
                WorldArbiter()->SendToObject(mover, kMsgCollision, &otherId, nullptr);
        }
    }
}

bool CollisionBands::IsNearMiss(PhysicalObject* mover, PhysicalObject* other) const
{
    const float radius = mover->mBoundingRadius;
    const Vector3 scale = mover->mScale;
    mover->mBoundingRadius = radius * 2.0f;
    mover->mScale = scale * 4.0f;
    const bool near = Collides(mover, other);
    mover->mBoundingRadius = radius;
    mover->mScale = scale;
    return near;
}

bool CollisionBands::Query(DynamicArray<PhysicalObject*>& out, const Vector3& point, float radius) const
{
    out.Resize(0);
    const int32_t centre = GetBand(point.y);
    if (centre == kNoBand)
        return false;
    // Margin in bands: (round(r) >> 8) + 1, kept inside the band range for
    // any radius (a radius that is not finite reaches every band).
    int32_t margin = mBandCount;
    const float rounded = std::nearbyint(radius);
    if (std::isfinite(rounded) && std::fabs(rounded) < static_cast<float>(mBandCount) * (1 << kBandShift))
        margin = (static_cast<int32_t>(rounded) >> kBandShift) + 1;
    const int32_t first = centre - margin < 0 ? 0 : centre - margin;
    const int32_t last = centre + margin > mBandCount - 1 ? mBandCount - 1 : centre + margin;
    const float radiusSquared = radius * radius;
    for (int32_t band = first; band <= last; ++band) {
        for (PhysicalObject* object : mBands[static_cast<size_t>(band)]) {
            if (!object->mActive)
                continue;
            const float dx = object->mPosition.x - point.x;
            const float dy = object->mPosition.y - point.y;
            if (dx * dx + dy * dy <= radiusSquared)
                out.At(out.mCount) = object;
        }
    }
    return out.mCount > 0;
}
