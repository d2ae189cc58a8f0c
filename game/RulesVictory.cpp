// Objectives and the victory test of the rules engine.
#include <string>

#include "app/GameApp.h"
#include "core/LogStream.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/Objective.h"
#include "game/RulesEngine.h"
#include "sound/SoundBuffer.h"
#include "sound/ZemvaraSoundManager.h"
#include "world/WorldAccess.h"
#include "world/WorldSettings.h"

namespace {

// "#a_o1.wav" with c for the China side, v for any other, below the
// language folder.
void PlayObjectiveVoice(int side)
{
    // Without an application or a sound manager the objective still changes, only without a voice.
    if (gGameApp == nullptr || gGameApp->mSoundManager == nullptr)
        return;
    std::string name = "#a_o1.wav";
    // The first character is a placeholder: side 2 gives "ca_o1.wav", any other value "va_o1.wav".
    name[0] = side == 2 ? 'c' : 'v';
    const char* folder = gGameApp->GetLanguageFolder();
    const std::string path = std::string(folder != nullptr ? folder : "") + "\\" + name;
    ZemvaraSoundManager* sounds = gGameApp->mSoundManager;
    SoundBuffer* voice = sounds->CreateSound(path.c_str(), 0, false, false, false);
    // A buffer that could not be made stays silent, and one already playing is left to run on.
    if (voice != nullptr && !voice->IsPlaying())
        sounds->Play(voice, static_cast<float>(WorldOptions().m2DSoundVolume), false);
}

} // namespace

String RulesEngine::LookupString(const char* key) const
{
    // A null key is looked up as the empty text.
    return mStrings.Lookup(String(key != nullptr ? key : ""));
}

// Makes an objective, files it under its id and in its force's list, and returns the length of
// that list, or 0 for an illegal force. The id map owns the objectives; the force lists hold the
// same pointers, so both must change together.
int RulesEngine::AddObjective(const char* textKey, int force, int id)
{
    if (force < 0 || force >= kForceSlots) {
        gLogStream << "[ERROR] Ignoring objective " << id << " for the illegal force " << force << "\n";
        gLogStream.Flush();
        return 0;
    }
    auto* objective = new Objective;
    objective->mText = LookupString(textKey);
    objective->mId = id;
    std::vector<Objective*>& list = mForceObjectives[force];
    // The subscript inserts a null entry for a new id, which is how the next test tells a new
    // objective from a replacement. As a reference, it also lets the final assignment store the
    // new pointer in the map.
    Objective*& entry = mObjectives[id];
    if (entry == nullptr) {
        list.push_back(objective);
    } else {
        // A second objective of an id takes the old one's place.
        bool replaced = false;
        for (std::vector<Objective*>& other : mForceObjectives) {
            for (auto it = other.begin(); it != other.end(); ++it) {
                if (*it != entry)
                    continue;
                // Within the same force the new objective takes over the old position, so the
                // order of the list stays. If the old one belonged to another force, it leaves
                // that list and the new one goes to the end of this force's list.
                if (&other == &list) {
                    *it = objective;
                    replaced = true;
                } else {
                    other.erase(it);
                }
                // The erase above invalidates the iterator, so the scan of this list must end
                // here.
                break;
            }
        }
        if (!replaced)
            list.push_back(objective);
        // Deleted only after the lists have dropped the old pointer, because the scan above finds
        // it by comparing with entry.
        delete entry;
    }
    entry = objective;
    return static_cast<int>(list.size());
}

void RulesEngine::ObjectiveChanged(int id, bool done)
{
    const auto found = mObjectives.find(id);
    // An unknown id is ignored; find is used so that no null entry appears in the map.
    if (found == mObjectives.end())
        return;
    Objective* objective = found->second;
    objective->mDone = done;
    // The done state is already stored; from here on only the voice is at stake. It plays for a
    // completed objective in the local force's own list, and the range test protects the index
    // into the lists.
    if (!done || mLocalForce < 0 || mLocalForce >= kForceSlots)
        return;
    for (const Objective* own : mForceObjectives[mLocalForce]) {
        if (own == objective) {
            PlayObjectiveVoice(GetLocalForceSide());
            return;
        }
    }
}

// Deletes through the map, which holds each objective once, then empties the lists at once because
// their pointers now dangle.
void RulesEngine::ClearObjectives()
{
    for (auto& [id, objective] : mObjectives)
        delete objective;
    mObjectives.clear();
    for (std::vector<Objective*>& list : mForceObjectives)
        list.clear();
}

// Outside single player this only derives mMissionDecided from the forces' results. In single
// player it first settles the local force against the others, then looks for a force that has
// finished its objectives. That order means a result set by DeclareVictory below is taken into
// account at the next call at the earliest.
void RulesEngine::CheckVictory()
{
    if (mSessionMode != kSessionSinglePlayer) {
        bool decided = true;
        for (int slot = 1; slot <= mForceCount; ++slot) {
            const Force* force = GetForce(slot);
            // A slot without a force counts as undecided here, while the single-player loop below
            // passes over it.
            decided = decided && force != nullptr && force->mResult != Force::kUndecided;
        }
        mMissionDecided = decided;
        return;
    }
    // Tested after the branch above, so the switch has no influence on sessions other than single
    // player.
    if (mVictoryCheckOff)
        return;

    if (Force* local = GetLocalForce()) {
        if (local->mResult != Force::kUndecided) {
            mMissionDecided = true;
        } else {
            bool lastWon = false;
            for (int slot = 1; slot <= mForceCount; ++slot) {
                const Force* other = GetForce(slot);
                if (other == nullptr || other == local)
                    continue;
                // One undecided opponent is enough to keep the mission open, so the local force
                // gets a result by this path only when the other existing forces all have one.
                // With a single opponent that has lost, lastWon stays false and the local force
                // wins.
                if (other->mResult == Force::kUndecided) {
                    mMissionDecided = false;
                    break;
                }
                mMissionDecided = true;
                lastWon = other->mResult == Force::kWon;
            }
            if (mMissionDecided)
                local->mResult = lastWon ? Force::kLost : Force::kWon;
        }
    }

    // A force keeps its first result, so repeating this each tick is harmless.
    for (int slot = 1; slot <= mForceCount && slot < kForceSlots; ++slot) {
        const std::vector<Objective*>& list = mForceObjectives[slot];
        // A force without objectives must not count as finished, or it would win on the first
        // check.
        bool allDone = !list.empty();
        for (const Objective* objective : list)
            allDone = allDone && objective->mDone;
        if (allDone) {
            if (WorldArbiter() != nullptr)
                WorldArbiter()->DeclareVictory(slot);
            // At most one force is declared per call, the one in the lowest slot.
            break;
        }
    }
}
