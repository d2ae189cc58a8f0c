// Reads arbitrary bytes as a converted-image file: a read either fails or
// gives planes of exactly the header's size, which write back unchanged and
// survive a shrink to half size.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "common/renderer/ConvertedImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    ConvertedImage image;
    if (!image.Read(in))
        return 0;
    const uint64_t pixels = static_cast<uint64_t>(image.mWidth) * static_cast<uint64_t>(image.mHeight);
    if (image.mPixels.size() != pixels || (image.mHasPalette && image.mIndices.size() != pixels) ||
        pixels * 2 > size)
        std::abort();
    std::ostringstream out(std::ios::binary);
    if (!image.Write(out))
        std::abort();
    const std::string written = out.str();
    if (written.size() > size || written.compare(4, std::string::npos,
                                                 std::string(reinterpret_cast<const char*>(data) + 4, written.size() - 4)) != 0)
        std::abort();
    const int halfWidth = image.mWidth > 1 ? image.mWidth / 2 : 1;
    const int halfHeight = image.mHeight > 1 ? image.mHeight / 2 : 1;
    if (!image.Shrink(halfWidth, halfHeight, true, 0xFF000000u))
        std::abort();
    return 0;
}
