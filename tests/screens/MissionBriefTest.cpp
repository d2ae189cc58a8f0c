// The mission briefing driven through its UI messages in a small front end:
// objectives, the ring of pages, the spoken briefing and the start request.
#include <gtest/gtest.h>

#include <string>

#include "BriefingTestWorld.h"
#include "screens/EnterBriefing.h"
#include "screens/ForceConfig.h"
#include "screens/MissionBrief.h"
#include "ui/VButton.h"
#include "ui/VTextBtnBox.h"

namespace {

using briefingtest::BoxText;

class MissionBriefTest : public ::testing::Test
{
protected:
    MissionBriefTest()
    {
        mBrief = mFront.Screen<MissionBrief>("MissionBrief");
        mConfig = mFront.Screen<ForceConfig>("ForceConfig");
    }

    VButton* Button(const char* name) { return dynamic_cast<VButton*>(mBrief->FindBelow(name)); }
    bool ShowBriefing() { return mFront.Switcher().SwitchTo(ScreenSwitcher::kMissionBrief); }
    void PaintBriefing() { mBrief->Paint(nullptr, 0, 0, 0, -1); }
    std::vector<std::string> SpeechAskedFor() const
    {
        std::vector<std::string> names;
        for (const auto& created : mFront.mSounds->mCreated)
            names.push_back(created.name);
        return names;
    }

    briefingtest::Front mFront;
    MissionBrief* mBrief = nullptr;
    ForceConfig* mConfig = nullptr;
};

TEST_F(MissionBriefTest, TheFactoryBuildsTheLayoutsScreens)
{
    ASSERT_TRUE(mFront.mLoaded);
    EXPECT_NE(mBrief, nullptr);
    EXPECT_NE(mConfig, nullptr);
    EXPECT_NE(mFront.Screen<EnterBriefing>("EnterBriefing"), nullptr);
    EXPECT_EQ(mFront.Switcher().GetScreen(ScreenSwitcher::kMissionBrief), mBrief);
    // Each page's own button is on from the start.
    EXPECT_TRUE(Button("MissionBriefBtn")->IsOn());
}

TEST_F(MissionBriefTest, ObjectiveButtonsFollowTheLocalForcesFirstThreeObjectives)
{
    struct Case
    {
        const char* name;
        int objectives;
        bool enabled[3];
        const char* firstText;
    };
    const Case cases[] = {
        {"none", 0, {false, false, false}, ""},
        {"one", 1, {true, false, false}, "Goal1"},
        {"three", 3, {true, true, true}, "Goal1"},
        {"five shows three", 5, {true, true, true}, "Goal1"},
    };
    ASSERT_NE(mBrief, nullptr);
    for (const Case& c : cases) {
        mFront.mWorld.Rules().ClearObjectives();
        for (int i = 1; i <= c.objectives; ++i)
            mFront.mWorld.Rules().AddObjective(("Goal" + std::to_string(i)).c_str(), 1, i);
        // An objective of another force is not the player's.
        mFront.mWorld.Rules().AddObjective("Enemy", 2, 99);
        ASSERT_TRUE(ShowBriefing()) << c.name;
        for (int i = 0; i < 3; ++i) {
            VButton* button = Button(("ObjBtn" + std::to_string(i + 1)).c_str());
            EXPECT_EQ(button->IsAttribute(kAttrEnabled), c.enabled[i]) << c.name << " " << i;
            // A tab without an objective is not shown at all.
            EXPECT_EQ(button->IsAttribute(kAttrVisible), c.enabled[i]) << c.name << " " << i;
            EXPECT_EQ(button->IsOn(), i == 0 && c.enabled[0]) << c.name << " " << i;
        }
        EXPECT_EQ(BoxText(mBrief->mObjectives.mText), c.firstText) << c.name;
        mFront.Switcher().SwitchTo(ScreenSwitcher::kMainMenu);
    }

    // Choosing the third shows its text and switches the first off.
    MissionBriefTest::ShowBriefing();
    briefingtest::Front::Press(*mBrief, Button("ObjBtn3"));
    EXPECT_EQ(BoxText(mBrief->mObjectives.mText), "Goal3");
    EXPECT_FALSE(Button("ObjBtn1")->IsOn());
}

TEST_F(MissionBriefTest, TabRingAndPageButtons)
{
    ASSERT_NE(mBrief, nullptr);
    ASSERT_NE(mConfig, nullptr);
    ASSERT_TRUE(ShowBriefing());
    // Tab: briefing -> configuration -> placement.
    EXPECT_TRUE(briefingtest::Front::Key(*mBrief, 9));
    EXPECT_EQ(mFront.Switcher().mCurrentIndex, ScreenSwitcher::kForceConfig);
    EXPECT_TRUE(briefingtest::Front::Key(*mConfig, 9));
    EXPECT_EQ(mFront.Switcher().mCurrentIndex, ScreenSwitcher::kForcePlacement);
    // Escape leaves for the main menu; other keys are not taken.
    ASSERT_TRUE(ShowBriefing());
    EXPECT_FALSE(briefingtest::Front::Key(*mBrief, 'a'));
    EXPECT_TRUE(briefingtest::Front::Key(*mBrief, 27));
    EXPECT_EQ(mFront.Switcher().mCurrentIndex, ScreenSwitcher::kMainMenu);

    struct Case
    {
        const char* button;
        int screen;
    };
    const Case cases[] = {{"ForceConfigBtn", ScreenSwitcher::kForceConfig},
                          {"ForcePlacementBtn", ScreenSwitcher::kForcePlacement}};
    for (const Case& c : cases) {
        ASSERT_TRUE(ShowBriefing()) << c.button;
        VButton* button = Button(c.button);
        button->SetOn(true);
        briefingtest::Front::Press(*mBrief, button);
        EXPECT_EQ(mFront.Switcher().mCurrentIndex, c.screen) << c.button;
        EXPECT_FALSE(button->IsOn()) << c.button;
    }
    // The page's own button and the decoration do nothing.
    ASSERT_TRUE(ShowBriefing());
    briefingtest::Front::Press(*mBrief, Button("MissionBriefBtn"));
    EXPECT_TRUE(briefingtest::Front::Activate(*mBrief, Button("MajorBtn")));
    EXPECT_EQ(mFront.Switcher().mCurrentIndex, ScreenSwitcher::kMissionBrief);
    EXPECT_TRUE(briefingtest::Front::Activate(*mBrief, Button("ReturnToMM")));
    EXPECT_EQ(mFront.Switcher().mCurrentIndex, ScreenSwitcher::kMainMenu);
}

TEST_F(MissionBriefTest, SpeechPlaysOncePerVisitFromTheEnglishFolder)
{
    ASSERT_NE(mBrief, nullptr);
    mFront.SetCampaign();
    // Hostile list texts are cut to plain names in the speech folder.
    mFront.mWorld.Rules().mCampaign->mScenarios[0].mListText[Scenario::kBriefingPage] = "..\\..\\secret\\brief.wav";
    ASSERT_TRUE(ShowBriefing());
    EXPECT_EQ(BoxText(mBrief->mPage.mSpokenText), "Briefing text");
    // Nothing is asked for until the page is painted, then once.
    EXPECT_TRUE(SpeechAskedFor().empty());
    PaintBriefing();
    PaintBriefing();
    ASSERT_EQ(SpeechAskedFor(), (std::vector<std::string>{"English\\brief.wav"}));
    const auto& created = mFront.mSounds->mCreated[0];
    EXPECT_FALSE(created.threeD);
    EXPECT_TRUE(created.streamed);
    EXPECT_FALSE(created.deferred);
    ASSERT_EQ(mFront.mSounds->mVolumes.size(), 1u);
    EXPECT_FLOAT_EQ(mFront.mSounds->mVolumes[0], briefingtest::Front::kInterfaceVolume * 0.8f);
    EXPECT_FALSE(mFront.mSounds->mLooped);

    // Back from the other pages: no replay. Leaving releases the speech.
    mFront.Switcher().SwitchTo(ScreenSwitcher::kForcePlacement);
    EXPECT_EQ(mBrief->mPage.mSpeech, nullptr);
    ASSERT_TRUE(ShowBriefing());
    PaintBriefing();
    EXPECT_EQ(SpeechAskedFor().size(), 1u);

    // The face stops a playing speech; clicked again, it plays it anew.
    VComponent* face = mBrief->FindBelow("SpeakersFaceUS");
    mFront.Switcher().SwitchTo(ScreenSwitcher::kMainMenu);
    // A hidden page starts nothing; the first showing after the main menu
    // speaks again.
    mBrief->mPage.mPlaySpeech = true;
    PaintBriefing();
    ASSERT_EQ(SpeechAskedFor().size(), 1u);
    ASSERT_TRUE(ShowBriefing());
    PaintBriefing();
    ASSERT_EQ(SpeechAskedFor().size(), 2u);
    auto* speech = dynamic_cast<briefingtest::PlayingSound*>(mBrief->mPage.mSpeech);
    ASSERT_NE(speech, nullptr);
    EXPECT_TRUE(speech->IsPlaying());
    EXPECT_TRUE(briefingtest::Front::Activate(*mBrief, face));
    EXPECT_FALSE(speech->IsPlaying());
    EXPECT_EQ(mBrief->mPage.mSpeech, nullptr);
    PaintBriefing();
    EXPECT_EQ(SpeechAskedFor().size(), 2u);
    EXPECT_TRUE(briefingtest::Front::Activate(*mBrief, face));
    PaintBriefing();
    EXPECT_EQ(SpeechAskedFor().size(), 3u);

    // A speech that ended is not stopped: the face asks for it again.
    mBrief->mPage.mSpeech->Stop();
    EXPECT_TRUE(briefingtest::Front::Activate(*mBrief, face));
    PaintBriefing();
    EXPECT_EQ(SpeechAskedFor().size(), 4u);

    // Without a campaign there is nothing to say.
    delete mFront.mWorld.Rules().mCampaign;
    mFront.mWorld.Rules().mCampaign = nullptr;
    mFront.Switcher().SwitchTo(ScreenSwitcher::kMainMenu);
    ASSERT_TRUE(ShowBriefing());
    PaintBriefing();
    EXPECT_EQ(SpeechAskedFor().size(), 4u);
}

TEST_F(MissionBriefTest, OfficerOfTheLocalSide)
{
    ASSERT_NE(mBrief, nullptr);
    struct Case
    {
        int side;
        bool us;
    };
    for (const Case& c : {Case{1, true}, Case{2, false}}) {
        mFront.F(1).mSide = c.side;
        mFront.Switcher().SwitchTo(ScreenSwitcher::kMainMenu);
        ASSERT_TRUE(ShowBriefing());
        for (const char* name : {"OfficerNameUS", "SpeakersFaceUS"})
            EXPECT_EQ(mBrief->FindBelow(name)->IsAttribute(kAttrVisible), c.us) << c.side << name;
        for (const char* name : {"OfficerNameChina", "SpeakersFaceChina"})
            EXPECT_EQ(mBrief->FindBelow(name)->IsAttribute(kAttrVisible), !c.us) << c.side << name;
    }
}

TEST_F(MissionBriefTest, EnterMissionStopsTheSpeechAndRequestsTheBattle)
{
    ASSERT_NE(mBrief, nullptr);
    mFront.SetCampaign();
    ASSERT_TRUE(ShowBriefing());
    PaintBriefing();
    ASSERT_NE(mBrief->mPage.mSpeech, nullptr);
    EXPECT_TRUE(briefingtest::Front::Activate(*mBrief, Button("EnterMission")));
    EXPECT_TRUE(mFront.mWorld.mApp.mStartMissionRequested);
    EXPECT_EQ(mBrief->mPage.mSpeech, nullptr);
}

} // namespace
