/*
 * Runs a burst from launch to fade-out. Launch fills the pieces from the burst's position, the
 * given direction and random picks; Update then advances mAge, which drives the sprite sizes, the
 * fade and the spin, and moves the pieces. Draw splits by pass: debris models outside the effects
 * pass, and scorch, flash, ring and sphere inside it. Kits are borrowed from the game's library
 * and may be null, so each is tested before it is drawn. The binary state leaves out style, kits
 * and textures, so LoadState sets those up anew.
 */
#include "units/Gibs.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/GameApp.h"
#include "common/renderer/KitLibrary.h"
#include "common/renderer/ModelKit.h"
#include "common/renderer/Renderer.h"
#include "core/LogStream.h"
#include "terrain/Terrain.h"
#include "units/EffectBlending.h"
#include "units/EffectRandom.h"
#include "units/GroundDrape.h"
#include "world/StateFields.h"
#include "world/WorldAccess.h"

namespace {

constexpr float kLaunchSpeed = 120.0f;
constexpr float kFlashGrowth = 200.0f;
constexpr float kRingGrowth = 400.0f;
constexpr float kGrowTime = 0.5f; // flash, ring and sphere show this long (at scale 1)
constexpr float kSpinPerSecond = 360.0f;
constexpr float kSphereTurnPerSecond = 5.0f;
constexpr uint8_t kSphereAlpha = 50;
constexpr float kScorchHalfSize = 25.0f;
constexpr int32_t kMaxStyle = 3;
// A burst at most this high above the ground lays its ring on the ground;
// a higher one (an aircraft's) keeps it level at its own height.
constexpr float kGroundBurstHeight = 20.0f;
const Color kBurstTint(0xFFFFF3A6u); // (255, 243, 166)

const char* const kScorchTextures[] = {"scorchmark.tga", "scorchmark2.tga", "scorchmark3.tga", "scorchmark4.tga",
                                       "scorchmark5.tga"};
// Flash and ring names are indexed directly by style, so both tables need an entry for each style
// from 0 to kMaxStyle.
const char* const kFlashTextures[] = {"explodeflash1.tga", "explodeflash2.tga", "explodeflash3.tga",
                                      "explodeflash4.tga"};
const char* const kRingTextures[] = {"explodering1.tga", "explodering2.tga", "explodering3.tga", "explodering4.tga"};

// Null when there is no game or no kit library yet; callers store the result as it is and test it
// when drawing.
ModelKit* FindKit(const char* name)
{
    KitLibrary* library = gGameApp != nullptr ? gGameApp->mKitLibrary : nullptr;
    return library != nullptr ? library->GetModelKit(name) : nullptr;
}

// Asks for the terrain height alone, without the water level that GroundDrape::FloorHeight also
// considers. Without a terrain the ground lies at 0.
float GroundHeight(const Vector3& point)
{
    const Terrain* terrain = WorldTerrain();
    return terrain != nullptr ? terrain->GetHeight(point) : 0.0f;
}

Vector3 RandomUnitVector()
{
    // x and y are drawn in statements of their own because C++ leaves the order of argument
    // evaluation open; this fixes which random number goes to which axis.
    const float x = gDebrisRandom.Spread(0.0f, 1.0f);
    const float y = gDebrisRandom.Spread(0.0f, 1.0f);
    Vector3 axis(x, y, gDebrisRandom.Spread(0.0f, 1.0f));
    // A zero vector has no direction to normalize, so the Z axis stands in for it.
    if (axis.x == 0.0f && axis.y == 0.0f && axis.z == 0.0f)
        return Vector3::kZAxis;
    axis.Normalize();
    return axis;
}

} // namespace

const char* const Gibs::kDebrisKits[kDebrisKitCount] = {
    "Models\\Structures\\Debris\\biggib1.kit", "Models\\Structures\\Debris\\biggib2.kit",
    "Models\\Structures\\Debris\\biggib3.kit", "Models\\Structures\\Debris\\biggib4.kit",
    "Models\\Structures\\Debris\\biggib5.kit", "Models\\Structures\\Debris\\biggib6.kit",
    "Models\\Structures\\Debris\\biggib7.kit", "Models\\Structures\\Debris\\biggib8.kit",
    "Models\\Structures\\Debris\\biggib9.kit", "Models\\Structures\\Debris\\lilgib1.kit",
    "Models\\Structures\\Debris\\lilgib2.kit", "Models\\Structures\\Debris\\lilgib3.kit",
};
const char* const Gibs::kSphereKit = "Models\\Structures\\Debris\\explodesphere1.kit";

Gibs::Gibs()
    : mPieceCount(0), mBurstScale(1.0f), mNotLaunched(true), mAge(0.0f), mSphere(nullptr), mDrawFlags(0), mStyle(0)
{
    // Only this constructor draws the angle. A clone copies the source's angle and takes no number
    // from gDebrisRandom.
    mSphereOrientation = Quat(Vector3::kZAxis, gDebrisRandom.UniformFloat(0.0f, 3.14f));
}

Gibs::~Gibs() = default;

GameObject* Gibs::Clone() const
{
    // Gives null when memory runs out instead of throwing. The copy includes mNotLaunched and
    // mAge, so a clone of an unlaunched burst still launches itself on its first update.
    return new (std::nothrow) Gibs(*this);
}

void Gibs::PreloadModels(KitLibrary& library)
{
    for (const char* name : kDebrisKits)
        library.GetModelKit(name);
    library.GetModelKit(kSphereKit);
}

void Gibs::PreloadTextures()
{
    for (const char* name : kScorchTextures)
        gRenderer.GetMaterial(name, true);
    for (int style = 0; style <= kMaxStyle; ++style) {
        gRenderer.GetMaterial(kFlashTextures[style], true);
        gRenderer.GetMaterial(kRingTextures[style], true);
    }
}

void Gibs::SetupScorch()
{
    const int pick = gDebrisRandom.UniformInt(0, static_cast<int>(std::size(kScorchTextures)) - 1);
    mScorch.Initialize(kScorchTextures[pick], kScorchHalfSize, kScorchHalfSize, false, 0);
}

void Gibs::SetupSprites(int style)
{
    // These are only starting sizes: while the burst is growing, each Update replaces them with
    // sizes worked out from the age.
    mFlash.Initialize(kFlashTextures[style], Vector3(mBurstScale, mBurstScale, mBurstScale), false, 0, 0);
    const float ring = 10.0f * mBurstScale;
    mRing.Initialize(kRingTextures[style], Vector3(ring, ring, ring), false, 0, 1);
}

void Gibs::PickKits()
{
    for (Piece& piece : mPieces)
        piece.mKit = FindKit(kDebrisKits[gDebrisRandom.UniformInt(0, kDebrisKitCount - 1)]);
    mSphere = FindKit(kSphereKit);
}

// mPosition must be set before the call, since the pieces start from it. mAge is not reset, so
// flash and ring play from their beginning only on a burst that has not aged yet.
void Gibs::Launch(int pieces, const Vector3& direction, float scale, int flags, int style)
{
    // Keeps the loops over mPieces inside the array: a request for 9 pieces launches 6, a negative
    // one launches none.
    mPieceCount = std::clamp(pieces, 0, kMaxPieces);
    mDirection = direction;
    mBurstScale = scale;
    mDrawFlags = flags;
    mStyle = std::clamp(style, 0, kMaxStyle);
    SetupScorch();
    SetupSprites(mStyle);
    for (int32_t i = 0; i < mPieceCount; ++i) {
        Piece& piece = mPieces[i];
        piece.mActive = true;
        piece.mPosition = mPosition;
        // One statement for each component keeps the order of the random draws fixed. The vertical
        // spread is 0.2 against 1.0 sideways, so the height of the throw follows the given
        // direction more closely.
        const float vx = gDebrisRandom.Spread(direction.x, 1.0f) * kLaunchSpeed;
        const float vy = gDebrisRandom.Spread(direction.y, 1.0f) * kLaunchSpeed;
        const float vz = gDebrisRandom.Spread(direction.z, 0.2f) * kLaunchSpeed;
        piece.mVelocity = Vector3(vx, vy, vz);
        piece.mSpinAxis = RandomUnitVector();
        piece.mOrientation = Quat(piece.mSpinAxis, 0.0f);
        piece.mScale = kPieceScale;
        piece.mBounces = 0;
        piece.mKit = FindKit(kDebrisKits[gDebrisRandom.UniformInt(0, kDebrisKitCount - 1)]);
    }
    mSphere = FindKit(kSphereKit);
    mNotLaunched = false;
}

void Gibs::MovePiece(Piece& piece, float dt)
{
    const float ground = GroundHeight(piece.mPosition);
    // A resting piece no longer moves but is put back on the ground at every update, so it follows
    // the terrain if the height there changes.
    if (!piece.mActive) {
        piece.mPosition.z = ground;
        return;
    }
    piece.mPosition = piece.mPosition + piece.mVelocity * dt;
    // Damping and the downward 8 apply once per update, whatever dt is. A long fall therefore
    // levels off at -160, where 0.95 * -160 - 8 gives -160 again.
    piece.mVelocity.x *= 0.95f;
    piece.mVelocity.y *= 0.95f;
    piece.mVelocity.z = piece.mVelocity.z * 0.95f - 8.0f;
    // Computed from the burst's age rather than added up, so no rounding error builds up over the
    // updates.
    piece.mOrientation = Quat(piece.mSpinAxis, mAge * kSpinPerSecond);
    const float under = GroundHeight(piece.mPosition);
    if (!(under > piece.mPosition.z))
        return;
    piece.mPosition.z = under;
    // The rebound keeps 0.6 of the impact speed less 12: a piece landing at -100 leaves at 48.
    piece.mVelocity.z = -0.6f * piece.mVelocity.z - 12.0f;
    const int32_t before = piece.mBounces++;
    // Rests on the fifth contact at the latest, or sooner when the rebound is below 12, which
    // means an impact slower than 40. Landing at -30 gives 18 - 12 = 6, so the piece stops there.
    if (before > 3 || piece.mVelocity.z < 12.0f) {
        piece.mVelocity = Vector3(0.0f, 0.0f, 0.0f);
        piece.mActive = false;
    }
}

void Gibs::Update(float dt)
{
    // Called by name: a burst nobody launched starts itself with four pieces.
    if (mNotLaunched)
        Gibs::Launch(4, Vector3(0.0f, 0.0f, 1.0f), 1.0f, 3, 0);
    mAge += dt;
    // A larger scale makes growth faster, not bigger: the flash stops just short of 100 and the
    // ring short of 200. At scale 2 that takes 0.25 seconds, and the sprites then hold their size
    // while they finish fading.
    const float k = mAge * mBurstScale;
    if (k < kGrowTime) {
        mFlash.SetSize(Vector3(k * kFlashGrowth, k * kFlashGrowth, k * kFlashGrowth));
        mRing.SetSize(Vector3(k * kRingGrowth, k * kRingGrowth, k * kRingGrowth));
    }
    for (int32_t i = 0; i < mPieceCount; ++i)
        MovePiece(mPieces[i], dt);
    GameObject::Update(dt);
}

void Gibs::DrawModels(int32_t pass)
{
    const Vector3 scale(kPieceScale, kPieceScale, kPieceScale);
    // Pieces at rest are drawn too, so debris stays on the ground for as long as the burst exists.
    for (int32_t i = 0; i < mPieceCount; ++i) {
        const Piece& piece = mPieces[i];
        if (piece.mKit != nullptr)
            piece.mKit->Draw(piece.mPosition, piece.mOrientation, scale, 0, 0, pass);
    }
}

void Gibs::DrawBlended(int32_t pass)
{
    Vector3 facing;
    if (!GetEffectFacing(pass, facing))
        return;
    EffectBlending blending(EffectBlending::ColorKey::kOffWhereSupported);
    if (mDrawFlags & kDrawScorchAndDebris)
        mScorch.Draw(mPosition, mSphereOrientation, 1.0f, 1.0f);
    if (mAge < kGrowTime) {
        WorldSprite::TintedDraw glow;
        glow.mPosition = mPosition;
        // The fade starts at about half opacity: alpha is 127 at age 0, 63 at 0.25 seconds and 0
        // near the end.
        glow.mAlpha = static_cast<int32_t>((kGrowTime - mAge) * 255.0f);
        glow.mColor = kBurstTint;
        glow.mFacing = facing;
        mFlash.DrawTinted(glow);
        glow.mFacing = Vector3::kZAxis;
        // Height is measured from the water where that lies above the ground, so a burst just over
        // a lake counts as a ground burst. Minus infinity then sets no lower limit on the ring's
        // height.
        const bool onGround =
            mPosition.z - GroundDrape::FloorHeight(mPosition.x, mPosition.y) <= kGroundBurstHeight;
        mRing.DrawTintedOnGround(glow, onGround ? -HUGE_VALF : mPosition.z);
    }
    // b is both the sphere's size and its clock: it reaches 0.5 after 0.25 seconds at scale 1, and
    // after 0.125 seconds at scale 2.
    const float b = mBurstScale * mAge * 2.0f;
    if (b < kGrowTime && mSphere != nullptr) {
        // The kit is shared with other bursts through the library, so the alpha is set again
        // before each draw.
        mSphere->SetAlpha(kSphereAlpha, 0, 0);
        const Quat turn = QuatMultiply(Quat(Vector3::kZAxis, mAge * kSphereTurnPerSecond), mSphereOrientation);
        mSphere->Draw(mPosition, turn, Vector3(b, b, b), 0, 0, pass);
    }
}

void Gibs::Draw(int32_t pass)
{
    if ((pass & kPassEffects) == 0) {
        if (mDrawFlags & kDrawScorchAndDebris)
            DrawModels(pass);
        return;
    }
    DrawBlended(pass);
}

// ---- binary state ----

bool Gibs::SaveState(std::ostream& out)
{
    if (!VisibleObject::SaveState(out))
        return false;
    // The count comes first because it tells LoadState how many piece records follow. The order
    // and types of all these writes must match the reads there.
    WriteStateInt32(out, mPieceCount);
    for (int32_t i = 0; i < mPieceCount; ++i) {
        const Piece& piece = mPieces[i];
        WriteStateFlag(out, piece.mActive);
        WriteVector3(out, piece.mPosition);
        WriteVector3(out, piece.mVelocity);
        WriteQuat(out, piece.mOrientation);
        WriteVector3(out, piece.mSpinAxis);
        WriteFloatBinary(out, piece.mScale);
        WriteStateInt32(out, piece.mBounces);
    }
    WriteVector3(out, mDirection);
    WriteFloatBinary(out, mBurstScale);
    WriteStateFlag(out, mNotLaunched);
    WriteFloatBinary(out, mAge);
    WriteQuat(out, mSphereOrientation);
    WriteStateInt32(out, mDrawFlags);
    return out.good();
}

bool Gibs::LoadState(std::istream& in)
{
    if (!VisibleObject::LoadState(in))
        return false;
    int32_t count = 0;
    if (!ReadStateInt32(in, count))
        return false;
    // Tested before any piece is read, because the count bounds the writes into a fixed array. The
    // fail bit lets later reads from the stream fail as well.
    if (count < 0 || count > kMaxPieces) {
        gLogStream << "Gibs: state holds " << count << " pieces, at most " << kMaxPieces << " fit\n";
        gLogStream.Flush();
        in.setstate(std::ios::failbit);
        return false;
    }
    Piece pieces[kMaxPieces];
    for (int32_t i = 0; i < count; ++i) {
        Piece& piece = pieces[i];
        ReadStateFlag(in, piece.mActive);
        ReadVector3(in, piece.mPosition);
        ReadVector3(in, piece.mVelocity);
        ReadQuat(in, piece.mOrientation);
        ReadVector3(in, piece.mSpinAxis);
        ReadFloatBinary(in, piece.mScale);
        ReadStateInt32(in, piece.mBounces);
    }
    Vector3 direction;
    float scale = 1.0f;
    bool notLaunched = true;
    float age = 0.0f;
    Quat sphere;
    int32_t flags = 0;
    ReadVector3(in, direction);
    ReadFloatBinary(in, scale);
    ReadStateFlag(in, notLaunched);
    ReadFloatBinary(in, age);
    ReadQuat(in, sphere);
    ReadStateInt32(in, flags);
    if (!in.good())
        return false;
    // Only a whole state replaces the burst.
    mPieceCount = count;
    // Copies all six, so slots beyond the count return to their defaults instead of keeping old
    // pieces.
    std::copy(std::begin(pieces), std::end(pieces), std::begin(mPieces));
    mDirection = direction;
    mBurstScale = scale;
    mNotLaunched = notLaunched;
    mAge = age;
    mSphereOrientation = sphere;
    mDrawFlags = flags;
    mStyle = 0;
    // Kits are picked at random again, so debris may look different after loading while its motion
    // carries on from the saved values.
    PickKits();
    // An unlaunched burst needs no sprites yet, since Launch sets them up on the next update.
    if (!mNotLaunched) {
        SetupScorch();
        SetupSprites(0);
    }
    return true;
}
