// A debris burst with a scorch mark: up to six model pieces thrown out and
// bouncing on the ground, a flash and a ring that grow for half a second
// (the ring of a burst on the ground lies on the ground), a fading sphere
// and a scorch decal. Projectiles and bombs launch it with
// their style; one created without Launch launches itself with four pieces
// on its first update. Its random picks come from gDebrisRandom.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>

#include "core/Quat.h"
#include "core/Vector3.h"
#include "units/EffectBase.h"
#include "units/GroundSprite.h"
#include "units/WorldSprite.h"

class KitLibrary;
class ModelKit;

class Gibs : public SpecialFX
{
public:
    static constexpr int32_t kMaxPieces = 6;
    static constexpr float kPieceScale = 0.33f;
    static constexpr int32_t kDebrisKitCount = 12;
    // Bytes of one piece in the binary state.
    static constexpr int kPieceStateSize = 1 + 12 + 12 + 16 + 12 + 4 + 4;
    // Flags bit 0: draw the scorch mark and the debris.
    static constexpr int32_t kDrawScorchAndDebris = 1;

    struct Piece
    {
        bool mActive = false;
        Vector3 mPosition;
        Vector3 mVelocity;
        Quat mOrientation;
        Vector3 mSpinAxis{0.0f, 0.0f, 1.0f};
        float mScale = kPieceScale;
        int32_t mBounces = 0;
        ModelKit* mKit = nullptr; // owned by the kit library
    };

    // Not launched; the sphere turned about Z by a random angle.
    Gibs();
    // A copy shares the sprites' materials and the kits.
    Gibs(const Gibs& other) = default;
    ~Gibs() override;

    GameObject* Clone() const override;
    // Launches when not yet launched, moves the pieces, then the lifetime
    // count-down (no motion step).
    void Update(float dt) override;
    void Draw(int32_t pass) override;
    // VisibleObject's state, then the burst's (see GibsState.cpp).
    bool LoadState(std::istream& in) override;
    bool SaveState(std::ostream& out) override;

    // Pieces 0..6, style 0..3 (clamped).
    virtual void Launch(int pieces, const Vector3& direction, float scale, int flags, int style);

    // Loads the twelve debris kits and the sphere kit into the library.
    static void PreloadModels(KitLibrary& library);
    // Loads the textures of every style's flash and ring and of every scorch
    // mark, so that no burst reads a picture in the battle.
    static void PreloadTextures();
    // The debris kit names, "Models\\Structures\\Debris\\biggib1.kit" ...
    static const char* const kDebrisKits[kDebrisKitCount];
    static const char* const kSphereKit;

    int32_t mPieceCount;
    Piece mPieces[kMaxPieces];
    Vector3 mDirection;
    float mBurstScale;
    GroundSprite mScorch;
    bool mNotLaunched;
    float mAge;
    WorldSprite mFlash;
    WorldSprite mRing;
    ModelKit* mSphere; // owned by the kit library
    Quat mSphereOrientation;
    int32_t mDrawFlags;
    int32_t mStyle;

private:
    void MovePiece(Piece& piece, float dt);
    void SetupSprites(int style);
    void SetupScorch();
    void PickKits();
    void DrawModels(int32_t pass);
    void DrawBlended(int32_t pass);
};
