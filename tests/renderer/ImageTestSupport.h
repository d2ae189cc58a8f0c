// Shared bits of the image, texture and materials tests: capturing log
// lines, private temporary folders and streams over byte vectors.
#pragma once

#include <atomic>
#include <random>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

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

// A unique folder under the system's temporary folder, removed at the end.
class TempFolder
{
public:
    TempFolder()
    {
        static std::atomic<int> counter{0};
        mPath = std::filesystem::temp_directory_path() /
                ("brannoch-tex-" + std::to_string(std::random_device{}()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(mPath);
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::permissions(mPath, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(mPath, ec);
    }
    const std::filesystem::path& Path() const { return mPath; }
    std::filesystem::path operator/(const std::string& name) const { return mPath / name; }

private:
    std::filesystem::path mPath;
};

inline std::istringstream StreamOf(const std::vector<uint8_t>& bytes)
{
    return std::istringstream(std::string(bytes.begin(), bytes.end()), std::ios::binary);
}
} // namespace imagetest
