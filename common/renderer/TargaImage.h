// A 32-bit true-colour Targa file in memory (image types 2 and 10, that is
// plain and run-length coded). Pixels are kept top row first, each as the
// bytes alpha, blue, green, red.
#pragma once

#include <cstdint>
#include <istream>
#include <vector>

class TargaImage
{
public:
    TargaImage();
    virtual ~TargaImage();

    TargaImage(const TargaImage&) = delete;
    TargaImage& operator=(const TargaImage&) = delete;

    // False for a header this reader does not take, a file too short for
    // its header or a truncated pixel stream; one log line says why.
    bool Read(std::istream& in);

    // width x height x 4 bytes.
    std::vector<uint8_t> mPixels;
    int32_t mWidth;
    int32_t mHeight;
    int32_t mRowKind;   // 3: true colour
    int32_t mCurrentRow;
    int32_t mPixelsDone;
    int32_t mPacketCount;
    int32_t mBytesPerPixel;
    bool mRunLengthCoded;
    bool mBottomUp;
    // Read when present; red, green, blue, unused.
    uint8_t mColorMap[256][4];
    int32_t mColorMapLength;

private:
    bool Fail(const char* why);
};
