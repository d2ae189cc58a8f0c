// The reading side of the debug console: a typed line split in place into
// tokens, the number and word readers of the commands' arguments, and the
// check that keeps the file names the player types inside the installation
// folder.
#pragma once

#include <cstdint>
#include <filesystem>

// The rest of a console line, split in place token by token (blanks and
// tabs separate); the dispatcher takes the first word and each command
// reads its own arguments after it. Lives only while its line runs.
class ConsoleLine
{
  public:
    explicit ConsoleLine(char* buffer) : mNext(buffer) {}

    // The next token (its separator overwritten by a terminator), null at
    // the end of the line.
    char* NextToken();
    // A number: the token's leading numeric text (sign, digits, point,
    // exponent), 0 when it does not start with one. False when no token is
    // left or the value is not finite.
    bool ReadNumber(float& value);
    // A whole number read the same way (sign and digits), saturated to the
    // 32-bit range. False when no token is left.
    bool ReadWholeNumber(int32_t& value);
    // A word: the token itself. False when no token is left.
    bool ReadWord(const char*& word);

    // The value of the leading numeric text of a token, 0 when there is
    // none; false when that value is not finite.
    static bool ParseNumber(const char* token, double& value);
    static int32_t ParseWholeNumber(const char* token);

  private:
    char* mNext;
};

// Whether a file name the player typed may be written: a relative name
// (either separator) with no drive, no ".." and no link, under any letter
// case of its name, that leads out of the folder. "Save" and "DumpRoads"
// write only inside the installation folder (the current folder).
bool IsPathInsideFolder(const char* name, const std::filesystem::path& folder);
