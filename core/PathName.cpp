/*
 * Splits a path held as text into drive, directory, file name and extension, and puts it together
 * again. Each setter rebuilds the whole text from the getters' results and only then assigns it,
 * since the getters read the old text. The parts are joined directly, so the drive keeps its colon
 * and the directory its last backslash, while the extension comes without its dot. Only the
 * backslash counts as a separator. Exists and IsOlderThan ask the file system; the rest works on
 * the text alone.
 */
#include "core/PathName.h"

#include <cstring>
#include <string>

#include "platform/win32/FileSystem.h"

namespace {

// The last-write time of the first entry a directory search finds.
bool FindLastWriteTime(const char* path, FILETIME& time)
{
    if (!path)
        return false;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(path, &data);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    // Only the first match is needed, and the search handle must be closed on this path.
    FindClose(search);
    time = data.ftLastWriteTime;
    return true;
}

} // namespace

PathName::PathName(const char* text) : String(text) {}

PathName::PathName(const String& text) : String(text) {}

PathName::PathName(const PathName& other) : String(other) {}

PathName::~PathName() = default;

PathName& PathName::operator=(const PathName& other)
{
    String::operator=(other);
    return *this;
}

int PathName::FindLast(char c) const
{
    if (!mData)
        return -1;
    const char* found = std::strrchr(mData, c);
    return found ? static_cast<int>(found - mData) : -1;
}

// Takes the characters from start up to but not including end; an empty or reversed range gives an
// empty text. The std::string supplies the terminator that the String constructor needs.
String PathName::Slice(int start, int end) const
{
    if (!mData || end <= start)
        return String("");
    return String(std::string(mData + start, static_cast<size_t>(end - start)).c_str());
}

String PathName::GetDrive() const
{
    if (!mData)
        return String();
    const int colon = Find(0, ':');
    return colon < 0 ? String("") : Slice(0, colon + 1);
}

String PathName::GetDirectory() const
{
    // For "C:\data\a.txt" the last backslash is at 7 and the colon at 1, so characters 2 to 7 give
    // "\data\". FindLast returns -1 for a null text, which keeps memchr from seeing it.
    const int slash = FindLast('\\');
    if (slash < 0)
        return String();
    // The first ':' before the last backslash ends the drive.
    const char* colon = static_cast<const char*>(std::memchr(mData, ':', static_cast<size_t>(slash)));
    const int start = colon ? static_cast<int>(colon - mData) + 1 : 0;
    return Slice(start, slash + 1);
}

String PathName::GetFileName() const
{
    if (!mData)
        return String();
    const int slash = FindLast('\\');
    if (slash < 0)
        return String(*this);
    return Slice(slash + 1, Length());
}

String PathName::GetExtension() const
{
    const int dot = FindLast('.');
    if (dot < 0)
        return String();
    return Slice(dot + 1, Length());
}

String PathName::GetBaseName() const
{
    if (!mData)
        return String();
    // Only the last dot ends the base name: "C:\data\a.b.txt" gives "a.b". The backslash is
    // searched backwards from that dot.
    const int dot = FindLast('.');
    const int end = dot < 0 ? Length() : dot;
    int start = 0;
    for (int i = end - 1; i >= 0; --i) {
        if (mData[i] == '\\') {
            start = i + 1;
            break;
        }
    }
    return Slice(start, end);
}

void PathName::SetDrive(const String& drive)
{
    // An empty drive changes nothing, so this cannot remove one. The drive is passed with its
    // colon, as "D:".
    if (drive.Length() == 0)
        return;
    const String rebuilt = drive + GetDirectory() + GetFileName();
    String::operator=(rebuilt);
}

void PathName::SetDirectory(const String& directory)
{
    String drive;
    bool hasDrive = false;
    String folder(directory);
    // A drive in the directory replaces the path's own: "D:\maps" turns "C:\data\a.txt" into
    // "D:\maps\a.txt". A bare "D:" leaves no folder and so changes nothing, not even the drive.
    if (folder.Length() >= 2 && folder[1] == ':') {
        drive = folder.Left(2);
        folder = String(static_cast<const char*>(folder) + 2);
        hasDrive = true;
    }
    if (folder.Length() == 0)
        return;
    // The file name is appended directly, so the folder must end in a backslash.
    if (folder[folder.Length() - 1] != '\\')
        folder += '\\';
    const String rebuilt = (hasDrive ? drive : GetDrive()) + folder + GetFileName();
    String::operator=(rebuilt);
}

void PathName::SetFileName(const String& fileName)
{
    const String rebuilt = GetDrive() + GetDirectory() + fileName;
    String::operator=(rebuilt);
}

void PathName::SetBaseName(const String& baseName)
{
    const String rebuilt = GetDrive() + GetDirectory() + baseName + "." + GetExtension();
    String::operator=(rebuilt);
}

void PathName::SetExtension(const String& extension)
{
    // The dot is added here, so extension is passed without one.
    const String rebuilt = GetDrive() + GetDirectory() + GetBaseName() + "." + extension;
    String::operator=(rebuilt);
}

bool PathName::Exists() const
{
    if (!mData)
        return false;
    WIN32_FIND_DATAA data;
    // The search also matches folders and wildcard patterns, so true does not mean that one plain
    // file has this name.
    HANDLE search = FindFirstFileA(mData, &data);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return true;
}

bool PathName::IsOlderThan(const String& other) const
{
    FILETIME mine;
    FILETIME theirs;
    // False also when either entry is not found, and equal times compare as not older, so false
    // does not prove that this file is newer.
    if (!FindLastWriteTime(mData, mine) || !FindLastWriteTime(other, theirs))
        return false;
    return CompareFileTime(&mine, &theirs) < 0;
}
