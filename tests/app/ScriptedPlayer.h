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
#include <vector>

#include "AppTestSupport.h"

namespace apptest {

using namespace std::chrono_literals;

// The program's folders (the sample data written as tools/run.sh writes
// it) and one run of it with its input file.
class ScriptedPlayer
{
public:
    ScriptedPlayer() : mData(CopyBundledData(mDir))
    {
        mDir.MakeDir("runtime");
        mDir.MakeDir("config");
        const std::string command =
            "'" + BinaryDir() + "/make_sample_data' '" + mData.string() + "' > /dev/null";
        mDataWritten = std::system(command.c_str()) == 0;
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
        // A wait of its own number marks the end of these lines.
        const std::string mark = "sleep " + std::to_string(++mMarks);
        script << mark << "\n";
        script.close();
        return WaitForText(mErrors, "Input script: " + mark + "\n", 20s);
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
    bool Logged(const std::string& text, size_t from, std::chrono::milliseconds timeout = 30s) const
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
    int mMarks = 0;
    std::map<std::string, std::string> mEnvironment;
};

} // namespace apptest
