// The five vehicle kinds as objects: made by the class table, their
// template records and their stored forms, including damaged and hostile
// ones.
#include <cstdio>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "fixtures/VehicleRecords.h"
#include "units/Bridgelayer.h"
#include "units/FixedWing.h"
#include "units/RotaryWing.h"
#include "units/Tracked.h"
#include "units/Wheeled.h"
#include "world/ObjectClassRegistry.h"
#include "world/PhysicalTestWorld.h"

namespace {

using fixtures::VehicleKind;
using physicaltest::PhysicalWorld;

// The looping tests reach a kind through this list alone. A kind added here also needs a case in
// OwnStateSize: the fallback size of 0 would let ShortStatesFail pass without trying a single cut.
constexpr VehicleKind kKinds[] = {VehicleKind::kTracked, VehicleKind::kBridgelayer, VehicleKind::kWheeled,
                                  VehicleKind::kRotaryWing, VehicleKind::kFixedWing};

std::unique_ptr<Actor> Make(VehicleKind kind)
{
    GameObject* made = CreateObjectByClassName(fixtures::VehicleClassName(kind));
    auto* vehicle = dynamic_cast<Actor*>(made);
    // The cast gives null both for no object and for an object that is not an Actor. Deleting
    // frees the second and does nothing for the first, so the caller gets either an owned Actor or
    // null.
    if (vehicle == nullptr)
        delete made;
    return std::unique_ptr<Actor>(vehicle);
}

// The bytes of each kind's own saved fields, after Actor's state.
size_t OwnStateSize(VehicleKind kind)
{
    // The sizes are counted by hand from the stored fields, a float taking 4 bytes and a flag 1.
    // They must change together with a kind's saved fields, because two tests cut states by them.
    switch (kind) {
    case VehicleKind::kTracked:
    case VehicleKind::kWheeled:
        // Four floats and the brake flag: 4 * 4 + 1.
        return 17;
    case VehicleKind::kBridgelayer:
        // The 17 bytes of the tracked fields come first, then two flags and two floats: 2 + 8 =
        // 10, together 27.
        return 17 + 10;
    case VehicleKind::kRotaryWing:
        // Four floats and the control flag, two vectors of 12 bytes each, then two floats: 49 in
        // all.
        return 17 + 24 + 8;
    case VehicleKind::kFixedWing:
        // Three floats and two vectors, 36 bytes; this kind stores no flag.
        return 12 + 24;
    }
    return 0;
}

// The bytes the kind adds after those of its base kind.
size_t NewestStateSize(VehicleKind kind)
{
    // For a Bridgelayer this is the last 10 of its 27 bytes. The tracked 17 before them may
    // already have been taken in when a load fails, so ShortStatesFail can't expect those to be
    // unchanged.
    return kind == VehicleKind::kBridgelayer ? 10 : OwnStateSize(kind);
}

// Gives the kind's own saved fields values that differ from the defaults.
void Scribble(Actor& vehicle)
{
    // These are separate ifs, not an else chain, because a Bridgelayer is also a Tracked and needs
    // both blocks.
    if (auto* t = dynamic_cast<Tracked*>(&vehicle)) {
        t->mThrottle = 0.5f;
        t->mSteering = -1.25f;
        t->mBrake = true;
        // Must lie within the 0 to 8 that loading holds this count to; a value such as 9 would
        // come back as 8 and break the round trip.
        t->mDigIn = 4.5f;
        t->mTreadTime = 12.25f;
    }
    if (auto* b = dynamic_cast<Bridgelayer*>(&vehicle)) {
        b->mBridgeLaid = true;
        b->mBridgeAnimating = true;
        b->mBridgeClock = 2.75f;
        // Loading reduces the direction to +1 or -1, so only -1 both differs in sign from the
        // positive case and survives unchanged.
        b->mBridgeDirection = -1.0f;
    }
    if (auto* w = dynamic_cast<Wheeled*>(&vehicle)) {
        w->mThrottle = -0.5f;
        w->mSteering = 0.75f;
        w->mBrake = true;
        w->mCamoNet = 8.0f;
        w->mTreadTime = 3.5f;
    }
    if (auto* r = dynamic_cast<RotaryWing*>(&vehicle)) {
        r->mClimb = -0.25f;
        r->mTailRotorInput = 0.5f;
        r->mThrottle = 0.125f;
        r->mLateral = 0.75f;
        r->mControlFlag = true;
        r->mSpareVector1 = Vector3(1, 2, 3);
        r->mSpareVector2 = Vector3(-4, 5.5f, 6);
        r->mSpareValue1 = 7.0f;
        r->mSpareValue2 = 8.5f;
    }
    if (auto* f = dynamic_cast<FixedWing*>(&vehicle)) {
        f->mThrottle = 1.0f;
        f->mSteering = -0.5f;
        f->mVerticalControl = 0.25f;
        f->mSpareVector1 = Vector3(9, 8, 7);
        f->mSpareVector2 = Vector3(0.5f, 0.25f, -1);
    }
}

std::string Saved(Actor& vehicle)
{
    // A failed save marks the test as failed but does not stop it; the caller still gets whatever
    // was written up to then.
    std::ostringstream out;
    EXPECT_TRUE(vehicle.SaveState(out));
    return out.str();
}

std::string Dumped(Actor& vehicle)
{
    std::ostringstream out;
    EXPECT_TRUE(vehicle.DumpState(out));
    return out.str();
}

TEST(VehicleKindsTest, ClassTableMakesEachKindWithItsFlags)
{
    struct Case
    {
        VehicleKind kind;
        uint32_t flags;
        bool wheeled;
    };
    const Case cases[] = {
        {VehicleKind::kTracked, kFlagActor | kFlagTracked, false},
        {VehicleKind::kBridgelayer, kFlagActor | kFlagTracked | kFlagBridgelayer, false},
        {VehicleKind::kWheeled, kFlagActor | kFlagWheeled, true},
        {VehicleKind::kRotaryWing, kFlagActor | kFlagRotaryWing, false},
        {VehicleKind::kFixedWing, kFlagActor | kFlagFixedWing, false},
    };
    for (const Case& c : cases) {
        const char* name = fixtures::VehicleClassName(c.kind);
        std::unique_ptr<Actor> vehicle = Make(c.kind);
        ASSERT_NE(vehicle, nullptr) << name;
        // The mask takes in the flags of all kinds, so a flag too many fails as surely as a
        // missing one. Bits outside the mask are not looked at.
        EXPECT_EQ(vehicle->mFlags & (kFlagActor | kFlagTracked | kFlagBridgelayer | kFlagWheeled | kFlagRotaryWing |
                                     kFlagFixedWing),
                  c.flags)
            << name;
        EXPECT_EQ(vehicle->IsWheeledVehicle(), c.wheeled) << name;
        // A clone is of the same kind.
        std::unique_ptr<GameObject> copy(vehicle->Clone());
        ASSERT_NE(copy, nullptr) << name;
        EXPECT_EQ(copy->mFlags & c.flags, c.flags) << name;
    }
}

// Templates keep the heavy body, clones of them get the field body.
TEST(VehicleKindsTest, BodiesOfTemplatesAndClones)
{
    struct Case
    {
        VehicleKind kind;
        float templateSpeed;
        float templateMass;
        float cloneSpeed;
        float cloneMass;
        float acceleration;
    };
    // Cloning cuts the tracked kinds and Wheeled to a third in both speed and mass, for example
    // 360 to 120 and 9000 to 3000. RotaryWing loses mass alone, and FixedWing keeps both.
    const Case cases[] = {
        {VehicleKind::kTracked, 90.0f, 90000.0f, 30.0f, 30000.0f, 6.0f},
        {VehicleKind::kBridgelayer, 90.0f, 90000.0f, 30.0f, 30000.0f, 6.0f},
        {VehicleKind::kWheeled, 360.0f, 9000.0f, 120.0f, 3000.0f, 7.5f},
        {VehicleKind::kRotaryWing, 1000.0f, 9000.0f, 1000.0f, 3000.0f, 30.0f},
        {VehicleKind::kFixedWing, 1000.0f, 15000.0f, 1000.0f, 15000.0f, 10.0f},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Actor> vehicle = Make(c.kind);
        ASSERT_NE(vehicle, nullptr);
        // Set before cloning, so that the last check of the loop can tell whether the clone took
        // its acceleration from this object.
        vehicle->mMaxAcceleration = c.acceleration;
        EXPECT_FLOAT_EQ(vehicle->mMaxVelocity.x, c.templateSpeed) << fixtures::VehicleClassName(c.kind);
        EXPECT_FLOAT_EQ(vehicle->mMass, c.templateMass) << fixtures::VehicleClassName(c.kind);
        std::unique_ptr<GameObject> made(vehicle->Clone());
        auto* clone = dynamic_cast<Actor*>(made.get());
        ASSERT_NE(clone, nullptr);
        EXPECT_FLOAT_EQ(clone->mMaxVelocity.y, c.cloneSpeed) << fixtures::VehicleClassName(c.kind);
        EXPECT_FLOAT_EQ(clone->mMass, c.cloneMass) << fixtures::VehicleClassName(c.kind);
        EXPECT_FLOAT_EQ(clone->mMaxAcceleration, c.acceleration) << fixtures::VehicleClassName(c.kind);
    }
}

TEST(VehicleKindsTest, FreshKindsHaveTheirDefaults)
{
    Tracked tracked;
    EXPECT_FLOAT_EQ(tracked.mMaxAcceleration, 6.0f);
    Wheeled wheeled;
    EXPECT_FLOAT_EQ(wheeled.mMaxAcceleration, 7.5f);
    RotaryWing helicopter;
    EXPECT_FALSE(helicopter.mAtRest);
    EXPECT_TRUE(helicopter.mGroundClamp);
    EXPECT_FALSE(helicopter.mAlignToGround);
    EXPECT_FLOAT_EQ(helicopter.mLift, 5.0f);
    EXPECT_FLOAT_EQ(helicopter.mSpareValue2, 0.1f);
    FixedWing aeroplane;
    EXPECT_TRUE(aeroplane.mAtRest);
    EXPECT_TRUE(aeroplane.mGroundClamp);
    EXPECT_FALSE(aeroplane.mAlignToGround);
    EXPECT_FLOAT_EQ(aeroplane.mThrottle, 0.0f);
    aeroplane.mSpareValue1 = 3.0f;
    std::unique_ptr<GameObject> copy(aeroplane.Clone());
    // The clone's second spare value is expected to hold the source's first, here 3.0. The cast to
    // a reference throws if the clone is of another class.
    EXPECT_FLOAT_EQ(dynamic_cast<FixedWing&>(*copy).mSpareValue2, 3.0f);
}

// The bridgelayer and the helicopter append a float to Actor's record; a
// record cut anywhere in it fails.
TEST(VehicleKindsTest, TemplateTails)
{
    for (VehicleKind kind : kKinds) {
        fixtures::VehicleTemplateTail tail;
        tail.bridgeSpare = 2.5f;
        // Differs from the helicopter's default lift of 5.0, so finding 7.25 afterwards shows that
        // the tail was really read.
        tail.lift = 7.25f;
        fixtures::MissionWriter w;
        // The parts go out in the order in which ReadTemplate takes them: the physical object's
        // data, Actor's record, then the kind's tail.
        w.PhysicalObjectClassData({}, {}, {});
        fixtures::WriteActorTemplate(w, {});
        fixtures::WriteVehicleTemplateTail(w, kind, tail);
        const char* name = fixtures::VehicleClassName(kind);

        std::unique_ptr<Actor> vehicle = Make(kind);
        FILE* file = w.OpenForReading();
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(vehicle->ReadTemplate(file)) << name;
        std::fclose(file);
        EXPECT_FLOAT_EQ(vehicle->mMaxSpeed, 30.0f) << name;
        if (auto* b = dynamic_cast<Bridgelayer*>(vehicle.get())) {
            EXPECT_FLOAT_EQ(b->mBridgeSpare, 2.5f);
        }
        if (auto* r = dynamic_cast<RotaryWing*>(vehicle.get())) {
            EXPECT_FLOAT_EQ(r->mLift, 7.25f);
            EXPECT_TRUE(r->mGroundClamp);
        }

        const bool hasTail = kind == VehicleKind::kBridgelayer || kind == VehicleKind::kRotaryWing;
        if (!hasTail)
            continue;
        // Four bytes less removes the whole tail float; one byte less leaves three of its four
        // bytes.
        for (size_t keep : {w.Size() - 4, w.Size() - 1}) {
            // Cutting changes the writer itself, so each length starts from a copy of the complete
            // record.
            fixtures::MissionWriter cut = w;
            cut.CutAt(keep);
            std::unique_ptr<Actor> again = Make(kind);
            FILE* short_file = cut.OpenForReading();
            ASSERT_NE(short_file, nullptr);
            EXPECT_FALSE(again->ReadTemplate(short_file)) << name << " cut at " << keep;
            std::fclose(short_file);
        }
    }
}

// Both stored forms give back every field of the kind; writing what was
// read gives the same bytes.
TEST(VehicleKindsTest, StatesRoundTrip)
{
    PhysicalWorld world;
    for (VehicleKind kind : kKinds) {
        const char* name = fixtures::VehicleClassName(kind);
        std::unique_ptr<Actor> source = Make(kind);
        Scribble(*source);
        const std::string binary = Saved(*source);
        const std::string text = Dumped(*source);

        std::unique_ptr<Actor> loaded = Make(kind);
        std::istringstream in(binary);
        ASSERT_TRUE(loaded->LoadState(in)) << name;
        // Comparing whole saves checks every stored field without naming it. Since Scribble moved
        // the fields off their defaults, one that the load skipped would show up as different
        // bytes.
        EXPECT_EQ(Saved(*loaded), binary) << name;
        // The load must consume exactly what the save wrote, or whatever followed in the same
        // stream would be read from the wrong place.
        EXPECT_EQ(in.peek(), std::char_traits<char>::eof()) << name << ": bytes left over";

        // A new object, so that values from the binary load can't hide a field that the text form
        // fails to restore.
        std::unique_ptr<Actor> read = Make(kind);
        std::istringstream textIn(text);
        ASSERT_TRUE(read->ReadState(textIn)) << name;
        EXPECT_EQ(Dumped(*read), text) << name;
    }
}

// A binary state cut anywhere in the kind's own fields fails and leaves
// the fields the kind adds to its base as they were.
TEST(VehicleKindsTest, ShortStatesFail)
{
    PhysicalWorld world;
    for (VehicleKind kind : kKinds) {
        const char* name = fixtures::VehicleClassName(kind);
        std::unique_ptr<Actor> source = Make(kind);
        Scribble(*source);
        const std::string binary = Saved(*source);
        const size_t own = OwnStateSize(kind);
        // Keeps the subtraction in the loop from wrapping below zero, and shows that Actor's state
        // stands ahead of the kind's own.
        ASSERT_GT(binary.size(), own) << name;
        std::unique_ptr<Actor> fresh = Make(kind);
        const std::string before = Saved(*fresh);
        // Runs from one missing byte to the loss of all the kind's own fields. For a Bridgelayer,
        // drops of 1 to 10 end within the bridge fields and 11 to 27 within the tracked ones.
        for (size_t drop = 1; drop <= own; ++drop) {
            std::unique_ptr<Actor> loaded = Make(kind);
            std::istringstream in(binary.substr(0, binary.size() - drop));
            EXPECT_FALSE(loaded->LoadState(in)) << name << " short by " << drop;
            const size_t newest = NewestStateSize(kind);
            const std::string after = Saved(*loaded);
            // The source was scribbled, so a kind that assigned fields before it had read them all
            // would differ here from the untouched defaults.
            EXPECT_EQ(after.substr(after.size() - newest), before.substr(before.size() - newest))
                << name << " " << drop;
        }
    }
}

// Stored piece counts drive the drawing loops: a hostile count is held to
// the ring, a stored bridge direction is +1 or -1 and a stored clock a
// number.
TEST(VehicleKindsTest, HostileStatesAreHeldToSaneValues)
{
    PhysicalWorld world;
    struct Case
    {
        const char* name;
        float pieces;
        float expectedPieces;
        float clock;
        float direction;
        float expectedClock;
        float expectedDirection;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The count is clamped to 0 to 8, with NaN giving 0. The direction keeps just its sign, so
    // -0.5 becomes -1 and NaN becomes +1. A finite clock stays as it is, even 1e30 or -2, while
    // NaN and infinity become 0.
    const Case cases[] = {
        {"huge", 1e30f, 8.0f, 1e30f, 1e30f, 1e30f, 1.0f},
        {"negative", -5.0f, 0.0f, -2.0f, -0.5f, -2.0f, -1.0f},
        {"not a number", nan, 0.0f, nan, nan, 0.0f, 1.0f},
        {"infinite", inf, 8.0f, inf, -inf, 0.0f, -1.0f},
    };
    for (const Case& c : cases) {
        Bridgelayer source;
        fixtures::MissionWriter w;
        w.Bytes([&] {
            const std::string base = Saved(source);
            const size_t own = OwnStateSize(VehicleKind::kBridgelayer);
            // Keeps Actor's part of a genuine save and drops the last 27 bytes, which the two
            // writes below replace with the case's values in the same order.
            return std::vector<uint8_t>(base.begin(), base.end() - static_cast<std::ptrdiff_t>(own));
        }());
        fixtures::WriteGroundVehicleState(w, {0.0f, 0.0f, false, c.pieces, 0.0f});
        fixtures::WriteBridgelayerState(w, {false, true, c.clock, c.direction});
        const std::vector<uint8_t> bytes = w.Data();
        Bridgelayer loaded;
        std::istringstream in(std::string(bytes.begin(), bytes.end()));
        // Bad values are corrected and don't make the load fail, unlike a state that is too short.
        ASSERT_TRUE(loaded.LoadState(in)) << c.name;
        EXPECT_FLOAT_EQ(loaded.mDigIn, c.expectedPieces) << c.name;
        // NaN compares equal to nothing, so a NaN clock that got through the load would fail this
        // check too.
        EXPECT_FLOAT_EQ(loaded.mBridgeClock, c.expectedClock) << c.name;
        EXPECT_FLOAT_EQ(loaded.mBridgeDirection, c.expectedDirection) << c.name;
    }
}

} // namespace
