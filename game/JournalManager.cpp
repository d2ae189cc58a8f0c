#include "game/JournalManager.h"

#include <cstdio>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "app/GameApp.h"
#include "core/LogLevel.h"
#include "core/LogStream.h"
#include "core/String.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "game/ScenarioFileName.h"
#include "game/WorldChecksum.h"
#include "platform/win32/FileSystem.h"
#include "terrain/Terrain.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"

namespace {

void LogLine(const std::string& text)
{
    gLogStream << text << "\n";
    gLogStream.Flush();
}

void WriteSectionName(std::ostream& out, const char* name)
{
    out.write(name, static_cast<std::streamsize>(std::char_traits<char>::length(name) + 1));
}

// Reads a section name up to its NUL and compares it with the expected one;
// one log line naming the expected section when it is not there.
bool ReadSectionName(std::istream& in, const char* expected)
{
    std::string name;
    char c = 0;
    bool ended = false;
    while (in.get(c)) {
        if (c == '\0') {
            ended = true;
            break;
        }
        if (name.size() == static_cast<size_t>(JournalManager::kMaxSectionName))
            break;
        name.push_back(c);
    }
    if (ended && name == expected)
        return true;
    LogLine(std::string("Journal section ") + expected + " expected");
    in.setstate(std::ios::failbit);
    return false;
}

bool SectionDamaged(std::istream& in, const char* section)
{
    LogLine(std::string("Journal section ") + section + " is damaged");
    in.setstate(std::ios::failbit);
    return false;
}

bool OwnerMissing(const char* section, const char* owner)
{
    LogLine(std::string("Journal section ") + section + " has no " + owner);
    return false;
}

// What a journal cannot be written without, or null when all is there.
const char* FindMissingOwner(const GameApp* app)
{
    if (app == nullptr || app->mRulesEngine == nullptr || app->mArbiter == nullptr)
        return "game rules";
    if (app->mObserver == nullptr)
        return "camera object";
    if (app->mTerrain == nullptr)
        return "terrain";
    if (app->mObjectManager == nullptr)
        return "world";
    return nullptr;
}

// Sends one of the load messages 121 to 123 with the mission's name; false
// when the load did not start or failed.
bool SendLoadMessage(GameApp& app, int number, const String& missionFile)
{
    MessageArg file;
    file.SetString(missionFile);
    MessageArg none;
    app.mArbiter->SendToEverybody(number, &file, &none);
    return app.mRulesEngine->mLoading && !app.mRulesEngine->mLoadFailed;
}

} // namespace

JournalManager::JournalManager() : mElapsedTime(0.0f), mRecording(false), mReplaying(false) {}

JournalManager::~JournalManager() = default;

bool JournalManager::Write(std::ostream& out)
{
    GameApp* app = gGameApp;
    if (const char* missing = FindMissingOwner(app)) {
        LogLine(std::string("Journal not written: no ") + missing);
        return false;
    }

    // Each section is checked before the next: the object manager's
    // writer clears a stream error that an object's write reports.
    WriteSectionName(out, kMissionSection);
    app->mRulesEngine->mMission.mMissionFile.WriteString(out);

    WriteSectionName(out, kArbiterSection);
    app->mArbiter->mScriptVM.WriteState(out);
    out.put(app->mArbiter->mFireEnabled ? 1 : 0);

    WriteSectionName(out, kRulesSection);
    app->mRulesEngine->WriteJournal(out);
    if (!out)
        return false;

    WriteSectionName(out, kObserverSection);
    app->mObserver->SaveState(out);
    if (!out)
        return false;

    WriteSectionName(out, kEnvironmentSection);
    app->mTerrain->WriteEnvironInfo(out);
    if (!out)
        return false;
    app->mObjectManager->WriteJournal(out);
    return out.good();
}

bool JournalManager::Read(std::istream& in)
{
    GameApp* app = gGameApp;
    if (app == nullptr || app->mRulesEngine == nullptr || app->mArbiter == nullptr)
        return OwnerMissing(kMissionSection, "game rules");

    // The mission: selected, the current one unloaded, then loaded by the
    // load messages as any mission start does.
    if (!ReadSectionName(in, kMissionSection))
        return false;
    String storedName;
    if (!storedName.ReadString(in))
        return SectionDamaged(in, kMissionSection);
    // Only a plain name, looked up in the scenarios folder.
    const String missionFile = PlainFileName(storedName);
    if (missionFile.Length() == 0)
        return SectionDamaged(in, kMissionSection);
    app->mArbiter->SelectMission(missionFile);
    app->UnloadMission();
    for (int number : {kMsgLoadStart, kMsgLoadObjects, kMsgLoadTerrain}) {
        if (!SendLoadMessage(*app, number, missionFile)) {
            LogLine(std::string("Journal mission ") + static_cast<const char*>(missionFile) + " did not load");
            return false;
        }
    }

    if (!ReadSectionName(in, kArbiterSection))
        return false;
    char fireEnabled = 0;
    if (!app->mArbiter->mScriptVM.ReadState(in) || !in.get(fireEnabled))
        return SectionDamaged(in, kArbiterSection);
    app->mArbiter->mFireEnabled = fireEnabled != 0;

    if (!ReadSectionName(in, kRulesSection))
        return false;
    if (!app->mRulesEngine->ReadJournal(in))
        return SectionDamaged(in, kRulesSection);
    app->mArbiter->SendPostLoadMessages();

    if (!ReadSectionName(in, kObserverSection))
        return false;
    if (app->mObserver == nullptr)
        return OwnerMissing(kObserverSection, "camera object");
    if (!app->mObserver->LoadState(in))
        return SectionDamaged(in, kObserverSection);

    if (!ReadSectionName(in, kEnvironmentSection))
        return false;
    if (app->mTerrain == nullptr)
        return OwnerMissing(kEnvironmentSection, "terrain");
    if (app->mObjectManager == nullptr)
        return OwnerMissing(kEnvironmentSection, "world");
    if (!app->mTerrain->ReadEnvironInfo(in))
        return SectionDamaged(in, kEnvironmentSection);
    // The object manager logs its own faults.
    if (!app->mObjectManager->ReadJournal(in))
        return false;
    // The generators start from what the journal restored, not from the
    // seed of the load: a resumed battle plays on alike whichever program
    // loads it.
    const uint64_t restored = WorldChecksum::OfJournal();
    app->mBattleSeed = static_cast<uint32_t>(restored ^ (restored >> 32));
    app->SeedBattleRandom();
    MessageArg a1;
    MessageArg a2;
    app->mArbiter->SendToEverybody(kMsgGameStart, &a1, &a2);
    return true;
}

bool JournalManager::Save(const char* fileName)
{
    const char* name = fileName != nullptr ? fileName : "";
    if (const char* missing = FindMissingOwner(gGameApp)) {
        LogLine(std::string("Journal not saved to ") + name + ": no " + missing);
        return false;
    }
    // Written whole into the kept buffer first, then put in place in one
    // step: a failed write leaves an older journal as it was.
    mBuffer.clear();
    std::ostringstream out(std::move(mBuffer), std::ios::binary);
    const bool written = Write(out);
    mBuffer = std::move(out).str();
    if (written && ReplaceFileResolved(name, mBuffer.data(), mBuffer.size()))
        return true;
    LogLine(std::string("Journal not saved to ") + name + "; an older journal stays");
    return false;
}

bool JournalManager::Load(const char* fileName)
{
    const char* name = fileName != nullptr ? fileName : "";
    std::unique_ptr<FILE, int (*)(FILE*)> file(OpenFileResolved(name, "rb"), &std::fclose);
    long size = -1;
    if (file != nullptr && std::fseek(file.get(), 0, SEEK_END) == 0)
        size = std::ftell(file.get());
    if (file == nullptr || size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        LogLine(std::string("Journal ") + name + " cannot be opened");
        return false;
    }
    if (size > kMaxJournalBytes) {
        LogLine(std::string("Journal ") + name + " is larger than " + std::to_string(kMaxJournalBytes) + " bytes");
        return false;
    }
    mBuffer.resize(static_cast<size_t>(size));
    if (std::fread(mBuffer.data(), 1, mBuffer.size(), file.get()) != mBuffer.size()) {
        LogLine(std::string("Journal ") + name + " cannot be read");
        return false;
    }
    file.reset();
    std::istringstream in(std::move(mBuffer), std::ios::binary);
    const bool loaded = Read(in);
    mBuffer = std::move(in).str();
    return loaded;
}

void JournalManager::AdvanceTime(float dt)
{
    mElapsedTime += dt;
    // Called every battle frame: at the default level it would fill the log.
    if (!IsLogVerbose())
        return;
    gLogStream << "JournalManager elapsed time = " << mElapsedTime << " ( " << dt << " )\n";
    gLogStream.Flush();
}

void JournalManager::RecordMessage(const int& command)
{
    if (!mRecording || command == kUnrecordedCommandA || command == kUnrecordedCommandB)
        return;
    mRecorded.emplace_back(mElapsedTime, command);
}
