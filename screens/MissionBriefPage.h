// What the three pre-mission pages of a campaign scenario (briefing, force
// configuration, force placement) share: the officer of the player's side
// with the spoken text and its recording, the page buttons and the selected
// scenario's texts. Each page holds one and forwards its calls.
#pragma once

#include "core/String.h"

class Scenario;
class UIMessage;
class SoundBuffer;
class VButton;
class VComponent;
class VContainer;
class VTextBtnBox;

class MissionBriefPage
{
public:
    // The speech plays at the interface volume times this share.
    static constexpr float kSpeechVolumeShare = 0.8f;
    // Spoken texts are always looked for below this folder of the sound
    // folder, whatever the language.
    static constexpr const char* kSpeechFolder = "English\\";

    MissionBriefPage() = default;
    ~MissionBriefPage();
    MissionBriefPage(const MissionBriefPage&) = delete;
    MissionBriefPage& operator=(const MissionBriefPage&) = delete;

    // Finds "SpokenText", "SpeakersFaceUS" and "SpeakersFaceChina" below the
    // page.
    void FindChildren(const VContainer& page);
    // Shows the officer of the local force's side (1 the United States, any
    // other the other side) and hides the other one, when the two names
    // ("OfficerNameUS", "OfficerNameChina", looked up now) and the two faces
    // all exist.
    void ShowOfficer(const VContainer& page);
    // The text wrapped into "SpokenText".
    void ShowSpokenText(const String& text);
    // The first showing of the page since the switcher cleared its mark
    // requests the speech; the page is marked visited either way.
    void RequestOnFirstVisit(int screenIndex);
    // At a paint: when requested, the speech file of the selected scenario
    // for the page is streamed once at the interface volume x 0.8 (none
    // without a campaign or when it cannot be loaded); the request is
    // cleared.
    void PlayIfRequested(int scenarioPage);
    // Stops and gives back the speech; nothing without one.
    void ReleaseSpeech();
    // A click on either face: a playing speech stops, otherwise it is
    // requested again. False for any other sender.
    bool OnFaceActivated(const VComponent* sender);

    // The sound path of a speech file named by the scenario list: the
    // speech folder and the plain file name (empty for no usable name).
    static String SpeechPath(const String& file);
    // The selected scenario of the current campaign; false without one.
    static bool SelectedScenario(Scenario& out);
    // The text of a page (Scenario's page indices) of the selected scenario;
    // empty without a campaign.
    static String ScenarioText(int scenarioPage);

    // A page button: it switches itself off and the switcher shows the
    // screen.
    static void GoToPage(VComponent* pageButton, int screenIndex);
    // The force placement and force configuration pages start afresh (a new
    // campaign choice, or after a battle); nothing without a switcher.
    static void ResetForcePages();
    // "EnterMission": the speech stops and the battle starts at the next
    // front-end frame.
    void EnterMission();
    // The activations every page answers alike: "EnterMission",
    // "ReturnToMM" (the main menu) and the two faces. False for others.
    bool OnActivated(const VComponent* sender);
    // A press on a page button: the other pages' buttons switch themselves
    // off and show their page; the own page's button does nothing. False
    // for other senders.
    static bool OnPageButton(VComponent* sender, int ownScreen);
    // Tab shows the next page of the ring, Escape the main menu; other
    // characters are refused.
    static bool OnChar(const UIMessage& msg, int tabScreen);
    static void SetButtonOn(VComponent* button, bool on);

    SoundBuffer* mSpeech = nullptr;
    bool mPlaySpeech = false;
    VTextBtnBox* mSpokenText = nullptr;
    VComponent* mFaceUS = nullptr;
    VComponent* mFaceChina = nullptr;
};
