// The bridgelayer: where it lays its bridge, which bridge it lays, the
// messages that build it, taking it up, the five-second animation of its
// parts and the stored state of a laid bridge.
#include "units/Bridgelayer.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/renderer/KitModel.h"
#include "common/renderer/ModelKit.h"
#include "core/Vector2.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "world/ObjectManager.h"
#include "world/PhysicalTestWorld.h"

namespace {

using physicaltest::PhysicalWorld;

// A bridge that notes the messages it gets before handling them.
class NotingBridge : public physicaltest::FakeBridge
{
public:
    GameObject* Clone() const override { return new NotingBridge(*this); }
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override
    {
        mNumbers.push_back(number);
        if (number == kMsgBridgeExtent && a1 != nullptr) {
            mLength = a1->GetFloat();
            mLaidArg = a2 != nullptr ? a2->GetInt() : -1;
        }
        return physicaltest::FakeBridge::HandleMessage(number, a1, a2);
    }
    std::vector<int> mNumbers;
    float mLength = 0.0f;
    int mLaidArg = -1;
};

// A kit whose root carries the named parts as children.
class PartsKit
{
public:
    explicit PartsKit(const std::vector<const char*>& names)
    {
        auto* root = new KitModel(String("Hull"));
        for (const char* name : names)
            root->AddChild(new KitModel(String(name)));
        mKit.AddModel(root, 0, 0);
    }
    KitModel* Part(const char* name) { return mKit.FindPart(String(name)); }
    ModelKit mKit;
};

const std::vector<const char*> kWolverineParts = {"Bridge1", "Bridge2", "Jack", "Scoop Front", "Back Jack"};
const std::vector<const char*> kMTU72Parts = {"Bridge1", "Bridge2 Back", "Bridge2 Front", "Jack"};

MessageArg Point(float x, float y)
{
    MessageArg arg;
    arg.SetVector2(Vector2(x, y));
    return arg;
}

struct LayerWorld : PhysicalWorld
{
    LayerWorld()
    {
        for (const char* name : {"WolverineBridge", "MTU72Bridge"}) {
            auto* bridge = new NotingBridge;
            bridge->mTemplateName = name;
            Objects().AddTemplate(bridge);
        }
        layer = &Add<Bridgelayer>(Vector3(0, 0, 10));
        layer->mForce = 1;
    }
    NotingBridge* LaidBridge()
    {
        std::vector<NotingBridge*> bridges = All<NotingBridge>();
        return bridges.empty() ? nullptr : bridges.back();
    }
    void Lay(float x0, float y0, float x1, float y1)
    {
        MessageArg start = Point(x0, y0);
        MessageArg end = Point(x1, y1);
        layer->HandleMessage(kMsgLayBridgeAt, &start, &end);
    }
    // Animation steps at 60 a second for the seconds.
    void Run(float seconds)
    {
        const int steps = static_cast<int>(std::lround(seconds * 60.0f));
        for (int i = 0; i < steps; ++i)
            layer->Move(1.0f / 60.0f);
    }
    Bridgelayer* layer;
};

TEST(BridgelayerTest, SpanOfTheBridge)
{
    const Bridgelayer::BridgeSpan span = Bridgelayer::ComputeSpan(Vector2(0, 0), 10.0f, Vector2(130, 0), 30.0f);
    EXPECT_NEAR(span.heading, 0.0f, 1e-6f);
    EXPECT_NEAR(span.pitch, -0.1526f, 1e-4f);
    EXPECT_NEAR(span.length, 131.53f, 1e-2f);
    const Bridgelayer::BridgeSpan north = Bridgelayer::ComputeSpan(Vector2(5, 5), 0.0f, Vector2(5, 45), 0.0f);
    EXPECT_NEAR(north.heading, 3.14159265f / 2.0f, 1e-6f);
    EXPECT_NEAR(north.pitch, 0.0f, 1e-6f);
    EXPECT_NEAR(north.length, 40.0f, 1e-5f);
}

TEST(BridgelayerTest, BridgeByGameName)
{
    struct Case
    {
        const char* gameName;
        const char* bridge;
    };
    const Case cases[] = {
        {"MTU-72", "MTU72Bridge"},
        {"Wolverine", "WolverineBridge"},
        {"mtu-72", "WolverineBridge"},
        {"", "WolverineBridge"},
    };
    for (const Case& c : cases) {
        Bridgelayer layer;
        layer.mGameName = c.gameName;
        EXPECT_STREQ(layer.GetBridgeTemplateName(), c.bridge) << c.gameName;
    }
}

// Message 78 makes the bridge at the start point, turns it, gives it its
// length and has it build itself; the layer starts laying.
TEST(BridgelayerTest, LayingBuildsTheBridge)
{
    LayerWorld world;
    world.mTerrain.mHeight = [](float x, float) { return 10.0f + 20.0f * x / 130.0f; };
    world.Lay(0, 0, 130, 0);
    NotingBridge* bridge = world.LaidBridge();
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(bridge->mTemplateName, String("WolverineBridge"));
    EXPECT_EQ(bridge->mForce, 1);
    EXPECT_NEAR(bridge->mPosition.z, 10.0f, 1e-4f);
    const std::vector<int> expected = {kMsgSetOrientation, kMsgBridgeExtent, kMsgBridgeChanged};
    EXPECT_EQ(bridge->mNumbers, expected);
    EXPECT_NEAR(bridge->mLength, 131.53f, 1e-2f);
    EXPECT_EQ(bridge->mLaidArg, 1);
    // Nose down towards the higher far end: the bridge's x axis rises.
    EXPECT_GT(bridge->mOrientation.Rotate(Vector3(1, 0, 0)).z, 0.1f);

    EXPECT_TRUE(world.layer->mBridgeLaid);
    EXPECT_TRUE(world.layer->mBridgeAnimating);
    EXPECT_FLOAT_EQ(world.layer->mBridgeDirection, 1.0f);
    EXPECT_FALSE(world.layer->CanPerformAction(53));
    EXPECT_TRUE(world.layer->CanPerformAction(54));
}

// The layer carries one bridge: a lay message heard again while it is laid
// (a network client repeats its order until the host's echo reaches it)
// leaves the first bridge alone and makes no second.
TEST(BridgelayerTest, ALayHeardAgainWhileLaidMakesNoSecondBridge)
{
    LayerWorld world;
    world.mTerrain.mHeight = [](float, float) { return 10.0f; };
    world.Lay(0, 0, 130, 0);
    NotingBridge* first = world.LaidBridge();
    ASSERT_NE(first, nullptr);
    world.Run(1.0f);
    world.Lay(0, 40, 130, 40);
    EXPECT_EQ(world.All<NotingBridge>().size(), 1u);
    EXPECT_NEAR(first->mPosition.y, 0.0f, 1e-4f);
    EXPECT_TRUE(world.layer->mBridgeLaid);
}

// Without a template the layer still plays its animation and counts its
// bridge as laid; arguments of other kinds are ignored.
TEST(BridgelayerTest, LayingWithoutABridgeOrWithBadArguments)
{
    PhysicalWorld world;
    Bridgelayer& layer = world.Add<Bridgelayer>(Vector3(0, 0, 0));
    MessageArg start = Point(0, 0);
    MessageArg end = Point(100, 0);
    MessageArg number(5);
    MessageArg vector;
    vector.SetVector3(Vector3(1, 2, 3));
    MessageArg* bad[][2] = {{&number, &end}, {&start, &vector}, {&start, nullptr}, {nullptr, nullptr}};
    for (auto& args : bad) {
        layer.HandleMessage(kMsgLayBridgeAt, args[0], args[1]);
        EXPECT_FALSE(layer.mBridgeAnimating);
        EXPECT_FALSE(layer.mBridgeLaid);
    }
    layer.HandleMessage(kMsgLayBridgeAt, &start, &end);
    EXPECT_TRUE(layer.mBridgeLaid);
    EXPECT_TRUE(layer.mBridgeAnimating);
}

TEST(BridgelayerTest, AnimationRunsFiveSecondsEachWay)
{
    LayerWorld world;
    PartsKit kit(kWolverineParts);
    world.layer->mModelKit = &kit.mKit;
    world.Lay(0, 0, 130, 0);
    world.Run(4.9f);
    EXPECT_TRUE(world.layer->mBridgeAnimating);
    world.Run(0.2f);
    EXPECT_FALSE(world.layer->mBridgeAnimating);
    EXPECT_GT(world.layer->mBridgeClock, 5.0f);
    EXPECT_LT(world.layer->mBridgeClock, 5.0f + 1.5f / 60.0f);
    EXPECT_TRUE(world.layer->mBridgeLaid);
    // The vehicle's bridge parts are hidden: the bridge now lies apart.
    EXPECT_FALSE(kit.Part("Bridge1")->mVisible);
    EXPECT_FALSE(kit.Part("Bridge2")->mVisible);
    // The clock stands still once the animation has ended.
    const float ended = world.layer->mBridgeClock;
    world.Run(1.0f);
    EXPECT_FLOAT_EQ(world.layer->mBridgeClock, ended);

    NotingBridge* bridge = world.LaidBridge();
    ASSERT_NE(bridge, nullptr);
    MessageArg id(bridge->mId);
    world.layer->HandleMessage(kMsgRetrieveBridgeAt, &id, nullptr);
    EXPECT_FALSE(world.layer->mBridgeLaid);
    EXPECT_TRUE(world.layer->mBridgeAnimating);
    EXPECT_FLOAT_EQ(world.layer->mBridgeDirection, -1.0f);
    EXPECT_FALSE(bridge->mActive);
    world.Run(5.2f);
    EXPECT_FALSE(world.layer->mBridgeAnimating);
    EXPECT_LT(world.layer->mBridgeClock, 0.0f);
    EXPECT_TRUE(world.layer->CanPerformAction(53));
}

// Taken up and laid again, the parts come back where they started.
TEST(BridgelayerTest, PartsMoveOutAndBack)
{
    struct Case
    {
        const char* gameName;
        const std::vector<const char*>* parts;
        const char* moving;
    };
    const Case cases[] = {
        {"Wolverine", &kWolverineParts, "Bridge1"},
        {"MTU-72", &kMTU72Parts, "Bridge1"},
    };
    for (const Case& c : cases) {
        LayerWorld world;
        PartsKit kit(*c.parts);
        world.layer->mGameName = c.gameName;
        world.layer->mModelKit = &kit.mKit;
        world.Lay(0, 0, 130, 0);
        world.Run(2.0f);
        EXPECT_GT(kit.Part(c.moving)->mOffset.x, 50.0f) << c.gameName;
        world.Run(3.2f);
        NotingBridge* bridge = world.LaidBridge();
        ASSERT_NE(bridge, nullptr);
        MessageArg id(bridge->mId);
        world.layer->HandleMessage(kMsgRetrieveBridgeAt, &id, nullptr);
        world.Run(5.2f);
        const Vector3 back = kit.Part(c.moving)->mOffset;
        EXPECT_NEAR(back.x, 0.0f, 12.0f) << c.gameName;
    }
}

// A kit without every animated part moves nothing; the clock still runs.
TEST(BridgelayerTest, MissingPartsMoveNothing)
{
    LayerWorld world;
    PartsKit kit({"Bridge1", "Bridge2", "Jack"});
    world.layer->mModelKit = &kit.mKit;
    world.Lay(0, 0, 130, 0);
    world.Run(1.0f);
    EXPECT_FLOAT_EQ(kit.Part("Bridge1")->mOffset.x, 0.0f);
    EXPECT_NEAR(world.layer->mBridgeClock, 1.0f, 1e-3f);
}

// Only a live bridge is taken up; an id of anything else does nothing.
TEST(BridgelayerTest, TakingUpNeedsALiveBridge)
{
    struct Case
    {
        const char* name;
        bool destroyed;
        bool inactive;
        bool isBridge;
        bool takenUp;
    };
    const Case cases[] = {
        {"live bridge", false, false, true, true},
        {"destroyed bridge", true, false, true, false},
        {"inactive bridge", false, true, true, false},
        {"not a bridge", false, false, false, false},
    };
    for (const Case& c : cases) {
        PhysicalWorld world;
        Bridgelayer& layer = world.Add<Bridgelayer>(Vector3(0, 0, 0));
        layer.mBridgeLaid = true;
        PhysicalObject* target = c.isBridge ? static_cast<PhysicalObject*>(&world.Add<NotingBridge>(Vector3(50, 0, 0)))
                                            : &world.Add<PhysicalObject>(Vector3(50, 0, 0));
        if (c.destroyed)
            target->mDamageState = PhysicalObject::kDestroyed;
        target->mActive = !c.inactive;
        MessageArg id(target->mId);
        layer.HandleMessage(kMsgRetrieveBridgeAt, &id, nullptr);
        EXPECT_EQ(layer.mBridgeAnimating, c.takenUp) << c.name;
        EXPECT_EQ(layer.mBridgeLaid, !c.takenUp) << c.name;
        if (c.takenUp) {
            EXPECT_FALSE(target->mActive) << c.name;
        }
    }
    // An id of no object, and an argument that is no id.
    PhysicalWorld world;
    Bridgelayer& layer = world.Add<Bridgelayer>(Vector3(0, 0, 0));
    MessageArg nobody(kNoObjectId);
    MessageArg vector;
    vector.SetVector3(Vector3(0, 0, 0));
    for (MessageArg* arg : {&nobody, &vector}) {
        layer.HandleMessage(kMsgRetrieveBridgeAt, arg, nullptr);
        EXPECT_FALSE(layer.mBridgeAnimating);
    }
}

TEST(BridgelayerTest, Message90SetsDirectionAndLaidFlag)
{
    struct Case
    {
        int a1;
        bool hasA2;
        int a2;
        float direction;
        bool laid;
    };
    // The layer starts with its bridge laid.
    const Case cases[] = {
        {1, true, 0, 1.0f, true},
        {-1, true, 1, -1.0f, false},
        {0, false, 0, 1.0f, true},
        {-7, false, 0, -1.0f, true},
    };
    for (const Case& c : cases) {
        Bridgelayer layer;
        layer.mBridgeLaid = true;
        MessageArg a1(c.a1);
        MessageArg a2 = c.hasA2 ? MessageArg(c.a2) : MessageArg();
        EXPECT_GE(layer.HandleMessage(kMsgBridgeExtent, &a1, &a2), 1);
        EXPECT_FLOAT_EQ(layer.mBridgeDirection, c.direction) << c.a1;
        EXPECT_EQ(layer.mBridgeLaid, c.laid) << c.a1;
        EXPECT_TRUE(layer.mBridgeAnimating);
    }
}

// A state read while the bridge is laid hides the vehicle's bridge parts.
TEST(BridgelayerTest, LoadedLaidStateHidesTheParts)
{
    PhysicalWorld world;
    Bridgelayer source;
    source.mBridgeLaid = true;
    std::ostringstream out;
    ASSERT_TRUE(source.SaveState(out));
    std::ostringstream text;
    ASSERT_TRUE(source.DumpState(text));
    for (int form = 0; form < 2; ++form) {
        PartsKit kit(kWolverineParts);
        Bridgelayer loaded;
        loaded.mModelKit = &kit.mKit;
        std::istringstream in(form == 0 ? out.str() : text.str());
        ASSERT_TRUE(form == 0 ? loaded.LoadState(in) : loaded.ReadState(in));
        EXPECT_TRUE(loaded.mBridgeLaid);
        EXPECT_FALSE(kit.Part("Bridge1")->mVisible) << form;
        EXPECT_FALSE(kit.Part("Bridge2")->mVisible) << form;
        EXPECT_TRUE(kit.Part("Jack")->mVisible) << form;
        loaded.mModelKit = nullptr;
    }
}

} // namespace
