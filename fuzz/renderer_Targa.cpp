// Reads arbitrary bytes as a Targa file: a read either fails or fills a
// buffer of exactly width x height x 4 bytes, and converting it stays inside.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "common/renderer/ConvertedImage.h"
#include "common/renderer/TargaImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    TargaImage tga;
    if (!tga.Read(in))
        return 0;
    const uint64_t pixels = static_cast<uint64_t>(tga.mWidth) * static_cast<uint64_t>(tga.mHeight);
    if (tga.mWidth <= 0 || tga.mHeight <= 0 || tga.mPixels.size() != pixels * 4)
        std::abort();
    // Packets never fill more than 128 pixels from 5 bytes.
    if (pixels > (static_cast<uint64_t>(size) / 5 + 1) * 128)
        std::abort();
    ConvertedImage image;
    if (!image.FromTarga(tga, true) || image.mIndices.size() != pixels)
        std::abort();
    return 0;
}
