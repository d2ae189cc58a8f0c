// A small game world for the router and arbiter tests: an application object
// that records the mission steps the load messages run, a rules engine, an
// object manager, a screen root that records what the screens are shown, a
// spy router and a recording network session. The world is made current
// (gGameApp, WorldRules(), WorldArbiter()) while it lives.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Display.h"
#include "app/GameApp.h"
#include "core/PathManager.h"
#include "core/String.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/MessageArg.h"
#include "game/Router.h"
#include "game/RulesEngine.h"
#include "game/TestObjects.h"
#include "net/MultiplayerSession.h"
#include "screens/ProcessContainer.h"
#include "screens/UIManager.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

namespace gametest {

// Arguments of the types that have no constructor of their own.
inline MessageArg NetId(int8_t id)
{
    MessageArg arg;
    arg.SetNetworkID(id);
    return arg;
}

inline MessageArg Text(const char* text)
{
    MessageArg arg;
    arg.SetString(text);
    return arg;
}

inline MessageArg Flt(float value)
{
    MessageArg arg;
    arg.SetFloat(value);
    return arg;
}

// One message as a router or the screens saw it, with owned copies of the
// target and the arguments.
struct SeenMessage
{
    int mKind;
    int mNumber;
    MessageArg mTarget;
    MessageArg mA1;
    MessageArg mA2;
};

inline SeenMessage Copy(int kind, const MessageArg* target, int number, const MessageArg* a1, const MessageArg* a2)
{
    SeenMessage seen{kind, number, MessageArg(), MessageArg(), MessageArg()};
    if (target != nullptr)
        seen.mTarget = MessageArg(*target).MakeOwned();
    if (a1 != nullptr)
        seen.mA1 = MessageArg(*a1).MakeOwned();
    if (a2 != nullptr)
        seen.mA2 = MessageArg(*a2).MakeOwned();
    return seen;
}

// The screens' root: records every game message handed to it.
class RecordingRoot : public ProcessContainer
{
public:
    void HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override
    {
        mSeen.push_back(Copy(kind, target, number, a1, a2));
    }
    std::vector<SeenMessage> mSeen;
};

// A router that records what the arbiter routes and, when asked, delivers
// it as the single-player router does.
class SpyRouter : public Router
{
public:
    explicit SpyRouter(bool deliver = false) : mDeliver(deliver) {}
    bool Route(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override
    {
        mRouted.push_back(Copy(kind, target, number, a1, a2));
        return mDeliver ? Router::Route(kind, target, number, a1, a2) : true;
    }
    // Delivery as from another machine.
    bool DeliverAs(int8_t sender, int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2)
    {
        return DeliverFrom(sender, kind, target, number, a1, a2);
    }
    std::vector<SeenMessage> mRouted;
    bool mDeliver;
};

// A network session that records what the game rules ask of it.
class RecordingSession : public MultiplayerSession
{
public:
    void Shutdown() override
    {
        ++mShutdowns;
        mShuttingDown = true;
    }
    void SetGameState(int state) override { mGameStates.push_back(state); }
    void Update() override { ++mUpdates; }
    int mShutdowns = 0;
    int mUpdates = 0;
    std::vector<int> mGameStates;
};

// The application object with its mission steps recorded instead of run.
class RecordingApp : public GameApp
{
public:
    void PrepareMissionLoad() override { mCalls.push_back("PrepareMissionLoad"); }
    bool CreateWorld(const char* missionFile) override
    {
        mCalls.push_back("CreateWorld " + Text(missionFile));
        if (mDuringCreateWorld)
            mDuringCreateWorld();
        return mCreateWorldResult;
    }
    bool LoadMissionData(const char* missionFile) override
    {
        mCalls.push_back("LoadMissionData " + Text(missionFile));
        return mLoadMissionDataResult;
    }
    void LoadBattleInterface() override { mCalls.push_back("LoadBattleInterface"); }
    void StartGame() override { mCalls.push_back("StartGame"); }
    void UnloadMission() override { mCalls.push_back("UnloadMission"); }
    bool EndSinglePlayerGame() override
    {
        mCalls.push_back("EndSinglePlayerGame");
        return true;
    }
    bool EndMultiplayerGame() override
    {
        mCalls.push_back("EndMultiplayerGame");
        return true;
    }
    bool EndFailedStart() override
    {
        mCalls.push_back("EndFailedStart");
        return true;
    }

    static std::string Text(const char* text) { return text != nullptr ? text : "(null)"; }

    std::vector<std::string> mCalls;
    // Runs inside CreateWorld, as the load's own steps would.
    std::function<void()> mDuringCreateWorld;
    bool mCreateWorldResult = true;
    bool mLoadMissionDataResult = true;
};

// The whole test world, current while it lives.
class World
{
public:
    World() : mSavedApp(gGameApp)
    {
        gGameApp = &mApp;
        mApp.mPathManager = new PathManager;
        mApp.mPathManager->SetInstallFolder(String("C:\\game"));
        mApp.mRulesEngine = new RulesEngine;
        mApp.mObjectManager = new ObjectManager;
        mApp.mArbiter = new Arbiter;
    }
    ~World()
    {
        mApp.Shutdown();
        delete mApp.mDisplay;
        mApp.mDisplay = nullptr;
        gGameApp = mSavedApp;
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    RulesEngine& Rules() { return *mApp.mRulesEngine; }
    ObjectManager& Objects() { return *mApp.mObjectManager; }
    Arbiter& Arb() { return *mApp.mArbiter; }

    // Forces 0..4 exist; each has the team of the list (4: none).
    void MakeForces(const std::vector<int>& teams)
    {
        Rules().ResetForces(static_cast<int>(teams.size()) - 1);
        for (int slot = 1; slot < static_cast<int>(teams.size()); ++slot)
            Rules().CreateForce(slot, 1, "Force", false);
        for (int slot = 0; slot < static_cast<int>(teams.size()); ++slot)
            Rules().SetForceTeam(slot, teams[slot]);
    }

    // A registered object of the id, owned by the object manager.
    RecordingObject& AddObject(uint32_t id, const char* name = "Tank")
    {
        auto* object = new RecordingObject;
        object->mId = id;
        object->mGameName = name;
        Objects().RegisterObject(object);
        return *object;
    }

    // A template of the name the object manager creates from.
    void AddTemplate(const char* name)
    {
        auto* objectTemplate = new RecordingObject;
        objectTemplate->mTemplateName = name;
        objectTemplate->mGameName = name;
        Objects().AddTemplate(objectTemplate);
    }

    // A user interface whose root records what the screens are shown and
    // which holds the message box.
    RecordingRoot& MakeScreens()
    {
        if (mApp.mDisplay == nullptr)
            mApp.mDisplay = new Display(640, 480, 640, 480, false, false);
        delete mApp.mDisplay->mUIManager;
        auto* ui = new UIManager;
        auto* root = new RecordingRoot;
        auto* dialog = new VContainer;
        root->Show(true);
        root->AddChild(dialog);
        dialog->Show(false);
        ui->mRoot = root;
        ui->mRootDialog = dialog;
        mApp.mDisplay->mUIManager = ui;
        return *root;
    }
    UIManager& Screens() { return *mApp.mDisplay->mUIManager; }

    // A network session of the application's, recorded.
    RecordingSession& MakeSession()
    {
        auto* session = new RecordingSession;
        session->mValid = true;
        mApp.mSession = session;
        return *session;
    }

    RecordingApp mApp;

private:
    GameApp* mSavedApp;
};

} // namespace gametest
