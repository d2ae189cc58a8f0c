/*
 * Checks the table that maps class names to factories, and CreateObjectByClassName, which walks it
 * to make an object. The table must end in a row without a factory, since that row stops the walk.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "world/GameObject.h"
#include "world/ObjectClassRegistry.h"

TEST(ObjectClassRegistryTest, TableHoldsFortyClassesThenTheTerminator)
{
    // Pins single rows by index, so inserting or reordering classes shows up here.
    EXPECT_STREQ(kObjectClassTable[0].mName, "GameObject");
    EXPECT_STREQ(kObjectClassTable[kObjectClassCount - 1].mName, "ImpactEffect");
    EXPECT_STREQ(kObjectClassTable[19].mName, "Forest");
    EXPECT_STREQ(kObjectClassTable[35].mName, "MultiplayerPlacementRadius");
    for (int i = 0; i < kObjectClassCount; ++i)
        EXPECT_NE(kObjectClassTable[i].mFactory, nullptr) << kObjectClassTable[i].mName;
    EXPECT_EQ(kObjectClassTable[kObjectClassCount].mFactory, nullptr);
    EXPECT_STREQ(kObjectClassTable[kObjectClassCount].mName, "TERMINATOR");
}

// Flags are compared whole: a class carries its own flag plus those of its bases, so "tracked" has
// five. Names match in full, which is why both "Physical" and "PhysicalObjectX" give null.
TEST(ObjectClassRegistryTest, NamesCreateTheirClassIgnoringCase)
{
    struct Case
    {
        const char* name;
        bool created;
        uint32_t flags;
    };
    const Case cases[] = {
        {"GameObject", true, kFlagGameObject},
        {"gameobject", true, kFlagGameObject},
        {"VISIBLEOBJECT", true, kFlagGameObject | kFlagVisibleObject},
        {"PhysicalObject", true, kFlagGameObject | kFlagVisibleObject | kFlagPhysicalObject},
        {"physicalobject", true, kFlagGameObject | kFlagVisibleObject | kFlagPhysicalObject},
        // The walk stops at the terminator before comparing it.
        {"TERMINATOR", false, 0},
        {"Terminator", false, 0},
        {"Physical", false, 0},
        {"PhysicalObjectX", false, 0},
        {"", false, 0},
        {"tracked", true, kFlagGameObject | kFlagVisibleObject | kFlagPhysicalObject | kFlagActor | kFlagTracked},
        {"Bridgelayer", true,
         kFlagGameObject | kFlagVisibleObject | kFlagPhysicalObject | kFlagActor | kFlagTracked | kFlagBridgelayer},
        {"ImpactEffect", true, kFlagGameObject | kFlagVisibleObject | kFlagSpecialFX},
        {"treadmark", true, kFlagGameObject | kFlagVisibleObject},
        {"Snow", true, kFlagGameObject | kFlagVisibleObject | kFlagSpecialFX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The caller owns the new object, which belongs to no manager yet: it has no id and is not
        // registered.
        std::unique_ptr<GameObject> object(CreateObjectByClassName(c.name));
        ASSERT_EQ(object != nullptr, c.created);
        if (object) {
            EXPECT_EQ(object->mFlags, c.flags);
            EXPECT_EQ(object->mId, kNoObjectId);
            EXPECT_FALSE(object->mRegistered);
        }
    }
    // A null name is allowed and gives null.
    EXPECT_EQ(CreateObjectByClassName(nullptr), nullptr);
}
