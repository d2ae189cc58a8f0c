// The script assembler: turns a mission script written one declaration or
// instruction per line into the compiled script section a mission file
// carries, and lists a section back in the same form.
//
//   # a comment (also after an instruction)
//   globals int float text      kinds of the globals, in order (may repeat)
//   block                       starts the next handler block (block 0 is
//                               started by the first entry when none is)
//   entry 6                     a handler for event 6 in the current block
//   locals int int              kinds of the entry's locals
//   loop:                       a label, local to its entry
//   pushint 5 | pushfloat 1.5 | pushtext "Go \"now\""
//   loadlocal 0 ... storeglobalat 2   the variable instructions, by index
//   jump @loop | jumpiffalse @done    also a plain instruction number
//   call DeclareVictory         an action by name (any case, spaces kept
//                               or left out) or by number
//   add sub mul div and or not eq ne lt gt le ge pop
//   op 31 [int]                 a raw opcode with an optional integer operand
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ScriptVM;

namespace script_asm {

// The section's bytes from the source; false with "line N: reason" in
// error.
bool Assemble(std::string_view source, std::vector<uint8_t>& section, std::string& error);

// For tests and tools whose sources are known to be good: the section, or
// an exception naming the line.
std::vector<uint8_t> AssembleOrThrow(std::string_view source);

// The loaded machine's section in the assembler's form (before its handlers
// are bound, while the per-block tables exist). Assembling the listing gives
// the same bytes back.
std::string List(const ScriptVM& vm);

// Loads a mission file's script section into the machine, found by walking
// the file's frame; also gives the environment's mission block index. False
// with a reason.
bool LoadMissionScript(const char* path, ScriptVM& vm, int32_t& missionBlock, std::string& error);

// The instruction's mnemonic, null for opcodes without one.
const char* MnemonicOf(int32_t opcode);

} // namespace script_asm
