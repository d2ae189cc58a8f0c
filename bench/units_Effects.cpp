// One frame of effects on the 640 x 480 software device: 50 smoke stacks of
// 120 particles, 20 explosions, 250 snowflakes and 40 tread marks of 20
// vertices, drawn the way the effects draw them (one indexed draw per
// sprite, one strip per mark) against the same quads gathered into one
// indexed list per material. Counters: "draws" is the draw calls of a frame,
// "quads" the sprites drawn.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "HeadlessWindow.h"
#include "common/renderer/RenderStateCache.h"
#include "common/renderer/Renderer.h"
#include "units/EffectBlending.h"
#include "units/EffectRandom.h"
#include "units/ParticleEmitters.h"
#include "units/WorldSprite.h"

namespace {

// A frame has at most 50 * 120 + 20 + 250 = 6270 quads, fewer when some smoke slots are not live.
// Drawn singly that is one draw per quad plus 40 strips; batched it is one list per sprite
// material plus the same 40 strips, so 43 draws.
constexpr int kStacks = 50;
constexpr int kParticles = 120;
constexpr int kExplosions = 20;
constexpr int kFlakes = 250;
constexpr int kMarks = 40;
constexpr int kMarkVertices = 20;

struct Load
{
    std::vector<std::unique_ptr<BoxJetParticleEmitter>> stacks;
    std::vector<Vector3> explosions;
    std::vector<Vector3> flakes;
    std::vector<std::vector<Vertex>> marks;
    std::unique_ptr<WorldSprite> smoke;
    std::unique_ptr<WorldSprite> blast;
    std::unique_ptr<WorldSprite> flake;
    // A plain pointer from the renderer's GetColorMaterial; nothing here deletes it, while the
    // sprites and emitters above are owned by this struct.
    Material* tread = nullptr;
};

Material* Flat(int r, int g, int b)
{
    Color colour;
    colour.Set(r, g, b, 255);
    return gRenderer.GetColorMaterial(colour);
}

std::unique_ptr<WorldSprite> Sprite(Material* material, float size)
{
    auto sprite = std::make_unique<WorldSprite>();
    sprite->mMaterial = material;
    sprite->SetSize(Vector3(size, size, size));
    return sprite;
}

// Everything in front of a camera at the origin looking along +y.
void Build(Load& load)
{
    // The fixed seed comes before the emitters are stepped and the flakes placed. Each DrawFrame
    // call builds the scene anew, so reordering the random draws below would change what is
    // measured.
    SeedEffectRandom(5);
    load.smoke = Sprite(Flat(90, 90, 92), 6.0f);
    load.blast = Sprite(Flat(255, 200, 90), 20.0f);
    load.flake = Sprite(Flat(250, 250, 255), 1.0f);
    load.tread = Flat(70, 56, 36);
    for (int i = 0; i < kStacks; ++i) {
        auto stack = std::make_unique<BoxJetParticleEmitter>();
        stack->Setup(kParticles, 200.0f, Transform(), Vector3(0, 0, 10), Vector3(5, 5, 20), Vector3(0, 0, 1));
        stack->SetSpeed(10.0f, 5.0f);
        stack->SetLifetime(100.0f);
        stack->Activate();
        // Stack 8, for example, stands at x = -150 + 48 = -102 and y = 300 + 3 * 1 = 303.
        const Vector3 at(-150.0f + 6.0f * i, 300.0f + 3.0f * (i % 7), -40.0f);
        // Steps each stack through 2 s of smoke before timing. The frame functions never call
        // Update, so the same particles are live in every frame.
        for (int k = 0; k < 20; ++k)
            stack->Update(0.1f, at, Vector3(0, 0, 1));
        load.stacks.push_back(std::move(stack));
    }
    for (int i = 0; i < kExplosions; ++i)
        load.explosions.push_back(Vector3(-100.0f + 10.0f * i, 250.0f, 0.0f));
    for (int i = 0; i < kFlakes; ++i)
        load.flakes.push_back(Vector3(gSnowRandom.Spread(0, 100), 100.0f + gSnowRandom.Spread(0, 100),
                                      gSnowRandom.Spread(0, 40)));
    for (int m = 0; m < kMarks; ++m) {
        std::vector<Vertex> strip(kMarkVertices);
        // Vertices alternate between the left and right edge, and each pair moves 4 units on.
        // Vertex 5 of mark 0 gets x = -99.5 and y = 80 + 4 * 2 = 88; the integer division v / 2
        // keeps both of a pair at one y.
        for (int v = 0; v < kMarkVertices; ++v) {
            const float x = -100.0f + 5.0f * m + (v % 2 ? 0.5f : -0.5f);
            strip[static_cast<size_t>(v)].SetPosition(x, 80.0f + 4.0f * (v / 2), -30.0f);
            strip[static_cast<size_t>(v)].SetColor(kColorWhite);
        }
        load.marks.push_back(std::move(strip));
    }
}

// As the effects draw: each quad its own draw.
int DrawPerSprite(Load& load, int& quads)
{
    int draws = 0;
    const Vector3 facing(0, -1, 0);
    // Lives until the function returns, so it spans the tread strips too. DrawBatched holds one
    // over the same draws, which keeps the two comparable.
    EffectBlending blending(EffectBlending::ColorKey::kOffWhereSupported);
    for (auto& stack : load.stacks) {
        // Walks every slot and tests each one, because capacity counts dead particles as well.
        for (int i = 0; i < stack->GetCapacity(); ++i) {
            if (!stack->IsLive(i))
                continue;
            load.smoke->Draw(facing, stack->GetParticle(i).mPosition, stack->GetParticle(i).mRotation);
            ++draws;
        }
    }
    for (const Vector3& at : load.explosions) {
        load.blast->Draw(facing, at);
        ++draws;
    }
    for (const Vector3& at : load.flakes) {
        load.flake->Draw(facing, at);
        ++draws;
    }
    // Taken before the strips are added, so that quads counts sprites alone.
    quads = draws;
    gRenderer.SetMaterial(load.tread);
    // The mark vertices are already in world coordinates.
    gRenderer.SetWorldMatrix(Transform());
    for (auto& mark : load.marks) {
        gRenderer.DrawPrimitive(5, 2, mark.data(), static_cast<unsigned>(mark.size()), 0);
        ++draws;
    }
    return draws;
}

// The same quads, placed on the CPU and drawn as one list per material.
int DrawBatched(Load& load, int& quads)
{
    // Local to the call, so growing these lists is part of the measured frame; clear() in flush
    // keeps their storage for the next material.
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    int draws = 0;
    quads = 0;
    auto flush = [&](Material* material) {
        // With nothing gathered, for instance no live smoke, no draw is made or counted.
        if (vertices.empty())
            return;
        gRenderer.SetMaterial(material);
        gRenderer.DrawIndexedTriangles(vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                                       static_cast<int>(indices.size()), 0);
        ++draws;
        vertices.clear();
        indices.clear();
    };
    auto add = [&](WorldSprite& sprite, const Vector3& at, float rotation) {
        // 16-bit indices: a list holds at most 16384 quads.
        if (vertices.size() + 4 > 65535)
            flush(sprite.GetMaterial());
        const Transform m = sprite.BillboardMatrix(Vector3(0, -1, 0), at, rotation);
        // Must be read after the possible flush, which restarts the list at 0, and before the
        // vertices are pushed. The check flushes at 65532 vertices, so the largest base is 65528
        // and the highest index 65531. For the second quad base is 4, and a sprite index of 2
        // becomes 6.
        const auto base = static_cast<uint16_t>(vertices.size());
        for (int i = 0; i < WorldSprite::kVertexCount; ++i) {
            // A copy, so the sprite's own corners stay untransformed for the next quad while the
            // other vertex fields carry over.
            Vertex v = sprite.GetVertices()[i];
            const Vector3 p = m.TransformPoint(Vector3(v.x, v.y, v.z));
            v.SetPosition(p.x, p.y, p.z);
            vertices.push_back(v);
        }
        for (uint16_t index : WorldSprite::kIndices)
            indices.push_back(static_cast<uint16_t>(base + index));
        ++quads;
    };
    EffectBlending blending(EffectBlending::ColorKey::kOffWhereSupported);
    // add() has already moved the vertices into world space; a sprite's matrix here would place
    // them twice.
    gRenderer.SetWorldMatrix(Transform());
    for (auto& stack : load.stacks)
        for (int i = 0; i < stack->GetCapacity(); ++i)
            if (stack->IsLive(i))
                add(*load.smoke, stack->GetParticle(i).mPosition, stack->GetParticle(i).mRotation);
    // Flush before the next kind is added: a list is drawn with a single material, so leftover
    // smoke would take the blast's.
    flush(load.smoke->GetMaterial());
    for (const Vector3& at : load.explosions)
        add(*load.blast, at, 0.0f);
    flush(load.blast->GetMaterial());
    for (const Vector3& at : load.flakes)
        add(*load.flake, at, 0.0f);
    flush(load.flake->GetMaterial());
    gRenderer.SetMaterial(load.tread);
    for (auto& mark : load.marks) {
        gRenderer.DrawPrimitive(5, 2, mark.data(), static_cast<unsigned>(mark.size()), 0);
        ++draws;
    }
    return draws;
}

// Renderer and scene are set up outside the timed loop. The library may call a benchmark several
// times to settle its iteration count, so each completed run ends with Release.
void DrawFrame(benchmark::State& state, bool batched)
{
    if (!gRenderer.Initialize(7, benchwindow::Window("EffectsBench"), nullptr, nullptr) ||
        !gRenderer.Window(640, 480)) {
        state.SkipWithError("no renderer");
        return;
    }
    {
        // The inner block destroys the sprites and emitters before the renderer is released.
        Load load;
        Build(load);
        gRenderer.mNearClip = 1.0f;
        gRenderer.mFarClip = 1000.0f;
        // Height over width, 480 / 640; the field of view below is 60 degrees in radians.
        gRenderer.mAspectRatio = 0.75f;
        gRenderer.SetFieldOfView(1.0471976f);
        gRenderer.SetViewLookAt(Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1));
        gRenderer.mRenderStateCache.SetCullMode(2);
        int draws = 0;
        int quads = 0;
        for (auto _ : state) {
            gRenderer.BeginScene();
            draws = batched ? DrawBatched(load, quads) : DrawPerSprite(load, quads);
            gRenderer.EndScene();
        }
        // The counts of the last frame, not a sum; the scene stands still, so each frame gives the
        // same ones.
        state.counters["draws"] = draws;
        state.counters["quads"] = quads;
    }
    gRenderer.Release();
}

void BM_EffectsFramePerSprite(benchmark::State& state)
{
    DrawFrame(state, false);
}

void BM_EffectsFrameBatched(benchmark::State& state)
{
    DrawFrame(state, true);
}

BENCHMARK(BM_EffectsFramePerSprite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectsFrameBatched)->Unit(benchmark::kMillisecond);

} // namespace
