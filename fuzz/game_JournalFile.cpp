// Writes arbitrary bytes as a saved battle's file and loads it the way the
// game does (JournalManager::Load: the file read whole, then every section in
// turn) into a battle of fakes (forces 1 and 2, three objectives, three
// script globals, a camera object, a terrain, two objects with a 16-byte
// payload and a physical template). A journal that loads is written again,
// and what was written must load back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "QuietLog.h"
#include "game/JournalManager.h"
#include "tests/fixtures/JournalWorld.h"
#include "world/PhysicalObject.h"

namespace {

const std::string& FilePath()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/brannoch-fuzz-journal-XXXXXX";
        const int fd = ::mkstemp(pattern);
        if (fd < 0)
            std::abort();
        ::close(fd);
        static const std::string made = pattern;
        std::atexit([] { std::remove(made.c_str()); });
        return made;
    }();
    return path;
}

void AddPhysicalTemplate(fixtures::JournalWorld& world)
{
    auto* hull = new PhysicalObject;
    hull->mTemplateName = "Hull";
    world.mApp.mObjectManager->mTemplates.push_back(hull);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietLog();

    const std::string& path = FilePath();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    std::string written;
    {
        fixtures::JournalWorld world(2, 16);
        AddPhysicalTemplate(world);
        JournalManager journal;
        if (!journal.Load(path.c_str()))
            return 0;
        std::ostringstream out;
        if (!journal.Write(out))
            return 0;
        written = out.str();
    }
    fixtures::JournalWorld again(2, 16);
    AddPhysicalTemplate(again);
    JournalManager journal;
    std::istringstream in(written);
    if (!journal.Read(in))
        std::abort();
    return 0;
}
