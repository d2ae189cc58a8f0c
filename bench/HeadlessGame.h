// The whole game started headless for a benchmark: a copy of the install
// folder named by BRANNOCH_BENCH_DATA (written by make_sample_data), the
// game's clock driven one 60 Hz display period a frame, the window messages
// drained after every frame. The copy is a scratch folder, as the game
// writes its log and options; it goes at the end of the scope unless
// BRANNOCH_BENCH_KEEP is set (its Debug.txt tells what the game did).
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "app/GameApp.h"
#include "app/ProgramEntry.h"
#include "core/Clock.h"
#include "core/LogStream.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/RulesEngine.h"
#include "sound/ZemvaraSoundManager.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"
#include "platform/win32/Messages.h"
#include "platform/win32/TimeFunctions.h"
#include "platform/win32/Window.h"

namespace bench {

inline constexpr DWORD kFrameMilliseconds = 17;

// The headless clock's reading in milliseconds.
inline DWORD& GameNow()
{
    static DWORD now = 0;
    return now;
}

inline DWORD GameMilliseconds()
{
    return GameNow();
}

// One tick of the world as the battle's frame runs it, without the view.
inline void WorldTick()
{
    GameNow() += kFrameMilliseconds;
    Clock& clock = *gGameApp->mClock;
    clock.Tick();
    const float dt = clock.mSpeed * clock.mGameStep;
    WorldObjects()->Update(dt);
    WorldArbiter()->Update(dt);
    if (ZemvaraSoundManager* sounds = WorldSounds())
        sounds->Update(clock.mRealStep, true);
}

// The vehicles of forces 1 and 2 still alive.
inline int LiveVehicles()
{
    int live = 0;
    for (int force = 1; force <= 2; ++force)
        if (const Force* f = WorldRules()->GetForce(force))
            live += f->CountLiveVehicles();
    return live;
}

inline void DrainMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// One frame of the main loop, one display period after the last.
inline void GameFrame()
{
    GameNow() += kFrameMilliseconds;
    gGameApp->Update();
    DrainMessages();
}

// Fixes the seed of the battles the game is about to start, unless the
// caller has set BRANNOCH_BATTLE_SEED; the seed that holds. Call it before
// the game starts its mission.
inline std::string FixBattleSeed(const char* seed)
{
    ::setenv("BRANNOCH_BATTLE_SEED", seed, 0);
    return std::getenv("BRANNOCH_BATTLE_SEED");
}

class HeadlessGame
{
public:
    // prepare may change the copy before the game starts; a non-empty
    // answer is the problem that stops the start.
    using Prepare = std::function<std::string(const std::filesystem::path& folder)>;

    HeadlessGame(const std::string& name, const std::string& commandLine, const Prepare& prepare = nullptr)
    {
        namespace fs = std::filesystem;
        const char* data = std::getenv("BRANNOCH_BENCH_DATA");
        if (data == nullptr) {
            mProblem = "set BRANNOCH_BENCH_DATA to a folder written by make_sample_data";
            return;
        }
        ::setenv("BRANNOCH_HEADLESS", "1", 1);
        ::setenv("BRANNOCH_QUIET_DEBUG", "1", 1);
        mFolder = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
        std::error_code error;
        fs::remove_all(mFolder, error);
        fs::copy(data, mFolder, fs::copy_options::recursive, error);
        if (error) {
            mProblem = "cannot copy " + std::string(data) + ": " + error.message();
            return;
        }
        if (prepare) {
            mProblem = prepare(mFolder);
            if (!mProblem.empty())
                return;
        }
        mSaved = fs::current_path();
        fs::current_path(mFolder);
        SetMillisecondSource(GameMilliseconds);
        gLogStream.Open("Debug.txt");

        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof(WNDCLASSEXA);
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = WindowProc;
        windowClass.lpszClassName = kProductName;
        RegisterClassExA(&windowClass);

        std::vector<char> words(commandLine.begin(), commandLine.end());
        words.push_back('\0');
        if (!gGameApp->Initialize(nullptr, words.data(), SW_SHOWNORMAL))
            mProblem = "the game did not start (see Debug.txt in " + mFolder.string() + ")";
    }

    ~HeadlessGame()
    {
        gGameApp->Shutdown();
        UnregisterClassA(kProductName, nullptr);
        SetMillisecondSource(nullptr);
        if (!mSaved.empty())
            std::filesystem::current_path(mSaved);
        std::error_code error;
        if (!mFolder.empty() && std::getenv("BRANNOCH_BENCH_KEEP") == nullptr)
            std::filesystem::remove_all(mFolder, error);
    }

    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // Plays frames until the game is in the state, at most frameLimit; a
    // problem naming what when it is not.
    bool PlayUntil(AppState state, int frameLimit, const char* what)
    {
        for (int i = 0; i < frameLimit && gGameApp->mState != state; ++i)
            GameFrame();
        if (gGameApp->mState == state)
            return true;
        mProblem = std::string(what) + " (see Debug.txt in " + mFolder.string() + ")";
        return false;
    }

    // Starts the front end's mission as a single-player battle, as the
    // briefing's "Enter Mission" starts it, and plays its first two frames;
    // a problem when no battle loads.
    bool StartSinglePlayerBattle()
    {
        WorldArbiter()->SetSessionMode(kSessionSinglePlayer, false);
        gGameApp->mStartMissionRequested = true;
        GameFrame();
        if (gGameApp->mState != kStateBattle) {
            mProblem = "the battle did not load (see Debug.txt in " + mFolder.string() + ")";
            return false;
        }
        GameFrame();
        return true;
    }

    // Whether the game's log names seed as its last battle's seed; a
    // problem saying so when it does not.
    bool CheckBattleSeed(const std::string& seed)
    {
        std::ifstream log(mFolder / "Debug.txt", std::ios::binary);
        const std::string mark = "GameApp: battle seed ";
        std::string line;
        std::string last;
        while (std::getline(log, line))
            if (const auto at = line.find(mark); at != std::string::npos)
                last = line.substr(at + mark.size());
        while (!last.empty() && (last.back() == '\r' || last.back() == ' '))
            last.pop_back();
        if (last == seed)
            return true;
        mProblem = "the battle's seed is " + (last.empty() ? std::string("not in the log") : last) +
                   ", not " + seed + " (see Debug.txt in " + mFolder.string() + ")";
        return false;
    }

    std::string mProblem;
    std::filesystem::path mFolder;

private:
    std::filesystem::path mSaved;
};

} // namespace bench
