// Runs arbitrary bytes as a console line: the split must stay inside the
// buffer and end, every number read must be finite, a file name the path
// check lets through must be plainly relative, and the dispatcher must
// come back without a battle to act on.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "QuietLog.h"
#include "app/DebugConsole.h"

namespace {

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t';
}

void CheckAllowedName(const char* name)
{
    const std::string text(name);
    if (text.empty() || text[0] == '/' || text[0] == '\\' || text.find(':') != std::string::npos)
        std::abort();
    // No ".." component, with either separator.
    std::string part;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '/' || text[i] == '\\') {
            if (part == "..")
                std::abort();
            part.clear();
        } else {
            part += text[i];
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietLog();
    std::vector<char> line(data, data + size);
    line.push_back('\0');
    const size_t length = std::strlen(line.data());

    // The split: tokens lie inside the line, hold no separator, and there
    // are no more of them than bytes.
    std::vector<char> split(line);
    ConsoleLine reader(split.data());
    size_t tokens = 0;
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    while (const char* token = reader.NextToken()) {
        const size_t tokenLength = std::strlen(token);
        if (token < split.data() || token + tokenLength > split.data() + length || tokenLength == 0 ||
            ++tokens > length)
            std::abort();
        for (size_t i = 0; i < tokenLength; ++i)
            if (IsSeparator(token[i]))
                std::abort();
        double value = 0.0;
        if (ConsoleLine::ParseNumber(token, value) && !std::isfinite(value))
            std::abort();
        ConsoleLine::ParseWholeNumber(token);
        if (IsPathInsideFolder(token, folder))
            CheckAllowedName(token);
    }

    // Without an application every command finds nothing to act on.
    std::vector<char> command(line);
    ExecuteConsoleCommand(command.data());
    return 0;
}
