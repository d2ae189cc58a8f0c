// Loading a compiled script section: the tables it builds, the mission's
// handlers, binding objects to their blocks, and hostile sections.
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "fixtures/LogCapture.h"
#include "game/GameTestWorld.h"
#include "game/ScriptTestKit.h"
#include "game/ScriptVM.h"

using scripttest::Load;
using scripttest::Section;

namespace {

// Every feature of the section: globals of each kind, two blocks, locals,
// each operand form, a text of length 0.
const char* const kFullScript = R"(
globals int float text
block
entry 0
locals int float text
    pushint -5
    pushfloat 2.25
    pushtext "Go"
    pushtext ""
    op 40
    jump 0
block
entry 6
    call DeclareVictory
entry 2
)";

// The state a failed load must leave: no tables from the new section or an earlier one, and -1,
// meaning no handler, for each event.
void ExpectCleared(const ScriptVM& vm, const std::string& name)
{
    EXPECT_TRUE(vm.mGlobals.empty()) << name;
    EXPECT_TRUE(vm.mEntries.empty()) << name;
    EXPECT_TRUE(vm.mBlockFirst.empty()) << name;
    EXPECT_FALSE(vm.mBlocksLoaded) << name;
    for (int event = 0; event < kScriptEventCount; ++event)
        EXPECT_EQ(vm.GetEventHandler(event), -1) << name;
}

// Overwrites four bytes in little-endian order, so 12 becomes 0C 00 00 00. Negative fields are
// passed as their unsigned bit pattern. There is no range check: offset + 4 must not exceed the
// size.
void PutInt(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

TEST(ScriptLoaderTest, BuildsTheTablesOfTheSection)
{
    ScriptVM vm;
    ASSERT_TRUE(Load(vm, kFullScript, 0));
    ASSERT_EQ(vm.mGlobals.size(), 3u);
    EXPECT_EQ(vm.mGlobals[0].mKind, kScriptInt);
    EXPECT_EQ(vm.mGlobals[1].mKind, kScriptFloat);
    EXPECT_EQ(vm.mGlobals[2].mKind, kScriptText);
    // Entries of all blocks share one table, and a block is a first position with a count: block 0
    // is entry 0, block 1 is entries 1 and 2.
    EXPECT_EQ(vm.mBlockFirst, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(vm.mBlockCount, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(vm.mEntryEvent, (std::vector<int32_t>{0, 6, 2}));
    const ScriptEntry& first = vm.mEntries[0];
    // The kinds as stored in the section: 1 for int, 2 for float, 3 for text.
    EXPECT_EQ(first.mLocalKinds, (std::vector<int32_t>{1, 2, 3}));
    ASSERT_EQ(first.mInstructions.size(), 6u);
    EXPECT_EQ(first.mInstructions[0].mInt, -5);
    // 2.25 has an exact binary form, so comparing for equality is sound.
    EXPECT_EQ(first.mInstructions[1].mFloat, 2.25f);
    EXPECT_EQ(first.mInstructions[2].mText, "Go");
    EXPECT_EQ(first.mInstructions[3].mOpcode, kOpPushText);
    EXPECT_EQ(first.mInstructions[3].mText, "");
    // "op" writes a bare opcode, and the loader keeps the number as it is.
    EXPECT_EQ(first.mInstructions[4].mOpcode, 40);
    // The assembler has turned the name DeclareVictory into action number 1, the call's operand.
    EXPECT_EQ(vm.mEntries[1].mInstructions[0].mInt, 1);
    EXPECT_EQ(vm.GetEventHandler(0), 0);
    // Event 6 does have an entry, but in block 1, and the mission was given block 0.
    EXPECT_EQ(vm.GetEventHandler(6), -1);
}

TEST(ScriptLoaderTest, TheMissionBlockGivesTheMissionItsHandlers)
{
    // Handlers are positions in the section's whole entry table, not within the block. In "second
    // block" the entry for event 11 is the second of its block but gets 2, because block 0 holds
    // entry 0. When two entries of a block name the same event, the later one replaces the
    // earlier. Block -1 leaves the mission without handlers.
    struct Case
    {
        const char* name;
        const char* source;
        int block;
        std::vector<int32_t> handlers; // events 0..11
    } cases[] = {
        {"one entry for event 0", "block\nentry 0\n", 0, {0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"the later entry wins", "block\nentry 0\nentry 3\nentry 3\n", 0, {0, -1, -1, 2, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"second block", "block\nentry 0\nblock\nentry 1\nentry 11\n", 1,
         {-1, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2}},
        {"block -1", "block\nentry 0\n", -1, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        ScriptVM vm;
        ASSERT_TRUE(Load(vm, c.source, c.block)) << c.name;
        for (int event = 0; event < kScriptEventCount; ++event)
            EXPECT_EQ(vm.GetEventHandler(event), c.handlers[static_cast<size_t>(event)]) << c.name << " " << event;
    }
    ScriptVM vm;
    // Events run from 0 to 11, so these two lie just outside and must give -1 rather than read
    // beside the table.
    EXPECT_EQ(vm.GetEventHandler(12), -1);
    EXPECT_EQ(vm.GetEventHandler(-1), -1);
}

TEST(ScriptLoaderTest, ReadsFromAFileAndStopsAtTheSectionsEnd)
{
    const std::vector<uint8_t> section = Section(kFullScript);
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fwrite(section.data(), 1, section.size(), file);
    // Stands for whatever follows the section in a mission file. Load may not consume these bytes,
    // so the file position afterwards must equal the section's size.
    std::fwrite("QVE ", 1, 4, file);
    std::rewind(file);
    ScriptVM vm;
    // Block 1 is the mission's here, which makes entries 1 and 2 the handlers of events 6 and 2.
    EXPECT_TRUE(vm.Load(file, 1));
    EXPECT_EQ(std::ftell(file), static_cast<long>(section.size()));
    EXPECT_EQ(vm.GetEventHandler(6), 1);
    EXPECT_EQ(vm.GetEventHandler(2), 2);
    std::fclose(file);
}

TEST(ScriptLoaderTest, ACutAtEveryOffsetFailsCleanly)
{
    const std::vector<uint8_t> section = Section(kFullScript);
    // The full size is left out, since that load would succeed. The buffer stays whole and just
    // the size passed in is short, so the loader has to go by that size.
    for (size_t size = 0; size < section.size(); ++size) {
        ScriptVM vm;
        // A good load and a running timer come first, so that the failing load has old state to
        // clear; on a fresh VM the checks below would pass without any clearing.
        ASSERT_TRUE(Load(vm, "globals int\nentry 0\n"));
        vm.StartTimer(5);
        CapturedLog log;
        EXPECT_FALSE(vm.Load(section.data(), size, 0)) << size;
        // One line per failure: the first bad field ends the load, with no follow-up messages.
        EXPECT_EQ(log.Count("[MISSION LOAD] Script section: bad "), 1) << size;
        ExpectCleared(vm, "cut at " + std::to_string(size));
        EXPECT_TRUE(vm.mTimers.empty());
    }
}

TEST(ScriptLoaderTest, InconsistentSectionsFailNamingTheField)
{
    const std::vector<uint8_t> good = Section("globals int\nentry 0\npushtext \"ab\"\n");
    // Offsets in that section: G 0, kind 4, B 8, E 12, n(0) 16, event 20,
    // N 24, M 28, opcode 32, L 36.
    struct Case
    {
        const char* name;
        size_t offset;
        uint32_t value;
        const char* field;
    } patches[] = {
        {"event 12", 20, 12, "bad entry event 12"},
        {"event -1", 20, 0xFFFFFFFFu, "bad entry event -1"},
        {"E too large", 12, 2, "bad entry count"},
        {"E too small", 12, 0, "bad block entry count (more entries than the entry count) 1"},
        {"L = 2^31", 36, 0x80000000u, "bad text length -2147483648"},
        {"L beyond the bytes", 36, 3, "bad text length 3"},
        {"G huge", 0, 0x7FFFFFFFu, "bad global count 2147483647"},
        {"B negative", 8, 0xFFFFFFFEu, "bad block count -2"},
        {"M huge", 28, 1000, "bad instruction count 1000"},
        {"N huge", 24, 100, "bad local count 100"},
    };
    for (const auto& patch : patches) {
        // Each patch starts from the good bytes, so one field at a time is wrong.
        std::vector<uint8_t> bytes = good;
        PutInt(bytes, patch.offset, patch.value);
        ScriptVM vm;
        CapturedLog log;
        EXPECT_FALSE(vm.Load(bytes.data(), bytes.size(), 0)) << patch.name;
        EXPECT_EQ(log.Count("[MISSION LOAD] Script section: "), 1) << patch.name;
        EXPECT_TRUE(log.Contains(patch.field)) << patch.name << "\n" << log.Joined();
        ExpectCleared(vm, patch.name);
    }
}

TEST(ScriptLoaderTest, LimitsOnLocalsAndTexts)
{
    // Both sides of each limit: 300 locals and 4096 characters load, one more of either does not.
    struct Case
    {
        const char* name;
        std::string source;
        bool loads;
    } cases[] = {
        {"300 locals", "", true},
        {"301 locals", "", false},
        {"text of 4096", "entry 0\npushtext \"" + std::string(4096, 'a') + "\"\n", true},
        {"text of 4097", "entry 0\npushtext \"" + std::string(4097, 'a') + "\"\n", false},
    };
    std::string locals300 = "entry 0\nlocals";
    for (int i = 0; i < 300; ++i)
        locals300 += " int";
    // The first two sources are built in a loop, so they are filled in after the table is declared
    // and must keep to its first two rows.
    cases[0].source = locals300 + "\n";
    cases[1].source = locals300 + " int\n";
    for (const Case& c : cases) {
        ScriptVM vm;
        CapturedLog log;
        EXPECT_EQ(Load(vm, c.source), c.loads) << c.name;
        EXPECT_EQ(log.Count("[MISSION LOAD]"), c.loads ? 0 : 1) << c.name;
    }
}

TEST(ScriptLoaderTest, ObjectsAndTemplatesGetTheHandlersOfTheirBlock)
{
    gametest::World world;
    RecordingObject& mission = world.AddObject(0x80000001u);
    RecordingObject& tank = world.AddObject(0x80000002u);
    RecordingObject& stray = world.AddObject(0x80000003u);
    world.AddTemplate("Platoon");
    GameObject& platoon = *world.Objects().GetTemplate(0);
    // A file tag is the number of the object's script block. The script below has blocks 0 and 1,
    // so -1 asks for none, 1 is the last valid block and 2 is one too many.
    mission.mFileTag = -1;
    tank.mFileTag = 1;
    stray.mFileTag = 2;
    platoon.mFileTag = 1;
    ScriptVM& vm = world.Arb().mScriptVM;
    // Block 1 holds entries 1 to 3 for events 6, 5 and 6, so event 6 ends up with entry 3, the
    // later of the two.
    ASSERT_TRUE(Load(vm, "block\nentry 0\nblock\nentry 6\nentry 5\nentry 6\n", 0));
    CapturedLog log;
    vm.BindObjectHandlers();
    // Only the stray object is reported; a tag of -1 is no error and gets no handlers either.
    EXPECT_EQ(log.Count("names script block 2 of 2"), 1) << log.Joined();
    for (int event = 0; event < kScriptEventCount; ++event) {
        EXPECT_EQ(mission.GetScriptVariable(event), -1);
        EXPECT_EQ(stray.GetScriptVariable(event), -1);
    }
    EXPECT_EQ(tank.GetScriptVariable(6), 3);
    EXPECT_EQ(tank.GetScriptVariable(5), 2);
    EXPECT_EQ(tank.GetScriptVariable(0), -1);
    // Templates are bound as well as placed objects.
    EXPECT_EQ(platoon.GetScriptVariable(6), 3);
    // Binding uses up the block tables, so it has to follow each load and works once per load.
    EXPECT_TRUE(vm.mBlockFirst.empty());
    // A second binding has no blocks left: handlers are cleared, one line.
    log.Clear();
    vm.BindObjectHandlers();
    EXPECT_EQ(tank.GetScriptVariable(6), -1);
    EXPECT_EQ(log.Count("no script section is loaded"), 1) << log.Joined();
}
