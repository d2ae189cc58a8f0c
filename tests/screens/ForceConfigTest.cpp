// The force configuration page driven through its UI messages in a small
// front end: commander cycling, platoons and vehicles, descriptions, the
// preview model and the layout keyword.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BriefingTestWorld.h"
#include "NamePlateSupport.h"
#include "app/LanguageManager.h"
#include "common/renderer/KitLibrary.h"
#include "common/renderer/ModelKit.h"
#include "core/PathManager.h"
#include "fixtures/TempFolder.h"
#include "game/CommanderList.h"
#include "game/GameMessages.h"
#include "platform/win32/FileSystem.h"
#include "screens/ForceConfig.h"
#include "ui/VButton.h"
#include "ui/VContainer.h"
#include "ui/VStaticText.h"
#include "ui/VTextBtnBox.h"
#include "world/ObjectClassRegistry.h"

namespace {

using briefingtest::BoxText;

std::string LabelText(const VComponent* label)
{
    const auto* text = dynamic_cast<const VStaticText*>(label);
    const char* value = text != nullptr ? static_cast<const char*>(text->mText) : nullptr;
    return value != nullptr ? value : "";
}

class ForceConfigTest : public ::testing::Test
{
protected:
    ForceConfigTest() { mConfig = mFront.Screen<ForceConfig>("ForceConfig"); }

    // A platoon of the local force in the next slot, led by the commander,
    // with vehicles of the named templates waiting to be built.
    gametest::FakeUnit& AddPlatoon(uint32_t id, int commander, std::vector<const char*> vehicles = {},
                                   int force = 1)
    {
        auto& platoon = mFront.AddPlatoon(id, force, 0);
        platoon.mCommander = commander;
        for (const char* name : vehicles)
            platoon.mVehicleNames.emplace_back(name);
        return platoon;
    }
    GameObject& AddTemplate(const char* name)
    {
        mFront.mWorld.AddTemplate(name);
        const ObjectManager& objects = mFront.mWorld.Objects();
        return *objects.GetTemplate(objects.GetTemplateCount() - 1);
    }
    bool ShowConfig() { return mFront.Switcher().SwitchTo(ScreenSwitcher::kForceConfig); }
    VComponent* Find(const char* name) { return mConfig->FindBelow(name); }
    VButton* Button(const char* name) { return dynamic_cast<VButton*>(Find(name)); }

    briefingtest::Front mFront;
    ForceConfig* mConfig = nullptr;
};

TEST_F(ForceConfigTest, CommanderCycleSkipsLostUnrankedAndTakenCommanders)
{
    // Side 1's rank thresholds let scenario 0 offer 0, 4, 5, 8, 9, 12, 13
    // (and 21, which is never offered); scenario 2 nothing more.
    struct Case
    {
        const char* name;
        bool campaign;
        int scenario;
        std::vector<int> lostBefore; // commanders lost in scenario 0
        std::vector<int> taken;      // commanders of the force's other platoons
        int start;
        bool up;
        int expected;
    };
    const Case cases[] = {
        {"rank: up from 0", true, 0, {}, {}, 0, true, 4},
        {"rank: up from 5", true, 0, {}, {}, 5, true, 8},
        {"rank: down from 4 lands on 0", true, 0, {}, {}, 4, false, 0},
        {"rank: down from 0", true, 0, {}, {}, 0, false, 13},
        {"lost earlier", true, 2, {4}, {}, 0, true, 5},
        {"lost in this scenario counts as back", true, 0, {4}, {}, 0, true, 4},
        {"taken by another platoon", true, 0, {}, {4, 5}, 0, true, 8},
        {"everything lost or unranked", true, 1, {4, 5, 8, 9, 12, 13}, {}, 0, true, 0},
        {"no campaign: every free one", false, 0, {}, {1}, 0, true, 2},
        {"no campaign: slot 21 never offered", false, 0, {}, {}, 0, false, 20},
        {"no campaign: after 20 comes 0", false, 0, {}, {}, 20, true, 0},
        {"0 although another platoon has it", false, 0, {}, {0}, 1, false, 0},
    };
    // One world for all rows: the main platoon in slot A, six more whose
    // commanders each row sets (-1: none).
    ASSERT_NE(mConfig, nullptr);
    AddTemplate("Tank");
    auto& platoon = AddPlatoon(100, 0, {"Tank"});
    std::vector<gametest::FakeUnit*> others;
    for (uint32_t id = 101; id <= 106; ++id)
        others.push_back(&AddPlatoon(id, -1));
    RulesEngine& rules = mFront.mWorld.Rules();
    for (const Case& c : cases) {
        platoon.mCommander = c.start;
        for (size_t i = 0; i < others.size(); ++i)
            others[i]->mCommander = i < c.taken.size() ? c.taken[i] : -1;
        delete rules.mCampaign;
        rules.mCampaign = nullptr;
        if (c.campaign) {
            Campaign& campaign = mFront.SetCampaign();
            for (int lost : c.lostBefore)
                campaign.mCommanderLost[lost] = 0;
            rules.mScenarioIndex = c.scenario;
        }
        mFront.Switcher().SwitchTo(ScreenSwitcher::kMainMenu);
        ASSERT_TRUE(ShowConfig()) << c.name;
        ASSERT_EQ(mConfig->mPlatoon, &platoon) << c.name;
        EXPECT_EQ(mConfig->NextCommander(c.up), c.expected) << c.name;

        // The choice goes to the platoon as message 105; the screen shows
        // it when the message comes back through the router.
        rules.GetCommanderList(1)->GetProfile(c.expected).mText1 = c.name;
        mConfig->CycleCommander(c.up);
        EXPECT_EQ(platoon.mCommander, c.expected) << c.name;
        EXPECT_EQ(mConfig->mCommanderIndex, c.expected) << c.name;
        EXPECT_EQ(LabelText(mConfig->mNameText), c.name) << c.name;
    }
}

TEST_F(ForceConfigTest, CommanderButtonsCycleAndAnotherPlatoonsAnswerIsIgnored)
{
    ASSERT_NE(mConfig, nullptr);
    AddTemplate("Tank");
    auto& platoon = AddPlatoon(100, 0, {"Tank"});
    auto& other = AddPlatoon(101, 7, {"Tank"});
    ASSERT_TRUE(ShowConfig());
    EXPECT_TRUE(briefingtest::Front::Activate(*mConfig, Button("TabUp")));
    EXPECT_EQ(platoon.mCommander, 1);
    EXPECT_TRUE(briefingtest::Front::Activate(*mConfig, Button("TabDown")));
    EXPECT_EQ(platoon.mCommander, 0);
    MessageArg otherTarget(other.mId);
    mConfig->HandleGameMessage(0, &otherTarget, kMsgSetupCommander, nullptr, nullptr);
    EXPECT_EQ(mConfig->mCommanderIndex, 0);
    MessageArg byId(platoon.mId);
    platoon.mCommander = 3;
    mConfig->HandleGameMessage(0, &byId, kMsgSetupCommander, nullptr, nullptr);
    EXPECT_EQ(mConfig->mCommanderIndex, 3);
}

// The three ratings beside the commander each follow their own name on the
// same line, and nothing else stands between a name and its number.
TEST_F(ForceConfigTest, EachRatingFollowsItsName)
{
    ASSERT_NE(mConfig, nullptr);
    AddPlatoon(100, 2);
    ASSERT_TRUE(ShowConfig());
    struct Case
    {
        const char* label;
        const char* stat;
        const char* text;
    };
    // The test's front end has no string table: a label shows its key.
    const Case cases[] = {{"MovementLabel", "MovementStat", "ConfigMovement"},
                          {"CombatLabel", "CombatStat", "ConfigCombat"},
                          {"DetectionLabel", "DetectionStat", "ConfigDetection"}};
    const auto* bar = dynamic_cast<const VContainer*>(Find("CommanderBar"));
    ASSERT_NE(bar, nullptr);
    for (const Case& c : cases) {
        const VComponent* label = Find(c.label);
        const VComponent* stat = Find(c.stat);
        ASSERT_NE(label, nullptr) << c.label;
        ASSERT_NE(stat, nullptr) << c.stat;
        EXPECT_EQ(LabelText(label), c.text);
        EXPECT_TRUE(label->IsShownInHierarchy()) << c.label;
        EXPECT_EQ(label->mY, stat->mY) << c.label;
        EXPECT_LE(label->mX + label->mWidth, stat->mX) << c.label;
        for (const VComponent* other : bar->mChildren) {
            if (other == label || other == stat || !other->IsAttribute(kAttrVisible) || other->mY != stat->mY)
                continue;
            const bool between = other->mX >= label->mX + label->mWidth && other->mX < stat->mX;
            EXPECT_FALSE(between) << c.label << ": " << static_cast<const char*>(other->mName);
        }
    }
}

TEST_F(ForceConfigTest, PlatoonTogglesAndTankButtons)
{
    ASSERT_NE(mConfig, nullptr);
    AddTemplate("Tank");
    AddTemplate("Scout");
    AddPlatoon(100, 0, {"Tank", "Scout", "Missing"});
    AddPlatoon(101, 0, {"Scout"});
    ASSERT_TRUE(ShowConfig());
    struct Expect
    {
        bool shown[5];
    };
    const Expect first{{true, true, false, false, false}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(mConfig->mBar.mTanks[i]->IsAttribute(kAttrVisible), first.shown[i]) << i;
    EXPECT_EQ(LabelText(mConfig->mVehicleText), "Tank");

    // The second vehicle, then platoon B: the vehicle choice goes back to 1.
    briefingtest::Front::Press(*mConfig, Button("Tank2"));
    EXPECT_EQ(mConfig->mVehicleIndex, 1);
    EXPECT_EQ(LabelText(mConfig->mVehicleText), "Scout");
    briefingtest::Front::Press(*mConfig, Button("PlatoonToggleB"));
    EXPECT_EQ(mConfig->mPlatoonIndex, 1);
    EXPECT_EQ(mConfig->mVehicleIndex, 0);
    EXPECT_TRUE(Button("Tank1")->IsOn());
    EXPECT_FALSE(Button("Tank2")->IsOn());
    EXPECT_FALSE(Button("PlatoonToggleA")->IsOn() && mConfig->mBar.mCurrentToggle != Button("PlatoonToggleA"));
    EXPECT_EQ(mConfig->mBar.mCurrentToggle, Button("PlatoonToggleB"));

    // A slot without a platoon hides the five tank buttons.
    briefingtest::Front::Press(*mConfig, Button("PlatoonToggleP"));
    EXPECT_EQ(mConfig->mPlatoonIndex, 15);
    EXPECT_EQ(mConfig->mPlatoon, nullptr);
    for (VButton* tank : mConfig->mBar.mTanks)
        EXPECT_FALSE(tank->IsAttribute(kAttrVisible));

    // The groups switch; a reset goes back to platoon A and the group A-H.
    EXPECT_TRUE(briefingtest::Front::Activate(*mConfig, Button("SwitchPlatoons")));
    EXPECT_FALSE(mConfig->mBar.mAtoH->IsAttribute(kAttrVisible));
    EXPECT_TRUE(mConfig->mBar.mItoP->IsAttribute(kAttrVisible));
    mConfig->Reset();
    EXPECT_EQ(mConfig->mPlatoonIndex, 0);
    EXPECT_TRUE(mConfig->mBar.mAtoH->IsAttribute(kAttrVisible));
    EXPECT_TRUE(Button("PlatoonToggleA")->IsOn());
    EXPECT_FALSE(Button("PlatoonToggleP")->IsOn());
}

// A platoon without vehicles (none to build, or only names no template
// knows) and a slot without a platoon show no commander: no face, no name,
// description, ratings or specialty, and the commander cannot be stepped.
// Given vehicles, the platoon shows its commander again.
TEST_F(ForceConfigTest, APlatoonWithoutVehiclesShowsNoCommander)
{
    ASSERT_NE(mConfig, nullptr);
    nameplatetest::PlateFolder faces;
    ASSERT_TRUE(faces.mStarted);
    faces.WritePlate("face.bmp", 8, 8, nameplatetest::kLightFace);
    CommanderList& commanders = *mFront.mWorld.Rules().GetCommanderList(1);
    for (int i = 0; i < 6; ++i) {
        CommanderProfile& profile = commanders.GetProfile(i);
        profile.mText1 = ("Commander " + std::to_string(i)).c_str();
        profile.mText2 = "face.bmp";
        profile.mText3 = ("About " + std::to_string(i)).c_str();
        profile.mRating1 = profile.mRating2 = profile.mRating3 = 3.0f;
        profile.mBranch = 1;
    }
    AddTemplate("Tank");
    AddPlatoon(100, 2, {"Tank"});
    auto& empty = AddPlatoon(101, 3);
    AddPlatoon(102, 4, {"Unknown"});
    ASSERT_TRUE(ShowConfig());

    const char* const fields[] = {"NameText", "MovementStat", "CombatStat", "DetectionStat", "SpecialtyType"};
    struct Case
    {
        const char* toggle;
        const char* name; // "" shows no commander
        const char* about;
    };
    const Case cases[] = {
        {"PlatoonToggleA", "Commander 2", "About 2"},
        {"PlatoonToggleB", "", ""}, // no vehicles
        {"PlatoonToggleC", "", ""}, // only a vehicle no template knows
        {"PlatoonToggleA", "Commander 2", "About 2"},
        {"PlatoonToggleP", "", ""}, // no platoon
    };
    for (const Case& c : cases) {
        briefingtest::Front::Press(*mConfig, Button(c.toggle));
        const bool shown = std::string(c.name).length() > 0;
        EXPECT_EQ(LabelText(mConfig->mNameText), c.name) << c.toggle;
        EXPECT_EQ(BoxText(dynamic_cast<VTextBtnBox*>(Find("CommanderDescription"))), c.about) << c.toggle;
        for (const char* field : fields)
            EXPECT_EQ(LabelText(Find(field)).empty(), !shown) << c.toggle << " " << field;
        EXPECT_EQ(Find("CommanderFace")->mSurface != nullptr, shown) << c.toggle;
        EXPECT_EQ(Button("TabUp")->IsAttribute(kAttrEnabled), shown) << c.toggle;
        EXPECT_EQ(Button("TabDown")->IsAttribute(kAttrEnabled), shown) << c.toggle;
    }

    // The empty platoon's commander is not stepped: none is sent.
    briefingtest::Front::Press(*mConfig, Button("PlatoonToggleB"));
    mConfig->CycleCommander(true);
    EXPECT_EQ(empty.mCommander, 3);
    EXPECT_EQ(LabelText(mConfig->mNameText), "");

    // Vehicles given later: the platoon shows its commander when chosen again
    // or when the page is shown again.
    empty.mVehicleNames.emplace_back("Tank");
    briefingtest::Front::Press(*mConfig, Button("PlatoonToggleA"));
    briefingtest::Front::Press(*mConfig, Button("PlatoonToggleB"));
    EXPECT_EQ(LabelText(mConfig->mNameText), "Commander 3");
    EXPECT_NE(Find("CommanderFace")->mSurface, nullptr);
    EXPECT_TRUE(Button("TabUp")->IsAttribute(kAttrEnabled));
    mConfig->CycleCommander(true);
    EXPECT_EQ(empty.mCommander, 5) << "4 is platoon C's";
    EXPECT_EQ(LabelText(mConfig->mNameText), "Commander 5");
}

TEST_F(ForceConfigTest, DescriptionsAndPreviewModelKeepWhatCannotBeRead)
{
    ASSERT_NE(mConfig, nullptr);
    TempFolder dir("brannoch-forceconfig-");
    dir.Write("text/languages.dir", "1\nenglish\n");
    dir.Write("text/english/VehicleDesc/Tank.txt", "// the tank\n\"A heavy tank.\"\n");
    dir.Write("text/english/VehicleDesc/Empty.txt", "// nothing here\n");
    dir.Write("heli-Winter.rsc", "model 0 0 Vehicles\\heli.kit\n");
    dir.Write("nomodel.rsc", "object heli\n");
    CurrentFolderGuard folder(dir.Path());
    GameApp& app = mFront.mWorld.mApp;
    app.mPathManager->SetInstallFolder(String(ToWindowsPath(dir.Path().string()).c_str()));
    LanguageManager languages;
    ASSERT_TRUE(languages.Load(app.mPathManager->mTextFolder));
    app.mLanguageManager = &languages;
    app.mKitLibrary = new KitLibrary;

    AddTemplate("Tank").SetResourceName("failhere", 8);
    AddTemplate("Empty").SetResourceName("nomodel.rsc", 11);
    AddTemplate("Plain");
    GameObject& heli = AddTemplate("Heli");
    heli.SetResourceName("heli", 4);
    heli.mFlags |= kFlagRotaryWing;
    AddPlatoon(100, 0, {"Tank", "Empty", "Plain", "Heli"});
    ModelKit shown;
    mConfig->mPreviewModel = &shown;
    mConfig->mPreviewKitPath = "Models\\shown.kit";
    ASSERT_TRUE(ShowConfig());

    struct Case
    {
        const char* tank;
        const char* description;
        bool keepsModel;
    };
    const Case cases[] = {
        {"Tank1", "A heavy tank.", true},  // "failhere": no model list
        {"Tank2", "A heavy tank.", true},  // empty description; a list without a model line
        {"Tank3", "A heavy tank.", true},  // no description file; the default "failhere"
        {"Tank4", "A heavy tank.", false}, // the list names a kit that is not there
    };
    for (const Case& c : cases) {
        briefingtest::Front::Press(*mConfig, Button(c.tank));
        EXPECT_EQ(BoxText(mConfig->mVehicleDescription), c.description) << c.tank;
        EXPECT_EQ(mConfig->mPreviewModel == &shown, c.keepsModel) << c.tank;
        EXPECT_EQ(mConfig->mPreviewKitPath == "Models\\shown.kit", c.keepsModel) << c.tank;
    }
    EXPECT_EQ(mConfig->mPreviewKitPath, "Models\\vehicles\\heli.kit");
    EXPECT_FLOAT_EQ(mConfig->mPreviewScale, ForceConfig::kRotaryWingScale);
    app.mLanguageManager = nullptr;
}

TEST_F(ForceConfigTest, VehicleGraphicsKeywordKeepsEightNames)
{
    ForceConfig config;
    EXPECT_TRUE(config.ParseKeyword(String(".set_vehicle_graphics a b c d e f g h i j"), 0, 0));
    EXPECT_STREQ(config.mBar.mVehicleGraphics[0], "a");
    EXPECT_STREQ(config.mBar.mVehicleGraphics[7], "h");
    EXPECT_TRUE(config.ParseKeyword(String("   "), 0, 0));
    EXPECT_FALSE(config.ParseKeyword(String(".set_unknown 1"), 0, 0));
}

TEST_F(ForceConfigTest, PreviewAngleTurnsAndWraps)
{
    struct Case
    {
        float angle;
        float next;
    };
    const float step = ForceConfig::kPreviewTurn;
    const float twoPi = 6.2831853f;
    const Case cases[] = {{0.0f, step}, {twoPi - step / 2, twoPi + step / 2 - twoPi}, {1.0f, 1.0f + step}};
    for (const Case& c : cases)
        EXPECT_NEAR(ForceConfig::NextPreviewAngle(c.angle), c.next, 1e-5f) << c.angle;
    // Without a view to draw into nothing is drawn and the model does not
    // turn.
    ASSERT_NE(mConfig, nullptr);
    mConfig->mPreviewKitPath = "Models\\tank.kit";
    mConfig->DrawPreview();
    EXPECT_EQ(mConfig->mPreviewAngle, 0.0f);
}

TEST_F(ForceConfigTest, TabAndPageButtons)
{
    ASSERT_NE(mConfig, nullptr);
    ASSERT_TRUE(ShowConfig());
    EXPECT_TRUE(Button("ForceConfigBtn")->IsOn());
    EXPECT_TRUE(briefingtest::Front::Key(*mConfig, 9));
    EXPECT_EQ(mFront.Switcher().mCurrentIndex, ScreenSwitcher::kForcePlacement);
    ASSERT_TRUE(ShowConfig());
    briefingtest::Front::Press(*mConfig, Button("MissionBriefBtn"));
    EXPECT_EQ(mFront.Switcher().mCurrentIndex, ScreenSwitcher::kMissionBrief);
    ASSERT_TRUE(ShowConfig());
    EXPECT_TRUE(briefingtest::Front::Key(*mConfig, 27));
    EXPECT_EQ(mFront.Switcher().mCurrentIndex, ScreenSwitcher::kMainMenu);
    mFront.SetCampaign();
    ASSERT_TRUE(ShowConfig());
    EXPECT_EQ(BoxText(mConfig->mPage.mSpokenText), "Configuration text");
    mConfig->Paint(nullptr, 0, 0, 0, -1);
    ASSERT_EQ(mFront.mSounds->mCreated.size(), 1u);
    EXPECT_EQ(mFront.mSounds->mCreated[0].name, "English\\config.wav");
    EXPECT_TRUE(briefingtest::Front::Activate(*mConfig, Button("EnterMission")));
    EXPECT_TRUE(mFront.mWorld.mApp.mStartMissionRequested);
}

} // namespace
