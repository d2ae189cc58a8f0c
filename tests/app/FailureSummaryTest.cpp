// The failure repeater linked into the application's tests: a failing test
// ends, and its failures are repeated after the summary with the test's
// name. (Once the repeater asked the unit test for the current test while
// a result was being added and waited forever on the lock that was held.)
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "AppTestSupport.h"

namespace {

using namespace std::chrono_literals;

TEST(FailureSummary, AFailingTestEndsAndItsFailuresAreRepeatedWithItsName)
{
    const std::string program = apptest::BinaryDir() + "/tests/FailureSummaryCheck_main";
    ASSERT_TRUE(std::filesystem::exists(program)) << program << " is not built";
    apptest::TempDir dir;
    // Not this run's shard or filter: the program has its one test to run.
    const std::map<std::string, std::string> unset{
        {"GTEST_TOTAL_SHARDS", ""}, {"GTEST_SHARD_INDEX", ""}, {"GTEST_FILTER", ""}};
    apptest::ChildProcess child(program, {}, dir.Path(), unset, dir.Path() / "stderr.txt", dir.Path() / "stdout.txt");
    const auto code = child.Wait(apptest::kHangWait);
    ASSERT_TRUE(code.has_value()) << "the failing test program did not end";
    EXPECT_EQ(*code, 1);
    const std::string shown = apptest::ReadFile(dir.Path() / "stdout.txt");
    const size_t again = shown.find("Failed assertions, again:");
    ASSERT_NE(again, std::string::npos) << shown;
    EXPECT_NE(shown.find("SummaryCheck.FailsOnceSoftlyAndOnceHard at ", again), std::string::npos)
        << shown.substr(again);
    EXPECT_NE(shown.find("the soft failure", again), std::string::npos) << shown.substr(again);
    EXPECT_NE(shown.find("the hard failure", again), std::string::npos) << shown.substr(again);
}

} // namespace
