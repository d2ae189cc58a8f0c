// A screen test whose scratch install folder holds the sample data that
// make_sample_data writes, with a display started and a kit library.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ScreenTestSupport.h"
#include "common/renderer/KitLibrary.h"

namespace screentest
{
class SampleDataScreenTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        // The tool writes into the scratch install folder, the current one.
        const std::string command =
            "'" + apptest::BinaryDir() + "/make_sample_data' '" + mDir.Path().string() + "' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << "make_sample_data is not built or failed";
        ASSERT_TRUE(StartDisplay());
        mApp.mKitLibrary = new KitLibrary;
    }
};
} // namespace screentest
