// The first three objectives of the local force as three toggle buttons
// ("ObjBtn1" to "ObjBtn3") and a text box ("ObjectiveText") that shows the
// chosen one: the briefing and the battle's objectives dialog show them
// alike. A screen holds one and forwards its presses.
#pragma once

#include "core/String.h"

class VButton;
class VComponent;
class VContainer;
class VTextBtnBox;

class MissionBriefObjectives
{
public:
    static constexpr int kShown = 3;
    static const char* const kButtonNames[kShown];

    // Finds the buttons and the text box below the screen.
    void FindChildren(const VContainer& screen);
    // The texts of the local force's first three objective entries (an
    // entry without an objective, or no local force, leaves a text empty);
    // the first is shown, its button on and the others off; buttons
    // without a text are off and disabled.
    void Refresh();
    // A press on one of the buttons shows that objective and switches the
    // other enabled buttons off. False for any other sender.
    bool OnPressed(const VComponent* sender);
    void ShowObjective(int index);

    // The parts the screens with their own button and text arrays share.
    // The texts and done flags of the local force's first three objective
    // entries; an entry without an objective, or no local force, leaves an
    // empty text and false.
    static void ReadLocalObjectives(String (&texts)[kShown], bool (&done)[kShown]);
    // Every button enabled, the first on, and those of empty texts off and
    // disabled (null buttons skipped).
    static void ResetButtons(VButton* const (&buttons)[kShown], const String (&texts)[kShown]);
    // The chosen objective's button was pressed: the other enabled ones go
    // off.
    static void ReleaseOtherButtons(VButton* const (&buttons)[kShown], int chosen);
    // Which of the three buttons the sender is by its name; -1: none.
    static int ButtonIndex(const VComponent* sender);

    VButton* mButtons[kShown] = {};
    VTextBtnBox* mText = nullptr;
    String mTexts[kShown];
    bool mDone[kShown] = {};
};
