// Reads the model line of arbitrary bytes: a line that is read holds a
// bounded name without NUL, and the variant patch and kit path keep the name
// inside its bounds and below the models folder.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/renderer/KitReader.h"
#include "screens/ModelList.h"

namespace {

// The path is the models folder followed by a name that stays inside it.
bool StaysBelowModels(const std::string& path)
{
    const std::string prefix = "Models\\";
    return path.rfind(prefix, 0) == 0 && KitReader::StaysInside(path.c_str() + prefix.size());
}

void CheckName(const std::string& name)
{
    if (name.empty() || name.size() > ModelList::kMaxName || std::memchr(name.data(), '\0', name.size()) != nullptr)
        std::abort();
    for (int side : {1, 2}) {
        const std::string patched = ModelList::PatchVariant(name, side);
        if (patched.size() != name.size())
            std::abort();
        const std::string path = ModelList::KitPath(patched);
        if (!path.empty() && !StaysBelowModels(path))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ModelList::ModelLine line;
    if (ModelList::ReadModelLine(reinterpret_cast<const char*>(data), size, "fuzz", line))
        CheckName(line.fileName);
    return 0;
}
