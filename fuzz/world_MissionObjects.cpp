// Feeds the mission file's object readers a templates section followed by
// one layer's instances, then runs what a battle does with the objects read:
// an update, a collision step, a pick and a journal written.
#include <cstdint>
#include <cstdio>
#include <sstream>

#include "ObjectManagerScope.h"
#include "QuietLog.h"
#include "app/GameApp.h"
#include "core/Vector3.h"
#include "terrain/QVEFile.h"
#include "world/ObjectManager.h"

namespace {

// The bytes as a FILE; fmemopen refuses an empty buffer.
FILE* OpenBytes(const uint8_t* data, size_t size)
{
    if (size == 0)
        return std::tmpfile();
    return fmemopen(const_cast<uint8_t*>(data), size, "rb");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietLog();

    FILE* file = OpenBytes(data, size);
    if (file == nullptr)
        return 0;
    ObjectManagerScope scope;
    ObjectManager* objects = scope.Objects();
    objects->mMapExtent = 4096;
    if (objects->ReadTemplates(file))
        objects->ReadInstances(file);
    std::fclose(file);

    objects->Update(0.1f);
    objects->UpdateCollisions(0.1f);
    float distance = 0.0f;
    objects->PickObject(Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 0.5f, 0.0f), distance, false, nullptr, false);
    std::ostringstream journal;
    objects->WriteJournal(journal);

    return 0;
}
