// The rules engine's and the forces' parts of the game journal.
#include "game/RulesJournal.h"

#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "game/Campaign.h"
#include "game/CommanderList.h"
#include "game/Force.h"
#include "game/ForceRoster.h"
#include "game/Objective.h"
#include "game/RulesEngine.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"
#include "world/WorldAccess.h"

namespace {

constexpr size_t kMaxJournalName = 1023;

void WriteFloat(std::ostream& out, float value)
{
    uint32_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    WriteStateUInt32(out, bits);
}

bool ReadFloat(std::istream& in, float& value)
{
    uint32_t bits = 0;
    if (!ReadStateUInt32(in, bits))
        return false;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

// A name from another machine's journal names no folder.
std::string BaseName(const std::string& name)
{
    const size_t cut = name.find_last_of("\\/:");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

// The second form's objectives: taken only when all were read; the
// objectives the load made give way.
bool ReadObjectives(std::istream& in, RulesEngine& rules)
{
    uint32_t count = 0;
    // An objective is at least an id, a force, a text's count and a flag.
    constexpr int64_t kMinObjectiveBytes = 4 + 4 + 4 + 1;
    if (!ReadStateCount(in, count, kMinObjectiveBytes))
        return false;
    struct Read
    {
        int32_t id = -1;
        int32_t force = 0;
        String text;
        bool done = false;
    };
    std::vector<Read> read(count);
    std::set<int32_t> ids;
    for (Read& objective : read) {
        if (!ReadStateInt32(in, objective.id) || !ReadStateInt32(in, objective.force) ||
            !objective.text.ReadString(in) || !ReadStateFlag(in, objective.done))
            return false;
        if (objective.force < 0 || objective.force >= RulesEngine::kForceSlots || !ids.insert(objective.id).second)
            return false;
    }
    // Taken only whole: the objectives the load made give way.
    rules.ClearObjectives();
    for (Read& objective : read) {
        Objective*& entry = rules.mObjectives[objective.id];
        entry = new Objective;
        entry->mId = objective.id;
        entry->mText = objective.text;
        entry->mDone = objective.done;
        rules.mForceObjectives[objective.force].push_back(entry);
    }
    return true;
}

// The existing forces' losses and kills, taken only when all were read.
bool ReadLossesAndKills(std::istream& in, RulesEngine& rules)
{
    constexpr int64_t kRecordBytes = 8;
    std::vector<std::vector<KillRecord>> read;
    for (const Force* force : rules.mForces) {
        if (force == nullptr)
            continue;
        for (int list = 0; list < 2; ++list) {
            uint32_t count = 0;
            if (!ReadStateCount(in, count, kRecordBytes))
                return false;
            std::vector<KillRecord>& records = read.emplace_back(count);
            for (KillRecord& record : records)
                if (!ReadStateUInt32(in, record.mVictim) || !ReadStateUInt32(in, record.mKiller))
                    return false;
        }
    }
    size_t next = 0;
    for (Force* force : rules.mForces) {
        if (force == nullptr)
            continue;
        force->ClearLossesAndKills();
        for (const KillRecord& record : read[next++])
            force->AddLoss(record.mVictim, record.mKiller);
        for (const KillRecord& record : read[next++])
            force->AddKill(record.mVictim, record.mKiller);
    }
    return true;
}

// Each commander list's fallen commanders, one bit per profile.
void WriteCommanderFates(std::ostream& out, const RulesEngine& rules)
{
    for (const CommanderList& list : rules.mCommanders) {
        uint32_t lost = 0;
        for (int i = 0; i < CommanderList::kMaxCommanders; ++i)
            if (list.mProfiles[i].mLost)
                lost |= 1u << i;
        WriteStateUInt32(out, lost);
    }
}

// The lists take the journal's fates only when all were read. A fallen
// commander of the local force also stays lost in the campaign, as the
// platoon's loss had marked it before the save.
bool ReadCommanderFates(std::istream& in, RulesEngine& rules)
{
    constexpr uint32_t kProfileBits = (1u << CommanderList::kMaxCommanders) - 1;
    constexpr size_t kLists = RulesEngine::kForceSlots - 1;
    static_assert(sizeof rules.mCommanders / sizeof rules.mCommanders[0] == kLists);
    uint32_t lost[kLists] = {};
    for (uint32_t& bits : lost)
        if (!ReadStateUInt32(in, bits) || (bits & ~kProfileBits) != 0)
            return false;
    for (size_t list = 0; list < kLists; ++list)
        for (int i = 0; i < CommanderList::kMaxCommanders; ++i)
            rules.mCommanders[list].mProfiles[i].mLost = (lost[list] >> i & 1u) != 0;
    Campaign* campaign = rules.mCampaign;
    const CommanderList* local = rules.GetCommanderList(rules.mLocalForce);
    if (campaign == nullptr || local == nullptr || rules.mSessionMode != kSessionSinglePlayer ||
        rules.mScenarioIndex != campaign->mCurrent)
        return true;
    for (int i = 0; i < Campaign::kCommanderCount && i < CommanderList::kMaxCommanders; ++i)
        if (local->mProfiles[i].mLost && campaign->mCommanderLost[i] > rules.mScenarioIndex)
            campaign->mCommanderLost[i] = rules.mScenarioIndex;
    return true;
}

} // namespace

void Force::WriteJournal(std::ostream& out) const
{
    mName.WriteString(out);
    WriteStateInt32(out, mIndex);
    WriteStateInt32(out, mTeam);
    WriteStateInt32(out, mResult);
    WriteStateUInt32(out, mSelectedPlatoon);
    WriteFloat(out, mReselectTimer);
}

bool Force::ReadJournal(std::istream& in)
{
    String name;
    uint32_t selected = kNoObjectId;
    if (!name.ReadString(in) || !ReadStateInt32(in, mIndex) || !ReadStateInt32(in, mTeam) ||
        !ReadStateInt32(in, mResult) || !ReadStateUInt32(in, selected) || !ReadFloat(in, mReselectTimer))
        return false;
    if (name.Length() > static_cast<int>(kMaxJournalName))
        name = String(std::string(name, kMaxJournalName).c_str());
    mName = name;
    Unit* platoon = nullptr;
    if (selected != kNoObjectId && WorldObjects() != nullptr)
        platoon = WorldObjects()->FindUnit(selected);
    if (platoon != nullptr)
        SelectPlatoon(platoon);
    else
        mSelectedPlatoon = kNoObjectId;
    return true;
}

void RulesEngine::WriteJournal(std::ostream& out) const
{
    // The form byte: 0 and 1 open the first form with the mission flag.
    out.put(static_cast<char>(rulesjournal::kForm));
    if (mMission.AreFilesPresent()) {
        WriteStateFlag(out, true);
        const char* name = mMission.mIndexFile;
        out.write(name, static_cast<std::streamsize>(std::char_traits<char>::length(name) + 1));
    } else {
        WriteStateFlag(out, false);
    }
    WriteStateFlag(out, mMissionDecided);
    WriteStateFlag(out, mFogOfWar);
    for (const Force* force : mForces)
        if (force != nullptr)
            force->WriteJournal(out);
    // Every objective with its force, in each force's order: the load
    // makes them again, whatever the script had added by then.
    uint32_t count = 0;
    for (const std::vector<Objective*>& list : mForceObjectives)
        count += static_cast<uint32_t>(list.size());
    WriteStateUInt32(out, count);
    for (int force = 0; force < kForceSlots; ++force) {
        for (const Objective* objective : mForceObjectives[force]) {
            WriteStateInt32(out, objective->mId);
            WriteStateInt32(out, force);
            objective->mText.WriteString(out);
            WriteStateFlag(out, objective->mDone);
        }
    }
    // Each existing force's losses and kills, for the report.
    for (const Force* force : mForces) {
        if (force == nullptr)
            continue;
        for (const DynamicArray<KillRecord*>* records : {&force->mLosses, &force->mKills}) {
            WriteStateUInt32(out, static_cast<uint32_t>(records->mCount));
            for (const KillRecord* record : *records) {
                WriteStateUInt32(out, record->mVictim);
                WriteStateUInt32(out, record->mKiller);
            }
        }
    }
    // Who fell, for the report's marks and the campaign.
    WriteCommanderFates(out, *this);
    if (mRoster != nullptr)
        mRoster->Write(out);
    WriteStateFlag(out, mVictoryCheckOff);
}

bool RulesEngine::ReadJournal(std::istream& in, const char** fault)
{
    if (fault != nullptr)
        *fault = nullptr;
    const auto refuse = [fault](const char* reason) {
        if (fault != nullptr)
            *fault = reason;
        return false;
    };
    // The first form begins with the mission flag (0 or 1) and has one
    // done byte per objective the load already made.
    const int first = in.peek();
    if (first == std::char_traits<char>::eof())
        return refuse("it is empty");
    const bool firstForm = first == 0 || first == 1;
    if (!firstForm) {
        in.get();
        if (first != rulesjournal::kForm && first != rulesjournal::kSecondForm)
            return refuse("its form is unknown");
    }
    bool hasMission = false;
    if (!ReadStateFlag(in, hasMission))
        return refuse("the mission flag is missing");
    if (hasMission) {
        std::string name;
        // The file name: at most kMaxJournalName characters kept.
        if (!ReadStateName(in, name, kMaxJournalName, LongStateName::kIsCut))
            return refuse("the mission's index file name is cut short");
        SelectMission(BaseName(name).c_str());
    } else {
        mMission.Clear();
    }
    if (!ReadStateFlag(in, mMissionDecided) || !ReadStateFlag(in, mFogOfWar))
        return refuse("the mission's flags are cut short");
    for (Force* force : mForces)
        if (force != nullptr && !force->ReadJournal(in))
            return refuse("a force's record is short or bad");
    if (firstForm) {
        for (auto& [id, objective] : mObjectives)
            if (!ReadStateFlag(in, objective->mDone))
                return refuse("the objectives' states are cut short");
    } else {
        if (!ReadObjectives(in, *this))
            return refuse("the objectives are short or bad");
        if (!ReadLossesAndKills(in, *this))
            return refuse("the losses and kills are short or bad");
        // The second form leaves the commanders as the load made them.
        if (first == rulesjournal::kForm && !ReadCommanderFates(in, *this))
            return refuse("the commanders' fates are short or bad");
    }
    if (mRoster != nullptr && !mRoster->Read(in))
        return refuse("the roster is short or bad");
    if (!ReadStateFlag(in, mVictoryCheckOff))
        return refuse("the last flag is missing");
    return true;
}

int32_t rulesjournal::NextObjectiveId(const RulesEngine& rules)
{
    if (rules.mObjectives.empty())
        return 0;
    const int32_t last = rules.mObjectives.rbegin()->first;
    return last < INT32_MAX ? last + 1 : last;
}
