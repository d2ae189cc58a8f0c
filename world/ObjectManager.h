// The world of a running mission: owns every object by id and the object
// templates, creates objects by class name and from templates, hands out ids,
// updates every active object each tick in sub-steps, deletes objects at the
// end of the tick, draws the visible ones, picks along rays, and writes and
// reads the objects' part of the game journal. Also keeps the lists other
// parts search: platoons, vehicles, physical objects, minefields, placement
// radii, jammers, movers and colliders, and the collision bands. The
// application object holds the one manager (GameApp::mObjectManager) while a
// mission is loaded.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <istream>
#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/DynamicArray.h"
#include "core/HashTable.h"
#include "core/RepeatedRefusals.h"
#include "world/PickIndex.h"

class Actor;
class CollisionBands;
class GameObject;
class Minefield;
class MultiplayerPlacementRadius;
class PhysicalObject;
class String;
class Unit;
class Vector3;
class VisibleObject;

class ObjectManager
{
public:
    static constexpr uint32_t kObjectBuckets = 8191;
    static constexpr uint32_t kMinefieldBuckets = 256;
    // World extent the collision bands are built for.
    static constexpr int32_t kCollisionExtent = 65536;
    // Longest sub-step of an update, in seconds.
    static constexpr float kMaxSubStep = 0.75f;
    // Objects farther than this from the camera (squared units) are not
    // drawn, nor picked by the player.
    static constexpr float kDrawDistanceSquared = 1048576.0f;
    // Pass values of the two drawing walks.
    static constexpr int kFirstDrawPass = 2;
    static constexpr int kSecondDrawPass = 1;
    // Longest template name a journal record holds.
    static constexpr int kMaxJournalName = 39;
    // Fewest bytes a record of each section takes: a template (two names
    // and GameObject's record), an instance (a word, a name and the record)
    // and a journal object (an empty name's NUL, id, force and the state).
    static constexpr int64_t kMinTemplateRecord = 32 + 32 + 72;
    static constexpr int64_t kMinInstanceRecord = 4 + 32 + 72;
    static constexpr int64_t kMinJournalRecord = 1 + 4 + 4 + 70;

    ObjectManager();
    // Destroys the collision bands, every registered object and every
    // template; the deletion queue is emptied without destroying its entries.
    virtual ~ObjectManager();

    ObjectManager(const ObjectManager&) = delete;
    ObjectManager& operator=(const ObjectManager&) = delete;

    // Lookups: null when nothing matches (and always for kNoObjectId).
    GameObject* FindObject(uint32_t id) const;
    // The object when it is a physical object.
    PhysicalObject* FindCollidable(uint32_t id) const;
    // The object when it is a vehicle.
    Actor* FindActor(uint32_t id) const;
    Unit* FindUnit(uint32_t id) const;
    // The first template whose name equals the name ignoring case. The
    // answers, missing ones too, are remembered by name until a template
    // is added.
    GameObject* FindTemplate(const String& name) const;
    GameObject* FindTemplate(const char* name) const;
    // Logs, once per name (ignoring case) while this manager holds the
    // mission, that the mission has no template of the name and nothing is
    // made; the callers then make nothing.
    void ReportMissingTemplate(const char* name) const;
    // Appends the template, which the manager owns from now on, in file
    // order; FindTemplate forgets its answers.
    void AddTemplate(GameObject* objectTemplate);
    // The template at the index, null outside 0 .. count - 1.
    GameObject* GetTemplate(int index) const;
    int GetTemplateCount() const { return static_cast<int>(mTemplates.size()); }
    // Whether an object with the id waits for deletion.
    bool FindPendingDeletion(uint32_t id) const;
    // The first minefield of the minefield list whose square holds the
    // point; null when none.
    Minefield* FindMinefieldAt(const Vector3& point) const;
    // Every registered object, newest first.
    const std::list<GameObject*>& GetAllObjects() const { return mObjects.Values(); }

    // Empties out, then appends every registered vehicle whose x, y lies
    // within the radius of the point's, from the last of mVehicles to the
    // first.
    void GetVehiclesInRadius(DynamicArray<Actor*>& out, const Vector3& point, float radius) const;
    // For each placement radius containing the point (x, y), (team of its
    // force + 1) << 4 x (force - 1); radii of forces outside 1..4 are skipped.
    uint32_t GetPlacementTeamsAt(const Vector3& point) const;
    // The collision bands' query: the active colliders within the radius.
    bool QueryCollisionBands(DynamicArray<PhysicalObject*>& out, const Vector3& point, float radius);

    // The nearest physical object the ray hits, null when none; distance
    // gets its hit distance (1e11 when none). Walks mPhysicalObjects from
    // the last entry to the first, so equal distances go to the
    // later-registered object. Skipped always: inactive objects and the
    // camera. With playerPick: the local force's selected objects and objects
    // 1024 units or more from the start. Without: skip, bridges and, with
    // skipVehicles, vehicles. With a finite maxAlong (in lengths of
    // direction), objects the ray meets only at maxAlong or further may be
    // missed: a hit nearer than maxAlong is still the nearest hit.
    PhysicalObject* PickObject(const Vector3& start, const Vector3& direction, float& distance, bool playerPick,
                               const GameObject* skip, bool skipVehicles,
                               float maxAlong = PickIndex::kNoDistanceLimit) const;
    // The same answer from the plain walk over every physical object; what
    // PickObject falls back to when the pick index cannot answer.
    PhysicalObject* PickObjectLinear(const Vector3& start, const Vector3& direction, float& distance,
                                     bool playerPick, const GameObject* skip, bool skipVehicles) const;

    // The next id: local-only ids from 0x80000001 up, shared ids from 1 up.
    uint32_t NextObjectId(bool local);
    // Effects (special effects and tread marks) take local ids of a range
    // of their own, from 0xC0000001 up: what a machine shows, which its
    // options and its templates decide, never shifts the ids of the local
    // objects that act (shells, bombs, missiles), which a kill records.
    static constexpr uint32_t kEffectIdBits = 0xC0000000u;
    static bool IsEffect(const GameObject& object);
    // The next local id for an object made from the template.
    uint32_t NextLocalIdFor(const GameObject& objectTemplate);
    // Keeps new ids above every id read or assigned.
    void NoteId(uint32_t id);

    // A new object of the named class (class table, case ignored), null
    // for an unknown name.
    GameObject* CreateByClassName(const char* name) const;
    // Clones the template for the force at the position (none: z = 0, x and
    // y of the template) with the id, opens its resources, registers the
    // clone and returns it; null when the clone fails.
    GameObject* CreateFromTemplate(const GameObject* objectTemplate, int force, const Vector3* position,
                                   uint32_t id);
    // Told of each object CreateFromTemplate registers (a battle's census of
    // what it makes); none by default.
    std::function<void(const GameObject&)> mOnCreated;
    // Refusals of values that a peer or a script may send on every tick,
    // logged once and then counted, for as long as this world lives.
    RepeatedRefusals mRefusals;
    void RegisterObject(GameObject* object);
    // Deactivates the object and queues it for deletion at the end of the
    // tick; false, doing nothing, when it is already inactive.
    bool DeleteObject(GameObject* object);

    // One frame: every active object's Update in sub-steps of at most
    // 0.75 s, newest object first, then the queued deletions.
    void Update(float dt);
    // The collision step of the frame (refill the bands, then step them);
    // the arbiter calls it after Update.
    void UpdateCollisions(float dt);
    // Draws the visible objects near the camera: pass 2, then pass 1.
    void DrawObjects();

    // Mission file sections. Each failure logs its line and returns false;
    // what was read before stays.
    bool ReadTemplates(FILE* file);
    bool ReadInstances(FILE* file);
    // The "[Number Of Objects]" and "[Objects]" sections of a journal.
    // Between them stands "[Object Form]" with the form of the objects'
    // states (kStateForm); a journal without it holds states of form 1,
    // written before the states kept what was in flight.
    std::ostream& WriteJournal(std::ostream& out);
    std::istream& ReadJournal(std::istream& in);
    // Reads the same two sections as ReadJournal, each object's state into a
    // copy that is thrown away after: what ReadJournal would refuse fails the
    // stream with the same log line, and this world is left as it was. A
    // save reads its own bytes back through it before it calls them saved.
    // inspect, when given, sees every copy of a journal read whole before
    // the copies go: what the journal judges only after the objects.
    std::istream& CheckJournal(std::istream& in, const std::function<void(const GameObject&)>& inspect = {});

    // Forms of the objects' binary states. Form 2 adds what munitions in
    // flight, an air strike under way, burning wrecks, impact effects and
    // bridges in use keep beyond form 1; form 3 adds when a follow order
    // that found no path plans again.
    static constexpr uint32_t kFirstStateForm = 1;
    static constexpr uint32_t kSecondStateForm = 2;
    static constexpr uint32_t kStateForm = 3;
    // The form the states being read or written have: kStateForm, except
    // while a journal of an older form is read (or, for a test, written).
    uint32_t mStateForm = kStateForm;
    // The form of the current world's states (kStateForm without a world).
    static uint32_t CurrentStateForm();

    // Members, in declaration order.
    // Jamming vehicles: 512 nulls at first; starting appends, stopping sets
    // the entry to null. Readers skip nulls.
    DynamicArray<Actor*> mJammers;
    HashTable<Minefield> mMinefields;
    // Highest shared, local and effect id issued or seen.
    uint32_t mNextSharedId;
    uint32_t mNextLocalId;
    uint32_t mNextEffectId;
    HashTable<GameObject> mObjects;      // owned
    HashTable<VisibleObject> mVisibleObjects;
    // In registration order; a destroyed object's entry is taken out and the
    // later ones move down.
    DynamicArray<PhysicalObject*> mPhysicalObjects;
    // The same objects on a ground grid, so that PickObject hit-tests only
    // those a ray can reach (kept in step through the Note functions of
    // PickIndex.h).
    mutable PickIndex mPickIndex;
    // A pick's hits by the index's key, gathered before they are ordered.
    struct PickHit
    {
        uint64_t mKey;
        PhysicalObject* mObject;
        float mDistance;
    };
    mutable std::vector<PickHit> mPickHits;
    DynamicArray<Actor*> mVehicles;
    DynamicArray<MultiplayerPlacementRadius*> mPlacementRadii;
    HashTable<Unit> mUnits;
    // Physical objects with the mover bit (0x20) and with the collider bit
    // (0x8), newest first.
    std::list<PhysicalObject*> mMovers;
    std::list<PhysicalObject*> mStaticColliders;
    std::deque<GameObject*> mPendingDeletion;
    std::unique_ptr<CollisionBands> mCollisionBands;
    // The map's extent in world units (16 x its size in cells), from the
    // mission's elevation layer; 0 until a mission is read. Files measure y
    // from the map's north edge, and their points are mirrored against it.
    int32_t mMapExtent = 0;

private:
    // Names remembered by FindTemplate, at most this many.
    static constexpr size_t kTemplateAnswerLimit = 64;

    // Owned, in file order. Only AddTemplate appends (and the destructor
    // empties it), so FindTemplate's answers stay right until then.
    std::vector<GameObject*> mTemplates;
    // FindTemplate's answers by name; AddTemplate clears them.
    mutable std::vector<std::pair<std::string, GameObject*>> mTemplateAnswers;
    // Names ReportMissingTemplate has logged, lower case; at most this many
    // (names can come from a mission's script).
    static constexpr size_t kMissingTemplateLimit = 64;
    mutable std::vector<std::string> mMissingTemplates;

    // One walk of Update over the objects that existed when it began.
    void UpdateObjects(std::list<GameObject*>::const_iterator first, float dt);
    void DeletePending();
    // Whether DrawObjects skips the object this frame.
    bool IsDrawSkipped(const VisibleObject& object, const Vector3& camera, bool showAll) const;
    // Whether PickObject leaves the object out before hit-testing it.
    bool IsPickSkipped(const PhysicalObject& object, const Vector3& start, bool playerPick, const GameObject* skip,
                       bool skipVehicles) const;
    // One object of a pick's walk: skipped, or hit-tested and taken when it
    // is the first hit or strictly nearer than the one taken.
    void ConsiderPick(PhysicalObject* object, const Vector3& start, const Vector3& direction, bool playerPick,
                      const GameObject* skip, bool skipVehicles, PhysicalObject*& nearest, float& distance) const;
    bool ReadTemplateRecord(FILE* file);
    bool ReadInstanceRecord(FILE* file);
    // False, with a line naming the object, when a mission record placed it
    // where no map can hold it or sized it beyond reason.
    bool IsPlaceUsable(const GameObject& object, const char* name) const;
    // The objects a journal read made, not registered yet: in file order and
    // by id.
    struct RestoredObjects
    {
        std::vector<GameObject*> mInOrder;
        std::map<uint32_t, GameObject*> mById;
    };
    // ReadJournal, or with check CheckJournal (and its inspect).
    std::istream& ReadJournalSections(std::istream& in, bool check,
                                      const std::function<void(const GameObject&)>& inspect = {});
    // False (with its log line) when the journal object could not be
    // restored; reading stops there. With check, the state goes into a copy
    // of the object (listed in restored, for the caller to delete) and
    // nothing of this world changes.
    bool ReadJournalObject(std::istream& in, RestoredObjects& restored, bool check);
    // Registers the restored objects oldest first, so that the list of all
    // objects keeps the order the journal was written in; then every object
    // read, in id order, links up with the objects it names.
    void RegisterRestored(const RestoredObjects& restored);
    // Why the id counters read after the objects cannot be used, or empty:
    // each must lie in its own range (a counter below an id read is raised
    // to it, with a line).
    static std::string IdCounterFault(uint32_t nextShared, uint32_t nextLocal);
};
