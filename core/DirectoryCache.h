// The search path for data files that are named by file name only: an
// ordered list of folders, each listed once. A lookup tries the name as given
// and then its file name in each folder in the order they were added. Every
// lookup asks the file system anew, but each folder's spelling on disk is
// found once, when it is added: its listed name, which lookups return, is
// lower-cased, and finding that on disk lists every folder above it.
#pragma once

#include "core/SinglyLinkedList.h"
#include "core/String.h"

// One folder of the cache, by its normalised name.
struct DirectoryEntry
{
    String mName;
    // The folder as spelled on disk; empty when it did not exist when added.
    String mOnDisk;
};

class DirectoryCache
{
public:
    DirectoryCache() = default;
    ~DirectoryCache();

    DirectoryCache(const DirectoryCache&) = delete;
    DirectoryCache& operator=(const DirectoryCache&) = delete;

    // Appends the folder unless it is listed already. A missing folder is
    // listed like any other.
    void AddDirectory(const String& folder);
    // True with the path in result when the name exists as given or its file
    // name exists in a listed folder; false with result unchanged.
    bool FindFile(String& result, const String& name) const;
    // Lower-cases the path, then makes it a full path.
    static void NormalisePath(String& path);
    // Whether an entry has exactly this (normalised) name.
    bool Contains(const String& normalisedName) const;

    SinglyLinkedList<DirectoryEntry> mDirectories;
};
