// Plain world objects for the world tests: one that records its updates and
// can act on the manager from inside them, and one that records what its
// resource file held.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "world/GameObject.h"

// Records every Update's dt in a shared log, under its own name, and runs an
// optional action on its first update.
class StepRecorder : public GameObject
{
public:
    struct Step
    {
        std::string mName;
        float mDt;
    };

    StepRecorder(std::vector<Step>* log, std::string name) : mLog(log), mName(std::move(name)) {}
    StepRecorder(const StepRecorder& other) : GameObject(other), mLog(other.mLog), mName(other.mName) {}

    GameObject* Clone() const override { return new StepRecorder(*this); }

    void Update(float dt) override
    {
        if (mLog != nullptr)
            mLog->push_back({mName, dt});
        if (mOnFirstUpdate) {
            auto action = std::move(mOnFirstUpdate);
            mOnFirstUpdate = nullptr;
            action();
        }
        GameObject::Update(dt);
    }

    std::vector<Step>* mLog;
    std::string mName;
    std::function<void()> mOnFirstUpdate;
};

// Records the bytes of the resource file it was given ("(none)" for none).
class ResourceRecorder : public GameObject
{
public:
    ResourceRecorder() = default;
    ResourceRecorder(const ResourceRecorder& other) : GameObject(other) {}

    GameObject* Clone() const override { return new ResourceRecorder(*this); }

    void BindResources(FILE* file) override
    {
        ++mBindings;
        mContent = "(none)";
        if (file == nullptr)
            return;
        mContent.clear();
        for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
            mContent += static_cast<char>(c);
    }

    int mBindings = 0;
    std::string mContent;
};
