// Scratch files and folders for the targets that read through a path: made
// once per process under the temporary folder, removed when the process ends.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzzing
{
namespace detail
{
// Kept on the heap so that it outlives the exit handler that empties it.
inline std::vector<std::filesystem::path>& Removals()
{
    static auto* paths = [] {
        auto* made = new std::vector<std::filesystem::path>;
        std::atexit([] {
            std::error_code ignored;
            for (const std::filesystem::path& path : Removals())
                std::filesystem::remove_all(path, ignored);
        });
        return made;
    }();
    return *paths;
}

inline std::string Pattern(const char* tag)
{
    return (std::filesystem::temp_directory_path() / (std::string("brannoch-fuzz-") + tag + "-XXXXXX")).string();
}
} // namespace detail

// A new empty file, "brannoch-fuzz-<tag>-XXXXXX". Aborts if none can be made:
// the target could test nothing.
inline std::string MakeScratchFile(const char* tag)
{
    std::string path = detail::Pattern(tag);
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        std::abort();
    ::close(fd);
    detail::Removals().push_back(path);
    return path;
}

// A new empty folder, "brannoch-fuzz-<tag>-XXXXXX".
inline std::filesystem::path MakeScratchFolder(const char* tag)
{
    std::string path = detail::Pattern(tag);
    if (::mkdtemp(path.data()) == nullptr)
        std::abort();
    detail::Removals().push_back(path);
    return path;
}

// A new folder holding "scenarios", made the current folder as the game's
// data folder is; returns the "scenarios" folder.
inline std::filesystem::path EnterScenariosFolder(const char* tag)
{
    const std::filesystem::path root = MakeScratchFolder(tag);
    std::filesystem::create_directories(root / "scenarios");
    std::filesystem::current_path(root);
    return root / "scenarios";
}

// Replaces the file's contents with the input; false if it could not be written.
inline bool WriteInput(const std::filesystem::path& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}
} // namespace fuzzing
