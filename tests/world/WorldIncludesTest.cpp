// Include arrows the world's code keeps out of: the orders sit above it (the
// observer is handed what it draws of them), and the access header names
// the game's managers without their headers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The include lines of a file that name a header below prefix.
std::vector<std::string> IncludesOf(const std::filesystem::path& file, const std::string& prefix)
{
    std::vector<std::string> found;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("#include \"" + prefix, 0) == 0)
            found.push_back(line);
    }
    return found;
}

TEST(WorldIncludesTest, NoArrowFromTheWorldUpToTheseHeaders)
{
    const std::filesystem::path source(BRANNOCH_SOURCE_DIR);
    struct Case
    {
        const char* path; // a folder (every file below it) or a file
        const char* prefix;
    };
    const Case cases[] = {
        {"world", "orders/"},
        {"world/WorldAccess.h", "game/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::filesystem::path> files;
        const std::filesystem::path path = source / c.path;
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
                files.push_back(entry.path());
        } else {
            files.push_back(path);
        }
        ASSERT_FALSE(files.empty());
        ASSERT_TRUE(std::filesystem::exists(files.front()));
        for (const std::filesystem::path& file : files) {
            for (const std::string& line : IncludesOf(file, c.prefix))
                ADD_FAILURE() << file.lexically_relative(source).string() << ": " << line;
        }
    }
}

} // namespace
