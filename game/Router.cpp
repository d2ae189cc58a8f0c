// Delivery by routing kind, the screens' share of it, and the watch over
// shared objects until they are marked initialized. The game-level messages
// are in RouterGameMessages.cpp.
#include "game/Router.h"

#include <typeinfo>
#include <vector>

#include "app/GameApp.h"
#include "core/LogStream.h"
#include "game/Force.h"
#include "game/GameEvents.h"
#include "game/GameMessages.h"
#include "game/RulesEngine.h"
#include "world/GameObject.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

namespace {

// Records the sender of the message being delivered for the handlers, and
// restores the outer one afterwards: deliveries nest when handlers send.
class SenderScope
{
public:
    // mSaved is initialised from the slot before the body overwrites it, so the destructor puts
    // back the sender of the enclosing delivery, not this one.
    SenderScope(int8_t& slot, int8_t sender) : mSlot(slot), mSaved(slot) { mSlot = sender; }
    ~SenderScope() { mSlot = mSaved; }
    SenderScope(const SenderScope&) = delete;
    SenderScope& operator=(const SenderScope&) = delete;

private:
    int8_t& mSlot;
    int8_t mSaved;
};

bool IsForceIndex(int force)
{
    return force >= 0 && force < RulesEngine::kForceSlots;
}

} // namespace

// Outside any delivery the sender is this machine, which is the value Route tests for its short
// path.
Router::Router() : mDeliverySender(kNetIdLocalMachine) {}

Router::~Router()
{
    mAwaitingInit.clear();
}

void Router::Update(float)
{
    if (mAwaitingInit.empty())
        return;
    // A copy: marking removes entries, and a network router's marking may
    // send messages that create objects.
    const std::set<uint32_t> ids(mAwaitingInit.begin(), mAwaitingInit.end());
    ObjectManager* objects = WorldObjects();
    for (const uint32_t id : ids) {
        // Looked up anew for each id, since marking an earlier one may have changed which objects
        // exist.
        GameObject* object = objects != nullptr ? objects->FindObject(id) : nullptr;
        if (object != nullptr) {
            gLogStream << "OBJECT ERROR: Object " << object->mGameName << " / #" << id
                       << " was not marked initialized\n";
            gLogStream.Flush();
            // The virtual call, so that a network router's own marking runs too; it also takes the
            // id out of the watch, which keeps the report to one line per object.
            MarkObjectInitialized(object);
        } else {
            gLogStream << "OBJECT ERROR: Object #" << id << " was not marked initialized and no longer exists\n";
            gLogStream.Flush();
            // With no object to mark, the id is erased directly, all copies of it; left in, it
            // would be logged again on every update.
            mAwaitingInit.erase(id);
        }
    }
}

bool Router::Route(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2)
{
    // Sent on this machine: the common case needs no sender change.
    if (mDeliverySender == kNetIdLocalMachine)
        return Deliver(kind, target, number, a1, a2);
    // Reached when a handler of a message from another machine sends one of its own. Its handlers
    // must see this machine as the sender, and the outer sender returns once the nested delivery
    // ends.
    return DeliverFrom(kNetIdLocalMachine, kind, target, number, a1, a2);
}

bool Router::DeliverFrom(int8_t sender, int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2)
{
    SenderScope scope(mDeliverySender, sender);
    return Deliver(kind, target, number, a1, a2);
}

// The addressees handle the message before the screens hear of it, so the screens see the state it
// left behind. A dropped message returns early and never reaches them.
bool Router::Deliver(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2)
{
    if (kind == kRouteObject && target != nullptr && target->GetType() == kArgObject) [[likely]] {
        // The commonest message names its object by pointer, a target that
        // always fits its kind: no checks and no look-up.
        if (GameObject* object = target->GetObject())
            object->HandleMessage(number, a1, a2);
    } else if (!DeliverChecked(kind, target, number, a1, a2)) {
        return false;
    }
    ShowScreens(kind, target, number, a1, a2);
    return true;
}

bool Router::DeliverChecked(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2)
{
    // Has to come first: the cases below read the target without testing it for null or for its
    // type.
    if (const char* problem = TargetProblem(kind, target)) {
        LogDropped(problem, kind, target, number);
        return false;
    }
    switch (kind) {
    case kRouteObject:
        DeliverToObject(*target, number, a1, a2);
        break;
    case kRouteAllObjects:
        DeliverToAllObjects(number, a1, a2);
        break;
    case kRouteForce:
        DeliverToForces(target->GetInt(), number, a1, a2);
        break;
    case kRouteTeam:
        // A message for another team is no error: it is skipped here, the result stays true, and
        // IsMessageForLocalMachine keeps it from the screens by the same comparison.
        if (WorldRules() == nullptr || target->GetInt() != WorldRules()->GetLocalForceTeam())
            break;
        [[fallthrough]]; // the local force's team: as to this machine
    case kRouteMachine:
    case kRouteEverybody:
        HandleGameMessage(number, a1, a2);
        break;
    default:
        break;
    }
    return true;
}

// The order of the tests matters: the target is read only after the null test, and the table is
// indexed only after the kind is known to be in range.
const char* Router::TargetProblem(int kind, const MessageArg* target)
{
    // The target type each routing kind expects (objects also by id).
    static constexpr MessageArgType kTargetTypes[kRouteKindCount] = {kArgObject, kArgNone,      kArgInt,
                                                                     kArgNetworkID, kArgNone, kArgInt};
    if (target == nullptr)
        return "no target";
    if (kind < 0 || kind >= kRouteKindCount)
        return "an unknown routing kind";
    const MessageArgType type = target->GetType();
    // Two kinds take a second type: an object may be named by its unsigned id, and a team number
    // may be signed or unsigned. For example, a force target sent unsigned is refused, while a
    // team target sent unsigned passes.
    if (type != kTargetTypes[kind] && !(kind == kRouteObject && type == kArgUnsigned) &&
        !(kind == kRouteTeam && IsTeamTarget(*target)))
        return "a target of the wrong type";
    if (kind == kRouteForce && target->GetInt() != kEveryForce && !IsForceIndex(target->GetInt()))
        return "no force index 0 to 4 or -2";
    return nullptr;
}

void Router::ReceiveFromNetwork(int8_t, int, MessageArg, int, MessageArg*, MessageArg*) {}

void Router::ReceiveDestroyFromNetwork(GameObject*) {}

GameObject* Router::FindTarget(const MessageArg& target)
{
    if (target.GetType() == kArgObject)
        return target.GetObject();
    // Any type but an object pointer is taken for an unsigned id here, which holds because
    // TargetProblem lets no other type through for this kind.
    ObjectManager* objects = WorldObjects();
    return objects != nullptr ? objects->FindObject(target.GetUnsigned()) : nullptr;
}

uint32_t Router::TargetObjectId(const MessageArg& target)
{
    // Unlike FindTarget this needs no look-up, so an id is returned even when its object no longer
    // exists.
    if (target.GetType() == kArgObject) {
        const GameObject* object = target.GetObject();
        return object != nullptr ? object->mId : kNoObjectId;
    }
    if (target.GetType() == kArgUnsigned)
        return target.GetUnsigned();
    return kNoObjectId;
}

void Router::DeliverToObject(const MessageArg& target, int number, MessageArg* a1, MessageArg* a2)
{
    // An id that no longer exists is dropped silently.
    if (GameObject* object = FindTarget(target))
        object->HandleMessage(number, a1, a2);
}

void Router::DeliverToAllObjects(int number, MessageArg* a1, MessageArg* a2)
{
    ObjectManager* objects = WorldObjects();
    if (objects == nullptr)
        return;
    // A copy in list order: objects created by a handler join the list and
    // wait for the next message. Deleted ones stay alive until the end of
    // the tick, so every pointer stays valid.
    const std::vector<GameObject*> all(objects->GetAllObjects().begin(), objects->GetAllObjects().end());
    for (GameObject* object : all)
        object->HandleMessage(number, a1, a2);
}

void Router::DeliverToForces(int force, int number, MessageArg* a1, MessageArg* a2)
{
    if (WorldRules() == nullptr)
        return;
    // A single force becomes a range of one: force 3 runs from 3 to 3, while -2 runs from 0 to 4.
    // Empty slots are passed over.
    const int first = force == kEveryForce ? 0 : force;
    const int last = force == kEveryForce ? RulesEngine::kForceSlots - 1 : force;
    for (int i = first; i <= last; ++i) {
        if (Force* slot = WorldRules()->GetForce(i))
            slot->HandleMessage(number, a1, a2);
    }
}

void Router::ShowScreens(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2)
{
    // The test is virtual, so a derived router can widen or narrow what the screens see without
    // touching the delivery.
    if (IsMessageForLocalMachine(kind, target, number))
        TheGameEvents().GameMessageDelivered(kind, target, number, a1, a2);
}

uint32_t Router::LocalSelectedPlatoon()
{
    const Force* local = WorldLocalForce();
    // A computer-controlled force selects nothing the screens show.
    if (local == nullptr || local->mComputer)
        return kNoObjectId;
    return local->mSelectedPlatoon;
}

bool Router::IsPlain() const
{
    // Compares the exact dynamic type, so an instance of any derived router gives false; a
    // dynamic_cast to Router would succeed for those as well.
    return typeid(*this) == typeid(Router);
}

// Filters by routing kind first and then by number, as the same number can matter for one kind and
// not for another. Numbers not listed for objects, all objects or forces stay hidden from the
// screens.
bool Router::IsMessageForLocalMachine(int kind, MessageArg* target, int number)
{
    if (target == nullptr)
        return false;
    switch (kind) {
    case kRouteObject:
        switch (number) {
        case kMsgDamage:
        case kMsgMoveVehicleToPlatoon:
        case kMsgAddVehicle:
        case kMsgRemoveVehicle:
        case kMsgSwapVehicles:
        case kMsgSetupCommander:
            return true;
        case kMsgOrderSetRadar:
        case kMsgOrderSetJamming:
        case kMsgOrderSetEWMode: {
            const uint32_t id = TargetObjectId(*target);
            // Both sides use kNoObjectId for nothing, so without the first test a target without
            // an object would match a force with no platoon selected.
            return id != kNoObjectId && id == LocalSelectedPlatoon();
        }
        default:
            return false;
        }
    case kRouteAllObjects:
        return number == kMsgWorldLoaded || number == kMsgUnitsLoaded || number == kMsgCreateWeapons ||
               number == kMsgSetSetupTimeLimit || number == kMsgSetBattleTimeLimit;
    case kRouteForce:
        switch (number) {
        case kMsgSetupPlacePlatoon:
        case kMsgSetupAddVehicle:
        case kMsgSetupRemoveVehicle:
        case kMsgSetupLock:
        case kMsgSetupReset:
            return true;
        case kMsgSetupBuySupport:
        case kMsgSetupSellSupport:
        case kMsgSetupSelectPlatoon:
            // These concern the screens only when they address the local force; the set-up
            // messages above are shown for whichever force they name.
            return target->GetType() == kArgInt && WorldRules() != nullptr &&
                   target->GetInt() == WorldRules()->mLocalForce;
        default:
            return false;
        }
    case kRouteMachine:
    case kRouteEverybody:
        return true;
    case kRouteTeam:
        return IsTeamTarget(*target) && WorldRules() != nullptr &&
               target->GetInt() == WorldRules()->GetLocalForceTeam();
    default:
        return false;
    }
}

GameObject* Router::CreateObject(const char* templateName, int force, const Vector3* position, uint32_t id)
{
    ObjectManager* objects = WorldObjects();
    if (objects == nullptr || templateName == nullptr)
        return nullptr;
    // The template is looked up before anything is created or watched, so an unknown name leaves
    // no id behind in the watch.
    const GameObject* objectTemplate = objects->FindTemplate(String(templateName));
    if (objectTemplate == nullptr) {
        objects->ReportMissingTemplate(templateName);
        return nullptr;
    }
    GameObject* object = objects->CreateFromTemplate(objectTemplate, force, position, id);
    if (object != nullptr)
        mAwaitingInit.insert(id);
    return object;
}

void Router::DestroyObject(GameObject* object)
{
    // Only shared objects are destroyed through the router; one with a local id is left untouched.
    if (object == nullptr || IsLocalObjectId(object->mId))
        return;
    // Taken off the watch before deletion, or Update would report an object that is already on its
    // way out.
    mAwaitingInit.erase(object->mId);
    if (ObjectManager* objects = WorldObjects())
        objects->DeleteObject(object);
}

void Router::MarkObjectInitialized(GameObject* object)
{
    if (object != nullptr)
        mAwaitingInit.erase(object->mId);
}

void Router::LogDropped(const char* why, int kind, const MessageArg* target, int number) const
{
    // A null target is itself one of the reasons for dropping a message, so the line has to cope
    // with it. The flush gets the line out at once.
    gLogStream << "ROUTER: Message " << number << " dropped: " << why << " (routing kind " << kind << ", target ";
    if (target != nullptr)
        WriteMessageArgOf(gLogStream, number, *target);
    else
        gLogStream << "none";
    gLogStream << ")\n";
    gLogStream.Flush();
}
