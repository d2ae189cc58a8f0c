// The state of the game being set up or played: the selected mission, the
// session mode, the local player and force, the five force slots, the players
// of a networked game, the set-up points, the lobby's mission-wide options,
// the mission-load flags and the screen quote. Most members are public data
// that the screens, the sessions, the routers and the arbiter read and write.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/String.h"
#include "core/StringTable.h"
#include "game/CommanderList.h"
#include "game/ForceRoster.h"
#include "game/MissionDescriptor.h"
#include "game/PlayerIdSet.h"
#include "net/VersionNumber.h"

class Campaign;
class Force;
class Objective;
class Player;

// Session modes.
inline constexpr int32_t kSessionUnset = -1;
inline constexpr int32_t kSessionNone = 0;
inline constexpr int32_t kSessionSinglePlayer = 1;
inline constexpr int32_t kSessionNetworked = 2;

class RulesEngine
{
public:
    static constexpr int kForceSlots = 5;
    static constexpr int kPlayerSlots = 4;
    static constexpr int32_t kDefaultForcePoints = 100;
    static constexpr int32_t kNoForce = -1;

    RulesEngine();
    virtual ~RulesEngine();

    RulesEngine(const RulesEngine&) = delete;
    RulesEngine& operator=(const RulesEngine&) = delete;

    // ---- session and players ----
    // Stores the mode and starts the session afresh: no players, no forces,
    // every slot free with 100 points. Sets the local player and force, the
    // server flag and, on a server, the password settings from the options.
    void SetSessionMode(int mode, bool isServer);
    // Creates (or replaces) the player of network id 0..3; returns the player
    // count. Any other id is ignored with one log line.
    int AddPlayer(int8_t id, const char* name);
    // Frees the player's force slot and deletes the player; returns the
    // player count.
    int RemovePlayer(int8_t id);
    // Gives force slot 0..4 to the player id (0..3, or -6 to free it). A
    // player holding another slot 1..4 gives that up first. Other slots or
    // ids are ignored with one log line.
    void AssignForceToPlayer(int slot, int8_t id);
    // The player of an id 0..3, or null.
    Player* GetPlayer(int id) const;

    // ---- forces ----
    // Deletes the five forces, then creates force 0, "Neutral", side 0.
    void ResetForces(int count);
    // Creates the force of slot 0..4 with the name, the current force count
    // and the computer flag, and gives it its slot and side. Slots 1..4 then
    // load their commander list (side 1 the United States' list, any other
    // side the Chinese one).
    void CreateForce(int slot, int side, const char* name, bool computer);
    // The commander list of force 1..4, null otherwise.
    CommanderList* GetCommanderList(int force);
    // The force of slot 0..4, or null.
    Force* GetForce(int slot) const;
    // The force of the local slot (mLocalForce), or null.
    Force* GetLocalForce() const;
    // The local force's side, 0 without a local force.
    int GetLocalForceSide() const;
    // The local force's team, 4 (no team) without a local force.
    int GetLocalForceTeam() const;
    // A force's team; 4 for a slot outside 0..4 or an empty slot.
    int GetForceTeam(int slot) const;
    // Nothing for a slot outside 0..4 or an empty slot.
    void SetForceTeam(int slot, int team);
    // Row i of the roster from force i, for i = 0..4.
    void FillRoster();

    // ---- mission ----
    // Stores the loading flag; setting it also clears the failed and loaded
    // flags and the accepted date stamp.
    void SetLoading(bool loading);
    // Marks the current load failed: the failed flag takes the loading flag,
    // the loaded flag is cleared, and loading stops.
    void MarkLoadFailed();
    // Selects the mission of an index file: in a networked game frees force
    // slots 1..4 and gives them 100 points first; then reads the mission's
    // descriptor. False (a cleared descriptor) when the index file fails.
    bool SelectMission(const char* indexFile);
    // The same reset, then takes a copy of the descriptor.
    void SetMissionDescriptor(const MissionDescriptor& descriptor);
    // Takes the campaign (owned; a different current one is deleted), then
    // selects its current scenario.
    void SetCampaign(Campaign* campaign);
    // Stores the scenario index and selects the mission of that scenario of
    // the campaign; false without a campaign or when the mission fails.
    bool SelectScenario(int index);
    // ---- objectives and victory ----
    // Creates the objective of the id for force 0..4 with the text of the
    // key; returns the number of objectives of that force. An objective of
    // the same id is replaced and deleted. Another force is refused (0).
    int AddObjective(const char* textKey, int force, int id);
    // An objective's done state (message 119); an unknown id is ignored.
    // The local force's completed objective is voiced.
    void ObjectiveChanged(int id, bool done);
    void ClearObjectives();
    // Once per battle tick: decides the mission from the forces' results
    // and, in single player, declares the winner by objectives.
    void CheckVictory();
    // The objectives string table's text for the key, else the key.
    String LookupString(const char* key) const;

    // ---- journal ----
    // The rules engine's part of the journal (forms: game/RulesJournal.h):
    // the mission, the decided and fog flags, the existing forces, every
    // objective, the forces' losses and kills, the roster and "NoVictory".
    // Reading goes into the existing forces, makes the objectives again and
    // stops with false at the first short or bad field; fault, when given,
    // then says why (null after a whole read).
    void WriteJournal(std::ostream& out) const;
    bool ReadJournal(std::istream& in, const char** fault = nullptr);
    // Picks the quote of the loading screen from the text folder's
    // "ScreenQuotes.txt"; a missing file or a count of 0 or less keeps the
    // old quote, an early end the pair read last.
    void PickScreenQuote();

    // ---- constants asked by the network code ----
    float GetNetworkTolerance() const { return 65.0f; }
    int GetNetworkUpdateInterval() const { return 333; }
    // The option "BehindFirewall".
    bool IsBehindFirewall() const;

    MissionDescriptor mMission;
    bool mLoading;
    bool mLoadFailed;
    bool mGameStarted;
    int32_t mCheckedDateStamp;
    int32_t mSessionMode;
    bool mIsServer;
    String mServerPassword; // never logged
    bool mPasswordRequired;
    int8_t mLocalPlayerId;
    int32_t mLocalForce;
    bool mMissionDecided;
    bool mFogOfWar;
    bool mTimeLimitOn;
    int32_t mTimeLimit;
    bool mForceSetupOn;
    bool mSetupTimeLimitOn;
    int32_t mSetupTimeLimit;
    // When the briefing phase began (MonotonicSeconds); the set-up deadline
    // and the countdowns count from it.
    int64_t mSetupStartTime = 0;
    bool mChessMatch;
    Force* mForces[kForceSlots];
    int8_t mForcePlayer[kForceSlots];
    int32_t mForcePoints[kForceSlots];
    int32_t mForceCount;
    int32_t mForceBlockValue;
    Player* mPlayers[kPlayerSlots];
    PlayerIdSet mPlayerIds;
    int32_t mPlayerCount;
    StringTable mStrings;
    bool mVictoryCheckOff;
    // All objectives by id, owned; and each force's in creation order.
    std::map<int32_t, Objective*> mObjectives;
    std::vector<Objective*> mForceObjectives[kForceSlots];
    // The after-action tallies; emptied with the forces.
    std::unique_ptr<ForceRoster> mRoster = std::make_unique<ForceRoster>();
    bool mCenterMass;
    String mQuote;
    String mQuoteSource;
    VersionNumber mGameVersion;
    VersionNumber mNetworkVersion;
    // Commander lists of forces 1..4, at index 0..3.
    CommanderList mCommanders[kForceSlots - 1];
    Campaign* mCampaign = nullptr;
    int32_t mScenarioIndex;
    bool mReplayingScenario;

private:
    // In a networked game, force slots 1..4 lose their players and get 100
    // points again (a new mission is being chosen).
    void ResetNetworkedForceSlots();
    void DeletePlayers();
    void DeleteForces();
};
