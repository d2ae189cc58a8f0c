// Network games as players play them on one machine: copies of the real
// program, headless on the sample data, each in its own folders and driven
// only through its window's mouse and keys. The host's game is found in the
// browser and joined with the password, the lobby chat reaches everybody,
// forces are picked (and on the four-force map bought and placed), and in
// battle every player sends its first platoon at the other side and has it
// fire at the enemies it sees. On every copy the camera's lead vehicle
// drives, an enemy comes into view and a platoon is lost; every client stays
// in step with what the host's full states carry; the battle ends the same
// on every copy left. A client killed outright loses its vehicles and a
// stranger sending garbage is dropped, the game running on; a client who
// leaves loses the battle for its side, and the host who leaves ends it as
// a defeat for every force.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "LanGame.h"
#include "LayoutPoints.h"
#include "PlainStrategy.h"
#include "fixtures/BattleLayout.h"
#include "fixtures/JoiningLayout.h"
#include "fixtures/MPForcePlacementLayout.h"
#include "fixtures/MPGameInfoLayout.h"
#include "fixtures/MPSetupForcesLayout.h"
#include "fixtures/MPSetupOptionsLayout.h"
#include "fixtures/MainMenuLayout.h"
#include "fixtures/MultiplayerSetupLayout.h"
#include "fixtures/PopupLayout.h"
#include "tools/missions/BundledForces.h"

namespace lanplaytest {

using langame::At;
using langame::Copy;
using langame::LastLines;
using langame::LeaveTheBattle;
using langame::PopupButton;
using langame::Results;
using langame::WriteSampleData;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const char* const kPassword = "sesame";
// How far a client's copy of another force's vehicle may lie from the
// host's on x and on y (the rules' network tolerance), with the log's
// rounding to a tenth.
constexpr float kTolerance = 65.0f + 0.1f;
// Battle time for the sides to meet, see each other and lose a platoon
// (the copies' clocks run at eight times real time: some 150 s of it on a
// quiet machine). The fight is bounded by the battles' own clocks, which a
// busy machine slows with its frames; the hang bound only ends a wait on a
// copy whose clock stands.
constexpr float kFightBattleTime = 1200.0f;
constexpr auto kFightHang = 30min;

using apptest::Click;
using apptest::FindRow;
using apptest::Letter;
using apptest::OnSmallMap;
using apptest::Point;

// How a player fights on one copy, as the README teaches: the selected
// platoon fires only at what it is told to, so the player looks round the
// platoon (the camera orbits it while the left arrow is held) until an
// enemy shows, then clicks each enemy vehicle that the view shows within
// gun range, again while it stays in view a while later.
class Gunner
{
public:
    Gunner(Copy& copy, size_t battleStart) : mCopy(copy), mView(battleStart) {}

    // The latest battle time the copy's log gave.
    float BattleTime() const { return mView.Time(); }

    // One look at the copy's log and what the player does about it.
    void Step()
    {
        mView.Read(mCopy.Log());
        if (!mAimed) {
            if (mView.InView().empty()) {
                if (!mLooking)
                    mCopy.Send({"keydown LEFT"});
                mLooking = true;
                return;
            }
            mCopy.Send({"keyup LEFT"});
            mAimed = true;
        }
        const apptest::Sighting* nearest = nullptr;
        unsigned nearestId = 0;
        for (const auto& [id, seen] : mView.InView()) {
            const auto clicked = mClicked.find(id);
            if ((clicked == mClicked.end() || mView.Time() - clicked->second >= apptest::kClickAgainAfter) &&
                seen.distance <= apptest::kEngageDistance && (nearest == nullptr || seen.distance < nearest->distance)) {
                nearest = &seen;
                nearestId = id;
            }
        }
        if (nearest == nullptr)
            return;
        mCopy.Send({Click({nearest->x, nearest->y}), "frames 1"});
        mClicked[nearestId] = mView.Time();
    }

private:
    Copy& mCopy;
    apptest::ViewReader mView;
    bool mLooking = false;
    bool mAimed = false;
    // Battle time of each enemy's last click.
    std::map<unsigned, float> mClicked;
};

// ---- what the logs say ----------------------------------------------------

// One vehicle of a full state's line.
struct VehicleState
{
    int id = -1;
    int damage = -1;
    float x = 0.0f;
    float y = 0.0f;
};

// A full state's line: the live count and every vehicle of the platoon.
struct PlatoonState
{
    int live = -1;
    std::vector<VehicleState> vehicles;
};

// "<platoon id>/<sequence>" -> the state a machine logged for it.
using FullStates = std::map<std::string, PlatoonState>;

FullStates ReadFullStates(const std::string& log)
{
    static const std::regex line(R"(\[NETWORKING\] Full state (\d+/\d+): (\d+) live([^\r\n]*))");
    FullStates states;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it) {
        PlatoonState state;
        state.live = std::stoi((*it)[2]);
        std::istringstream rest((*it)[3]);
        VehicleState vehicle;
        char separator = 0;
        while (rest >> separator >> vehicle.id >> vehicle.damage >> vehicle.x >> vehicle.y)
            state.vehicles.push_back(vehicle);
        states[(*it)[1]] = state;
    }
    return states;
}

// What keeps a client's copy of a platoon in step with the host's after a
// full state, or an empty text: the same vehicles with the same damage, the
// same live count, and each live vehicle within the tolerance on x and y.
std::string StepFault(const PlatoonState& host, const PlatoonState& client)
{
    std::ostringstream fault;
    if (host.live != client.live)
        fault << " live " << client.live << " (host " << host.live << ")";
    if (host.vehicles.size() != client.vehicles.size())
        return fault.str() + " " + std::to_string(client.vehicles.size()) + " vehicles (host " +
               std::to_string(host.vehicles.size()) + ")";
    for (size_t i = 0; i < host.vehicles.size(); ++i) {
        const VehicleState& h = host.vehicles[i];
        const VehicleState& c = client.vehicles[i];
        if (h.id != c.id || h.damage != c.damage)
            fault << " vehicle " << c.id << " damage " << c.damage << " (host " << h.id << " damage " << h.damage << ")";
        else if (h.damage != 2 && (std::abs(h.x - c.x) > kTolerance || std::abs(h.y - c.y) > kTolerance))
            fault << " vehicle " << c.id << " at " << c.x << "," << c.y << " (host " << h.x << "," << h.y << ")";
    }
    return fault.str();
}

// Whether the camera's lead vehicle has driven: two lines of the same
// vehicle at different places.
bool LeadVehicleMoved(const std::string& log)
{
    static const std::regex line(R"(View: following vehicle (\d+) of platoon \d+ at (-?\d+,-?\d+))");
    std::map<std::string, std::string> firstPlace;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it) {
        const auto [first, added] = firstPlace.emplace((*it)[1], (*it)[2]);
        if (!added && first->second != (*it)[2])
            return true;
    }
    return false;
}

// The sample data, written once and copied for each machine.
// ---- the games ----------------------------------------------------------

// How a game's battle ends.
enum class Ending
{
    // The client of force 2 leaves (and the one of force 4 has died): the
    // other side wins.
    kClientLeaves,
    // The host gives the battle up: every force is defeated.
    kHostLeaves,
};

struct Game
{
    const char* name;
    // The map's row in the host's map list, and its file.
    int mapRow;
    const char* mission;
    // Player names, the host first; player i holds force i + 1.
    std::vector<std::string> players;
    // Forces that buy their own force and place it at the point of the
    // placement map (inside their placement radius); the others play the
    // force the map gives them.
    std::map<int, Point> buyers;
    // Where each force sends its first platoon (world x, y), by force - 1.
    std::vector<std::array<float, 2>> targets;
    // A guest first tries a wrong password; a client dies outright and a
    // stranger sends garbage to the join port during the battle.
    bool mishaps;
    Ending ending;
    // A force whose first platoon sets off only once another force's has
    // come level with it on the way to the fight (the host's log shows the
    // leader at or below the world y given), so that the two arrive
    // together: {waiting force, leader}, {0, 0} for none.
    std::array<int, 2> waitsFor{0, 0};
    float levelY = 0.0f;
};

// Where the sides meet on the four-force map: on the west bank north of the
// walled compound, out of gun range of the bridge that the east crosses (a
// bridge shot down under a platoon takes it with it, and the sides would
// then stand apart on the two banks).
constexpr std::array<float, 2> kWestBankMeeting{2000.0f, 2050.0f};

const Game kGames[] = {
    // Each side drives down the road at the other's start.
    {"GorgeRoadTwoCopies",
     0,
     "gorge1.qve",
     {"Hostess", "Guest1"},
     {},
     {{missions::kForce2PlatoonX[1], missions::kRoadY}, {missions::kForce1PlatoonsAt[1][0], missions::kRoadY}},
     false,
     Ending::kHostLeaves},
    // Forces 1 and 3 (the United States) hold the west bank, 2 and 4 the
    // east; the buyers place inside forces 1's and 3's radii (west of the
    // river, at world y 1800 and 2750), where the placement map draws them.
    {"RiverFourCopies",
     1,
     "river4.qve",
     {"Hostess", "Guest1", "Guest2", "Guest3"},
     {{1, {110, 228}}, {3, {120, 150}}},
     {kWestBankMeeting, kWestBankMeeting, kWestBankMeeting, kWestBankMeeting},
     true,
     Ending::kClientLeaves,
     // Force 2 starts on force 4's road, some 950 units further on: alone
     // it could win the fight before force 4 is in sight of it.
     {2, 4},
     2450.0f},
};

// A game is named by its row in a test's name and messages.
void PrintTo(const Game& game, std::ostream* out)
{
    *out << game.name;
}

class LanPlay : public ::testing::TestWithParam<Game>
{
protected:
    // The end of each machine's log and its last input lines.
    std::string Logs() const
    {
        std::string text;
        for (const auto& machine : mCopies)
            text += "---- " + machine->Name() + "\n" + LastLines(machine->Log(), 15) + "-- input\n" +
                    machine->LastInput();
        return text;
    }

    // Every full state each client applied, against the host's line of it.
    // The clients' logs are read first: the host logs a state before it
    // sends it, so the host's log read after them holds every state they
    // applied. Returns the count of states compared.
    size_t ExpectInStep(const std::set<size_t>& clients) const
    {
        std::map<size_t, FullStates> applied;
        for (size_t i : clients)
            applied[i] = ReadFullStates(mCopies[i]->Log());
        const FullStates sent = ReadFullStates(mCopies[0]->Log());
        size_t compared = 0;
        for (const auto& [i, states] : applied) {
            for (const auto& [key, state] : states) {
                const auto found = sent.find(key);
                if (found == sent.end()) {
                    ADD_FAILURE() << mCopies[i]->Name() << " applied state " << key << " never sent";
                    continue;
                }
                const std::string fault = StepFault(found->second, state);
                EXPECT_EQ(fault, "") << mCopies[i]->Name() << " state " << key;
                ++compared;
            }
        }
        return compared;
    }

    std::vector<std::unique_ptr<Copy>> mCopies;
};

TEST_P(LanPlay, TheSidesMeetAndEveryCopyEndsTheBattleAlike)
{
    const Game& game = GetParam();
    ASSERT_TRUE(fs::exists(apptest::BinaryDir() + "/brannoch")) << "brannoch is not built";
    apptest::TempDir base;
    const fs::path sampleData = WriteSampleData(base);
    ASSERT_FALSE(sampleData.empty()) << "make_sample_data is not built or failed";

    const std::map<std::string, std::string> network = langame::LoopbackNetwork();
    ASSERT_FALSE(network.empty()) << "no free port";
    auto& machines = mCopies;
    for (const std::string& name : game.players)
        machines.push_back(std::make_unique<Copy>(name, sampleData));
    Copy& host = *machines[0];
    auto hostIni = network;
    hostIni["Password"] = kPassword;
    hostIni["PasswordRequired"] = "1";
    host.WriteIni(hostIni);
    for (size_t i = 1; i < machines.size(); ++i)
        machines[i]->WriteIni(network);
    for (const auto& machine : machines)
        machine->Start();
    for (const auto& machine : machines)
        ASSERT_TRUE(machine->Logged("GameApp: start-up complete", 0, langame::kStartUpWait)) << Logs();

    // The host opens a game; the others look for it.
    const layouttable::Screen menu = fixtures::MainMenuScreen();
    const layouttable::Screen browser = fixtures::MultiplayerSetupScreen();
    host.Send({Click(At(menu, "MultiPlayer"))});
    ASSERT_TRUE(host.Logged("ScreenSwitcher: showing MultiplayerSetup")) << Logs();
    host.Send({"frames 2", Click(At(browser, "CreateGame"))});
    ASSERT_TRUE(host.Logged("ScreenSwitcher: showing MPSetupOptions")) << Logs();
    // The others' browsers start once the host announces (they would hold
    // its port).
    ASSERT_TRUE(host.Logged(langame::kAnnouncing)) << Logs();
    for (size_t i = 1; i < machines.size(); ++i)
        machines[i]->Send({Click(At(menu, "MultiPlayer"))});
    const layouttable::Screen joining = fixtures::JoiningMPGameScreen();
    // Refresh, the first game found, Join; the password when asked for. A
    // busy host may answer after the click on the list: then the player
    // refreshes again.
    auto browseAndJoin = [&](Copy& guest, const std::string& password) {
        const size_t from = guest.LogSize();
        bool joined = false;
        for (int attempt = 0; attempt < 6 && !joined; ++attempt) {
            guest.Send({Click(At(browser, "Refresh")), "sleep 1000",
                        Click(FindRow(browser, "AvailableGamesList").Row(0)), "sleep 300",
                        Click(At(browser, "JoinGame"))});
            joined = guest.Logged("ScreenSwitcher: showing JoiningMPGame", from, 30s);
        }
        ASSERT_TRUE(joined) << guest.Log();
        guest.Send({"sleep 500", Click(At(joining, "PassEntry")), "text " + password, Click(At(joining, "OkBtn"))});
    };

    if (game.mishaps) {
        // A wrong password is refused and the guest is back in the browser.
        Copy& first = *machines[1];
        ASSERT_TRUE(first.Logged("ScreenSwitcher: showing MultiplayerSetup")) << Logs();
        browseAndJoin(first, "wrong");
        ASSERT_TRUE(host.Logged(" sent a wrong password")) << Logs();
        const size_t mark = first.LogSize();
        first.Send({"sleep 300", Click(PopupButton("OkBtn2", 640, 480))});
        ASSERT_TRUE(first.Logged("ScreenSwitcher: showing MultiplayerSetup", mark)) << Logs();
        EXPECT_EQ(host.Count("connected: " + first.Name()), 0u);
        // The host's wait after a wrong password (seconds of its compressed
        // time) must be over before the right one.
        std::this_thread::sleep_for(1500ms);
    }
    // Each guest reports its mission files as it joins, and again when the
    // host picks another map: the mark comes before the joins.
    const size_t beforeJoins = host.LogSize();
    for (size_t i = 1; i < machines.size(); ++i) {
        ASSERT_TRUE(machines[i]->Logged("ScreenSwitcher: showing MultiplayerSetup")) << Logs();
        browseAndJoin(*machines[i], kPassword);
        ASSERT_TRUE(host.Logged("connected: " + machines[i]->Name())) << Logs();
    }

    // The host picks the map; everybody chats.
    const layouttable::Screen setup = fixtures::MPSetupOptionsScreen();
    ASSERT_TRUE(host.Play({"sleep 500", Click(FindRow(setup, "MapBox").Row(game.mapRow)), "sleep 500"})) << Logs();
    for (size_t i = 1; i < machines.size(); ++i)
        ASSERT_TRUE(machines[i]->Logged("ScreenSwitcher: showing MultiplayerClient")) << Logs();
    for (const auto& machine : machines)
        machine->Send({Click(At(setup, "MPChatEntry")), "text Hello from " + machine->Name(), "key RETURN"});
    for (const auto& machine : machines)
        for (const auto& sender : machines) {
            const std::string line = "Chat: " + sender->Name() + ": Hello from " + sender->Name();
            EXPECT_TRUE(machine->Logged(line, 0)) << machine->Name() << " missed " << line;
        }

    // One player a force, by player id; no set-up time limit, so the
    // battle starts only when every force is ready and placed.
    for (int slot = 1; slot <= static_cast<int>(machines.size()); ++slot) {
        const apptest::Box list = FindRow(setup, "PlayerAss" + std::to_string(slot) + "DD");
        host.Send({Click(list.Centre()), "sleep 200", Click(list.Item(slot)), "sleep 200"});
    }
    // Continue waits, as a player would, until every guest has the map.
    for (size_t i = 1; i < machines.size(); ++i)
        ASSERT_TRUE(host.FilesCurrentFor(static_cast<int>(i), beforeJoins, langame::kPlanningWait)) << Logs();
    host.Send({Click(At(setup, "ContinueBtn"))});
    for (const auto& machine : machines) {
        ASSERT_TRUE(machine->Logged("ScreenSwitcher: showing MPGameInfo", 0, langame::kPlanningWait)) << Logs();
        EXPECT_NE(machine->Log().find(game.mission), std::string::npos) << machine->Name() << " loaded another map";
    }
    ASSERT_EQ(host.Count("disconnected"), 0u) << "a player without a force was dropped\n" << Logs();

    // The buyers buy tanks within the budget in platoon A and place them;
    // the others are ready with the force the map gives them.
    const layouttable::Screen gameInfo = fixtures::MPGameInfoScreen();
    const layouttable::Screen forces = fixtures::MPSetupForcesScreen();
    const layouttable::Screen placement = fixtures::MPForcePlacementScreen();
    for (const auto& [force, place] : game.buyers) {
        machines[static_cast<size_t>(force - 1)]->Send(
            {Click(At(gameInfo, "ForceCreationBtn")), "sleep 500", Click(At(forces, "DefaultunitsBtn")), "sleep 500",
             Click(FindRow(forces, "UnitTextContainer").Row(0)), "sleep 200", Click(At(forces, "AddUnit")), "sleep 500",
             Click(At(forces, "AddUnit")), "sleep 500", Click(At(forces, "AddUnit")), "sleep 500",
             Click(At(forces, "ForcePlacementBtn"))});
    }
    for (const auto& [force, place] : game.buyers) {
        Copy& buyer = *machines[static_cast<size_t>(force - 1)];
        ASSERT_TRUE(buyer.Logged("ScreenSwitcher: showing MPForcePlacement")) << Logs();
        buyer.Send({"sleep 300", Click(place), "sleep 500", Click(At(placement, "ReadyBtn"))});
    }
    for (size_t i = 0; i < machines.size(); ++i)
        if (game.buyers.count(static_cast<int>(i) + 1) == 0)
            machines[i]->Send({Click(At(gameInfo, "ReadyBtn"))});
    for (const auto& machine : machines)
        ASSERT_TRUE(machine->Logged("ScreenSwitcher: showing LoadScreen", 0, langame::kPlanningWait)) << Logs();

    // In battle each player sends its first platoon, which it has selected
    // and the camera follows, at the other side and fights. On every copy
    // the camera's lead vehicle drives, an enemy comes into view and a
    // platoon is lost, while the host's full states keep the clients in
    // step.
    std::vector<Gunner> gunners;
    for (size_t i = 0; i < machines.size(); ++i) {
        ASSERT_TRUE(machines[i]->Logged("Battle: first frame of", 0, langame::kBattleLoadWait)) << Logs();
        gunners.emplace_back(*machines[i], machines[i]->Log().find("Battle: first frame of"));
    }
    auto sendFirstPlatoon = [&](size_t i) {
        const Point target = OnSmallMap(game.targets[i][0], game.targets[i][1]);
        machines[i]->Send({Click(Letter('A')), "frames 3", Click(target, "rclick"), "frames 3"});
    };
    for (size_t i = 0; i < machines.size(); ++i)
        if (static_cast<int>(i) + 1 != game.waitsFor[0])
            sendFirstPlatoon(i);
    if (game.waitsFor[0] != 0) {
        const std::regex leader("Platoon: force " + std::to_string(game.waitsFor[1]) +
                                R"('s platoon A at \((-?\d+), (-?\d+)\))");
        auto level = [&]() {
            const std::string log = host.Log();
            for (auto it = std::sregex_iterator(log.begin(), log.end(), leader); it != std::sregex_iterator(); ++it)
                if (std::stof((*it)[2]) <= game.levelY)
                    return true;
            return false;
        };
        const auto levelHang = std::chrono::steady_clock::now() + langame::kHangWait;
        while (!level() && std::chrono::steady_clock::now() < levelHang)
            std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(level()) << "force " << game.waitsFor[1] << "'s platoon never came level\n" << Logs();
        sendFirstPlatoon(static_cast<size_t>(game.waitsFor[0] - 1));
    }
    const std::vector<std::string> fought = {"View: enemy vehicle ", " is lost after "};
    auto hasFought = [&fought](const Copy& machine) {
        const std::string log = machine.Log();
        for (const std::string& line : fought)
            if (log.find(line) == std::string::npos)
                return false;
        return LeadVehicleMoved(log);
    };
    const auto fightHang = std::chrono::steady_clock::now() + kFightHang;
    // A battle that is over (its report shows) brings nothing more.
    auto allFought = [&]() {
        for (const auto& machine : machines)
            if (!hasFought(*machine) && machine->Log().find("MPAAR: ") == std::string::npos)
                return false;
        return true;
    };
    auto fightTimeLeft = [&gunners]() {
        for (const Gunner& gunner : gunners)
            if (gunner.BattleTime() < kFightBattleTime)
                return true;
        return false;
    };
    while (!allFought() && fightTimeLeft() && std::chrono::steady_clock::now() < fightHang) {
        for (Gunner& gunner : gunners)
            gunner.Step();
        std::this_thread::sleep_for(100ms);
    }
    for (const auto& machine : machines) {
        const std::string log = machine->Log();
        const char* over = log.find("MPAAR: ") != std::string::npos ? " (its battle is over)" : "";
        EXPECT_TRUE(LeadVehicleMoved(log)) << machine->Name() << ": the lead vehicle never moved" << over << "\n"
                                           << Logs();
        for (const std::string& line : fought)
            EXPECT_NE(log.find(line), std::string::npos)
                << machine->Name() << " has no \"" << line << "\"" << over << "\n" << Logs();
    }
    ASSERT_FALSE(HasFailure());
    std::set<size_t> clients;
    for (size_t i = 1; i < machines.size(); ++i)
        clients.insert(i);
    EXPECT_GE(ExpectInStep(clients), 3 * clients.size());

    std::vector<size_t> left;
    for (size_t i = 0; i < machines.size(); ++i)
        left.push_back(i);
    if (game.mishaps) {
        // The client of force 4 dies outright: the host says so, and its
        // vehicles are lost on every copy left.
        Copy& victim = *machines[3];
        std::vector<size_t> marks;
        for (const auto& machine : machines)
            marks.push_back(machine->LogSize());
        victim.Kill();
        ASSERT_TRUE(host.Logged("disconnected: " + victim.Name())) << Logs();
        left.pop_back();
        clients.erase(3);
        for (size_t i : left)
            EXPECT_TRUE(machines[i]->Logged("Unit: force 4's platoon B is lost after ", marks[i])) << Logs();
        // A stranger sends garbage to the join port: dropped, the game goes on.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(std::stoi(network.at("JoinPort"))));
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        std::string garbage;
        for (int i = 0; i < 4096; ++i)
            garbage += static_cast<char>((i * 131 + 7) & 0xFF);
        const size_t hostMark = host.LogSize();
        EXPECT_GT(::send(fd, garbage.data(), garbage.size(), MSG_NOSIGNAL), 0);
        EXPECT_TRUE(host.Logged("sent a malformed frame, closing it", hostMark)) << Logs();
        ::close(fd);
    }

    // Whether the host's side was still in the battle when the client of
    // force 2 left: the fight goes on meanwhile, and on a loaded machine
    // it may have taken the west bank's only platoons (forces 1 and 3 hold
    // one each) first, and the battle with them.
    bool hostSideStood = true;
    if (game.ending == Ending::kHostLeaves) {
        host.Send(LeaveTheBattle());
    } else {
        // The client of force 2 leaves: its side has nothing left.
        Copy& leaver = *machines[1];
        leaver.Send(LeaveTheBattle());
        ASSERT_TRUE(host.Logged("disconnected: " + leaver.Name())) << Logs();
        const std::string log = host.Log();
        const size_t leftAt = log.find("disconnected: " + leaver.Name());
        const auto lostBefore = [&](int force) {
            const size_t lost = log.find("Unit: force " + std::to_string(force) + "'s platoon A is lost after ");
            return lost != std::string::npos && lost < leftAt;
        };
        hostSideStood = !(lostBefore(1) && lostBefore(3));
        left.erase(left.begin() + 1);
        clients.erase(1);
    }
    // The battle ends alike on every machine left.
    for (size_t i : left)
        ASSERT_TRUE(machines[i]->Logged("MPAAR: ", 0)) << Logs();
    const std::string results = Results(host.Log());
    EXPECT_NE(results, "");
    for (size_t i : left)
        EXPECT_EQ(Results(machines[i]->Log()), results) << machines[i]->Name();
    if (game.ending == Ending::kHostLeaves) {
        EXPECT_EQ(results.find(":won"), std::string::npos) << results;
        EXPECT_EQ(results.find(":none"), std::string::npos) << results;
    } else if (hostSideStood) {
        EXPECT_NE(host.Log().find("MPAAR: won"), std::string::npos) << results;
    } else {
        // The west bank lost everything in the fight: its forces lost.
        EXPECT_NE(results.find("1:lost"), std::string::npos) << results;
        EXPECT_NE(results.find("3:lost"), std::string::npos) << results;
    }
    ExpectInStep(clients);
}

INSTANTIATE_TEST_SUITE_P(Games, LanPlay, ::testing::ValuesIn(kGames),
                         [](const ::testing::TestParamInfo<Game>& info) { return std::string(info.param.name); });

} // namespace lanplaytest

namespace lanplaytest {

// A heavy gun's shell as a copy's log has it: where and when it landed and
// by how much it missed its target.
struct ShellLanding
{
    int x = 0;
    int y = 0;
    int missX = 0;
    int missY = 0;
    float time = 0.0f;
};

// A shell as both copies know it: its gun's id and how many of that gun's
// shells landed before it. (A shell's own id is local to each copy.)
using ShellKey = std::pair<uint32_t, size_t>;

// The heavy guns' shells in a copy's log.
std::map<ShellKey, ShellLanding> ShellsLanded(const std::string& log)
{
    static const std::regex line(R"(Projectile: a 155mm_Gun shell lands at \((-?\d+), (-?\d+)\) missing by )"
                                 R"(\((-?\d+), (-?\d+)\) after ([0-9.e+-]+) s \(shell \d+ of gun (\d+)\))");
    std::map<ShellKey, ShellLanding> shells;
    std::map<uint32_t, size_t> perGun;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it) {
        const auto gun = static_cast<uint32_t>(std::stoul((*it)[6]));
        shells[{gun, perGun[gun]++}] = {std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]),
                                        std::stoi((*it)[4]), std::stof((*it)[5])};
    }
    return shells;
}

// The shells that landed on both copies.
size_t LandedOnBoth(const std::map<ShellKey, ShellLanding>& a, const std::map<ShellKey, ShellLanding>& b)
{
    size_t both = 0;
    for (const auto& [key, shell] : a)
        both += b.count(key);
    return both;
}

// Whether the host's log, after the offset, has the force's platoon at the
// end of its order or lost.
bool PlatoonDone(const Copy& host, size_t from, int force, char letter)
{
    const std::string platoon = "force " + std::to_string(force) + "'s platoon " + std::string(1, letter);
    const std::string log = host.Log();
    return log.find("Platoon: " + platoon + " ends its order", from) != std::string::npos ||
           log.find("Unit: " + platoon + " is lost", from) != std::string::npos;
}

// Gorge Road on two copies: each side sends its first platoon down the road
// at the other, and its second one after it when the first fight is over
// with fewer shells fired (a quick fight may end after two), and the
// self-propelled guns fire on their own at the vehicles they see. Every
// shell that lands on one copy lands on the other and misses its vehicle
// by the same offset on both: the host's (each copy draws its own from its
// own places of the two vehicles, and takes the host's as it comes). It
// lands at the same place as near as the copies' vehicles are: each copy's
// own place of the vehicle at the impact. A state from the host puts a
// client's vehicle back on the host's place once it strays beyond the
// network tolerance, and between two states it drives on its own: the
// places lie within twice the tolerance.
TEST(LanGuns, ShellsAtVehiclesLandAlikeOnBothCopies)
{
    langame::TwoCopies game;
    ASSERT_TRUE(game.Ready()) << "no sample data or no free port";
    ASSERT_TRUE(game.EnterBattle(0));
    const std::array<float, 2> targets[] = {{missions::kForce2PlatoonX[1], missions::kRoadY},
                                            {missions::kForce1PlatoonsAt[1][0], missions::kRoadY}};
    Copy* copies[] = {&game.Host(), &game.Client()};
    // Shells on both copies. A shell lands on the copy whose gun fired it
    // first, and on the other as late as the messages' way.
    constexpr size_t kShells = 3;
    const auto landed = [&] {
        return LandedOnBoth(ShellsLanded(game.Host().Log()), ShellsLanded(game.Client().Log()));
    };
    const auto hang = std::chrono::steady_clock::now() + langame::kHangWait;
    for (char letter : {'A', 'B'}) {
        const size_t from = game.Host().LogSize();
        for (int i = 0; i < 2; ++i) {
            const Point target = apptest::OnSmallMap(targets[i][0], targets[i][1]);
            ASSERT_TRUE(copies[i]->Play(
                {Click(apptest::Letter(letter)), "frames 3", Click(target, "rclick"), "frames 3"}))
                << game.Logs();
        }
        while (std::chrono::steady_clock::now() < hang && landed() < kShells &&
               !(PlatoonDone(game.Host(), from, 1, letter) && PlatoonDone(game.Host(), from, 2, letter)))
            std::this_thread::sleep_for(200ms);
        if (landed() >= kShells)
            break;
    }
    while (std::chrono::steady_clock::now() < hang && landed() < kShells)
        std::this_thread::sleep_for(200ms);
    // Every shell either copy has landed by now lands on the other too.
    std::map<ShellKey, ShellLanding> host = ShellsLanded(game.Host().Log());
    std::map<ShellKey, ShellLanding> client = ShellsLanded(game.Client().Log());
    std::set<ShellKey> fired;
    for (const auto* copy : {&host, &client})
        for (const auto& [key, shell] : *copy)
            fired.insert(key);
    const auto everyShellOnBoth = [&] {
        for (const ShellKey& key : fired)
            if (host.count(key) == 0 || client.count(key) == 0)
                return false;
        return true;
    };
    while (std::chrono::steady_clock::now() < hang && !everyShellOnBoth()) {
        std::this_thread::sleep_for(200ms);
        host = ShellsLanded(game.Host().Log());
        client = ShellsLanded(game.Client().Log());
    }
    ASSERT_GE(fired.size(), kShells) << game.Logs(40);
    size_t missed = 0;
    for (const auto& [gun, shot] : fired) {
        ASSERT_TRUE(host.count({gun, shot}) != 0 && client.count({gun, shot}) != 0)
            << "gun " << gun << "'s shell " << shot << " landed on one copy only\n"
            << game.Logs(40);
        const ShellLanding& h = host[{gun, shot}];
        const ShellLanding& c = client[{gun, shot}];
        const std::string text =
            "gun " + std::to_string(gun) + "'s shell " + std::to_string(shot) + " lands at (" +
            std::to_string(h.x) + ", " + std::to_string(h.y) + ") missing by (" + std::to_string(h.missX) +
            ", " + std::to_string(h.missY) + ") after " + std::to_string(h.time) + " s on the host, at (" +
            std::to_string(c.x) + ", " + std::to_string(c.y) + ") missing by (" + std::to_string(c.missX) +
            ", " + std::to_string(c.missY) + ") after " + std::to_string(c.time) + " s on the client";
        EXPECT_EQ(h.missX, c.missX) << text;
        EXPECT_EQ(h.missY, c.missY) << text;
        EXPECT_LE(std::abs(h.x - c.x), 2.0f * kTolerance) << text;
        EXPECT_LE(std::abs(h.y - c.y), 2.0f * kTolerance) << text;
        std::printf("%s\n", text.c_str());
        missed += h.missX != 0 || h.missY != 0 ? 1 : 0;
    }
    std::printf("%zu of %zu shells missed their vehicle\n", missed, fired.size());
}

} // namespace lanplaytest
