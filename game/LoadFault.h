// Why the last mission load failed, in words for the player: the message
// box of a start from the front end and the standard error of a quick battle
// show it. The load steps keep it as they fail; a load's start clears it.
#pragma once

#include <string>

class GameApp;

// The reason kept ("Mission X cannot be loaded: ..."); empty while none is.
const std::string& GetLoadFault();
// Keeps the reason unless one is kept already: the first fault says most.
void SetLoadFault(const std::string& reason);
void ClearLoadFault();
// The kept reason, else one made from what the application has selected
// (no session, no mission, an index file that could not be read).
std::string DescribeFailedStart(const GameApp& app);
// The kept reason, else that the saved battle of that file cannot be loaded
// (its own sections were damaged, or the file could not be read).
std::string DescribeFailedJournalLoad(const char* journalFile);
// The message box's text after a failed start from the front end: the stock
// text, a blank and the reason; either alone when the other is empty.
std::string FailedStartText(const char* stock, const std::string& reason);
