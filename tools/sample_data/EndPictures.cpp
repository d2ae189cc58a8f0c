// The pictures shown while a battle unloads: victory and defeat for each
// side, 640 by 480, in Bitmaps/Shell/.
#include <cmath>
#include <string>

#include "platform/win32/Fonts.h"
#include "tools/sample_data/Canvas.h"
#include "tools/sample_data/SampleData.h"
#include "tools/sample_data/TextMask.h"

namespace sampledata {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct EndPicture
{
    const char* file;
    const char* title;
    const char* side;
    Rgb sky;
    Rgb glow;
    Rgb ink;
};

// A sky graded to a glow at the horizon, a flat dark ground, a flag pole
// with the side's pennant (raised for a victory, at half mast for a defeat)
// and the two lines of text.
Canvas DrawEndPicture(const EndPicture& picture, bool victory)
{
    Canvas canvas(kWidth, kHeight);
    const int horizon = kHeight * 2 / 3;
    for (int y = 0; y < kHeight; ++y) {
        const double t = std::pow(std::min(1.0, static_cast<double>(y) / horizon), 1.8);
        const Rgb row = y < horizon ? Mix(picture.sky, picture.glow, t) : Rgb{20, 22, 18};
        for (int x = 0; x < kWidth; ++x)
            canvas.Set(x, y, row);
    }
    const int poleX = kWidth / 2;
    const int top = horizon - 220;
    canvas.FillRect(poleX - 2, top, poleX + 2, horizon, Rgb{60, 60, 64});
    const int flagTop = victory ? top + 4 : top + 110;
    canvas.FillPolygon(
        {{poleX + 2.0, flagTop + 0.0}, {poleX + 92.0, flagTop + 22.0}, {poleX + 2.0, flagTop + 44.0}},
        picture.ink);
    const Rgb shadow{8, 8, 10};
    const TextMask title(picture.title, "Arial", 64, FW_BOLD);
    title.Draw(canvas, (kWidth - title.Width()) / 2, 40, picture.ink, &shadow);
    const TextMask side(picture.side, "Arial", 24, FW_NORMAL);
    side.Draw(canvas, (kWidth - side.Width()) / 2, horizon + 40, Rgb{210, 200, 180}, &shadow);
    return canvas;
}

} // namespace

bool WriteEndPictures(const std::filesystem::path& root)
{
    const EndPicture victories[] = {
        {"Victory-US.BMP", "VICTORY", "United States forces", Rgb{40, 70, 130}, Rgb{230, 200, 120},
         Rgb{240, 236, 220}},
        {"Victory-CH.BMP", "VICTORY", "Chinese forces", Rgb{90, 40, 40}, Rgb{240, 190, 100},
         Rgb{250, 220, 90}},
    };
    const EndPicture defeats[] = {
        {"Defeat-US.BMP", "DEFEAT", "United States forces", Rgb{30, 32, 40}, Rgb{90, 70, 60},
         Rgb{180, 180, 190}},
        {"Defeat-CH.BMP", "DEFEAT", "Chinese forces", Rgb{36, 28, 28}, Rgb{100, 60, 50}, Rgb{200, 170, 120}},
    };
    const std::filesystem::path folder = root / "Bitmaps" / "Shell";
    bool ok = true;
    for (const EndPicture& picture : victories)
        ok = WriteBmp(folder / picture.file, DrawEndPicture(picture, true)) && ok;
    for (const EndPicture& picture : defeats)
        ok = WriteBmp(folder / picture.file, DrawEndPicture(picture, false)) && ok;
    return ok;
}

} // namespace sampledata
