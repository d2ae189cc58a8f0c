/*
 * Runs a burning smoke column on the ground, made of one fire sprite and an emitter of smoke
 * particles. Setup builds both from a table row chosen by kind, and copying and loading go through
 * it too, so the kind is all that has to be stored. Move keeps the column on the terrain and feeds
 * the emitter, and Draw shows the fire and then the smoke. Near the end of the lifetime the fire
 * goes out and no new smoke is released.
 */
#include "units/SmokeStack.h"

#include <new>

#include "core/Transform.h"
#include "terrain/Terrain.h"
#include "units/EffectBlending.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"
#include "world/WorldAccess.h"

namespace {

// The two kinds that burn: sprite sizes and smoke column.
struct StackKind
{
    int32_t mKind;
    float mFireSize;
    int32_t mCapacity;
    float mRate;
    float mSpeed;
    float mSpeedRange;
    float mLifetime;
};

// A kind without a row here gets neither fire nor emitter, and Draw then shows nothing.
constexpr StackKind kKinds[] = {
    {SmokeStack::kSmall, 15.0f, 30, 4.0f, 15.0f, 0.0f, 2.0f},
    {SmokeStack::kLarge, 25.0f, 120, 12.0f, 60.0f, 10.0f, 8.0f},
};

const Color kFireTint(0xFFFFF3A6u);     // (255, 243, 166)
const Color kSmokeBirth(0xFF3C1E00u);   // (60, 30, 0)
const Color kSmokeDeath(0xFF000000u);

} // namespace

SmokeStack::SmokeStack() : mKind(-1) {}

SmokeStack::SmokeStack(const SmokeStack& other) : SpecialFX(other), mKind(-1)
{
    // The copy builds its own sprites and emitter instead of sharing them, so its smoke starts
    // afresh. A source that was never set up leaves the copy at kind -1.
    if (other.mSmoke != nullptr)
        SmokeStack::Setup(0, 0, 0.0f, other.mKind);
}

SmokeStack::~SmokeStack() = default;

GameObject* SmokeStack::Clone() const
{
    return new (std::nothrow) SmokeStack(*this);
}

void SmokeStack::Setup(int, int, float, int kind)
{
    mKind = kind;
    mSmoke = WorldSprite::Make("smoke1-group.tga", 15.0f, 15.0f, 4, 4, 2.0f, false);
    // Cleared first, so that changing to a kind without a row does not leave the old fire burning.
    mFire.reset();
    mEmitter.reset();
    for (const StackKind& row : kKinds) {
        if (row.mKind != kind)
            continue;
        mFire = WorldSprite::Make("fire1.tga", row.mFireSize, row.mFireSize, 1, 1, 1.0f, false);
        mEmitter = std::make_unique<BoxJetParticleEmitter>();
        mEmitter->Setup(row.mCapacity, row.mRate, Transform(mOrientation), Vector3(0.0f, 0.0f, 10.0f),
                        Vector3(5.0f, 5.0f, 20.0f), Vector3(0.0f, 0.0f, 1.0f));
        mEmitter->SetSpeed(row.mSpeed, row.mSpeedRange);
        mEmitter->SetLifetime(row.mLifetime);
        mEmitter->Activate();
    }
}

bool SmokeStack::SaveState(std::ostream& out)
{
    if (!SpecialFX::SaveState(out))
        return false;
    // The first state form has no kind in it. LoadState makes the same test, and the two must
    // agree or everything read afterwards would be shifted.
    if (ObjectManager::CurrentStateForm() > ObjectManager::kFirstStateForm)
        WriteStateInt32(out, mKind);
    return out.good();
}

bool SmokeStack::LoadState(std::istream& in)
{
    if (!SpecialFX::LoadState(in))
        return false;
    if (ObjectManager::CurrentStateForm() <= ObjectManager::kFirstStateForm)
        return true;
    int32_t kind = mKind;
    if (!ReadStateInt32(in, kind)) {
        LogLine("SmokeStack: short smoke state");
        return false;
    }
    // Setup would throw away the running emitter, so it is called only for a new kind or when
    // nothing has been built yet.
    if (kind != mKind || mSmoke == nullptr)
        Setup(0, 0, 0.0f, kind);
    return true;
}

void SmokeStack::Move(float dt)
{
    if (const Terrain* terrain = WorldTerrain())
        mPosition.z = terrain->GetHeight(mPosition);
    if (mFire != nullptr)
        mFire->Advance(dt);
    if (mEmitter == nullptr)
        return;
    mEmitter->Update(dt, mPosition, Vector3(0.0f, 0.0f, 1.0f));
    // The emitter is still updated after this, so smoke already released can play out.
    if (mLifetime < kFireOutLifetime)
        mEmitter->SetRate(0.0f);
}

void SmokeStack::Draw(int32_t pass)
{
    Vector3 facing;
    if (mEmitter == nullptr || mFire == nullptr || !GetEffectFacing(pass, facing))
        return;
    EffectBlending blending(EffectBlending::ColorKey::kOffWhereSupported);
    if (mLifetime > kFireOutLifetime) {
        WorldSprite::TintedDraw fire;
        fire.mFacing = facing;
        fire.mPosition = mPosition + Vector3(0.0f, 0.0f, 5.0f);
        fire.mAlpha = 255;
        fire.mColor = kFireTint;
        mFire->DrawTinted(fire);
    }
    mEmitter->DrawTinted(*mSmoke, kSmokeBirth, kSmokeDeath);
}
