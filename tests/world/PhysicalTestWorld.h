// A battle world for the visible- and physical-object tests, and doubles of
// the classes those objects talk to: the effects they spawn, the shooters
// that hit them, a bridge, a model kit of one box part, and a sound manager
// that records what is played instead of playing it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/renderer/KitModel.h"
#include "common/renderer/ModelKit.h"
#include "common/renderer/ModelPart.h"
#include "common/renderer/Renderer.h"
#include "core/RandomGenerator.h"
#include "fixtures/FakeCamera.h"
#include "game/GameMessages.h"
#include "game/GameTestWorld.h"
#include "sound/Sound3DBuffer.h"
#include "sound/ZemvaraSoundManager.h"
#include "units/Actor.h"
#include "units/Bomb.h"
#include "units/Gibs.h"
#include "units/ImpactEffect.h"
#include "units/Projectile.h"
#include "units/SmokeStack.h"
#include "units/Unit.h"
#include "units/Weapon.h"
#include "world/Bridge.h"
#include "world/FakeTerrain.h"
#include "world/Observer.h"
#include "world/PhysicalObject.h"
#include "world/PickIndex.h"

namespace physicaltest {

// ---- sounds ----

class RecordingSounds : public ZemvaraSoundManager
{
public:
    struct Played
    {
        std::string mName;
        float mVolume;
        bool mThreeD;
        Vector3 mPosition;
        float mMinDistance;
        float mMaxDistance;
    };

    SoundBuffer* CreateSound(const char* name, DWORD, bool threeD, bool, bool) override
    {
        std::unique_ptr<SoundBuffer> sound;
        if (threeD)
            sound = std::make_unique<Sound3DBuffer>();
        else
            sound = std::make_unique<SoundBuffer>();
        mNames[sound.get()] = name;
        mBuffers.push_back(std::move(sound));
        return mBuffers.back().get();
    }
    bool Play(SoundBuffer* sound, float volume, bool) override
    {
        Played played{mNames[sound], volume, false, Vector3(0, 0, 0), 0.0f, 0.0f};
        if (auto* placed = dynamic_cast<Sound3DBuffer*>(sound)) {
            played.mThreeD = true;
            played.mPosition = placed->GetPosition();
            played.mMinDistance = placed->GetMinDistance();
            played.mMaxDistance = placed->GetMaxDistance();
        }
        mPlayed.push_back(played);
        return true;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Played& played : mPlayed)
            names.push_back(played.mName);
        return names;
    }

    std::vector<Played> mPlayed;

private:
    std::vector<std::unique_ptr<SoundBuffer>> mBuffers;
    std::map<SoundBuffer*, std::string> mNames;
};

// ---- effects ----

class FakeSmokeStack : public SmokeStack
{
public:
    GameObject* Clone() const override { return new FakeSmokeStack(*this); }
    void Setup(int a, int b, float c, int kind) override { mSetups.push_back({a, b, c, kind}); }
    struct Call
    {
        int mA;
        int mB;
        float mC;
        int mKind;
    };
    std::vector<Call> mSetups;
};

class FakeGibs : public Gibs
{
public:
    GameObject* Clone() const override { return new FakeGibs(*this); }
    void Launch(int pieces, const Vector3& direction, float scale, int flags, int style) override
    {
        mLaunches.push_back({pieces, direction, scale, flags, style});
    }
    struct Call
    {
        int mPieces;
        Vector3 mDirection;
        float mScale;
        int mFlags;
        int mStyle;
    };
    std::vector<Call> mLaunches;
    // The world velocity it was given (message 3), when it was.
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override
    {
        if (number == kMsgSetWorldVelocity && a1 != nullptr && a1->GetVector3() != nullptr)
            mVelocities.push_back(*a1->GetVector3());
        return Gibs::HandleMessage(number, a1, a2);
    }
    std::vector<Vector3> mVelocities;
};

class FakeImpactEffect : public ImpactEffect
{
public:
    GameObject* Clone() const override { return new FakeImpactEffect(*this); }
    void Setup(float scale, float vx, float vy, float vz) override
    {
        mSetups.push_back({scale, Vector3(vx, vy, vz)});
    }
    struct Call
    {
        float mScale;
        Vector3 mVelocity;
    };
    std::vector<Call> mSetups;
};

// ---- shooters and victims ----

class FakeActor : public Actor
{
public:
    explicit FakeActor(uint32_t classFlags = kFlagTracked) { mFlags |= kFlagActor | classFlags; }
    GameObject* Clone() const override { return new FakeActor(*this); }
    int32_t GetCategory() const override { return mCategory; }
    uint32_t GetTargetId() const override { return mTargetId; }
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override
    {
        mNumbers.push_back(number);
        return Actor::HandleMessage(number, a1, a2);
    }
    int32_t mCategory = 0;
    uint32_t mTargetId = 0xFFFFFFFFu;
    std::vector<int> mNumbers;
};

class FakeWeapon : public Weapon
{
public:
    FakeWeapon() { mFlags |= kFlagWeapon; }
    GameObject* Clone() const override { return new FakeWeapon(*this); }
};

class FakeProjectile : public Projectile
{
public:
    FakeProjectile() { mFlags |= kFlagProjectile; }
    GameObject* Clone() const override { return new FakeProjectile(*this); }
};

class FakeBomb : public Bomb
{
public:
    explicit FakeBomb(bool missile) { mFlags |= kFlagBomb | (missile ? kFlagMissile : 0u); }
    GameObject* Clone() const override { return new FakeBomb(*this); }
};

class FakePlatoon : public Unit
{
public:
    FakePlatoon() { mFlags |= kFlagUnit; }
    GameObject* Clone() const override { return new FakePlatoon(*this); }
    int32_t GetBehavior() const override { return 0; }
    void UpdateEngineSounds(bool) override {}
    void MarkControllerSelected() override {}
    void ClearControllerSelected() override {}
    bool AnyVehicleCan(int) const override { return false; }
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override
    {
        mReceived.push_back({number, a1 != nullptr ? a1->GetUnsigned() : 0u, a2 != nullptr ? a2->GetUnsigned() : 0u});
        return 1;
    }
    struct Call
    {
        int mNumber;
        uint32_t mA1;
        uint32_t mA2;
    };
    std::vector<Call> mReceived;
};

class FakeBridge : public Bridge
{
public:
    FakeBridge() { mFlags |= kFlagBridge; }
    GameObject* Clone() const override { return new FakeBridge(*this); }
    void KeepOnDeck(Vector3& position) override
    {
        mAsked.push_back(position);
        position = mDeckPoint;
    }
    void ComputeExtent() override {}
    Vector3 mDeckPoint{0.0f, 0.0f, 0.0f};
    std::vector<Vector3> mAsked;
};

// ---- a model kit of one box part ----

class BoxPart : public ModelPart
{
public:
    bool Build(Mesh*, FaceFilter) override { return true; }
    // Records the pass and where the world matrix put the part.
    bool Draw(int32_t, int32_t passFlags) override
    {
        mDrawPasses.push_back(passFlags);
        const D3DMATRIX& world = gRenderer.mWorldMatrix;
        mDrawnAt.push_back(Vector3(world._41, world._42, world._43));
        return true;
    }
    bool Relight(::Light&, bool) override
    {
        ++mRelights;
        return true;
    }
    bool Relight(::Light&) override
    {
        ++mRelights;
        return true;
    }
    void SetMaterial(Material*) override {}

    std::vector<int32_t> mDrawPasses;
    std::vector<Vector3> mDrawnAt;
    int mRelights = 0;
};

// One root "Body" with the part in every variant slot.
class BoxKit
{
public:
    BoxKit(const Vector3& boxMin, const Vector3& boxMax)
    {
        mPart.mBounds = BoundingBox(boxMin, boxMax);
        auto* root = new KitModel(String("Body"));
        for (uint16_t first = 0; first < 3; ++first) {
            for (uint16_t second = 0; second < 3; ++second) {
                root->mParts[first * 3 + second] = &mPart;
                mKit.AddModel(root, first, second);
            }
        }
    }
    ModelKit mKit;
    BoxPart mPart;
};

// ---- the world ----

// The application, rules engine (single player, local force 1), object
// manager and arbiter of gametest::World, plus a flat terrain at height 0, a
// camera, the game's random generator, recorded sounds and damage on.
class PhysicalWorld : public gametest::World
{
public:
    static constexpr uint32_t kRandomSeed = 1999;

    PhysicalWorld()
    {
        mApp.mTerrain = &mTerrain;
        mApp.mObserver = &mCamera;
        mApp.mRandom = new RandomGenerator(kRandomSeed);
        mSounds = new RecordingSounds;
        mApp.mSoundManager = mSounds;
        mApp.mFlags |= kAppDamageEnabled;
        Arb().SetSessionMode(kSessionSinglePlayer, false);
        MakeForces({4, 1, 2});
        Rules().GetForce(1)->mSide = 1;
        Rules().GetForce(2)->mSide = 2;
    }
    ~PhysicalWorld()
    {
        // Objects go before the terrain and camera they ask about.
        delete mApp.mObjectManager;
        mApp.mObjectManager = nullptr;
        mApp.mTerrain = nullptr;
        mApp.mObserver = nullptr;
    }

    // A registered object of the class with a local id.
    template <typename T, typename... Args>
    T& Add(const Vector3& position, Args&&... args)
    {
        auto* object = new T(std::forward<Args>(args)...);
        object->mId = Objects().NextObjectId(true);
        object->mPosition = position;
        Objects().RegisterObject(object);
        return *object;
    }

    // An active collider with the box (in its own frame) and radius, known
    // to the pick index: something that blocks lines of sight.
    PhysicalObject& AddBlock(const Vector3& position, const Vector3& boxMin, const Vector3& boxMax, float radius)
    {
        auto& block = Add<PhysicalObject>(position);
        block.mActive = true;
        block.mMotionFlags |= kMotionCollider;
        block.mBox = BoundingBox(boxMin, boxMax);
        block.mBoxMin = block.mBox.mMin;
        block.mBoxMax = block.mBox.mMax;
        block.mRadius = radius;
        NotePickBoundsChanged(block);
        return block;
    }

    // A template the arbiter makes effects from.
    template <typename T>
    void AddEffectTemplate(const char* name)
    {
        auto* effect = new T;
        effect->mTemplateName = name;
        Objects().AddTemplate(effect);
    }
    void AddEffectTemplates()
    {
        AddEffectTemplate<FakeSmokeStack>("SmokeStack");
        AddEffectTemplate<FakeGibs>("Gibs");
        AddEffectTemplate<FakeImpactEffect>("ImpactEffect");
    }

    // The registered objects of a class, oldest first.
    template <typename T>
    std::vector<T*> All()
    {
        std::vector<T*> found;
        for (GameObject* object : Objects().GetAllObjects()) {
            if (auto* t = dynamic_cast<T*>(object))
                found.insert(found.begin(), t);
        }
        return found;
    }

    FakeTerrain mTerrain;
    fixtures::FakeCamera mCamera;
    RecordingSounds* mSounds;
};

// A message argument holding a float, as peers may send.
inline MessageArg FloatArg(float value)
{
    MessageArg arg;
    arg.SetFloat(value);
    return arg;
}

} // namespace physicaltest
