// One entry of the renderer's table of Direct3D devices.
#pragma once

#include "platform/ddraw/D3D.h"

struct DeviceInfo
{
    static constexpr int kNameSize = 30;
    static constexpr int kDescriptionSize = 50;

    char mName[kNameSize] = {};
    char mDescription[kDescriptionSize] = {};
    // The hardware description of a hardware device, else the emulation one.
    D3DDEVICEDESC mDesc = {};
    GUID mGuid = {};
    bool mIsHardware = false;       // the hardware description has a colour model
    bool mHasTextures = false;      // perspective-correct texturing
    bool mHasZBuffer = false;       // a Z-buffer depth is listed
    bool mCanRenderToDesktop = false;
    bool mCanDisableColorKey = false; // colour keying can be turned off (texture transparency caps)
};
