// World objects for the game tests: a concrete object that records the
// messages it receives.
#pragma once

#include <vector>

#include "game/MessageArg.h"
#include "world/GameObject.h"

struct ReceivedMessage
{
    int mNumber;
    MessageArg mA1; // owned copies, kept past the call
    MessageArg mA2;
};

class RecordingObject : public GameObject
{
public:
    RecordingObject() = default;
    RecordingObject(const RecordingObject& other) : GameObject(other) {}

    GameObject* Clone() const override { return new RecordingObject(*this); }

    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override
    {
        ReceivedMessage& received = mReceived.emplace_back();
        received.mNumber = number;
        if (a1 != nullptr)
            received.mA1 = MessageArg(*a1).MakeOwned();
        if (a2 != nullptr)
            received.mA2 = MessageArg(*a2).MakeOwned();
        return 1;
    }

    std::vector<ReceivedMessage> mReceived;
};
