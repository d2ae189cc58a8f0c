// One side's army in a mission: its platoons, the objects it watches and has
// spotted, its name, side and team, the local player's selected platoon, its
// result, losses and kills, and its force set-up state. The rules engine owns
// the five force slots; slot 0 is the neutral force.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "core/DynamicArray.h"
#include "core/RBTree.h"
#include "core/String.h"
#include "core/Vector2.h"
#include "orders/EnemySpottedAnnouncer.h"

class CAS;
class GameObject;
class MessageArg;
class Unit;
class Vector3;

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
    // Seconds before the selection moves on from a destroyed platoon.
    static constexpr float kReselectDelay = 5.0f;
    // mResult values.
    static constexpr int32_t kUndecided = 0;
    static constexpr int32_t kWon = 1;
    static constexpr int32_t kLost = 2;

    Force(const char* name, bool computer);
    virtual ~Force();

    Force(const Force&) = delete;
    Force& operator=(const Force&) = delete;

    // Stores the slot index 0..4 and binds the announcer, when there is
    // one, to it.
    void SetIndex(int index);

    // The messages addressed to this force; the announcer's result for the
    // messages it takes (15, 30, 31), else 0.
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2);

    // The selected platoon, or null when none is selected or it no longer
    // exists.
    Unit* GetSelectedPlatoon() const;

    // At mission load: every platoon of the world that belongs to this force
    // and is not close air support, in the world's order, each told its
    // slot. A force played by a human then selects its first platoon.
    void BuildPlatoonList();

    // Records of own objects destroyed and of enemy objects destroyed.
    void AddLoss(uint32_t victim, uint32_t killer);
    void AddKill(uint32_t victim, uint32_t killer);
    // Deletes every loss and kill record.
    void ClearLossesAndKills();

    int GetPlatoonCount() const { return static_cast<int>(mPlatoons.mCount); }
    // The slot 0..15 holding the id, -1 when none does (or the force holds
    // fewer ids than that).
    int GetPlatoonSlot(uint32_t id) const;
    // The platoon of a slot 0..15; null when the slot is empty, holds no
    // existing platoon or lies beyond the force's list.
    Unit* GetPlatoon(int slot) const;
    int CountLiveVehicles() const;
    int CountLivePlatoons() const;

    // The set-up points of the force's slot times the budget percentage,
    // divided by 100 toward zero.
    int32_t GetBudget() const;

    // ---- force set-up (networked games) ----
    // At mission load: every close-air-support object of this force, with
    // its uses as loaded.
    void BuildSupportList();
    // The support object of an index into mSupport, null when it no longer
    // exists.
    CAS* GetSupport(int index) const;
    // Uses left over all support objects.
    int32_t GetSupportCharges() const;
    // The price of one support level: the support objects' costs summed.
    int32_t GetSupportLevelCost() const;
    int32_t GetSupportLevel() const { return mSupportLevel; }
    // Live vehicles exist and a support object is free with uses left.
    bool HasSupportReady() const;
    // Networked, set-up on, a budget above 0 and a placement radius of this
    // force in the world.
    bool IsPlacementActive() const;
    // mSetupLocked while placement is active, true otherwise.
    bool IsSetupLocked() const;
    // Inside or on one of this force's placement radii.
    bool IsPointInPlacementArea(const Vector2* point) const;
    // Locked, or some platoon has vehicles and every one that has stands in
    // a placement radius.
    bool ArePlatoonsPlaced() const;
    // Tells every platoon (message 102) and gives the support objects their
    // loaded uses when locking, the bought level when unlocking.
    void SetSetupLocked(bool locked);
    // A vehicle of the template for the platoon, paid from the budget. True
    // when the platoon took it; every refusal leaves the points alone.
    bool AddVehicle(uint32_t platoon, const String& templateName);
    // The reverse: the platoon gives a vehicle of the template back and the
    // cost is refunded (spent never below 0).
    bool RemoveVehicle(uint32_t platoon, const String& templateName);

    // ---- sensors and sightings ----
    // One of the 16 platoons has a live vehicle that can carry out
    // message 63.
    bool HasPlatoonWithCapability() const;
    // One of the 16 platoons' front order is an artillery request that has
    // not finished yet (its done flag clear; an empty queue counts too).
    bool HasPendingArtilleryRequest() const;
    // The control panel's name for the same check.
    bool HasPlatoonWithOpenType6Order() const { return HasPendingArtilleryRequest(); }
    // Some platoon with live vehicles has the point in sensor range.
    bool IsPointInSensorRange(const Vector3* point) const;
    // Some platoon sees the point (each trying only its first vehicle when
    // firstOnly is set).
    bool CanSeePoint(const Vector3* point, bool firstOnly) const;
    // Each watched object that is active or a bridge and lies strictly
    // inside the sphere goes into the result with the game time.
    void GetWatchedObjectsInRadius(RBTree<uint32_t, float>& result, const Vector3* centre, float radius) const;
    // The announcer's knowledge of a sighting: the set of platoon slots
    // that see it; false (0 stored) without an announcer or a record.
    bool AnnouncerQuery(uint32_t id) const;
    bool AnnouncerLookup(uint32_t id, uint32_t& bits) const;

    // Null clears the selection only. Otherwise the previous platoon is
    // deselected and this one selected; for the local force it also becomes
    // the arbiter's selected platoon.
    void SelectPlatoon(Unit* platoon);
    void DeselectPlatoon();

    // The platoon the selection moves to from the selected one: the local
    // force's next platoon with live vehicles, then the allies', then
    // anyone's, else the local force's first platoon that had vehicles.
    Unit* FindNextPlatoon() const;
    Unit* FindPreviousPlatoon() const;
    // The walk behind both, from a given start platoon (may be null).
    static Unit* FindPlatoonFrom(const Unit* start, bool forward);

    // The journal record: name, index, team, result, selected platoon and
    // reselection timer. Reading selects the stored platoon; false on a
    // short or bad record.
    void WriteJournal(std::ostream& out) const;
    bool ReadJournal(std::istream& in);

    // One tick: the local force moves on from a selected platoon with no
    // live vehicles after 5 s.
    void Update(float dt);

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
    // Voices the force's sightings; made with the force and bound by
    // SetIndex (while null, messages 15, 30 and 31 answer 0).
    std::unique_ptr<EnemySpottedAnnouncer> mAnnouncer;

private:
    void OnForceResult(MessageArg* a1);
    void OnAddPlatoon(MessageArg* a1);
    void OnSpotted(MessageArg* a1, bool spotted);
    void OnSelectPlatoon(MessageArg* a1);
    // Messages 70, 77 and 112.
    void OnRequestSupport(MessageArg* a1, MessageArg* a2);
    void OnCreateMinefield(MessageArg* a1, MessageArg* a2);
    void OnCommanderEffects(MessageArg* a1);
    // Set-up messages 97 to 104 (102 and 103 aside).
    void OnPlacePlatoon(MessageArg* a1, MessageArg* a2);
    void OnBuySupport();
    void OnSellSupport();
    void OnResetSetup();
    // Every support object's uses.
    void SetSupportUses(int32_t uses);
    // Moves the selection on from a platoon without live vehicles.
    void Reselect();
};
