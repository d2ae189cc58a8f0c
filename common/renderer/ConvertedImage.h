// An image converted to 16 bits a pixel (5-6-5, or 4-4-4-4 with alpha),
// optionally with a 256-colour palette and an index plane: what the texture
// and surface loader copies into surfaces, and what the ".CVB" cache files
// hold so that decoding and quantising happen once per source file.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

class BitmapImage;
class TargaImage;

class ConvertedImage
{
public:
    ConvertedImage();
    ~ConvertedImage();

    ConvertedImage(const ConvertedImage&) = default;
    ConvertedImage& operator=(const ConvertedImage&) = default;
    ConvertedImage(ConvertedImage&&) = default;
    ConvertedImage& operator=(ConvertedImage&&) = default;

    // The ".CVB" stored form. Read checks every size against the bytes the
    // stream holds before it allocates; false and one log line otherwise.
    bool Read(std::istream& in);
    bool Write(std::ostream& out) const;

    // Fills the 16-bit plane from 24-bit (blue, green, red) or 32-bit
    // (a leading byte, then blue, green, red) pixels as 5-6-5.
    bool SetFrom565(const uint8_t* pixels, int bytesPerPixel, int width, int height);
    // Fills it from alpha, blue, green, red pixels as 4-4-4-4.
    bool SetFrom4444(const uint8_t* pixels, int width, int height);
    // Builds the palette from the 256 most frequent 15-bit colours of the
    // pixels and the index plane; width and height as the 16-bit plane.
    // `colours` (may be null) receives the number of palette entries used.
    bool Quantize(const uint8_t* pixels, int bytesPerPixel, int width, int height, int* colours = nullptr);
    // Quantises the 16-bit plane itself (an image read without palette
    // that must go into a palettised surface).
    bool QuantizePlane();
    // Rebuilds the index plane from the 16-bit plane and the palette.
    void Requantize();
    // Box-filters the image down to the new size (never up). With useKey,
    // a block holding a pixel of the key colour (A8R8G8B8) becomes the key.
    bool Shrink(int newWidth, int newHeight, bool useKey, uint32_t keyColor);
    // Repeats pixels (and indices) up to a size not smaller in either
    // dimension: what a device minimum larger than the image asks for.
    bool Grow(int newWidth, int newHeight);

    // For a target without alpha: the 4-4-4-4 pixels less than half opaque
    // all take one opaque colour that no other pixel has, which becomes
    // keyColor (A8R8G8B8); a palette goes with the old colours. False,
    // leaving the image as it was, when it has no such pixel, is not
    // 4-4-4-4 or has no colour to spare.
    bool KeySeeThrough(uint32_t& keyColor);

    bool Is565() const;
    uint16_t PackColor(int red, int green, int blue, int alpha) const;
    void UnpackColor(uint16_t value, int& red, int& green, int& blue, int& alpha) const;

    // 8-bit bitmaps are expanded through their palette first.
    bool FromBitmap(const BitmapImage& bitmap, bool quantise);
    bool FromTarga(const TargaImage& targa, bool quantise);

    int32_t mKind;
    int32_t mWidth;
    int32_t mHeight;
    int32_t mHasPalette;
    uint32_t mPalette[256];   // 0x00RRGGBB
    int32_t mRedBits;
    int32_t mGreenBits;
    int32_t mBlueBits;
    int32_t mAlphaBits;
    std::vector<uint16_t> mPixels;   // width x height, top row first
    std::vector<uint8_t> mIndices;   // width x height, only with a palette
};
