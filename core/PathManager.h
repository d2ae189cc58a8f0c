// The data folders below the installation folder. The application fills
// them once during start-up; every file reader reads them afterwards.
#pragma once

#include "core/String.h"

class PathManager
{
public:
    // The installation folder used when the current folder cannot be read:
    // the current folder itself, named relatively.
    static constexpr const char* kFallbackInstallFolder = ".";

    PathManager();
    virtual ~PathManager();

    PathManager(const PathManager&) = delete;
    PathManager& operator=(const PathManager&) = delete;

    // The installation folder and the folders derived from it, in the order
    // start-up assigns them. The scenario and save folders end in a
    // backslash and are joined straight to file names; the text folders do
    // not and are joined with a backslash first.
    void SetInstallFolder(const String& folder);

    String mInstallFolder;
    String mScenarioFolder;
    String mInterfaceTextFolder;
    String mTextFolder;
    String mFontFolder;
    String mSaveFolder;
};
