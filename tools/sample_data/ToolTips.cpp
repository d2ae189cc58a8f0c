// The battle interface's 18 tooltip texts, one quoted token per item, in
// text/english/ToolTipStrings.txt.
#include <string>

#include "tools/sample_data/SampleData.h"

namespace sampledata {
namespace {

// Items 0..11 are the action buttons (off state), 12..15 the "on" texts of
// camouflage, fortify, helicopter height and electronic warfare, 16 and 17
// the formation and engagement lists.
constexpr const char* kToolTips[] = {
    "Move (M)",
    "Patrol (P)",
    "Rally (R)",
    "Hold (Backspace)",
    "Camouflage (C)",
    "Fortify (F)",
    "Call artillery (A)",
    "Helicopters up (H)",
    "Jam enemy radar (E)",
    "Lay or take up a bridge (B)",
    "Lay or clear mines (N)",
    "Air strike (X)",
    "Take camouflage off (C)",
    "Leave the fortification (F)",
    "Helicopters down (H)",
    "Radar mode (E)",
    "Formation",
    "Rules of engagement",
};

} // namespace

bool WriteToolTips(const std::filesystem::path& root)
{
    std::string text = "// Tooltips of the battle interface, item 0 to 17.\n";
    for (const char* tip : kToolTips)
        text += std::string("\"") + tip + "\"\n";
    return WriteText(root / "text" / "english" / "ToolTipStrings.txt", text);
}

} // namespace sampledata
