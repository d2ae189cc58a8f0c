// What the network game's screens need besides their layouts: the padlocks
// and the "in progress" bar of the game browser, the looks of the chat
// panel's player buttons, the two pictures the force creation screen shows
// when planning is unavailable, the names of the eight unit categories, and
// an options file whose address book starts with this machine.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/win32/Fonts.h"
#include "tools/sample_data/Canvas.h"
#include "tools/sample_data/SampleData.h"
#include "tools/sample_data/TextMask.h"

namespace sampledata {
namespace {

// Key and shown name of each unit category, in category order.
const char kUnitCategories[] =
    "// The eight unit categories of the force creation screen: key, then name.\n"
    "\"Battle Tanks\" \"Battle tanks\"\n"
    "\"Mechanized\" \"Mechanised infantry\"\n"
    "\"Light Wheeled\" \"Light wheeled\"\n"
    "\"Artillery\" \"Artillery\"\n"
    "\"Helicopters\" \"Helicopters\"\n"
    "\"Engineers\" \"Engineers\"\n"
    "\"Logistics\" \"Logistics\"\n"
    "\"Air Defense\" \"Air defence\"\n";

// The options file's section with the first address-book entry only; the
// game fills in every other key with its default and writes them back.
const char kOptions[] = "[Brannoch]\r\nIpAddress1=localhost\r\n";

// A padlock on a dark square, its shackle closed or swung open.
Canvas DrawLock(bool closed)
{
    constexpr int kSize = 24;
    Canvas canvas(kSize, kSize, Rgb{20, 22, 18});
    const Rgb metal{200, 190, 150};
    const Rgb body = closed ? Rgb{170, 60, 40} : Rgb{60, 150, 60};
    const int shift = closed ? 0 : 6;
    canvas.Ring(12.0 + shift, 9.0, 4.0, 6.0, metal);
    canvas.FillRect(0, 9, kSize - 1, kSize - 1, Rgb{20, 22, 18});
    canvas.FillRect(6 + shift, 8, 7 + shift, 11, metal);
    canvas.FillRect(16 + shift, 8, 17 + shift, 11, metal);
    canvas.FillRect(4, 11, 19, 21, body);
    canvas.FillRect(11, 14, 12, 18, Rgb{20, 22, 18});
    return canvas;
}

// Diagonal amber and dark stripes: a game already under way.
Canvas DrawInProgressBar()
{
    constexpr int kWidth = 300;
    constexpr int kHeight = 22;
    Canvas canvas(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            canvas.Set(x, y, ((x + y) / 11) % 2 == 0 ? Rgb{200, 150, 30} : Rgb{50, 40, 20});
    return canvas;
}

// The looks of the chat panel's player buttons, one 120 x 30 frame each,
// top to bottom as a button picks them (normal, highlighted, pressed,
// disabled): a plate with a lamp at the left, green for a player who
// is ready (or has the chosen mission), amber for one placed but not ready
// (or with the files only), red for one not placed (or without the
// mission), unlit for an empty seat. The name is drawn over the middle in
// its force's colour, from navy to pale yellow: no one plate carries them
// all, so a light strip and a dark one are written and the game picks.
Canvas DrawPlayerButtons(bool light)
{
    constexpr int kWidth = 120;
    constexpr int kFrame = 30;
    const Rgb lamps[4] = {{60, 200, 70}, {220, 170, 40}, {200, 60, 40}, {70, 72, 66}};
    Canvas canvas(kWidth, 4 * kFrame);
    for (int frame = 0; frame < 4; ++frame) {
        const int top = frame * kFrame;
        const Rgb plate = light ? (frame == 3 ? Rgb{200, 200, 192} : Rgb{238, 234, 222})
                                : (frame == 3 ? Rgb{54, 56, 52} : Rgb{22, 24, 20});
        canvas.FillRect(0, top, kWidth, top + kFrame, Rgb{14, 16, 12});
        canvas.FillRect(1, top + 1, kWidth - 1, top + kFrame - 1, plate);
        canvas.FillRect(1, top + 1, kWidth - 1, top + 2, Mix(plate, kWhite, 0.2));
        canvas.Ring(11.0, top + kFrame / 2.0, 0.0, 6.0, lamps[frame]);
        canvas.Ring(11.0, top + kFrame / 2.0, 6.0, 7.0, Rgb{14, 16, 12});
    }
    return canvas;
}

// The force structure's area in the side's colours with a notice.
Canvas DrawPlanningUnavailable(Rgb tint, const char* side)
{
    constexpr int kWidth = 412;
    constexpr int kHeight = 194;
    Canvas canvas(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        const Rgb row = Mix(Rgb{24, 26, 22}, tint, 0.35 * y / kHeight);
        for (int x = 0; x < kWidth; ++x)
            canvas.Set(x, y, row);
    }
    const Rgb ink{230, 220, 190};
    const Rgb shadow{8, 8, 10};
    const TextMask title("Force planning unavailable", "Arial", 24, FW_BOLD);
    title.Draw(canvas, (kWidth - title.Width()) / 2, 60, ink, &shadow);
    const TextMask note(side, "Arial", 16, FW_NORMAL);
    note.Draw(canvas, (kWidth - note.Width()) / 2, 110, ink, &shadow);
    return canvas;
}

} // namespace

bool WriteLobbyData(const std::filesystem::path& root)
{
    const std::filesystem::path shell = root / "Bitmaps" / "Shell";
    bool ok = WriteText(root / "text" / "english" / "UnitCategories.txt", kUnitCategories);
    ok = WriteBmp(shell / "LockClosed.bmp", DrawLock(true)) && ok;
    ok = WriteBmp(shell / "LockOpen.bmp", DrawLock(false)) && ok;
    ok = WriteBmp(shell / "GameInProgress.bmp", DrawInProgressBar()) && ok;
    ok = WriteBmp(shell / "PlayerButtons.bmp", DrawPlayerButtons(true)) && ok;
    ok = WriteBmp(shell / "PlayerButtonsDark.bmp", DrawPlayerButtons(false)) && ok;
    ok = WriteBmp(shell / "US-PlanningUnavailable.bmp",
                  DrawPlanningUnavailable(Rgb{60, 90, 150}, "United States forces take the mission's own units")) &&
         ok;
    ok = WriteBmp(shell / "China-PlanningUnavailable.bmp",
                  DrawPlanningUnavailable(Rgb{150, 50, 40}, "Chinese forces take the mission's own units")) &&
         ok;
    // A player's own settings survive a rerun of the tool. The options may
    // hold a password: owner-only, as the game writes them.
    const std::filesystem::path options = root / "Brannoch.ini";
    if (!std::filesystem::exists(options))
        ok = WriteText(options, kOptions) && ok;
    std::error_code error;
    std::filesystem::permissions(options, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, error);
    if (error) {
        std::fprintf(stderr, "make_sample_data: cannot make %s owner-only: %s\n", options.string().c_str(),
                     error.message().c_str());
        ok = false;
    }
    return ok;
}

} // namespace sampledata
