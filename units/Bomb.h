// A physical munition that falls under the world's physics: dropped by close
// air support, it bursts when it lands or is hit. Its motion flags are the
// collision mask: 20 (respond, ground check) until armed half a second after
// its damage is set, then 60 (also collider and mover).
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "orders/OrderTarget.h"
#include "world/PhysicalObject.h"

class Bomb : public PhysicalObject
{
public:
    static constexpr float kMass = 10.0f;
    static constexpr float kArmingTime = 0.5f;
    static constexpr uint32_t kSafeCollisionMask = 20;
    static constexpr uint32_t kArmedCollisionMask = 60;
    static constexpr float kBlastRadius = 100.0f;
    static constexpr float kDebrisLifetime = 5.0f;

    Bomb();
    // Copies the damage; restarts the target, launcher and age.
    Bomb(const Bomb& other);

    GameObject* Clone() const override;
    void Update(float dt) override;
    bool ReadState(std::istream& in) override;
    bool DumpState(std::ostream& out) override;
    bool LoadState(std::istream& in) override;
    bool SaveState(std::ostream& out) override;
    // PhysicalObject's handling first; then 10, 21, 22, 38, 39 and 40.
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override;

    // Debris at the bomb (a 5 s "Gibs").
    void BurstDebris();
    // Message 10 to every collidable within 100 units but munitions and the
    // launcher, and to a bridge under the bomb.
    void Blast();
    // Turns the orientation so that the nose (x axis) points along the
    // flight; nothing at a standstill.
    void NoseAlongFlight();

    // Saved by SaveState/LoadState and DumpState/ReadState, in this order.
    OrderTarget mTarget;
    int32_t mDamage;
    int32_t mDamageKind;
    uint32_t mLauncherId; // aircraft or weapon; never hit by the blast
    float mAge; // seconds since the damage was set, counted up to 0.5

private:
    // Message 10: burst (and, hit by no shooter, blast), then go.
    void OnStruck(const MessageArg* a1);
    // Ends a state read: on a failed stream logs failLine and keeps the
    // fields; otherwise stores the values read.
    bool CommitMunitionState(const std::istream& in, const char* failLine, int32_t damage, int32_t kind,
                             uint32_t launcher, float age);
};
