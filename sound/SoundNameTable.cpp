/*
 * Gives each sound name a fixed entry: Hash picks where Insert starts probing, and Insert records
 * the entry it took in mIndex. Find asks that index alone, so it never probes.
 */
#include "sound/SoundNameTable.h"

#include <cstring>

// At least one entry is made, so Hash never takes a remainder by zero.
SoundNameTable::SoundNameTable(int size)
    : mNames(static_cast<size_t>(size > 0 ? size : 1)), mLists(static_cast<size_t>(size > 0 ? size : 1))
{
}

int SoundNameTable::Hash(const char* name) const
{
    if (!name)
        return 0;
    int32_t length = static_cast<int32_t>(std::strlen(name));
    int32_t sum = 0;
    for (const char* p = name; *p; ++p)
        sum += static_cast<signed char>(*p);
    // Names are at most a path long, so the product stays in 32 bits.
    uint32_t product = static_cast<uint32_t>(length) * static_cast<uint32_t>(sum);
    // "ab" in a table of 100 gives 2 x (97 + 98) = 390, so entry 90.
    return static_cast<int>(product % static_cast<uint32_t>(Size()));
}

int SoundNameTable::Find(const char* name) const
{
    if (!name || !*name)
        return -1;
    const auto found = mIndex.find(std::string_view(name));
    return found != mIndex.end() ? found->second : -1;
}

// Does not look for the name, so call Find first: a duplicate would take a second entry that the
// index, keeping the first, never returns.
int SoundNameTable::Insert(const char* name)
{
    if (!name || !*name)
        return -1;
    int start = Hash(name);
    int size = Size();
    for (int i = 0; i < size; ++i)
    {
        int index = (start + i) % size;
        if (mNames[index].Length() == 0)
        {
            mNames[index] = name;
            mLists[index].clear();
            mIndex.emplace(name, index);
            return index;
        }
    }
    return -1;
}

void SoundNameTable::Clear()
{
    for (String& name : mNames)
        name = static_cast<const char*>(nullptr);
    for (SoundList& list : mLists)
        list.clear();
    mIndex.clear();
}
