/*
 * Turns the text of a materials file into texture descriptions, one token at a time. Read skips
 * tokens until it meets "material", then fills a fresh description from keywords until "end" and
 * passes it to the sink. Helpers fetch the arguments and throw when the input runs out, which
 * unwinds from any depth to the single catch in Read. What the sink has already received is
 * unaffected by a later failure.
 */
#include "common/renderer/MaterialFileReader.h"

#include <fstream>
#include <vector>

#include "common/renderer/RendererFiles.h"
#include "common/renderer/TextureManager.h"
#include "core/Parser.h"
#include "core/PathName.h"

namespace {

// The next token, lower-cased for keyword comparison into `lowered`.
const char* Next(Parser& parser)
{
    // Running out of input here means a block was cut short, hence the exception; Read's outer
    // loop calls GetToken itself, because there the end is normal. The token keeps its case, and
    // keyword tests go through Lowered.
    if (!parser.GetToken())
        throw Parser::ReadException();
    return parser.mToken;
}

int NextInt(Parser& parser)
{
    return Parser::ToInt(Next(parser));
}

float NextFloat(Parser& parser)
{
    return static_cast<float>(Parser::ToDouble(Next(parser)));
}

uint8_t LowByte(int value)
{
    // Keeps the low eight bits instead of clamping: 300 becomes 44 and -1 becomes 255.
    return static_cast<uint8_t>(static_cast<unsigned>(value) & 0xFFu);
}

String Lowered(const char* token)
{
    String text(token);
    text.ToLower();
    return text;
}

} // namespace

String MaterialFileReader::DescriptionKey(const String& name)
{
    // "Wall.bmp" becomes "wall". MaterialLibrary::GetMaterial looks descriptions up by the same
    // lower-cased base name, so the two must be derived alike.
    String key = PathName(name).GetBaseName();
    key.ToLower();
    return key;
}

void MaterialFileReader::Read(std::istream& in, const Sink& sink, const TextureManager* formats, bool hardwareDevice)
{
    Parser parser(in);
    try {
        for (;;) {
            if (!parser.GetToken())
                return;
            if (Lowered(parser.mToken) != "material")
                continue;
            const String name(Next(parser));
            // Made anew for each block, so no setting carries over from the block before.
            TextureDescription description;
            for (;;) {
                // "material" is not a keyword inside a block: without an "end", the next block's
                // settings would go into this same description, under the first name.
                const String keyword = Lowered(Next(parser));
                if (keyword == "end") {
                    sink(DescriptionKey(name), description);
                    break;
                }
                if (keyword == "colorkey") {
                    description.mKeyRed = LowByte(NextInt(parser));
                    description.mKeyGreen = LowByte(NextInt(parser));
                    description.mKeyBlue = LowByte(NextInt(parser));
                    description.mColorKeyOn = true;
                    // A colour key implies transparency, so the block needs no separate
                    // "transparent" keyword.
                    description.mTransparent = true;
                } else if (keyword == "illuminate") {
                    description.mIllumination = NextFloat(parser);
                } else if (keyword == "light") {
                    description.mLightRed = LowByte(NextInt(parser));
                    description.mLightGreen = LowByte(NextInt(parser));
                    description.mLightBlue = LowByte(NextInt(parser));
                } else if (keyword == "noflip") {
                    description.mFlip = false;
                } else if (keyword == "noblow") {
                    description.mBlow = false;
                } else if (keyword == "transparent") {
                    description.mTransparent = true;
                    description.mTransparency = LowByte(NextInt(parser));
                } else if (keyword == "textureformat") {
                    // The five numbers are read into locals because C++ does not fix the order in
                    // which call arguments are evaluated, and the file order has to be kept.
                    const int palettized = NextInt(parser);
                    const int red = NextInt(parser);
                    const int green = NextInt(parser);
                    const int blue = NextInt(parser);
                    const int alpha = NextInt(parser);
                    // A format with alpha bits marks the texture transparent and uses the alpha
                    // number as its transparency, replacing any value an earlier keyword gave.
                    if (alpha != 0) {
                        description.mTransparent = true;
                        description.mTransparency = LowByte(alpha);
                    }
                    description.mTextureFormat =
                        formats != nullptr ? formats->FindTextureFormat(palettized != 0, red, green, blue, alpha) : -1;
                } else if (keyword == "mipmap") {
                    // The count is read even when it is not used; otherwise the number would be
                    // taken for the next keyword.
                    const int count = NextInt(parser);
                    if (hardwareDevice)
                        description.mMipMapCount = count;
                } else if (keyword == "scroll") {
                    description.mScrollMode = NextInt(parser);
                    description.mScrollU = NextFloat(parser);
                    description.mScrollV = NextFloat(parser);
                    description.mScrollOn = true;
                } else if (keyword == "animated") {
                    description.mAnimationMode = NextInt(parser);
                    description.mFrameTime = NextFloat(parser);
                    const int count = NextInt(parser);
                    // With a count below 1 no names are read and the texture stays unanimated,
                    // though its mode and frame time are already set.
                    if (count >= 1) {
                        // Names are collected as they are read: a count that
                        // the file cannot back sizes nothing up front.
                        std::vector<String> names;
                        // If the names run out early, Next throws and the whole block is dropped.
                        for (int i = 0; i < count; ++i)
                            names.emplace_back(Next(parser));
                        // A failed Resize is treated like the end of the input: this block is lost
                        // and reading stops.
                        if (!description.mFrameNames.Resize(static_cast<int>(names.size())))
                            throw Parser::ReadException();
                        for (size_t i = 0; i < names.size(); ++i)
                            description.mFrameNames.mData[i] = names[i];
                        description.mAnimated = true;
                    }
                }
                // Any other token is ignored.
            }
        }
    } catch (const Parser::ReadException&) {
        // The input ended: an unfinished block is dropped.
    } catch (const Parser::TokenException&) {
    }
}

void MaterialFileReader::ReadFile(const String& path, const Sink& sink, const TextureManager* formats,
                                  bool hardwareDevice)
{
    String found;
    if (!FindRendererFile(found, path))
        return;
    std::ifstream in;
    // A file that was found but cannot be opened is passed over as silently as one that was not
    // found.
    if (!OpenRendererFile(in, found))
        return;
    Read(in, sink, formats, hardwareDevice);
}
