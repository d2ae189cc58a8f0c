// Feeds the object manager's journal reader a "[Number Of Objects]" and
// "[Objects]" pair of sections, against a mission's templates (a plain
// "Marker" and a physical "Crate") and one object already in the world
// (id 3), then writes the journal of what was restored.
#include <cstdint>
#include <sstream>
#include <string>

#include "ObjectManagerScope.h"
#include "QuietLog.h"
#include "app/GameApp.h"
#include "world/GameObject.h"
#include "world/ObjectManager.h"
#include "world/PhysicalObject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietLog();

    ObjectManagerScope scope;
    ObjectManager* objects = scope.Objects();
    auto* marker = new GameObject;
    marker->mTemplateName = "Marker";
    objects->AddTemplate(marker);
    auto* crate = new PhysicalObject;
    crate->mTemplateName = "Crate";
    objects->AddTemplate(crate);
    objects->CreateFromTemplate(marker, 0, nullptr, 3);

    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    objects->ReadJournal(in);
    objects->Update(0.1f);
    std::ostringstream out;
    objects->WriteJournal(out);

    return 0;
}
