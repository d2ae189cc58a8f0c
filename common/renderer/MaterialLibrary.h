// Every named and flat-colour material of the renderer, made once per name
// and shared, plus the texture descriptions read from materials files.
// Named materials are keyed by their whole lower-cased name, flat-colour
// materials by "Color<r>_<g>_<b>"; descriptions by lower-cased base name.
#pragma once

#include <cstdint>

#include "common/renderer/Color.h"
#include "common/renderer/TextureDescription.h"
#include "core/PathName.h"
#include "core/SinglyLinkedList.h"
#include "core/String.h"

class Material;

class MaterialLibrary
{
public:
    MaterialLibrary() = default;
    // Deletes every material (and the flat-colour textures they own), then
    // the descriptions.
    ~MaterialLibrary();

    MaterialLibrary(const MaterialLibrary&) = delete;
    MaterialLibrary& operator=(const MaterialLibrary&) = delete;

    // The material of that name, made (with its texture when asked) when
    // missing. Names starting "color" give the flat material of the colour
    // that follows ("color255_0_0").
    Material* GetMaterial(const char* name, bool loadTexture);
    // The flat material of a colour, made when missing; on all but hardware
    // devices it shows an 8 x 8 texture of its colour.
    Material* GetColorMaterial(const Color& color);
    // Unlinks and deletes a material of the list; false when it is not in
    // the list (nothing is deleted then).
    bool RemoveMaterial(Material* material);

    // A copy of the first description of that name (byte for byte).
    bool FindTextureDescription(const char* name, TextureDescription& out) const;
    // Appends the descriptions of one materials file.
    void ReadMaterialFile(const PathName& path);
    // Appends a description under a name (the materials-file reader's
    // "end"); the name is stored as given.
    void AddTextureDescription(const String& name, const TextureDescription& description);

    SinglyLinkedList<MappingPair<String, Material*>> mMaterials;
    SinglyLinkedList<MappingPair<String, TextureDescription>> mDescriptions;
    int32_t mSerialCounter = 0;
};
