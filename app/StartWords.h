// The words of the command line that the program knows: one table read by
// main (the unknown-word line), "--help" and the game. The game finds each
// word anywhere in the lower-cased line, so words need no separators and
// match inside longer words.
#pragma once

#include <string>
#include <vector>

class GameApp;

struct StartWord
{
    const char* mWord; // lower case, as searched for
    // The form of its "=value" in the help line; null for a word that takes
    // no value.
    const char* mValue;
    const char* mHelp;
    // Records the word in the game: found is where the word starts in the
    // lower-cased line, null when the line lacks it.
    void (*mApply)(GameApp& app, const char* found);
};

// In the order the game applies them: where two words set the start mode,
// the later row wins, whatever their order on the line.
inline constexpr int kStartWordCount = 6;
extern const StartWord kStartWords[kStartWordCount];

// Lower-cases the line in place (only A to Z change) and applies every row
// of the table to the game.
void ApplyStartWords(GameApp& app, char* commandLine);

// True when a word is "--help" or "-h".
bool AsksForHelp(const std::vector<std::string>& words);

// The start words with what each does, one a line.
std::string StartWordsHelp();

// The words that hold no start word and are not the "=" value of a word
// that takes one before them, in their order.
std::vector<std::string> UnknownStartWords(const std::vector<std::string>& words);
