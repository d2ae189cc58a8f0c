// Kernel-object handles: what a HANDLE stands for (a file mapping, a process,
// ...) is an object derived from KernelObject, and CloseHandle deletes it.
// Handles are checked against the set of live objects, so a stale or foreign
// handle fails with ERROR_INVALID_HANDLE instead of touching freed memory.
#pragma once

#include "platform/win32/WinTypes.h"

class KernelObject
{
public:
    KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;
    virtual ~KernelObject() = default;
};

// Takes ownership of the object and returns its handle (null for null).
HANDLE RegisterKernelObject(KernelObject* object);
// The live object behind a handle, null (and ERROR_INVALID_HANDLE) when the
// handle is not one.
KernelObject* LookUpKernelObject(HANDLE handle);
template <typename T>
T* LookUpKernelObjectAs(HANDLE handle)
{
    return dynamic_cast<T*>(LookUpKernelObject(handle));
}

// Deletes the object; FALSE with ERROR_INVALID_HANDLE for a handle that is
// not live (also for a second close). The pseudo handle of the current
// process closes without effect.
BOOL CloseHandle(HANDLE handle);
