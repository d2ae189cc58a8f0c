// Speed and memory of the front end on the bundled data: the peak resident
// memory with layout 0 loaded and drawn, loading layout 0 with its fonts
// and pictures against reading its bytes, and drawing the heaviest screen
// at 640 x 480 against copying one such frame.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FrameCopy.h"
#include "app/Display.h"
#include "app/GameApp.h"
#include "app/ProgramEntry.h"
#include "common/renderer/FontManager.h"
#include "common/renderer/Renderer.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Window.h"
#include "screens/UIManager.h"
#include "tools/sample_data/SampleData.h"
#include "ui/VContainer.h"

namespace {

namespace fs = std::filesystem;

// The screen with the most widgets.
constexpr const char* kHeaviestScreen = "AAR";

// The bundled front end in a scratch install folder (the current folder),
// with a display and its user-interface manager.
class FrontEnd
{
public:
    FrontEnd() : mFolder(fs::temp_directory_path() / ("brannoch-frontend-" + std::to_string(::getpid())))
    {
        setenv("BRANNOCH_HEADLESS", "1", 1);
        setenv("BRANNOCH_QUIET_DEBUG", "1", 1);
        fs::create_directories(mFolder);
        mSaved = fs::current_path();
        fs::current_path(mFolder);
        mWritten = sampledata::WriteLayouts(mFolder) && sampledata::WriteFonts(mFolder) &&
                   sampledata::WriteFrontEndPictures(mFolder);
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = WindowProc;
        windowClass.lpszClassName = kProductName;
        RegisterClassExA(&windowClass);
        gGameApp = &mApp;
        mApp.mFontManager = new FontManager;
        mApp.mFontManager->mFontFolder = String(ToWindowsPath((mFolder / "text" / "font").string()).c_str());
        mApp.mDisplay = new Display(640, 480, 640, 480, false, false);
        mReady = mWritten && mApp.mDisplay->Initialize(nullptr, SW_SHOWNORMAL) && UI() != nullptr;
        if (mReady)
            UI()->mResourceFolder = String((ToWindowsPath((mFolder / "text" / "english").string()) + "\\").c_str());
    }
    ~FrontEnd()
    {
        mApp.Shutdown();
        gGameApp = nullptr;
        UnregisterClassA(kProductName, nullptr);
        fs::current_path(mSaved);
        std::error_code error;
        fs::remove_all(mFolder, error);
    }

    bool Ready() const { return mReady; }
    UIManager* UI() { return mApp.mDisplay != nullptr ? mApp.mDisplay->mUIManager : nullptr; }
    std::string LayoutPath() const { return ToWindowsPath((mFolder / "zemvara.rsf").string()); }
    fs::path LayoutFile() const { return mFolder / "zemvara.rsf"; }

private:
    fs::path mFolder;
    fs::path mSaved;
    GameApp mApp;
    bool mWritten = false;
    bool mReady = false;
};

FrontEnd& TheFrontEnd()
{
    static FrontEnd frontEnd;
    return frontEnd;
}

// Runs first, before the repeated loads below: the front end's peak
// resident memory in megabytes once layout 0 is loaded and its heaviest
// screen drawn, as the game holds them.
void BM_PeakResidentMemory(benchmark::State& state)
{
    FrontEnd& frontEnd = TheFrontEnd();
    UIManager* ui = frontEnd.Ready() ? frontEnd.UI() : nullptr;
    for (auto _ : state) {
        if (ui == nullptr || !ui->LoadLayout(String(frontEnd.LayoutPath().c_str()))) {
            state.SkipWithError("layout 0 did not load");
            return;
        }
        ui->Draw(&gRenderer.mBackBuffer);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    ui->DeleteRoot();
}
BENCHMARK(BM_PeakResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReadLayout0Bytes(benchmark::State& state)
{
    FrontEnd& frontEnd = TheFrontEnd();
    size_t bytes = 0;
    for (auto _ : state) {
        std::ifstream in(frontEnd.LayoutFile(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReadLayout0Bytes)->Unit(benchmark::kMillisecond);

// The whole layout with the string table and every picture (the pictures
// stay cached after the first round, as they do in the game). Argument 1:
// with fonts (each text widget makes its own font object); 0: without, so
// the figure is the reader's and the widgets' own.
void BM_LoadLayout0(benchmark::State& state)
{
    FrontEnd& frontEnd = TheFrontEnd();
    if (!frontEnd.Ready()) {
        state.SkipWithError("the front end could not start");
        return;
    }
    UIManager* ui = frontEnd.UI();
    FontManager* fonts = gGameApp->mFontManager;
    if (state.range(0) == 0)
        gGameApp->mFontManager = nullptr;
    int lines = 0;
    {
        std::ifstream in(frontEnd.LayoutFile());
        std::string line;
        while (std::getline(in, line))
            ++lines;
    }
    for (auto _ : state) {
        if (!ui->LoadLayout(String(frontEnd.LayoutPath().c_str())))
            state.SkipWithError("layout 0 did not load");
    }
    ui->DeleteRoot();
    gGameApp->mFontManager = fonts;
    state.counters["lines"] = lines;
}
BENCHMARK(BM_LoadLayout0)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DrawHeaviestScreen(benchmark::State& state)
{
    FrontEnd& frontEnd = TheFrontEnd();
    UIManager* ui = frontEnd.Ready() ? frontEnd.UI() : nullptr;
    if (ui == nullptr || !ui->LoadLayout(String(frontEnd.LayoutPath().c_str()))) {
        state.SkipWithError("layout 0 did not load");
        return;
    }
    auto* root = dynamic_cast<VContainer*>(ui->mRoot);
    VComponent* heaviest = root != nullptr ? root->FindChild(kHeaviestScreen) : nullptr;
    if (heaviest == nullptr) {
        state.SkipWithError("no such screen");
        return;
    }
    // Only that screen shows, as the screen switcher leaves it.
    for (int i = 0; i < root->ChildCount(); ++i)
        root->GetChild(i)->Show(root->GetChild(i) == heaviest);
    for (auto _ : state)
        ui->Draw(&gRenderer.mBackBuffer);
    state.SetLabel(kHeaviestScreen);
}
BENCHMARK(BM_DrawHeaviestScreen)->Unit(benchmark::kMicrosecond);

BENCHMARK(bench::CopyOneFrame)->Unit(benchmark::kMicrosecond);

} // namespace
