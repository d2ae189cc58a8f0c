// The splash movie (an MPEG-1 program stream with MP2 sound) and the
// campaigns' end movies, through the test fixtures' movie writer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "fixtures/MovieWriter.h"
#include "platform/win32/Fonts.h"
#include "tools/sample_data/Canvas.h"
#include "tools/sample_data/SampleData.h"
#include "tools/sample_data/TextMask.h"

namespace sampledata {
namespace {

// The picture size must stay even in both directions, because ToYuv makes one chroma sample from
// each 2 x 2 block. 75 frames at 25 a second give a splash of three seconds, and FillSwell derives
// its length from the same two constants.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kRate = 25;
constexpr int kFrames = 75;

// Frame f of the splash: the title grows out of the dark while a compass
// rose turns behind it; the last second fades out.
Canvas DrawSplashFrame(int f, const TextMask& title, const TextMask& caption)
{
    Canvas canvas(kWidth, kHeight, Rgb{6, 8, 14});
    // Progress runs from 0 at frame 0 to 74/75 at frame 74. The picture is fully lit from frame 25
    // to frame 50, and at frame 74 the light is down to 0.04.
    const double t = static_cast<double>(f) / kFrames;
    const double fadeIn = std::clamp(t * 3.0, 0.0, 1.0);
    const double fadeOut = std::clamp((1.0 - t) * 3.0, 0.0, 1.0);
    const double light = fadeIn * fadeOut;
    const double cx = kWidth / 2.0;
    const double cy = kHeight / 2.0;
    const double radius = kHeight * 0.42;
    // Colours are mixed from the canvas background rather than from black, so that at light 0 the
    // rose and the text merge into it without leaving an outline.
    const Rgb rose = Mix(Rgb{6, 8, 14}, Rgb{70, 90, 120}, light);
    const Rgb roseBright = Mix(Rgb{6, 8, 14}, Rgb{150, 170, 200}, light);
    canvas.Ring(cx, cy, radius - 2.0, radius, rose);
    // A quarter turn over the whole movie. The eight points stand 45 degrees apart, even ones long
    // and bright, odd ones at 0.6 of the length and dimmer.
    const double turn = t * kPi * 0.5;
    for (int i = 0; i < 8; ++i) {
        const double a = turn + i * kPi / 4.0;
        const double length = (i % 2 == 0) ? radius : radius * 0.6;
        const double side = 0.16;
        // Each point is a four-cornered blade: the tip, a shoulder, the centre and the other
        // shoulder. The shoulders lie 0.16 radians to either side at 0.18 of the radius, whatever
        // the length of the point.
        canvas.FillPolygon({{cx + std::cos(a) * length, cy + std::sin(a) * length},
                            {cx + std::cos(a + side) * radius * 0.18, cy + std::sin(a + side) * radius * 0.18},
                            {cx, cy},
                            {cx + std::cos(a - side) * radius * 0.18, cy + std::sin(a - side) * radius * 0.18}},
                           i % 2 == 0 ? roseBright : rose);
    }
    const Rgb ink = Mix(Rgb{6, 8, 14}, Rgb{240, 228, 196}, light);
    const Rgb shadow = Mix(Rgb{6, 8, 14}, Rgb{0, 0, 0}, light);
    // Raising the title by 8 leaves a gap above the caption: a title 40 high covers rows 92 to 131
    // and the caption starts at row 140.
    title.Draw(canvas, (kWidth - title.Width()) / 2, (kHeight - title.Height()) / 2 - 8, ink, &shadow);
    // The caption comes in later than the title: its weight is 0 up to a quarter of the movie,
    // then rises until fadeOut sets in at frame 50, where it peaks at about 0.83.
    const Rgb captionInk = Mix(Rgb{6, 8, 14}, Rgb{200, 170, 120}, std::clamp(t * 2.0 - 0.5, 0.0, 1.0) * fadeOut);
    caption.Draw(canvas, (kWidth - caption.Width()) / 2, (kHeight + title.Height()) / 2, captionInk);
    return canvas;
}

// RGB to BT.601 limited-range YUV 4:2:0.
void ToYuv(const Canvas& frame, const fixtures::MoviePlanes& planes)
{
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Rgb c = frame.Get(x, y);
            // The weights add up to about 219.86, so black gives 16 and white 235, and the rounded
            // value fits a byte.
            const double luma = 16.0 + (65.738 * c.r + 129.057 * c.g + 25.064 * c.b) / 256.0;
            planes.y[y * planes.yPitch + x] = static_cast<uint8_t>(std::lround(luma));
        }
    for (int y = 0; y < kHeight / 2; ++y)
        for (int x = 0; x < kWidth / 2; ++x) {
            // Chroma is taken from the mean of four pixels. For grey the weights cancel and both
            // values are 128; pure blue takes u to 240, so these fit a byte too.
            double r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const Rgb c = frame.Get(2 * x + dx, 2 * y + dy);
                    r += c.r / 4.0;
                    g += c.g / 4.0;
                    b += c.b / 4.0;
                }
            const double u = 128.0 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256.0;
            const double v = 128.0 + (112.439 * r - 94.154 * g - 18.285 * b) / 256.0;
            // Rows are stepped by each plane's own pitch, which need not equal the picture width.
            planes.u[y * planes.uPitch + x] = static_cast<uint8_t>(std::lround(u));
            planes.v[y * planes.vPitch + x] = static_cast<uint8_t>(std::lround(v));
        }
}

// A low swell under the title, fading with the picture: the stereo samples
// from sample number first on.
void FillSwell(int64_t first, int16_t* samples, int count)
{
    const double total = static_cast<double>(kFrames) / kRate;
    for (int s = 0; s < count; ++s) {
        // Time comes from the absolute sample number, so the waves continue in phase from one
        // block to the next however the sound is divided.
        const double seconds = static_cast<double>(first + s) / fixtures::kMovieSampleRate;
        // Rises over the first 0.8 seconds and falls from 2.2 to 3.0; samples past the end are
        // clamped to silence.
        const double envelope =
            std::clamp(seconds / 0.8, 0.0, 1.0) * std::clamp((total - seconds) / 0.8, 0.0, 1.0);
        const double wave = std::sin(2.0 * kPi * 110.0 * seconds) + 0.5 * std::sin(2.0 * kPi * 165.0 * seconds);
        // The two sines add up to at most 1.5, so the peak stays within 7500 and cannot overflow
        // 16 bits.
        const auto value = static_cast<int16_t>(5000.0 * envelope * wave);
        // Left and right are interleaved, so the buffer must hold 2 * count values.
        samples[2 * s] = value;
        samples[2 * s + 1] = value;
    }
}

bool WriteSplashMovie(const std::filesystem::path& path)
{
    // The error code keeps a failed folder creation from throwing; the result is judged by
    // WriteMovie below.
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    const TextMask title("BRANNOCH", "Arial", 40, FW_BOLD);
    const TextMask caption("a tactical war game", "Arial", 14, FW_NORMAL);
    fixtures::MovieLayout layout;
    layout.width = kWidth;
    layout.height = kHeight;
    layout.frames = kFrames;
    layout.rate = kRate;
    layout.withSound = true;
    const auto draw = [&](int f, const fixtures::MoviePlanes& planes) {
        ToYuv(DrawSplashFrame(f, title, caption), planes);
    };
    if (!fixtures::WriteMovie(path.string(), layout, draw, FillSwell)) {
        std::fprintf(stderr, "make_sample_data: cannot encode %s\n", path.string().c_str());
        return false;
    }
    return true;
}

// A campaign's end movie: the side's line of text over a slow dawn, two
// seconds, silent.
bool WriteEndMovie(const std::filesystem::path& path, const char* line, Rgb ink)
{
    const TextMask title("CAMPAIGN WON", "Arial", 32, FW_BOLD);
    const TextMask caption(line, "Arial", 14, FW_NORMAL);
    fixtures::MovieLayout layout;
    layout.width = kWidth;
    layout.height = kHeight;
    // Taken from the rate, so the length stays two seconds if the rate changes.
    layout.frames = 2 * kRate;
    layout.rate = kRate;
    const auto draw = [&](int f, const fixtures::MoviePlanes& planes) {
        const double t = static_cast<double>(f) / layout.frames;
        Canvas canvas(kWidth, kHeight, Mix(Rgb{8, 10, 20}, Rgb{150, 110, 70}, t));
        title.Draw(canvas, (kWidth - title.Width()) / 2, kHeight / 3, ink);
        caption.Draw(canvas, (kWidth - caption.Width()) / 2, kHeight / 3 + title.Height() + 8, ink);
        ToYuv(canvas, planes);
    };
    if (!fixtures::WriteMovie(path.string(), layout, draw)) {
        std::fprintf(stderr, "make_sample_data: cannot encode %s\n", path.string().c_str());
        return false;
    }
    return true;
}

} // namespace

bool WriteMovies(const std::filesystem::path& root)
{
    const std::filesystem::path folder = root / "Videos";
    // The splash goes first because it creates the Videos folder, which WriteEndMovie does not do.
    // In the later lines the call stands before "&& ok", so one failure does not stop the
    // remaining movies.
    bool ok = WriteSplashMovie(folder / "splash.mpg");
    ok = WriteEndMovie(folder / "USEnd.mpg", "United States forces", Rgb{240, 236, 220}) && ok;
    ok = WriteEndMovie(folder / "CHEnd.mpg", "Chinese forces", Rgb{250, 220, 90}) && ok;
    return ok;
}

} // namespace sampledata
