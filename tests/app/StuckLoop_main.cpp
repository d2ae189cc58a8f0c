// Runs the program with one more start-up step that never returns, so that
// its main loop stops turning as it would inside a frame that never ends:
// its window and signal handlers stand, but no message function runs again.
// The step logs "Stuck step entered" first. The arguments form the command
// line.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/GameApp.h"
#include "app/ProgramEntry.h"
#include "core/LogStream.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Window.h"

int main(int argc, char** argv)
{
    gGameApp->mStartUpSteps.push_back({"Stuck", [](GameApp&, HINSTANCE, int) {
                                           gLogStream << "Stuck step entered\n";
                                           gLogStream.Flush();
                                           for (;;)
                                               std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                           return true;
                                       }});
    std::string line;
    for (int i = 1; i < argc; ++i)
        line += std::string(i > 1 ? " " : "") + argv[i];
    std::vector<char> commandLine(line.begin(), line.end());
    commandLine.push_back('\0');
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL);
}
