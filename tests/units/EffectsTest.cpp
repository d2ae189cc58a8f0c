// The effect classes' set-up and motion: flashes, explosions, smoke stacks,
// impacts and missile trails, and their places in the class table.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <typeinfo>

#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/WorldChecksum.h"
#include "units/Explosion.h"
#include "units/ImpactEffect.h"
#include "units/MachineGunMuzzleFlash.h"
#include "units/MissileTrail.h"
#include "units/MuzzleFlash.h"
#include "units/SmokeStack.h"
#include "world/ObjectClassRegistry.h"
#include "world/ObjectManager.h"
#include "world/PhysicalTestWorld.h"

namespace {

// Each test gets a fresh world, built before the test body runs and torn down after the body's
// local effects are destroyed.
class EffectsTest : public ::testing::Test
{
protected:
    physicaltest::PhysicalWorld mWorld;
};

} // namespace

TEST_F(EffectsTest, ClassTableMakesEveryEffect)
{
    const char* names[] = {"SpecialFX",  "MuzzleFlash", "MachineGunMuzzleFlash", "Explosion", "MissileTrail",
                           "Gibs",       "SmokeStack",  "Snow",                  "ImpactEffect"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // The factory hands back a raw pointer, so the unique_ptr takes ownership and frees the
        // object at the end of each pass.
        std::unique_ptr<GameObject> object(CreateObjectByClassName(name));
        ASSERT_NE(object, nullptr);
        EXPECT_NE(object->mFlags & kFlagSpecialFX, 0u);
        EXPECT_NE(object->mFlags & kFlagVisibleObject, 0u);
        // A clone is of the same class.
        std::unique_ptr<GameObject> clone(object->Clone());
        ASSERT_NE(clone, nullptr);
        // typeid on the dereferenced pointers compares run-time classes, so a class that merely
        // inherited its parent's Clone would be caught here.
        EXPECT_EQ(typeid(*clone), typeid(*object));
    }
    // Tread marks come from the same class table but do not carry the special effects flag.
    std::unique_ptr<GameObject> mark(CreateObjectByClassName("TreadMark"));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->mFlags & kFlagSpecialFX, 0u);
}

TEST_F(EffectsTest, MuzzleFlashShowsNineCellsThenHoldsTheLast)
{
    MuzzleFlash flash;
    EXPECT_EQ(flash.mScale, Vector3(10, 10, 10));
    EXPECT_EQ(flash.mSprite->mFrameCount, 9);
    // No frame is numbered -1, so the first frame shown counts as a change too. The 60 steps cover
    // two seconds: frames 0 to 8 give nine changes, and an animation that looped would give more.
    int lastFrame = -1;
    int changes = 0;
    for (int i = 0; i < 60; ++i) {
        flash.Move(1.0f / 30.0f);
        if (flash.mSprite->mFrame != lastFrame) {
            ++changes;
            lastFrame = flash.mSprite->mFrame;
        }
    }
    EXPECT_EQ(changes, 9);
    EXPECT_EQ(flash.mSprite->mFrame, 8);
    Explosion blast;
    EXPECT_EQ(blast.mSprite->mFrameCount, 9);
    // One step far longer than the animation must land on the last frame, not run past it.
    blast.Move(2.0f);
    EXPECT_EQ(blast.mSprite->mFrame, 8);
}

TEST_F(EffectsTest, MachineGunFlashRemembersItsWeapon)
{
    MachineGunMuzzleFlash flash;
    EXPECT_EQ(flash.mLauncherId, kNoObjectId);
    MessageArg weapon(static_cast<uint32_t>(77));
    flash.HandleMessage(kMsgSetLauncher, &weapon, nullptr);
    EXPECT_EQ(flash.mLauncherId, 77u);
    // Its other messages are the flash's: the weapon rescales it.
    MessageArg scale(Vector3(2, 2, 2));
    flash.HandleMessage(kMsgSetScale, &scale, nullptr);
    EXPECT_EQ(flash.mScale, Vector3(2, 2, 2));
    // No such weapon: it stays where it is.
    flash.mPosition = Vector3(1, 2, 3);
    // Id 77 belongs to no object in this world, so Move finds no weapon to follow and must leave
    // the position alone.
    flash.Move(0.1f);
    EXPECT_EQ(flash.mPosition, Vector3(1, 2, 3));
}

TEST_F(EffectsTest, SmokeStackKinds)
{
    struct Case
    {
        int kind;
        bool burns;
        int32_t capacity;
        float rate;
        float speed;
        float speedRange;
        float lifetime;
    };
    // Kinds 0 and 2 burn. Kind 1 and the unknown kind -5 get the smoke sprite but neither fire nor
    // emitter, so their zero columns are placeholders that the loop skips before comparing.
    const Case cases[] = {
        {0, true, 30, 4.0f, 15.0f, 0.0f, 2.0f},
        {1, false, 0, 0.0f, 0.0f, 0.0f, 0.0f},
        {2, true, 120, 12.0f, 60.0f, 10.0f, 8.0f},
        {-5, false, 0, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SmokeStack stack;
        stack.Setup(3, 10, 1.0f, c.kind);
        EXPECT_EQ(stack.mKind, c.kind);
        ASSERT_NE(stack.mSmoke, nullptr);
        EXPECT_EQ(stack.mSmoke->mFrameCount, 16);
        EXPECT_EQ(stack.mFire != nullptr, c.burns);
        // This has to be an ASSERT, because the checks further down dereference the emitter of a
        // burning kind.
        ASSERT_EQ(stack.mEmitter != nullptr, c.burns);
        if (!c.burns)
            continue;
        EXPECT_EQ(stack.mEmitter->GetCapacity(), c.capacity);
        EXPECT_EQ(stack.mEmitter->mRate, c.rate);
        EXPECT_EQ(stack.mEmitter->mSpeedCentre, c.speed);
        EXPECT_EQ(stack.mEmitter->mSpeedRange, c.speedRange);
        EXPECT_EQ(stack.mEmitter->mParticleLifetime, c.lifetime);
        // The height of 10 matches the second argument given to Setup.
        EXPECT_EQ(stack.mEmitter->mOffset, Vector3(0, 0, 10));
        EXPECT_TRUE(stack.mEmitter->mActive);
    }
}

TEST_F(EffectsTest, SmokeStackSitsOnTheGroundAndStopsSmokingNearItsEnd)
{
    SmokeStack stack;
    stack.Setup(3, 20, 2.0f, SmokeStack::kLarge);
    stack.mLifetime = 6.0f;
    // The stack starts at height 99, well above the ground set on the next line, so a z of 4 can
    // only come from Move putting it down.
    stack.mPosition = Vector3(50, 50, 99);
    mWorld.mTerrain.mGroundHeight = 4.0f;
    stack.Move(0.1f);
    EXPECT_EQ(stack.mPosition.z, 4.0f);
    EXPECT_GT(stack.mEmitter->mRate, 0.0f);
    EXPECT_EQ(stack.mEmitter->GetLiveCount(), 1);
    // The two lifetimes bracket the cut-off: at 6.0 the stack still emits, at 4.9 the next Move
    // sets the rate to zero.
    stack.mLifetime = 4.9f;
    stack.Move(0.1f);
    EXPECT_EQ(stack.mEmitter->mRate, 0.0f);
    // A copy of a burning stack burns alike.
    std::unique_ptr<GameObject> copy(stack.Clone());
    auto* clone = dynamic_cast<SmokeStack*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->mKind, SmokeStack::kLarge);
    ASSERT_NE(clone->mEmitter, nullptr);
    EXPECT_EQ(clone->mEmitter->GetCapacity(), 120);
    // A template (never set up) copies as never set up.
    SmokeStack blank;
    std::unique_ptr<GameObject> blankCopy(blank.Clone());
    EXPECT_EQ(dynamic_cast<SmokeStack*>(blankCopy.get())->mSmoke, nullptr);
}

TEST_F(EffectsTest, ImpactDriftsWithItsVelocity)
{
    ImpactEffect impact;
    // The last three arguments are the velocity (10, 0, -5). Over 0.1 seconds x goes from 1 to 2
    // and z from 1 to 0.5, while 20 frames a second brings the sprite to frame 2.
    impact.Setup(2.0f, 10.0f, 0.0f, -5.0f);
    ASSERT_NE(impact.mSprite, nullptr);
    EXPECT_EQ(impact.mSprite->mFrameCount, 4);
    EXPECT_FLOAT_EQ(impact.mSprite->mFramesPerSecond, 20.0f);
    impact.mPosition = Vector3(1, 1, 1);
    impact.Move(0.1f);
    EXPECT_FLOAT_EQ(impact.mPosition.x, 2.0f);
    EXPECT_FLOAT_EQ(impact.mPosition.z, 0.5f);
    EXPECT_FLOAT_EQ(impact.mAge, 0.1f);
    EXPECT_EQ(impact.mSprite->mFrame, 2);
}

TEST_F(EffectsTest, MissileTrailStopsSmokingOnceItsMissileIsGone)
{
    // Unlike a smoke stack, the trail needs no Setup call: its emitter exists as soon as it is
    // constructed.
    MissileTrail trail;
    ASSERT_NE(trail.mEmitter, nullptr);
    EXPECT_EQ(trail.mEmitter->GetCapacity(), 75);
    EXPECT_EQ(trail.mEmitter->mRate, 15.0f);
    EXPECT_EQ(trail.mEmitter->mParticleLifetime, 2.0f);
    trail.mPosition = Vector3(10, 10, 10);
    trail.Move(0.1f);
    // 15 particles a second over 0.1 seconds makes 1.5, of which only the whole one is born.
    EXPECT_EQ(trail.mEmitter->GetLiveCount(), 1);
    // The star pulses with the trail's age.
    EXPECT_NEAR(trail.mStar->mVertices[0].x, (std::cos(0.6f) + 1.0f) * 30.0f * 0.5f, 1e-4f);
    // The missile's end gives the trail its lifetime.
    trail.mLifetime = 5.0f;
    trail.Move(0.1f);
    EXPECT_EQ(trail.mEmitter->mRate, 0.0f);
    // A zero rate stops new particles only. The one already out lives for 2 seconds, so it is
    // still counted here.
    EXPECT_EQ(trail.mEmitter->GetLiveCount(), 1);
}

// Effects are each machine's own: making them, letting them play and
// letting them go leaves the battle's checksum (the shared objects and the
// generators game logic draws from) as it was, so a copy of a network game
// or a resumed journal that makes other effects plays the same battle.
TEST_F(EffectsTest, EffectsLeaveTheBattleChecksumAlone)
{
    struct Case
    {
        const char* name;
        bool goesWithItsLifetime; // snow is the mission's weather and stays
    };
    const Case cases[] = {{"MuzzleFlash", true}, {"MachineGunMuzzleFlash", true}, {"Explosion", true},
                          {"MissileTrail", true}, {"Gibs", true},                   {"SmokeStack", true},
                          {"Snow", false},        {"ImpactEffect", true},           {"TreadMark", true}};
    for (const Case& c : cases) {
        GameObject* made = CreateObjectByClassName(c.name);
        ASSERT_NE(made, nullptr) << c.name;
        // The template is named after its class, so the creation call below can ask for it by the
        // same string.
        made->mTemplateName = c.name;
        mWorld.Objects().AddTemplate(made);
    }
    // The baseline is taken once all templates are in place, so it is compared only with what live
    // effects do.
    const uint64_t before = WorldChecksum::OfBattle();
    // A checksum stuck at zero would make the comparisons below pass without proving anything.
    ASSERT_NE(before, 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector3 at(100, 100, 0);
        GameObject* effect = mWorld.Arb().CreateObjectFromTemplate(c.name, 0, &at);
        ASSERT_NE(effect, nullptr);
        effect->mLifetime = 2.0f;
        // The templates were never set up, so these two kinds get their Setup here, before the
        // first update.
        if (auto* smoke = dynamic_cast<SmokeStack*>(effect))
            smoke->Setup(3, 20, 2.0f, 2);
        if (auto* impact = dynamic_cast<ImpactEffect*>(effect))
            impact->Setup(1.0f, 5.0f, 0.0f, 0.0f);
        // The id is kept because the manager may delete the effect during Update, after which the
        // pointer must not be used.
        const uint32_t id = effect->mId;
        for (int tick = 0; tick < 10; ++tick)
            mWorld.Objects().Update(0.1f);
        // Ten ticks of 0.1 seconds are half of the 2 second lifetime. The effect must still exist
        // here, or the checksum would be compared with nothing playing.
        ASSERT_NE(mWorld.Objects().FindObject(id), nullptr) << "still playing";
        EXPECT_EQ(WorldChecksum::OfBattle(), before) << "while it plays";
        // Twenty more ticks bring the total to 3 seconds, a full second past the lifetime.
        for (int tick = 0; tick < 20; ++tick)
            mWorld.Objects().Update(0.1f);
        if (c.goesWithItsLifetime) {
            EXPECT_EQ(mWorld.Objects().FindObject(id), nullptr) << "gone with its lifetime";
        }
        EXPECT_EQ(WorldChecksum::OfBattle(), before) << "after it played";
    }
}
