// The game browser against its own layout: address entries, the address
// book's rows and slider, the local list kept across rebuilds (records
// arrive as real datagrams over the loopback), the game information shown
// for the selected game only, joining and hosting failures, and the two
// outside services with nothing configured.
#include <gtest/gtest.h>

#include <cstdio>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/ShellInputHandler.h"
#include "fixtures/MultiplayerSetupLayout.h"
#include "net/Connection.h"
#include "net/InfoQuery.h"
#include "net/InfoResponder.h"
#include "net/LobbyMessages.h"
#include "net/NetworkHost.h"
#include "net/SessionBrowser.h"
#include "net/SessionRecordMessage.h"
#include "net/SessionWithdrawnMessage.h"
#include "net/SocketBase.h"
#include "platform/win32/Messages.h"
#include "platform/winsock/LocalInterfaces.h"
#include "platform/winsock/NameLookup.h"
#include "screens/AddressEntry.h"
#include "screens/MenuScreensTestSupport.h"
#include "screens/MultiplayerSetup.h"
#include "ui/VButton.h"
#include "ui/VSlider.h"
#include "ui/VStaticText.h"
#include "ui/VTextBtnBox.h"
#include "ui/VTextComponent.h"

namespace multiplayersetuptest {

TEST(AddressEntry, ParsesHostAndPortWithBounds)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool parses;
        std::string host;
        int port;
        bool hasPort;
    };
    const Case cases[] = {
        {"host only", "localhost", true, "localhost", 2346, false},
        {"dotted with port", "10.0.0.1:3000", true, "10.0.0.1", 3000, true},
        {"port above 65535", "a:99999", false, "", 0, false},
        {"port zero", "a:0", false, "", 0, false},
        {"negative port", "a:-5", false, "", 0, false},
        {"port beyond int", "a:99999999999999999999", false, "", 0, false},
        {"upper-case first letter", "Host", false, "", 0, false},
        {"no host", ":12", false, "", 0, false},
        {"empty", "", false, "", 0, false},
        {"colon without number", "game.lan:", true, "game.lan", 2346, false},
        {"text after the host", "abc def:80", true, "abc", 2346, false},
        {"scanf's blanks and sign", "abc: +80", true, "abc", 80, true},
        {"upper case ends the host", "gameHost:80", true, "game", 2346, false},
        {"host of 243 bytes", std::string(243, 'a') + ":7", true, std::string(243, 'a'), 7, true},
        {"host of 244 bytes", std::string(244, 'a'), false, "", 0, false},
        {"host of 300 bytes", std::string(300, 'b') + ":80", false, "", 0, false},
    };
    for (const Case& c : cases) {
        addressentry::Entry entry;
        entry.mHost = "untouched";
        EXPECT_EQ(addressentry::Parse(c.text, entry), c.parses) << c.name;
        if (!c.parses) {
            EXPECT_EQ(entry.mHost, "untouched") << c.name;
            continue;
        }
        EXPECT_EQ(entry.mHost, c.host) << c.name;
        EXPECT_EQ(entry.mPort, c.port) << c.name;
        EXPECT_EQ(entry.mHasPort, c.hasPort) << c.name;
    }
}

TEST(AddressEntry, DottedIPv4)
{
    struct Case
    {
        const char* text;
        bool dotted;
    };
    const Case cases[] = {{"10.0.0.1", true}, {"255.255.255.255", true}, {"256.1.1.1", false},
                          {"1.2.3", false},   {"1.2.3.4.5", false},      {"localhost", false},
                          {"1..2.3", false},  {"1.2.3.4.", false},       {"0001.2.3.4", false},
                          {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(addressentry::IsDottedIPv4(c.text), c.dotted) << c.text;
}

// Name look-ups answered without a name server, and counted.
// Look-ups run on worker threads.
std::atomic<int> gBrowserLookups{0};
std::atomic<int> gBrowserReverseLookups{0};

// The bound of every wait for a look-up's thread, a datagram or a name
// held back: only a hang reaches it, however busy the machine.
constexpr auto kHangBound = std::chrono::seconds(120);

// Names beginning "held" are answered only once the test lets them go (or
// after the hang bound, so that a mistake cannot hang the run).
std::mutex gHeldLock;
std::condition_variable gHeldRelease;
bool gHeldReleased = false;

bool AnswerHeldName()
{
    std::unique_lock<std::mutex> lock(gHeldLock);
    return gHeldRelease.wait_for(lock, kHangBound, [] { return gHeldReleased; });
}

bool BrowserByName(const char* name, std::vector<uint32_t>& addresses)
{
    ++gBrowserLookups;
    if (std::string(name).rfind("held", 0) == 0 && AnswerHeldName()) {
        addresses.assign(1, htonl(0x7F000009U));
        return true;
    }
    if (std::string(name) != "localhost")
        return false;
    addresses.assign(1, htonl(INADDR_LOOPBACK));
    return true;
}

bool BrowserByAddress(uint32_t address, std::string& name)
{
    ++gBrowserReverseLookups;
    if (address != htonl(INADDR_LOOPBACK))
        return false;
    name = "LocalHost";
    return true;
}

class MultiplayerSetupTest : public menutest::MenuScreensTest
{
  protected:
    MultiplayerSetupTest()
    {
        LocalInterface lo;
        lo.address = htonl(INADDR_LOOPBACK);
        lo.broadcast = htonl(0x7FFFFFFFU);
        lo.up = true;
        lo.loopback = true;
        lo.hasBroadcast = true;
        SetLocalInterfacesOverride({lo});
        mHooks.byName = &BrowserByName;
        mHooks.byAddress = &BrowserByAddress;
        SetNameLookupHooks(&mHooks);
        gBrowserLookups = 0;
        mApp.mInputHandler = new ShellInputHandler;
        // The finder listens on a port of its own; nothing leaves the machine.
        AppOptionsRef().mAnnouncePort = 0;
        AppOptionsRef().mUseDefaultNetworkAddress = true;
        for (String& entry : AppOptionsRef().mIpAddress)
            entry = "";
        mApp.mDisconnectTexts[MultiplayerSetup::kJoinRefusedText] = "The game did not answer.";
        mApp.mDisconnectTexts[MultiplayerSetup::kServerFailedText] = "The game could not be started.";
        Load({fixtures::MultiplayerSetupScreen()}, {"MainMenu"});
        mBrowser = Find<MultiplayerSetup>("MultiplayerSetup");
    }
    ~MultiplayerSetupTest() override
    {
        // Look-ups still running answer from the table, never from a name
        // server.
        const auto end = std::chrono::steady_clock::now() + kHangBound;
        while (mBrowser != nullptr && mBrowser->LookupsPending() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        SetNameLookupHooks(nullptr);
        ClearLocalInterfacesOverride();
    }

    void ShowBrowser()
    {
        ASSERT_NE(mBrowser, nullptr);
        ASSERT_TRUE(Switcher().SwitchTo(ScreenSwitcher::kMultiplayerSetup));
    }
    void Send(int type, VComponent* sender, intptr_t first = 0)
    {
        mBrowser->HandleMessage(UIMessage(type, first, 0, sender));
    }
    VComponent* Child(const char* name) { return mBrowser->FindChild(name); }
    std::string Text(const char* name)
    {
        VComponent* widget = Child(name);
        if (auto* label = dynamic_cast<VStaticText*>(widget))
            return std::string(static_cast<const char*>(label->mText));
        return "<none>";
    }
    void UseAddressBook()
    {
        auto* toggle = dynamic_cast<VButton*>(Child("AddressBook"));
        ASSERT_NE(toggle, nullptr);
        toggle->SetOn(true);
        Send(kUIPressed, toggle);
        ASSERT_TRUE(mBrowser->mAddressBookMode);
    }
    // A host at the loopback address given announces its game to the
    // finder (or withdraws it), which reads it at its next frame. Each host
    // keeps its link, so that it is one sender throughout.
    void SendFromHost(const char* host, const NetworkMessage& message)
    {
        ASSERT_NE(mBrowser->Finder(), nullptr);
        ASSERT_NE(mBrowser->Finder()->Link(), nullptr);
        const uint16_t finderPort = mBrowser->Finder()->Link()->Socket()->LocalAddress().Port();
        std::unique_ptr<Connection>& link = mHosts[host];
        if (link == nullptr)
            link = std::make_unique<Connection>(NetworkAddress(kAddressUdp, host, 0), kChannelDatagram);
        ASSERT_TRUE(link->Send(NetworkAddress(kAddressUdp, "127.0.0.1", finderPort), &message));
        // Datagrams leave when the link is serviced.
        link->Service();
    }
    // A game with the information and join addresses given.
    void AnnounceRecord(const char* host, const char* name, const NetworkAddress& info,
                        const NetworkAddress& join)
    {
        SessionRecord record;
        record.kind = MultiplayerSetup::kGameKind;
        record.name = name;
        record.addresses[0] = info;
        record.addresses[1] = join;
        record.addresses[2] = NetworkAddress(kAddressTcpIp, host, 2349);
        SendFromHost(host, SessionRecordMessage(record));
    }
    // A game as a host announces it: its addresses resolved, with the name
    // the host found for itself.
    void Announce(const char* host, const char* name, uint16_t joinPort = 2346)
    {
        NetworkHost machine(host, 1);
        const NetworkAddress info = machine.MakeUdpAddressResolved(2348);
        AnnounceRecord(host, name, info, machine.MakeTcpAddress(joinPort));
    }
    GameInfoReply Reply(bool inProgress, bool password)
    {
        GameInfo info;
        info.mGameName = "Ridge Night";
        info.mMapName = "Ridge";
        info.mGameTypeText = "Battle";
        info.mInProgress = inProgress;
        info.mPasswordRequired = password;
        info.mPlayerNames = {String("Ann"), String("Bo")};
        info.mForceNames = {String("North"), String("South"), String("East")};
        return GameInfoReply(VersionNumber(1, 2), VersionNumber(1, 0), 5, info);
    }
    VTextBtnBox* List() { return mBrowser->mAvailableGamesList; }
    // Frames, a short pause apart, until done() holds; false only when the
    // hang bound passes (a datagram or a look-up's thread may take long on
    // a loaded machine).
    template <typename Done> bool FramesUntil(Done done)
    {
        const auto end = std::chrono::steady_clock::now() + kHangBound;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            mBrowser->Process(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    // Frames until the finder holds a record of that name.
    void WaitForRecord(const char* name)
    {
        const bool found = FramesUntil([&] {
            for (const auto& [key, record] : mBrowser->Finder()->Records())
                if (record != nullptr && std::string(static_cast<const char*>(record->name)) == name)
                    return true;
            return false;
        });
        EXPECT_TRUE(found) << "no record " << name;
    }
    // Frames until every name look-up has ended and every query waiting for
    // one has left.
    void FinishLookups()
    {
        FramesUntil([&] { return !mBrowser->LookupsPending() && !mBrowser->QueriesWaiting(); });
        ASSERT_FALSE(mBrowser->LookupsPending());
        ASSERT_FALSE(mBrowser->QueriesWaiting());
        mBrowser->Process(0.0f);
    }

    NameLookupHooks mHooks;
    MultiplayerSetup* mBrowser = nullptr;
    std::map<std::string, std::unique_ptr<Connection>> mHosts;
};

TEST_F(MultiplayerSetupTest, ShowingDropsTheSessionAndStartsTheFinder)
{
    ASSERT_NE(mBrowser, nullptr);
    EXPECT_EQ(Text("VersionNum"), "v" + mApp.mRulesEngine->mNetworkVersion.ToString());
    EXPECT_FALSE(Child("ServerVersionNum")->IsAttribute(kAttrVisible));
    EXPECT_FALSE(Child("IPContainer")->IsAttribute(kAttrVisible));
    EXPECT_TRUE(Child("AvailableGamesList")->IsAttribute(kAttrVisible));
    EXPECT_EQ(mBrowser->Finder(), nullptr);

    Switcher().mChatDraft = "half a line";
    mApp.mRulesEngine->mSessionMode = kSessionSinglePlayer;
    ShowBrowser();
    EXPECT_EQ(mApp.mRulesEngine->mSessionMode, kSessionNone);
    EXPECT_TRUE(Switcher().mChatDraft == "");
    ASSERT_NE(mBrowser->Finder(), nullptr);
    ASSERT_NE(mBrowser->Query(), nullptr);
    // Its query's answers come to the browser itself, only while it is up.
    EXPECT_EQ(mBrowser->Query()->Handler(), static_cast<GameInfoHandler*>(mBrowser));
    EXPECT_TRUE(mBrowser->Finder()->IsOpen());
    EXPECT_EQ(mBrowser->Finder()->GameKind(), MultiplayerSetup::kGameKind);

    // Escape leads back to the menu, and leaving stops the finder.
    EXPECT_TRUE(mBrowser->OnChar(UIMessage(kUIChar, 27)));
    EXPECT_EQ(Switcher().mCurrentIndex, ScreenSwitcher::kMainMenu);
    EXPECT_EQ(mBrowser->Finder(), nullptr);
    EXPECT_EQ(mBrowser->Query(), nullptr);
    EXPECT_FALSE(mBrowser->OnChar(UIMessage(kUIChar, 'a')));
}

TEST_F(MultiplayerSetupTest, AddressRowsShowSevenEntriesAndTheSliderKeepsTheSelection)
{
    for (int i = 0; i < Options::kAddressBookSize; ++i)
        AppOptionsRef().mIpAddress[i] = ("10.0.0." + std::to_string(i + 1)).c_str();
    ShowBrowser();
    UseAddressBook();
    EXPECT_TRUE(Child("IPContainer")->IsAttribute(kAttrVisible));
    EXPECT_FALSE(Child("AvailableGamesList")->IsAttribute(kAttrVisible));
    EXPECT_TRUE(Child("AddressBookText")->IsAttribute(kAttrVisible));
    EXPECT_FALSE(Child("LocalNetGames")->IsAttribute(kAttrVisible));
    for (int i = 0; i < MultiplayerSetup::kAddressRows; ++i) {
        EXPECT_EQ(std::string(mBrowser->mAddressRows[i]->mText), "10.0.0." + std::to_string(i + 1));
        EXPECT_EQ(mBrowser->mAddressRows[i]->mTextColor, MultiplayerSetup::kPlainColor);
    }

    // Row 3 clicked (a typed character would not select it).
    Send(kUIActivated, mBrowser->mAddressRows[4], 'x');
    EXPECT_EQ(mBrowser->mSelectedRow, 0);
    Send(kUIActivated, mBrowser->mAddressRows[3], 0);
    EXPECT_EQ(mBrowser->mSelectedRow, 3);
    struct Case
    {
        const char* name;
        int offset;
        int row;
        int scrollOffset;
    };
    const Case cases[] = {
        {"two down: the entry moves up", 2, 1, 2},     {"back to the top", 0, 3, 0},
        {"far down: sticks to row 0", 20, 0, 20},      {"back: sticks to row 6", 0, 6, 0},
        {"beyond the end: the last seven", 40, 0, 25},
    };
    VSlider* slider = mBrowser->mAddressSlider;
    ASSERT_NE(slider, nullptr);
    for (const Case& c : cases) {
        slider->SetValue(c.offset);
        Send(kUIValueChanged, slider);
        EXPECT_EQ(mBrowser->mSelectedRow, c.row) << c.name;
        EXPECT_EQ(mBrowser->mScrollOffset, c.scrollOffset) << c.name;
        EXPECT_EQ(std::string(mBrowser->mAddressRows[0]->mText),
                  "10.0.0." + std::to_string(c.scrollOffset + 1))
            << c.name;
    }

    // A typed edit goes into the entry under the row.
    mBrowser->mAddressRows[2]->SetText(String("game.lan:3000"));
    Send(kUITextChanged, mBrowser->mAddressRows[2]);
    EXPECT_TRUE(AppOptionsRef().mIpAddress[27] == "game.lan:3000");
    EXPECT_EQ(mBrowser->mSelectedRow, 2);
}

// The player clicks "Address book" and then the same button, which now
// reads "Local network": the games of the local network come back.
TEST_F(MultiplayerSetupTest, TheAddressBookButtonLeadsBackToTheLocalList)
{
    AppOptionsRef().mIpAddress[0] = "localhost";
    ShowBrowser();
    auto* toggle = dynamic_cast<VButton*>(Child("AddressBook"));
    ASSERT_NE(toggle, nullptr);
    const auto click = [&] {
        const LPARAM at = MAKELPARAM(toggle->mX + toggle->mWidth / 2, toggle->mY + toggle->mHeight / 2);
        mUI->HandleWindowMessage(WM_MOUSEMOVE, 0, at);
        mUI->HandleWindowMessage(WM_LBUTTONDOWN, 0, at);
        mUI->HandleWindowMessage(WM_LBUTTONUP, 0, at);
    };
    struct Step
    {
        const char* what;
        bool book;
    };
    const Step steps[] = {{"first click: the address book", true},
                          {"second click: the local network again", false},
                          {"third click: the address book again", true}};
    for (const Step& step : steps) {
        click();
        EXPECT_EQ(mBrowser->mAddressBookMode, step.book) << step.what;
        EXPECT_EQ(toggle->IsOn(), step.book) << step.what;
        EXPECT_EQ(Child("IPContainer")->IsAttribute(kAttrVisible), step.book) << step.what;
        EXPECT_EQ(Child("AddressBookText")->IsAttribute(kAttrVisible), step.book) << step.what;
        EXPECT_NE(Child("AvailableGamesList")->IsAttribute(kAttrVisible), step.book) << step.what;
        EXPECT_NE(Child("LocalNetGames")->IsAttribute(kAttrVisible), step.book) << step.what;
        // The button names the list it leads to (the layout's text keys
        // here, without a text table).
        const String& label = toggle->IsOn() && toggle->mText2.Length() > 0 ? toggle->mText2 : toggle->mText;
        EXPECT_EQ(std::string(static_cast<const char*>(label)), step.book ? "MPShowLocalGames" : "MPShowAddressBook")
            << step.what;
    }
}

TEST_F(MultiplayerSetupTest, AddressEntriesGiveJoinAndInformationAddresses)
{
    struct Case
    {
        const char* name;
        std::string entry;
        bool selected;
        int joinPort;
    };
    const Case cases[] = {
        {"host only", "game.lan", true, 2346},          {"host and port", "10.1.2.3:3000", true, 3000},
        {"upper case", "Game.lan", false, 0},           {"empty", "", false, 0},
        {"long host", std::string(250, 'h'), false, 0},
    };
    ShowBrowser();
    UseAddressBook();
    for (const Case& c : cases) {
        AppOptionsRef().mIpAddress[0] = c.entry.c_str();
        NetworkAddress join;
        NetworkAddress info;
        ASSERT_EQ(mBrowser->GetSelectedAddresses(&join, &info), c.selected) << c.name;
        if (!c.selected)
            continue;
        EXPECT_EQ(join.Kind(), kAddressTcpIp) << c.name;
        EXPECT_EQ(join.Port(), c.joinPort) << c.name;
        EXPECT_EQ(info.Kind(), kAddressUdp) << c.name;
        EXPECT_EQ(info.Port(), addressentry::kInfoPort) << c.name;
        EXPECT_EQ(std::string(join.Host()), std::string(info.Host())) << c.name;
    }
    // Join with nothing selected does nothing.
    AppOptionsRef().mIpAddress[0] = "Nothing";
    Send(kUIActivated, Child("JoinGame"));
    EXPECT_EQ(mApp.mRulesEngine->mSessionMode, kSessionNone);
    EXPECT_FALSE(mUI->mRootDialog->IsAttribute(kAttrVisible));
}

// The line of a game's name in the list, -1 when it is not there.
int LineOf(const VTextBtnBox& list, const char* name)
{
    for (int i = 0; i < list.LineCount(); ++i) {
        if (list.GetLine(i) == name)
            return i;
    }
    return -1;
}

TEST_F(MultiplayerSetupTest, LocalListKeepsTheSelectedGameAcrossRebuilds)
{
    ShowBrowser();
    Announce("127.0.0.3", "Third");
    Announce("127.0.0.5", "Fifth");
    mBrowser->Process(0.0f);
    ASSERT_EQ(List()->LineCount(), 2);
    ASSERT_GE(LineOf(*List(), "Fifth"), 0);
    List()->SetSelectedLine(LineOf(*List(), "Fifth"));

    // Games arrive and the list is rebuilt: "Fifth" stays selected.
    Announce("127.0.0.2", "Second");
    Announce("127.0.0.6", "Sixth");
    mBrowser->Process(0.0f);
    ASSERT_EQ(List()->LineCount(), 4);
    EXPECT_TRUE(List()->GetSelectedText() == "Fifth");
    NetworkAddress join;
    NetworkAddress info;
    ASSERT_TRUE(mBrowser->GetSelectedAddresses(&join, &info));
    EXPECT_EQ(std::string(join.GetIpString()), "127.0.0.5");
    EXPECT_EQ(join.Kind(), kAddressTcpIp);
    EXPECT_EQ(join.Port(), 2346);
    EXPECT_EQ(info.Kind(), kAddressUdp);
    EXPECT_EQ(info.Port(), 2348);

    // The selected game leaves as another arrives: line 0.
    SendFromHost("127.0.0.5", SessionWithdrawnMessage());
    Announce("127.0.0.4", "Fourth");
    mBrowser->Process(0.0f);
    ASSERT_EQ(List()->LineCount(), 4);
    EXPECT_EQ(LineOf(*List(), "Fifth"), -1);
    EXPECT_EQ(List()->GetSelectedIndex(), 0);

    // A row beyond the games found selects nothing, and Join then does
    // nothing.
    mBrowser->Finder()->ClearRecords();
    EXPECT_FALSE(mBrowser->GetSelectedAddresses(&join, &info));
    Send(kUIActivated, Child("JoinGame"));
    EXPECT_EQ(mApp.mRulesEngine->mSessionMode, kSessionNone);
}

// After a Refresh the list selects the first game it hears of; that game's
// details come from its host, asked as a click on it asks, with no click.
// The host announcing itself again (a new name) keeps them shown.
TEST_F(MultiplayerSetupTest, TheGameTheListSelectsShowsItsDetails)
{
    const GameInfo game = Reply(false, false).Info();
    InfoResponder host(NetworkAddress(kAddressUdp, "127.0.0.1", 0), [&game](uint32_t stamp) {
        return std::make_unique<GameInfoReply>(VersionNumber(1, 2), VersionNumber(1, 0), stamp, game);
    });
    ASSERT_TRUE(host.IsOpen());
    const uint16_t infoPort = host.Link()->Socket()->LocalAddress().Port();
    ShowBrowser();
    Send(kUIActivated, Child("Refresh"));
    NetworkHost machine("127.0.0.1", 1);
    const NetworkAddress info = machine.MakeUdpAddressResolved(infoPort);
    const NetworkAddress join = machine.MakeTcpAddress(2346);
    AnnounceRecord("127.0.0.1", "Ridge Night", info, join);
    FramesUntil([&] {
        host.Poll();
        return !Text("GameMapName").empty();
    });
    ASSERT_EQ(List()->LineCount(), 1);
    EXPECT_EQ(List()->GetSelectedIndex(), 0);
    EXPECT_EQ(Text("GameMapName"), "Ridge");
    EXPECT_EQ(Text("IpText"), "Ridge Night");
    EXPECT_EQ(Text("PlayerName2"), "Bo");
    EXPECT_EQ(Text("LocationName3"), "East");

    AnnounceRecord("127.0.0.1", "Ridge Night again", info, join);
    WaitForRecord("Ridge Night again");
    EXPECT_TRUE(List()->GetSelectedText() == "Ridge Night again");
    EXPECT_EQ(Text("GameMapName"), "Ridge");
}

TEST_F(MultiplayerSetupTest, AnsweredEntriesTurnGreenAndNamesAreLookedUpOncePerRecord)
{
    AppOptionsRef().mIpAddress[0] = "127.0.0.1";
    AppOptionsRef().mIpAddress[1] = "localhost";
    AppOptionsRef().mIpAddress[2] = "localhost:3000";
    AppOptionsRef().mIpAddress[3] = "127.0.0.1:2346";
    AppOptionsRef().mIpAddress[4] = "10.9.9.9";
    ShowBrowser();
    UseAddressBook();
    // The refresh's discovery queries leave (and find their hosts) first:
    // one look-up for the two entries naming "localhost".
    FinishLookups();
    EXPECT_EQ(gBrowserLookups, 1);
    // The announcing host finds its own name; only the browser is counted.
    Announce("127.0.0.1", "Home");
    gBrowserLookups = 0;
    gBrowserReverseLookups = 0;
    WaitForRecord("Home");
    FinishLookups();
    const bool answered[] = {true, true, false, true, false};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(mBrowser->mEntryAnswered[i], answered[i]) << i;
        EXPECT_EQ(mBrowser->mAddressRows[i]->mTextColor,
                  answered[i] ? MultiplayerSetup::kAnsweredColor : MultiplayerSetup::kPlainColor)
            << i;
    }
    // The record carries the name its host found: the browser looks
    // nothing up.
    EXPECT_EQ(gBrowserReverseLookups, 0);
    EXPECT_EQ(gBrowserLookups, 0);

    // A refresh forgets what answered.
    Send(kUIActivated, Child("Refresh"));
    FinishLookups();
    EXPECT_FALSE(mBrowser->mEntryAnswered[0]);
    EXPECT_EQ(mBrowser->mAddressRows[0]->mTextColor, MultiplayerSetup::kPlainColor);

    // A record without a name: its address is looked up once, however
    // often the host answers.
    gBrowserLookups = 0;
    gBrowserReverseLookups = 0;
    for (const char* name : {"Bare", "Bare again"}) {
        AnnounceRecord("127.0.0.1", name, NetworkAddress(kAddressUdp, "127.0.0.1", 2348),
                       NetworkAddress(kAddressTcpIp, "127.0.0.1", 2346));
        WaitForRecord(name);
        FinishLookups();
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(mBrowser->mEntryAnswered[i], answered[i]) << name << i;
        EXPECT_EQ(gBrowserReverseLookups, 1) << name;
        EXPECT_EQ(gBrowserLookups, 0) << name;
    }
}

TEST_F(MultiplayerSetupTest, LocalGamesAnswerForTheAddressTheyCarry)
{
    ShowBrowser();
    // One host gives its addresses by name, with the address it found.
    NetworkAddress namedInfo(kAddressUdp, "localhost", 2348);
    NetworkAddress namedJoin(kAddressTcpIp, "localhost", 2346);
    ASSERT_TRUE(namedInfo.Resolve());
    ASSERT_TRUE(namedJoin.Resolve());
    AnnounceRecord("127.0.0.1", "Named", namedInfo, namedJoin);
    Announce("127.0.0.3", "Third");
    mBrowser->Process(0.0f);
    ASSERT_EQ(List()->LineCount(), 2);
    struct Case
    {
        const char* selected;
        const char* from;
        bool shown;
    };
    const Case cases[] = {
        {"Named", "127.0.0.1", true},
        {"Named", "127.0.0.3", false},
        {"Third", "127.0.0.3", true},
        {"Third", "127.0.0.1", false},
    };
    for (const Case& c : cases) {
        List()->SetSelectedLine(LineOf(*List(), c.selected));
        Send(kUIPressed, List());
        EXPECT_EQ(Text("IpText"), "") << c.selected << c.from;
        const NetworkAddress sender(kAddressUdp, c.from, 40000);
        mBrowser->ShowGameInfo(&sender, Reply(false, false), 7);
        EXPECT_EQ(Text("IpText"), c.shown ? "Ridge Night" : "") << c.selected << c.from;
    }
}

TEST_F(MultiplayerSetupTest, FramesDoNotWaitForTheNameServer)
{
    {
        std::lock_guard<std::mutex> lock(gHeldLock);
        gHeldReleased = false;
    }
    AppOptionsRef().mIpAddress[0] = "held.lan:3000";
    AppOptionsRef().mIpAddress[1] = "nowhere.lan";
    for (int i = 2; i < 8; ++i)
        AppOptionsRef().mIpAddress[i] = ("held" + std::to_string(i) + ".lan").c_str();
    gBrowserLookups = 0;
    ShowBrowser();
    UseAddressBook();
    // The name server has not answered: frames go on, the selected entry's
    // information query waits, and joining would use the name. At most
    // four look-ups run at once ("nowhere.lan" ends at once).
    FramesUntil([] { return gBrowserLookups >= 5; });
    for (int frame = 0; frame < 3; ++frame)
        mBrowser->Process(0.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(gBrowserLookups, 1 + MultiplayerSetup::kMaxRunningLookups);
    EXPECT_TRUE(mBrowser->LookupsPending());
    NetworkAddress join;
    ASSERT_TRUE(mBrowser->GetSelectedAddresses(&join, nullptr));
    EXPECT_EQ(std::string(join.Host()), "held.lan");

    {
        std::lock_guard<std::mutex> lock(gHeldLock);
        gHeldReleased = true;
    }
    gHeldRelease.notify_all();
    FinishLookups();
    // Once answered the entry is used by its address, and a refresh asks
    // again only for the name that found nothing.
    NetworkAddress info;
    ASSERT_TRUE(mBrowser->GetSelectedAddresses(&join, &info));
    EXPECT_EQ(std::string(join.Host()), "127.0.0.9");
    EXPECT_EQ(join.Port(), 3000);
    EXPECT_EQ(std::string(info.Host()), "127.0.0.9");
    // Every held name was looked up once, the others as slots came free.
    EXPECT_EQ(gBrowserLookups, 8);
    gBrowserLookups = 0;
    Send(kUIActivated, Child("Refresh"));
    FinishLookups();
    EXPECT_EQ(gBrowserLookups, 1);
}

// Another program on the machine (a hosted game's announcer) holds the
// announce port: the browser still finds games, from a port of its own.
TEST_F(MultiplayerSetupTest, ABusyAnnouncePortLeavesTheFinderOnAnotherPort)
{
    Connection holder(NetworkAddress(kAddressUdp, "0.0.0.0", 0), kChannelDatagram);
    ASSERT_TRUE(holder.HasOpenSocket());
    const uint16_t busy = holder.Socket()->LocalAddress().Port();
    ASSERT_NE(busy, 0);
    AppOptionsRef().mAnnouncePort = busy;
    ShowBrowser();
    ASSERT_NE(mBrowser->Finder(), nullptr);
    ASSERT_TRUE(mBrowser->Finder()->IsOpen());
    EXPECT_NE(mBrowser->Finder()->Link()->Socket()->LocalAddress().Port(), busy);
    // It hears a game's answer there.
    Announce("127.0.0.4", "Fourth");
    mBrowser->Process(0.0f);
    EXPECT_EQ(List()->LineCount(), 1);
}

TEST_F(MultiplayerSetupTest, GameInformationOnlyFromTheSelectedGame)
{
    AppOptionsRef().mIpAddress[0] = "127.0.0.1";
    ShowBrowser();
    UseAddressBook();
    VComponent* join = Child("JoinGame");
    const NetworkAddress other(kAddressUdp, "127.0.0.9", 2348);
    mBrowser->ShowGameInfo(&other, Reply(false, true), 12);
    EXPECT_EQ(Text("IpText"), "");
    mBrowser->ShowGameInfo(nullptr, Reply(false, true), 12);
    EXPECT_EQ(Text("IpText"), "");

    const NetworkAddress selected(kAddressUdp, "127.0.0.1", 40000);
    mBrowser->ShowGameInfo(&selected, Reply(true, true), 12);
    EXPECT_EQ(Text("IpText"), "Ridge Night");
    EXPECT_EQ(Text("GameMapName"), "Ridge");
    EXPECT_EQ(Text("GameTypeName"), "Battle");
    EXPECT_EQ(Text("PingText"), "12");
    EXPECT_EQ(Text("ServerVersionNum"), "v" + VersionNumber(1, 2).ToString());
    EXPECT_TRUE(Child("ServerVersionNum")->IsAttribute(kAttrVisible));
    EXPECT_TRUE(Child("LockedLock")->IsAttribute(kAttrVisible));
    EXPECT_FALSE(Child("UnlockedLock")->IsAttribute(kAttrVisible));
    const char* players[] = {"Ann", "Bo", "", ""};
    const char* locations[] = {"North", "South", "East", ""};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Text(("PlayerName" + std::to_string(i + 1)).c_str()), players[i]) << i;
        EXPECT_EQ(Text(("LocationName" + std::to_string(i + 1)).c_str()), locations[i]) << i;
    }
    EXPECT_TRUE(Child("GameInProgressBar")->IsAttribute(kAttrVisible));
    EXPECT_FALSE(join->IsAttribute(kAttrEnabled));

    // Clearing (a new selection) leaves Join disabled; only an answer with
    // the game not in progress enables it again.
    Send(kUIActivated, mBrowser->mAddressRows[0], 0);
    EXPECT_EQ(Text("IpText"), "");
    EXPECT_FALSE(Child("GameInProgressBar")->IsAttribute(kAttrVisible));
    EXPECT_TRUE(Child("UnlockedLock")->IsAttribute(kAttrVisible));
    EXPECT_FALSE(join->IsAttribute(kAttrEnabled));
    mBrowser->ShowGameInfo(&selected, Reply(false, false), 3);
    EXPECT_TRUE(join->IsAttribute(kAttrEnabled));
    EXPECT_FALSE(Child("LockedLock")->IsAttribute(kAttrVisible));
}

TEST_F(MultiplayerSetupTest, HostTextsAreCutAndCleanedBeforeTheyAreShown)
{
    AppOptionsRef().mIpAddress[0] = "127.0.0.1";
    ShowBrowser();
    // A game's announced name in the local list.
    const std::string announced = "%s%n\x01\x1b[2J" + std::string(400, 'g');
    Announce("127.0.0.3", announced.c_str());
    mBrowser->Process(0.0f);
    ASSERT_EQ(List()->LineCount(), 1);
    const std::string line = static_cast<const char*>(List()->GetLine(0));
    EXPECT_EQ(line.size(), 255U);
    EXPECT_EQ(line.substr(0, 8), "%s%n[2Jg");

    UseAddressBook();
    std::string hostile = "%s%n\x01\x1b[2J";
    hostile += std::string(70000, 'x');
    GameInfo info;
    info.mGameName = hostile.c_str();
    info.mMapName = "Map\tname\x7f";
    info.mGameTypeText = "%n%n%n";
    info.mPlayerNames = {String("\x02"
                                "Ann")};
    const GameInfoReply reply(VersionNumber(1, 2), VersionNumber(1, 0), 5, info);
    const NetworkAddress selected(kAddressUdp, "127.0.0.1", 2348);
    mBrowser->ShowGameInfo(&selected, reply, 1);
    const std::string shown = Text("IpText");
    EXPECT_EQ(shown.size(), 255U);
    EXPECT_EQ(shown.substr(0, 8), "%s%n[2Jx");
    EXPECT_EQ(Text("GameMapName"), "Mapname");
    EXPECT_EQ(Text("GameTypeName"), "%n%n%n");
    EXPECT_EQ(Text("PlayerName1"), "Ann");
}

TEST_F(MultiplayerSetupTest, FailedStartShowsQuestionFiveAndItsAnswerRestartsTheFinder)
{
    // No network sessions can be made here: hosting fails.
    ShowBrowser();
    Send(kUIActivated, Child("CreateGame"));
    EXPECT_EQ(mApp.mRulesEngine->mSessionMode, kSessionNone);
    EXPECT_EQ(mApp.mInputHandler->mFrontEndStatus, InputHandler::kNetworkFailureQuestion);
    EXPECT_TRUE(mUI->mRootDialog->IsAttribute(kAttrVisible));
    EXPECT_TRUE(mUI->GetPopupText() == "The game could not be started.");
    EXPECT_EQ(mBrowser->Finder(), nullptr);

    Send(kUIActivated, mUI->mRootDialog);
    EXPECT_NE(mBrowser->Finder(), nullptr);
    EXPECT_NE(mBrowser->Query(), nullptr);

    // A refused join shows text 0.
    mUI->mRootDialog->Show(false);
    AppOptionsRef().mIpAddress[0] = "127.0.0.1:9";
    UseAddressBook();
    Send(kUIActivated, Child("JoinGame"));
    EXPECT_EQ(mApp.mRulesEngine->mSessionMode, kSessionNone);
    EXPECT_TRUE(mUI->mRootDialog->IsAttribute(kAttrVisible));
    EXPECT_TRUE(mUI->GetPopupText() == "The game did not answer.");
}

TEST_F(MultiplayerSetupTest, OutsideServicesDoNothingWhenNotInstalled)
{
    ShowBrowser();
    const AppState before = mApp.mState;
    Send(kUIActivated, Child("MPLAYER"));
    EXPECT_EQ(mApp.mState, before);
    Send(kUIActivated, Child("ZONE"));
    EXPECT_EQ(mApp.mState, before);
    // Only a web address is ever opened.
    mDir.Write("Brannoch.ini", "[Brannoch]\nServicePage=file:///etc/passwd\n");
    Send(kUIActivated, Child("ZONE"));
    EXPECT_EQ(mApp.mState, before);
    EXPECT_EQ(Switcher().mCurrentIndex, ScreenSwitcher::kMultiplayerSetup);
}

// The outside services' buttons show disabled unless they lead somewhere:
// the page button needs a web address as its option, the program button
// the service's program in the install folder.
TEST_F(MultiplayerSetupTest, ServiceButtonsAreEnabledOnlyWhenTheyLeadSomewhere)
{
    struct Case
    {
        const char* what;
        const char* ini;
        bool program;
        bool programEnabled;
        bool pageEnabled;
    };
    const Case cases[] = {
        {"nothing configured", "[Brannoch]\n", false, false, false},
        {"a file as the page", "[Brannoch]\nServicePage=file:///etc/passwd\n", false, false, false},
        {"a web page", "[Brannoch]\nServicePage=https://example.invalid/games\n", false, false, true},
        {"the program installed", "[Brannoch]\n", true, true, false},
    };
    for (const Case& c : cases) {
        mDir.Write("Brannoch.ini", c.ini);
        if (c.program)
            mDir.Write(MultiplayerSetup::kServiceProgram, "");
        else
            std::remove((mDir.Path() / MultiplayerSetup::kServiceProgram).c_str());
        ASSERT_TRUE(Switcher().SwitchTo(ScreenSwitcher::kMainMenu));
        ShowBrowser();
        EXPECT_EQ(Child("MPLAYER")->IsAttribute(kAttrEnabled), c.programEnabled) << c.what;
        EXPECT_EQ(Child("ZONE")->IsAttribute(kAttrEnabled), c.pageEnabled) << c.what;
    }
}

} // namespace multiplayersetuptest
