/*
 * Checks campaign names as they are typed and before they become paths, lists the campaigns on
 * disk and removes one. A folder counts as a campaign when its name passes IsSafeName, it holds a
 * status file and neither of the two is a link. Removal goes through the same name check and takes
 * the status file first, then the listed saved games, then the folder. The save folder passed in
 * must end with a separator, because names are appended to it directly.
 */
#include "screens/CampaignName.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/LogStream.h"
#include "platform/win32/FileSystem.h"

namespace campaignname {

namespace {

// Characters a file name may never hold.
bool IsForbidden(unsigned char c)
{
    // strchr also finds the terminator, so a zero character counts as forbidden.
    return std::strchr("\\/:*?\"<>|", c) != nullptr;
}

bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

bool IsAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The folder's path with the file name after it.
String InFolder(const String& folder, const char* fileName)
{
    return folder + "\\" + fileName;
}

} // namespace

bool KeepsLastChar(const String& field, int language)
{
    const size_t length = field.Length();
    if (length == 0)
        return false;
    const char* text = field;
    // Taken as unsigned, so characters from 128 up do not turn negative in the range tests below.
    const auto last = static_cast<unsigned char>(text[length - 1]);
    if (IsForbidden(last) || IsControl(last))
        return false;
    // Any language but 0 accepts whatever passed the tests above. For language 0, "Alpha-" loses
    // its dash and "Alpha " keeps its blank.
    if (language != 0 || (last >= 128 && last <= 254) || IsAsciiAlnum(last))
        return true;
    if (last != ' ')
        return false;
    // A blank stays only after a letter or a digit somewhere in the field.
    for (size_t i = 0; i < length; ++i) {
        if (IsAsciiAlnum(static_cast<unsigned char>(text[i])))
            return true;
    }
    return false;
}

bool IsSafeName(const char* name)
{
    if (name == nullptr)
        return false;
    const size_t length = std::strlen(name);
    if (length == 0 || length > kMaxNameLength)
        return false;
    // Catches "." and "..", which would lead to the save folder itself or its parent.
    bool onlyDots = true;
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (IsForbidden(c) || IsControl(c))
            return false;
        onlyDots = onlyDots && c == '.';
    }
    if (onlyDots)
        return false;
    const char first = name[0];
    const char last = name[length - 1];
    // Windows drops blanks and dots at the end of a name, so "Alpha." would reach the folder
    // "Alpha".
    return first != ' ' && first != '.' && last != ' ' && last != '.';
}

String FolderPath(const String& saveFolder, const char* name)
{
    // An empty result means the name was refused; callers must test for it before using the path.
    if (!IsSafeName(name))
        return String("");
    return saveFolder + name;
}

bool IsLink(const String& path)
{
    return path.Length() > 0 && IsLinkResolved(path);
}

std::vector<String> ListCampaigns(const String& saveFolder)
{
    std::vector<String> names;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(saveFolder + "*.*", &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    // The listing comes in name order; only the first entries are looked at.
    int examined = 0;
    do {
        // Counted before the tests, so entries that are passed over use up the limit too.
        ++examined;
        // The attributes must equal the directory flag exactly, so a folder with a further
        // attribute is passed over. The name check also drops the "." and ".." entries.
        if (entry.dwFileAttributes != FILE_ATTRIBUTE_DIRECTORY || !IsSafeName(entry.cFileName))
            continue;
        const String folder = saveFolder + entry.cFileName;
        const String status = InFolder(folder, kStatusFile);
        if (IsLink(folder) || IsLink(status) || !FileExistsResolved(status))
            continue;
        names.emplace_back(entry.cFileName);
    } while (examined < kMaxListedEntries && FindNextFileA(search, &entry));
    FindClose(search);
    // Compared byte by byte, so capitals come before small letters: "Zulu" precedes "alpha".
    std::sort(names.begin(), names.end(),
              [](const String& a, const String& b) { return std::strcmp(a, b) < 0; });
    return names;
}

bool RemoveCampaign(const String& saveFolder, const char* name, const std::vector<String>& savedGames)
{
    const String folder = FolderPath(saveFolder, name);
    // The empty path of a refused name is tested first, so the link and directory checks see a
    // real path.
    if (folder.Length() == 0 || IsLink(folder) || !DirectoryExistsResolved(folder)) {
        gLogStream << "Campaign: \"" << (name != nullptr ? name : "") << "\" is no campaign folder; nothing removed\n";
        gLogStream.Flush();
        return false;
    }
    // The status file goes first. If it cannot be deleted, the saved games are still untouched;
    // once it is gone, ListCampaigns no longer offers the folder.
    if (!DeleteFileA(InFolder(folder, kStatusFile))) {
        gLogStream << "Campaign: cannot remove the status file of " << folder << "\n";
        gLogStream.Flush();
        return false;
    }
    // Writes killed on the way left temporary files beside their targets.
    RemoveReplaceLeftoversResolved(InFolder(folder, kStatusFile));
    for (const String& game : savedGames) {
        // Saved games are plain names of files the game wrote in the folder.
        if (!IsSafeName(game))
            continue;
        const String path = InFolder(folder, game);
        // A link is deleted as well, even when the existence test does not find its path; deleting
        // it removes the link and not its target.
        if (PathExistsResolved(path) || IsLink(path))
            DeleteFileA(path);
        RemoveReplaceLeftoversResolved(path);
    }
    // Windows removes a directory only when it is empty, so files not named in the list keep the
    // folder. The result is still true, because without its status file it is no longer a
    // campaign.
    if (!RemoveDirectoryA(folder)) {
        gLogStream << "Campaign: the folder " << folder << " holds other files and stays\n";
        gLogStream.Flush();
    }
    return true;
}

} // namespace campaignname
