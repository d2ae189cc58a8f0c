// The force configuration, the second pre-mission page of a campaign
// scenario (screen 13): the player picks one of the force's 16 platoons and
// one of its vehicles, sees the vehicle's description and its model turning
// in 3D, and chooses the platoon's commander among those the campaign
// offers at this scenario.
#pragma once

#include <cstdint>
#include <string>

#include "core/MathConstants.h"
#include "screens/ForceConfigPlatoonBar.h"
#include "screens/MissionBriefPage.h"
#include "screens/ProcessContainer.h"

class Force;
class GameObject;
class ModelKit;
class Unit;
class VTextBtnBox;

class ForceConfig : public ProcessContainer
{
public:
    static constexpr int kCommanderSlots = 21;
    // The 3D preview's rectangle on the display, in pixels.
    static constexpr int kPreviewX = 45;
    static constexpr int kPreviewY = 39;
    static constexpr int kPreviewWidth = 371;
    static constexpr int kPreviewHeight = 174;
    // Radians the preview model turns per paint.
    static constexpr float kPreviewTurn = kPi / 64.0f;
    static constexpr float kRotaryWingScale = 0.2f;
    static constexpr float kDefaultScale = 0.4f;

    ForceConfig();
    ~ForceConfig() override;

    const String& GetClassName() const override;
    void FinishLoad() override;
    void Show(bool on) override;
    bool HandleMessage(const UIMessage& msg) override;
    bool OnChar(const UIMessage& msg) override;
    // Paints itself visible or not; while visible the preview turns and a
    // requested speech starts.
    void Paint(Surface* target, int a, int b, int c, int d) override;
    bool ParseKeyword(const String& line, int memberIndex, int reserved) override;
    void HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override;

    // Called when the campaign set-up screen or the after-action report is
    // shown: platoon A again.
    void Reset();
    // Index 0..15 of the force's platoon list; others are ignored.
    void SelectPlatoon(int index);
    // Vehicle 0..4 of the chosen platoon; others are ignored.
    void SelectVehicle(int index);
    // The model of a template's model list; a list that cannot be read
    // keeps the model shown.
    void SetPreviewModel(const GameObject* vehicleTemplate);
    // Draws the model into the preview rectangle and turns it by pi/64;
    // nothing (and no turn) when the depth buffer cannot be cleared.
    void DrawPreview();
    // The angle after one turn: + pi/64, less 2 pi once past 2 pi.
    static float NextPreviewAngle(float angle);
    // The next commander up or down the list that this scenario offers and
    // no other platoon has (0 always qualifies), sent to the platoon as
    // message 105. Only with a platoon and a force.
    void CycleCommander(bool up);
    // The index the cycle lands on from the current one.
    int NextCommander(bool up) const;
    // Face, description, name, ratings and specialty of mCommanderIndex;
    // all of them empty while the chosen platoon has no vehicles.
    void ShowCommander();

    int32_t mCommanderIndex;
    int32_t mPlatoonIndex;
    int32_t mVehicleIndex;
    Force* mForce;
    Unit* mPlatoon;
    ForceConfigPlatoonBar mBar;
    VContainer* mCommanderBar;
    VComponent* mSpecialtyType;
    VComponent* mMovementStat;
    VComponent* mCombatStat;
    VComponent* mDetectionStat;
    VComponent* mNameText;
    VComponent* mCommanderDescription;
    VComponent* mVehicleText;
    VComponent* mTabUp;
    VComponent* mTabDown;
    VTextBtnBox* mVehicleDescription;
    MissionBriefPage mPage;
    ModelKit* mPreviewModel; // the kit library's
    // The kit file of mPreviewModel. The application replaces its kit
    // library (and the kits with it) at times, so each paint takes the kit
    // by this name from the current library.
    std::string mPreviewKitPath;
    float mPreviewAngle;
    float mPreviewScale;

private:
    // The commander's face and fields emptied, and the buttons that step
    // through the commanders off: a platoon without vehicles has no
    // commander to show or to choose.
    void ClearCommander();
    // A commander the cycle may not land on (index 0 never is).
    bool IsCommanderSkipped(int index) const;
    // The local force and the chosen slot's platoon looked up again: the
    // world may have been rebuilt since the page was shown.
    Unit* RefreshPlatoon();
    // mPreviewModel taken again from the current kit library; null without
    // a kit.
    ModelKit* RefreshPreviewModel();
    // Reads the vehicle description file of the template into the box; a
    // missing file or one without a token keeps the text shown.
    void ShowVehicleDescription(const GameObject* vehicleTemplate);
    bool OnPressed(VComponent* sender);
    bool OnActivated(VComponent* sender);
};
