// Error texts, handles, and starting other programs.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "platform/win32/ErrorText.h"
#include "platform/win32/Process.h"

namespace {

namespace fs = std::filesystem;

TEST(ErrorTextTest, SystemTextsFitTheBuffer)
{
    char buffer[256];
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND,
                                        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, 256, nullptr);
    EXPECT_STREQ(buffer, "The system cannot find the file specified.\r\n");
    EXPECT_EQ(length, std::strlen(buffer));
    // The size includes the terminator: 10 bytes hold 9 characters, and the length returned is
    // that of the cut text. A number without a text of its own still gets one, beginning with
    // "Unknown e".
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 123456, 0, buffer, 10, nullptr), 9u);
    EXPECT_STREQ(buffer, "Unknown e");
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_STRING, "x", 0, 0, buffer, 10, nullptr), 0u);
    EXPECT_EQ(ErrorCodeFromErrno(ENOENT), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ErrorCodeFromErrno(EACCES), ERROR_ACCESS_DENIED);
}

TEST(ProcessTest, ProgramsOutsideTheInstallationFolderAreRefused)
{
    // The command line is passed as a writable array because CreateProcessA takes a non-const
    // pointer.
    char line[] = "/bin/true";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    EXPECT_FALSE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                                &startup, &info));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Climbs out of the folder with backslashes, so the refusal must also hold for a relative path
    // in Windows spelling.
    char escape[] = "..\\..\\..\\..\\..\\..\\bin\\true";
    EXPECT_FALSE(CreateProcessA(nullptr, escape, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    char missing[] = "MPLAYnow.exe";
    EXPECT_FALSE(CreateProcessA(nullptr, missing, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    // A program that does not exist is told apart from one that may not be started.
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(ProcessTest, WebPagesOpenThroughTheDesktopOpenerOnly)
{
    std::random_device random;
    const fs::path folder = fs::temp_directory_path() / ("opener-test-" + std::to_string(random()));
    fs::create_directories(folder);
    const fs::path record = folder / "opened.txt";
    {
        std::ofstream script(folder / "xdg-open");
        // The fake opener records how many arguments it got and the first of them, so a split or
        // altered address would show in the file.
        script << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << record.string() << "'\n";
    }
    fs::permissions(folder / "xdg-open", fs::perms::owner_all);
    // Copied at once, since setenv may invalidate the pointer that getenv returned.
    const std::string savedPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    // PATH holds nothing but the test's folder, so no real opener can be found and no browser
    // starts.
    setenv("PATH", folder.c_str(), 1);

    // Other schemes, addresses with a blank or a line end in them, a plain path and a program
    // name: none of these may reach the opener.
    const char* refused[] = {"file:///etc/passwd", "javascript:alert(1)", "http://a b", "http://x\n",
                             "/bin/sh", "MPLAYnow.exe"};
    for (const char* file : refused)
        EXPECT_EQ(reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "open", file, nullptr, nullptr, 1)),
                  SE_ERR_NOASSOC)
            << file;
    EXPECT_EQ(reinterpret_cast<intptr_t>(
                  ShellExecuteA(nullptr, "edit", "http://example.org/", nullptr, nullptr, 1)),
              SE_ERR_NOASSOC);
    // A null verb means the same as "open". The semicolon and the ampersand would end a command in
    // a shell, so the address arrives whole only if it is handed over as a single argument.
    EXPECT_EQ(reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, nullptr, "https://example.org/a;b&c", nullptr,
                                                       nullptr, 1)),
              42);
    std::string opened;
    // The opener runs on its own, so its file may be absent or still empty at first. The loop
    // tries for about 200 * 10 ms = 2 s.
    for (int i = 0; i < 200 && opened.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(record);
        std::getline(in, opened);
    }
    EXPECT_EQ(opened, "1|https://example.org/a;b&c");

    fs::remove(folder / "xdg-open");
    // With the script gone PATH offers no opener, and the result is an error code, not the 42 of a
    // successful start.
    EXPECT_EQ(reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "open", "http://example.org/", nullptr, nullptr, 1)),
              ERROR_FILE_NOT_FOUND);
    setenv("PATH", savedPath.c_str(), 1);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

TEST(ProcessTest, PriorityIsAcceptedAndHandlesCloseOnce)
{
    EXPECT_TRUE(SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS));
    EXPECT_TRUE(CloseHandle(GetCurrentProcess()));
    // No call here returned this number as a handle, so closing it and asking for its exit code
    // must both fail.
    EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(0x4242)));
    DWORD code = 0;
    EXPECT_FALSE(GetExitCodeProcess(reinterpret_cast<HANDLE>(0x4242), &code));
}

} // namespace
