// The kinds of sample data the tool writes into a data folder, one writer
// each, and the file output they share. Every writer returns false after
// printing one line naming the file it could not write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fixtures {
class MissionWriter;
}

namespace sampledata {

class Canvas;

// Writes into path, making its folders first.
bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
bool WriteText(const std::filesystem::path& path, const std::string& text);
// A 24-bit BMP through the test fixtures' writer.
bool WriteBmp(const std::filesystem::path& path, const Canvas& canvas);

// Each takes the data folder and writes below it.
bool WritePictures(const std::filesystem::path& root);   // loading picture, materials file
bool WriteCursors(const std::filesystem::path& root);
bool WriteFonts(const std::filesystem::path& root);
bool WriteLayouts(const std::filesystem::path& root);    // layout, its texts, the pop-up texts
// Portraits, officers, flags, banners, backgrounds, the loading pictures,
// vehicle descriptions and spoken briefings of the front-end screens.
bool WriteFrontEndPictures(const std::filesystem::path& root);
// The battle layouts 1-3, their texts, the control panel's side pictures and
// the heading dial's pictures.
bool WriteBattleLayouts(const std::filesystem::path& root);
bool WriteMovies(const std::filesystem::path& root);   // splash and the campaigns' end movies
// The victory and defeat pictures of both sides, in Bitmaps/Shell/.
bool WriteEndPictures(const std::filesystem::path& root);
bool WriteModels(const std::filesystem::path& root);     // world objects: kits, textures, model lists
bool WriteScenery(const std::filesystem::path& root);    // tree, bush and house kits, forest.rsc
// "model <level of detail> <damage state> <kit>" for all nine pairs.
std::string ModelList(const char* kit);
bool WriteTerrain(const std::filesystem::path& root);    // sample map, its textures and materials file
bool WriteMissions(const std::filesystem::path& root);   // scenarios/ridge1.qve, ridge2.qve, gorge1.qve
bool WriteCampaigns(const std::filesystem::path& root);  // mission index files, briefing and map pictures
// Mine kits and platoon engine sounds.
bool WriteSupport(const std::filesystem::path& root);
// Every radio voice of platoons, air support, orders and sightings, both
// sides, in Sounds/english/.
bool WriteVoices(const std::filesystem::path& root);
// The battle interface's tooltips, text/english/ToolTipStrings.txt.
bool WriteToolTips(const std::filesystem::path& root);
// The vehicles' kits with their damage variants, the laid bridges, the
// fortification and camouflage kits, side icons, tread textures and the
// vehicles' engine and bridge sounds.
bool WriteVehicles(const std::filesystem::path& root);
// The animated tread textures' entries of the materials file.
std::string VehicleMaterials();
// One vehicle template per kind ("Tank", "BridgeTank", "RadarScout",
// "Helicopter", "Aeroplane"), with withSupport the mine layer and the gun
// ("Sapper", "SPGun"), and the two bridge templates the bridgelayers lay
// ("WolverineBridge", "MTU72Bridge"); returns how many were written.
int WriteVehicleTemplates(fixtures::MissionWriter& w, bool withSupport = false);
// The weapon templates the vehicles name ("TankGun", "MissileLauncher",
// "MachineGun", "ScoutMachineGun", "155mm_Gun") and the munitions' ("Projectile", "Missile",
// "Bomb"); returns how many were written.
int WriteWeaponTemplates(fixtures::MissionWriter& w);
// The weapons' firing sounds.
bool WriteWeapons(const std::filesystem::path& root);
// The impacts of missiles, shells and machine-gun rounds and the
// destruction sounds of every kind of object, in Sounds/.
bool WriteImpactSounds(const std::filesystem::path& root);
// The wind loop and the birds and thunder of Sounds/Environmental/.
bool WriteAmbientSounds(const std::filesystem::path& root);
// The effects' sprite, atlas and decal textures, the drive-to marker, the
// ground tread textures and the debris kits.
bool WriteEffects(const std::filesystem::path& root);
// The strategic map's 37 symbols and its two background tiles, in
// Bitmaps/StratView/.
bool WriteStrategicSymbols(const std::filesystem::path& root);
// The materials-file entries that key the strategic map's symbols.
std::string StrategicSymbolMaterials();
// The platoon letters' and the platoon panel's pictures of both sides.
bool WritePlatoonPanelPictures(const std::filesystem::path& root);
// The network game's padlocks, "in progress" bar and "planning unavailable"
// pictures, the unit categories' names and, unless one exists, an options
// file whose address book starts with "localhost".
bool WriteLobbyData(const std::filesystem::path& root);
// The music tracks the game plays, Music/TrackNN.wav (the CD folder is the
// data folder unless the registry names another).
bool WriteMusic(const std::filesystem::path& root);

} // namespace sampledata
