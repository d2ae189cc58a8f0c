// Close air support: a world object without a model through which a force
// calls in air strikes. Each strike launches one aircraft at the map edge
// nearest the object, steers it to the strike point, drops bombs in pairs
// while they would land about the point, turns it out toward the nearest
// edge ahead once it has passed within 30 units, and ends when it leaves the
// map or is shot down. The strike is flown where the battle runs (single
// player or the server); messages 71 to 73 carry its start, end and bombs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <istream>
#include <ostream>
#include <string>

#include "core/Vector3.h"
#include "world/GameObject.h"
#include "world/TemplateFields.h"

class Actor;

class CAS : public GameObject
{
public:
    // Bytes CAS adds to the template record and to the binary state.
    static constexpr int kTemplateSize = 72;
    static constexpr int kStateSize = 18;
    // Bytes the second form of the state adds: strike point, steering
    // time and the logged flag.
    static constexpr int kStateFormTwoSize = 12 + 4 + 1;
    // Height of the entry point above the ground.
    static constexpr float kEntryHeight = 100.0f;
    static constexpr float kSteerInterval = 2.0f;
    static constexpr float kReleaseInterval = 0.2f;
    // Release window of the measure Q (both bounds strict).
    static constexpr float kReleaseLow = -300000.0f;
    static constexpr float kReleaseHigh = 600000.0f;
    // Squared horizontal distance to the point that starts the exit turn.
    static constexpr float kExitTurnDistanceSquared = 900.0f;
    // Bomb release points either side of the aircraft, in its own axes.
    static constexpr float kBombSideOffset = 10.0f;
    static constexpr float kBombDrop = -5.0f;
    static constexpr float kGravityZ = -29.4f;

    CAS();
    // Copies the GameObject part and every field.
    CAS(const CAS& other);
    // Forgets the aircraft without touching it.
    ~CAS() override;

    GameObject* Clone() const override;
    void BindResources(FILE* file) override;
    // The lifetime, then the strike run while busy where the battle runs.
    void Update(float dt) override;
    bool ReadState(std::istream& in) override;
    bool DumpState(std::ostream& out) override;
    bool LoadState(std::istream& in) override;
    bool SaveState(std::ostream& out) override;
    // Finds the aircraft of a loaded state: only an aeroplane of the
    // object's own force, as a strike makes. Anything else is refused with a
    // line; a busy strike without its aircraft (refused, or named by no
    // object) ends as for a lost aircraft at the next update, and the
    // force's aeroplanes of this object's templates that no strike flies
    // are deactivated, as at a strike's end. A state of the first form
    // takes the strike point from the aircraft's course.
    void LinkAfterLoad() override;
    // Messages 70 to 73; every other number answers 0 without reaching the
    // base.
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override;
    // GameObject's record, then the two aircraft template names, the uses
    // and the cost per level.
    bool ReadTemplate(FILE* file) override;

    // The entry point of a strike: the foot of the perpendicular from the
    // position onto the nearest map edge (ties to the earlier of the edges
    // y = 0, x = 0, y = h, x = w), at height 0.
    static Vector3 ChooseEntryEdge(const Vector3& position, float width, float height);
    // The exit point: the nearest foot of the perpendiculars from the strike
    // point onto the edges that lies ahead of the aircraft, (0, 0, 0) when
    // none does.
    static Vector3 ChooseExitPoint(const Vector3& strikePoint, const Vector3& aircraft, const Vector3& velocity,
                                   float width, float height);
    // The release measure: squared horizontal throw of a bomb dropped now
    // less the squared horizontal distance to go.
    static float ReleaseMeasure(const Vector3& aircraft, const Vector3& velocity, const Vector3& strikePoint);

    // Fields, in declaration order.
    TemplateName mAircraftTemplateUS;
    TemplateName mAircraftTemplateChina;
    // Strikes left; the force set-up overwrites it.
    int32_t mUsesLeft = 0;
    // A strike is under way.
    bool mBusy = false;
    Actor* mAircraft = nullptr; // not owned
    Vector3 mStrikePoint{0.0f, 0.0f, 0.0f};
    float mReleaseTimer = 0.0f;
    float mSteerTimer = 0.0f;
    bool mTurnedForExit = false;
    // The price of one support level for this object.
    int32_t mCostPerLevel = 0;

private:
    // The id of mAircraft, by which each tick finds it again.
    uint32_t mAircraftId = kNoObjectId;
    // The strike's first bombs are in the log.
    bool mBombsLogged = false;
    // A state of the first form was read: the strike point comes from the
    // aircraft's course when it is linked.
    bool mStrikePointFromCourse = false;

    int OnRequest(MessageArg* a1);
    int OnAttack(MessageArg* a1);
    int OnDone(MessageArg* a1);
    int OnDropBomb(MessageArg* a1, MessageArg* a2);
    // "CAS: force 1's air strike <what> after <time> s" in the log.
    void LogStrike(const std::string& what) const;
    // The aircraft's id, kNoObjectId without one.
    uint32_t AircraftId() const;
    // The aircraft by id: only one that can fly the strike.
    void FindAircraft(uint32_t id);
    // A strike voice for the local force: start or end.
    void PlayVoice(bool start) const;
    // Sends the aircraft the steering message toward the destination.
    void SendSteer(const MessageArg& destination, const Vector3& position);
    // Ends a strike whose aircraft has left the map.
    void EndStrike();
    // Ends a strike whose aircraft is lost: message 72 with 0, no voice.
    void EndShotDown();
    // LinkAfterLoad's end of a busy strike without its aircraft: deactivates
    // the force's live aeroplanes of this object's templates that belong to
    // no platoon and that no busy strike names.
    void SendAwayUnflownAircraft();
};
