// "-server" and "-client" as the user starts them: two copies of the
// program on this machine, each headless in its own data copy with its own
// run-time and configuration folders, meet in the lobby.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "AppTestSupport.h"
#include "FreePort.h"

namespace networkstarttest {

using namespace std::chrono_literals;

// One copy of the program: its data copy and folders.
struct Peer
{
    Peer() : mData(apptest::CopyBundledData(mDir))
    {
        mDir.MakeDir("runtime");
        mDir.MakeDir("config");
    }
    std::unique_ptr<apptest::ChildProcess> Start(const std::vector<std::string>& args)
    {
        return std::make_unique<apptest::ChildProcess>(apptest::BinaryDir() + "/brannoch", args, mData,
                                                       apptest::HeadlessEnvironment(mDir), mDir.Path() / "stderr.txt");
    }
    std::string Log() const { return apptest::ReadFile(mData / "Debug.txt"); }

    apptest::TempDir mDir;
    std::filesystem::path mData;
};

TEST(NetworkStart, ServerAndClientMeetInTheLobby)
{
    const std::string program = apptest::BinaryDir() + "/brannoch";
    ASSERT_TRUE(std::filesystem::exists(program)) << program << " is not built";
    const uint16_t join = apptest::FreePort(SOCK_STREAM);
    const uint16_t announce = apptest::FreePort(SOCK_DGRAM);
    const uint16_t info = apptest::FreePort(SOCK_DGRAM);
    ASSERT_NE(join, 0);

    Peer host;
    Peer joiner;
    {
        // The host meets its guest on the loopback, on ports nobody uses.
        std::ofstream ini(host.mData / "Brannoch.ini", std::ios::binary);
        ini << "[Brannoch]\r\nUseDefaultNetworkAddress=0\r\nPreferredNetworkAddress=127.0.0.1\r\n"
            << "JoinPort=" << join << "\r\nAnnouncePort=" << announce << "\r\nInfoPort=" << info
            << "\r\nPlayerName=Hostess\r\n";
        std::ofstream guestIni(joiner.mData / "Brannoch.ini", std::ios::binary);
        guestIni << "[Brannoch]\r\nPlayerName=Guest\r\n";
    }

    auto server = host.Start({"window", "-server"});
    ASSERT_TRUE(apptest::WaitForText(host.mData / "Debug.txt", "GameApp: start-up complete", apptest::kHangWait)) << host.Log();
    auto client = joiner.Start({"window", "-client=127.0.0.1:" + std::to_string(join)});

    // Connected means the whole handshake ran: the guest's version and
    // information, its admission, and the name it sent last.
    EXPECT_TRUE(apptest::WaitForText(host.mData / "Debug.txt", "[NETWORKING] Player 1 connected: Guest", apptest::kHangWait))
        << "host:\n" << host.Log() << "\njoiner:\n" << joiner.Log();

    client->Signal(SIGTERM);
    server->Signal(SIGTERM);
    const auto clientCode = client->Wait(apptest::kHangWait);
    const auto serverCode = server->Wait(apptest::kHangWait);
    ASSERT_TRUE(clientCode.has_value() && serverCode.has_value());
    EXPECT_EQ(*clientCode, 0);
    EXPECT_EQ(*serverCode, 0);
}

} // namespace networkstarttest
