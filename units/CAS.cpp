/*
 * Runs one air strike at a time. A request creates an aircraft at the map edge, aims it at the
 * strike point and sends this object the attack message, which marks it busy and spends a use.
 * From then on Update, on the machine that runs the battle, steers the aircraft, drops pairs of
 * bombs by message and turns it away, until it leaves the map or is destroyed and the done message
 * frees the object. The aircraft is known by id; the pointer is looked up again from it. A loaded
 * state needs LinkAfterLoad once the objects exist.
 */
#include "units/CAS.h"

#include <cmath>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "core/Distance.h"
#include "core/LogStream.h"
#include "core/Quat.h"
#include "core/RandomGenerator.h"
#include "core/StoredPlace.h"
#include "core/Vector2.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/GameEvents.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "orders/VehicleOrderController.h"
#include "sound/ZemvaraSoundManager.h"
#include "terrain/Terrain.h"
#include "units/Actor.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"
#include "world/WorldAccess.h"

namespace {

// The four feet of the perpendiculars from a point onto the map edges, at
// height 0, in the order y = 0, x = 0, y = h, x = w.
void EdgeFeet(const Vector3& point, float width, float height, Vector3 (&feet)[4])
{
    feet[0] = Vector3(point.x, 0.0f, 0.0f);
    feet[1] = Vector3(0.0f, point.y, 0.0f);
    feet[2] = Vector3(point.x, height, 0.0f);
    feet[3] = Vector3(width, point.y, 0.0f);
}

bool RunsBattleHere()
{
    const Arbiter* arbiter = WorldArbiter();
    return arbiter != nullptr && arbiter->RunsMissionScripts();
}

bool WorldSize(float& width, float& height)
{
    const Terrain* terrain = WorldTerrain();
    return terrain != nullptr && terrain->GetWorldSize(width, height);
}

// Whether the object can fly a strike of the force: an aeroplane of that
// force, as a strike makes. A ground vehicle would never leave the map nor
// drop a bomb, and the strike would stay busy for ever; a helicopter flies
// no bombing run and would be taken out of the battle at the strike's end.
bool IsStrikeAircraft(const GameObject* object, int32_t force)
{
    // The actor flag matters beyond the rule itself: callers follow a true result with a
    // static_cast to Actor.
    return object != nullptr && (object->mFlags & kFlagActor) != 0 &&
           (object->mFlags & kFlagFixedWing) != 0 && object->mForce == force;
}

} // namespace

CAS::CAS() : mAircraftTemplateUS{}, mAircraftTemplateChina{}
{
    mFlags |= kFlagCAS;
}

CAS::CAS(const CAS& other)
    : GameObject(other), mUsesLeft(other.mUsesLeft), mBusy(other.mBusy), mAircraft(other.mAircraft),
      mStrikePoint(other.mStrikePoint), mReleaseTimer(other.mReleaseTimer), mSteerTimer(other.mSteerTimer),
      mTurnedForExit(other.mTurnedForExit), mCostPerLevel(other.mCostPerLevel), mAircraftId(other.mAircraftId)
{
    std::memcpy(mAircraftTemplateUS, other.mAircraftTemplateUS, sizeof mAircraftTemplateUS);
    std::memcpy(mAircraftTemplateChina, other.mAircraftTemplateChina, sizeof mAircraftTemplateChina);
}

CAS::~CAS()
{
    mAircraft = nullptr;
}

GameObject* CAS::Clone() const
{
    return new (std::nothrow) CAS(*this);
}

void CAS::BindResources(FILE*)
{
}

// Picks the foot nearest to the position; on a tie the earlier one in EdgeFeet's order stays. On a
// map of 1000 by 800, the position (300, 100) lies 100, 300, 700 and 700 from the feet, so the
// result is (300, 0). The feet share height 0, so the position's own height cannot change the
// choice.
Vector3 CAS::ChooseEntryEdge(const Vector3& position, float width, float height)
{
    Vector3 feet[4];
    EdgeFeet(position, width, height, feet);
    int best = 0;
    float bestDistance = DistanceSquared(feet[0], position);
    for (int i = 1; i < 4; ++i) {
        const float distance = DistanceSquared(feet[i], position);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return feet[best];
}

// Among the feet that do not lie behind the aircraft, takes the one nearest to the strike point,
// so that the way out needs no turning back. On a map of 1000 by 800, with the strike point (300,
// 100) and the aircraft at (300, 50) flying along +y, the foot (300, 0) lies behind and (0, 100)
// wins at distance 300. If every foot lies behind, the result is the origin.
Vector3 CAS::ChooseExitPoint(const Vector3& strikePoint, const Vector3& aircraft, const Vector3& velocity,
                             float width, float height)
{
    Vector3 feet[4];
    EdgeFeet(strikePoint, width, height, feet);
    Vector3 exit(0.0f, 0.0f, 0.0f);
    float bestDistance = 1e16f;
    for (const Vector3& foot : feet) {
        const float ahead = (foot.x - aircraft.x) * velocity.x + (foot.y - aircraft.y) * velocity.y;
        if (ahead < 0.0f)
            continue;
        const float distance = DistanceSquared(foot, strikePoint);
        if (distance < bestDistance) {
            bestDistance = distance;
            exit = foot;
        }
    }
    return exit;
}

// Compares squares, which saves the roots: the square of the ground a bomb covers while falling,
// less the square of the distance to the strike point. The fall is reckoned from no vertical
// speed. With a gravity of -10 for the example, a height of 500 gives a squared fall time of 100;
// at speed 50 the bomb covers 500, so the measure is 0 at distance 500, negative further out and
// positive nearer in.
float CAS::ReleaseMeasure(const Vector3& aircraft, const Vector3& velocity, const Vector3& strikePoint)
{
    const float fallSquared = (aircraft.z - strikePoint.z) * -2.0f / kGravityZ;
    const float dx = aircraft.x - strikePoint.x;
    const float dy = aircraft.y - strikePoint.y;
    return (velocity.x * velocity.x + velocity.y * velocity.y) * fallSquared - (dx * dx + dy * dy);
}

int CAS::HandleMessage(int number, MessageArg* a1, MessageArg* a2)
{
    switch (number) {
    case kMsgRequestCAS:
        return OnRequest(a1);
    case kMsgCASAttack:
        return OnAttack(a1);
    case kMsgCASDone:
        return OnDone(a1);
    case kMsgCASDropBomb:
        return OnDropBomb(a1, a2);
    default:
        return 0;
    }
}

// Answers 0 when the request is refused and 1 once it is accepted, even if no aircraft can then be
// made. Neither the busy flag nor the uses are changed directly here: OnAttack sets them, so a
// strike that gets no aircraft costs nothing.
int CAS::OnRequest(MessageArg* a1)
{
    if (mBusy || mUsesLeft < 1)
        return 0;
    // The force and the scripts always send a point; anything else is
    // refused as a busy object would be.
    const Vector3* point = a1 != nullptr ? a1->GetVector3() : nullptr;
    if (point == nullptr)
        return 0;
    // A point off the map is struck at the map's edge; one that is not a
    // number cannot be flown to.
    Vector3 strikePoint = *point;
    if (!ClampTargetToMap(strikePoint, WorldMapExtent())) {
        LogLine("Air strike of object " + std::to_string(mId) + " refused: its target is not a finite point");
        return 0;
    }
    if (strikePoint.x != point->x || strikePoint.y != point->y)
        LogLine("Air strike of object " + std::to_string(mId) +
                ": its target lies off the map and is brought onto its edge");
    mStrikePoint = strikePoint;

    Arbiter* arbiter = WorldArbiter();
    const Terrain* terrain = WorldTerrain();
    float width = 0.0f;
    float height = 0.0f;
    if (arbiter == nullptr || terrain == nullptr || !terrain->GetWorldSize(width, height))
        return 1;
    // The aircraft comes in from the edge nearest to this object, not to the target.
    Vector3 entry = ChooseEntryEdge(mPosition, width, height);
    entry.z = terrain->GetHeight(entry) + kEntryHeight;

    const RulesEngine* rules = WorldRules();
    const Force* force = rules != nullptr ? rules->GetForce(mForce) : nullptr;
    const char* aircraftTemplate = force != nullptr && force->mSide == 1 ? mAircraftTemplateUS : mAircraftTemplateChina;
    GameObject* made = arbiter->CreateSharedObject(aircraftTemplate, mForce, &entry);
    if (made == nullptr)
        return 1;
    if (!IsStrikeAircraft(made, mForce)) {
        // Not an aeroplane of the force: the strike cannot be flown.
        if (ObjectManager* manager = WorldObjects())
            manager->DeleteObject(made);
        return 1;
    }
    Actor* aircraft = static_cast<Actor*>(made);
    mAircraft = aircraft;
    mAircraftId = aircraft->mId;

    Vector3 heading = mStrikePoint - entry;
    heading.z = 0.0f;
    MessageArg orientation;
    orientation.SetQuat(Quat(Vector3(1.0f, 0.0f, 0.0f), heading));
    arbiter->SendToObject(aircraft, kMsgSetOrientation, &orientation, nullptr);

    const float speedScale = gGameApp != nullptr ? gGameApp->mConsoleValues.mSpeedScale : 1.0f;
    MessageArg velocity(Vector3(speedScale * aircraft->mSpeedLimit * 0.5f, 0.0f, 0.0f));
    arbiter->SendToObject(aircraft, kMsgSetWorldVelocity, &velocity, nullptr);
    arbiter->MarkObjectInitialized(aircraft);
    arbiter->SendToObject(aircraft, kMsgCreateWeapons, nullptr, nullptr);

    MessageArg destination;
    destination.SetVector2(Vector2(mStrikePoint.x, mStrikePoint.y));
    arbiter->SendToObject(aircraft, kMsgReportPosition, &destination, nullptr);

    // The release timer starts spent so that the first chance to bomb is not missed; the steering
    // timer starts full because the destination has just been sent.
    mReleaseTimer = 0.0f;
    mSteerTimer = kSteerInterval;
    mTurnedForExit = false;

    // Goes out last: OnAttack reads the destination from the aircraft's controller, and Update
    // starts to judge the aircraft once busy is set.
    MessageArg id(aircraft->mId);
    arbiter->SendToObject(this, kMsgCASAttack, &id, nullptr);
    return 1;
}

// Marks the strike as flying and spends a use whether or not the id names a fitting aircraft;
// without one, Update ends the strike at its next run.
int CAS::OnAttack(MessageArg* a1)
{
    mBusy = true;
    mAircraftId = a1 != nullptr ? a1->GetUnsigned() : kNoObjectId;
    FindAircraft(mAircraftId);
    --mUsesLeft;
    mBombsLogged = false;
    // The aircraft's controller holds the strike point on every machine.
    Vector2 target;
    const bool aimed = mAircraft != nullptr && mAircraft->mController != nullptr && mAircraft->mController->GetPosition(target);
    LogStrike(aimed ? "on (" + std::to_string(static_cast<int>(target.x)) + ", " +
                          std::to_string(static_cast<int>(target.y)) + ") flies in"
                    : "flies in");
    PlayVoice(true);
    TheGameEvents().ActionButtonsChanged();
    return 1;
}

// Frees the object for the next request. A nonzero argument means that the aircraft left the map
// and brings the closing voice; 0 or no argument counts as shot down. The spent use is not given
// back.
int CAS::OnDone(MessageArg* a1)
{
    mBusy = false;
    mAircraft = nullptr;
    mAircraftId = kNoObjectId;
    const bool leftTheMap = a1 != nullptr && a1->GetInt() != 0;
    LogStrike(leftTheMap ? "ends, the aircraft gone" : "ends, the aircraft shot down");
    if (leftTheMap)
        PlayVoice(false);
    TheGameEvents().ActionButtonsChanged();
    return 1;
}

// Makes one bomb at the point with the velocity given and names the aircraft as its launcher,
// which the bomb's blast spares. The result is 0 in any case, so it does not tell whether a bomb
// was made.
int CAS::OnDropBomb(MessageArg* a1, MessageArg* a2)
{
    const Vector3* point = a1 != nullptr ? a1->GetVector3() : nullptr;
    const Vector3* velocity = a2 != nullptr ? a2->GetVector3() : nullptr;
    Arbiter* arbiter = WorldArbiter();
    if (mAircraft == nullptr || point == nullptr || velocity == nullptr || arbiter == nullptr)
        return 0;
    GameObject* bomb = arbiter->CreateObjectFromTemplate("Bomb", mForce, point);
    if (bomb == nullptr)
        return 0;
    MessageArg worldVelocity(*velocity);
    arbiter->SendToObject(bomb, kMsgSetWorldVelocity, &worldVelocity, nullptr);
    MessageArg launcher(mAircraftId);
    arbiter->SendToObject(bomb, kMsgSetLauncher, &launcher, nullptr);
    arbiter->MarkObjectInitialized(bomb);
    // Bombs fall in pairs and perhaps several times in one strike, but the log gets one line;
    // OnAttack clears the flag for the next.
    if (!mBombsLogged) {
        mBombsLogged = true;
        LogStrike("drops its bombs at (" + std::to_string(static_cast<int>(point->x)) + ", " +
                std::to_string(static_cast<int>(point->y)) + ")");
    }
    return 0;
}

void CAS::LogStrike(const std::string& what) const
{
    // Every machine of a network game follows the strike.
    gLogStream << "CAS: force " << mForce << "'s air strike " << what << " after " << WorldTime() << " s\n";
    gLogStream.Flush();
}

void CAS::PlayVoice(bool start) const
{
    const RulesEngine* rules = WorldRules();
    if (rules == nullptr || mForce != rules->mLocalForce)
        return;
    RandomGenerator* random = WorldRandom();
    if (random == nullptr)
        return;
    const bool china = rules->GetLocalForceSide() == 2;
    std::string name = start ? (china ? "ca_asa1.wav" : "va_asa1.wav") : (china ? "ca_asd1.wav" : "va_asd1.wav");
    // The fifth character from the end is the digit before ".wav": in "ca_asa1.wav", 11 characters
    // long, it is index 6. The names have to keep that shape.
    name[name.size() - 5] = static_cast<char>('0' + random->UniformInt(1, 3));
    if (random->UniformInt(1, 3) == 1) {
        name = start ? (china ? "ca_ga1.wav" : "va_ga1.wav") : (china ? "ca_gd1.wav" : "va_gd1.wav");
        name[name.size() - 5] = static_cast<char>('1' + random->UniformInt(0, 1));
    }
    ZemvaraSoundManager* sounds = WorldSounds();
    if (sounds == nullptr)
        return;
    const char* folder = gGameApp->GetLanguageFolder();
    sounds->PlayVoice((std::string(folder != nullptr ? folder : "") + "\\" + name).c_str());
}

// Gives the id only while the pointer is set, so a strike whose aircraft is gone is saved with no
// object.
uint32_t CAS::AircraftId() const
{
    return mAircraft != nullptr ? mAircraftId : kNoObjectId;
}

// Sets pointer and id together: either both name an aeroplane of this force or both are cleared.
void CAS::FindAircraft(uint32_t id)
{
    const ObjectManager* manager = WorldObjects();
    GameObject* named = manager != nullptr && id != kNoObjectId ? manager->FindObject(id) : nullptr;
    mAircraft = IsStrikeAircraft(named, mForce) ? static_cast<Actor*>(named) : nullptr;
    mAircraftId = mAircraft != nullptr ? id : kNoObjectId;
}

void CAS::SendSteer(const MessageArg& destination, const Vector3& position)
{
    Arbiter* arbiter = WorldArbiter();
    if (arbiter == nullptr || mAircraft == nullptr)
        return;
    MessageArg first(destination);
    MessageArg second(position);
    arbiter->SendToObject(mAircraft, kMsgReportPosition, &first, &second);
}

void CAS::EndStrike()
{
    Arbiter* arbiter = WorldArbiter();
    if (arbiter == nullptr)
        return;
    // Kept in a local because the done message leads to OnDone, which clears mAircraft, and the
    // aircraft has still to be switched off.
    Actor* aircraft = mAircraft;
    MessageArg left(1);
    arbiter->SendToObject(this, kMsgCASDone, &left, nullptr);
    MessageArg inactive(0);
    arbiter->SendToObject(aircraft, kMsgSetActive, &inactive, nullptr);
    // A negative variable means that no script waits for the end; otherwise the script gets this
    // object's id and its force.
    const int32_t handler = GetScriptVariable(7);
    if (handler >= 0) {
        ScriptInvocation invocation;
        invocation.mEntry = handler;
        invocation.mArgumentCount = 2;
        invocation.mArguments[0] = static_cast<int32_t>(mId);
        invocation.mArguments[1] = mForce;
        arbiter->QueueScriptInvocation(invocation);
    }
}

void CAS::EndShotDown()
{
    MessageArg lost(0);
    if (Arbiter* arbiter = WorldArbiter())
        arbiter->SendToObject(this, kMsgCASDone, &lost, nullptr);
}

// The end of the strike is tested before steering, bombing and the exit turn, since each of these
// needs a live aircraft inside the map.
void CAS::Update(float dt)
{
    GameObject::Update(dt);
    if (!mBusy || !RunsBattleHere())
        return;
    Arbiter* arbiter = WorldArbiter();
    // The aircraft is looked up again each tick, so that one removed from
    // the world is never reached through a stale pointer.
    const ObjectManager* manager = WorldObjects();
    mAircraft = manager != nullptr && mAircraftId != kNoObjectId ? manager->FindActor(mAircraftId) : nullptr;
    if (mAircraft == nullptr) {
        // Unknown aircraft (message 71 with a stray id, or a loaded state):
        // the strike ends as if it had been shot down.
        EndShotDown();
        return;
    }
    float width = 0.0f;
    float height = 0.0f;
    if (!WorldSize(width, height))
        return;
    const Vector3 p = mAircraft->mPosition;
    // Written as the negation of being inside, so that a position that is not a number also ends
    // the strike. A position exactly on an edge counts as outside.
    if (!(p.x > 0.0f && p.x < width && p.y > 0.0f && p.y < height)) {
        EndStrike();
        return;
    }
    if (mAircraft->mDamageState == PhysicalObject::kDestroyed) {
        EndShotDown();
        return;
    }
    mReleaseTimer -= dt;
    mSteerTimer -= dt;

    // The stored velocity is in the aircraft's own axes; the measures below need it in the
    // world's.
    const Vector3 velocity = mAircraft->mOrientation.Rotate(mAircraft->mVelocity);
    const float dx = p.x - mStrikePoint.x;
    const float dy = p.y - mStrikePoint.y;
    const float distanceSquared = dx * dx + dy * dy;
    const float measure = ReleaseMeasure(p, velocity, mStrikePoint);

    if (mSteerTimer <= 0.0f) {
        mSteerTimer = kSteerInterval;
        // Restates the controller's destination; an aircraft without one
        // is left on its course rather than sent to the origin.
        Vector2 destination(0.0f, 0.0f);
        if (mAircraft->mController != nullptr && mAircraft->mController->GetPosition(destination)) {
            MessageArg goal;
            goal.SetVector2(destination);
            SendSteer(goal, p);
            if (mAircraft == nullptr)
                return;
        }
    }

    // Three things must hold: the interval since the last pair has passed, the aircraft still
    // approaches, and the measure lies in the window. Approach shows in the sign of the product:
    // with the target at (500, 500), the aircraft at x = 500 and velocity (0, 100), y = 300 gives
    // -20000 and passes, y = 600 gives 10000 and does not.
    if (mReleaseTimer <= 0.0f && velocity.x * dx + velocity.y * dy < 0.0f && measure > kReleaseLow &&
        measure < kReleaseHigh) {
        const Quat& turn = mAircraft->mOrientation;
        // The offsets are turned with the aircraft, so the two bombs leave from either side of it
        // however it banks.
        MessageArg left(p + turn.Rotate(Vector3(0.0f, -kBombSideOffset, kBombDrop)));
        MessageArg right(p + turn.Rotate(Vector3(0.0f, kBombSideOffset, kBombDrop)));
        MessageArg bombVelocity(velocity);
        arbiter->SendToObject(this, kMsgCASDropBomb, &left, &bombVelocity);
        arbiter->SendToObject(this, kMsgCASDropBomb, &right, &bombVelocity);
        mReleaseTimer = kReleaseInterval;
    }

    // Happens once per strike. The exit then becomes the controller's destination, which the
    // regular steering restates.
    if (distanceSquared < kExitTurnDistanceSquared && !mTurnedForExit && mAircraft != nullptr) {
        const Vector3 exit = ChooseExitPoint(mStrikePoint, p, velocity, width, height);
        MessageArg goal;
        goal.SetVector2(Vector2(exit.x, exit.y));
        SendSteer(goal, p);
        mTurnedForExit = true;
    }
}

bool CAS::ReadTemplate(FILE* file)
{
    if (!GameObject::ReadTemplate(file))
        return false;
    return ReadTemplateName(file, mAircraftTemplateUS) && ReadTemplateName(file, mAircraftTemplateChina) &&
           ReadTemplateInt32(file, mUsesLeft) && ReadTemplateInt32(file, mCostPerLevel);
}

bool CAS::SaveState(std::ostream& out)
{
    if (!GameObject::SaveState(out))
        return false;
    WriteStateInt32(out, mUsesLeft);
    WriteFloatBinary(out, mReleaseTimer);
    WriteStateFlag(out, mTurnedForExit);
    WriteStateUInt32(out, AircraftId());
    WriteStateFlag(out, mBusy);
    WriteStateInt32(out, mCostPerLevel);
    // The later form appends three fields; LoadState tests the same condition and must read them
    // in the same order.
    if (ObjectManager::CurrentStateForm() > ObjectManager::kFirstStateForm) {
        WriteVector3(out, mStrikePoint);
        WriteFloatBinary(out, mSteerTimer);
        WriteStateFlag(out, mBombsLogged);
    }
    return out.good();
}

// Reads into locals and stores them after the last check, so a short or faulty state leaves this
// class's fields untouched, though GameObject's have been read by then.
bool CAS::LoadState(std::istream& in)
{
    if (!GameObject::LoadState(in))
        return false;
    int32_t uses = 0;
    float releaseTimer = 0.0f;
    bool turned = false;
    uint32_t aircraft = kNoObjectId;
    bool busy = false;
    int32_t cost = 0;
    ReadStateInt32(in, uses);
    ReadFloatBinary(in, releaseTimer);
    ReadStateFlag(in, turned);
    ReadStateUInt32(in, aircraft);
    ReadStateFlag(in, busy);
    ReadStateInt32(in, cost);
    // A state of the first form keeps neither the strike point nor the
    // steering time: the point is taken from the aircraft's course once it
    // is found, and it is steered at once.
    const bool full = ObjectManager::CurrentStateForm() > ObjectManager::kFirstStateForm;
    Vector3 strikePoint(0.0f, 0.0f, 0.0f);
    float steerTimer = 0.0f;
    bool bombsLogged = false;
    if (full) {
        ReadVector3(in, strikePoint);
        ReadFloatBinary(in, steerTimer);
        ReadStateFlag(in, bombsLogged);
    }
    if (in.fail()) {
        gLogStream << "CAS: short air support state\n";
        gLogStream.Flush();
        return false;
    }
    const char* field = "release time";
    const char* fault = std::isfinite(releaseTimer) ? nullptr : "is not a finite number";
    if (fault == nullptr && full) {
        field = "steering time";
        fault = std::isfinite(steerTimer) ? nullptr : "is not a finite number";
        if (fault == nullptr) {
            field = "strike point";
            fault = StoredPositionFault(strikePoint, WorldMapExtent());
        }
    }
    if (fault != nullptr) {
        LogLine("Saved state: air support " + std::to_string(mId) + "'s " + field + " " + fault);
        in.setstate(std::ios::failbit);
        return false;
    }
    mUsesLeft = uses;
    mReleaseTimer = releaseTimer;
    mTurnedForExit = turned;
    mBusy = busy;
    mCostPerLevel = cost;
    mStrikePoint = strikePoint;
    mSteerTimer = steerTimer;
    mBombsLogged = bombsLogged;
    mStrikePointFromCourse = !full;
    // The aircraft may come later in the journal than this object: it is
    // found once every object is registered (LinkAfterLoad).
    mAircraft = nullptr;
    mAircraftId = aircraft;
    return true;
}

// Turns the loaded id into a pointer, which needs the objects to be registered already. An id that
// names nothing is dropped without a word, one that names an unfitting object with a log line.
void CAS::LinkAfterLoad()
{
    const ObjectManager* manager = WorldObjects();
    GameObject* named = manager != nullptr && mAircraftId != kNoObjectId ? manager->FindObject(mAircraftId) : nullptr;
    mAircraft = IsStrikeAircraft(named, mForce) ? static_cast<Actor*>(named) : nullptr;
    if (named != nullptr && mAircraft == nullptr)
        LogLine("Saved state: air support " + std::to_string(mId) + "'s aircraft " +
                std::to_string(mAircraftId) + " is not an aeroplane of its force");
    if (mAircraft == nullptr) {
        // Cleared before SendAwayUnflownAircraft runs, so that this strike no longer lays claim to
        // an aircraft there.
        mAircraftId = kNoObjectId;
        // The strike ends at the next update as for a lost aircraft; the
        // aeroplane it flew, if any is left, leaves the battle as at a
        // strike's end rather than fly on with no strike.
        if (mBusy)
            SendAwayUnflownAircraft();
    }
    if (!mStrikePointFromCourse)
        return;
    mStrikePointFromCourse = false;
    // Until the exit turn the aircraft's course leads to the strike point,
    // on the ground.
    Vector2 course;
    if (mAircraft == nullptr || mAircraft->mController == nullptr || !mAircraft->mController->GetPosition(course))
        return;
    mStrikePoint = Vector3(course.x, course.y, 0.0f);
    if (const Terrain* terrain = WorldTerrain())
        mStrikePoint.z = terrain->GetHeight(mStrikePoint);
}

// Switches off aircraft that look like this object's strikes: its force, one of its two templates,
// active, not destroyed, owned by no unit and claimed by no busy support object.
void CAS::SendAwayUnflownAircraft()
{
    const ObjectManager* manager = WorldObjects();
    Arbiter* arbiter = WorldArbiter();
    if (manager == nullptr || arbiter == nullptr)
        return;
    std::set<uint32_t> flown;
    std::vector<GameObject*> aircraft;
    for (GameObject* object : manager->GetAllObjects()) {
        if (const auto* support = dynamic_cast<const CAS*>(object); support != nullptr && support->mBusy)
            flown.insert(support->mAircraftId);
        const auto* body = dynamic_cast<const PhysicalObject*>(object);
        if (IsStrikeAircraft(object, mForce) && object->mActive && object->mOwnerUnitId == kNoObjectId &&
            (object->mTemplateName == String(mAircraftTemplateUS) ||
             object->mTemplateName == String(mAircraftTemplateChina)) &&
            body != nullptr && body->mDamageState != PhysicalObject::kDestroyed)
            aircraft.push_back(object);
    }
    // Waits for the end of the scan: a support object late in the list may claim an aircraft met
    // earlier, and no message is sent while the list is being walked.
    for (GameObject* unflown : aircraft) {
        if (flown.count(unflown->mId) != 0)
            continue;
        LogLine("Saved state: aircraft " + std::to_string(unflown->mId) + " of air support " + std::to_string(mId) +
                "'s force, flown by no strike, leaves the battle");
        MessageArg inactive(0);
        arbiter->SendToObject(unflown, kMsgSetActive, &inactive, nullptr);
    }
}

// Writes the fields of the first binary form; strike point, steering time and bomb log flag are
// not in the text.
bool CAS::DumpState(std::ostream& out)
{
    if (!GameObject::DumpState(out))
        return false;
    StateLocale classic(out);
    WriteStateLine(out, mUsesLeft);
    WriteStateFloatLine(out, mReleaseTimer);
    WriteStateLine(out, mTurnedForExit ? 1 : 0);
    WriteStateLine(out, AircraftId());
    WriteStateLine(out, mBusy ? 1 : 0);
    WriteStateLine(out, mCostPerLevel);
    return true;
}

bool CAS::ReadState(std::istream& in)
{
    if (!GameObject::ReadState(in))
        return false;
    StateLocale classic(in);
    int32_t uses = 0;
    float releaseTimer = 0.0f;
    bool turned = false;
    unsigned long aircraft = kNoObjectId;
    bool busy = false;
    int32_t cost = 0;
    in >> uses;
    ReadFloatLenient(in, releaseTimer);
    ReadStateTextFlag(in, turned);
    in >> aircraft;
    ReadStateTextFlag(in, busy);
    in >> cost;
    // A text that ends short leaves this class's fields as they were and still counts as read.
    if (in.fail())
        return true;
    mUsesLeft = uses;
    mReleaseTimer = releaseTimer;
    mTurnedForExit = turned;
    mBusy = busy;
    mCostPerLevel = cost;
    // Resolved at once, unlike in LoadState, so the aircraft has to be in the world already or its
    // id is dropped.
    FindAircraft(static_cast<uint32_t>(aircraft));
    return true;
}
