/*
 * Derives every data folder by appending to the installation folder, so "C:\game" gives
 * "C:\game\save\" and "C:\game\text\font"; pass it without a trailing backslash.
 */
#include "core/PathManager.h"

PathManager::PathManager() = default;

PathManager::~PathManager() = default;

void PathManager::SetInstallFolder(const String& folder)
{
    mInstallFolder = folder;
    mInterfaceTextFolder = folder + "\\text\\interface";
    mTextFolder = folder + "\\text";
    mFontFolder = folder + "\\text\\font";
    mScenarioFolder = folder + "\\scenarios\\";
    mSaveFolder = folder + "\\save\\";
}
