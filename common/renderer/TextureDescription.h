// How one texture file is to be loaded and shown, as a materials file
// (".cxp") describes it: colour key, transparency, texture format, mip
// levels, animation, light colour and illumination. The material library
// keeps these by the lower-cased base name of the texture file; the texture
// manager and the material library copy one out whenever they load a
// texture or make a material.
#pragma once

#include <cstdint>

#include "core/DynamicArray.h"
#include "core/String.h"

class TextureDescription
{
public:
    TextureDescription();

    // Copies every field, frame names included (the defaults suffice).

    // "light": colour of the light a material of this texture gives off.
    uint8_t mLightRed;
    uint8_t mLightGreen;
    uint8_t mLightBlue;

    // "colorkey": pixels of this colour are see-through.
    bool mColorKeyOn;
    uint8_t mKeyRed;
    uint8_t mKeyGreen;
    uint8_t mKeyBlue;

    // "noflip", "noblow": kept for the format, nothing acts on them.
    bool mFlip;
    bool mBlow;

    // "transparent" (black is the key unless a colour key is given), also
    // set by "colorkey" and by a "textureformat" with alpha bits.
    bool mTransparent;
    uint8_t mTransparency;

    // "illuminate"
    float mIllumination;

    // "textureformat": index into the device's texture formats; -1 for the
    // texture manager's current format.
    int32_t mTextureFormat;

    // "mipmap": number of mip levels (hardware devices only).
    int32_t mMipMapCount;

    // "scroll": kept for the format, nothing acts on it.
    bool mScrollOn;
    int32_t mScrollMode;
    float mScrollU;
    float mScrollV;

    // "animated": frames beyond the texture's own image, in order; the
    // names are looked up in the folder of the texture's image.
    bool mAnimated;
    float mFrameTime;
    int32_t mAnimationMode;   // 0 loop, 1 ping-pong
    DynamicArray<String> mFrameNames;
};
