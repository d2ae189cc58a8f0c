// The multiplayer after-action report (screen 12), shown on every machine
// after a networked battle: the mission's name, the battle's time, whether
// the local force won and, for the force picked with the four player
// buttons, its player, its side's flag, its losses and kills, its
// objectives and a browser of its platoons. The host continues back to the
// lobby phase on every machine; a joining player can only leave.
#pragma once

#include <string>

#include "screens/ForceConfigPlatoonBar.h"
#include "screens/ProcessContainer.h"

class Force;
class ForceRoster;
class Objective;
class VButton;
class VTextBtnBox;

class MPAAR : public ProcessContainer
{
public:
    static constexpr int kPlayerButtons = 4;
    static constexpr int kShownObjectives = 3;
    // The player name of a force nobody holds: fourteen blanks and "--".
    static constexpr const char* kNoPlayerName = "              --";
    // The force buttons' plates (strips of the four looks): a force name
    // stands on whichever of the two its colour reads better on.
    static constexpr const char* kLightTabPicture = "ForceTabLight.bmp";
    static constexpr const char* kDarkTabPicture = "ForceTabDark.bmp";

    MPAAR();
    ~MPAAR() override;

    const String& GetClassName() const override;
    void FinishLoad() override;
    void Show(bool on) override;
    bool HandleMessage(const UIMessage& msg) override;
    // Enter does nothing here (it must not press a button behind the report).
    bool OnChar(const UIMessage& msg) override;
    // Escape does nothing here.
    bool OnKeyDown(const UIMessage& msg) override;

    // The results of force 1..force count; nothing for another number or
    // the force shown already.
    void ShowForce(int force);
    // The first three objectives of the shown force and their buttons.
    void ShowObjectives();
    // Objective 0..2 in the text box, its button pressed.
    void SelectObjective(int index);
    // Platoon slot 0..15 of the shown force in the platoon bar.
    void ShowPlatoon(int slot);
    // "ContinueBtn": a single player or the host takes every machine back
    // to the lobby phase; nothing for a joining player.
    void Continue();

    VButton* mContinueBtn;
    VButton* mDisconnectBtn;
    VComponent* mChat;
    VComponent* mPlayerName;
    VComponent* mPlayerNameText;
    VButton* mSelectPlayer[kPlayerButtons];
    ForceConfigPlatoonBar mBar;
    // Marks over the bar's pictures of the vehicles the battle destroyed
    // ("DestroyedMark1"..), as on the single-player report; the report works
    // without them.
    VComponent* mDestroyedMarks[ForceConfigPlatoonBar::kTankSlots];
    VButton* mObjComplete[kShownObjectives];
    VButton* mObjInc[kShownObjectives];
    VTextBtnBox* mObjectiveText;
    VComponent* mFlagUs;
    VComponent* mFlagCh;
    Force* mPlayerForce;
    Force* mShownForce;
    int mShownIndex;
    ForceRoster* mRoster;
    Objective* mObjectives[kShownObjectives];

private:
    // The banners and one log line of every force's result and tallies,
    // with the battle's time (as the page shows it).
    void ShowResult(const std::string& battleTime);
    void ShowPlayerButtons();
    void ShowTallies(const Force& force);
    // The visible one of objective j's two buttons; null without both.
    VButton* ObjectiveButton(int j) const;
    // The joining player's "DisconnectBtn" shows its second text while the
    // report is shown.
    bool mDisconnectSwapped;
};
