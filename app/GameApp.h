// The one application object: it owns every long-lived manager, holds the
// application state and the command line's settings, builds the managers in
// a fixed order at start-up and deletes them in a fixed order at shutdown.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/PathName.h"
#include "core/String.h"
#include "game/ConsoleValues.h"
#include "net/NetworkAddress.h"
#include "platform/win32/WinTypes.h"

class Arbiter;
class Camera;
class Clock;
class ControlPanel;
class Display;
class FontManager;
class GameEvents;
class InputHandler;
class JournalManager;
class KitLibrary;
class LanguageManager;
class LoadProgress;
class MoviePlayer;
class MultiplayerSession;
class ObjectManager;
class Observer;
class Options;
class PathManager;
class RandomGenerator;
class RegistryAccess;
class ResourceFileList;
class RulesEngine;
class ScreenSwitcher;
class StrategicView;
class Terrain;
class ZemvaraSoundManager;
struct WorldSettings;

enum AppState : int32_t
{
    kStateMovie = 0,
    kStateSplashMovie = 1,
    kStateIntroMovie = 2,
    kStateShell = 3,
    kStateBattle = 4,
    kStateQuit = 5,
};

enum StartMode : int32_t
{
    kStartNormal = 0,
    kStartQuickBattle = 1,
    kStartClient = 2,
    kStartServer = 3,
};

// Bits of GameApp::mFlags.
inline constexpr uint32_t kAppFullScreen = 0x02;
inline constexpr uint32_t kAppSoftwareRenderer = 0x04;
inline constexpr uint32_t kAppShowInterface = 0x08;
inline constexpr uint32_t kAppShowBoundingBoxes = 0x10;
inline constexpr uint32_t kAppShowAllObjects = 0x20;
inline constexpr uint32_t kAppDamageEnabled = 0x40;
inline constexpr uint32_t kAppInitialFlags = 0x6A;

class GameApp
{
public:
    static constexpr int kDisconnectTextCount = 10;
    static constexpr int kErrorTextCount = 4;
    static constexpr int kMiscTextCount = 14;
    // The join port a "-client" address without a port gets.
    static constexpr int kDefaultServerPort = 2346;
    // Longest host a "-client" address may name.
    static constexpr int kMaxServerHostLength = 255;
    // The picture shown while the front end loads, found in the texture
    // folders.
    static constexpr const char* kLoadingPicture = "BRNLoading.Bmp";

    // One step of the start-up sequence. A step that returns false ends
    // start-up; what was built so far stays until Shutdown.
    struct StartUpStep
    {
        const char* mName;
        std::function<bool(GameApp& app, HINSTANCE instance, int showCommand)> mRun;
    };

    GameApp();
    virtual ~GameApp();

    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    bool Initialize(HINSTANCE instance, char* commandLine, int showCommand);
    // Runs mStartUpSteps in order; false at the first step that fails.
    bool StartUp(HINSTANCE instance, int showCommand);
    // Fills the path manager's folders from the current folder and loads the
    // language list.
    void SetUpPaths();
    bool LoadDisconnectTexts();
    bool LoadErrorTexts();
    bool LoadMiscTexts();
    // Reads one token per slot from a file of the language folder (the
    // battle input's tooltips too); slots past a short file stay as they
    // were. False when the file is missing or a token cannot be read.
    bool LoadTextTable(const char* fileName, String* table, int slots);
    // Deletes the managers in the shutdown order; safe to run again.
    bool Shutdown();

    // Lower-cases the line in place and records the display mode, the
    // renderer, the start mode, the server address and the mission file,
    // by the start words of app/StartWords.h. Always true.
    bool ParseCommandLine(char* commandLine);
    // The address after "-client=": with a host, the client start, and the
    // server address when host and port are sound.
    void ParseServerAddress(const char* text);
    // The "-client" and "-server" starts: a networked session, then the
    // connection to mServerAddress or the opened lobby. False when that
    // fails; the start then ends with error text 2 or 3.
    bool StartClientMode();
    bool StartServerMode();

    // Replaces the input handler and the render callbacks by the state's;
    // ignored without a main camera (quitting always takes effect).
    void SetState(AppState state);
    // One turn of the main loop.
    void Update();
    // The per-state steps of Update; false: the frame is neither
    // sound-updated nor presented.
    bool UpdateMovie(float dt);
    bool UpdateShell(float dt);
    bool UpdateBattle(float dt);
    // True when the message was consumed.
    bool HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void OnActivateApp(HWND window, bool active);
    void Pause();
    void Resume();
    // The size of the 3D view in pixels: the current viewport's, else the
    // display's, else 0.
    int GetViewWidth() const;
    int GetViewHeight() const;
    // The battle's view: 0 the tactical 3D view, 1 the strategic map. The
    // current mode does nothing; the second argument has no effect.
    void SetViewMode(int mode, int second = 0);
    // Sizes the 3D view beside the control panel by the option
    // "ScreenSize" and puts the compass in its lower right corner.
    void UpdateViewport();
    // Starts the front end's CD music when the options allow it.
    void StartFrontEndMusic();
    // Shows the loading picture on both buffers.
    void ShowLoadingPicture();
    // Loads layout file 0 into the user-interface manager.
    bool LoadFrontEndLayout();
    // After a mission: a fresh kit library, no control panel and no journal.
    // False when the kit library cannot be made.
    bool RestoreFrontEndAfterMission();
    // The files the opening needs (layout 0, the loading picture, the fonts,
    // the materials file) that are not there, each as its path below the
    // install folder with '/' and what it is; empty when all are there.
    std::vector<std::string> FindMissingOpeningFiles() const;

    // Starts the mission selected in the rules engine with the load
    // messages 121 to 124 through the arbiter; true when the battle started.
    bool StartMission();
    // The network game ended while the loading screen was up: back to the
    // front end. Only in the front-end state.
    bool AbortMissionLoad();

    // The mission's load steps and the end of a battle, run by the router's
    // load messages (121: PrepareMissionLoad, 122: CreateWorld, 123:
    // LoadMissionData, 120: LoadBattleInterface, 124: StartGame, 125: the
    // end of the game). Mission file names arrive resolved in the scenarios
    // folder.
    virtual void PrepareMissionLoad();
    // Seeds the generators that game logic draws from (the application's,
    // the static one and the shared C-library-style sequence) with
    // mBattleSeed; every load start calls it, so a battle is a function of
    // its mission, this seed and its input, whatever ran before it.
    void SeedBattleRandom();
    // True when the world exists afterwards.
    virtual bool CreateWorld(const char* missionFile);
    // True when the terrain and the camera object exist afterwards.
    virtual bool LoadMissionData(const char* missionFile);
    virtual void LoadBattleInterface();
    virtual void StartGame();
    // Releases the world and the terrain; nothing without them.
    virtual void UnloadMission();
    // CreateWorld and, when it succeeds, LoadMissionData (the briefing and
    // placement screens load a mission this way).
    void LoadMission(const char* missionFile);
    // The camera object, the object manager and the terrain, each when
    // present; ReleaseTerrain only the terrain.
    void ReleaseWorld();
    void ReleaseTerrain();
    // Makes manager the current object manager and returns the one it
    // replaces, for the world's CurrentManager guard: objects being deleted
    // leave their own manager's tables, template readers see its map extent.
    ObjectManager* SwapObjectManager(ObjectManager* manager);
    // Back to the front end after a battle; false when the front end already
    // runs.
    virtual bool EndSinglePlayerGame();
    virtual bool EndMultiplayerGame();
    // Back to the front end's main menu after a mission start or a saved
    // game's load failed: what the load made is unloaded as at a battle's
    // end, but no battle was fought, so no result picture, no count of
    // losses, no report and no end movie. False when the front end already
    // runs.
    virtual bool EndFailedStart();

    // The materials whose textures every battle start preloads, in order:
    // the effects' pictures, then (after the debris kits) the models'.
    static constexpr int kPreloadEffectCount = 18;
    static const char* const kPreloadEffectMaterials[kPreloadEffectCount];
    static constexpr int kPreloadModelCount = 7;
    static const char* const kPreloadModelMaterials[kPreloadModelCount];
    // The picture shown while a battle unloads: by the local force's side
    // (2 China, else US) and result (1 won, else lost).
    static const char* GetEndPictureName(int side, int result);
    // The end movie of a campaign won: side 1 US, else China.
    static const char* GetEndMovieName(int side);
    // The voice of a battle's result (1 won, 2 lost) in the language folder
    // for the local side (1 US, else China); empty for any other result.
    String GetResultVoicePath(int side, int result) const;

    // The folder name of the language the options select ("" without a
    // language list).
    const String& GetLanguageFolder() const;
    // The text folder, a backslash, the language folder and the file name
    // (which starts with its own backslash).
    String GetLanguageFilePath(const char* fileName) const;
    // The options and display values the world reads, read afresh: the
    // options screen may change them during a battle.
    WorldSettings GetWorldSettings() const;

    uint32_t mFlags;
    Display* mDisplay;
    ZemvaraSoundManager* mSoundManager;
    Camera* mMainCamera;
    Terrain* mTerrain;
    Observer* mObserver;
    Clock* mClock;
    RegistryAccess* mRegistry;
    InputHandler* mInputHandler;
    ObjectManager* mObjectManager;
    JournalManager* mJournalManager;
    ControlPanel* mControlPanel; // not owned
    KitLibrary* mKitLibrary;
    Arbiter* mArbiter;
    MoviePlayer* mMoviePlayer;
    ScreenSwitcher* mScreenSwitcher;
    Options* mOptions;
    PathManager* mPathManager;
    LanguageManager* mLanguageManager;
    FontManager* mFontManager;
    ResourceFileList* mResourceFiles;
    RulesEngine* mRulesEngine;
    StrategicView* mStrategicView;
    MultiplayerSession* mSession;
    StartMode mStartMode;
    NetworkAddress mServerAddress;
    RandomGenerator* mRandom;
    // The seed the current battle started from: drawn afresh by every
    // mission load, taken from the restored world by a journal load.
    uint32_t mBattleSeed;
    ConsoleValues mConsoleValues;
    LoadProgress* mLoadProgress;
    String mDisconnectTexts[kDisconnectTextCount];
    String mErrorTexts[kErrorTextCount];
    String mMiscTexts[kMiscTextCount];
    float mTerrainScale;
    bool mStarted;
    bool mPaused;
    bool mMinimized;
    bool mStartMissionRequested;
    bool mJournalLoadPending;
    // Whether the current battle has presented a frame yet; cleared as a
    // battle begins.
    bool mBattleFrameShown = false;
    // The local joining player left the current network battle: its report
    // stays when the session has ended. Cleared as a battle begins.
    bool mLeftBattle = false;
    AppState mState;
    String mMissionFile;
    PathName mReplayFile;
    int32_t mViewMode;
    int32_t mPauseCount;
    float mEndDelay;
    // What game and network code tell the screens: the screens' listener,
    // made with the application; tests may put their own in its place.
    std::unique_ptr<GameEvents> mEvents;

    // The start-up sequence in its order. Each manager's step stands at its
    // place in this list.
    std::vector<StartUpStep> mStartUpSteps;
    // Why start-up failed, when the failing step knows more than error text
    // 0 says; WinMain shows it below that text.
    std::string mStartUpProblem;

protected:
    // The front end's switcher and a kit library, made at the opening, at
    // a battle's start and end and after a movie; null when they cannot be
    // made (tests inject that).
    virtual ScreenSwitcher* MakeScreenSwitcher();
    virtual KitLibrary* MakeKitLibrary();

private:
    static std::vector<StartUpStep> MakeStartUpSteps();

    bool CreatePathManager(HINSTANCE instance, int showCommand);
    bool CreateLanguageManager(HINSTANCE instance, int showCommand);
    bool RunSetUpPaths(HINSTANCE instance, int showCommand);
    bool RunStartWinsock(HINSTANCE instance, int showCommand);
    bool CreateOptions(HINSTANCE instance, int showCommand);
    bool CreateRulesEngine(HINSTANCE instance, int showCommand);
    bool LoadObjectiveTexts(HINSTANCE instance, int showCommand);
    bool LoadTextTables(HINSTANCE instance, int showCommand);
    bool EnterFrontEndState(HINSTANCE instance, int showCommand);
    bool CreateClock(HINSTANCE instance, int showCommand);
    bool CreateRandomGenerator(HINSTANCE instance, int showCommand);
    bool CreateLoadProgress(HINSTANCE instance, int showCommand);
    bool CreateRegistryAccess(HINSTANCE instance, int showCommand);
    bool CreateResourceFileList(HINSTANCE instance, int showCommand);
    bool CheckOpeningFiles(HINSTANCE instance, int showCommand);
    bool CreateDisplay(HINSTANCE instance, int showCommand);
    bool CreateSoundManager(HINSTANCE instance, int showCommand);
    bool InitializeInputHandler(HINSTANCE instance, int showCommand);
    bool CreateArbiter(HINSTANCE instance, int showCommand);
    bool CreateFontManager(HINSTANCE instance, int showCommand);
    bool CreateMoviePlayer(HINSTANCE instance, int showCommand);
    bool OpenFrontEnd(HINSTANCE instance, int showCommand);
    bool CreateKitLibrary(HINSTANCE instance, int showCommand);
    // The CD folder text: "." unless the registry names one.
    String GetCDFolder();

    // Starts what the command line asked for, after start-up.
    void StartSelectedMode();
    // How the front end is reached from a mission: a single-player battle's
    // end; a networked one's (the network step, screen 12 and no end
    // movie); a start that failed before any battle (the main menu, no
    // result).
    enum class MissionEnd
    {
        kSinglePlayer,
        kMultiplayer,
        kFailedStart,
    };
    bool EndGame(MissionEnd end);
    // The steps of EndGame while the picture is repainted: unload, then the
    // front end anew; false when its switcher or kit library cannot be made.
    bool RebuildFrontEnd(MissionEnd end);
    // Whether the battle just fought won the campaign's last scenario, which
    // ends with the side's film.
    bool WonCampaignEnd() const;
    // After a campaign's last battle won: the side's end movie; true while
    // it plays (the report follows it).
    bool PlayCampaignEndMovie();
    // The battle's result, new this frame: text, voice and music.
    void AnnounceBattleResult();
    // The world's per-frame steps after the arbiter: listener, interface,
    // terrain or strategic view.
    void UpdateBattleView(float dt);
    // Preloads for a battle start: the effects, the debris kits, the models.
    void PreloadBattleMaterials();
    // The front end's switcher on the screen (the old one replaced); when
    // it cannot be made the program ends.
    void ReplaceScreenSwitcher(int screen);
    // After a mission start or a saved game's load from the front end
    // failed: back to the main menu, the message box showing its stock text
    // and the reason.
    void RecoverFromFailedStart(const std::string& reason);
    // The countdown from a battle's result to the end of the game; false
    // when the frame ends here (the end message went out).
    bool CountDownBattleEnd(float dt);
    // Sends one load message to everybody; false when the load failed.
    bool SendLoadMessage(int number, const char* missionFile);
};

// The application object, which exists for the whole run.
extern GameApp* gGameApp;
