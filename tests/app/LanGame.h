// A network game played on one machine by copies of the real program:
// each copy headless on its own copy of the sample data, in its own
// folders, driven only through its window's mouse and keys (an input file
// it plays as the lines come) and read through its log. The lobby set-up
// of a host and one client takes them from the main menu into the battle.
// Files that include this include <sys/socket.h> themselves, which keeps
// them out of the unity units shared with the platform's socket names.
#pragma once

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
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "LayoutPoints.h"
#include "fixtures/BattleLayout.h"
#include "fixtures/JoiningLayout.h"
#include "fixtures/MPGameInfoLayout.h"
#include "fixtures/MPSetupOptionsLayout.h"
#include "fixtures/MainMenuLayout.h"
#include "fixtures/MultiplayerSetupLayout.h"
#include "fixtures/PopupLayout.h"

namespace langame {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using apptest::Click;
using apptest::FindRow;
using apptest::Point;

inline Point At(const layouttable::Screen& screen, const std::string& name)
{
    return FindRow(screen, name).Centre();
}

// The pop-up's button, the pop-up centred on the area given.
inline Point PopupButton(const std::string& name, int areaWidth, int areaHeight)
{
    const fixtures::LayoutWidget popup = fixtures::PopupWidget("");
    for (const fixtures::LayoutWidget& button : popup.children)
        if (button.name == name)
            return {(areaWidth - popup.width) / 2 + button.x + button.width / 2,
                    (areaHeight - popup.height) / 2 + button.y + button.height / 2};
    ADD_FAILURE() << "no pop-up button " << name;
    return {};
}

// Escape in battle, then OK on the question whether to leave it.
inline std::vector<std::string> LeaveTheBattle()
{
    return {"key ESCAPE", "sleep 500",
            Click(PopupButton("OkBtn", fixtures::kPlatoonPanelWidth, 480 - fixtures::kPlatoonPanelHeight))};
}

// What a copy's report logs about every force, from the log's offset on:
// its result, vehicles lost and enemy vehicles killed ("; results 1:won
// lost 0 of 9 killed 9 of 9 ..."); empty before the report.
inline std::string Results(const std::string& log, size_t from = 0)
{
    const size_t at = log.find("MPAAR: ", from);
    if (at == std::string::npos)
        return "";
    const size_t results = log.find("; results", at);
    const size_t end = log.find_first_of("\r\n", at);
    return results != std::string::npos && results < end ? log.substr(results, end - results) : "";
}

// The battle's map panel, as the control panel holds it.
inline Point BattleMapCentre()
{
    const fixtures::LayoutWidget panel = fixtures::BattleControlPanel("");
    for (const fixtures::LayoutWidget& child : panel.children)
        if (child.name == "MapPanel")
            return {panel.x + child.x + child.width / 2, panel.y + child.y + child.height / 2};
    ADD_FAILURE() << "no map panel";
    return {};
}

// The sample data, written once and copied for each copy of the program.
inline fs::path WriteSampleData(const apptest::TempDir& dir)
{
    const fs::path data = apptest::CopyBundledData(dir);
    const std::string command = "'" + apptest::BinaryDir() + "/make_sample_data' '" + data.string() + "' > /dev/null";
    return std::system(command.c_str()) == 0 ? data : fs::path();
}

// Bounds of the steps a loaded machine is slowest at: a program's start-up,
// the mission sent and loaded for planning, the battle loaded. Each wait
// ends at the program's own log line; the bound only ends the wait for a
// program that is gone or stuck, and is far beyond what these steps take on
// a machine that is merely slow.
inline constexpr std::chrono::seconds kStartUpWait{120};
inline constexpr std::chrono::seconds kPlanningWait{180};
inline constexpr std::chrono::seconds kBattleLoadWait{300};
// The bound of a wait for anything else a copy logs: only a program that
// is gone or stuck reaches it.
inline constexpr std::chrono::seconds kHangWait = apptest::kHangWait;
// The host's line once its game is announced: a browser started before it
// would hold the announcing port.
inline constexpr const char* kAnnouncing = "[NETWORKING] Announcing the game on port ";

// Whether the host's log, after the offset, last says of the player's
// mission files that they are current: the status the player reported at
// its join stands until the host picks another map, which marks the files
// missing until the player reports again.
inline bool FilesCurrent(const std::string& hostLog, int player, size_t from)
{
    const std::string line = "[NETWORKING] Player " + std::to_string(player) + " mission files: ";
    const size_t last = hostLog.rfind(line);
    return last != std::string::npos && last >= from && hostLog.compare(last + line.size(), 7, "current") == 0;
}

// A port of the kind given that nothing holds now on any address, below
// the system's range for ephemeral ports (which the loopback's own
// connections take from, also between this choice and the program's
// bind); 0 when none is found.
inline uint16_t QuietPort(int type)
{
    static std::mt19937 random(static_cast<unsigned>(::getpid()) ^
                               static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> pick(20000, 31999);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const uint16_t port = static_cast<uint16_t>(pick(random));
        const int fd = ::socket(AF_INET, type, 0);
        if (fd < 0)
            return 0;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(port);
        const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        ::close(fd);
        if (free)
            return port;
    }
    return 0;
}

// Options that make every copy play on the loopback on ports nobody else
// uses; empty when no free port is to be had.
inline std::map<std::string, std::string> LoopbackNetwork()
{
    const uint16_t join = QuietPort(SOCK_STREAM);
    const uint16_t announce = QuietPort(SOCK_DGRAM);
    uint16_t info = QuietPort(SOCK_DGRAM);
    while (info != 0 && info == announce)
        info = QuietPort(SOCK_DGRAM);
    if (join == 0 || announce == 0 || info == 0)
        return {};
    return {{"UseDefaultNetworkAddress", "0"},
            {"PreferredNetworkAddress", "127.0.0.1"},
            {"JoinPort", std::to_string(join)},
            {"AnnouncePort", std::to_string(announce)},
            {"InfoPort", std::to_string(info)}};
}

// The last lines of a text.
inline std::string LastLines(const std::string& text, int lines)
{
    size_t at = text.size() - (!text.empty() && text.back() == '\n' ? 1 : 0);
    while (lines-- > 0 && at > 0 && at != std::string::npos)
        at = text.rfind('\n', at - 1);
    return at == std::string::npos || at == 0 ? text : text.substr(at + 1);
}

// One copy of the program in its own folders, with its input file.
class Copy
{
public:
    Copy(const std::string& name, const fs::path& sampleData) : mName(name)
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

    void Start(const std::map<std::string, std::string>& environment = {})
    {
        mProgram = apptest::StartScriptedGame(mDir, mData, mScript, mErrors, environment);
    }
    void Kill() { mProgram->Signal(SIGKILL); }

    // Adds lines to the input file; the program performs them as it goes.
    void Send(const std::vector<std::string>& lines)
    {
        std::ofstream script(mScript, std::ios::binary | std::ios::app);
        for (const std::string& line : lines)
            script << line << "\n";
    }
    // Adds the lines and waits until the program has performed them all.
    // It echoes each line as it takes it: a loaded machine takes them
    // slowly, and only a program that takes none for the whole wait (gone,
    // or stuck) fails.
    bool Play(const std::vector<std::string>& lines, std::chrono::milliseconds stall = apptest::kHangWait)
    {
        std::vector<std::string> marked = lines;
        // A wait of its own length marks the end of these lines; only its
        // echo after the present end counts (a line sent earlier may
        // have been a wait of the same length).
        const std::string mark = "sleep " + std::to_string(++mMarks % 10 + 1);
        marked.push_back(mark);
        const size_t from = apptest::ReadFile(mErrors).size();
        Send(marked);
        const std::string done = "Input script: " + mark + "\n";
        size_t taken = from;
        auto deadline = std::chrono::steady_clock::now() + stall;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string errors = apptest::ReadFile(mErrors);
            if (errors.find(done, from) != std::string::npos)
                return true;
            if (errors.size() > taken) {
                taken = errors.size();
                deadline = std::chrono::steady_clock::now() + stall;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    std::string Log() const { return apptest::ReadFile(mData / "Debug.txt"); }
    size_t LogSize() const { return Log().size(); }
    // The last input lines the program took, from its standard error.
    std::string LastInput() const
    {
        const std::string errors = apptest::ReadFile(mErrors);
        size_t at = errors.size();
        for (int lines = 0; lines < 8 && at > 0; ++lines)
            at = errors.rfind("Input script: ", at - 1);
        return at == std::string::npos ? errors : errors.substr(at);
    }
    // Waits for a line of the log written after the offset.
    bool Logged(const std::string& text, size_t from = 0, std::chrono::milliseconds timeout = apptest::kHangWait) const
    {
        return apptest::WaitForText(mData / "Debug.txt", text, timeout, from);
    }
    size_t Count(const std::string& text) const
    {
        const std::string log = Log();
        size_t count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }
    // Waits until the host's log says the player's mission files are
    // current (FilesCurrent) after the offset.
    bool FilesCurrentFor(int player, size_t from, std::chrono::milliseconds timeout = apptest::kHangWait) const
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!FilesCurrent(Log(), player, from)) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }
    // Waits until the log holds the text at least count times.
    bool LoggedTimes(const std::string& text, size_t count, std::chrono::milliseconds timeout = apptest::kHangWait) const
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (Count(text) < count) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    const std::string& Name() const { return mName; }
    const fs::path& Data() const { return mData; }

private:
    std::string mName;
    apptest::TempDir mDir;
    fs::path mData;
    fs::path mScript;
    fs::path mErrors;
    std::unique_ptr<apptest::ChildProcess> mProgram;
    int mMarks = 0;
};

// A host and one client on the loopback, started at the main menu.
class TwoCopies
{
public:
    // Both take the options given besides the network's.
    explicit TwoCopies(const std::map<std::string, std::string>& options = {})
    {
        mSampleData = WriteSampleData(mBase);
        std::map<std::string, std::string> ini = LoopbackNetwork();
        if (mSampleData.empty() || ini.empty())
            return;
        ini.insert(options.begin(), options.end());
        mHost = std::make_unique<Copy>("Hostess", mSampleData);
        mClient = std::make_unique<Copy>("Guest", mSampleData);
        mHost->WriteIni(ini);
        mClient->WriteIni(ini);
    }

    bool Ready() const { return mHost != nullptr; }
    Copy& Host() { return *mHost; }
    Copy& Client() { return *mClient; }

    // The end of each copy's log and its last input lines.
    std::string Logs(int lines = 15) const
    {
        std::string text;
        for (const Copy* copy : {mHost.get(), mClient.get()})
            if (copy != nullptr)
                text += "---- " + copy->Name() + "\n" + LastLines(copy->Log(), lines) + "-- input\n" +
                        copy->LastInput();
        return text;
    }

    // Starts both, the host opens a game on the map of the set-up's row,
    // the client finds it and joins, the host's player takes force 1 and
    // the client's force 2, and both go into the battle with the mission's
    // own forces. False (with a test failure) when a step does not come.
    bool EnterBattle(int mapRow, const std::map<std::string, std::string>& environment = {})
    {
        mHost->Start(environment);
        mClient->Start(environment);
        for (Copy* copy : {mHost.get(), mClient.get()})
            if (!copy->Logged("GameApp: start-up complete", 0, kStartUpWait)) {
                ADD_FAILURE() << "no start-up\n" << Logs();
                return false;
            }
        const layouttable::Screen menu = fixtures::MainMenuScreen();
        const layouttable::Screen browser = fixtures::MultiplayerSetupScreen();
        // The host announces before the client's browser starts: the
        // browser's listening port is the port the host announces on, and
        // a busy host opens its game some frames after its set-up screen.
        mHost->Send({Click(At(menu, "MultiPlayer"))});
        if (mHost->Logged("ScreenSwitcher: showing MultiplayerSetup"))
            mHost->Send({"frames 2", Click(At(browser, "CreateGame"))});
        if (mHost->Logged(kAnnouncing))
            mClient->Send({Click(At(menu, "MultiPlayer"))});
        if (!mHost->Logged(kAnnouncing) ||
            !mClient->Logged("ScreenSwitcher: showing MultiplayerSetup")) {
            ADD_FAILURE() << "no browser or set-up\n" << Logs();
            return false;
        }
        // Refresh, the first game found, Join; again when the list was
        // still empty (a busy host answers late). The client's report of
        // its mission files follows its join: the mark comes before.
        const size_t beforeJoin = mHost->LogSize();
        bool joining = false;
        for (int attempt = 0; attempt < 6 && !joining; ++attempt) {
            const size_t from = mClient->LogSize();
            mClient->Send({Click(At(browser, "Refresh")), "sleep 1500",
                           Click(FindRow(browser, "AvailableGamesList").Row(0)), "sleep 300",
                           Click(At(browser, "JoinGame"))});
            joining = mClient->Logged("ScreenSwitcher: showing JoiningMPGame", from, 30s);
        }
        if (!joining || !mHost->Logged("connected: " + mClient->Name())) {
            ADD_FAILURE() << "the client did not join\n" << Logs();
            return false;
        }
        const layouttable::Screen setup = fixtures::MPSetupOptionsScreen();
        std::vector<std::string> picks = {"sleep 500", Click(FindRow(setup, "MapBox").Row(mapRow)), "sleep 500"};
        // Force 1 to the host's player (id 0), force 2 to the client's (id 1).
        for (int slot = 1; slot <= 2; ++slot) {
            const apptest::Box list = FindRow(setup, "PlayerAss" + std::to_string(slot) + "DD");
            for (const std::string& line : {Click(list.Centre()), std::string("sleep 200"), Click(list.Item(slot)),
                                            std::string("sleep 200")})
                picks.push_back(line);
        }
        // Played, not only sent: a map picked anew marks the files missing
        // on the host before the wait reads its log.
        if (!mHost->Play(picks) || !mClient->Logged("ScreenSwitcher: showing MultiplayerClient") ||
            !mHost->FilesCurrentFor(1, beforeJoin, kPlanningWait)) {
            ADD_FAILURE() << "the client has not the map\n" << Logs();
            return false;
        }
        mHost->Send({Click(At(setup, "ContinueBtn"))});
        for (Copy* copy : {mHost.get(), mClient.get()})
            if (!copy->Logged("ScreenSwitcher: showing MPGameInfo", 0, kPlanningWait)) {
                ADD_FAILURE() << "no planning\n" << Logs();
                return false;
            }
        const layouttable::Screen gameInfo = fixtures::MPGameInfoScreen();
        for (Copy* copy : {mHost.get(), mClient.get()})
            copy->Send({Click(At(gameInfo, "ReadyBtn"))});
        for (Copy* copy : {mHost.get(), mClient.get()})
            if (!copy->Logged("Battle: first frame of", 0, kBattleLoadWait)) {
                ADD_FAILURE() << "no battle\n" << Logs();
                return false;
            }
        return true;
    }

private:
    apptest::TempDir mBase;
    fs::path mSampleData;
    std::unique_ptr<Copy> mHost;
    std::unique_ptr<Copy> mClient;
};

} // namespace langame
