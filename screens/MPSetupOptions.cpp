/*
 * Fills the host's lobby controls from the rules engine's mission and turns presses into messages
 * or arbiter calls. FinishLoad finds the controls and builds the mission list, which OnShown needs
 * in order to pick a mission and settle the limits. Presses come in through HandleMessage, and
 * OnPressed passes a choice on without storing it, so the rules engine stays the one source for
 * what is shown. After a mission change ShowMission, mPlayers.Fill and RefreshForceSlots have to
 * run in that order, because the later ones narrow or select what the earlier ones set up.
 */
#include "screens/MPSetupOptions.h"

#include <array>
#include <string>

#include "app/AppAccess.h"
#include "app/GameApp.h"
#include "core/LogStream.h"
#include "core/PathManager.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/Player.h"
#include "game/RulesEngine.h"
#include "net/MultiplayerSession.h"
#include "platform/win32/FileSystem.h"
#include "ui/VButton.h"
#include "ui/VDropDownListBox.h"
#include "ui/VTextBtnBox.h"
#include "ui/WidgetCalls.h"
#include "world/WorldAccess.h"

namespace {

template <typename T>
T* ChildAs(const VContainer* parent, const char* name)
{
    // Accepting a null parent lets FinishLoad search inside mServerBox without a test: if the box
    // is missing, its children simply become null too.
    return parent != nullptr ? parent->Find<T>(name) : nullptr;
}

int SelectedIndex(const VComponent* sender)
{
    const auto* dropDown = dynamic_cast<const VDropDownListBox*>(sender);
    // -1 stands for a sender that is no drop-down; the index >= 0 tests in OnPressed turn it away.
    return dropDown != nullptr ? dropDown->GetSelectedIndex() : -1;
}

} // namespace

// These texts pair by index with kSetupLimits and kGameLimits: entry 1 here reads "3:00" and its
// value is 180 seconds. A new limit needs both tables changed and kLimitCount raised.
const char* const MPSetupOptions::kSetupLimitTexts[kLimitCount] = {"--:--", "3:00", "5:00", "10:00"};
const char* const MPSetupOptions::kGameLimitTexts[kLimitCount] = {"--:--", "10:00", "15:00", "30:00"};

MPSetupOptions::MPSetupOptions()
    : mContinueBtn(nullptr), mBriefLimitDD(nullptr), mGameLimitDD(nullptr), mServerBox(nullptr),
      mPlayersText(nullptr), mMapSizeText(nullptr), mChooseCommandersBtn(nullptr), mMapBox(nullptr),
      mPtsSlotDD{}, mGameTypeBox(nullptr)
{
}

MPSetupOptions::~MPSetupOptions() = default;

const String& MPSetupOptions::GetClassName() const
{
    static const String kName("MPSetupOptions");
    return kName;
}

void MPSetupOptions::FinishLoad()
{
    MPSetupScreen::FinishLoad();
    // A control absent from the layout leaves its pointer null, so the methods below test the
    // pointers before use.
    mContinueBtn = ChildAs<VButton>(this, "ContinueBtn");
    mBriefLimitDD = ChildAs<VDropDownListBox>(this, "BriefLimitDD");
    mGameLimitDD = ChildAs<VDropDownListBox>(this, "GameLimitDD");
    mServerBox = ChildAs<VContainer>(this, "ServerBox");
    mPlayersText = ChildAs<VComponent>(mServerBox, "PlayersText");
    mMapSizeText = ChildAs<VComponent>(mServerBox, "MapSizeText");
    mChooseCommandersBtn = ChildAs<VButton>(mServerBox, "ChooseCommandersBtn");
    mMapBox = ChildAs<VTextBtnBox>(mServerBox, "MapBox");
    for (int i = 0; i < mpsetup::kSlots; ++i) {
        // Control names count from 1 and the array from 0: mPtsSlotDD[0] is PtsSlot1DD.
        const std::string slot = std::to_string(i + 1);
        mPtsSlotDD[i] = ChildAs<VDropDownListBox>(this, ("PtsSlot" + slot + "DD").c_str());
    }
    mGameTypeBox = ChildAs<VTextBtnBox>(this, "GameTypeBox");
    // The commanders button and the mission list sit inside this box, yet OnPressed of the screen
    // handles them, so their messages have to get past the box.
    if (mServerBox != nullptr)
        mServerBox->mForwardToParent = true;
    for (VDropDownListBox* dropDown : {mBriefLimitDD, mGameLimitDD}) {
        if (dropDown == nullptr)
            continue;
        // Items must go in by table order, since OnPressed uses the selected index directly to
        // look up the seconds.
        dropDown->ClearItems();
        const char* const* texts = dropDown == mBriefLimitDD ? kSetupLimitTexts : kGameLimitTexts;
        for (int i = 0; i < kLimitCount; ++i)
            dropDown->AddItem(String(texts[i]));
    }
    LoadMissionList();
}

void MPSetupOptions::LoadMissionList()
{
    // A second call starts over instead of listing the missions twice.
    mMissions.Clear();
    const PathManager* paths = gGameApp != nullptr ? gGameApp->mPathManager : nullptr;
    WIN32_FIND_DATAA data;
    HANDLE search = INVALID_HANDLE_VALUE;
    if (paths != nullptr) {
        // The pattern is appended with no separator, so the folder text has to end in one.
        const std::string pattern = std::string(static_cast<const char*>(paths->mScenarioFolder)) + "*.idx";
        search = FindFirstFileA(pattern.c_str(), &data);
    }
    // The listing comes sorted by name; folders named like index files are
    // no missions.
    bool anyFile = false;
    // An invalid handle covers both a missing path manager and a search without a match; both end
    // in the log line below.
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                anyFile = true;
                // cFileName is the bare name without its folder, so that is all AddMission gets to
                // read from and to log.
                AddMission(data.cFileName);
            }
        } while (FindNextFileA(search, &data));
        // The search handle stays open until closed here, even after the last file was found.
        FindClose(search);
    }
    // anyFile is set before AddMission judges the file, so a folder whose files were all rejected
    // gives their own log lines but not this one.
    if (!anyFile) {
        LogLine("MPServerSetupOptions: No missions found.");
    }
}

void MPSetupOptions::AddMission(const char* indexFile)
{
    MissionDescriptor mission;
    if (!mission.ReadFromFile(indexFile)) {
        gLogStream << "Unable to load mission file " << indexFile << "\n";
        gLogStream.Flush();
        return;
    }
    // Files without playable flags are passed over without a log line, unlike the two failures
    // that are logged.
    if (!mission.mPlayableFlagsGiven)
        return;
    if (mission.AreFilesPresent() && mission.IsFileDateCurrent()) {
        mMissions.Add(mission);
    } else {
        gLogStream << "Mission " << indexFile << " failed verification checks\n";
        gLogStream.Flush();
    }
}

void MPSetupOptions::OnShown()
{
    if (WorldRules() == nullptr)
        return;
    const String current = WorldRules()->mMission.mMissionFile;
    // The loop stops at the first match. If there is none, the first listed mission is selected,
    // so the code below reads the rules after that selection.
    bool listed = false;
    for (int i = 0; i < mMissions.GetEnabledCount() && !listed; ++i)
        listed = mMissions.GetEnabled(i).mMissionFile == current;
    if (!listed && mMissions.GetEnabledCount() > 0 && WorldArbiter() != nullptr)
        WorldArbiter()->SelectMission(mMissions.GetEnabled(0).mMissionFile);
    const RulesEngine& rules = *WorldRules();
    // A limit counts only in its context: the set-up limit while force set-up is on, the game
    // limit in a networked session. Otherwise the entry for no limit is selected whatever seconds
    // are stored.
    SelectLimit(mBriefLimitDD, kSetupLimits, mpsetup::IsForceSetupOn() && rules.mSetupTimeLimitOn,
                rules.mSetupTimeLimit, kMsgSetSetupTimeLimit);
    SelectLimit(mGameLimitDD, kGameLimits, mpsetup::IsNetworked() && rules.mTimeLimitOn, rules.mTimeLimit,
                kMsgSetBattleTimeLimit);
    if (gGameApp != nullptr)
        gGameApp->UnloadMission();
    // ShowMission enables the player drop-down of each force in the mission, and Fill then
    // disables those of computer forces; the other way round they would stay enabled.
    // RefreshForceSlots comes last because it selects among the items Fill has just rebuilt.
    FillMissionBox();
    ShowMission();
    mPlayers.Fill();
    RefreshForceSlots();
}

void MPSetupOptions::SelectLimit(VDropDownListBox* dropDown, const int (&table)[kLimitCount], bool on, int seconds,
                                 int message)
{
    // With kSetupLimits, 300 seconds select index 2, "5:00". A stored 240 matches nothing, so
    // index stays -1, the limit is switched off for everybody and entry 0 is selected. A limit
    // that is off skips the search and sends nothing.
    int index = 0;
    if (on) {
        index = -1;
        for (int i = 0; i < kLimitCount && index < 0; ++i) {
            if (table[i] == seconds)
                index = i;
        }
        if (index < 0) {
            // The two numbers are the on flag and the seconds, as in OnPressed. The message goes
            // out even when the drop-down itself is missing.
            mpsetup::SendToEverybody(message, 0, 0);
            index = 0;
        }
    }
    if (dropDown != nullptr)
        dropDown->Select(index);
}

void MPSetupOptions::FillMissionBox()
{
    if (mMapBox == nullptr)
        return;
    mMapBox->Clear();
    // A mission that is not in the list leaves row 0 selected.
    const String current = WorldRules() != nullptr ? WorldRules()->mMission.mMissionFile : String("");
    int selected = 0;
    for (int i = 0; i < mMissions.GetEnabledCount(); ++i) {
        const MissionDescriptor mission = mMissions.GetEnabled(i);
        // Rows follow the order of GetEnabled, and OnPressed relies on that to turn a row back
        // into a mission.
        mMapBox->AddLine(mission.GetDisplayName());
        if (current.Length() > 0 && mission.mMissionFile == current)
            selected = i;
    }
    mMapBox->ScrollToTop();
    mMapBox->SetSelectedLine(selected);
}

void MPSetupOptions::ShowMission()
{
    if (WorldRules() == nullptr)
        return;
    ShowMissionSummary(mMapSizeText, mPlayersText);
    const MissionDescriptor& mission = WorldRules()->mMission;
    // Without a valid mission the box keeps the description it had.
    if (mission.mValid && mGameTypeBox != nullptr) {
        SetLabelText(mGameTypeBox, mission.GetDisplayDescription());
        mGameTypeBox->ScrollToTop();
    }
    for (int slot = 1; slot <= mpsetup::kSlots; ++slot) {
        // Slots count from 1 and both columns from 0, hence slot - 1.
        VDropDownListBox* player = mPlayers.mDropDowns[slot - 1];
        VDropDownListBox* points = mPtsSlotDD[slot - 1];
        // Without a mission every force slot is freed.
        if (!mission.mValid)
            mpsetup::SendForceSlot(mpsetup::kNoPlayer, slot);
        // For a valid mission with two forces, slots 1 and 2 are in it; the slots above get a
        // disabled player drop-down and dashes for points.
        const bool inMission = mission.mValid && slot <= mission.mForceCount;
        if (player != nullptr)
            player->Enable(inMission);
        // This enables the points without filling them. ShowSlotPoints does that later, and puts
        // dashes back where the slot shows no points.
        if (inMission && points != nullptr)
            points->Enable(true);
        else if (!inMission)
            mpsetup::SetDashes(points);
    }
}

void MPSetupOptions::RefreshForceSlots()
{
    // This needs the item table of the latest Fill, so callers that changed the players or the
    // mission call Fill first.
    mPlayers.SelectSlotPlayers();
    const int forces = WorldRules() != nullptr ? WorldRules()->mMission.mForceCount : 0;
    for (int slot = 1; slot <= mpsetup::kSlots; ++slot) {
        if (slot <= forces)
            ShowSlotPoints(slot);
        else if (mPtsSlotDD[slot - 1] != nullptr)
            mPtsSlotDD[slot - 1]->Select(0);
    }
    // The button shows the reverse of the setting: it is on while force set-up is off.
    if (mChooseCommandersBtn != nullptr)
        mChooseCommandersBtn->SetOn(!mpsetup::IsForceSetupOn());
    // Continue is judged again on each refresh, since the holders and mission status that
    // CanContinue reads may have changed.
    if (mContinueBtn != nullptr)
        mContinueBtn->Enable(CanContinue());
}

void MPSetupOptions::ShowSlotPoints(int slot)
{
    VDropDownListBox* points = mPtsSlotDD[slot - 1];
    if (points == nullptr)
        return;
    // Passing this test also proves that WorldRules() is not null, which the lines below depend
    // on.
    if (!mpsetup::ShowsPoints(slot)) {
        mpsetup::SetDashes(points);
        return;
    }
    // The mission's values are indexed from 0 and the stored points from 1: slot 2 reads
    // mForceValue[1] and mForcePoints[2].
    const int value = WorldRules()->mMission.mForceValue[slot - 1];
    const int stored = WorldRules()->mForcePoints[slot];
    points->ClearItems();
    int selected = 0;
    for (int i = 0; i < kPercentCount; ++i) {
        // The entries show points, but what is stored and sent is the percentage. A value of 1200
        // lists 600, 900, 1200, 1800 and 2400, and a stored 150 selects the fourth. A stored
        // percentage not in the table selects the first entry.
        points->AddItem(mpsetup::PointsText(value, kPercentages[i]));
        if (kPercentages[i] == stored)
            selected = i;
    }
    // Needed because SetDashes may have disabled the drop-down on an earlier refresh.
    points->Enable(true);
    points->Select(selected);
}

bool MPSetupOptions::CanContinue()
{
    if (WorldRules() == nullptr)
        return false;
    const RulesEngine& rules = *WorldRules();
    if (rules.mLocalForce < 1 || rules.mLocalForce > mpsetup::kSlots)
        return false;
    for (int slot = 1; slot <= mpsetup::kSlots; ++slot) {
        // An empty slot asks for kNoPlayer; a null holder raises no objection here, and the force
        // loop below decides whether the slot may stay empty.
        const Player* holder = rules.GetPlayer(mpsetup::SlotPlayer(slot));
        if (holder != nullptr && holder->mMissionStatus != Player::kFilesCurrent)
            return false;
    }
    const MissionDescriptor& mission = rules.mMission;
    // For a mission without playable flags this means that force 1 must be held and the others
    // must be empty, because those count as both optional and computer forces.
    for (int force = 1; force <= std::min(mission.mForceCount, mpsetup::kSlots); ++force) {
        const bool held = mpsetup::SlotPlayer(force) != mpsetup::kNoPlayer;
        if (!mpsetup::IsForceOptional(mission, force) && !held)
            return false;
        if (mpsetup::IsForceComputer(mission, force) && held)
            return false;
    }
    return true;
}

void MPSetupOptions::ContinueToNextPhase()
{
    // Tested again at the press itself, as the state may have changed since the button was last
    // enabled.
    if (!CanContinue())
        return;
    if (MultiplayerSession* session = AppSession()) {
        // A copy: dropping a player may change the set.
        const PlayerIdSet players = WorldRules()->mPlayerIds;
        for (const int8_t id : players) {
            // A player stays if any slot names the id. Players are dropped before the phase change
            // below, so the next phase is requested after those disconnects.
            bool holdsForce = false;
            for (int slot = 1; slot <= mpsetup::kSlots; ++slot)
                holdsForce = holdsForce || mpsetup::SlotPlayer(slot) == id;
            if (!holdsForce)
                session->DisconnectUser(id, kNoSlotReason);
        }
    }
    if (WorldArbiter() != nullptr)
        WorldArbiter()->SetNetworkPhase(mpsetup::IsForceSetupOn() ? MultiplayerSession::kPhaseBriefing
                                                           : MultiplayerSession::kPhaseGame);
}

void MPSetupOptions::CloseOtherDropDowns(const VComponent* keep)
{
    // The base class closes the player column; the points column and the two limits belong to this
    // screen.
    MPSetupScreen::CloseOtherDropDowns(keep);
    mpsetup::CloseOthers(mPtsSlotDD, keep);
    for (VDropDownListBox* dropDown : {mBriefLimitDD, mGameLimitDD}) {
        if (dropDown != nullptr && dropDown != keep && dropDown->mListOpen)
            dropDown->SetListOpen(false);
    }
}

int MPSetupOptions::SlotOfPoints(const VComponent* sender) const
{
    for (int i = 0; i < mpsetup::kSlots; ++i) {
        // Without the null test a null sender would match the entry of a drop-down that was not
        // found. The result 0 means no points drop-down, which callers use as false.
        if (sender != nullptr && mPtsSlotDD[i] == sender)
            return i + 1;
    }
    return 0;
}

bool MPSetupOptions::HandleMessage(const UIMessage& msg)
{
    if (msg.type == kUIActivated)
        return OnActivated(msg);
    if (msg.type == kUIPressed)
        return OnPressed(msg);
    return MPSetupScreen::HandleMessage(msg);
}

bool MPSetupOptions::OnActivated(const UIMessage& msg)
{
    VComponent* sender = msg.sender;
    // A null sender closes all the lists, because no drop-down is then kept.
    if (msg.param2 == 0)
        CloseOtherDropDowns(sender);
    if (sender == nullptr)
        return MPSetupScreen::HandleMessage(msg);
    if (sender->mName == "ContinueBtn") {
        ContinueToNextPhase();
        return true;
    }
    if (sender->mName == "DisconnectBtn" || mpsetup::IsNetworkFailureAnswer(sender)) {
        mpsetup::SwitchToBrowser();
        return true;
    }
    // Here the other lists close whatever param2 holds, so this call is needed besides the one
    // above.
    if (mPlayers.SlotOf(sender) != 0 || SlotOfPoints(sender) != 0 || sender == mBriefLimitDD ||
        sender == mGameLimitDD) {
        CloseOtherDropDowns(sender);
        return true;
    }
    // Any other drop-down: the screen keeps its drawing order (BringToFront
    // does nothing here).
    return MPSetupScreen::HandleMessage(msg);
}

bool MPSetupOptions::OnPressed(const UIMessage& msg)
{
    VComponent* sender = msg.sender;
    if (msg.param2 == 0)
        CloseOtherDropDowns(sender);
    if (sender == nullptr)
        return MPSetupScreen::HandleMessage(msg);
    // A null sender has already left, so a control that was not found, and is null, can match no
    // branch below.
    const int index = SelectedIndex(sender);
    if (sender == mChooseCommandersBtn) {
        // Sends the opposite of the present setting; the button changes when the message comes
        // back and RefreshForceSlots runs.
        mpsetup::SendToEverybody(kMsgSetForceSetup, mpsetup::IsForceSetupOn() ? 0 : 1, 0);
    } else if (const int slot = mPlayers.SlotOf(sender); slot != 0) {
        mPlayers.SendChoice(slot);
    } else if ((sender == mBriefLimitDD || sender == mGameLimitDD) && index >= 0 && index < kLimitCount) {
        const bool setup = sender == mBriefLimitDD;
        // Set-up entry 2 sends 1 and 300, entry 0 sends 0 and 0: first the on flag, then the
        // seconds.
        mpsetup::SendToEverybody(setup ? kMsgSetSetupTimeLimit : kMsgSetBattleTimeLimit, index != 0 ? 1 : 0,
                                 setup ? kSetupLimits[index] : kGameLimits[index]);
    } else if (const int pointsSlot = SlotOfPoints(sender); pointsSlot != 0 && index >= 0 && index < kPercentCount) {
        // The slot goes first and the percentage second: entry 3 of slot 2 sends 2 and 150.
        mpsetup::SendToEverybody(kMsgSetForcePoints, pointsSlot, kPercentages[index]);
    } else if (sender == mMapBox) {
        // Choosing the mission already set sends nothing, which spares everybody a needless
        // reselection.
        const int row = mMapBox->GetSelectedIndex();
        if (row >= 0 && row < mMissions.GetEnabledCount() && WorldArbiter() != nullptr && WorldRules() != nullptr) {
            const String file = mMissions.GetEnabled(row).mMissionFile;
            if (!(file == WorldRules()->mMission.mMissionFile))
                WorldArbiter()->SelectMission(file);
        }
    } else {
        return MPSetupScreen::HandleMessage(msg);
    }
    return true;
}

bool MPSetupOptions::RefreshesOn(int number) const
{
    // These change the points, the commanders button or the Continue state but not the list of
    // players, so RefreshForceSlots is enough without a new Fill.
    return number == kMsgMissionStatus || number == kMsgSetForceSetup || number == kMsgSetForcePoints;
}

VComponent* MPSetupOptions::CoveredHit(VComponent* child, VComponent* hit, int x, int y)
{
    // Where the open list is not hit at this point, the search goes on with the usual rules.
    if (child == mGameLimitDD && mpsetup::IsListOpen(mBriefLimitDD)) {
        if (VComponent* covering = mBriefLimitDD->HitTest(x, y))
            return covering;
    }
    // Both column tests return the hit unchanged when the child is not in their column, so they
    // can be chained.
    hit = MPSetupScreen::CoveredHit(child, hit, x, y);
    return mpsetup::ColumnHitTest(mPtsSlotDD, child, hit, x, y);
}

VComponent* MPSetupOptions::OpenListHit(int x, int y)
{
    // The order decides where open lists overlap: the limits first, then the points, then the
    // players.
    if (VComponent* hit = mpsetup::OpenListHit(std::array{mBriefLimitDD, mGameLimitDD}, x, y))
        return hit;
    if (VComponent* hit = mpsetup::OpenListHit(mPtsSlotDD, x, y))
        return hit;
    return MPSetupScreen::OpenListHit(x, y);
}

void MPSetupOptions::DrawOpenListsOnTop(Surface* target)
{
    if (mpsetup::IsListOpen(mBriefLimitDD))
        mBriefLimitDD->Paint(target, 0, 0, 0, -1);
    // Later painting lies on top, so an open points list covers the player column painted by the
    // base class.
    MPSetupScreen::DrawOpenListsOnTop(target);
    mpsetup::DrawColumnOnTop(mPtsSlotDD, target);
}
