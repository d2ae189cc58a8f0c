// Reads arbitrary bytes as a BMP file: a read either fails or leaves a
// buffer exactly as large as its header says, and the conversion of what it
// read stays inside that buffer.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "common/renderer/BitmapImage.h"
#include "common/renderer/ConvertedImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    BitmapImage bmp;
    const int result = bmp.Read(in);
    if (result != BitmapImage::kOk) {
        if (bmp.mLoaded)
            std::abort();
        return 0;
    }
    const uint64_t expected = static_cast<uint64_t>(bmp.mInfoHeader.biWidth) *
                              static_cast<uint64_t>(bmp.mInfoHeader.biHeight) *
                              static_cast<uint64_t>(bmp.BytesPerPixel());
    if (!bmp.mLoaded || bmp.mPixels.size() != expected || expected > size)
        std::abort();
    ConvertedImage image;
    if (!image.FromBitmap(bmp, true))
        std::abort();
    std::ostringstream out(std::ios::binary);
    if (bmp.Write(out) != BitmapImage::kOk)
        std::abort();
    return 0;
}
