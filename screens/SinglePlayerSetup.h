// The campaign set-up screen (screen 2): the single player creates, chooses,
// resumes and deletes named campaigns, picks the scenario to play (the
// current one or an earlier one again), may continue a saved game, and starts
// the loading of the mission, which leads on to the briefing.
#pragma once

#include <vector>

#include "core/PathName.h"
#include "core/String.h"
#include "screens/ProcessContainer.h"

class Campaign;
class VButton;
class VTextBtnBox;
class VTextComponent;

class SinglePlayerSetup : public ProcessContainer
{
public:
    // Questions put through the pop-up (the input handler's pending
    // question) and the pop-up texts that ask them.
    // The pop-up shown is a notice: its answer does nothing.
    static constexpr int kNoQuestion = 0;
    static constexpr int kQuestionSavedGame = 6;
    static constexpr int kQuestionDelete = 7;
    static constexpr int kQuestionReplaceName = 8;
    static constexpr int kTextSavedGame = 3;
    static constexpr int kTextDelete = 6;
    static constexpr int kTextReplaceName = 7;
    static constexpr int kPopupMode = 2;

    SinglePlayerSetup();
    ~SinglePlayerSetup() override;

    const String& GetClassName() const override;
    void FinishLoad() override;
    void Show(bool on) override;
    bool HandleMessage(const UIMessage& msg) override;
    // Enter confirms the new campaign; Escape cancels it, or on the
    // information panel (and when no campaign is left to show) goes back to
    // the main menu.
    bool OnChar(const UIMessage& msg) override;

    // Fills "AvailCamps" with the campaigns of the save folder.
    void ListCampaigns();
    // The information panel when campaigns exist and none is requested (or
    // none exist and one is requested), else the new-campaign panel.
    void SetPanelMode(bool newRequested);
    // The campaign of the name field (made new) or of the selected line of
    // "AvailCamps" (read from its status file) becomes the rules engine's.
    void ShowCampaign();
    // A new campaign of the name field and the chosen side. One whose status
    // file cannot be written is refused with a pop-up naming the folder and
    // the reason: nothing is listed or kept. False when none was made.
    bool CreateCampaign();
    // Removes the campaign's files and folder; false when nothing was
    // removed (the campaign then stays as it was).
    bool DeleteCampaign(const String& name);
    // "Ok": with ask, an existing name is asked about first (question 8).
    void ConfirmNewCampaign(bool ask);
    void CancelNewCampaign();
    // Plays the campaign's current scenario.
    void ResumeCampaign();
    // Plays the scenario selected in "CurrMission"; an earlier one is a
    // replay.
    void StartSelectedScenario();
    // Screen 15 while the mission is unloaded and loaded, then the briefing.
    void StartLoading();
    // True when the selected scenario has a saved game (mSavedGamePath).
    bool FindSavedGame();
    // The pop-up's answer to the pending question: first the first button.
    void AnswerQuestion(bool first);

    // The campaign folder of the shown campaign (empty without one).
    String CampaignFolder() const;
    // Saved game of scenario i of the shown campaign: the mission file's
    // plain name with the extension "Sav", in the campaign folder; empty
    // without a campaign or mission.
    String SavedGamePath(int scenario) const;
    bool IsNewCampaignPanelShown() const;
    // True when "AvailCamps" lists a campaign.
    bool HasCampaigns() const;
    // The save folder the campaigns live in (ends in '\').
    static String SaveFolder();

    PathName mSavedGamePath;
    VButton* mNewCampaignBtn;
    VButton* mResumeCampaignBtn;
    VButton* mDeleteCampaignBtn;
    VButton* mMissionBriefingBtn;
    VContainer* mCampaignInfo;
    VComponent* mDisabledSurface;
    VComponent* mAllUSChina;
    VComponent* mCampDiff;
    VTextBtnBox* mCurrMission;
    VTextBtnBox* mAvailCamps;
    VContainer* mNewCampaign;
    VTextComponent* mCampNameEntry;
    VButton* mUSAll;
    VButton* mChinaAll;
    VButton* mOk;
    VButton* mCancel;
    VComponent* mFlagUs;
    VComponent* mFlagCh;
    // The campaign shown; owned by the rules engine once set there.
    Campaign* mCampaign;

private:
    void Ask(int question, int text);
    // True when the message was one of the screen's own.
    bool OnActivated(const String& name, const UIMessage& msg);
    void OnPressed(const String& name);
    void OnNameTyped();
    // Escape on the screen or in the name field.
    void OnEscape();
    void LoadSavedGame();
    void TakeRoles();
    void EnableInfoControls(bool on);
    void ShowFlags();
    void SetSideText(bool us);
    void FillScenarioList();
    void MarkLostCommanders();
    int SelectedScenario() const;
    String SelectedCampaignName() const;
    // The listed spelling of a name the list holds in another letter case.
    String ListedName(const String& name) const;
    // The saved games the named campaign's scenarios may have.
    std::vector<String> SavedGamesOf(const String& name) const;
    // False (one log line) for a name that cannot be a campaign folder or a
    // folder that is a link.
    bool CanMakeCampaign(const String& name) const;
    Campaign* ShownCampaign() const;
    // Hands the campaign to the rules engine (which deletes the one before),
    // or keeps it when there is none.
    void SetShownCampaign(Campaign* campaign);

    bool mOwnsCampaign;
};
