// Shared bits of the image, texture and materials tests: capturing log
// lines and streams over byte vectors (private temporary folders come from
// fixtures/TempFolder.h).
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/TempFolder.h"
#include "platform/win32/DebugOutput.h"

namespace imagetest
{
// Records every log line (the debugger output gets each one) while alive.
class LogCapture
{
public:
    LogCapture()
    {
        Lines().clear();
        SetDebugOutputSink(&Record);
    }
    ~LogCapture() { SetDebugOutputSink(nullptr); }

    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }

    bool Contains(const std::string& piece) const
    {
        for (const std::string& line : Lines())
            if (line.find(piece) != std::string::npos)
                return true;
        return false;
    }

private:
    static void Record(const char* text) { Lines().emplace_back(text ? text : ""); }
};

inline std::istringstream StreamOf(const std::vector<uint8_t>& bytes)
{
    return std::istringstream(std::string(bytes.begin(), bytes.end()), std::ios::binary);
}
} // namespace imagetest
