#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/GameApp.h"
#include "app/StartWords.h"
#include "AppTestSupport.h"

namespace {

struct CommandLineCase
{
    std::string line;
    bool fullScreen;
    bool software;
    StartMode mode;
    // Host and port of the server address; an empty host means no valid
    // address.
    std::string host;
    int port;
    std::string mission;
};

std::string Repeat(char c, int n)
{
    return std::string(static_cast<size_t>(n), c);
}

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase>
{
};

TEST_P(CommandLineTest, RecordsWhatTheLineAsksFor)
{
    const CommandLineCase& c = GetParam();
    apptest::LogCapture log;
    GameApp app;
    std::vector<char> line(c.line.begin(), c.line.end());
    line.push_back('\0');

    EXPECT_TRUE(app.ParseCommandLine(line.data()));

    EXPECT_EQ((app.mFlags & kAppFullScreen) != 0, c.fullScreen);
    EXPECT_EQ((app.mFlags & kAppSoftwareRenderer) != 0, c.software);
    EXPECT_EQ(app.mStartMode, c.mode);
    if (c.host.empty()) {
        EXPECT_FALSE(app.mServerAddress.IsValid());
    } else {
        ASSERT_TRUE(app.mServerAddress.IsValid());
        EXPECT_EQ(app.mServerAddress.Kind(), kAddressTcpIp);
        EXPECT_EQ(std::string(app.mServerAddress.Host()), c.host);
        EXPECT_EQ(app.mServerAddress.Port(), c.port);
    }
    const char* mission = app.mMissionFile;
    EXPECT_EQ(std::string(mission ? mission : "<none>"), c.mission);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"", true, false, kStartNormal, "", 0, "<none>"},
        CommandLineCase{"WiNdOw", false, false, kStartNormal, "", 0, "<none>"},
        // Words match inside longer words and need no separators.
        CommandLineCase{"windowedsoftwarerenderer", false, true, kStartNormal, "", 0, "<none>"},
        CommandLineCase{"gogogo", true, false, kStartQuickBattle, "", 0, "<none>"},
        // A later word of the table wins, whatever the order on the line.
        CommandLineCase{"-server gogogo", true, false, kStartServer, "", 0, "<none>"},
        CommandLineCase{"-client=10.0.0.5 -server", true, false, kStartClient, "10.0.0.5", 2346, "<none>"},
        CommandLineCase{"-client=host.example.org:3000", true, false, kStartClient, "host.example.org", 3000,
                        "<none>"},
        // The address is cut at its blank, so the words after it still count.
        CommandLineCase{"-client=10.1.2.3:3000 software window", false, true, kStartClient, "10.1.2.3", 3000,
                        "<none>"},
        CommandLineCase{"-CLIENT=Server.LAN", true, false, kStartClient, "server.lan", 2346, "<none>"},
        CommandLineCase{"-client=1234", true, false, kStartClient, "1234", 2346, "<none>"},
        CommandLineCase{"-client=host:", true, false, kStartClient, "host", 2346, "<none>"},
        // A hyphen ends the host; the colon is then missing.
        CommandLineCase{"-client=my-host:3000", true, false, kStartClient, "my", 2346, "<none>"},
        // Nothing to read after the '=': the word is ignored and the earlier
        // start word stays.
        CommandLineCase{"-server -client= host", true, false, kStartServer, "", 0, "<none>"},
        CommandLineCase{"gogogo -client=:3000", true, false, kStartQuickBattle, "", 0, "<none>"},
        CommandLineCase{"-client", true, false, kStartNormal, "", 0, "<none>"},
        // Without an '=' of its own, "-client" reads the one of "qvefile".
        CommandLineCase{"-client qvefile=maps\\Desert.QVE", true, false, kStartClient, "maps", 2346,
                        "maps\\desert.qve"},
        CommandLineCase{"QVEFILE=Missions\\Alpha.qve window", false, false, kStartNormal, "", 0,
                        "missions\\alpha.qve"},
        CommandLineCase{"qvefile= alpha.qve", true, false, kStartNormal, "", 0, ""},
        CommandLineCase{"qvefile", true, false, kStartNormal, "", 0, "<none>"},
        // The longest host the address takes.
        CommandLineCase{"-client=" + Repeat('a', 255) + ":4000", true, false, kStartClient, Repeat('a', 255), 4000,
                        "<none>"},
        // Refused addresses: the client start fails instead of joining a
        // cut host or a wrapped port.
        CommandLineCase{"-client=" + Repeat('a', 300), true, false, kStartClient, "", 0, "<none>"},
        CommandLineCase{"-server -client=" + Repeat('7', 256) + ":2346", true, false, kStartClient, "", 0, "<none>"},
        CommandLineCase{"-client=host:70000", true, false, kStartClient, "", 0, "<none>"},
        CommandLineCase{"-client=host:65536", true, false, kStartClient, "", 0, "<none>"},
        CommandLineCase{"-client=host:99999999999999999999", true, false, kStartClient, "", 0, "<none>"},
        CommandLineCase{"-client=host:0", true, false, kStartClient, "", 0, "<none>"},
        CommandLineCase{"-client=host:-5", true, false, kStartClient, "", 0, "<none>"},
        CommandLineCase{"-client=host:65535", true, false, kStartClient, "host", 65535, "<none>"}));

TEST(CommandLine, LowerCasesTheCallersLineInPlace)
{
    GameApp app;
    char line[] = "Window QVEFILE=Maps\\Big.QVE \xC4X";
    app.ParseCommandLine(line);
    // Only A to Z change; other bytes stay as they are.
    EXPECT_STREQ(line, "window qvefile=maps\\big.qve \xC4x");
}

TEST(CommandLine, KeepsTheFlagBitsItDoesNotOwn)
{
    GameApp app;
    app.mFlags = kAppShowInterface | kAppDamageEnabled | kAppSoftwareRenderer;
    char line[] = "window";
    app.ParseCommandLine(line);
    EXPECT_EQ(app.mFlags, kAppShowInterface | kAppDamageEnabled);
}

TEST(CommandLine, RefusedAddressIsLogged)
{
    apptest::LogCapture log;
    GameApp app;
    std::string text = "-client=" + Repeat('b', 400);
    std::vector<char> line(text.begin(), text.end());
    line.push_back('\0');
    app.ParseCommandLine(line.data());
    EXPECT_TRUE(log.Contains("too long"));
}

TEST(StartWords, UnknownWordsAreTheOnesWithoutAStartWord)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> words;
        std::vector<std::string> unknown;
    };
    const std::vector<Case> cases = {
        {"none", {}, {}},
        {"every start word", {"Window", "software", "GOGOGO", "-server", "-client=host:3000", "qvefile=a.qve"}, {}},
        {"inside longer words", {"xwindowx", "mysoftware"}, {}},
        {"unknown among known", {"window", "fullscreen", "-servr"}, {"fullscreen", "-servr"}},
        {"values in words of their own", {"-client", "=", "host", "qvefile=", "maps/a.qve", "window"}, {}},
        {"a value only after its word", {"=host", "host"}, {"host"}},
        {"a complete value takes no more", {"-client=host", "extra"}, {"extra"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UnknownStartWords(c.words), c.unknown);
    }
}

TEST(StartWords, HelpListsEveryStartWord)
{
    EXPECT_TRUE(AsksForHelp({"window", "--help"}));
    EXPECT_TRUE(AsksForHelp({"-h"}));
    EXPECT_FALSE(AsksForHelp({"window", "help"}));
    const std::string help = StartWordsHelp();
    for (const char* word : {"window", "software", "gogogo", "-server", "-client=host:port", "qvefile=file", "full screen"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

// main, --help and the game read one table: every row is a known word
// whether it stands alone or inside a longer word, has its help line, and
// counts in the game's line.
TEST(StartWords, EveryRowIsKnownHelpedAndApplied)
{
    const std::string help = StartWordsHelp();
    for (const StartWord& row : kStartWords) {
        SCOPED_TRACE(row.mWord);
        const std::string word = row.mWord;
        const std::string form = row.mValue != nullptr ? word + "=" + row.mValue : word;
        EXPECT_TRUE(UnknownStartWords({form, "x" + word + "x"}).empty());
        EXPECT_NE(help.find("  " + form + " "), std::string::npos);
        EXPECT_NE(help.find(row.mHelp), std::string::npos);

        GameApp plain;
        char empty[] = "";
        plain.ParseCommandLine(empty);
        GameApp asked;
        std::string text = row.mValue != nullptr ? word + "=abc" : word;
        std::vector<char> line(text.begin(), text.end());
        line.push_back('\0');
        asked.ParseCommandLine(line.data());
        auto mission = [](const GameApp& app) {
            const char* name = app.mMissionFile;
            return std::string(name != nullptr ? name : "<none>");
        };
        const bool changed = asked.mFlags != plain.mFlags || asked.mStartMode != plain.mStartMode ||
                             mission(asked) != mission(plain);
        EXPECT_TRUE(changed);
    }
}

} // namespace
