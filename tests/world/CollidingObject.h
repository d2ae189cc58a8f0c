// Physical objects for the collision tests: a box of half-size 1 (a cube of
// side 2) that takes part in responses and is listed as a collider and a
// mover. It records every message it receives and lets the position
// messages move it, so no hit handling, sound or effect runs.
#pragma once

#include <cstdint>
#include <vector>

#include "app/GameApp.h"
#include "core/BoundingBox.h"
#include "fixtures/ManagerScope.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "units/Bomb.h"
#include "world/ObjectManager.h"
#include "world/PhysicalObject.h"
#include "world/WorldAccess.h"

template <typename Base>
class Colliding : public Base
{
public:
    struct Received
    {
        int mNumber;
        MessageArg mA1; // owned copies
        MessageArg mA2;
    };

    Colliding(uint32_t id, const Vector3& position)
    {
        this->mId = id;
        this->mPosition = position;
        this->mMotionFlags = kMotionRespond | kMotionCollider | kMotionMover;
        this->mBoxMin = Vector3(-1.0f, -1.0f, -1.0f);
        this->mBoxMax = Vector3(1.0f, 1.0f, 1.0f);
        this->mBox = BoundingBox(this->mBoxMin, this->mBoxMax);
        this->mBoundingRadius = 2.0f;
        this->mRadius = 2.0f;
        this->mVelocity = Vector3(0.0f, 0.0f, 0.0f);
        this->mAngularVelocity = Vector3(0.0f, 0.0f, 0.0f);
    }

    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override
    {
        Received& received = mReceived.emplace_back();
        received.mNumber = number;
        if (a1 != nullptr)
            received.mA1 = MessageArg(*a1).MakeOwned();
        if (a2 != nullptr)
            received.mA2 = MessageArg(*a2).MakeOwned();
        if (number == kMsgSetPosition)
            return Base::HandleMessage(number, a1, a2);
        return 1;
    }

    // The first arguments (as unsigned) of every message of the number.
    std::vector<uint32_t> ArgumentsOf(int number) const
    {
        std::vector<uint32_t> values;
        for (const Received& received : mReceived) {
            if (received.mNumber == number)
                values.push_back(received.mA1.GetUnsigned());
        }
        return values;
    }

    std::vector<Received> mReceived;
};

using CollidingObject = Colliding<PhysicalObject>;
using CollidingBomb = Colliding<Bomb>;

// A fresh object manager and an arbiter, current for one test; the arbiter
// delivers messages to local ids at once and has no router.
class CollisionScope
{
public:
    CollisionScope() { mManagers.Objects(&mManager).Arbiter(&mArbiter); }
    CollisionScope(const CollisionScope&) = delete;
    CollisionScope& operator=(const CollisionScope&) = delete;

    ObjectManager mManager;
    Arbiter mArbiter;

private:
    // Last: the old managers are back before these are destroyed.
    fixtures::ManagerScope mManagers;
};

// Local ids: messages reach the objects without a router.
inline constexpr uint32_t kFirstTestId = 0x80000001u;
