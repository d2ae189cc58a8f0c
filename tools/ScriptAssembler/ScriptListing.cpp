// Listing a loaded script section in the assembler's form, and finding the
// section inside a mission file.
#include <charconv>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>

#include "game/Arbiter.h"
#include "game/ScriptActionTable.h"
#include "game/ScriptVM.h"
#include "terrain/QVEFile.h"
#include "tools/ScriptAssembler/ScriptAssembler.h"
#include "world/ObjectManager.h"

namespace script_asm {

namespace {

// Turns the tables of a loaded script machine into assembler text, and gets a machine loaded from
// inside a mission file. The listing goes from globals to blocks to entries, and for an entry
// first gathers its jump targets, then prints its instructions with the operand form the opcode
// calls for. The loader reads one file stream strictly forward: every step leaves the position
// where the next one starts, so the steps cannot be reordered or dropped. It stops at the first
// step that fails and puts the reason in the error string.
const char* KindName(int32_t kind)
{
    switch (kind) {
    case kScriptNone:
        return "none";
    case kScriptInt:
        return "int";
    case kScriptFloat:
        return "float";
    case kScriptText:
        return "text";
    default:
        return nullptr;
    }
}

// A kind without a word is written as its number, so an unexpected value still shows in the
// listing.
void PutKind(std::ostream& out, int32_t kind)
{
    const char* name = KindName(kind);
    if (name != nullptr)
        out << ' ' << name;
    else
        out << ' ' << kind;
}

// Source lines end at a newline, so a line break inside the text has to become an escape. The text
// Go "now" comes out as "Go \"now\"", and a backslash is doubled so that it is not taken for the
// start of an escape.
void PutText(std::ostream& out, const std::string& text)
{
    out << '"';
    for (char c : text) {
        switch (c) {
        case '"':
            out << "\\\"";
            break;
        case '\\':
            out << "\\\\";
            break;
        case '\n':
            out << "\\n";
            break;
        case '\r':
            out << "\\r";
            break;
        case '\t':
            out << "\\t";
            break;
        default:
            out << c;
        }
    }
    out << '"';
}

// The action's name as the assembler takes it (no spaces), or its number.
void PutAction(std::ostream& out, int32_t n)
{
    // The range is tested before the table is indexed. A number outside it, or one whose table row
    // has no name, is printed as it stands.
    if (n >= 0 && n < kScriptActionCount && kScriptActions[n].mName != nullptr) {
        for (const char* c = kScriptActions[n].mName; *c != '\0'; ++c)
            if (*c != ' ')
                out << *c;
    } else {
        out << n;
    }
}

void PutEntry(std::ostream& out, const ScriptEntry& entry, int32_t event)
{
    out << "entry " << event << '\n';
    if (!entry.mLocalKinds.empty()) {
        out << "locals";
        for (int32_t kind : entry.mLocalKinds)
            PutKind(out, kind);
        out << '\n';
    }
    const int32_t count = static_cast<int32_t>(entry.mInstructions.size());
    // Labels must be known before the first instruction is printed, because a jump may go
    // backwards. A target equal to the instruction count is accepted: it means the end of the
    // entry.
    std::set<int32_t> targets;
    for (const ScriptInstruction& in : entry.mInstructions)
        if ((in.mOpcode == kOpJump || in.mOpcode == kOpJumpIfFalse) && in.mInt >= 0 && in.mInt <= count)
            targets.insert(in.mInt);
    // Runs one step past the last instruction so that a label at the end gets its line. With three
    // instructions and a jump to 3, "L3:" follows the third.
    for (int32_t pc = 0; pc <= count; ++pc) {
        if (targets.count(pc) != 0)
            out << "L" << pc << ":\n";
        if (pc == count)
            break;
        const ScriptInstruction& in = entry.mInstructions[static_cast<size_t>(pc)];
        const char* mnemonic = MnemonicOf(in.mOpcode);
        if (mnemonic == nullptr) {
            out << "    op " << in.mOpcode << '\n';
            continue;
        }
        out << "    " << mnemonic;
        switch (GetScriptOperand(in.mOpcode)) {
        case ScriptOperand::kNone:
            break;
        case ScriptOperand::kFloat: {
            char buffer[64];
            // Without a precision, to_chars gives the shortest text that reads back as the same
            // value, whatever the locale. It writes no terminating zero, hence the view with an
            // explicit length.
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, in.mFloat);
            out << ' ' << std::string_view(buffer, static_cast<size_t>(result.ptr - buffer));
            break;
        }
        case ScriptOperand::kText:
            out << ' ';
            PutText(out, in.mText);
            break;
        case ScriptOperand::kInt:
            out << ' ';
            // Only jumps whose target got a label are written as @L; one to -1, for example, keeps
            // its plain number because no label line exists for it.
            if (in.mOpcode == kOpCallAction)
                PutAction(out, in.mInt);
            else if ((in.mOpcode == kOpJump || in.mOpcode == kOpJumpIfFalse) && targets.count(in.mInt) != 0)
                out << "@L" << in.mInt;
            else
                out << in.mInt;
            break;
        }
        out << '\n';
    }
}

} // namespace

std::string List(const ScriptVM& vm)
{
    std::ostringstream out;
    if (!vm.mGlobals.empty()) {
        out << "globals";
        for (const ScriptValue& global : vm.mGlobals)
            PutKind(out, global.mKind);
        out << '\n';
    }
    for (size_t b = 0; b < vm.mBlockFirst.size(); ++b) {
        // Printed even for a block with no entries, so that the blocks after it keep their index.
        out << "block\n";
        // A block is a run of neighbouring entries: first 2 and count 3 give entries 2, 3 and 4.
        // The event numbers sit in a parallel table under the same index.
        const int32_t first = vm.mBlockFirst[b];
        for (int32_t i = first; i < first + vm.mBlockCount[b]; ++i)
            PutEntry(out, vm.mEntries[static_cast<size_t>(i)], vm.mEntryEvent[static_cast<size_t>(i)]);
    }
    return out.str();
}

// The mission block is stored as soon as it is read, so it may have changed even when a later step
// returns false.
bool LoadMissionScript(const char* path, ScriptVM& vm, int32_t& missionBlock, std::string& error)
{
    // The deleter closes the file on each of the return paths below.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), &std::fclose);
    if (!file) {
        error = std::string("cannot open ") + path;
        return false;
    }
    FILE* f = file.get();
    QVEFile reader;
    auto readInt = [f](int32_t& value) {
        uint8_t b[4];
        if (std::fread(b, 1, 4, f) != 4)
            return false;
        // Little-endian, low byte first. The top byte is made unsigned before the shift because
        // shifting it as an int could run into the sign bit.
        value = static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
        return true;
    };
    // Reads the bytes instead of seeking, since a seek past the end of a file can succeed and
    // would hide a truncated file.
    auto skip = [f](long bytes) {
        std::vector<char> buffer(static_cast<size_t>(bytes));
        return std::fread(buffer.data(), 1, buffer.size(), f) == buffer.size();
    };
    int32_t version = 0;
    int32_t stamp = 0;
    // Signature, version, time stamp; the environment's name, mission block
    // and record; the force block; the elevation layer; the templates.
    if (!reader.CheckSignature(f) || !readInt(version) || version != QVEFile::kVersion || !readInt(stamp)) {
        error = "not a mission file of version 9";
        return false;
    }
    if (!skip(32) || !readInt(missionBlock) || !skip(524) || !skip(Arbiter::kForceBlockSize)) {
        error = "short environment or force block";
        return false;
    }
    // A throwaway manager: reading the templates into it is how the stream gets past them to the
    // script section.
    ObjectManager templates;
    if (!reader.CheckSignature(f) || !reader.SkipElevationLayer(f, templates.mMapExtent)) {
        error = "bad elevation layer";
        return false;
    }
    if (!templates.ReadTemplates(f) || !reader.CheckSignature(f)) {
        error = "bad templates section";
        return false;
    }
    if (!vm.Load(f, missionBlock)) {
        error = "bad script section (see the log)";
        return false;
    }
    return true;
}

} // namespace script_asm
