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
};
