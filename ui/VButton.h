// The push button: up to four looks (normal, pressed or on, highlighted,
// disabled) from an image strip or fill colours, an optional label with a
// hot key, a click sound, and toggle behaviour for on/off and radio buttons.
#pragma once

#include "ui/VComponent.h"

class BitmapFont;

class VButton : public VComponent
{
public:
    // Style bits of "set_style".
    enum : uint32_t
    {
        kStyleToggle = 0x1,
        kStyleRadio = 0x2,
        kStyleSticky = 0x4,
        kStyleBlink = 0x8,
        kStyleHighlightOnMouseMove = 0x10,
        kStyleNoBackground = 0x20,
        kStyleTextAsLabel = 0x40,
        kStyleEmpty = 0x80,
        kStyleDropShadow1 = 0x100,
        kStyleDropShadow2 = 0x200,
        kStyleCoolBackground = 0x10000000,
        kStyleVerticalText = 0x20000000,
        kStyleNoMouseClick = 0x40000000,
    };
    // Looks (mState).
    enum : int
    {
        kLookNormal = 0,
        kLookPressed = 1,
        kLookHighlighted = 2,
        kLookDisabled = 3,
    };

    VButton();
    ~VButton() override;

    const String& GetClassName() const override;
    bool SetDefaultAttributes() override;
    void SetAttribute(uint32_t mask, bool on) override;
    void Enable(bool on) override;
    bool HandleCommand(const UIMessage& msg) override;
    void SetRole(bool on, int roleIndex) override;
    void OnDrop(VComponent* source) override;
    bool OnButtonDown(const UIMessage& msg) override;
    bool OnButtonUp(const UIMessage& msg) override;
    bool OnDoubleClick(const UIMessage& msg) override;
    bool OnMouseEnter(const UIMessage& msg) override;
    bool OnMouseLeave(const UIMessage& msg) override;
    void DrawImage(Surface* target) override;
    void DrawText(Surface* target) override;
    void DrawFill(Surface* target) override;
    void Save(std::ostream& out) override;
    void Read(Parser& parser) override;
    bool ParseKeyword(const String& line, int memberIndex, int reserved) override;
    bool AddPaintState(PaintKey& key) const override;
    RECT PaintBounds() const override;

    // 52
    virtual void DrawLabel(Surface* target, const String& text);

    void SetOn(bool on);
    bool IsOn() const;
    void SwapTexts();
    // Sets the label from a text that may mark its hot key with '~'.
    void SetText(const String& text);
    void SetText2(const String& text);
    // Takes a font object (owned from now on; null for none).
    void SetFont(BitmapFont* font, int fontIndex);

    bool IsToggle() const { return (mStyle & kStyleToggle) != 0; }
    // Where DrawLabel draws a text, its shadow included.
    RECT LabelBounds(const String& text) const;

    String mText;
    String mText2;
    uint32_t mStyle;
    BitmapFont* mFont;
    int mFontIndex;
    char mHotkeyChar;
    int mHotkeyIndex;
    int mLabelWidth;
    int mLabelOffset;
    bool mBlinkOn;
    bool mBlinkOn2;
    uint32_t mTextColor;
    uint32_t mHighlightColor;
    uint32_t mPressedColor;
    uint32_t mDisabledColor;
    uint32_t mBackgroundColor;

protected:
    // A left press's click sound and look (a toggle flips, a radio button
    // toggles); nothing while the meta key is down.
    void ClickAndPress();

private:
    // The label after hot-key processing.
    String ProcessHotkey(const String& text);
    bool CursorInside() const;
};
