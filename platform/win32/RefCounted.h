#pragma once

#include <atomic>

#include "platform/win32/WinTypes.h"

// An object's own reference count over a COM-style interface; it starts at
// one and the last Release deletes the object.
template <typename Interface>
class RefCounted : public Interface
{
public:
    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override
    {
        ULONG refs = --mRefs;
        if (refs == 0)
            delete this;
        return refs;
    }

private:
    std::atomic<ULONG> mRefs{1};
};
