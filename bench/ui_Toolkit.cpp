// Speed of the toolkit: reading a 4,000-line layout, and drawing a screen of
// 300 widgets into a 640 x 480 surface once per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/renderer/FontManager.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Surface.h"
#include "common/renderer/SurfaceCache.h"
#include "platform/ddraw/PixelFormat.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Window.h"
#include "ui/VComponent.h"
#include "ui/VUIManager.h"

namespace {

// Supplies what the toolkit asks its manager for: no sound, and a font manager of its own or none.
// The latter separates layout reading from font work.
class BenchUIManager : public VUIManager
{
public:
    // Without fonts the widgets get none, whatever their layout asks for.
    explicit BenchUIManager(const std::string& fontFolder, bool fonts = true) : mUseFonts(fonts)
    {
        mFonts.mFontFolder = fontFolder.c_str();
    }
    // The widgets go while mFonts still exists. By the time the base destructor runs, the members
    // of this class are already destroyed.
    ~BenchUIManager() override { DeleteRoot(); }
    SoundManager* GetSoundManager() override { return nullptr; }
    FontManager* GetFontManager() override { return mUseFonts ? &mFonts : nullptr; }

private:
    FontManager mFonts;
    bool mUseFonts;
};

void Quiet(const char*) {}

// Leaves all messages to the default handling; the window exists only to be given to the renderer.
LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Low byte first, as BMP files require: 0x1234 is written as 34 12. Higher bits of v are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Low half first, which keeps the whole value little-endian: 0x00010002 gives 02 00 01 00.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The slot-0 font as a 24-bit BMP: 11 x 11 cells, each glyph a framed
// block in the key colour.
void WriteFont(const std::filesystem::path& file)
{
    const int w = 11;
    const int cells = 136;
    // The cells form one column, so the image is 11 pixels wide and 136 * 11 = 1496 high.
    const int h = cells * 11;
    // BMP rows are padded to a multiple of 4 bytes: 33 bytes of pixels become 36.
    const int stride = (w * 3 + 3) & ~3;
    std::vector<uint8_t> out{'B', 'M'};
    // The two headers take 14 + 40 = 54 bytes, which is also the pixel offset written below. The
    // file size comes to 54 + 36 * 1496 = 53910.
    Put32(out, 54 + stride * h);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, w);
    Put32(out, h);
    Put16(out, 1);
    Put16(out, 24);
    // The remaining header fields may be zero: no compression, no stated image size or resolution,
    // and no palette.
    for (int i = 0; i < 6; ++i)
        Put32(out, 0);
    // A positive height means the bottom row is stored first, so rows are written from the last up
    // while `row` still counts from the top. Cell 0 is thus the topmost.
    for (int row = h - 1; row >= 0; --row) {
        const int cell = row / 11;
        const int y = row % 11;
        for (int x = 0; x < w; ++x) {
            // Cell 0 stays blank. The others get a frame and diagonal stripes that shift with the
            // cell number, repeating every three cells.
            const bool on = cell != 0 && (y == 0 || y == 10 || x == 0 || x == 10 || (x + y + cell) % 3 == 0);
            // The byte order is blue, green, red, so a lit pixel is red 255, green 0, blue 128.
            out.push_back(on ? 128 : 0);
            out.push_back(0);
            out.push_back(on ? 255 : 0);
        }
        for (int pad = w * 3; pad < stride; ++pad)
            out.push_back(0);
    }
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // function returns.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                               static_cast<std::streamsize>(out.size()));
}

struct Setup
{
    std::filesystem::path folder;
    Surface target;

    Setup()
    {
        // Set before the first window or renderer call, so that code reading it at start-up finds
        // it.
        setenv("BRANNOCH_HEADLESS", "1", 1);
        SetDebugOutputSink(Quiet);
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof(WNDCLASSEXA);
        windowClass.lpfnWndProc = Procedure;
        windowClass.lpszClassName = "ToolkitBenchWindow";
        // The class has to be registered before CreateWindowExA can find it by name.
        RegisterClassExA(&windowClass);
        HWND window = CreateWindowExA(0, "ToolkitBenchWindow", "bench", WS_POPUP, 0, 0, 640, 480, nullptr,
                                      nullptr, nullptr, nullptr);
        gRenderer.Initialize(0, window, nullptr, nullptr);
        gRenderer.Window(640, 480);
        // The renderer may not make its bitmap-surface cache itself yet.
        if (!gRenderer.mSurfaceCache)
            gRenderer.mSurfaceCache = new SurfaceCache();
        // The random suffix gives each run its own folder, which the destructor can then delete
        // whole.
        folder = std::filesystem::temp_directory_path() / ("brannoch_ui_bench_" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(folder);
        // The name must match the .set_font lines in MakeLayout.
        WriteFont(folder / "default.bmp");
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        // DirectDraw reads only the fields named in the flags, so a field added below needs its
        // flag here.
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = 640;
        desc.dwHeight = 480;
        desc.ddpfPixelFormat = PixelFormat::Rgb565();
        // System memory keeps the target out of video memory, so no display memory is needed for
        // it.
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        gRenderer.CreateSurface(&desc, target);
        target.GetSurfaceDesc();
    }
    ~Setup()
    {
        // The overload with an error code reports failure without throwing; an exception leaving a
        // destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // Files are written through the host path but loaded by the toolkit through its Windows
    // spelling, which this returns.
    std::string Spell(const std::string& name) const { return ToWindowsPath((folder / name).string()); }
};

Setup& TheSetup()
{
    // One setup for all benchmarks, as the window class and gRenderer are shared by the whole
    // process.
    static Setup setup;
    return setup;
}

// A screen of panels, each holding buttons, labels, a text field, a slider
// and a list; `panels` of them make up the file.
std::string MakeLayout(int panels)
{
    // The root stays open until the final brace; everything written between becomes its child.
    std::string text = "VContainer Root 0 0 640 480\n.set_color 10 10 40\n";
    for (int p = 0; p < panels; ++p) {
        // Panels fill a grid of 5 by 4: panel 7 lies at (256, 120). Twenty cover 640 x 480
        // exactly; panel 20 starts again at (0, 0) on top of the first.
        const int x = (p % 5) * 128;
        const int y = (p / 5 % 4) * 120;
        text += "VContainer Panel" + std::to_string(p) + " " + std::to_string(x) + " " + std::to_string(y) +
                " 128 120\n.set_color 30 30 60\n";
        for (int b = 0; b < 4; ++b) {
            // Buttons are 16 high at a pitch of 18, so they start at y 4, 22, 40 and 58 and leave
            // the space from 80 down to the list.
            text += "VButton Button" + std::to_string(b) + " 4 " + std::to_string(4 + b * 18) +
                    " 60 16\n.set_text \"Go " + std::to_string(b) + "\"\n.set_font default.bmp\n"
                    ".set_style HIGHLIGHT_ON_MOUSE_MOVE\n}\n";
        }
        text += "VStaticText Label 68 4 56 16\n.set_text Label\n.set_font default.bmp\n}\n";
        text += "VTextComponent Entry 68 24 56 16\n.set_font default.bmp\n.set_style EDITABLE\n"
                ".set_text \"ab 12\"\n}\n";
        text += "VSlider Slider 68 44 56 10\n.set_range 0 10\n.set_scrollbar\n}\n";
        // The two rows are nested in the list, so their braces close first and the last one closes
        // the list.
        text += "VTextBtnBox List 4 80 120 36\nVButton TextBtn1 0 0 120 18\n.set_font default.bmp\n}\n"
                "VButton TextBtn2 0 18 120 18\n.set_font default.bmp\n}\n}\n";
        text += "VComponent Mark 100 60 20 16\n.set_color 200 0 0\n}\n";
        text += "}\n";
    }
    text += "}\n";
    return text;
}

int CountLines(const std::string& text)
{
    // Counts newline characters, so a last line without one would be missed; MakeLayout ends each
    // line with one.
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

void BM_LoadLayout4000Lines(benchmark::State& state)
{
    Setup& setup = TheSetup();
    // 48 lines a panel: 83 panels make some 4,000 lines. Argument 0: no font
    // objects are made, so the figure is the reader's own.
    const bool fonts = state.range(0) != 0;
    const std::string text = MakeLayout(83);
    const std::string path = setup.Spell("bench.rsf");
    // The stream closes with the statement, so the full text is on disk before the first load.
    std::ofstream(setup.folder / "bench.rsf", std::ios::binary) << text;
    BenchUIManager manager(ToWindowsPath(setup.folder.string()), fonts);
    manager.Initialize();
    for (auto _ : state) {
        if (!manager.LoadLayout(String(path.c_str())))
            state.SkipWithError("layout did not load");
        // Each iteration starts without a root, so loads do not pile up. Tearing the widgets down
        // is part of the measured time.
        manager.DeleteRoot();
    }
    state.counters["lines"] = CountLines(text);
}
BENCHMARK(BM_LoadLayout4000Lines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DrawScreenOf300Widgets(benchmark::State& state)
{
    Setup& setup = TheSetup();
    // 20 panels of 15 widgets (the panel, 4 buttons, a label, a field, a
    // slider with its 3 parts, a list with 2 rows, a plain mark): 300 in all.
    const std::string text = MakeLayout(20);
    const std::string path = setup.Spell("screen.rsf");
    std::ofstream(setup.folder / "screen.rsf", std::ios::binary) << text;
    BenchUIManager manager(ToWindowsPath(setup.folder.string()));
    manager.Initialize();
    if (!manager.LoadLayout(String(path.c_str()))) {
        state.SkipWithError("layout did not load");
        return;
    }
    // The layout is loaded once beforehand. Each iteration draws the same tree over the previous
    // frame on the same surface.
    for (auto _ : state)
        manager.Draw(&setup.target);
    // A fixed figure, 20 * 15, not a count of the tree. It has to be changed along with MakeLayout
    // or the number of panels.
    state.counters["widgets"] = 300;
}
BENCHMARK(BM_DrawScreenOf300Widgets)->Unit(benchmark::kMicrosecond);

} // namespace
