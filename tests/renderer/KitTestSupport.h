// Shared helpers of the model-kit tests: a kit library over a private
// folder with a running renderer, and writing test-made kit files there.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FontTestSupport.h"
#include "common/renderer/KitLibrary.h"
#include "fixtures/KitWriter.h"

namespace kit_test {

class KitFileTest : public RunningRendererTest
{
protected:
    void SetUp() override
    {
        RunningRendererTest::SetUp();
        mSavedFolder = std::filesystem::current_path();
        // Kit files are looked up below the installation folder, the
        // current one.
        std::filesystem::current_path(mFolder.Path());
        std::filesystem::create_directories(mFolder.Path() / "Models");
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::current_path(mSavedFolder, ec);
        RunningRendererTest::TearDown();
    }

    // Writes the kit as Models\<name> and returns its program path.
    std::string WriteKit(const std::string& name, const fixtures::KitFile& kit)
    {
        return WriteBytes(name, fixtures::BuildKit(kit));
    }
    std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        fixtures::WriteBytes(mFolder.Path() / "Models" / name, bytes);
        return "Models\\" + name;
    }

    TempFolder mFolder;
    std::filesystem::path mSavedFolder;
};

} // namespace kit_test
