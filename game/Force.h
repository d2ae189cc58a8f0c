// One side's army in a mission: its platoons, the objects it watches and has
// spotted, its name, side and team, the local player's selected platoon, its
// result, losses and kills, and its force set-up state. The rules engine owns
// the five force slots; slot 0 is the neutral force.
#pragma once

#include <cstdint>

#include "core/DynamicArray.h"
#include "core/RBTree.h"
#include "core/String.h"
#include "core/Vector2.h"

class GameObject;
class MessageArg;
class Unit;

// One destroyed object and the object that destroyed it.
struct KillRecord
{
    uint32_t mVictim;
    uint32_t mKiller;
};

class Force
{
public:
    static constexpr int kPlatoonSlots = 16;
    // The team of a force that has none.
    static constexpr int32_t kNoTeam = 4;
    // mResult values.
    static constexpr int32_t kUndecided = 0;
    static constexpr int32_t kWon = 1;
    static constexpr int32_t kLost = 2;

    Force(const char* name, bool computer);
    virtual ~Force();

    Force(const Force&) = delete;
    Force& operator=(const Force&) = delete;

    // Stores the slot index 0..4.
    void SetIndex(int index);

    // The messages addressed to this force; the result is 0 for the
    // messages handled here so far.
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2);

    // The selected platoon, or null when none is selected or it no longer
    // exists.
    Unit* GetSelectedPlatoon() const;

    // Deletes every loss and kill record.
    void ClearLossesAndKills();

    DynamicArray<uint32_t> mPlatoons;
    RBTree<uint32_t, GameObject*> mWatchedObjects;
    RBTree<uint32_t, Vector2> mSpottedObjects;
    String mName;
    int32_t mIndex;
    int32_t mSide;
    int32_t mTeam;
    bool mAnnouncerActive;
    bool mComputer;
    int32_t mResult;
    uint16_t mCollectedPlatoons;
    uint32_t mSelectedPlatoon;
    bool mCommanderEffects;
    int32_t mBudgetPercent;
    float mReselectTimer;
    int32_t mPointsSpent;
    int32_t mSupportLevel;
    bool mSetupLocked;
    DynamicArray<KillRecord*> mLosses;
    DynamicArray<KillRecord*> mKills;
    DynamicArray<uint32_t> mSupport;
    DynamicArray<int32_t> mSupportDefaultUses;

private:
    void OnForceResult(MessageArg* a1);
};
