// Speed of the multiplayer lobby screens: drawing the host's set-up screen
// (ten drop-downs) and the force creation screen at 640 x 480 against
// copying one such frame, reading 100 mission index files into the mission
// list against reading their bytes, and one frame of the game browser in
// address-book mode whose entries name hosts that never resolve.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "FrameCopy.h"
#include "HeadlessWindow.h"
#include "app/Display.h"
#include "app/GameApp.h"
#include "app/Options.h"
#include "common/renderer/FontManager.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Surface.h"
#include "core/PathManager.h"
#include "game/Arbiter.h"
#include "game/RulesEngine.h"
#include "platform/win32/FileSystem.h"
#include "screens/MPSetupOptions.h"
#include "screens/MultiplayerSetup.h"
#include "screens/UIManager.h"
#include "tests/fixtures/LayoutWriter.h"
#include "tests/fixtures/MPSetupForcesLayout.h"
#include "tests/fixtures/MPSetupOptionsLayout.h"
#include "tests/fixtures/MemorySurface.h"
#include "tests/fixtures/MissionIndexWriter.h"
#include "tests/fixtures/MultiplayerSetupLayout.h"
#include "tools/LayoutTable.h"
#include "tools/sample_data/SampleData.h"
#include "world/WorldAccess.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMissionCount = 100;
// The simulated step handed to the browser on each iteration, about 16.7 ms, however long the
// iteration really takes.
constexpr float kFrameSeconds = 1.0f / 60.0f;

// A networked game's front end in a scratch install folder (the current
// folder): the three lobby screens with fonts, a host and two players,
// and 100 multiplayer missions in the scenarios folder.
class Lobby
{
public:
    // The process id in the folder name keeps two benchmark processes running at once apart. The
    // body must switch to the folder before it uses the relative paths "." and "lobby.rsf".
    Lobby() : mFolder(fs::temp_directory_path() / ("brannoch-lobby-" + std::to_string(::getpid())))
    {
        setenv("BRANNOCH_HEADLESS", "1", 1);
        setenv("BRANNOCH_QUIET_DEBUG", "1", 1);
        // Both folders must exist before WriteMissions runs, because opening an output stream does
        // not create missing directories.
        fs::create_directories(mFolder / "scenarios");
        fs::create_directories(mFolder / "terrain");
        // Kept so that the destructor can go back before it deletes the scratch folder.
        mSaved = fs::current_path();
        fs::current_path(mFolder);
        WriteMissions();
        gGameApp = &mApp;
        mApp.mPathManager = new PathManager;
        mApp.mPathManager->SetInstallFolder(String("."));
        mApp.mOptions = new Options(String("."));
        // Fills every address book slot, with entries running "lobby0.invalid:2346",
        // "lobby1.invalid:2346" and so on, so that the browser benchmark has a full list.
        for (int i = 0; i < Options::kAddressBookSize; ++i)
            mApp.mOptions->mIpAddress[i] = String(("lobby" + std::to_string(i) + ".invalid:2346").c_str());
        // Stored before the WorldRules() calls that configure the session: networked, this side as
        // server, force set-up on.
        mApp.mRulesEngine = new RulesEngine;
        WorldRules()->mSessionMode = kSessionNetworked;
        WorldRules()->mIsServer = true;
        WorldRules()->mForceSetupOn = true;
        for (int8_t id = 0; id < 3; ++id)
            WorldRules()->AddPlayer(id, id == 0 ? "Host" : "Guest");
        mApp.mArbiter = new Arbiter;
        mApp.mFontManager = new FontManager;
        mApp.mFontManager->mFontFolder = String(ToWindowsPath((mFolder / "text" / "font").string()).c_str());
        mApp.mDisplay = new Display(640, 480, 640, 480, false, false);
        // The display is only constructed, not initialised, here; the interface manager and the
        // renderer are set up by hand and the manager is then attached to the display.
        mUI = new UIManager;
        mUI->Initialize();
        mApp.mDisplay->mUIManager = mUI;
        gRenderer.Initialize(0, benchwindow::Window("LobbyBench"), nullptr, nullptr);
        gRenderer.Window(640, 480);
        mSurface = fixtures::MakeMemorySurface565(640, 480);
        // The fonts are written before the layout is loaded. The chain stops at the first failure,
        // so mFailure holds the earliest cause, and stays null if each step succeeds.
        if (!sampledata::WriteFonts(mFolder))
            mFailure = "the fonts could not be written";
        else if (!WriteLayout() || !mUI->LoadLayout(String("lobby.rsf")))
            mFailure = "the lobby's layout did not load";
        else if (mSurface == nullptr)
            mFailure = "no 640 x 480 surface";
        mReady = mFailure == nullptr;
    }
    ~Lobby()
    {
        // The surface goes first, ahead of the application's shutdown and the renderer's release.
        // As a member it would otherwise outlive both, since members are destroyed after this
        // body.
        mSurface.reset();
        mApp.Shutdown();
        gRenderer.Release();
        gGameApp = nullptr;
        // Leaves the scratch folder before removing it, as some systems refuse to delete a current
        // directory. The error_code overload keeps a failed removal from throwing out of the
        // destructor.
        fs::current_path(mSaved);
        std::error_code error;
        fs::remove_all(mFolder, error);
    }

    bool Ready() const { return mReady; }
    // Callers ask after either set-up or the screen look-up has failed. With no set-up failure
    // recorded, the look-up must be the cause, hence the fallback text.
    const char* Failure() const { return mFailure != nullptr ? mFailure : "no such screen"; }
    UIManager* UI() { return mUI; }
    Surface* Target() { return mSurface.get(); }
    fs::path Folder() const { return mFolder; }

    // Only the named screen shows, as the screen switcher leaves it.
    VComponent* ShowOnly(const char* name)
    {
        // A null root, or one that is not a container, makes the cast yield null, and the caller
        // gets null instead of a screen.
        auto* root = dynamic_cast<VContainer*>(mUI->mRoot);
        VComponent* screen = root != nullptr ? root->FindChild(name) : nullptr;
        if (screen == nullptr)
            return nullptr;
        // The others are hidden first and the wanted screen is shown last. A name that is not
        // found returns earlier and leaves visibility as it was.
        for (int i = 0; i < root->ChildCount(); ++i) {
            if (root->GetChild(i) != screen)
                root->GetChild(i)->Show(false);
        }
        screen->Show(true);
        return screen;
    }

private:
    void WriteMissions()
    {
        // Each mission gets five files sharing one base name: index, mission, two bitmaps and
        // terrain. The bitmaps and terrain hold a single byte, as the list only needs them to
        // open.
        for (int i = 0; i < kMissionCount; ++i) {
            const std::string base = "lobby" + std::to_string(i);
            fixtures::MissionIndexRecord record;
            record.missionFile = base + ".qve";
            // Differs per mission and is written again into the mission file below; the two copies
            // must agree.
            record.dateStamp = 1000 + i;
            record.terrainFile = base + ".tgf";
            record.nameKey = base;
            record.forceCount = 4;
            // Gives the rows {"Force1", 1, 100, 0, 0}, {"Force2", 2, 120, 0, 0}, {"Force3", 1,
            // 140, 1, 0} and {"Force4", 2, 160, 1, 0}.
            for (int f = 0; f < 4; ++f)
                record.forces[f] = {"Force" + std::to_string(f + 1), 1 + f % 2, 100 + 20 * f, f > 1 ? 1 : 0, 0};
            record.playableFlagsGiven = 1;
            Write("scenarios/" + base + ".IDX", fixtures::BuildMissionIndex(record));
            // A 12-byte head: four characters, four fixed bytes, then the stamp with its lowest
            // byte first. For mission 0 the stamp 1000 is 0x3E8 and is appended as E8 03 00 00.
            std::vector<uint8_t> head = {'Q', 'V', 'E', ' ', 9, 0, 0, 0};
            for (int shift = 0; shift < 32; shift += 8)
                head.push_back(static_cast<uint8_t>((record.dateStamp >> shift) & 0xFF));
            Write("scenarios/" + base + ".qve", head);
            Write("scenarios/" + base + "hires.bmp", {'B'});
            Write("scenarios/" + base + "strat.bmp", {'B'});
            Write("terrain/" + base + ".tgf", {'T'});
        }
    }
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(mFolder / relative, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    bool WriteLayout()
    {
        fixtures::LayoutFile file;
        // The three screens become direct children of this root, which is where ShowOnly looks
        // them up by name.
        file.root = {"ProcessContainer", "Root", 0, 0, 640, 480, {}, {}};
        for (const layouttable::Screen& screen :
             {fixtures::MPSetupOptionsScreen(), fixtures::MPSetupForcesScreen(), fixtures::MultiplayerSetupScreen()})
            file.root.children.push_back(layouttable::BuildScreen(screen));
        std::ofstream out(mFolder / "lobby.rsf", std::ios::binary);
        out << fixtures::BuildLayout(file);
        // False if the file could not be opened or a write had failed by now; the constructor then
        // skips LoadLayout.
        return static_cast<bool>(out);
    }

    fs::path mFolder;
    fs::path mSaved;
    GameApp mApp;
    UIManager* mUI = nullptr;
    std::unique_ptr<Surface> mSurface;
    bool mReady = false;
    // Points at a string literal and owns nothing; null means that set-up succeeded.
    const char* mFailure = nullptr;
};

// Built on the first call and shared by the benchmarks that follow, so they see the visibility and
// modes earlier ones left. Each caller fetches it before its timed loop, which keeps set-up out of
// the figures.
Lobby& TheLobby()
{
    static Lobby lobby;
    return lobby;
}

void DrawScreen(benchmark::State& state, const char* name)
{
    Lobby& lobby = TheLobby();
    // Ready is tested first, so no screen is looked up in a lobby that failed to start.
    if (!lobby.Ready() || lobby.ShowOnly(name) == nullptr) {
        state.SkipWithError(lobby.Failure());
        return;
    }
    for (auto _ : state)
        lobby.UI()->Draw(lobby.Target());
    state.SetLabel(name);
}

void BM_DrawSetupOptions(benchmark::State& state)
{
    DrawScreen(state, "MPSetupOptions");
}
BENCHMARK(BM_DrawSetupOptions)->Unit(benchmark::kMicrosecond);

void BM_DrawSetupForces(benchmark::State& state)
{
    DrawScreen(state, "MPSetupForces");
}
BENCHMARK(BM_DrawSetupForces)->Unit(benchmark::kMicrosecond);

BENCHMARK(bench::CopyOneFrame)->Unit(benchmark::kMicrosecond);

// The 100 index files listed, read, verified (the mission, bitmap and
// terrain files opened, the mission file's stamp read) and listed.
void BM_LoadMissionList(benchmark::State& state)
{
    Lobby& lobby = TheLobby();
    auto* screen = dynamic_cast<MPSetupOptions*>(lobby.ShowOnly("MPSetupOptions"));
    if (!lobby.Ready() || screen == nullptr) {
        state.SkipWithError(lobby.Failure());
        return;
    }
    for (auto _ : state)
        screen->LoadMissionList();
    // Read once after the loop, so it describes the list as the last load left it.
    state.counters["missions"] = screen->mMissions.GetEnabledCount();
}
BENCHMARK(BM_LoadMissionList)->Unit(benchmark::kMillisecond);

void BM_ReadIndexBytes(benchmark::State& state)
{
    Lobby& lobby = TheLobby();
    size_t bytes = 0;
    for (auto _ : state) {
        // Reset on each round, so the counter reports the size of one pass over the files and not
        // a sum over all iterations.
        bytes = 0;
        for (int i = 0; i < kMissionCount; ++i) {
            std::ifstream in(lobby.Folder() / "scenarios" / ("lobby" + std::to_string(i) + ".IDX"), std::ios::binary);
            // The parentheses around the first iterator keep this from being parsed as a function
            // declaration.
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            bytes += text.size();
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReadIndexBytes)->Unit(benchmark::kMillisecond);

// One frame of the browser in address-book mode: its per-frame step and
// its drawing. The 32 entries name hosts under ".invalid", which no name
// server answers; a look-up per record per frame would show here.
void BM_BrowserAddressBookFrame(benchmark::State& state)
{
    Lobby& lobby = TheLobby();
    auto* browser = dynamic_cast<MultiplayerSetup*>(lobby.ShowOnly("MultiplayerSetup"));
    if (!lobby.Ready() || browser == nullptr) {
        state.SkipWithError(lobby.Failure());
        return;
    }
    // Switched once before timing, so the loop measures only the steady per-frame cost and not the
    // change of mode.
    browser->SetAddressBookMode(true);
    for (auto _ : state) {
        browser->Process(kFrameSeconds);
        lobby.UI()->Draw(lobby.Target());
    }
}
BENCHMARK(BM_BrowserAddressBookFrame)->Unit(benchmark::kMillisecond);

} // namespace
