// The pictures of the battle's platoon letters and platoon panel for both
// sides, in Bitmaps/Interface/US and Bitmaps/Interface/China: the letter
// button's four looks, the strip behind a row of eight letters and the
// vehicle health indicator's looks. Button pictures hold their looks as
// frames one below the other: normal, highlighted, pressed, disabled.
#include <filesystem>

#include "tools/sample_data/Canvas.h"
#include "tools/sample_data/SampleData.h"

namespace sampledata {
namespace {

constexpr int kLetterWidth = 22;
constexpr int kLetterHeight = 20;
constexpr int kStripWidth = 8 * kLetterWidth + 4;
constexpr int kStripHeight = kLetterHeight + 4;
constexpr int kHealthWidth = 32;
constexpr int kHealthHeight = 6;

struct SideColours
{
    const char* folder;
    Rgb face;
    Rgb light;
    Rgb dark;
};

constexpr SideColours kSides[] = {
    {"US", {72, 88, 60}, {132, 150, 108}, {32, 40, 26}},
    {"China", {104, 52, 40}, {168, 96, 72}, {48, 22, 18}},
};

// A raised (or, pressed, sunken) button face with a one-pixel bevel.
void DrawFace(Canvas& canvas, int top, int width, int height, Rgb face, Rgb light, Rgb dark, bool sunken)
{
    canvas.FillRect(0, top, width, top + height, face);
    const Rgb upper = sunken ? dark : light;
    const Rgb lower = sunken ? light : dark;
    canvas.FillRect(0, top, width, top + 1, upper);
    canvas.FillRect(0, top, 1, top + height, upper);
    canvas.FillRect(0, top + height - 1, width, top + height, lower);
    canvas.FillRect(width - 1, top, width, top + height, lower);
}

Canvas LetterButton(const SideColours& side)
{
    Canvas canvas(kLetterWidth, 4 * kLetterHeight);
    const Rgb grey{90, 90, 90};
    DrawFace(canvas, 0, kLetterWidth, kLetterHeight, side.face, side.light, side.dark, false);
    DrawFace(canvas, kLetterHeight, kLetterWidth, kLetterHeight, Mix(side.face, kWhite, 0.3), side.light, side.dark,
             false);
    DrawFace(canvas, 2 * kLetterHeight, kLetterWidth, kLetterHeight, side.dark, side.light, side.dark, true);
    DrawFace(canvas, 3 * kLetterHeight, kLetterWidth, kLetterHeight, grey, Mix(grey, kWhite, 0.3), kBlack, false);
    return canvas;
}

Canvas Strip(const SideColours& side)
{
    Canvas canvas(kStripWidth, kStripHeight, side.dark);
    canvas.FillRect(1, 1, kStripWidth - 1, kStripHeight - 1, Mix(side.dark, kBlack, 0.4));
    return canvas;
}

// Intact green, damaged amber, destroyed red, and grey for no vehicle.
Canvas HealthLooks()
{
    const Rgb looks[4] = {{40, 180, 40}, {220, 170, 20}, {200, 30, 20}, {80, 80, 80}};
    Canvas canvas(kHealthWidth, 4 * kHealthHeight);
    for (int frame = 0; frame < 4; ++frame) {
        const int top = frame * kHealthHeight;
        canvas.FillRect(0, top, kHealthWidth, top + kHealthHeight, kBlack);
        canvas.FillRect(1, top + 1, kHealthWidth - 1, top + kHealthHeight - 1, looks[frame]);
    }
    return canvas;
}

} // namespace

bool WritePlatoonPanelPictures(const std::filesystem::path& root)
{
    bool ok = true;
    for (const SideColours& side : kSides) {
        const std::filesystem::path folder = root / "Bitmaps" / "Interface" / side.folder;
        ok = WriteBmp(folder / "PlatoonLetter.bmp", LetterButton(side)) && ok;
        ok = WriteBmp(folder / "PlatoonStrip.bmp", Strip(side)) && ok;
        ok = WriteBmp(folder / "VehicleHealth.bmp", HealthLooks()) && ok;
    }
    return ok;
}

} // namespace sampledata
