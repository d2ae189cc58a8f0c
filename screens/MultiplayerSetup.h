// The multiplayer game browser (screen 5), from which a player hosts a
// network game or joins one. It lists the games that answer on the local
// network, or shows the 32 remembered addresses of the address book seven
// at a time; it shows what the selected game says about itself, and starts
// the outside online services. Showing the screen drops any network
// session; joining and hosting hand over to the session, whose phase
// changes move on to the next screens.
#pragma once

#include "app/Options.h"
#include "core/String.h"
#include "net/GameInfoHandler.h"
#include "net/NetworkAddress.h"
#include "screens/ProcessContainer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class GameInfoReply;
class HostLookup;
class InfoQuery;
class SessionBrowser;
class VSlider;
class VTextBtnBox;
class VTextComponent;

class MultiplayerSetup : public ProcessContainer, public GameInfoHandler
{
  public:
    static constexpr int kAddressRows = 7;
    static constexpr int kAddressCount = Options::kAddressBookSize;
    static constexpr int kNameLabels = 4;
    // Text colours of the address rows: an entry a game answered from, and
    // every other entry.
    static constexpr uint32_t kAnsweredColor = 0x10FF10;
    static constexpr uint32_t kPlainColor = 0x808080;
    // Network-disconnect texts of a refused join and of a failed start.
    static constexpr int kJoinRefusedText = 0;
    static constexpr int kServerFailedText = 9;
    // Name look-ups of address-book hosts running at once; others wait.
    static constexpr int kMaxRunningLookups = 4;
    // The game kind the finder looks for.
    static constexpr uint8_t kGameKind = 4;
    // The outside service's program, in the installation folder.
    static constexpr const char* kServiceProgram = "MPLAYnow.exe";
    // The ini key (in the options' file and section) of the outside
    // service's web page; only an http or https address is opened.
    static constexpr const char* kServicePageKey = "ServicePage";

    MultiplayerSetup();
    ~MultiplayerSetup() override;

    const String& GetClassName() const override;
    void FinishLoad() override;
    void Show(bool on) override;
    bool HandleMessage(const UIMessage& msg) override;
    bool OnChar(const UIMessage& msg) override;
    void Process(float dt) override;

    // A host's answer to the browser's information query: the sender's
    // address (null when unknown), and the reply's versions, names, flags
    // and counts; pingMs is now minus the query's time stamp. Shown only
    // when it comes from the selected game.
    void ShowGameInfo(const NetworkAddress* sender, const GameInfoReply& reply, uint32_t pingMs) override;

    void SetAddressBookMode(bool on);
    void RefreshGames();
    void FillAddressRows();
    void UpdateGameList();
    void QuerySelectedGame();
    // The selected game's join (TCP) and information (UDP) addresses;
    // false when nothing is selected. Either out-address may be null.
    bool GetSelectedAddresses(NetworkAddress* join, NetworkAddress* info);
    void ClearGameInfo();
    void StartSessionFinder();
    void StopSessionFinder();
    void JoinSelectedGame();
    void HostGame();
    // Leaves the failure pop-up (question 5) with one of the
    // network-disconnect texts.
    void ShowNetworkFailure(int text);
    void StartServiceProgram();
    void OpenServiceWebPage();
    // The outside services' buttons are enabled only when they lead
    // somewhere: the service's program in the install folder, a web address
    // as the page option. Otherwise they show disabled.
    void EnableServiceButtons();
    bool HasServiceProgram() const;
    // The configured page when it is a web address; empty otherwise.
    static std::string ServicePage();
    // The slider moved: the rows scroll and the selection follows its entry
    // while it stays in view.
    void OnSliderMoved();
    // Row k's text goes into entry scrollOffset + k.
    void StoreRow(int row);

    // Some name look-up of an address-book host or of a found game's
    // address has not ended yet.
    bool LookupsPending() const;
    // A discovery or information query still waits for its host's look-up.
    bool QueriesWaiting() const;

    SessionBrowser* Finder() const { return mSessionFinder.get(); }
    InfoQuery* Query() const { return mInfoQuery.get(); }

    VComponent* mGameMapName = nullptr;
    VComponent* mGameTypeName = nullptr;
    VComponent* mAddressName = nullptr;
    VComponent* mIpText = nullptr;
    VTextBtnBox* mAvailableGamesList = nullptr;
    VComponent* mLockedLock = nullptr;
    VComponent* mUnlockedLock = nullptr;
    VComponent* mGameInProgressBar = nullptr;
    VComponent* mGameInProgressText = nullptr;
    VComponent* mAddressBookText = nullptr;
    VComponent* mLocalNetGames = nullptr;
    VComponent* mPingText = nullptr;
    VComponent* mServerVersionNum = nullptr;
    VComponent* mPlayerNames[kNameLabels] = {};
    VComponent* mLocationNames[kNameLabels] = {};
    VContainer* mIpContainer = nullptr;
    VTextComponent* mAddressRows[kAddressRows] = {};
    VSlider* mAddressSlider = nullptr;

    // The address-book entry shown in row 0, and the selected row (0..6).
    int mScrollOffset = 0;
    int mSelectedRow = 0;
    bool mAddressBookMode = false;
    // Per entry: a game the finder found has that entry's address.
    bool mEntryAnswered[kAddressCount] = {};

  private:
    // Row k of the address rows for a sender, -1 for none.
    int AddressRowOf(const VComponent* sender) const;
    bool IsPopupAnswer(const UIMessage& msg) const;
    void OnPopupAnswered();
    void StoreSelectedRowIfShown();
    void MarkAnsweredEntries();
    // The name of a found game's address: the one its host sent, else the
    // name server's (looked up once and kept), else the address's text;
    // empty while the look-up runs.
    std::string RecordHostName(const NetworkAddress& join);
    // The dotted address of an entry's host: the host itself when dotted,
    // else the answer of its look-up, which is started when there is none.
    // False while the look-up runs or when it failed.
    bool EntryIp(const std::string& host, std::string* ip);
    bool EntryLookupFailed(const std::string& host) const;
    // Sends the discovery queries and the information query that waited
    // for their hosts' look-ups.
    void SendWaitingQueries();

    std::unique_ptr<SessionBrowser> mSessionFinder;
    std::unique_ptr<InfoQuery> mInfoQuery;
    // Look-ups run off the frame: address-book hosts by name, found games
    // by address.
    std::map<std::string, std::shared_ptr<HostLookup>> mHostLookups;
    std::map<uint32_t, std::shared_ptr<HostLookup>> mRecordLookups;
    bool mQueryWaiting[kAddressCount] = {};
    bool mInfoQueryWaiting = false;
    bool mRecordNamesWaiting = false;
};
