/*
 * Finds the model line in a model list and builds the file names around it. ReadModelLineFromFile
 * loads a list into memory and passes it to ReadModelLine, which parses it with a Reader, a cursor
 * that stops at its end pointer and needs no terminator. ListFileName yields a list's name from a
 * template's entry, while PatchVariant and KitPath work on a model's file name. The functions
 * share no state; failure shows as false or an empty string.
 */
#include "screens/ModelList.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/renderer/KitReader.h"
#include "core/LogStream.h"
#include "platform/win32/FileSystem.h"
#include "world/GameObject.h"

namespace {

bool IsSpace(char c)
{
    // Compared directly because std::isspace depends on the locale and is undefined for negative
    // char values.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void LogRefused(const char* listName, const char* why)
{
    gLogStream << "ModelList: " << (listName != nullptr ? listName : "") << ": " << why << "\n";
    gLogStream.Flush();
}

// A cursor over the list's bytes.
struct Reader
{
    const char* p;
    const char* end;

    void SkipSpace()
    {
        while (p < end && IsSpace(*p))
            ++p;
    }
    // The next word, lower-cased; only its first bytes are kept (enough to
    // tell "model" from anything else).
    bool NextWord(char (&word)[8], size_t& length)
    {
        SkipSpace();
        if (p == end)
            return false;
        // The full length is counted though only seven characters are stored, so a word such as
        // "modelling" reports 9 and is not taken for "model".
        length = 0;
        for (; p < end && !IsSpace(*p); ++p) {
            if (length < sizeof(word) - 1) {
                const char c = *p;
                word[length] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            }
            ++length;
        }
        // The terminator follows the last stored character: index 5 for a length of 5, index 7 for
        // a length of 9.
        word[length < sizeof(word) ? length : sizeof(word) - 1] = '\0';
        return true;
    }
    // An unsigned 16-bit number after blanks; a value that does not fit or
    // a minus sign refuses it.
    bool Number(uint16_t& value)
    {
        SkipSpace();
        if (p < end && *p == '+')
            ++p;
        if (p == end || *p < '0' || *p > '9')
            return false;
        uint32_t number = 0;
        for (; p < end && *p >= '0' && *p <= '9'; ++p) {
            number = number * 10 + static_cast<uint32_t>(*p - '0');
            // Tested after each digit, so the sum stays at or below 65535 * 10 + 9 and cannot
            // overflow 32 bits.
            if (number > 0xFFFF)
                return false;
        }
        value = static_cast<uint16_t>(number);
        return true;
    }
};

} // namespace

bool ModelList::ReadModelLine(const char* data, size_t size, const char* listName, ModelLine& line)
{
    // An empty file may arrive as a null pointer; it is treated as text without a model line.
    if (data == nullptr)
        size = 0;
    Reader reader{data, data + size};
    char word[8];
    size_t length = 0;
    bool found = false;
    while (!found && reader.NextWord(word, length))
        found = length == 5 && std::strcmp(word, "model") == 0;
    if (!found) {
        LogRefused(listName, "no model line");
        return false;
    }
    // Parsed into a local, so the caller's line stays unchanged when a later part is refused.
    ModelLine read;
    if (!reader.Number(read.first) || !reader.Number(read.second)) {
        LogRefused(listName, "the model line's numbers are missing or too large");
        return false;
    }
    // Line breaks are skipped too, so the name may begin on a following line and then runs to the
    // end of that one.
    reader.SkipSpace();
    const char* start = reader.p;
    while (reader.p < reader.end && *reader.p != '\n')
        ++reader.p;
    const char* stop = reader.p;
    // Trailing blanks go, including the '\r' of a Windows line ending.
    while (stop > start && IsSpace(stop[-1]))
        --stop;
    const size_t nameLength = static_cast<size_t>(stop - start);
    // A zero byte inside the name would cut it short wherever it is used as a C string.
    if (nameLength == 0 || nameLength > kMaxName || std::memchr(start, '\0', nameLength) != nullptr) {
        LogRefused(listName, "the model line names no usable file");
        return false;
    }
    read.fileName.assign(start, nameLength);
    line = read;
    return true;
}

bool ModelList::ReadModelLineFromFile(const char* path, ModelLine& line)
{
    FILE* file = path != nullptr ? OpenFileResolved(path, "rb") : nullptr;
    if (file == nullptr)
        return false;
    std::vector<char> bytes;
    char chunk[4096];
    size_t read = 0;
    // With full chunks the loop ends after 256 of them, at 1048576 bytes; whatever follows is not
    // read.
    while (bytes.size() < kMaxFileSize && (read = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + read);
    std::fclose(file);
    return ReadModelLine(bytes.data(), bytes.size(), path, line);
}

std::string ModelList::PatchVariant(std::string name, int side)
{
    // The search is case-sensitive. For side 1, "ab1w1.kit" has its last 'w' at index 3 and
    // becomes "ab5w0.kit".
    const size_t at = name.rfind(side == 1 ? 'w' : 'f');
    // Both neighbours must exist: the terminator is never overwritten.
    if (at == std::string::npos || at == 0 || at + 1 >= name.size())
        return name;
    name[at + 1] = '0';
    name[at - 1] = '5';
    return name;
}

std::string ModelList::ListFileName(const char* modelList, int side)
{
    if (modelList == nullptr || modelList[0] == '\0' || std::strcmp(modelList, GameObject::kNoResource) == 0)
        return std::string();
    std::string name(modelList);
    if (name.find(".rsc") == std::string::npos)
        name += side == 1 ? "-Winter.rsc" : "-Fall.rsc";
    return name;
}

std::string ModelList::KitPath(const std::string& fileName)
{
    std::string lower = fileName;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    // Kits live in folders below "Models": a name may not leave it.
    if (lower.empty() || !KitReader::StaysInside(lower.c_str()))
        return std::string();
    return "Models\\" + lower;
}
