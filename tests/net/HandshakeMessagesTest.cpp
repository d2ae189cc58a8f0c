// The handshake and lobby message types: their bytes, what makes a received
// one invalid, and the one session call each makes on its receiver.
#include "app/Options.h"
#include "game/OptionsScope.h"
#include "game/RulesEngine.h"
#include "net/ConnectionMessages.h"
#include "net/GameInfoHandler.h"
#include "net/GameMessageCarrier.h"
#include "net/InfoQuery.h"
#include "net/LobbyMessages.h"
#include "net/MultiplayerSession.h"
#include "net/NetTestSupport.h"
#include "net/PhaseTestWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace handshaketest {

using nettest::Bytes;
using phasetest::Payload;
using phasetest::Written;

// Decodes bytes as the received type T on a client link.
template <class T>
std::unique_ptr<NetworkMessage> Receive(const std::vector<uint8_t>& bytes, int8_t channel = 1)
{
    // The bytes begin with the message's two type bytes. The null second argument stands where
    // ReceiveInfo passes a sender address, so messages received here carry no sender.
    CommBuffer payload = Payload(bytes);
    return DecodeGameMessage<T>(channel, nullptr, payload);
}

// Every row begins with the type number as a u16, low byte first: 1008 is 0x03F0 and goes out as
// F0 03. A version takes three bytes, major, minor and letter, so 1.01a is 01 01 61 and a version
// without a letter ends in 00. A text is a u16 length followed by its characters without a
// terminator, so an empty one is 00 00.
TEST(HandshakeMessages, BytesOnTheWire)
{
    struct Case
    {
        const char* name;
        // A callable rather than a finished buffer, so each message is built and written when its
        // row is checked.
        std::function<CommBuffer()> write;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"1008 1.01 / 1.01a", [] { return Written(GameVersionRecord(VersionNumber("1.01"), VersionNumber("1.01a"))); },
         Bytes({0xF0, 0x03, 0x01, 0x01, 0x00, 0x01, 0x01, 0x61})},
        {"3001 kind 4 v1.02", [] { return Written(ClientInfoMessage(4, VersionNumber("1.02"))); },
         Bytes({0xB9, 0x0B, 0x04, 0x01, 0x02, 0x00})},
        {"3002 'Ab'", [] { return Written(PasswordMessage(String("Ab"))); },
         Bytes({0xBA, 0x0B, 0x02, 0x00, 0x41, 0x62})},
        {"3003 empty name", [] { return Written(PlayerNameMessage(String(""))); }, Bytes({0xBB, 0x0B, 0x00, 0x00})},
        {"4001", [] { return Written(PasswordRequestMessage()); }, Bytes({0xA1, 0x0F})},
        {"4002 id 2", [] { return Written(AdmissionMessage(2)); }, Bytes({0xA2, 0x0F, 0x02})},
        {"4003 reason 4", [] { return Written(DisconnectNoticeMessage(4)); }, Bytes({0xA3, 0x0F, 0x04})},
        {"12002 phase 2", [] { return Written(PhaseMessage(2)); }, Bytes({0xE2, 0x2E, 0x02})},
    };
    // EXPECT rather than ASSERT, so one wrong layout does not hide the rows after it.
    for (const Case& c : cases)
        EXPECT_EQ(Bytes(c.write()), c.bytes) << c.name;
}

// Pins both ends of each range: ids 1 to 3 for 4002, reasons 0 to 9 for 4003, and phases up to 3
// for 12002. The id and reason bytes are signed, so 0xFF counts as -1 and is refused. The
// remaining rows end before their fields do; the 3002 row, for example, announces nine characters
// and carries one.
TEST(HandshakeMessages, ReceivedFieldsAreCheckedBeforeUse)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<NetworkMessage>()> receive;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"4002 id 1", [] { return Receive<AdmissionMessage>(Bytes({0xA2, 0x0F, 0x01})); }, true},
        {"4002 id 3", [] { return Receive<AdmissionMessage>(Bytes({0xA2, 0x0F, 0x03})); }, true},
        {"4002 id 0 (the host)", [] { return Receive<AdmissionMessage>(Bytes({0xA2, 0x0F, 0x00})); }, false},
        {"4002 id 4", [] { return Receive<AdmissionMessage>(Bytes({0xA2, 0x0F, 0x04})); }, false},
        {"4002 id -1", [] { return Receive<AdmissionMessage>(Bytes({0xA2, 0x0F, 0xFF})); }, false},
        {"4002 cut short", [] { return Receive<AdmissionMessage>(Bytes({0xA2, 0x0F})); }, false},
        {"4003 reason 9", [] { return Receive<DisconnectNoticeMessage>(Bytes({0xA3, 0x0F, 0x09})); }, true},
        {"4003 reason 10", [] { return Receive<DisconnectNoticeMessage>(Bytes({0xA3, 0x0F, 0x0A})); }, false},
        {"4003 reason -1", [] { return Receive<DisconnectNoticeMessage>(Bytes({0xA3, 0x0F, 0xFF})); }, false},
        {"12002 phase 3", [] { return Receive<PhaseMessage>(Bytes({0xE2, 0x2E, 0x03})); }, true},
        {"12002 phase 4", [] { return Receive<PhaseMessage>(Bytes({0xE2, 0x2E, 0x04})); }, false},
        {"3001 without version", [] { return Receive<ClientInfoMessage>(Bytes({0xB9, 0x0B, 0x04, 0x01})); }, false},
        {"3002 length past the end",
         [] { return Receive<PasswordMessage>(Bytes({0xBA, 0x0B, 0x09, 0x00, 0x41})); }, false},
        {"1008 one version only",
         [] { return Receive<GameVersionRecord>(Bytes({0xF0, 0x03, 0x01, 0x01, 0x00})); }, false},
        {"6002 empty", [] { return Receive<GameSetupMessage>(Bytes({0x72, 0x17})); }, false},
    };
    for (const Case& c : cases) {
        // On a link channel even a truncated payload must decode to an object, and the refusal
        // shows in IsValid. A null result here is therefore a failure, and the ASSERT also keeps
        // the next line from following it.
        const std::unique_ptr<NetworkMessage> message = c.receive();
        ASSERT_TRUE(message) << c.name;
        EXPECT_EQ(message->IsValid(), c.valid) << c.name;
    }
    // Nothing is built from a datagram.
    EXPECT_FALSE(Receive<PhaseMessage>(Bytes({0xE2, 0x2E, 0x01}), kChannelDatagram)) << "datagram";
    // Refused values never go out either.
    CommBuffer out;
    // Both values lie outside the ranges checked above (id 0, and reason 12 where 9 is the
    // highest), so Write must return false for them.
    EXPECT_FALSE(AdmissionMessage(0).Write(out));
    EXPECT_FALSE(DisconnectNoticeMessage(12).Write(out));
}

TEST(HandshakeMessages, VersionsCompareWithASignedLetter)
{
    struct Case
    {
        const char* a;
        const char* b;
        int sign;
    };
    // The letter counts only when the numbers are equal: 1.02 is above 1.01z. The 200.00 row needs
    // the major number compared as unsigned, because as a signed byte 200 would be -56 and sort
    // below 100.
    const Case cases[] = {
        {"1.01", "1.01", 0},   {"1.01", "1.01a", -1}, {"1.01b", "1.01a", 1}, {"1.02", "1.01z", 1},
        {"2.00", "1.99", 1},   {"1.10", "1.09", 1},   {"200.00", "100.00", 1},
    };
    for (const Case& c : cases) {
        const int got = CompareGameVersions(VersionNumber(c.a), VersionNumber(c.b));
        // Only the sign of the result is compared, so the comparison may return any magnitude: -7
        // gives 0 - 1 = -1, and 7 gives 1 - 0 = 1.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    }
    // A letter byte of 128 or more is negative: below no letter at all.
    EXPECT_LT(CompareGameVersions(VersionNumber(1, 1, static_cast<char>(0xE9)), VersionNumber(1, 1)), 0);
}

// What a client does with the host's version record, by its own versions.
TEST(HandshakeMessages, ClientChecksTheVersionRecord)
{
    struct Case
    {
        const char* name;
        const char* own;
        // The lowest version this client still accepts in a host; hostLowest is the same limit set
        // by the host for its clients.
        const char* ownLowest;
        const char* hostVersion;
        const char* hostLowest;
        const char* expected;
    };
    // Two limits decide the outcome. A client below the host's lowest version closes with reason
    // 2: 1.01 is below 1.01a. A host below the client's lowest version gives reason 3: 1.01 is
    // below 1.02. When both limits hold, the session moves to state 2, even if the two versions
    // differ, as in the second row.
    const Case cases[] = {
        {"client older than the host accepts", "1.01", "1.01", "1.01a", "1.01a", "disconnect -1 2"},
        {"newer client, older host accepted", "1.02", "1.01", "1.01", "1.01", "state -1 2"},
        {"newer client refuses an old host", "1.02", "1.02", "1.01", "1.01", "disconnect -1 3"},
        {"same versions", "1.01", "1.01", "1.01", "1.01", "state -1 2"},
    };
    for (const Case& c : cases) {
        // A new world for each row starts with an empty call list, so the count and index below
        // refer to this row's message alone.
        phasetest::World world;
        // The client's own versions have to be in the rules before Dispatch, since the check
        // compares the record with them.
        world.Rules().mGameVersion = VersionNumber(c.own);
        world.Rules().mNetworkVersion = VersionNumber(c.ownLowest);
        auto message = Receive<GameVersionRecord>(
            Bytes(Written(GameVersionRecord(VersionNumber(c.hostVersion), VersionNumber(c.hostLowest)))),
            kChannelServerLink);
        ASSERT_TRUE(message && message->IsValid()) << c.name;
        // The dispatcher is just the receiver that Dispatch requires. The effect is read from the
        // world's session, not from this object.
        phasetest::IdleDispatcher handler;
        message->Dispatch(handler);
        // Has to be an ASSERT: the next line takes element 0, which does not exist if no call was
        // made.
        ASSERT_EQ(world.mSession->mCalls.size(), 1u) << c.name;
        const phasetest::SessionCall& call = world.mSession->mCalls[0];
        EXPECT_EQ(call.mWhat + " " + std::to_string(call.mUserId) + " " + std::to_string(call.mValue), c.expected)
            << c.name;
    }
}

// One line per session call: "state <id> <state> <arg>" or
// "disconnect <id> <reason>".
std::string Describe(const phasetest::SessionCall& call)
{
    std::string line = call.mWhat + " " + std::to_string(call.mUserId) + " " + std::to_string(call.mValue);
    // Only the first argument of the call is described. An argument that is not an id, an int or a
    // string adds nothing, so the line then ends after the number, as in "state -1 3".
    const MessageArg& arg = call.mArg.mA1;
    switch (arg.GetType()) {
    case kArgNetworkID: line += " id " + std::to_string(arg.GetNetworkID()); break;
    case kArgInt: line += " int " + std::to_string(arg.GetInt()); break;
    case kArgString: line += " \"" + std::string(static_cast<const char*>(*arg.GetString())) + "\""; break;
    default: break;
    }
    return line;
}

// Each received message makes exactly one call on the session.
TEST(HandshakeMessages, EachStepMakesOneSessionCall)
{
    struct Case
    {
        const char* name;
        // Takes the channel as a parameter because the result depends on it: the server link rows
        // expect user -1, while the name arriving on channel 2 expects user 2.
        std::function<std::unique_ptr<NetworkMessage>(int8_t channel)> receive;
        int8_t channel;
        const char* expected;
    };
    // Holds two control bytes and is longer than a name may be. The expected text lacks both bytes
    // but keeps the printable "[31m", and is 31 characters long. The limit thus applies to the
    // cleaned name; cutting to 31 first would have left 29.
    const std::string longName = "Sergeant\x01\x1B[31m Very-Long-Name-That-Goes-On-And-On";
    const std::vector<Case> cases = {
        {"4001 asks for the password",
         [](int8_t ch) { return Receive<PasswordRequestMessage>(Bytes({0xA1, 0x0F}), ch); }, kChannelServerLink,
         "state -1 3"},
        {"4002 admits with the id",
         [](int8_t ch) { return Receive<AdmissionMessage>(Bytes({0xA2, 0x0F, 0x02}), ch); }, kChannelServerLink,
         "state -1 5 id 2"},
        {"4003 closes with the reason",
         [](int8_t ch) { return Receive<DisconnectNoticeMessage>(Bytes({0xA3, 0x0F, 0x04}), ch); },
         kChannelServerLink, "disconnect -1 4"},
        {"3003 connects the sender with a clean, cut name",
         [&longName](int8_t ch) {
             return Receive<PlayerNameMessage>(Bytes(Written(PlayerNameMessage(String(longName.c_str())))), ch);
         },
         2, "state 2 5 \"Sergeant[31m Very-Long-Name-Tha\""},
    };
    for (const Case& c : cases) {
        phasetest::World world;
        auto message = c.receive(c.channel);
        ASSERT_TRUE(message && message->IsValid()) << c.name;
        phasetest::IdleDispatcher handler;
        message->Dispatch(handler);
        // An exact count, so a message that made the right call and then a second one would fail
        // too.
        ASSERT_EQ(world.mSession->mCalls.size(), 1u) << c.name;
        EXPECT_EQ(Describe(world.mSession->mCalls[0]), c.expected) << c.name;
    }
}

// 6002 hands the descriptor to the arbiter, which tells this machine (110);
// a file name that tries to leave its folder arrives as a plain name.
TEST(HandshakeMessages, GameSetupSelectsThePlainNamedMission)
{
    // The world has to exist before the message is dispatched, because the mission ends up in its
    // rules and the resulting message in its router.
    phasetest::World world;
    MissionDescriptor sent;
    sent.mValid = true;
    // The two names cover both separators, backslashes here and forward slashes in the terrain
    // name. What remains is the part after the last separator, with its extension: passwd.qve and
    // evil.tgf.
    sent.mMissionFile = "..\\..\\etc\\passwd.qve";
    sent.mTerrainFile = "/tmp/evil.tgf";
    sent.mForceCount = 2;
    auto message = Receive<GameSetupMessage>(Bytes(Written(GameSetupMessage(sent))), kChannelServerLink);
    ASSERT_TRUE(message && message->IsValid());
    phasetest::IdleDispatcher handler;
    message->Dispatch(handler);

    EXPECT_STREQ(static_cast<const char*>(world.Rules().mMission.mMissionFile), "passwd.qve");
    EXPECT_STREQ(static_cast<const char*>(world.Rules().mMission.mTerrainFile), "evil.tgf");
    // Exactly one message may be routed, and it must be addressed to the local machine. The ASSERT
    // guards the two element accesses that follow.
    ASSERT_EQ(world.mRouter->mRouted.size(), 1u);
    EXPECT_EQ(world.mRouter->mRouted[0].mNumber, kMsgSelectMission);
    EXPECT_EQ(world.mRouter->mRouted[0].mTarget.GetNetworkID(), kNetIdLocalMachine);
}

// Copies the texts into std::string so that whole lists can be compared by content in one
// EXPECT_EQ, which also checks their length and order.
std::vector<std::string> Texts(const std::vector<String>& texts)
{
    std::vector<std::string> out;
    for (const String& text : texts)
        out.emplace_back(static_cast<const char*>(text));
    return out;
}

// The counterpart of Receive for GameInfoReply, whose Decode also takes the sender's address. Port
// 2348 is the value later tests look for in the reply and in the handler's record. The default
// channel is the datagram one, the only one of the two tried here that yields a message.
std::unique_ptr<NetworkMessage> ReceiveInfo(const std::vector<uint8_t>& bytes, int8_t channel = kChannelDatagram)
{
    CommBuffer payload = Payload(bytes);
    return GameInfoReply::Decode(channel, std::make_unique<NetworkAddress>(nettest::Udp(2348)), payload);
}

TEST(GameInfoReplyMessage, TravelsOnlyAsADatagramAndKeepsItsExtension)
{
    GameInfo info;
    info.mGameName = "Ridge";
    info.mMapName = "Gorge";
    info.mGameTypeText = "Two sides";
    info.mPasswordRequired = true;
    info.mOpenForces = 2;
    // The control byte after "Bob" must be gone on arrival, so the received list is expected to
    // hold plain "Bob".
    info.mPlayerNames = {String("Ann"), String("Bob\x07")};
    info.mForceNames = {String("North"), String("South"), String("East")};
    const CommBuffer sent = Written(GameInfoReply(VersionNumber("1.01"), VersionNumber("1.01"), 777, info));

    EXPECT_FALSE(ReceiveInfo(Bytes(sent), 1)) << "a link message is no browser answer";
    auto message = ReceiveInfo(Bytes(sent));
    ASSERT_TRUE(message && message->IsValid());
    // The cast relies on Decode having built a GameInfoReply. The reference points into the object
    // owned by message, so message must stay alive for the checks below.
    const auto& reply = static_cast<const GameInfoReply&>(*message);
    EXPECT_EQ(reply.Status(), GameInfoReply::kStatusGame);
    EXPECT_EQ(reply.Value(), 777u);
    EXPECT_STREQ(static_cast<const char*>(reply.Info().mGameName), "Ridge");
    EXPECT_FALSE(reply.Info().mInProgress);
    EXPECT_TRUE(reply.Info().mPasswordRequired);
    EXPECT_EQ(reply.Info().mOpenForces, 2);
    EXPECT_EQ(Texts(reply.Info().mPlayerNames), (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(Texts(reply.Info().mForceNames), (std::vector<std::string>{"North", "South", "East"}));
    ASSERT_NE(reply.Sender(), nullptr);
    EXPECT_EQ(reply.Sender()->Port(), 2348);
}

// The limit is four names in each list, enforced when reading and when writing. A reply over the
// limit still decodes to an object, but one that is not valid.
TEST(GameInfoReplyMessage, MoreThanFourNamesAreRefused)
{
    // Library fields (status 4, 1.01, 1.01, flag, stamp), three empty texts,
    // the flags and open forces, then the player count.
    const std::vector<uint8_t> head = Bytes({0xF4, 0x03, 0x04, 0x01, 0x01, 0x00, 0x01, 0x01, 0x00, 0x00,
                                             0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                             0x00, 0x00, 0x01});
    struct Case
    {
        const char* name;
        int players;
        int forces;
        bool valid;
    };
    // Four is the last accepted count and five the first refused one, tried for each list
    // separately. 255 is the largest value the count byte can hold.
    const Case cases[] = {
        {"four and four", 4, 4, true},
        {"five players", 5, 0, false},
        {"five forces", 0, 5, false},
        {"255 players", 255, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = head;
        bytes.push_back(static_cast<uint8_t>(c.players));
        // Each name is three bytes, a u16 length of 1 and one letter. All announced names are
        // really there, 765 bytes for 255 players, so a refusal comes from the count and not from
        // the data running out.
        for (int i = 0; i < c.players; ++i)
            bytes.insert(bytes.end(), {0x01, 0x00, 'p'});
        bytes.push_back(static_cast<uint8_t>(c.forces));
        for (int i = 0; i < c.forces; ++i)
            bytes.insert(bytes.end(), {0x01, 0x00, 'f'});
        auto message = ReceiveInfo(bytes);
        ASSERT_TRUE(message) << c.name;
        EXPECT_EQ(message->IsValid(), c.valid) << c.name;
    }
    GameInfo tooMany;
    tooMany.mPlayerNames.assign(5, String("x"));
    CommBuffer out;
    EXPECT_FALSE(GameInfoReply(VersionNumber("1.01"), VersionNumber("1.01"), 1, tooMany).Write(out));
}

// A host in the lobby with two players and a mission of three forces.
TEST(GameInfoReplyMessage, CollectsTheHostsGame)
{
    phasetest::World world;
    // Declared after the world because it works on the world's application, which also means it is
    // destroyed first.
    OptionsScope options(world.mApp);
    options.Get().mGameName = "Evening game";
    RulesEngine& rules = world.Rules();
    // The ids 0 and 2 leave a gap at 1. The expected list is "Host", "Cy", so the names are
    // packed, with no blank entry for the free id.
    rules.AddPlayer(0, "Host");
    rules.AddPlayer(2, "Cy");
    rules.mPasswordRequired = true;
    rules.mMission.mValid = true;
    rules.mMission.mForceCount = 3;
    rules.mMission.mNameKey = "GorgeName";
    for (int i = 0; i < 3; ++i)
        rules.mMission.mForceNameKey[i] = i == 0 ? "Blue" : i == 1 ? "Red" : "Green";
    world.mSession->mPhase = MultiplayerSession::kPhaseLobby;

    // Built without a GameInfo, the reply gathers its contents from the host's current options,
    // rules and session. Those must therefore be filled in before this line.
    GameInfoReply inLobby(VersionNumber("1.01"), VersionNumber("1.01"), 5);
    ASSERT_TRUE(inLobby.IsValid());
    EXPECT_FALSE(inLobby.Info().mInProgress);
    EXPECT_TRUE(inLobby.Info().mPasswordRequired);
    EXPECT_STREQ(static_cast<const char*>(inLobby.Info().mGameName), "Evening game");
    EXPECT_STREQ(static_cast<const char*>(inLobby.Info().mMapName), "GorgeName");
    EXPECT_EQ(Texts(inLobby.Info().mPlayerNames), (std::vector<std::string>{"Host", "Cy"}));
    EXPECT_EQ(Texts(inLobby.Info().mForceNames), (std::vector<std::string>{"Blue", "Red", "Green"}));

    // Briefing already counts as in progress; in the lobby the same game did not.
    world.mSession->mPhase = MultiplayerSession::kPhaseBriefing;
    EXPECT_TRUE(GameInfoReply(VersionNumber("1.01"), VersionNumber("1.01"), 5).Info().mInProgress);

    delete world.mApp.mSession;
    // Cleared together with the delete, so that the reply built next finds a null session instead
    // of a pointer to freed memory.
    world.mApp.mSession = nullptr;
    EXPECT_FALSE(GameInfoReply(VersionNumber("1.01"), VersionNumber("1.01"), 5).IsValid()) << "no session";
}

// 12002 moves this machine's session into the phase (the game phase starts
// a joining machine at stage 2); a phase outside 0..3 never arrives.
TEST(HandshakeMessages, PhaseMessageSwitchesTheSessionPhase)
{
    phasetest::World world;
    world.Rules().SetSessionMode(kSessionNetworked, false);
    // Starts in a phase other than the one in the message, so that the change to the game phase
    // can be seen.
    world.mSession->mPhase = MultiplayerSession::kPhaseBriefing;
    auto message = Receive<PhaseMessage>(Bytes({0xE2, 0x2E, 0x03}), kChannelServerLink);
    ASSERT_TRUE(message && message->IsValid());
    phasetest::IdleDispatcher handler;
    message->Dispatch(handler);
    EXPECT_EQ(world.mSession->mPhase, MultiplayerSession::kPhaseGame);
    // The whole list is compared: stage 2 must be entered once, with no other stage before or
    // after it.
    EXPECT_EQ(world.mSession->mStages, std::vector<int>{2});
}

// What the browser screen is shown, recorded.
class RecordingInfoHandler : public GameInfoHandler
{
public:
    // Records "port ping name", with port 0 for a null sender. The text is copied out, so nothing
    // here refers to the reply or the address after the call returns.
    void ShowGameInfo(const NetworkAddress* sender, const GameInfoReply& reply, uint32_t pingMs) override
    {
        mShown.push_back(std::to_string(sender != nullptr ? sender->Port() : 0) + " " + std::to_string(pingMs) +
                         " " + static_cast<const char*>(reply.Info().mGameName));
    }
    std::vector<std::string> mShown;
};

// An answer reaches the handler of the query that received it, with no
// screen or application involved; any other receiver drops it.
TEST(GameInfoReplyMessage, ReachesOnlyTheHandlerOfItsQuery)
{
    // The ping shown is the clock's reading minus the stamp carried in the reply: 5000 - 4200 =
    // 800. With a fixed clock the recorded line can be compared exactly.
    nettest::FakeClock clock(1000, 5000);
    GameInfo info;
    info.mGameName = "Ridge";
    const std::vector<uint8_t> bytes =
        Bytes(Written(GameInfoReply(VersionNumber("1.01"), VersionNumber("1.01"), 4200, info)));
    // Decodes a new message for each receiver. A failed ASSERT inside a lambda leaves only the
    // lambda, so the checks after the call still run.
    auto deliver = [&](MessageDispatcher& receiver) {
        auto message = ReceiveInfo(bytes);
        ASSERT_TRUE(message && message->IsValid());
        message->Dispatch(receiver);
    };

    // Declared before the query that holds its address, so it is destroyed after it.
    RecordingInfoHandler browser;
    InfoQuery query(nettest::Udp(0), &GameInfoReply::Decode, 0, &browser);
    InfoQuery noHandler(nettest::Udp(0), &GameInfoReply::Decode, 0);
    phasetest::IdleDispatcher manager;
    // The two receivers without a handler come first, so the empty list proves that both dropped
    // the answer before the right query gets it.
    deliver(manager);
    deliver(noHandler);
    EXPECT_TRUE(browser.mShown.empty());
    deliver(query);
    EXPECT_EQ(browser.mShown, std::vector<std::string>{"2348 800 Ridge"});
}

} // namespace handshaketest
