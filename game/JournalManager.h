// The game journal: saves a running battle to a file and restores it. The
// file is a row of named sections in a fixed order, each name followed by a
// NUL byte; each section's content is written and read by the object that
// owns the data (script machine, rules engine, camera object, terrain,
// object manager). The application owns at most one journal manager.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "core/RandomGenerator.h"

class GameObject;

class JournalManager
{
public:
    // The sections in file order; the object manager's own sections follow
    // the environment.
    static constexpr const char* kMissionSection = "[QVEFilename]";
    static constexpr const char* kArbiterSection = "[Arbiter]";
    static constexpr const char* kRulesSection = "[RulesEngine]";
    static constexpr const char* kObserverSection = "[Observer]";
    static constexpr const char* kEnvironmentSection = "[EnvironInfo]";
    // After the objects, what their own states leave out: the battle's game
    // time, each weapon's id and the game time it last fired, each body's
    // id and hit points. A load puts all of them back, and the battle's
    // clock goes on from the saved time; a journal without the section
    // (written before it was kept) starts its clock at 0.
    static constexpr const char* kBattleStateSection = "[BattleState]";
    static constexpr int64_t kIdAndValueBytes = 8;
    // Last, the states of the generators game logic draws from (the
    // application's, the static one, the shared C-library-style sequence),
    // so that a loaded battle draws on as the saved one would have. A
    // journal without it seeds them from the restored world.
    static constexpr const char* kGeneratorsSection = "[Generators]";
    // After the generators, only when a weapon has taken fire orders: each
    // such weapon's id and the number of them, from which its shots at a
    // point draw their miss. A journal without it (nothing fired, or
    // written before the counts were kept) leaves every count at 0.
    static constexpr const char* kWeaponFireSection = "[WeaponFire]";
    // Then, only when a platoon's move has drawn a vehicle's station point
    // from its formation spot toward the column: per such move its
    // platoon's id, its place in the platoon's queue and the draw of each
    // of its five slots, which the next ticks go on from. A journal without
    // it (nobody drawn, or written before the draws were kept) leaves every
    // draw at 0.
    static constexpr const char* kMoveBlendSection = "[MoveBlend]";
    static constexpr int64_t kMoveBlendBytes = 8 + 4 * 5;
    // After the draws, what the sightings go on from: each vehicle's id and the game
    // time of its next spotting check; each platoon's id and the time of its
    // last target acquisition; and per force slot with an announcer, the
    // time of its last sweep and, per enemy object its platoons see, the
    // object's id and the platoon slots that see it (a vehicle spots
    // through them what its own sight cone misses). The objects' own
    // records reset the times so that the cycles run at once, and the
    // announcers' entries are kept nowhere else; a loaded battle keeps them
    // all and spots and picks targets as the saved one would have. A
    // journal without it (written before they were kept) runs the cycles
    // at once, with empty announcers.
    static constexpr const char* kSightingsSection = "[Sightings]";
    // Longest section name read back.
    static constexpr int kMaxSectionName = 39;
    // Largest journal file read.
    static constexpr long kMaxJournalBytes = 256L * 1024 * 1024;
    // Commands never recorded.
    static constexpr int kUnrecordedCommandA = 8;
    static constexpr int kUnrecordedCommandB = 9;

    JournalManager();
    ~JournalManager();

    JournalManager(const JournalManager&) = delete;
    JournalManager& operator=(const JournalManager&) = delete;

    // Writes the journal to a temporary file beside the target and renames
    // it over the target only when every write and the close succeeded and
    // its bytes read back as a load would read them; otherwise false with
    // one log line giving the reason (also put in failure when given), and
    // an older journal stays.
    bool Save(const char* fileName, std::string* failure = nullptr);
    // Reads the journal and replays it: the mission loads, the states are
    // restored and the battle starts. False with one log line naming the section and the reason when
    // the file cannot be opened, a section is missing or damaged (what was
    // done before stays done, except that the campaign's commanders are as
    // they were before the load) or the mission does not load.
    bool Load(const char* fileName);

    // The same on streams. Write is false when a section's owner is missing
    // or the stream failed.
    bool Write(std::ostream& out);
    bool Read(std::istream& in);

    // Adds the step to the elapsed time and logs both.
    void AdvanceTime(float dt);
    // While recording, keeps the command with the current elapsed time
    // (all but commands 8 and 9).
    void RecordMessage(const int& command);

    float mElapsedTime;
    // No game records or replays commands yet; both stay false.
    bool mRecording;
    bool mReplaying;
    // Recorded commands with their times.
    std::vector<std::pair<float, int>> mRecorded;

    // The generators' states a journal keeps.
    struct GeneratorStates
    {
        RandomGenerator::State mGame;
        RandomGenerator::State mStatic;
        uint32_t mShared = 0;
    };

private:
    void WriteBattleState(std::ostream& out) const;
    static void WriteGenerators(std::ostream& out);
    // False (logged) when the section is there but damaged; found tells
    // whether it was there.
    static bool ReadGenerators(std::istream& in, GeneratorStates& states, bool& found);
    // False (logged) when the section is there but damaged; its values are
    // taken only when all were read, and only with apply. found tells
    // whether it was there (without it the battle's time is 0).
    static bool ReadBattleState(std::istream& in, float& gameTime, bool& found, bool apply);
    // Each minefield's id and next check time, as the objects' states left
    // them; they are judged once the battle's time, which follows the
    // objects, is read.
    using CheckTimes = std::vector<std::pair<uint32_t, float>>;
    static void NoteCheckTime(const GameObject& object, CheckTimes& times);
    // False (logged) when a field's next check lies where no battle saved
    // at gameTime holds one: before its start, or further ahead of its
    // clock than a field ever sets its check (it would never blast again).
    static bool CheckMinefieldTimes(std::istream& in, const CheckTimes& times, float gameTime);
    static void WriteWeaponFire(std::ostream& out);
    // False (logged) when the section is there but damaged; the counts are
    // taken only when all were read, and only with apply.
    static bool ReadWeaponFire(std::istream& in, bool apply);
    static void WriteMoveBlends(std::ostream& out);
    static bool ReadMoveBlends(std::istream& in, bool apply);
    // The section's content: the times by object id, the announcers by
    // force slot.
    struct Sightings
    {
        struct Announcer
        {
            uint32_t mForce = 0;
            float mLastPurge = 0.0f;
            std::vector<std::pair<uint32_t, uint32_t>> mSpotted;
        };
        std::vector<std::pair<uint32_t, float>> mChecks;
        std::vector<std::pair<uint32_t, float>> mAcquisitions;
        std::vector<Announcer> mAnnouncers;
    };
    static void WriteSightings(std::ostream& out);
    // False (logged) when the section is there but damaged, or when a time
    // lies where no battle saved at gameTime holds one (before its start,
    // or further ahead of its clock than a spotting check ever is); found
    // tells whether it was there.
    static bool ReadSightings(std::istream& in, float gameTime, Sightings& sightings, bool& found);
    static void ApplySightings(const Sightings& sightings);
    // Reads a journal as Read does, section by section with the same
    // readers, into stand-ins that are thrown away (a script machine, rules,
    // a camera, a terrain, copies of the objects): false, with the readers'
    // own log lines, for what Read would refuse. Nothing of the running
    // game changes: no mission is loaded and no message sent.
    static bool ReadBack(std::istream& in);

    // A file's bytes on their way in or out, kept between calls.
    std::string mBuffer;
};
