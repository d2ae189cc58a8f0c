// The user's options and display values that world, unit and terrain code
// reads, copied out of the application's options and display (see
// WorldOptions in world/WorldAccess.h). Without options or a display the
// values stay as below.
#pragma once

#include <cstdint>

struct WorldSettings
{
    int m3DSoundVolume = 100;
    int m2DSoundVolume = 100;
    bool mTreadMarks = false;
    bool mUseMipMapping = false;
    bool mAntiAlias = false;
    bool mFogOn = true;
    bool mCloudsOn = false;
    bool mWaterOn = true;
    // The display's software path and its width in pixels.
    bool mSoftwareDisplay = false;
    int32_t mDisplayWidth = 0;
};
