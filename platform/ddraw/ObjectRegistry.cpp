/*
 * Counts live objects in an atomic and keeps a mutex-guarded set of surfaces, which LoseSurfaces
 * walks to mark them lost. The set owns nothing, so a surface must be removed before it is freed.
 */
#include "platform/ddraw/ObjectRegistry.h"

#include <atomic>
#include <mutex>
#include <unordered_set>

#include "platform/ddraw/MemorySurface.h"

namespace {
std::atomic<int> gLiveObjects{0};
// Never destroyed: surfaces released during the program's exit still find it.
std::mutex& SurfaceMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::unordered_set<MemorySurface*>& Surfaces()
{
    static auto* surfaces = new std::unordered_set<MemorySurface*>;
    return *surfaces;
}
} // namespace

void ObjectRegistry::ObjectCreated()
{
    ++gLiveObjects;
}

void ObjectRegistry::ObjectDestroyed()
{
    --gLiveObjects;
}

int ObjectRegistry::LiveObjects()
{
    return gLiveObjects.load();
}

void ObjectRegistry::AddSurface(MemorySurface* surface)
{
    std::lock_guard<std::mutex> lock(SurfaceMutex());
    Surfaces().insert(surface);
}

void ObjectRegistry::RemoveSurface(MemorySurface* surface)
{
    std::lock_guard<std::mutex> lock(SurfaceMutex());
    Surfaces().erase(surface);
}

void ObjectRegistry::LoseSurfaces(const DisplayState* display)
{
    // Held for the whole walk, so no surface can leave the set meanwhile. MarkLost must not add or
    // remove surfaces: the mutex is not recursive.
    std::lock_guard<std::mutex> lock(SurfaceMutex());
    for (MemorySurface* surface : Surfaces())
        if (display == nullptr || surface->Display().get() == display)
            surface->MarkLost();
}
