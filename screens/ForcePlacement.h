// The force placement page (screen 14), the third pre-mission page of a
// campaign scenario: the mission's map in an inset with the chosen platoon
// selected, turned and tilted by the mouse at the display's edges or by the
// arrow keys, and the platoon bar of the force configuration page (toggles
// A-P, the commander's face and the platoon's vehicles). The page places
// nothing: presses on it are consumed.
#pragma once

#include "core/String.h"
#include "screens/ForceConfigPlatoonBar.h"
#include "screens/MissionBriefPage.h"
#include "screens/ProcessContainer.h"

class Force;
class Unit;

class ForcePlacement : public ProcessContainer
{
public:
    static constexpr int kPlatoonSlots = 16;
    static constexpr int kTankSlots = 5;
    // Turning rates (radians per second): the mouse within kEdge pixels of
    // a display edge, and the arrow keys.
    static constexpr int kEdge = 5;
    static constexpr float kEdgeSpinRate = 1.5f;
    static constexpr float kEdgeTiltRate = 0.5f;
    static constexpr float kKeySpinRate = 2.5f;
    static constexpr float kKeyTiltRate = 1.0f;

    ForcePlacement();
    ~ForcePlacement() override;

    const String& GetClassName() const override;
    void FinishLoad() override;
    void Show(bool on) override;
    bool HandleMessage(const UIMessage& msg) override;
    bool OnButtonDown(const UIMessage& msg) override;
    // Called for every mouse move over the page (not only over children).
    void OnMouseOver(const UIMessage& msg) override;
    bool OnChar(const UIMessage& msg) override;
    bool OnKeyDown(const UIMessage& msg) override;
    bool OnKeyUp(const UIMessage& msg) override;
    void Paint(Surface* target, int a, int b, int c, int d) override;
    void Draw(Surface* target) override;
    // "set_vehicle_graphics" keeps up to eight names (later ones dropped).
    bool ParseKeyword(const String& line, int memberIndex, int reserved) override;

    // Platoon 0 and the group A-H again, "PlatoonToggleA" on; called when
    // the campaign set-up screen or the after-action report is shown.
    void Reset();
    // Slot 0..15 of the local force (others ignored): the force selects the
    // platoon, the face and the five tank buttons follow it.
    void SelectPlatoon(int index);
    // Vehicle 0..4 (others ignored): its tank button is switched off and
    // enabled exactly when the slot has a template.
    void SelectVehicle(int index);
    // Every tank button without picture, off and disabled; no face.
    void ClearPlatoon();

    // The spin and tilt rates the mouse at (x, y) asks of the map on a
    // display of width x height.
    static float EdgeSpinRate(int x, int width);
    static float EdgeTiltRate(int y, int height);

    int mCommanderIndex;
    int mPlatoonIndex;
    int mVehicleIndex;
    Force* mForce;
    Unit* mPlatoon;
    // The officer, spoken text and speech, and the platoon bar, as the
    // other pre-mission pages have them.
    MissionBriefPage mPage;
    ForceConfigPlatoonBar mBar;

private:
    bool OnPressed(VComponent* sender);
    bool OnActivated(VComponent* sender);
};
