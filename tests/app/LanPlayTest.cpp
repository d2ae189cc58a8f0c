// A network game as four players play it on one machine: four copies of
// the real program, headless on the sample data, each in its own folders
// and driven only through its window's mouse and keys. The host's game is
// found in the browser, a wrong password is refused and the right one
// admits, the lobby chat reaches everybody, forces are bought and placed,
// and in battle every client holds what the host's full states carry. A
// client killed outright and a stranger sending garbage leave the game
// running, and the host's abort ends it alike on every machine left.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "FreePort.h"
#include "LayoutPoints.h"
#include "fixtures/BattleLayout.h"
#include "fixtures/JoiningLayout.h"
#include "fixtures/MPForcePlacementLayout.h"
#include "fixtures/MPGameInfoLayout.h"
#include "fixtures/MPSetupForcesLayout.h"
#include "fixtures/MPSetupOptionsLayout.h"
#include "fixtures/MainMenuLayout.h"
#include "fixtures/MultiplayerSetupLayout.h"
#include "fixtures/PopupLayout.h"

namespace lanplaytest {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const char* const kPassword = "sesame";
// Full states every client applies before one of them is killed.
constexpr size_t kStatesBeforeTheKill = 3;

using apptest::Click;
using apptest::FindRow;
using apptest::Point;

Point At(const layouttable::Screen& screen, const std::string& name)
{
    return FindRow(screen, name).Centre();
}

// The pop-up's button, the pop-up centred on the area given.
Point PopupButton(const std::string& name, int areaWidth, int areaHeight)
{
    const fixtures::LayoutWidget popup = fixtures::PopupWidget("");
    for (const fixtures::LayoutWidget& button : popup.children)
        if (button.name == name)
            return {(areaWidth - popup.width) / 2 + button.x + button.width / 2,
                    (areaHeight - popup.height) / 2 + button.y + button.height / 2};
    ADD_FAILURE() << "no pop-up button " << name;
    return {};
}

// The battle's map panel, as the control panel holds it.
Point BattleMapCentre()
{
    const fixtures::LayoutWidget panel = fixtures::BattleControlPanel("");
    for (const fixtures::LayoutWidget& child : panel.children)
        if (child.name == "MapPanel")
            return {panel.x + child.x + child.width / 2, panel.y + child.y + child.height / 2};
    ADD_FAILURE() << "no map panel";
    return {};
}

// One copy of the program in its own folders, with its input file.
class Machine
{
public:
    Machine(const std::string& name, const fs::path& sampleData) : mName(name)
    {
        mDir.MakeDir("runtime");
        mDir.MakeDir("config");
        mData = mDir.Path() / "data";
        fs::copy(sampleData, mData, fs::copy_options::recursive);
        mScript = mDir.Path() / "input.txt";
        mErrors = mDir.Path() / "stderr.txt";
    }

    void WriteIni(const std::map<std::string, std::string>& values)
    {
        std::ofstream ini(mData / "Brannoch.ini", std::ios::binary | std::ios::trunc);
        ini << "[Brannoch]\r\nPlayerName=" << mName << "\r\nShowIntroMovies=0\r\n";
        for (const auto& [key, value] : values)
            ini << key << "=" << value << "\r\n";
    }

    void Start()
    {
        mProgram = apptest::StartScriptedGame(mDir, mData, mScript, mErrors);
    }
    void Kill() { mProgram->Signal(SIGKILL); }

    // Adds lines to the input file; the program performs them as it goes.
    void Send(const std::vector<std::string>& lines)
    {
        std::ofstream script(mScript, std::ios::binary | std::ios::app);
        for (const std::string& line : lines)
            script << line << "\n";
    }

    std::string Log() const { return apptest::ReadFile(mData / "Debug.txt"); }
    // The last input lines the program took, from its standard error.
    std::string LastInput() const
    {
        const std::string errors = apptest::ReadFile(mErrors);
        size_t at = errors.size();
        for (int lines = 0; lines < 8 && at > 0; ++lines)
            at = errors.rfind("Input script: ", at - 1);
        return at == std::string::npos ? errors : errors.substr(at);
    }
    size_t LogSize() const { return Log().size(); }
    // Waits for a line of the log written after the offset.
    bool Logged(const std::string& text, size_t from = 0, std::chrono::milliseconds timeout = 30s) const
    {
        return apptest::WaitForText(mData / "Debug.txt", text, timeout, from);
    }
    // Waits until the log holds the text at least count times.
    bool LoggedTimes(const std::string& text, size_t count, std::chrono::milliseconds timeout = 30s) const
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (Count(text) < count) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }
    size_t Count(const std::string& text) const
    {
        const std::string log = Log();
        size_t count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }

    const std::string& Name() const { return mName; }

private:
    std::string mName;
    apptest::TempDir mDir;
    fs::path mData;
    fs::path mScript;
    fs::path mErrors;
    std::unique_ptr<apptest::ChildProcess> mProgram;
};

// The last lines of a text.
std::string LastLines(const std::string& text, int lines)
{
    size_t at = text.size() - (!text.empty() && text.back() == '\n' ? 1 : 0);
    while (lines-- > 0 && at > 0 && at != std::string::npos)
        at = text.rfind('\n', at - 1);
    return at == std::string::npos || at == 0 ? text : text.substr(at + 1);
}

// "<platoon id>/<sequence>" -> the digests logged for it.
using Digests = std::map<std::string, std::set<std::string>>;

Digests FullStates(const std::string& log)
{
    static const std::regex line(R"(\[NETWORKING\] Full state (\d+/\d+): ([0-9a-f]{8})\r?\n)");
    Digests digests;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        digests[(*it)[1]].insert((*it)[2]);
    return digests;
}

// What a machine's report logs about every force's result.
std::string Results(const std::string& log)
{
    const size_t at = log.find("MPAAR: ");
    if (at == std::string::npos)
        return "";
    const size_t results = log.find("; results", at);
    const size_t end = log.find_first_of("\r\n", at);
    return results != std::string::npos && results < end ? log.substr(results, end - results) : "";
}

// The sample data, written once and copied for each machine.
fs::path WriteSampleData(const apptest::TempDir& dir)
{
    const fs::path data = apptest::CopyBundledData(dir);
    const std::string command = "'" + apptest::BinaryDir() + "/make_sample_data' '" + data.string() + "' > /dev/null";
    return std::system(command.c_str()) == 0 ? data : fs::path();
}

TEST(LanPlay, FourMachinesPlayOneBattleToTheSameEnd)
{
    ASSERT_TRUE(fs::exists(apptest::BinaryDir() + "/brannoch")) << "brannoch is not built";
    apptest::TempDir base;
    const fs::path sampleData = WriteSampleData(base);
    ASSERT_FALSE(sampleData.empty()) << "make_sample_data is not built or failed";

    const uint16_t join = apptest::FreePort(SOCK_STREAM);
    const uint16_t announce = apptest::FreePort(SOCK_DGRAM);
    const uint16_t info = apptest::FreePort(SOCK_DGRAM);
    ASSERT_TRUE(join != 0 && announce != 0 && info != 0);
    const std::map<std::string, std::string> network = {{"UseDefaultNetworkAddress", "0"},
                                                         {"PreferredNetworkAddress", "127.0.0.1"},
                                                         {"JoinPort", std::to_string(join)},
                                                         {"AnnouncePort", std::to_string(announce)},
                                                         {"InfoPort", std::to_string(info)}};
    std::vector<std::unique_ptr<Machine>> machines;
    for (const char* name : {"Hostess", "Guest1", "Guest2", "Guest3"})
        machines.push_back(std::make_unique<Machine>(name, sampleData));
    Machine& host = *machines[0];
    auto hostIni = network;
    hostIni["Password"] = kPassword;
    hostIni["PasswordRequired"] = "1";
    host.WriteIni(hostIni);
    for (size_t i = 1; i < machines.size(); ++i)
        machines[i]->WriteIni(network);
    // The end of each machine's log and its last input lines.
    auto logs = [&machines]() {
        std::string text;
        for (const auto& machine : machines)
            text += "---- " + machine->Name() + "\n" + LastLines(machine->Log(), 15) + "-- input\n" +
                    machine->LastInput();
        return text;
    };
    for (const auto& machine : machines)
        machine->Start();
    for (const auto& machine : machines)
        ASSERT_TRUE(machine->Logged("GameApp: start-up complete")) << logs();

    // The host opens a game; the others look for it.
    const layouttable::Screen menu = fixtures::MainMenuScreen();
    const layouttable::Screen browser = fixtures::MultiplayerSetupScreen();
    host.Send({Click(At(menu, "MultiPlayer")), "sleep 300", Click(At(browser, "CreateGame"))});
    ASSERT_TRUE(host.Logged("ScreenSwitcher: showing MPSetupOptions")) << logs();
    for (size_t i = 1; i < machines.size(); ++i)
        machines[i]->Send({Click(At(menu, "MultiPlayer"))});
    const layouttable::Screen joining = fixtures::JoiningMPGameScreen();
    // Refresh, the first game found, Join; the password when asked for.
    auto browseAndJoin = [&](Machine& guest, const std::string& password) {
        const size_t from = guest.LogSize();
        guest.Send({Click(At(browser, "Refresh")), "sleep 1000", Click(FindRow(browser, "AvailableGamesList").Row(0)),
                    "sleep 300", Click(At(browser, "JoinGame"))});
        ASSERT_TRUE(guest.Logged("ScreenSwitcher: showing JoiningMPGame", from)) << guest.Log();
        guest.Send({"sleep 500", Click(At(joining, "PassEntry")), "text " + password, Click(At(joining, "OkBtn"))});
    };

    // A wrong password is refused and the guest is back in the browser.
    Machine& first = *machines[1];
    ASSERT_TRUE(first.Logged("ScreenSwitcher: showing MultiplayerSetup")) << logs();
    browseAndJoin(first, "wrong");
    ASSERT_TRUE(host.Logged(" sent a wrong password")) << logs();
    size_t mark = first.LogSize();
    first.Send({"sleep 300", Click(PopupButton("OkBtn2", 640, 480))});
    ASSERT_TRUE(first.Logged("ScreenSwitcher: showing MultiplayerSetup", mark)) << logs();
    EXPECT_EQ(host.Count("connected: " + first.Name()), 0u);
    // The right one admits each guest, once the host's wait after a wrong
    // password (seconds of its compressed time) is over.
    std::this_thread::sleep_for(1500ms);
    for (size_t i = 1; i < machines.size(); ++i) {
        ASSERT_TRUE(machines[i]->Logged("ScreenSwitcher: showing MultiplayerSetup")) << logs();
        browseAndJoin(*machines[i], kPassword);
        ASSERT_TRUE(host.Logged("connected: " + machines[i]->Name())) << logs();
    }

    // The host picks the map for four; everybody chats.
    const layouttable::Screen setup = fixtures::MPSetupOptionsScreen();
    mark = host.LogSize();
    host.Send({"sleep 500", Click(FindRow(setup, "MapBox").Row(1)), "sleep 500"});
    for (size_t i = 1; i < machines.size(); ++i)
        ASSERT_TRUE(machines[i]->Logged("ScreenSwitcher: showing MultiplayerClient")) << logs();
    for (const auto& machine : machines)
        machine->Send({Click(At(setup, "MPChatEntry")), "text Hello from " + machine->Name(), "key RETURN"});
    for (const auto& machine : machines)
        for (const auto& sender : machines) {
            const std::string line = "Chat: " + sender->Name() + ": Hello from " + sender->Name();
            EXPECT_TRUE(machine->Logged(line, 0, 10s)) << machine->Name() << " missed " << line;
        }

    // One player a force, by player id; no set-up time limit, so the
    // battle starts only when every force is ready and placed.
    for (int slot = 1; slot <= 4; ++slot) {
        const apptest::Box list = FindRow(setup, "PlayerAss" + std::to_string(slot) + "DD");
        host.Send({Click(list.Centre()), "sleep 200", Click(list.Item(slot)), "sleep 200"});
    }
    // Continue waits, as a player would, until every guest has the map.
    for (size_t i = 1; i < machines.size(); ++i)
        ASSERT_TRUE(host.Logged("Player " + std::to_string(i) + " mission files: current", mark, 60s)) << logs();
    host.Send({Click(At(setup, "ContinueBtn"))});
    for (const auto& machine : machines) {
        ASSERT_TRUE(machine->Logged("ScreenSwitcher: showing MPGameInfo", 0, 60s)) << logs();
        EXPECT_NE(machine->Log().find("river4.qve"), std::string::npos) << machine->Name() << " loaded another map";
    }
    ASSERT_EQ(host.Count("disconnected"), 0u) << "a player without a force was dropped\n" << logs();

    // The United States players (forces 1 and 3) buy their own force:
    // tanks within the budget in platoon A, placed inside their placement
    // radius. China plays its given force.
    const layouttable::Screen gameInfo = fixtures::MPGameInfoScreen();
    const layouttable::Screen forces = fixtures::MPSetupForcesScreen();
    const layouttable::Screen placement = fixtures::MPForcePlacementScreen();
    // Inside forces 1's and 3's placement radii (west of the river, at
    // world y 1800 and 3000), where the placement map draws them.
    const Point radius[] = {{85, 225}, {}, {85, 125}, {}};
    for (int force : {1, 3}) {
        Machine& buyer = *machines[static_cast<size_t>(force - 1)];
        buyer.Send({Click(At(gameInfo, "ForceCreationBtn")), "sleep 500", Click(At(forces, "DefaultunitsBtn")),
                    "sleep 500", Click(FindRow(forces, "UnitTextContainer").Row(0)), "sleep 200",
                    Click(At(forces, "AddUnit")), "sleep 500", Click(At(forces, "AddUnit")), "sleep 500",
                    Click(At(forces, "ForcePlacementBtn"))});
    }
    for (int force : {1, 3}) {
        Machine& buyer = *machines[static_cast<size_t>(force - 1)];
        ASSERT_TRUE(buyer.Logged("ScreenSwitcher: showing MPForcePlacement")) << logs();
        buyer.Send({"sleep 300", Click(radius[force - 1]), "sleep 500", Click(At(placement, "ReadyBtn"))});
    }
    for (int force : {2, 4})
        machines[static_cast<size_t>(force - 1)]->Send({Click(At(gameInfo, "ReadyBtn"))});
    for (const auto& machine : machines)
        ASSERT_TRUE(machine->Logged("ScreenSwitcher: showing LoadScreen")) << logs();

    // In battle each player sends its platoon to the middle of the map, so
    // that states flow; every client then holds what the host sent.
    for (const auto& machine : machines)
        ASSERT_TRUE(machine->Logged("Battle: first frame of", 0, 90s)) << logs();
    for (const auto& machine : machines)
        machine->Send({Click(BattleMapCentre(), "rclick")});
    for (size_t i = 1; i < machines.size(); ++i)
        ASSERT_TRUE(machines[i]->LoggedTimes("[NETWORKING] Full state ", kStatesBeforeTheKill)) << logs();

    // A client dies outright: the host says so and the others play on.
    Machine& victim = *machines[3];
    victim.Kill();
    ASSERT_TRUE(host.Logged("disconnected: " + victim.Name())) << logs();
    mark = machines[1]->LogSize();
    size_t mark2 = machines[2]->LogSize();
    EXPECT_TRUE(machines[1]->Logged("[NETWORKING] Full state ", mark)) << logs();
    EXPECT_TRUE(machines[2]->Logged("[NETWORKING] Full state ", mark2)) << logs();

    // A stranger sends garbage to the join port: dropped, the game goes on.
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(join);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        std::string garbage;
        for (int i = 0; i < 4096; ++i)
            garbage += static_cast<char>((i * 131 + 7) & 0xFF);
        const size_t hostMark = host.LogSize();
        EXPECT_GT(::send(fd, garbage.data(), garbage.size(), MSG_NOSIGNAL), 0);
        EXPECT_TRUE(host.Logged("sent a malformed frame, closing it", hostMark)) << logs();
        ::close(fd);
    }
    mark = machines[1]->LogSize();
    mark2 = machines[2]->LogSize();
    EXPECT_TRUE(machines[1]->Logged("[NETWORKING] Full state ", mark)) << logs();
    EXPECT_TRUE(machines[2]->Logged("[NETWORKING] Full state ", mark2)) << logs();

    // Every full state a client applied digests as the host's did. The
    // clients' logs are read first: the host logs a state before it sends
    // it, so the host's log read after them holds every state they applied.
    std::vector<Digests> appliedBy;
    for (const auto& machine : machines)
        appliedBy.push_back(FullStates(machine->Log()));
    const Digests sent = FullStates(host.Log());
    for (size_t i = 1; i < machines.size(); ++i) {
        const Digests& applied = appliedBy[i];
        size_t agreed = 0;
        for (const auto& [state, digests] : applied) {
            const auto found = sent.find(state);
            ASSERT_NE(found, sent.end()) << machines[i]->Name() << " applied state " << state << " never sent";
            for (const std::string& digest : digests) {
                EXPECT_EQ(found->second.count(digest), 1u)
                    << machines[i]->Name() << " state " << state << " digest " << digest;
                ++agreed;
            }
        }
        EXPECT_GE(agreed, kStatesBeforeTheKill) << machines[i]->Name();
    }

    // The host aborts; the machines left show the same results.
    host.Send({"key ESCAPE", "sleep 500",
               Click(PopupButton("OkBtn", fixtures::kPlatoonPanelWidth, 480 - fixtures::kPlatoonPanelHeight))});
    for (size_t i = 0; i < 3; ++i)
        ASSERT_TRUE(machines[i]->Logged("MPAAR: ")) << logs();
    const std::string results = Results(host.Log());
    EXPECT_FALSE(results.empty());
    for (size_t i = 1; i < 3; ++i)
        EXPECT_EQ(Results(machines[i]->Log()), results) << machines[i]->Name();
}

} // namespace lanplaytest
