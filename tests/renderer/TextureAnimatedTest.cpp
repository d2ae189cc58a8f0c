// Textures and animated textures: handles, copies and the two ways an
// animation steps through its frames.
#include <gtest/gtest.h>

#include "TextureTestSupport.h"
#include "common/renderer/AnimatedTexture.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/RendererError.h"
#include "common/renderer/Texture.h"
#include "platform/ddraw/FaultInjector.h"

namespace
{
using namespace texture_test;
using renderer_test::HasLogLine;

class TextureAnimated : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        ASSERT_TRUE(UseFormat(PixelFormat::Rgb565()));
    }

    // An animated texture of `count` 2 x 2 frames, frame i filled with red i*16.
    void MakeFrames(AnimatedTexture& texture, int count)
    {
        TextureManager& manager = *gRenderer.mTextureManager;
        for (int i = 0; i < count; ++i) {
            auto* frame = new Surface();
            const uint8_t pixel[12] = {0, 0, static_cast<uint8_t>(i * 16), 0, 0, static_cast<uint8_t>(i * 16),
                                       0, 0, static_cast<uint8_t>(i * 16), 0, 0, static_cast<uint8_t>(i * 16)};
            ASSERT_TRUE(frame->LoadFromPixels(pixel, 3, 2, 2, nullptr, DDSCAPS_SYSTEMMEMORY, 1, 0, 0, 0, 0, false,
                                              false));
            if (i == 0) {
                ASSERT_TRUE(manager.CreateTextureFromSurface(&texture, *frame));
                mFirst.reset(frame);
            }
            ASSERT_TRUE(texture.AddFrame(frame));
        }
        texture.Load(texture.mFrames.mData[0]);
    }

    // Which frame the texture holds (its red value / 16), before it is drawn.
    int Held(AnimatedTexture& texture) { return static_cast<int>((PixelAt(texture, 0, 0) >> 11) * 8 / 16); }
    // Which frame the texture shows when it is drawn.
    int Shown(AnimatedTexture& texture)
    {
        texture.BeforeDraw();
        return Held(texture);
    }

    void TearDown() override
    {
        mFirst.reset();
        TextureTest::TearDown();
    }

    std::unique_ptr<Surface> mFirst;
};

TEST_F(TextureAnimated, LoopModeRoundsToTheNearestFrameAndKeepsOneCycle)
{
    AnimatedTexture texture;
    MakeFrames(texture, 4);
    EXPECT_EQ(texture.FrameCount(), 4);
    EXPECT_EQ(texture.mFrameSurfaces.mCount, 3);
    texture.Update(0.25f);   // 0.5 rounds to even: frame 0
    EXPECT_EQ(texture.mCurrentFrame, 0);
    texture.Update(0.26f);
    EXPECT_EQ(texture.mCurrentFrame, 1);
    EXPECT_EQ(Shown(texture), 1);
    texture.Update(1.75f);   // 3.5 rounds to 4: frame 0 again
    EXPECT_EQ(texture.mCurrentFrame, 0);
    texture.Update(3.0f);    // k = 6
    EXPECT_EQ(texture.mCurrentFrame, 2);
    EXPECT_FLOAT_EQ(texture.mTime, 1.0f);
    EXPECT_EQ(Shown(texture), 2);
}

TEST_F(TextureAnimated, PingPongWalksForthAndBack)
{
    for (int count : {4, 2}) {
        AnimatedTexture texture;
        MakeFrames(texture, count);
        texture.mMode = AnimatedTexture::kModePingPong;
        std::vector<int> seen = {texture.mCurrentFrame};
        for (int i = 0; i < 7; ++i) {
            texture.Advance(0.5f + 0.01f);
            seen.push_back(texture.mCurrentFrame);
        }
        // Each call steps once the time exceeds one frame time, keeping the
        // remainder.
        const std::vector<int> expected4 = {0, 1, 2, 3, 2, 1, 0, 1};
        const std::vector<int> expected2 = {0, 1, 0, 1, 0, 1, 0, 1};
        EXPECT_EQ(seen, count == 4 ? expected4 : expected2) << count;
    }
}

TEST_F(TextureAnimated, SingleFrameNeverChanges)
{
    AnimatedTexture texture;
    MakeFrames(texture, 1);
    texture.mTime = 0.3f;
    texture.Update(10.0f);
    EXPECT_EQ(texture.mCurrentFrame, 0);
    EXPECT_FLOAT_EQ(texture.mTime, 0.3f);
}

TEST_F(TextureAnimated, ZeroFrameTimeMeansTheDefault)
{
    AnimatedTexture texture;
    texture.SetFrameTime(0.0f);
    EXPECT_FLOAT_EQ(texture.mFrameTime, 0.5f);
    texture.SetFrameTime(-1.0f);
    EXPECT_FLOAT_EQ(texture.mFrameTime, 0.5f);
    MakeFrames(texture, 3);
    // Even set directly to 0, neither mode divides by it or steps for ever.
    texture.mFrameTime = 0.0f;
    texture.Update(1.0f);
    EXPECT_FLOAT_EQ(texture.mFrameTime, 0.5f);
    texture.mMode = AnimatedTexture::kModePingPong;
    texture.mFrameTime = 0.0f;
    texture.Advance(1.0e9f);
    EXPECT_GE(texture.mCurrentFrame, 0);
    EXPECT_LT(texture.mCurrentFrame, 3);
    EXPECT_LE(texture.mTime, 0.5f);
}

TEST_F(TextureAnimated, MinimisedWindowMovesTheFrameButCopiesNothing)
{
    AnimatedTexture texture;
    MakeFrames(texture, 4);
    gRenderer.mMinimized = true;
    texture.Update(0.5f);
    EXPECT_EQ(texture.mCurrentFrame, 1);
    EXPECT_EQ(Shown(texture), 0);
    gRenderer.mMinimized = false;
    texture.Update(0.6f);   // still frame 1: nothing new is copied
    EXPECT_EQ(Shown(texture), 0);
    texture.Update(1.0f);
    EXPECT_EQ(Shown(texture), 2);
}

// Many users move the one texture in a tick: only the last frame picked is
// copied, when the texture is next drawn.
TEST_F(TextureAnimated, OnlyTheLastFramePickedIsCopiedWhenDrawn)
{
    AnimatedTexture texture;
    MakeFrames(texture, 4);
    texture.Update(0.5f);
    texture.Update(1.5f);
    EXPECT_EQ(texture.mCurrentFrame, 3);
    EXPECT_EQ(Held(texture), 0);
    gRenderer.SetTexture(&texture);
    gRenderer.SetTexture(nullptr);
    EXPECT_EQ(Held(texture), 3);
    texture.Update(1.0f);
    texture.Update(0.5f);
    EXPECT_EQ(Held(texture), 3);
    gRenderer.SetTexture(&texture);
    gRenderer.SetTexture(nullptr);
    EXPECT_EQ(Held(texture), 1);
    // Nothing new picked: drawing again copies nothing over a changed picture.
    texture.Update(0.6f);
    EXPECT_EQ(Shown(texture), 1);
}

TEST_F(TextureAnimated, ReleaseDropsEveryFrame)
{
    AnimatedTexture texture;
    MakeFrames(texture, 3);
    texture.Release();
    EXPECT_EQ(texture.FrameCount(), 0);
    EXPECT_EQ(texture.mFrameSurfaces.mCount, 0);
    EXPECT_EQ(texture.mTexture, nullptr);
    EXPECT_EQ(texture.mSurface, nullptr);
    texture.Update(5.0f);   // nothing to show, nothing happens
}

TEST_F(TextureAnimated, HandleFailureIsLoggedWithTheFileName)
{
    AnimatedTexture texture;
    MakeFrames(texture, 1);
    texture.mFileName = "textures\\fire.bmp";
    FaultInjector::Get().Fail("GetHandle", DDERR_GENERIC);
    EXPECT_THROW(texture.GetHandle(), RendererError);
    EXPECT_EQ(texture.mHandle, 0u);
    EXPECT_TRUE(HasLogLine("Texture [textures\\fire.bmp] failed in DetermineHandle"));
    texture.GetHandle();
    EXPECT_NE(texture.mHandle, 0u);
}

TEST_F(TextureAnimated, CopyThatTheBlitterCannotDoIsNoError)
{
    AnimatedTexture texture;
    MakeFrames(texture, 2);
    FaultInjector::Get().Fail("Load", DDERR_NOBLTHW);
    EXPECT_FALSE(texture.Load(texture.mFrames.mData[1]));
    FaultInjector::Get().Fail("Load", DDERR_GENERIC);
    EXPECT_THROW(texture.Load(texture.mFrames.mData[1]), RendererError);
    // Inside an update a failed copy keeps the old frame and is logged.
    FaultInjector::Get().Fail("Load", DDERR_GENERIC);
    texture.Update(0.5f);
    EXPECT_EQ(texture.mCurrentFrame, 1);
    EXPECT_EQ(Shown(texture), 0);
}
} // namespace
