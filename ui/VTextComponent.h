// The text field and text panel: a text wrapped into lines inside insets,
// justified both ways, optionally editable (a character limit, digit-only or
// address-only filters, Backspace, Enter to finish, clipboard keys), with a
// blinking cursor while it holds the key focus.
#pragma once

#include <vector>

#include "core/DynamicArray.h"
#include "ui/VComponent.h"

class BitmapFont;

class VTextComponent : public VComponent
{
public:
    // Style bits of "set_style".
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
        kStyleNoBackground = 0x100,
        kStyleHighlightOnMouseMove = 0x200,
        kStylePopUpMenu = 0x400,
        kStyleHtml = 0x1000,
        kStyleEditable = 0x10000,
        kStyleReturnFinishes = 0x20000,
        kStyleNumbersOnly = 0x40000,
        kStyleIpAddress = 0x80000,
        kStyleDropShadow1 = 0x100000,
        kStyleDropShadow2 = 0x200000,
        kStyleBackgroundWithBorder = 0x1000000,
        kStyleMultistate = 0x2000000,
        // A password field: drawn as asterisks, never copied or cut to the
        // clipboard.
        kStylePassword = 0x4000000,
    };
    // Half the cursor's blink period, in milliseconds.
    static constexpr uint32_t kBlinkMilliseconds = 400;
    // Largest text file "file" reads.
    static constexpr long kMaxTextFileBytes = 1024 * 1024;

    VTextComponent();
    ~VTextComponent() override;

    const String& GetClassName() const override;
    bool SetDefaultAttributes() override;
    bool HandleCommand(const UIMessage& msg) override;
    void SetRole(bool on, int roleIndex) override;
    bool OnButtonDown(const UIMessage& msg) override;
    bool OnDoubleClick(const UIMessage& msg) override;
    bool OnMouseEnter(const UIMessage& msg) override;
    bool OnMouseLeave(const UIMessage& msg) override;
    bool OnChar(const UIMessage& msg) override;
    bool OnKeyDown(const UIMessage& msg) override;
    bool OnKeyUp(const UIMessage& msg) override;
    void DrawImage(Surface* target) override;
    void DrawText(Surface* target) override;
    // Drawn every frame (the cursor blinks by the clock); its lines may run
    // below the component and the cursor past its right edge.
    bool AddPaintState(PaintKey& key) const override;
    RECT PaintBounds() const override;
    void DrawFill(Surface* target) override;
    void Save(std::ostream& out) override;
    void Read(Parser& parser) override;
    bool ParseKeyword(const String& line, int memberIndex, int reserved) override;

    void SetText(const String& text);
    void ClearText();
    void InsertAt(const String& text, int position);
    void RemoveLastChar();
    void LoadTextFile(const String& path);
    // Takes a font object (owned from now on; null for none).
    void SetFont(BitmapFont* font);
    void SetInsets(int left, int right, int top, int bottom);
    void AddStyle(uint32_t bits);
    void Relayout();

    // Password fields: drawn masked and kept off the clipboard.
    void SetMasked(bool on);
    bool IsMasked() const { return (mStyle & kStylePassword) != 0; }
    // The text as drawn and measured (asterisks for a masked field).
    String ShownText() const;
    // Line i of the shown text, between boundaries i and i + 1.
    String GetLine(int i) const;
    int LineCount() const;

    String mText;
    uint32_t mStyle;
    BitmapFont* mFont;
    int mFontIndex;
    uint32_t mTextColor;
    uint32_t mDisabledTextColor;
    uint32_t mHighlightColor;
    uint32_t mReservedColor;
    uint32_t mCurrentColor;
    uint32_t mBackgroundColor;
    int mInsetLeft, mInsetRight, mInsetTop, mInsetBottom;
    int mLineHeight;
    bool mCursorEnabled;
    bool mCursorPhase;
    // Every typed character, Escape and the arrow keys are reported to the
    // parent as kUIActivated (the character or key; 1 typed, 2 arrow down,
    // 3 arrow up). Escape is reported after the field has handed its roles
    // back, so that the screen's own Escape follows at once.
    bool mNotifyKeys;
    int mCursorX;
    int mCursor;
    int mMaxChars;
    uint32_t mLastBlink;
    DynamicArray<int> mLineStarts;

private:
    int TextWidth(const String& text) const;
    // The advance of one typed character as drawn.
    int ShownCharWidth(char c) const;
    bool HasLimit() const { return mMaxChars >= 0; }
    // The characters a filter lets through (pasted text goes through the
    // same filters as typed text).
    bool Accepts(unsigned char c) const;
    bool HoldsRole(int index) const;
    void DrawCursor(Surface* target, int fontHeight);
    // Where line i of lines, lineWidth wide, starts on the target.
    void LineOrigin(int i, int lines, int lineWidth, int fontHeight, int& x, int& y) const;
    // The cursor's rectangle on the target.
    RECT CursorRect(int fontHeight) const;
    void AppendBoundary(int value);
    // The drawn lines' part of PaintBounds, relative to (mX, mY); measured
    // again only when the text or a setting it is laid out by changed (the
    // members are public, so they are compared rather than trusted).
    RECT LineBounds() const;
    RECT MeasureLineBounds() const;

    struct LineBoundsMemo
    {
        String text;
        uint32_t style = 0;
        const BitmapFont* font = nullptr;
        int fontHeight = 0;
        int width = 0;
        int height = 0;
        int insets[4] = {};
        int lineHeight = 0;
        std::vector<int> lineStarts;
        RECT bounds{};
        bool valid = false;
    };
    mutable LineBoundsMemo mLineBounds;
};
