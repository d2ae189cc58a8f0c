// Script actions that order a platoon or a supporting object. Each travels
// as the game message the player's command would send, and only to what
// ScriptActions::MayOrder allows.
#include "core/LogStream.h"
#include "core/Vector2.h"
#include "game/Arbiter.h"
#include "game/CommanderList.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "game/ScriptActionKit.h"
#include "game/ScriptActions.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

namespace scriptaction {

namespace {

// An order message to a platoon (or the object an action names) when the
// platoon may be ordered.
void Order(ScriptActionCall& call, GameObject* unit, int number, MessageArg a1, MessageArg a2)
{
    // A refused order is dropped without a log line. The arguments are this function's own copies,
    // so their addresses stay valid until SendToObject returns.
    if (ScriptActions::MayOrder(unit))
        call.mArbiter.SendToObject(unit, number, &a1, &a2);
}

// The platoon of slot 0, ordered with the message and two arguments.
void OrderUnit(ScriptActionCall& call, const char* failure, int number, MessageArg a1, MessageArg a2)
{
    // Only slot 0 is looked up and logged. An id among the other arguments is passed on unchecked,
    // so a body that needs it to exist must look it up first, as MoveRoam does.
    if (Unit* unit = FindUnitOrFail(call.mArgs[0], failure))
        Order(call, unit, number, a1, a2);
}

// Message 61 with the behaviour mode and its distance.
void Behave(ScriptActionCall& call, const char* failure, int mode, float value)
{
    // The mode travels as an integer and the distance as a float, in that order.
    OrderUnit(call, failure, kMsgSetBehavior, MessageArg(mode), FloatArg(value));
}

// Actions 19 and 20: the target's position, lent, to the receiver.
void SendTargetPosition(ScriptActionCall& call, GameObject* receiver, const char* failure, int number)
{
    // The callers check the receiver before they come here, so when both are missing only the
    // receiver is logged.
    GameObject* target = FindObjectOrFail(call.mArgs[1], failure);
    // These orders ask the force of the target, not of the receiver.
    if (target == nullptr || !ScriptActions::MayOrder(target))
        return;
    // Lent for the call: whoever keeps the message keeps an owned copy.
    MessageArg where;
    where.SetVector3Ref(&target->mPosition);
    MessageArg none;
    call.mArbiter.SendToObject(receiver, number, &where, &none);
}

// Actions 71 and 72: switched on, sent by id.
void OrderToggle(ScriptActionCall& call, const char* failure, int number)
{
    // Accepts any object, not just a platoon, unlike OrderUnit.
    GameObject* object = FindObjectOrFail(call.mArgs[0], failure);
    if (object != nullptr && ScriptActions::MayOrder(object)) {
        // The value is fixed at 1; neither action reads a second argument from the script.
        MessageArg on(1);
        MessageArg none;
        call.mArbiter.SendToObjectId(object->mId, number, &on, &none);
    }
}

} // namespace

// Both ids are looked up before permission is asked, so a wrong id is logged even where the order
// would be refused. A platoon as target is split into one message per live vehicle: with four
// vehicles, one of them destroyed, three messages go out. Any other object gets a single message.
void OrderAttack(ScriptActionCall& call)
{
    Unit* unit = FindUnitOrFail(call.mArgs[0], "Action OrderAttack failed - unit not found");
    if (unit == nullptr)
        return;
    // Kept for the log line, the platoon look-up and the single-target message.
    const uint32_t targetId = Id(call.mArgs[1]);
    const GameObject* target = FindObject(call.mArgs[1]);
    if (target == nullptr) {
        // Written to the stream directly because the line contains the id, which the fixed text
        // given to Fail cannot.
        gLogStream << "Action OrderAttack failed - target " << targetId << " not found\n";
        gLogStream.Flush();
        return;
    }
    // Asks the force of the attacker, not of the target.
    if (!ScriptActions::MayOrder(unit))
        return;
    MessageArg attacker(unit->mId);
    ObjectManager* objects = WorldObjects();
    // The same id is looked up again, now as a platoon, to choose between the two ways of sending.
    if (const Unit* platoon = objects != nullptr ? objects->FindUnit(targetId) : nullptr) {
        // One order per live vehicle of the target platoon.
        for (int slot = 0; slot < Unit::kVehicleSlots; ++slot) {
            const Actor* vehicle = platoon->GetVehicle(slot);
            // Slots can be empty, so the null test comes first. A platoon with no live vehicle
            // leads to no order at all, because the return after the loop skips the single-target
            // message.
            if (vehicle == nullptr || vehicle->mDamageState == PhysicalObject::kDestroyed)
                continue;
            MessageArg victim(vehicle->mId);
            call.mArbiter.SendToObject(unit, kMsgOrderAttack, &attacker, &victim);
        }
        return;
    }
    MessageArg victim(targetId);
    call.mArbiter.SendToObject(unit, kMsgOrderAttack, &attacker, &victim);
}

// Sends two integer zeros, not the empty arguments that other orders use.
void OrderCancel(ScriptActionCall& call)
{
    OrderUnit(call, "Action OrderCancel failed - unit not found", kMsgOrderCancel, MessageArg(0),
              MessageArg(0));
}

void OrderPlaceMines(ScriptActionCall& call)
{
    Unit* unit = FindUnitOrFail(call.mArgs[0], "Action OrderPlaceMines failed - unit not found");
    if (unit == nullptr)
        return;
    const GameObject* locator =
        FindObjectOrFail(call.mArgs[1], "Action OrderPlaceMines failed - locator not found");
    if (locator == nullptr)
        return;
    // Only the ground position travels: a locator at (120, 45, 8) sends (120, 45).
    MessageArg where;
    where.SetVector2(Vector2(locator->mPosition.x, locator->mPosition.y));
    Order(call, unit, kMsgOrderPlaceMines, where, FloatArg(0.0f));
}

// The receiver must be a platoon. Its own force is not asked; SendTargetPosition decides by the
// target.
void RequestArtillery(ScriptActionCall& call)
{
    if (Unit* unit = FindUnitOrFail(call.mArgs[0], "Action Request Artillery failed - unit not found"))
        SendTargetPosition(call, unit, "Action Request Artillery failed - target not found",
                           kMsgRequestArtillery);
}

void RequestCAS(ScriptActionCall& call)
{
    GameObject* cas = FindObject(call.mArgs[0]);
    // A missing object and one without the CAS flag give the same log line. The null test must
    // come first, since the flag is read from the object.
    if (cas == nullptr || (cas->mFlags & kFlagCAS) == 0)
        Fail("Action Request CAS failed - CAS object not found");
    else
        SendTargetPosition(call, cas, "Action Request CAS failed - target not found", kMsgRequestCAS);
}

// The formation goes out as an unsigned number and is not checked here.
void SetFormation(ScriptActionCall& call)
{
    OrderUnit(call, "Action SetFormation failed - unit not found", kMsgSetFormation,
              MessageArg(Id(call.mArgs[1])), MessageArg());
}

// The height is sent as a signed integer, so a negative value keeps its sign.
void OrderSetHeight(ScriptActionCall& call)
{
    OrderUnit(call, "Action OrderSetHeight failed - unit not found", kMsgOrderSetHeight,
              MessageArg(Int(call.mArgs[1])), MessageArg());
}

// Sends no value: the message number alone is the order, and a second script argument would have
// no effect. OrderSetRadar works the same way.
void OrderSetJamming(ScriptActionCall& call)
{
    OrderUnit(call, "Action OrderSetJamming failed - unit not found", kMsgOrderSetJamming, MessageArg(),
              MessageArg());
}

void OrderSetRadar(ScriptActionCall& call)
{
    OrderUnit(call, "Action OrderSetRadar failed - unit not found", kMsgOrderSetRadar, MessageArg(),
              MessageArg());
}

void SetROE(ScriptActionCall& call)
{
    OrderUnit(call, "Action Set ROE failed - unit not found", kMsgSetROE, MessageArg(Id(call.mArgs[1])),
              MessageArg());
}

// The mode numbers used by this group are 0 engage, 1 avoid, 2 flee, 3 pursue and 4 reinforce;
// they are part of the message and must agree with its receiver.
void SetToAvoid(ScriptActionCall& call)
{
    Behave(call, "Action SetToAvoid failed - unit not found", 1, Flt(call.mArgs[1]));
}

// The one mode without a distance: 0.0 is sent and slot 1 is not read.
void SetToEngage(ScriptActionCall& call)
{
    Behave(call, "Action SetToEngage failed - unit not found", 0, 0.0f);
}

void SetToFlee(ScriptActionCall& call)
{
    Behave(call, "Action SetToFlee failed - unit not found", 2, Flt(call.mArgs[1]));
}

void SetToPursue(ScriptActionCall& call)
{
    Behave(call, "Action SetToPursue failed - unit not found", 3, Flt(call.mArgs[1]));
}

void SetToReinforce(ScriptActionCall& call)
{
    Behave(call, "Action SetToReinforce failed - unit not found", 4, Flt(call.mArgs[1]));
}

// The destination is sent as an id and not looked up, so a wrong one is not logged here.
void MoveLocation(ScriptActionCall& call)
{
    OrderUnit(call, "Action MoveLocation failed - unit not found", kMsgMoveLocation,
              MessageArg(Id(call.mArgs[1])), FloatArg(Flt(call.mArgs[2])));
}

void MovePatrol(ScriptActionCall& call)
{
    OrderUnit(call, "Action MovePatrol failed - unit not found", kMsgMovePatrol,
              MessageArg(Id(call.mArgs[1])), MessageArg());
}

// Unlike MoveLocation, both ids must be found before anything is sent, and each has its own log
// line.
void MoveRoam(ScriptActionCall& call)
{
    Unit* unit = FindUnitOrFail(call.mArgs[0], "Action MoveRoam failed - unit not found");
    if (unit == nullptr)
        return;
    if (const GameObject* object =
            FindObjectOrFail(call.mArgs[1], "Action MoveRoam failed - object not found"))
        Order(call, unit, kMsgMoveRoam, MessageArg(object->mId), FloatArg(Flt(call.mArgs[2])));
}

// The object to follow is sent by id without a look-up, as in MovePatrol.
void MoveFollow(ScriptActionCall& call)
{
    OrderUnit(call, "Action MoveFollow failed - unit not found", kMsgMoveFollow,
              MessageArg(Id(call.mArgs[1])), MessageArg());
}

void OrderCamo(ScriptActionCall& call)
{
    OrderToggle(call, "Action OrderCamo failed - unit not found", kMsgOrderCamo);
}

void OrderFortify(ScriptActionCall& call)
{
    OrderToggle(call, "Action OrderFortify failed - unit not found", kMsgOrderFortify);
}

void SetCommander(ScriptActionCall& call)
{
    Unit* unit = FindUnitOrFail(call.mArgs[0], "Action Set Commander failed - unit not found");
    if (unit == nullptr)
        return;
    const int32_t index = Int(call.mArgs[1]);
    // The index counts within the list of the platoon's own force, so the same number can mean
    // another commander for another force.
    const CommanderList* list =
        WorldRules() != nullptr ? WorldRules()->GetCommanderList(unit->mForce) : nullptr;
    // A list of 3 accepts 0, 1 and 2; an index of 3 is logged and nothing is sent. A missing list
    // is reported with the same text.
    if (list == nullptr || index < 0 || index >= list->mCount) {
        Fail("Action Set Commander failed - commander index not valid");
        return;
    }
    // The cast cannot wrap, as negative values were turned away above.
    MessageArg commander(static_cast<uint32_t>(index));
    MessageArg none;
    call.mArbiter.SendToObject(unit, kMsgSetCommander, &commander, &none);
}

} // namespace scriptaction
