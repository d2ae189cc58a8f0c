/*
 * Turns the command line into game settings through one table, whose rows pair a word with its
 * help text and the function that records it. ApplyStartWords lowers the line, then calls every
 * row's function with the place of its word, or null, so a row can also act on a missing word. The
 * help and the unknown-word check read the same table, so a new row reaches them too.
 */
#include "app/StartWords.h"

#include <algorithm>
#include <cstring>

#include "app/GameApp.h"

namespace {

// Must change the same letters as ApplyStartWords, so the unknown-word check sees what the game
// sees.
std::string Lower(const std::string& word)
{
    std::string lower = word;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// The text after the first '=' at or after the position, cut at its first
// blank; false when there is no '='.
bool TextAfterEquals(const char* from, std::string& text)
{
    const char* equals = std::strchr(from, '=');
    if (equals == nullptr)
        return false;
    text = equals + 1;
    const size_t blank = text.find(' ');
    if (blank != std::string::npos)
        text.resize(blank);
    return true;
}

// Works both ways: a missing word turns full screen on, whatever the flag was before.
void ApplyWindow(GameApp& app, const char* found)
{
    if (found != nullptr)
        app.mFlags &= ~kAppFullScreen;
    else
        app.mFlags |= kAppFullScreen;
}

void ApplySoftware(GameApp& app, const char* found)
{
    if (found != nullptr)
        app.mFlags |= kAppSoftwareRenderer;
    else
        app.mFlags &= ~kAppSoftwareRenderer;
}

// A missing word leaves the mode alone; a reset in ApplyServer, for one, would undo the mode this
// row has just set.
void ApplyQuickBattle(GameApp& app, const char* found)
{
    if (found != nullptr)
        app.mStartMode = kStartQuickBattle;
}

void ApplyServer(GameApp& app, const char* found)
{
    if (found != nullptr)
        app.mStartMode = kStartServer;
}

void ApplyClient(GameApp& app, const char* found)
{
    std::string address;
    if (found != nullptr && TextAfterEquals(found, address))
        app.ParseServerAddress(address.c_str());
}

// The name comes in lower case, as the whole line was lowered first; from "qvefile=a.tgf window"
// it is "a.tgf".
void ApplyMissionFile(GameApp& app, const char* found)
{
    std::string name;
    if (found != nullptr && TextAfterEquals(found, name))
        app.mMissionFile = name.c_str();
}

bool HoldsStartWord(const std::string& lower)
{
    for (const StartWord& word : kStartWords) {
        if (lower.find(word.mWord) != std::string::npos)
            return true;
    }
    return false;
}

// A word that takes a value whose "=" value is still to come in the next
// word ("-client", "-client=", and a lone "=" after them).
bool AwaitsValue(const std::string& lower, bool awaiting)
{
    if (awaiting && lower == "=")
        return true;
    for (const StartWord& word : kStartWords) {
        const size_t at = word.mValue != nullptr ? lower.find(word.mWord) : std::string::npos;
        if (at == std::string::npos)
            continue;
        // Searched from the word on: "-client=host" has its '=' at 7 and a length of 12, so the
        // value is there and nothing is awaited.
        const size_t equals = lower.find('=', at);
        return equals == std::string::npos || equals + 1 == lower.size();
    }
    return false;
}

} // namespace

// kStartWordCount must match the rows: with too few, the last entries have a null mWord, which the
// searches would then read.
const StartWord kStartWords[kStartWordCount] = {
    {"window", nullptr, "play in a window (without it the game starts full screen)", ApplyWindow},
    {"software", nullptr, "draw with the game's own software renderer", ApplySoftware},
    {"gogogo", nullptr, "start the selected mission at once", ApplyQuickBattle},
    {"-server", nullptr, "host a network game at once", ApplyServer},
    {"-client", "host:port", "join the game of that host at once (port 2346 when left out)", ApplyClient},
    {"qvefile", "file", "the mission/map file to select", ApplyMissionFile},
};

void ApplyStartWords(GameApp& app, char* commandLine)
{
    for (char* p = commandLine; *p != '\0'; ++p) {
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p - 'A' + 'a');
    }
    for (const StartWord& word : kStartWords)
        word.mApply(app, std::strstr(commandLine, word.mWord));
}

bool AsksForHelp(const std::vector<std::string>& words)
{
    // Whole words in their exact case: "--HELP" does not count.
    for (const std::string& word : words) {
        if (word == "--help" || word == "-h")
            return true;
    }
    return false;
}

std::string StartWordsHelp()
{
    // The words and their values in a column of 19 characters.
    static constexpr size_t kColumn = 19;
    auto line = [](std::string form, const char* help) {
        // At least one blank follows even a long form; "-client=host:port" has 17 characters and
        // gets two.
        form.resize(std::max(form.size() + 1, kColumn), ' ');
        return "  " + form + help + "\n";
    };
    std::string help = "Usage: brannoch [word ...], started in the folder that holds the game's data.\n";
    for (const StartWord& word : kStartWords)
        help += line(word.mValue != nullptr ? std::string(word.mWord) + "=" + word.mValue : word.mWord,
                     word.mHelp);
    help += line("--help", "print this list");
    return help;
}

std::vector<std::string> UnknownStartWords(const std::vector<std::string>& words)
{
    std::vector<std::string> unknown;
    bool awaiting = false;
    // For "-client", "=host", "fast": the first sets awaiting, the second is its value and clears
    // it, and "fast" is reported, in its original spelling.
    for (const std::string& word : words) {
        const std::string lower = Lower(word);
        const bool value = awaiting || (!lower.empty() && lower[0] == '=');
        if (!value && !HoldsStartWord(lower))
            unknown.push_back(word);
        awaiting = AwaitsValue(lower, awaiting);
    }
    return unknown;
}
