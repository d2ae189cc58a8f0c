// The vehicles' data: kits drawn here as boxes with the named parts the
// vehicle kinds animate (a tank, a wheeled radar scout, a helicopter, an
// aeroplane and a bridgelayer), once in each side's look (the United
// States' olive, China's grey-blue, each with its own markings; China's
// bridgelayer is its own scissors-bridge "MTU-72"), each in three damage
// variants with its model list and, grown for the forces page's turning
// view, once for each side;
// the two laid bridges; the fortification and camouflage-net pieces;
// the side icons of both sides; the animated tread textures and their
// damaged twins; the engine sounds of the tracked, wheeled and helicopter
// kinds, the aeroplane's engine and the three bridge sounds. Also the
// vehicle templates of both sides and the bridge templates the bundled
// missions carry.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "fixtures/KitWriter.h"
#include "fixtures/VehicleRecords.h"
#include "screens/ForceConfig.h"
#include "screens/ModelList.h"
#include "tools/sample_data/Canvas.h"
#include "tools/sample_data/SampleData.h"
#include "tools/sample_data/SoundSynth.h"
#include "world/PhysicalObject.h"

namespace sampledata {
namespace {

using Vec = std::array<float, 3>;
using Colour = std::array<int32_t, 3>;

// One box of a kit: a node below its parent ("*" for a root), placed at its
// pivot in the parent's frame (the parent lists the pivot as an attachment
// point of the node's name), its box given about the pivot.
struct Piece
{
    const char* name;
    const char* parent;
    Vec pivot;
    Vec centre;
    Vec half;
    int material;
};

// A named attachment point on a piece.
struct Point
{
    const char* piece;
    const char* name;
    Vec position;
};

struct Design
{
    std::string file; // base name of the kit files and the model list
    std::vector<Colour> palette;
    // Material that shows the tread texture, -1 for none.
    int treadMaterial = -1;
    std::vector<Piece> pieces;
    std::vector<Point> points;
    // The forces page draws rotary-wing models at half the others' scale.
    bool rotaryWing = false;
    // The side's marking plates, one on each side of the piece: a plate of
    // the half sizes given stands out along y from the pivot (the other's
    // pivot mirrored in y).
    const char* markedPiece = nullptr;
    Vec markingPivot{};
    Vec markingHalf{};
};

// Intact, damaged (scorched) and destroyed (burnt out).
Colour Damaged(const Colour& c, int damage)
{
    static constexpr double kShade[3] = {1.0, 0.6, 0.25};
    static constexpr Colour kSoot{40, 34, 30};
    const double t = kShade[damage];
    Colour out;
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<int32_t>(std::lround(c[i] * t + kSoot[i] * (1.0 - t)));
    return out;
}

fixtures::KitFile BuildDesign(const Design& design, int damage)
{
    fixtures::KitFile kit;
    for (size_t m = 0; m < design.palette.size(); ++m) {
        fixtures::KitMaterialRecord material = fixtures::MakeFlatMaterial(Damaged(design.palette[m], damage));
        if (static_cast<int>(m) == design.treadMaterial)
            material.texture = damage == 0 ? "ftread.bmp" : "ftread2.bmp";
        kit.materials.push_back(material);
    }
    for (const Piece& piece : design.pieces) {
        kit.hierarchy.push_back({piece.name, piece.parent});
        Vec half = piece.half;
        // A burnt-out wreck sits lower on its broken running gear.
        if (damage == 2)
            half[2] *= 0.85f;
        fixtures::KitObject object = fixtures::MakeBoxObject(piece.name, piece.centre, half, piece.material,
                                                             Damaged(design.palette[piece.material], damage));
        for (const Piece& child : design.pieces)
            if (std::string(child.parent) == piece.name)
                object.attachments.push_back(fixtures::MakeAttachment(child.name, child.pivot));
        for (const Point& point : design.points)
            if (std::string(point.piece) == piece.name)
                object.attachments.push_back(fixtures::MakeAttachment(point.name, point.position));
        kit.objects.push_back(object);
    }
    return kit;
}

// Dirt points at the ends of both tracks, for a hull of half length hx and
// half track spacing hy.
void AddDirtPoints(Design& design, const char* piece, float hx, float hy)
{
    design.points.push_back({piece, "Dirt Point Back Left", {-hx, hy, 0.0f}});
    design.points.push_back({piece, "Dirt Point Back Right", {-hx, -hy, 0.0f}});
    design.points.push_back({piece, "Reverse Dirt Point Front Left", {hx, hy, 0.0f}});
    design.points.push_back({piece, "Reverse Dirt Point Front Right", {hx, -hy, 0.0f}});
    design.points.push_back({piece, "Dirt Point Front Left", {hx, hy, 0.0f}});
    design.points.push_back({piece, "Dirt Point Front Right", {hx, -hy, 0.0f}});
    design.points.push_back({piece, "Reverse Dirt Point Back Left", {-hx, hy, 0.0f}});
    design.points.push_back({piece, "Reverse Dirt Point Back Right", {-hx, -hy, 0.0f}});
}

// The design grown by a factor about its origin: pivots, boxes, points
// and markings.
Design Scaled(Design design, float factor)
{
    for (Piece& piece : design.pieces)
        for (int k = 0; k < 3; ++k) {
            piece.pivot[k] *= factor;
            piece.centre[k] *= factor;
            piece.half[k] *= factor;
        }
    for (Point& point : design.points)
        for (float& value : point.position)
            value *= factor;
    for (int k = 0; k < 3; ++k) {
        design.markingPivot[k] *= factor;
        design.markingHalf[k] *= factor;
    }
    return design;
}

const Colour kOlive{92, 104, 58};
// China's vehicles: a grey-blue scheme, so that friend and foe differ at a
// glance where the United States' are olive.
const Colour kChinaGreyBlue{104, 118, 134};
// The side markings: the United States' white, China's red.
const Colour kUSMarking{226, 226, 214};
const Colour kChinaMarking{178, 40, 32};
const Colour kTrack{52, 50, 46};
const Colour kSteel{110, 112, 108};
const Colour kSand{176, 156, 104};
const Colour kGlass{70, 96, 120};

Design TankDesign()
{
    Design d{"tank", {kOlive, kTrack, kSteel}, 1, {}, {}};
    d.pieces = {
        {"Hull", "*", {0, 0, 0}, {0, 0, 1.3f}, {4.5f, 1.8f, 0.6f}, 0},
        {"Left Track", "Hull", {0, 2.0f, 0}, {0, 0, 0.7f}, {4.6f, 0.5f, 0.7f}, 1},
        {"Right Track", "Hull", {0, -2.0f, 0}, {0, 0, 0.7f}, {4.6f, 0.5f, 0.7f}, 1},
        {"Turret", "Hull", {-0.3f, 0, 1.9f}, {0, 0, 0.45f}, {1.6f, 1.4f, 0.45f}, 0},
        {"Barrel", "Turret", {1.5f, 0, 0.45f}, {1.9f, 0, 0}, {1.9f, 0.15f, 0.15f}, 2},
        {"Muzzle Tip", "Barrel", {3.8f, 0, 0}, {0.1f, 0, 0}, {0.1f, 0.2f, 0.2f}, 2},
    };
    // The machine gun beside the main gun, turning and rising with it.
    d.points.push_back({"Barrel", "Gun Tip", {1.2f, 0.45f, 0.0f}});
    AddDirtPoints(d, "Hull", 4.4f, 2.0f);
    d.markedPiece = "Turret";
    d.markingPivot = {0.0f, 1.4f, 0.45f};
    d.markingHalf = {0.5f, 0.03f, 0.3f};
    return d;
}

Design RadarScoutDesign()
{
    Design d{"radarscout", {kOlive, kTrack, kSteel, kGlass}, -1, {}, {}};
    d.pieces = {
        {"Body", "*", {0, 0, 0}, {0, 0, 1.6f}, {3.5f, 1.3f, 0.7f}, 0},
        {"Cab", "Body", {2.0f, 0, 2.3f}, {0, 0, 0.4f}, {1.0f, 1.2f, 0.4f}, 3},
        {"Front Left Wheel", "Body", {2.4f, 1.5f, 0.6f}, {0, 0, 0}, {0.6f, 0.25f, 0.6f}, 1},
        {"Front Right Wheel", "Body", {2.4f, -1.5f, 0.6f}, {0, 0, 0}, {0.6f, 0.25f, 0.6f}, 1},
        {"Center Front Right Wheel", "Body", {0.0f, -1.5f, 0.6f}, {0, 0, 0}, {0.6f, 0.25f, 0.6f}, 1},
        {"Center Back Right Wheel", "Body", {0.0f, 1.5f, 0.6f}, {0, 0, 0}, {0.6f, 0.25f, 0.6f}, 1},
        {"Back Left Wheel", "Body", {-2.4f, 1.5f, 0.6f}, {0, 0, 0}, {0.6f, 0.25f, 0.6f}, 1},
        {"Back Right Wheel", "Body", {-2.4f, -1.5f, 0.6f}, {0, 0, 0}, {0.6f, 0.25f, 0.6f}, 1},
        {"Mast", "Body", {-1.0f, 0, 2.3f}, {0, 0, 0.6f}, {0.12f, 0.12f, 0.6f}, 2},
        {"Radar Dish", "Mast", {0, 0, 1.3f}, {0, 0, 0}, {0.15f, 1.1f, 0.55f}, 2},
        // A machine gun on a ring mount on the cab's roof.
        {"Gun Mount", "Cab", {0, 0, 0.8f}, {0, 0, 0.15f}, {0.3f, 0.3f, 0.15f}, 2},
        {"Gun", "Gun Mount", {0.2f, 0, 0.3f}, {0.6f, 0, 0}, {0.6f, 0.06f, 0.06f}, 2},
    };
    d.points.push_back({"Gun", "Gun Tip", {1.2f, 0, 0}});
    AddDirtPoints(d, "Body", 2.4f, 1.5f);
    d.markedPiece = "Body";
    d.markingPivot = {0.6f, 1.3f, 1.6f};
    d.markingHalf = {0.6f, 0.03f, 0.4f};
    return d;
}

Design HelicopterDesign()
{
    Design d{"helicopter", {kOlive, kSteel, kGlass}, -1, {}, {}};
    d.pieces = {
        {"Fuselage", "*", {0, 0, 0}, {0, 0, 1.6f}, {2.8f, 1.0f, 0.9f}, 0},
        {"Canopy", "Fuselage", {2.2f, 0, 1.9f}, {0, 0, 0}, {0.8f, 0.8f, 0.5f}, 2},
        {"Tail Boom", "Fuselage", {-4.8f, 0, 1.9f}, {0, 0, 0}, {2.2f, 0.25f, 0.25f}, 0},
        {"Main Rotor Blade", "Fuselage", {0, 0, 2.8f}, {0, 0, 0}, {5.5f, 0.25f, 0.05f}, 1},
        {"Tail Rotor Blade", "Tail Boom", {-2.0f, 0.35f, 0.2f}, {0, 0, 0}, {0.9f, 0.05f, 0.15f}, 1},
        {"Skids", "Fuselage", {0, 0, 0.1f}, {0, 0, 0}, {2.0f, 1.1f, 0.1f}, 1},
        // Stub wings carrying a missile rail each, fired left then right.
        {"Stub Wings", "Fuselage", {0.3f, 0, 1.2f}, {0, 0, 0}, {0.5f, 2.2f, 0.08f}, 1},
    };
    d.points.push_back({"Stub Wings", "Launcher", {0.6f, 2.0f, -0.2f}});
    d.points.push_back({"Stub Wings", "Launcher1", {0.6f, -2.0f, -0.2f}});
    d.rotaryWing = true;
    d.markedPiece = "Fuselage";
    d.markingPivot = {-0.6f, 1.0f, 1.7f};
    d.markingHalf = {0.6f, 0.03f, 0.45f};
    return d;
}

Design AeroplaneDesign()
{
    Design d{"aeroplane", {{112, 120, 100}, kSteel, kGlass}, -1, {}, {}};
    d.pieces = {
        {"Fuselage", "*", {0, 0, 0}, {0, 0, 1.5f}, {5.5f, 0.8f, 0.8f}, 0},
        {"Wings", "Fuselage", {0.5f, 0, 1.4f}, {0, 0, 0}, {1.6f, 6.0f, 0.15f}, 0},
        {"Tail Plane", "Fuselage", {-4.8f, 0, 1.6f}, {0, 0, 0}, {0.8f, 2.4f, 0.1f}, 0},
        {"Fin", "Fuselage", {-4.8f, 0, 2.6f}, {0, 0, 0}, {0.8f, 0.1f, 1.0f}, 1},
        {"Canopy", "Fuselage", {3.2f, 0, 2.3f}, {0, 0, 0}, {1.0f, 0.5f, 0.3f}, 2},
    };
    // On the wings' upper face, where the strike is seen from above.
    d.markedPiece = "Wings";
    d.markingPivot = {0.0f, 4.0f, 0.15f};
    d.markingHalf = {0.6f, 0.6f, 0.03f};
    return d;
}

// The Wolverine-style bridgelayer: a tank hull carrying a folded bridge in
// two halves, with the jacks and the front scoop its animation moves.
Design BridgelayerDesign()
{
    Design d{"bridgelayer", {kOlive, kTrack, kSteel, kSand}, 1, {}, {}};
    d.pieces = {
        {"Hull", "*", {0, 0, 0}, {0, 0, 1.3f}, {4.5f, 1.8f, 0.6f}, 0},
        {"Left Track", "Hull", {0, 2.0f, 0}, {0, 0, 0.7f}, {4.6f, 0.5f, 0.7f}, 1},
        {"Right Track", "Hull", {0, -2.0f, 0}, {0, 0, 0.7f}, {4.6f, 0.5f, 0.7f}, 1},
        {"Back Jack", "Hull", {-4.0f, 0, 1.9f}, {0.5f, 0, 0}, {0.5f, 0.3f, 0.2f}, 2},
        {"Jack", "Hull", {3.6f, 0, 1.9f}, {0.5f, 0, 0}, {0.5f, 0.3f, 0.2f}, 2},
        {"Scoop Front", "Hull", {4.6f, 0, 0.6f}, {0.2f, 0, 0}, {0.2f, 1.7f, 0.5f}, 2},
        {"Bridge1", "Hull", {-4.0f, 0, 2.2f}, {4.0f, 0, 0}, {4.0f, 1.9f, 0.15f}, 3},
        {"Bridge2", "Bridge1", {0, 0, 0.3f}, {4.0f, 0, 0}, {4.0f, 1.9f, 0.15f}, 3},
    };
    AddDirtPoints(d, "Hull", 4.4f, 2.0f);
    d.markedPiece = "Hull";
    d.markingPivot = {1.5f, 1.8f, 1.6f};
    d.markingHalf = {0.6f, 0.03f, 0.25f};
    return d;
}

// China's scissors bridgelayer, the "MTU-72": the middle span rides on the
// hull with the two end spans folded over it, the front one on top; each
// end span swings half a turn about its hinge to lie flat beside the
// middle, then the whole span is pushed out 150 and lowered 25, and the
// jack at the bow props the hull. The animation's distances are the kit's
// own units, so the kit is modelled at ten times the others' size and its
// template scale is a tenth of theirs.
constexpr float kMtu72KitScale = 10.0f;

Design Mtu72Design()
{
    Design d{"mtu72", {kChinaGreyBlue, kTrack, kSteel, {120, 128, 112}}, 1, {}, {}};
    d.pieces = {
        {"Hull", "*", {0, 0, 0}, {0, 0, 1.3f}, {4.5f, 1.8f, 0.6f}, 0},
        {"Left Track", "Hull", {0, 2.0f, 0}, {0, 0, 0.7f}, {4.6f, 0.5f, 0.7f}, 1},
        {"Right Track", "Hull", {0, -2.0f, 0}, {0, 0, 0.7f}, {4.6f, 0.5f, 0.7f}, 1},
        {"Jack", "Hull", {3.8f, 0, 1.2f}, {0.5f, 0, -0.3f}, {0.5f, 0.6f, 0.2f}, 2},
        {"Bridge1", "Hull", {0, 0, 1.95f}, {0, 0, 0.15f}, {3.0f, 1.9f, 0.15f}, 3},
        // Hinged at the middle span's rear end and folded forward over it.
        {"Bridge2 Back", "Bridge1", {-3.0f, 0, 0.3f}, {3.0f, 0, 0.15f}, {3.0f, 1.9f, 0.15f}, 3},
        // Hinged at its front end and folded back over the rear span.
        {"Bridge2 Front", "Bridge1", {3.0f, 0, 0.45f}, {-3.0f, 0, 0.3f}, {3.0f, 1.9f, 0.15f}, 3},
    };
    AddDirtPoints(d, "Hull", 4.4f, 2.0f);
    d.markedPiece = "Hull";
    d.markingPivot = {1.5f, 1.8f, 1.6f};
    d.markingHalf = {0.6f, 0.03f, 0.25f};
    return Scaled(d, kMtu72KitScale);
}

// The design with its side's marking plates on both flanks of the marked
// piece, flush inside the design's bounds.
Design Marked(Design design, const Colour& marking)
{
    if (design.markedPiece == nullptr)
        return design;
    const int material = static_cast<int>(design.palette.size());
    design.palette.push_back(marking);
    const Vec half = design.markingHalf;
    const Vec left = design.markingPivot;
    const Vec right{left[0], -left[1], left[2]};
    design.pieces.push_back({"Marking Left", design.markedPiece, left, {0, half[1], 0}, half, material});
    design.pieces.push_back({"Marking Right", design.markedPiece, right, {0, -half[1], 0}, half, material});
    return design;
}

// China's twin of a United States design: its own kit files ("cn" before
// the name), the grey-blue body and red markings.
Design ChinaDesign(Design design)
{
    design.file = "cn" + design.file;
    design.palette[0] = kChinaGreyBlue;
    return Marked(design, kChinaMarking);
}

// The world's kits carry a side variant in their names ("tank_fw1.kit"):
// the forces page turns the list's first name into its own model's by the
// variant rule (ModelList::PatchVariant: "tank_5w0.kit" for the United
// States, "tank5f01.kit" for China).
std::string KitBase(const Design& design)
{
    return std::string(design.file) + "_fw1";
}

std::string DamageModelList(const std::string& base)
{
    static constexpr const char* kSuffix[3] = {"", "_d1", "_d2"};
    std::string list;
    for (int detail = 0; detail < 3; ++detail)
        for (int damage = 0; damage < 3; ++damage)
            list += "model " + std::to_string(detail) + " " + std::to_string(damage) + " Vehicles\\" + base +
                    kSuffix[damage] + ".kit\r\n";
    return list;
}

// Half the length the forces page's model should span in its view, in
// world units at the origin: the view's camera stands about 58 units off
// with a 60 degree field, so 14 fills about three quarters of the width
// and leaves room above and below while it turns.
constexpr float kPreviewHalfLength = 14.0f;

// The design's largest reach from its origin across the ground (x and y),
// with each piece placed by its parents' pivots.
float GroundReach(const Design& design)
{
    std::vector<Vec> pivots;
    float reach = 0.0f;
    for (const Piece& piece : design.pieces) {
        Vec at = piece.pivot;
        for (size_t i = 0; i < pivots.size(); ++i)
            if (std::string(design.pieces[i].name) == piece.parent)
                for (int k = 0; k < 3; ++k)
                    at[k] += pivots[i][k];
        pivots.push_back(at);
        for (int k = 0; k < 2; ++k)
            reach = std::max(reach, std::fabs(at[k] + piece.centre[k]) + piece.half[k]);
    }
    return reach;
}

// The forces page draws every kit at one fixed scale (ForceConfig): its
// models are the intact design grown so that it fills that page's view.
bool WritePreviewKits(const std::filesystem::path& root, const Design& design)
{
    const float shown = design.rotaryWing ? ForceConfig::kRotaryWingScale : ForceConfig::kDefaultScale;
    const float reach = GroundReach(design);
    if (reach <= 0.0f)
        return false;
    const Design grown = Scaled(design, kPreviewHalfLength / (shown * reach));
    bool ok = true;
    for (int side : {1, 2}) {
        const std::string name = ModelList::PatchVariant("Vehicles\\" + KitBase(design) + ".kit", side);
        ok = WriteFile(root / "Models" / "Vehicles" / name.substr(name.find('\\') + 1),
                       fixtures::BuildKit(BuildDesign(grown, 0))) &&
             ok;
    }
    return ok;
}

bool WriteDesign(const std::filesystem::path& root, const Design& design)
{
    static constexpr const char* kSuffix[3] = {"", "_d1", "_d2"};
    const std::string base = KitBase(design);
    bool ok = true;
    for (int damage = 0; damage < 3; ++damage) {
        const std::string name = base + kSuffix[damage] + ".kit";
        ok = WriteFile(root / "Models" / "Vehicles" / name, fixtures::BuildKit(BuildDesign(design, damage))) && ok;
    }
    ok = WritePreviewKits(root, design) && ok;
    return WriteText(root / (std::string(design.file) + ".rsc"), DamageModelList(base)) && ok;
}

// The laid bridges' template scale.
constexpr float kLaidBridgeScale = 0.2f;

// A laid bridge, modelled 270 units long from its near end: the body, the
// leaf at its far end and the end ramp hanging from the leaf. The bridge
// draws this much for any deck up to 270 (over its x scale); a longer deck
// slides the leaf out by its length beyond 270 in steps of 10, repeating it
// behind, and the ramp rides on the leaf's last copy to the far bank. The
// leaf is twice a step long so that its copies overlap.
fixtures::KitFile BridgeKit(const Colour& deck)
{
    constexpr float kHalfWidth = 14.0f;
    fixtures::KitFile kit;
    kit.materials.push_back(fixtures::MakeFlatMaterial(deck));
    kit.materials.push_back(fixtures::MakeFlatMaterial(kSteel));
    kit.hierarchy = {{"Body", "*"}, {"Bridge Leaf", "Body"}, {"Bridge End", "Bridge Leaf"}};
    fixtures::KitObject body =
        fixtures::MakeBoxObject("Body", {115.0f, 0, 1.0f}, {115.0f, kHalfWidth, 1.0f}, 0, deck);
    body.attachments.push_back(fixtures::MakeAttachment("Bridge Leaf", {230.0f, 0, 0}));
    kit.objects.push_back(body);
    fixtures::KitObject leaf =
        fixtures::MakeBoxObject("Bridge Leaf", {10.0f, 0, 1.0f}, {10.0f, kHalfWidth, 1.0f}, 0, deck);
    leaf.attachments.push_back(fixtures::MakeAttachment("Bridge End", {20.0f, 0, 0}));
    kit.objects.push_back(leaf);
    kit.objects.push_back(
        fixtures::MakeBoxObject("Bridge End", {10.0f, 0, 0.6f}, {10.0f, kHalfWidth, 0.6f}, 1, kSteel));
    return kit;
}

// A fortification piece, modelled towards -y: a low sandbag wall.
fixtures::KitFile FortifyKit()
{
    fixtures::KitFile kit;
    kit.materials.push_back(fixtures::MakeFlatMaterial({150, 132, 92}));
    kit.hierarchy = {{"Wall", "*"}};
    kit.objects.push_back(fixtures::MakeBoxObject("Wall", {0, -4.0f, 0.5f}, {1.6f, 0.6f, 0.5f}, 0));
    return kit;
}

// A camouflage-net panel, spread from the roof outwards.
fixtures::KitFile CamoKit(const Colour& colour)
{
    fixtures::KitFile kit;
    kit.materials.push_back(fixtures::MakeFlatMaterial(colour));
    kit.hierarchy = {{"Net", "*"}};
    kit.objects.push_back(fixtures::MakeBoxObject("Net", {0, -1.8f, 2.4f}, {1.5f, 1.8f, 0.05f}, 0, colour));
    return kit;
}

// A tread frame: dark track links across, shifted by a quarter link per
// frame so that the texture runs when animated. Damaged treads are rusty.
Canvas DrawTreadFrame(const Rgb& plate, int frame, bool damaged)
{
    constexpr int kSize = 32;
    const Rgb link = damaged ? Rgb{96, 60, 40} : Mix(plate, kBlack, 0.55);
    Canvas canvas(kSize, kSize, damaged ? Mix(plate, Rgb{120, 70, 40}, 0.5) : plate);
    for (int y = 0; y < kSize; ++y)
        if ((y + frame * 2) % 8 < 3)
            canvas.FillRect(0, y, kSize, y + 1, link);
    canvas.FillRect(0, 0, 2, kSize, link);
    canvas.FillRect(kSize - 2, 0, kSize, kSize, link);
    return canvas;
}

constexpr int kTreadFrames = 4;

// A silhouette of the kind on a band of the colour given, 48 x 24.
Canvas DrawSilhouette(int kind, Rgb band)
{
    Canvas canvas(48, 24, band);
    const Rgb shape{230, 226, 210};
    switch (kind) {
    case 0: // tank
    case 4: // bridgelayer
        canvas.FillRect(6, 12, 42, 19, shape);
        canvas.FillRect(16, 8, 30, 12, shape);
        if (kind == 0)
            canvas.FillRect(30, 9, 44, 11, shape);
        else
            canvas.FillRect(8, 6, 40, 8, shape);
        break;
    case 1: // wheeled scout
        canvas.FillRect(8, 10, 40, 17, shape);
        for (int x : {11, 24, 36})
            canvas.FillRect(x - 2, 17, x + 2, 21, shape);
        canvas.FillRect(22, 4, 25, 10, shape);
        break;
    case 2: // helicopter
        canvas.FillRect(14, 10, 30, 16, shape);
        canvas.FillRect(30, 12, 44, 13, shape);
        canvas.FillRect(6, 7, 40, 8, shape);
        break;
    default: // aeroplane
        canvas.FillRect(6, 11, 42, 14, shape);
        canvas.FillRect(20, 5, 26, 20, shape);
        break;
    }
    return canvas;
}

// The side icon. The vehicle buttons draw their picture as a strip of
// looks stacked top to bottom (normal, highlighted, pressed, disabled), one
// button high each: the silhouette on the side's band in the four looks, 48
// pixels high, the height of every button and picture that shows it.
constexpr int kSideIconLookHeight = 48;

Canvas DrawSideIcon(int kind, bool us)
{
    const Rgb band = us ? Rgb{40, 60, 110} : Rgb{120, 36, 30};
    const Rgb looks[] = {band, Mix(band, Rgb{255, 255, 255}, 0.25), Mix(band, Rgb{255, 214, 110}, 0.5),
                         Rgb{72, 72, 72}};
    Canvas strip(48, kSideIconLookHeight * 4);
    for (int look = 0; look < 4; ++look) {
        const int top = look * kSideIconLookHeight;
        const Canvas silhouette = DrawSilhouette(kind, looks[look]);
        strip.FillRect(0, top, strip.Width(), top + kSideIconLookHeight, looks[look]);
        strip.Blit(silhouette, 0, top + (kSideIconLookHeight - silhouette.Height()) / 2);
    }
    return strip;
}

// The vehicles' own engines: tracked, wheeled and helicopter.
constexpr EngineSet kVehicleEngines[] = {
    {"vm_sti.wav", "vm_stu.wav", "vm_std.wav", "vm_stmg.wav", 30.0, 52.0, 0.4},
    {"vm_swi.wav", "vm_swu.wav", "vm_swd.wav", "vm_swmg.wav", 48.0, 84.0, 0.2},
    {"vm_shi.wav", "vm_shu.wav", "vm_shd.wav", "vm_shm.wav", 17.0, 24.0, 0.55},
};

// The bridge machinery: a hydraulic whine rising, holding and falling.
std::vector<double> BridgeSound(double startHz, double endHz, double seconds, uint32_t seed)
{
    return EngineSound({startHz, endHz, seconds, 0.15, seed});
}

struct BundledVehicle
{
    const char* templateName;
    fixtures::VehicleKind kind;
    const char* resource;
    float maxSpeed;
    uint32_t abilities;
    std::array<std::string, 4> weapons;
    int iconKind;
    int32_t side; // 1 United States, 2 China
    // The template's scale, for a kit modelled at another size.
    float scale = 1.0f;
};

// One template per kind and side, China's named with "CN" before the
// kind but for its bridgelayer, the "MTU-72", which lays its own bridge;
// each side's vehicles wear their own look. The aeroplane's top speed keeps its speed limit (3 x 70) above its
// flight speed of 200.
const BundledVehicle kBundledVehicles[] = {
    {"Tank", fixtures::VehicleKind::kTracked, "tank.rsc", 10.0f, 0x1, {"TankGun", "MachineGun", "", ""}, 0, 1},
    {"BridgeTank", fixtures::VehicleKind::kBridgelayer, "bridgelayer.rsc", 8.0f, 0x0, {"''", "", "", ""}, 4, 1},
    {"RadarScout", fixtures::VehicleKind::kWheeled, "radarscout.rsc", 15.0f, 0x14, {"ScoutMachineGun", "", "", ""}, 1,
     1},
    {"Helicopter", fixtures::VehicleKind::kRotaryWing, "helicopter.rsc", 20.0f, 0x0, {"MissileLauncher", "", "", ""},
     2, 1},
    {"Aeroplane", fixtures::VehicleKind::kFixedWing, "aeroplane.rsc", 70.0f, 0x0, {"''", "", "", ""}, 3, 1},
    {"CNTank", fixtures::VehicleKind::kTracked, "cntank.rsc", 10.0f, 0x1, {"TankGun", "MachineGun", "", ""}, 0, 2},
    {"MTU-72", fixtures::VehicleKind::kBridgelayer, "mtu72.rsc", 8.0f, 0x0, {"''", "", "", ""}, 4, 2,
     1.0f / kMtu72KitScale},
    {"CNRadarScout", fixtures::VehicleKind::kWheeled, "cnradarscout.rsc", 15.0f, 0x14, {"ScoutMachineGun", "", "", ""},
     1, 2},
    {"CNHelicopter", fixtures::VehicleKind::kRotaryWing, "cnhelicopter.rsc", 20.0f, 0x0,
     {"MissileLauncher", "", "", ""}, 2, 2},
    {"CNAeroplane", fixtures::VehicleKind::kFixedWing, "cnaeroplane.rsc", 70.0f, 0x0, {"''", "", "", ""}, 3, 2},
};

// The two players' map's support: the mine layer (Engineers) and the
// self-propelled gun (Artillery), tracked, on the tank's hull.
const BundledVehicle kSupportVehicles[] = {
    {"Sapper", fixtures::VehicleKind::kTracked, "tank.rsc", 8.0f, 0x8, {"MachineGun", "", "", ""}, 0, 1},
    {"SPGun", fixtures::VehicleKind::kTracked, "tank.rsc", 8.0f, 0x40, {"155mm_Gun", "", "", ""}, 0, 1},
    {"CNSapper", fixtures::VehicleKind::kTracked, "cntank.rsc", 8.0f, 0x8, {"MachineGun", "", "", ""}, 0, 2},
    {"CNSPGun", fixtures::VehicleKind::kTracked, "cntank.rsc", 8.0f, 0x40, {"155mm_Gun", "", "", ""}, 0, 2},
};

// Every vehicle is a body that others run into and that runs into them: it
// takes collision responses, lies in the collision bands and is tested
// against them as a mover. The aircraft also get the landing test, so that
// one shot down ends in a wreck where it comes down; ground vehicles keep
// to the ground and never land.
uint32_t VehicleMotionFlags(fixtures::VehicleKind kind)
{
    const uint32_t body = kMotionRespond | kMotionCollider | kMotionMover;
    const bool flies = kind == fixtures::VehicleKind::kRotaryWing || kind == fixtures::VehicleKind::kFixedWing;
    return flies ? body | kMotionGroundCheck : body;
}

// Armour, the same in every hit sector. A tank's hull (and the
// bridgelayer's, the same hull) stops every machine-gun round (7 to 12 a
// round) and takes a shell (300 to 500 on the hull) with little loss; a
// scout's thin plates take off a third of a round. Aircraft have a plate of
// 1: a collision strikes with 1 (at most 1.25 by the damage spread, cut to
// 1), so a bump leaves no mark, while a weapon's blow loses a single point.
constexpr int32_t kHullArmour = 12;
constexpr int32_t kScoutArmour = 4;
constexpr int32_t kBumpArmour = 1;

int32_t VehicleArmour(fixtures::VehicleKind kind)
{
    if (kind == fixtures::VehicleKind::kTracked || kind == fixtures::VehicleKind::kBridgelayer)
        return kHullArmour;
    return kind == fixtures::VehicleKind::kWheeled ? kScoutArmour : kBumpArmour;
}

} // namespace

std::string VehicleMaterials()
{
    std::string text = "// Animated treads of the tracked vehicles and the winter track of the HMMWV.\n";
    for (const char* base : {"ftread", "wtread", "ftread2", "wtread2"}) {
        text += std::string("material ") + base + ".bmp\n    animated 0 1.0 " + std::to_string(kTreadFrames - 1);
        for (int frame = 1; frame < kTreadFrames; ++frame)
            text += std::string(" ") + base + "_" + std::to_string(frame) + ".bmp";
        text += "\nend\n";
    }
    // The software renderer blends no alpha: it keys the shadow's black
    // border out and draws the rest as a hard shadow.
    text += "material tankshadow.tga\n    colorkey 0 0 0\nend\n";
    return text;
}

int WriteVehicleTemplates(fixtures::MissionWriter& w, bool withSupport)
{
    std::vector<BundledVehicle> vehicles(std::begin(kBundledVehicles), std::end(kBundledVehicles));
    if (withSupport)
        vehicles.insert(vehicles.end(), std::begin(kSupportVehicles), std::end(kSupportVehicles));
    int count = 0;
    for (const BundledVehicle& v : vehicles) {
        fixtures::VehicleTemplate t;
        t.templateName = v.templateName;
        t.kind = v.kind;
        t.object.gameName = v.templateName;
        t.object.scale = v.scale;
        t.visible.resourceName = v.resource;
        t.physical.hitPoints = 600;
        t.physical.motionFlags = VehicleMotionFlags(v.kind);
        t.physical.armour.fill(VehicleArmour(v.kind));
        t.actor.weapons = v.weapons;
        t.actor.maxSpeed = v.maxSpeed;
        t.actor.abilities = v.abilities;
        t.actor.side = v.side;
        fixtures::WriteVehicleTemplate(w, t);
        ++count;
    }
    // The bridges the bridgelayers lay: class Bridge, laid.
    for (const char* name : {"WolverineBridge", "MTU72Bridge"}) {
        fixtures::VisibleObjectRecord visible;
        visible.resourceName = std::string(name) == "WolverineBridge" ? "wolverinebridge.rsc" : "mtu72bridge.rsc";
        fixtures::PhysicalObjectRecord physical;
        physical.hitPoints = 2000;
        // In the collision bands, so that a blast finds it, but with no
        // body to collide with: the deck is driven on.
        physical.motionFlags = kMotionCollider;
        // Drawn at 0.3 (the reader grows a template's scale by 1.5): the
        // kit's 270 units make 81, so a short gap's bridge overhangs its far
        // bank little and a longer one slides its leaf out 3 units a step.
        // The game name lets the deck step out (only these two names do).
        fixtures::GameObjectRecord object;
        object.gameName = name;
        object.scale = kLaidBridgeScale;
        w.TemplateHeader(name, "Bridge").PhysicalObjectClassData(object, visible, physical).Int32(1);
        ++count;
    }
    return count;
}

bool WriteVehicles(const std::filesystem::path& root)
{
    bool ok = true;
    for (const Design& design : {TankDesign(), RadarScoutDesign(), HelicopterDesign(), AeroplaneDesign()}) {
        ok = WriteDesign(root, Marked(design, kUSMarking)) && ok;
        ok = WriteDesign(root, ChinaDesign(design)) && ok;
    }
    ok = WriteDesign(root, Marked(BridgelayerDesign(), kUSMarking)) && ok;
    ok = WriteDesign(root, Marked(Mtu72Design(), kChinaMarking)) && ok;

    const std::filesystem::path models = root / "Models";
    ok = WriteFile(models / "Bridges" / "wolverinebridge.kit", fixtures::BuildKit(BridgeKit(kSteel))) && ok;
    ok = WriteFile(models / "Bridges" / "mtu72bridge.kit", fixtures::BuildKit(BridgeKit({96, 100, 84}))) && ok;
    ok = WriteText(root / "wolverinebridge.rsc", ModelList("Bridges\\wolverinebridge.kit")) && ok;
    ok = WriteText(root / "mtu72bridge.rsc", ModelList("Bridges\\mtu72bridge.kit")) && ok;
    ok = WriteFile(models / "Fortify" / "Fortify1.kit", fixtures::BuildKit(FortifyKit())) && ok;
    ok = WriteFile(models / "Camo" / "DSCamo1.kit", fixtures::BuildKit(CamoKit({184, 160, 112}))) && ok;
    ok = WriteFile(models / "Camo" / "FHCamo1.kit", fixtures::BuildKit(CamoKit({70, 96, 52}))) && ok;
    ok = WriteFile(models / "Camo" / "BLCamo1.kit", fixtures::BuildKit(CamoKit({214, 218, 220}))) && ok;

    // Summer (brown earth) and winter (grey snow-packed) treads, in the
    // folder the renderer searches for vehicle textures.
    const std::filesystem::path treads = models / "Vehicle Textures";
    for (const auto& [base, plate] : {std::pair{"ftread", Rgb{96, 84, 70}}, std::pair{"wtread", Rgb{150, 152, 156}}}) {
        for (int damaged = 0; damaged < 2; ++damaged) {
            const std::string name = std::string(base) + (damaged ? "2" : "");
            for (int frame = 0; frame < kTreadFrames; ++frame) {
                const std::string file = name + (frame == 0 ? "" : "_" + std::to_string(frame)) + ".bmp";
                ok = WriteBmp(treads / file, DrawTreadFrame(plate, frame, damaged != 0)) && ok;
            }
        }
    }

    // In a folder the renderer's bitmap loader searches.
    const std::filesystem::path icons = root / "Bitmaps" / "VehicleIcons";
    std::vector<BundledVehicle> vehicles(std::begin(kBundledVehicles), std::end(kBundledVehicles));
    vehicles.insert(vehicles.end(), std::begin(kSupportVehicles), std::end(kSupportVehicles));
    for (const BundledVehicle& v : vehicles) {
        const std::string name = v.templateName;
        ok = WriteBmp(icons / ("US-" + name + ".bmp"), DrawSideIcon(v.iconKind, true)) && ok;
        ok = WriteBmp(icons / ("China-" + name + ".bmp"), DrawSideIcon(v.iconKind, false)) && ok;
    }

    const std::filesystem::path sounds = root / "Sounds";
    uint32_t seed = 501;
    for (const EngineSet& set : kVehicleEngines)
        ok = WriteEngineSet(sounds, set, seed) && ok;
    ok = WriteSound(sounds / "vm_saf.wav", EngineSound({110.0, 110.0, 1.0, 0.45, seed++})) && ok;
    ok = WriteSound(sounds / "ve_brs.wav", BridgeSound(140.0, 260.0, 1.0, seed++)) && ok;
    ok = WriteSound(sounds / "ve_brl.wav", BridgeSound(260.0, 260.0, 1.0, seed++)) && ok;
    ok = WriteSound(sounds / "ve_bre.wav", BridgeSound(260.0, 120.0, 1.0, seed++)) && ok;
    return ok;
}

} // namespace sampledata
