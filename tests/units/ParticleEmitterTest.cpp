// The particle pool: emission clock, damping, lifetimes, the capacity limit
// and which records are drawn.
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures/LogCapture.h"
#include "units/EffectRandom.h"
#include "units/ParticleEmitters.h"
#include "units/WorldSprite.h"

namespace {

// Emits at the emitter position with a fixed velocity.
class StillEmitter : public ParticleEmitter
{
public:
    // Sets only position and velocity, then hands the record to StartParticle. The index must lie
    // within the capacity given to Init, since it goes into mRecords as it is.
    void Emit(int32_t index) override
    {
        Particle& p = *mRecords[static_cast<size_t>(index)];
        p.mPosition = mEmitterPosition;
        p.mVelocity = Vector3(10.0f, 0.0f, 0.0f);
        StartParticle(p, index);
    }
};

// Activation comes last and is needed, because Update does nothing on an inactive emitter.
// EXPECT_TRUE lets the calling test run on after a failed Init.
void Start(StillEmitter& emitter, int capacity, float rate, float lifetime)
{
    EXPECT_TRUE(emitter.Init(capacity, rate, Transform()));
    emitter.SetLifetime(lifetime);
    emitter.Activate();
}

} // namespace

TEST(ParticleEmitterTest, EmissionClockAtTenthSecondSteps)
{
    struct Case
    {
        const char* name;
        float rate;
        std::vector<int> liveAfterEachUpdate;
        // Read with the same index as liveAfterEachUpdate, whose size bounds the loop, so both
        // lists of a row need the same length. In the row with rate 0 nothing ever resets the
        // clock, and it grows by 0.2 per step.
        std::vector<float> clockAfterEachUpdate;
    };
    const Case cases[] = {
        // int(0.1 x 4) = 0: the step counts twice (0.2); then int(0.3 x 4) = 1.
        {"rate 4: one every second update", 4.0f, {0, 1, 1, 2, 2, 3}, {0.2f, 0.0f, 0.2f, 0.0f, 0.2f, 0.0f}},
        // int(1.5) = 1, the remainder is dropped.
        {"rate 15: one per update", 15.0f, {1, 2, 3, 4}, {0.0f, 0.0f, 0.0f, 0.0f}},
        {"rate 0: none", 0.0f, {0, 0, 0}, {0.2f, 0.4f, 0.6f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StillEmitter emitter;
        ASSERT_TRUE(emitter.Init(10, c.rate, Transform()));
        // Lifetime 100 and capacity 10 keep deaths and the pool limit out of the table: the
        // longest row runs 0.6 seconds and ends with four live particles.
        emitter.SetLifetime(100.0f);
        emitter.Activate();
        for (size_t i = 0; i < c.liveAfterEachUpdate.size(); ++i) {
            emitter.Update(0.1f, Vector3(1, 1, 1), Vector3(0, 0, 1));
            EXPECT_EQ(emitter.GetLiveCount(), c.liveAfterEachUpdate[i]) << "update " << i;
            EXPECT_NEAR(emitter.GetClock(), c.clockAfterEachUpdate[i], 1e-6f) << "update " << i;
        }
    }
}

TEST(ParticleEmitterTest, VelocityDampsPerUpdateAndParticlesDieAfterTheirLifetime)
{
    StillEmitter emitter;
    // 15 x 0.1 gives 1.5, cut to one particle in the first update. The lifetime 0.55 sits midway
    // between two steps, so rounding in the summed age cannot move the death to another update.
    Start(emitter, 4, 15.0f, 0.55f);
    emitter.Update(0.1f, Vector3(1, 1, 1), Vector3(0, 0, 1));
    ASSERT_TRUE(emitter.IsLive(0));
    // With no further emission, record 0 stays the only particle, and the final live count of zero
    // speaks for it alone.
    emitter.SetRate(0.0f);
    for (int k = 1; k <= 5; ++k) {
        emitter.Update(0.1f, Vector3(1, 1, 1), Vector3(0, 0, 1));
        // The update that emits does not damp, so k counts the later ones: 10 becomes 9.5 after
        // the first and about 7.74 after the fifth.
        EXPECT_NEAR(emitter.GetParticle(0).mVelocity.x, 10.0f * std::pow(0.95f, static_cast<float>(k)), 1e-4f);
        // Both positions agree once Update returns, so the last step's movement cannot be read
        // from the pair afterwards.
        EXPECT_EQ(emitter.GetParticle(0).mPreviousPosition, emitter.GetParticle(0).mPosition);
    }
    EXPECT_TRUE(emitter.IsLive(0)); // age 0.5
    emitter.Update(0.1f, Vector3(1, 1, 1), Vector3(0, 0, 1));
    EXPECT_FALSE(emitter.IsLive(0)); // age 0.6 > 0.55
    EXPECT_EQ(emitter.GetLiveCount(), 0);
}

// The rate would give one particle in this step if the emitter were active. Without Activate even
// the clock stands still.
TEST(ParticleEmitterTest, InactiveEmitterDoesNothing)
{
    StillEmitter emitter;
    ASSERT_TRUE(emitter.Init(4, 15.0f, Transform()));
    emitter.Update(0.1f, Vector3(1, 1, 1), Vector3(0, 0, 1));
    EXPECT_EQ(emitter.GetLiveCount(), 0);
    EXPECT_EQ(emitter.GetClock(), 0.0f);
}

// Each update asks for about ten particles, far more than the three records, and the long lifetime
// frees none of them during the half second.
TEST(ParticleEmitterTest, FullPoolEmitsNoMore)
{
    StillEmitter emitter;
    Start(emitter, 3, 100.0f, 100.0f);
    for (int i = 0; i < 5; ++i)
        emitter.Update(0.1f, Vector3(1, 1, 1), Vector3(0, 0, 1));
    EXPECT_EQ(emitter.GetLiveCount(), 3);
}

TEST(ParticleEmitterTest, PoolIsCappedAt2048Records)
{
    CapturedLog log;
    StillEmitter emitter;
    EXPECT_FALSE(emitter.Init(2049, 1.0f, Transform()));
    // A refused Init adds no records, which is why the same emitter can still take the full 2048
    // below.
    EXPECT_EQ(emitter.GetCapacity(), 0);
    EXPECT_FALSE(emitter.Init(-1, 1.0f, Transform()));
    EXPECT_TRUE(log.Contains("ParticleEmitter::Init"));
    EXPECT_TRUE(emitter.Init(2048, 1.0f, Transform()));
    EXPECT_EQ(emitter.GetCapacity(), 2048);
    // Appending past the cap is refused too.
    EXPECT_FALSE(emitter.Init(1, 1.0f, Transform()));
}

// The emitter is never activated, so the values read are those Init left behind. GetParticle may
// be called for a record that is not live.
TEST(ParticleEmitterTest, NewRecordsAreZeroed)
{
    StillEmitter emitter;
    ASSERT_TRUE(emitter.Init(8, 0.0f, Transform()));
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(emitter.IsLive(i));
        EXPECT_EQ(emitter.GetParticle(i).mPosition, Vector3(0, 0, 0));
        EXPECT_EQ(emitter.GetParticle(i).mAge, 0.0f);
    }
}

TEST(ParticleEmitterTest, ConcreteEmittersPlaceAndAimTheirParticles)
{
    // The seed belongs to no single emitter, so it is set once before any of them draws.
    // Reordering the updates below may change the particles.
    SeedEffectRandom(42);
    Transform frame;
    frame.Rotate(Vector3::kZAxis, 1.5707964f);
    // The frame's origin lies far from the position passed to Update, so the checks can tell which
    // of the two an emitter uses.
    frame.mT = Vector3(100, 0, 0);

    BoxJetParticleEmitter jetBox;
    ASSERT_TRUE(jetBox.Setup(20, 15.0f, frame, Vector3(0, 0, 10), Vector3(5, 5, 20), Vector3(0, 0, 1)));
    jetBox.SetSpeed(60.0f, 10.0f);
    jetBox.SetLifetime(8.0f);
    jetBox.Activate();

    JetParticleEmitter jet;
    ASSERT_TRUE(jet.Setup(20, 15.0f, frame, Vector3(1, 2, 3), Vector3(1, 0, 0), 30.0f));
    jet.SetSpeed(0.0f, 0.0f);
    jet.SetLifetime(2.0f);
    jet.Activate();

    BoxParticleEmitter box;
    ASSERT_TRUE(box.Setup(20, 15.0f, frame, Vector3(0, 0, 0), Vector3(2, 2, 2)));
    box.SetSpeed(3.0f, 0.0f);
    box.SetLifetime(2.0f);
    box.Activate();

    const Vector3 at(50, 60, 70);
    // Ten steps make one second, below the shortest lifetime of two, so record 0 is still the
    // first particle in all three emitters.
    for (int i = 0; i < 10; ++i) {
        jetBox.Update(0.1f, at, Vector3(0, 0, 1));
        jet.Update(0.1f, at, Vector3(0, 1, 0));
        box.Update(0.1f, at, Vector3(0, 0, 1));
    }
    // The box jet's first particle was emitted within the box about
    // position + offset and rose ever since.
    ASSERT_TRUE(jetBox.IsLive(0));
    const Particle& rising = jetBox.GetParticle(0);
    // The tolerance is half the box's width of 5. The centre is the position given to Update, not
    // the frame's origin at x = 100.
    EXPECT_NEAR(rising.mPosition.x, 50.0f, 2.5f);
    EXPECT_NEAR(rising.mPosition.y, 60.0f, 2.5f);
    EXPECT_EQ(rising.mVelocity.x, 0.0f);
    EXPECT_GT(rising.mVelocity.z, 0.0f);
    EXPECT_GT(rising.mPosition.z, 70.0f);
    // The jet without speed leaves its smoke where it was made.
    ASSERT_TRUE(jet.IsLive(0));
    // Exact comparison works because the speed is zero: (50, 60, 70) plus the offset (1, 2, 3),
    // which the frame's rotation does not turn.
    EXPECT_EQ(jet.GetParticle(0).mPosition, Vector3(51, 62, 73));
    // The box emitter flies outward from its centre, through the frame.
    ASSERT_TRUE(box.IsLive(0));
    const Particle& outward = box.GetParticle(0);
    // This emitter works from the frame's origin and ignores the position given to Update. A
    // positive dot product means the particle moves away from that centre.
    const Vector3 fromCentre = outward.mPosition - Vector3(100, 0, 0);
    EXPECT_GT(fromCentre.Dot(outward.mVelocity), 0.0f);
    EXPECT_LE(std::fabs(outward.mRotation), 3.1415870f);
}

TEST(ParticleEmitterTest, FixedSeedRepeatsTheParticles)
{
    auto run = [] {
        // Seeding inside the lambda restarts the sequence for each run; otherwise the second run
        // would go on where the first stopped.
        SeedEffectRandom(7);
        BoxJetParticleEmitter emitter;
        emitter.Setup(30, 4.0f, Transform(), Vector3(0, 0, 10), Vector3(5, 5, 20), Vector3(0, 0, 1));
        emitter.SetSpeed(15.0f, 5.0f);
        emitter.SetLifetime(2.0f);
        emitter.Activate();
        for (int i = 0; i < 20; ++i)
            emitter.Update(0.1f, Vector3(10, 10, 0), Vector3(0, 0, 1));
        std::vector<float> values;
        // Walks the whole capacity, not just live records. About ten of the 30 are used in 20
        // updates at rate 4, and the rest compare as zeros.
        for (int i = 0; i < emitter.GetCapacity(); ++i) {
            const Particle& p = emitter.GetParticle(i);
            values.insert(values.end(), {p.mPosition.x, p.mPosition.y, p.mPosition.z, p.mRotation});
        }
        return values;
    };
    // Vector equality has no tolerance, so every float must repeat exactly.
    EXPECT_EQ(run(), run());
}
