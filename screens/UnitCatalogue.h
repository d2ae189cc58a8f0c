// The vehicles a player may buy on the force creation screen: eight unit
// categories, each with its display name and up to five vehicle templates
// with their costs, kept in byte order of the template names.
#pragma once

#include <cstdint>

#include "core/String.h"

class UnitCatalogue
{
public:
    static constexpr int kCategories = 8;
    static constexpr int kEntries = 5;

    UnitCatalogue();

    // Every name empty, counts 0, every entry empty with cost 0.
    void Clear();
    // Only for a category 0..7 and a non-empty name.
    void SetCategoryName(const String& name, int category);
    const String& GetCategoryName(int category) const;
    // 0 for a category outside 0..7.
    int GetCount(int category) const;
    // False for a category outside 0..7, an empty name or a full category;
    // true at once when the category already holds the name.
    bool Add(const String& name, int category, int32_t cost);
    // The entry, or the table's first entry for a category outside 0..7,
    // an index past 4 or past the category's count.
    const String& GetName(int category, int index) const;
    // 0 in the same cases.
    int32_t GetCost(int category, int index) const;

private:
    struct Entry
    {
        String mName;
        int32_t mCost = 0;
    };
    struct Category
    {
        String mName;
        int mCount = 0;
        Entry mEntries[kEntries];
    };
    static bool IsEmpty(const String& name);
    bool IsValid(int category, int index) const;
    // Ascending by name (byte order), empty entries last.
    void Sort(int category);

    Category mCategories[kCategories];
};
