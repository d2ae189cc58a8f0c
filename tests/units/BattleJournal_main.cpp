// Saves the bundled battle's fight half-way into a journal, or resumes one
// and plays it to its end, each in a process of its own, and prints the
// world checksums, so that a test can show that a journal restores its world
// in a new process and that the resumed battle ends as it does in any other.
//
// Usage:
//   BattleJournal_main save MISSION INSTALL JOURNAL
//   BattleJournal_main resume MISSION INSTALL JOURNAL
// MISSION is the mission file in the scenarios folder of an installation
// that also holds the vehicles' kits (POSIX spelling); INSTALL that
// installation folder and JOURNAL the journal file (both in the Windows
// spelling the game uses). Prints "journal HEX" (the journal checksum after
// the save or right after the load); a resume then plays on until the
// mission's script decides the battle and prints "ended TICKS RESULT HEX"
// (ticks played, force 1's result, the journal checksum). Exit code 0 when
// all went well.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/renderer/KitLibrary.h"
#include "game/JournalManager.h"
#include "game/WorldChecksum.h"
#include "units/BundledBattle.h"

namespace battlejournalmain {

constexpr int kSaveAfter = 150;  // ticks of a tenth of a second
constexpr int kEndWithin = 3000; // ticks

void Print(const char* what, uint64_t checksum)
{
    std::printf("%s %016llx\n", what, static_cast<unsigned long long>(checksum));
}

// The installation holding the mission's scenarios folder, made current:
// the kits are read from there.
bool EnterInstallation(const std::string& mission, std::filesystem::path& folder)
{
    folder = std::filesystem::path(mission).parent_path().parent_path();
    std::error_code error;
    std::filesystem::current_path(folder, error);
    return !error;
}

int Save(const std::string& mission, const std::string& install, const std::string& journal)
{
    std::filesystem::path folder;
    if (!EnterInstallation(mission, folder))
        return 1;
    bundledtest::BundledBattle battle(mission, new KitLibrary);
    if (!battle.mLoaded)
        return 1;
    battle.UseInstallFolder(install);
    const std::string base = mission.substr(mission.find_last_of('/') + 1);
    if (!battle.mWorld.Rules().SelectMission(base.c_str()) || !battle.StartTheFight(folder))
        return 1;
    battle.Play(kSaveAfter - 1);
    Print("journal", WorldChecksum::OfJournal());
    JournalManager manager;
    return manager.Save(journal.c_str()) ? 0 : 1;
}

int Resume(const std::string& mission, const std::string& install, const std::string& journal)
{
    std::filesystem::path folder;
    if (!EnterInstallation(mission, folder))
        return 1;
    bundledtest::BundledBattle battle(mission, install, journal, new KitLibrary);
    if (!battle.mLoaded || !battle.UseMap(folder, bundledtest::BundledBattle::FlatMap()))
        return 1;
    Print("journal", WorldChecksum::OfJournal());
    const int ticks = battle.PlayToTheEnd(kEndWithin);
    std::printf("ended %d %d %016llx\n", ticks, static_cast<int>(battle.Result()),
                static_cast<unsigned long long>(WorldChecksum::OfJournal()));
    return 0;
}

} // namespace battlejournalmain

int main(int argc, char** argv)
{
    if (argc != 5 || (std::strcmp(argv[1], "save") != 0 && std::strcmp(argv[1], "resume") != 0)) {
        std::fprintf(stderr, "usage: %s save|resume MISSION INSTALL JOURNAL\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "save") == 0)
        return battlejournalmain::Save(argv[2], argv[3], argv[4]);
    return battlejournalmain::Resume(argv[2], argv[3], argv[4]);
}
