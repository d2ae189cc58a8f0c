// A host on the loopback with two joined clients: one plays by the rules,
// the other sends forged and malformed game messages. Each hostile message
// is refused, and the good client plays on.
#include "app/Options.h"
#include "core/Quat.h"
#include "game/FakeUnits.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/GameTestWorld.h"
#include "game/OptionsScope.h"
#include "game/Player.h"
#include "game/RulesEngine.h"
#include "net/LoopbackBattle.h"
#include "net/CommBuffer.h"
#include "net/ConnectionMessages.h"
#include "net/GameMessageCarrier.h"
#include "net/NetTestSupport.h"
#include "net/NetworkServer.h"
#include "net/NetworkSessionFactory.h"
#include "net/ServerSession.h"
#include "net/UnitStateMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace hostiletest {

// A joining machine speaking the wire format by hand: data frames of
// 0x42, a u16 length and the message.
class RawPeer
{
public:
    bool Connect(uint16_t port) { return mTcp.Connect(port); }

    void Send(const NetworkMessage& message)
    {
        CommBuffer buffer;
        ASSERT_TRUE(message.Write(buffer));
        SendPayload(std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Size()));
    }
    void SendPayload(const std::vector<uint8_t>& payload)
    {
        std::vector<uint8_t> frame = {0x42, static_cast<uint8_t>(payload.size() & 0xFF),
                                      static_cast<uint8_t>(payload.size() >> 8)};
        frame.insert(frame.end(), payload.begin(), payload.end());
        ASSERT_TRUE(mTcp.SendAll(frame));
    }

    // Takes what arrived and splits it into messages.
    void Read()
    {
        const std::vector<uint8_t> bytes = mTcp.Receive(1);
        mIn.insert(mIn.end(), bytes.begin(), bytes.end());
        size_t at = 0;
        while (at < mIn.size()) {
            if (mIn[at] == 0x20) { // keep-alive
                ++at;
                continue;
            }
            if (mIn[at] != 0x42 || mIn.size() - at < 3)
                break;
            const size_t length = mIn[at + 1] | (mIn[at + 2] << 8);
            if (mIn.size() - at - 3 < length)
                break;
            mMessages.emplace_back(mIn.begin() + static_cast<std::ptrdiff_t>(at + 3),
                                   mIn.begin() + static_cast<std::ptrdiff_t>(at + 3 + length));
            at += 3 + length;
        }
        mIn.erase(mIn.begin(), mIn.begin() + static_cast<std::ptrdiff_t>(at));
    }

    // The first message of the type, or null.
    const std::vector<uint8_t>* Find(uint16_t type) const
    {
        for (const std::vector<uint8_t>& m : mMessages)
            if (m.size() >= 2 && (m[0] | (m[1] << 8)) == type)
                return &m;
        return nullptr;
    }

    // Whether a message that arrived holds the text.
    bool Holds(const std::string& text) const
    {
        for (const std::vector<uint8_t>& m : mMessages)
            if (std::string(m.begin(), m.end()).find(text) != std::string::npos)
                return true;
        return false;
    }

    nettest::RawTcp mTcp;
    std::vector<uint8_t> mIn;
    std::vector<std::vector<uint8_t>> mMessages;
    int8_t mId = -6;
};

MessageArg NetId(int id)
{
    MessageArg arg;
    arg.SetNetworkID(static_cast<int8_t>(id));
    return arg;
}

MessageArg Text(const char* text)
{
    MessageArg arg;
    arg.SetString(text);
    return arg;
}

class HostileClientTest : public ::testing::Test
{
protected:
    HostileClientTest() : mOptions(mWorld.mApp)
    {
        mSession = nettest::HostOnFreePorts(mWorld, mOptions.Get());
    }

    uint16_t JoinPort() const
    {
        const auto* lobby = dynamic_cast<const NetworkServer*>(mSession->mCurrentManager);
        return lobby != nullptr && lobby->ListenPort() != nullptr ? lobby->ListenPort()->LocalAddress().Port() : 0;
    }

    bool Pump(const std::function<bool()>& done)
    {
        return nettest::PumpUntil(done, [this] {
            mSession->Update();
            mGood.Read();
            mHostile.Read();
        });
    }

    void PumpTurns(int turns)
    {
        for (int i = 0; i < turns; ++i) {
            mSession->Update();
            mGood.Read();
            mHostile.Read();
        }
    }

    // The handshake of a game machine of version 1.01, without a password.
    testing::AssertionResult Join(RawPeer& peer, const char* name)
    {
        if (!peer.Connect(JoinPort()))
            return testing::AssertionFailure() << name << " cannot connect";
        if (!Pump([&] { return peer.Find(VersionPairMessage::kType) != nullptr; }))
            return testing::AssertionFailure() << name << " got no version record";
        peer.Send(ClientInfoMessage(kClientKindGame, VersionNumber("1.01")));
        if (!Pump([&] { return peer.Find(AdmissionMessage::kType) != nullptr; }))
            return testing::AssertionFailure() << name << " was not admitted";
        peer.mId = static_cast<int8_t>((*peer.Find(AdmissionMessage::kType))[2]);
        peer.Send(PlayerNameMessage(String(name)));
        if (!Pump([&] { return mSession->GetUserState(peer.mId) == kUserConnected; }))
            return testing::AssertionFailure() << name << " did not get connected";
        return testing::AssertionSuccess();
    }

    // The lobby carrier from a client.
    static GameMessageCarrier Lobby(int kind, const MessageArg& target, int symbol, const MessageArg& a1,
                                    const MessageArg& a2)
    {
        return GameMessageCarrier(kLobbyCarrierToServer, kind, target, symbol, a1, a2);
    }

    gametest::World mWorld;
    OptionsScope mOptions;
    ServerSession* mSession = nullptr;
    RawPeer mGood;
    RawPeer mHostile;
};

TEST_F(HostileClientTest, ForgedAndMalformedMessagesAreRefusedInTheLobby)
{
    ASSERT_NE(mSession, nullptr);
    ASSERT_TRUE(mSession->StartServer());
    ASSERT_NE(JoinPort(), 0);
    ASSERT_TRUE(Join(mGood, "Good"));
    ASSERT_TRUE(Join(mHostile, "Mallory"));
    ASSERT_NE(mGood.mId, mHostile.mId);
    RulesEngine& rules = mWorld.Rules();
    ASSERT_NE(rules.GetPlayer(mGood.mId), nullptr);
    const int32_t goodStatus = rules.GetPlayer(mGood.mId)->mMissionStatus;
    nettest::LogRecorder log;

    struct Case
    {
        const char* name;
        std::vector<uint8_t> payload; // empty: the sender cannot even write it
        std::function<bool()> unharmed;
    };
    auto bytesOf = [](const NetworkMessage& message) {
        CommBuffer buffer;
        return message.Write(buffer) ? std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Size())
                                     : std::vector<uint8_t>();
    };
    const MessageArg none;
    std::vector<uint8_t> badSymbol = bytesOf(Lobby(kRouteEverybody, none, kMsgChat, NetId(mHostile.mId), Text("x")));
    // Type (2 bytes), kind, target code, then the symbol (u16).
    badSymbol[4] = 200;
    badSymbol[5] = 0;
    Quat nanRotation;
    nanRotation.x = std::numeric_limits<float>::quiet_NaN();
    MessageArg nanArg;
    nanArg.SetQuat(nanRotation);

    const std::vector<Case> cases = {
        {"a forged 109 gives the good player's slot away",
         bytesOf(Lobby(kRouteEverybody, none, kMsgSetForceSlot, NetId(mGood.mId), MessageArg(1))),
         [&] { return rules.mForcePlayer[1] == kNetIdIllegal; }},
        {"a 111 for another player",
         bytesOf(Lobby(kRouteEverybody, none, kMsgMissionStatus, NetId(mGood.mId), MessageArg(0))),
         [&] { return rules.GetPlayer(mGood.mId)->mMissionStatus == goodStatus; }},
        {"a 121 naming ../x",
         bytesOf(Lobby(kRouteEverybody, none, kMsgLoadStart, Text("../x"), MessageArg())),
         [&] {
             for (const std::string& call : mWorld.mApp.mCalls)
                 if (call.find("Load") != std::string::npos || call.find("World") != std::string::npos)
                     return false;
             return !rules.mLoading;
         }},
        {"chat in another player's name",
         bytesOf(Lobby(kRouteEverybody, none, kMsgChat, NetId(mGood.mId), Text("forged words"))),
         [&] { return !mGood.Holds("forged words"); }},
        {"symbol 200", badSymbol, [] { return true; }},
        {"a NaN rotation", bytesOf(Lobby(kRouteEverybody, none, kMsgChat, NetId(mHostile.mId), nanArg)),
         [] { return true; }},
    };
    for (const Case& c : cases) {
        if (!c.payload.empty()) {
            mHostile.SendPayload(c.payload);
            PumpTurns(20); // the host reads and acts on it

        }
        EXPECT_TRUE(c.unharmed()) << c.name;
    }
    EXPECT_TRUE(cases[5].payload.empty()) << "a NaN angle cannot be written";
    EXPECT_GE(log.Count("Refused"), 4) << log.Text();

    // The good client plays on: its chat reaches the other player through
    // the host, and both stay connected.
    mGood.Send(Lobby(kRouteEverybody, none, kMsgChat, NetId(mGood.mId), Text("still here")));
    EXPECT_TRUE(Pump([&] { return mHostile.Holds("still here"); })) << log.Text();
    EXPECT_EQ(mSession->GetUserState(mGood.mId), kUserConnected);
    EXPECT_EQ(mSession->GetUserState(mHostile.mId), kUserConnected);
}

// A connection that has not finished its handshake (just connected, or
// admitted but without its name yet) sends a thousand chats in its own
// name, which a joined player may send: none is decoded or routed, the
// joined player hears none of them, and the host's log has a handful of
// lines with the count. Once the same connection has joined, its chat goes
// through.
TEST_F(HostileClientTest, ALinkThatHasNotJoinedHasItsGameMessagesDropped)
{
    nettest::FakeClock clock;
    ASSERT_NE(mSession, nullptr);
    ASSERT_TRUE(mSession->StartServer());
    ASSERT_TRUE(Join(mGood, "Good"));
    const MessageArg none;
    struct Case
    {
        const char* name;
        bool admitted;
        int state; // the connection's state while it sends
    };
    const Case cases[] = {
        {"just connected", false, kUserPendingInfo},
        {"admitted without its name", true, kUserPendingEntry},
    };
    // Each case's connection stays: the next takes the next slot.
    RawPeer intruders[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        RawPeer& intruder = intruders[i];
        ASSERT_TRUE(intruder.Connect(JoinPort()));
        ASSERT_TRUE(Pump([&] {
            intruder.Read();
            return intruder.Find(VersionPairMessage::kType) != nullptr;
        }));
        // The connection takes the first free slot after the players'.
        const int8_t id = static_cast<int8_t>(mGood.mId + 1 + i);
        if (c.admitted) {
            intruder.Send(ClientInfoMessage(kClientKindGame, VersionNumber("1.01")));
            ASSERT_TRUE(Pump([&] {
                intruder.Read();
                return intruder.Find(AdmissionMessage::kType) != nullptr;
            }));
            ASSERT_EQ((*intruder.Find(AdmissionMessage::kType))[2], id);
        }
        ASSERT_EQ(mSession->GetUserState(id), c.state);

        nettest::LogRecorder log;
        CommBuffer chat;
        ASSERT_TRUE(Lobby(kRouteEverybody, none, kMsgChat, NetId(id), Text("unjoined words")).Write(chat));
        const std::vector<uint8_t> payload(chat.Data(), chat.Data() + chat.Size());
        std::vector<uint8_t> frames;
        for (int i = 0; i < 1000; ++i) {
            frames.insert(frames.end(), {0x42, static_cast<uint8_t>(payload.size()), 0x00});
            frames.insert(frames.end(), payload.begin(), payload.end());
        }
        ASSERT_TRUE(intruder.mTcp.SendAll(frames));
        ASSERT_TRUE(Pump([&] { return log.Contains("(refused 1000 times)"); })) << log.Text();
        const std::string line = "[NETWORKING] Refused message type " + std::to_string(kLobbyCarrierToServer) +
                                 " from connection " + std::to_string(id) + ": it has not joined (connection state " +
                                 std::to_string(c.state) + ")";
        EXPECT_EQ(log.Count(line), 4) << log.Text();
        EXPECT_EQ(log.Count("\n"), 4) << log.Text();
        EXPECT_EQ(mSession->GetUserState(id), c.state);

        // The good player's own chat comes back to it after anything the
        // host relayed before: none of the other's came.
        mGood.Send(Lobby(kRouteEverybody, none, kMsgChat, NetId(mGood.mId), Text("still here")));
        ASSERT_TRUE(Pump([&] { return mGood.Holds("still here"); })) << log.Text();
        EXPECT_FALSE(mGood.Holds("unjoined words"));

        // Joined, the same chat reaches the good player.
        if (!c.admitted) {
            intruder.Send(ClientInfoMessage(kClientKindGame, VersionNumber("1.01")));
            ASSERT_TRUE(Pump([&] {
                intruder.Read();
                return intruder.Find(AdmissionMessage::kType) != nullptr;
            }));
        }
        intruder.Send(PlayerNameMessage(String("Late")));
        ASSERT_TRUE(Pump([&] { return mSession->GetUserState(id) == kUserConnected; }));
        intruder.SendPayload(payload);
        EXPECT_TRUE(Pump([&] { return mGood.Holds("unjoined words"); })) << log.Text();
        mGood.mMessages.clear();
    }
}

// A password that differs in case is refused with reason 4, and neither it
// nor the host's password reaches the log.
TEST_F(HostileClientTest, WrongPasswordIsRefusedAndNeverLogged)
{
    ASSERT_NE(mSession, nullptr);
    mWorld.Rules().mPasswordRequired = true;
    mWorld.Rules().mServerPassword = "Sesame";
    nettest::LogRecorder log;
    ASSERT_TRUE(mSession->StartServer());
    ASSERT_TRUE(mHostile.Connect(JoinPort()));
    ASSERT_TRUE(Pump([&] { return mHostile.Find(VersionPairMessage::kType) != nullptr; }));
    mHostile.Send(ClientInfoMessage(kClientKindGame, VersionNumber("1.01")));
    ASSERT_TRUE(Pump([&] { return mHostile.Find(PasswordRequestMessage::kType) != nullptr; }));
    EXPECT_EQ(mHostile.Find(AdmissionMessage::kType), nullptr) << "no admission before the password";
    mHostile.Send(PasswordMessage(String("sesame")));
    ASSERT_TRUE(Pump([&] { return mHostile.Find(DisconnectNoticeMessage::kType) != nullptr; }));
    EXPECT_EQ((*mHostile.Find(DisconnectNoticeMessage::kType))[2], kReasonWrongPassword);
    EXPECT_EQ(mHostile.Find(AdmissionMessage::kType), nullptr);
    EXPECT_EQ(log.Count("esame"), 0) << log.Text();
}

// Forces 1 (the good player's) and 2 (the hostile one's), one platoon each
// with two vehicles; the host in the battle stage.
class HostileBattleTest : public HostileClientTest
{
protected:
    // The server up, both players joined, and the battle begun.
    testing::AssertionResult StartWithTwoPlayers()
    {
        if (mSession == nullptr || !mSession->StartServer())
            return testing::AssertionFailure() << "the server did not start";
        testing::AssertionResult joined = Join(mGood, "Good");
        if (joined)
            joined = Join(mHostile, "Mallory");
        if (!joined)
            return joined;
        StartBattle();
        return testing::AssertionSuccess();
    }

    void StartBattle()
    {
        RulesEngine& rules = mWorld.Rules();
        mWorld.MakeForces({4, 4, 4});
        rules.mForcePlayer[1] = mGood.mId;
        rules.mForcePlayer[2] = mHostile.mId;
        mGoodPlatoon = &AddPlatoon(700, 1);
        mHostilePlatoon = &AddPlatoon(800, 2);
        mSession->SetPhase(MultiplayerSession::kPhaseGame);
        // Straight to the battle, without the mission load.
        mSession->SetGameStage(3);
        mSession->SetGameStage(4);
    }

    gametest::FakeUnit& AddPlatoon(uint32_t id, int force) { return nettest::AddBattlePlatoon(mWorld, id, force); }

    // A full report of the platoon as if its first vehicle stood dx further
    // east; the host's copy is left as it was.
    static std::vector<uint8_t> Report(gametest::FakeUnit& platoon, float dx)
    {
        const UnitReportMessage report = nettest::ShiftedReport(platoon, dx);
        CommBuffer buffer;
        EXPECT_TRUE(report.Write(buffer));
        return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Size());
    }

    gametest::FakeUnit* mGoodPlatoon = nullptr;
    gametest::FakeUnit* mHostilePlatoon = nullptr;
};

TEST_F(HostileBattleTest, ForeignAndOffTheMapReportsAreRefused)
{
    ASSERT_TRUE(StartWithTwoPlayers());
    ASSERT_EQ(mSession->mPhase, MultiplayerSession::kPhaseGame);
    nettest::LogRecorder log;
    const float goodX = mGoodPlatoon->mVehicles[0]->mPosition.x;
    const float hostileX = mHostilePlatoon->mVehicles[0]->mPosition.x;

    // The state of the good player's platoon, sent by the other player.
    mHostile.SendPayload(Report(*mGoodPlatoon, 10.0f));
    PumpTurns(20);
    EXPECT_EQ(mGoodPlatoon->mVehicles[0]->mPosition.x, goodX) << "a foreign platoon";
    EXPECT_EQ(log.Count("of another force, refused"), 1) << log.Text();

    // Its own platoon, a vehicle moved 10 units, but the platoon placed at
    // x = 21000, off the 16384-unit world: the whole report is dropped as it
    // is read, so nothing moves.
    std::vector<uint8_t> offMap = Report(*mHostilePlatoon, 10.0f);
    const std::vector<uint8_t> place = {0xB8, 0x0B, 0x70, 0x17}; // (1000, 2000) in thirds
    auto at = std::search(offMap.begin(), offMap.end(), place.begin(), place.end());
    ASSERT_NE(at, offMap.end());
    at[0] = 0x18; // 63000 thirds: 21000
    at[1] = 0xF6;
    mHostile.SendPayload(offMap);
    PumpTurns(20);
    EXPECT_EQ(mHostilePlatoon->mVehicles[0]->mPosition.x, hostileX) << "off the map";

    // The good player's own report moves its vehicle, and both play on.
    mGood.SendPayload(Report(*mGoodPlatoon, 10.0f));
    EXPECT_TRUE(Pump([&] { return mGoodPlatoon->mVehicles[0]->mPosition.x != goodX; })) << log.Text();
    EXPECT_NEAR(mGoodPlatoon->mVehicles[0]->mPosition.x, goodX + 10.0f, 0.5f);
    EXPECT_EQ(mSession->GetUserState(mGood.mId), kUserConnected);
    EXPECT_EQ(mSession->GetUserState(mHostile.mId), kUserConnected);
}

// A fifth connection during the battle, sending each kind of garbage (or
// nothing at all): it is closed with a line saying why, its slot frees, and
// the players' own traffic goes on.
TEST_F(HostileBattleTest, GarbageConnectionsAreDroppedWhileTheBattleGoesOn)
{
    nettest::FakeClock clock;
    ASSERT_TRUE(StartWithTwoPlayers());
    std::mt19937 random(34);
    std::vector<uint8_t> noise(4096);
    for (uint8_t& b : noise)
        b = static_cast<uint8_t>(random());
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int64_t silentSeconds;
        const char* line;
    };
    const Case cases[] = {
        {"a length beyond the receive block", nettest::Bytes({0x42, 0xFF, 0xFF}), 0, "malformed frame"},
        {"neither data nor keep-alive", nettest::Bytes({0x00, 0x00, 0x00}), 0, "malformed frame"},
        {"random bytes", noise, 0, "lost before joining"},
        {"messages of no known type", nettest::Bytes({0x42, 0x02, 0x00, 0xFF, 0xFF, 0x42, 0x01, 0x00, 0x07}), 31,
         "timed out in connection state 2"},
        {"nothing at all", {}, 31, "timed out in connection state 2"},
    };
    const int8_t intruderId = 3;
    float goodX = mGoodPlatoon->mVehicles[0]->mPosition.x;
    for (const Case& c : cases) {
        nettest::LogRecorder log;
        nettest::RawTcp intruder;
        ASSERT_TRUE(intruder.Connect(JoinPort())) << c.name;
        ASSERT_TRUE(Pump([&] { return mSession->GetUserState(intruderId) != kUserIdle; })) << c.name;
        if (!c.bytes.empty()) {
            ASSERT_TRUE(intruder.SendAll(c.bytes)) << c.name;
        }
        clock.AdvanceSeconds(c.silentSeconds);
        EXPECT_TRUE(Pump([&] { return intruder.WaitClosed(1); })) << c.name << "\n" << log.Text();
        EXPECT_TRUE(Pump([&] { return mSession->GetUserState(intruderId) == kUserIdle; })) << c.name;
        EXPECT_TRUE(log.Contains(c.line)) << c.name << "\n" << log.Text();

        // The good player's report still moves its vehicle.
        mGood.SendPayload(Report(*mGoodPlatoon, 10.0f));
        EXPECT_TRUE(Pump([&] { return mGoodPlatoon->mVehicles[0]->mPosition.x != goodX; })) << c.name;
        goodX = mGoodPlatoon->mVehicles[0]->mPosition.x;
        EXPECT_EQ(mSession->GetUserState(mGood.mId), kUserConnected) << c.name;
        EXPECT_EQ(mSession->GetUserState(mHostile.mId), kUserConnected) << c.name;
    }
}

// A report that arrives a byte at a time is put together and applied.
TEST_F(HostileBattleTest, AReportSplitAcrossReadsIsApplied)
{
    ASSERT_TRUE(StartWithTwoPlayers());
    const float goodX = mGoodPlatoon->mVehicles[0]->mPosition.x;
    const std::vector<uint8_t> payload = Report(*mGoodPlatoon, 10.0f);
    std::vector<uint8_t> frame = {0x42, static_cast<uint8_t>(payload.size() & 0xFF),
                                  static_cast<uint8_t>(payload.size() >> 8)};
    frame.insert(frame.end(), payload.begin(), payload.end());
    for (uint8_t b : frame) {
        EXPECT_EQ(mGoodPlatoon->mVehicles[0]->mPosition.x, goodX);
        ASSERT_TRUE(mGood.mTcp.SendAll({b}));
        PumpTurns(3);
    }
    EXPECT_TRUE(Pump([&] { return mGoodPlatoon->mVehicles[0]->mPosition.x != goodX; }));
    EXPECT_NEAR(mGoodPlatoon->mVehicles[0]->mPosition.x, goodX + 10.0f, 0.5f);
    EXPECT_EQ(mSession->GetUserState(mGood.mId), kUserConnected);
}

// A player whose link closes mid-battle (its program killed): the host logs
// the loss, destroys that player's vehicles, and the other player goes on.
TEST_F(HostileBattleTest, APlayerWhoseLinkClosesIsDroppedAndTheOthersPlayOn)
{
    ASSERT_TRUE(StartWithTwoPlayers());
    nettest::LogRecorder log;
    const int8_t goneId = mHostile.mId;
    mHostile.mTcp.Close();
    ASSERT_TRUE(Pump([&] { return mSession->GetUserState(goneId) == kUserIdle; })) << log.Text();
    EXPECT_EQ(log.Count("[NETWORKING] Player " + std::to_string(goneId) + " disconnected: Mallory"), 1)
        << log.Text();
    EXPECT_EQ(mWorld.Rules().mPlayerIds.count(goneId), 0u);
    for (int slot = 0; slot < 2; ++slot)
        EXPECT_EQ(mHostilePlatoon->mVehicles[slot]->mDamageState, PhysicalObject::kDestroyed) << slot;

    const float goodX = mGoodPlatoon->mVehicles[0]->mPosition.x;
    mGood.SendPayload(Report(*mGoodPlatoon, 10.0f));
    EXPECT_TRUE(Pump([&] { return mGoodPlatoon->mVehicles[0]->mPosition.x != goodX; })) << log.Text();
    EXPECT_EQ(mSession->GetUserState(mGood.mId), kUserConnected);
}

} // namespace hostiletest
