/*
 * Keeps meshes and parts as key and pointer pairs in two linked lists, the mesh list being the
 * scene itself. Adding appends without looking for a duplicate key. Parts are deleted first
 * because they are built from the meshes.
 */
#include "common/renderer/Scene.h"

#include "common/renderer/Mesh.h"
#include "common/renderer/ModelPart.h"

Scene::Scene() : mName("CMF") {}

Scene::~Scene()
{
    for (MappingPair<PathName, ModelPart*>& entry : mParts)
        delete entry.mValue;
    mParts.RemoveAll();
    for (MappingPair<PathName, Mesh*>& entry : *this)
        delete entry.mValue;
    RemoveAll();
}

Mesh* Scene::FindMesh(const PathName& key) const
{
    const MappingPair<PathName, Mesh*>* entry = FindMapping(*this, key);
    return entry != nullptr ? entry->mValue : nullptr;
}

void Scene::AddMesh(const PathName& key, Mesh* mesh)
{
    PushBack(MappingPair<PathName, Mesh*>{key, mesh});
}

void Scene::AddPart(const PathName& key, ModelPart* part)
{
    mParts.PushBack(MappingPair<PathName, ModelPart*>{key, part});
}
