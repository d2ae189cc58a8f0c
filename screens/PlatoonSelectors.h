// A strip of platoon letters beside the battle view ("AThroughH" and
// "IThroughP" of the control panel). A press on a letter selects that
// platoon of the local force and brings the camera to it; hits make the
// platoon's letter blink, and losses grey it out.
#pragma once

#include "screens/ProcessContainer.h"

class GameObject;
class PlatoonSelectorBtn;

class PlatoonSelectors : public PlainPictureContainer
{
public:
    PlatoonSelectors();
    ~PlatoonSelectors() override;

    const String& GetClassName() const override;
    bool SetDefaultAttributes() override;
    void FinishLoad() override;
    // A letter's press (kUIPressed from a child named by one letter).
    bool HandleMessage(const UIMessage& msg) override;
    void OnDrop(VComponent* source) override;
    // A press on the strip never reaches the battle.
    bool OnButtonDown(const UIMessage& msg) override;
    // Damage (9) makes the letter blink; 9, 80, 81 and 82 refresh whether
    // the platoons concerned still have a live vehicle.
    void HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override;

    void SetAllOn(bool on);
    void SetPlatoonOn(int index, bool on);
    // Marks the letter of a platoon of the local force alive or dead;
    // anything else is ignored.
    void UpdatePlatoonButton(GameObject* object);
    // The same for every platoon of the local force, from what they hold
    // now: a loaded battle's platoons were made alive and lost their
    // vehicles without a message.
    void UpdateAllPlatoonButtons();
    // The first letter whose platoon index is the index, null when none.
    PlatoonSelectorBtn* FindButton(int platoonIndex) const;

private:
    bool OnLetterPressed(VComponent* sender);
};
