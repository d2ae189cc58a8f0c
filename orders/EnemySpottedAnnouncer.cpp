/*
 * Turns spotted and lost messages into a set of platoon bits per object, and into a radio voice
 * when an object is new. HandleMessage unpacks the two ids and passes them to OnSpotted or OnLost,
 * which both edit mSpotted with the bit from ReporterBit. OnSpotted then goes on to ChooseVoice.
 * SetForce has to bind a force first, because both handlers return at once without one.
 */
#include "orders/EnemySpottedAnnouncer.h"

#include "core/Clock.h"
#include "core/RandomGenerator.h"
#include "core/SimpleRandom.h"
#include "game/CommanderList.h"
#include "game/CommanderProfile.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "orders/OrderSupport.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

// An index outside 0 to 4, or no rules engine yet, leaves an unbound announcer unbound and not
// enabled, so the call can be repeated later.
void EnemySpottedAnnouncer::SetForce(int force)
{
    if (mForce == nullptr && WorldRules() != nullptr && force >= 0 && force <= 4)
        mForce = WorldRules()->GetForce(force);
    if (mForce == nullptr)
        return;
    mForceIndex = force;
    mEnabled = true;
}

void EnemySpottedAnnouncer::Update(float)
{
    const float now = WorldTime();
    if (now - mLastPurge <= kPurgeInterval)
        return;
    // Entries with no bits come from OnSpotted, as OnLost erases an entry it empties. Once swept,
    // the object counts as new and its next sighting may be voiced again.
    std::erase_if(mSpotted, [](const auto& entry) { return entry.second == 0; });
    mLastPurge = now;
}

int EnemySpottedAnnouncer::HandleMessage(int number, MessageArg* a1, MessageArg* a2)
{
    // A missing argument becomes 0xFFFFFFFF, which OnSpotted takes as a sighting without a
    // reporter.
    const uint32_t object = a1 != nullptr ? a1->GetUnsigned() : 0xFFFFFFFFu;
    const uint32_t reporter = a2 != nullptr ? a2->GetUnsigned() : 0xFFFFFFFFu;
    int own = 0;
    switch (number) {
    case kMsgEnemySpotted:
        OnSpotted(object, reporter);
        own = 1;
        break;
    case kMsgEnemyLost:
        OnLost(object, reporter);
        own = 1;
        break;
    default:
        break;
    }
    return own + OrderQueue::HandleMessage(number, a1, a2);
}

// True also for an entry whose slot set is empty.
bool EnemySpottedAnnouncer::IsKnown(uint32_t id) const
{
    return mSpotted.find(id) != mSpotted.end();
}

// Zero bits can come with true, for an entry none of the force's platoons holds, so callers need
// the return value to tell that from no entry.
bool EnemySpottedAnnouncer::GetEntry(uint32_t id, uint32_t& bits) const
{
    const auto it = mSpotted.find(id);
    bits = it != mSpotted.end() ? it->second : 0;
    return it != mSpotted.end();
}

uint32_t EnemySpottedAnnouncer::ReporterBit(const GameObject* reporter) const
{
    if (reporter == nullptr || mForce == nullptr || reporter->mForce != mForceIndex)
        return 0;
    const int slot = mForce->GetPlatoonSlot(reporter->mId);
    // Slot 3 gives 1 << 3 = 8. The upper bound matters because shifting a 32-bit value by 32 or
    // more is undefined.
    return slot >= 0 && slot < 32 ? 1u << slot : 0;
}

void EnemySpottedAnnouncer::OnSpotted(uint32_t objectId, uint32_t reporterId)
{
    ObjectManager* objects = WorldObjects();
    if (mForce == nullptr || objects == nullptr)
        return;
    // A sighting without a reporter (-1) still makes an entry, with no bit.
    const GameObject* reporter = objects->FindObject(reporterId);
    if (reporter == nullptr && reporterId != 0xFFFFFFFFu)
        return;
    const auto it = mSpotted.find(objectId);
    if (it != mSpotted.end()) {
        it->second |= ReporterBit(reporter);
        return;
    }
    // The entry is stored before the voice checks, so an object that fails one of them is still
    // known and later sightings of it stay silent while the entry lasts.
    mSpotted[objectId] = ReporterBit(reporter);
    // Only the first sighting is voiced, and only for the local team.
    const RulesEngine* rules = WorldRules();
    if (rules == nullptr || rules->GetForceTeam(mForceIndex) != rules->GetLocalForceTeam())
        return;
    const PhysicalObject* spotted = objects->FindCollidable(objectId);
    if (spotted == nullptr || spotted->mForce < 0 || spotted->mForce > 4)
        return;
    const Force* owner = rules->GetForce(spotted->mForce);
    if (owner == nullptr || owner->mSide == 0)
        return;
    const std::string voice = ChooseVoice(*spotted, IsReconReporter(reporterId));
    if (!voice.empty())
        PlayOrderVoice(voice);
}

bool EnemySpottedAnnouncer::IsReconReporter(uint32_t reporterId) const
{
    ObjectManager* objects = WorldObjects();
    const Unit* platoon = objects != nullptr ? objects->FindUnit(reporterId) : nullptr;
    if (platoon == nullptr || WorldRules() == nullptr)
        return false;
    const CommanderList* commanders = WorldRules()->GetCommanderList(mForceIndex);
    return commanders != nullptr && commanders->GetProfile(platoon->mCommander).mBranch == kBranchRecon;
}

// Later assignments replace earlier ones, so the order of the tests is the priority: category 0
// wins over artillery, then electronic warfare, then the aircraft voices, then the numbered
// default. Random draws happen even when the result is empty, and a recon reporter skips some of
// them, so moving a test changes the sequence of draws.
std::string EnemySpottedAnnouncer::ChooseVoice(const GameObject& spotted, bool recon) const
{
    const std::string prefix = VoicePrefix();
    std::string name = prefix + "es#.wav";
    SetVoiceDigit(name, static_cast<char>('1' + RandomUniformInt(0, 2)));
    if ((spotted.mFlags & kFlagFixedWing) != 0)
        name = prefix + "esp1.wav";
    if ((spotted.mFlags & kFlagRotaryWing) != 0 && (recon || OrderRandomInt(1, 2) == 1))
        name = prefix + "esh1.wav";
    // Only vehicles are voiced, and without a recon commander one time in
    // three.
    if ((spotted.mFlags & kFlagActor) == 0 || !(recon || OrderRandomInt(1, 3) == 1))
        return std::string();
    // The cast relies on the kFlagActor test just above.
    const auto& vehicle = static_cast<const Actor&>(spotted);
    if ((vehicle.mAbilities & kAbilityElectronicWarfare) != 0)
        name = prefix + "esew1.wav";
    if ((vehicle.mAbilities & kAbilityArtillery) != 0)
        name = prefix + "esa1.wav";
    if (vehicle.GetCategory() == 0)
        name = prefix + "est1.wav";
    return name;
}

void EnemySpottedAnnouncer::OnLost(uint32_t objectId, uint32_t reporterId)
{
    ObjectManager* objects = WorldObjects();
    if (mForce == nullptr || objects == nullptr)
        return;
    const GameObject* reporter = objects->FindObject(reporterId);
    if (reporter == nullptr || (reporter->mFlags & kFlagUnit) == 0)
        return;
    const uint32_t bit = ReporterBit(reporter);
    const auto it = mSpotted.find(objectId);
    if (bit == 0 || it == mSpotted.end())
        return;
    // With slots 0 and 2 seeing the object the set is 5; losing slot 2 leaves 1 and keeps the
    // entry. Losing slot 0 as well gives 0 and erases it, so the next sighting counts as the
    // first.
    it->second &= ~bit;
    if (it->second == 0)
        mSpotted.erase(it);
}
