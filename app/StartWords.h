// The words of the command line that the program knows, the list that
// "--help" prints, and the look for words it does not know. The command line
// itself is read by GameApp::ParseCommandLine, which finds each word
// anywhere in the lower-cased line.
#pragma once

#include <string>
#include <vector>

inline constexpr const char* kWordWindow = "window";
inline constexpr const char* kWordSoftware = "software";
inline constexpr const char* kWordQuickBattle = "gogogo";
inline constexpr const char* kWordServer = "-server";
inline constexpr const char* kWordClient = "-client";
inline constexpr const char* kWordMissionFile = "qvefile";

// True when a word is "--help" or "-h".
bool AsksForHelp(const std::vector<std::string>& words);

// The start words with what each does, one a line.
std::string StartWordsHelp();

// The words that hold no start word and are not the "=" value of a
// "-client" or "qvefile" before them, in their order.
std::vector<std::string> UnknownStartWords(const std::vector<std::string>& words);
