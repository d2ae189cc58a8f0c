// Runs the program with one start-up step made to fail: the step named by
// the first argument ("Clock" without one). The rest of the arguments form
// the command line.
#include <cstring>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "app/ProgramEntry.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Window.h"

int main(int argc, char** argv)
{
    const char* failing = argc > 1 ? argv[1] : "Clock";
    bool found = false;
    for (GameApp::StartUpStep& step : gGameApp->mStartUpSteps) {
        if (std::strcmp(step.mName, failing) == 0) {
            step.mRun = [](GameApp&, HINSTANCE, int) { return false; };
            found = true;
        }
    }
    if (!found)
        return 99;
    std::string line;
    for (int i = 2; i < argc; ++i)
        line += std::string(i > 2 ? " " : "") + argv[i];
    std::vector<char> commandLine(line.begin(), line.end());
    commandLine.push_back('\0');
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL);
}
