// Saves the bundled battle half-way into a journal, or resumes one, each in
// a process of its own, and prints the world checksums, so that a test can
// show that a journal restores its world in a new process.
//
// Usage:
//   BattleJournal_main save MISSION INSTALL JOURNAL
//   BattleJournal_main resume MISSION INSTALL JOURNAL
// MISSION is the mission file (POSIX spelling); INSTALL the folder whose
// scenarios folder holds its index and JOURNAL the journal file (both in
// the Windows spelling the game uses). Prints "journal HEX" (the journal
// checksum after the save or right after the load); a resume then plays on
// and prints "played TICKS HEX". Exit code 0 when all went well.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/JournalManager.h"
#include "game/WorldChecksum.h"
#include "units/BundledBattle.h"

namespace battlejournalmain {

constexpr int kSaveAfter = 150; // ticks of a tenth of a second
constexpr int kPlayOn = 200;

void Print(const char* what, uint64_t checksum)
{
    std::printf("%s %016llx\n", what, static_cast<unsigned long long>(checksum));
}

int Save(const std::string& mission, const std::string& install, const std::string& journal)
{
    bundledtest::BundledBattle battle(mission);
    if (!battle.mLoaded)
        return 1;
    battle.UseInstallFolder(install);
    const std::string base = mission.substr(mission.find_last_of('/') + 1);
    if (!battle.mWorld.Rules().SelectMission(base.c_str()))
        return 1;
    battle.Play(kSaveAfter);
    Print("journal", WorldChecksum::OfJournal());
    JournalManager manager;
    return manager.Save(journal.c_str()) ? 0 : 1;
}

int Resume(const std::string& mission, const std::string& install, const std::string& journal)
{
    bundledtest::BundledBattle battle(mission, install, journal);
    if (!battle.mLoaded)
        return 1;
    Print("journal", WorldChecksum::OfJournal());
    battle.Play(kPlayOn);
    std::printf("played %d %016llx\n", kPlayOn, static_cast<unsigned long long>(WorldChecksum::OfJournal()));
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
