// Objects raising script events for their own handlers: the invocation the
// arbiter queues, and the machines that queue none.
#include <gtest/gtest.h>

#include "game/GameTestWorld.h"
#include "game/ScriptVM.h"

using gametest::World;

TEST(ScriptEventTest, ObjectsQueueTheirHandlersWithTheEventsArguments)
{
    struct Case
    {
        int event;
        int handler; // -1: the object has none
        int arguments; // 0: nothing is queued
    } cases[] = {
        {3, 30, 3}, {5, 50, 3}, {6, 60, 3}, {7, 70, 2}, {8, 80, 3}, {9, 90, 2},
        {5, -1, 0}, // no handler
        {4, 40, 0}, {10, 10, 0}, {1, 11, 0}, {-1, 1, 0}, {12, 1, 0}, // not raised by objects
    };
    World world;
    world.Arb().SetSessionMode(kSessionSinglePlayer, false);
    RecordingObject& object = world.AddObject(0x80000005u);
    object.InitScriptVariables();
    for (const Case& c : cases) {
        std::deque<ScriptInvocation>& pending = world.Arb().mScriptVM.mPending;
        pending.clear();
        object.SetScriptVariable(c.event, c.handler);
        world.Arb().mScriptVM.RaiseObjectEvent(&object, c.event, 7, 8, 9);
        if (c.arguments == 0) {
            EXPECT_TRUE(pending.empty()) << "event " << c.event;
            continue;
        }
        ASSERT_EQ(pending.size(), 1u) << "event " << c.event;
        EXPECT_EQ(pending[0].mEntry, c.handler) << "event " << c.event;
        EXPECT_EQ(pending[0].mArgumentCount, c.arguments) << "event " << c.event;
        EXPECT_EQ(pending[0].mArguments[0], 7) << "event " << c.event;
        EXPECT_EQ(pending[0].mArguments[1], 8) << "event " << c.event;
        EXPECT_EQ(pending[0].mArguments[2], c.arguments == 3 ? 9 : 0) << "event " << c.event;
    }
}

TEST(ScriptEventTest, OnlyTheMachineThatRunsTheScriptsQueues)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        bool server;
        bool queued;
    } cases[] = {
        {"single player", kSessionSinglePlayer, false, true},
        {"server", kSessionNetworked, true, true},
        {"client", kSessionNetworked, false, false},
    };
    for (const Case& c : cases) {
        World world;
        world.Rules().mSessionMode = c.mode;
        world.Rules().mIsServer = c.server;
        RecordingObject& object = world.AddObject(0x80000005u);
        object.InitScriptVariables();
        object.SetScriptVariable(ScriptVM::kEventDestroyed, 4);
        world.Arb().mScriptVM.RaiseObjectEvent(&object, ScriptVM::kEventDestroyed, 1, 2, 3);
        EXPECT_EQ(world.Arb().mScriptVM.mPending.size(), c.queued ? 1u : 0u) << c.name;
    }
}
