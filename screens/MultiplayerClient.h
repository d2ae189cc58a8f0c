// The joining player's view of the set-up (switcher index 6): the host's
// choices as this machine's rules engine holds them, all read-only but the
// four player drop-downs, whose choice goes to everybody as on the host's
// screen.
#pragma once

#include <array>

#include "screens/MPSetupScreen.h"

class VButton;

class MultiplayerClient : public MPSetupScreen
{
public:
    MultiplayerClient();
    ~MultiplayerClient() override;

    const String& GetClassName() const override;
    void FinishLoad() override;
    bool HandleMessage(const UIMessage& msg) override;

    void ShowMission() override;
    void RefreshForceSlots() override;

    std::array<VComponent*, mpsetup::kSlots> mPtsText;
    VComponent* mMapText;
    VComponent* mClientPlayersText;
    VComponent* mClientMapSizeText;
    VButton* mClientChooseCommandersBtn;
    VComponent* mClientBriefTimeText;
    VComponent* mClientGameTimeText;
    VComponent* mClientGameTypeText;

protected:
    void OnShown() override;
    // The limits too: the host's own screen does not show them as text.
    bool RefreshesOn(int number) const override;
};
