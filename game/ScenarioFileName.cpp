#include "game/ScenarioFileName.h"

#include <cstring>

#include "app/GameApp.h"
#include "app/PathManager.h"

namespace {

// The folder the game runs in holds the scenarios folder.
const char* const kDefaultScenarioFolder = ".\\scenarios\\";

} // namespace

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
    const PathManager* paths = gGameApp != nullptr ? gGameApp->mPathManager : nullptr;
    String path(kDefaultScenarioFolder);
    if (paths != nullptr && paths->mScenarioFolder.Length() > 0)
        path = paths->mScenarioFolder;
    path += plain;
    return path;
}
