// The force creation tab of a network game's planning phase (screen 8):
// for each of the local force's 16 platoons the player picks up to five
// vehicles from the side's catalogue of eight unit categories, buys close
// air support, chooses a commander per platoon and declares itself ready.
// Every change is a game message to the force or the platoon; the force
// applies its points rules and the screen redraws when the message comes
// back, so every machine keeps the same forces.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "core/StringTable.h"
#include "screens/ForceConfigPlatoonBar.h"
#include "screens/ProcessContainer.h"
#include "screens/UnitCatalogue.h"

class Force;
class Unit;
class VButton;
class VTextBtnBox;

class MPSetupForces : public ProcessContainer
{
public:
    static constexpr int kPlatoonSlots = 16;
    static constexpr int kCatalogueRows = 10;
    static constexpr int kPlatoonRows = 5;
    static constexpr int kCommanders = 21;
    // The keys of the eight categories' names in "UnitCategories.txt".
    static const char* const kCategoryKeys[UnitCatalogue::kCategories];
    static const char* const kPlatoonNames[kPlatoonSlots];

    // Reads the category names from the language's "UnitCategories.txt".
    MPSetupForces();
    ~MPSetupForces() override;

    const String& GetClassName() const override;
    void FinishLoad() override;
    void Show(bool on) override;
    bool HandleMessage(const UIMessage& msg) override;
    bool OnChar(const UIMessage& msg) override;
    bool OnKeyDown(const UIMessage& msg) override;
    void HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override;
    void Process(float dt) override;
    bool ParseKeyword(const String& line, int memberIndex, int reserved) override;

    // The eight names looked up in the table (a missing key gives the key).
    void SetCategoryNames(const StringTable& table);
    // The catalogue of the force's side from the world's templates, or the
    // side's "planning unavailable" picture when placement is not active.
    void FillCatalogue();
    // Next (or previous) category with entries; stays when all are empty.
    void StepCategory(bool next);
    void ShowCategory();
    void AddSelectedVehicle();
    void RemoveSelectedVehicle();
    // Message 105 to the selected platoon with the next (or previous) free
    // commander.
    void StepCommander(bool next);
    void RefreshSelection();
    void ShowPlatoonName();
    void ShowPlatoonVehicles();
    void ShowPlatoonBar();
    void ShowCommander(int commander);
    void ShowPoints();

    // The commander after current (or before it) among 0..20, skipping the
    // taken ones; commander 0 is never skipped, so the walk ends there.
    static int NextFreeCommander(int current, bool next, const bool taken[kCommanders]);
    // "Juliet Platoon" for index 9 and the word "Platoon"; empty outside
    // 0..15.
    static String PlatoonTitle(int index, const String& platoonWord);

    String mCategoryNames[UnitCatalogue::kCategories];
    UnitCatalogue mCatalogue;
    int mCurrentCategory;
    int mCurrentPlatoon;
    Unit* mSelectedPlatoon;
    Force* mPlayerForce;
    String mPlatoonWord;
    ForceConfigPlatoonBar mBar;

private:
    void FindChildren();
    bool OnPressed(VComponent* sender);
    // The force's message for the platoon of a slot (103).
    void SelectSlot(int slot);
    // True while the force's set-up changes nothing (locked, or no force).
    bool IsLocked() const;
    void ShowPlanning(bool available);
    void ShowCloseAirSupport();

    VButton* mReadyBtn;
    VButton* mQuitBtn;
    VComponent* mTimeLeft;
    VComponent* mChat;
    VComponent* mStatsBar;
    VComponent* mSpecialtyStat;
    VComponent* mCombatStat;
    VComponent* mMoveStat;
    VComponent* mDetectStat;
    VComponent* mStructure;
    VComponent* mAddUnit;
    VComponent* mRemoveUnit;
    VComponent* mCostTexts[kCatalogueRows];
    VComponent* mPlatoonText;
    VComponent* mUnitText;
    VComponent* mPointsText;
    VTextBtnBox* mPlatoonBox;
    VTextBtnBox* mUnitBox;
    VButton* mDefaultUnits;
    VComponent* mDefaultText;
    VComponent* mCasBox;
    VComponent* mCasDown;
    VComponent* mCasAmount;
    VComponent* mCasCost;
    VComponent* mPlanningInvalid;
};
