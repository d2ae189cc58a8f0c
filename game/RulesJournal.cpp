// The rules engine's and the forces' parts of the game journal.
#include <cstring>
#include <istream>
#include <ostream>
#include <string>

#include "app/GameApp.h"
#include "game/Force.h"
#include "game/ForceRoster.h"
#include "game/Objective.h"
#include "game/RulesEngine.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"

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

// The file name of a journal up to its NUL, at most 1023 characters kept.
bool ReadZeroEndedName(std::istream& in, std::string& name)
{
    name.clear();
    char c = 0;
    while (in.get(c)) {
        if (c == '\0')
            return true;
        if (name.size() < kMaxJournalName)
            name.push_back(c);
    }
    return false;
}

// A name from another machine's journal names no folder.
std::string BaseName(const std::string& name)
{
    const size_t cut = name.find_last_of("\\/:");
    return cut == std::string::npos ? name : name.substr(cut + 1);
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
    if (selected != kNoObjectId && gGameApp != nullptr && gGameApp->mObjectManager != nullptr)
        platoon = gGameApp->mObjectManager->FindUnit(selected);
    if (platoon != nullptr)
        SelectPlatoon(platoon);
    else
        mSelectedPlatoon = kNoObjectId;
    return true;
}

void RulesEngine::WriteJournal(std::ostream& out) const
{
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
    for (const auto& [id, objective] : mObjectives)
        WriteStateFlag(out, objective->mDone);
    if (mRoster != nullptr)
        mRoster->Write(out);
    WriteStateFlag(out, mVictoryCheckOff);
}

bool RulesEngine::ReadJournal(std::istream& in)
{
    bool hasMission = false;
    if (!ReadStateFlag(in, hasMission))
        return false;
    if (hasMission) {
        std::string name;
        if (!ReadZeroEndedName(in, name))
            return false;
        SelectMission(BaseName(name).c_str());
    } else {
        mMission.Clear();
    }
    if (!ReadStateFlag(in, mMissionDecided) || !ReadStateFlag(in, mFogOfWar))
        return false;
    for (Force* force : mForces)
        if (force != nullptr && !force->ReadJournal(in))
            return false;
    for (auto& [id, objective] : mObjectives)
        if (!ReadStateFlag(in, objective->mDone))
            return false;
    if (mRoster != nullptr && !mRoster->Read(in))
        return false;
    return ReadStateFlag(in, mVictoryCheckOff);
}
