// The game journal against the recording application: a saved battle loads
// back with the mission start's messages and the same script and rules
// parts, a missing section stops the load and is named, a failed save keeps
// the older journal, and the shell loads a requested journal and advances
// its time every battle frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/LogLevel.h"
#include "core/RandomGenerator.h"
#include "core/SimpleRandom.h"
#include "fixtures/FakeCamera.h"
#include "fixtures/JournalWorld.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TempFolder.h"
#include "game/Force.h"
#include "game/ForceRoster.h"
#include "game/GameMessages.h"
#include "game/GameTestWorld.h"
#include "game/JournalManager.h"
#include "game/Objective.h"
#include "game/ScriptValue.h"
#include "terrain/Terrain.h"
#include "world/WorldAccess.h"

using gametest::SeenMessage;
using gametest::SpyRouter;

namespace {

// Records what is routed and answers the load as a load that works,
// unless told to fail at one message.
class LoadingRouter : public SpyRouter
{
public:
    bool Route(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override
    {
        SpyRouter::Route(kind, target, number, a1, a2);
        fixtures::AnswerLoadMessage(number);
        if (number == mFailAt)
            WorldRules()->MarkLoadFailed();
        return true;
    }
    int mFailAt = -1;
};

// A camera object whose write breaks the stream without noticing, as a
// failing device would.
class StreamBreakingCamera : public fixtures::FakeCamera
{
public:
    bool SaveState(std::ostream& out) override
    {
        out.setstate(std::ios::badbit);
        return true;
    }
};

// One battle: the recording application with its rules, arbiter, world,
// camera object and terrain, and a loading router.
class Battle
{
public:
    Battle()
    {
        gametest::RecordingApp& app = mWorld.mApp;
        delete mWorld.Arb().mRouter;
        mRouter = new LoadingRouter;
        mWorld.Arb().mRouter = mRouter;
        mWorld.Rules().SetSessionMode(kSessionSinglePlayer, false);
        mWorld.MakeForces({4, 1, 2});
        for (int id : {3, 1, 2})
            mWorld.Rules().AddObjective("Key", 1, id);
        mWorld.Rules().mMission.mMissionFile = "ridge1.qve";
        app.mObserver = &mCamera;
        app.mTerrain = &mTerrain;
        // Noted as every creator of a battle's objects notes their ids: a
        // load raises counters below the ids it reads.
        for (uint32_t id : {5u, 9u}) {
            RecordingObject& object = mWorld.AddObject(id);
            object.mTemplateName = "Tank";
            mWorld.Objects().NoteId(id);
        }
        // The globals' kinds come from the mission's script.
        mWorld.Arb().mScriptVM.mGlobals = {ScriptValue::Int(0), ScriptValue::Float(0.0f), ScriptValue::Text("")};
    }
    ~Battle()
    {
        mWorld.mApp.mObserver = nullptr;
        mWorld.mApp.mTerrain = nullptr;
    }
    Battle(const Battle&) = delete;
    Battle& operator=(const Battle&) = delete;

    // A battle some way in: script values and timers, results, objectives,
    // the camera's place, the clouds' drift and the objects' states.
    void Play()
    {
        ScriptVM& vm = mWorld.Arb().mScriptVM;
        vm.mGlobals = {ScriptValue::Int(7), ScriptValue::Float(2.5f), ScriptValue::Text("kept out")};
        vm.mTimers = {ScriptTimer{0, 1500, 11.5f}, ScriptTimer{2, 3000, 14.0f}};
        vm.mNextTimerId = 2;
        vm.mPeriodAccumulator = 0.4f;
        vm.mScriptClock = 10.0f;
        mWorld.Arb().mFireEnabled = true;
        RulesEngine& rules = mWorld.Rules();
        rules.GetForce(2)->mResult = Force::kLost;
        rules.GetForce(1)->mReselectTimer = 1.25f;
        rules.mObjectives.at(2)->mDone = true;
        rules.mFogOfWar = false;
        mCamera.mPosition = Vector3(100.0f, 200.0f, 300.0f);
        mTerrain.mClouds.mOffsetU = 0.25f;
        mTerrain.mClouds.mOffsetV = 0.75f;
        mWorld.Objects().FindObject(9)->mPosition = Vector3(1.0f, 2.0f, 3.0f);
    }

    std::string Written()
    {
        JournalManager journal;
        std::ostringstream out;
        EXPECT_TRUE(journal.Write(out));
        return out.str();
    }

    bool Read(const std::string& bytes)
    {
        JournalManager journal;
        std::istringstream in(bytes);
        return journal.Read(in);
    }

    gametest::World mWorld;
    LoadingRouter* mRouter;
    fixtures::FakeCamera mCamera;
    Terrain mTerrain;
};

// The bytes of a section's content: from after its name's NUL to the next
// section's name.
std::string Section(const std::string& journal, const std::string& name, const std::string& next)
{
    const size_t start = journal.find(name + '\0');
    const size_t end = journal.find(next + '\0');
    if (start == std::string::npos || end == std::string::npos || end < start)
        return "(missing)";
    return journal.substr(start + name.size() + 1, end - start - name.size() - 1);
}

// The journal without one section (its name and content).
std::string Without(const std::string& journal, const std::string& name, const std::string& next)
{
    const size_t start = journal.find(name + '\0');
    const size_t end = journal.find(next + '\0');
    return journal.substr(0, start) + journal.substr(end);
}

// The journal with the index of the first generator kept (the
// application's) set to the value.
std::string WithGeneratorIndex(const std::string& journal, int32_t index)
{
    std::string bytes = journal;
    const size_t section = bytes.find("[Generators]");
    if (section == std::string::npos)
        return bytes;
    const size_t at = section + sizeof("[Generators]") + 4 * (1 + RandomGenerator::kStateWords);
    for (size_t i = 0; i < 4; ++i)
        bytes.at(at + i) = static_cast<char>(static_cast<uint32_t>(index) >> (8 * i));
    return bytes;
}

std::vector<int> Numbers(const std::vector<SeenMessage>& seen)
{
    std::vector<int> numbers;
    for (const SeenMessage& message : seen)
        numbers.push_back(message.mNumber);
    return numbers;
}

TEST(JournalTest, ASavedBattleLoadsWithTheMissionStartsMessagesAndTheSameParts)
{
    TempFolder folder;
    const std::string file = folder.Win("battle.jnl");
    std::string saved;
    {
        Battle battle;
        battle.Play();
        JournalManager journal;
        ASSERT_TRUE(journal.Save(file.c_str()));
        saved = folder.Read("battle.jnl");
    }

    // What a mission start sends, for comparison.
    std::vector<SeenMessage> started;
    {
        Battle battle;
        ASSERT_TRUE(battle.mWorld.mApp.StartMission());
        started = battle.mRouter->mRouted;
    }

    Battle battle;
    battle.mWorld.Rules().mMission.mMissionFile = "other.qve";
    JournalManager journal;
    CapturedLog log;
    ASSERT_TRUE(journal.Load(file.c_str()));
    EXPECT_EQ(log.Count("Journal"), 0);

    // The mission is selected, the current one unloaded, then the start's
    // series runs with the journal's mission.
    const std::vector<SeenMessage>& routed = battle.mRouter->mRouted;
    ASSERT_EQ(routed.size(), started.size() + 1);
    EXPECT_EQ(routed[0].mNumber, kMsgSelectMission);
    ASSERT_NE(routed[0].mA1.GetString(), nullptr);
    EXPECT_STREQ(*routed[0].mA1.GetString(), "ridge1.qve");
    for (size_t i = 0; i < started.size(); ++i) {
        SCOPED_TRACE(i);
        const SeenMessage& seen = routed[i + 1];
        EXPECT_EQ(seen.mKind, started[i].mKind);
        EXPECT_EQ(seen.mNumber, started[i].mNumber);
        EXPECT_EQ(seen.mTarget.GetInt(), started[i].mTarget.GetInt());
        EXPECT_EQ(seen.mA1.GetType(), started[i].mA1.GetType());
        if (seen.mA1.GetString() != nullptr) {
            EXPECT_STREQ(*seen.mA1.GetString(), "ridge1.qve");
        }
        EXPECT_EQ(seen.mA2.GetType(), kArgNone);
    }
    EXPECT_EQ(battle.mWorld.mApp.mCalls, std::vector<std::string>{"UnloadMission"});
    EXPECT_TRUE(battle.mWorld.Rules().mGameStarted);

    // Saved again, the script and rules parts are the same bytes, and so is
    // everything after them.
    battle.mWorld.Rules().mMission.mMissionFile = "ridge1.qve";
    const std::string again = battle.Written();
    const std::string arbiter = Section(saved, "[Arbiter]", "[RulesEngine]");
    EXPECT_GT(arbiter.size(), 1u);
    EXPECT_EQ(arbiter.back(), 1); // the fire byte
    EXPECT_EQ(Section(again, "[Arbiter]", "[RulesEngine]"), arbiter);
    EXPECT_EQ(Section(again, "[RulesEngine]", "[Observer]"), Section(saved, "[RulesEngine]", "[Observer]"));
    EXPECT_EQ(again, saved);
    EXPECT_TRUE(battle.mWorld.Arb().mFireEnabled);
    EXPECT_EQ(battle.mCamera.mPosition.y, 200.0f);
}

TEST(JournalTest, AMissingSectionStopsTheLoadAndIsNamed)
{
    std::string saved;
    {
        Battle battle;
        battle.Play();
        saved = battle.Written();
    }
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* logged;
        std::vector<int> sent;
    };
    const std::vector<int> loaded = {kMsgSelectMission, kMsgLoadStart, kMsgLoadObjects, kMsgLoadTerrain};
    std::vector<int> started = loaded;
    for (int number : {kMsgPostLoad, kMsgWorldLoaded, kMsgTerrainChanged, kMsgUnitsLoaded, kMsgCreateWeapons,
                       kMsgForcesLoaded})
        started.push_back(number);
    const std::vector<Case> cases = {
        {"empty", "", "Journal section [QVEFilename] expected", {}},
        {"other first name", Without(saved, "[QVEFilename]", "[Arbiter]"), "Journal section [QVEFilename] expected",
         {}},
        {"no script part", Without(saved, "[Arbiter]", "[RulesEngine]"), "Journal section [Arbiter] expected", loaded},
        {"no rules part", Without(saved, "[RulesEngine]", "[Observer]"), "Journal section [RulesEngine] expected",
         loaded},
        {"no camera part", Without(saved, "[Observer]", "[EnvironInfo]"), "Journal section [Observer] expected",
         started},
        {"no terrain part", Without(saved, "[EnvironInfo]", "[Number Of Objects]"),
         "Journal section [EnvironInfo] expected", started},
        {"no objects", Without(saved, "[Number Of Objects]", "[Objects]"), "Journal section [Number Of Objects] expected",
         started},
        {"name without its NUL", saved.substr(0, saved.find('\0')), "Journal section [QVEFilename] expected", {}},
        {"rules part cut", saved.substr(0, saved.find("[RulesEngine]") + 16), "Journal section [RulesEngine] is damaged",
         loaded},
        {"cut inside the object count", saved.substr(0, saved.find("[Number Of Objects]") + 20 + 2),
         "Journal section [Number Of Objects] is damaged: the object count is cut short", started},
        {"the last 2 bytes missing", saved.substr(0, saved.size() - 2), "Journal section [Sightings] is damaged",
         started},
        {"a journal without the sighting times missing its last 2 bytes",
         saved.substr(0, saved.find("[Sightings]") - 2), "Journal section [Generators] is damaged", started},
        {"a journal without the generators missing its last 2 bytes", saved.substr(0, saved.find("[Generators]") - 2),
         "Journal section [BattleState] is damaged", started},
        {"a journal of the first form without its last 2 bytes",
         saved.substr(0, saved.find("[BattleState]") - 2),
         "Journal section [Objects] is damaged: the id counters after the objects are cut short", started},
        {"no battle state but other bytes", saved.substr(0, saved.find("[BattleState]")) + "[Battle]",
         "Journal section [BattleState] expected", started},
        {"no generators but other bytes", saved.substr(0, saved.find("[Generators]")) + "[Gen]",
         "Journal section [Generators] expected", started},
        {"a generator's index outside its table", WithGeneratorIndex(saved, RandomGenerator::kStateWords),
         "Journal section [Generators] is damaged: a generator's state is cut short or bad", started},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battle battle;
        CapturedLog log;
        EXPECT_FALSE(battle.Read(c.bytes));
        EXPECT_EQ(log.Count(c.logged), 1) << log.Joined();
        EXPECT_EQ(Numbers(battle.mRouter->mRouted), c.sent);
        EXPECT_FALSE(battle.mWorld.Rules().mGameStarted);
    }
}

// The load makes the mission's world again, which clears the objectives:
// the journal's objectives come back all the same, the handlers the load
// queued do not run again, and a journal of the first form (no form byte,
// ending with the objects) still loads.
TEST(JournalTest, ObjectivesComeBackFromTheJournal)
{
    std::string saved;
    std::string secondForm;
    std::string firstForm;
    {
        Battle battle;
        battle.Play();
        battle.mWorld.mApp.mClock = new Clock;
        battle.mWorld.mApp.mClock->mGameTime = 171.5f;
        // The first form as it was written: no objectives (a load could
        // never read them), no form byte, no count, no battle state.
        battle.mWorld.Rules().ClearObjectives();
        const std::string none = battle.Written();
        const std::string rules = Section(none, "[RulesEngine]", "[Observer]");
        std::ostringstream forces;
        size_t existing = 0;
        for (const Force* force : battle.mWorld.Rules().mForces)
            if (force != nullptr) {
                force->WriteJournal(forces);
                ++existing;
            }
        // The objectives' count, then no losses and no kills for each force
        // and no fallen commanders in the four lists.
        const size_t count = 4 + forces.str().size();
        const size_t added = 4 + 8 * existing + 16;
        ASSERT_EQ(rules.substr(count, added), std::string(added, '\0'));
        const std::string oldRules = rules.substr(1, count - 1) + rules.substr(count + added);
        const size_t at = none.find("[RulesEngine]") + 14;
        firstForm = none.substr(0, at) + oldRules + none.substr(at + rules.size());
        firstForm = firstForm.substr(0, firstForm.find("[BattleState]"));

        battle.mWorld.Rules().AddObjective("Key", 1, 1);
        battle.mWorld.Rules().AddObjective("Added", 2, 8);
        battle.mWorld.Rules().ObjectiveChanged(8, true);
        saved = battle.Written();

        // The second form: this one without the commanders' fates, which
        // stand before the roster and the last flag.
        const std::string rulesNow = Section(saved, "[RulesEngine]", "[Observer]");
        std::ostringstream roster;
        battle.mWorld.Rules().mRoster->Write(roster);
        const size_t fates = rulesNow.size() - 1 - roster.str().size() - 16;
        ASSERT_EQ(rulesNow.substr(fates, 16), std::string(16, '\0'));
        std::string secondRules = rulesNow;
        secondRules.erase(fates, 16);
        secondRules[0] = 2;
        const size_t rulesAt = saved.find("[RulesEngine]") + 14;
        secondForm = saved.substr(0, rulesAt) + secondRules + saved.substr(rulesAt + rulesNow.size());
    }
    struct Case
    {
        const char* name;
        std::string bytes;
        size_t objectives;
    };
    const Case cases[] = {
        {"this form", saved, 2},
        {"the second form", secondForm, 2},
        {"the first form", firstForm, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battle battle;
        battle.mWorld.mApp.mClock = new Clock;
        battle.mWorld.mApp.mClock->mGameTime = 3.0f;
        // What the mission load leaves: no objectives, the world-created
        // handler queued.
        battle.mWorld.Rules().ClearObjectives();
        battle.mWorld.Arb().mScriptVM.mPending.push_back(ScriptInvocation{});
        CapturedLog log;
        ASSERT_TRUE(battle.Read(c.bytes)) << log.Joined();
        EXPECT_EQ(log.Count("Journal"), 0) << log.Joined();
        EXPECT_TRUE(battle.mWorld.Arb().mScriptVM.mPending.empty());
        RulesEngine& rules = battle.mWorld.Rules();
        ASSERT_EQ(rules.mObjectives.size(), c.objectives);
        EXPECT_EQ(battle.mWorld.Arb().mScriptVM.mObjectiveCounter, c.objectives == 0 ? 0 : 9);
        if (c.objectives == 0)
            continue;
        EXPECT_TRUE(rules.mObjectives.at(8)->mDone);
        EXPECT_FALSE(rules.mObjectives.at(1)->mDone);
        EXPECT_STREQ(rules.mObjectives.at(8)->mText, "Added");
        rules.mMission.mMissionFile = "ridge1.qve";
        // The clock goes on from the saved time: saved again, the journal
        // is the same to its last byte.
        EXPECT_EQ(battle.mWorld.mApp.mClock->mGameTime, 171.5f);
        EXPECT_EQ(battle.Written(), saved);
    }
}

// The generators go on from the saved states, so the loaded battle draws
// what the saved one would have drawn next; a journal written before they
// were kept seeds them from the restored world, the same whatever the
// generators held before the load.
TEST(JournalTest, ALoadedBattleDrawsOnAsTheSavedOneWould)
{
    std::string saved;
    std::vector<uint32_t> next;
    {
        Battle battle;
        battle.Play();
        battle.mWorld.mApp.mRandom = new RandomGenerator(77);
        gStaticRandom.Seed(78);
        SimpleRandom::SetSharedState(79);
        for (int i = 0; i < 100; ++i) {
            battle.mWorld.mApp.mRandom->Next();
            gStaticRandom.Next();
            SimpleRandom::SetSharedState(SimpleRandom::SharedState() * 3u + 1u);
        }
        saved = battle.Written();
        next = {battle.mWorld.mApp.mRandom->Next(), gStaticRandom.Next(), SimpleRandom::SharedState()};
    }
    const std::string withoutGenerators = saved.substr(0, saved.find("[Generators]"));
    std::vector<uint32_t> seeded;
    for (uint32_t before : {5u, 6u}) {
        for (const std::string* bytes : std::vector<const std::string*>{&saved, &withoutGenerators}) {
            const bool kept = bytes == &saved;
            SCOPED_TRACE(std::string(kept ? "kept" : "not kept") + " with generators seeded " +
                         std::to_string(before));
            Battle battle;
            battle.mWorld.mApp.mRandom = new RandomGenerator(before);
            gStaticRandom.Seed(before);
            SimpleRandom::SetSharedState(before);
            CapturedLog log;
            ASSERT_TRUE(battle.Read(*bytes)) << log.Joined();
            const std::vector<uint32_t> drawn = {battle.mWorld.mApp.mRandom->Next(), gStaticRandom.Next(),
                                                 SimpleRandom::SharedState()};
            if (kept) {
                EXPECT_EQ(drawn, next);
            } else if (seeded.empty()) {
                seeded = drawn;
            } else {
                EXPECT_EQ(drawn, seeded);
            }
        }
    }
    EXPECT_NE(seeded, next);
}

TEST(JournalTest, TheStoredMissionNameIsLookedUpAsAPlainName)
{
    std::string saved;
    {
        Battle battle;
        battle.mWorld.Rules().mMission.mMissionFile = "..\\..\\elsewhere/ridge2.qve";
        saved = battle.Written();
    }
    {
        Battle battle;
        EXPECT_TRUE(battle.Read(saved));
        const std::vector<SeenMessage>& routed = battle.mRouter->mRouted;
        ASSERT_GE(routed.size(), 2u);
        for (size_t i : {0, 1}) {
            ASSERT_NE(routed[i].mA1.GetString(), nullptr);
            EXPECT_STREQ(*routed[i].mA1.GetString(), "ridge2.qve");
        }
    }
    // A name that reduces to nothing is no mission.
    Battle source;
    source.mWorld.Rules().mMission.mMissionFile = "scenarios\\..";
    const std::string bad = source.Written();
    Battle battle;
    CapturedLog log;
    EXPECT_FALSE(battle.Read(bad));
    EXPECT_EQ(log.Count("Journal section [QVEFilename] is damaged"), 1);
    EXPECT_TRUE(battle.mRouter->mRouted.empty());
}

TEST(JournalTest, AMissionThatDoesNotLoadEndsTheLoad)
{
    std::string saved;
    {
        Battle battle;
        saved = battle.Written();
    }
    Battle battle;
    battle.mRouter->mFailAt = kMsgLoadStart;
    CapturedLog log;
    EXPECT_FALSE(battle.Read(saved));
    EXPECT_EQ(log.Count("Journal mission ridge1.qve did not load"), 1);
    EXPECT_EQ(Numbers(battle.mRouter->mRouted), (std::vector<int>{kMsgSelectMission, kMsgLoadStart}));
}

TEST(JournalTest, AFailedSaveKeepsTheOlderJournal)
{
    TempFolder folder;
    folder.Write("battle.jnl", "older journal");
    const std::string file = folder.Win("battle.jnl");

    struct Case
    {
        const char* name;
        void (*spoil)(Battle&, fixtures::FakeCamera& breakingCamera);
        const char* logged;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a write fails",
         [](Battle& b, fixtures::FakeCamera& breakingCamera) { b.mWorld.mApp.mObserver = &breakingCamera; },
         "Journal not saved to", "The battle's state could not be written."},
        {"no camera object", [](Battle& b, fixtures::FakeCamera&) { b.mWorld.mApp.mObserver = nullptr; },
         "no camera object", "The battle is not fully loaded."},
        {"no terrain", [](Battle& b, fixtures::FakeCamera&) { b.mWorld.mApp.mTerrain = nullptr; }, "no terrain",
         "The battle is not fully loaded."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamBreakingCamera breakingCamera;
        Battle battle;
        c.spoil(battle, breakingCamera);
        JournalManager journal;
        CapturedLog log;
        std::string failure;
        EXPECT_FALSE(journal.Save(file.c_str(), &failure));
        EXPECT_EQ(failure, c.reason);
        EXPECT_EQ(log.Get().size(), 1u) << log.Joined();
        EXPECT_TRUE(log.Contains(c.logged)) << log.Joined();
        EXPECT_TRUE(folder.Read("battle.jnl") == "older journal");
        // No temporary file is left behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                                std::filesystem::directory_iterator()),
                  1);
    }

    // A folder in the way is not replaced, and a missing folder is not
    // made.
    folder.MakeDir("taken");
    Battle battle;
    JournalManager journal;
    const std::pair<const char*, const char*> targets[] = {
        {"taken", "Access is denied."},
        {"missing/battle.jnl", "The system cannot find the path specified."},
    };
    for (const auto& [target, reason] : targets) {
        SCOPED_TRACE(target);
        CapturedLog log;
        std::string failure;
        EXPECT_FALSE(journal.Save(folder.Win(target).c_str(), &failure));
        EXPECT_EQ(failure, reason);
        EXPECT_EQ(log.Count(std::string("Journal not saved to ") + folder.Win(target) + ": " + reason), 1)
            << log.Joined();
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "taken"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "missing"));
}

TEST(JournalTest, AdvanceTimeLogsTheElapsedTimeAndTheStepOnlyAtAVerboseLevel)
{
    struct Case
    {
        const char* name;
        int level;
        bool logged;
    };
    const Case cases[] = {
        {"default level", 0, false},
        {"verbose", kLogVerbose, true},
        {"highest", 255, true},
    };
    for (const Case& c : cases) {
        LogLevelScope level(c.level);
        JournalManager journal;
        journal.AdvanceTime(1.0f);
        CapturedLog log;
        journal.AdvanceTime(0.05f);
        const std::vector<std::string> expected =
            c.logged ? std::vector<std::string>{"JournalManager elapsed time = 1.05 ( 0.05 )\n"}
                     : std::vector<std::string>{};
        EXPECT_EQ(log.Get(), expected) << c.name;
        // The time runs on whether or not it is logged.
        EXPECT_FLOAT_EQ(journal.mElapsedTime, 1.05f) << c.name;
    }
}

TEST(JournalTest, OnlyARecordingJournalKeepsCommandsAndNeverEightOrNine)
{
    JournalManager journal;
    journal.RecordMessage(3);
    EXPECT_TRUE(journal.mRecorded.empty());
    journal.mRecording = true;
    journal.mElapsedTime = 2.0f;
    for (int command : {8, 3, 9, 12})
        journal.RecordMessage(command);
    EXPECT_EQ(journal.mRecorded, (std::vector<std::pair<float, int>>{{2.0f, 3}, {2.0f, 12}}));
}

TEST(JournalTest, TheShellLoadsARequestedJournalAndAdvancesItsTimeInBattle)
{
    TempFolder folder;
    std::string saved;
    {
        Battle battle;
        saved = battle.Written();
    }
    folder.Write("saved.jnl", saved);

    Battle battle;
    gametest::RecordingApp& app = battle.mWorld.mApp;
    app.mReplayFile = PathName(folder.Win("saved.jnl").c_str());
    app.mJournalLoadPending = true;
    EXPECT_FALSE(app.UpdateShell(0.1f));
    EXPECT_FALSE(app.mJournalLoadPending);
    ASSERT_NE(app.mJournalManager, nullptr);
    EXPECT_EQ(battle.mRouter->mRouted.back().mNumber, kMsgGameStart);

    // A missing file: one line, the request is done with.
    app.mReplayFile = PathName(folder.Win("none.jnl").c_str());
    app.mJournalLoadPending = true;
    {
        CapturedLog log;
        EXPECT_FALSE(app.UpdateShell(0.1f));
        EXPECT_EQ(log.Count("cannot be opened"), 1);
        EXPECT_FALSE(app.mJournalLoadPending);
    }

    app.mState = kStateBattle;
    app.mJournalManager->mElapsedTime = 1.0f;
    LogLevelScope verbose(kLogVerbose);
    CapturedLog log;
    EXPECT_TRUE(app.UpdateBattle(0.05f));
    EXPECT_EQ(log.Count("JournalManager elapsed time = 1.05 ( 0.05 )\n"), 1);
}

} // namespace
