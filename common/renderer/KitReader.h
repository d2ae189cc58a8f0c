// The reader of one model kit (".kit") file: the header, the materials, the
// child-parent hierarchy and the objects with their meshes and attachment
// points. Counts and indices in the file are checked against the bytes left
// and against their arrays; a damaged file fails the read as a whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "common/renderer/KitPartRecord.h"
#include "core/DynamicArray.h"
#include "core/String.h"

class Material;
class Mesh;
class Scene;

class KitReader
{
public:
    // Files above this size are refused rather than read.
    static constexpr size_t kMaxFileSize = size_t(64) << 20;

    explicit KitReader(Scene& scene);
    ~KitReader();

    KitReader(const KitReader&) = delete;
    KitReader& operator=(const KitReader&) = delete;

    // Reads the file's bytes. fileName is the name the meshes are shared
    // under, foundPath the path read (for the log line). On success one mesh
    // and one list of attachment points per object are appended and every
    // new mesh is registered in the scene; on failure nothing is appended or
    // registered.
    bool Read(const uint8_t* data, size_t size, const String& fileName, const String& foundPath,
              std::vector<Mesh*>& meshes, std::map<String, String>& hierarchy,
              std::vector<std::vector<KitPartRecord>>& partLists);

    // Whether a name taken from a data file stays inside the folder it is
    // looked up in: no drive, no leading separator, no ".." component.
    static bool StaysInside(const char* name);

    // The file's material records by number; the material library owns them.
    DynamicArray<Material*> mMaterials;

private:
    Scene& mScene;
};
