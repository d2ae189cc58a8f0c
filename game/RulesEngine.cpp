/*
 * Keeps the session's players, forces and slot ownership in step while a game is set up. A mode
 * change empties everything first; players then register under their network ids, and force slots
 * are assigned to those ids. The local force follows from slot ownership in AssignForceToPlayer,
 * so writing mForcePlayer directly would leave mLocalForce behind. Forces and players are raw
 * owned pointers, with null marking a free entry. The loading flags and the screen quote stand
 * apart from this flow.
 */
#include "game/RulesEngine.h"

#include <fstream>

#include "app/GameApp.h"
#include "app/Options.h"
#include "core/PathManager.h"
#include "core/RandomGenerator.h"
#include "core/LogStream.h"
#include "core/Parser.h"
#include "game/Campaign.h"
#include "game/Force.h"
#include "game/MessageArg.h"
#include "game/Player.h"
#include "game/LoadFault.h"
#include "platform/win32/FileSystem.h"


namespace {

// Null while there is no application object or it has no options, so each caller tests the result.
const Options* GetOptions()
{
    return gGameApp != nullptr ? gGameApp->mOptions : nullptr;
}

bool IsForceSlot(int slot)
{
    return slot >= 0 && slot < RulesEngine::kForceSlots;
}

bool IsPlayerId(int id)
{
    return id >= 0 && id < RulesEngine::kPlayerSlots;
}

} // namespace

RulesEngine::RulesEngine()
    : mLoading(false), mLoadFailed(false), mGameStarted(false), mCheckedDateStamp(0), mSessionMode(kSessionUnset),
      mIsServer(false), mPasswordRequired(false), mLocalPlayerId(kNetIdIllegal), mLocalForce(kNoForce),
      mMissionDecided(false), mFogOfWar(true), mTimeLimitOn(false), mTimeLimit(600), mForceSetupOn(true),
      mSetupTimeLimitOn(true), mSetupTimeLimit(60), mChessMatch(false), mForceCount(0), mForceBlockValue(0),
      mPlayerCount(0), mVictoryCheckOff(false), mCenterMass(false), mGameVersion("1.01"), mNetworkVersion("1.01"),
      mScenarioIndex(0), mReplayingScenario(true)
{
    // These arrays have no initializers of their own, and CreateForce and DeleteForces delete
    // whatever pointer they find, so each entry must start as null.
    for (int i = 0; i < kForceSlots; ++i) {
        mForces[i] = nullptr;
        mForcePlayer[i] = kNetIdIllegal;
        mForcePoints[i] = kDefaultForcePoints;
    }
    for (Player*& player : mPlayers)
        player = nullptr;
    if (const Options* options = GetOptions())
        mPasswordRequired = options->mPasswordRequired;
}

RulesEngine::~RulesEngine()
{
    DeleteForces();
    DeletePlayers();
    ClearObjectives();
    delete mCampaign;
}

// Leaves mForcePlayer alone: a caller that empties the players must also free the slots, as
// SetSessionMode does.
void RulesEngine::DeletePlayers()
{
    for (Player*& player : mPlayers) {
        delete player;
        player = nullptr;
    }
    mPlayerIds.clear();
    mPlayerCount = 0;
}

// Nulling each entry lets a later CreateForce or a second call delete it again harmlessly. The
// force count and roster are left to the caller.
void RulesEngine::DeleteForces()
{
    for (Force*& force : mForces) {
        delete force;
        force = nullptr;
    }
}

void RulesEngine::SetSessionMode(int mode, bool isServer)
{
    mSessionMode = mode;
    DeletePlayers();
    DeleteForces();
    for (int i = 0; i < kForceSlots; ++i) {
        mForcePlayer[i] = kNetIdIllegal;
        mForcePoints[i] = kDefaultForcePoints;
    }
    if (mRoster != nullptr)
        mRoster->Clear();
    mForceCount = 0;
    mForceBlockValue = 0;
    mMissionDecided = false;

    if (mode == kSessionSinglePlayer) {
        mLocalPlayerId = kNetIdIllegal;
        // Single play has no player id to match against a slot, so the local force is set directly
        // here.
        mLocalForce = 1;
        mIsServer = false;
    } else if (mode == kSessionNetworked) {
        mIsServer = isServer;
        if (isServer) {
            // The server plays as id 0, so assigning a slot to id 0 on this machine also sets
            // mLocalForce.
            mLocalPlayerId = 0;
            const Options* options = GetOptions();
            mPasswordRequired = options != nullptr && options->mPasswordRequired;
            mServerPassword = options != nullptr ? options->mPassword : String("");
        } else {
            mLocalPlayerId = kNetIdUnknownMachine;
        }
    } else {
        mIsServer = false;
    }
}

int RulesEngine::AddPlayer(int8_t id, const char* name)
{
    if (!IsPlayerId(id)) {
        gLogStream << "[ERROR] Ignoring a player with the illegal id " << static_cast<int>(id) << "\n";
        gLogStream.Flush();
        return mPlayerCount;
    }
    // A player added again under its id replaces the earlier one.
    delete mPlayers[id];
    mPlayers[id] = new Player(name);
    mPlayerIds.insert(id);
    // The count is taken from the id set rather than stepped, so the two cannot drift apart.
    mPlayerCount = static_cast<int32_t>(mPlayerIds.size());
    return mPlayerCount;
}

int RulesEngine::RemovePlayer(int8_t id)
{
    if (!IsPlayerId(id)) {
        gLogStream << "[ERROR] Ignoring the removal of the illegal player id " << static_cast<int>(id) << "\n";
        gLogStream.Flush();
        return mPlayerCount;
    }
    // Slots are freed through AssignForceToPlayer, not by a plain write, so that removing the
    // local player also resets mLocalForce.
    for (int slot = 0; slot < kForceSlots; ++slot) {
        if (mForcePlayer[slot] == id)
            AssignForceToPlayer(slot, kNetIdIllegal);
    }
    delete mPlayers[id];
    mPlayers[id] = nullptr;
    mPlayerIds.erase(id);
    mPlayerCount = static_cast<int32_t>(mPlayerIds.size());
    return mPlayerCount;
}

// Moves a player by freeing the old slot before taking the new one. With local player 2 in slot 1,
// a call for slot 3 first frees slot 1, making mLocalForce -1, then stores 2 in slot 3 and makes
// mLocalForce 3. The inner call passes the illegal id and skips the search, so the recursion is
// one level deep.
void RulesEngine::AssignForceToPlayer(int slot, int8_t id)
{
    if (!IsForceSlot(slot) || (!IsPlayerId(id) && id != kNetIdIllegal)) {
        gLogStream << "[ERROR] Ignoring force slot " << slot << " for player id " << static_cast<int>(id)
                   << "\n";
        gLogStream.Flush();
        return;
    }
    if (id != kNetIdIllegal) {
        for (int held = 1; held < kForceSlots; ++held) {
            if (mForcePlayer[held] == id)
                AssignForceToPlayer(held, kNetIdIllegal);
        }
    }
    // -6 is no player, so it is never the local player.
    const int8_t old = mForcePlayer[slot];
    // Covers the local player being displaced when its slot goes to someone else or is freed.
    if (old != kNetIdIllegal && old == mLocalPlayerId)
        mLocalForce = kNoForce;
    mForcePlayer[slot] = id;
    if (id != kNetIdIllegal && id == mLocalPlayerId)
        mLocalForce = slot;
}

Player* RulesEngine::GetPlayer(int id) const
{
    return IsPlayerId(id) ? mPlayers[id] : nullptr;
}

// The count is only stored: forces 1 and up come from later CreateForce calls. Slot owners and
// points are kept.
void RulesEngine::ResetForces(int count)
{
    DeleteForces();
    if (mRoster != nullptr)
        mRoster->Clear();
    mForceCount = count;
    mForceBlockValue = 0;
    CreateForce(0, 0, "Neutral", false);
}

void RulesEngine::CreateForce(int slot, int side, const char* name, bool computer)
{
    if (!IsForceSlot(slot))
        return;
    // A pointer obtained earlier from GetForce for this slot dangles from here on.
    delete mForces[slot];
    Force* force = new Force(name, computer);
    mForces[slot] = force;
    force->SetIndex(slot);
    force->mSide = side;
    // Force 0 has no commander list, so the index is shifted by one: slot 1 uses entry 0 and slot
    // 4 uses entry 3.
    if (slot >= 1)
        mCommanders[slot - 1].Load(PathName(CommanderList::ListFilePath(side)));
}

Force* RulesEngine::GetForce(int slot) const
{
    return IsForceSlot(slot) ? mForces[slot] : nullptr;
}

// Without a local force mLocalForce is -1, which the slot check in GetForce turns into null.
Force* RulesEngine::GetLocalForce() const
{
    return GetForce(mLocalForce);
}

// The neutral force also has side 0, so this result alone does not show that a local force is
// absent.
int RulesEngine::GetLocalForceSide() const
{
    const Force* force = GetLocalForce();
    return force != nullptr ? force->mSide : 0;
}

int RulesEngine::GetLocalForceTeam() const
{
    return GetForceTeam(mLocalForce);
}

int RulesEngine::GetForceTeam(int slot) const
{
    const Force* force = GetForce(slot);
    return force != nullptr ? force->mTeam : Force::kNoTeam;
}

void RulesEngine::SetForceTeam(int slot, int team)
{
    if (Force* force = GetForce(slot))
        force->mTeam = team;
}

void RulesEngine::FillRoster()
{
    if (mRoster != nullptr)
        mRoster->FillAll();
}

// Ending a load leaves the other flags as they are, so mLoadFailed can still be read afterwards.
void RulesEngine::SetLoading(bool loading)
{
    mLoading = loading;
    if (loading) {
        mLoadFailed = false;
        ClearLoadFault();
        mGameStarted = false;
        mCheckedDateStamp = 0;
    }
}

void RulesEngine::MarkLoadFailed()
{
    // Must come before SetLoading(false), which clears the flag copied here. Outside a load the
    // result is false.
    mLoadFailed = mLoading;
    mGameStarted = false;
    SetLoading(false);
}

// The file holds a count followed by pairs of quote and source. Pairs can only be read in
// sequence, so those before the pick are read and overwritten: with a count of 3 and a pick of 1,
// two pairs are read and the second stays.
void RulesEngine::PickScreenQuote()
{
    if (gGameApp == nullptr || gGameApp->mPathManager == nullptr || gGameApp->mRandom == nullptr)
        return;
    const String path = gGameApp->mPathManager->mTextFolder + "\\ScreenQuotes.txt";
    std::ifstream file(ResolvePath(static_cast<const char*>(path)), std::ios::in);
    if (!file.is_open())
        return;
    Parser parser(file);
    try {
        int count = 0;
        parser.ReadInt(count);
        // A count of 0 or less has nothing to draw from.
        if (count <= 0)
            return;
        const int pick = gGameApp->mRandom->UniformInt(0, count - 1);
        for (int i = 0; i <= pick; ++i) {
            // Both strings go into locals first, so a read that fails between them cannot join a
            // new quote to the old source.
            String quote;
            String source;
            parser.ReadString(quote);
            parser.ReadString(source);
            mQuote = quote;
            mQuoteSource = source;
        }
    } catch (const Parser::ReadException&) {
        // An early end keeps the pair read last.
    }
}

bool RulesEngine::IsBehindFirewall() const
{
    const Options* options = GetOptions();
    return options != nullptr && options->mBehindFirewall;
}
