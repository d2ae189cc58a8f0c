// The program: joins its arguments into the command line that WinMain
// expects and runs it. "--help" lists the start words instead; a word the
// program does not know is named on standard error and the game starts.
#include <cstdio>
#include <string>
#include <vector>

#include "app/ProgramEntry.h"
#include "app/StartWords.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Process.h"
#include "platform/win32/Window.h"

int main(int argc, char** argv)
{
    // Before anything writes: a save or a library's file beyond the size
    // limit must fail as a write, not end the game.
    KeepFileSizeLimitFromKilling();
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (AsksForHelp(words)) {
        std::fputs(StartWordsHelp().c_str(), stdout);
        return 0;
    }
    for (const std::string& word : UnknownStartWords(words))
        std::fprintf(stderr, "%s: unknown start word \"%s\" (--help lists the words)\n", kProductName, word.c_str());

    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    std::vector<char> commandLine(line.begin(), line.end());
    commandLine.push_back('\0');
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
