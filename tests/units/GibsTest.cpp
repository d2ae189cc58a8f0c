// Debris bursts: launching, the pieces' flight and bounces, and the binary
// state with its checks.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "fixtures/LogCapture.h"
#include "units/EffectRandom.h"
#include "units/Gibs.h"
#include "world/PhysicalTestWorld.h"

namespace {

// Fixture for the debris burst tests. They launch a burst directly or let its first update do it,
// step it with Update, and read the piece fields. State passes through string streams as raw
// bytes, so a test can compare, cut or patch it.
class GibsTest : public ::testing::Test
{
protected:
    // Launches draw random numbers, so a fixed seed repeats the same throws on each run. mWorld is
    // built before this body, so its construction cannot shift the sequence.
    GibsTest() { SeedEffectRandom(5); }

    Gibs& AddGibs(const Vector3& at = Vector3(100, 100, 0))
    {
        return mWorld.Add<Gibs>(at);
    }

    physicaltest::PhysicalWorld mWorld;
};

// A failed save is a non-fatal failure here: the bytes written so far still come back.
std::string Saved(Gibs& gibs)
{
    std::ostringstream out;
    EXPECT_TRUE(gibs.SaveState(out));
    return out.str();
}

} // namespace

TEST_F(GibsTest, UnlaunchedBurstLaunchesFourPiecesOnItsFirstUpdate)
{
    Gibs& gibs = AddGibs();
    EXPECT_TRUE(gibs.mNotLaunched);
    gibs.Update(0.05f);
    EXPECT_FALSE(gibs.mNotLaunched);
    EXPECT_EQ(gibs.mPieceCount, 4);
    EXPECT_EQ(gibs.mDrawFlags, 3);
    for (int i = 0; i < 4; ++i) {
        const Gibs::Piece& piece = gibs.mPieces[i];
        EXPECT_TRUE(piece.mActive) << i;
        // The slowest throw is 120 x 0.8 = 96, so a bound of 80 leaves 16 for the pull of one 0.05
        // s update.
        EXPECT_FLOAT_EQ(piece.mScale, 0.33f);
        // Thrown upwards: z speed 120 x (1 +- 0.2), less one update's pull.
        EXPECT_GT(piece.mVelocity.z, 80.0f) << i;
    }
    EXPECT_FALSE(gibs.mPieces[4].mActive);
}

TEST_F(GibsTest, LaunchClampsPiecesAndStyle)
{
    struct Case
    {
        int pieces;
        int style;
        int32_t count;
        int32_t clampedStyle;
    };
    // Pieces are held to 0 to 6 and styles to 0 to 3, so 9 and 7 become 6 and 3. A burst of no
    // pieces still counts as launched.
    const Case cases[] = {{0, 2, 0, 2}, {6, 3, 6, 3}, {9, 7, 6, 3}, {-2, -1, 0, 0}};
    for (const Case& c : cases) {
        Gibs gibs;
        gibs.Launch(c.pieces, Vector3(0, 0, 1), 1.0f, 1, c.style);
        EXPECT_EQ(gibs.mPieceCount, c.count) << c.pieces;
        EXPECT_EQ(gibs.mStyle, c.clampedStyle) << c.style;
        EXPECT_FALSE(gibs.mNotLaunched);
    }
}

TEST_F(GibsTest, PiecesStopByTheirFifthGroundContact)
{
    struct Case
    {
        const char* name;
        float dt;
        float scale;
    };
    // The step length decides how deep a piece sinks before its contact is noticed, so coarse,
    // fast throws and very fine steps are both tried.
    const Case cases[] = {{"game steps", 1.0f / 30.0f, 1.0f}, {"long steps", 0.2f, 3.0f}, {"short steps", 0.005f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gibs& gibs = AddGibs();
        gibs.Launch(6, Vector3(0, 0, 1), c.scale, 3, 0);
        int updates = 0;
        auto anyActive = [&] {
            for (int i = 0; i < gibs.mPieceCount; ++i)
                if (gibs.mPieces[i].mActive)
                    return true;
            return false;
        };
        // The cap ends the loop if a piece never rests, and the check after it then fails. At
        // 0.005 s a step it allows 500 s of flight.
        while (anyActive() && updates < 100000) {
            gibs.Update(c.dt);
            ++updates;
            for (int i = 0; i < gibs.mPieceCount; ++i)
                ASSERT_LE(gibs.mPieces[i].mBounces, 5) << i;
        }
        EXPECT_FALSE(anyActive());
        for (int i = 0; i < gibs.mPieceCount; ++i) {
            // At least one bounce shows that the ground stopped the piece. Velocity and height are
            // compared exactly, so stopping must set them outright.
            EXPECT_GE(gibs.mPieces[i].mBounces, 1) << i;
            EXPECT_EQ(gibs.mPieces[i].mVelocity, Vector3(0, 0, 0)) << i;
            EXPECT_EQ(gibs.mPieces[i].mPosition.z, 0.0f) << i;
        }
    }
}

TEST_F(GibsTest, RestingPiecesFollowTheGround)
{
    Gibs& gibs = AddGibs();
    gibs.Launch(1, Vector3(0, 0, 1), 1.0f, 3, 0);
    // Stopped by hand, the piece has no flight left to move it, so its new height can come from
    // the ground alone. Launching first keeps Update from starting a fresh burst.
    gibs.mPieces[0].mActive = false;
    mWorld.mTerrain.mGroundHeight = 7.0f;
    gibs.Update(0.1f);
    EXPECT_EQ(gibs.mPieces[0].mPosition.z, 7.0f);
}

TEST_F(GibsTest, UpdateCountsTheLifetimeDown)
{
    Gibs& gibs = AddGibs();
    gibs.mLifetime = 10.0f;
    gibs.Update(0.5f);
    EXPECT_FLOAT_EQ(gibs.mLifetime, 9.5f);
    EXPECT_FLOAT_EQ(gibs.mAge, 0.5f);
}

TEST_F(GibsTest, BinaryStateRoundTrips)
{
    Gibs& gibs = AddGibs();
    gibs.Launch(5, Vector3(0.5f, 0, 1), 2.0f, 1, 2);
    // Seven steps put the pieces 0.7 s into their flight, so the stored values differ from those
    // at launch.
    for (int i = 0; i < 7; ++i)
        gibs.Update(0.1f);
    const std::string stored = Saved(gibs);
    // VisibleObject's part, then 4 + 5 pieces, then 12 + 4 + 1 + 4 + 16 + 4.
    Gibs reread;
    std::istringstream in(stored);
    ASSERT_TRUE(reread.LoadState(in));
    EXPECT_EQ(reread.mPieceCount, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(reread.mPieces[i].mActive, gibs.mPieces[i].mActive) << i;
        EXPECT_EQ(reread.mPieces[i].mPosition, gibs.mPieces[i].mPosition) << i;
        EXPECT_EQ(reread.mPieces[i].mVelocity, gibs.mPieces[i].mVelocity) << i;
        EXPECT_EQ(reread.mPieces[i].mSpinAxis, gibs.mPieces[i].mSpinAxis) << i;
        EXPECT_EQ(reread.mPieces[i].mBounces, gibs.mPieces[i].mBounces) << i;
    }
    EXPECT_EQ(reread.mDirection, gibs.mDirection);
    EXPECT_EQ(reread.mBurstScale, 2.0f);
    EXPECT_FALSE(reread.mNotLaunched);
    EXPECT_EQ(reread.mAge, gibs.mAge);
    EXPECT_EQ(reread.mDrawFlags, 1);
    // Written again it is the same stream.
    EXPECT_EQ(Saved(reread), stored);
}

TEST_F(GibsTest, BadStatesAreRefusedAndChangeNothing)
{
    Gibs& gibs = AddGibs();
    gibs.Launch(2, Vector3(0, 0, 1), 1.0f, 1, 0);
    const std::string stored = Saved(gibs);
    // Counted back from the end: 41 bytes of closing fields, the two pieces launched above, then
    // the count's own four bytes. A change to the stored layout must be followed here.
    const size_t countAt = stored.size() - (12 + 4 + 1 + 4 + 16 + 4) - 2 * Gibs::kPieceStateSize - 4;
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* logged;
    };
    auto withCount = [&](int32_t count) {
        std::string bytes = stored;
        // Low byte first: 7 becomes 07 00 00 00. The unsigned cast turns -1 into four FF bytes.
        for (int b = 0; b < 4; ++b)
            bytes[countAt + static_cast<size_t>(b)] = static_cast<char>((static_cast<uint32_t>(count) >> (8 * b)) & 0xFF);
        return bytes;
    };
    const Case cases[] = {
        {"seven pieces", withCount(7), "at most 6"},
        {"negative count", withCount(-1), "at most 6"},
        {"huge count", withCount(0x7FFFFFFF), "at most 6"},
        {"cut in a piece", stored.substr(0, countAt + 4 + 10), nullptr},
        {"cut at the end", stored.substr(0, stored.size() - 1), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        Gibs target;
        // A marker value: a load that assigned fields before reading them all would overwrite it,
        // most tellingly when just the last byte is missing.
        target.mAge = 42.0f;
        std::istringstream in(c.bytes);
        EXPECT_FALSE(target.LoadState(in));
        EXPECT_EQ(target.mAge, 42.0f);
        EXPECT_EQ(target.mPieceCount, 0);
        EXPECT_TRUE(target.mNotLaunched);
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.Contains(c.logged));
        }
    }
}

TEST_F(GibsTest, CloneCopiesTheBurst)
{
    Gibs& gibs = AddGibs();
    gibs.Launch(3, Vector3(0, 0, 1), 1.5f, 1, 1);
    gibs.Update(0.1f);
    // The caller owns the clone, so the pointer frees it at the end of the test.
    std::unique_ptr<GameObject> copy(gibs.Clone());
    auto* clone = dynamic_cast<Gibs*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->mPieceCount, 3);
    EXPECT_EQ(clone->mPieces[2].mPosition, gibs.mPieces[2].mPosition);
    EXPECT_EQ(clone->mBurstScale, 1.5f);
    EXPECT_NE(clone->mFlags & kFlagSpecialFX, 0u);
}
