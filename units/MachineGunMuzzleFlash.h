// A machine gun's flash: the muzzle-flash sprite plus three single-cell
// sprites drawn along the barrel. Each update it follows the launching
// weapon's muzzle.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>

#include "units/MuzzleFlash.h"

class MachineGunMuzzleFlash : public MuzzleFlash
{
public:
    MachineGunMuzzleFlash();
    MachineGunMuzzleFlash(const MachineGunMuzzleFlash& other);
    ~MachineGunMuzzleFlash() override;

    GameObject* Clone() const override;
    // 22 stores the launching weapon's id, then MuzzleFlash's handling.
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override;
    void Move(float dt) override;
    void Draw(int32_t pass) override;
    // After VisibleObject's state (from the second form on): the launcher.
    bool LoadState(std::istream& in) override;
    bool SaveState(std::ostream& out) override;

    std::unique_ptr<WorldSprite> mStar;   // "mgflash3.tga", seen along the barrel
    std::unique_ptr<WorldSprite> mSideA;  // "mgflash1.tga"
    std::unique_ptr<WorldSprite> mSideB;  // "mgflash2.tga"
    uint32_t mLauncherId;

private:
    void SetupBarrelSprites();
};
