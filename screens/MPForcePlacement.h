// The force placement tab of a network game's planning phase (screen 18):
// the strategic map in an inset with the placement zones coloured; the
// player picks one of the force's 16 platoons and clicks the map to place
// it. Placements and selections are game messages to the force (97, 103),
// so every machine keeps the same positions; the set-up time left is
// counted down and the player declares readiness here too.
#pragma once

#include "screens/ForceConfigPlatoonBar.h"
#include "screens/ProcessContainer.h"

class Force;
class Unit;
class VButton;

class MPForcePlacement : public ProcessContainer
{
public:
    static constexpr int kPlatoonSlots = 16;
    static constexpr int kTankSlots = 5;

    MPForcePlacement();
    ~MPForcePlacement() override;

    const String& GetClassName() const override;
    void FinishLoad() override;
    void Show(bool on) override;
    bool HandleMessage(const UIMessage& msg) override;
    // A click on the map places the shown platoon (message 97).
    bool OnButtonDown(const UIMessage& msg) override;
    void OnMouseOver(const UIMessage& msg) override;
    bool OnChar(const UIMessage& msg) override;
    bool OnKeyDown(const UIMessage& msg) override;
    bool OnKeyUp(const UIMessage& msg) override;
    void Draw(Surface* target) override;
    void HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override;
    void Process(float dt) override;

    // "AtoH" shown for true, "ItoP" for false, the other hidden.
    void ShowPlatoonRow(bool first);
    // Slot 0..15 (others ignored): its toggle pressed, the bar shows it.
    // The map turns as on the single-player placement page (its edge and
    // key rates).
    void SelectPlatoon(int index);
    // Vehicle 0..4 (others ignored).
    void SelectVehicle(int index);
    void ClearPlatoonBar();
    void ShowCommander();
    void ShowReady();

    int mCommanderIndex;
    int mCurrentPlatoon;
    int mCurrentVehicle;
    Force* mPlayerForce;
    Unit* mShownPlatoon;
    ForceConfigPlatoonBar mBar;

private:
    bool OnPressed(VComponent* sender);

    VButton* mReadyBtn;
    VButton* mQuitBtn;
    VComponent* mChat;
    VComponent* mTimeLeft;
};
