// Images made by a real tool (ImageMagick's convert) read back with the
// pixels they were made from, and a BMP of ours that the tool reads. Skipped
// when ImageMagick is not installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "ImageTestSupport.h"
#include "fixtures/ImageWriter.h"
#include "common/renderer/BitmapImage.h"
#include "common/renderer/ConvertedImage.h"
#include "common/renderer/TargaImage.h"

using fixtures::Rgba;

namespace
{
bool HaveImageMagick()
{
    static const bool have = std::system("convert -version >/dev/null 2>&1 && identify -version >/dev/null 2>&1") == 0;
    return have;
}

bool RunTool(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs the command with its standard output in the file.
bool RunToolInto(const std::string& command, const std::filesystem::path& output)
{
    return std::system((command + " > '" + output.string() + "' 2>/dev/null").c_str()) == 0;
}

std::string Quote(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

// 7 x 5 pixels: a few distinct colours with varying alpha.
std::vector<Rgba> TestPixels()
{
    std::vector<Rgba> pixels;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            pixels.push_back(Rgba{static_cast<uint8_t>(x * 36), static_cast<uint8_t>(y * 60),
                                  static_cast<uint8_t>((x + y) % 2 ? 200 : 17),
                                  static_cast<uint8_t>(y == 0 ? 255 : 40 * x)});
    return pixels;
}

// A PAM file (what convert reads with alpha), written by hand.
void WritePam(const std::filesystem::path& path, int w, int h, const std::vector<Rgba>& pixels)
{
    std::ofstream out(path, std::ios::binary);
    out << "P7\nWIDTH " << w << "\nHEIGHT " << h << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    for (const Rgba& p : pixels)
        out << p.r << p.g << p.b << p.a;
}

void WritePpm(const std::filesystem::path& path, int w, int h, const std::vector<Rgba>& pixels)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    for (const Rgba& p : pixels)
        out << p.r << p.g << p.b;
}

class ImageToolFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!HaveImageMagick())
            GTEST_SKIP() << "ImageMagick's convert is not installed";
    }
    TempFolder mFolder;
};
} // namespace

TEST_F(ImageToolFiles, TwentyFourAndEightBitBitmaps)
{
    // "BMP3:" writes the 40-byte info header; plain "BMP:" (ImageMagick's
    // default) writes 124 bytes and puts the rows at bfOffBits.
    struct Case
    {
        const char* name;
        const char* options;
        int bitCount;
        uint32_t headerSize;
    };
    const Case cases[] = {
        {"t24-40.bmp", "-type TrueColor BMP3:", 24, 40},
        {"t8-40.bmp", "-type Palette -compress None BMP3:", 8, 40},
        {"t24-124.bmp", "-type TrueColor BMP:", 24, 124},
        {"t8-124.bmp", "-type Palette -compress None BMP:", 8, 124},
    };
    const auto pixels = TestPixels();
    WritePpm(mFolder.Path() / "in.ppm", 7, 5, pixels);
    for (const Case& c : cases) {
        ASSERT_TRUE(RunTool("convert " + Quote(mFolder.Path() / "in.ppm") + " " + c.options + Quote(mFolder.Path() / c.name)))
            << c.name;
        std::ifstream in(mFolder.Path() / c.name, std::ios::binary);
        BitmapImage bmp;
        ASSERT_EQ(bmp.Read(in), BitmapImage::kOk) << c.name;
        EXPECT_EQ(bmp.mInfoHeader.biBitCount, c.bitCount) << c.name;
        EXPECT_EQ(bmp.mInfoHeader.biSize, c.headerSize) << c.name;
        ConvertedImage image;
        ASSERT_TRUE(image.FromBitmap(bmp, true)) << c.name;
        ASSERT_EQ(image.mWidth, 7);
        ASSERT_EQ(image.mHeight, 5);
        for (size_t i = 0; i < pixels.size(); ++i) {
            EXPECT_EQ(image.mPixels[i], fixtures::To565(pixels[i])) << c.name << " pixel " << i;
            // Few colours: each is its own palette entry.
            const uint32_t expected = ((pixels[i].r & 0xF8u) << 16) | ((pixels[i].g & 0xF8u) << 8) | (pixels[i].b & 0xF8u);
            EXPECT_EQ(image.mPalette[image.mIndices[i]], expected) << c.name << " pixel " << i;
        }
    }
}

TEST_F(ImageToolFiles, ThirtyTwoBitTargaPlainAndRunLength)
{
    // The files say top row first: this ImageMagick stores rows in memory
    // order whatever orientation it writes into the header, so only an
    // explicit top-left origin makes a file every reader agrees on.
    const auto pixels = TestPixels();
    WritePam(mFolder.Path() / "in.pam", 7, 5, pixels);
    ASSERT_TRUE(RunTool("convert " + Quote(mFolder.Path() / "in.pam") + " -type TrueColorAlpha -orient TopLeft -compress None " +
                    Quote(mFolder.Path() / "plain.tga")));
    ASSERT_TRUE(RunTool("convert " + Quote(mFolder.Path() / "in.pam") + " -type TrueColorAlpha -orient TopLeft -compress RLE " +
                    Quote(mFolder.Path() / "rle.tga")));
    for (const char* name : {"plain.tga", "rle.tga"}) {
        const auto bytes = fixtures::ReadImageFile(mFolder.Path() / name);
        ASSERT_GE(bytes.size(), 18u);
        EXPECT_EQ(bytes[2], std::string(name) == "rle.tga" ? 10 : 2) << name;
        EXPECT_EQ(bytes[16], 32) << name;
        EXPECT_EQ(bytes[17] & 0x20, 0x20) << name;
        std::ifstream in(mFolder.Path() / name, std::ios::binary);
        TargaImage tga;
        ASSERT_TRUE(tga.Read(in)) << name;
        ASSERT_EQ(tga.mWidth, 7);
        ASSERT_EQ(tga.mHeight, 5);
        for (int i = 0; i < 35; ++i) {
            const Rgba& p = pixels[static_cast<size_t>(i)];
            const uint8_t* q = tga.mPixels.data() + i * 4;
            EXPECT_EQ((Rgba{q[3], q[2], q[1], q[0]}), p) << name << " pixel " << i;
        }
        ConvertedImage image;
        ASSERT_TRUE(image.FromTarga(tga, false));
        EXPECT_EQ(image.mPixels[9], fixtures::To4444(pixels[9])) << name;
    }
}

TEST_F(ImageToolFiles, ImageMagickReadsTheBitmapWeWrite)
{
    // 4 x 2, 24 bits, rows stored bottom row first as the caller does.
    const std::vector<Rgba> pixels = {{255, 0, 0, 255},   {0, 255, 0, 255},  {0, 0, 255, 255},   {10, 20, 30, 255},
                                      {250, 128, 3, 255}, {1, 2, 3, 255},    {255, 255, 255, 255}, {0, 0, 0, 255}};
    BitmapImage bmp;
    bmp.mFileHeader = BITMAPFILEHEADER{0x4D42, 54 + 24, 0, 0, 54};
    bmp.mInfoHeader = BITMAPINFOHEADER{40, 4, 2, 1, 24, BI_RGB, 24, 2835, 2835, 0, 0};
    for (int row = 1; row >= 0; --row)
        for (int x = 0; x < 4; ++x) {
            const Rgba& p = pixels[static_cast<size_t>(row * 4 + x)];
            bmp.mPixels.insert(bmp.mPixels.end(), {p.b, p.g, p.r});
        }
    {
        std::ofstream out(mFolder.Path() / "ours.bmp", std::ios::binary);
        ASSERT_EQ(bmp.Write(out), BitmapImage::kOk);
    }
    ASSERT_TRUE(RunToolInto("identify -format '%w %h %m' " + Quote(mFolder.Path() / "ours.bmp"), mFolder.Path() / "id.txt"));
    std::ifstream id(mFolder.Path() / "id.txt");
    std::string text((std::istreambuf_iterator<char>(id)), std::istreambuf_iterator<char>());
    // "BMP", or "BMP3" for a file with the 40-byte header.
    EXPECT_EQ(text.substr(0, 7), "4 2 BMP");

    ASSERT_TRUE(RunTool("convert " + Quote(mFolder.Path() / "ours.bmp") + " -depth 8 RGB:" + Quote(mFolder.Path() / "raw.rgb")));
    const auto raw = fixtures::ReadImageFile(mFolder.Path() / "raw.rgb");
    ASSERT_EQ(raw.size(), 24u);
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ((Rgba{raw[3 * i], raw[3 * i + 1], raw[3 * i + 2], 255}), pixels[i]) << i;
}
