// The model line of a vehicle template's model list, as the force
// configuration's 3D preview reads it: whitespace-separated words up to the
// first one that is "model" in lower case, then two numbers (0..65535) and
// the rest of the line as the model's file name. The reader is bounded: a
// name longer than kMaxName or a number that does not fit refuses the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ModelList
{
public:
    // Longest model file name kept.
    static constexpr size_t kMaxName = 255;

    struct ModelLine
    {
        uint16_t first = 0;
        uint16_t second = 0;
        std::string fileName;
    };

    // The first model line of the text; false (one log line naming the
    // list) when there is none or it is malformed.
    static bool ReadModelLine(const char* data, size_t size, const char* listName, ModelLine& line);
    // Reads a whole list file (at most kMaxFileSize bytes).
    static bool ReadModelLineFromFile(const char* path, ModelLine& line);
    static constexpr size_t kMaxFileSize = 1 << 20;

    // The low-detail variant of a model name for the side: the last 'w'
    // (side 1) or the last 'f' (other sides) gets '5' before it and '0'
    // after it, only when both neighbours exist.
    static std::string PatchVariant(std::string name, int side);
    // The list's file name for a template's model list name: names without
    // ".rsc" get "-Winter.rsc" for side 1 and "-Fall.rsc" otherwise. Empty
    // for no list (an empty name or the template's "failhere").
    static std::string ListFileName(const char* modelList, int side);
    // "Models\" and the plain, lower-cased model file name; empty when no
    // plain name is left.
    static std::string KitPath(const std::string& fileName);
};
