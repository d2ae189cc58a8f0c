// The program: joins its arguments into the command line that WinMain
// expects and runs it.
#include <string>
#include <vector>

#include "app/ProgramEntry.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Window.h"

int main(int argc, char** argv)
{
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
