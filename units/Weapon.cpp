/*
 * Holds a vehicle's weapon: its template values, its saved forms, the angles of its turret and
 * barrel, and the messages that make it fire. ReadTemplate fills the fields, SaveState and
 * LoadState carry most of them in binary, and DumpState and ReadState carry the same ones as text.
 * Both state readers fill a temporary Weapon, and CopyStoredFields takes its values over once the
 * record has proved complete. Later binary forms also hold the aim; its part poses wait in
 * mSavedAim until LinkAfterLoad can reach the vehicle's kit. Fire messages are accepted only while
 * the weapon is attached and has an owner.
 */
#include "units/Weapon.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "common/renderer/KitModel.h"
#include "common/renderer/ModelKit.h"
#include "core/Clock.h"
#include "core/LogStream.h"
#include "core/MathConstants.h"
#include "core/MathStream.h"
#include "core/StoredPlace.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "sound/ZemvaraSoundManager.h"
#include "units/Actor.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"
#include "world/TemplateFields.h"
#include "world/WorldAccess.h"

namespace {

// Degrees per radian, as the template's angles are divided by it.
constexpr float kDegreesPerRadian = 180.0f / kPi;
// Applied once, at the end of ReadTemplate: a template value of 50 is kept as 150. The
// constructor's default of 150 is already the final value and is not scaled.
constexpr float kMotionReferenceScale = 3.0f;

// "''" (or any name beginning with it) is no name.
bool IsNoneName(const char* name)
{
    // The second character is looked at only when the first is a quote, so an empty name is not
    // read past its end.
    return name[0] == '\'' && name[1] == '\'';
}

// A template name with '_' read as a blank; "''" leaves it empty.
String BlankedName(TemplateName& name)
{
    if (IsNoneName(name))
        return String("");
    // Works in the caller's buffer, so the name with its underscores is gone afterwards.
    // "Muzzle_Tip" becomes "Muzzle Tip", the way the constructor's default spells it.
    for (char* c = name; *c != 0; ++c) {
        if (*c == '_')
            *c = ' ';
    }
    return String(name);
}

// The failure text names the field, since the template reader itself only reports true or false.
bool ReadNameField(FILE* file, TemplateName& name, const char* failure)
{
    if (ReadTemplateName(file, name))
        return true;
    gLogStream << failure << "\n";
    gLogStream.Flush();
    return false;
}

// Binary state names: 32 bytes, zero-padded; a 32-character name has no NUL.
void WriteStateName(std::ostream& out, const String& name)
{
    char bytes[kTemplateNameSize] = {};
    const char* text = Weapon::NameText(name);
    // A longer name is cut to the field's width, so the fields behind it keep their places.
    // "Barrel" takes 6 bytes and leaves 26 zeros.
    std::memcpy(bytes, text, std::min(std::strlen(text), sizeof bytes));
    out.write(bytes, sizeof bytes);
}

bool ReadStateName(std::istream& in, String& name)
{
    // The extra byte is not read into and stays zero, which ends a name that fills all 32 bytes.
    char bytes[kTemplateNameSize + 1] = {};
    // On a short read the name keeps its old value and the stream is left failed, which LoadState
    // relies on.
    if (!in.read(bytes, kTemplateNameSize))
        return false;
    name = bytes;
    return true;
}

// Text state names stand on a line of their own and may hold blanks. After
// a number the rest of its line is skipped first. Longer lines are cut to
// 32 characters.
bool ReadTextName(std::istream& in, String& name, bool afterNumber)
{
    // Extracting a number leaves its line break unread. Without this step, getline after "1.5"
    // would return the empty rest of that line instead of the name below it.
    if (afterNumber)
        in.ignore(1 << 20, '\n');
    std::string line;
    if (!std::getline(in, line))
        return false;
    // Text with carriage returns before its line breaks would otherwise give names that match no
    // part.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() > static_cast<size_t>(kTemplateNameSize))
        line.resize(kTemplateNameSize);
    name = line.c_str();
    return true;
}

void WriteTextName(std::ostream& out, const String& name)
{
    // An empty name still gets its line, which keeps the values after it in step with ReadState.
    out << Weapon::NameText(name) << '\n';
}

} // namespace

// The row is the formation and the column the vehicle's slot: formation 2 gives slot 3 an offset
// of 1.2. IdleOffset checks both against 4, so a change of size here needs a change there.
const float Weapon::kIdleOffsets[5][5] = {
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 0.3f, -0.3f},
    {0.0f, 0.6f, -0.6f, 1.2f, -1.2f},
    {0.0f, 0.9f, -0.9f, 0.9f, -0.9f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};

// Angles are given in radians straight away: the barrel may move from -30 to 60 degrees, and both
// rates are 9 degrees. The names and numbers stand until a template or a state replaces them.
Weapon::Weapon()
    : mEmittorName("Muzzle Tip"), mRotatorName("Turret"), mRotatorMin(0.0f), mRotatorMax(kTwoPi),
      mRotatorRate(0.05f * kPi), mElevatorName("Barrel"), mElevatorMin(-kPi / 6.0f), mElevatorMax(kPi / 3.0f),
      mElevatorRate(0.05f * kPi), mMinRange(0), mMaxRange(1000), mSalvoSize(1), mReloadTime(3.0f), mSpareValue(1),
      mFixedRotator(true), mMountedOnMainWeapon(true), mSlavedToMainWeapon(true), mDamageKind(0), mDamage(0),
      mFiringSound(""), mKind(kWeaponGun), mMuzzleFlashTemplate("MuzzleFlash"), mMuzzleFlashScale(1.0f),
      mNumberedEmittors(false), mMotionReference(150.0f), mFiringSoundBuffer(nullptr), mDesiredYaw(0.0f),
      mDesiredPitch(0.0f), mRotatorOnTarget(false), mElevatorOnTarget(false), mRotatorPart(nullptr),
      mElevatorPart(nullptr), mSlavedRotatorPart(nullptr), mSlavedElevatorPart(nullptr), mLastFireTime(0.0f),
      mEmittorCounter(0), mOwner(nullptr), mOwnerId(kNoObjectId), mUnit(nullptr), mPlatoonForce(nullptr)
{
    // Until this becomes true, HandleMessage turns fire messages away.
    mAttached = false;
    mFlags |= kFlagWeapon;
}

// Copies what comes from the template and starts everything live afresh: sound buffer, aim, parts,
// owner and last shot. The buffer must not be shared, because each destructor releases its own and
// a shared one would be released twice. LoadState and ReadState depend on this too, as they make
// and destroy a copy. A new template field has to be added to this list.
Weapon::Weapon(const Weapon& other)
    : GameObject(other), mEmittorName(other.mEmittorName), mRotatorName(other.mRotatorName),
      mRotatorMin(other.mRotatorMin), mRotatorMax(other.mRotatorMax), mRotatorRate(other.mRotatorRate),
      mElevatorName(other.mElevatorName), mElevatorMin(other.mElevatorMin), mElevatorMax(other.mElevatorMax),
      mElevatorRate(other.mElevatorRate), mMinRange(other.mMinRange), mMaxRange(other.mMaxRange),
      mSalvoSize(other.mSalvoSize), mReloadTime(other.mReloadTime), mSpareValue(other.mSpareValue),
      mFixedRotator(other.mFixedRotator), mMountedOnMainWeapon(other.mMountedOnMainWeapon),
      mSlavedToMainWeapon(other.mSlavedToMainWeapon), mDamageKind(other.mDamageKind), mDamage(other.mDamage),
      mFiringSound(other.mFiringSound), mKind(other.mKind), mMuzzleFlashTemplate(other.mMuzzleFlashTemplate),
      mMuzzleFlashScale(other.mMuzzleFlashScale), mNumberedEmittors(other.mNumberedEmittors),
      mMotionReference(other.mMotionReference), mFiringSoundBuffer(nullptr), mDesiredYaw(0.0f), mDesiredPitch(0.0f),
      mRotatorOnTarget(false), mElevatorOnTarget(false), mRotatorPart(nullptr), mElevatorPart(nullptr),
      mSlavedRotatorPart(nullptr), mSlavedElevatorPart(nullptr), mLastFireTime(0.0f), mEmittorCounter(0),
      mOwner(nullptr), mOwnerId(kNoObjectId), mUnit(nullptr), mPlatoonForce(nullptr)
{
    // A clone waits, as a new weapon does, for a vehicle to adopt it.
    mAttached = false;
    mFlags |= kFlagWeapon;
}

Weapon::~Weapon()
{
    ZemvaraSoundManager* sounds = WorldSounds();
    // A sound manager may no longer exist when the weapon goes; then there is nothing to give the
    // buffer back to.
    if (mFiringSoundBuffer != nullptr && sounds != nullptr)
        sounds->ReleaseSound(mFiringSoundBuffer);
    mFiringSoundBuffer = nullptr;
}

// Gives null when there is no memory for the new weapon, so the caller has to check. The caller
// owns the result.
GameObject* Weapon::Clone() const
{
    return new (std::nothrow) Weapon(*this);
}

void Weapon::BindResources(FILE*)
{
}

// Sets the members as it goes, so after a false return the weapon is partly filled. The order of
// the reads is the order of the values in the template.
bool Weapon::ReadTemplate(FILE* file)
{
    if (!GameObject::ReadTemplate(file))
        return false;
    TemplateName name;
    if (!ReadNameField(file, name, "Error reading Emittor"))
        return false;
    mEmittorName = BlankedName(name);
    if (!ReadNameField(file, name, "Error reading Rotator"))
        return false;
    mRotatorName = BlankedName(name);
    if (!ReadTemplateFloat(file, mRotatorMin) || !ReadTemplateFloat(file, mRotatorMax) ||
        !ReadTemplateFloat(file, mRotatorRate))
        return false;
    // The template holds degrees while the weapon works in radians: 90 becomes about 1.571. The
    // rate is converted in the same way.
    mRotatorMin /= kDegreesPerRadian;
    mRotatorMax /= kDegreesPerRadian;
    mRotatorRate /= kDegreesPerRadian;
    if (!ReadNameField(file, name, "Error reading Elevator"))
        return false;
    mElevatorName = BlankedName(name);
    if (!ReadTemplateFloat(file, mElevatorMin) || !ReadTemplateFloat(file, mElevatorMax) ||
        !ReadTemplateFloat(file, mElevatorRate))
        return false;
    mElevatorMin /= kDegreesPerRadian;
    mElevatorMax /= kDegreesPerRadian;
    mElevatorRate /= kDegreesPerRadian;

    // The switches are whole numbers in the template; any value but 0 means true.
    int32_t fixed = 0;
    int32_t mounted = 0;
    int32_t slaved = 0;
    if (!ReadTemplateInt32(file, mMinRange) || !ReadTemplateInt32(file, mMaxRange) ||
        !ReadTemplateInt32(file, mSalvoSize) || !ReadTemplateFloat(file, mReloadTime) ||
        !ReadTemplateInt32(file, mSpareValue) || !ReadTemplateInt32(file, fixed) ||
        !ReadTemplateInt32(file, mounted) || !ReadTemplateInt32(file, slaved) ||
        !ReadTemplateInt32(file, mDamageKind) || !ReadTemplateInt32(file, mDamage))
        return false;
    mFixedRotator = fixed != 0;
    mMountedOnMainWeapon = mounted != 0;
    mSlavedToMainWeapon = slaved != 0;

    // The firing sound keeps its underscores: file names may hold them.
    if (!ReadNameField(file, name, "Error reading FiringSound"))
        return false;
    mFiringSound = IsNoneName(name) ? String("") : String(name);
    if (!ReadTemplateInt32(file, mKind))
        return false;
    // "''" stays as read here and picks the machine-gun flash when firing.
    if (!ReadNameField(file, name, "Error reading Muzzle Flash Template name"))
        return false;
    // Stored without BlankedName, so underscores stay as they are, unlike in the part names.
    mMuzzleFlashTemplate = name;
    int32_t numbered = 0;
    if (!ReadTemplateFloat(file, mMuzzleFlashScale) || !ReadTemplateInt32(file, numbered) ||
        !ReadTemplateFloat(file, mMotionReference))
        return false;
    mNumberedEmittors = numbered != 0;
    mEmittorCounter = 0;
    mMotionReference *= kMotionReferenceScale;
    return true;
}

// The order must match LoadState. mNumberedEmittors and mMotionReference are not part of the
// record, so a loaded weapon keeps the ones it already had.
bool Weapon::SaveState(std::ostream& out)
{
    if (!GameObject::SaveState(out))
        return false;
    WriteStateName(out, mEmittorName);
    WriteStateName(out, mRotatorName);
    WriteFloatBinary(out, mRotatorMin);
    WriteFloatBinary(out, mRotatorMax);
    WriteFloatBinary(out, mRotatorRate);
    WriteStateName(out, mElevatorName);
    WriteFloatBinary(out, mElevatorMin);
    WriteFloatBinary(out, mElevatorMax);
    WriteFloatBinary(out, mElevatorRate);
    WriteStateInt32(out, mMinRange);
    WriteStateInt32(out, mMaxRange);
    WriteStateInt32(out, mSalvoSize);
    WriteFloatBinary(out, mReloadTime);
    WriteStateInt32(out, mSpareValue);
    WriteStateFlag(out, mFixedRotator);
    WriteStateFlag(out, mMountedOnMainWeapon);
    WriteStateFlag(out, mSlavedToMainWeapon);
    WriteStateInt32(out, mDamageKind);
    WriteStateInt32(out, mDamage);
    WriteStateName(out, mFiringSound);
    WriteStateInt32(out, mKind);
    WriteStateName(out, mMuzzleFlashTemplate);
    WriteFloatBinary(out, mMuzzleFlashScale);
    // Records of the first form end with the flash scale. LoadState makes the same test, and the
    // two must agree or one side would expect an aim the other did not write.
    if (ObjectManager::CurrentStateForm() > ObjectManager::kFirstStateForm)
        WriteAimState(out);
    return !out.fail();
}

namespace {

void WriteQuatBinary(std::ostream& out, const Quat& q)
{
    // The parts are named one by one, so the stored order is x, y, z, w whatever the layout of
    // Quat.
    for (float part : {q.x, q.y, q.z, q.w})
        WriteFloatBinary(out, part);
}

bool ReadQuatBinary(std::istream& in, Quat& q)
{
    for (float* part : {&q.x, &q.y, &q.z, &q.w})
        if (ReadFloatBinary(in, *part).fail() || !std::isfinite(*part))
            return false;
    return true;
}

} // namespace

// Finds a part in the owner's kit. Without an owner, a kit or a name there is nothing to search
// and the result is null.
const KitModel* Weapon::SavedPart(const String& name)
{
    Actor* vehicle = GetOwner();
    const char* text = name;
    if (vehicle == nullptr || vehicle->mModelKit == nullptr || text == nullptr || text[0] == '\0')
        return nullptr;
    return vehicle->mModelKit->FindPart(name);
}

void Weapon::WriteAimState(std::ostream& out)
{
    WriteFloatBinary(out, mDesiredYaw);
    WriteFloatBinary(out, mDesiredPitch);
    WriteStateFlag(out, mRotatorOnTarget);
    WriteStateFlag(out, mElevatorOnTarget);
    WriteStateInt32(out, mEmittorCounter);
    // A part is looked up on the first step that may turn it; one found
    // already steps otherwise than one not yet looked up.
    for (const KitModel* part : {mRotatorPart, mElevatorPart}) {
        // The flag comes first because the pose is optional: a part takes either a flag alone or a
        // flag and four floats. The rotator goes before the elevator.
        WriteStateFlag(out, part != nullptr);
        if (part != nullptr)
            WriteQuatBinary(out, part->mOrientation);
    }
}

// Gathers everything in a local SavedAim and changes the weapon only after the last check, so a
// bad record leaves the aim as it was.
bool Weapon::ReadAimState(std::istream& in)
{
    SavedAim aim;
    // The angles must be finite and the emittor counter must not be negative, even if the bytes
    // themselves could be read.
    bool ok = !ReadFloatBinary(in, aim.mYaw).fail() && !ReadFloatBinary(in, aim.mPitch).fail() &&
              std::isfinite(aim.mYaw) && std::isfinite(aim.mPitch) && ReadStateFlag(in, aim.mRotatorOnTarget) &&
              ReadStateFlag(in, aim.mElevatorOnTarget) && ReadStateInt32(in, aim.mEmittorCounter) &&
              aim.mEmittorCounter >= 0;
    // Index 0 is the rotator and 1 the elevator, as in WriteAimState and LinkAfterLoad.
    for (int i = 0; ok && i < 2; ++i) {
        ok = ReadStateFlag(in, aim.mHasPose[i]);
        // A null result from StoredOrientationFault means that the pose is accepted.
        if (ok && aim.mHasPose[i])
            ok = ReadQuatBinary(in, aim.mPose[i]) && StoredOrientationFault(aim.mPose[i]) == nullptr;
    }
    if (!ok)
        return false;
    mDesiredYaw = aim.mYaw;
    mDesiredPitch = aim.mPitch;
    mRotatorOnTarget = aim.mRotatorOnTarget;
    mElevatorOnTarget = aim.mElevatorOnTarget;
    mEmittorCounter = aim.mEmittorCounter;
    // The poses cannot be set yet, as the parts belong to the vehicle's kit. They wait here for
    // LinkAfterLoad.
    mSavedAim = aim;
    return true;
}

void Weapon::LinkAfterLoad()
{
    // The turret and the gun stand as they were saved, in the vehicle's
    // kit, which only now is the weapon's.
    if (!mSavedAim.has_value())
        return;
    const SavedAim aim = *mSavedAim;
    // Cleared at once so that the poses are used a single time; a second call returns early and
    // does not turn the parts back.
    mSavedAim.reset();
    const String* names[2] = {&mRotatorName, &mElevatorName};
    KitModel** parts[2] = {&mRotatorPart, &mElevatorPart};
    for (int i = 0; i < 2; ++i) {
        // A part saved without a pose is not looked up here, so its first step after the load goes
        // as it would have before the save.
        if (!aim.mHasPose[i])
            continue;
        *parts[i] = const_cast<KitModel*>(SavedPart(*names[i]));
        // If the kit has no part of that name, the pointer stays null and the pose is dropped.
        if (*parts[i] != nullptr)
            (*parts[i])->mOrientation = aim.mPose[i];
    }
}

// Reads into a copy of the fields and takes them only when the whole record
// was there.
bool Weapon::LoadState(std::istream& in)
{
    if (!GameObject::LoadState(in))
        return false;
    // The copy begins with this weapon's values but without its sound buffer, so its destruction
    // on return releases nothing of this weapon's.
    Weapon read(*this);
    // The results are not tested one by one; the in.fail() after the last read decides for all of
    // them.
    ReadStateName(in, read.mEmittorName);
    ReadStateName(in, read.mRotatorName);
    ReadFloatBinary(in, read.mRotatorMin);
    ReadFloatBinary(in, read.mRotatorMax);
    ReadFloatBinary(in, read.mRotatorRate);
    ReadStateName(in, read.mElevatorName);
    ReadFloatBinary(in, read.mElevatorMin);
    ReadFloatBinary(in, read.mElevatorMax);
    ReadFloatBinary(in, read.mElevatorRate);
    ReadStateInt32(in, read.mMinRange);
    ReadStateInt32(in, read.mMaxRange);
    ReadStateInt32(in, read.mSalvoSize);
    ReadFloatBinary(in, read.mReloadTime);
    ReadStateInt32(in, read.mSpareValue);
    ReadStateFlag(in, read.mFixedRotator);
    ReadStateFlag(in, read.mMountedOnMainWeapon);
    ReadStateFlag(in, read.mSlavedToMainWeapon);
    ReadStateInt32(in, read.mDamageKind);
    ReadStateInt32(in, read.mDamage);
    ReadStateName(in, read.mFiringSound);
    ReadStateInt32(in, read.mKind);
    ReadStateName(in, read.mMuzzleFlashTemplate);
    ReadFloatBinary(in, read.mMuzzleFlashScale);
    if (in.fail()) {
        gLogStream << "Weapon: short weapon state\n";
        gLogStream.Flush();
        return false;
    }
    // The aim is read into the copy as well, so a bad one leaves this weapon's stored fields and
    // aim unchanged.
    if (ObjectManager::CurrentStateForm() > ObjectManager::kFirstStateForm && !read.ReadAimState(in)) {
        LogLine("Saved state: weapon " + std::to_string(mId) + "'s aim is cut short or bad");
        // An aim can be refused for its values while the stream is still good. The failbit makes
        // the refusal visible to whoever reads on from this stream.
        in.setstate(std::ios::failbit);
        return false;
    }
    CopyStoredFields(read);
    // The aim is taken here and not in CopyStoredFields, because ReadState shares that method and
    // the text form has no aim. For a first-form record these are the copy constructor's values,
    // so the aim goes back to zero and off target.
    mDesiredYaw = read.mDesiredYaw;
    mDesiredPitch = read.mDesiredPitch;
    mRotatorOnTarget = read.mRotatorOnTarget;
    mElevatorOnTarget = read.mElevatorOnTarget;
    mEmittorCounter = read.mEmittorCounter;
    mSavedAim = read.mSavedAim;
    return true;
}

// Writes the same fields in the same order as SaveState, but leaves out the aim. Names get whole
// lines because they may hold blanks.
bool Weapon::DumpState(std::ostream& out)
{
    if (!GameObject::DumpState(out))
        return false;
    StateLocale classic(out);
    WriteTextName(out, mEmittorName);
    WriteTextName(out, mRotatorName);
    WriteStateFloatLine(out, mRotatorMin);
    WriteStateFloatLine(out, mRotatorMax);
    WriteStateFloatLine(out, mRotatorRate);
    WriteTextName(out, mElevatorName);
    WriteStateFloatLine(out, mElevatorMin);
    WriteStateFloatLine(out, mElevatorMax);
    WriteStateFloatLine(out, mElevatorRate);
    WriteStateLine(out, mMinRange);
    WriteStateLine(out, mMaxRange);
    WriteStateLine(out, mSalvoSize);
    WriteStateFloatLine(out, mReloadTime);
    WriteStateLine(out, mSpareValue);
    WriteStateLine(out, mFixedRotator ? 1 : 0);
    WriteStateLine(out, mMountedOnMainWeapon ? 1 : 0);
    WriteStateLine(out, mSlavedToMainWeapon ? 1 : 0);
    WriteStateLine(out, mDamageKind);
    WriteStateLine(out, mDamage);
    WriteTextName(out, mFiringSound);
    WriteStateLine(out, mKind);
    WriteTextName(out, mMuzzleFlashTemplate);
    WriteStateFloatLine(out, mMuzzleFlashScale);
    out.flush();
    return !out.fail();
}

bool Weapon::ReadState(std::istream& in)
{
    if (!GameObject::ReadState(in))
        return false;
    StateLocale classic(in);
    Weapon read(*this);
    // The first name follows the GameObject part, so the rest of that line is skipped. The second
    // follows a name, whose line break getline has already taken; skipping there would lose the
    // rotator's name.
    bool ok = ReadTextName(in, read.mEmittorName, true) && ReadTextName(in, read.mRotatorName, false);
    ok = ok && !ReadFloatLenient(in, read.mRotatorMin).fail() && !ReadFloatLenient(in, read.mRotatorMax).fail() &&
         !ReadFloatLenient(in, read.mRotatorRate).fail();
    ok = ok && ReadTextName(in, read.mElevatorName, true);
    ok = ok && !ReadFloatLenient(in, read.mElevatorMin).fail() && !ReadFloatLenient(in, read.mElevatorMax).fail() &&
         !ReadFloatLenient(in, read.mElevatorRate).fail();
    ok = ok && static_cast<bool>(in >> read.mMinRange >> read.mMaxRange >> read.mSalvoSize);
    ok = ok && !ReadFloatLenient(in, read.mReloadTime).fail() && static_cast<bool>(in >> read.mSpareValue);
    // The flags' results are not tested here; in.fail() below catches a flag that broke the
    // stream.
    if (ok) {
        ReadStateTextFlag(in, read.mFixedRotator);
        ReadStateTextFlag(in, read.mMountedOnMainWeapon);
        ReadStateTextFlag(in, read.mSlavedToMainWeapon);
    }
    ok = ok && static_cast<bool>(in >> read.mDamageKind >> read.mDamage);
    ok = ok && ReadTextName(in, read.mFiringSound, true) && static_cast<bool>(in >> read.mKind);
    ok = ok && ReadTextName(in, read.mMuzzleFlashTemplate, true);
    ok = ok && !ReadFloatLenient(in, read.mMuzzleFlashScale).fail();
    if (!ok || in.fail()) {
        gLogStream << "Weapon: bad or short weapon text state\n";
        gLogStream.Flush();
        in.setstate(std::ios::failbit);
        return false;
    }
    // Only the stored fields are taken over, so the desired angles and the emittor counter stay as
    // they were.
    CopyStoredFields(read);
    return true;
}

// The last step of both LoadState and ReadState. A field added to the saved forms must be added
// here as well, or it would be read and then lost with the temporary copy.
void Weapon::CopyStoredFields(const Weapon& read)
{
    mEmittorName = read.mEmittorName;
    mRotatorName = read.mRotatorName;
    mRotatorMin = read.mRotatorMin;
    mRotatorMax = read.mRotatorMax;
    mRotatorRate = read.mRotatorRate;
    mElevatorName = read.mElevatorName;
    mElevatorMin = read.mElevatorMin;
    mElevatorMax = read.mElevatorMax;
    mElevatorRate = read.mElevatorRate;
    mMinRange = read.mMinRange;
    mMaxRange = read.mMaxRange;
    mSalvoSize = read.mSalvoSize;
    mReloadTime = read.mReloadTime;
    mSpareValue = read.mSpareValue;
    mFixedRotator = read.mFixedRotator;
    mMountedOnMainWeapon = read.mMountedOnMainWeapon;
    mSlavedToMainWeapon = read.mSlavedToMainWeapon;
    mDamageKind = read.mDamageKind;
    mDamage = read.mDamage;
    mFiringSound = read.mFiringSound;
    mKind = read.mKind;
    mMuzzleFlashTemplate = read.mMuzzleFlashTemplate;
    mMuzzleFlashScale = read.mMuzzleFlashScale;
    // Parts are looked up again by the names just read.
    mRotatorPart = nullptr;
    mElevatorPart = nullptr;
    mSlavedRotatorPart = nullptr;
    mSlavedElevatorPart = nullptr;
}

int Weapon::HandleMessage(int number, MessageArg* a1, MessageArg* a2)
{
    // Handled before the attachment test, so an aim message also reaches a weapon that has no
    // vehicle.
    if (number == kMsgShotAim)
        return OnShotAim(a1, a2);
    if (number != kMsgFireAtObject && number != kMsgFireAtTarget)
        return GameObject::HandleMessage(number, a1, a2);
    // The two fire handlers use GetOwner without testing it and depend on this check. Returning 0
    // sets this apart from a handled message, which gives 1.
    if (!mAttached || GetOwner() == nullptr)
        return 0;
    // Both kinds of fire message begin a new salvo, so the ids of the last one go before Fire
    // runs. The count also rises when the handler then finds nothing to shoot at.
    ++mFireCount;
    mSalvoIds.clear();
    return number == kMsgFireAtObject ? OnFireAtObject(a1) : OnFireAtTarget();
}

int Weapon::OnFireAtObject(MessageArg* a1)
{
    if (a1 == nullptr)
        return 0;
    // Kept in a local, so the messages after Fire carry this id whatever has become of the
    // vehicle's target.
    const uint32_t target = a1->GetUnsigned();
    Actor* vehicle = GetOwner();
    vehicle->SetTargetObject(target);
    Fire();
    // Fire may have ended in a way that removed the vehicle's target; the
    // platoon and the vehicle hear of the shot by the id asked for.
    Arbiter* arbiter = WorldArbiter();
    if (arbiter != nullptr) {
        MessageArg id(target);
        arbiter->SendToObjectId(vehicle->mOwnerUnitId, kMsgResetTarget, &id, nullptr);
        arbiter->SendToObjectId(vehicle->mId, kMsgResetTarget, &id, nullptr);
    }
    return 1;
}

int Weapon::OnFireAtTarget()
{
    // Nothing is fired without an engageable target, but the message still counts as handled.
    if (!GetOwner()->mTarget.IsEngageable())
        return 1;
    Fire();
    return 1;
}

bool Weapon::IsReloaded() const
{
    const float now = WorldTime();
    // The comparison is strict: after a shot at 10.0 with a reload time of 3.0, the weapon is
    // ready just after 13.0. As the last shot starts at 0, a new weapon is not ready until the
    // world time has passed its reload time.
    return now > mLastFireTime + mReloadTime;
}

float Weapon::YawOf(const Quat& orientation)
{
    // The x axis is the direction in which a part points. Its angle in the xy plane lies between
    // -pi and pi, and a part turned to face along y gives pi / 2.
    const Vector3 x = orientation.Rotate(Vector3::kXAxis);
    return std::atan2(x.y, x.x);
}

float Weapon::PitchOf(const Quat& orientation)
{
    const Vector3 x = orientation.Rotate(Vector3::kXAxis);
    // Measures height against the length in the xy plane, which is not negative, so the result
    // stays between -pi / 2 and pi / 2. A direction of (0.6, 0, 0.8) gives about 0.927, and upward
    // is positive.
    return std::atan2(x.z, std::sqrt(x.x * x.x + x.y * x.y));
}

float Weapon::GetPartHeading() const
{
    // A part not yet looked up counts as heading 0, the same as one that points along x.
    return mRotatorPart != nullptr ? mHeadingMemo.Get(mRotatorPart->mOrientation, YawOf) : 0.0f;
}

float Weapon::GetPartPitch() const
{
    return mElevatorPart != nullptr ? mPitchMemo.Get(mElevatorPart->mOrientation, PitchOf) : 0.0f;
}

// Both outputs are left untouched when the weapon has no owner or the owner has no kit, so the
// caller must test the result before using them.
bool Weapon::GetMuzzlePose(Vector3& position, Quat& orientation)
{
    Actor* vehicle = GetOwner();
    if (vehicle == nullptr || vehicle->mModelKit == nullptr)
        return false;
    // Position and orientation are asked for with the same level of detail and damage state, so
    // that both describe the same version of the muzzle.
    const auto variant = static_cast<uint16_t>(vehicle->mLevelOfDetail);
    const auto damage = static_cast<uint16_t>(vehicle->mDamageState);
    position = vehicle->mModelKit->GetPartPosition(mEmittorName, variant, damage);
    orientation = vehicle->mModelKit->GetPartOrientation(mEmittorName, variant, damage);
    return true;
}

float Weapon::IdleOffset(int32_t formation, int32_t slot)
{
    // A vehicle its platoon does not list (slot -1) or an unknown formation
    // takes no offset.
    if (formation < 0 || formation > 4 || slot < 0 || slot > 4)
        return 0.0f;
    // Formation 1 with slot 4 gives -0.3.
    return kIdleOffsets[formation][slot];
}

String Weapon::SoundVariantName(const String& name, int variant)
{
    String result(name);
    const int length = name.Length();
    if (length < 5 || variant < 1 || variant > 3)
        return result;
    // Replaces the fifth character from the end, which is the one before a three-letter extension
    // and its dot: "gun0.wav" with variant 2 becomes "gun2.wav". Shorter names and variants
    // outside 1 to 3 have come back unchanged above.
    result.GetBuffer()[length - 5] = static_cast<char>('0' + variant);
    return result;
}
