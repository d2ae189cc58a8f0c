// The stream forms shared by the math types. Binary: each float as its four
// IEEE-754 bytes, little-endian, nothing between. Text: floats as the stream
// writes them (at most six significant digits in general notation), read back
// leniently so that any separators between the numbers are skipped.
#pragma once

#include <istream>
#include <ostream>

std::ostream& WriteFloatBinary(std::ostream& out, float value);
// Leaves value unchanged when fewer than four bytes remain (the stream fails).
std::istream& ReadFloatBinary(std::istream& in, float& value);

// Writes value in the stream's notation; in general notation the precision
// is capped at six significant digits.
std::ostream& WriteFloatText(std::ostream& out, float value);

// Reads one number, skipping characters that cannot start one. A stream that
// is not good leaves value unchanged, as does running out of input before a
// number.
std::istream& ReadFloatLenient(std::istream& in, float& value);

// Skips white space, then takes c when it is the next character; anything
// else is left in the stream.
std::istream& ConsumeChar(std::istream& in, char c);
