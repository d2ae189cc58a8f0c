// Loads arbitrary bytes as a game journal into a battle of fakes (forces 1
// and 2, three objectives, three script globals, a camera object, a terrain
// and two objects with a 16-byte payload), then writes the journal of what
// was restored.
#include <cstdint>
#include <sstream>
#include <string>

#include "QuietLog.h"
#include "game/JournalManager.h"
#include "tests/fixtures/JournalWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietLog();

    fixtures::JournalWorld world(2, 16);
    JournalManager journal;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    journal.Read(in);
    std::ostringstream out;
    journal.Write(out);
    return 0;
}
