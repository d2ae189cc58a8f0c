// Materials files (".cxp"): blocks, keywords, defaults and how reading ends.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "ImageTestSupport.h"
#include "common/renderer/MaterialFileReader.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/TextureManager.h"
#include "platform/ddraw/PixelFormat.h"
#include "platform/win32/FileSystem.h"

namespace
{
using Blocks = std::vector<std::pair<std::string, TextureDescription>>;

// Runs the reader over an in-memory stream and returns the blocks in the order the callback
// received them. The callback gets references, so name and description are both copied into the
// list. The formats table is only used during the call.
Blocks ReadText(const std::string& text, const TextureManager* formats = nullptr, bool hardware = true)
{
    std::istringstream in(text);
    Blocks blocks;
    MaterialFileReader::Read(
        in, [&](const String& name, const TextureDescription& d) { blocks.emplace_back(std::string(name), d); },
        formats, hardware);
    return blocks;
}

// A format table of 5-6-5, 4-4-4-4 and 8-bit palette entries.
class FormatTable
{
public:
    // Slots are filled in the order of the add calls, so 5-6-5 is format 0, 4-4-4-4 is format 1
    // and the palettised entry is format 2. The textureformat test compares against these numbers,
    // so a new entry belongs at the end.
    FormatTable() : mManager(gRenderer)
    {
        auto add = [this](bool palettized, int r, int g, int b, int a, int index) {
            TextureFormat& f = mManager.mFormats[mManager.mFormatCount++];
            f.mPalettized = palettized;
            f.mRedBits = r;
            f.mGreenBits = g;
            f.mBlueBits = b;
            f.mAlphaBits = a;
            f.mIndexBits = index;
        };
        add(false, 5, 6, 5, 0, 0);
        add(false, 4, 4, 4, 4, 0);
        add(true, 0, 0, 0, 0, 8);
    }
    TextureManager mManager;
};
} // namespace

TEST(MaterialsFile, BlockWithOneKeywordKeepsEveryOtherDefault)
{
    const Blocks blocks = ReadText("material Textures\\Wall.BMP light 200 200 200 end");
    ASSERT_EQ(blocks.size(), 1u);
    // The stored name has lost its folder and extension and is in lower case: "Textures\Wall.BMP"
    // becomes "wall".
    EXPECT_EQ(blocks[0].first, "wall");
    const TextureDescription& d = blocks[0].second;
    EXPECT_EQ((std::vector<int>{d.mLightRed, d.mLightGreen, d.mLightBlue}), (std::vector<int>{200, 200, 200}));
    // The colour key switch is compared with a freshly built description, so this line holds
    // whichever way that default is set. The defaults below are fixed by value.
    const TextureDescription defaults;
    EXPECT_EQ(d.mColorKeyOn, defaults.mColorKeyOn);
    EXPECT_EQ((std::vector<int>{d.mKeyRed, d.mKeyGreen, d.mKeyBlue}), (std::vector<int>{255, 255, 255}));
    EXPECT_TRUE(d.mFlip);
    EXPECT_TRUE(d.mBlow);
    EXPECT_FALSE(d.mTransparent);
    EXPECT_EQ(d.mTransparency, 55);
    EXPECT_EQ(d.mIllumination, 0.0f);
    EXPECT_EQ(d.mTextureFormat, -1);
    EXPECT_EQ(d.mMipMapCount, 0);
    EXPECT_FALSE(d.mScrollOn);
    EXPECT_FALSE(d.mAnimated);
    EXPECT_EQ(d.mFrameTime, 0.5f);
    EXPECT_EQ(d.mAnimationMode, 0);
    EXPECT_EQ(d.mFrameNames.mCount, 0);
}

TEST(MaterialsFile, KeywordsIgnoreCaseAndCommentsAreSkipped)
{
    const Blocks blocks = ReadText("// textures of the plain\r\n"
                                   "MATERIAL grass COLORKEY 0 0 255 END\r\n"
                                   "/* a block\r\n comment */ material rock.tga noflip NoBlow "
                                   "illuminate 0.75 scroll 2 0.5 -0.25 unknownword end\r\n");
    // Two blocks also prove that an unknown keyword is passed over alone: had "unknownword"
    // swallowed the next token, the second block would have lost its "end" and been dropped.
    ASSERT_EQ(blocks.size(), 2u);
    const TextureDescription& grass = blocks[0].second;
    EXPECT_EQ(blocks[0].first, "grass");
    EXPECT_TRUE(grass.mColorKeyOn);
    // A colour key makes the material transparent by itself; the block has no "transparent"
    // keyword.
    EXPECT_TRUE(grass.mTransparent);
    EXPECT_EQ((std::vector<int>{grass.mKeyRed, grass.mKeyGreen, grass.mKeyBlue}), (std::vector<int>{0, 0, 255}));
    const TextureDescription& rock = blocks[1].second;
    EXPECT_EQ(blocks[1].first, "rock");
    EXPECT_FALSE(rock.mFlip);
    EXPECT_FALSE(rock.mBlow);
    EXPECT_FLOAT_EQ(rock.mIllumination, 0.75f);
    EXPECT_TRUE(rock.mScrollOn);
    // The three numbers after "scroll" are the mode, then the U and V amounts, which may be
    // negative.
    EXPECT_EQ(rock.mScrollMode, 2);
    EXPECT_FLOAT_EQ(rock.mScrollU, 0.5f);
    EXPECT_FLOAT_EQ(rock.mScrollV, -0.25f);
}

TEST(MaterialsFile, NumbersAndTransparency)
{
    const Blocks blocks = ReadText("material a transparent 80 end\n"
                                   "material b colorkey 256 -1 300 end\n"
                                   "material c light x7 12abc 3 end\n"
                                   "material d transparent 300 end\n");
    ASSERT_EQ(blocks.size(), 4u);
    // The reverse does not hold: "transparent" sets the flag and its value but leaves the colour
    // key off.
    EXPECT_TRUE(blocks[0].second.mTransparent);
    EXPECT_EQ(blocks[0].second.mTransparency, 80);
    EXPECT_FALSE(blocks[0].second.mColorKeyOn);
    // Low 8 bits.
    const TextureDescription& b = blocks[1].second;
    // 256 is 0x100 and keeps 0, -1 keeps 255, and 300 is 256 + 44 and keeps 44.
    EXPECT_EQ((std::vector<int>{b.mKeyRed, b.mKeyGreen, b.mKeyBlue}), (std::vector<int>{0, 255, 44}));
    // As atoi reads them: no digits is 0, leading digits count.
    const TextureDescription& c = blocks[2].second;
    EXPECT_EQ((std::vector<int>{c.mLightRed, c.mLightGreen, c.mLightBlue}), (std::vector<int>{0, 12, 3}));
    // Transparency wraps in the same way as a colour channel instead of being clamped: 300 - 256 =
    // 44.
    EXPECT_EQ(blocks[3].second.mTransparency, 44);
}

TEST(MaterialsFile, TextureFormatIsResolvedAgainstTheDevice)
{
    // The table is a local of the test, so the manager behind the pointer stays alive for the
    // whole read.
    FormatTable table;
    const Blocks blocks = ReadText("material a textureformat 0 4 4 4 4 end\n"
                                   "material b textureformat 1 0 0 0 0 end\n"
                                   "material c textureformat 0 5 5 5 1 end\n",
                                   &table.mManager);
    ASSERT_EQ(blocks.size(), 3u);
    // The first number asks for a palettised format or not, the other four are channel sizes. "0 4
    // 4 4 4" therefore matches slot 1 of the table.
    EXPECT_EQ(blocks[0].second.mTextureFormat, 1);
    EXPECT_TRUE(blocks[0].second.mTransparent);
    EXPECT_EQ(blocks[0].second.mTransparency, 4);
    // A palettised request matches slot 2 although that slot has 8 index bits and the keyword
    // gives no number for them.
    EXPECT_EQ(blocks[1].second.mTextureFormat, 2);
    EXPECT_FALSE(blocks[1].second.mTransparent);
    // No slot holds 5-5-5-1, so the format stays at -1, the same value as when the keyword is
    // absent. The material still becomes transparent, so that flag does not depend on finding a
    // match.
    EXPECT_EQ(blocks[2].second.mTextureFormat, -1);
    EXPECT_TRUE(blocks[2].second.mTransparent);
}

TEST(MaterialsFile, MipLevelsOnlyOnHardware)
{
    // Both reads use the same text and differ only in the hardware flag, which decides whether the
    // 4 is kept or the count stays 0.
    EXPECT_EQ(ReadText("material a mipmap 4 end", nullptr, false)[0].second.mMipMapCount, 0);
    EXPECT_EQ(ReadText("material a mipmap 4 end", nullptr, true)[0].second.mMipMapCount, 4);
    // The number is read (not taken for a keyword) either way.
    EXPECT_EQ(ReadText("material a mipmap 4 end material b end", nullptr, false).size(), 2u);
}

TEST(MaterialsFile, AnimationFramesAndAnEmptyFrameList)
{
    Blocks blocks = ReadText("material fire.bmp animated 1 0.25 3 fire2.bmp FIRE3.bmp \"fire 4.bmp\" end");
    ASSERT_EQ(blocks.size(), 1u);
    const TextureDescription& fire = blocks[0].second;
    // After "animated" come the mode, the seconds per frame and the frame count, then that many
    // names. Quotes keep a name with a space together as one token, so "fire 4.bmp" counts as one
    // of the three.
    EXPECT_TRUE(fire.mAnimated);
    EXPECT_EQ(fire.mAnimationMode, 1);
    EXPECT_FLOAT_EQ(fire.mFrameTime, 0.25f);
    ASSERT_EQ(fire.mFrameNames.mCount, 3);
    // Frame names are stored as written, extension included, unlike the block's own name, which is
    // shortened and put in lower case.
    EXPECT_EQ(std::string(fire.mFrameNames.mData[1]), "FIRE3.bmp");   // case kept
    EXPECT_EQ(std::string(fire.mFrameNames.mData[2]), "fire 4.bmp");
    // A copy keeps its own frame names.
    TextureDescription copy(fire);
    ASSERT_EQ(copy.mFrameNames.mCount, 3);
    EXPECT_EQ(std::string(copy.mFrameNames.mData[0]), "fire2.bmp");

    // A count below 1: not animated, and what follows is read as keywords.
    blocks = ReadText("material smoke animated 1 0.25 0 light 1 2 3 end");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_FALSE(blocks[0].second.mAnimated);
    EXPECT_EQ(blocks[0].second.mLightRed, 1);
}

TEST(MaterialsFile, ReadingEndsAtTheFirstMissingToken)
{
    // The cut block is dropped; the blocks before it stay.
    Blocks blocks = ReadText("material one end material two light 1 2 3 end material three light 1 2");
    // Block three lacks its last light number and its "end". The callback had already received the
    // first two blocks by then, so they are unaffected.
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].first, "two");
    EXPECT_TRUE(ReadText("material").empty());
    // A name alone is not enough: a block is handed over when its "end" is reached, so even one
    // without keywords needs it.
    EXPECT_TRUE(ReadText("material x").empty());
    // A frame count the file cannot back: dropped, nothing allocated for it.
    EXPECT_TRUE(ReadText("material x animated 0 0.5 2000000000 a b c").empty());
    // Tokens outside blocks are skipped.
    blocks = ReadText("end light 1 2 3 material y end");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].first, "y");
}

TEST(MaterialsFile, FileIsFoundAndAMissingFileReadsNothing)
{
    TempFolder folder;
    {
        // The inner scope closes the stream, so the text is on disk before the reader opens the
        // file.
        std::ofstream out(folder.Path() / "Effects.CXP", std::ios::binary);
        out << "material Smoke.tga transparent 10 end\n";
    }
    Blocks blocks;
    auto sink = [&](const String& name, const TextureDescription& d) { blocks.emplace_back(std::string(name), d); };
    // The file was created as "Effects.CXP" and is asked for as "effects.cxp", so the lookup has
    // to ignore case even where the file system does not.
    MaterialFileReader::ReadFile(ToWindowsPath((folder.Path() / "effects.cxp").string()).c_str(), sink, nullptr, false);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].first, "smoke");
    MaterialFileReader::ReadFile(ToWindowsPath((folder.Path() / "none.cxp").string()).c_str(), sink, nullptr, false);
    // The same sink appends to the same list, so a count still at 1 shows that the missing file
    // produced no callback.
    EXPECT_EQ(blocks.size(), 1u);
}
