#include "game/JournalManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "core/Clock.h"
#include "core/LogHold.h"
#include "core/LogLevel.h"
#include "core/LogStream.h"
#include "core/MathStream.h"
#include "core/RandomGenerator.h"
#include "core/SimpleRandom.h"
#include "core/String.h"
#include "game/Arbiter.h"
#include "game/Campaign.h"
#include "game/Force.h"
#include "game/ForceRoster.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "game/RulesJournal.h"
#include "game/ScenarioFileName.h"
#include "game/ScriptVM.h"
#include "game/WorldChecksum.h"
#include "orders/MoveOrder.h"
#include "orders/PlatoonOrderController.h"
#include "orders/VehicleOrderController.h"
#include "platform/win32/ErrorText.h"
#include "platform/win32/FileSystem.h"
#include "terrain/CloudLayer.h"
#include "terrain/Terrain.h"
#include "units/Actor.h"
#include "units/Minefield.h"
#include "units/Unit.h"
#include "units/Weapon.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"
#include "world/PhysicalObject.h"
#include "world/StateFields.h"
#include "world/WorldAccess.h"

namespace {

// Why a save failed before any file was written.
constexpr const char* kBattleNotLoadedText = "The battle is not fully loaded.";
constexpr const char* kStateNotWrittenText = "The battle's state could not be written.";
// Why a save failed whose bytes its own load would refuse.
constexpr const char* kStateNotLoadableText = "The battle's state would not load back.";

void WriteSectionName(std::ostream& out, const char* name)
{
    out.write(name, static_cast<std::streamsize>(std::char_traits<char>::length(name) + 1));
}

bool ReadSectionName(std::istream& in, const char* expected)
{
    return ReadStateSection(in, expected, JournalManager::kMaxSectionName);
}

// The object manager's section that holds the objects' states.
constexpr const char* kObjectsSection = "[Objects]";

bool SectionDamaged(std::istream& in, const char* section, const char* reason)
{
    LogLine(std::string("Journal section ") + section + " is damaged: " + reason);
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

// What the loader refuses in the world as it stands, as "object N's field
// fault" (the first found), or empty: the checks of places, motion and routes
// that the objects' readers refuse a state by. Only names the fault for the
// player; what decides is the read-back of the saved bytes.
std::string FindUnloadable(const GameApp& app)
{
    std::vector<const GameObject*> objects(app.mObjectManager->GetAllObjects().begin(),
                                           app.mObjectManager->GetAllObjects().end());
    objects.push_back(app.mObserver);
    for (const GameObject* object : objects) {
        const char* field = nullptr;
        const char* fault = object->StoredPlaceFault(field);
        if (const auto* body = dynamic_cast<const PhysicalObject*>(object);
            fault == nullptr && body != nullptr)
            fault = body->StoredMotionFault(field);
        if (const auto* camera = dynamic_cast<const Observer*>(object); fault == nullptr && camera != nullptr)
            fault = camera->StoredLimitsFault(field);
        if (const auto* unit = dynamic_cast<const Unit*>(object);
            fault == nullptr && unit != nullptr && unit->mOrderController != nullptr)
            fault = StoredPlacesFault(*unit->mOrderController, field);
        if (const auto* vehicle = dynamic_cast<const Actor*>(object);
            fault == nullptr && vehicle != nullptr && vehicle->mController != nullptr)
            fault = StoredPlacesFault(*vehicle->mController, field);
        if (fault != nullptr)
            return "object " + std::to_string(object->mId) + "'s " + field + " " + fault;
    }
    return std::string();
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
    if (!out.good())
        return false;
    WriteBattleState(out);
    WriteGenerators(out);
    WriteWeaponFire(out);
    WriteMoveBlends(out);
    WriteSightings(out);
    return out.good();
}

namespace {

void WriteGenerator(std::ostream& out, const RandomGenerator::State& state)
{
    WriteStateUInt32(out, state.mSeed);
    for (uint32_t word : state.mWords)
        WriteStateUInt32(out, word);
    WriteStateInt32(out, state.mIndex);
}

bool ReadGenerator(std::istream& in, RandomGenerator::State& state)
{
    if (!ReadStateUInt32(in, state.mSeed))
        return false;
    for (uint32_t& word : state.mWords)
        if (!ReadStateUInt32(in, word))
            return false;
    return ReadStateInt32(in, state.mIndex) && state.mIndex >= 0 &&
           state.mIndex < RandomGenerator::kStateWords;
}

} // namespace

void JournalManager::WriteGenerators(std::ostream& out)
{
    const GameApp* app = gGameApp;
    WriteSectionName(out, kGeneratorsSection);
    WriteGenerator(out, app->mRandom != nullptr ? app->mRandom->GetState() : RandomGenerator::State{});
    WriteGenerator(out, gStaticRandom.GetState());
    WriteStateUInt32(out, SimpleRandom::SharedState());
}

bool JournalManager::ReadGenerators(std::istream& in, GeneratorStates& states, bool& found)
{
    found = false;
    // Journals written before the generators were kept end here.
    if (in.peek() == std::char_traits<char>::eof()) {
        in.clear(in.rdstate() & ~std::ios::eofbit);
        return true;
    }
    if (!ReadSectionName(in, kGeneratorsSection))
        return false;
    if (!ReadGenerator(in, states.mGame) || !ReadGenerator(in, states.mStatic))
        return SectionDamaged(in, kGeneratorsSection, "a generator's state is cut short or bad");
    if (!ReadStateUInt32(in, states.mShared))
        return SectionDamaged(in, kGeneratorsSection, "the shared sequence's state is cut short");
    found = true;
    return true;
}

void JournalManager::WriteBattleState(std::ostream& out) const
{
    const GameApp* app = gGameApp;
    WriteSectionName(out, kBattleStateSection);
    WriteFloatBinary(out, app->mClock != nullptr ? app->mClock->mGameTime : mElapsedTime);
    std::vector<const Weapon*> weapons;
    std::vector<const PhysicalObject*> bodies;
    for (const GameObject* object : app->mObjectManager->GetAllObjects()) {
        if (const auto* weapon = dynamic_cast<const Weapon*>(object))
            weapons.push_back(weapon);
        if (const auto* body = dynamic_cast<const PhysicalObject*>(object))
            bodies.push_back(body);
    }
    WriteStateUInt32(out, static_cast<uint32_t>(weapons.size()));
    for (const Weapon* weapon : weapons) {
        WriteStateUInt32(out, weapon->mId);
        WriteFloatBinary(out, weapon->mLastFireTime);
    }
    WriteStateUInt32(out, static_cast<uint32_t>(bodies.size()));
    for (const PhysicalObject* body : bodies) {
        WriteStateUInt32(out, body->mId);
        WriteStateInt32(out, body->mHitPoints);
    }
}

bool JournalManager::ReadBattleState(std::istream& in, float& gameTime, bool& found, bool apply)
{
    gameTime = 0.0f;
    found = false;
    // Journals of the first form end with the objects.
    if (in.peek() == std::char_traits<char>::eof()) {
        in.clear(in.rdstate() & ~std::ios::eofbit);
        return true;
    }
    if (!ReadSectionName(in, kBattleStateSection))
        return false;
    if (ReadFloatBinary(in, gameTime).fail() || !std::isfinite(gameTime) || gameTime < 0.0f)
        return SectionDamaged(in, kBattleStateSection, "the game time is missing or not a time");
    found = true;
    // Both lists are read whole before anything is taken.
    uint32_t count = 0;
    if (!ReadStateCount(in, count, kIdAndValueBytes))
        return SectionDamaged(in, kBattleStateSection, "the weapons' count is missing or too large");
    std::vector<std::pair<uint32_t, float>> fireTimes(count);
    for (auto& [id, lastFire] : fireTimes)
        if (!ReadStateUInt32(in, id) || ReadFloatBinary(in, lastFire).fail() || !std::isfinite(lastFire))
            return SectionDamaged(in, kBattleStateSection, "a weapon's time is cut short or not a time");
    if (!ReadStateCount(in, count, kIdAndValueBytes))
        return SectionDamaged(in, kBattleStateSection, "the bodies' count is missing or too large");
    std::vector<std::pair<uint32_t, int32_t>> hitPoints(count);
    for (auto& [id, points] : hitPoints)
        if (!ReadStateUInt32(in, id) || !ReadStateInt32(in, points))
            return SectionDamaged(in, kBattleStateSection, "a body's hit points are cut short");

    // The firing times are on the saved clock, which the battle's start
    // puts back (Read).
    ObjectManager* objects = WorldObjects();
    if (!apply || objects == nullptr)
        return true;
    for (const auto& [id, lastFire] : fireTimes)
        if (auto* weapon = dynamic_cast<Weapon*>(objects->FindObject(id)))
            weapon->mLastFireTime = lastFire;
    for (const auto& [id, points] : hitPoints) {
        auto* body = dynamic_cast<PhysicalObject*>(objects->FindObject(id));
        // Only what the object can hold: 0 up to its most.
        if (body != nullptr && body->mMaxHitPoints > 0)
            body->mHitPoints = std::clamp(points, 0, body->mMaxHitPoints);
    }
    return true;
}

void JournalManager::NoteCheckTime(const GameObject& object, CheckTimes& times)
{
    if (const auto* field = dynamic_cast<const Minefield*>(&object))
        times.emplace_back(field->mId, field->mNextCheckTime);
}

bool JournalManager::CheckMinefieldTimes(std::istream& in, const CheckTimes& times, float gameTime)
{
    for (const auto& [id, time] : times)
        if (const char* fault = Minefield::CheckTimeFault(time, gameTime))
            return SectionDamaged(
                in, kObjectsSection,
                ("minefield " + std::to_string(id) + "'s next check time " + fault).c_str());
    return true;
}

void JournalManager::WriteWeaponFire(std::ostream& out)
{
    std::vector<std::pair<uint32_t, uint32_t>> counts;
    for (const GameObject* object : gGameApp->mObjectManager->GetAllObjects())
        if (const auto* weapon = dynamic_cast<const Weapon*>(object); weapon != nullptr && weapon->mFireCount != 0)
            counts.emplace_back(weapon->mId, weapon->mFireCount);
    // Without a count the file is as older programs wrote it.
    if (counts.empty())
        return;
    WriteSectionName(out, kWeaponFireSection);
    WriteStateUInt32(out, static_cast<uint32_t>(counts.size()));
    for (const auto& [id, count] : counts) {
        WriteStateUInt32(out, id);
        WriteStateUInt32(out, count);
    }
}

namespace {

// Whether the stream goes on with the section's name; the position is kept.
bool NextSectionIs(std::istream& in, const char* name)
{
    const std::streampos start = in.tellg();
    if (start == std::streampos(-1))
        return false;
    const size_t length = std::char_traits<char>::length(name) + 1;
    std::string read(length, '\0');
    in.read(read.data(), static_cast<std::streamsize>(length));
    const bool same = in.gcount() == static_cast<std::streamsize>(length) && read.compare(0, length - 1, name) == 0 &&
                      read[length - 1] == '\0';
    in.clear();
    in.seekg(start);
    return same;
}

} // namespace

bool JournalManager::ReadWeaponFire(std::istream& in, bool apply)
{
    if (in.peek() == std::char_traits<char>::eof()) {
        in.clear(in.rdstate() & ~std::ios::eofbit);
        return true;
    }
    // No weapon had fired: the draws or the sighting times come next.
    if (NextSectionIs(in, kMoveBlendSection) || NextSectionIs(in, kSightingsSection))
        return true;
    if (!ReadSectionName(in, kWeaponFireSection))
        return false;
    uint32_t count = 0;
    if (!ReadStateCount(in, count, kIdAndValueBytes))
        return SectionDamaged(in, kWeaponFireSection, "the weapons' count is missing or too large");
    std::vector<std::pair<uint32_t, uint32_t>> counts(count);
    for (auto& [id, fired] : counts)
        if (!ReadStateUInt32(in, id) || !ReadStateUInt32(in, fired))
            return SectionDamaged(in, kWeaponFireSection, "a weapon's count is cut short");
    ObjectManager* objects = WorldObjects();
    if (!apply || objects == nullptr)
        return true;
    for (const auto& [id, fired] : counts)
        if (auto* weapon = dynamic_cast<Weapon*>(objects->FindObject(id)))
            weapon->mFireCount = fired;
    return true;
}

void JournalManager::WriteMoveBlends(std::ostream& out)
{
    struct Drawn
    {
        uint32_t mPlatoon;
        uint32_t mPlace;
        const float* mBlend;
    };
    std::vector<Drawn> drawn;
    for (const GameObject* object : gGameApp->mObjectManager->GetAllObjects()) {
        const auto* platoon = dynamic_cast<const Unit*>(object);
        if (platoon == nullptr || platoon->mOrderController == nullptr)
            continue;
        uint32_t place = 0;
        for (const auto& order : platoon->mOrderController->mOrders) {
            const auto* move = dynamic_cast<const MoveOrder*>(order.get());
            if (move != nullptr && std::any_of(std::begin(move->mBlend), std::end(move->mBlend),
                                               [](float blend) { return blend != 0.0f; }))
                drawn.push_back({platoon->mId, place, move->mBlend});
            ++place;
        }
    }
    // Without a draw the file is as older programs wrote it.
    if (drawn.empty())
        return;
    WriteSectionName(out, kMoveBlendSection);
    WriteStateUInt32(out, static_cast<uint32_t>(drawn.size()));
    for (const Drawn& move : drawn) {
        WriteStateUInt32(out, move.mPlatoon);
        WriteStateUInt32(out, move.mPlace);
        for (int slot = 0; slot < MoveOrder::kSlots; ++slot)
            WriteFloatBinary(out, move.mBlend[slot]);
    }
}

bool JournalManager::ReadMoveBlends(std::istream& in, bool apply)
{
    if (in.peek() == std::char_traits<char>::eof()) {
        in.clear(in.rdstate() & ~std::ios::eofbit);
        return true;
    }
    // Nobody drawn: the sighting times come next.
    if (NextSectionIs(in, kSightingsSection))
        return true;
    if (!ReadSectionName(in, kMoveBlendSection))
        return false;
    struct Drawn
    {
        uint32_t mPlatoon = 0;
        uint32_t mPlace = 0;
        float mBlend[MoveOrder::kSlots] = {};
    };
    uint32_t count = 0;
    if (!ReadStateCount(in, count, kMoveBlendBytes))
        return SectionDamaged(in, kMoveBlendSection, "the moves' count is missing or too large");
    std::vector<Drawn> drawn(count);
    for (Drawn& move : drawn) {
        bool ok = ReadStateUInt32(in, move.mPlatoon) && ReadStateUInt32(in, move.mPlace);
        for (float& blend : move.mBlend)
            ok = ok && !ReadFloatBinary(in, blend).fail() && std::isfinite(blend);
        if (!ok)
            return SectionDamaged(in, kMoveBlendSection, "a move's draws are cut short or not numbers");
    }
    ObjectManager* objects = WorldObjects();
    if (!apply || objects == nullptr)
        return true;
    // Only onto a move the platoon still has at that place; each draw as a
    // move can hold it, 0 up to 1.
    for (const Drawn& move : drawn) {
        Unit* platoon = objects->FindUnit(move.mPlatoon);
        if (platoon == nullptr || platoon->mOrderController == nullptr ||
            move.mPlace >= platoon->mOrderController->GetLength())
            continue;
        auto* order = dynamic_cast<MoveOrder*>(platoon->mOrderController->mOrders[move.mPlace].get());
        if (order == nullptr)
            continue;
        for (int slot = 0; slot < MoveOrder::kSlots; ++slot)
            order->mBlend[slot] = std::clamp(move.mBlend[slot], 0.0f, 1.0f);
    }
    return true;
}

void JournalManager::WriteSightings(std::ostream& out)
{
    std::vector<std::pair<uint32_t, float>> checks;
    std::vector<std::pair<uint32_t, float>> acquisitions;
    for (const GameObject* object : gGameApp->mObjectManager->GetAllObjects()) {
        if (const auto* vehicle = dynamic_cast<const Actor*>(object); vehicle != nullptr && vehicle->mController)
            checks.emplace_back(vehicle->mId, vehicle->mController->mNextCheckTime);
        if (const auto* platoon = dynamic_cast<const Unit*>(object);
            platoon != nullptr && platoon->mOrderController != nullptr)
            acquisitions.emplace_back(platoon->mId, platoon->mOrderController->mLastAcquisitionTime);
    }
    WriteSectionName(out, kSightingsSection);
    for (const auto* list : {&checks, &acquisitions}) {
        WriteStateUInt32(out, static_cast<uint32_t>(list->size()));
        for (const auto& [id, time] : *list) {
            WriteStateUInt32(out, id);
            WriteFloatBinary(out, time);
        }
    }
    std::vector<const EnemySpottedAnnouncer*> announcers(RulesEngine::kForceSlots, nullptr);
    uint32_t count = 0;
    for (int slot = 0; slot < RulesEngine::kForceSlots; ++slot) {
        const Force* force = gGameApp->mRulesEngine->GetForce(slot);
        announcers[slot] = force != nullptr ? force->mAnnouncer.get() : nullptr;
        count += announcers[slot] != nullptr ? 1 : 0;
    }
    WriteStateUInt32(out, count);
    for (int slot = 0; slot < RulesEngine::kForceSlots; ++slot) {
        const EnemySpottedAnnouncer* announcer = announcers[slot];
        if (announcer == nullptr)
            continue;
        WriteStateUInt32(out, static_cast<uint32_t>(slot));
        WriteFloatBinary(out, announcer->mLastPurge);
        WriteStateUInt32(out, static_cast<uint32_t>(announcer->mSpotted.size()));
        for (const auto& [id, slots] : announcer->mSpotted) {
            WriteStateUInt32(out, id);
            WriteStateUInt32(out, slots);
        }
    }
}

bool JournalManager::ReadSightings(std::istream& in, float gameTime, Sightings& sightings, bool& found)
{
    found = false;
    if (in.peek() == std::char_traits<char>::eof()) {
        in.clear(in.rdstate() & ~std::ios::eofbit);
        return true;
    }
    if (!ReadSectionName(in, kSightingsSection))
        return false;
    // The cycles' times run on the battle's clock: none lies before its
    // start, nor further ahead of it than a vehicle's first check can (the
    // last acquisitions and sweeps lie behind it). A time outside would
    // hold a cycle back for as long as the battle goes on.
    const float latest = gameTime + VehicleOrderController::kFirstCheckSpread;
    const auto held = [latest](float time) { return time >= 0.0f && time <= latest; };
    Sightings read;
    for (auto* list : {&read.mChecks, &read.mAcquisitions}) {
        uint32_t count = 0;
        if (!ReadStateCount(in, count, kIdAndValueBytes))
            return SectionDamaged(in, kSightingsSection, "a count of times is missing or too large");
        list->resize(count);
        for (auto& [id, time] : *list) {
            if (!ReadStateUInt32(in, id) || ReadFloatBinary(in, time).fail() || !std::isfinite(time))
                return SectionDamaged(in, kSightingsSection, "a time is cut short or not a time");
            if (!held(time))
                return SectionDamaged(in, kSightingsSection,
                                      list == &read.mChecks
                                          ? "a vehicle's check time lies outside the battle's time"
                                          : "a platoon's acquisition time lies outside the battle's time");
        }
    }
    // An announcer is at least its slot, its time and its count.
    uint32_t count = 0;
    if (!ReadStateCount(in, count, 12) || count > static_cast<uint32_t>(RulesEngine::kForceSlots))
        return SectionDamaged(in, kSightingsSection, "the announcers' count is missing or too large");
    read.mAnnouncers.resize(count);
    for (Sightings::Announcer& announcer : read.mAnnouncers) {
        uint32_t entries = 0;
        if (!ReadStateUInt32(in, announcer.mForce) ||
            announcer.mForce >= static_cast<uint32_t>(RulesEngine::kForceSlots) ||
            ReadFloatBinary(in, announcer.mLastPurge).fail() || !std::isfinite(announcer.mLastPurge) ||
            !ReadStateCount(in, entries, kIdAndValueBytes))
            return SectionDamaged(in, kSightingsSection, "an announcer is cut short or bad");
        if (!held(announcer.mLastPurge))
            return SectionDamaged(in, kSightingsSection, "an announcer's sweep time lies outside the battle's time");
        announcer.mSpotted.resize(entries);
        for (auto& [id, slots] : announcer.mSpotted)
            if (!ReadStateUInt32(in, id) || !ReadStateUInt32(in, slots))
                return SectionDamaged(in, kSightingsSection, "an announcer's sighting is cut short");
    }
    sightings = std::move(read);
    found = true;
    return true;
}

void JournalManager::ApplySightings(const Sightings& sightings)
{
    ObjectManager* objects = WorldObjects();
    RulesEngine* rules = WorldRules();
    if (objects == nullptr || rules == nullptr)
        return;
    for (const auto& [id, time] : sightings.mChecks)
        if (Actor* vehicle = objects->FindActor(id); vehicle != nullptr && vehicle->mController != nullptr)
            vehicle->mController->mNextCheckTime = time;
    for (const auto& [id, time] : sightings.mAcquisitions)
        if (Unit* platoon = objects->FindUnit(id); platoon != nullptr && platoon->mOrderController != nullptr)
            platoon->mOrderController->mLastAcquisitionTime = time;
    for (const Sightings::Announcer& saved : sightings.mAnnouncers) {
        Force* force = rules->GetForce(static_cast<int>(saved.mForce));
        if (force == nullptr || force->mAnnouncer == nullptr)
            continue;
        force->mAnnouncer->mLastPurge = saved.mLastPurge;
        force->mAnnouncer->mSpotted = std::map<uint32_t, uint32_t>(saved.mSpotted.begin(), saved.mSpotted.end());
    }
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
        return SectionDamaged(in, kMissionSection, "the mission's name is cut short or too long");
    // Only a plain name, looked up in the scenarios folder.
    const String missionFile = PlainFileName(storedName);
    if (missionFile.Length() == 0)
        return SectionDamaged(in, kMissionSection, "the mission's name names no file");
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
    ScriptVM& script = app->mArbiter->mScriptVM;
    if (!script.ReadState(in))
        return SectionDamaged(in, kArbiterSection, "the script's state is cut short or bad");
    char fireEnabled = 0;
    if (!in.get(fireEnabled))
        return SectionDamaged(in, kArbiterSection, "the fire flag is missing");
    app->mArbiter->mFireEnabled = fireEnabled != 0;
    // What the load's world-created and vehicle-created handlers would do
    // again, the journal holds as they left it.
    script.mPending.clear();

    if (!ReadSectionName(in, kRulesSection))
        return false;
    const char* fault = nullptr;
    if (!app->mRulesEngine->ReadJournal(in, &fault))
        return SectionDamaged(in, kRulesSection, fault != nullptr ? fault : "it is bad");
    // The script numbers objectives on from those it had made.
    script.mObjectiveCounter = rulesjournal::NextObjectiveId(*app->mRulesEngine);
    // The platoon list built by the post-load messages selects each human
    // force's first platoon; the journal's selection stands.
    uint32_t selected[RulesEngine::kForceSlots];
    for (int slot = 0; slot < RulesEngine::kForceSlots; ++slot) {
        const Force* force = app->mRulesEngine->GetForce(slot);
        selected[slot] = force != nullptr ? force->mSelectedPlatoon : kNoObjectId;
    }
    app->mArbiter->SendPostLoadMessages();

    if (!ReadSectionName(in, kObserverSection))
        return false;
    if (app->mObserver == nullptr)
        return OwnerMissing(kObserverSection, "camera object");
    if (!app->mObserver->LoadState(in))
        return SectionDamaged(in, kObserverSection, "the camera's state is cut short or bad");

    if (!ReadSectionName(in, kEnvironmentSection))
        return false;
    if (app->mTerrain == nullptr)
        return OwnerMissing(kEnvironmentSection, "terrain");
    if (app->mObjectManager == nullptr)
        return OwnerMissing(kEnvironmentSection, "world");
    if (!app->mTerrain->ReadEnvironInfo(in))
        return SectionDamaged(in, kEnvironmentSection, "the environment is cut short or bad");
    // The object manager logs its own faults.
    if (!app->mObjectManager->ReadJournal(in))
        return false;
    CheckTimes checkTimes;
    for (const GameObject* object : app->mObjectManager->GetAllObjects())
        NoteCheckTime(*object, checkTimes);
    float gameTime = 0.0f;
    bool timeKept = false;
    if (!ReadBattleState(in, gameTime, timeKept, true))
        return false;
    // A journal without the battle's time starts its clock at 0 and its
    // fields' times stay as they were.
    if (timeKept && !CheckMinefieldTimes(in, checkTimes, gameTime))
        return false;
    for (int slot = 0; slot < RulesEngine::kForceSlots; ++slot) {
        Force* force = app->mRulesEngine->GetForce(slot);
        if (force == nullptr)
            continue;
        Unit* platoon = selected[slot] != kNoObjectId ? app->mObjectManager->FindUnit(selected[slot]) : nullptr;
        if (platoon != nullptr) {
            force->SelectPlatoon(platoon);
            continue;
        }
        force->DeselectPlatoon();
        if (slot == app->mRulesEngine->mLocalForce)
            app->mArbiter->mSelectedPlatoon = nullptr;
    }
    GeneratorStates generators;
    bool generatorsKept = false;
    if (!ReadGenerators(in, generators, generatorsKept))
        return false;
    if (!ReadWeaponFire(in, true) || !ReadMoveBlends(in, true))
        return false;
    Sightings sightings;
    bool sightingsKept = false;
    if (!ReadSightings(in, gameTime, sightings, sightingsKept))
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
    // The kept states go back after the start, which may draw: the loaded
    // battle's next draws are those the saved one would have made.
    if (generatorsKept) {
        if (app->mRandom != nullptr)
            app->mRandom->SetState(generators.mGame);
        gStaticRandom.SetState(generators.mStatic);
        SimpleRandom::SetSharedState(generators.mShared);
    }
    // Kept, the cycles go on from the saved times rather than at once (as
    // the objects' records leave them), and the announcers from what the
    // platoons had reported: the loaded battle spots and picks its targets
    // as the saved one would have.
    if (sightingsKept)
        ApplySightings(sightings);
    // The start sets the clock to 0; the loaded battle goes on from the
    // saved time, which the report, the scripts, the spotting holds and the
    // reloads read.
    if (app->mClock != nullptr)
        app->mClock->mGameTime = gameTime;
    mElapsedTime = gameTime;
    return true;
}

bool JournalManager::ReadBack(std::istream& in)
{
    // Save has made sure that every owner is there.
    const GameApp& app = *gGameApp;

    if (!ReadSectionName(in, kMissionSection))
        return false;
    String storedName;
    if (!storedName.ReadString(in))
        return SectionDamaged(in, kMissionSection, "the mission's name is cut short or too long");
    if (PlainFileName(storedName).Length() == 0)
        return SectionDamaged(in, kMissionSection, "the mission's name names no file");

    // The load reads the globals into those the mission's script makes:
    // the running script's.
    if (!ReadSectionName(in, kArbiterSection))
        return false;
    ScriptVM script;
    script.mGlobals = app.mArbiter->mScriptVM.mGlobals;
    if (!script.ReadState(in))
        return SectionDamaged(in, kArbiterSection, "the script's state is cut short or bad");
    char fireEnabled = 0;
    if (!in.get(fireEnabled))
        return SectionDamaged(in, kArbiterSection, "the fire flag is missing");

    // Rules with the forces and the roster the mission load makes, and no
    // campaign to mark.
    if (!ReadSectionName(in, kRulesSection))
        return false;
    RulesEngine rules;
    for (int slot = 0; slot < RulesEngine::kForceSlots; ++slot)
        if (const Force* force = app.mRulesEngine->GetForce(slot))
            rules.mForces[slot] = new Force(static_cast<const char*>(force->mName), force->mComputer);
    if (app.mRulesEngine->mRoster == nullptr)
        rules.mRoster.reset();
    const char* fault = nullptr;
    if (!rules.ReadJournal(in, &fault))
        return SectionDamaged(in, kRulesSection, fault != nullptr ? fault : "it is bad");

    if (!ReadSectionName(in, kObserverSection))
        return false;
    Observer camera;
    if (!camera.LoadState(in))
        return SectionDamaged(in, kObserverSection, "the camera's state is cut short or bad");

    if (!ReadSectionName(in, kEnvironmentSection))
        return false;
    // What Terrain::ReadEnvironInfo reads, without a whole terrain's grids.
    CloudLayer clouds;
    if (!clouds.ReadEnvironInfo(in))
        return SectionDamaged(in, kEnvironmentSection, "the environment is cut short or bad");
    CheckTimes checkTimes;
    const auto note = [&checkTimes](const GameObject& copy) { NoteCheckTime(copy, checkTimes); };
    if (!app.mObjectManager->CheckJournal(in, note))
        return false;
    float gameTime = 0.0f;
    bool timeKept = false;
    if (!ReadBattleState(in, gameTime, timeKept, false))
        return false;
    if (timeKept && !CheckMinefieldTimes(in, checkTimes, gameTime))
        return false;
    GeneratorStates generators;
    bool generatorsKept = false;
    Sightings sightings;
    bool sightingsKept = false;
    return ReadGenerators(in, generators, generatorsKept) && ReadWeaponFire(in, false) &&
           ReadMoveBlends(in, false) && ReadSightings(in, gameTime, sightings, sightingsKept);
}

bool JournalManager::Save(const char* fileName, std::string* failure)
{
    const char* name = fileName != nullptr ? fileName : "";
    if (const char* missing = FindMissingOwner(gGameApp)) {
        LogLine(std::string("Journal not saved to ") + name + ": no " + missing);
        if (failure != nullptr)
            *failure = kBattleNotLoadedText;
        return false;
    }
    // Written whole into the kept buffer first, then put in place in one
    // step: a failed write leaves an older journal as it was.
    mBuffer.clear();
    std::ostringstream out(std::move(mBuffer), std::ios::binary);
    const bool written = Write(out);
    mBuffer = std::move(out).str();
    // Bytes that the load would refuse are not saved: the player would lose
    // the battle that the box calls saved. They are read back as the load
    // reads them, by the same readers, before anything is put in place.
    if (written) {
        // The readers' own lines are kept back: a refused save is one line.
        std::vector<std::string> readerLines;
        std::vector<std::string>* outerHold = HoldLogLines(&readerLines);
        std::istringstream in(std::move(mBuffer), std::ios::binary);
        const bool loadable = ReadBack(in);
        mBuffer = std::move(in).str();
        HoldLogLines(outerHold);
        if (!loadable) {
            // The player is told which value, where the checks of places
            // and motion find it; the log also says what the reader said.
            const std::string unloadable = FindUnloadable(*gGameApp);
            std::string said = readerLines.empty() ? std::string("its state would not load back") : readerLines.front();
            while (!said.empty() && (said.back() == '\n' || said.back() == '\r'))
                said.pop_back();
            const std::string reason = unloadable.empty() ? said : unloadable + " (" + said + ")";
            LogLine(std::string("Journal not saved to ") + name + ": " + reason);
            if (failure != nullptr) {
                *failure = unloadable.empty() ? std::string(kStateNotLoadableText) : unloadable + ".";
                (*failure)[0] = static_cast<char>(std::toupper(static_cast<unsigned char>((*failure)[0])));
            }
            return false;
        }
    }
    if (written && ReplaceFileResolved(name, mBuffer.data(), mBuffer.size()))
        return true;
    const std::string reason = written ? SystemErrorText(GetLastError()) : std::string(kStateNotWrittenText);
    LogLine(std::string("Journal not saved to ") + name + ": " + reason);
    if (failure != nullptr)
        *failure = reason;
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
    // The rules' part of the file marks the campaign's commanders that its
    // battle lost; a file refused after it must not have them lost.
    Campaign* campaign = gGameApp != nullptr && gGameApp->mRulesEngine != nullptr
                             ? gGameApp->mRulesEngine->mCampaign
                             : nullptr;
    int32_t fates[Campaign::kCommanderCount] = {};
    if (campaign != nullptr)
        std::copy(std::begin(campaign->mCommanderLost), std::end(campaign->mCommanderLost), fates);
    std::istringstream in(std::move(mBuffer), std::ios::binary);
    const bool loaded = Read(in);
    mBuffer = std::move(in).str();
    if (!loaded && campaign != nullptr && gGameApp->mRulesEngine != nullptr &&
        gGameApp->mRulesEngine->mCampaign == campaign)
        std::copy(std::begin(fates), std::end(fates), campaign->mCommanderLost);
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
