// The real program played headless by a test as a player plays it: the
// sample data written as tools/run.sh writes it into a scratch folder, and
// runs of the program there, each fed by an input script that the test
// adds lines to and waits on, with its log read as it grows.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "AppTestSupport.h"

namespace apptest {

using namespace std::chrono_literals;

// The bundled data with the sample data written into it, once for the whole
// test program: the tool draws the same files every time and takes seconds
// under the sanitizers, so each player copies this folder. Empty when the
// tool is not built or failed.
inline const std::filesystem::path& WrittenSampleData()
{
    static const TempDir dir;
    static const std::filesystem::path data = [] {
        const std::filesystem::path written = CopyBundledData(dir);
        const std::string command =
            "'" + BinaryDir() + "/make_sample_data' '" + written.string() + "' > /dev/null";
        return std::system(command.c_str()) == 0 ? written : std::filesystem::path();
    }();
    return data;
}

// The program's folders (the sample data written as tools/run.sh writes
// it, a copy of its own) and one run of it with its input file.
class ScriptedPlayer
{
public:
    ScriptedPlayer() : mData(mDir.Path() / "data")
    {
        mDir.MakeDir("runtime");
        mDir.MakeDir("config");
        const std::filesystem::path& written = WrittenSampleData();
        std::error_code failed;
        if (!written.empty())
            std::filesystem::copy(written, mData, std::filesystem::copy_options::recursive, failed);
        mDataWritten = !written.empty() && !failed;
    }

    bool DataWritten() const { return mDataWritten; }
    std::filesystem::path StatusFile(const std::string& campaign) const
    {
        return mData / "save" / campaign / "campaign.svc";
    }

    // The environment's additions for the runs started from now on (a fixed
    // battle seed, another time scale).
    void SetEnvironment(std::map<std::string, std::string> environment) { mEnvironment = std::move(environment); }

    void Start(const std::string& run)
    {
        mScript = mDir.Path() / (run + "-input.txt");
        mErrors = mDir.Path() / (run + "-stderr.txt");
        mMarks = 0;
        mMarksTaken = 0;
        mTakenTo = 0;
        // The log of an earlier run must not answer for this one.
        std::filesystem::remove(mData / "Debug.txt");
        mProgram = StartScriptedGame(mDir, mData, mScript, mErrors, mEnvironment);
    }

    // Adds the lines to the input file and waits until the program has
    // performed them all.
    bool Play(const std::vector<std::string>& lines)
    {
        std::ofstream script(mScript, std::ios::binary | std::ios::app);
        for (const std::string& line : lines)
            script << line << "\n";
        // A wait of no time marks the end of these lines: they are performed
        // when the program has taken as many marks as were written. (A mark
        // that waited, say its own number of milliseconds, would slow every
        // later line of a long run.)
        script << kMark << "\n";
        script.close();
        ++mMarks;
        const std::string taken = std::string("Input script: ") + kMark + "\n";
        const auto end = std::chrono::steady_clock::now() + kHangWait;
        while (true) {
            const std::string said = ReadFile(mErrors);
            for (size_t at = said.find(taken, mTakenTo); at != std::string::npos; at = said.find(taken, mTakenTo)) {
                mTakenTo = at + taken.size();
                ++mMarksTaken;
            }
            if (mMarksTaken >= mMarks)
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(10ms);
        }
    }

    // Plays the attempts, so many at a time, until the log has the text
    // after the offset; false when none brought it.
    bool TryUntilLogged(const std::vector<std::vector<std::string>>& attempts, size_t atATime,
                        const std::string& text, size_t from)
    {
        for (size_t i = 0; i < attempts.size(); i += atATime) {
            std::vector<std::string> lines;
            for (size_t j = i; j < i + atATime && j < attempts.size(); ++j)
                lines.insert(lines.end(), attempts[j].begin(), attempts[j].end());
            if (!Play(lines))
                return false;
            if (Log().find(text, from) != std::string::npos)
                return true;
        }
        return false;
    }

    // Starts the run and waits for the main menu; Escape skips the opening
    // film when it comes while the film plays.
    bool StartAtMainMenu(const std::string& run)
    {
        Start(run);
        if (!Logged("GameApp: start-up complete", 0))
            return false;
        std::ofstream(mScript, std::ios::binary | std::ios::app) << "key ESCAPE\n";
        return Logged("ScreenSwitcher: showing MainMenu", 0);
    }

    // Waits for a line of the log written after the offset.
    bool Logged(const std::string& text, size_t from, std::chrono::milliseconds timeout = kHangWait) const
    {
        return WaitForText(mData / "Debug.txt", text, timeout, from);
    }
    std::string Log() const { return ReadFile(mData / "Debug.txt"); }
    size_t LogSize() const { return Log().size(); }

    // The program's end after the lines; its exit code.
    std::optional<int> End(std::chrono::milliseconds timeout) { return mProgram->Wait(timeout); }
    void Stop() { mProgram->Signal(SIGTERM); }

private:
    TempDir mDir;
    std::filesystem::path mData;
    bool mDataWritten = false;
    std::filesystem::path mScript;
    std::filesystem::path mErrors;
    std::unique_ptr<ChildProcess> mProgram;
    // The line that ends each Play's lines; the players' own lines never
    // hold it.
    static constexpr const char* kMark = "sleep 0";
    // Marks written and taken in this run, and how far standard error has
    // been read for them.
    int mMarks = 0;
    int mMarksTaken = 0;
    size_t mTakenTo = 0;
    std::map<std::string, std::string> mEnvironment;
};

} // namespace apptest
