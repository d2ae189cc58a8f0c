// Script actions that ask about the world: objects, forces, places and the
// battle's limits. They read the world directly and order nothing.
#include "core/Distance.h"
#include "core/FastSqrt.h"
#include "core/Vector2.h"
#include "game/Force.h"
#include "game/RulesEngine.h"
#include "game/ScriptActionKit.h"
#include "game/ScriptValue.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "world/KeyRadius.h"
#include "world/KeyRect.h"
#include "world/KeyRegion.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

namespace scriptaction {

namespace {

// The object's x, y against a key radius, rectangle or region.
enum class KeyArea
{
    Radius,
    Rect,
    Region,
};

// The casts are unchecked, so the caller must have made sure that the area really is of the given
// kind; InKeyArea does so by its flag. Height plays no part in any of the three tests.
bool Inside(KeyArea kind, const GameObject* area, float x, float y)
{
    switch (kind) {
    case KeyArea::Radius: {
        const auto* circle = static_cast<const KeyRadius*>(area);
        // Comparing squares avoids a root. The edge counts as inside: with a squared radius of
        // 100, an offset of (6, 8) gives 36 + 64 = 100 and passes.
        return DistanceSquared(Vector2(x, y), Vector2(circle->mPosition.x, circle->mPosition.y)) <= circle->mRadiusSquared;
    }
    case KeyArea::Rect: {
        const auto* rect = static_cast<const KeyRect*>(area);
        // All four edges belong to the rectangle, so a point exactly on a corner is inside.
        return rect->mMinX <= x && x <= rect->mMaxX && rect->mMinY <= y && y <= rect->mMaxY;
    }
    case KeyArea::Region:
        return static_cast<const KeyRegion*>(area)->mRegion.Contains(Vector2(x, y));
    }
    // Reached only by a value that is none of the three kinds.
    return false;
}

// Actions 52 to 54: 1 when the object of slot 0 stands in the area of slot
// 1, which must carry the area's flag.
void InKeyArea(ScriptActionCall& call, KeyArea kind, uint32_t flag, const char* noObject, const char* noArea)
{
    // When either look-up fails the result is not written, so the script sees the value the call
    // started with.
    const GameObject* object = FindObjectOrFail(call.mArgs[0], noObject);
    if (object == nullptr)
        return;
    const GameObject* area = FindObject(call.mArgs[1]);
    // The flag is what makes the cast in Inside valid, so kind and flag must be passed as a
    // matching pair. An object of another kind is logged as if the area were missing.
    if (area == nullptr || (area->mFlags & flag) == 0) {
        Fail(noArea);
        return;
    }
    call.mResult.SetInt(Inside(kind, area, object->mPosition.x, object->mPosition.y) ? 1 : 0);
}

// Answers at the first active, undestroyed vehicle of the side within the radius. A missing or
// inactive object gives false without a log line.
bool IsSideNear(int32_t side, float radius, const GameObject* object)
{
    ObjectManager* objects = WorldObjects();
    if (object == nullptr || !object->mActive || objects == nullptr)
        return false;
    DynamicArray<Actor*> near;
    // The object itself is not left out of the search, so if the manager returns it, it can answer
    // for its own side.
    objects->GetVehiclesInRadius(near, object->mPosition, radius);
    for (int32_t i = 0; i < near.mCount; ++i) {
        const Actor* vehicle = near.mData[i];
        if (vehicle == nullptr || !vehicle->mActive || vehicle->mDamageState == PhysicalObject::kDestroyed)
            continue;
        // Checked before ForceOf, which passes the index on as it is. A vehicle outside the force
        // slots counts for no side.
        if (vehicle->mForce < 0 || vehicle->mForce >= RulesEngine::kForceSlots)
            continue;
        const Force* force = ForceOf(vehicle->mForce);
        // A vehicle whose force is missing counts as side 0, so a question about side 0 can be
        // answered by it.
        if ((force != nullptr ? force->mSide : 0) == side)
            return true;
    }
    return false;
}

} // namespace

// Uses the silent look-up, because a missing object is an answer here and not a failure.
void ObjectExists(ScriptActionCall& call)
{
    call.mResult.SetInt(FindObject(call.mArgs[0]) != nullptr ? 1 : 0);
}

void GetType(ScriptActionCall& call)
{
    const GameObject* object = FindObject(call.mArgs[0]);
    // The name can be null even when the object exists; both cases are logged and give the script
    // an empty text.
    const char* name = object != nullptr ? static_cast<const char*>(object->mGameName) : nullptr;
    if (name == nullptr) {
        Fail("Action GetType failed");
        name = "";
    }
    call.mResult.SetString(name);
}

// Writes -1 as well as logging, so the script can test the result.
void GetForce(ScriptActionCall& call)
{
    if (const GameObject* object =
            FindObjectOrFail(call.mArgs[0], "Action GetForce failed - object not found"))
        call.mResult.SetInt(object->mForce);
    else
        call.mResult.SetInt(-1);
}

// A missing object gives -1.0 along with the log line; GetYPos does the same.
void GetXPos(ScriptActionCall& call)
{
    if (const GameObject* object =
            FindObjectOrFail(call.mArgs[0], "Action GetXPos failed - object not found"))
        call.mResult.SetFloat(object->mPosition.x);
    else
        call.mResult.SetFloat(-1.0f);
}

void GetYPos(ScriptActionCall& call)
{
    if (const GameObject* object =
            FindObjectOrFail(call.mArgs[0], "Action GetYPos failed - object not found"))
        call.mResult.SetFloat(object->mPosition.y);
    else
        call.mResult.SetFloat(-1.0f);
}

// An unknown force gives 0 without a log line, unlike GetNumVehicles, which reports an index
// outside the force slots.
void GetLivePlatoons(ScriptActionCall& call)
{
    const Force* force = ForceOf(Int(call.mArgs[0]));
    call.mResult.SetInt(force != nullptr ? force->CountLivePlatoons() : 0);
}

void GetNumVehicles(ScriptActionCall& call)
{
    const int32_t index = Int(call.mArgs[0]);
    if (index < 0 || index >= RulesEngine::kForceSlots) {
        Fail("Action GetNumVehicles failed - Invalid Force ID Specified");
        call.mResult.SetInt(0);
        return;
    }
    const Force* force = ForceOf(index);
    // An index in range whose force does not exist gives 0 silently.
    call.mResult.SetInt(force != nullptr ? force->CountLiveVehicles() : 0);
}

// The arguments are side, radius and object, in that order.
void SideNearObject(ScriptActionCall& call)
{
    const bool near = IsSideNear(Int(call.mArgs[0]), Flt(call.mArgs[1]), FindObject(call.mArgs[2]));
    call.mResult.SetInt(near ? 1 : 0);
}

// Measures between the full positions, height included, unlike the key area tests: an offset of
// (3, 4, 12) has the square 169 and gives about 13. If either object is missing the result is not
// written.
void DistanceToObject(ScriptActionCall& call)
{
    const GameObject* a =
        FindObjectOrFail(call.mArgs[0], "Action DistanceToObject failed - object 1 not found");
    if (a == nullptr)
        return;
    const GameObject* b =
        FindObjectOrFail(call.mArgs[1], "Action DistanceToObject failed - object 2 not found");
    if (b == nullptr)
        return;
    call.mResult.SetFloat(FastSqrt(DistanceSquared(a->mPosition, b->mPosition)));
}

void ObjectInKeyRadius(ScriptActionCall& call)
{
    InKeyArea(call, KeyArea::Radius, kFlagKeyRadius, "Action ObjectInKeyRadius failed - object not found",
              "Action ObjectInKeyRadius failed - key radius not found");
}

void ObjectInKeyRect(ScriptActionCall& call)
{
    InKeyArea(call, KeyArea::Rect, kFlagKeyRect, "Action ObjectInKeyRect failed - object not found",
              "Action ObjectInKeyRect failed - key rect not found");
}

void ObjectInKeyRegion(ScriptActionCall& call)
{
    InKeyArea(call, KeyArea::Region, kFlagKeyRegion, "Action ObjectInKeyRegion failed - object not found",
              "Action ObjectInKeyRegion failed - key region not found");
}

// A missing platoon is logged and the result is left as it was.
void GetBehavior(ScriptActionCall& call)
{
    if (const Unit* unit = FindUnitOrFail(call.mArgs[0], "Action GetBehavior failed - unit not found"))
        call.mResult.SetInt(unit->GetBehavior());
}

void GetBattleTimeLimit(ScriptActionCall& call)
{
    // IsNetworked must be asked first, since it also proves that the rules engine exists. The
    // script gets 0 when the battle is not networked or the limit is switched off.
    call.mResult.SetInt(IsNetworked() && WorldRules()->mTimeLimitOn ? WorldRules()->mTimeLimit : 0);
}

void GetPlatoonId(ScriptActionCall& call)
{
    const Force* force = ForceOf(Int(call.mArgs[0]));
    const int32_t slot = Int(call.mArgs[1]);
    // Only slots the force's list holds: reading past its end would grow it.
    const bool held =
        force != nullptr && slot >= 0 && slot < Force::kPlatoonSlots && slot < force->GetPlatoonCount();
    // The test above must pass before the array is read. With three platoons, slots 0 to 2 give an
    // id, while 3, a negative slot or a missing force gives -1.
    call.mResult.SetInt(held ? static_cast<int32_t>(force->mPlatoons.mData[slot]) : -1);
}

// A platoon that cannot be found counts as having no live vehicles, without a log line.
void GetLiveVehicles(ScriptActionCall& call)
{
    const Unit* unit = FindUnit(call.mArgs[0]);
    call.mResult.SetInt(unit != nullptr ? unit->CountLiveVehicles() : 0);
}

} // namespace scriptaction
