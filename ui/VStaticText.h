// A label: one line of text in a bitmap font, justified inside its
// rectangle, with an optional drop shadow and a colour for the disabled
// state. No background unless it has an image or a wallpaper.
#pragma once

#include "ui/VComponent.h"

class BitmapFont;

class VStaticText : public VComponent
{
public:
    // Justification (low eight bits) and shadow bits of mStyle.
    enum : uint32_t
    {
        kJustifyLeft = 0x1,
        kJustifyRight = 0x2,
        kCenterX = 0x3,
        kHorizontalMask = 0xF,
        kJustifyTop = 0x10,
        kJustifyBottom = 0x20,
        kCenterY = 0x30,
        kVerticalMask = 0xF0,
        kDropShadow1 = 0x100,
        kDropShadow2 = 0x200,
    };

    VStaticText();
    ~VStaticText() override;

    const String& GetClassName() const override;
    bool SetDefaultAttributes() override;
    void FinishLoad() override;
    bool HandleCommand(const UIMessage& msg) override;
    void DrawText(Surface* target) override;
    void Save(std::ostream& out) override;
    void Read(Parser& parser) override;
    bool ParseKeyword(const String& line, int memberIndex, int reserved) override;

    bool AddPaintState(PaintKey& key) const override;
    RECT PaintBounds() const override;
    void SetText(const String& text) { mText = text; }
    // Takes a font object (owned from now on; null for none).
    void SetFont(BitmapFont* font, int fontIndex);

    String mText;
    uint32_t mStyle;
    BitmapFont* mFont;
    uint32_t mTextColor;
    uint32_t mDisabledTextColor;

private:
    // The FontManager slot of mFont, for the dump.
    int mFontIndex;
};
