/*
 * Keeps a flash at the muzzle of the weapon that fired it and draws it as sprites set along the
 * barrel. A message supplies the weapon's id, Move looks the weapon up again on each update and
 * takes its pose, and Draw uses the position and orientation Move left behind. Both constructors
 * make the three sprites, so Draw uses them without testing the pointers. The id is the one value
 * this class saves itself.
 */
#include "units/MachineGunMuzzleFlash.h"

#include <new>

#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "units/Actor.h"
#include "units/EffectBlending.h"
#include "units/Weapon.h"
#include "core/LogStream.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"
#include "world/WorldAccess.h"

MachineGunMuzzleFlash::MachineGunMuzzleFlash() : mLauncherId(kNoObjectId)
{
    SetupBarrelSprites();
}

// The sprites are owned, so the copy makes new ones. It keeps the launcher's id and so follows the
// same weapon.
MachineGunMuzzleFlash::MachineGunMuzzleFlash(const MachineGunMuzzleFlash& other)
    : MuzzleFlash(other), mLauncherId(other.mLauncherId)
{
    SetupBarrelSprites();
}

MachineGunMuzzleFlash::~MachineGunMuzzleFlash() = default;

void MachineGunMuzzleFlash::SetupBarrelSprites()
{
    // Single cells that hold for 3 s.
    mStar = WorldSprite::Make("mgflash3.tga", 6.0f, 6.0f, 1, 1, 3.0f, false);
    // The two side views share one size, longer along the barrel than across it, but have
    // different textures.
    mSideA = WorldSprite::Make("mgflash1.tga", 10.0f, 4.0f, 1, 1, 3.0f, false);
    mSideB = WorldSprite::Make("mgflash2.tga", 10.0f, 4.0f, 1, 1, 3.0f, false);
}

GameObject* MachineGunMuzzleFlash::Clone() const
{
    return new (std::nothrow) MachineGunMuzzleFlash(*this);
}

int MachineGunMuzzleFlash::HandleMessage(int number, MessageArg* a1, MessageArg* a2)
{
    if (number == kMsgSetLauncher && a1 != nullptr)
        mLauncherId = a1->GetUnsigned();
    // The base gets the launcher message as well; storing the id here does not use it up.
    return MuzzleFlash::HandleMessage(number, a1, a2);
}

void MachineGunMuzzleFlash::Move(float)
{
    ObjectManager* objects = WorldObjects();
    // Without a launcher the flash stays at the position and orientation it already has. The early
    // returns below have the same effect, for instance once the weapon is gone.
    if (objects == nullptr || mLauncherId == kNoObjectId)
        return;
    // Held by id instead of pointer, so a weapon that no longer exists is simply not found. The
    // cast also turns away an id that belongs to another kind of object.
    auto* weapon = dynamic_cast<Weapon*>(objects->FindObject(mLauncherId));
    if (weapon == nullptr)
        return;
    Actor* vehicle = weapon->GetOwner();
    Vector3 muzzle;
    Quat turn;
    if (vehicle == nullptr || !weapon->GetMuzzlePose(muzzle, turn))
        return;
    // The muzzle pose is relative to the vehicle, so it is turned, scaled and then moved. An
    // unturned vehicle at (100, 0, 0) with scale 2 and a muzzle at (3, 0, 1) puts the flash at
    // (106, 0, 2). Only the x scale is read, so the scale is taken to be the same on all axes.
    mPosition = vehicle->mPosition + vehicle->mScale.x * vehicle->mOrientation.Rotate(muzzle);
    mOrientation = QuatMultiply(vehicle->mOrientation, turn);
}

void MachineGunMuzzleFlash::Draw(int32_t pass)
{
    Vector3 facing;
    // Here facing only serves the test of whether to draw in this pass; the sprites below face
    // along the barrel's own axes.
    if (!GetEffectFacing(pass, facing))
        return;
    EffectBlending blending(EffectBlending::ColorKey::kOn);
    const Vector3 f = mOrientation.Rotate(Vector3::kXAxis);
    const Vector3 s = mOrientation.Rotate(Vector3::kYAxis);
    // Drawn once in each direction, for a view from ahead of the barrel and one from behind.
    mStar->Draw(f, mPosition);
    mStar->Draw(-f, mPosition);
    // One unit forward of the muzzle, as f is a turned unit axis. The two side sprites stand at
    // the same place and face opposite ways.
    const Vector3 ahead = mPosition + f;
    mSideA->Draw(-s, ahead);
    mSideB->Draw(s, ahead);
}

bool MachineGunMuzzleFlash::SaveState(std::ostream& out)
{
    if (!MuzzleFlash::SaveState(out))
        return false;
    if (ObjectManager::CurrentStateForm() > ObjectManager::kFirstStateForm)
        WriteStateUInt32(out, mLauncherId);
    return out.good();
}

bool MachineGunMuzzleFlash::LoadState(std::istream& in)
{
    if (!MuzzleFlash::LoadState(in))
        return false;
    if (ObjectManager::CurrentStateForm() <= ObjectManager::kFirstStateForm)
        return true;
    // Read into a local first, so a short stream leaves the launcher as it was.
    uint32_t launcher = kNoObjectId;
    if (!ReadStateUInt32(in, launcher)) {
        LogLine("MachineGunMuzzleFlash: short flash state");
        return false;
    }
    mLauncherId = launcher;
    return true;
}
