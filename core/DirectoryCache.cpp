#include "core/DirectoryCache.h"

#include <vector>

#include "core/PathName.h"
#include "platform/win32/FileSystem.h"

namespace {

constexpr DWORD kFullPathBuffer = 256;

} // namespace

DirectoryCache::~DirectoryCache()
{
    mDirectories.RemoveAll();
}

void DirectoryCache::NormalisePath(String& path)
{
    const char* lowered = path.ToLower();
    if (!lowered)
        return;
    std::vector<char> buffer(kFullPathBuffer);
    DWORD length = GetFullPathNameA(lowered, kFullPathBuffer, buffer.data(), nullptr);
    if (length >= kFullPathBuffer) {
        // Longer than the usual buffer: ask again with the room it needs
        // rather than cutting the path.
        buffer.resize(length);
        length = GetFullPathNameA(lowered, length, buffer.data(), nullptr);
        if (length >= buffer.size())
            return;
    }
    if (length == 0)
        return;
    path = buffer.data();
}

bool DirectoryCache::Contains(const String& normalisedName) const
{
    for (const DirectoryEntry& entry : mDirectories) {
        if (entry.mName == normalisedName)
            return true;
    }
    return false;
}

void DirectoryCache::AddDirectory(const String& folder)
{
    String name(folder);
    NormalisePath(name);
    if (Contains(name))
        return;
    // Looking a lower-cased folder up lists every folder above it: do that
    // once here rather than on every file looked for in it.
    String onDisk;
    if (DirectoryExistsResolved(name))
        onDisk = String(ToWindowsPath(ResolvePath(static_cast<const char*>(name))).c_str());
    mDirectories.PushBack(DirectoryEntry{name, onDisk});
}

bool DirectoryCache::FindFile(String& result, const String& name) const
{
    if (PathName(name).Exists()) {
        result = name;
        return true;
    }
    const String fileName = PathName(name).GetFileName();
    for (const DirectoryEntry& entry : mDirectories) {
        PathName candidate(fileName);
        candidate.SetDirectory(entry.mName);
        PathName onDisk(fileName);
        onDisk.SetDirectory(entry.mOnDisk);
        if (entry.mOnDisk.Length() > 0 ? onDisk.Exists() : candidate.Exists()) {
            result = candidate;
            return true;
        }
    }
    return false;
}
