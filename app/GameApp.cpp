/*
 * Builds the program's managers, reads its text tables, starts what the command line asked for and
 * takes the managers down again. Initialize parses the command line first, then StartUp runs the
 * step list and stops at the first failure; once every step has passed, StartSelectedMode joins a
 * server, opens one, starts a battle or leaves the front end as it is. The steps share the
 * object's member pointers, so each can use what earlier ones built: paths and languages come
 * before the options, and the options before the text tables.
 */
#include "app/GameApp.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

#include "app/Display.h"
#include "app/InputHandler.h"
#include "app/LanguageManager.h"
#include "app/LoadProgress.h"
#include "app/Options.h"
#include "app/ProgramEntry.h"
#include "app/RegistryAccess.h"
#include "app/StartWords.h"
#include "common/renderer/FontManager.h"
#include "common/renderer/KitLibrary.h"
#include "core/Clock.h"
#include "core/FastSqrt.h"
#include "core/LogLevel.h"
#include "core/LogStream.h"
#include "core/Parser.h"
#include "core/PathManager.h"
#include "core/RandomGenerator.h"
#include "core/ResourceFileList.h"
#include "core/SimpleRandom.h"
#include "game/Arbiter.h"
#include "game/JournalManager.h"
#include "game/LoadFault.h"
#include "game/RulesEngine.h"
#include "net/ClientSession.h"
#include "net/LocalHost.h"
#include "net/MultiplayerSession.h"
#include "net/NetworkSessionFactory.h"
#include "net/ServerSession.h"
#include "platform/win32/ErrorText.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Process.h"
#include "screens/ScreenEvents.h"
#include "screens/ScreenSwitcher.h"
#include "screens/StrategicView.h"
#include "sound/MoviePlayer.h"
#include "sound/ZemvaraSoundManager.h"
#include "terrain/Terrain.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"
#include "world/WorldSettings.h"

namespace {

// These names start with a backslash because GetLanguageFilePath puts them directly behind the
// language folder.
const String kMiscTextsFile("\\MiscStrings.txt");
const String kErrorTextsFile("\\ErrorStrings.txt");
const String kDisconnectTextsFile("\\NetworkDisconnectText.txt");
const String kObjectiveTextsFile("\\ObjectivesStrTable.txt");

// Takes the pointer by reference so that the member itself becomes null, which turns a second
// Shutdown's delete into a no-op. The member is cleared only after the destructor has run, so code
// called from that destructor still finds the old pointer in it.
template <typename T>
void DeleteMember(T*& member)
{
    delete member;
    member = nullptr;
}

// Upper case is left out because the command line is lower-cased before it is read. The
// terminating zero is not accepted either, which ends the scan in ParseServerAddress.
bool IsServerHostChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.';
}

// The same six characters as isspace in the C locale, but independent of the locale and defined
// for negative char values.
bool IsNumberSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The application object is built before WinMain and never destroyed:
// WinMain shuts it down, and a library that ends the process with exit()
// (Xlib does on a fatal display error) must not take the managers down from
// a static destructor, after the objects they still use (device tables, the
// log) may already be gone.
union ApplicationStorage
{
    ApplicationStorage() : mApp() {}
    // A union does not destroy its members by itself, so this empty body is what keeps ~GameApp
    // from running at exit.
    ~ApplicationStorage() {}
    GameApp mApp;
};
ApplicationStorage gTheApp;

} // namespace

GameApp* gGameApp = &gTheApp.mApp;

// Builds no manager: the pointers stay null until their start-up steps run, and code that may run
// earlier has to check them. The initial flags 0x6A are 0x40 + 0x20 + 0x08 + 0x02: damage enabled,
// all objects shown, interface shown and full screen.
GameApp::GameApp()
    : mFlags(kAppInitialFlags), mDisplay(nullptr), mSoundManager(nullptr), mMainCamera(nullptr), mTerrain(nullptr),
      mObserver(nullptr), mClock(nullptr), mRegistry(nullptr), mInputHandler(nullptr), mObjectManager(nullptr),
      mJournalManager(nullptr), mControlPanel(nullptr), mKitLibrary(nullptr), mArbiter(nullptr),
      mMoviePlayer(nullptr), mScreenSwitcher(nullptr), mOptions(nullptr), mPathManager(nullptr),
      mLanguageManager(nullptr), mFontManager(nullptr), mResourceFiles(nullptr), mRulesEngine(nullptr),
      mStrategicView(nullptr), mSession(nullptr), mStartMode(kStartNormal), mRandom(nullptr), mBattleSeed(0),
      mLoadProgress(nullptr), mTerrainScale(1.0f), mStarted(false), mPaused(false), mMinimized(false),
      mStartMissionRequested(false), mJournalLoadPending(false), mState(kStateShell), mViewMode(0), mPauseCount(0),
      mEndDelay(0.0f), mEvents(std::make_unique<ScreenEvents>()), mStartUpSteps(MakeStartUpSteps())
{
    // WinMain shows error text 0 whenever it has a buffer, so a start-up that
    // fails before the texts are loaded shows an empty box.
    for (String& text : mErrorTexts)
        text = "";
}

GameApp::~GameApp()
{
    Shutdown();
}

// The order carries the dependencies. Paths needs the path and language managers, Options reads
// the install folder and the language list, and the text tables need the language that Options
// settles. ObjectiveTexts fills a table inside the rules engine, so it follows that step. A member
// function fits mRun because std::function passes the GameApp reference as its object.
std::vector<GameApp::StartUpStep> GameApp::MakeStartUpSteps()
{
    return {
        {"PathManager", &GameApp::CreatePathManager},
        {"LanguageManager", &GameApp::CreateLanguageManager},
        {"Paths", &GameApp::RunSetUpPaths},
        {"Winsock", &GameApp::RunStartWinsock},
        {"Options", &GameApp::CreateOptions},
        {"RulesEngine", &GameApp::CreateRulesEngine},
        {"ObjectiveTexts", &GameApp::LoadObjectiveTexts},
        {"TextTables", &GameApp::LoadTextTables},
        {"OpeningFiles", &GameApp::CheckOpeningFiles},
        {"Display", &GameApp::CreateDisplay},
        {"SoundManager", &GameApp::CreateSoundManager},
        {"FrontEndState", &GameApp::EnterFrontEndState},
        {"Clock", &GameApp::CreateClock},
        {"RandomGenerator", &GameApp::CreateRandomGenerator},
        {"LoadProgress", &GameApp::CreateLoadProgress},
        {"RegistryAccess", &GameApp::CreateRegistryAccess},
        {"InputHandler", &GameApp::InitializeInputHandler},
        {"StrategicView",
         [](GameApp& app, HINSTANCE, int) {
             app.mStrategicView = new (std::nothrow) StrategicView();
             return app.mStrategicView != nullptr;
         }},
        {"Arbiter", &GameApp::CreateArbiter},
        {"FontManager", &GameApp::CreateFontManager},
        {"ResourceFiles", &GameApp::CreateResourceFileList},
        {"MoviePlayer", &GameApp::CreateMoviePlayer},
        {"Opening", &GameApp::OpenFrontEnd},
        {"KitLibrary", &GameApp::CreateKitLibrary},
    };
}

bool GameApp::Initialize(HINSTANCE instance, char* commandLine, int showCommand)
{
    // The parser lower-cases its buffer in place, so a null command line is replaced by a writable
    // empty one, not by a string literal.
    char empty[1] = {'\0'};
    if (!ParseCommandLine(commandLine != nullptr ? commandLine : empty))
        return false;
    InitSqrtTables();
    if (!StartUp(instance, showCommand))
        return false;
    // Set only after every step has passed, and before the selected mode runs.
    mStarted = true;
    LogLine("GameApp: start-up complete");
    // The mission has to be selected before StartSelectedMode, whose quick battle starts whatever
    // is selected. The arbiter exists here because its step has passed.
    if (mMissionFile.Length() > 0)
        mArbiter->SelectMission(mMissionFile);
    StartSelectedMode();
    return true;
}

bool GameApp::StartUp(HINSTANCE instance, int showCommand)
{
    for (const StartUpStep& step : mStartUpSteps) {
        // An empty mRun counts as a failed step; calling it would throw std::bad_function_call.
        if (!step.mRun || !step.mRun(*this, instance, showCommand)) {
            gLogStream << "GameApp: start-up step " << step.mName << " failed" << "\n";
            gLogStream.Flush();
            return false;
        }
    }
    return true;
}

bool GameApp::CreatePathManager(HINSTANCE, int)
{
    // With the nothrow form a failed allocation gives null, which the step reports as false, so
    // StartUp can log the step's name. The other creating steps work the same way.
    mPathManager = new (std::nothrow) PathManager;
    return mPathManager != nullptr;
}

bool GameApp::CreateLanguageManager(HINSTANCE, int)
{
    mLanguageManager = new (std::nothrow) LanguageManager;
    return mLanguageManager != nullptr;
}

bool GameApp::RunSetUpPaths(HINSTANCE, int)
{
    // This step cannot return false: when the current folder cannot be read, SetUpPaths falls back
    // to a fixed install folder.
    SetUpPaths();
    return true;
}

bool GameApp::RunStartWinsock(HINSTANCE, int)
{
    // Without Winsock the program still starts; network games fail later.
    StartWinsock();
    return true;
}

bool GameApp::CreateOptions(HINSTANCE, int)
{
    mOptions = new (std::nothrow) Options(mPathManager->mInstallFolder);
    if (mOptions == nullptr)
        return false;
    // The language comes from the ini file or the registry, either of which a
    // user can edit: keep it inside the list so every reader may index it.
    const int language = mLanguageManager->ClampIndex(mOptions->mLanguage);
    if (language != mOptions->mLanguage) {
        gLogStream << "OPTIONS: Language " << mOptions->mLanguage << " is not in the language list; using "
                   << language << "\n";
        gLogStream.Flush();
        // The corrected index goes back into the options, because GetLanguageFolder reads it from
        // there for each path it builds.
        mOptions->mLanguage = language;
    }
    // The bit is only added here, never cleared, so a software renderer already chosen on the
    // command line stays chosen even when the options ask for hardware.
    if (mOptions->mUseHardware == 0)
        mFlags |= kAppSoftwareRenderer;
    SetLogLevel(mOptions->mLoggingLevel);
    return true;
}

bool GameApp::CreateRulesEngine(HINSTANCE, int)
{
    mRulesEngine = new (std::nothrow) RulesEngine;
    return mRulesEngine != nullptr;
}

bool GameApp::LoadObjectiveTexts(HINSTANCE, int)
{
    // A missing table leaves the keys themselves as the texts.
    if (mRulesEngine != nullptr)
        mRulesEngine->mStrings.Load(GetLanguageFilePath("\\ObjectivesStrTable.txt"));
    return true;
}

bool GameApp::CreateArbiter(HINSTANCE, int)
{
    mArbiter = new (std::nothrow) Arbiter;
    // The factory goes in before Initialize runs. When Initialize fails, the step fails but the
    // arbiter stays in its member until Shutdown deletes it.
    if (mArbiter != nullptr)
        mArbiter->mNetworkSessionFactory = MakeNetworkSession;
    return mArbiter != nullptr && mArbiter->Initialize();
}

// The three results are dropped on purpose of the step's contract: a table that cannot be read
// does not end start-up, and its unread slots keep their earlier contents, empty strings in the
// case of the error texts.
bool GameApp::LoadTextTables(HINSTANCE, int)
{
    LoadDisconnectTexts();
    LoadErrorTexts();
    LoadMiscTexts();
    return true;
}

bool GameApp::EnterFrontEndState(HINSTANCE, int)
{
    SetState(kStateShell);
    return true;
}

bool GameApp::CreateClock(HINSTANCE, int)
{
    mClock = new (std::nothrow) Clock;
    return mClock != nullptr;
}

bool GameApp::CreateRandomGenerator(HINSTANCE, int)
{
    mRandom = new (std::nothrow) RandomGenerator;
    if (mRandom == nullptr)
        return false;
    // Wall-clock seconds: the real time counts from the program's start, so
    // it would give nearly the same seed on every run.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    // The count is cut to its low 32 bits, which is enough for a seed. Runs started within the
    // same second get the same one.
    mBattleSeed = static_cast<uint32_t>(seconds.count());
    mRandom->Seed(mBattleSeed);
    return true;
}

// Gives all three generators the same seed, so the draws of a battle can be repeated from
// mBattleSeed alone. Only the application's generator is checked, as it is created by a start-up
// step while the other two are global objects.
void GameApp::SeedBattleRandom()
{
    if (mRandom != nullptr)
        mRandom->Seed(mBattleSeed);
    gStaticRandom.Seed(mBattleSeed);
    gSimpleRandom.Seed(mBattleSeed);
}

bool GameApp::CreateLoadProgress(HINSTANCE, int)
{
    mLoadProgress = new (std::nothrow) LoadProgress;
    return mLoadProgress != nullptr;
}

bool GameApp::CreateRegistryAccess(HINSTANCE, int)
{
    mRegistry = new (std::nothrow) RegistryAccess;
    return mRegistry != nullptr;
}

bool GameApp::CreateResourceFileList(HINSTANCE, int)
{
    mResourceFiles = new (std::nothrow) ResourceFileList;
    if (mResourceFiles == nullptr)
        return false;
    // The folder is set before the list is loaded. The step's result does not depend on what Load
    // finds.
    mResourceFiles->SetFolder(mPathManager->mInstallFolder);
    mResourceFiles->Load(mPathManager->mInstallFolder + "\\resourcefiles.txt");
    return true;
}

void GameApp::SetUpPaths()
{
    if (mPathManager == nullptr || mLanguageManager == nullptr)
        return;

    String folder;
    char probe[1];
    // With a buffer that is too small the call returns the size it needs, counting the terminating
    // zero, and 0 on failure. For "C:\Game" that is 8, so a value of 1 or less cannot be a usable
    // path.
    const DWORD needed = GetCurrentDirectoryA(1, probe);
    bool ok = needed > 1;
    if (ok) {
        std::string buffer(needed, '\0');
        const DWORD length = GetCurrentDirectoryA(needed, buffer.data());
        // On success the second call returns the length without the zero, 7 in the same example,
        // so it must be below the buffer size. A larger value means that the folder changed to a
        // longer path between the calls and the buffer does not hold it.
        ok = length > 0 && length < needed;
        if (ok)
            folder = buffer.c_str();
    }
    if (!ok) {
        // Zeroed first, so the log line simply has no reason in it when the system supplies no
        // message.
        char reason[256] = {};
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, GetLastError(), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                       reason, sizeof reason, nullptr);
        // The system's text ends in a line end of its own.
        for (size_t n = std::strlen(reason); n > 0 && (reason[n - 1] == '\r' || reason[n - 1] == '\n'); --n)
            reason[n - 1] = '\0';
        gLogStream << "OPTIONS: Error getting current directory: " << reason << "\n";
        gLogStream.Flush();
        gLogStream << "OPTIONS: Using default of " << PathManager::kFallbackInstallFolder << "\n";
        gLogStream.Flush();
        folder = PathManager::kFallbackInstallFolder;
    }

    // This must come first, since the next two calls read the text folder, which is filled in from
    // the install folder. The fallback comes after Load because it applies to a list that is still
    // empty.
    mPathManager->SetInstallFolder(folder);
    mLanguageManager->Load(mPathManager->mTextFolder);
    mLanguageManager->UseFirstFolderWhenEmpty(mPathManager->mTextFolder);
}

const String& GameApp::GetLanguageFolder() const
{
    // Static because the function returns a reference, which would dangle if it named a local
    // string.
    static const String kNoFolder("");
    if (mLanguageManager == nullptr)
        return kNoFolder;
    // Before the options exist, language 0 stands in.
    return mLanguageManager->GetFolder(mOptions != nullptr ? mOptions->mLanguage : 0);
}

// Returns a copy, so a caller's settings do not follow later changes. Without options or display
// the corresponding fields keep the defaults of WorldSettings.
WorldSettings GameApp::GetWorldSettings() const
{
    WorldSettings settings;
    if (mOptions != nullptr) {
        settings.m3DSoundVolume = mOptions->m3DSoundVolume;
        settings.m2DSoundVolume = mOptions->m2DSoundVolume;
        settings.mTreadMarks = mOptions->mTreadMarks != 0;
        settings.mUseMipMapping = mOptions->mUseMipMapping;
        settings.mAntiAlias = mOptions->mAntiAlias;
        settings.mFogOn = mOptions->mFogOn;
        settings.mCloudsOn = mOptions->mCloudsOn;
        settings.mWaterOn = mOptions->mWaterOn;
    }
    if (mDisplay != nullptr) {
        settings.mSoftwareDisplay = mDisplay->mSoftware;
        settings.mDisplayWidth = mDisplay->mWidth;
    }
    return settings;
}

String GameApp::GetLanguageFilePath(const char* fileName) const
{
    const String textFolder = mPathManager != nullptr ? mPathManager->mTextFolder : String("");
    // With the text folder "C:\Game\Text", the language folder "English" and "\MiscStrings.txt"
    // this gives "C:\Game\Text\English\MiscStrings.txt".
    return textFolder + "\\" + GetLanguageFolder() + fileName;
}

bool GameApp::LoadTextTable(const char* fileName, String* table, int slots)
{
    const PathName path(GetLanguageFilePath(fileName));
    std::ifstream file;
    // When either check fails the stream is never opened, and the test below turns that into
    // false.
    if (path.Exists() && FileExistsResolved(path))
        file.open(ResolvePath(static_cast<const char*>(path)), std::ios::in | std::ios::binary);
    if (!file.is_open() || file.fail())
        return false;

    Parser parser(file);
    try {
        for (int slot = 0; slot < slots && !parser.mAtEnd; ++slot) {
            // A token that cannot be read takes the same way out as an exception thrown by the
            // parser itself. Reaching the end of the file between tokens is no error: the loop
            // stops and the result is true.
            if (!parser.GetToken())
                throw Parser::ReadException();
            table[slot] = parser.GetTokenString();
        }
    } catch (const Parser::ReadException&) {
        // Slots filled before the error keep their new texts; nothing is rolled back.
        return false;
    }
    return true;
}

// The count passed here is the size of the array, so tokens beyond it in a longer file are not
// read. The same holds for the two loaders below.
bool GameApp::LoadDisconnectTexts()
{
    return LoadTextTable(kDisconnectTextsFile, mDisconnectTexts, kDisconnectTextCount);
}

bool GameApp::LoadErrorTexts()
{
    return LoadTextTable(kErrorTextsFile, mErrorTexts, kErrorTextCount);
}

bool GameApp::LoadMiscTexts()
{
    return LoadTextTable(kMiscTextsFile, mMiscTexts, kMiscTextCount);
}

bool GameApp::Shutdown()
{
    mStarted = false;
    // The order of the whole program: strategic view, journal manager,
    // control panel (only cleared: the user interface owns it), observer,
    // object manager, terrain, kit library, screen switcher, movie player,
    // arbiter, rules engine, input handler, registry, sound manager, clock,
    // random generator, main camera, display, options (which writes the ini
    // file), session, language manager, path manager, font manager,
    // resource files, loading progress; Winsock stops last.
    DeleteMember(mStrategicView);
    DeleteMember(mJournalManager);
    mControlPanel = nullptr;
    // The camera object leaves the object manager's tables before it goes.
    DeleteMember(mObserver);
    DeleteMember(mObjectManager);
    DeleteMember(mTerrain);
    DeleteMember(mKitLibrary);
    DeleteMember(mScreenSwitcher);
    DeleteMember(mMoviePlayer);
    DeleteMember(mArbiter);
    DeleteMember(mRulesEngine);
    DeleteMember(mInputHandler);
    DeleteMember(mRegistry);
    DeleteMember(mSoundManager);
    DeleteMember(mClock);
    DeleteMember(mRandom);
    // The renderer lists the main camera too: it leaves that list first.
    DeleteMainCamera();
    DeleteMember(mDisplay);
    DeleteMember(mOptions);
    DeleteMember(mSession);
    DeleteMember(mLanguageManager);
    DeleteMember(mPathManager);
    DeleteMember(mFontManager);
    DeleteMember(mResourceFiles);
    DeleteMember(mLoadProgress);
    // Comes after the session is deleted, as its destructor may still need the sockets.
    StopWinsock();
    return true;
}

bool GameApp::ParseCommandLine(char* commandLine)
{
    ApplyStartWords(*this, commandLine);
    return true;
}

// A host of lower-case letters, dots and digits, then optionally a colon and
// a decimal port; without a port the join port. A host too long for the
// address or a port outside 1 to 65535 is refused: the client start then
// fails with its error text instead of joining some other address.
void GameApp::ParseServerAddress(const char* text)
{
    size_t hostLength = 0;
    while (IsServerHostChar(text[hostLength]))
        ++hostLength;
    // Without a host the start mode is left alone, so an address that begins with a colon, for
    // instance, does not select the client start.
    if (hostLength == 0)
        return;

    // Set before the checks, so that a refused address still leads to StartClientMode, which then
    // reports the failure instead of quietly opening the front end.
    mStartMode = kStartClient;
    if (hostLength > static_cast<size_t>(kMaxServerHostLength)) {
        mServerAddress.Clear();
        LogLine("GameApp: the server address of the command line is too long");
        return;
    }

    // The default also stays when a colon is followed by no digits, as in "host:" or "host:abc".
    long long port = kDefaultServerPort;
    const char* p = text + hostLength;
    if (*p == ':') {
        ++p;
        while (IsNumberSpace(*p))
            ++p;
        bool negative = false;
        // The sign is read so that "-5" becomes -5 and is refused below, rather than being taken
        // for a missing port.
        if (*p == '+' || *p == '-')
            negative = *p++ == '-';
        if (*p >= '0' && *p <= '9') {
            long long value = 0;
            while (*p >= '0' && *p <= '9') {
                // Stops the value from growing once it is past the port range, so a long row of
                // digits cannot overflow: "99999999" stays at 99999 after five digits and is
                // refused. The remaining digits are still skipped.
                if (value <= 65536)
                    value = value * 10 + (*p - '0');
                ++p;
            }
            port = negative ? -value : value;
        }
    }
    if (port < 1 || port > 65535) {
        mServerAddress.Clear();
        LogLine("GameApp: the server port of the command line is not a port number");
        return;
    }
    // The host is copied because the text goes on behind it with no terminating zero; the
    // temporary string lives until Set returns. The range check above makes the cast lossless.
    mServerAddress.Set(kAddressTcpIp, std::string(text, hostLength).c_str(), static_cast<uint16_t>(port));
}

// Runs once start-up is complete, since the modes need the arbiter and the error texts. A failed
// client or server start ends with a message from the error table, while a failed quick battle
// writes its reason to the log and standard error.
void GameApp::StartSelectedMode()
{
    switch (mStartMode) {
    case kStartClient:
        if (!StartClientMode())
            FatalExit(mErrorTexts[2]);
        break;
    case kStartQuickBattle:
        // No front end to go back to: the reason on standard error, and the
        // program ends with 1.
        mArbiter->SetSessionMode(kSessionSinglePlayer, false);
        if (!StartMission()) {
            const std::string reason = DescribeFailedStart(*this);
            gLogStream << "GameApp: the battle cannot start: " << reason << "\n";
            // Flushed here because the process ends a few lines below, without returning to the
            // caller.
            gLogStream.Flush();
            std::fprintf(stderr, "%s: %s\n", kProductName, reason.c_str());
            ExitProcess(1);
        }
        break;
    case kStartServer:
        if (!StartServerMode())
            FatalExit(mErrorTexts[3]);
        break;
    case kStartNormal:
        break;
    }
}

bool GameApp::StartClientMode()
{
    // Checked before the session mode changes, so a refused or absent address does not create a
    // networked session.
    if (!mServerAddress.IsValid()) {
        LogLine("GameApp: no server to join");
        return false;
    }
    if (mArbiter != nullptr)
        mArbiter->SetSessionMode(kSessionNetworked, false);
    // Read after SetSessionMode, which is expected to have put the session in place. The cast
    // gives null both for no session and for one of another type, so a single test covers both.
    auto* session = dynamic_cast<ClientSession*>(mSession);
    if (session == nullptr || !session->Connect(mServerAddress)) {
        LogLine("GameApp: cannot join the server of the command line");
        return false;
    }
    return true;
}

bool GameApp::StartServerMode()
{
    // The second argument is true for the host and false for the joining side in StartClientMode;
    // the cast below checks that the session really is of the server type.
    if (mArbiter != nullptr)
        mArbiter->SetSessionMode(kSessionNetworked, true);
    auto* session = dynamic_cast<ServerSession*>(mSession);
    if (session == nullptr || !session->StartServer()) {
        LogLine("GameApp: cannot host the game of the command line");
        return false;
    }
    return true;
}
