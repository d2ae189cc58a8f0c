/*
 * Takes a snapshot of each force's platoons and vehicles and later measures losses against it.
 * Filling copies names, categories and ids out of the world. Counting live vehicles then goes back
 * over the same rows and marks what has gone, so a fill has to come before a count. Losses are the
 * filled total minus the last live count. The getters read the stored rows, except that the enemy
 * sums also ask the rules engine which team each force is on. Writing and reading pass the rows
 * through a stream in one fixed field order.
 */
#include "game/ForceRoster.h"

#include <istream>
#include <ostream>
#include <string>

#include "app/GameApp.h"
#include "game/Force.h"
#include "game/RulesEngine.h"
#include "units/Unit.h"
#include "world/GameObject.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"
#include "world/WorldAccess.h"

void ForceRoster::Fill(int row, const Force* force)
{
    // A row outside 0..4 is ignored, here and in CountLive.
    if (row < 0 || row >= kRows)
        return;
    Row& target = mRows[row];
    // The reset comes first because empty slots are skipped below and would otherwise keep old
    // records. It also sets the live count to 0, so until CountLive runs, the lost figure equals
    // the whole total.
    target = Row();
    if (force == nullptr)
        return;
    for (int slot = 0; slot < kPlatoons; ++slot) {
        const Unit* platoon = force->GetPlatoon(slot);
        if (platoon == nullptr)
            continue;
        RosterPlatoon& record = target.mPlatoons[slot];
        record.mCommander = platoon->mCommander;
        record.mPlatoonId = platoon->mId;
        for (int v = 0; v < RosterPlatoon::kVehicleSlots; ++v) {
            if (const Actor* vehicle = platoon->GetVehicle(v)) {
                record.mCategory[v] = vehicle->GetCategory();
                record.mVehicleName[v] = vehicle->mGameName;
            }
        }
    }
    const ObjectManager* objects = WorldObjects();
    if (objects == nullptr)
        return;
    // The total comes from the world's objects by force index, not from the platoon slots, so a
    // vehicle outside the sixteen platoons counts too, whatever its damage state.
    for (const GameObject* object : objects->GetAllObjects())
        if (object != nullptr && (object->mFlags & kFlagActor) != 0 && object->mForce == force->mIndex)
            ++target.mVehicleTotal;
}

void ForceRoster::CountLive(int row, const Force* force)
{
    if (row < 0 || row >= kRows)
        return;
    Row& target = mRows[row];
    target.mVehiclesLive = force != nullptr ? force->CountLiveVehicles() : 0;
    for (int slot = 0; slot < kPlatoons; ++slot) {
        RosterPlatoon& record = target.mPlatoons[slot];
        const Unit* platoon = force != nullptr ? force->GetPlatoon(slot) : nullptr;
        // Another platoon now in the slot is treated as none, so its vehicles cannot stand in for
        // the recorded ones.
        if (platoon != nullptr && platoon->mId != record.mPlatoonId)
            platoon = nullptr;
        for (int v = 0; v < RosterPlatoon::kVehicleSlots; ++v) {
            // A destroyed vehicle may have been taken out of its slot.
            const Actor* vehicle = platoon != nullptr ? platoon->GetVehicle(v) : nullptr;
            // A slot that was empty at the fill has category -1 and is never marked lost.
            record.mVehicleLost[v] = record.mCategory[v] != -1 &&
                                     (vehicle == nullptr || vehicle->mDamageState == PhysicalObject::kDestroyed);
        }
    }
}

// Answers as of the last CountLive, since Fill clears the marks. An index out of range gives
// false.
bool ForceRoster::IsVehicleLost(int force, int platoon, int vehicle) const
{
    const RosterPlatoon* record = PlatoonOf(force, platoon);
    return record != nullptr && vehicle >= 0 && vehicle < RosterPlatoon::kVehicleSlots &&
           record->mVehicleLost[vehicle];
}

void ForceRoster::FillAll()
{
    // Without a rules engine each row gets a null force and is emptied.
    for (int row = 0; row < kRows; ++row)
        Fill(row, WorldRules() != nullptr ? WorldRules()->GetForce(row) : nullptr);
}

void ForceRoster::Clear()
{
    for (int row = 0; row < kRows; ++row)
        Fill(row, nullptr);
}

const ForceRoster::Row* ForceRoster::RowOf(int force) const
{
    return force >= 0 && force < kRows ? &mRows[force] : nullptr;
}

// Checks both indices for the per-platoon getters, which then handle just the null result.
const RosterPlatoon* ForceRoster::PlatoonOf(int force, int platoon) const
{
    const Row* row = RowOf(force);
    return row != nullptr && platoon >= 0 && platoon < kPlatoons ? &row->mPlatoons[platoon] : nullptr;
}

int32_t ForceRoster::GetCommanderIndex(int force, int platoon) const
{
    const RosterPlatoon* record = PlatoonOf(force, platoon);
    // An index out of range gives 0, the same value an empty record holds.
    return record != nullptr ? record->mCommander : 0;
}

String ForceRoster::GetVehicleName(int force, int platoon, int vehicle) const
{
    const RosterPlatoon* record = PlatoonOf(force, platoon);
    if (record == nullptr || vehicle < 0 || vehicle >= RosterPlatoon::kVehicleSlots)
        return String("");
    return record->mVehicleName[vehicle];
}

int ForceRoster::GetFirstOccupiedPlatoon(int force) const
{
    const Row* row = RowOf(force);
    if (row == nullptr)
        return 0;
    // Looks at vehicle categories, not platoon ids, so a platoon recorded without vehicles is
    // passed over.
    for (int slot = 0; slot < kPlatoons; ++slot)
        for (int32_t category : row->mPlatoons[slot].mCategory)
            if (category != -1)
                return slot;
    return 0;
}

int32_t ForceRoster::GetForceVehicleTotal(const Force* force) const
{
    const Row* row = force != nullptr ? RowOf(force->mIndex) : nullptr;
    return row != nullptr ? row->mVehicleTotal : 0;
}

int32_t ForceRoster::GetForceVehiclesLost(const Force* force) const
{
    const Row* row = force != nullptr ? RowOf(force->mIndex) : nullptr;
    // With 12 vehicles at the fill and 9 at the last count, this gives 3.
    return row != nullptr ? row->mVehicleTotal - row->mVehiclesLive : 0;
}

// Adds up one figure, picked from the row by count, over the enemy forces. Teams are read from the
// rules engine at the time of the call, figures from the row with the same slot number. With
// forces on teams 0, 1, 1 and 4, asking for team 0 adds the two rows of team 1.
template <typename Count>
int32_t ForceRoster::SumEnemies(int team, Count count) const
{
    int32_t sum = 0;
    for (int slot = 0; slot < kRows; ++slot) {
        const Force* force = WorldRules() != nullptr ? WorldRules()->GetForce(slot) : nullptr;
        if (force != nullptr && force->mTeam != team && force->mTeam != Force::kNoTeam)
            sum += count(mRows[slot]);
    }
    return sum;
}

int32_t ForceRoster::GetEnemyVehicleTotal(int team) const
{
    return SumEnemies(team, [](const Row& row) { return row.mVehicleTotal; });
}

int32_t ForceRoster::GetEnemyVehiclesLost(int team) const
{
    return SumEnemies(team, [](const Row& row) { return row.mVehicleTotal - row.mVehiclesLive; });
}

// No counts or markers are written, so Read must take the same fields in the same order, and
// changing kRows, kPlatoons or kVehicleSlots changes the record's layout.
void ForceRoster::Write(std::ostream& out) const
{
    for (const Row& row : mRows) {
        for (const RosterPlatoon& record : row.mPlatoons) {
            WriteStateInt32(out, record.mCommander);
            WriteStateUInt32(out, record.mPlatoonId);
            for (int v = 0; v < RosterPlatoon::kVehicleSlots; ++v) {
                WriteStateInt32(out, record.mCategory[v]);
                record.mVehicleName[v].WriteString(out);
            }
        }
        WriteStateInt32(out, row.mVehicleTotal);
        WriteStateInt32(out, row.mVehiclesLive);
    }
}

// Values go straight into the rows, so after a failure the records already read stay replaced and
// the later ones keep their old contents.
bool ForceRoster::Read(std::istream& in)
{
    for (Row& row : mRows) {
        for (RosterPlatoon& record : row.mPlatoons) {
            if (!ReadStateInt32(in, record.mCommander) || !ReadStateUInt32(in, record.mPlatoonId))
                return false;
            for (int v = 0; v < RosterPlatoon::kVehicleSlots; ++v) {
                if (!ReadStateInt32(in, record.mCategory[v]) || !record.mVehicleName[v].ReadString(in))
                    return false;
                // The name is shortened after it has been read in full, which leaves the stream at
                // the next field.
                if (record.mVehicleName[v].Length() > kMaxNameLength)
                    record.mVehicleName[v] =
                        String(std::string(record.mVehicleName[v], kMaxNameLength).c_str());
            }
        }
        if (!ReadStateInt32(in, row.mVehicleTotal) || !ReadStateInt32(in, row.mVehiclesLive))
            return false;
    }
    return true;
}
