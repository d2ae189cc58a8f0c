// The battle's layouts (China and United States interfaces, and the mission
// loading layout), their string table, the side pictures of the control
// panel and the heading dial's pictures.
#include <cmath>

#include "fixtures/BattleLayout.h"
#include "fixtures/ImageWriter.h"
#include "fixtures/InGameDialogsLayout.h"
#include "fixtures/MPServerDialogLayout.h"
#include "fixtures/LoadScreenLayout.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/PopupLayout.h"
#include "tools/sample_data/Canvas.h"
#include "tools/sample_data/SampleData.h"

namespace sampledata {
namespace {

constexpr const char* kFont = "default.bmp";

// The colours of one side's interface.
struct SideColors
{
    const char* folder;
    Rgb face;
    Rgb dark;
    Rgb light;
};

const SideColors kSides[] = {
    {"US", Rgb{70, 82, 66}, Rgb{34, 40, 32}, Rgb{150, 164, 140}},
    {"China", Rgb{96, 58, 48}, Rgb{46, 26, 22}, Rgb{190, 140, 110}},
};

fixtures::LayoutWidget LoadScreen()
{
    return fixtures::LoadScreenWidget(kFont);
}

// ---- In-game dialogs (the dialogs' owner keeps this section) ----
std::vector<fixtures::LayoutWidget> InGameDialogs() { return fixtures::InGameDialogWidgets(kFont); }
std::vector<std::pair<std::string, std::string>> InGameDialogTexts() { return fixtures::InGameDialogLabels(); }
// ---- end of the in-game dialogs ----

fixtures::LayoutFile BattleLayout(const char* side)
{
    fixtures::LayoutFile file;
    file.comments = {std::string("The battle interface of the ") + side + " side: the loading picture, the control",
                     "panel, the in-game dialogs and the pop-up."};
    file.stringTable = "BattleText.txt";
    // The root must not paint: the 3-D view shows through it.
    file.root = {"ProcessContainer", "Battle", 0, 0, 640, 480, {".set_no_background"},
                 {LoadScreen(), fixtures::BattleControlPanel(kFont)}};
    for (const fixtures::LayoutWidget& dialog : InGameDialogs())
        file.root.children.push_back(dialog);
    file.root.children.push_back(fixtures::MPServerDialogWidget(kFont));
    file.root.children.push_back(fixtures::PopupWidget(kFont));
    return file;
}

fixtures::LayoutFile LoadingLayout()
{
    fixtures::LayoutFile file;
    file.comments = {"The mission loading layout: the loading picture and the pop-up."};
    file.stringTable = "BattleText.txt";
    file.root = {"ProcessContainer", "Loading", 0, 0, 640, 480, {}, {LoadScreen(), fixtures::PopupWidget(kFont)}};
    return file;
}

std::string BattleTexts()
{
    std::vector<std::pair<std::string, std::string>> texts = fixtures::BattlePanelLabels();
    for (const auto& label : InGameDialogTexts())
        texts.push_back(label);
    for (const auto& label : layouttable::ScreenTexts(fixtures::MPServerDialogScreen()))
        texts.push_back(label);
    for (const auto& label : fixtures::PopupLabels())
        texts.push_back(label);
    return fixtures::BuildStringTable({"Texts of the battle layouts: key, then text."}, texts);
}

// A bevelled frame: light top and left edges, dark bottom and right.
void Bevel(Canvas& c, int x0, int y0, int x1, int y1, Rgb fill, Rgb light, Rgb dark)
{
    c.FillRect(x0, y0, x1, y1, fill);
    c.FillRect(x0, y0, x1, y0 + 1, light);
    c.FillRect(x0, y0, x0 + 1, y1, light);
    c.FillRect(x0, y1 - 1, x1, y1, dark);
    c.FillRect(x1 - 1, y0, x1, y1, dark);
}

// The panel: a bevelled face with sunken wells where the map, the letters
// and the buttons sit. It is solid to its bottom edge: the 3-D view does not
// reach under it, so a see-through part would show a bare corner.
Canvas PanelPicture(const SideColors& s)
{
    Canvas c(fixtures::kBattlePanelWidth, fixtures::kBattlePanelHeight, s.face);
    Bevel(c, 0, 0, c.Width(), c.Height(), s.face, s.light, s.dark);
    Bevel(c, 3, 3, 181, 181, s.dark, s.dark, s.light);
    Bevel(c, 1, 252, 183, 376, s.dark, s.dark, s.light);
    return c;
}

// The borders that fill the screen beyond the panels at sizes above 640 x
// 480: the panels' face continued, a bevelled plate with a row of rivets, so
// the corner reads as part of the console rather than a hole in it.
Canvas BorderPicture(const SideColors& s, int width, int height)
{
    Canvas c(width, height, s.face);
    Bevel(c, 0, 0, width, height, s.face, s.light, s.dark);
    Bevel(c, 6, 6, width - 6, height - 6, Mix(s.face, s.dark, 0.35), s.dark, s.light);
    for (int x = 14; x < width - 10; x += 24) {
        c.Ring(x, 14, 0.0, 2.0, s.light);
        c.Ring(x, height - 15, 0.0, 2.0, s.light);
    }
    return c;
}

Canvas PlatoonPanelPicture(const SideColors& s)
{
    Canvas c(fixtures::kPlatoonPanelWidth, fixtures::kPlatoonPanelHeight, s.face);
    Bevel(c, 0, 0, c.Width(), c.Height(), s.face, s.light, s.dark);
    Bevel(c, 4, 8, 72, 92, s.dark, s.dark, s.light);
    return c;
}

// Four looks stacked: normal, highlighted, pressed, disabled.
Canvas ButtonStrip(const SideColors& s, int width, int height, bool plane)
{
    Canvas c(width, 4 * height, kBlack);
    const Rgb faces[4] = {s.face, Mix(s.face, kWhite, 0.25), Mix(s.face, s.dark, 0.5), Mix(s.face, Rgb{90, 90, 90}, 0.7)};
    for (int look = 0; look < 4; ++look) {
        const int top = look * height;
        const bool pressed = look == 2;
        Bevel(c, 0, top, width, top + height, faces[look], pressed ? s.dark : s.light, pressed ? s.light : s.dark);
        if (plane) {
            // A small aeroplane seen from above, right of the count.
            const double cx = width * 0.66;
            const double cy = top + height * 0.5;
            const Rgb ink = look == 3 ? Rgb{130, 130, 130} : Rgb{230, 226, 200};
            c.FillPolygon({{cx - 1.5, cy - 10}, {cx + 1.5, cy - 10}, {cx + 1.5, cy + 10}, {cx - 1.5, cy + 10}}, ink);
            c.FillPolygon({{cx - 12, cy}, {cx + 12, cy}, {cx + 12, cy + 3}, {cx - 12, cy + 3}}, ink);
            c.FillPolygon({{cx - 5, cy + 8}, {cx + 5, cy + 8}, {cx + 5, cy + 10}, {cx - 5, cy + 10}}, ink);
        }
    }
    return c;
}

bool WriteSidePictures(const std::filesystem::path& root, const SideColors& s)
{
    const std::filesystem::path folder = root / "Bitmaps" / "Interface" / s.folder;
    bool ok = WriteBmp(folder / "ControlPanel.bmp", PanelPicture(s));
    ok &= WriteBmp(folder / "PlatoonPanel.bmp", PlatoonPanelPicture(s));
    ok &= WriteBmp(folder / "BorderRight.bmp",
                   BorderPicture(s, fixtures::kBorderRightWidth, fixtures::kPlatoonPanelHeight));
    ok &= WriteBmp(folder / "BorderBottom.bmp",
                   BorderPicture(s, fixtures::kBattlePanelWidth, fixtures::kBorderBottomHeight));
    ok &= WriteBmp(folder / "ActionButton.bmp",
                   ButtonStrip(s, fixtures::kActionButtonWidth, fixtures::kActionButtonHeight, false));
    ok &= WriteBmp(folder / "ActionAirstrike.bmp",
                   ButtonStrip(s, fixtures::kActionButtonWidth, fixtures::kActionButtonHeight, true));
    ok &= WriteBmp(folder / "NavButton.bmp",
                   ButtonStrip(s, fixtures::kNavButtonWidth, fixtures::kNavButtonHeight, false));
    ok &= WriteBmp(folder / "NavWide.bmp", ButtonStrip(s, fixtures::kNavWideWidth, fixtures::kNavButtonHeight, false));
    return ok;
}

// ---- the heading dial ----

constexpr int kDialSize = 64;

// A ring with 16 ticks and a north mark; alpha 0 outside the ring.
bool WriteDial(const std::filesystem::path& path)
{
    std::vector<fixtures::Rgba> pixels(static_cast<size_t>(kDialSize) * kDialSize, fixtures::Rgba{0, 0, 0, 0});
    const double c = (kDialSize - 1) * 0.5;
    for (int y = 0; y < kDialSize; ++y) {
        for (int x = 0; x < kDialSize; ++x) {
            const double dx = x - c;
            const double dy = y - c;
            const double r = std::sqrt(dx * dx + dy * dy);
            const double angle = std::atan2(dy, dx);
            const double tick = std::fabs(std::remainder(angle, kPi / 8));
            fixtures::Rgba& p = pixels[static_cast<size_t>(y) * kDialSize + x];
            if (r <= 31.0 && r >= 27.0)
                p = {210, 200, 160, 255};
            else if (r < 27.0 && r >= 21.0 && tick < 0.06)
                p = {210, 200, 160, 220};
            else if (r < 27.0)
                p = {20, 24, 18, 110};
            // North: a small triangle at the top.
            if (y >= 1 && y <= 7 && std::fabs(dx) <= (y - 1) * 0.5 + 0.5)
                p = {230, 60, 40, 255};
        }
    }
    fixtures::TargaLayout layout;
    layout.width = kDialSize;
    layout.height = kDialSize;
    layout.topDown = true;
    return WriteFile(path, fixtures::BuildTarga(layout, pixels));
}

// An arrow pointing up on black (the colour key), in the given colour.
Canvas ArrowPicture(Rgb color)
{
    Canvas canvas(kDialSize, kDialSize, kBlack);
    const double c = kDialSize * 0.5;
    canvas.FillPolygon({{c, 8}, {c + 8, 22}, {c + 3, 22}, {c + 3, 44}, {c - 3, 44}, {c - 3, 22}, {c - 8, 22}}, color);
    return canvas;
}

bool WriteCompass(const std::filesystem::path& root)
{
    const std::filesystem::path folder = root / "Bitmaps" / "Interface";
    bool ok = WriteDial(folder / "Dial.tga");
    ok &= WriteBmp(folder / "HeadingArrow.bmp", ArrowPicture(Rgb{235, 230, 200}));
    ok &= WriteBmp(folder / "Arrow-US-Hilite.bmp", ArrowPicture(Rgb{120, 200, 255}));
    ok &= WriteBmp(folder / "Arrow-CH-Hilite.bmp", ArrowPicture(Rgb{255, 120, 90}));
    return ok;
}

} // namespace

bool WriteBattleLayouts(const std::filesystem::path& root)
{
    bool ok = WriteText(root / "ChinaInterface.rsf", fixtures::BuildLayout(BattleLayout("Chinese")));
    ok &= WriteText(root / "USInterface.rsf", fixtures::BuildLayout(BattleLayout("United States")));
    ok &= WriteText(root / "InGame.rsf", fixtures::BuildLayout(LoadingLayout()));
    // Layout numbers 0-3: the front end, the two sides' battles, the in-game load.
    // As the copy kept in the repository's data/ has it, comment and all.
    ok &= WriteText(root / "resourcefiles.txt",
                    "// User-interface layout files: the front end, the battle interfaces of\n"
                    "// the two sides, and the shared in-game layout.\n"
                    "zemvara.rsf\nChinaInterface.rsf\nUSInterface.rsf\nInGame.rsf\n");
    ok &= WriteText(root / "text" / "english" / "BattleText.txt", BattleTexts());
    for (const SideColors& side : kSides)
        ok &= WriteSidePictures(root, side);
    ok &= WriteCompass(root);
    return ok;
}

} // namespace sampledata
