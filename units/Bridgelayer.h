// A tracked vehicle that carries a bridge: it lays it across a gap as a
// bridge object of its own ("MTU72Bridge" from the "MTU-72", every other
// one a "WolverineBridge"), and takes it up again, playing a five-second
// animation of its bridge parts and three sounds each way.
#pragma once

#include <cstdint>
#include <cstdio>
#include <istream>
#include <ostream>

#include "units/Tracked.h"

class KitModel;
class SoundBuffer;
class Vector2;

class Bridgelayer : public Tracked
{
public:
    // The laying animation runs from 0 to this clock; taking up runs back.
    static constexpr float kAnimationTime = 5.0f;
    // The start sound plays before this clock, the end sound after kEndSoundTime.
    static constexpr float kStartSoundTime = 1.25f;
    static constexpr float kEndSoundTime = 3.0f;
    // From this clock on the laid bridge stands in for the vehicle's own
    // bridge parts.
    static constexpr float kMTU72HandOverTime = 4.25f;
    static constexpr float kWolverineHandOverTime = 4.5f;
    static constexpr const char* kStartSound = "ve_brs.wav";
    static constexpr const char* kLoopSound = "ve_brl.wav";
    static constexpr const char* kEndSound = "ve_bre.wav";
    // The game name whose bridge and animation differ from all others.
    static constexpr const char* kMTU72Name = "MTU-72";
    static constexpr const char* kMTU72Bridge = "MTU72Bridge";
    static constexpr const char* kWolverineBridge = "WolverineBridge";

    Bridgelayer();
    // Copies the spare value, both flags, the clock and the direction;
    // starts without sounds.
    Bridgelayer(const Bridgelayer& other);
    ~Bridgelayer() override;

    GameObject* Clone() const override;
    bool ReadState(std::istream& in) override;
    bool DumpState(std::ostream& out) override;
    bool LoadState(std::istream& in) override;
    bool SaveState(std::ostream& out) override;
    // Actor's handling, then 78 (lay), 79 (take up) and 90 (animation).
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override;
    // Actor's record, then float32 spare.
    bool ReadTemplate(FILE* file) override;
    // Tracked's step, then the clock, the sounds and the part motion.
    void Move(float dt) override;
    bool IsBridgeLaid() const override { return mBridgeLaid; }

    // The bridge's placement for the two end points on the ground: heading
    // and pitch of the deck and its length in three dimensions.
    struct BridgeSpan
    {
        float heading;
        float pitch;
        float length;
    };
    static BridgeSpan ComputeSpan(const Vector2& start, float startHeight, const Vector2& end, float endHeight);
    // The bridge template this vehicle lays.
    const char* GetBridgeTemplateName() const;
    // Shows or hides "Bridge1" and "Bridge2" where the kit has them.
    void SetBridgePartsVisible(bool visible);

    // Read from the template and cloned; not used.
    float mBridgeSpare = 0.0f;
    // Saved by SaveState/LoadState and DumpState/ReadState, after Tracked's,
    // in this order.
    bool mBridgeLaid = false;
    bool mBridgeAnimating = false;
    float mBridgeClock = 0.0f;     // seconds
    float mBridgeDirection = 1.0f; // +1 laying, -1 taking up

    SoundBuffer* mBridgeStartSound = nullptr;
    SoundBuffer* mBridgeLoopSound = nullptr;
    SoundBuffer* mBridgeEndSound = nullptr;

private:
    // The saved fields as read, before they are checked and taken.
    struct BridgeState
    {
        bool laid;
        bool animating;
        float clock;
        float direction;
    };
    // Holds the clock to a number and the direction to +-1; a laid bridge
    // hides the vehicle's bridge parts.
    void TakeBridgeState(const BridgeState& state);
    void OnLayBridge(const MessageArg* a1, const MessageArg* a2);
    void OnRetrieveBridge(const MessageArg* a1);
    void OnBridgeExtent(const MessageArg* a1, const MessageArg* a2);
    // Steps of the animation.
    void StepClock(float dt);
    void UpdateBridgeSounds();
    void MoveMTU72Parts(float dt);
    void MoveWolverineParts(float dt);
    // Past the hand-over clock the bridge parts show while the bridge is
    // not laid.
    void ShowCarriedBridge();
    // Forgets the start and end sounds (they play out) and releases the loop.
    void DropBridgeSounds();
    SoundBuffer* StartBridgeSound(const char* name, bool looped);
    bool IsMTU72() const;
};
