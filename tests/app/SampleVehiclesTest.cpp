// The bundled vehicles as the game binds them: the five kits with the parts
// their kinds animate and three damage variants, the two laid bridges and
// the fortification and camouflage kits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SampleDataScreenTest.h"
#include "common/renderer/KitLibrary.h"
#include "common/renderer/ModelKit.h"
#include "units/Actor.h"
#include "world/PhysicalObject.h"

namespace {

class SampleVehiclesTest : public screentest::SampleDataScreenTest
{
};

} // namespace

TEST_F(SampleVehiclesTest, KitsCarryTheNamedPartsInThreeDamageVariants)
{
    struct Case
    {
        const char* resource;
        std::vector<const char*> parts;
        std::vector<const char*> points;
    };
    const Case cases[] = {
        {"tank", {"Turret", "Barrel", "Muzzle Tip"}, {"Dirt Point Back Left", "Reverse Dirt Point Front Right"}},
        {"radarscout",
         {"Radar Dish", "Back Left Wheel", "Center Front Right Wheel", "Front Left Wheel", "Back Right Wheel",
          "Center Back Right Wheel", "Front Right Wheel"},
         {"Front Left Wheel", "Back Right Wheel"}},
        {"helicopter", {"Main Rotor Blade", "Tail Rotor Blade"}, {}},
        {"aeroplane", {"Fuselage", "Wings"}, {}},
        {"bridgelayer", {"Bridge1", "Bridge2", "Jack", "Scoop Front", "Back Jack"}, {"Dirt Point Back Right"}},
        {"wolverinebridge", {"Body", "Bridge Leaf", "Bridge End"}, {}},
        {"mtu72bridge", {"Body", "Bridge Leaf", "Bridge End"}, {}},
    };
    for (const Case& c : cases) {
        PhysicalObject object;
        object.SetResourceName(c.resource, std::strlen(c.resource));
        object.OpenResourceFiles();
        ASSERT_NE(object.mModelKit, nullptr) << c.resource;
        for (const char* part : c.parts)
            EXPECT_NE(object.mModelKit->FindPart(String(part)), nullptr) << c.resource << ": " << part;
        for (const char* point : c.points)
            EXPECT_NE(object.mModelKit->FindPartRecord(String(point), 0, 0), nullptr) << c.resource << ": " << point;
        // Every damage state has a model.
        for (uint16_t damage = 0; damage < 3; ++damage)
            EXPECT_GT(object.mModelKit->GetBoundingBox(0, damage).mMax.x, 0.0f) << c.resource << " " << damage;
    }
    // A burnt-out vehicle sits lower than an intact one.
    PhysicalObject tank;
    tank.SetResourceName("tank", 4);
    tank.OpenResourceFiles();
    ASSERT_NE(tank.mModelKit, nullptr);
    EXPECT_LT(tank.mModelKit->GetBoundingBox(0, 2).mMax.z, tank.mModelKit->GetBoundingBox(0, 0).mMax.z);
}

TEST_F(SampleVehiclesTest, FortificationAndCamouflageKits)
{
    KitLibrary& kits = *mApp.mKitLibrary;
    ModelKit* fortify = kits.GetModelKit(Actor::kFortifyKitName);
    ASSERT_NE(fortify, nullptr);
    // The ring's pieces are modelled towards -y.
    EXPECT_LT(fortify->GetBoundingBox(0, 0).mMin.y, -2.0f);
    for (int32_t season : {0, 1, 2})
        EXPECT_NE(kits.GetModelKit(Actor::CamouflageKitName(season)), nullptr) << season;
}
