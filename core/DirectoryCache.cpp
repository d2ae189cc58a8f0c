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
    mDirectories.PushBack(DirectoryEntry{name});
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
        if (candidate.Exists()) {
            result = candidate;
            return true;
        }
    }
    return false;
}
