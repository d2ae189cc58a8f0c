/*
 * Gives a fresh description its defaults, so that one nobody fills in asks for no colour key, no
 * mip levels, no animation and no texture format of its own.
 */
#include "common/renderer/TextureDescription.h"

TextureDescription::TextureDescription()
    : mLightRed(255),
      mLightGreen(255),
      mLightBlue(255),
      mColorKeyOn(false),
      mKeyRed(255),
      mKeyGreen(255),
      mKeyBlue(255),
      mFlip(true),
      mBlow(true),
      mTransparent(false),
      mTransparency(55),
      mIllumination(0.0f),
      mTextureFormat(-1),
      mMipMapCount(0),
      mScrollOn(false),
      mScrollMode(0),
      mScrollU(0.0f),
      mScrollV(0.0f),
      mAnimated(false),
      mFrameTime(0.5f),
      mAnimationMode(0),
      mFrameNames(1)
{
}
