// The force block of a mission file: the forces, their sides, budgets and
// teams.
#include <cstring>

#include "app/GameApp.h"
#include "core/LogStream.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/Force.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "world/GameObject.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

namespace {

constexpr size_t kTextField = 32;
// The block always holds four entries, for forces 1 to 4; slot 0 has none.
constexpr int kBlockForces = 4;
constexpr int kTeamLists = 4;

bool ReadBytes(FILE* file, void* bytes, size_t size)
{
    return std::fread(bytes, 1, size, file) == size;
}

bool ReadInt32(FILE* file, int32_t& value)
{
    uint8_t bytes[4];
    if (!ReadBytes(file, bytes, sizeof bytes))
        return false;
    // Assembles the value lowest byte first, whatever the host's byte order: bytes 1, 2, 0, 0 give
    // 1 + 512 = 513. The unsigned casts keep a high top byte from overflowing a signed shift.
    value = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                 static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

bool SkipBytes(FILE* file, size_t size)
{
    // Reads in pieces of up to 128 bytes, so 460 bytes go as 128, 128, 128 and 76. Reading instead
    // of seeking makes a file that ends early show up as a failure.
    char bytes[kTextField * kBlockForces];
    while (size > 0) {
        const size_t part = size < sizeof bytes ? size : sizeof bytes;
        if (!ReadBytes(file, bytes, part))
            return false;
        size -= part;
    }
    return true;
}

// Gives every force index of a comma-separated list the team. The list ends
// at its first NUL or at the field's end; a piece without digits and an
// index outside 0..4 assign nothing.
void AssignTeam(RulesEngine& rules, const char (&field)[kTextField], int team)
{
    const size_t length = strnlen(field, kTextField);
    size_t i = 0;
    while (i < length) {
        while (i < length && field[i] == ' ')
            ++i;
        int64_t index = 0;
        bool digits = false;
        for (; i < length && field[i] >= '0' && field[i] <= '9'; ++i) {
            digits = true;
            // Stops growing once past 5, so a long run of digits cannot overflow: "999" stays at 9
            // and is rejected below, while "03" still gives 3.
            if (index <= RulesEngine::kForceSlots)
                index = index * 10 + (field[i] - '0');
        }
        if (digits && index < RulesEngine::kForceSlots)
            rules.SetForceTeam(static_cast<int>(index), team);
        // Whatever follows the number is skipped up to the comma: "1 2,3" assigns forces 1 and 3.
        while (i < length && field[i] != ',')
            ++i;
        ++i;
    }
}

bool IsComputerForce(const RulesEngine& rules, int slot)
{
    // In a network game a force without a player is the computer's; otherwise every force but the
    // local one is.
    if (rules.mSessionMode == kSessionNetworked)
        return rules.mForcePlayer[slot] == kNetIdIllegal;
    return slot != rules.mLocalForce;
}

} // namespace

// The reads must add up to kForceBlockSize: 64 skipped, 4 count, 16 sides, 128 skipped, 16
// budgets, 4 value, 128 team lists and 100 skipped make 460.
bool Arbiter::ReadForceSetup(FILE* file)
{
    if (file == nullptr || WorldRules() == nullptr)
        return false;
    RulesEngine& rules = *WorldRules();
    int32_t count = 0;
    if (!SkipBytes(file, 2 * kTextField) || !ReadInt32(file, count))
        return false;
    // Checked before ResetForces, so a bad count leaves the existing forces untouched.
    if (count < 0 || count > kBlockForces) {
        gLogStream << "[MISSION LOAD] Bad force count " << count << " in the force block\n";
        gLogStream.Flush();
        return false;
    }
    rules.ResetForces(count);
    // All four sides are read whatever the count, to keep the file position right: a count of 2
    // creates forces 1 and 2 and discards two values.
    for (int i = 1; i <= kBlockForces; ++i) {
        int32_t side = 0;
        if (!ReadInt32(file, side))
            return false;
        if (i <= count)
            rules.CreateForce(i, side, "Force", IsComputerForce(rules, i));
    }
    if (!SkipBytes(file, kBlockForces * kTextField))
        return false;
    for (int i = 1; i <= kBlockForces; ++i) {
        int32_t percent = 0;
        if (!ReadInt32(file, percent))
            return false;
        if (Force* force = i <= count ? rules.GetForce(i) : nullptr)
            force->mBudgetPercent = percent;
    }
    if (!ReadInt32(file, rules.mForceBlockValue))
        return false;
    // A list's place is its team number, so "1,3" in the second list puts forces 1 and 3 in team
    // 1.
    for (int team = 0; team < kTeamLists; ++team) {
        char field[kTextField];
        if (!ReadBytes(file, field, sizeof field))
            return false;
        AssignTeam(rules, field, team);
    }
    // The texts and values after the team lists are not used.
    if (!SkipBytes(file, kTextField + 4 + kTextField + 2 * kBlockForces * 4))
        return false;
    // Reached only when the whole block was read.
    rules.mMissionDecided = false;
    return true;
}

bool Arbiter::SkipForceSetup(FILE* file)
{
    return file != nullptr && SkipBytes(file, kForceBlockSize);
}

void Arbiter::InitializeForces()
{
    ObjectManager* objects = WorldObjects();
    const GameObject* platoonTemplate = objects != nullptr ? objects->FindTemplate(String("Platoon")) : nullptr;
    if (platoonTemplate == nullptr) {
        gLogStream << "[MISSION LOAD] InitializeForces cannot find object template Platoon\n";
        gLogStream.Flush();
        if (WorldRules() != nullptr)
            WorldRules()->MarkLoadFailed();
        return;
    }
    if (WorldRules() == nullptr)
        return;
    for (int slot = 0; slot < RulesEngine::kForceSlots; ++slot) {
        Force* force = WorldRules()->GetForce(slot);
        if (force == nullptr)
            continue;
        // Existing platoons are collected first, so the loop below fills only the gap: a force
        // with 3 gets 13 more.
        force->BuildPlatoonList();
        force->BuildSupportList();
        while (force->GetPlatoonCount() < Force::kPlatoonSlots) {
            const GameObject* platoon =
                objects->CreateFromTemplate(platoonTemplate, slot, nullptr, objects->NextObjectId(false));
            if (platoon == nullptr) {
                // Without this stop a failing clone would loop for ever.
                gLogStream << "[MISSION LOAD] InitializeForces cannot create a platoon for force " << slot << "\n";
                gLogStream.Flush();
                break;
            }
            MessageArg id(platoon->mId);
            // Handed to the force directly and not routed, because the loop's condition needs the
            // platoon counted before its next test.
            force->HandleMessage(kMsgAddPlatoon, &id, nullptr);
        }
    }
}

void Arbiter::FillForceRoster()
{
    if (WorldRules() != nullptr)
        WorldRules()->FillRoster();
}

void Arbiter::UpdateRosterVehicleCounts()
{
    if (WorldRules() == nullptr || WorldRules()->mRoster == nullptr)
        return;
    // An absent force is passed on as null, so its row is visited too.
    for (int slot = 0; slot < RulesEngine::kForceSlots; ++slot)
        WorldRules()->mRoster->CountLive(slot, WorldRules()->GetForce(slot));
}
