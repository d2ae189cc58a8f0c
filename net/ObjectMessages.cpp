/*
 * Turns game messages about a single object into small typed network messages and back again. When
 * sending, BuildObjectMessage picks a type by symbol and direction, and Write puts the base part
 * first, then the fields in the exact order the buffer constructor reads them. A failed read
 * invalidates the message. On receipt, Dispatch rebuilds the arguments and passes them to
 * ReceiveObjectMessage with the sender's channel, while creation and destruction work on the
 * current router directly. The load check is a round trip: dispatching the request sends back a
 * stamp, and dispatching the reply compares it on the server.
 */
#include "net/ObjectMessages.h"

#include <algorithm>

#include "core/LogStream.h"
#include "core/Quat.h"
#include "core/Vector3.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/Router.h"
#include "game/RulesEngine.h"
#include "net/CommBuffer.h"
#include "net/NetworkManager.h"
#include "net/OrderMessages.h"
#include "net/ServerSession.h"
#include "units/Bomb.h"
#include "units/Projectile.h"
#include "world/ObjectClassRegistry.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

namespace
{
// Highest force a received CreateObjectMessage may carry: 0 to 4 pass, while a byte of 5, or 0xFF
// read as -1, invalidates the message.
constexpr int kLastForceIndex = 4;

// The object id an argument names: an object's id, or the integer value
// (an id that travelled as kArgUnsigned, 0xFFFFFFFF being -1).
int ArgObjectId(const MessageArg& arg)
{
    // An object argument that holds a null pointer gives -1, the same value as no object.
    if (arg.GetType() == kArgObject) {
        const GameObject* object = arg.GetObject();
        return object != nullptr ? static_cast<int>(object->mId) : -1;
    }
    return arg.GetInt();
}

// The launcher a bomb or projectile carries, -1 for any other object.
int LauncherIdOf(const GameObject& object)
{
    // The flags stand in for a type check. The static_cast verifies nothing, so an object with
    // kFlagBomb must really be a Bomb, and likewise for Projectile.
    uint32_t id = kNoObjectId;
    if ((object.mFlags & kFlagBomb) != 0)
        id = static_cast<const Bomb&>(object).mLauncherId;
    else if ((object.mFlags & kFlagProjectile) != 0)
        id = static_cast<const Projectile&>(object).mLauncherId;
    return id == kNoObjectId ? -1 : static_cast<int>(id);
}

// compact tells whether the symbol has a compact type at all, not whether a message was built. It
// is set first and cleared only for unknown symbols, so a null result with compact still true
// means that nothing should be sent.
std::unique_ptr<NetworkMessage> BuildServerObjectMessage(int symbol, int objectId, const MessageArg& a1,
                                                         const MessageArg& a2, bool& compact)
{
    compact = true;
    switch (symbol) {
    case kMsgSetTarget:
        return std::make_unique<SetLinkNotice>(objectId, ArgObjectId(a1), a2.GetUnsigned() != 0);
    case kMsgTargetLost:
        return std::make_unique<TargetLostNotice>(objectId);
    case kMsgFireAtObject:
        return std::make_unique<ObjectIdNotice>(objectId, ArgObjectId(a1));
    case kMsgDamage:
        // Negative damage is sent as 0. Taken as unsigned, -5 would be 4294967291, which the
        // DamageNotice constructor would then clamp to 65535, the largest hit possible.
        return std::make_unique<DamageNotice>(objectId, a1.GetInt() < 0 ? 0u : a1.GetUnsigned());
    case kMsgCASDropBomb:
        // Both pointers are dereferenced below, so a missing vector has to stop here. compact
        // stays true, which keeps the caller from falling back to a carrier.
        if (a1.GetVector3() == nullptr || a2.GetVector3() == nullptr) {
            gLogStream << "BuildObjectMessage: message 73 for object " << objectId
                       << " lacks its two vectors, nothing sent\n";
            gLogStream.Flush();
            return nullptr;
        }
        return std::make_unique<VectorPairNotice>(objectId, *a1.GetVector3(), *a2.GetVector3());
    default:
        compact = false;
        return nullptr;
    }
}
} // namespace

std::unique_ptr<NetworkMessage> BuildObjectMessage(bool toServer, int symbol, int objectId, const MessageArg& a1,
                                                   const MessageArg& a2, bool* hasCompactForm)
{
    // Towards the server only two symbols have a compact type; for the others this stays false and
    // the result is null.
    bool compact = false;
    std::unique_ptr<NetworkMessage> message;
    if (!toServer) {
        message = BuildServerObjectMessage(symbol, objectId, a1, a2, compact);
    } else if (symbol == kMsgSetTarget) {
        compact = true;
        message = std::make_unique<SetLinkRequest>(objectId, ArgObjectId(a1), a2.GetUnsigned() != 0);
    } else if (symbol == kMsgTargetLost) {
        compact = true;
        message = std::make_unique<TargetLostRequest>(objectId);
    }
    // Written on every path, also when the result is null, since that is when the caller needs it.
    if (hasCompactForm != nullptr)
        *hasCompactForm = compact;
    return message;
}

ObjectIdNotice::ObjectIdNotice(int objectId, int secondId)
    : NetworkMessage(kObjectIdNoticeType, kChannelLocal), mObjectId(objectId), mSecondId(secondId)
{
}

ObjectIdNotice::ObjectIdNotice(int8_t channel, CommBuffer& buffer) : NetworkMessage(channel, buffer)
{
    // Fields are read only if the base part was valid, and the && chain stops at the first failed
    // read. The order must stay the same as in Write.
    if (mValid && !(ReadObjectId(buffer, mObjectId) && ReadObjectId(buffer, mSecondId)))
        Invalidate();
}

bool ObjectIdNotice::Write(CommBuffer& buffer) const
{
    return NetworkMessage::Write(buffer) && WriteObjectId(buffer, mObjectId) && WriteObjectId(buffer, mSecondId);
}

std::unique_ptr<NetworkMessage> ObjectIdNotice::Clone() const
{
    return std::make_unique<ObjectIdNotice>(*this);
}

void ObjectIdNotice::Dispatch(MessageDispatcher&)
{
    // A second id of -1 becomes 0xFFFFFFFF here, which ArgObjectId turns back into -1 if the
    // argument is sent on.
    MessageArg second(static_cast<uint32_t>(mSecondId));
    MessageArg none;
    ReceiveObjectMessage(mChannel, mObjectId, kMsgFireAtObject, second, none);
}

// The clamp comes before the narrowing cast. An amount of 70000 becomes 65535; the cast alone
// would wrap it to 4464.
DamageNotice::DamageNotice(int objectId, uint32_t amount)
    : NetworkMessage(kDamageNoticeType, kChannelLocal), mObjectId(objectId),
      mAmount(static_cast<uint16_t>(std::min<uint32_t>(amount, 0xFFFFu)))
{
}

DamageNotice::DamageNotice(int8_t channel, CommBuffer& buffer) : NetworkMessage(channel, buffer)
{
    if (mValid && !(ReadObjectId(buffer, mObjectId) && buffer.ReadUShort(&mAmount)))
        Invalidate();
}

bool DamageNotice::Write(CommBuffer& buffer) const
{
    return NetworkMessage::Write(buffer) && WriteObjectId(buffer, mObjectId) && buffer.WriteUShort(mAmount);
}

std::unique_ptr<NetworkMessage> DamageNotice::Clone() const
{
    return std::make_unique<DamageNotice>(*this);
}

void DamageNotice::Dispatch(MessageDispatcher&)
{
    MessageArg amount(static_cast<uint32_t>(mAmount));
    MessageArg none;
    ReceiveObjectMessage(mChannel, mObjectId, kMsgDamage, amount, none);
}

VectorPairNotice::VectorPairNotice(int objectId, const Vector3& first, const Vector3& second)
    : NetworkMessage(kVectorPairNoticeType, kChannelLocal), mObjectId(objectId), mFirst(first), mSecond(second)
{
}

VectorPairNotice::VectorPairNotice(int8_t channel, CommBuffer& buffer) : NetworkMessage(channel, buffer)
{
    // The two vectors use different encodings, a position and then a packed vector. Each read
    // helper must stay paired with its counterpart in Write, or the bytes after it are misread.
    if (mValid &&
        !(ReadObjectId(buffer, mObjectId) && ReadPosition(buffer, mFirst) && ReadPackedVector3(buffer, mSecond)))
        Invalidate();
}

bool VectorPairNotice::Write(CommBuffer& buffer) const
{
    return NetworkMessage::Write(buffer) && WriteObjectId(buffer, mObjectId) && WritePosition(buffer, mFirst) &&
           WritePackedVector3(buffer, mSecond);
}

std::unique_ptr<NetworkMessage> VectorPairNotice::Clone() const
{
    return std::make_unique<VectorPairNotice>(*this);
}

void VectorPairNotice::Dispatch(MessageDispatcher&)
{
    MessageArg first(mFirst);
    MessageArg second(mSecond);
    ReceiveObjectMessage(mChannel, mObjectId, kMsgCASDropBomb, first, second);
}

// Takes a snapshot: name, force, id, motion and launcher are copied now, so the message no longer
// needs the object when it is written or cloned.
CreateObjectMessage::CreateObjectMessage(const GameObject* object) : NetworkMessage(kCreateObjectType, kChannelLocal)
{
    if (object == nullptr) {
        Invalidate();
        return;
    }
    mTemplateName = object->mTemplateName;
    mForce = object->mForce;
    // The engine's marker for no id is mapped to -1, the value the messages here use for no
    // object.
    mObjectId = object->mId == kNoObjectId ? -1 : static_cast<int>(object->mId);
    mMotion.FillFrom(MotionRecord::kEverything, *object);
    mExtraId = LauncherIdOf(*object);
}

CreateObjectMessage::CreateObjectMessage(int8_t channel, CommBuffer& buffer) : NetworkMessage(channel, buffer)
{
    if (!mValid)
        return;
    // Read as a signed byte and widened afterwards, so 0xFF arrives as -1 and fails the range
    // check below.
    int8_t force = -1;
    if (!(buffer.ReadString(&mTemplateName) && buffer.ReadChar(&force) && ReadObjectId(buffer, mObjectId) &&
          ReadMotionRecord(buffer, mMotion) && ReadObjectId(buffer, mExtraId))) {
        Invalidate();
        return;
    }
    mForce = force;
    if (mForce < 0 || mForce > kLastForceIndex)
        Invalidate();
}

bool CreateObjectMessage::Write(CommBuffer& buffer) const
{
    // A message built from a null object has only default fields and must not reach the wire.
    if (!mValid)
        return false;
    // Only the low byte of the force travels: 3 is sent as 3, and -1 as 0xFF, which the receiver
    // rejects.
    return NetworkMessage::Write(buffer) && buffer.WriteString(mTemplateName) && buffer.WriteByte(mForce & 0xFF) &&
           WriteObjectId(buffer, mObjectId) && WriteMotionRecord(buffer, mMotion) && WriteObjectId(buffer, mExtraId);
}

std::unique_ptr<NetworkMessage> CreateObjectMessage::Clone() const
{
    return std::make_unique<CreateObjectMessage>(*this);
}

// The order matters: create the object, apply its motion, set its launcher, and mark it
// initialized last, when its state is complete. The Router:: prefix calls the base version even
// where the current router overrides it.
void CreateObjectMessage::Dispatch(MessageDispatcher&)
{
    Router* router = CurrentRouter();
    if (router == nullptr)
        return;
    // The base operation: the client router's own creates nothing.
    GameObject* object = router->Router::CreateObject(mTemplateName, mForce, &mMotion.position,
                                                      static_cast<uint32_t>(mObjectId));
    if (object == nullptr)
        return;
    // CreateObject has already been given the position, so both position flags are cleared and
    // only the remaining motion is applied. Working on a copy leaves the message itself unchanged.
    MotionRecord rest = mMotion;
    rest.flags &= ~(MotionRecord::kPosition | MotionRecord::kGroundPosition);
    // A visible object that follows the ground travels with its heading
    // alone, and the heading message leaves its orientation as the
    // template had it. It starts turned that way, as it stands on the
    // host: a bridge laid across a river takes its deck and its ends from
    // its orientation, and would otherwise span the wrong way here.
    if ((rest.flags & MotionRecord::kHeading) != 0 && (rest.flags & MotionRecord::kRotation) == 0 &&
        (object->mFlags & kFlagVisibleObject) != 0) {
        // Builds a turn about the z axis by the heading. The flag is set along with the value
        // because the flags say which parts of the record count.
        rest.rotation = Quat(Vector3(0.0f, 0.0f, 1.0f), rest.heading);
        rest.flags |= MotionRecord::kRotation;
    }
    ApplyMotionRecord(*object, rest);
    // -1 means the object carries no launcher, as for anything other than a bomb or projectile,
    // and the launcher message is skipped.
    if (mExtraId != -1) {
        MessageArg target(object);
        MessageArg launcher(static_cast<uint32_t>(mExtraId));
        MessageArg none;
        router->Deliver(kRouteObject, &target, kMsgSetLauncher, &launcher, &none);
    }
    router->Router::MarkObjectInitialized(object);
}

DestroyObjectMessage::DestroyObjectMessage(int objectId)
    : NetworkMessage(kDestroyObjectType, kChannelLocal), mObjectId(objectId)
{
}

DestroyObjectMessage::DestroyObjectMessage(int8_t channel, CommBuffer& buffer) : NetworkMessage(channel, buffer)
{
    if (mValid && !ReadObjectId(buffer, mObjectId))
        Invalidate();
}

bool DestroyObjectMessage::Write(CommBuffer& buffer) const
{
    return NetworkMessage::Write(buffer) && WriteObjectId(buffer, mObjectId);
}

std::unique_ptr<NetworkMessage> DestroyObjectMessage::Clone() const
{
    return std::make_unique<DestroyObjectMessage>(*this);
}

void DestroyObjectMessage::Dispatch(MessageDispatcher&)
{
    Router* router = CurrentRouter();
    ObjectManager* objects = WorldObjects();
    // A negative id is refused before the cast, which would otherwise turn -1 into a lookup of
    // 0xFFFFFFFF.
    if (router == nullptr || objects == nullptr || mObjectId < 0)
        return;
    GameObject* object = objects->FindObject(static_cast<uint32_t>(mObjectId));
    // An id with no object here is ignored, for example when the object is already gone.
    if (object != nullptr)
        router->ReceiveDestroyFromNetwork(object);
}

// Has no fields, so it needs no Write of its own and its buffer constructor leaves validity to the
// base.
LoadCheckRequest::LoadCheckRequest() : NetworkMessage(kLoadCheckRequestType, kChannelLocal) {}

LoadCheckRequest::LoadCheckRequest(int8_t channel, CommBuffer& buffer) : NetworkMessage(channel, buffer) {}

std::unique_ptr<NetworkMessage> LoadCheckRequest::Clone() const
{
    return std::make_unique<LoadCheckRequest>(*this);
}

void LoadCheckRequest::Dispatch(MessageDispatcher& handler)
{
    // The reply needs a manager to send it, so a dispatcher of another kind gets no answer.
    auto* manager = dynamic_cast<NetworkManager*>(&handler);
    if (manager == nullptr)
        return;
    const RulesEngine* rules = WorldRules();
    // Without rules the reply still goes out, with stamp 0, and the server decides what that
    // means. It is addressed to mChannel, the channel the request came in on.
    const uint32_t stamp = rules != nullptr ? static_cast<uint32_t>(rules->mCheckedDateStamp) : 0u;
    manager->SendAndDelete(new LoadCheckReply(stamp), mChannel);
}

LoadCheckReply::LoadCheckReply(uint32_t stamp) : NetworkMessage(kLoadCheckReplyType, kChannelLocal), mStamp(stamp) {}

LoadCheckReply::LoadCheckReply(int8_t channel, CommBuffer& buffer) : NetworkMessage(channel, buffer)
{
    if (mValid && !buffer.ReadUInt(&mStamp))
        Invalidate();
}

bool LoadCheckReply::Write(CommBuffer& buffer) const
{
    return NetworkMessage::Write(buffer) && buffer.WriteUInt(mStamp);
}

std::unique_ptr<NetworkMessage> LoadCheckReply::Clone() const
{
    return std::make_unique<LoadCheckReply>(*this);
}

void LoadCheckReply::Dispatch(MessageDispatcher&)
{
    // Only a machine running a ServerSession handles the reply; elsewhere the cast gives null and
    // the message is dropped.
    auto* session = gGameApp != nullptr ? dynamic_cast<ServerSession*>(gGameApp->mSession) : nullptr;
    const RulesEngine* rules = WorldRules();
    if (session == nullptr || rules == nullptr)
        return;
    const uint32_t expected = static_cast<uint32_t>(rules->mMission.mDateStamp);
    const uint32_t loaded = static_cast<uint32_t>(rules->mCheckedDateStamp);
    // The client must match both the mission the server expects and the one it loaded itself. With
    // both at 500, a reply of 400 disconnects the player. If the server's own two values differ,
    // no reply can equal both and every sender is disconnected.
    if (mStamp != expected || mStamp != loaded) {
        gLogStream << "LoadCheckReply: player " << static_cast<int>(mChannel)
                   << " loaded another mission, disconnecting\n";
        gLogStream.Flush();
        session->DisconnectUser(mChannel, 8);
    }
    // Counted as loaded either way, so the load wait does not hang on it.
    session->PlayerLoaded(mChannel);
}
