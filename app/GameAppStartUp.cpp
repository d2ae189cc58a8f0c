// The start-up steps of the managers that draw, sound and read the front
// end's files: the check of the opening's files, display, sound manager,
// input handler, font manager, movie player, the opening (splash movie or
// loading picture and first layout) and the kit library.
#include <cstdio>
#include <new>
#include <set>

#include "app/Display.h"
#include "app/GameApp.h"
#include "app/GameInputHandler.h"
#include "app/InputHandler.h"
#include "app/Options.h"
#include "app/ProgramEntry.h"
#include "app/RegistryAccess.h"
#include "common/renderer/FontManager.h"
#include "common/renderer/KitLibrary.h"
#include "core/DirectoryCache.h"
#include "core/LogStream.h"
#include "core/PathManager.h"
#include "core/PathName.h"
#include "core/ResourceFileList.h"
#include "platform/win32/FileSystem.h"
#include "screens/ScreenSwitcher.h"
#include "sound/MoviePlayer.h"
#include "sound/ZemvaraSoundManager.h"

namespace {

// The size of a loaded-sound table.
constexpr int kSoundTableSize = 613;
// Loaded sounds are kept within this many bytes.
constexpr int kSoundMemoryBudget = 3000000;

} // namespace

// Gives the folder that the sound and movie steps fall back on when the current folder has no
// Sounds or Videos of its own. The result is never empty, so a caller can append to it directly:
// "." becomes ".\Sounds".
String GameApp::GetCDFolder()
{
    String folder(".");
    RegistryAccess::GetString(RegistryAccess::kKey, "CDPath", folder, "");
    // An empty path would name the file system's root here.
    if (folder.Length() == 0)
        folder = ".";
    return folder;
}

// Gathers every missing item instead of stopping at the first, so one message can name them all.
// An empty list means that nothing is missing or that there is no path manager to check with.
std::vector<std::string> GameApp::FindMissingOpeningFiles() const
{
    std::vector<std::string> missing;
    if (mPathManager == nullptr)
        return missing;
    const String& install = mPathManager->mInstallFolder;
    // The closing slash makes the prefix match whole folder names only: with /games/b as the
    // install folder, a file under /games/b2 keeps its full path.
    const std::string installPath = ResolvePath(static_cast<const char*>(install)) + "/";
    // Shown as the platform finds it, below the install folder.
    auto note = [&](const String& path, const char* what) {
        std::string shown = ResolvePath(static_cast<const char*>(path));
        if (shown.compare(0, installPath.size(), installPath) == 0)
            shown.erase(0, installPath.size());
        missing.push_back(shown + " (" + what + ")");
    };

    ResourceFileList layouts;
    layouts.SetFolder(install);
    layouts.Load(install + "\\resourcefiles.txt");
    const String layout(layouts.GetPath(0));
    if (!FileExistsResolved(layout))
        note(layout, "layout 0");

    DirectoryCache pictures;
    for (const char* folder : Display::kTextureFolders)
        pictures.AddDirectory(folder);
    // A picture in any of the texture folders counts as present. When it is in none, the + 1 below
    // skips the leading dot of the first folder's name, so that ".\Bitmaps\Shell" can be joined to
    // the install folder.
    String found;
    // Named in the first of those folders (".\\Bitmaps\\Shell"), where it belongs.
    if (!pictures.FindFile(found, kLoadingPicture))
        note(install + (Display::kTextureFolders[0] + 1) + "\\" + kLoadingPicture, "the loading picture");

    // The fonts as one entry: the folder alone when none is there.
    std::set<std::string> fonts;
    std::string missingFonts;
    for (const FontTableEntry& font : FontManager::kFontTable) {
        // The insertion succeeds only the first time a file name is seen, so a font file that
        // several table entries share is checked and listed once. Entries a, a, b with both files
        // missing give "a, b".
        if (fonts.insert(font.mFileName).second &&
            !FileExistsResolved(mPathManager->mFontFolder + "\\" + font.mFileName))
            missingFonts += std::string(missingFonts.empty() ? "" : ", ") + font.mFileName;
    }
    if (!DirectoryExistsResolved(mPathManager->mFontFolder))
        note(mPathManager->mFontFolder, "the fonts");
    else if (!missingFonts.empty())
        note(mPathManager->mFontFolder, ("the fonts " + missingFonts).c_str());

    const String materials = install + "\\" + Display::kMaterialFile;
    if (!FileExistsResolved(materials))
        note(materials, "the materials file");
    return missing;
}

// Turns the list of missing files into one sentence, which is logged and kept in mStartUpProblem.
// Returning false marks the step as failed.
bool GameApp::CheckOpeningFiles(HINSTANCE, int)
{
    const std::vector<std::string> missing = FindMissingOpeningFiles();
    if (missing.empty())
        return true;
    // The path manager needs no test here: without one the list is empty and the function has
    // already returned.
    std::string problem = "The folder " + ResolvePath(static_cast<const char*>(mPathManager->mInstallFolder)) +
                          " lacks what the opening needs: ";
    for (size_t i = 0; i < missing.size(); ++i)
        problem += (i > 0 ? ", " : "") + missing[i];
    problem += ". The game starts in the folder that holds its data (make_sample_data writes the sample data).";
    LogLine(("GameApp: " + problem).c_str());
    mStartUpProblem = problem;
    return false;
}

// Needs mOptions to be set. When Initialize fails, mDisplay still points to the display that was
// made, so a non-null pointer does not prove that this step succeeded.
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

// Runs after CreateDisplay, because it takes the window from mDisplay without a test. A failed
// Initialize goes through FatalExit, while a failed allocation only returns false.
bool GameApp::CreateSoundManager(HINSTANCE, int)
{
    mSoundManager = new (std::nothrow) ZemvaraSoundManager;
    if (mSoundManager == nullptr)
        return false;
    // Devices are enumerated only when the options do not ask for a particular one. Both fields
    // are set before Initialize is called.
    mSoundManager->mEnumerateDevices = mOptions->mUseSoundDeviceGuid == 0;
    mSoundManager->mDeviceGuid = mOptions->mSoundDeviceGuid;
    if (!mSoundManager->Initialize(mDisplay->mWindow, true, kSoundTableSize, 0)) {
        LogLine("SoundManager::Initialize() failed.");
        FatalExit(mErrorTexts[1]);
        return false;
    }

    String folder;
    // A Sounds folder in the current directory wins over the CD folder, and mSoundsOnCd records
    // which was taken.
    if (PathName(".\\Sounds").Exists()) {
        folder = ".\\Sounds";
        mSoundManager->mSoundsOnCd = false;
    } else {
        folder = GetCDFolder() + "\\Sounds";
        mSoundManager->mSoundsOnCd = true;
    }
    // Neither branch ends in a separator, so it is added once here: ".\Sounds" becomes
    // ".\Sounds\".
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
    // The front end's state change made the shell's handler; without a
    // main camera it made none, and the battle's handler stands in.
    if (mInputHandler == nullptr)
        mInputHandler = new (std::nothrow) GameInputHandler;
    if (mInputHandler == nullptr)
        return false;
    // An existing handler is initialized here as well, not just one made above.
    return mInputHandler->Initialize();
}

// Uses the same font folder that FindMissingOpeningFiles checks, and needs the path manager to
// exist.
bool GameApp::CreateFontManager(HINSTANCE, int)
{
    mFontManager = new (std::nothrow) FontManager;
    if (mFontManager == nullptr)
        return false;
    mFontManager->mFontFolder = mPathManager->mFontFolder;
    return true;
}

// Must come before OpenFrontEnd, which uses mMoviePlayer without a test when the splash movie is
// wanted.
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

// Opens with the splash movie or with the loading picture and the main menu. True can also mean
// that the movie has only begun, with no screen switcher made here yet.
bool GameApp::OpenFrontEnd(HINSTANCE, int)
{
    // The tests run left to right, so the movie is opened only on a normal start with intro movies
    // switched on. If it cannot be opened, control drops to the loading picture below.
    if (mStartMode == kStartNormal && mOptions->mShowIntroMovies != 0 && mMoviePlayer->Open("splash.mpg")) {
        SetState(kStateSplashMovie);
        if (mMoviePlayer->Play())
            return true;
        mMoviePlayer->Close();
        SetState(kStateShell);
        mScreenSwitcher = MakeScreenSwitcher();
        if (mScreenSwitcher == nullptr)
            return false;
        mScreenSwitcher->SwitchTo(ScreenSwitcher::kMainMenu);
        return true;
    }

    StartFrontEndMusic();
    ShowLoadingPicture();
    // The layout is loaded before the switcher is made, since the IsReady test below depends on
    // the layout's screens.
    LoadFrontEndLayout();
    SetState(kStateShell);
    mScreenSwitcher = MakeScreenSwitcher();
    if (mScreenSwitcher == nullptr)
        return false;
    if (!mScreenSwitcher->IsReady()) {
        // The layout holds no screens to show.
        mStartUpProblem = "The front end's layout has no screens.";
        // The pointer is cleared as well as deleted, because other methods take a non-null
        // mScreenSwitcher to mean that the front end is up; EndGame, for one, then returns at
        // once.
        delete mScreenSwitcher;
        mScreenSwitcher = nullptr;
        return false;
    }
    mScreenSwitcher->SwitchTo(ScreenSwitcher::kMainMenu);
    return true;
}

// Makes only the first library. PrepareMissionLoad and RebuildFrontEnd delete it and make another,
// so a pointer to it must not be kept across a mission load or a battle's end.
bool GameApp::CreateKitLibrary(HINSTANCE, int)
{
    mKitLibrary = new (std::nothrow) KitLibrary;
    return mKitLibrary != nullptr;
}
