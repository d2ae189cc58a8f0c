/*
 * Lays and takes up a bridge on command and animates the vehicle's own bridge parts to match. The
 * lay and take-up handlers place or switch off a separate bridge object, then pass the vehicle
 * itself the extent message, whose handler sets direction and laid flag and starts the animation.
 * Move then drives everything off one clock, stepped first and followed by the sounds and the
 * parts, forwards for laying and backwards for taking up. Clock and laid flag together decide
 * whether the carried bridge shows. Both state readers end in TakeBridgeState, so text and binary
 * input meet the same limits.
 */
#include "units/Bridgelayer.h"

#include <cmath>
#include <initializer_list>
#include <new>
#include <string>

#include "common/renderer/KitModel.h"
#include "common/renderer/ModelKit.h"
#include "core/LogStream.h"
#include "core/MathStream.h"
#include "core/Quat.h"
#include "core/StoredPlace.h"
#include "core/Vector2.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "sound/Sound3DBuffer.h"
#include "sound/SoundBuffer.h"
#include "sound/ZemvaraSoundManager.h"
#include "terrain/Terrain.h"
#include "units/PlatoonEngineSound.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"
#include "world/TemplateFields.h"
#include "world/WorldAccess.h"

namespace {

const Vector3 kYAxis(0.0f, 1.0f, 0.0f);

// The Wolverine's deck unfolds through this angle: atan(20 / 130).
constexpr float kFoldAngle = 0.1526f;

// The part's orientation turned by the angle about its y axis.
void Turn(KitModel* part, float angle)
{
    part->mOrientation *= Quat(kYAxis, angle);
    // The part is turned a little at each animation step; without this the rounding of many
    // products would let the quaternion drift from unit length.
    part->mOrientation.Normalize();
}

bool HoldsInteger(const MessageArg* arg)
{
    return arg != nullptr && (arg->GetType() == kArgInt || arg->GetType() == kArgUnsigned);
}

// Tells an argument left out from one that holds 0, since 0 is a real value for OnBridgeExtent: it
// means the bridge is laid.
bool IsPresent(const MessageArg* arg)
{
    return arg != nullptr && arg->GetType() != kArgNone && arg->GetType() != kArgUnset;
}

} // namespace

Bridgelayer::Bridgelayer()
{
    mFlags |= kFlagBridgelayer;
}

// The sound pointers stay null as their initializers set them: the destructor releases the loop
// sound, so two vehicles holding one pointer would release it twice.
Bridgelayer::Bridgelayer(const Bridgelayer& other)
    : Tracked(other), mBridgeSpare(other.mBridgeSpare), mBridgeLaid(other.mBridgeLaid),
      mBridgeAnimating(other.mBridgeAnimating), mBridgeClock(other.mBridgeClock),
      mBridgeDirection(other.mBridgeDirection)
{
}

Bridgelayer::~Bridgelayer()
{
    DropBridgeSounds();
}

GameObject* Bridgelayer::Clone() const
{
    return new (std::nothrow) Bridgelayer(*this);
}

bool Bridgelayer::ReadTemplate(FILE* file)
{
    if (!Tracked::ReadTemplate(file))
        return false;
    return ReadTemplateFloat(file, mBridgeSpare);
}

// ---- state streams ----

bool Bridgelayer::SaveState(std::ostream& out)
{
    if (!Tracked::SaveState(out))
        return false;
    WriteStateFlag(out, mBridgeLaid);
    WriteStateFlag(out, mBridgeAnimating);
    WriteFloatBinary(out, mBridgeClock);
    WriteFloatBinary(out, mBridgeDirection);
    return out.good();
}

bool Bridgelayer::LoadState(std::istream& in)
{
    if (!Tracked::LoadState(in))
        return false;
    // The values read are staged here and taken over together, so a stream that ends early leaves
    // the four bridge fields as they were; Tracked's fields have been read by then.
    BridgeState state{mBridgeLaid, mBridgeAnimating, mBridgeClock, mBridgeDirection};
    ReadStateFlag(in, state.laid);
    ReadStateFlag(in, state.animating);
    ReadFloatBinary(in, state.clock);
    ReadFloatBinary(in, state.direction);
    if (in.fail())
        return false;
    TakeBridgeState(state);
    return true;
}

bool Bridgelayer::DumpState(std::ostream& out)
{
    if (!Tracked::DumpState(out))
        return false;
    StateLocale classic(out);
    WriteStateLine(out, mBridgeLaid ? 1 : 0);
    WriteStateLine(out, mBridgeAnimating ? 1 : 0);
    WriteStateFloatLine(out, mBridgeClock);
    WriteStateFloatLine(out, mBridgeDirection);
    return true;
}

bool Bridgelayer::ReadState(std::istream& in)
{
    if (!Tracked::ReadState(in))
        return false;
    StateLocale classic(in);
    BridgeState state{mBridgeLaid, mBridgeAnimating, mBridgeClock, mBridgeDirection};
    ReadStateTextFlag(in, state.laid);
    ReadStateTextFlag(in, state.animating);
    ReadFloatLenient(in, state.clock);
    ReadFloatLenient(in, state.direction);
    if (in.fail())
        return false;
    TakeBridgeState(state);
    return true;
}

void Bridgelayer::TakeBridgeState(const BridgeState& state)
{
    mBridgeLaid = state.laid;
    mBridgeAnimating = state.animating;
    // A stored clock or direction that is not a number would keep the
    // animation from ever ending.
    mBridgeClock = std::isfinite(state.clock) ? state.clock : 0.0f;
    // The stored number is reduced to its sign: -0.3 gives -1, while 0 and a value that is not a
    // number fail the comparison and give +1. Other magnitudes would make the clock run at another
    // speed.
    mBridgeDirection = state.direction < 0.0f ? -1.0f : 1.0f;
    // Hides the parts at once whatever the clock says; a state with the bridge not laid leaves the
    // visibility as it is.
    if (mBridgeLaid)
        SetBridgePartsVisible(false);
}

// ---- messages ----

int Bridgelayer::HandleMessage(int number, MessageArg* a1, MessageArg* a2)
{
    const int result = Tracked::HandleMessage(number, a1, a2);
    switch (number) {
    case kMsgLayBridgeAt:
        OnLayBridge(a1, a2);
        return result;
    case kMsgRetrieveBridgeAt:
        OnRetrieveBridge(a1);
        return result;
    case kMsgBridgeExtent:
        OnBridgeExtent(a1, a2);
        return result + 1;
    default:
        return result;
    }
}

// Takes the deck as the straight line between the two ends. From (0, 0) at height 0 to (3, 4) at
// height 12 the ground distance is 5, the length 13, the heading atan2(4, 3) = 0.927 and the pitch
// -atan2(12, 5) = -1.176, so a far end that lies higher gives a negative pitch.
Bridgelayer::BridgeSpan Bridgelayer::ComputeSpan(const Vector2& start, float startHeight, const Vector2& end,
                                                 float endHeight)
{
    const float dx = end.x - start.x;
    const float dy = end.y - start.y;
    const float rise = endHeight - startHeight;
    const float ground = std::sqrt(dx * dx + dy * dy);
    BridgeSpan span;
    span.heading = std::atan2(dy, dx);
    span.pitch = -std::atan2(rise, ground);
    span.length = std::sqrt(dx * dx + dy * dy + rise * rise);
    return span;
}

bool Bridgelayer::IsMTU72() const
{
    return mGameName == String(kMTU72Name);
}

const char* Bridgelayer::GetBridgeTemplateName() const
{
    return IsMTU72() ? kMTU72Bridge : kWolverineBridge;
}

// Checks both ends, works out the span, has the arbiter create the bridge at the start point and
// sends it orientation and length, then starts the vehicle's own animation. A refusal returns
// before the vehicle's bridge state changes.
void Bridgelayer::OnLayBridge(const MessageArg* a1, const MessageArg* a2)
{
    const Vector2* start = a1 != nullptr ? a1->GetVector2() : nullptr;
    const Vector2* end = a2 != nullptr ? a2->GetVector2() : nullptr;
    // The one bridge it carries is laid already. A client's order repeats
    // the message each tick until the host's echo marks the bridge laid
    // there, so the host hears it several times.
    if (start == nullptr || end == nullptr || mBridgeLaid)
        return;
    // A bridge the world would refuse to place is not laid, nor is the
    // vehicle's only bridge counted as used.
    for (const Vector2* point : {start, end})
        if (const char* fault = StoredPointFault(*point, WorldMapExtent())) {
            RefusedRepeatedly(std::to_string(kMsgLayBridgeAt) + " bridge end " + fault,
                              "Message " + std::to_string(kMsgLayBridgeAt) + ": object " + std::to_string(mId) +
                                  "'s bridge end " + fault);
            return;
        }
    const Terrain* terrain = WorldTerrain();
    const float startHeight = terrain != nullptr ? terrain->GetSurfaceHeight(Vector3(start->x, start->y, 0.0f)) : 0.0f;
    const float endHeight = terrain != nullptr ? terrain->GetSurfaceHeight(Vector3(end->x, end->y, 0.0f)) : 0.0f;
    const BridgeSpan span = ComputeSpan(*start, startHeight, *end, endHeight);

    const Vector3 place(start->x, start->y, startHeight);
    Arbiter* arbiter = WorldArbiter();
    GameObject* bridge = arbiter != nullptr ? arbiter->CreateSharedObject(GetBridgeTemplateName(), mForce, &place)
                                            : nullptr;
    if (bridge != nullptr) {
        Quat orientation;
        orientation.FromEulerAngles(Vector3(span.heading, span.pitch, 0.0f));
        MessageArg turn;
        turn.SetQuat(orientation);
        MessageArg none;
        SendRouted(bridge, kMsgSetOrientation, &turn, &none);
        if (!IsLocalObjectId(bridge->mId))
            arbiter->MarkObjectInitialized(bridge);
        // The extent message means one thing to the bridge object, which gets its length, and
        // another to the vehicle, which gets a direction further down.
        MessageArg length;
        length.SetFloat(span.length);
        MessageArg laid(1);
        SendRouted(bridge, kMsgBridgeExtent, &length, &laid);
        MessageArg nothing;
        SendRouted(bridge, kMsgBridgeChanged, &nothing, &nothing);
    }
    // Without a bridge (no template, or a client) the vehicle still plays
    // its animation and counts its bridge as laid.
    MessageArg forward(1);
    // The second argument reads the other way round from the flag it sets: 0 makes mBridgeLaid
    // true, and 1, as sent when taking up, makes it false.
    MessageArg laidNow(0);
    HandleMessage(kMsgBridgeExtent, &forward, &laidNow);
}

// Takes up the bridge named by the id, whichever vehicle laid it: the vehicle's flag and animation
// are switched first, then the bridge object is told to be inactive.
void Bridgelayer::OnRetrieveBridge(const MessageArg* a1)
{
    if (!HoldsInteger(a1))
        return;
    ObjectManager* objects = WorldObjects();
    GameObject* found = objects != nullptr ? objects->FindObject(a1->GetUnsigned()) : nullptr;
    // Only a live bridge is taken up; any other object the id may name is
    // left alone.
    auto* bridge = dynamic_cast<PhysicalObject*>(found);
    if (bridge == nullptr || (bridge->mFlags & kFlagBridge) == 0 || !bridge->mActive ||
        bridge->mDamageState == kDestroyed)
        return;
    MessageArg backward(-1);
    MessageArg taken(1);
    HandleMessage(kMsgBridgeExtent, &backward, &taken);
    MessageArg off(0);
    MessageArg none;
    SendRouted(bridge, kMsgSetActive, &off, &none);
}

// Starts or turns round the animation without touching the clock, so a reversal runs back from
// where the motion stands: ordered at 2.0 s, taking up needs about 2 s, not 5.
void Bridgelayer::OnBridgeExtent(const MessageArg* a1, const MessageArg* a2)
{
    const int32_t direction = a1 != nullptr ? a1->GetInt() : 0;
    mBridgeDirection = direction < 0 ? -1.0f : 1.0f;
    if (IsPresent(a2))
        mBridgeLaid = a2->GetInt() == 0;
    mBridgeAnimating = true;
    // Laid or taken up past the hand-over, the other bridge shows in this
    // very frame.
    ShowCarriedBridge();
}

// ---- animation ----

void Bridgelayer::SetBridgePartsVisible(bool visible)
{
    if (mModelKit == nullptr)
        return;
    for (const char* name : {"Bridge1", "Bridge2"})
        if (KitModel* part = mModelKit->FindPart(String(name)))
            part->mVisible = visible;
}

void Bridgelayer::Move(float dt)
{
    Tracked::Move(dt);
    if (mModelKit == nullptr || !mBridgeAnimating)
        return;
    StepClock(dt);
    UpdateBridgeSounds();
    if (IsMTU72())
        MoveMTU72Parts(dt);
    else
        MoveWolverineParts(dt);
}

void Bridgelayer::StepClock(float dt)
{
    mBridgeClock += dt * mBridgeDirection;
    // The direction is part of each test because the clock is not cut off at its ends. Laying may
    // stop at 5.03; a take-up step of 0.02 then gives 5.01, still above 5, and must not count as
    // finished.
    const bool laidOut = mBridgeClock > kAnimationTime && mBridgeDirection > 0.0f;
    const bool takenUp = mBridgeClock < 0.0f && mBridgeDirection < 0.0f;
    if (laidOut || takenUp) {
        // The rest of this step still runs once.
        mBridgeAnimating = false;
        DropBridgeSounds();
    }
}

void Bridgelayer::DropBridgeSounds()
{
    if (mBridgeLoopSound != nullptr)
        if (ZemvaraSoundManager* sounds = WorldSounds())
            sounds->ReleaseSound(mBridgeLoopSound);
    mBridgeStartSound = nullptr;
    mBridgeLoopSound = nullptr;
    mBridgeEndSound = nullptr;
}

SoundBuffer* Bridgelayer::StartBridgeSound(const char* name, bool looped)
{
    ZemvaraSoundManager* sounds = WorldSounds();
    if (sounds == nullptr)
        return nullptr;
    SoundBuffer* sound = sounds->CreateSound(name, 0, true, false, false);
    if (sound == nullptr)
        return nullptr;
    if (auto* spatial = dynamic_cast<Sound3DBuffer*>(sound)) {
        const ZemvaraSoundManager::DistancePair& range = sounds->mSoundDistances[ZemvaraSoundManager::kVehicle];
        spatial->SetMinDistance(range.minimum, true);
        spatial->SetMaxDistance(range.maximum, true);
        spatial->SetPosition(mPosition, true);
    }
    sounds->Play(sound, PlatoonEngineSound::BaseVolume(), looped);
    return sound;
}

// Uses the three pointers as the stage reached: the start sound needs a null start pointer, the
// loop needs a start sound that has played out, and past 3.0 s the end sound replaces a loop still
// playing.
void Bridgelayer::UpdateBridgeSounds()
{
    if (mBridgeClock < kStartSoundTime && mBridgeStartSound == nullptr)
        mBridgeStartSound = StartBridgeSound(kStartSound, false);
    // Once the end sound has played the animation has no loop any more.
    if (mBridgeLoopSound == nullptr && mBridgeEndSound == nullptr && mBridgeStartSound != nullptr &&
        !mBridgeStartSound->IsPlaying())
        mBridgeLoopSound = StartBridgeSound(kLoopSound, true);
    if (mBridgeClock > kEndSoundTime && mBridgeLoopSound != nullptr && mBridgeLoopSound->IsPlaying()) {
        mBridgeEndSound = StartBridgeSound(kEndSound, false);
        if (ZemvaraSoundManager* sounds = WorldSounds())
            sounds->ReleaseSound(mBridgeLoopSound);
        mBridgeLoopSound = nullptr;
    }
}

// Each phase adds rate times dt times r, so taking up retraces the same motions with the sign
// turned. The rates give 2.512 x 1.25 = 3.14 rad, half a turn, for the back and front pieces;
// 85.714 x 1.75 = 150 units along x; and -20 x 1.25 = -25 units along z.
void Bridgelayer::MoveMTU72Parts(float dt)
{
    KitModel* bridge1 = mModelKit->FindPart(String("Bridge1"));
    KitModel* back = mModelKit->FindPart(String("Bridge2 Back"));
    KitModel* front = mModelKit->FindPart(String("Bridge2 Front"));
    KitModel* jack = mModelKit->FindPart(String("Jack"));
    if (bridge1 == nullptr || back == nullptr || front == nullptr || jack == nullptr)
        return;
    const float r = mBridgeDirection;
    const float c = mBridgeClock;
    // Phases 1.25, +1.75, +1.25, +1.0 s; rates are each phase's distance or
    // angle over its length.
    if (c < 1.25f) {
        Turn(back, -2.512f * dt * r);
        Turn(front, 2.512f * dt * r);
    } else if (c < 3.0f) {
        bridge1->mOffset.x += 85.714f * dt * r;
    } else if (c < kMTU72HandOverTime) {
        bridge1->mOffset.z += -20.0f * dt * r;
        Turn(jack, 0.28f * dt * r);
        SetBridgePartsVisible(true);
    } else if (c < 5.25f) {
        Turn(jack, -0.28f * dt * r);
    }
    ShowCarriedBridge();
}

// The rates are matched so that the turns cancel out: bridge2 turns by -a over 2.0 s and back by
// 2a x 0.5 = a, the back jack by -6a and back by 6a, and jack and scoop by 0.3 and back by 0.6 x
// 0.5 = 0.3.
void Bridgelayer::MoveWolverineParts(float dt)
{
    KitModel* bridge1 = mModelKit->FindPart(String("Bridge1"));
    KitModel* bridge2 = mModelKit->FindPart(String("Bridge2"));
    KitModel* jack = mModelKit->FindPart(String("Jack"));
    KitModel* scoop = mModelKit->FindPart(String("Scoop Front"));
    KitModel* backJack = mModelKit->FindPart(String("Back Jack"));
    if (bridge1 == nullptr || bridge2 == nullptr || jack == nullptr || scoop == nullptr || backJack == nullptr)
        return;
    const float r = mBridgeDirection;
    const float c = mBridgeClock;
    const float a = kFoldAngle;
    // Phases 2.0, +0.5, +1.0, +1.0, +0.5 s.
    if (c < 2.0f) {
        bridge1->mOffset.x += 65.0f * dt * r;
        Turn(bridge2, -(a / 2.0f) * dt * r);
        Turn(backJack, -(6.0f * a / 2.0f) * dt * r);
    } else if (c < 2.5f) {
        Turn(bridge2, 2.0f * a * dt * r);
        Turn(backJack, 12.0f * a * dt * r);
    } else if (c < 3.5f) {
        // Steps rarely end exactly on a phase boundary, so the angle left over from folding is
        // cleared by setting the orientation outright.
        bridge2->mOrientation = Quat();
        bridge1->mOffset.x += 110.5f * dt * r;
        bridge2->mOffset.x += 110.5f * dt * r;
    } else if (c < kWolverineHandOverTime) {
        SetBridgePartsVisible(true);
        Turn(jack, 0.3f * dt * r);
        // Places the parts absolutely from here, which removes the error that summed steps leave.
        // 240.5 is the 130 (65 x 2.0) and the 110.5 travelled before; at c = 4.0 both parts stand
        // 15 units lower, at 4.5 they would stand 30 lower.
        const float lowered = -(c - 3.5f) * 30.0f;
        bridge1->mOffset = Vector3(240.5f, 0.0f, lowered);
        bridge2->mOffset = Vector3(110.5f, 0.0f, lowered);
        Turn(scoop, 0.3f * dt * r);
    } else if (c < 5.0f) {
        Turn(jack, -0.6f * dt * r);
        Turn(scoop, -0.6f * dt * r);
    }
    ShowCarriedBridge();
}

void Bridgelayer::ShowCarriedBridge()
{
    // From the hand-over on, the vehicle shows its bridge only while it is
    // not laid: a deploy order lays it once the arm has stopped, after the
    // hand-over, and taking it up hides the laid one at once.
    const float handOver = IsMTU72() ? kMTU72HandOverTime : kWolverineHandOverTime;
    // Below the hand-over the visibility is left alone, and >= fits the phase tests, whose < gives
    // the hand-over time itself to the last phase.
    if (mBridgeClock >= handOver)
        SetBridgePartsVisible(!mBridgeLaid);
}
