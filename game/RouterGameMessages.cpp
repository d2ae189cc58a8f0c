// The router's game-level messages: the failure notice, the lobby settings
// kept in the rules engine, and the mission-load sequence that drives the
// application's load steps.
#include "game/Router.h"

#include <string>

#include "app/GameApp.h"
#include "app/InputHandler.h"
#include "core/Clock.h"
#include "core/LogStream.h"
#include "game/GameEvents.h"
#include "game/GameMessages.h"
#include "game/LoadFault.h"
#include "game/MissionDescriptor.h"
#include "game/Player.h"
#include "game/RulesEngine.h"
#include "game/ScenarioFileName.h"
#include "net/MultiplayerSession.h"
#include "net/NetworkManager.h"
#include "terrain/QVEFile.h"
#include "terrain/Terrain.h"
#include "world/WorldAccess.h"

namespace {

void LogIgnored(int number, const char* why)
{
    LogLine("ROUTER: Message " + std::to_string(number) + " ignored: " + why);
}

// An argument's integer, when it carries one (network id, int, unsigned);
// otherwise the message is ignored with one line.
bool ReadInteger(int number, const MessageArg& arg, int32_t& value)
{
    // Every type is listed and there is no default, so a compiler that checks enum switches can
    // point here when a new argument type is added.
    switch (arg.GetType()) {
    case kArgNetworkID:
    case kArgInt:
    case kArgUnsigned:
        value = arg.GetInt();
        return true;
    case kArgUnset:
    case kArgNone:
    case kArgFloat:
    case kArgVector3:
    case kArgVector2:
    case kArgQuat:
    case kArgString:
    case kArgObject:
        break;
    }
    LogIgnored(number, "an argument is no integer");
    return false;
}

// Stops at the first argument that is no integer, so a bad message costs one line at most. When
// the second fails, the first value has already been written: callers must not use either after
// false.
bool ReadIntegers(int number, const MessageArg& a1, const MessageArg& a2, int32_t& first, int32_t& second)
{
    return ReadInteger(number, a1, first) && ReadInteger(number, a2, second);
}

// A time limit: its flag and its length in seconds.
void ReadTimeLimit(int number, const MessageArg& a1, const MessageArg& a2, bool& on, int32_t& seconds)
{
    // Read into locals first, so that a message with one bad argument changes neither the flag nor
    // the length.
    int32_t flag = 0;
    int32_t length = 0;
    if (!ReadIntegers(number, a1, a2, flag, length))
        return;
    on = flag != 0;
    seconds = length;
}

// The player of the slot (0..3) the argument's low byte gives; null, with one
// line for a slot outside 0..3, when there is none.
Player* PlayerOfSlot(int number, const MessageArg& arg)
{
    // Callers check with ReadInteger beforehand that the argument carries an integer; this adds
    // only the range check that keeps the look-up within the player slots.
    const int slot = arg.GetNetworkID();
    if (slot < 0 || slot >= RulesEngine::kPlayerSlots) {
        LogIgnored(number, "no player slot 0 to 3");
        return nullptr;
    }
    // An empty slot within range gives null without a log line; a caller that wants one writes it
    // itself.
    return WorldRules()->GetPlayer(slot);
}

// The text of an argument that is one, else no text (a load message's
// mission file, a new player's name).
const char* TextOf(const MessageArg& arg)
{
    const String* text = arg.GetString();
    return text != nullptr ? static_cast<const char*>(*text) : nullptr;
}

MultiplayerSession* CurrentSession()
{
    return gGameApp != nullptr ? gGameApp->mSession : nullptr;
}

} // namespace

void Router::HandleGameMessage(int number, MessageArg* a1, MessageArg* a2)
{
    // Handlers read absent arguments as no argument.
    MessageArg none1;
    MessageArg none2;
    MessageArg& first = a1 != nullptr ? *a1 : none1;
    MessageArg& second = a2 != nullptr ? *a2 : none2;
    // The handlers below use the rules engine and the application without testing them again, so
    // this guard has to stay ahead of the switch.
    if (WorldRules() == nullptr || gGameApp == nullptr)
        return;

    switch (number) {
    case kMsgTerrainChanged: OnTerrainChanged(); return;
    case kMsgDisconnectNotice: OnDisconnectNotice(first); return;
    case kMsgPlayerReady: OnPlayerReady(first, second); return;
    case kMsgAddPlayer: OnAddPlayer(first, second); return;
    case kMsgRemovePlayer: OnRemovePlayer(first); return;
    case kMsgSetForceSlot: OnSetForceSlot(first, second); return;
    case kMsgSelectMission: OnSelectMission(first); return;
    case kMsgMissionStatus: OnMissionStatus(first, second); return;
    case kMsgSetForceSetup: OnSetForceSetup(first); return;
    case kMsgSetSetupTimeLimit: OnSetSetupTimeLimit(first, second); return;
    case kMsgSetBattleTimeLimit: OnSetBattleTimeLimit(first, second); return;
    case kMsgSetForcePoints: OnSetForcePoints(first, second); return;
    case kMsgObjectiveState: OnObjectiveState(first, second); return;
    case kMsgPostLoad: OnPostLoad(); return;
    case kMsgLoadStart: OnLoadStart(first); return;
    case kMsgLoadObjects: OnLoadObjects(first); return;
    case kMsgLoadTerrain: OnLoadTerrain(first); return;
    case kMsgGameStart: OnGameStart(); return;
    case kMsgGameEnd: OnGameEnd(); return;
    default: return;
    }
}

void Router::OnTerrainChanged()
{
    // Containment records, bridges and the bridge network.
    if (gGameApp->mTerrain != nullptr)
        gGameApp->mTerrain->PreparePathfinding();
}

void Router::OnDisconnectNotice(MessageArg& a1)
{
    int32_t line = 0;
    if (!ReadInteger(kMsgDisconnectNotice, a1, line))
        return;
    // The line comes with the message and indexes the disconnect texts below, so it is limited to
    // 0 to 9 before use.
    if (line < 0 || line >= kDisconnectTextCount) {
        LogIgnored(kMsgDisconnectNotice, "no line of the disconnect texts");
        return;
    }
    GameApp& app = *gGameApp;
    GameEvents& events = TheGameEvents();
    // During a load the session is shut down and nothing else happens: no popup, no pause and no
    // change of the front-end status.
    if (events.IsLoadScreenShown()) {
        if (MultiplayerSession* session = CurrentSession())
            session->Shutdown();
        return;
    }
    // Only a running battle has its clock stopped; in other states the notice is just shown.
    if (app.mState == kStateBattle && app.mClock != nullptr)
        app.mClock->mPaused = true;
    if (app.mInputHandler != nullptr)
        app.mInputHandler->mFrontEndStatus = 5;
    events.ShowPopupText(app.mDisconnectTexts[line]);
}

void Router::OnPlayerReady(MessageArg& a1, MessageArg& a2)
{
    // The slot value only proves that the argument is an integer; the player is looked up from the
    // argument itself by PlayerOfSlot.
    int32_t slot = 0;
    int32_t ready = 0;
    if (!ReadIntegers(kMsgPlayerReady, a1, a2, slot, ready))
        return;
    if (Player* player = PlayerOfSlot(kMsgPlayerReady, a1))
        player->mReady = ready != 0;
}

void Router::OnAddPlayer(MessageArg& a1, MessageArg& a2)
{
    int32_t id = 0;
    // The rules engine refuses ids outside 0..3 with its own line.
    if (ReadInteger(kMsgAddPlayer, a1, id))
        WorldRules()->AddPlayer(a1.GetNetworkID(), TextOf(a2));
}

void Router::OnRemovePlayer(MessageArg& a1)
{
    int32_t id = 0;
    // The player test makes the removal of an empty slot do nothing, and one outside 0 to 3 leaves
    // its log line instead of reaching the rules engine.
    if (ReadInteger(kMsgRemovePlayer, a1, id) && PlayerOfSlot(kMsgRemovePlayer, a1) != nullptr)
        WorldRules()->RemovePlayer(a1.GetNetworkID());
}

void Router::OnSetForceSlot(MessageArg& a1, MessageArg& a2)
{
    int32_t id = 0;
    int32_t slot = 0;
    // The rules engine refuses other slots and ids with its own line.
    if (!ReadIntegers(kMsgSetForceSlot, a1, a2, id, slot))
        return;
    // A slot the selected mission does not have would leave its holder
    // out of the set-up's checks.
    const MissionDescriptor& mission = WorldRules()->mMission;
    // With a mission of two forces, slot 2 goes on to the rules engine and slot 3 stops here.
    // Slots below 1 are not caught by this test, and without a valid mission there is no count to
    // compare with, so every slot goes on.
    if (mission.mValid && slot > mission.mForceCount) {
        // The host tells a newcomer about all four slots: an empty slot the
        // mission lacks is only kept empty, without a word.
        if (a1.GetNetworkID() == kNetIdIllegal)
            WorldRules()->AssignForceToPlayer(slot, kNetIdIllegal);
        else
            LogIgnored(kMsgSetForceSlot, "the mission has no such force");
        return;
    }
    WorldRules()->AssignForceToPlayer(slot, a1.GetNetworkID());
}

void Router::OnSelectMission(MessageArg& a1)
{
    // Without an argument the selection stays as it is and only the status is sent again, for the
    // mission already chosen.
    if (a1.GetType() != kArgNone) {
        const String* file = a1.GetString();
        if (file == nullptr) {
            LogIgnored(kMsgSelectMission, "the mission file is not a text");
            return;
        }
        // The name comes from another machine: only a plain name is looked
        // up, in the scenarios folder.
        WorldRules()->SelectMission(PlainFileName(*file));
    }
    // Comes after the selection, so the status describes the new mission and not the previous one.
    if (WorldRules()->mSessionMode == kSessionNetworked)
        SendMissionStatus();
}

// Each machine reports its own files. The host also sets every other player back to missing, so
// that a status from the previous mission cannot count for the new one. With players 0, 1 and 2
// and the host as 0, the host sends its real status and then missing for 1 and 2, while machine 1
// sends only its own.
void Router::SendMissionStatus()
{
    const RulesEngine& rules = *WorldRules();
    for (int p = 0; p < RulesEngine::kPlayerSlots; ++p) {
        if (rules.GetPlayer(p) == nullptr)
            continue;
        // A negative status means there is nothing to send for this player, which is the case on a
        // client for everyone but itself.
        int status = -1;
        // Tested before the host's case, or the host would report its own files as missing.
        if (p == rules.mLocalPlayerId) {
            status = rules.mMission.GetMissionStatus();
        } else if (rules.mIsServer) {
            status = Player::kFilesMissing;
        }
        if (status < 0)
            continue;
        MessageArg player;
        player.SetNetworkID(static_cast<int8_t>(p));
        MessageArg value(status);
        SendToEverybody(kMsgMissionStatus, player, value);
    }
}

void Router::OnMissionStatus(MessageArg& a1, MessageArg& a2)
{
    int32_t slot = 0;
    int32_t status = 0;
    // The mode is tested first, so outside a networked game the message is dropped without a log
    // line, whatever its arguments are.
    if (WorldRules()->mSessionMode != kSessionNetworked || !ReadIntegers(kMsgMissionStatus, a1, a2, slot, status))
        return;
    Player* player = PlayerOfSlot(kMsgMissionStatus, a1);
    if (player == nullptr) {
        // PlayerOfSlot has already logged a slot out of range; this line is for a valid slot that
        // is empty, so each failure is logged once.
        if (a1.GetNetworkID() >= 0 && a1.GetNetworkID() < RulesEngine::kPlayerSlots)
            LogIgnored(kMsgMissionStatus, "no player holds the slot");
        return;
    }
    // The value is stored as received, even one outside 0 to 2, which is why the log line below
    // checks the range before it indexes the names.
    player->mMissionStatus = status;
    // The host's Continue waits for every player's files to be current.
    static constexpr const char* kStatusNames[] = {"missing", "present", "current"};
    LogLine("[NETWORKING] Player " + std::to_string(static_cast<int>(a1.GetNetworkID())) + " mission files: " +
            (status >= 0 && status <= 2 ? kStatusNames[status] : "unknown"));
}

void Router::OnSetForceSetup(MessageArg& a1)
{
    int32_t on = 0;
    if (ReadInteger(kMsgSetForceSetup, a1, on))
        WorldRules()->mForceSetupOn = on != 0;
}

void Router::OnSetSetupTimeLimit(MessageArg& a1, MessageArg& a2)
{
    // The rules engine's fields are handed over by reference and change together or not at all.
    ReadTimeLimit(kMsgSetSetupTimeLimit, a1, a2, WorldRules()->mSetupTimeLimitOn, WorldRules()->mSetupTimeLimit);
}

void Router::OnSetBattleTimeLimit(MessageArg& a1, MessageArg& a2)
{
    ReadTimeLimit(kMsgSetBattleTimeLimit, a1, a2, WorldRules()->mTimeLimitOn, WorldRules()->mTimeLimit);
}

void Router::OnSetForcePoints(MessageArg& a1, MessageArg& a2)
{
    int32_t force = 0;
    int32_t points = 0;
    if (!ReadIntegers(kMsgSetForcePoints, a1, a2, force, points))
        return;
    // Guards the array index. The value for every force is not understood here: points are set one
    // slot at a time, slot 0 included.
    if (force < 0 || force >= RulesEngine::kForceSlots) {
        LogIgnored(kMsgSetForcePoints, "no force slot 0 to 4");
        return;
    }
    WorldRules()->mForcePoints[force] = points;
}

void Router::OnObjectiveState(MessageArg& a1, MessageArg& a2)
{
    int32_t objective = 0;
    int32_t done = 0;
    if (ReadIntegers(kMsgObjectiveState, a1, a2, objective, done))
        WorldRules()->ObjectiveChanged(objective, done != 0);
}

bool Router::IsLoadGoingOn()
{
    // The load steps after the first test this, so once one step has failed, the remaining
    // messages of the sequence pass without effect.
    return WorldRules()->mLoading && !WorldRules()->mLoadFailed;
}

// The player's reason for a failed load of the mission file: one log line,
// and kept for the message box or standard error.
void KeepLoadFault(const char* missionFile, const std::string& fault)
{
    // An empty fault still yields a full sentence, ending in "cannot be loaded: it is damaged."
    const std::string reason = std::string("Mission ") + static_cast<const char*>(PlainFileName(missionFile)) +
                               " cannot be loaded: " + (fault.empty() ? "it is damaged" : fault) + ".";
    LogLine("[LOAD FAULT] " + reason);
    SetLoadFault(reason);
}

void Router::FailLoad(int textLine)
{
    // Marked before the notice goes out: delivery on this machine is synchronous, so whatever the
    // notice sets off already finds the load failed.
    WorldRules()->MarkLoadFailed();
    // Without a session there is no disconnect to announce; the reason is kept by KeepLoadFault,
    // which the load steps call after this.
    if (CurrentSession() == nullptr)
        return;
    MessageArg line(textLine);
    MessageArg none;
    // Addressed to the local player's own id, so the other machines are not told that this one
    // failed. OnDisconnectNotice then handles it here.
    SendToMachine(WorldRules()->mLocalPlayerId, kMsgDisconnectNotice, line, none);
}

void Router::ServiceNetwork()
{
    MultiplayerSession* session = CurrentSession();
    // The session can exist without a live manager, so both are tested before the links are
    // touched.
    if (session != nullptr && session->HasLiveManager())
        session->mCurrentManager->CheckLinks();
}

void Router::OnPostLoad()
{
    // A load that has failed or was never started gets no battle interface.
    if (IsLoadGoingOn())
        gGameApp->LoadBattleInterface();
}

// Opens the load and checks that the mission file is the one its descriptor speaks of, before any
// costly step. A mismatch marks the load failed, and the steps for objects, terrain and game start
// then return at once.
void Router::OnLoadStart(MessageArg& a1)
{
    const String path = ScenarioFilePath(TextOf(a1));
    LogLine(std::string("[MISSION LOAD]: Loading mission \"") + static_cast<const char*>(PlainFileName(TextOf(a1))) +
            "\"");

    WorldRules()->PickScreenQuote();
    gGameApp->PrepareMissionLoad();
    // After the quote, which may differ from load to load.
    gGameApp->SeedBattleRandom();
    // Until this is set, IsLoadGoingOn is false and each later step would do nothing.
    WorldRules()->SetLoading(true);

    QVEFile file;
    const int32_t stamp = file.ReadTimeStamp(path);
    const int32_t expected = WorldRules()->mMission.mDateStamp;
    // The file's own stamp must equal the one the selected mission's descriptor carries. The
    // accepted stamp is kept in the rules engine, and only this path leaves the load going on.
    if (stamp == expected) {
        WorldRules()->mCheckedDateStamp = stamp;
        return;
    }
    LogLine("[MISSION LOAD]: Mission datestamp (" + std::to_string(stamp) + ") does not match expected value (" +
            std::to_string(expected) + ")");
    // Separates files that are absent from files that are there but differ, as the player gets a
    // different text for each.
    const bool present = WorldRules()->mMission.AreFilesPresent();
    FailLoad(present ? kTextLoadFailed : kTextFilesMissing);
    // The reasons are tried in order. Absent files come first; with the files present, a stamp of
    // 0 means the file could not be read as a mission, and a stamp of 500 against an expected 700
    // is put down to the index file.
    KeepLoadFault(TextOf(a1), !present    ? "its files are missing"
                              : stamp == 0 ? "the file cannot be read as a mission"
                                           : "it does not match its index file " +
                                                 std::string(static_cast<const char*>(WorldRules()->mMission.mIndexFile)));
}

void Router::OnLoadObjects(MessageArg& a1)
{
    if (!IsLoadGoingOn())
        return;
    // Done right before the long step, as the links are not serviced again by this handler while
    // the world is being created.
    ServiceNetwork();
    if (gGameApp->CreateWorld(ScenarioFilePath(TextOf(a1))))
        return;
    LogLine("[MISSION LOAD]: Unable to load game objects and templates");
    FailLoad(kTextLoadFailed);
    // The reader's last fault is the reason given; if it left none, KeepLoadFault falls back to
    // its general wording.
    KeepLoadFault(TextOf(a1), QVEFile::LastFault());
}

void Router::OnLoadTerrain(MessageArg& a1)
{
    if (!IsLoadGoingOn())
        return;
    ServiceNetwork();
    const String path = ScenarioFilePath(TextOf(a1));
    // Two steps, and both must succeed: the materials are read only after the mission data has
    // loaded. Either failure logs its own line and then falls through to the shared failure code
    // at the end.
    if (!gGameApp->LoadMissionData(path)) {
        LogLine("[MISSION LOAD]: Unable to load game terrain");
    } else {
        QVEFile file;
        if (file.ReadTerrainMaterials(path))
            return;
        LogLine("[MISSION LOAD]: Unable to load game terrain materials");
    }
    FailLoad(kTextLoadFailed);
    KeepLoadFault(TextOf(a1), QVEFile::LastFault());
}

void Router::OnGameStart()
{
    // A start message after a failed load is ignored, so the battle does not begin with a
    // half-built world.
    if (!IsLoadGoingOn())
        return;
    RulesEngine& rules = *WorldRules();
    rules.mLoadFailed = false;
    // Takes over the loading flag before the next line clears it; in the opposite order the game
    // would never count as started.
    rules.mGameStarted = rules.mLoading;
    rules.mLoading = false;
    // The session, if there is one, already stands at started when the application begins the
    // game.
    if (MultiplayerSession* session = CurrentSession())
        session->SetGameState(MultiplayerSession::kGameStarted);
    gGameApp->StartGame();
}

void Router::OnGameEnd()
{
    // Without a network there is no session state to change, so the application ends the game
    // directly.
    if (WorldRules()->mSessionMode != kSessionNetworked) {
        gGameApp->EndSinglePlayerGame();
        return;
    }
    if (MultiplayerSession* session = CurrentSession()) {
        // With a session only its state changes here; the application is not called from this
        // handler. The direct call below serves a networked game whose session is gone.
        session->SetGameState(MultiplayerSession::kGameEnded);
        return;
    }
    LogLine("[GAME END] Networking object not found");
    gGameApp->EndMultiplayerGame();
}

void Router::SendToEverybody(int number, MessageArg& a1, MessageArg& a2)
{
    // A default argument serves as the empty target this routing kind expects; a null pointer
    // would be dropped as no target.
    MessageArg target;
    // Goes through the virtual Route, not Deliver, so that a network router can pass the message
    // on and the handlers see this machine as its sender.
    Route(kRouteEverybody, &target, number, &a1, &a2);
}

void Router::SendToMachine(int8_t machine, int number, MessageArg& a1, MessageArg& a2)
{
    MessageArg target;
    // The target must carry the network id type: a plain integer of the same value would be
    // refused for this routing kind.
    target.SetNetworkID(machine);
    Route(kRouteMachine, &target, number, &a1, &a2);
}
