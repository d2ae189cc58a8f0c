// The after-action tallies: every force's platoons and vehicles as the battle
// began, and each force's live vehicles when last counted. Names and
// categories are copies, so the roster outlives the world's objects.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "core/String.h"

class Force;

struct RosterPlatoon
{
    static constexpr int kVehicleSlots = 5;

    int32_t mCommander = 0;
    uint32_t mPlatoonId = 0;
    // -1 for an empty vehicle slot.
    int32_t mCategory[kVehicleSlots] = {-1, -1, -1, -1, -1};
    String mVehicleName[kVehicleSlots];
    // Vehicles of the fill that were gone when the live vehicles were last
    // counted (the report marks them). Not part of the journal: the count
    // at the battle's end sets them again.
    bool mVehicleLost[kVehicleSlots] = {};
};

class ForceRoster
{
public:
    static constexpr int kRows = 5;
    static constexpr int kPlatoons = 16;
    // Longest vehicle name kept from a journal.
    static constexpr int kMaxNameLength = 1023;

    struct Row
    {
        RosterPlatoon mPlatoons[kPlatoons];
        int32_t mVehicleTotal = 0;
        int32_t mVehiclesLive = 0;
    };

    // Row 0..4 from the force's 16 platoon slots and its vehicles in the
    // world; without a force the row is emptied.
    void Fill(int row, const Force* force);
    // Every row from the rules engine's force slots.
    void FillAll();
    void Clear();
    // The row's live vehicles from the force, and which vehicles of each
    // platoon's fill are destroyed or gone from it since.
    void CountLive(int row, const Force* force);
    bool IsVehicleLost(int force, int platoon, int vehicle) const;

    int32_t GetCommanderIndex(int force, int platoon) const;
    String GetVehicleName(int force, int platoon, int vehicle) const;
    // The first platoon slot with a vehicle, 0 when none has.
    int GetFirstOccupiedPlatoon(int force) const;
    int32_t GetForceVehicleTotal(const Force* force) const;
    int32_t GetForceVehiclesLost(const Force* force) const;
    // Over the existing forces of another team than the given one, team 4
    // (none) never counting.
    int32_t GetEnemyVehicleTotal(int team) const;
    int32_t GetEnemyVehiclesLost(int team) const;

    // The roster's part of the rules engine's journal. Read returns false on
    // a short or bad record and stops there.
    void Write(std::ostream& out) const;
    bool Read(std::istream& in);

    Row mRows[kRows];

private:
    const Row* RowOf(int force) const;
    const RosterPlatoon* PlatoonOf(int force, int platoon) const;
    template <typename Count>
    int32_t SumEnemies(int team, Count count) const;
};
