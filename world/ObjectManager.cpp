/*
 * Runs the world's objects from creation to destruction. CreateFromTemplate clones a template,
 * gives the clone its force, place and id, and registers it; the lists kept here then let other
 * code find, update, pick and draw it. Update walks the object list while deletions queue up, and
 * carries them out only after the last sub-step, so that the walk's iterators stay valid.
 * UpdateCollisions refills the collision bands from the moved positions and steps them. Picking
 * asks a spatial index first and falls back to a full walk, and both have to choose the same
 * object.
 */
#include "world/ObjectManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "app/GameApp.h"
#include "core/Distance.h"
#include "core/LogStream.h"
#include "core/StoredPlace.h"
#include "core/String.h"
#include "core/Vector3.h"
#include "game/RulesEngine.h"
#include "terrain/QVEFile.h"
#include "units/Actor.h"
#include "units/Minefield.h"
#include "units/TreadMark.h"
#include "units/Unit.h"
#include "world/CollisionBands.h"
#include "world/CurrentManager.h"
#include "world/ObjectClassRegistry.h"
#include "world/GameObject.h"
#include "world/MultiplayerPlacementRadius.h"
#include "world/Observer.h"
#include "world/PhysicalObject.h"
#include "world/TemplateFields.h"
#include "world/VisibleObject.h"
#include "world/WorldAccess.h"

namespace {

// Jammer entries made at construction; vehicles that start jamming go after
// them.
constexpr int kInitialJammers = 512;
constexpr int kJammerStep = 80;
constexpr int kPhysicalObjectStep = 512;
constexpr int kVehicleStep = 80;
constexpr int kPlacementRadiusStep = 8191;
// What PickObject reports when nothing is hit.
constexpr float kNoHitDistance = 1e11f;

// Drawn at any distance.
constexpr uint32_t kDrawnFar = kFlagBridge | kFlagForest | kFlagRoad | kFlagMinefield;
// Drawn only while the application's show-all flag is set.
constexpr uint32_t kScenery = kFlagForest | kFlagFoliage;

// Height is left out, so an object far above or below a point still counts as near it.
float DistanceSquaredXY(const Vector3& a, const Vector3& b)
{
    return DistanceSquared(Vector2(a.x, a.y), Vector2(b.x, b.y));
}

// Writing through At at index mCount is what lengthens the array, so the count needs no separate
// step.
template <typename T>
void Append(DynamicArray<T*>& array, T* value)
{
    array.At(array.mCount) = value;
}

} // namespace

// The id counters start one below the first id of their range, because ids are handed out by
// incrementing first: shared ids begin at 1 and effect ids at 0xC0000001.
ObjectManager::ObjectManager()
    : mJammers(kJammerStep), mMinefields(kMinefieldBuckets), mNextSharedId(0), mNextLocalId(kLocalObjectIdBit),
      mNextEffectId(kEffectIdBits),
      mObjects(kObjectBuckets), mVisibleObjects(kObjectBuckets), mPhysicalObjects(kPhysicalObjectStep),
      mVehicles(kVehicleStep), mPlacementRadii(kPlacementRadiusStep), mUnits(kObjectBuckets),
      mCollisionBands(std::make_unique<CollisionBands>(kCollisionExtent))
{
    mJammers.Resize(kInitialJammers);
}

ObjectManager::~ObjectManager()
{
    mCollisionBands.reset();
    // Every list is emptied before the objects go, so that each destructor
    // finds nothing left to unhook and the teardown stays linear.
    const std::vector<GameObject*> objects(mObjects.Values().begin(), mObjects.Values().end());
    mObjects.Clear();
    mVisibleObjects.Clear();
    mUnits.Clear();
    mMinefields.Clear();
    mPhysicalObjects.Resize(0);
    mPickIndex.Clear();
    mVehicles.Resize(0);
    mJammers.Resize(0);
    mPlacementRadii.Resize(0);
    mMovers.clear();
    mStaticColliders.clear();
    // A queued object that is registered is also in the copied list, so deleting it from the queue
    // as well would free it twice.
    mPendingDeletion.clear();
    {
        // Makes this manager the current one while the destructors run, for those that reach the
        // world through it.
        CurrentManager current(this);
        for (GameObject* object : objects)
            delete object;
        for (GameObject* objectTemplate : mTemplates)
            delete objectTemplate;
    }
    mTemplates.clear();
    mTemplateAnswers.clear();
    // The cached fortification kits of the tracked and wheeled vehicles are
    // reset here once those classes exist.
}

GameObject* ObjectManager::FindObject(uint32_t id) const
{
    return mObjects.Find(id);
}

// The class bit is tested before the cast; constructors set the bits of their class and its bases,
// so the bit stands for the type that static_cast relies on.
PhysicalObject* ObjectManager::FindCollidable(uint32_t id) const
{
    GameObject* object = FindObject(id);
    return object != nullptr && (object->mFlags & kFlagPhysicalObject) != 0 ? static_cast<PhysicalObject*>(object)
                                                                           : nullptr;
}

Actor* ObjectManager::FindActor(uint32_t id) const
{
    GameObject* object = FindObject(id);
    return object != nullptr && (object->mFlags & kFlagActor) != 0 ? static_cast<Actor*>(object) : nullptr;
}

// Units have a table of their own, so neither a flag test nor a cast is needed here.
Unit* ObjectManager::FindUnit(uint32_t id) const
{
    return mUnits.Find(id);
}

GameObject* ObjectManager::FindTemplate(const String& name) const
{
    return FindTemplate(static_cast<const char*>(name));
}

GameObject* ObjectManager::FindTemplate(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    // Remembered names are compared exactly, while the templates are compared ignoring case.
    // "Tank" and "TANK" therefore take two entries that lead to the same template.
    for (const auto& [asked, found] : mTemplateAnswers) {
        if (asked == name)
            return found;
    }
    GameObject* found = nullptr;
    for (GameObject* objectTemplate : mTemplates) {
        if (EqualNamesIgnoringCase(objectTemplate->mTemplateName, name)) {
            found = objectTemplate;
            break;
        }
    }
    // Misses are stored as null too, which spares a full walk for a name asked again. Once 64
    // names are held nothing is evicted; further names walk the templates on each call.
    if (mTemplateAnswers.size() < kTemplateAnswerLimit)
        mTemplateAnswers.emplace_back(name, found);
    return found;
}

void ObjectManager::ReportMissingTemplate(const char* name) const
{
    if (name == nullptr)
        return;
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // After 64 distinct names further ones go unlogged, which bounds both the log and this list
    // however many names a script makes up.
    if (std::find(mMissingTemplates.begin(), mMissingTemplates.end(), key) != mMissingTemplates.end() ||
        mMissingTemplates.size() >= kMissingTemplateLimit)
        return;
    mMissingTemplates.push_back(key);
    const RulesEngine* rules = WorldRules();
    const char* file = rules != nullptr ? static_cast<const char*>(rules->mMission.mMissionFile) : nullptr;
    std::string mission = file != nullptr ? file : "";
    // A mission file "alps" is reported as "alps.qve", while a name that already contains a dot is
    // kept as it is.
    if (mission.empty())
        mission = "The mission";
    else if (mission.find('.') == std::string::npos)
        mission += ".qve";
    gLogStream << mission.c_str() << " has no template '" << name << "': no object is made\n";
    gLogStream.Flush();
}

void ObjectManager::AddTemplate(GameObject* objectTemplate)
{
    mTemplates.push_back(objectTemplate);
    // A remembered miss could otherwise hide the template just added.
    mTemplateAnswers.clear();
}

GameObject* ObjectManager::GetTemplate(int index) const
{
    if (index < 0 || index >= GetTemplateCount())
        return nullptr;
    return mTemplates[static_cast<size_t>(index)];
}

Minefield* ObjectManager::FindMinefieldAt(const Vector3& point) const
{
    for (Minefield* field : mMinefields.Values())
        if (field != nullptr && field->Contains(point))
            return field;
    return nullptr;
}

// A queued object stays in the object table until DeletePending destroys it, so FindObject can
// still return it; this tells the two states apart.
bool ObjectManager::FindPendingDeletion(uint32_t id) const
{
    return std::any_of(mPendingDeletion.begin(), mPendingDeletion.end(),
                       [id](const GameObject* object) { return object->mId == id; });
}

void ObjectManager::GetVehiclesInRadius(DynamicArray<Actor*>& out, const Vector3& point, float radius) const
{
    out.Resize(0);
    const float radiusSquared = radius * radius;
    for (int32_t i = mVehicles.mCount - 1; i >= 0; --i) {
        Actor* vehicle = mVehicles.mData[i];
        // Squares are compared to save a root, and a vehicle exactly on the circle is included.
        if (vehicle != nullptr && DistanceSquaredXY(vehicle->mPosition, point) <= radiusSquared)
            Append(out, vehicle);
    }
}

uint32_t ObjectManager::GetPlacementTeamsAt(const Vector3& point) const
{
    const RulesEngine* rules = WorldRules();
    uint32_t teams = 0;
    for (int32_t i = mPlacementRadii.mCount - 1; i >= 0; --i) {
        const MultiplayerPlacementRadius* radius = mPlacementRadii.mData[i];
        // Only the mission's forces 1..4 have a nibble of the mask.
        if (radius == nullptr || radius->mForce < 1 || radius->mForce > 4)
            continue;
        if (DistanceSquaredXY(radius->mPosition, point) > radius->mRadiusSquared)
            continue;
        const int32_t team = rules != nullptr ? rules->GetForceTeam(radius->mForce) : 0;
        // Adding 1 keeps team 0 distinct from an empty nibble. Force 2 on team 1 gives (1 + 1) <<
        // 4 = 0x20; several radii of one force set the same bits again.
        teams |= static_cast<uint32_t>(team + 1) << (4 * (radius->mForce - 1));
    }
    return teams;
}

bool ObjectManager::QueryCollisionBands(DynamicArray<PhysicalObject*>& out, const Vector3& point, float radius)
{
    return mCollisionBands->Query(out, point, radius);
}

bool ObjectManager::IsPickSkipped(const PhysicalObject& object, const Vector3& start, bool playerPick,
                                  const GameObject* skip, bool skipVehicles) const
{
    if (!object.mActive || (object.mFlags & kFlagObserver) != 0)
        return true;
    // A player pick ignores skip and skipVehicles, and bridges stay pickable; the other picks have
    // no distance limit here.
    if (playerPick) {
        const RulesEngine* rules = WorldRules();
        const bool localForce = rules != nullptr && object.mForce == rules->mLocalForce;
        return (object.mSelected && localForce) || DistanceSquared(object.mPosition, start) >= kDrawDistanceSquared;
    }
    return &object == skip || (object.mFlags & kFlagBridge) != 0 ||
           (skipVehicles && (object.mFlags & kFlagActor) != 0);
}

// nearest and distance carry the best hit from one call to the next; the caller starts them at
// null and kNoHitDistance.
void ObjectManager::ConsiderPick(PhysicalObject* object, const Vector3& start, const Vector3& direction,
                                 bool playerPick, const GameObject* skip, bool skipVehicles, PhysicalObject*& nearest,
                                 float& distance) const
{
    if (object == nullptr || IsPickSkipped(*object, start, playerPick, skip, skipVehicles))
        return;
    float hit = 0.0f;
    if (!object->HitTest(start, direction, hit))
        return;
    // Only a strictly nearer hit replaces the one taken, so equal distances
    // go to the later-registered object, met first.
    if (nearest == nullptr || hit < distance) {
        nearest = object;
        distance = hit;
    }
}

PhysicalObject* ObjectManager::PickObject(const Vector3& start, const Vector3& direction, float& distance,
                                          bool playerPick, const GameObject* skip, bool skipVehicles,
                                          float maxAlong) const
{
    // A player pick skips objects 1024 or more from the start, so the index
    // may stop looking there; a limited ray may stop where it ends.
    constexpr float kPlayerPickReach = 1024.0f;
    // Ties the index's reach to the squared limit used by IsPickSkipped: 1024 x 1024 = 1048576. If
    // only one changed, the index could stop short of objects that the skip test still accepts.
    static_assert(kPlayerPickReach * kPlayerPickReach == kDrawDistanceSquared);
    float reach = playerPick ? kPlayerPickReach : PickIndex::kNoDistanceLimit;
    // A negative maxAlong fails this test and leaves the reach as it was.
    if (maxAlong >= 0.0f && maxAlong < PickIndex::kNoDistanceLimit) {
        // maxAlong counts lengths of direction, while the index works in world units. With
        // direction (3, 4, 0) and maxAlong 10 the ray ends 50 units away.
        const float rayReach = maxAlong * std::sqrt(direction.Dot(direction));
        if (rayReach < reach)
            reach = rayReach;
    }
    const std::vector<uint64_t>* keys =
        mPickIndex.GetCandidateKeys(start, direction, mPhysicalObjects.mCount, reach);
    // Null means the index cannot answer, which differs from an empty key list, where nothing is
    // hit.
    if (keys == nullptr)
        return PickObjectLinear(start, direction, distance, playerPick, skip, skipVehicles);
    // The candidates are tested in any order; the few hits are then taken
    // newest registration first, as the walk meets them.
    mPickHits.clear();
    for (const uint64_t key : *keys) {
        PhysicalObject* object = mPickIndex.ObjectOfKey(key);
        float hit = 0.0f;
        if (object != nullptr && !IsPickSkipped(*object, start, playerPick, skip, skipVehicles) &&
            object->HitTest(start, direction, hit))
            mPickHits.push_back({key, object, hit});
    }
    // The strict comparison below makes this order decide ties: of two hits at distance 50 with
    // keys 9 and 4, key 9 wins, as in PickObjectLinear.
    std::sort(mPickHits.begin(), mPickHits.end(), [](const PickHit& a, const PickHit& b) { return a.mKey > b.mKey; });
    distance = kNoHitDistance;
    PhysicalObject* nearest = nullptr;
    for (const PickHit& h : mPickHits) {
        // Only a strictly nearer hit replaces the one taken.
        if (nearest == nullptr || h.mDistance < distance) {
            nearest = h.mObject;
            distance = h.mDistance;
        }
    }
    return nearest;
}

PhysicalObject* ObjectManager::PickObjectLinear(const Vector3& start, const Vector3& direction, float& distance,
                                                bool playerPick, const GameObject* skip, bool skipVehicles) const
{
    distance = kNoHitDistance;
    PhysicalObject* nearest = nullptr;
    for (int32_t i = mPhysicalObjects.mCount - 1; i >= 0; --i)
        ConsiderPick(mPhysicalObjects.mData[i], start, direction, playerPick, skip, skipVehicles, nearest, distance);
    return nearest;
}

// Each counter holds the last id issued, not the next free one, which lets NoteId raise it
// straight to an id it has seen.
uint32_t ObjectManager::NextObjectId(bool local)
{
    return local ? ++mNextLocalId : ++mNextSharedId;
}

// Tread marks have no bit among the class flags, so they are recognized by their dynamic type.
bool ObjectManager::IsEffect(const GameObject& object)
{
    return (object.mFlags & kFlagSpecialFX) != 0 || dynamic_cast<const TreadMark*>(&object) != nullptr;
}

uint32_t ObjectManager::NextLocalIdFor(const GameObject& objectTemplate)
{
    return IsEffect(objectTemplate) ? ++mNextEffectId : NextObjectId(true);
}

void ObjectManager::NoteId(uint32_t id)
{
    if (id == kNoObjectId)
        return;
    // Effect ids carry the local bit as well, so their range has to be tested first. Seeing
    // 0x80000007 while the local counter is at 0x80000003 raises it, and the next local id is
    // 0x80000008.
    uint32_t& counter = (id & kEffectIdBits) == kEffectIdBits ? mNextEffectId
                        : IsLocalObjectId(id)                  ? mNextLocalId
                                                               : mNextSharedId;
    if (id > counter)
        counter = id;
}

GameObject* ObjectManager::CreateByClassName(const char* name) const
{
    return CreateObjectByClassName(name);
}

// Force, position and id are set before registration, so that Register, and mOnCreated after it,
// see the object complete.
GameObject* ObjectManager::CreateFromTemplate(const GameObject* objectTemplate, int force, const Vector3* position,
                                              uint32_t id)
{
    if (objectTemplate == nullptr)
        return nullptr;
    // The place comes from scripts and peers too: one the loader would
    // refuse makes no object.
    if (position != nullptr) {
        // StoredPositionFault returns null for a usable place and otherwise the text for the log.
        // Testing before the clone is made leaves nothing to free on refusal.
        if (const char* fault = StoredPositionFault(*position, mMapExtent)) {
            const char* name = objectTemplate->mTemplateName;
            LogLine(std::string("Object ") + (name != nullptr ? name : "") + " #" + std::to_string(id) +
                    " not made: its position " + fault);
            return nullptr;
        }
    }
    GameObject* object = objectTemplate->Clone();
    if (object == nullptr)
        return nullptr;
    object->mForce = force;
    if (position != nullptr)
        object->mPosition = *position;
    else
        object->mPosition.z = 0.0f;
    // An object already registered is looked up by the id it has, so that id is kept; the
    // requested id is noted in either case.
    if (!object->mRegistered)
        object->mId = id;
    NoteId(id);
    object->OpenResourceFiles();
    RegisterObject(object);
    if (mOnCreated)
        mOnCreated(*object);
    return object;
}

void ObjectManager::RegisterObject(GameObject* object)
{
    if (object != nullptr)
        object->Register();
}

// mActive also marks an object as queued: clearing it here keeps a second call from queueing the
// object again, which would delete it twice.
bool ObjectManager::DeleteObject(GameObject* object)
{
    if (object == nullptr || !object->mActive)
        return false;
    object->mActive = false;
    mPendingDeletion.push_back(object);
    return true;
}

void ObjectManager::Update(float dt)
{
    // Objects may query the bands during their updates, so they are filled before the first walk
    // if nothing has filled them yet.
    if (!mCollisionBands->IsFilled())
        mCollisionBands->Fill(GetAllObjects());
    // Objects created during this frame enter the front of the list, ahead
    // of this mark, and are first updated in the next frame.
    const auto first = mObjects.Values().begin();
    // A frame of 2.0 s becomes steps of 0.75, 0.75 and 0.5. The remainder always gets its own walk
    // below, so a frame of 0.75 s or less is a single step.
    while (dt > kMaxSubStep) {
        UpdateObjects(first, kMaxSubStep);
        dt -= kMaxSubStep;
    }
    UpdateObjects(first, dt);
    DeletePending();
}

void ObjectManager::UpdateObjects(std::list<GameObject*>::const_iterator first, float dt)
{
    // Deletion waits for the end of the frame, so no entry leaves the list
    // during the walk.
    const auto end = mObjects.Values().end();
    for (auto it = first; it != end;) {
        GameObject* object = *it;
        // The next object's flags are fetched while this one updates.
        if (++it != end)
            __builtin_prefetch(&(*it)->mActive);
        // Checked at the moment of its turn, so an object deactivated by an earlier one in the
        // same walk is passed over, though it is still in the list.
        if (object->mActive)
            object->Update(dt);
    }
}

void ObjectManager::DeletePending()
{
    // A destructor may queue more objects; they go in the same step.
    while (!mPendingDeletion.empty()) {
        GameObject* object = mPendingDeletion.front();
        // Taken off before the delete, so that the queue holds no pointer to a freed object;
        // FindPendingDeletion reads the id of each entry.
        mPendingDeletion.pop_front();
        delete object;
    }
}

void ObjectManager::UpdateCollisions(float dt)
{
    // The objects have moved since the last fill, so the old contents are dropped and the bands
    // rebuilt before the movers are stepped.
    mCollisionBands->Invalidate();
    mCollisionBands->Fill(GetAllObjects());
    mCollisionBands->Step(dt, mMovers);
}

bool ObjectManager::IsDrawSkipped(const VisibleObject& object, const Vector3& camera, bool showAll) const
{
    if (!object.mActive)
        return true;
    // Forests are in both masks: they need the show-all flag but are then drawn at any distance.
    // Foliage needs the flag and has to be near as well.
    if ((object.mFlags & kScenery) != 0 && !showAll)
        return true;
    // An object exactly 1024 units away is skipped, and so is one whose distance is not a number,
    // since the comparison is negated.
    return (object.mFlags & kDrawnFar) == 0 && !(DistanceSquared(object.mPosition, camera) < kDrawDistanceSquared);
}

void ObjectManager::DrawObjects()
{
    const Observer* observer = WorldCamera();
    if (observer == nullptr)
        return;
    const Vector3 camera = observer->mPosition;
    const bool showAll = (gGameApp->mFlags & kAppShowAllObjects) != 0;
    // The pass is the outer loop, so each object drawn in pass 2 comes before anything drawn in
    // pass 1.
    for (const int pass : {kFirstDrawPass, kSecondDrawPass}) {
        for (VisibleObject* object : mVisibleObjects.Values()) {
            if (!IsDrawSkipped(*object, camera, showAll))
                object->Draw(pass);
        }
    }
}
