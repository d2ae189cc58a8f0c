// One platoon letter of a selector strip. Its own platoon index (layout
// keyword "set_platoon_index") serves marking, blinking and dropping; a
// vehicle icon dropped here moves that vehicle into the letter's platoon.
#pragma once

#include <cstdint>

#include "ui/VButton.h"

class Unit;

class PlatoonSelectorBtn : public VButton
{
public:
    // A radio call needs the previous blink to have begun longer ago than a
    // whole number of milliseconds drawn from this range.
    static constexpr int kCallGapMinMs = 4000;
    static constexpr int kCallGapMaxMs = 6000;
    // A vehicle may join a platoon of fewer live vehicles than this that
    // lies closer than 500 units (squared) to its own.
    static constexpr int kFullPlatoon = 5;
    static constexpr float kJoinRange2 = 250000.0f;

    PlatoonSelectorBtn();
    ~PlatoonSelectorBtn() override;

    const String& GetClassName() const override;
    void OnDrop(VComponent* source) override;
    bool OnButtonDown(const UIMessage& msg) override;
    bool OnButtonUp(const UIMessage& msg) override;
    bool OnMouseEnter(const UIMessage& msg) override;
    bool OnMouseLeave(const UIMessage& msg) override;
    void DrawImage(Surface* target) override;
    bool ParseKeyword(const String& line, int memberIndex, int reserved) override;
    void DrawLabel(Surface* target, const String& text) override;
    // Drawn every frame while it blinks.
    bool AddPaintState(PaintKey& key) const override;

    // Starts (with perhaps a radio call) or stops the blink.
    void StartBlink(bool on);
    // The colour the label is drawn in now.
    uint32_t LabelColor() const;
    // The radio call's file name for a side and a digit 1..5:
    // "ca_fuf#.wav" for side 2, else "va_fuf#.wav".
    static String RadioCallName(int side, int digit);
    // Whether a vehicle of the selected platoon may move into the target:
    // the target is empty, or not full and within range of it.
    static bool CanJoin(const Unit* selected, const Unit* target);

    int mPlatoonIndex;
    bool mAlive;
    uint32_t mBlinkLast;
    uint32_t mBlinkStart;
    bool mBlinkPhase;
    bool mBlinking;

private:
    void PlayRadioCall();
};
