// A unique scratch folder for tests that need real files, removed with the
// object, and a guard that changes the current folder for one test.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/win32/FileSystem.h"

class TempFolder
{
public:
    TempFolder()
    {
        static std::atomic<int> counter{0};
        // Canonical, so it reads the same as the current folder after a chdir.
        mPath = std::filesystem::canonical(std::filesystem::temp_directory_path()) /
                ("brannoch-files-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(mPath);
        std::filesystem::create_directories(mPath);
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(mPath, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return mPath; }
    std::string Posix(const std::string& relative = "") const
    {
        return relative.empty() ? mPath.string() : (mPath / relative).string();
    }
    // The folder (or a file below it) in the Windows spelling the game uses.
    std::string Win(const std::string& relative = "") const { return ToWindowsPath(Posix(relative)); }

    void MakeDir(const std::string& relative) const { std::filesystem::create_directories(mPath / relative); }
    // Writes bytes to a file below the folder, creating its folders.
    void Write(const std::string& relative, const std::string& bytes) const
    {
        const auto file = mPath / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

private:
    std::filesystem::path mPath;
};

class CurrentFolderGuard
{
public:
    explicit CurrentFolderGuard(const std::filesystem::path& folder) : mSaved(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~CurrentFolderGuard()
    {
        std::error_code ec;
        std::filesystem::current_path(mSaved, ec);
    }
    CurrentFolderGuard(const CurrentFolderGuard&) = delete;
    CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;

private:
    std::filesystem::path mSaved;
};
