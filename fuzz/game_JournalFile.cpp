// Writes arbitrary bytes as a saved battle's file and loads it the way the
// game does (JournalManager::Load: the file read whole, then every section in
// turn) into a battle of fakes (forces 1 and 2, three objectives, three
// script globals, a camera object, a terrain, two objects with a 16-byte
// payload and a physical template). A journal that loads is written again,
// and what was written must load back.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "QuietLog.h"
#include "Scratch.h"
#include "game/JournalManager.h"
#include "tests/fixtures/JournalWorld.h"
#include "world/PhysicalObject.h"

namespace {

void AddPhysicalTemplate(fixtures::JournalWorld& world)
{
    auto* hull = new PhysicalObject;
    hull->mTemplateName = "Hull";
    world.mApp.mObjectManager->AddTemplate(hull);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietLog();

    static const std::string path = fuzzing::MakeScratchFile("journal");
    if (!fuzzing::WriteInput(path, data, size))
        return 0;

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
