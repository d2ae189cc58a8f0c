#include "game/WorldChecksum.h"

#include <bit>
#include <ostream>
#include <streambuf>

#include "app/GameApp.h"
#include "core/Clock.h"
#include "core/RandomGenerator.h"
#include "core/SimpleRandom.h"
#include "game/Arbiter.h"
#include "game/RulesEngine.h"
#include "orders/Order.h"
#include "orders/PlatoonOrderController.h"
#include "orders/VehicleOrderController.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"
#include "world/PhysicalObject.h"

namespace {

constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// Folds every byte written through it into a 64-bit FNV-1a hash, so the
// stored forms that the journal writers produce are hashed without being
// kept.
class HashingBuffer : public std::streambuf
{
  public:
    uint64_t mHash = kFnvOffset;

    void Add(uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            AddByte(static_cast<unsigned char>(value >> shift));
    }
    void Add(float value) { Add(std::bit_cast<uint32_t>(value)); }
    void Add(const Vector3& v)
    {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    void Add(const Quat& q)
    {
        Add(q.x);
        Add(q.y);
        Add(q.z);
        Add(q.w);
    }
    void Add(const String& text)
    {
        xsputn(text, text.Length());
        AddByte(0);
    }

  protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            AddByte(static_cast<unsigned char>(traits_type::to_char_type(c)));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* bytes, std::streamsize count) override
    {
        for (std::streamsize i = 0; i < count; ++i)
            AddByte(static_cast<unsigned char>(bytes[i]));
        return count;
    }

  private:
    void AddByte(unsigned char byte)
    {
        mHash ^= byte;
        mHash *= kFnvPrime;
    }
};

// The queue's length and each order's stored form, front first.
void AddQueue(HashingBuffer& hash, std::ostream& out, const OrderQueue* queue)
{
    if (queue == nullptr) {
        hash.Add(0xFFFFFFFFu);
        return;
    }
    hash.Add(queue->GetLength());
    for (const auto& order : queue->mOrders)
        order->WriteBinary(out);
}

void AddObject(HashingBuffer& hash, std::ostream& out, GameObject& object)
{
    hash.Add(object.mId);
    hash.Add(object.mTemplateName);
    hash.Add(static_cast<uint32_t>(object.mForce));
    hash.Add(object.mPosition);
    hash.Add(object.mHeading);
    hash.Add(object.mOrientation);
    if (const auto* physical = dynamic_cast<const PhysicalObject*>(&object)) {
        hash.Add(physical->mVelocity);
        hash.Add(static_cast<uint32_t>(physical->mDamageState));
        hash.Add(static_cast<uint32_t>(physical->mHitPoints));
    }
    if (const auto* platoon = dynamic_cast<const Unit*>(&object))
        AddQueue(hash, out, platoon->mOrderController.get());
    if (const auto* vehicle = dynamic_cast<const Actor*>(&object))
        AddQueue(hash, out, vehicle->mController);
}

// A generator's whole state, read from a copy: a full turn of its lag table
// brings every word into the draws, and the original is left untouched.
void AddGenerator(HashingBuffer& hash, const RandomGenerator* generator)
{
    if (generator == nullptr) {
        hash.Add(0u);
        return;
    }
    RandomGenerator copy = *generator;
    for (int i = 0; i < RandomGenerator::kStateWords; ++i)
        hash.Add(copy.Next());
}

bool AddWorld(HashingBuffer& hash)
{
    GameApp* app = gGameApp;
    if (app == nullptr || app->mObjectManager == nullptr || app->mArbiter == nullptr ||
        app->mRulesEngine == nullptr)
        return false;
    std::ostream out(&hash);
    // Effects are left out: each machine makes those its options and its
    // mission's templates allow, and they only show what happens. Shells and
    // bombs in flight count; a journal keeps them.
    for (GameObject* object : app->mObjectManager->GetAllObjects()) {
        if (!ObjectManager::IsEffect(*object))
            AddObject(hash, out, *object);
    }
    app->mArbiter->mScriptVM.WriteState(out);
    app->mRulesEngine->WriteJournal(out);
    return true;
}

} // namespace

uint64_t WorldChecksum::OfJournal()
{
    HashingBuffer hash;
    return AddWorld(hash) ? hash.mHash : 0;
}

uint64_t WorldChecksum::OfBattle()
{
    HashingBuffer hash;
    if (!AddWorld(hash))
        return 0;
    const Clock* clock = gGameApp->mClock;
    hash.Add(clock != nullptr ? clock->mGameTime : 0.0f);
    AddGenerator(hash, gGameApp->mRandom);
    AddGenerator(hash, &gStaticRandom);
    hash.Add(SimpleRandom::SharedState());
    return hash.mHash;
}
