// The loading picture of the front end and the materials file that says how
// the interface pictures load.
#include <algorithm>
#include <cmath>

#include "platform/win32/Fonts.h"
#include "tools/sample_data/Canvas.h"
#include "tools/sample_data/SampleData.h"
#include "tools/sample_data/TextMask.h"

namespace sampledata {
namespace {

// The top row of hill range `layer` (0 farthest, 2 nearest) at column x.
int RidgeTop(int layer, int x, int width, int height)
{
    // For a height of 480 the base rows are about 278, 322 and 365. The three waves add up to at
    // most 43 pixels either way; their sizes are fixed and do not scale with the picture.
    const double base = height * (0.58 + 0.09 * layer);
    const double t = static_cast<double>(x) / width;
    // Wide, medium and fine waves are added together. Wave count and phase depend on the layer, so
    // the ranges do not run parallel.
    const double ridge = base - 28.0 * std::sin(t * kPi * (2.0 + layer) + layer * 1.7) -
                         11.0 * std::sin(t * kPi * (7.0 + 2 * layer) + 0.4 * layer) -
                         4.0 * std::sin(t * kPi * 23.0 + layer);
    // Callers start filling at this row, so it must not lie above the picture.
    return std::max(0, static_cast<int>(ridge));
}

// A dusk sky over rolling hills, a column of vehicle silhouettes on the
// ridge and the title.
Canvas DrawLoadingPicture(int width, int height)
{
    Canvas canvas(width, height);
    const Rgb skyTop{18, 24, 48};
    const Rgb skyLow{196, 120, 64};
    for (int y = 0; y < height; ++y) {
        // The exponent holds the dark colour longer near the top: halfway down to the 62 percent
        // line the weight is about 0.33 instead of 0.5.
        const Rgb row = Mix(skyTop, skyLow, std::pow(static_cast<double>(y) / (height * 0.62), 1.6));
        for (int x = 0; x < width; ++x)
            canvas.Set(x, y, row);
    }
    // A low sun behind the hills.
    const double sunX = width * 0.72;
    // The sun is painted before the hills, which then cover whatever part of it lies below their
    // ridges.
    const double sunY = height * 0.56;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double d = std::hypot(x - sunX, y - sunY);
            // A solid disc of radius 34 with a glow around it. The glow starts at a weight of 0.4
            // at the rim and reaches 0 at distance 90.
            if (d < 34.0)
                canvas.Set(x, y, Rgb{255, 214, 140});
            else if (d < 90.0)
                canvas.Set(x, y, Mix(canvas.Get(x, y), Rgb{255, 190, 110}, (90.0 - d) / 140.0));
        }
    // Three ranges of hills, far to near.
    const Rgb ranges[3] = {Rgb{70, 62, 78}, Rgb{44, 46, 50}, Rgb{22, 28, 24}};
    // Each range is filled down to the bottom edge, so the order matters: a nearer range has to
    // overwrite the farther one.
    for (int layer = 0; layer < 3; ++layer)
        for (int x = 0; x < width; ++x)
            for (int y = RidgeTop(layer, x, width, height); y < height; ++y)
                canvas.Set(x, y, ranges[layer]);
    // A column of vehicles on the stretch of the middle ridge that the near
    // range leaves in view: hull, turret and gun.
    const Rgb hull{14, 16, 14};
    for (int i = 0; i < 5; ++i) {
        // At a width of 640 the five vehicles stand from about x 301 to x 485, 46 pixels apart.
        const double x = width * 0.47 + i * 46.0;
        // Rows grow downwards, so adding 2 sinks the hull slightly into the ridge. The height is
        // sampled at the vehicle's centre and the hull stays level, even on a slope.
        const double ground = RidgeTop(1, static_cast<int>(x), width, height) + 2.0;
        canvas.FillPolygon({{x - 16, ground}, {x - 13, ground - 7}, {x + 14, ground - 7}, {x + 17, ground}}, hull);
        canvas.FillPolygon({{x - 7, ground - 7}, {x - 5, ground - 12}, {x + 6, ground - 12}, {x + 8, ground - 7}},
                           hull);
        // The gun is a bar two pixels high that starts inside the turret and points right, past
        // the front of the hull.
        canvas.FillRect(static_cast<int>(x + 6), static_cast<int>(ground - 11), static_cast<int>(x + 22),
                        static_cast<int>(ground - 9), hull);
    }
    // A frame line around the picture.
    const Rgb frame{150, 130, 90};
    // The line keeps 8 pixels clear on every side; height - 9 mirrors row 8, giving row 471 for a
    // height of 480.
    for (int x = 8; x < width - 8; ++x) {
        canvas.Set(x, 8, frame);
        canvas.Set(x, height - 9, frame);
    }
    for (int y = 8; y < height - 8; ++y) {
        canvas.Set(8, y, frame);
        canvas.Set(width - 9, y, frame);
    }

    const Rgb shadow{10, 10, 16};
    const TextMask title("BRANNOCH", "Arial", 72, FW_BOLD);
    title.Draw(canvas, (width - title.Width()) / 2, height / 6, Rgb{236, 226, 196}, &shadow);
    const TextMask subtitle("Tactical Command", "Arial", 22, FW_NORMAL);
    // Placed from the title's measured height, so it follows if the title's font size changes.
    subtitle.Draw(canvas, (width - subtitle.Width()) / 2, height / 6 + title.Height() + 4, Rgb{210, 190, 150},
                  &shadow);
    const TextMask loading("Loading...", "Arial", 18, FW_BOLD);
    loading.Draw(canvas, width - loading.Width() - 28, height - loading.Height() - 26, Rgb{230, 230, 220},
                 &shadow);
    return canvas;
}

// An entry runs from its "material" line to "end", with one option a line. WritePictures appends
// further entries directly behind this text, so the last line must keep its line break.
const char kMaterials[] =
    "// Materials of the sample data: how the interface pictures load.\n"
    "material BRNLoading.Bmp\n"
    "    noflip\n"
    "    noblow\n"
    "end\n"
    "material CursorDefault.bmp\n"
    "    colorkey 255 0 255\n"
    "    noflip\n"
    "end\n"
    "// The heading dial keeps its alpha; its arrows are keyed on black.\n"
    "material Dial.tga\n"
    "    textureformat 0 4 4 4 4\n"
    "end\n"
    "material HeadingArrow.bmp\n"
    "    colorkey 0 0 0\n"
    "end\n"
    "material Arrow-US-Hilite.bmp\n"
    "    colorkey 0 0 0\n"
    "end\n"
    "material Arrow-CH-Hilite.bmp\n"
    "    colorkey 0 0 0\n"
    "end\n"
    "// The camera's markers on the followed platoon's targets.\n"
    "material selectioncorner.bmp\n"
    "    colorkey 0 0 0\n"
    "end\n"
    "material targetacquired.bmp\n"
    "    colorkey 0 0 0\n"
    "end\n"
    "// The \"Neon\" overlay's marker of where a vehicle drives to.\n"
    "material driveto.bmp\n"
    "    colorkey 0 0 0\n"
    "end\n";

} // namespace

bool WritePictures(const std::filesystem::path& root)
{
    bool ok = WriteBmp(root / "Bitmaps" / "Shell" / "BRNLoading.Bmp", DrawLoadingPicture(640, 480));
    // "&=" evaluates its right side even when ok is already false, so the materials file is
    // written although the bitmap failed.
    ok &= WriteText(root / "Brannoch.CXP", std::string(kMaterials) + VehicleMaterials() + StrategicSymbolMaterials());
    return ok;
}

} // namespace sampledata
