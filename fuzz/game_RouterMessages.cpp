// Feeds the single-player router's delivery arbitrary routing kinds, message
// numbers, and targets and arguments of any type and value, in a small world
// of forces, objects, players and (when the input asks) a network session:
// the lobby and load messages from another machine included.
//
// Input: one byte choosing the session (mode and server flag, a session
// object or none, whether the loading screen shows), then records of
// kind (1 byte, signed), number (2 bytes, signed), target, first and second
// argument; each argument is a type byte followed by its value (see ReadArg).
#include "QuietLog.h"
#include "app/GameApp.h"
#include "game/Force.h"
#include "game/MessageArg.h"
#include "game/Router.h"
#include "game/RulesEngine.h"
#include "net/MultiplayerSession.h"
#include "screens/ScreenSwitcher.h"
#include "world/GameObject.h"
#include "world/ObjectManager.h"
#include "core/Quat.h"
#include "core/String.h"
#include "core/Vector2.h"
#include "core/Vector3.h"
#include "world/WorldAccess.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

class Input
{
public:
    Input(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    bool More() const { return mPos < mSize; }
    uint8_t Byte() { return mPos < mSize ? mData[mPos++] : 0; }
    uint32_t Bits32()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(Byte()) << (8 * i);
        return value;
    }
    float Float()
    {
        const uint32_t bits = Bits32();
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    std::string Text()
    {
        const size_t length = Byte();
        std::string text;
        while (text.size() < length && More())
            text += static_cast<char>(Byte());
        return text;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

class FuzzObject : public GameObject
{
public:
    GameObject* Clone() const override { return new FuzzObject(*this); }
    int HandleMessage(int, MessageArg*, MessageArg*) override { return 1; }
};

class FuzzSession : public MultiplayerSession
{
public:
    void Shutdown() override { mShuttingDown = true; }
    void SetGameState(int) override {}
    void Update() override {}
};

// Objects the harness owns, so that object targets stay valid even after a
// game end has unloaded the world.
struct OwnedObjects
{
    FuzzObject mShared;
    FuzzObject mLocal;
};

// Type byte, then the value: network id 1 byte; int, unsigned, float 4
// bytes; Vector3 12, Vector2 8, Quat 16; text a length byte and the bytes;
// object one byte choosing one of the harness's objects or none.
MessageArg ReadArg(Input& in, OwnedObjects& owned)
{
    MessageArg arg;
    switch (in.Byte() % 10) {
    case kArgNetworkID: arg.SetNetworkID(static_cast<int8_t>(in.Byte())); break;
    case kArgInt: arg.SetInt(static_cast<int32_t>(in.Bits32())); break;
    case kArgUnsigned: arg.SetUnsigned(in.Bits32()); break;
    case kArgFloat: arg.SetFloat(in.Float()); break;
    case kArgVector3: {
        const float x = in.Float();
        const float y = in.Float();
        arg.SetVector3(Vector3(x, y, in.Float()));
        break;
    }
    case kArgVector2: {
        const float x = in.Float();
        arg.SetVector2(Vector2(x, in.Float()));
        break;
    }
    case kArgQuat: {
        const float x = in.Float();
        const float y = in.Float();
        const float z = in.Float();
        arg.SetQuat(Quat(x, y, z, in.Float()));
        break;
    }
    case kArgString: arg.SetString(in.Text().c_str()); break;
    case kArgObject: {
        const uint8_t which = in.Byte() % 3;
        arg.SetObject(which == 0 ? nullptr : (which == 1 ? &owned.mShared : &owned.mLocal));
        break;
    }
    default: break;
    }
    return arg;
}

// The world of one input, current while it lives.
class World
{
public:
    explicit World(uint8_t setup) : mSavedApp(gGameApp)
    {
        gGameApp = &mApp;
        mApp.mRulesEngine = &mRules;
        const int mode = setup % 3;
        mRules.SetSessionMode(mode, (setup & 0x04) != 0);
        mRules.ResetForces(3);
        for (int slot = 1; slot <= 3; ++slot)
            mRules.CreateForce(slot, slot == 2 ? 2 : 1, "Force", slot == 3);
        mRules.SetForceTeam(1, 1);
        mRules.SetForceTeam(2, 2);
        mRules.GetForce(1)->mSelectedPlatoon = 6;
        mRules.AddPlayer(0, "Host");
        mRules.AddPlayer(1, "Guest");

        mApp.mObjectManager = new ObjectManager;
        for (const uint32_t id : {6u, 7u, 0x80000002u}) {
            auto* object = new FuzzObject;
            object->mId = id;
            mApp.mObjectManager->RegisterObject(object);
        }
        mOwned.mShared.mId = 5;
        mOwned.mLocal.mId = 0x80000001u;

        if (setup & 0x08) {
            auto* session = new FuzzSession;
            session->mValid = true;
            mApp.mSession = session;
        }
        if (setup & 0x10) {
            mApp.mScreenSwitcher = new ScreenSwitcher;
            mApp.mScreenSwitcher->mCurrentIndex = ScreenSwitcher::kLoadScreen;
        }
        if (setup & 0x20)
            mApp.mState = kStateBattle;
    }
    ~World()
    {
        mApp.mRulesEngine = nullptr;
        mApp.Shutdown();
        gGameApp = mSavedApp;
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    GameApp mApp;
    RulesEngine mRules;
    OwnedObjects mOwned;

private:
    GameApp* mSavedApp;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietLog();

    Input in(data, size);
    World world(in.Byte());
    Router router;
    // A bounded number of records per input keeps each run short.
    for (int record = 0; record < 64 && in.More(); ++record) {
        const int kind = static_cast<int8_t>(in.Byte());
        const int number = static_cast<int16_t>(in.Byte() | (in.Byte() << 8));
        MessageArg target = ReadArg(in, world.mOwned);
        MessageArg a1 = ReadArg(in, world.mOwned);
        MessageArg a2 = ReadArg(in, world.mOwned);
        router.Deliver(kind, &target, number, &a1, &a2);
        router.Update(0.1f);
    }
    return 0;
}
