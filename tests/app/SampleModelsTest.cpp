// The world objects of the sample data: a physical object named after a
// model list finds its resource file, its kit and textures, and takes its
// bounds from the kit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "SampleDataScreenTest.h"
#include "common/renderer/KitLibrary.h"
#include "common/renderer/ModelKit.h"
#include "world/Foliage.h"
#include "world/Forest.h"
#include "world/PhysicalObject.h"
#include "world/Structure.h"

namespace {

class SampleModelsTest : public screentest::SampleDataScreenTest
{
};

} // namespace

TEST_F(SampleModelsTest, CrateAndWaterTowerBindTheirKits)
{
    struct Case
    {
        const char* resource;
        Vector3 boxMin;
        Vector3 boxMax;
    } cases[] = {
        {"crate", {-1.5f, -1.5f, 0.0f}, {1.5f, 1.5f, 3.0f}},
        {"watertower", {-4.0f, -4.0f, 0.0f}, {4.0f, 4.0f, 17.0f}},
    };
    for (const Case& c : cases) {
        PhysicalObject object;
        object.SetResourceName(c.resource, std::strlen(c.resource));
        object.mScale = Vector3(1.5f, 1.5f, 1.5f);
        object.OpenResourceFiles();
        ASSERT_NE(object.mModelKit, nullptr) << c.resource;
        EXPECT_NEAR(object.mBoxMin.x, c.boxMin.x, 1e-4f) << c.resource;
        EXPECT_NEAR(object.mBoxMin.z, c.boxMin.z, 1e-4f) << c.resource;
        EXPECT_NEAR(object.mBoxMax.y, c.boxMax.y, 1e-4f) << c.resource;
        EXPECT_NEAR(object.mBoxMax.z, c.boxMax.z, 1e-4f) << c.resource;
        EXPECT_NEAR(object.mHeight, 1.5f * (c.boxMax.z - c.boxMin.z), 1e-3f) << c.resource;
        const float reach = 1.5f * std::sqrt(c.boxMax.x * c.boxMax.x + c.boxMax.y * c.boxMax.y +
                                             c.boxMax.z * c.boxMax.z);
        EXPECT_NEAR(object.mBoundingRadius, reach, 1e-3f) << c.resource;
        // Every pair of level of detail and damage state has the model.
        for (uint16_t first = 0; first < 3; ++first) {
            for (uint16_t second = 0; second < 3; ++second)
                EXPECT_LT(object.mModelKit->GetBoundingBox(first, second).mMin.x, 0.0f) << c.resource;
        }
    }
}

// The forest resource file binds both tree kits; the bush and the house
// bind theirs.
TEST_F(SampleModelsTest, ForestBushAndHouseBindTheirKits)
{
    Forest forest;
    forest.SetResourceName("forest", std::strlen("forest"));
    forest.OpenResourceFiles();
    EXPECT_NE(forest.mTreeKits[0], nullptr);
    EXPECT_NE(forest.mTreeKits[1], nullptr);
    EXPECT_EQ(forest.mTreeKits[2], nullptr);
    EXPECT_EQ(forest.mTreeKitCount, 2);

    Foliage bush;
    bush.SetResourceName("bush", std::strlen("bush"));
    bush.OpenResourceFiles();
    ASSERT_NE(bush.mModelKit, nullptr);
    Structure house;
    house.SetResourceName("house", std::strlen("house"));
    house.OpenResourceFiles();
    ASSERT_NE(house.mModelKit, nullptr);
    EXPECT_NEAR(house.mBoxMax.z, 8.0f, 1e-4f);
    EXPECT_NEAR(house.mBoxMax.x, 6.5f, 1e-4f);
}
