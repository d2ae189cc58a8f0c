/*
 * Builds the paths of scenario, text, language and terrain files from names and opens data files.
 * Folders come from the application's path manager, with fixed folders relative to the working
 * folder where it is absent or a setting is empty. An empty String is the answer for a refused
 * name, and OpenDataFile turns down an empty path, so callers can pass a refusal on or test its
 * length.
 */
#include "game/ScenarioFileName.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/GameApp.h"
#include "core/PathManager.h"
#include "platform/win32/FileSystem.h"

namespace {

// The folder the game runs in holds the scenarios and text folders.
const char* const kDefaultScenarioFolder = ".\\scenarios\\";
const char* const kDefaultTextFolder = ".\\text";

const PathManager* Paths()
{
    return gGameApp != nullptr ? gGameApp->mPathManager : nullptr;
}

} // namespace

// Moves the start past each separator found, so "a\b/c.txt" gives "c.txt" and a name that ends in
// a separator, such as "a\", gives an empty text.
String PlainFileName(const char* name)
{
    if (name == nullptr)
        return String("");
    const char* plain = name;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':')
            plain = p + 1;
    }
    if (std::strcmp(plain, ".") == 0 || std::strcmp(plain, "..") == 0)
        return String("");
    return String(plain);
}

String ScenarioFilePath(const char* name)
{
    const String plain = PlainFileName(name);
    if (plain.Length() == 0)
        return String("");
    const PathManager* paths = Paths();
    String path(kDefaultScenarioFolder);
    if (paths != nullptr && paths->mScenarioFolder.Length() > 0)
        path = paths->mScenarioFolder;
    // No separator is added here, so a configured scenario folder has to end with its own, as the
    // default does.
    path += plain;
    return path;
}

String DataFileName(const char* name)
{
    if (name == nullptr)
        return String("");
    const char* start = name;
    for (const char* p = name;; ++p) {
        // The terminator counts as the end of a component too, so that a trailing ".." as in
        // "a\.." is checked before the loop stops.
        if (*p == '\\' || *p == '/' || *p == '\0') {
            // Only a component of exactly two dots is refused: "a\..\b" comes back empty, while
            // "a..b" passes.
            if (p - start == 2 && start[0] == '.' && start[1] == '.')
                return String("");
            if (*p == '\0')
                break;
            start = p + 1;
        } else if (*p == ':') {
            return String("");
        }
    }
    return PlainFileName(name);
}

String TextFilePath(const char* fileName)
{
    const PathManager* paths = Paths();
    String path(paths != nullptr && paths->mTextFolder.Length() > 0 ? static_cast<const char*>(paths->mTextFolder)
                                                                     : kDefaultTextFolder);
    path += fileName;
    return path;
}

String LanguageFilePath(const char* fileName)
{
    // The application is asked only when it has a path manager; otherwise the file is looked for
    // below the plain text folder, without a language folder.
    if (gGameApp != nullptr && gGameApp->mPathManager != nullptr)
        return gGameApp->GetLanguageFilePath(fileName);
    return TextFilePath("\\") + fileName;
}

String TerrainFilePath(const char* name)
{
    const String plain = PlainFileName(name);
    if (plain.Length() == 0)
        return String("");
    const PathManager* paths = Paths();
    String path(paths != nullptr && paths->mInstallFolder.Length() > 0 ? static_cast<const char*>(paths->mInstallFolder)
                                                                        : ".");
    path += "\\terrain\\";
    path += plain;
    return path;
}

bool OpenDataFile(const char* path, std::ifstream& file)
{
    if (path == nullptr || *path == '\0')
        return false;
    const std::string resolved = ResolvePath(path);
    std::error_code error;
    // A folder or a missing file stops here. The error_code overload reports trouble as false
    // instead of throwing.
    if (!std::filesystem::is_regular_file(resolved, error))
        return false;
    // Binary mode hands the bytes over unchanged, so on Windows line ends arrive as carriage
    // return and line feed.
    file.open(resolved, std::ios::in | std::ios::binary);
    return file.is_open();
}
