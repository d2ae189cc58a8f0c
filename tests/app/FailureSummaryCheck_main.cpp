// A test program whose one test fails, for the check that the failure
// repeater of the application's tests reports failures without waiting
// forever (tests/app/FailureSummaryTest.cpp).
#include <gtest/gtest.h>

TEST(SummaryCheck, FailsOnceSoftlyAndOnceHard)
{
    EXPECT_EQ(1, 2) << "the soft failure";
    ASSERT_TRUE(false) << "the hard failure";
}
