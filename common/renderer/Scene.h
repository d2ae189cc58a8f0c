// The container that owns loaded geometry: the meshes read from model files,
// each under a unique key, and the drawable parts built from them.
#pragma once

#include "core/PathName.h"
#include "core/SinglyLinkedList.h"
#include "core/String.h"

class Mesh;
class ModelPart;

class Scene : public SinglyLinkedList<MappingPair<PathName, Mesh*>>
{
public:
    Scene();
    // Deletes every part, then every mesh.
    virtual ~Scene();

    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The mesh registered under the key, or null.
    Mesh* FindMesh(const PathName& key) const;
    // The scene owns the mesh from now on.
    void AddMesh(const PathName& key, Mesh* mesh);
    // The scene owns the part from now on.
    void AddPart(const PathName& key, ModelPart* part);

    String mName;
    SinglyLinkedList<MappingPair<PathName, ModelPart*>> mParts;
};
