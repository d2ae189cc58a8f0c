// Journals store vehicles and weapons apart, without the links between
// them: after a load each restored weapon goes back to its vehicle.
#include <vector>

#include "core/Distance.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "units/Actor.h"
#include "units/Weapon.h"

namespace {

// A vehicle moves its weapons to its own position every tick; a journal
// written between the two leaves them a tick's travel apart at most.
constexpr float kRelinkDistanceSquared = 25.0f;

// The unclaimed weapon of the template nearest the vehicle, or null.
Weapon* FindStrayWeapon(const std::vector<Weapon*>& strays, const Actor& vehicle, const String& templateName)
{
    Weapon* best = nullptr;
    float bestDistance = kRelinkDistanceSquared;
    for (Weapon* weapon : strays) {
        if (weapon == nullptr || weapon->mTemplateName != templateName)
            continue;
        const float distance = DistanceSquared(weapon->mPosition, vehicle.mPosition);
        if (distance < bestDistance) {
            best = weapon;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

void Weapon::RelinkAfterLoad(const std::vector<GameObject*>& restored)
{
    std::vector<Weapon*> strays;
    for (GameObject* object : restored) {
        auto* weapon = (object->mFlags & kFlagWeapon) != 0 ? dynamic_cast<Weapon*>(object) : nullptr;
        if (weapon != nullptr && weapon->mOwnerId == kNoObjectId)
            strays.push_back(weapon);
    }
    for (GameObject* object : restored) {
        auto* vehicle = (object->mFlags & kFlagActor) != 0 ? dynamic_cast<Actor*>(object) : nullptr;
        if (vehicle == nullptr || vehicle->mWeaponCount != 0)
            continue;
        uint32_t adopted = 0;
        for (const String& templateName : vehicle->mWeaponTemplates) {
            if (Actor::IsNoWeaponName(templateName))
                continue;
            Weapon* weapon = FindStrayWeapon(strays, *vehicle, templateName);
            if (weapon == nullptr)
                continue;
            std::erase(strays, weapon);
            MessageArg id(weapon->mId);
            MessageArg slot(adopted++);
            vehicle->HandleMessage(kMsgAttachWeapon, &id, &slot);
        }
    }
}
