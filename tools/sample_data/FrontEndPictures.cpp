// What the front-end screens show of the bundled campaigns, all drawn here:
// the commanders' portraits the profiles name, the briefing officers, the
// flags and result banners, the screens' backgrounds, the three loading
// backgrounds (as converted ".CVB" images), the vehicle descriptions and
// the spoken briefings the scenario lists name (tone sequences).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "fixtures/MPAARLayout.h"
#include "platform/win32/Fonts.h"
#include "tools/sample_data/Canvas.h"
#include "tools/sample_data/SampleData.h"
#include "tools/sample_data/SoundSynth.h"
#include "tools/sample_data/TextMask.h"

namespace sampledata {
namespace {

constexpr int kFaceWidth = 64;
constexpr int kFaceHeight = 80;
constexpr int kProfilesPerSide = 22;

struct SideLook
{
    Rgb uniform;
    Rgb cap;
    Rgb badge;
    Rgb background;
};

constexpr SideLook kUSLook{{84, 98, 64}, {66, 78, 50}, {210, 190, 90}, {52, 66, 98}};
constexpr SideLook kChinaLook{{78, 96, 70}, {60, 86, 58}, {214, 48, 40}, {104, 44, 38}};

constexpr Rgb kSkins[] = {{232, 196, 160}, {214, 170, 130}, {176, 128, 92}, {132, 92, 64}, {240, 206, 170}};
constexpr Rgb kHair[] = {{40, 30, 24}, {92, 64, 40}, {150, 120, 80}, {20, 20, 20}, {120, 110, 100}};

// A head and shoulders in the side's uniform; variant picks skin, hair,
// face width and whether a moustache shows, so no two neighbours look alike.
Canvas DrawFace(int width, int height, const SideLook& look, int variant)
{
    Canvas canvas(width, height, look.background);
    // A soft vertical shade behind the head.
    for (int y = 0; y < height; ++y)
        canvas.FillRect(0, y, width, y + 1, Mix(look.background, kBlack, 0.4 * y / height));
    const Rgb skin = kSkins[variant % 5];
    const Rgb hair = kHair[(variant / 5) % 5];
    const double cx = width / 2.0;
    const double headW = width * (0.26 + 0.03 * (variant % 3));
    const double headH = height * 0.27;
    const double headY = height * 0.42;
    // Shoulders and collar.
    canvas.FillPolygon({{0, height}, {0, height * 0.86}, {cx - headW, height * 0.70}, {cx + headW, height * 0.70},
                        {width, height * 0.86}, {width, height}},
                       look.uniform);
    canvas.FillPolygon({{cx - headW * 0.6, height * 0.70}, {cx, height * 0.84}, {cx + headW * 0.6, height * 0.70}},
                       Mix(look.uniform, kWhite, 0.15));
    // Neck, head and ears.
    canvas.FillRect(static_cast<int>(cx - headW * 0.45), static_cast<int>(headY), static_cast<int>(cx + headW * 0.45),
                    static_cast<int>(height * 0.74), Mix(skin, kBlack, 0.15));
    Points head;
    for (int i = 0; i < 24; ++i) {
        const double a = 2 * kPi * i / 24;
        head.emplace_back(cx + headW * std::cos(a), headY + headH * std::sin(a));
    }
    canvas.FillPolygon(head, skin);
    canvas.FillRect(static_cast<int>(cx - headW - 2), static_cast<int>(headY - 3), static_cast<int>(cx - headW + 1),
                    static_cast<int>(headY + 5), Mix(skin, kBlack, 0.1));
    canvas.FillRect(static_cast<int>(cx + headW - 1), static_cast<int>(headY - 3), static_cast<int>(cx + headW + 2),
                    static_cast<int>(headY + 5), Mix(skin, kBlack, 0.1));
    // Hair below the cap, the cap with its badge.
    canvas.FillRect(static_cast<int>(cx - headW), static_cast<int>(headY - headH * 0.75), static_cast<int>(cx + headW),
                    static_cast<int>(headY - headH * 0.45), hair);
    canvas.FillPolygon({{cx - headW * 1.15, headY - headH * 0.55}, {cx - headW * 0.9, headY - headH * 1.25},
                        {cx + headW * 0.9, headY - headH * 1.25}, {cx + headW * 1.15, headY - headH * 0.55}},
                       look.cap);
    canvas.Ring(cx, headY - headH * 0.85, 0, width / 24.0 + 1, look.badge);
    // Eyes, brows, nose and mouth.
    const int eyeY = static_cast<int>(headY - headH * 0.1);
    for (int side : {-1, 1}) {
        const int ex = static_cast<int>(cx + side * headW * 0.42);
        canvas.FillRect(ex - 2, eyeY, ex + 2, eyeY + 2, kWhite);
        canvas.FillRect(ex - 1, eyeY, ex + 1, eyeY + 2, {30, 30, 40});
        canvas.FillRect(ex - 3, eyeY - 3, ex + 3, eyeY - 2, hair);
    }
    canvas.Line(static_cast<int>(cx), eyeY + 2, static_cast<int>(cx) - 1, eyeY + static_cast<int>(headH * 0.4),
                Mix(skin, kBlack, 0.35));
    const int mouthY = static_cast<int>(headY + headH * 0.55);
    if (variant % 4 == 1)
        canvas.FillRect(static_cast<int>(cx - headW * 0.35), mouthY - 3, static_cast<int>(cx + headW * 0.35), mouthY - 1,
                        hair);
    canvas.Line(static_cast<int>(cx - headW * 0.3), mouthY, static_cast<int>(cx + headW * 0.3), mouthY,
                Mix(skin, {120, 40, 40}, 0.6));
    // Shoulder boards in the badge colour.
    canvas.FillRect(2, static_cast<int>(height * 0.88), width / 4, static_cast<int>(height * 0.92), look.badge);
    canvas.FillRect(width - width / 4, static_cast<int>(height * 0.88), width - 2, static_cast<int>(height * 0.92),
                    look.badge);
    return canvas;
}

// The flag of a side: blue field with white stars and stripes for the
// United States, red with five yellow stars for China.
Canvas DrawFlag(bool us, int width, int height)
{
    Canvas canvas(width, height, us ? Rgb{240, 240, 236} : Rgb{214, 36, 30});
    const auto star = [&](double cx, double cy, double r, Rgb c) {
        Points points;
        for (int i = 0; i < 10; ++i) {
            const double a = -kPi / 2 + kPi * i / 5;
            const double radius = i % 2 == 0 ? r : r * 0.4;
            points.emplace_back(cx + radius * std::cos(a), cy + radius * std::sin(a));
        }
        canvas.FillPolygon(points, c);
    };
    if (us) {
        for (int stripe = 0; stripe < 13; stripe += 2)
            canvas.FillRect(0, stripe * height / 13, width, (stripe + 1) * height / 13, {190, 34, 52});
        const int cantonW = width * 2 / 5;
        const int cantonH = height * 7 / 13;
        canvas.FillRect(0, 0, cantonW, cantonH, {40, 54, 110});
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 5; ++col)
                star((col + 0.5) * cantonW / 5.0, (row + 0.5) * cantonH / 4.0, 2.4, kWhite);
    } else {
        const Rgb yellow{250, 222, 60};
        star(width * 0.17, height * 0.27, height * 0.16, yellow);
        const double small[4][2] = {{0.33, 0.10}, {0.40, 0.20}, {0.40, 0.35}, {0.33, 0.45}};
        for (const auto& p : small)
            star(width * p[0], height * p[1], height * 0.055, yellow);
    }
    const Rgb border{30, 30, 30};
    canvas.Line(0, 0, width - 1, 0, border);
    canvas.Line(0, height - 1, width - 1, height - 1, border);
    canvas.Line(0, 0, 0, height - 1, border);
    canvas.Line(width - 1, 0, width - 1, height - 1, border);
    return canvas;
}

// A result banner: the word on a band shading in from black at both ends.
Canvas DrawBanner(const char* word, Rgb colour, int width, int height)
{
    Canvas canvas(width, height);
    for (int x = 0; x < width; ++x) {
        const double edge = std::min(x, width - 1 - x) / 60.0;
        canvas.FillRect(x, 0, x + 1, height, Mix(kBlack, colour, std::min(1.0, edge)));
    }
    const Rgb trim{230, 210, 150};
    canvas.FillRect(0, 2, width, 4, trim);
    canvas.FillRect(0, height - 4, width, height - 2, trim);
    const TextMask text(word, "Arial", height * 5 / 8, FW_BOLD);
    const Rgb shadow{10, 10, 10};
    text.Draw(canvas, (width - text.Width()) / 2, (height - text.Height()) / 2, {248, 240, 214}, &shadow);
    return canvas;
}

// The report's force button plate: a strip of its normal, highlighted,
// pressed and disabled looks, light or dark so that every force colour has
// one it reads well on; the pressed look wears a gold rim.
Canvas DrawForceTab(bool light)
{
    constexpr int kWidth = fixtures::kForceTabWidth;
    constexpr int kFrame = fixtures::kForceTabHeight;
    const Rgb faces[4] = {light ? Rgb{240, 238, 232} : Rgb{16, 18, 14}, light ? Rgb{255, 255, 255} : Rgb{34, 36, 32},
                          light ? Rgb{255, 255, 255} : Rgb{0, 0, 0}, light ? Rgb{176, 176, 170} : Rgb{60, 62, 58}};
    const Rgb rim{214, 176, 64};
    Canvas canvas(kWidth, 4 * kFrame);
    for (int frame = 0; frame < 4; ++frame) {
        const int top = frame * kFrame;
        canvas.FillRect(0, top, kWidth, top + kFrame, frame == 2 ? rim : Rgb{90, 92, 86});
        const int inset = frame == 2 ? 2 : 1;
        canvas.FillRect(inset, top + inset, kWidth - inset, top + kFrame - inset, faces[frame]);
    }
    return canvas;
}

// A 640x480 background: a dark ground with a contour pattern in the tint,
// a frame, and the title in the top band.
Canvas DrawBackground(Rgb tint, const char* title, double phase)
{
    Canvas canvas(640, 480);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const double h = std::sin(x / 53.0 + phase) * std::cos(y / 41.0 - phase) + 0.5 * std::sin((x + y) / 97.0);
            const bool line = std::fmod(std::fabs(h) * 6.0, 1.0) < 0.08;
            const Rgb ground = Mix(Rgb{16, 18, 16}, tint, 0.25 + 0.1 * h);
            canvas.Set(x, y, line ? Mix(ground, tint, 0.5) : ground);
        }
    }
    canvas.FillRect(0, 0, 640, 56, Mix(tint, kBlack, 0.7));
    canvas.FillRect(0, 56, 640, 58, {200, 180, 120});
    canvas.FillRect(0, 470, 640, 472, {200, 180, 120});
    if (title[0] != '\0') {
        const TextMask text(title, "Arial", 28, FW_BOLD);
        const Rgb shadow{0, 0, 0};
        text.Draw(canvas, 24, (56 - text.Height()) / 2, {236, 226, 196}, &shadow);
    }
    return canvas;
}

// A loading background: the side's flag large in the corner over its
// colours, the band the quotation stands on darker.
Canvas DrawLoadingBackground(const char* title, Rgb tint, int flag)
{
    Canvas canvas = DrawBackground(tint, title, flag * 0.9);
    if (flag >= 0)
        canvas.Blit(DrawFlag(flag == 0, 160, 96), 640 - 184, 84);
    canvas.FillRect(0, 352, 640, 476, Mix(tint, kBlack, 0.8));
    return canvas;
}

bool WriteCvbPicture(const std::filesystem::path& path, const Canvas& canvas)
{
    std::vector<uint16_t> pixels;
    pixels.reserve(canvas.Pixels().size());
    for (const Rgb& p : canvas.Pixels())
        pixels.push_back(fixtures::To565(p));
    return WriteFile(path, fixtures::BuildCvb(canvas.Width(), canvas.Height(), pixels, 5, 6, 5, 0));
}

std::string Numbered(const char* prefix, int number, const char* suffix)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s%02d%s", prefix, number, suffix);
    return text;
}

// A spoken text as a sequence of tones: syllables of the speaker's pitch
// rising and falling like a sentence, short pauses between words and a
// longer one between sentences. The same seed gives the same file.
std::vector<double> ToneSequence(double pitchHz, int words, uint32_t seed)
{
    Noise noise(seed);
    std::vector<double> samples;
    const double rate = kSoundSampleRate;
    double phase = 0;
    for (int word = 0; word < words; ++word) {
        const int syllables = 1 + static_cast<int>((noise.Next() + 1.0) * 1.5);
        for (int s = 0; s < syllables; ++s) {
            const double hz = pitchHz * (1.0 + 0.18 * noise.Next()) * (1.0 - 0.1 * (word % 7) / 7.0);
            const int length = static_cast<int>(rate * (0.11 + 0.05 * (noise.Next() + 1.0)));
            for (int i = 0; i < length; ++i) {
                const double t = static_cast<double>(i) / length;
                const double envelope = std::sin(kPi * t);
                phase += 2 * kPi * hz / rate;
                samples.push_back(0.45 * envelope * (std::sin(phase) + 0.3 * std::sin(2 * phase)));
            }
        }
        const double pause = word % 7 == 6 ? 0.35 : 0.08;
        samples.insert(samples.end(), static_cast<size_t>(rate * pause), 0.0);
    }
    return samples;
}

struct SpokenBriefing
{
    const char* scenario;
    bool us;
};

constexpr SpokenBriefing kSpokenBriefings[] = {
    {"ridge1", true},    {"ridge2", true},    {"gorge1", false},
    {"ridge3", true},    {"ridge1cn", false}, {"ridge2cn", false},
    {"ridge3cn", false}};

struct VehicleDescription
{
    const char* templateName;
    const char* text;
    // China's own vehicle of the kind: its template name, its words.
    const char* chinaName = nullptr;
    const char* chinaText = nullptr;
};

constexpr VehicleDescription kVehicleDescriptions[] = {
    {"Tank", "Main battle tank. Heavy armour and a long gun; slow across broken ground, decisive in the open."},
    {"BridgeTank", "Bridgelayer on a tank hull. Lays and recovers a span across rivers and ditches; unarmed.",
     "MTU-72", "Scissors bridgelayer. Unfolds its span over the bow to cross rivers and ditches; unarmed."},
    {"RadarScout", "Wheeled scout with a mast radar. Fast and lightly armed; sees far and warns of the enemy early."},
    {"Helicopter", "Attack helicopter with guided missiles. Flies over every obstacle; keep it away from air defence."},
    {"Aeroplane", "Ground-attack aircraft, called in for strikes. It arrives, attacks and leaves the field."},
};

} // namespace

bool WriteFrontEndPictures(const std::filesystem::path& root)
{
    bool ok = true;
    const std::filesystem::path portraits = root / "Bitmaps" / "Portraits";
    for (int i = 1; i <= kProfilesPerSide; ++i) {
        ok = WriteBmp(portraits / Numbered("USFace", i, ".bmp"), DrawFace(kFaceWidth, kFaceHeight, kUSLook, i)) && ok;
        ok = WriteBmp(portraits / Numbered("CNFace", i, ".bmp"), DrawFace(kFaceWidth, kFaceHeight, kChinaLook, i + 7)) &&
             ok;
    }
    ok = WriteBmp(portraits / "usguy22.BMP", DrawFace(kFaceWidth, kFaceHeight, kUSLook, 3)) && ok;
    ok = WriteBmp(portraits / "chinaguy22.bmp", DrawFace(kFaceWidth, kFaceHeight, kChinaLook, 11)) && ok;
    // The briefing officers beside the spoken text.
    ok = WriteBmp(portraits / "OfficerFaceUS.bmp", DrawFace(kFaceWidth, kFaceHeight, kUSLook, 6)) && ok;
    ok = WriteBmp(portraits / "OfficerFaceChina.bmp", DrawFace(kFaceWidth, kFaceHeight, kChinaLook, 13)) && ok;

    // Flags at the two sizes the screens show them: the report's and the
    // new-campaign panel's.
    const std::filesystem::path shell = root / "Bitmaps" / "Shell";
    ok = WriteBmp(shell / "FlagUS.bmp", DrawFlag(true, 60, 40)) && ok;
    ok = WriteBmp(shell / "FlagChina.bmp", DrawFlag(false, 60, 40)) && ok;
    ok = WriteBmp(shell / "Flag-US.bmp", DrawFlag(true, 64, 40)) && ok;
    ok = WriteBmp(shell / "Flag-China.bmp", DrawFlag(false, 64, 40)) && ok;
    ok = WriteBmp(shell / "WonBanner.bmp", DrawBanner("VICTORY", {60, 120, 60}, 300, 40)) && ok;
    ok = WriteBmp(shell / "ForceTabLight.bmp", DrawForceTab(true)) && ok;
    ok = WriteBmp(shell / "ForceTabDark.bmp", DrawForceTab(false)) && ok;
    ok = WriteBmp(shell / "LostBanner.bmp", DrawBanner("DEFEAT", {130, 40, 36}, 300, 40)) && ok;
    ok = WriteBmp(shell / "MainMenuBack.bmp", DrawBackground({120, 140, 90}, "Brannoch", 0.0)) && ok;
    ok = WriteBmp(shell / "OptionsBack.bmp", DrawBackground({100, 110, 120}, "Options", 1.7)) && ok;
    ok = WriteBmp(shell / "CreditsBack.bmp", DrawBackground({110, 120, 100}, "Credits", 2.3)) && ok;
    ok = WriteBmp(shell / "CampaignBack.bmp", DrawBackground({130, 120, 90}, "Campaigns", 2.9)) && ok;
    ok = WriteBmp(shell / "MultiplayerBack.bmp", DrawBackground({90, 110, 130}, "Multiplayer", 3.5)) && ok;
    // The lobby's set-up screens fill the title band with their own rows.
    ok = WriteBmp(shell / "LobbyBack.bmp", DrawBackground({90, 110, 130}, "", 3.5)) && ok;
    ok = WriteCvbPicture(shell / "LoadMission-US.CVB", DrawLoadingBackground("Loading", {70, 90, 140}, 0)) && ok;
    ok = WriteCvbPicture(shell / "LoadMission-CH.CVB", DrawLoadingBackground("Loading", {140, 60, 50}, 1)) && ok;
    ok = WriteCvbPicture(shell / "LoadMission-Multi.CVB", DrawLoadingBackground("Loading", {110, 110, 80}, -1)) && ok;

    // The same words for either side's template of a kind (China's carry
    // "CN" before the kind), unless China has its own vehicle of the kind.
    const std::filesystem::path descriptions = root / "text" / "english" / "VehicleDesc";
    const auto describe = [&descriptions](const std::string& name, const char* text) {
        return WriteText(descriptions / (name + ".txt"),
                         "// Shown on the force configuration page.\n\"" + std::string(text) + "\"\n");
    };
    for (const VehicleDescription& d : kVehicleDescriptions) {
        ok = describe(d.templateName, d.text) && ok;
        ok = (d.chinaName != nullptr ? describe(d.chinaName, d.chinaText)
                                     : describe("CN" + std::string(d.templateName), d.text)) &&
             ok;
    }

    // Spoken briefings: the United States officer lower, China's higher.
    const std::filesystem::path speech = root / "Sounds" / "english";
    uint32_t seed = 9001;
    for (const SpokenBriefing& b : kSpokenBriefings) {
        const double pitch = b.us ? 140.0 : 190.0;
        const std::string base = b.scenario;
        ok = WriteSound(speech / (base + "-brief.wav"), ToneSequence(pitch, 14, seed++)) && ok;
        ok = WriteSound(speech / (base + "-config.wav"), ToneSequence(pitch, 9, seed++)) && ok;
        ok = WriteSound(speech / (base + "-place.wav"), ToneSequence(pitch, 7, seed++)) && ok;
    }
    return ok;
}

} // namespace sampledata
