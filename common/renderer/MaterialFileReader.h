// Reads materials files (".cxp"): blocks "material NAME ... end" whose
// keywords describe how one texture file is loaded and shown. Each finished
// block becomes a TextureDescription under the lower-cased base name of its
// NAME; the material library keeps them (MaterialLibrary::ReadMaterialFile).
#pragma once

#include <functional>
#include <istream>

#include "common/renderer/TextureDescription.h"
#include "core/String.h"

class TextureManager;

class MaterialFileReader
{
public:
    // Receives each finished block in file order: its key and description.
    using Sink = std::function<void(const String& name, const TextureDescription& description)>;

    // `formats` (may be null) resolves "textureformat" against the device's
    // texture formats; "mipmap" counts only on a hardware device. Reading
    // stops at the end of the input or at the first missing token; a block
    // cut short is dropped, the finished ones before it are kept.
    static void Read(std::istream& in, const Sink& sink, const TextureManager* formats, bool hardwareDevice);

    // The same for a file found through the renderer's directory cache; a
    // file that is not found is no error: nothing is read.
    static void ReadFile(const String& path, const Sink& sink, const TextureManager* formats, bool hardwareDevice);

    // The key of a block's name: lower-cased, without folder and extension.
    static String DescriptionKey(const String& name);
};
