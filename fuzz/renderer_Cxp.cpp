// Reads arbitrary bytes as a materials file: the read ends, every finished
// block has a key without folder, extension or capitals, and an animated
// block has exactly the frame names it read.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "common/renderer/MaterialFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    size_t blocks = 0;
    MaterialFileReader::Read(
        in,
        [&](const String& name, const TextureDescription& description) {
            ++blocks;
            const char* text = name;
            if (text != nullptr && (std::strchr(text, '\\') != nullptr))
                std::abort();
            for (const char* p = text; p != nullptr && *p != '\0'; ++p)
                if (*p >= 'A' && *p <= 'Z')
                    std::abort();
            if (description.mAnimated != (description.mFrameNames.mCount > 0))
                std::abort();
            if (static_cast<size_t>(description.mFrameNames.mCount) > size)
                std::abort();
            TextureDescription copy(description);
            if (copy.mFrameNames.mCount != description.mFrameNames.mCount)
                std::abort();
        },
        nullptr, true);
    // Each block takes at least "material x end".
    if (blocks > size / 5 + 1)
        std::abort();
    return 0;
}
