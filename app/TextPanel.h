// The battle's on-screen message list: up to six lines at the top left of
// the view that leave one at a time, plus the per-frame overlay lines and
// the corner text. Each battle frame the panel places its lines into the
// renderer's text items, which the battle overlay then draws.
#pragma once

#include <cstdint>

#include "core/DynamicArray.h"
#include "core/String.h"

class Font;

class TextPanel
{
public:
    TextPanel();

    TextPanel(const TextPanel&) = delete;
    TextPanel& operator=(const TextPanel&) = delete;

    // Adds a message line (category 0 for ordinary messages), wrapped at
    // the width of the 3D view.
    void AddLine(const String& text, int category, uint32_t colour);
    // One line for this frame only, above the message lines.
    void AddOverlayLine(const String& text, uint32_t colour);
    // One text for this frame only, at the bottom right of the 3D view.
    void AddCornerText(const String& text, uint32_t colour);
    // Once per battle frame, after the frame's overlay lines and corner text.
    void Update();
    void RemoveOldestLine();
    // Empties the panel and resets the filter.
    void Clear();

    // Where the panel reads the real time in seconds (GetRealTime unless a
    // test chose otherwise; null restores it).
    using TimeSource = float (*)();
    static void SetTimeSource(TimeSource source);

    // The colour value the overlay lines and the corner text go out with.
    static constexpr uint32_t kOverlayColour = 0x100000;

    DynamicArray<String> mLines{1};
    DynamicArray<uint32_t> mColours{1};
    int32_t mMessageMode = 1;
    int32_t mMessageLevel = 0;
    int32_t mLineHeight = 18;
    int32_t mLeft = 10;
    int32_t mTop = 25;
    int32_t mMaxLines = 6;
    int32_t mLineCount = 0;
    int32_t mOverlayCount = 0;
    int32_t mCornerShift = 0;
    float mLifetime = 6.2f;
    float mTimerStart = 0.0f;
    bool mVisible = false;

private:
    // Places the text in the renderer's item `slot` at (x, y).
    static void Place(const String& text, int slot, uint32_t colour, int x, int y);
    // The renderer's "Default" font; null when there is none.
    static Font* DefaultFont();
};
