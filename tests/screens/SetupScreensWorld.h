// A front end for the lobby set-up screens' tests: the menu screens' test
// application with a router that records what the screens send (and, when
// asked, delivers it as a single machine would, so that the rules engine and
// the screens see it come back), a session that records dropped players and
// phases, and mission index files written into the scenarios folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixtures/ImageWriter.h"
#include "fixtures/MissionIndexWriter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/Player.h"
#include "game/Router.h"
#include "game/RulesEngine.h"
#include "net/MultiplayerSession.h"
#include "screens/MPSetupSlots.h"
#include "screens/ScreenEvents.h"
#include "MenuScreensTestSupport.h"
#include "ui/VDropDownListBox.h"
#include "ui/VTextBtnBox.h"

namespace setuptest {

struct SentMessage
{
    int kind;
    int number;
    int first;
    int second;
    std::string text;
};

inline int ArgValue(const MessageArg* arg)
{
    if (arg == nullptr)
        return 0;
    return arg->GetType() == kArgNetworkID ? arg->GetNetworkID() : arg->GetInt();
}

class SetupRouter : public Router
{
public:
    bool Route(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override
    {
        const String* text = a1 != nullptr ? a1->GetString() : nullptr;
        mSent.push_back({kind, number, ArgValue(a1), ArgValue(a2),
                         text != nullptr && static_cast<const char*>(*text) != nullptr ? std::string(*text) : ""});
        return mDeliver ? Router::Route(kind, target, number, a1, a2) : true;
    }
    std::vector<SentMessage> mSent;
    bool mDeliver = false;
};

class SetupSession : public MultiplayerSession
{
public:
    SetupSession() { mValid = true; }
    void Shutdown() override { mShuttingDown = true; }
    void SetGameState(int) override {}
    void Update() override {}
    void DisconnectUser(int userId, int reason) override { mDropped.push_back({userId, reason}); }
    bool SetGameStage(int) override { return true; }
    std::vector<std::pair<int, int>> mDropped;

protected:
    void EnterBriefingPhase() override {}
};

// The screens' listener except that a session's phase shows no screen: the
// tests look at the screen they showed.
class NoPhaseScreens : public ScreenEvents
{
public:
    void PhaseEntered(int) override {}
};

// Force rows of an index file: side, value, optional flag, computer flag.
struct ForceSpec
{
    int32_t value;
    bool optional;
    bool computer;
};

class SetupScreensTest : public menutest::MenuScreensTest
{
protected:
    SetupScreensTest()
    {
        mRouter = new SetupRouter;
        mApp.mArbiter->mRouter = mRouter;
        mApp.mEvents = std::make_unique<NoPhaseScreens>();
        RulesEngine& rules = *mApp.mRulesEngine;
        rules.mSessionMode = kSessionNetworked;
        rules.mIsServer = true;
        rules.mLocalPlayerId = 0;
        mApp.mMiscTexts[mpsetup::kOptionalForceText] = "Computer";
        mApp.mMiscTexts[mpsetup::kHumanForceText] = "Player";
    }

    // base.IDX and the files it names; multiplayer: the index file's flag.
    void WriteMission(const std::string& base, const std::vector<ForceSpec>& forces, bool multiplayer = true,
                      int32_t stamp = 7, int32_t fileStamp = 7)
    {
        fixtures::MissionIndexRecord record;
        record.missionFile = base + ".qve";
        record.dateStamp = stamp;
        record.terrainFile = base + ".tgf";
        record.nameKey = base;
        record.mapWidth = 4096;
        record.mapHeight = 2048;
        record.forceCount = static_cast<int32_t>(forces.size());
        for (size_t i = 0; i < forces.size() && i < 4; ++i) {
            record.forces[i].nameKey = base + "Force" + std::to_string(i + 1);
            record.forces[i].side = 1 + static_cast<int32_t>(i % 2);
            record.forces[i].value = forces[i].value;
            record.forces[i].flagA = forces[i].optional ? 1 : 0;
            record.forces[i].playable = forces[i].computer ? 1 : 0;
        }
        record.playableFlagsGiven = multiplayer ? 1 : 0;
        const std::vector<uint8_t> bytes = fixtures::BuildMissionIndex(record);
        mDir.Write("scenarios/" + base + ".IDX", std::string(bytes.begin(), bytes.end()));
        std::string head = "QVE ";
        for (const int32_t value : {int32_t{9}, fileStamp}) {
            for (int shift = 0; shift < 32; shift += 8)
                head += static_cast<char>((static_cast<uint32_t>(value) >> shift) & 0xFF);
        }
        mDir.Write("scenarios/" + base + ".qve", head);
        const std::vector<uint8_t> bitmap = fixtures::BuildBmp({2, 2}, std::vector<fixtures::Rgba>(4, {40, 90, 40}));
        const std::string picture(bitmap.begin(), bitmap.end());
        mDir.Write("scenarios/" + base + "hires.bmp", picture);
        mDir.Write("scenarios/" + base + "strat.bmp", picture);
        mDir.Write("terrain/" + base + ".tgf", "T");
    }

    void AddPlayer(int8_t id, const char* name, int status = 2)
    {
        mApp.mRulesEngine->AddPlayer(id, name);
        mApp.mRulesEngine->GetPlayer(id)->mMissionStatus = status;
    }

    // The messages of one number sent so far.
    std::vector<SentMessage> Sent(int number) const
    {
        std::vector<SentMessage> found;
        for (const SentMessage& m : mRouter->mSent) {
            if (m.number == number)
                found.push_back(m);
        }
        return found;
    }

    // The player choosing a row of a drop-down's list.
    static void Choose(VDropDownListBox& dropDown, int row)
    {
        dropDown.mList->SelectRow(row);
        dropDown.HandleMessage(UIMessage(kUIPressed, 0, 0, dropDown.mList));
    }

    SetupRouter* mRouter = nullptr;
};

} // namespace setuptest
