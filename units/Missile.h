// A bomb that steers itself: launched by a missile weapon, it sets its thrust
// every physics step to reach its target (leading a moving one), hits it when
// it enters the target's box, and trails a fading smoke trail.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "core/Vector3.h"
#include "units/Bomb.h"

class Missile : public Bomb
{
public:
    // Launch speed along its own x axis, and the thrust limit.
    static constexpr float kLaunchSpeed = 150.0f;
    static constexpr float kMaxThrust = 45.0f;
    // Speed (units per second) used to lead a target and on the final run.
    static constexpr float kTerminalSpeed = 300.0f;
    static constexpr float kTrailFadeTime = 5.0f;

    Missile();
    // Copies the air-target flag and launch range; no trail.
    Missile(const Missile& other);
    // The trail fades out on its own.
    ~Missile() override;

    GameObject* Clone() const override;
    void Update(float dt) override;
    bool ReadState(std::istream& in) override;
    bool DumpState(std::ostream& out) override;
    bool LoadState(std::istream& in) override;
    bool SaveState(std::ostream& out) override;
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override;
    void Draw(int32_t pass) override;
    // Guidance: the thrust of this step from gravity in the missile's frame.
    void ApplyControls(const Vector3& gravity) override;

    // The guidance from the aim point D in the missile's frame: the local
    // thrust, with the final run's velocity set and the target dropped
    // close to the aim point.
    Vector3 SteerTowards(const Vector3& d, const Vector3& gravity);
    // Whether the point lies in the object's box, scaled, bounds included.
    static bool IsInsideBox(const PhysicalObject& object, const Vector3& point);
    // The middle of the object's box in the world: what the missile steers
    // at, so that its path runs through the box the fuse looks for.
    static Vector3 BoxMiddle(const PhysicalObject& object);

    // The trail, looked up by its id each tick (the trail may go first).
    GameObject* mTrail; // not owned
    uint32_t mTrailId;
    // Saved after Bomb's, in this order (the trail by its id).
    int32_t mAirTarget; // 1 for a helicopter or aeroplane target
    float mLaunchRange; // squared distance at launch x 0.25
    Vector3 mAimError;

private:
    void FollowWithTrail();
    GameObject* FindTrail();
    void DrawFlightLines();
};
