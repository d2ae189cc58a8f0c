/*
 * Turns script source text into the bytes of a script section and maps opcodes back to their
 * mnemonics. Assemble feeds the source line by line to an Assembler, which collects globals,
 * blocks, entries and instructions in memory. Bytes are written only after the last line, because
 * counts precede their contents and a jump may name a label further down. Errors travel as Failure
 * exceptions up to Assemble, which turns them into a message with a line number.
 */
#include "tools/ScriptAssembler/ScriptAssembler.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <map>
#include <stdexcept>

#include "game/ScriptActionTable.h"
#include "game/ScriptOpcodes.h"

namespace script_asm {

namespace {

struct Mnemonic
{
    const char* mName;
    int32_t mOpcode;
};

// Read in both directions: OpcodeOf goes from word to opcode, MnemonicOf from opcode to word.
// Spellings are matched exactly, in lower case. Operand forms are not kept here but come from
// GetScriptOperand, so a new opcode has to be known there as well.
constexpr Mnemonic kMnemonics[] = {
    {"pushint", kOpPushInt},
    {"pushfloat", kOpPushFloat},
    {"pushtext", kOpPushText},
    {"loadlocal", kOpLoadLocal},
    {"loadlocalat", kOpLoadLocalAt},
    {"loadlocalatkeep", kOpLoadLocalAtKeep},
    {"loadglobal", kOpLoadGlobal},
    {"loadglobalat", kOpLoadGlobalAt},
    {"loadglobalatkeep", kOpLoadGlobalAtKeep},
    {"pop", kOpPop},
    {"jump", kOpJump},
    {"jumpiffalse", kOpJumpIfFalse},
    {"call", kOpCallAction},
    {"add", kOpAdd},
    {"sub", kOpSubtract},
    {"mul", kOpMultiply},
    {"div", kOpDivide},
    {"storelocal", kOpStoreLocal},
    {"storelocalat", kOpStoreLocalAt},
    {"storeglobal", kOpStoreGlobal},
    {"storeglobalat", kOpStoreGlobalAt},
    {"and", kOpAnd},
    {"or", kOpOr},
    {"not", kOpNot},
    {"eq", kOpEqual},
    {"ne", kOpNotEqual},
    {"lt", kOpLess},
    {"gt", kOpGreater},
    {"le", kOpLessEqual},
    {"ge", kOpGreaterEqual},
};

struct Instruction
{
    int32_t mOpcode = 0;
    int32_t mInt = 0;
    float mFloat = 0.0f;
    std::string mText;
    // Set only by an "op" line with a third word. It lets EmitEntry write an integer after an
    // opcode that GetScriptOperand says has none.
    bool mHasOperand = false; // for raw opcodes
    std::string mLabel;       // a jump target still to resolve
    int mLine = 0;
};

struct Entry
{
    int32_t mEvent = 0;
    std::vector<int32_t> mLocals;
    std::vector<Instruction> mCode;
    // Label to index into mCode, counted in instructions and not bytes. Each entry has its own
    // map, so two entries may use the same label and a jump can't reach a label of another entry.
    std::map<std::string, int32_t> mLabels;
};

// A type of its own, so that Assemble turns only errors in the source into a message and lets
// other exceptions, such as a failed allocation, pass through.
class Failure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Low byte first whatever the host's byte order: 0x01020304 is written as 04 03 02 01.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutFloat(std::vector<uint8_t>& out, float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    Put32(out, bits);
}

// Splits a line into words; a double-quoted word keeps its blanks and takes
// \" \\ \n and \t escapes. A '#' outside quotes ends the line.
std::vector<std::string> SplitWords(std::string_view line, bool& quoted)
{
    // quoted tells whether any word of the line was in quotes, not which one. A quote opens a text
    // only at the start of a word; inside a plain word it is an ordinary character.
    std::vector<std::string> words;
    quoted = false;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '#')
            break;
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        std::string word;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\' && i < line.size()) {
                    const char e = line[i++];
                    d = e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
                }
                word.push_back(d);
            }
            if (!closed)
                throw Failure("unterminated text");
            quoted = true;
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != '#')
                word.push_back(line[i++]);
        }
        // An empty pair of quotes still gives a word, so a text operand can be empty.
        words.push_back(std::move(word));
    }
    return words;
}

// Decimal only, and the whole word must be used up, so "0x10" and "12a" fail. Both signed and
// unsigned 32-bit spellings are accepted: the range is -2147483648 to 4294967295, and 4294967295
// gives the same bits as -1. Parsing into 64 bits is what makes the range check possible.
int32_t ParseInt(const std::string& word)
{
    int64_t value = 0;
    const char* begin = word.data();
    const char* end = begin + word.size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || value < INT32_MIN || value > UINT32_MAX)
        throw Failure("not a 32-bit integer: " + word);
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

float ParseFloat(const std::string& word)
{
    float value = 0.0f;
    const char* begin = word.data();
    const char* end = begin + word.size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end)
        throw Failure("not a number: " + word);
    return value;
}

int32_t ParseKind(const std::string& word)
{
    if (word == "int")
        return kScriptInt;
    if (word == "float")
        return kScriptFloat;
    if (word == "text")
        return kScriptText;
    if (word == "none")
        return kScriptNone;
    // Other kinds can be given by number, which is not checked against the named ones.
    return ParseInt(word);
}

// Makes action names compare without regard to case or spaces: "Ab C" and "abc" both become "abc".
std::string Folded(std::string_view name)
{
    std::string out;
    for (char c : name)
        if (c != ' ')
            out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

int32_t ParseAction(const std::string& word)
{
    // A word starting with a digit or minus is an action number and is not checked against the
    // table, so numbers beyond kScriptActionCount get through.
    if (!word.empty() && (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-'))
        return ParseInt(word);
    const std::string folded = Folded(word);
    // Table slots without a name are skipped; if two names fold alike, the lower number wins.
    for (int n = 0; n < kScriptActionCount; ++n)
        if (kScriptActions[n].mName != nullptr && Folded(kScriptActions[n].mName) == folded)
            return n;
    throw Failure("unknown action: " + word);
}

class Assembler
{
public:
    // Handles one source line. Labels and the words globals, block, entry, locals and op are tried
    // before the mnemonics, so a mnemonic spelled like one of them would never be reached.
    void Line(std::string_view text, int line)
    {
        bool quoted = false;
        std::vector<std::string> words = SplitWords(text, quoted);
        if (words.empty())
            return;
        const std::string& head = words[0];
        // A label must stand alone on its line. It takes the index of the next instruction: after
        // three instructions "loop:" is 3, and a label at the end of an entry equals its
        // instruction count.
        if (words.size() == 1 && !quoted && head.size() > 1 && head.back() == ':') {
            Entry& entry = CurrentEntry();
            const std::string label = head.substr(0, head.size() - 1);
            if (!entry.mLabels.emplace(label, static_cast<int32_t>(entry.mCode.size())).second)
                throw Failure("label defined twice: " + label);
            return;
        }
        if (head == "globals") {
            for (size_t i = 1; i < words.size(); ++i)
                mGlobals.push_back(ParseKind(words[i]));
            return;
        }
        if (head == "block") {
            Expect(words, 1);
            mBlocks.emplace_back();
            return;
        }
        if (head == "entry") {
            Expect(words, 2);
            // A source with a single block may leave out the "block" line.
            if (mBlocks.empty())
                mBlocks.emplace_back();
            Entry entry;
            entry.mEvent = ParseInt(words[1]);
            mBlocks.back().push_back(std::move(entry));
            return;
        }
        if (head == "locals") {
            Entry& entry = CurrentEntry();
            for (size_t i = 1; i < words.size(); ++i)
                entry.mLocals.push_back(ParseKind(words[i]));
            return;
        }
        Instruction instruction;
        instruction.mLine = line;
        if (head == "op") {
            if (words.size() != 2 && words.size() != 3)
                throw Failure("op takes an opcode and an optional integer");
            instruction.mOpcode = ParseInt(words[1]);
            if (words.size() == 3) {
                instruction.mInt = ParseInt(words[2]);
                instruction.mHasOperand = true;
            }
        } else {
            instruction.mOpcode = OpcodeOf(head);
            // Action names may be written with their spaces.
            if (instruction.mOpcode == kOpCallAction && words.size() > 2 && !quoted) {
                for (size_t i = 2; i < words.size(); ++i)
                    words[1] += " " + words[i];
                words.resize(2);
            }
            Operand(instruction, words);
        }
        CurrentEntry().mCode.push_back(std::move(instruction));
    }

    // Order written: global count and kinds, block count, total entry count, then for each block
    // its entry count and its entries. The total has to be summed first because it stands before
    // the blocks.
    void Emit(std::vector<uint8_t>& out)
    {
        out.clear();
        Put32(out, static_cast<uint32_t>(mGlobals.size()));
        for (int32_t kind : mGlobals)
            Put32(out, static_cast<uint32_t>(kind));
        size_t entries = 0;
        for (const auto& block : mBlocks)
            entries += block.size();
        Put32(out, static_cast<uint32_t>(mBlocks.size()));
        Put32(out, static_cast<uint32_t>(entries));
        for (auto& block : mBlocks) {
            Put32(out, static_cast<uint32_t>(block.size()));
            for (Entry& entry : block)
                EmitEntry(entry, out);
        }
    }

private:
    // count includes the leading word itself, hence the one less in the message.
    static void Expect(const std::vector<std::string>& words, size_t count)
    {
        if (words.size() != count)
            throw Failure(words[0] + " takes " + std::to_string(count - 1) + " operand(s)");
    }

    // The entry opened last. A "block" line starts an empty block, so code after it fails until
    // the next "entry" instead of landing in the previous block.
    Entry& CurrentEntry()
    {
        if (mBlocks.empty() || mBlocks.back().empty())
            throw Failure("instruction outside an entry");
        return mBlocks.back().back();
    }

    static int32_t OpcodeOf(const std::string& word)
    {
        for (const Mnemonic& m : kMnemonics)
            if (word == m.mName)
                return m.mOpcode;
        throw Failure("unknown instruction: " + word);
    }

    static void Operand(Instruction& instruction, const std::vector<std::string>& words)
    {
        const ScriptOperand kind = GetScriptOperand(instruction.mOpcode);
        if (kind == ScriptOperand::kNone) {
            Expect(words, 1);
            return;
        }
        Expect(words, 2);
        const std::string& word = words[1];
        switch (kind) {
        case ScriptOperand::kFloat:
            instruction.mFloat = ParseFloat(word);
            return;
        case ScriptOperand::kText:
            instruction.mText = word;
            return;
        default:
            break;
        }
        // An action goes by name or number, a jump by "@label" or by a plain instruction index.
        // The label is only noted here, since it may not be defined yet.
        if (instruction.mOpcode == kOpCallAction)
            instruction.mInt = ParseAction(word);
        else if ((instruction.mOpcode == kOpJump || instruction.mOpcode == kOpJumpIfFalse) && !word.empty() &&
                 word[0] == '@')
            instruction.mLabel = word.substr(1);
        else
            instruction.mInt = ParseInt(word);
    }

    // Resolves the labels while writing, which is why entry is not const: the index found is
    // stored in mInt and then written like a typed integer.
    static void EmitEntry(Entry& entry, std::vector<uint8_t>& out)
    {
        Put32(out, static_cast<uint32_t>(entry.mEvent));
        Put32(out, static_cast<uint32_t>(entry.mLocals.size()));
        for (int32_t kind : entry.mLocals)
            Put32(out, static_cast<uint32_t>(kind));
        Put32(out, static_cast<uint32_t>(entry.mCode.size()));
        for (Instruction& in : entry.mCode) {
            if (!in.mLabel.empty()) {
                const auto found = entry.mLabels.find(in.mLabel);
                if (found == entry.mLabels.end())
                    throw Failure("line " + std::to_string(in.mLine) + ": unknown label: " + in.mLabel);
                in.mInt = found->second;
            }
            Put32(out, static_cast<uint32_t>(in.mOpcode));
            switch (GetScriptOperand(in.mOpcode)) {
            case ScriptOperand::kInt:
                Put32(out, static_cast<uint32_t>(in.mInt));
                break;
            case ScriptOperand::kFloat:
                PutFloat(out, in.mFloat);
                break;
            case ScriptOperand::kText:
                // The length in bytes goes first; no terminating zero or padding follows.
                Put32(out, static_cast<uint32_t>(in.mText.size()));
                out.insert(out.end(), in.mText.begin(), in.mText.end());
                break;
            case ScriptOperand::kNone:
                if (in.mHasOperand)
                    Put32(out, static_cast<uint32_t>(in.mInt));
                break;
            }
        }
    }

    std::vector<int32_t> mGlobals;
    std::vector<std::vector<Entry>> mBlocks;
};

} // namespace

// On failure section ends up empty, even if part of it had been written, and error holds the
// reason. On success error is left as it was. An empty source succeeds and gives three zero
// counts, 12 bytes.
bool Assemble(std::string_view source, std::vector<uint8_t>& section, std::string& error)
{
    Assembler assembler;
    int line = 0;
    try {
        size_t start = 0;
        while (start <= source.size()) {
            // Without a further line break find returns npos, the largest size_t, so min picks the
            // end of the source; start then becomes size + 1 and ends the loop.
            const size_t end = std::min(source.find('\n', start), source.size());
            ++line;
            std::string_view text = source.substr(start, end - start);
            if (!text.empty() && text.back() == '\r')
                text.remove_suffix(1);
            assembler.Line(text, line);
            start = end + 1;
        }
        assembler.Emit(section);
    } catch (const Failure& failure) {
        const std::string what = failure.what();
        // Label failures found while emitting carry their own line.
        error = what.rfind("line ", 0) == 0 ? what : "line " + std::to_string(line) + ": " + what;
        section.clear();
        return false;
    }
    return true;
}

std::vector<uint8_t> AssembleOrThrow(std::string_view source)
{
    std::vector<uint8_t> section;
    std::string error;
    if (!Assemble(source, section, error))
        throw std::runtime_error("script: " + error);
    return section;
}

// Returns nullptr for an opcode without a mnemonic, so callers must check. Such opcodes can still
// be written in source with "op".
const char* MnemonicOf(int32_t opcode)
{
    for (const Mnemonic& m : kMnemonics)
        if (m.mOpcode == opcode)
            return m.mName;
    return nullptr;
}

} // namespace script_asm
