/*
 * Turns a class name from a mission into a new object by matching table rows in order, ignoring
 * ASCII letter case only.
 */
#include "world/ObjectClassRegistry.h"

namespace {

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool EqualNamesIgnoringCase(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    for (; *a != 0 && *b != 0; ++a, ++b) {
        if (LowerAscii(*a) != LowerAscii(*b))
            return false;
    }
    // One string has ended here, so "Tank" against "Tanks" compares NUL with 's' and fails.
    return *a == *b;
}

GameObject* CreateObjectByClassName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const ObjectClassEntry* entry = kObjectClassTable; entry->mFactory != nullptr; ++entry) {
        if (EqualNamesIgnoringCase(entry->mName, name))
            return entry->mFactory();
    }
    return nullptr;
}
