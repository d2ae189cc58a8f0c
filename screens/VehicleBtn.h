// A vehicle icon of the platoon panel. Clicking the icon of a wreck takes
// it out of the platoon; the icon can be dragged onto another icon (swap
// places) or onto a platoon letter (move to that platoon).
#pragma once

#include <cstdint>

#include "ui/VButton.h"

class PlatoonPanel;

// The blink of an icon or letter (times in milliseconds): phases of more
// than kButtonBlinkPhaseMs for kButtonBlinkMs after the start.
inline constexpr uint32_t kButtonBlinkMs = 2400;
inline constexpr uint32_t kButtonBlinkPhaseMs = 200;
// Steps the phase for the time now; false once the blink has run out.
bool StepButtonBlink(uint32_t now, uint32_t start, uint32_t& last, bool& phase);

class VehicleBtn : public VButton
{
public:
    VehicleBtn();
    ~VehicleBtn() override;

    const String& GetClassName() const override;
    void OnDrop(VComponent* source) override;
    void OnDropped(VComponent* target) override;
    bool OnButtonDown(const UIMessage& msg) override;
    bool OnButtonUp(const UIMessage& msg) override;
    bool OnMouseEnter(const UIMessage& msg) override;
    bool OnMouseMove(const UIMessage& msg) override;
    // Also hidden (empty) slots take a dropped icon.
    VComponent* HitTest(int x, int y) override;
    void Draw(Surface* target) override;
    void DrawImage(Surface* target) override;
    // Drawn every frame while it blinks.
    bool AddPaintState(PaintKey& key) const override;
    bool ParseKeyword(const String& line, int memberIndex, int reserved) override;

    void StartBlink(bool on);

    int mSlot;
    bool mShown;
    uint32_t mBlinkLast;
    uint32_t mBlinkStart;
    bool mBlinkPhase;
    bool mBlinking;

private:
    // The control panel's platoon panel (this icon's parent), or null.
    PlatoonPanel* OwnerPanel() const;
};
