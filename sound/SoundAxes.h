// The game is z-up; DirectSound is y-up. With the swap a game vector
// (x, y, z) goes to DirectSound as (-y, z, x), and a DirectSound vector
// (a, b, c) comes back as (c, -a, b); without it vectors pass unchanged.
#pragma once

#include "core/Vector3.h"
#include "platform/dsound/DirectSound.h"

inline DS3DVECTOR GameToSound(const Vector3& v, bool axisSwap)
{
    if (axisSwap)
        return DS3DVECTOR{-v.y, v.z, v.x};
    return DS3DVECTOR{v.x, v.y, v.z};
}

inline Vector3 SoundToGame(const DS3DVECTOR& v, bool axisSwap)
{
    if (axisSwap)
        return Vector3(v.z, -v.x, v.y);
    return Vector3(v.x, v.y, v.z);
}
