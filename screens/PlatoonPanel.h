// The panel of the platoon the interface shows ("Platoon" of the control
// panel): the commander's portrait, one icon per vehicle slot and a health
// indicator under each. It is rebuilt from the platoon whenever it is shown.
#pragma once

#include "screens/ProcessContainer.h"

class Actor;
class CommanderFace;
struct CommanderProfile;
class HealthBtn;
class Unit;
class VehicleBtn;

class PlatoonPanel : public PlainPictureContainer
{
public:
    static constexpr int kSlots = 5;
    static constexpr int kVehicleGraphicsCount = 8;
    // The commander profile an enemy platoon shows in single player: an
    // entry of the local force's own list.
    static constexpr int kEnemyPortrait = 21;

    PlatoonPanel();
    ~PlatoonPanel() override;

    const String& GetClassName() const override;
    bool SetDefaultAttributes() override;
    void FinishLoad() override;
    bool HandleMessage(const UIMessage& msg) override;
    bool OnButtonDown(const UIMessage& msg) override;
    bool OnButtonUp(const UIMessage& msg) override;
    bool ParseKeyword(const String& line, int memberIndex, int reserved) override;
    // A hit updates the indicators and makes the hit vehicle's icon blink.
    void HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override;

    void Clear();
    void ShowPlatoon(Unit* platoon);
    // Shows the arbiter's selected platoon again.
    void Refresh();
    void ShowVehicle(int slot, Actor* vehicle);
    void UpdateHealth(int slot);
    // The commander profile whose portrait the platoon shows; null without
    // its force, the local force or the commander list.
    static const CommanderProfile* PortraitProfile(const Unit* platoon);

    String mVehicleGraphics[kVehicleGraphicsCount];
    CommanderFace* mFace;
    VehicleBtn* mVehicleButtons[kSlots];
    HealthBtn* mHealthButtons[kSlots];

private:
    void ShowPortrait(Unit* platoon);
};
