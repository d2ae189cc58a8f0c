// Repeats each failed assertion's place and the head of its message after
// the run's summary, so a long play test's failure is not lost in the
// middle of its output when only the ends of a log are read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace failuresummary {

class Repeater : public testing::EmptyTestEventListener
{
public:
    // The test's name is kept here: GoogleTest reports a part result while
    // holding the lock that current_test_info() takes, so asking it there
    // hangs the first failing assertion.
    void OnTestStart(const testing::TestInfo& test) override
    {
        mCurrent = std::string(test.test_suite_name()) + "." + test.name();
    }
    void OnTestEnd(const testing::TestInfo&) override { mCurrent.clear(); }

    void OnTestPartResult(const testing::TestPartResult& result) override
    {
        if (!result.failed())
            return;
        std::string line = !mCurrent.empty() ? mCurrent : std::string("(set-up)");
        line += " at " + std::string(result.file_name() != nullptr ? result.file_name() : "?") + ":" +
                std::to_string(result.line_number()) + ": ";
        const std::string message = result.message();
        line += message.size() > kHead ? message.substr(0, kHead) + " [...]" : message;
        mFailures.push_back(line);
    }

    void OnTestProgramEnd(const testing::UnitTest&) override
    {
        if (mFailures.empty())
            return;
        printf("Failed assertions, again:\n");
        for (const std::string& failure : mFailures)
            printf("  %s\n", failure.c_str());
        fflush(stdout);
    }

private:
    static constexpr size_t kHead = 8000;
    std::string mCurrent;
    std::vector<std::string> mFailures;
};

const bool kInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new Repeater);
    return true;
}();

} // namespace failuresummary
