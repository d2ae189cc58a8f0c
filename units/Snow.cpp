/*
 * Keeps an array of flakes in the world ahead of the camera and draws each as a tinted sprite.
 * Update builds the array and the sprite through Setup while either is absent, then ages, recycles
 * and drops the flakes; Draw only reads them and shows nothing until both exist. The view is read
 * afresh on each Update, so recycled flakes follow the camera while the others keep their place in
 * the world.
 */
#include "units/Snow.h"

#include <new>

#include "terrain/Terrain.h"
#include "units/EffectBlending.h"
#include "units/EffectRandom.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"
#include "world/WorldAccess.h"

namespace {

// The camera's eye and view direction; the origin looking along x without
// a camera.
void GetView(Vector3& eye, Vector3& forward)
{
    if (const Observer* camera = WorldCamera()) {
        eye = camera->mPosition;
        forward = camera->mForward;
        return;
    }
    eye = Vector3(0.0f, 0.0f, 0.0f);
    forward = Vector3::kXAxis;
}

// Where new flakes are centred: ahead of the camera.
Vector3 FlakeCentre()
{
    Vector3 eye;
    Vector3 forward;
    GetView(eye, forward);
    return eye + forward * Snow::kFlakeAhead;
}

void ScatterFlake(SnowFlake& flake, const Vector3& centre)
{
    flake.x = centre.x + gSnowRandom.Spread(0.0f, Snow::kSpreadX);
    flake.y = centre.y + gSnowRandom.Spread(0.0f, Snow::kSpreadY);
    flake.z = centre.z + gSnowRandom.Spread(0.0f, Snow::kSpreadZ);
    flake.mAge = 0.0f;
}

} // namespace

Snow::Snow() : mFlakeCount(0) {}

// The flake array and the sprite stay null here, so IsRunning() is false and the copy's first
// Update makes its own.
Snow::Snow(const Snow& other) : SpecialFX(other), mFlakeCount(0) {}

Snow::~Snow() = default;

GameObject* Snow::Clone() const
{
    return new (std::nothrow) Snow(*this);
}

void Snow::Setup(int count, float)
{
    if (count < 0)
        count = 0;
    // The array is made once; a later call keeps it (and its size).
    if (mFlakes == nullptr) {
        // If the allocation fails the count is 0, so no loop touches the null array, and the next
        // Update calls Setup again because IsRunning() is still false.
        mFlakes.reset(new (std::nothrow) SnowFlake[static_cast<size_t>(count)]);
        mFlakeCount = mFlakes != nullptr ? count : 0;
        RespawnAllFlakes();
    }
    if (mSprite == nullptr)
        mSprite = std::make_unique<WorldSprite>();
    mSprite->Initialize("snowflake.tga", Vector3(1.0f, 1.0f, 1.0f), false, 0, 0);
    mSprite->SetAnimation(1.0f, 1, 1, true);
}

void Snow::RespawnFlake(SnowFlake& flake)
{
    ScatterFlake(flake, FlakeCentre());
}

void Snow::RespawnAllFlakes()
{
    const Vector3 centre = FlakeCentre();
    for (int32_t i = 0; i < mFlakeCount; ++i)
        ScatterFlake(mFlakes[i], centre);
}

void Snow::Update(float dt)
{
    if (!IsRunning())
        Setup(kFlakeCount, 1.0f);
    Vector3 eye;
    Vector3 forward;
    GetView(eye, forward);
    mPosition = eye + forward * kObjectAhead;
    const Vector3 centre = eye + forward * kFlakeAhead;
    const Terrain* terrain = WorldTerrain();
    for (int32_t i = 0; i < mFlakeCount; ++i) {
        SnowFlake& flake = mFlakes[i];
        flake.mAge += dt;
        const Vector3 at(flake.x, flake.y, flake.z);
        bool recycle = flake.mAge > kFlakeLifetime;
        // The height is asked for only at points inside the culling image. A flake is recycled
        // when it is outside that image, under the surface or too old; without a terrain only its
        // age counts.
        if (terrain != nullptr)
            recycle = !terrain->IsPointInCullingImage(at) || terrain->GetSurfaceHeight(at) > flake.z || recycle;
        if (recycle)
            ScatterFlake(flake, centre);
        // A flake scattered just above falls in this same step too. Over a full life of 3 s a
        // flake sinks about 24 units.
        flake.z -= kFallSpeed * dt;
    }
}

int32_t Snow::FlakeAlpha(float age)
{
    const float fadeIn = kFlakeLifetime * kFadeFraction;           // 1.2 s
    const float fadeOut = kFlakeLifetime * (1.0f - kFadeFraction); // 1.8 s
    float alpha = 1.0f;
    if (age < fadeIn)
        alpha = age / fadeIn;
    else if (age > fadeOut)
        alpha = (kFlakeLifetime - age) / (kFlakeLifetime - fadeOut);
    // Age 0 and ages from 3.0 s up end here. At 0.6 s the ramp gives 0.6 / 1.2 = 0.5, which
    // truncates to 127.
    if (!(alpha > 0.0f))
        return 0;
    return alpha >= 1.0f ? 255 : static_cast<int32_t>(alpha * 255.0f);
}

void Snow::Draw(int32_t pass)
{
    Vector3 facing;
    if (!IsRunning() || !GetEffectFacing(pass, facing))
        return;
    EffectBlending blending(EffectBlending::ColorKey::kOn);
    WorldSprite::TintedDraw flakeDraw;
    flakeDraw.mFacing = facing;
    flakeDraw.mColor = kColorWhite;
    for (int32_t i = 0; i < mFlakeCount; ++i) {
        const SnowFlake& flake = mFlakes[i];
        flakeDraw.mPosition = Vector3(flake.x, flake.y, flake.z);
        flakeDraw.mAlpha = FlakeAlpha(flake.mAge);
        mSprite->DrawTinted(flakeDraw);
    }
}

void RespawnAllSnow()
{
    ObjectManager* objects = WorldObjects();
    if (objects == nullptr)
        return;
    for (GameObject* listed : objects->GetAllObjects()) {
        if (listed == nullptr)
            continue;
        // The object is looked up by its id, and a null result simply fails the cast and is
        // skipped.
        auto* snow = dynamic_cast<Snow*>(objects->FindObject(listed->mId));
        if (snow != nullptr && snow->mGameName == "Snow")
            snow->RespawnAllFlakes();
    }
}
