// One gun shell in flight: an invisible world object that lands on a timer.
// Told its target, it works out the time a shell at 343 units per second
// takes to get there; at impact it moves to the aim point, leaves an
// explosion (or debris, for the heavy artillery guns), hits everything within
// 100 units and any bridge under it, and removes itself.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "core/Vector3.h"
#include "orders/OrderTarget.h"
#include "world/GameObject.h"

class Projectile : public GameObject
{
public:
    // Seconds per world unit of flight (1 / 343).
    static constexpr float kSecondsPerUnit = 0.002915452f;
    // Radius of the blast in world units.
    static constexpr float kBlastRadius = 100.0f;
    // Lifetime of the debris of a heavy gun's shell.
    static constexpr float kDebrisLifetime = 10.0f;

    Projectile();
    // Copies the damage and the launcher; no target, the largest time.
    Projectile(const Projectile& other);

    GameObject* Clone() const override;
    void BindResources(FILE* file) override;
    void Update(float dt) override;
    bool ReadState(std::istream& in) override;
    bool DumpState(std::ostream& out) override;
    bool LoadState(std::istream& in) override;
    bool SaveState(std::ostream& out) override;
    // 21, 22, 38, 39 and 40, then GameObject's; plus 1 for 21.
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override;

    // Whether the launcher's game name is one of the heavy artillery guns
    // whose shells leave debris rather than an explosion.
    static bool IsHeavyGun(const String& gameName);

    int32_t mDamageKind;
    int32_t mDamage;
    // Saved by SaveState/LoadState and DumpState/ReadState, in this order.
    OrderTarget mTarget;
    float mTimeToImpact; // seconds
    uint32_t mLauncherId; // the weapon that fired it
    Vector3 mAimError;

private:
    void Impact();
    void MakeImpactEffect(const Vector3& point);
    void SetTarget(const OrderTarget& target, MessageArg* aimError);
    // Checks a read time to impact and aim error against the target read
    // before them: false, with one line, when one cannot be used; a time
    // longer than the flight left is brought down to it.
    bool TakeFlight(float& time, const Vector3& aimError);
};
