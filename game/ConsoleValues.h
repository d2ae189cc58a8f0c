// The debug values that only the console changes; a battle starts with
// these defaults.
#pragma once

struct ConsoleValues
{
    // Factor on every platoon and vehicle top speed.
    float mSpeedScale = 1.0f;
    // Factor on the physical objects' acceleration limit.
    float mAccelerationScale = 1.0f;
    // Factor on the scale models are drawn with.
    float mModelScale = 1.0f;
    // "Neon": the vehicles' debug overlay of drive vectors and paths.
    bool mNeon = false;
    // "OneIfByLand" and "TwoIfBySea": the strategic map outlines the land
    // and the air containment areas.
    bool mLandAreaOverlay = false;
    bool mAirAreaOverlay = false;
    // "Talvinor": the follow key releases a camera that already follows.
    bool mFollowRelease = false;
};
