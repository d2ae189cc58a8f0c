/*
 * Decides when a vehicle begins a pair of tread marks, creates them, and lengthens them as it
 * moves. The caller holds one pointer per side: StartMark fills it, and ExtendMark is called with
 * it on each update and nulls it once the mark is finished. From then on the mark lives by its own
 * lifetime, and the caller is free to start another.
 */
#include "units/TreadMarkTrail.h"

#include "app/GameApp.h"
#include "core/Vector2.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "orders/VehicleOrderController.h"
#include "terrain/Polygon.h"
#include "terrain/Terrain.h"
#include "units/Actor.h"
#include "units/TreadMark.h"
#include "world/WorldAccess.h"
#include "world/WorldSettings.h"

namespace treadmarks {
namespace {

bool DestinationBehind(const Actor& vehicle)
{
    Vector2 destination(0.0f, 0.0f);
    if (vehicle.mController == nullptr || !vehicle.mController->GetPosition(destination))
        return false;
    const Vector3 forward = vehicle.mOrientation.Rotate(Vector3(1.0f, 0.0f, 0.0f));
    const float dx = destination.x - vehicle.mPosition.x;
    const float dy = destination.y - vehicle.mPosition.y;
    // A negative dot product means more than 90 degrees off the nose. Facing +x with the
    // destination 10 units back gives -10, so true; exactly abeam gives 0, so false.
    return forward.x * dx + forward.y * dy < 0.0f;
}

void Send(Arbiter& arbiter, GameObject* object, int number, MessageArg& a1)
{
    MessageArg none;
    arbiter.SendToObject(object, number, &a1, &none);
}

} // namespace

bool ShouldStartPair(const Actor& vehicle)
{
    if (gGameApp == nullptr || !WorldOptions().mTreadMarks || gGameApp->mMinimized)
        return false;
    const bool started = vehicle.mPreviousMotionState == kMotionIdle && vehicle.mMotionState != kMotionIdle;
    const bool leftSoftGround = vehicle.mPreviousGround == kGroundSoft && vehicle.mGround != kGroundSoft;
    // The first two are changes from the previous state, but a destination behind stays true from
    // call to call; the caller must check that no marks are being laid.
    return started || leftSoftGround || DestinationBehind(vehicle);
}

TreadMark* StartMark(Actor& vehicle)
{
    Arbiter* arbiter = WorldArbiter();
    if (arbiter == nullptr)
        return nullptr;
    GameObject* made = arbiter->CreateObjectFromTemplate("TreadMark", 0, nullptr);
    auto* mark = dynamic_cast<TreadMark*>(made);
    // Covers both a failed creation and a template that yields another type.
    if (mark == nullptr)
        return nullptr;
    MessageArg scale(vehicle.mScale);
    Send(*arbiter, mark, kMsgSetScale, scale);
    MessageArg position(vehicle.mPosition);
    Send(*arbiter, mark, kMsgSetPosition, position);
    MessageArg orientation;
    orientation.SetQuat(vehicle.mOrientation);
    Send(*arbiter, mark, kMsgSetOrientation, orientation);
    // Comes after the three messages, so a mark with a non-local id is flagged as initialized only
    // once its scale, position and orientation have been sent.
    if (!IsLocalObjectId(mark->mId))
        arbiter->MarkObjectInitialized(mark);
    return mark;
}

void ExtendMark(const Actor& vehicle, TreadMark*& mark, const Vector3& treadPoint)
{
    if (mark == nullptr)
        return;
    const Vector3 p = vehicle.mPosition + vehicle.mOrientation.Rotate(treadPoint);
    const Polygon& line = mark->GetCentreLine();
    // An empty line takes its first point at once; later points must be more than kPointSpacing
    // from the last one, measured in the ground plane.
    bool add = line.mPoints.mCount == 0;
    if (!add) {
        const Vector2& last = line.mPoints.mData[line.mPoints.mCount - 1];
        const float dx = p.x - last.x;
        const float dy = p.y - last.y;
        add = dx * dx + dy * dy > kPointSpacing * kPointSpacing;
    }
    if (add)
        mark->AddPoint(Vector2(p.x, p.y));
    const Terrain* terrain = WorldTerrain();
    const bool onBridge = terrain != nullptr && terrain->FindBridgeAt(p) != nullptr;
    // Tested after the point is added, so the length includes it. Nulling the caller's pointer
    // does not delete the mark.
    if (mark->GetCentreLine().mLength > kMaxLength || onBridge) {
        mark->mLifetime = kFinishedLifetime;
        mark = nullptr;
    }
}

} // namespace treadmarks
