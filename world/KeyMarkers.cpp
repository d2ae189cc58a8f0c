// The scenario markers: key points, text points, paths, circles,
// rectangles, regions and the multiplayer placement circles.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "core/FastSqrt.h"
#include "core/LogStream.h"
#include "core/StoredPlace.h"
#include "core/Vector2.h"
#include "terrain/QVEFile.h"
#include "world/KeyPath.h"
#include "world/KeyPoint.h"
#include "world/KeyRadius.h"
#include "world/KeyRect.h"
#include "world/KeyRegion.h"
#include "world/MultiplayerPlacementRadius.h"
#include "world/ObjectManager.h"
#include "world/TemplateFields.h"
#include "world/TextPoint.h"
#include "world/WorldAccess.h"

namespace {

// A marker's point the shared checks of positions refuse: one line naming
// the marker; false. A script walks platoons to these points.
bool IsMarkerPointUsable(const GameObject& marker, const Vector2& point)
{
    const char* fault = StoredPointFault(point, WorldMapExtent());
    if (fault == nullptr)
        return true;
    LogLine("Mission: object " + std::to_string(marker.mId) + "'s marker point " + fault);
    return false;
}

// A point of a marker record: x, then y measured from the north edge.
bool ReadMirroredPoint(FILE* file, const GameObject& marker, Vector2& point)
{
    float x = 0.0f;
    float y = 0.0f;
    if (!ReadTemplateFloat(file, x) || !ReadTemplateFloat(file, y))
        return false;
    // Stored y counts down from the north edge: with an extent of 1000, a stored 200 becomes 800.
    // The point is assigned before it is checked, so a refused one still ends up in the caller's
    // variable.
    point = Vector2(x, static_cast<float>(WorldMapExtent()) - y);
    return IsMarkerPointUsable(marker, point);
}

} // namespace

GameObject* KeyPoint::Clone() const
{
    return new (std::nothrow) KeyPoint(*this);
}

GameObject* TextPoint::Clone() const
{
    return new (std::nothrow) TextPoint(*this);
}

bool TextPoint::ReadTemplate(FILE* file)
{
    // The text follows the base record in the file, so the base must be read first. mText changes
    // only when both reads succeed.
    if (!KeyPoint::ReadTemplate(file))
        return false;
    TemplateName text;
    if (!ReadTemplateName(file, text))
        return false;
    mText.Assign(text);
    return true;
}

KeyPath::KeyPath()
{
    mFlags |= kFlagKeyPath;
    // Until a template is read, each point holds (-1, -1).
    for (Vector2& point : mPoints)
        point = Vector2(-1.0f, -1.0f);
}

GameObject* KeyPath::Clone() const
{
    return new (std::nothrow) KeyPath(*this);
}

bool KeyPath::ReadTemplate(FILE* file)
{
    if (!GameObject::ReadTemplate(file))
        return false;
    // Reading stops at the first short or refused point; the points before it stay stored and
    // mPathValue keeps its old value.
    for (Vector2& point : mPoints) {
        if (!ReadMirroredPoint(file, *this, point))
            return false;
    }
    return ReadTemplateInt32(file, mPathValue);
}

GameObject* KeyRadius::Clone() const
{
    return new (std::nothrow) KeyRadius(*this);
}

bool KeyRadius::ReadTemplate(FILE* file)
{
    if (!GameObject::ReadTemplate(file))
        return false;
    float x = 0.0f;
    float y = 0.0f;
    if (!ReadTemplateFloat(file, x) || !ReadTemplateFloat(file, y))
        return false;
    // Neither point is mirrored yet, so the distance is the world one.
    const float dx = mPosition.x - x;
    const float dy = mPosition.y - y;
    // Mirroring would flip the sign of dy only, so the length is the same either way. A position
    // of (100, 200) and an edge point of (130, 240) give -30 and -40, so the radius is about 50
    // and its square about 2500.
    const float radius = FastSqrt(dx * dx + dy * dy);
    // The square is tested as well because it is stored in mRadiusSquared, and a finite radius can
    // still overflow when squared.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(radius) || !std::isfinite(radius * radius)) {
        gLogStream << "KeyRadius: the circle's edge point is not a usable number\n";
        return false;
    }
    // The edge point is mirrored just for this check, which expects world coordinates; the point
    // itself is not kept.
    if (!IsMarkerPointUsable(*this, Vector2(x, static_cast<float>(WorldMapExtent()) - y)))
        return false;
    // Both values are set together after the last check, so a refused record leaves the previous
    // pair, 1 and 1 by default.
    mRadius = radius;
    mRadiusSquared = radius * radius;
    return true;
}

GameObject* KeyRect::Clone() const
{
    return new (std::nothrow) KeyRect(*this);
}

bool KeyRect::ReadTemplate(FILE* file)
{
    if (!GameObject::ReadTemplate(file))
        return false;
    Vector2 q;
    if (!ReadMirroredPoint(file, *this, q))
        return false;
    // The position is still in the file's convention: mirror it as the
    // instance reader will, so both corners are world points.
    const Vector2 p(mPosition.x, static_cast<float>(WorldMapExtent()) - mPosition.y);
    // The two corners may come in any order. With an extent of 1000, a position of (300, 200) and
    // a second point of (100, 700) become (300, 800) and (100, 300), giving x from 100 to 300 and
    // y from 300 to 800.
    mMinX = std::min(p.x, q.x);
    mMaxX = std::max(p.x, q.x);
    mMinY = std::min(p.y, q.y);
    mMaxY = std::max(p.y, q.y);
    return true;
}

GameObject* KeyRegion::Clone() const
{
    return new (std::nothrow) KeyRegion(*this);
}

bool KeyRegion::ReadTemplate(FILE* file)
{
    if (!GameObject::ReadTemplate(file))
        return false;
    // Emptied first so that a second read does not append to the old outline; a failed read leaves
    // the region empty.
    mRegion.Clear();
    // World coordinates throughout: the position mirrored as the instance
    // reader will mirror it.
    const Vector2 p(mPosition.x, static_cast<float>(WorldMapExtent()) - mPosition.y);
    Vector2 points[kPointCount];
    // The points are collected in a local array, so the region receives them only once all have
    // been read and accepted.
    for (Vector2& point : points) {
        if (!ReadMirroredPoint(file, *this, point))
            return false;
    }
    mRegion.mPoints.At(mRegion.mPoints.mCount) = p;
    for (const Vector2& point : points)
        mRegion.mPoints.At(mRegion.mPoints.mCount) = point;
    // The position is added again as the last point, which closes the outline.
    mRegion.mPoints.At(mRegion.mPoints.mCount) = p;
    // The derived data comes last because it must describe the final points in their final order.
    mRegion.RemoveDuplicatePoints();
    mRegion.MakeCounterClockwise();
    mRegion.UpdateDerived();
    return true;
}

// The manager's list holds plain pointers, so this one must leave it before the object is gone.
// The base destructor then clears the id table entry.
MultiplayerPlacementRadius::~MultiplayerPlacementRadius()
{
    ObjectManager* manager = WorldObjects();
    if (manager == nullptr)
        return;
    DynamicArray<MultiplayerPlacementRadius*>& radii = manager->mPlacementRadii;
    for (int32_t i = 0; i < radii.mCount; ++i) {
        if (radii.mData[i] != this)
            continue;
        // Later entries move down by one, which keeps their order: removing B from A, B, C leaves
        // A, C.
        for (int32_t k = i; k + 1 < radii.mCount; ++k)
            radii.mData[k] = radii.mData[k + 1];
        radii.Resize(radii.mCount - 1);
        return;
    }
}

GameObject* MultiplayerPlacementRadius::Clone() const
{
    return new (std::nothrow) MultiplayerPlacementRadius(*this);
}

void MultiplayerPlacementRadius::Register()
{
    // The base call enters the id table; the list below is a second, separate record of these
    // circles.
    KeyRadius::Register();
    ObjectManager* manager = WorldObjects();
    if (manager == nullptr)
        return;
    DynamicArray<MultiplayerPlacementRadius*>& radii = manager->mPlacementRadii;
    // Registering again must not add a second pointer, because the destructor removes only the
    // first match and the other would dangle.
    for (int32_t i = 0; i < radii.mCount; ++i) {
        if (radii.mData[i] == this)
            return;
    }
    radii.At(radii.mCount) = this;
}
