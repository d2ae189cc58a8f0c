// The options and display values the world reads come out of the
// application's options and display, each from its own field; without them
// the world sees the values it had before there were options.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/Display.h"
#include "app/GameApp.h"
#include "app/Options.h"
#include "world/WorldAccess.h"
#include "world/WorldSettings.h"

namespace {

class WorldSettingsTest : public ::testing::Test
{
protected:
    WorldSettingsTest() : mRegistry("BRANNOCH_REGISTRY", mDir.Posix("registry")), mSavedApp(gGameApp)
    {
        mDir.MakeDir("game");
        gGameApp = &mApp;
    }
    ~WorldSettingsTest() override { gGameApp = mSavedApp; }

    apptest::TempDir mDir;
    apptest::EnvGuard mRegistry;
    GameApp* mSavedApp;
    GameApp mApp;
};

void ExpectDefaults(const WorldSettings& settings, const char* when)
{
    EXPECT_EQ(settings.m3DSoundVolume, 100) << when;
    EXPECT_EQ(settings.m2DSoundVolume, 100) << when;
    EXPECT_FALSE(settings.mTreadMarks) << when;
    EXPECT_FALSE(settings.mUseMipMapping) << when;
    EXPECT_FALSE(settings.mAntiAlias) << when;
    EXPECT_TRUE(settings.mFogOn) << when;
    EXPECT_FALSE(settings.mCloudsOn) << when;
    EXPECT_TRUE(settings.mWaterOn) << when;
    EXPECT_FALSE(settings.mSoftwareDisplay) << when;
    EXPECT_EQ(settings.mDisplayWidth, 0) << when;
}

TEST_F(WorldSettingsTest, WithoutOptionsOrDisplayTheWorldSeesItsDefaults)
{
    ExpectDefaults(WorldOptions(), "no options");
    gGameApp = nullptr;
    ExpectDefaults(WorldOptions(), "no application");
}

TEST_F(WorldSettingsTest, EachValueComesFromItsOwnField)
{
    mApp.mOptions = new Options(String(mDir.Win("game").c_str()));
    Options& options = *mApp.mOptions;
    // Values apart from each other and from the defaults.
    options.m3DSoundVolume = 37;
    options.m2DSoundVolume = 58;
    options.mTreadMarks = 2;
    options.mUseMipMapping = true;
    options.mAntiAlias = true;
    options.mFogOn = false;
    options.mCloudsOn = true;
    options.mWaterOn = false;
    mApp.mDisplay = new Display(640, 480, 800, 600, true, false);
    mApp.mDisplay->mWidth = 800;

    const WorldSettings settings = WorldOptions();
    EXPECT_EQ(settings.m3DSoundVolume, 37);
    EXPECT_EQ(settings.m2DSoundVolume, 58);
    EXPECT_TRUE(settings.mTreadMarks);
    EXPECT_TRUE(settings.mUseMipMapping);
    EXPECT_TRUE(settings.mAntiAlias);
    EXPECT_FALSE(settings.mFogOn);
    EXPECT_TRUE(settings.mCloudsOn);
    EXPECT_FALSE(settings.mWaterOn);
    EXPECT_TRUE(settings.mSoftwareDisplay);
    EXPECT_EQ(settings.mDisplayWidth, 800);

    // Read afresh: a change in the options shows at once.
    options.mTreadMarks = 0;
    options.m3DSoundVolume = 5;
    EXPECT_FALSE(WorldOptions().mTreadMarks);
    EXPECT_EQ(WorldOptions().m3DSoundVolume, 5);
}

} // namespace
