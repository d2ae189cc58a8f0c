// The routers' common part: the refresh schedule, the facts the filters
// read, the choice of network message for a symbol and the log lines.
#include "net/NetworkRouter.h"

#include "app/GameApp.h"
#include "core/Clock.h"
#include "core/LogStream.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/RulesEngine.h"
#include "net/ConnectionMessages.h"
#include "net/GameMessageCarrier.h"
#include "net/MultiplayerSession.h"
#include "net/NetworkManager.h"
#include "net/ObjectMessages.h"
#include "net/UnitStateMessages.h"
#include "units/Actor.h"
#include "world/GameObject.h"
#include "world/ObjectClassRegistry.h"
#include "world/ObjectManager.h"
#include "world/PhysicalObject.h"
#include "world/WorldAccess.h"

namespace {

// Null covers two cases, no object manager and no such object, and the callers here treat them
// alike.
GameObject* FindObjectById(uint32_t id)
{
    ObjectManager* objects = WorldObjects();
    return objects != nullptr ? objects->FindObject(id) : nullptr;
}

// The carrier type of a network message class, client to server or back;
// 0 for the classes that have none (0, 7 and -1).
uint16_t CarrierTypeFor(int messageClass, bool server)
{
    // The tables are indexed by message class, so entry 0 is only a filler, and the range test
    // below must stay in step with their length. The server flag names the sending side: class 4
    // gives kGameCarrierToServer on a client and kGameCarrierToClient on the server.
    static constexpr uint16_t kToServer[] = {0, kLobbyCarrierToServer, kBriefingCarrierToServer,
                                             kLoadCarrierToServer, kGameCarrierToServer, kEndCarrierToServer,
                                             kAnyPhaseCarrierToServer};
    static constexpr uint16_t kToClient[] = {0, kLobbyCarrierToClient, kBriefingCarrierToClient,
                                             kLoadCarrierToClient, kGameCarrierToClient, kEndCarrierToClient,
                                             kAnyPhaseCarrierToClient};
    if (messageClass < 1 || messageClass > 6)
        return 0;
    return server ? kToClient[messageClass] : kToServer[messageClass];
}

} // namespace

void NetworkRouter::HandleGameMessage(int number, MessageArg* a1, MessageArg* a2)
{
    // A new mission: the platoons of the old one are never due again.
    if (number == kMsgLoadStart)
        mRefresh.Clear();
    Router::HandleGameMessage(number, a1, a2);
}

void NetworkRouter::CancelAndDestroy(GameObject* object)
{
    // The id is read before the base destroys the object, since the pointer may be useless
    // afterwards. An entry left in the schedule would only be thrown away later by PopDuePlatoon.
    if (object != nullptr)
        mRefresh.Cancel(object->mId);
    Router::DestroyObject(object);
}

void NetworkRouter::ReceiveDestroyFromNetwork(GameObject* object)
{
    CancelAndDestroy(object);
}

// Without a rules engine the filters get default rules. The result is a snapshot of the moment of
// the call and does not follow later changes in the engine.
RouteRules NetworkRouter::CurrentRules()
{
    RouteRules rules;
    const RulesEngine* engine = WorldRules();
    if (engine == nullptr)
        return rules;
    rules.mLocalPlayerId = engine->mLocalPlayerId;
    rules.mLocalForce = engine->mLocalForce;
    for (int force = 0; force < RulesEngine::kForceSlots; ++force) {
        rules.mForcePlayer[force] = engine->mForcePlayer[force];
        rules.mForceTeam[force] = engine->GetForceTeam(force);
        // An empty slot gives null, which must be tested before mComputer is read; such a slot is
        // reported as no computer force.
        const Force* slot = engine->GetForce(force);
        rules.mForceExists[force] = slot != nullptr;
        rules.mForceComputer[force] = slot != nullptr && slot->mComputer;
    }
    return rules;
}

RouteObjectFacts NetworkRouter::FactsOf(int kind, const MessageArg* target) const
{
    // A kind other than kRouteObject, or a target that leads to no object, ends with these default
    // facts. An id is looked up through the object manager, while a pointer is taken as it is and
    // must still point to a live object.
    RouteObjectFacts facts;
    if (kind != kRouteObject || target == nullptr)
        return facts;
    const GameObject* object = nullptr;
    if (target->GetType() == kArgObject)
        object = target->GetObject();
    else if (target->GetType() == kArgUnsigned)
        object = FindObjectById(target->GetUnsigned());
    if (object == nullptr)
        return facts;
    facts.mExists = true;
    facts.mId = object->mId;
    facts.mForce = object->mForce;
    facts.mIsUnit = (object->mFlags & kFlagUnit) != 0;
    facts.mIsActor = (object->mFlags & kFlagActor) != 0;
    facts.mOwnerUnitId = object->mOwnerUnitId;
    // A vehicle's link is the target that message 36 gave it; a lost target
    // goes out only for a vehicle that has one. The designated flag that 36
    // also carries does not hold it back: the other machines would keep
    // firing at a designated target that the owner dropped.
    if (facts.mIsActor)
        facts.mActorLinkReady = static_cast<const Actor*>(object)->mTarget.mObjectId != kNoObjectId;
    facts.mAwaitingInit = mAwaitingInit.count(object->mId) != 0;
    return facts;
}

RouteQuery NetworkRouter::MakeQuery(int kind, const MessageArg* target, int symbol, const MessageArg* a1,
                                    const MessageArg* a2) const
{
    RouteQuery q;
    q.mKind = kind;
    q.mTarget = target;
    q.mSymbol = symbol;
    q.mArg1 = a1;
    q.mArg2 = a2;
    q.mObject = FactsOf(kind, target);
    return q;
}

MultiplayerSession* NetworkRouter::Session()
{
    return gGameApp != nullptr ? gGameApp->mSession : nullptr;
}

// After a true result Manager() is not null either, as long as the session and its current manager
// stay the same.
bool NetworkRouter::CanSend()
{
    const MultiplayerSession* session = Session();
    return session != nullptr && session->CanSend() && session->mCurrentManager != nullptr;
}

NetworkManager* NetworkRouter::Manager()
{
    MultiplayerSession* session = Session();
    return session != nullptr ? session->mCurrentManager : nullptr;
}

void NetworkRouter::ScheduleBeforeDelivery(int kind, MessageArg* target, int number)
{
    if (kind != kRouteObject || target == nullptr)
        return;
    // An id is cancelled without looking the object up, so the entry goes even when the object no
    // longer exists.
    if (number == kMsgOrderFinished) {
        if (target->GetType() == kArgObject && target->GetObject() != nullptr)
            mRefresh.Cancel(target->GetObject()->mId);
        else if (target->GetType() == kArgUnsigned)
            mRefresh.Cancel(target->GetUnsigned());
        return;
    }
    if (number != kMsgReportPosition)
        return;
    const GameObject* vehicle = target->GetType() == kArgObject ? target->GetObject()
                                : target->GetType() == kArgUnsigned ? FindObjectById(target->GetUnsigned())
                                                                    : nullptr;
    // The reporter must be an actor that is not itself a unit and that belongs to one. The entry
    // is made under the owner's id, so the vehicles of one platoon all schedule the same id.
    if (vehicle == nullptr || (vehicle->mFlags & kFlagActor) == 0 || (vehicle->mFlags & kFlagUnit) != 0 ||
        vehicle->mOwnerUnitId == kNoObjectId)
        return;
    const int64_t delay = RefreshDelayFor(*vehicle);
    // The sign is tested before the cast, which would otherwise turn -1 into a delay of 4294967295
    // ms.
    if (delay >= 0)
        mRefresh.Schedule(vehicle->mOwnerUnitId, static_cast<uint32_t>(delay));
}

bool NetworkRouter::IsStatic(const GameObject& object)
{
    // The flag guards the cast: mDynamic may be read only from a PhysicalObject. Anything else
    // counts as not static.
    if ((object.mFlags & kFlagPhysicalObject) == 0)
        return false;
    return !static_cast<const PhysicalObject&>(object).mDynamic;
}

bool NetworkRouter::TakeFullUpdate(uint32_t id)
{
    const float now = WorldTime();
    const auto found = mLastFullRefresh.find(id);
    if (found != mLastFullRefresh.end()) {
        const float since = now - found->second;
        // With a last full update at 10.0, a call at 12.5 gives 2.5 and is refused, while one at
        // 13.0 gives 3.0 and is granted. A clock that went back, say to 1.0, gives -9.0 and is
        // granted too, so old times cannot block updates after a restart of the clock.
        if (since >= 0.0f && since < kFullRefreshSpacing)
            return false;
    }
    // Only a granted update records the time. Refused calls leave it alone, so frequent asking
    // does not push the next full update further away.
    mLastFullRefresh[id] = now;
    return true;
}

GameObject* NetworkRouter::PopDuePlatoon()
{
    // Looping past missing or inactive platoons keeps a stale entry from hiding a live one that is
    // due behind it. The id stays 64 bits wide until it has been compared with kNoneDue, and is
    // narrowed only for the lookup.
    for (;;) {
        const int64_t id = mRefresh.PopDue();
        if (id == TimedRefreshQueue::kNoneDue)
            return nullptr;
        GameObject* platoon = FindObjectById(static_cast<uint32_t>(id));
        if (platoon != nullptr && platoon->mActive)
            return platoon;
    }
}

// Tries the encodings made for single symbols first and falls back on the general carrier of the
// symbol's class. The caller owns the returned message and has to delete it or pass it to a call
// that does, such as SendAndDelete.
NetworkMessage* NetworkRouter::BuildMessage(bool server, int kind, const MessageArg* target, int symbol,
                                            const MessageArg* a1, const MessageArg* a2) const
{
    // A default argument replaces each null pointer, so the code below can ask for types without
    // testing for null.
    const MessageArg none;
    const MessageArg& first = a1 != nullptr ? *a1 : none;
    const MessageArg& second = a2 != nullptr ? *a2 : none;
    const GameObject* object = nullptr;
    int objectId = -1;
    if (kind == kRouteObject && target != nullptr) {
        if (target->GetType() == kArgObject) {
            object = target->GetObject();
            objectId = object != nullptr ? static_cast<int>(object->mId) : -1;
        } else if (target->GetType() == kArgUnsigned) {
            // An id target keeps its number in objectId even when no such object exists here;
            // object is then null.
            objectId = static_cast<int>(target->GetUnsigned());
            object = FindObjectById(target->GetUnsigned());
        }
    }

    // This symbol and the password reply have their own messages only on the way from client to
    // server. On the server both go on to the general path below.
    if (!server && symbol == kMsgOrderFinished) {
        if (object == nullptr) {
            LogMessageLine("[ERROR] Target not found for: [", kind, target, symbol, a1, a2,
                           ") - Message cannot be sent\n");
            return nullptr;
        }
        return new OrderFinishedReport(object);
    }
    if (!server && symbol == kMsgPasswordReply)
        return new PasswordMessage(first.GetType() == kArgString ? String(*first.GetString()) : String());
    if (kind == kRouteObject) {
        // The flag tells a symbol that has an object encoding from one that has none. The pointer
        // alone could not, since null may mean either, and only the second case may go on to the
        // carrier.
        bool compact = false;
        std::unique_ptr<NetworkMessage> message = BuildObjectMessage(!server, symbol, objectId, first, second, &compact);
        if (compact)
            return message.release(); // null: the arguments do not fit, nothing goes
    }

    const uint16_t type = CarrierTypeFor(GetNetworkMessageClass(symbol), server);
    if (type == 0) {
        LogMessageLine("[ERROR] No default Farwatch message exists for: [", kind, target, symbol, a1, a2,
                       ") - Message cannot be sent\n");
        return nullptr;
    }
    return new GameMessageCarrier(type, kind, target != nullptr ? *target : none, symbol, first, second);
}

// The start must end with the opening bracket and the tail must bring the closing parenthesis,
// because only the parts between them are written here. Without a value after the tail the note is
// ignored and no line end is added, so the tail then has to contain both.
void NetworkRouter::LogMessageLine(const char* start, int kind, const MessageArg* target, int symbol,
                                   const MessageArg* a1, const MessageArg* a2, const char* tail,
                                   const MessageArg* after, const std::string& note)
{
    const MessageArg none;
    gLogStream << start << GetMessageTargetName(kind) << " / ";
    WriteMessageArgOf(gLogStream, symbol, target != nullptr ? *target : none);
    gLogStream << "] " << GetMessageSymbolName(symbol) << "( ";
    WriteMessageArgOf(gLogStream, symbol, a1 != nullptr ? *a1 : none);
    gLogStream << " , ";
    WriteMessageArgOf(gLogStream, symbol, a2 != nullptr ? *a2 : none);
    gLogStream << tail;
    if (after != nullptr) {
        WriteMessageArg(gLogStream, *after);
        gLogStream << note.c_str() << "\n";
    }
    gLogStream.Flush();
}

// Sender 3, number 47 and the text " to a missing object" give "player 3 message 47 to a missing
// object". Since what is appended directly, it has to begin with its own space.
std::string NetworkRouter::RefusalKind(const int8_t* sender, int number, const char* what)
{
    const std::string which = number >= 0 && number < kMessageCount ? std::to_string(number) : "beyond the table";
    const std::string from = sender != nullptr ? "player " + std::to_string(*sender) + " " : std::string();
    return from + "message " + which + what;
}

bool NetworkRouter::ResolveReceivedTarget(int kind, MessageArg& target, int symbol, MessageArg* a1, MessageArg* a2,
                                          const int8_t* sender)
{
    // Targets that hold no id pass unchanged, so a true result does not promise that the target
    // holds an object.
    if (kind != kRouteObject || target.GetType() != kArgUnsigned)
        return true;
    GameObject* object = FindObjectById(target.GetUnsigned());
    if (object != nullptr) {
        target.SetObject(object);
        return true;
    }
    // A peer may address a missing object on every tick: the first of each
    // sender and number is told, later ones counted.
    const uint64_t count = mRefusals.Tally(RefusalKind(sender, symbol, " to a missing object"));
    // A count of 0 silences only the log line; the message is refused all the same. A count above
    // 1 adds the note on repeats.
    if (count == 0)
        return false;
    const std::string note = count > 1 ? RepeatedRefusals::CountNote(count) : std::string();
    // With no sender there is no value to print after the tail, and LogMessageLine would drop the
    // note, so it is built into the tail here.
    if (sender == nullptr) {
        LogMessageLine("[ERROR] Discarding Network Message with a Missing Target Object: [", kRouteObject, &target,
                       symbol, a1, a2, (")" + note + "\n").c_str());
        return false;
    }
    MessageArg from;
    from.SetNetworkID(*sender);
    LogMessageLine("[ERROR] Discarding Network Message with a Missing Target Object: [", kRouteObject, &target,
                   symbol, a1, a2, ") from ", &from, note);
    return false;
}
