// The script assembler: errors name their line, listings assemble back to
// the same bytes (the bundled scripts included), and a mission file's script
// is found by walking its frame.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "fixtures/MissionWriter.h"
#include "fixtures/TempFolder.h"
#include "game/ScriptTestKit.h"
#include "game/ScriptVM.h"
#include "tools/ScriptAssembler/ScriptAssembler.h"

namespace {

// A file that cannot be opened gives an empty string, not an error, so the caller has to check for
// that.
std::string ReadSource(const char* name)
{
    std::ifstream in(std::filesystem::path(BRANNOCH_SOURCE_DIR) / "tools" / "missions" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(ScriptAssemblerTest, ErrorsNameTheirLine)
{
    struct Case
    {
        const char* source;
        const char* error;
    } cases[] = {
        {"entry 0\npushint\n", "line 2: pushint takes 1 operand(s)"},
        {"entry 0\n\npushint x1\n", "line 3: not a 32-bit integer: x1"},
        {"entry 0\npushint 4294967296\n", "line 2: not a 32-bit integer: 4294967296"},
        {"pushint 1\n", "line 1: instruction outside an entry"},
        {"entry 0\ncall Teleport\n", "line 2: unknown action: Teleport"},
        {"entry 0\njump @nowhere\npop\n", "line 2: unknown label: nowhere"},
        {"entry 0\na:\na:\n", "line 3: label defined twice: a"},
        {"entry 0\npushtext \"open\n", "line 2: unterminated text"},
        {"entry 0\nfly 3\n", "line 2: unknown instruction: fly"},
        {"entry 0\npushfloat 1.5.2\n", "line 2: not a number: 1.5.2"},
    };
    for (const Case& c : cases) {
        // Starts with three bytes so that the empty check below proves a failed Assemble clears
        // the caller's vector.
        std::vector<uint8_t> section{1, 2, 3};
        std::string error;
        EXPECT_FALSE(script_asm::Assemble(c.source, section, error)) << c.source;
        EXPECT_EQ(error, c.error) << c.source;
        EXPECT_TRUE(section.empty()) << c.source;
    }
}

TEST(ScriptAssemblerTest, ActionsByNameOrNumber)
{
    ScriptVM vm;
    // An action may be a name, in lower case with a space, in capitals or in mixed case, or a
    // plain number, which goes through unchanged: 55 stays 55.
    ASSERT_TRUE(scripttest::Load(vm, "entry 0\ncall request artillery\ncall SETROE\ncall 55\ncall DeclareVictory\n"));
    const auto& code = vm.mEntries[0].mInstructions;
    ASSERT_EQ(code.size(), 4u);
    EXPECT_EQ(code[0].mInt, 19);
    EXPECT_EQ(code[1].mInt, 25);
    EXPECT_EQ(code[2].mInt, 55);
    EXPECT_EQ(code[3].mInt, 1);
}

TEST(ScriptAssemblerTest, ListingsAssembleToTheSameBytes)
{
    // The last source adds by hand the forms a listing could easily garble: escaped quotes and
    // backslashes, a # inside text, raw op numbers, and jumps to a number as well as to a label.
    const std::string sources[] = {
        ReadSource("ridge1.qvs"),
        ReadSource("ridge2.qvs"),
        ReadSource("gorge1.qvs"),
        "globals int float text 7\nblock\nblock\nentry 4\nlocals text 9\n"
        "pushtext \"a \\\"b\\\"\\n\\\\ # not a comment\"\npushfloat -0.1\nop 99\nop 0\njump 7\njump @x\nx:\n"
        "loadglobalatkeep 2\ncall 11\njumpiffalse -3\n",
    };
    for (const std::string& source : sources) {
        // ReadSource gives an empty string for a missing file, so stop here rather than compare
        // nothing.
        ASSERT_FALSE(source.empty());
        const std::vector<uint8_t> section = scripttest::Section(source);
        ScriptVM vm;
        ASSERT_TRUE(vm.Load(section.data(), section.size(), -1)) << source;
        const std::string listing = script_asm::List(vm);
        // Bytes are compared, not text, because a listing has its own layout, such as the indent
        // before each instruction.
        EXPECT_EQ(scripttest::Section(listing), section) << listing;
    }
}

TEST(ScriptAssemblerTest, FindsTheScriptOfAMissionFile)
{
    fixtures::MissionFrame frame;
    frame.timeStamp = 20261201;
    frame.scriptBlockIndex = 1;
    frame.script = scripttest::Section("block\nentry 0\nblock\nentry 6\npushint 3\n");
    fixtures::MissionWriter writer;
    writer.WriteMissionFrame(frame);
    TempFolder folder;
    const std::filesystem::path path = folder.Path() / "mission.qve";
    {
        // The inner braces close the stream, and so flush it, before the file is read back.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(writer.Data().data()), static_cast<std::streamsize>(writer.Data().size()));
    }
    ScriptVM vm;
    // Starts at a value the frame does not hold, so the check for 1 proves that the call wrote the
    // block index.
    int32_t block = -5;
    std::string error;
    ASSERT_TRUE(script_asm::LoadMissionScript(path.c_str(), vm, block, error)) << error;
    EXPECT_EQ(block, 1);
    // Handlers are numbered through the whole script, not within a block: entry 0 of the first
    // block is 0, so entry 6 of the second is 1.
    EXPECT_EQ(vm.GetEventHandler(6), 1);
    EXPECT_EQ(script_asm::List(vm), "block\nentry 0\nblock\nentry 6\n    pushint 3\n");

    // A file cut inside its script fails with the reason.
    std::vector<uint8_t> cut = writer.Data();
    cut.resize(cut.size() - 6);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(cut.data()), static_cast<std::streamsize>(cut.size()));
    }
    EXPECT_FALSE(script_asm::LoadMissionScript(path.c_str(), vm, block, error));
    EXPECT_EQ(error, "bad script section (see the log)");
}
