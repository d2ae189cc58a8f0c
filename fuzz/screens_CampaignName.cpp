// Runs arbitrary bytes through the campaign name checks: typed one by one
// into a name field under both language settings, the field never keeps a
// character a folder name cannot hold nor (language 0) a leading blank; a
// name the check accepts is one plain component whose folder lies directly
// in the save folder.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "QuietLog.h"
#include "platform/win32/FileSystem.h"
#include "screens/CampaignName.h"

namespace {

// A save folder that does not exist, so resolving touches no real folder.
constexpr const char* kSaveFolder = "\\brannoch-fuzz-missing\\save\\";

void TypeIntoField(const std::string& bytes, int language)
{
    std::string field;
    for (char c : bytes) {
        field += c;
        if (!campaignname::KeepsLastChar(String(field.c_str()), language))
            field.pop_back();
    }
    for (char c : field) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || std::strchr("\\/:*?\"<>|", u) != nullptr)
            std::abort();
    }
    if (language == 0 && !field.empty() && field[0] == ' ')
        std::abort();
}

void CheckFolder(const std::string& name)
{
    const bool safe = campaignname::IsSafeName(name.c_str());
    const String folder = campaignname::FolderPath(String(kSaveFolder), name.c_str());
    if (safe != (folder.Length() > 0))
        std::abort();
    if (!safe)
        return;
    if (name.empty() || name.size() > campaignname::kMaxNameLength || name == "." || name == ".." ||
        name.find_first_of("\\/:") != std::string::npos || name.front() == ' ' || name.back() == '.')
        std::abort();
    const std::filesystem::path resolved = std::filesystem::path(ResolvePath(folder)).lexically_normal();
    const std::filesystem::path save = std::filesystem::path(ResolvePath(kSaveFolder)).lexically_normal();
    // The save folder ends in a separator: its parent_path is the folder.
    if (resolved.parent_path() != save.parent_path() || resolved.filename() != name)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietLog();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string name(bytes.c_str());
    TypeIntoField(name, 0);
    TypeIntoField(name, 1);
    CheckFolder(name);
    return 0;
}
