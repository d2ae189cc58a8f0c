// Lines built from text that peers send (player names, chat, script lines):
// bounded, control bytes dropped, never used as a printf format.
#pragma once

#include <cstddef>
#include <string>

namespace safetext {

// Longest name kept in a line, in bytes.
inline constexpr std::size_t kMaxNameBytes = 31;
// Longest chat or script line kept, in bytes.
inline constexpr std::size_t kMaxLineBytes = 255;

// The text without control bytes (below 0x20 and 0x7F), cut to maxBytes.
std::string Clean(const char* text, std::size_t maxBytes);
// The pattern with its first "%s" replaced by the cleaned name (at most
// kMaxNameBytes); every other '%' is copied as it is. Null arguments read
// as empty texts.
std::string FormatWithName(const char* pattern, const char* name);
// Parts joined, each cleaned, the whole cut to kMaxLineBytes.
std::string JoinLine(const char* a, const char* b, const char* c = nullptr);

} // namespace safetext
