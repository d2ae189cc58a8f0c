// The "-client" and "-server" starts: a networked session of the right kind,
// then the connection to the command line's server or the opened lobby;
// any failure is reported so that the start ends with its error text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/GameApp.h"
#include "game/Arbiter.h"
#include "game/Router.h"
#include "game/RulesEngine.h"
#include "net/ClientSession.h"
#include "net/NetworkAddress.h"
#include "net/ServerSession.h"
#include "world/WorldAccess.h"

namespace startmodetest {

// Stands in for a client session without opening a connection: each connection request is noted as
// "host:port" and answered with the result fixed at construction, so a case can check both the
// address and the reaction to a refusal.
class FakeClientSession : public ClientSession
{
public:
    explicit FakeClientSession(bool connects) : ClientSession(NoManagers{}), mConnects(connects) { mValid = true; }
    bool ConnectManager(const NetworkAddress& server) override
    {
        mAddresses.push_back(std::string(server.Host()) + ":" + std::to_string(server.Port()));
        return mConnects;
    }
    bool mConnects;
    std::vector<std::string> mAddresses;
};

// The host's counterpart: it counts the calls to StartLobby and answers them with a fixed result,
// so a case can tell a lobby that failed to start from one that was never asked to.
class FakeServerSession : public ServerSession
{
public:
    explicit FakeServerSession(bool starts) : ServerSession(NoManagers{}), mStarts(starts) { mValid = true; }
    bool StartLobby() override
    {
        ++mLobbyStarts;
        return mStarts;
    }
    void StartAnnouncing() override {}
    bool mStarts;
    int mLobbyStarts = 0;
};

// An application with a rules engine and an arbiter whose session factory
// hands out the session a case asks for.
class StartModeWorld
{
public:
    StartModeWorld() : mSavedApp(gGameApp)
    {
        gGameApp = &mApp;
        mApp.mRulesEngine = new RulesEngine;
        mApp.mArbiter = new Arbiter;
        // The lambda keeps a pointer to this world, so the world must stay at one address while
        // the arbiter holds it. Each call notes the server flag, even when there is no session to
        // hand out.
        mApp.mArbiter->mNetworkSessionFactory = [this](bool server, const String&, bool) {
            mServerFlags.push_back(server);
            Arbiter::NetworkSession made;
            made.mRouter = new Router;
            made.mSession = mNext;
            // The session is handed out once: a second call would get null, and the destructor no
            // longer deletes what the caller now has.
            mNext = nullptr;
            return made;
        };
    }
    // Shutdown runs while gGameApp still points at mApp, and the earlier pointer comes back last.
    // mNext is non-null here only if the factory never handed it out, as in the client case
    // without an address.
    ~StartModeWorld()
    {
        mApp.Shutdown();
        delete mNext;
        gGameApp = mSavedApp;
    }
    StartModeWorld(const StartModeWorld&) = delete;
    StartModeWorld& operator=(const StartModeWorld&) = delete;

    GameApp mApp;
    MultiplayerSession* mNext = nullptr;
    std::vector<bool> mServerFlags;

private:
    GameApp* mSavedApp;
};

TEST(StartMode, ClientJoinsTheCommandLineServer)
{
    struct Case
    {
        const char* name;
        bool validAddress;
        int session; // 0 none, 1 a client session, 2 a server session
        bool connects;
        bool started;
    };
    const Case cases[] = {
        {"joins", true, 1, true, true},
        {"the connection cannot start", true, 1, false, false},
        {"no server address", false, 1, true, false},
        {"no session made", true, 0, true, false},
        {"a host's session", true, 2, true, false},
    };
    for (const Case& c : cases) {
        StartModeWorld world;
        // Stays null unless the case uses a client session. The checks read it after
        // StartClientMode returns, so the session has to outlive the call, even a failed one.
        FakeClientSession* client = nullptr;
        if (c.session == 1)
            world.mNext = client = new FakeClientSession(c.connects);
        else if (c.session == 2)
            world.mNext = new FakeServerSession(true);
        if (c.validAddress)
            world.mApp.mServerAddress.Set(kAddressTcpIp, "127.0.0.1", 2346);

        EXPECT_EQ(world.mApp.StartClientMode(), c.started) << c.name;
        if (!c.validAddress) {
            EXPECT_TRUE(world.mServerFlags.empty()) << c.name << ": no session without an address";
            continue;
        }
        // Comparing the whole vector checks the count too: one factory call, asking for a client.
        EXPECT_EQ(world.mServerFlags, std::vector<bool>{false}) << c.name;
        EXPECT_EQ(world.mApp.mRulesEngine->mSessionMode, kSessionNetworked) << c.name;
        if (client != nullptr) {
            EXPECT_EQ(client->mAddresses, std::vector<std::string>{"127.0.0.1:2346"}) << c.name;
        }
    }
}

TEST(StartMode, ServerOpensTheLobby)
{
    struct Case
    {
        const char* name;
        int session; // 0 none, 1 a client session, 2 a server session
        bool lobbyStarts;
        bool emptyRequiredPassword;
        bool started;
    };
    const Case cases[] = {
        {"hosts", 2, true, false, true},
        {"the lobby cannot listen", 2, false, false, false},
        {"a required password is empty", 2, true, true, false},
        {"no session made", 0, true, false, false},
        {"a client's session", 1, true, false, false},
    };
    for (const Case& c : cases) {
        StartModeWorld world;
        FakeServerSession* server = nullptr;
        if (c.session == 2)
            world.mNext = server = new FakeServerSession(c.lobbyStarts);
        else if (c.session == 1)
            world.mNext = new FakeClientSession(true);
        if (c.emptyRequiredPassword) {
            // Set after the session mode, which takes the password settings
            // from the options.
            world.mApp.mArbiter->mNetworkSessionFactory = [&world, inner = world.mApp.mArbiter->mNetworkSessionFactory](
                                                              bool s, const String& a, bool n) {
                // Runs inside the factory call, then passes on to the copy of the world's own
                // factory, so the flag is still recorded and the session still handed out.
                world.mApp.mRulesEngine->mPasswordRequired = true;
                world.mApp.mRulesEngine->mServerPassword = "";
                return inner(s, a, n);
            };
        }

        EXPECT_EQ(world.mApp.StartServerMode(), c.started) << c.name;
        EXPECT_EQ(world.mServerFlags, std::vector<bool>{true}) << c.name;
        if (server != nullptr) {
            // With the empty password the start must fail before StartLobby, giving 0; the lobby
            // that cannot listen was still asked once, giving 1.
            EXPECT_EQ(server->mLobbyStarts, c.emptyRequiredPassword ? 0 : 1) << c.name;
        }
    }
}

} // namespace startmodetest
