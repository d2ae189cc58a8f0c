/*
 * Gives the pre-mission pages their common behaviour: the officer, the spoken text, the speech,
 * and the buttons and keys that change screens. A speech takes two steps: RequestOnFirstVisit or a
 * click on a face sets mPlaySpeech, then PlayIfRequested clears it, creates the sound and keeps it
 * in mSpeech. ReleaseSpeech gives that sound back before a new one is made, on entering the
 * mission and on destruction. Texts and speech names come from the selected scenario, so without a
 * campaign there are none.
 */
#include "screens/MissionBriefPage.h"

#include "app/AppAccess.h"
#include "app/Options.h"
#include "game/Campaign.h"
#include "game/RulesEngine.h"
#include "game/ScenarioFileName.h"
#include "game/Sides.h"
#include "screens/ForceConfig.h"
#include "screens/ForcePlacement.h"
#include "screens/ScreenSwitcher.h"
#include "screens/ScreenWidgets.h"
#include "sound/SoundBuffer.h"
#include "sound/ZemvaraSoundManager.h"
#include "ui/VButton.h"
#include "ui/VContainer.h"
#include "ui/UIMessage.h"
#include "ui/VTextBtnBox.h"
#include "world/WorldAccess.h"

namespace {

ZemvaraSoundManager* Sounds()
{
    // Null without a game app, so callers test the result before using it.
    return gGameApp != nullptr ? gGameApp->mSoundManager : nullptr;
}

float InterfaceVolume()
{
    const Options* options = AppOptions();
    // Without options the volume counts as 100, which PlayIfRequested scales by 0.8 to 80.
    return options != nullptr ? static_cast<float>(options->mUISoundVolume) : 100.0f;
}

} // namespace

MissionBriefPage::~MissionBriefPage()
{
    ReleaseSpeech();
}

void MissionBriefPage::FindChildren(const VContainer& page)
{
    mSpokenText = page.FindBelow<VTextBtnBox>("SpokenText");
    mFaceUS = page.FindBelow("SpeakersFaceUS");
    mFaceChina = page.FindBelow("SpeakersFaceChina");
}

void MissionBriefPage::ShowOfficer(const VContainer& page)
{
    VComponent* nameUS = page.FindBelow("OfficerNameUS");
    VComponent* nameChina = page.FindBelow("OfficerNameChina");
    // All four parts or none: a partial change could pair one officer's name with the other's
    // face.
    if (nameUS == nullptr || nameChina == nullptr || mFaceUS == nullptr || mFaceChina == nullptr)
        return;
    // Missing rules count as the other side, so the China officer is shown then.
    const bool us = WorldRules() != nullptr && WorldRules()->GetLocalForceSide() == kSideUS;
    nameUS->Show(us);
    mFaceUS->Show(us);
    nameChina->Show(!us);
    mFaceChina->Show(!us);
}

void MissionBriefPage::ShowSpokenText(const String& text)
{
    if (mSpokenText == nullptr)
        return;
    mSpokenText->Clear();
    mSpokenText->SetWrappedText(text);
}

void MissionBriefPage::RequestOnFirstVisit(int screenIndex)
{
    ScreenSwitcher* switcher = AppScreenSwitcher();
    if (switcher == nullptr)
        return;
    // The mark is tested before it is set below; the other way round the page would already count
    // as visited and the speech would not be requested.
    if (!switcher->IsScreenVisited(screenIndex))
        mPlaySpeech = true;
    switcher->SetScreenVisited(screenIndex, true);
}

void MissionBriefPage::PlayIfRequested(int scenarioPage)
{
    if (!mPlaySpeech)
        return;
    // Cleared before anything can fail, so a missing file costs one attempt and not one at every
    // paint.
    mPlaySpeech = false;
    // mSpeech is overwritten below, so an earlier sound has to be given back while its pointer is
    // still known.
    ReleaseSpeech();
    Scenario scenario;
    ZemvaraSoundManager* sounds = Sounds();
    if (!SelectedScenario(scenario) || sounds == nullptr || scenarioPage < 0 || scenarioPage >= Scenario::kTextCount)
        return;
    const String path = SpeechPath(scenario.mListText[scenarioPage]);
    if (path.Length() == 0)
        return;
    // Streamed, 2D, loaded now: the briefing is long and plays once.
    mSpeech = sounds->CreateSound(path, 0, false, true, false);
    if (mSpeech != nullptr)
        sounds->Play(mSpeech, InterfaceVolume() * kSpeechVolumeShare, false);
}

void MissionBriefPage::ReleaseSpeech()
{
    if (mSpeech == nullptr)
        return;
    // The sound manager goes before the interface at shutdown; its sounds
    // go with it.
    if (ZemvaraSoundManager* sounds = Sounds())
        sounds->ReleaseSound(mSpeech);
    // Cleared even when there is no sound manager, because the sound is gone with it and the
    // pointer must not be used again.
    mSpeech = nullptr;
}

bool MissionBriefPage::OnFaceActivated(const VComponent* sender)
{
    if (sender == nullptr || !(sender->mName == "SpeakersFaceUS" || sender->mName == "SpeakersFaceChina"))
        return false;
    // A speech that has run to its end still leaves mSpeech set, so IsPlaying decides between
    // stopping it and requesting it again for the next paint.
    if (mSpeech != nullptr && mSpeech->IsPlaying())
        ReleaseSpeech();
    else
        mPlaySpeech = true;
    return true;
}

String MissionBriefPage::SpeechPath(const String& file)
{
    const String plain = PlainFileName(file);
    if (plain.Length() == 0)
        return String("");
    // A plain name "a.wav" becomes "English\a.wav". The empty result above tells PlayIfRequested
    // that there is nothing to play.
    return String(kSpeechFolder) + plain;
}

bool MissionBriefPage::SelectedScenario(Scenario& out)
{
    if (WorldRules() == nullptr || WorldRules()->mCampaign == nullptr)
        return false;
    // The output is written only on this path; after false it still holds what the caller put
    // there.
    out = WorldRules()->mCampaign->GetScenario(WorldRules()->mScenarioIndex);
    return true;
}

String MissionBriefPage::ScenarioText(int scenarioPage)
{
    Scenario scenario;
    if (!SelectedScenario(scenario) || scenarioPage < 0 || scenarioPage >= Scenario::kTextCount)
        return String("");
    return scenario.mBriefingText[scenarioPage];
}

void MissionBriefPage::GoToPage(VComponent* pageButton, int screenIndex)
{
    // Switched off before leaving, so that the button of another page is not still on when this
    // page is shown again.
    SetButtonOn(pageButton, false);
    SwitchAppScreen(screenIndex);
}

void MissionBriefPage::ResetForcePages()
{
    ScreenSwitcher* switcher = AppScreenSwitcher();
    if (switcher == nullptr)
        return;
    // The cast also gives null for a null screen, so a page that does not exist is simply passed
    // over.
    if (auto* placement = dynamic_cast<ForcePlacement*>(switcher->GetScreen(ScreenSwitcher::kForcePlacement)))
        placement->Reset();
    if (auto* configuration = dynamic_cast<ForceConfig*>(switcher->GetScreen(ScreenSwitcher::kForceConfig)))
        configuration->Reset();
}

void MissionBriefPage::EnterMission()
{
    ReleaseSpeech();
    // Only a flag is set here; the battle does not start inside this call.
    if (gGameApp != nullptr)
        gGameApp->mStartMissionRequested = true;
}

bool MissionBriefPage::OnActivated(const VComponent* sender)
{
    if (sender == nullptr)
        return false;
    if (sender->mName == "EnterMission") {
        EnterMission();
        return true;
    }
    if (sender->mName == "ReturnToMM") {
        SwitchAppScreen(ScreenSwitcher::kMainMenu);
        return true;
    }
    return OnFaceActivated(sender);
}

bool MissionBriefPage::OnPageButton(VComponent* sender, int ownScreen)
{
    struct PageButton
    {
        const char* mName;
        int mScreen;
    };
    static constexpr PageButton kPageButtons[] = {{"MissionBriefBtn", ScreenSwitcher::kMissionBrief},
                                                  {"ForceConfigBtn", ScreenSwitcher::kForceConfig},
                                                  {"ForcePlacementBtn", ScreenSwitcher::kForcePlacement}};
    for (const PageButton& page : kPageButtons) {
        if (sender == nullptr || !(sender->mName == page.mName))
            continue;
        // The own page's button still counts as handled: with ownScreen kForceConfig,
        // "ForceConfigBtn" returns true without a switch, while "MissionBriefBtn" leads to the
        // briefing.
        if (page.mScreen != ownScreen)
            GoToPage(sender, page.mScreen);
        return true;
    }
    return false;
}

bool MissionBriefPage::OnChar(const UIMessage& msg, int tabScreen)
{
    if (msg.type != kUIChar || (msg.param1 != kKeyTab && msg.param1 != kKeyEscape))
        return false;
    SwitchAppScreen(msg.param1 == kKeyTab ? tabScreen : ScreenSwitcher::kMainMenu);
    return true;
}

void MissionBriefPage::SetButtonOn(VComponent* button, bool on)
{
    // Callers may pass the unchecked result of a lookup: null or a component of another kind fails
    // the cast and nothing happens.
    if (auto* asButton = dynamic_cast<VButton*>(button))
        asButton->SetOn(on);
}
