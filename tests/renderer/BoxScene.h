// A small standard scene for whole-pipeline tests: a box mesh lit by a
// directional light into its vertex colours, textured with a checker and
// drawn in fog from a camera above and to the side.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/renderer/DirectionalLight.h"
#include "common/renderer/Material.h"
#include "common/renderer/Mesh.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Vertex.h"
#include "common/renderer/Viewport.h"
#include "DrawTestSupport.h"
#include "fixtures/ImageWriter.h"
#include "platform/win32/FileSystem.h"

namespace box_scene {

struct Scene
{
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    Material* material = nullptr;
    std::filesystem::path folder;
};

// 36 lit vertices (three per face) and their indices.
inline void BuildLitBox(Scene& scene)
{
    Mesh mesh;
    Renderer::BuildBoxMesh(2.0f, 2.0f, 2.0f, &mesh);
    DirectionalLight light(Vector3(-0.5f, -0.7f, 0.6f));
    light.mColor.Set(255, 240, 200, 255);
    const Color base(0xFFFFFFFFu);
    const float uv[3][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
    for (int f = 0; f < mesh.mFaces.mCount; ++f) {
        Face& face = mesh.GetFace(f);
        for (int corner = 0; corner < 3; ++corner) {
            Vertex v;
            const Vector3& p = face.GetPosition(corner);
            v.SetPosition(p.x, p.y, p.z);
            // Opposite triangles of a side share their texture square.
            const int flip = f & 1;
            v.SetTextureCoords(flip ? 1.0f - uv[corner][0] : uv[corner][0], flip ? 1.0f - uv[corner][1] : uv[corner][1]);
            Color color(0xFF303030u);
            light.ApplyToVertex(p, face.GetCornerNormal(corner), color, base, true);
            v.SetColor(color);
            scene.vertices.push_back(v);
            scene.indices.push_back(static_cast<uint16_t>(scene.indices.size()));
        }
    }
}

// An 8 x 8 checker of two colours written as a BMP file.
inline std::string WriteChecker(const std::filesystem::path& folder)
{
    std::vector<fixtures::Rgba> pixels;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pixels.push_back(((x / 2 + y / 2) & 1) ? fixtures::Rgba{240, 200, 40, 255} : fixtures::Rgba{40, 90, 220, 255});
    fixtures::BmpLayout layout;
    layout.width = 8;
    layout.height = 8;
    std::filesystem::create_directories(folder);
    fixtures::WriteImageFile(folder / "checker.bmp", fixtures::BuildBmp(layout, pixels));
    return ToWindowsPath((folder / "checker.bmp").string());
}

// Everything but the drawing: texture, material, projection, fog.
inline bool Prepare(Scene& scene, const std::string& tag)
{
    scene.folder = std::filesystem::temp_directory_path() / ("draw_box_" + tag + "_" + std::to_string(::getpid()));
    gRenderer.mUseConvertedImageCache = false;
    unsigned kind = 2;
    if (!gRenderer.ChooseTextureFormat(&kind))
        return false;
    scene.material = gRenderer.GetMaterial(WriteChecker(scene.folder).c_str(), true);
    if (scene.material == nullptr || scene.material->mTexture == nullptr)
        return false;
    BuildLitBox(scene);
    gRenderer.mNearClip = 1.0f;
    gRenderer.mFarClip = 20.0f;
    gRenderer.mAspectRatio = 1.0f;
    if (!gRenderer.SetFieldOfView(1.0471976f))
        return false;
    Material* background = gRenderer.GetColorMaterial(Color(0xFF203040u));
    gRenderer.mDefaultViewport->SetBackgroundMaterial(background);
    RenderStateCache& states = gRenderer.mRenderStateCache;
    states.SetFogEnable(0);
    states.SetFogMode(3);
    states.SetFogColor(0xFF808890u);
    states.SetFogStart(4.0f);
    states.SetFogEnd(9.0f);
    return true;
}

// The scene callback's part: a frame without cameras starts from the
// identity view, so the view is set here.
inline void Draw(Scene& scene)
{
    const Vector3 eye(3.0f, 2.5f, -4.0f);
    Vector3 ahead(-eye.x, -eye.y, -eye.z);
    ahead.Normalize();
    gRenderer.SetViewFromPose(eye, Quat(Vector3(0.0f, 0.0f, 1.0f), ahead));
    gRenderer.ClearViewport();
    gRenderer.SetMaterial(scene.material);
    Transform world;
    world.Rotate(Vector3(0.0f, 1.0f, 0.0f), 0.35f);
    gRenderer.SetWorldMatrix(world);
    gRenderer.DrawIndexedTriangles(scene.vertices.data(), static_cast<int>(scene.vertices.size()),
                                   scene.indices.data(), static_cast<int>(scene.indices.size()), 0);
}

inline void Finish(Scene& scene)
{
    gRenderer.mUseConvertedImageCache = true;
    std::error_code ignored;
    std::filesystem::remove_all(scene.folder, ignored);
}

// Fixture of the whole-pipeline tests: one box scene drawn by the frame's
// scene callback, its files removed afterwards.
class SceneTest : public draw_test::ReadyRendererTest
{
protected:
    bool PrepareScene(const std::string& tag)
    {
        sCurrent = &mScene;
        gRenderer.SetSceneCallback(DrawCurrent);
        return Prepare(mScene, tag);
    }

    void TearDown() override
    {
        if (sCurrent != nullptr)
            Finish(*sCurrent);
        sCurrent = nullptr;
        ReadyRendererTest::TearDown();
    }

    Scene mScene;

private:
    static void DrawCurrent(Camera*) { Draw(*sCurrent); }
    static inline Scene* sCurrent = nullptr;
};

} // namespace box_scene
