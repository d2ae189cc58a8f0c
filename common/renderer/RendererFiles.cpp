/*
 * Locates, opens, creates and deletes the renderer's data files, refusing a null path before any
 * file call. The functions that touch a file resolve its path on each call, so callers keep
 * passing the unresolved program path.
 */
#include "common/renderer/RendererFiles.h"

#include <cstdio>

#include "common/renderer/Renderer.h"
#include "core/DirectoryCache.h"
#include "core/PathName.h"
#include "platform/win32/FileSystem.h"

bool FindRendererFile(String& result, const String& name)
{
    if (static_cast<const char*>(name) == nullptr || name.Length() == 0)
        return false;
    if (gRenderer.mDirectoryCache != nullptr)
        return gRenderer.mDirectoryCache->FindFile(result, name);
    if (!FileExistsResolved(name))
        return false;
    // The name is stored as given, not in its resolved form, because OpenRendererFile resolves it
    // again. Result is written only after the existence test has passed.
    result = name;
    return true;
}

bool OpenRendererFile(std::ifstream& in, const String& path)
{
    if (static_cast<const char*>(path) == nullptr)
        return false;
    in.open(ResolvePath(static_cast<const char*>(path)), std::ios::binary);
    return in.is_open();
}

bool CreateRendererFile(std::ofstream& out, const String& path)
{
    if (static_cast<const char*>(path) == nullptr)
        return false;
    out.open(ResolvePath(static_cast<const char*>(path)), std::ios::binary | std::ios::trunc);
    return out.is_open();
}

void RemoveRendererFile(const String& path)
{
    if (static_cast<const char*>(path) != nullptr)
        std::remove(ResolvePath(static_cast<const char*>(path)).c_str());
}
