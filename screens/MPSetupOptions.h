// The host's set-up screen of a networked game (switcher index 7): the
// mission, the players on the mission's forces, each force's points, the
// set-up and game time limits and whether the players get a force set-up
// phase, then Continue to the next phase. Every choice goes to everybody as
// a game message; the screen redraws from the rules engine when the
// messages come back, so the host and the clients show the same state.
#pragma once

#include <array>
#include <cstdint>

#include "game/MissionList.h"
#include "screens/MPSetupScreen.h"

class VButton;
class VDropDownListBox;
class VTextBtnBox;

class MPSetupOptions : public MPSetupScreen
{
public:
    // The drop-downs' tables: seconds of the set-up and game limits (index
    // 0: no limit) and the points percentages.
    static constexpr int kLimitCount = 4;
    static constexpr int kSetupLimits[kLimitCount] = {0, 180, 300, 600};
    static constexpr int kGameLimits[kLimitCount] = {0, 600, 900, 1800};
    static constexpr int kPercentCount = 5;
    static constexpr int kPercentages[kPercentCount] = {50, 75, 100, 150, 200};
    static const char* const kSetupLimitTexts[kLimitCount];
    static const char* const kGameLimitTexts[kLimitCount];
    // Reason given to a player dropped by Continue for holding no force.
    static constexpr int kNoSlotReason = 6;

    MPSetupOptions();
    ~MPSetupOptions() override;

    const String& GetClassName() const override;
    void FinishLoad() override;
    bool HandleMessage(const UIMessage& msg) override;

    // The multiplayer missions of the scenarios folder's "*.idx" files
    // whose files are present and current.
    void LoadMissionList();
    void FillMissionBox();
    void ShowMission() override;
    void RefreshForceSlots() override;
    // The local player holds a force, every player holding one has the
    // mission current, every required force is held and no computer force
    // is.
    static bool CanContinue();
    // Drops the players without a force, then phase 2 (force set-up on) or
    // 3. Nothing unless CanContinue.
    void ContinueToNextPhase();
    // Every list of the points, player and limit columns but keep's.
    void CloseOtherDropDowns(const VComponent* keep) override;

    MissionList mMissions;

    VButton* mContinueBtn;
    VDropDownListBox* mBriefLimitDD;
    VDropDownListBox* mGameLimitDD;
    VContainer* mServerBox;
    VComponent* mPlayersText;
    VComponent* mMapSizeText;
    VButton* mChooseCommandersBtn;
    VTextBtnBox* mMapBox;
    std::array<VDropDownListBox*, mpsetup::kSlots> mPtsSlotDD;
    VTextBtnBox* mGameTypeBox;

protected:
    // Selects the first listed mission unless the current one is listed,
    // settles the limits, unloads any mission and fills every control.
    void OnShown() override;
    bool RefreshesOn(int number) const override;
    // The set-up limit's open list covers the game limit; the points
    // column works like the players'.
    VComponent* CoveredHit(VComponent* child, VComponent* hit, int x, int y) override;
    VComponent* OpenListHit(int x, int y) override;
    void DrawOpenListsOnTop(Surface* target) override;

private:
    bool OnActivated(const UIMessage& msg);
    bool OnPressed(const UIMessage& msg);
    // Reads one index file of the listing into the list, or logs why not.
    void AddMission(const char* indexFile);
    // Selects a limit drop-down's entry for the stored seconds; a value no
    // entry has is reset to no limit by message.
    void SelectLimit(VDropDownListBox* dropDown, const int (&table)[kLimitCount], bool on, int seconds, int message);
    void ShowSlotPoints(int slot);
    int SlotOfPoints(const VComponent* sender) const;
};
