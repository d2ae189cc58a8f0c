// The notice at the end of a mission: "WonText" when the local force won,
// "LostText" otherwise. It does not pause the battle.
#pragma once

#include "screens/InGameDialog.h"

class VComponent;

class MissionEndDialog : public InGameDialog
{
public:
    MissionEndDialog();
    ~MissionEndDialog() override;

    const String& GetClassName() const override;
    void FinishLoad() override;
    void Show(bool on) override;

    String mWonCaption;
    String mLostCaption;
    VComponent* mWonText;
    VComponent* mLostText;
};
