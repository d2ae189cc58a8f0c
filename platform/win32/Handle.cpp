#include "platform/win32/Handle.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

// Handles are numbers that are never reused, so a stale handle can never
// reach an object created later at the same address.
std::mutex gHandleMutex;
std::map<uintptr_t, std::unique_ptr<KernelObject>> gObjects;
uintptr_t gNextHandle = 0x1000;

uintptr_t ValueOf(HANDLE handle) { return reinterpret_cast<uintptr_t>(handle); }

bool IsPseudoHandle(HANDLE handle)
{
    // The current process (-1) and thread (-2) pseudo handles.
    return handle == INVALID_HANDLE_VALUE || ValueOf(handle) == static_cast<uintptr_t>(-2);
}

} // namespace

HANDLE RegisterKernelObject(KernelObject* object)
{
    if (object == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(gHandleMutex);
    const uintptr_t value = gNextHandle;
    gNextHandle += 4;
    gObjects.emplace(value, std::unique_ptr<KernelObject>(object));
    return reinterpret_cast<HANDLE>(value);
}

KernelObject* LookUpKernelObject(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(gHandleMutex);
    auto it = gObjects.find(ValueOf(handle));
    if (it == gObjects.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second.get();
}

BOOL CloseHandle(HANDLE handle)
{
    if (IsPseudoHandle(handle))
        return TRUE;
    std::unique_ptr<KernelObject> object;
    {
        std::lock_guard<std::mutex> lock(gHandleMutex);
        auto it = gObjects.find(ValueOf(handle));
        if (it == gObjects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        object = std::move(it->second);
        gObjects.erase(it);
    }
    // Destroyed outside the lock: a destructor may close other handles.
    object.reset();
    return TRUE;
}
