// Reads arbitrary bytes as a model kit file into a kit library: a read
// either fails whole, leaving nothing registered, or gives meshes whose
// every index is inside its arrays; what it gave is then built into a kit
// for two variant pairs, copied, measured, relit and deleted.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "common/renderer/DirectionalLight.h"
#include "common/renderer/KitLibrary.h"
#include "common/renderer/KitReader.h"
#include "common/renderer/Mesh.h"
#include "common/renderer/ModelKit.h"
#include "common/renderer/Renderer.h"
#include "platform/win32/Window.h"

namespace {

LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// A headless renderer, so that the reader can make its materials.
void StartRenderer()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    setenv("BRANNOCH_HEADLESS", "1", 1);
    setenv("BRANNOCH_QUIET_DEBUG", "1", 1);
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = Procedure;
    windowClass.lpszClassName = "KitFuzz";
    RegisterClassExA(&windowClass);
    HWND window = CreateWindowExA(0, "KitFuzz", "kit fuzz", WS_OVERLAPPEDWINDOW, 0, 0, 660, 520, nullptr, nullptr,
                                  nullptr, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    if (gRenderer.Initialize(0, window, nullptr, nullptr))
        gRenderer.Window(640, 480);
    // Texture names from the input must not leave cache files behind.
    gRenderer.mUseConvertedImageCache = false;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartRenderer();
    KitLibrary library;
    std::vector<Mesh*> meshes;
    std::map<String, String> hierarchy;
    std::vector<std::vector<KitPartRecord>> parts;
    KitReader reader(library);
    if (!reader.Read(data, size, "fuzz.kit", "fuzz.kit", meshes, hierarchy, parts)) {
        Check(meshes.empty() && parts.empty() && library.mCount == 0);
        return 0;
    }
    Check(meshes.size() == parts.size());
    for (Mesh* mesh : meshes)
        for (int32_t f = 0; f < mesh->mFaces.mCount; ++f)
            for (int i = 0; i < 3; ++i) {
                const Face& face = mesh->mFaces.mData[f];
                Check(face.GetVertexIndex(i) >= 0 && face.GetVertexIndex(i) < mesh->mPositions.mCount);
                Check(face.GetNormalIndex(i) >= 0 && face.GetNormalIndex(i) < mesh->mRecords.mCount);
                Check(face.mMaterialIndex >= -1 && face.mMaterialIndex < mesh->mMaterials.mCount);
            }

    auto* kit = new ModelKit();
    library.AssembleKit(kit, "fuzz.kit", 0, 0, nullptr, meshes, hierarchy, parts);
    library.AssembleKit(kit, "fuzz.kit", 1, 2, nullptr, meshes, hierarchy, parts);
    ModelKit copy(*kit);
    DirectionalLight light;
    for (uint16_t first = 0; first < 3; ++first)
        for (uint16_t second = 0; second < 3; ++second) {
            kit->LightParts(light, first, second);
            copy.GetBoundingBox(first, second);
        }
    for (auto& [child, parent] : hierarchy) {
        kit->FindPart(child);
        copy.GetPartPosition(child, 0, 0);
        copy.GetPartOrientation(parent, 1, 2);
    }
    copy.SetAlpha(100, 1, 2);
    delete kit;
    return 0;
}
