/*
 * Runs a square field of mines that strikes enemy vehicles moving through it. Update decides when
 * a check is due, CheckTriggers gathers the vehicles nearby, Triggers tests each one, and Detonate
 * creates a projectile on the vehicle, so the damage goes through the ordinary shell messages. The
 * mines that Draw shows are only a picture: all fields share one layout, and no single mine is
 * matched against a vehicle or used up. BindResources must have run before anything is drawn, and
 * a field that is not live neither checks nor draws.
 */
#include "units/Minefield.h"

#include <cmath>
#include <new>
#include <string>

#include "common/renderer/KitLibrary.h"
#include "common/renderer/ModelKit.h"
#include "core/Clock.h"
#include "core/DynamicArray.h"
#include "core/LogStream.h"
#include "core/MathStream.h"
#include "core/Quat.h"
#include "core/RandomGenerator.h"
#include "core/SimpleRandom.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "terrain/Terrain.h"
#include "units/Actor.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"
#include "world/TemplateFields.h"
#include "world/WorldAccess.h"

// The distance from the centre to a corner, so a circle of this radius holds the whole square
// whatever its heading. A half side of 100 would give about 141.4.
const float Minefield::kRadius = std::sqrt(2.0f * kHalfSize * kHalfSize);
Vector3 Minefield::sMineLayout[kMineCount];
bool Minefield::sMineLayoutBuilt = false;

namespace {

// Category of the mine-clearing tracked vehicles, which mines do not hurt.
constexpr int32_t kMineClearerCategory = 5;
// Spread of a hit about the vehicle, on each ground axis.
constexpr float kHitSpread = 10.0f;

} // namespace

// The mine kit stays null until BindResources, and no force has spotted the field yet.
Minefield::Minefield(bool armed)
    : mSpotted{}, mNextCheckTime(0.0f), mArmed(armed), mMineKit(nullptr), mCleared(false), mDamage(kDefaultDamage)
{
    mAttached = true;
    mRadius = kRadius;
    mFlags |= kFlagMinefield;
}

// The copy starts unspotted and without a kit, so it needs its own BindResources call before it
// can be drawn.
Minefield::Minefield(const Minefield& other)
    : VisibleObject(other), mSpotted{}, mNextCheckTime(other.mNextCheckTime), mArmed(other.mArmed),
      mMineKit(nullptr), mCleared(other.mCleared), mDamage(other.mDamage)
{
    mAttached = other.mAttached;
}

Minefield::~Minefield()
{
    mMineKit = nullptr;
    ObjectManager* manager = WorldObjects();
    // The manager's list holds a plain pointer to this field, so the entry has to go before the
    // memory does. The manager itself may already be gone.
    if (mRegistered && manager != nullptr)
        manager->mMinefields.RemoveEntry(mId, this);
}

GameObject* Minefield::Clone() const
{
    return new (std::nothrow) Minefield(*this);
}

void Minefield::BuildMineLayout()
{
    // A sequence of its own: the layout is built once per program, so drawing
    // it from the shared sequence would make a battle depend on whether an
    // earlier one had a minefield.
    PrivateSimpleRandom random(kMineLayoutSeed);
    for (int row = 0; row < kMineRows; ++row) {
        for (int column = 0; column < kMineRows; ++column) {
            // The layout is a square grid stored row by row, so kMineCount must be kMineRows
            // squared.
            Vector3& mine = sMineLayout[row * kMineRows + column];
            // The depth is drawn first, then y, then x. Another order would give other mine
            // positions from the same seed.
            mine.z = -random.RandomSpread(0.0f, kMineDepth);
            // The grid starts at the field's low edge: with a spacing of 10 and a half side of 50,
            // column 3 lies at -20 before the jitter.
            mine.y = static_cast<float>(column) * kMineSpacing - kHalfSize + random.RandomSpread(0.0f, kMineJitter);
            mine.x = static_cast<float>(row) * kMineSpacing - kHalfSize + random.RandomSpread(0.0f, kMineJitter);
        }
    }
    sMineLayoutBuilt = true;
}

void Minefield::BindResources(FILE*)
{
    const RulesEngine* rules = WorldRules();
    // Compares teams, not forces, so an ally's field gets the friendly kit as well. Without rules
    // the field counts as an enemy's. The choice is made once here and does not follow a later
    // change of team.
    const bool friendly = rules != nullptr && GetTeam() == rules->GetLocalForceTeam();
    KitLibrary* kits = gGameApp != nullptr ? gGameApp->mKitLibrary : nullptr;
    mMineKit = kits != nullptr ? kits->GetModelKit(friendly ? kFriendlyMineKit : kEnemyMineKit) : nullptr;
    // The first field to get here builds the layout for all the others.
    if (!sMineLayoutBuilt)
        BuildMineLayout();
}

bool Minefield::Contains(const Vector3& point) const
{
    // The offset is turned back by the heading, so the square can be tested along its own axes.
    // With a heading of 90 degrees, a point 10 along the world's y axis becomes 10 along the
    // field's x axis. The edges count as inside, and height plays no part.
    const Vector3 offset = Quat(Vector3::kZAxis, -mHeading).Rotate(point - mPosition);
    return std::fabs(offset.x) <= kHalfSize && std::fabs(offset.y) <= kHalfSize;
}

uint8_t Minefield::GetSpotted(int force) const
{
    // Forces are numbered 1 to 4 and stored at 0 to 3. Any other number reads as not spotted, and
    // SetSpotted ignores it.
    return force >= 1 && force <= 4 ? mSpotted[force - 1] : 0;
}

void Minefield::SetSpotted(int force, uint8_t bits)
{
    if (force >= 1 && force <= 4)
        mSpotted[force - 1] = bits;
}

bool Minefield::IsSpottedBy(int force) const
{
    // Tests the map bit; Draw looks at a different one, kSpottedInView, so a field can be known on
    // the map without its mines being shown.
    return (GetSpotted(force) & kSpottedOnMap) != 0;
}

void Minefield::Update(float dt)
{
    VisibleObject::Update(dt);
    if (!mLogged) {
        // A field the mission placed or a platoon laid, on every machine of
        // a network game, once the battle runs.
        mLogged = true;
        gLogStream << "Minefield: force " << mForce << "'s field " << mId << " at (" << static_cast<int>(mPosition.x)
                   << ", " << static_cast<int>(mPosition.y) << ") after " << WorldTime() << " s\n";
        gLogStream.Flush();
    }
    // The check runs only where the battle runs: a client's own draws could
    // only show blasts that disagree with the server's hits.
    const Arbiter* arbiter = WorldArbiter();
    if (!IsLive() || arbiter == nullptr || !arbiter->RunsMissionScripts())
        return;
    RandomGenerator* random = WorldRandom();
    const float now = WorldTime();
    // At exactly the stored time the check still waits for a later update.
    if (random == nullptr || !(now > mNextCheckTime))
        return;
    // The checks take their random draws before the next pause is drawn. Both use the world's
    // generator, so swapping these lines would change the course of a battle.
    CheckTriggers();
    // The pause is half a second plus the draw: at time 20, a draw of 0.25 sets the next check for
    // 20.75. It is set whether or not anything went off.
    mNextCheckTime = now + random->UniformFloat(0.0f, 1.0f) + 0.5f;
}

// Returns null for a usable time, otherwise the end of a sentence that the callers put after the
// words "next check time". It needs no battle time, and both loading methods use it.
const char* Minefield::StoredCheckTimeFault(float time)
{
    if (!std::isfinite(time))
        return "is not a finite number";
    // Reached only by finite values, since NaN would pass this comparison unnoticed.
    if (time < 0.0f)
        return "lies before the battle's start";
    return nullptr;
}

const char* Minefield::CheckTimeFault(float time, float gameTime)
{
    if (const char* fault = StoredCheckTimeFault(time))
        return fault;
    // The check was set as a sum of floats: one step of slack for its
    // rounding.
    if (time > std::nextafter(gameTime + kLongestCheckPause, HUGE_VALF))
        return "lies further ahead of the battle's time than a check is ever set";
    return nullptr;
}

void Minefield::CheckTriggers()
{
    ObjectManager* manager = WorldObjects();
    if (manager == nullptr)
        return;
    DynamicArray<Actor*> vehicles;
    // A coarse search by circle; Triggers then applies the exact square. With a half side of 100,
    // a vehicle 120 away along the field's x axis is found here and rejected there.
    manager->GetVehiclesInRadius(vehicles, mPosition, kRadius);
    for (int i = 0; i < vehicles.mCount; ++i) {
        Actor* vehicle = vehicles.mData[i];
        // One check can strike several vehicles, and the field stays live afterwards.
        if (vehicle != nullptr && Triggers(*vehicle))
            Detonate(*vehicle);
    }
}

bool Minefield::Triggers(Actor& vehicle)
{
    if (!vehicle.mActive || vehicle.mDamageState == PhysicalObject::kDestroyed)
        return false;
    RandomGenerator* random = WorldRandom();
    // A draw of 1 lets the vehicle off for this check. The draw comes before the team, type and
    // position tests, so friendly vehicles and those outside the square use one up too; moving it
    // would shift the random sequence for everything after it.
    if (random == nullptr || random->UniformInt(1, 5) == 1)
        return false;
    if (vehicle.GetTeam() == GetTeam())
        return false;
    // Aircraft of both kinds pass over without harm, even when they are low.
    if ((vehicle.mFlags & (kFlagFixedWing | kFlagRotaryWing)) != 0)
        return false;
    // A vehicle standing still inside the field is left alone until it moves.
    if (vehicle.GetMotionState() == kMotionIdle)
        return false;
    if (!Contains(vehicle.mPosition))
        return false;
    return vehicle.GetCategory() != kMineClearerCategory;
}

bool Minefield::Detonate(Actor& vehicle)
{
    Arbiter* arbiter = WorldArbiter();
    RandomGenerator* random = WorldRandom();
    if (arbiter == nullptr || random == nullptr)
        return false;
    // The shell belongs to the field's force. The messages below fill it in one property at a
    // time.
    GameObject* shell = arbiter->CreateObjectFromTemplate("Projectile", mForce, nullptr);
    if (shell == nullptr)
        return false;

    // The field itself is named as the launcher, so the hit traces back to its id.
    MessageArg launcher(mId);
    arbiter->SendToObject(shell, kMsgSetLauncher, &launcher, nullptr);

    // The y offset is drawn first.
    const float dy = random->Spread(0.0f, kHitSpread);
    const float dx = random->Spread(0.0f, kHitSpread);
    // The hit is scattered on the ground axes and keeps the vehicle's height: offsets of 4 and -3
    // turn (50, 60, 7) into (54, 57, 7).
    MessageArg position(vehicle.mPosition + Vector3(dx, dy, 0.0f));
    arbiter->SendToObject(shell, kMsgSetPosition, &position, nullptr);

    MessageArg orientation;
    orientation.SetQuat(Quat(Vector3::kZAxis));
    arbiter->SendToObject(shell, kMsgSetOrientation, &orientation, nullptr);

    MessageArg target(vehicle.mId);
    // The aim error is zero because the scatter is already in the position.
    MessageArg aimError(Vector3(0.0f, 0.0f, 0.0f));
    arbiter->SendToObject(shell, kMsgSetMunitionTarget, &target, &aimError);

    MessageArg kind(kDamageKind);
    // The amount is the default unless a template or a saved state has replaced it.
    MessageArg damage(mDamage);
    arbiter->SendToObject(shell, kMsgSetDamage, &kind, &damage);

    // Comes last, once launcher, position, orientation, target and damage have all been sent.
    arbiter->MarkObjectInitialized(shell);
    return true;
}

int Minefield::HandleMessage(int number, MessageArg* a1, MessageArg* a2)
{
    if (number == kMsgClearMinefield) {
        // Clearing is kept apart from mArmed but ends the field's effect all the same. The message
        // is handled completely here and does not reach the base class.
        mCleared = true;
        return 1;
    }
    return VisibleObject::HandleMessage(number, a1, a2) + 1;
}

bool Minefield::ReadTemplate(FILE* file)
{
    if (!VisibleObject::ReadTemplate(file))
        return false;
    // The damage follows the base class's fields in the template, so the base has to read first.
    return ReadTemplateUInt32(file, mDamage);
}

void Minefield::Register()
{
    // Prevents a second entry in the manager's list. The entry is filed under mId, so the id must
    // be final by now; the destructor removes it by the same id.
    if (mRegistered)
        return;
    ObjectManager* manager = WorldObjects();
    if (manager != nullptr)
        manager->mMinefields.Insert(mId, this);
    VisibleObject::Register();
}

void Minefield::Draw(int32_t pass)
{
    if (!IsLive() || mMineKit == nullptr || !sMineLayoutBuilt || !IsOnVisibleTerrain())
        return;
    const RulesEngine* rules = WorldRules();
    const Terrain* terrain = WorldTerrain();
    // The local player's force must have the field in view. This decides the drawing alone and has
    // no bearing on whether the mines go off.
    if (rules == nullptr || terrain == nullptr || (GetSpotted(rules->mLocalForce) & kSpottedInView) == 0)
        return;
    const Vector3 scale(kMineScale, kMineScale, kMineScale);
    for (const Vector3& mine : sMineLayout) {
        // The layout is turned with the field and moved to it, but the height that results is
        // thrown away: the next line puts the mine on the surface below it plus its own z. A
        // surface at 12 and a z of -0.5 give 11.5.
        Vector3 where = mPosition + mOrientation.Rotate(mine);
        where.z = terrain->GetSurfaceHeight(where) + mine.z;
        Vector3 normal;
        terrain->GetSurfaceNormal(where, normal);
        Quat orientation;
        // Tilts the mine so that its upright axis follows the slope it lies on.
        orientation.SetFromTo(Vector3::kZAxis, normal);
        mMineKit->Draw(where, orientation, scale, 0, 0, pass);
    }
}

// The armed byte carries "armed and not cleared", so that a cleared field
// stays harmless after a journal; an unarmed field behaves as a cleared one.
bool Minefield::SaveState(std::ostream& out)
{
    if (!VisibleObject::SaveState(out))
        return false;
    WriteStateFlag(out, IsLive());
    WriteStateFlag(out, mAttached);
    WriteFloatBinary(out, mNextCheckTime);
    WriteStateUInt32(out, mDamage);
    return out.good();
}

bool Minefield::LoadState(std::istream& in)
{
    if (!VisibleObject::LoadState(in))
        return false;
    // All four values are read into locals and checked first, so a short or faulty state leaves
    // this class's fields unchanged, though the base has been loaded by then.
    bool armed = false;
    bool attached = false;
    float nextCheck = 0.0f;
    uint32_t damage = 0;
    // Must match SaveState's order: armed, attached, next check time, damage.
    ReadStateFlag(in, armed);
    ReadStateFlag(in, attached);
    ReadFloatBinary(in, nextCheck);
    ReadStateUInt32(in, damage);
    if (in.fail()) {
        gLogStream << "Minefield: short minefield state\n";
        gLogStream.Flush();
        return false;
    }
    if (const char* fault = StoredCheckTimeFault(nextCheck)) {
        LogLine("Saved state: object " + std::to_string(mId) + "'s next check time " + fault);
        in.setstate(std::ios::failbit);
        return false;
    }
    mArmed = armed;
    mAttached = attached;
    mNextCheckTime = nextCheck;
    mDamage = damage;
    // The stored flag already includes the clearing: a field that was armed but cleared was saved
    // as not armed, so it comes back harmless with this flag reset.
    mCleared = false;
    return true;
}

bool Minefield::DumpState(std::ostream& out)
{
    if (!VisibleObject::DumpState(out))
        return false;
    StateLocale classic(out);
    // The same four values in the same order as the binary form, one to a line and with the same
    // merged armed flag.
    WriteStateLine(out, IsLive() ? 1 : 0);
    WriteStateLine(out, mAttached ? 1 : 0);
    WriteStateFloatLine(out, mNextCheckTime);
    WriteStateLine(out, mDamage);
    return true;
}

bool Minefield::ReadState(std::istream& in)
{
    if (!VisibleObject::ReadState(in))
        return false;
    StateLocale classic(in);
    // The locals start from the current values, and the fields are assigned together further down,
    // after the time has been checked.
    bool armed = mArmed;
    bool attached = mAttached;
    ReadStateTextFlag(in, armed);
    ReadStateTextFlag(in, attached);
    float nextCheck = mNextCheckTime;
    ReadFloatLenient(in, nextCheck);
    unsigned long damage = mDamage;
    in >> damage;
    if (in.fail())
        return true;
    if (const char* fault = StoredCheckTimeFault(nextCheck)) {
        LogLine("Saved state: object " + std::to_string(mId) + "'s next check time " + fault);
        in.setstate(std::ios::failbit);
        return false;
    }
    mArmed = armed;
    mAttached = attached;
    mNextCheckTime = nextCheck;
    mDamage = static_cast<uint32_t>(damage);
    mCleared = false;
    return true;
}
