// Layout generator: a screen written as a compact table of rows becomes the
// layout widgets of fixtures/LayoutWriter.h, with every label going through
// a string table. Rows nest by depth (1 = child of the screen, 2 = child of
// the nearest row of depth 1 above, ...). Composite types expand:
//   VTextBtnBox       rows TextBtn1..N (+ TextSlider when slider is set)
//   VDropDownListBox  TextAreaBtn, DDArrowButton and a DDBox of N rows
// Labelled widgets, the text types and the rows of composites get the
// style's font and text colour unless their own keywords name them; buttons
// get its pressed, highlighted and disabled colours the same way.
//
// Header-only: the tests' layout fixtures and the sample-data tool share it.
// A malformed table (depth jump, quote in a name or text, two texts for one
// key) throws std::invalid_argument: tables are ours, never read from files.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/LayoutWriter.h"

namespace layouttable
{
// A string-table key and its English text; both empty for none.
struct Label
{
    std::string key;
    std::string text;
};

struct Row
{
    int depth = 1;
    std::string type;
    std::string name;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    Label label = {};          // ".set_text <key>"
    std::string keywords = {}; // further keyword lines without '.', ';'-separated: "set_style BUTTON_TOGGLE; set_value 3"
    int rows = 0;              // composites: rows of the box or of the drop-down's list
    bool slider = false;       // VTextBtnBox: a TextSlider at the right edge
    std::vector<Label> items = {}; // composites: labels of the first rows
    Label label2 = {};         // ".set_text2 <key>"
    bool selectRows = false;   // VTextBtnBox: rows are toggles, so the chosen row stays lit
};

struct Screen
{
    std::string type;
    std::string name;
    int x = 0;
    int y = 0;
    int width = 640;
    int height = 480;
    std::string keywords = {}; // as Row::keywords
    std::vector<Row> rows = {};
};

// A button's pressed, highlighted and disabled colours serve both as its
// fill (a 5-6-5 pixel: the low two bytes) and as its label colour (red,
// green, blue bytes), so each is chosen to read in both: dark text on green
// when pressed, on light cyan when highlighted, on dull teal when disabled.
inline constexpr const char* kPressedColor = "10 38 0";
inline constexpr const char* kHighlightColor = "31 63 0";
inline constexpr const char* kDisabledColor = "49 44 48";

struct Style
{
    std::string font = "default.bmp";      // empty: no ".set_font"
    std::string textColor = "230 220 190"; // empty: no ".set_text_color"
    std::string rowBackground = {};        // composites' rows: ".set_background_color" when not empty
    bool buttonColors = true;              // buttons get the three colours above unless they name them
};

using Texts = std::vector<std::pair<std::string, std::string>>;

inline constexpr int kSliderWidth = 16;

namespace detail
{
inline void CheckToken(const std::string& text, const char* what)
{
    if (text.find('"') != std::string::npos || text.find('\n') != std::string::npos)
        throw std::invalid_argument(std::string("layout table: ") + what + " holds a quote or line break: " + text);
}

inline void CheckKey(const std::string& key)
{
    CheckToken(key, "key");
    if (key.find(' ') != std::string::npos || key.find('\t') != std::string::npos)
        throw std::invalid_argument("layout table: key holds a blank: " + key);
}

inline std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// "a b; c" -> {".a b", ".c"}
inline std::vector<std::string> SplitKeywords(const std::string& list)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        std::string item = Trim(list.substr(start, end - start));
        if (!item.empty()) {
            CheckToken(item, "keyword");
            out.push_back(item[0] == '.' ? item : "." + item);
        }
        start = end + 1;
    }
    return out;
}

inline bool Names(const std::vector<std::string>& keywords, const std::string& keyword)
{
    for (const std::string& line : keywords) {
        const size_t blank = line.find(' ');
        if (line.compare(0, blank, "." + keyword) == 0)
            return true;
    }
    return false;
}

inline bool IsTextType(const std::string& type)
{
    return type == "VButton" || type == "VStaticText" || type == "VTextComponent";
}

// Font and colour first, so that a widget's own keywords come after them.
inline std::vector<std::string> TextKeywords(const Style& style, const std::vector<std::string>& own)
{
    std::vector<std::string> out;
    if (!style.font.empty() && !Names(own, "set_font"))
        out.push_back(".set_font " + style.font);
    if (!style.textColor.empty() && !Names(own, "set_text_color"))
        out.push_back(".set_text_color " + style.textColor);
    return out;
}

// The style's pressed, highlighted and disabled colours for a button.
inline std::vector<std::string> ButtonKeywords(const Style& style, const std::vector<std::string>& own)
{
    std::vector<std::string> out;
    if (!style.buttonColors)
        return out;
    const std::pair<const char*, const char*> colors[] = {{"set_pressed_color", kPressedColor},
                                                          {"set_highlight_color", kHighlightColor},
                                                          {"set_disable_color", kDisabledColor}};
    for (const auto& [keyword, value] : colors)
        if (!Names(own, keyword))
            out.push_back("." + std::string(keyword) + " " + value);
    return out;
}

inline fixtures::LayoutWidget RowButton(const std::string& name, int x, int y, int width, int height,
                                        const Label& label, const Style& style, bool toggle = false)
{
    fixtures::LayoutWidget button{"VButton", name, x, y, width, height, TextKeywords(style, {}), {}};
    const std::vector<std::string> colors = ButtonKeywords(style, {});
    button.keywords.insert(button.keywords.end(), colors.begin(), colors.end());
    if (toggle)
        button.keywords.push_back(".set_style BUTTON_TOGGLE");
    if (!style.rowBackground.empty())
        button.keywords.push_back(".set_background_color " + style.rowBackground);
    if (!label.key.empty())
        button.keywords.push_back(".set_text " + label.key);
    return button;
}

// A slider's thumb as a child of its own, so that it has a colour (a thumb
// made by "set_thumb" is a plain component and fills black). The slider
// knows no half size for it, so the track runs its top-left corner: from
// (x, y) to the far end less the thumb's length.
inline fixtures::LayoutWidget SliderThumb(int x, int y, int width, int height, int sliderWidth, int sliderHeight,
                                          std::vector<std::string>& sliderKeywords)
{
    const bool vertical = sliderHeight > sliderWidth;
    const int endX = vertical ? x : sliderWidth - width;
    const int endY = vertical ? sliderHeight - height : y;
    sliderKeywords.push_back(".set_segment " + std::to_string(x) + " " + std::to_string(y) + " " +
                             std::to_string(endX) + " " + std::to_string(endY));
    return {"VComponent",
            "Thumb",
            x,
            y,
            width,
            height,
            {".set_color " + fixtures::Pixel565(214, 200, 150), ".set_attributes DRAGGABLE DRAG_OBEYS_PARENT"},
            {}};
}

// "set_thumb x y w h" among a slider's keywords becomes a coloured thumb
// child.
inline void ColourThumb(fixtures::LayoutWidget& slider)
{
    for (auto it = slider.keywords.begin(); it != slider.keywords.end(); ++it) {
        if (it->rfind(".set_thumb ", 0) != 0)
            continue;
        int x = 0, y = 0, width = 0, height = 0;
        if (std::sscanf(it->c_str(), ".set_thumb %d %d %d %d", &x, &y, &width, &height) != 4)
            throw std::invalid_argument("layout table: set_thumb needs four numbers: " + slider.name);
        slider.keywords.erase(it);
        slider.children.push_back(SliderThumb(x, y, width, height, slider.width, slider.height, slider.keywords));
        return;
    }
}

inline Label ItemOf(const Row& row, int index)
{
    return index < static_cast<int>(row.items.size()) ? row.items[static_cast<size_t>(index)] : Label{};
}

// The rows of a text box of the given size, stacked from the top, leaving
// room for the slider when there is one.
inline void AddBoxRows(fixtures::LayoutWidget& box, const Row& row, int rows, bool slider, const Style& style,
                       bool toggles)
{
    if (rows <= 0)
        throw std::invalid_argument("layout table: box without rows: " + row.name);
    const int rowWidth = slider ? box.width - kSliderWidth : box.width;
    const int rowHeight = box.height / rows;
    for (int i = 0; i < rows; ++i)
        box.children.push_back(
            RowButton("TextBtn" + std::to_string(i + 1), 0, i * rowHeight, rowWidth, rowHeight, ItemOf(row, i), style,
                      toggles));
    if (slider) {
        fixtures::LayoutWidget bar{"VSlider", "TextSlider", rowWidth, 0, kSliderWidth, box.height, {}, {}};
        bar.children.push_back(SliderThumb(0, 0, kSliderWidth, kSliderWidth, kSliderWidth, box.height, bar.keywords));
        box.children.push_back(bar);
    }
}

inline fixtures::LayoutWidget BuildRow(const Row& row, const Style& style)
{
    CheckToken(row.type, "type");
    CheckToken(row.name, "name");
    if (row.type.empty() || row.name.empty())
        throw std::invalid_argument("layout table: row without type or name");
    std::vector<std::string> own = SplitKeywords(row.keywords);
    fixtures::LayoutWidget widget{row.type, row.name, row.x, row.y, row.width, row.height, {}, {}};
    if (IsTextType(row.type) || !row.label.key.empty())
        widget.keywords = TextKeywords(style, own);
    if (row.type == "VButton") {
        const std::vector<std::string> colors = ButtonKeywords(style, own);
        widget.keywords.insert(widget.keywords.end(), colors.begin(), colors.end());
    }
    if (!row.label.key.empty())
        widget.keywords.push_back(".set_text " + row.label.key);
    if (!row.label2.key.empty())
        widget.keywords.push_back(".set_text2 " + row.label2.key);
    widget.keywords.insert(widget.keywords.end(), own.begin(), own.end());
    if (row.type == "VSlider")
        ColourThumb(widget);
    if (row.type == "VTextBtnBox") {
        AddBoxRows(widget, row, row.rows, row.slider, style, row.selectRows);
    } else if (row.type == "VDropDownListBox") {
        if (row.rows <= 0)
            throw std::invalid_argument("layout table: drop-down without rows: " + row.name);
        const int arrow = row.height;
        widget.children.push_back(RowButton("TextAreaBtn", 0, 0, row.width - arrow, row.height, ItemOf(row, 0), style));
        widget.children.push_back(RowButton("DDArrowButton", row.width - arrow, 0, arrow, row.height, {}, style));
        fixtures::LayoutWidget list{"VTextBtnBox", "DDBox", 0, row.height, row.width, row.rows * row.height, {}, {}};
        if (!style.rowBackground.empty())
            list.keywords.push_back(".set_color " + style.rowBackground);
        // The chosen item stays lit while the list is open.
        AddBoxRows(list, row, row.rows, false, style, true);
        widget.children.push_back(list);
    }
    return widget;
}

inline void AddText(Texts& texts, const Label& label)
{
    if (label.key.empty())
        return;
    CheckKey(label.key);
    CheckToken(label.text, "text");
    for (const auto& [key, text] : texts) {
        if (key == label.key) {
            if (text != label.text)
                throw std::invalid_argument("layout table: two texts for key " + key);
            return;
        }
    }
    texts.emplace_back(label.key, label.text);
}
} // namespace detail

// The screen's widget with its rows nested by depth.
inline fixtures::LayoutWidget BuildScreen(const Screen& screen, const Style& style = {})
{
    detail::CheckToken(screen.name, "name");
    fixtures::LayoutWidget root{screen.type, screen.name, screen.x, screen.y, screen.width, screen.height,
                                detail::SplitKeywords(screen.keywords), {}};
    // path[d] is the widget rows of depth d + 1 are added to.
    std::vector<fixtures::LayoutWidget*> path = {&root};
    for (const Row& row : screen.rows) {
        if (row.depth < 1 || row.depth > static_cast<int>(path.size()))
            throw std::invalid_argument("layout table: row " + row.name + " of depth " + std::to_string(row.depth) +
                                        " has no parent in " + screen.name);
        path.resize(static_cast<size_t>(row.depth));
        fixtures::LayoutWidget* parent = path.back();
        parent->children.push_back(detail::BuildRow(row, style));
        path.push_back(&parent->children.back());
    }
    return root;
}

// The labels of the screen's rows (key, English text) in row order, each
// key once.
inline Texts ScreenTexts(const Screen& screen)
{
    Texts texts;
    for (const Row& row : screen.rows) {
        detail::AddText(texts, row.label);
        detail::AddText(texts, row.label2);
        for (const Label& item : row.items)
            detail::AddText(texts, item);
    }
    return texts;
}

// Adds the texts of more to into; a key both hold with different texts
// throws.
inline void MergeTexts(Texts& into, const Texts& more)
{
    for (const auto& [key, text] : more)
        detail::AddText(into, {key, text});
}

// A layout of one screen under a "ProcessContainer" root of 640x480, for the
// screens' tests; stringTable names the table file ("" for none).
inline fixtures::LayoutFile ScreenLayout(const Screen& screen, const std::string& stringTable = {},
                                         const Style& style = {})
{
    fixtures::LayoutFile file;
    file.stringTable = stringTable;
    file.root = {"ProcessContainer", "Root", 0, 0, 640, 480, {}, {BuildScreen(screen, style)}};
    return file;
}

// The string table file of the texts (fixtures::BuildStringTable's format).
inline std::string BuildTextTable(const Texts& texts, const std::vector<std::string>& comments = {})
{
    return fixtures::BuildStringTable(comments, texts);
}
} // namespace layouttable
