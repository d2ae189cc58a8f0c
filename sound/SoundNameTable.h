// The sound manager's cache: a fixed-size open-addressing table from a
// lower-cased sound name to the list of instances loaded under that name
// (newest first). A name takes the first free entry probing from its hash to
// the end of the table and then from the start; an empty name marks a free
// entry. Names are found through an index beside the table in constant time.
#pragma once

#include <list>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/String.h"

class SoundBuffer;

class SoundNameTable
{
public:
    using SoundList = std::list<SoundBuffer*>;

    explicit SoundNameTable(int size);

    int Size() const { return static_cast<int>(mNames.size()); }
    // (length x sum of the bytes taken as signed) modulo the size, the
    // product taken as an unsigned value so that names with bytes above 127
    // land in the table as well.
    int Hash(const char* name) const;
    // The entry holding the name, -1 when none does.
    int Find(const char* name) const;
    // Enters the name in the first free entry; -1 when the table is full.
    int Insert(const char* name);

    const String& Name(int index) const { return mNames[index]; }
    // The list of an entry (empty for a free one).
    SoundList& List(int index) { return mLists[index]; }
    const SoundList& List(int index) const { return mLists[index]; }
    // Frees every entry (the sounds themselves are not touched).
    void Clear();

private:
    std::vector<String> mNames;
    std::vector<SoundList> mLists;
    // Looks names up without making a string of them.
    struct NameHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    // Name to entry, for every entry in use.
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> mIndex;
};
