// The after-action report (screen 9), shown after a single-player battle
// once the front end is rebuilt: the result, the battle's time, the
// mission's name, vehicles lost and killed with their totals, a browser of
// the player's platoons and one of the enemy's, and the objectives. It
// advances the campaign after a win of its current scenario (a pop-up says
// so when that progress could not be saved, and why) and offers to
// play the scenario again, to go on to the next one or to return to the
// main menu.
#pragma once

#include <string>

#include "core/String.h"
#include "screens/MissionBriefObjectives.h"
#include "screens/ProcessContainer.h"

class Campaign;
class ForceRoster;
class VButton;
class VContainer;
class VTextBtnBox;

class AAR : public ProcessContainer
{
public:
    static constexpr int kPlatoonSlots = 16;
    static constexpr int kTankSlots = 5;

    AAR();
    ~AAR() override;

    const String& GetClassName() const override;
    void FinishLoad() override;
    void Show(bool on) override;
    bool HandleMessage(const UIMessage& msg) override;
    bool OnChar(const UIMessage& msg) override;
    bool OnKeyDown(const UIMessage& msg) override;

    // "HH:MM:SS" of whole seconds, each part at least two digits (hours may
    // take more); negative or non-finite times read as 0.
    static std::string FormatBattleTime(float seconds);
    // A picture through the renderer's loader; names come from data files
    // and are cut to plain names. No name, or no such file, clears it.
    static void ShowPicture(VComponent* widget, const String& name);
    // A vehicle's picture: "US-" for side 1, "China-" for others, the name
    // and ".bmp"; an empty slot shows none.
    static void ShowVehicle(VComponent* widget, int side, const String& vehicle);

    // The first three objectives of the local force and their buttons.
    void FillObjectives();
    // Slot 0..15 of the own force's roster row, and of the enemy's.
    void ShowLostPlatoon(int slot);
    void ShowEnemyPlatoon(int slot);
    // Each browser between its toggles A-H and I-P.
    void SwitchLostGroup();
    void SwitchEnemyGroup();
    // "ReplayBtn", "NextBtn" and "ReturnMMBtn" (or Escape).
    void Replay();
    void Next();
    void ReturnToMenu();

    VContainer* mAtoHLost;
    VContainer* mItoPLost;
    VContainer* mAtoHKilled;
    VContainer* mItoPKilled;
    VButton* mLostToggle;
    VButton* mKilledToggle;
    VComponent* mCommanderLost;
    VComponent* mCommanderKilled;
    VComponent* mTankLost[kTankSlots];
    VComponent* mTankKilled[kTankSlots];
    // Marks over the pictures of the vehicles the battle destroyed
    // ("LostMark1".., "KilledMark1"..); the report works without them.
    VComponent* mLostMarks[kTankSlots];
    VComponent* mKilledMarks[kTankSlots];
    VButton* mComIncTextBtn;
    MissionBriefObjectives mObjectives;
    ForceRoster* mRoster;
    int mOwnRow;
    int mEnemyRow;
    bool mWon;
    bool mCampaignDone;

private:
    void ShowResult();
    void AdvanceCampaign();
    void ShowCounts();
    // Lost flags of the local force's 22 commanders from the campaign's
    // status values; with restore, those lost in the selected scenario
    // come back.
    static void MarkLostCommanders(bool restore);
    // The rules engine's selected mission loaded, one step counted and the
    // frame presented.
    static void LoadSelectedMission();
};
