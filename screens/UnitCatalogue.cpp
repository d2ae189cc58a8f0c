/*
 * Keeps the buyable vehicles in a fixed table. Add puts a new name into a free entry and sorts the
 * category at once, so the filled entries stay together at the front. The count therefore doubles
 * as the limit for valid indices, which the getters check before they read. Bad arguments are
 * answered with a fallback value or false.
 */
#include "screens/UnitCatalogue.h"

#include <utility>

UnitCatalogue::UnitCatalogue()
{
    Clear();
}

void UnitCatalogue::Clear()
{
    for (Category& category : mCategories) {
        category.mName = String("");
        category.mCount = 0;
        for (Entry& entry : category.mEntries) {
            entry.mName = String("");
            entry.mCost = 0;
        }
    }
}

bool UnitCatalogue::IsEmpty(const String& name)
{
    return name.Length() == 0;
}

// The category range is tested first because the last term indexes mCategories with it.
bool UnitCatalogue::IsValid(int category, int index) const
{
    return category >= 0 && category < kCategories && index >= 0 && index < kEntries &&
           index < mCategories[category].mCount;
}

void UnitCatalogue::SetCategoryName(const String& name, int category)
{
    if (category >= 0 && category < kCategories && !IsEmpty(name))
        mCategories[category].mName = name;
}

const String& UnitCatalogue::GetCategoryName(int category) const
{
    return mCategories[category >= 0 && category < kCategories ? category : 0].mName;
}

int UnitCatalogue::GetCount(int category) const
{
    return category >= 0 && category < kCategories ? mCategories[category].mCount : 0;
}

bool UnitCatalogue::Add(const String& name, int category, int32_t cost)
{
    if (category < 0 || category >= kCategories || IsEmpty(name))
        return false;
    Category& c = mCategories[category];
    // A name already present keeps its old cost; the new one is ignored.
    for (const Entry& entry : c.mEntries)
        if (entry.mName == name)
            return true;
    for (Entry& entry : c.mEntries) {
        if (!IsEmpty(entry.mName))
            continue;
        entry.mName = name;
        entry.mCost = cost;
        ++c.mCount;
        Sort(category);
        return true;
    }
    return false;
}

void UnitCatalogue::Sort(int category)
{
    Entry* entries = mCategories[category].mEntries;
    // Five passes over the neighbour pairs: a later non-empty name moves
    // before an empty or greater one (byte order), its cost with it.
    for (int pass = 0; pass < kEntries; ++pass) {
        // With B, C stored, a new A lands at index 2; the first pass moves it to 1, the second to
        // 0.
        for (int i = 0; i + 1 < kEntries; ++i) {
            Entry& earlier = entries[i];
            Entry& later = entries[i + 1];
            if (!IsEmpty(later.mName) && (IsEmpty(earlier.mName) || later.mName < earlier.mName))
                std::swap(earlier, later);
        }
    }
}

// The fallback is a reference to the first entry of category 0, which may hold a real name.
const String& UnitCatalogue::GetName(int category, int index) const
{
    return IsValid(category, index) ? mCategories[category].mEntries[index].mName : mCategories[0].mEntries[0].mName;
}

int32_t UnitCatalogue::GetCost(int category, int index) const
{
    return IsValid(category, index) ? mCategories[category].mEntries[index].mCost : 0;
}
