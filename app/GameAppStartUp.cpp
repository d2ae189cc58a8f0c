// The start-up steps of the managers that draw, sound and read the front
// end's files: display, sound manager, input handler, font manager, movie
// player, the opening (splash movie or loading picture and first layout)
// and the kit library.
#include <cstdio>
#include <new>

#include "app/Display.h"
#include "app/GameApp.h"
#include "app/InputHandler.h"
#include "app/Options.h"
#include "app/PathManager.h"
#include "app/ProgramEntry.h"
#include "app/RegistryAccess.h"
#include "common/renderer/FontManager.h"
#include "common/renderer/KitLibrary.h"
#include "core/LogStream.h"
#include "core/PathName.h"
#include "sound/MoviePlayer.h"
#include "sound/ZemvaraSoundManager.h"

namespace {

void LogLine(const char* text)
{
    gLogStream << text << "\n";
    gLogStream.Flush();
}

// The size of a loaded-sound table.
constexpr int kSoundTableSize = 613;
// Loaded sounds are kept within this many bytes.
constexpr int kSoundMemoryBudget = 3000000;

} // namespace

String GameApp::GetCDFolder()
{
    String folder(".");
    RegistryAccess::GetString(RegistryAccess::kKey, "CDPath", folder, "");
    // An empty path would name the file system's root here.
    if (folder.Length() == 0)
        folder = ".";
    return folder;
}

bool GameApp::CreateDisplay(HINSTANCE instance, int showCommand)
{
    mDisplay = new (std::nothrow) Display(640, 480, mOptions->mScreenWidth, mOptions->mScreenHeight,
                                          (mFlags & kAppSoftwareRenderer) != 0, (mFlags & kAppFullScreen) != 0);
    if (mDisplay == nullptr)
        return false;
    if (!mDisplay->Initialize(instance, showCommand)) {
        LogLine("Display::Initialize() failed.");
        return false;
    }
    return true;
}

bool GameApp::CreateSoundManager(HINSTANCE, int)
{
    mSoundManager = new (std::nothrow) ZemvaraSoundManager;
    if (mSoundManager == nullptr)
        return false;
    mSoundManager->mEnumerateDevices = mOptions->mUseSoundDeviceGuid == 0;
    mSoundManager->mDeviceGuid = mOptions->mSoundDeviceGuid;
    if (!mSoundManager->Initialize(mDisplay->mWindow, true, kSoundTableSize, 0)) {
        LogLine("SoundManager::Initialize() failed.");
        FatalExit(mErrorTexts[1]);
        return false;
    }

    String folder;
    if (PathName(".\\Sounds").Exists()) {
        folder = ".\\Sounds";
        mSoundManager->mSoundsOnCd = false;
    } else {
        folder = GetCDFolder() + "\\Sounds";
        mSoundManager->mSoundsOnCd = true;
    }
    folder += "\\";
    mSoundManager->SetSoundFolder(folder);

    mSoundManager->mMemoryMode = SoundManager::kMemoryBudgetRelease;
    mSoundManager->mMemoryBudget = kSoundMemoryBudget;
    mSoundManager->SetDistanceFactor(1.0f);
    mSoundManager->SetRolloffFactor(1.0f);
    mSoundManager->SetDopplerFactor(1.0f);
    mSoundManager->mMaxVoices = mOptions->mMaxSounds;
    return true;
}

bool GameApp::InitializeInputHandler(HINSTANCE, int)
{
    // The front end's state change made the shell's handler; without one
    // (no main camera) the battle's handler would be made here, which
    // arrives with the battle's input.
    if (mInputHandler == nullptr)
        return false;
    return mInputHandler->Initialize();
}

bool GameApp::CreateFontManager(HINSTANCE, int)
{
    mFontManager = new (std::nothrow) FontManager;
    if (mFontManager == nullptr)
        return false;
    mFontManager->mFontFolder = mPathManager->mFontFolder;
    return true;
}

bool GameApp::CreateMoviePlayer(HINSTANCE, int)
{
    mMoviePlayer = new (std::nothrow) MoviePlayer;
    if (mMoviePlayer == nullptr)
        return false;
    String folder;
    if (PathName(".\\Videos").Exists())
        folder = ".\\Videos";
    else
        folder = GetCDFolder() + "\\Videos";
    folder += "\\";
    mMoviePlayer->SetFolder(folder);
    return true;
}

bool GameApp::OpenFrontEnd(HINSTANCE, int)
{
    if (mStartMode == kStartNormal && mOptions->mShowIntroMovies != 0 && mMoviePlayer->Open("splash.mpg")) {
        SetState(kStateSplashMovie);
        if (mMoviePlayer->Play())
            return true;
        mMoviePlayer->Close();
        SetState(kStateShell);
        // The screen switcher shows the main menu here once the front-end
        // screens exist.
        return true;
    }

    StartFrontEndMusic();
    ShowLoadingPicture();
    LoadFrontEndLayout();
    SetState(kStateShell);
    // The screen switcher, which finds the front-end screens in the layout
    // and shows the main menu, comes with those screens.
    return true;
}

bool GameApp::CreateKitLibrary(HINSTANCE, int)
{
    mKitLibrary = new (std::nothrow) KitLibrary;
    return mKitLibrary != nullptr;
}
