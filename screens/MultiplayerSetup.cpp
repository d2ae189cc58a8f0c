/*
 * Runs the game browser, which finds games on the local network or through an address book, shows
 * what the selected game says about itself, and joins or hosts one. StartSessionFinder creates the
 * two network objects and StopSessionFinder destroys them: mSessionFinder collects game records,
 * mInfoQuery asks a single game for its details. Process polls both, and mAddressBookMode decides
 * whether a selection means a line of the list or a row of the book. Host names are looked up in
 * the background, so a query that needs an unresolved name stays flagged as waiting and is tried
 * again on later frames. Edited rows have to reach the options before the rows are filled again,
 * because the options are what the rows are filled from.
 */
#include "screens/MultiplayerSetup.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <strings.h>

#include "app/AppAccess.h"
#include "app/GameApp.h"
#include "app/InputHandler.h"
#include "core/LogStream.h"
#include "core/PathManager.h"
#include "core/SafeText.h"
#include "game/Arbiter.h"
#include "game/RulesEngine.h"
#include "net/ClientSession.h"
#include "net/HostLookup.h"
#include "net/InfoQuery.h"
#include "net/LobbyMessages.h"
#include "net/LocalHost.h"
#include "net/NetworkHost.h"
#include "net/ServerSession.h"
#include "net/SessionBrowser.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Process.h"
#include "platform/win32/Profile.h"
#include "screens/AddressEntry.h"
#include "screens/ComponentNames.h"
#include "screens/ScreenSwitcher.h"
#include "screens/ScreenWidgets.h"
#include "screens/UIManager.h"
#include "ui/VButton.h"
#include "ui/VSlider.h"
#include "ui/VTextBtnBox.h"
#include "ui/VTextComponent.h"
#include "ui/VUIManager.h"
#include "ui/WidgetCalls.h"
#include "world/WorldAccess.h"

namespace {

// Entry i of this table and of the location table belong together: ShowGameInfo puts player name i
// and force name i of a reply into them.
const char* const kPlayerNameLabels[MultiplayerSetup::kNameLabels] = {"PlayerName1", "PlayerName2",
                                                                      "PlayerName3", "PlayerName4"};
const char* const kLocationNameLabels[MultiplayerSetup::kNameLabels] = {"LocationName1", "LocationName2",
                                                                        "LocationName3", "LocationName4"};
// The order is that of the rows on screen: row i shows book entry mScrollOffset + i.
const char* const kAddressRowNames[MultiplayerSetup::kAddressRows] = {"Ip1", "Ip2", "Ip3", "Ip4",
                                                                      "Ip5", "Ip6", "Ip7"};
// Session modes of Arbiter::SetSessionMode.
constexpr int kNoSession = 0;
constexpr int kNetworked = 2;
// Longest service page address taken from the ini file.
constexpr DWORD kMaxPageAddress = 1024;

// Null while there is no application object, so callers test the result before they read an
// option.
Options* TheOptions()
{
    return gGameApp != nullptr ? gGameApp->mOptions : nullptr;
}

// Does nothing without an arbiter and reports nothing back, which is why JoinSelectedGame and
// HostGame test the session they find afterwards.
void SetSessionMode(int mode, bool server)
{
    if (WorldArbiter() != nullptr)
        WorldArbiter()->SetSessionMode(mode, server);
}

// A text a host sent: bounded and without control bytes.
String PeerText(const String& text)
{
    return String(safetext::Clean(text, safetext::kMaxLineBytes).c_str());
}

void PeerLabel(VComponent* widget, const String& text)
{
    SetLabelText(widget, PeerText(text));
}

// Accepts a null sender, so HandleMessage can compare names without testing the sender first.
bool IsNamed(const VComponent* sender, const char* name)
{
    return sender != nullptr && sender->mName == name;
}

// The entry's text as it stands in the options, empty without options or
// for an index outside the book.
String EntryText(int index)
{
    const Options* options = TheOptions();
    if (options == nullptr || index < 0 || index >= Options::kAddressBookSize)
        return String("");
    return options->mIpAddress[index];
}

// An empty entry fails before the parser is asked, so a blank line of the book counts as no
// address. Callers use the entry only after a true result.
bool ParseEntry(int index, addressentry::Entry& entry)
{
    const String text = EntryText(index);
    return text.Length() > 0 &&
           addressentry::Parse(
               std::string_view(static_cast<const char*>(text), static_cast<size_t>(text.Length())), entry);
}

// An address given by its dotted text, which needs no name server.
bool IsDotted(const NetworkAddress& address)
{
    return address.Host() != nullptr && addressentry::IsDottedIPv4(address.Host());
}

// An address that needs no name server: dotted text, or one read from the
// network, whose address travels with it and which is never looked up.
bool KnownWithoutNameServer(const NetworkAddress& address)
{
    return address.IsIpCached() || address.IsNumericOnly() || IsDotted(address);
}

// Compares the addresses alone; the ports play no part. If either address cannot be resolved the
// two count as different, even when both fail.
bool SameIp(const NetworkAddress& a, const NetworkAddress& b)
{
    uint32_t ipA = 0;
    uint32_t ipB = 0;
    return a.ResolveIp(&ipA) && b.ResolveIp(&ipB) && ipA == ipB;
}

// The local machine's host for the finder: the default local host, or the
// preferred address when it is one of this machine's.
std::unique_ptr<NetworkHost> ChooseLocalHost()
{
    const Options* options = TheOptions();
    // The condition groups as (options && mBehindFirewall) ? 0 : 1, so missing options give 1, the
    // same as a machine that is not behind a firewall.
    const uint8_t dataPort = options != nullptr && options->mBehindFirewall ? 0 : 1;
    if (options != nullptr && !options->mUseDefaultNetworkAddress &&
        options->mPreferredNetworkAddress.Length() > 0) {
        // The preferred address is checked against the addresses the machine has now. A setting
        // left from another network therefore falls through to the default host below.
        std::set<String> addresses;
        if (EnumerateLocalAddresses(&addresses) > 0 &&
            addresses.count(options->mPreferredNetworkAddress) != 0)
            return std::make_unique<NetworkHost>(static_cast<const char*>(options->mPreferredNetworkAddress),
                                                 dataPort);
    }
    return std::make_unique<NetworkHost>(dataPort);
}

} // namespace

MultiplayerSetup::MultiplayerSetup() = default;

MultiplayerSetup::~MultiplayerSetup() = default;

const String& MultiplayerSetup::GetClassName() const
{
    return kTypeMultiplayerSetup;
}

void MultiplayerSetup::FinishLoad()
{
    VComponent::FinishLoad();
    if (WorldRules() != nullptr)
        SetLabelText(FindChild("VersionNum"), String("v") + WorldRules()->mNetworkVersion.ToString().c_str());
    mGameMapName = FindChild("GameMapName");
    mGameTypeName = FindChild("GameTypeName");
    mAddressName = FindChild("AddressName");
    mIpText = FindChild("IpText");
    mAvailableGamesList = Find<VTextBtnBox>("AvailableGamesList");
    mLockedLock = FindChild("LockedLock");
    mUnlockedLock = FindChild("UnlockedLock");
    mGameInProgressBar = FindChild("GameInProgressBar");
    mGameInProgressText = FindChild("GameInProgressText");
    mAddressBookText = FindChild("AddressBookText");
    mLocalNetGames = FindChild("LocalNetGames");
    mPingText = FindChild("PingText");
    mServerVersionNum = FindChild("ServerVersionNum");
    for (int i = 0; i < kNameLabels; ++i) {
        mPlayerNames[i] = FindChild(kPlayerNameLabels[i]);
        mLocationNames[i] = FindChild(kLocationNameLabels[i]);
    }
    mIpContainer = Find<VContainer>("IPContainer");
    if (mIpContainer != nullptr) {
        for (int i = 0; i < kAddressRows; ++i) {
            mAddressRows[i] = mIpContainer->Find<VTextComponent>(kAddressRowNames[i]);
            if (mAddressRows[i] != nullptr)
                mAddressRows[i]->mNotifyKeys = true;
        }
        mAddressSlider = mIpContainer->Find<VSlider>("AddressSlider");
        // The rows and the slider sit inside this container, yet it is this screen's HandleMessage
        // that answers their messages.
        mIpContainer->mForwardToParent = true;
    }
    ShowIf(mServerVersionNum, false);
    // Needed here because switching to the list mode below does not fill the rows; RefreshGames
    // does that only in address book mode.
    FillAddressRows();
    // As long as no finder exists, the RefreshGames call inside returns at once and only the
    // widgets are set up.
    SetAddressBookMode(false);
}

void MultiplayerSetup::Show(bool on)
{
    // Read before the base class call, so that only a real change between hidden and shown has an
    // effect. A repeated Show(true) must not drop the session or clear the details on screen.
    const bool wasVisible = IsAttribute(kAttrVisible);
    ProcessContainer::Show(on);
    if (on && !wasVisible) {
        if (ScreenSwitcher* switcher = AppScreenSwitcher())
            switcher->mChatDraft = String("");
        // Entering the browser always drops the network session.
        SetSessionMode(kNoSession, false);
        ClearGameInfo();
        EnableServiceButtons();
        StartSessionFinder();
    } else if (!on && wasVisible) {
        StopSessionFinder();
    }
}

// ---- messages -----------------------------------------------------------------------

bool MultiplayerSetup::IsPopupAnswer(const UIMessage& msg) const
{
    // An answer is recognised by its sender, the root dialog, and not by which question was asked.
    // OnPopupAnswered sorts that out by the front end status.
    const UIManager* ui = AppUIManager();
    return (msg.type == kUIActivated || msg.type == kUITextChanged) && msg.sender != nullptr &&
           ui != nullptr && msg.sender == ui->mRootDialog;
}

// Gives the row on screen, not the book index, and -1 for any other sender. The null test matters
// because a row missing from the layout is null too and would otherwise match a message without a
// sender.
int MultiplayerSetup::AddressRowOf(const VComponent* sender) const
{
    for (int i = 0; i < kAddressRows; ++i) {
        if (sender != nullptr && sender == mAddressRows[i])
            return i;
    }
    return -1;
}

bool MultiplayerSetup::HandleMessage(const UIMessage& msg)
{
    const VComponent* sender = msg.sender;
    // Comes before the switch because the root dialog's messages share their types with those of
    // the buttons and rows. The answer is consumed even when OnPopupAnswered has nothing to do.
    if (IsPopupAnswer(msg)) {
        OnPopupAnswered();
        return true;
    }
    const int row = AddressRowOf(sender);
    switch (msg.type) {
    case kUIValueChanged:
        if (sender != nullptr && sender == mAddressSlider) {
            OnSliderMoved();
            return true;
        }
        break;
    case kUIActivated:
        if (row >= 0) {
            // Stored for typed characters as well as clicks, so the options keep up with the row
            // while it is being edited. A typed character sends no query.
            StoreRow(row);
            // A click rather than a typed character: the row becomes the
            // selection.
            if (msg.param1 == 0) {
                mSelectedRow = row;
                QuerySelectedGame();
            }
            return true;
        }
        if (IsNamed(sender, "JoinGame")) {
            JoinSelectedGame();
        } else if (IsNamed(sender, "CreateGame")) {
            HostGame();
        } else if (IsNamed(sender, "Refresh")) {
            // RefreshGames refills the rows from the options in address book mode, so text still
            // standing only in the row would be lost without this.
            StoreSelectedRowIfShown();
            RefreshGames();
        } else if (IsNamed(sender, "MPLAYER")) {
            StartServiceProgram();
        } else if (IsNamed(sender, "ZONE")) {
            OpenServiceWebPage();
        } else if (IsNamed(sender, "MainMenu")) {
            SwitchAppScreen(ScreenSwitcher::kMainMenu);
        } else {
            break;
        }
        return true;
    case kUIPressed:
        if (sender != nullptr && sender == mAvailableGamesList) {
            QuerySelectedGame();
            return true;
        }
        if (IsNamed(sender, "AddressBook")) {
            // Has to run before the mode changes, since it stores nothing once mAddressBookMode is
            // off or the container is hidden.
            StoreSelectedRowIfShown();
            // A sender of this name that is not a VButton counts as switched off and leads to the
            // list of local games.
            const auto* toggle = dynamic_cast<const VButton*>(sender);
            SetAddressBookMode(toggle != nullptr && toggle->IsOn());
            return true;
        }
        break;
    case kUITextChanged:
        if (row >= 0) {
            // Storing comes before the query because QuerySelectedGame reads the address from the
            // options, not from the row.
            StoreRow(row);
            mSelectedRow = row;
            QuerySelectedGame();
            return true;
        }
        break;
    default:
        break;
    }
    return ProcessContainer::HandleMessage(msg);
}

bool MultiplayerSetup::OnChar(const UIMessage& msg)
{
    if (msg.type == kUIChar && msg.param1 == kKeyEscape) {
        SwitchAppScreen(ScreenSwitcher::kMainMenu);
        return true;
    }
    return false;
}

void MultiplayerSetup::OnPopupAnswered()
{
    // Only the question raised by ShowNetworkFailure is dealt with here. After a failed HostGame
    // the finder is gone and is started again; after a failed join it still exists, and
    // StartSessionFinder returns without touching it.
    const InputHandler* input = gGameApp != nullptr ? gGameApp->mInputHandler : nullptr;
    if (input == nullptr || input->mFrontEndStatus != InputHandler::kNetworkFailureQuestion)
        return;
    SetSessionMode(kNoSession, false);
    StartSessionFinder();
}

void MultiplayerSetup::StoreSelectedRowIfShown()
{
    if (mAddressBookMode && mIpContainer != nullptr && mIpContainer->IsShownInHierarchy())
        StoreRow(mSelectedRow);
}

// Takes a row on screen and writes the entry it currently shows: with mScrollOffset 2, row 3 goes
// to entry 5. A row or entry out of range, a missing widget or missing options leave the book
// unchanged.
void MultiplayerSetup::StoreRow(int row)
{
    Options* options = TheOptions();
    const int index = mScrollOffset + row;
    if (options == nullptr || row < 0 || row >= kAddressRows || mAddressRows[row] == nullptr || index < 0 ||
        index >= kAddressCount)
        return;
    String text = mAddressRows[row]->mText;
    // The ini file keeps entries of at most this many characters.
    if (text.Length() > Options::kMaxTextLength)
        text = text.Left(Options::kMaxTextLength);
    options->mIpAddress[index] = text;
}

void MultiplayerSetup::Process(float dt)
{
    // The list is updated before the info query is polled, so a query that UpdateGameList sends is
    // already out when Poll runs in the same frame.
    ProcessContainer::Process(dt);
    UpdateGameList();
    if (mInfoQuery != nullptr)
        mInfoQuery->Poll();
}

// ---- modes and rows -----------------------------------------------------------------

void MultiplayerSetup::SetAddressBookMode(bool on)
{
    ShowIf(mIpContainer, on);
    ShowIf(mAvailableGamesList, !on);
    // The two headings change together or not at all; if the layout lacks one, the other keeps the
    // state it had.
    if (mAddressBookText != nullptr && mLocalNetGames != nullptr) {
        mAddressBookText->Show(on);
        mLocalNetGames->Show(!on);
    }
    // Has to be set before RefreshGames, which chooses between a local search and the book's
    // entries by it.
    mAddressBookMode = on;
    ClearGameInfo();
    RefreshGames();
}

void MultiplayerSetup::RefreshGames()
{
    // Throws away the results so far and asks again. Names already found in mHostLookups are kept,
    // so a refresh does not look them up a second time.
    if (mSessionFinder == nullptr)
        return;
    mSessionFinder->ClearRecords();
    mRecordLookups.clear();
    mRecordNamesWaiting = false;
    mInfoQueryWaiting = false;
    if (mAvailableGamesList != nullptr)
        mAvailableGamesList->Clear();
    ClearGameInfo();
    if (!mAddressBookMode) {
        mSessionFinder->Refresh();
        return;
    }
    // Names that found nothing are asked again.
    std::erase_if(mHostLookups, [](const auto& item) {
        return item.second->GetState() == HostLookup::State::kFailed;
    });
    // Every entry that parses is flagged first and then sent as far as possible. Those whose name
    // has no address yet keep their flag, and UpdateGameList tries them again on each call.
    for (int i = 0; i < kAddressCount; ++i) {
        mEntryAnswered[i] = false;
        addressentry::Entry entry;
        mQueryWaiting[i] = ParseEntry(i, entry);
    }
    SendWaitingQueries();
    // The answered flags were just reset, so the rows have to go back to the plain colour until
    // new answers come in.
    FillAddressRows();
}

void MultiplayerSetup::SendWaitingQueries()
{
    // Each waiting entry has three outcomes: with a known address it is asked and its flag
    // cleared, with a failed look-up the flag is cleared unasked, and otherwise it stays flagged
    // for the next call.
    for (int i = 0; i < kAddressCount; ++i) {
        addressentry::Entry entry;
        // The entry is parsed again because the player may have edited it while it waited; one
        // that is now blank or unreadable is dropped.
        if (!mQueryWaiting[i] || !ParseEntry(i, entry)) {
            mQueryWaiting[i] = false;
            continue;
        }
        std::string ip;
        if (EntryIp(entry.mHost, &ip)) {
            // Discovery always asks the fixed port; the entry's port is
            // where the game is joined.
            if (mSessionFinder != nullptr)
                mSessionFinder->SendQuery(NetworkAddress(kAddressUdp, ip.c_str(), addressentry::kDiscoveryPort));
            mQueryWaiting[i] = false;
        } else if (EntryLookupFailed(entry.mHost)) {
            mQueryWaiting[i] = false;
        }
    }
    // GetSelectedAddresses goes through EntryIp, so a finished look-up turns the name into dotted
    // text and the query can go out. A name that is neither found nor failed leaves the flag set.
    // The null test on Host() must come before the look-up test, which makes a string of it.
    if (mInfoQueryWaiting) {
        NetworkAddress info;
        if (!GetSelectedAddresses(nullptr, &info)) {
            mInfoQueryWaiting = false;
        } else if (KnownWithoutNameServer(info)) {
            mInfoQueryWaiting = false;
            if (mInfoQuery != nullptr)
                mInfoQuery->Send(info);
        } else if (info.Host() == nullptr || EntryLookupFailed(info.Host())) {
            mInfoQueryWaiting = false;
        }
    }
}

// Never waits for a name server. True means *ip is filled in; false means the look-up is still
// running, has failed or could not be started yet, and EntryLookupFailed tells a failure from the
// rest.
bool MultiplayerSetup::EntryIp(const std::string& host, std::string* ip)
{
    if (addressentry::IsDottedIPv4(host)) {
        *ip = host;
        return true;
    }
    auto found = mHostLookups.find(host);
    if (found == mHostLookups.end()) {
        // A name server that does not answer holds each look-up for its
        // whole time-out; typing a name must not start a thread per key.
        const auto running = std::count_if(mHostLookups.begin(), mHostLookups.end(),
                                           [](const auto& item) { return item.second->Pending(); });
        // Nothing is put in the map here, so the name counts as neither pending nor failed, and a
        // later call starts its look-up once another has finished.
        if (running >= kMaxRunningLookups)
            return false;
        // The look-up stays in the map, so further calls for the same name reuse it instead of
        // starting another.
        found = mHostLookups.emplace(host, HostLookup::ByName(host)).first;
    }
    if (found->second->GetState() != HostLookup::State::kFound)
        return false;
    // inet_ntoa returns a buffer that it uses again, so the text is copied out at once.
    in_addr a{found->second->Ip()};
    *ip = inet_ntoa(a);
    return true;
}

// False for a name that was never asked as well as for one still running, so callers go on waiting
// in both cases. A failure stands until RefreshGames removes it.
bool MultiplayerSetup::EntryLookupFailed(const std::string& host) const
{
    const auto found = mHostLookups.find(host);
    return found != mHostLookups.end() && found->second->GetState() == HostLookup::State::kFailed;
}

// Tells of queries held back, not of running look-ups: when kMaxRunningLookups is reached, an
// entry can wait without a look-up of its own.
bool MultiplayerSetup::QueriesWaiting() const
{
    return mInfoQueryWaiting ||
           std::find(std::begin(mQueryWaiting), std::end(mQueryWaiting), true) != std::end(mQueryWaiting);
}

// Covers both directions: names from the address book and addresses of found games.
bool MultiplayerSetup::LookupsPending() const
{
    const auto pending = [](const auto& item) { return item.second->Pending(); };
    return std::any_of(mHostLookups.begin(), mHostLookups.end(), pending) ||
           std::any_of(mRecordLookups.begin(), mRecordLookups.end(), pending);
}

void MultiplayerSetup::OnSliderMoved()
{
    if (mAddressSlider == nullptr)
        return;
    const int oldOffset = mScrollOffset;
    mScrollOffset = mAddressSlider->GetValue();
    if (mScrollOffset < 0)
        mScrollOffset = 0;
    if (mScrollOffset > kAddressCount - kAddressRows)
        mScrollOffset = kAddressCount - kAddressRows;
    // Keeps the same entry selected while the rows move under it. Going from offset 0 to 2, row 3
    // becomes 3 + 0 - 2 = 1, still entry 3. Row 1 would become -1 and is held at 0, so the
    // selection passes from entry 1 to entry 2, the nearest one in view.
    mSelectedRow += oldOffset - mScrollOffset;
    if (mSelectedRow < 0)
        mSelectedRow = 0;
    if (mSelectedRow > kAddressRows - 1)
        mSelectedRow = kAddressRows - 1;
    FillAddressRows();
}

// Replaces the text of each row with the stored entry, so an edit has to be in the options before
// this runs. It also recolours the rows and moves the key focus.
void MultiplayerSetup::FillAddressRows()
{
    for (int i = 0; i < kAddressRows; ++i) {
        VTextComponent* row = mAddressRows[i];
        if (row == nullptr)
            continue;
        const int index = mScrollOffset + i;
        row->SetText(EntryText(index));
        const bool answered = index >= 0 && index < kAddressCount && mEntryAnswered[index];
        row->mTextColor = answered ? kAnsweredColor : kPlainColor;
        row->Invalidate();
    }
    // The focus goes to the selected row, so after a scroll typing carries on in the entry that
    // OnSliderMoved kept selected.
    VUIManager* manager = VUIManager::Current();
    VTextComponent* selected =
        mSelectedRow >= 0 && mSelectedRow < kAddressRows ? mAddressRows[mSelectedRow] : nullptr;
    if (manager != nullptr && selected != nullptr)
        manager->SetRoleComponent(selected, VUIManager::kRoleKeyFocus);
}

// ---- the list -----------------------------------------------------------------------

void MultiplayerSetup::UpdateGameList()
{
    if (mSessionFinder == nullptr)
        return;
    if (mAddressBookMode) {
        SendWaitingQueries();
        // Cleared just before Poll, so that IsChanged afterwards speaks of this poll alone.
        mSessionFinder->ClearChanged();
        mSessionFinder->Poll();
        // A record's name that was still being looked up may answer an
        // entry now.
        const bool namesArrived =
            mRecordNamesWaiting && std::none_of(mRecordLookups.begin(), mRecordLookups.end(),
                                                [](const auto& item) { return item.second->Pending(); });
        if (mSessionFinder->IsChanged() || namesArrived)
            MarkAnsweredEntries();
        return;
    }
    const SessionBrowser::RecordMap& records = mSessionFinder->Records();
    NetworkAddress selectedKey;
    bool hadSelection = false;
    const int selected = mAvailableGamesList != nullptr ? mAvailableGamesList->GetSelectedIndex() : -1;
    if (selected >= 0 && selected < static_cast<int>(records.size())) {
        auto it = records.begin();
        std::advance(it, selected);
        selectedKey = it->first;
        hadSelection = true;
    }
    mSessionFinder->ClearChanged();
    mSessionFinder->Poll();
    if (!mSessionFinder->IsChanged() || mAvailableGamesList == nullptr)
        return;
    mAvailableGamesList->Clear();
    int line = 0;
    int keep = 0;
    bool kept = false;
    for (const auto& [key, record] : records) {
        // A null record still gets a blank line; skipping it would shift the lines after it away
        // from their records.
        mAvailableGamesList->AddLine(record != nullptr ? PeerText(record->name) : String(""));
        if (hadSelection && key == selectedKey) {
            keep = line;
            kept = true;
        }
        ++line;
    }
    mAvailableGamesList->SetSelectedLine(keep);
    // The list chose another game than the one shown (the first found after
    // a Refresh, or line 0 when the shown one has gone): show what it says
    // about itself, as a click on it would.
    if (!kept)
        QuerySelectedGame();
}

std::string MultiplayerSetup::RecordHostName(const NetworkAddress& join)
{
    // The name the host found for itself travels with its address; without
    // one the address is looked up once, off the frame, and failing that
    // the host's text stands for its name.
    const std::string text = join.GetDisplayHost() != nullptr ? join.GetDisplayHost() : "";
    uint32_t ip = 0;
    if (join.IsLookedUp() || !join.ResolveIp(&ip))
        return text;
    // Keyed by address, so several games on one machine share a single look-up.
    auto found = mRecordLookups.find(ip);
    if (found == mRecordLookups.end())
        found = mRecordLookups.emplace(ip, HostLookup::ByAddress(ip)).first;
    switch (found->second->GetState()) {
    case HostLookup::State::kPending:
        // Makes UpdateGameList call MarkAnsweredEntries again once no record look-up is pending;
        // until then the empty name stands for "not known yet".
        mRecordNamesWaiting = true;
        return std::string();
    case HostLookup::State::kFound:
        return found->second->Name();
    case HostLookup::State::kFailed:
        break;
    }
    return text;
}

void MultiplayerSetup::MarkAnsweredEntries()
{
    // Reset before the pass and set again by RecordHostName if a name is still pending, so the
    // repeated calls end once the look-ups are done.
    mRecordNamesWaiting = false;
    bool changed = false;
    for (const auto& [key, record] : mSessionFinder->Records()) {
        if (record == nullptr)
            continue;
        // addresses[1] is where the game is joined and addresses[0] where it is asked for its
        // details, as in GetSelectedAddresses.
        NetworkAddress join = record->addresses[1];
        const String ip = join.GetIpStringCached();
        for (int i = 0; i < kAddressCount; ++i) {
            addressentry::Entry entry;
            // The port has to agree as well as the host, which keeps apart two games run on one
            // machine. Entries already marked are skipped; only RefreshGames takes a mark back.
            if (mEntryAnswered[i] || !ParseEntry(i, entry) || join.Port() != entry.mPort)
                continue;
            bool answers = ip.Length() > 0 && entry.mHost == static_cast<const char*>(ip);
            // Names are compared only for entries that are names.
            if (!answers && !addressentry::IsDottedIPv4(entry.mHost))
                answers = strcasecmp(RecordHostName(join).c_str(), entry.mHost.c_str()) == 0;
            if (answers) {
                mEntryAnswered[i] = true;
                changed = true;
            }
        }
    }
    if (changed)
        FillAddressRows();
}

// ---- the selected game --------------------------------------------------------------

bool MultiplayerSetup::GetSelectedAddresses(NetworkAddress* join, NetworkAddress* info)
{
    // Either pointer may be null when the caller needs only one address. False means that no line
    // or no readable entry is selected, and then neither address is written.
    if (!mAddressBookMode && mSessionFinder != nullptr) {
        const SessionBrowser::RecordMap& records = mSessionFinder->Records();
        const int selected = mAvailableGamesList != nullptr ? mAvailableGamesList->GetSelectedIndex() : -1;
        if (selected < 0 || selected >= static_cast<int>(records.size()))
            return false;
        auto it = records.begin();
        std::advance(it, selected);
        if (it->second == nullptr)
            return false;
        if (join != nullptr)
            *join = it->second->addresses[1];
        if (info != nullptr)
            *info = it->second->addresses[0];
        return true;
    }
    addressentry::Entry entry;
    if (!ParseEntry(mScrollOffset + mSelectedRow, entry))
        return false;
    // A name already looked up is used by its address.
    std::string host;
    // An unresolved name is passed on as it stands; callers that must not ask a name server test
    // the result with KnownWithoutNameServer.
    if (!EntryIp(entry.mHost, &host))
        host = entry.mHost;
    // The entry's own port is used only for joining; details are always asked for at kInfoPort.
    if (join != nullptr)
        join->Set(kAddressTcpIp, host.c_str(), entry.mPort);
    if (info != nullptr)
        info->Set(kAddressUdp, host.c_str(), addressentry::kInfoPort);
    return true;
}

void MultiplayerSetup::QuerySelectedGame()
{
    // Cleared before anything can fail, so the details of the previous game do not stay beside a
    // new selection. The waiting flag goes too, since it belonged to the old selection.
    ClearGameInfo();
    mInfoQueryWaiting = false;
    NetworkAddress info;
    if (mInfoQuery == nullptr || !GetSelectedAddresses(nullptr, &info))
        return;
    // A name still being looked up is asked once its address is known.
    if (!KnownWithoutNameServer(info)) {
        // SendWaitingQueries sends it later, for whichever entry is selected by then.
        mInfoQueryWaiting = true;
        return;
    }
    mInfoQuery->Send(info);
}

void MultiplayerSetup::ShowGameInfo(const NetworkAddress* sender, const GameInfoReply& reply, uint32_t pingMs)
{
    NetworkAddress info;
    // Only a selected game whose address is known can be compared without
    // asking a name server.
    if (sender == nullptr || !GetSelectedAddresses(nullptr, &info) || !KnownWithoutNameServer(info) ||
        !SameIp(*sender, info))
        return;
    const GameInfo& game = reply.Info();
    ShowIf(mUnlockedLock, !game.mPasswordRequired);
    ShowIf(mLockedLock, game.mPasswordRequired);
    ShowIf(mServerVersionNum, true);
    SetLabelText(mServerVersionNum, String("v") + reply.First().ToString().c_str());
    PeerLabel(mIpText, game.mGameName);
    PeerLabel(mGameMapName, game.mMapName);
    PeerLabel(mGameTypeName, game.mGameTypeText);
    SetLabelText(mPingText, String(std::to_string(pingMs).c_str()));
    for (int i = 0; i < kNameLabels; ++i) {
        const size_t n = static_cast<size_t>(i);
        // A reply may hold fewer names than there are labels. With two names sent, the labels from
        // index 2 on are blanked instead of keeping old text.
        PeerLabel(mPlayerNames[i], n < game.mPlayerNames.size() ? game.mPlayerNames[n] : String(""));
        PeerLabel(mLocationNames[i], n < game.mForceNames.size() ? game.mForceNames[n] : String(""));
    }
    ShowIf(mGameInProgressBar, game.mInProgress);
    ShowIf(mGameInProgressText, game.mInProgress);
    if (VComponent* join = FindChild("JoinGame"))
        join->Enable(!game.mInProgress);
}

void MultiplayerSetup::ClearGameInfo()
{
    // A game that has not answered is shown as unlocked and not in progress.
    ShowIf(mUnlockedLock, true);
    ShowIf(mLockedLock, false);
    ShowIf(mServerVersionNum, false);
    for (VComponent* label : {mIpText, mGameMapName, mGameTypeName, mPingText})
        SetLabelText(label, String(""));
    for (int i = 0; i < kNameLabels; ++i) {
        SetLabelText(mPlayerNames[i], String(""));
        SetLabelText(mLocationNames[i], String(""));
    }
    ShowIf(mGameInProgressBar, false);
    ShowIf(mGameInProgressText, false);
}

// ---- the finder ---------------------------------------------------------------------

void MultiplayerSetup::StartSessionFinder()
{
    // Makes repeated calls harmless: while either object exists, nothing is rebuilt.
    if (mSessionFinder != nullptr || mInfoQuery != nullptr)
        return;
    if (mAvailableGamesList != nullptr)
        mAvailableGamesList->Clear();
    const Options* options = TheOptions();
    const uint16_t announcePort = options != nullptr ? options->mAnnouncePort : addressentry::kDiscoveryPort;
    std::unique_ptr<NetworkHost> host = ChooseLocalHost();
    const NetworkAddress query = host->MakeBroadcastAddress(announcePort);
    const NetworkAddress local = host->MakeUdpAddress(announcePort);
    mSessionFinder = std::make_unique<SessionBrowser>(kGameKind, query, local, !mAddressBookMode);
    if (!mSessionFinder->IsOpen()) {
        // Another program on this machine (a game being hosted, or a
        // second copy's browser) holds the port. Games still answer the
        // queries, at the port they come from; only their unasked
        // announcements are missed.
        gLogStream << "MultiplayerSetup: port " << announcePort
                   << " is in use on this machine; looking for games from another port\n";
        gLogStream.Flush();
        // Port 0 lets the system pick a free port; the queries still go to announcePort through
        // the query address.
        mSessionFinder =
            std::make_unique<SessionBrowser>(kGameKind, query, host->MakeUdpAddress(0), !mAddressBookMode);
    }
    mInfoQuery = std::make_unique<InfoQuery>(host->UdpAddress(), &GameInfoReply::Decode, 0, this);
}

void MultiplayerSetup::StopSessionFinder()
{
    // mHostLookups is left alone, so names found earlier are known when the finder starts again.
    // The waiting flags are cleared because there is no finder left to send their queries.
    mSessionFinder.reset();
    mInfoQuery.reset();
    mRecordLookups.clear();
    mRecordNamesWaiting = false;
    mInfoQueryWaiting = false;
    std::fill(std::begin(mQueryWaiting), std::end(mQueryWaiting), false);
}

// ---- joining and hosting ------------------------------------------------------------

void MultiplayerSetup::JoinSelectedGame()
{
    NetworkAddress join;
    if (!GetSelectedAddresses(&join, nullptr))
        return;
    // The mode is set before the session is fetched, and the cast checks that the session is a
    // client's. A missing session and a refused connection take the same way back to no session
    // and a popup.
    SetSessionMode(kNetworked, false);
    auto* session = dynamic_cast<ClientSession*>(AppSession());
    if (session == nullptr || !session->Connect(join)) {
        SetSessionMode(kNoSession, false);
        ShowNetworkFailure(kJoinRefusedText);
    }
}

void MultiplayerSetup::HostGame()
{
    // Comes before the server starts because the finder may hold the announce port, which a hosted
    // game on this machine uses. If hosting fails, the finder stays down until the player answers
    // the popup.
    StopSessionFinder();
    SetSessionMode(kNetworked, true);
    auto* session = dynamic_cast<ServerSession*>(AppSession());
    if (session == nullptr || !session->StartServer()) {
        SetSessionMode(kNoSession, false);
        ShowNetworkFailure(kServerFailedText);
    }
}

void MultiplayerSetup::ShowNetworkFailure(int text)
{
    if (gGameApp == nullptr)
        return;
    // The status is set before the popup opens, as OnPopupAnswered recognises the answer by it.
    if (gGameApp->mInputHandler != nullptr)
        gGameApp->mInputHandler->mFrontEndStatus = InputHandler::kNetworkFailureQuestion;
    // A text number outside the table gives an empty popup, which still has to be answered like
    // any other.
    const String line =
        text >= 0 && text < GameApp::kDisconnectTextCount ? gGameApp->mDisconnectTexts[text] : String("");
    if (UIManager* ui = AppUIManager())
        ui->ShowPopupText(true, static_cast<const char*>(line), 0);
}

// ---- the outside services -----------------------------------------------------------

bool MultiplayerSetup::HasServiceProgram() const
{
    // Checks the same path that StartServiceProgram builds, so the button is enabled only if the
    // file was there when the screen opened.
    const PathManager* paths = gGameApp != nullptr ? gGameApp->mPathManager : nullptr;
    if (paths == nullptr)
        return false;
    const String program = paths->mInstallFolder + "\\" + kServiceProgram;
    return FileExistsResolved(static_cast<const char*>(program));
}

std::string MultiplayerSetup::ServicePage()
{
    const Options* options = TheOptions();
    if (options == nullptr)
        return std::string();
    // The buffer limits the address to 1023 characters plus the closing zero; a longer one is cut
    // there.
    char page[kMaxPageAddress] = {};
    GetPrivateProfileStringA(Options::kSection, kServicePageKey, "", page, sizeof page,
                             static_cast<const char*>(options->mFileName));
    if (std::strncmp(page, "http://", 7) != 0 && std::strncmp(page, "https://", 8) != 0)
        return std::string();
    return page;
}

void MultiplayerSetup::EnableServiceButtons()
{
    if (VComponent* program = FindChild("MPLAYER"))
        program->Enable(HasServiceProgram());
    if (VComponent* page = FindChild("ZONE"))
        page->Enable(!ServicePage().empty());
}

void MultiplayerSetup::StartServiceProgram()
{
    const PathManager* paths = gGameApp != nullptr ? gGameApp->mPathManager : nullptr;
    if (paths == nullptr)
        return;
    String program = paths->mInstallFolder + "\\" + kServiceProgram;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The path is passed as the application name and not as a command line, so spaces in the
    // install folder do not split it. If the start fails, the game simply stays open.
    if (!CreateProcessA(static_cast<const char*>(program), nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process))
        return;
    CloseHandle(process.hProcess);
    // gGameApp needs no test here, because paths is non-null only when it exists.
    gGameApp->SetState(kStateQuit);
}

void MultiplayerSetup::OpenServiceWebPage()
{
    // Only a configured web address is opened; the opener refuses others.
    const std::string page = ServicePage();
    if (gGameApp == nullptr || page.empty())
        return;
    const HINSTANCE result = ShellExecuteA(nullptr, "open", page.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteA reports success by a value above 32, not by a real handle. The game quits only
    // then, so a failed start leaves the player on this screen.
    if (reinterpret_cast<intptr_t>(result) > 32)
        gGameApp->SetState(kStateQuit);
}
