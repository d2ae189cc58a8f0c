#include "app/StartWords.h"

namespace {

std::string Lower(const std::string& word)
{
    std::string lower = word;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

bool HoldsStartWord(const std::string& lower)
{
    for (const char* known : {kWordWindow, kWordSoftware, kWordQuickBattle, kWordServer, kWordClient, kWordMissionFile}) {
        if (lower.find(known) != std::string::npos)
            return true;
    }
    return false;
}

// A "-client" or "qvefile" whose "=" value is still to come in the next word
// ("-client", "-client=", and a lone "=" after them).
bool AwaitsValue(const std::string& lower, bool awaiting)
{
    if (awaiting && lower == "=")
        return true;
    for (const char* valued : {kWordClient, kWordMissionFile}) {
        const size_t at = lower.find(valued);
        if (at == std::string::npos)
            continue;
        const size_t equals = lower.find('=', at);
        return equals == std::string::npos || equals + 1 == lower.size();
    }
    return false;
}

} // namespace

bool AsksForHelp(const std::vector<std::string>& words)
{
    for (const std::string& word : words) {
        if (word == "--help" || word == "-h")
            return true;
    }
    return false;
}

std::string StartWordsHelp()
{
    return "Usage: brannoch [word ...], started in the folder that holds the game's data.\n"
           "  window             play in a window (without it the game starts full screen)\n"
           "  software           draw with the game's own software renderer\n"
           "  gogogo             start the selected mission at once\n"
           "  -server            host a network game at once\n"
           "  -client=host:port  join the game of that host at once (port 2346 when left out)\n"
           "  qvefile=file       the mission/map file to select\n"
           "  --help             print this list\n";
}

std::vector<std::string> UnknownStartWords(const std::vector<std::string>& words)
{
    std::vector<std::string> unknown;
    bool awaiting = false;
    for (const std::string& word : words) {
        const std::string lower = Lower(word);
        const bool value = awaiting || (!lower.empty() && lower[0] == '=');
        if (!value && !HoldsStartWord(lower))
            unknown.push_back(word);
        awaiting = AwaitsValue(lower, awaiting);
    }
    return unknown;
}
