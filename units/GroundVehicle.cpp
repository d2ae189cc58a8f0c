/*
 * Keeps a ground vehicle's drive inputs and passes them to the shared grounddrive functions for
 * commands, shadow and storage. For storage, SavedValues gathers the five values and
 * TakeSavedValues puts them back, reaching the pieces through the derived class's
 * ConcealmentPieces. Each of the four state methods runs Actor's part first and stops if that
 * fails, so the base's data comes ahead of these values in the stream.
 */
#include "units/GroundVehicle.h"

#include "units/ShadowSprite.h"

GroundVehicle::GroundVehicle() = default;

// mShadow is left out and starts empty, since a unique_ptr cannot be copied. The copy draws no
// shadow until MakeShadow is called on it; DrawShadow accepts the null pointer.
GroundVehicle::GroundVehicle(const GroundVehicle& other)
    : Actor(other), mThrottle(other.mThrottle), mSteering(other.mSteering), mBrake(other.mBrake),
      mTreadTime(other.mTreadTime)
{
}

// Defined here, where ShadowSprite is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
GroundVehicle::~GroundVehicle() = default;

void GroundVehicle::SetBrake(bool brake)
{
    mBrake = brake;
}

void GroundVehicle::DriveCommand(int command)
{
    // The kept inputs go in as the base of the step, and the results come back through the
    // vehicle's setters, SetBrake among them.
    grounddrive::ApplyDriveCommand(*this, command, mThrottle, mSteering);
}

void GroundVehicle::MakeShadow(float factor)
{
    mShadow = grounddrive::MakeShadow(*this, factor);
}

void GroundVehicle::DrawShadow(int32_t pass, float lengthDivisor, float widthDivisor)
{
    grounddrive::DrawShadow(*this, mShadow.get(), pass, lengthDivisor, widthDivisor);
}

// ---- state streams ----

grounddrive::SavedInputs GroundVehicle::SavedValues() const
{
    return {mThrottle, mSteering, mBrake, GetConcealmentPieces(), mTreadTime};
}

void GroundVehicle::TakeSavedValues(const grounddrive::SavedInputs& values)
{
    mThrottle = values.throttle;
    mSteering = values.steering;
    mBrake = values.brake;
    // The accessor returns a reference, so this assignment writes the derived class's own field.
    ConcealmentPieces() = values.pieces;
    mTreadTime = values.treadTime;
}

bool GroundVehicle::SaveState(std::ostream& out)
{
    if (!Actor::SaveState(out))
        return false;
    grounddrive::WriteBinary(out, SavedValues());
    return out.good();
}

bool GroundVehicle::LoadState(std::istream& in)
{
    if (!Actor::LoadState(in))
        return false;
    // Starts from the current values, which ReadBinary leaves alone on failure. Actor's part has
    // already been loaded by then and is not undone.
    grounddrive::SavedInputs values = SavedValues();
    if (!grounddrive::ReadBinary(in, values))
        return false;
    TakeSavedValues(values);
    return true;
}

bool GroundVehicle::DumpState(std::ostream& out)
{
    if (!Actor::DumpState(out))
        return false;
    grounddrive::WriteText(out, SavedValues());
    return true;
}

bool GroundVehicle::ReadState(std::istream& in)
{
    if (!Actor::ReadState(in))
        return false;
    grounddrive::SavedInputs values = SavedValues();
    if (!grounddrive::ReadText(in, values))
        return false;
    TakeSavedValues(values);
    return true;
}
