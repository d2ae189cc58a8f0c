/*
 * Tests how sessions are found on a local network, from the bytes of single messages up to whole
 * exchanges over loopback sockets. A SessionAnnouncer announces its game when created, answers
 * queries while it is polled and withdraws the game on Stop; a SessionBrowser sends queries and
 * keeps the records it hears. InfoQuery and InfoResponder exchange a time stamp in a similar way.
 * Tests of the record rules call the browser's handlers directly and need no traffic. Fake clocks
 * and an override of the interface list stand in for the machine's own where a result depends on
 * them.
 */
#include "NetTestMessages.h"
#include "NetTestSupport.h"

#include "net/CommBuffer.h"
#include "net/DataPortMessage.h"
#include "net/InfoQuery.h"
#include "net/InfoQueryMessage.h"
#include "net/InfoReplyMessage.h"
#include "net/InfoResponder.h"
#include "net/NetworkHost.h"
#include "net/ReceivedPacket.h"
#include "net/SessionAnnouncer.h"
#include "net/SessionBrowser.h"
#include "net/SessionQueryMessage.h"
#include "net/SessionRecordMessage.h"
#include "net/SessionWithdrawnMessage.h"
#include "net/VersionPairMessage.h"
#include "platform/winsock/LocalInterfaces.h"

#include <gtest/gtest.h>

using nettest::Bytes;
using nettest::PumpUntil;
using nettest::Udp;

namespace {

// Nonzero, because 0 means any kind in a query or a browser and makes an announcer invalid.
constexpr uint8_t kGameKind = 4;
const char* const kLoopbackBroadcast = "127.255.255.255";

// A failed write is reported as a test failure, but the buffer is still returned and the caller
// goes on with whatever it holds.
CommBuffer Encoded(const NetworkMessage& m)
{
    CommBuffer b;
    EXPECT_TRUE(m.Write(b));
    return b;
}

// Gives the port the system picked for a link bound to port 0. The link must have a socket, since
// the pointer is used without a check.
uint16_t PortOf(Connection* link)
{
    return link->Socket()->LocalAddress().Port();
}

// The announced addresses of a host at 127.0.0.1.
SessionRecord LoopbackRecord()
{
    NetworkHost host("127.0.0.1", 1);
    SessionRecord r;
    r.kind = kGameKind;
    r.name = "Test Game";
    // The order of the three addresses matters: MakeAnnouncer passes them on by index, and tests
    // later look up the TCP address at 1 and the auxiliary one at 2.
    r.addresses[0] = host.MakeUdpAddressResolved(2348);
    r.addresses[1] = host.MakeTcpAddress(2346);
    r.addresses[2] = host.AuxTcpAddress();
    return r;
}

// Binds to a port picked by the system, so several announcers can run side by side, and broadcasts
// to announceTo on the loopback. Creating one already sends an announcement there, so a test that
// counts packets has to allow for it.
std::unique_ptr<SessionAnnouncer> MakeAnnouncer(uint8_t kind, const char* name, uint16_t announceTo)
{
    const SessionRecord r = LoopbackRecord();
    return std::make_unique<SessionAnnouncer>(kind, String(name), r.addresses[0], r.addresses[1], r.addresses[2],
                                              Udp(announceTo, kLoopbackBroadcast), Udp(0));
}

// Takes a reply that came by datagram with a known sender and returns null otherwise. The sender
// is moved into the reply, which owns it from then on.
std::unique_ptr<NetworkMessage> DecodeTestReply(int8_t channel, std::unique_ptr<NetworkAddress> sender,
                                                CommBuffer& payload)
{
    if (channel != kChannelDatagram || !sender)
        return nullptr;
    return std::make_unique<nettest::TestInfoReply>(std::move(sender), payload);
}

// Records the replies an InfoQuery decodes.
class RecordingQuery : public InfoQuery
{
public:
    // Passes its own decoder to InfoQuery, so that replies become RecordedReply objects, which
    // store their value in this query when they are dispatched.
    RecordingQuery() : InfoQuery(Udp(0), &DecodeRecorded, 0) {}
    static std::unique_ptr<NetworkMessage> DecodeRecorded(int8_t channel, std::unique_ptr<NetworkAddress> sender,
                                                          CommBuffer& payload);
    std::vector<uint32_t> values;
};

class RecordedReply : public InfoReplyMessage
{
public:
    using InfoReplyMessage::InfoReplyMessage;
    std::unique_ptr<NetworkMessage> Clone() const override { return std::make_unique<RecordedReply>(*this); }
    // The handler arrives as the general type, and the cast finds the recording query behind it.
    // With another handler the value is dropped quietly.
    void Dispatch(MessageDispatcher& handler) override
    {
        if (auto* query = dynamic_cast<RecordingQuery*>(&handler))
            query->values.push_back(Value());
    }
};

std::unique_ptr<NetworkMessage> RecordingQuery::DecodeRecorded(int8_t channel, std::unique_ptr<NetworkAddress> sender,
                                                               CommBuffer& payload)
{
    if (channel != kChannelDatagram || !sender)
        return nullptr;
    return std::make_unique<RecordedReply>(std::move(sender), payload);
}

} // namespace

TEST(LibraryMessages, WireForms)
{
    // The 16-bit type comes first, low byte first: F5 03 is 0x03F5 = 1013. The stamp 1000 follows
    // in four bytes as E8 03 00 00.
    EXPECT_EQ(Bytes(Encoded(InfoQueryMessage(1000))), Bytes({0xF5, 0x03, 0xE8, 0x03, 0x00, 0x00}));
    EXPECT_EQ(Bytes(Encoded(VersionPairMessage(VersionNumber("1.01"), VersionNumber("1.00")))),
              Bytes({0xF0, 0x03, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00}));
    EXPECT_EQ(Bytes(Encoded(SessionQueryMessage(4))), Bytes({0xE9, 0x03, 0x04}));
    EXPECT_EQ(Bytes(Encoded(SessionWithdrawnMessage())), Bytes({0xEB, 0x03}));
    SessionRecord empty;
    empty.kind = 4;
    empty.name = "";
    EXPECT_EQ(Bytes(Encoded(SessionRecordMessage(empty))),
              Bytes({0xEA, 0x03, 0x02, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}));
    // The value 77 fills the last four bytes as 4D 00 00 00, which the truncation test below cuts
    // off.
    EXPECT_EQ(Bytes(Encoded(InfoReplyMessage(4, VersionNumber(1, 1), VersionNumber(1, 0), 77))),
              Bytes({0xF4, 0x03, 0x04, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x4D, 0x00, 0x00, 0x00}));
    // An address that is not set takes a single zero byte after the type.
    EXPECT_EQ(Bytes(Encoded(DataPortMessage(NetworkAddress()))), Bytes({0x01, 0x00, 0x00}));
}

TEST(LibraryMessages, InvalidRepliesAreNeverSent)
{
    // Made from status 0 and default versions, the reply is invalid. Write checks this itself, so
    // a caller that does not ask IsValid first still gets no bytes to send.
    InfoReplyMessage zero(0, VersionNumber(), VersionNumber(), 1);
    EXPECT_FALSE(zero.IsValid());
    CommBuffer b;
    EXPECT_FALSE(zero.Write(b));
}

TEST(LibraryMessages, DecodersAcceptOnlyTheirLinks)
{
    const CommBuffer dataPort = Encoded(DataPortMessage(Udp(5)));
    const CommBuffer query = Encoded(InfoQueryMessage(1));
    struct Case
    {
        const char* name;
        MessageDecoder decoder;
        const CommBuffer* payload;
        int8_t channel;
        bool withSender;
        bool accepted;
    };
    // Type 1 is accepted from a client's stream link, such as id 3, but not from id 32, the server
    // link or a datagram. The query works the other way round: it needs both the datagram link and
    // a sender.
    const Case cases[] = {
        {"type 1 from a client link", &DataPortMessage::Decode, &dataPort, 3, false, true},
        {"type 1 on the server link", &DataPortMessage::Decode, &dataPort, kChannelServerLink, false, false},
        {"type 1 by datagram", &DataPortMessage::Decode, &dataPort, kChannelDatagram, true, false},
        {"type 1 from id 32", &DataPortMessage::Decode, &dataPort, 32, false, false},
        {"1013 by datagram", &InfoQueryMessage::Decode, &query, kChannelDatagram, true, true},
        {"1013 without sender", &InfoQueryMessage::Decode, &query, kChannelDatagram, false, false},
        {"1013 on a stream", &InfoQueryMessage::Decode, &query, 1, false, false},
    };
    for (const Case& c : cases) {
        // Copied because decoding moves the read position and several rows share one payload.
        CommBuffer payload = *c.payload;
        std::unique_ptr<NetworkAddress> sender;
        if (c.withSender)
            sender = std::make_unique<NetworkAddress>(Udp(77));
        std::unique_ptr<NetworkMessage> m = c.decoder(c.channel, std::move(sender), payload);
        // A decoder may refuse by returning null or by returning a message that is not valid, and
        // either counts as refused.
        EXPECT_EQ(m != nullptr && m->IsValid(), c.accepted) << c.name;
    }
}

TEST(LibraryMessages, TruncatedRepliesAreDropped)
{
    CommBuffer full = Encoded(InfoReplyMessage(4, VersionNumber(1, 1), VersionNumber(1, 0), 77));
    CommBuffer cut;
    // Cuts the 14 bytes down to 10, which removes the whole value and leaves the fields before it
    // intact.
    cut.Assign(static_cast<uint16_t>(full.Size() - 4), full.Data(), false);
    InfoReplyMessage truncated(std::make_unique<NetworkAddress>(Udp(1)), cut);
    EXPECT_FALSE(truncated.IsValid());
    InfoReplyMessage whole(std::make_unique<NetworkAddress>(Udp(1)), full);
    ASSERT_TRUE(whole.IsValid());
    EXPECT_EQ(whole.Status(), 4);
    EXPECT_EQ(whole.Value(), 77U);
    EXPECT_TRUE(whole.Second() == VersionNumber(1, 0));

    CommBuffer shortPair;
    // One byte short of the eight that a version pair takes, so the second version is incomplete.
    const std::vector<uint8_t> bytes = Bytes({0xF0, 0x03, 0x01, 0x01, 0x00, 0x01, 0x00});
    shortPair.Assign(static_cast<uint16_t>(bytes.size()), bytes.data(), false);
    EXPECT_FALSE(VersionPairMessage(1, shortPair).IsValid());
}

TEST(SessionBrowser, RecordsFilteredByKind)
{
    struct Case
    {
        uint8_t browserKind;
        uint8_t recordKind;
        bool kept;
    };
    const Case cases[] = {{4, 3, false}, {0, 3, true}, {4, 4, true}};
    for (const Case& c : cases) {
        SessionBrowser browser(c.browserKind, Udp(1), Udp(0), false);
        ASSERT_TRUE(browser.IsOpen());
        SessionRecord r = LoopbackRecord();
        r.kind = c.recordKind;
        CommBuffer payload = Encoded(SessionRecordMessage(r));
        ReceivedPacket packet(Udp(2347), payload);
        // Decode returns a message for each row, the unwanted kind included. The kind is compared
        // when the message is dispatched, so a refusal shows only in the records and the changed
        // flag.
        std::unique_ptr<NetworkMessage> m = browser.Decode(packet);
        ASSERT_NE(m, nullptr);
        m->Dispatch(browser);
        EXPECT_EQ(browser.Records().size(), c.kept ? 1U : 0U) << int(c.browserKind) << " " << int(c.recordKind);
        EXPECT_EQ(browser.IsChanged(), c.kept);
    }
}

TEST(SessionBrowser, OneRecordPerHostAndALimitOnRecords)
{
    SessionBrowser browser(0, Udp(1), Udp(0), false);
    const SessionRecord r = LoopbackRecord();
    browser.OnSessionRecord(Udp(2347), 4, String("first"), r.addresses[0], r.addresses[1], r.addresses[2]);
    browser.OnSessionRecord(Udp(2347), 4, String("second"), r.addresses[0], r.addresses[1], r.addresses[2]);
    ASSERT_EQ(browser.Records().size(), 1U);
    // A later record from the same address replaces the earlier one.
    EXPECT_TRUE(browser.Records().begin()->second->name == "second");
    // Another port of the same machine replaces its record.
    browser.OnSessionRecord(Udp(2400), 4, String("third"), r.addresses[0], r.addresses[1], r.addresses[2]);
    ASSERT_EQ(browser.Records().size(), 1U);
    EXPECT_EQ(browser.Records().begin()->first.Port(), 2400);

    for (int i = 0; i < 100; ++i) {
        const std::string host = "10.0.0." + std::to_string(i + 1);
        browser.OnSessionRecord(Udp(2347, host.c_str()), 4, String("x"), r.addresses[0], r.addresses[1],
                                r.addresses[2]);
    }
    EXPECT_EQ(browser.Records().size(), SessionBrowser::kMaxRecords);
    // The count drops, so the record from port 2400 was still listed after the hundred hosts: a
    // full list turns newcomers away and does not push out older entries.
    browser.OnSessionWithdrawn(Udp(2400));
    EXPECT_EQ(browser.Records().size(), SessionBrowser::kMaxRecords - 1);
    browser.ClearChanged();
    // Nothing is listed for this host, so its withdrawal must leave the changed flag clear.
    browser.OnSessionWithdrawn(Udp(9999, "10.9.9.9"));
    EXPECT_FALSE(browser.IsChanged());
    browser.ClearRecords();
    EXPECT_TRUE(browser.Records().empty());
    // The flag was clear just before, so emptying the list is what sets it.
    EXPECT_TRUE(browser.IsChanged());
}

TEST(SessionBrowser, RecordOfAnotherFormatIsDropped)
{
    SessionBrowser browser(0, Udp(1), Udp(0), false);
    CommBuffer payload = Encoded(SessionRecordMessage(LoopbackRecord()));
    std::vector<uint8_t> bytes = Bytes(payload);
    // Byte 2, the first after the type, holds the record's format, which is written as 2. Changing
    // it to 1 leaves the other bytes as they were, so the refusal comes from the format alone.
    bytes[2] = 1;
    CommBuffer changed;
    changed.Assign(static_cast<uint16_t>(bytes.size()), bytes.data(), false);
    ReceivedPacket packet(Udp(2347), changed);
    EXPECT_EQ(browser.Decode(packet), nullptr);
    // Only from a datagram link.
    ReceivedPacket stream(1, payload);
    EXPECT_EQ(browser.Decode(stream), nullptr);
}

TEST(SessionAnnouncer, AnswersQueriesOfItsKindOrAnyKind)
{
    SessionBrowser listener(0, Udp(1), Udp(0), false);
    // The opening announcement goes to the listener's port, so the asker cannot mistake it for an
    // answer.
    auto announcer = MakeAnnouncer(kGameKind, "Kinds", PortOf(listener.Link()));
    ASSERT_TRUE(announcer->IsOpen());
    Connection asker(Udp(0), kChannelDatagram);
    const NetworkAddress to = Udp(PortOf(announcer->Link()));
    struct Case
    {
        uint8_t kind;
        bool answered;
    };
    for (const Case c : {Case{0, true}, Case{4, true}, Case{5, false}}) {
        const SessionQueryMessage q(c.kind);
        ASSERT_TRUE(asker.Send(to, &q));
        asker.Service();
        // That a kind is not answered can be shown only by waiting in vain, so that row gets the
        // short limit of 200. The others stop as soon as an answer arrives.
        bool answered = PumpUntil([&] { return asker.ReceivedCount() > 0; },
                                  [&] {
                                      announcer->Poll();
                                      asker.Service();
                                  },
                                  c.answered ? 2000 : 200);
        EXPECT_EQ(answered, c.answered) << int(c.kind);
        // Empties the queue, so an answer to this kind is not counted for the next one.
        std::unique_ptr<ReceivedPacket> p;
        while (asker.TakeReceived(&p)) {
        }
    }
    EXPECT_FALSE(MakeAnnouncer(0, "no kind", 1)->IsValid());
}

TEST(SessionAnnouncer, RepliesAreRateLimited)
{
    SessionBrowser listener(0, Udp(1), Udp(0), false);
    auto announcer = MakeAnnouncer(kGameKind, "Limited", PortOf(listener.Link()));
    Connection asker(Udp(0), kChannelDatagram);
    // Holds the time still, so the thirty queries fall into one rate window however long the loops
    // take.
    nettest::FakeClock clock;
    const NetworkAddress to = Udp(PortOf(announcer->Link()));
    const SessionQueryMessage q(0);
    int sent = 0;
    int answers = 0;
    auto drain = [&] {
        std::unique_ptr<ReceivedPacket> p;
        while (asker.TakeReceived(&p))
            ++answers;
    };
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(asker.Send(to, &q));
        asker.Service();
        ++sent;
    }
    // Waits for one answer more than the limit allows. When the limiter works the wait runs out,
    // and the exact count is checked afterwards.
    PumpUntil([&] { return answers >= ReplyRateLimiter::kDefaultPerSource + 1; },
              [&] {
                  announcer->Poll();
                  asker.Service();
                  drain();
              },
              300);
    EXPECT_EQ(answers, ReplyRateLimiter::kDefaultPerSource);
    // A new second, new answers.
    clock.SetMilliseconds(7000);
    ASSERT_TRUE(asker.Send(to, &q));
    asker.Service();
    ASSERT_TRUE(PumpUntil([&] { return answers == ReplyRateLimiter::kDefaultPerSource + 1; },
                          [&] {
                              announcer->Poll();
                              asker.Service();
                              drain();
                          }));
}

TEST(ReplyRateLimiter, LimitsPerSourceAndInTotal)
{
    nettest::FakeClock clock(0, 100);
    // Allows two answers per source and three in total within a window of 1000 milliseconds.
    ReplyRateLimiter limiter(2, 3);
    EXPECT_TRUE(limiter.Allow(1));
    EXPECT_TRUE(limiter.Allow(1));
    // A refused request does not use up the total. If it did, source 2 on the next line would be
    // the fourth request and would be refused as well.
    EXPECT_FALSE(limiter.Allow(1));
    EXPECT_TRUE(limiter.Allow(2));
    EXPECT_FALSE(limiter.Allow(3)); // total reached
    // The window opened at 100, so 1099 is its last millisecond and 1100 opens a new one with
    // fresh counts.
    clock.SetMilliseconds(1099);
    EXPECT_FALSE(limiter.Allow(3));
    clock.SetMilliseconds(1100);
    EXPECT_TRUE(limiter.Allow(1));
    // Across the wrap of the millisecond counter.
    clock.SetMilliseconds(0xFFFFFF00U);
    EXPECT_TRUE(limiter.Allow(1));
    EXPECT_TRUE(limiter.Allow(1));
    // Unsigned subtraction works across the wrap: 0x10 - 0xFFFFFF00 is 0x110, or 272 ms, which is
    // still the same window. At 0x400 the difference is 0x500, or 1280 ms, and a new window
    // starts.
    clock.SetMilliseconds(0x00000010U);
    EXPECT_FALSE(limiter.Allow(1));
    clock.SetMilliseconds(0x00000400U);
    EXPECT_TRUE(limiter.Allow(1));
}

TEST(Discovery, BrowserFindsAnAnnouncerByBroadcastAndForgetsItWhenItStops)
{
    // The browser broadcasts on the loopback; the announcer answers it and
    // also announces itself there when it starts.
    SessionBrowser browser(kGameKind, Udp(1), Udp(0), false);
    ASSERT_TRUE(browser.IsOpen());
    auto announcer = MakeAnnouncer(kGameKind, "Found", PortOf(browser.Link()));
    ASSERT_TRUE(announcer->IsOpen());
    ASSERT_TRUE(PumpUntil([&] { return browser.Records().size() == 1; },
                          [&] {
                              announcer->Poll();
                              browser.Poll();
                          }));
    // Drops the record from the opening announcement, so the next one has to be an answer to the
    // query.
    browser.ClearRecords();
    ASSERT_TRUE(browser.SendQuery(Udp(PortOf(announcer->Link()), kLoopbackBroadcast)));
    ASSERT_TRUE(PumpUntil([&] { return browser.Records().size() == 1; },
                          [&] {
                              browser.Poll();
                              announcer->Poll();
                          }));
    // Refers to an entry inside the browser's map, so it holds only as long as that record stays
    // listed. It is not used after Stop, which leads to the removal.
    const auto& entry = *browser.Records().begin();
    EXPECT_EQ(entry.first.Port(), PortOf(announcer->Link()));
    EXPECT_TRUE(entry.second->name == "Found");
    EXPECT_EQ(entry.second->kind, kGameKind);
    EXPECT_EQ(entry.second->addresses[1].Port(), 2346);
    EXPECT_EQ(entry.second->addresses[2].Port(), NetworkHost::kAuxPort);

    // Stopping sends exactly one withdrawal before the port closes.
    announcer->Stop();
    EXPECT_FALSE(announcer->IsOpen());
    ASSERT_TRUE(PumpUntil([&] { return browser.Records().empty(); }, [&] { browser.Poll(); }));
    for (int i = 0; i < 20; ++i)
        browser.Poll();
    EXPECT_EQ(browser.Link()->ReceivedCount(), 0U);
}

TEST(Discovery, StopSendsExactlyOneWithdrawal)
{
    // A plain link is used in place of a browser so that the packets themselves can be counted. It
    // is bound to any address so that it also receives broadcasts.
    Connection listener(Udp(0, "0.0.0.0"), kChannelDatagram);
    auto announcer = MakeAnnouncer(kGameKind, "Stop", PortOf(&listener));
    announcer->Stop();
    // A second Stop must send nothing more.
    announcer->Stop();
    std::vector<uint16_t> types;
    // Waits for a third packet that must not come, so a passing run uses up the whole limit. The
    // two expected packets are the announcement made on creation and the withdrawal from the first
    // Stop.
    PumpUntil([&] { return types.size() >= 3; },
              [&] {
                  listener.Service();
                  std::unique_ptr<ReceivedPacket> p;
                  while (listener.TakeReceived(&p)) {
                      uint16_t type = 0;
                      p->Payload().ReadUShort(&type);
                      types.push_back(type);
                  }
              },
              300);
    EXPECT_EQ(types, (std::vector<uint16_t>{SessionRecordMessage::kType, SessionWithdrawnMessage::kType}));
}

TEST(Discovery, InformationQueryIsAnsweredWithItsTimeStamp)
{
    // The fixed reading 123456 becomes the stamp of the query. The responder hands it to the
    // function below, the reply carries it back, and the query's decoder turns that reply into one
    // that records the value.
    nettest::FakeClock clock(0, 123456);
    InfoResponder responder(Udp(0), [](uint32_t stamp) {
        return std::make_unique<nettest::TestInfoReply>(4, VersionNumber("1.01"), VersionNumber("1.00"), stamp);
    });
    ASSERT_TRUE(responder.IsOpen());
    RecordingQuery query;
    ASSERT_TRUE(query.IsOpen());
    ASSERT_TRUE(query.Send(Udp(PortOf(responder.Link()))));
    ASSERT_TRUE(PumpUntil([&] { return query.values.size() == 1; },
                          [&] {
                              query.Poll();
                              responder.Poll();
                          }));
    EXPECT_EQ(query.values[0], 123456U);
}

TEST(Discovery, EndpointsOnAPortInUseAreInvalid)
{
    SessionBrowser first(kGameKind, Udp(1), Udp(0), false);
    // The first browser holds this port, so the second cannot bind and has no socket. Its methods
    // must still be callable: SendQuery returns false, and Poll has to cope without a link.
    SessionBrowser second(kGameKind, Udp(1), Udp(PortOf(first.Link())), false);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_FALSE(second.IsValid());
    EXPECT_FALSE(second.SendQuery(Udp(5)));
    second.Poll();
    // A TCP address is the wrong kind for an endpoint that works by datagram, so neither the
    // responder nor the query below opens.
    InfoResponder responder(nettest::Tcp(0), nullptr);
    EXPECT_FALSE(responder.IsOpen());
    InfoQuery query(nettest::Tcp(0), &DecodeTestReply, 0);
    EXPECT_FALSE(query.IsOpen());
    EXPECT_FALSE(query.Send(Udp(5)));
}

TEST(Discovery, LimitedBroadcastReachesEachInterfaceBroadcastAddress)
{
    // The browser asks 255.255.255.255 as the game does; the socket layer
    // sends it to the broadcast address of each interface (here only the
    // loopback's 127.255.255.255).
    SessionBrowser listener(0, Udp(1), Udp(0), false);
    auto announcer = MakeAnnouncer(kGameKind, "Limited broadcast", PortOf(listener.Link()));
    NetworkHost host("127.0.0.1", 0);
    // The test calls neither SendQuery nor Refresh, and the announcement goes to the listener's
    // port. The record can therefore come only from a query that the browser sends on its own,
    // having been created with true as its last argument.
    SessionBrowser browser(kGameKind, host.MakeBroadcastAddress(PortOf(announcer->Link())), Udp(0), true);
    ASSERT_TRUE(browser.IsOpen());
    // The stored address stays the limited broadcast; interface addresses take its place only when
    // the query is sent.
    EXPECT_STREQ(browser.QueryAddress().Host(), "255.255.255.255");
    ASSERT_TRUE(PumpUntil([&] { return browser.Records().size() == 1; },
                          [&] {
                              browser.Poll();
                              announcer->Poll();
                          }));
    EXPECT_TRUE(browser.Records().begin()->second->name == "Limited broadcast");
}

// Two copies on one machine: the host's announcer holds the announce port
// on any address, the second copy's browser another port. Where the
// broadcast never comes back to this machine (no network but the loopback,
// or a firewall that drops it; here an address that reaches nobody), the
// browser's Refresh still finds the game on the loopback.
TEST(Discovery, RefreshFindsAGameOnThisMachineWhenTheBroadcastDoesNotComeBack)
{
    // The announcer's own announcement goes to a listener of no interest.
    SessionBrowser elsewhere(0, Udp(1), Udp(0), false);
    auto host = MakeAnnouncer(kGameKind, "Here", PortOf(elsewhere.Link()));
    ASSERT_TRUE(host->IsOpen());
    // Names under .invalid are reserved and do not resolve, so a query to this address is lost.
    // The port is the real one, and it is where Refresh has to look on the loopback.
    const NetworkAddress nowhere(kAddressUdp, "nowhere.invalid", PortOf(host->Link()));
    SessionBrowser second(kGameKind, nowhere, Udp(0), false);
    ASSERT_TRUE(second.IsOpen());
    second.Refresh();
    ASSERT_TRUE(PumpUntil([&] { return second.Records().size() == 1; },
                          [&] {
                              second.Poll();
                              host->Poll();
                          }));
    const auto& entry = *second.Records().begin();
    EXPECT_STREQ(entry.first.Host(), "127.0.0.1");
    EXPECT_EQ(entry.first.Port(), PortOf(host->Link()));
    EXPECT_TRUE(entry.second->name == "Here");
    EXPECT_STREQ(entry.second->addresses[1].Host(), "127.0.0.1");
}

// The second copy's browser on this machine cannot have the announce port
// (the host holds it), so the withdrawal's broadcast never reaches it: the
// host also tells the browsers that asked it, and the game leaves their
// lists when the host stops.
TEST(Discovery, ABrowserOnAnotherPortThatAskedHearsTheWithdrawal)
{
    SessionBrowser elsewhere(0, Udp(1), Udp(0), false);
    auto host = MakeAnnouncer(kGameKind, "Leaving", PortOf(elsewhere.Link()));
    ASSERT_TRUE(host->IsOpen());
    SessionBrowser second(kGameKind, Udp(PortOf(host->Link())), Udp(0), false);
    ASSERT_TRUE(second.IsOpen());
    // Asking is what makes this browser known to the host, so it must happen, and be answered,
    // before Stop.
    second.Refresh();
    ASSERT_TRUE(PumpUntil([&] { return second.Records().size() == 1; },
                          [&] {
                              second.Poll();
                              host->Poll();
                          }));
    host->Stop();
    // The host is not polled again, so it has to send the withdrawal within Stop itself.
    EXPECT_TRUE(PumpUntil([&] { return second.Records().empty(); }, [&] { second.Poll(); }, 60000));
}

// A game on this machine answers both the broadcast (from the machine's own
// address) and the loopback query: the browser keeps one record of it.
// Other machines keep a record each.
namespace discoverytest {

// This machine has the loopback and the LAN address 192.0.2.7 while it
// lives.
struct ThisMachineOnALan
{
    // Replaces the interface list through a global function and not per browser, so a test creates
    // this object before its browser and keeps it until the browser is gone.
    ThisMachineOnALan()
    {
        LocalInterface lo;
        // Addresses are kept in network byte order: htonl converts the constant, and inet_addr
        // already returns that order.
        lo.address = htonl(INADDR_LOOPBACK);
        lo.up = true;
        lo.loopback = true;
        LocalInterface lan;
        lan.address = inet_addr("192.0.2.7");
        lan.broadcast = inet_addr("192.0.2.255");
        lan.up = true;
        lan.hasBroadcast = true;
        SetLocalInterfacesOverride({lo, lan});
    }
    // Goes back to the loopback alone, not to the system's real interfaces, so the tests that
    // follow do not depend on the machine's network.
    ~ThisMachineOnALan() { nettest::UseLoopbackInterfacesOnly(); }
};

} // namespace discoverytest

using discoverytest::ThisMachineOnALan;

TEST(SessionBrowser, AnswersFromTheLoopbackAndThisMachinesAddressAreOneGame)
{
    const ThisMachineOnALan machine;
    SessionBrowser browser(kGameKind, Udp(1), Udp(0), false);
    const SessionRecord r = LoopbackRecord();
    browser.OnSessionRecord(Udp(2347, "192.0.2.7"), kGameKind, String("mine"), r.addresses[0], r.addresses[1],
                            r.addresses[2]);
    browser.OnSessionRecord(Udp(2347, "127.0.0.1"), kGameKind, String("mine"), r.addresses[0], r.addresses[1],
                            r.addresses[2]);
    // Both senders are addresses of this machine under the override, so the second record replaces
    // the first and the game is listed once.
    EXPECT_EQ(browser.Records().size(), 1U);
    browser.OnSessionRecord(Udp(2347, "192.0.2.8"), kGameKind, String("next door"), r.addresses[0],
                            r.addresses[1], r.addresses[2]);
    browser.OnSessionRecord(Udp(2347, "192.0.2.7"), kGameKind, String("mine"), r.addresses[0], r.addresses[1],
                            r.addresses[2]);
    EXPECT_EQ(browser.Records().size(), 2U);
}

// A game hosted here answers the loopback query from 127.0.0.1 and
// withdraws by broadcast from the machine's LAN address, or the other way
// round: either withdrawal removes it. A withdrawal from another announce
// port of this machine, or from another machine, leaves it listed.
TEST(SessionBrowser, AWithdrawalFromAnyAddressOfTheGamesMachineRemovesIt)
{
    const ThisMachineOnALan machine;
    struct Case
    {
        const char* heardOn;
        const char* withdrawnFrom;
        uint16_t withdrawnPort;
        bool removed;
    };
    // A withdrawal removes a game if the port matches and both addresses belong to the same
    // machine. The fourth row fails on the port, 2400 against 2347, and the fifth on the host. The
    // port rule is stricter than for records, where another port of the same machine replaces the
    // entry.
    const Case cases[] = {
        {"127.0.0.1", "192.0.2.7", 2347, true},  {"192.0.2.7", "127.0.0.1", 2347, true},
        {"127.0.0.1", "127.0.0.1", 2347, true},  {"127.0.0.1", "192.0.2.7", 2400, false},
        {"127.0.0.1", "192.0.2.8", 2347, false},
    };
    const SessionRecord r = LoopbackRecord();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.heardOn) + " withdrawn from " + c.withdrawnFrom + ":" +
                     std::to_string(c.withdrawnPort));
        SessionBrowser browser(kGameKind, Udp(1), Udp(0), false);
        browser.OnSessionRecord(Udp(2347, "192.0.2.9"), kGameKind, String("next door"), r.addresses[0],
                                r.addresses[1], r.addresses[2]);
        browser.OnSessionRecord(Udp(2347, c.heardOn), kGameKind, String("mine"), r.addresses[0], r.addresses[1],
                                r.addresses[2]);
        ASSERT_EQ(browser.Records().size(), 2U);
        // Adding the two records set the flag, so it is cleared to show the effect of the
        // withdrawal alone.
        browser.ClearChanged();
        browser.OnSessionWithdrawn(Udp(c.withdrawnPort, c.withdrawnFrom));
        EXPECT_EQ(browser.Records().size(), c.removed ? 1U : 2U);
        EXPECT_EQ(browser.IsChanged(), c.removed);
        // The other machine's game stays.
        EXPECT_EQ(browser.Records().count(Udp(2347, "192.0.2.9")), 1U);
    }
}
