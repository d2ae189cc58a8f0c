// The scene that also caches model kits by name: it reads the model lists
// of object templates, loads the ".kit" files they name into kits and hands
// the kits to the world's objects. The application makes a new one at
// start-up, before each mission and at the end of a game.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "common/renderer/KitPartRecord.h"
#include "common/renderer/ModelPart.h"
#include "common/renderer/Scene.h"
#include "core/String.h"

class ModelKit;

class KitLibrary : public Scene
{
public:
    // Longest word and file name of a model list.
    static constexpr size_t kMaxListWord = 255;

    KitLibrary();
    // Deletes every kit, then the scene's parts and meshes.
    ~KitLibrary() override;

    // The kit of a ".kit" file, loaded on first request (keyed by the
    // lower-cased file name, folder dropped); null when the file is missing
    // or cannot be read, with a log line the first time for the name.
    ModelKit* GetModelKit(const char* name);
    // The kit named by the "model" lines of an open template file, loaded
    // on first request under the list's name; with copy, later requests get
    // a copy of their own. Null when no line names a kit or one fails.
    ModelKit* ReadModelList(FILE* file, const char* listName, bool copy);

    // Loads one kit file into the kit for the variant pair.
    bool LoadKit(ModelKit* kit, const char* fileName, uint16_t first, uint16_t second, FaceFilter filter);
    // Builds the nodes of what ReadKitFile gave into the kit for the
    // variant pair: a part per object with positions (registered in the
    // scene), joined by the hierarchy. Objects whose parent is not in the
    // file are left out.
    void AssembleKit(ModelKit* kit, const char* fileName, uint16_t first, uint16_t second, FaceFilter filter,
                     const std::vector<Mesh*>& meshes, const std::map<String, String>& hierarchy,
                     const std::vector<std::vector<KitPartRecord>>& partLists);
    // Reads a kit file: one mesh and one list of attachment points per
    // object, and the child-to-parent names.
    bool ReadKitFile(const char* fileName, std::vector<Mesh*>& meshes, std::map<String, String>& hierarchy,
                     std::vector<std::vector<KitPartRecord>>& partLists);

    std::multimap<String, ModelKit*> mKits;

private:
    // Whether the failure of the kit of this key is the first one.
    bool FirstFailure(const String& key);
    // Keys of kits that failed to load; at most kFailureLimit.
    static constexpr size_t kFailureLimit = 256;
    std::vector<String> mFailedKits;
};
