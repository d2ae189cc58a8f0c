// The world of the weapon and munition tests: the support tests' world
// (single player, forces 1 and 2, flat ground, the game's generator, a game
// clock, recorded sounds) with a vehicle whose kit has a turret, a barrel
// and named emittors, weapons read from template records, and recording
// templates for the flashes and munitions a weapon makes.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "common/renderer/KitModel.h"
#include "common/renderer/ModelKit.h"
#include "fixtures/WeaponRecords.h"
#include "units/SupportTestWorld.h"
#include "units/Weapon.h"
#include "world/CollisionBands.h"

namespace weapontest {

// A vehicle whose category the test chooses.
class TestVehicle : public Actor
{
public:
    explicit TestVehicle(uint32_t classFlags = kFlagTracked) { mFlags |= classFlags; }
    GameObject* Clone() const override { return new TestVehicle(*this); }
    int32_t GetCategory() const override { return mCategory; }
    int32_t mCategory = 0;
};

// A kit: root "Body" with child "Turret" and its child "Barrel"; the root
// lists the named emittor points in every variant, the first at
// (5, 0, 2), each further one 1 unit to the left.
class GunKit
{
public:
    explicit GunKit(std::initializer_list<const char*> emittors)
    {
        auto* body = new KitModel(String("Body"));
        auto* turret = new KitModel(String("Turret"));
        auto* barrel = new KitModel(String("Barrel"));
        std::vector<KitPartRecord> records;
        float y = 0.0f;
        for (const char* name : emittors) {
            records.emplace_back(String(name), Vector3(5.0f, y, 2.0f), Transform(), String("Body"));
            y += 1.0f;
        }
        for (uint16_t first = 0; first < 3; ++first) {
            for (uint16_t second = 0; second < 3; ++second) {
                turret->AttachChild(barrel, first, second);
                body->AttachChild(turret, first, second);
                body->SetPartRecords(records, first, second);
                mKit.AddModel(body, first, second);
            }
        }
        mTurret = turret;
        mBarrel = barrel;
    }
    ModelKit mKit;
    KitModel* mTurret;
    KitModel* mBarrel;
};

class World : public supporttest::World
{
public:
    // A registered vehicle of the force with the kit.
    TestVehicle& AddVehicle(const Vector3& position, int force, ModelKit* kit, uint32_t classFlags = kFlagTracked)
    {
        auto& vehicle = Add<TestVehicle>(position, classFlags);
        vehicle.mForce = force;
        vehicle.mModelKit = kit;
        return vehicle;
    }

    // A weapon read from the record, registered and adopted by the vehicle
    // in the slot.
    Weapon& AddWeapon(TestVehicle& vehicle, const fixtures::WeaponRecord& record, int slot = 0,
                      const std::string& gameName = "", bool sharedId = false)
    {
        fixtures::MissionWriter writer;
        fixtures::GameObjectRecord g;
        g.gameName = gameName;
        fixtures::WriteWeaponData(writer, g, record);
        std::vector<uint8_t> bytes = writer.Data();
        FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
        auto* weapon = new Weapon;
        const bool read = weapon->ReadTemplate(file);
        std::fclose(file);
        EXPECT_TRUE(read);
        // A vehicle's weapon in a network game has an id every copy shares.
        weapon->mId = Objects().NextObjectId(!sharedId);
        weapon->mPosition = vehicle.mPosition;
        Objects().RegisterObject(weapon);
        weapon->mAttached = true;
        weapon->mOwnerId = vehicle.mId;
        weapon->mDesiredYaw = vehicle.mHeading;
        vehicle.mWeapons[slot] = weapon;
        vehicle.mWeaponCount = std::max<uint32_t>(vehicle.mWeaponCount, static_cast<uint32_t>(slot + 1));
        return *weapon;
    }

    // Recording doubles for the flashes and munitions a weapon makes.
    void AddFireTemplates()
    {
        for (const char* name : {"MuzzleFlash", "MachineGunMuzzleFlash", "Projectile", "Missile"})
            AddMunitionTemplate(name);
    }

    // The collision bands hold every collidable object as the frame's
    // collision step leaves them.
    void FillBands()
    {
        Objects().mCollisionBands->Invalidate();
        Objects().mCollisionBands->Fill(Objects().GetAllObjects());
    }

    // The recorded messages sent to objects made from the template.
    std::vector<supporttest::Received*> SentTo(const std::string& templateName)
    {
        std::vector<supporttest::Received*> found;
        for (supporttest::Received& r : supporttest::Log()) {
            GameObject* object = Objects().FindObject(r.mObject);
            if (object != nullptr && std::string(static_cast<const char*>(object->mTemplateName)) == templateName)
                found.push_back(&r);
        }
        return found;
    }
};

} // namespace weapontest
