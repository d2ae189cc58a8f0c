// The script actions. Orders travel as the same game messages the player's
// commands use; queries read the world directly.
#include "game/ScriptActions.h"

#include <cstdio>
#include <string>

#include "app/GameApp.h"
#include "core/FastSqrt.h"
#include "core/FloatToInt.h"
#include "core/LogStream.h"
#include "core/RandomGenerator.h"
#include "core/Vector2.h"
#include "game/Arbiter.h"
#include "game/CommanderList.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/Router.h"
#include "game/RulesEngine.h"
#include "net/MultiplayerSession.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "world/KeyRadius.h"
#include "world/KeyRect.h"
#include "world/KeyRegion.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

namespace {

// Arguments read from the field of the kind the action expects; a value of
// another kind reads as 0, 0.0 or the empty text.
int32_t Int(const ScriptValue& v)
{
    return v.mKind == kScriptInt ? v.mInt : 0;
}

uint32_t Id(const ScriptValue& v)
{
    return static_cast<uint32_t>(Int(v));
}

float Flt(const ScriptValue& v)
{
    return v.mKind == kScriptFloat ? v.mFloat : 0.0f;
}

std::string Txt(const ScriptValue& v)
{
    return v.mKind == kScriptText ? std::string(v.GetText()) : std::string();
}

void Fail(const char* text)
{
    gLogStream << text << "\n";
    gLogStream.Flush();
}

GameObject* FindObject(const ScriptValue& v)
{
    ObjectManager* objects = WorldObjects();
    return objects != nullptr ? objects->FindObject(Id(v)) : nullptr;
}

Unit* FindUnit(const ScriptValue& v)
{
    ObjectManager* objects = WorldObjects();
    return objects != nullptr ? objects->FindUnit(Id(v)) : nullptr;
}

// The looked-up object, or null after logging the failure line.
GameObject* FindObjectOrFail(const ScriptValue& v, const char* failure)
{
    GameObject* object = FindObject(v);
    if (object == nullptr)
        Fail(failure);
    return object;
}

Unit* FindUnitOrFail(const ScriptValue& v, const char* failure)
{
    Unit* unit = FindUnit(v);
    if (unit == nullptr)
        Fail(failure);
    return unit;
}

Force* ForceOf(int32_t index)
{
    return gRulesEngine != nullptr ? gRulesEngine->GetForce(index) : nullptr;
}

bool IsNetworked()
{
    return gRulesEngine != nullptr && gRulesEngine->mSessionMode == kSessionNetworked;
}

MessageArg FloatArg(float value)
{
    MessageArg arg;
    arg.SetFloat(value);
    return arg;
}

} // namespace

bool ScriptActions::MayOrder(const GameObject* object)
{
    if (gRulesEngine == nullptr || object == nullptr)
        return false;
    if (gRulesEngine->mSessionMode == kSessionSinglePlayer)
        return true;
    const Force* force = gRulesEngine->GetForce(object->mForce);
    return force != nullptr && force->mComputer;
}

void ScriptActions::Execute(ScriptVM& vm, int n, ScriptValue* args, ScriptValue& result)
{
    Arbiter& arbiter = mArbiter;
    // An order message to a platoon (or the object an action names) when
    // the platoon may be ordered.
    auto order = [&arbiter](GameObject* unit, int number, MessageArg a1, MessageArg a2) {
        if (MayOrder(unit))
            arbiter.SendToObject(unit, number, &a1, &a2);
    };
    // Message 61 with the behaviour mode and its distance.
    auto behave = [&](const char* failure, int mode, float value) {
        if (Unit* unit = FindUnitOrFail(args[0], failure))
            order(unit, kMsgSetBehavior, MessageArg(mode), FloatArg(value));
    };

    switch (n) {
    case 0: { // CreateObject
        result.SetInt(0);
        const GameObject* at = FindObject(args[2]);
        if (at == nullptr)
            break;
        const std::string name = Txt(args[0]);
        GameObject* created = arbiter.CreateSharedObject(name.c_str(), Int(args[1]), &at->mPosition);
        if (created != nullptr) {
            arbiter.MarkObjectInitialized(created);
            result.SetInt(static_cast<int32_t>(created->mId));
        }
        break;
    }
    case 1: // DeclareVictory
        arbiter.DeclareVictory(Int(args[0]));
        break;
    case 2: // DeclareDefeat
        arbiter.DeclareDefeat(Int(args[0]));
        break;
    case 3: // StartTimer
        result.SetInt(vm.StartTimer(Int(args[0])));
        break;
    case 4: // KillTimer
        if (!vm.KillTimer(Int(args[0])))
            Fail("Action KillTimer failed - timerid not found");
        break;
    case 5: // ObjectExists
        result.SetInt(FindObject(args[0]) != nullptr ? 1 : 0);
        break;
    case 6: // Kill
        if (GameObject* object = FindObjectOrFail(args[0], "Action Kill failed - object not found")) {
            const auto id = static_cast<int32_t>(object->mId);
            vm.RaiseObjectEvent(object, ScriptVM::kEventDestroyed, id, object->mForce, id);
        }
        break;
    case 7: // ShowText
        ShowText(Int(args[0]), Txt(args[1]));
        break;
    case 8: // Assert
        if (Int(args[0]) == 0) {
            Fail("Assert called in a script:");
            Fail(Txt(args[1]).c_str());
        }
        break;
    case 9: // OrderAttack
        OrderAttack(args);
        break;
    case 10: // OrderCancel
        if (Unit* unit = FindUnitOrFail(args[0], "Action OrderCancel failed - unit not found"))
            order(unit, kMsgOrderCancel, MessageArg(0), MessageArg(0));
        break;
    case 16: { // OrderPlaceMines
        Unit* unit = FindUnitOrFail(args[0], "Action OrderPlaceMines failed - unit not found");
        if (unit == nullptr)
            break;
        const GameObject* locator = FindObjectOrFail(args[1], "Action OrderPlaceMines failed - locator not found");
        if (locator == nullptr)
            break;
        MessageArg where;
        where.SetVector2(Vector2(locator->mPosition.x, locator->mPosition.y));
        order(unit, kMsgOrderPlaceMines, where, FloatArg(0.0f));
        break;
    }
    case 19: // Request Artillery
        if (Unit* unit = FindUnitOrFail(args[0], "Action Request Artillery failed - unit not found"))
            SendTargetPosition(unit, args[1], "Action Request Artillery failed - target not found",
                               kMsgRequestArtillery);
        break;
    case 20: { // Request CAS
        GameObject* cas = FindObject(args[0]);
        if (cas == nullptr || (cas->mFlags & kFlagCAS) == 0)
            Fail("Action Request CAS failed - CAS object not found");
        else
            SendTargetPosition(cas, args[1], "Action Request CAS failed - target not found", kMsgRequestCAS);
        break;
    }
    case 21: // SetFormation
        if (Unit* unit = FindUnitOrFail(args[0], "Action SetFormation failed - unit not found"))
            order(unit, kMsgSetFormation, MessageArg(Id(args[1])), MessageArg());
        break;
    case 22: // OrderSetHeight
        if (Unit* unit = FindUnitOrFail(args[0], "Action OrderSetHeight failed - unit not found"))
            order(unit, kMsgOrderSetHeight, MessageArg(Int(args[1])), MessageArg());
        break;
    case 23: // OrderSetJamming
        if (Unit* unit = FindUnitOrFail(args[0], "Action OrderSetJamming failed - unit not found"))
            order(unit, kMsgOrderSetJamming, MessageArg(), MessageArg());
        break;
    case 24: // OrderSetRadar
        if (Unit* unit = FindUnitOrFail(args[0], "Action OrderSetRadar failed - unit not found"))
            order(unit, kMsgOrderSetRadar, MessageArg(), MessageArg());
        break;
    case 25: // Set ROE
        if (Unit* unit = FindUnitOrFail(args[0], "Action Set ROE failed - unit not found"))
            order(unit, kMsgSetROE, MessageArg(Id(args[1])), MessageArg());
        break;
    case 26: { // GetType
        const GameObject* object = FindObject(args[0]);
        const char* name = object != nullptr ? static_cast<const char*>(object->mGameName) : nullptr;
        if (name == nullptr) {
            Fail("Action GetType failed");
            name = "";
        }
        result.SetString(name);
        break;
    }
    case 27: // GetForce
        if (const GameObject* object = FindObjectOrFail(args[0], "Action GetForce failed - object not found"))
            result.SetInt(object->mForce);
        else
            result.SetInt(-1);
        break;
    case 28: // GetXPos
        if (const GameObject* object = FindObjectOrFail(args[0], "Action GetXPos failed - object not found"))
            result.SetFloat(object->mPosition.x);
        else
            result.SetFloat(-1.0f);
        break;
    case 29: // GetYPos
        if (const GameObject* object = FindObjectOrFail(args[0], "Action GetYPos failed - object not found"))
            result.SetFloat(object->mPosition.y);
        else
            result.SetFloat(-1.0f);
        break;
    case 32: { // Concatenate
        // Capped, so that a script doubling a text in a loop cannot take
        // all memory.
        std::string text = Txt(args[0]) + Txt(args[1]);
        if (text.size() > kMaxConcatenatedText)
            text.resize(kMaxConcatenatedText);
        result.SetString(text);
        break;
    }
    case 33: // IntToText
        result.SetString(std::to_string(Int(args[0])));
        break;
    case 34: { // FloatToText
        char text[64];
        std::snprintf(text, sizeof text, "%f", static_cast<double>(Flt(args[0])));
        result.SetString(text);
        break;
    }
    case 35: // ToText
        result.SetString(Txt(args[0]));
        break;
    case 41: { // AddObjective
        const int32_t objective = vm.mObjectiveCounter;
        const std::string key = Txt(args[0]);
        arbiter.AddObjective(key.c_str(), Int(args[1]), objective);
        result.SetInt(objective);
        vm.mObjectiveCounter = objective + 1;
        break;
    }
    case 42: // CompleteObjective
        arbiter.SetObjectiveState(Int(args[0]), 1);
        break;
    case 44: { // GetLivePlatoons
        const Force* force = ForceOf(Int(args[0]));
        result.SetInt(force != nullptr ? force->CountLivePlatoons() : 0);
        break;
    }
    case 45: { // GetNumVehicles
        const int32_t index = Int(args[0]);
        if (index < 0 || index >= RulesEngine::kForceSlots) {
            Fail("Action GetNumVehicles failed - Invalid Force ID Specified");
            result.SetInt(0);
            break;
        }
        const Force* force = ForceOf(index);
        result.SetInt(force != nullptr ? force->CountLiveVehicles() : 0);
        break;
    }
    case 46: // IntToFloat
        result.SetFloat(static_cast<float>(Int(args[0])));
        break;
    case 47: // FloatToInt
        result.SetInt(RoundToInt(Flt(args[0])));
        break;
    case 49: // HideObject
        HideObject(args);
        break;
    case 50: // SideNearObject
        result.SetInt(SideNearObject(Int(args[0]), Flt(args[1]), FindObject(args[2])) ? 1 : 0);
        break;
    case 51: { // DistanceToObject
        const GameObject* a = FindObjectOrFail(args[0], "Action DistanceToObject failed - object 1 not found");
        if (a == nullptr)
            break;
        const GameObject* b = FindObjectOrFail(args[1], "Action DistanceToObject failed - object 2 not found");
        if (b == nullptr)
            break;
        const float dx = a->mPosition.x - b->mPosition.x;
        const float dy = a->mPosition.y - b->mPosition.y;
        const float dz = a->mPosition.z - b->mPosition.z;
        result.SetFloat(FastSqrt(dx * dx + dy * dy + dz * dz));
        break;
    }
    case 52:
    case 53:
    case 54:
        InKeyArea(n, args, result);
        break;
    case 56: // SetToAvoid
        behave("Action SetToAvoid failed - unit not found", 1, Flt(args[1]));
        break;
    case 57: // SetToEngage
        behave("Action SetToEngage failed - unit not found", 0, 0.0f);
        break;
    case 58: // SetToFlee
        behave("Action SetToFlee failed - unit not found", 2, Flt(args[1]));
        break;
    case 59: // SetToPursue
        behave("Action SetToPursue failed - unit not found", 3, Flt(args[1]));
        break;
    case 60: // SetToReinforce
        behave("Action SetToReinforce failed - unit not found", 4, Flt(args[1]));
        break;
    case 61: // MoveLocation
        if (Unit* unit = FindUnitOrFail(args[0], "Action MoveLocation failed - unit not found"))
            order(unit, kMsgMoveLocation, MessageArg(Id(args[1])), FloatArg(Flt(args[2])));
        break;
    case 62: // MovePatrol
        if (Unit* unit = FindUnitOrFail(args[0], "Action MovePatrol failed - unit not found"))
            order(unit, kMsgMovePatrol, MessageArg(Id(args[1])), MessageArg());
        break;
    case 63: { // MoveRoam
        Unit* unit = FindUnitOrFail(args[0], "Action MoveRoam failed - unit not found");
        if (unit == nullptr)
            break;
        if (const GameObject* object = FindObjectOrFail(args[1], "Action MoveRoam failed - object not found"))
            order(unit, kMsgMoveRoam, MessageArg(object->mId), FloatArg(Flt(args[2])));
        break;
    }
    case 64: // MoveFollow
        if (Unit* unit = FindUnitOrFail(args[0], "Action MoveFollow failed - unit not found"))
            order(unit, kMsgMoveFollow, MessageArg(Id(args[1])), MessageArg());
        break;
    case 65: // GetBehavior
        if (const Unit* unit = FindUnitOrFail(args[0], "Action GetBehavior failed - unit not found"))
            result.SetInt(unit->GetBehavior());
        break;
    case 71: // OrderCamo
    case 72: { // OrderFortify
        const bool camo = n == 71;
        GameObject* object = FindObjectOrFail(args[0], camo ? "Action OrderCamo failed - unit not found"
                                                            : "Action OrderFortify failed - unit not found");
        if (object != nullptr && MayOrder(object)) {
            MessageArg on(1);
            MessageArg none;
            arbiter.SendToObjectId(object->mId, camo ? kMsgOrderCamo : kMsgOrderFortify, &on, &none);
        }
        break;
    }
    case 73: // RandomInt
        if (RandomGenerator* random = WorldRandom())
            result.SetInt(random->UniformInt(Int(args[0]), Int(args[1])));
        break;
    case 74: // RandomFloat
        if (RandomGenerator* random = WorldRandom())
            result.SetFloat(random->UniformFloat(Flt(args[0]), Flt(args[1])));
        break;
    case 75: // GetBattleTimeLimit
        result.SetInt(IsNetworked() && gRulesEngine->mTimeLimitOn ? gRulesEngine->mTimeLimit : 0);
        break;
    case 76: // Set Commander
        SetCommander(args);
        break;
    case 77: { // GetPlatoonId
        const Force* force = ForceOf(Int(args[0]));
        const int32_t slot = Int(args[1]);
        // Only slots the force's list holds: reading past its end would grow it.
        const bool held = force != nullptr && slot >= 0 && slot < Force::kPlatoonSlots &&
                          slot < force->GetPlatoonCount();
        result.SetInt(held ? static_cast<int32_t>(force->mPlatoons.mData[slot]) : -1);
        break;
    }
    case 78: { // GetLiveVehicles
        const Unit* unit = FindUnit(args[0]);
        result.SetInt(unit != nullptr ? unit->CountLiveVehicles() : 0);
        break;
    }
    case 79: // ClearObjective
        arbiter.SetObjectiveState(Int(args[0]), 0);
        break;
    default: // the unnamed numbers do nothing
        break;
    }
}

void ScriptActions::ShowText(int32_t force, const std::string& text)
{
    MessageArg a1;
    a1.SetString(text.c_str());
    MessageArg a2;
    if (gRulesEngine == nullptr)
        return;
    if (!IsNetworked()) {
        if (force == -2 || force == gRulesEngine->mLocalForce)
            mArbiter.SendToEverybody(kMsgScriptText, &a1, &a2);
        return;
    }
    if (force == -2) {
        mArbiter.SendToEverybody(kMsgScriptText, &a1, &a2);
        return;
    }
    if (force < 0 || force >= RulesEngine::kForceSlots)
        return;
    const int8_t player = gRulesEngine->mForcePlayer[force];
    Router* router = mArbiter.GetRouter();
    if (player < 0 || router == nullptr)
        return;
    MessageArg machine;
    machine.SetNetworkID(player);
    router->Route(kRouteMachine, &machine, kMsgScriptText, &a1, &a2);
}

void ScriptActions::SendTargetPosition(GameObject* receiver, const ScriptValue& targetArg, const char* failure,
                                       int number)
{
    GameObject* target = FindObjectOrFail(targetArg, failure);
    // These orders ask the force of the target, not of the receiver.
    if (target == nullptr || !MayOrder(target))
        return;
    // Lent for the call: whoever keeps the message keeps an owned copy.
    MessageArg where;
    where.SetVector3Ref(&target->mPosition);
    MessageArg none;
    mArbiter.SendToObject(receiver, number, &where, &none);
}

void ScriptActions::OrderAttack(ScriptValue* args)
{
    Unit* unit = FindUnitOrFail(args[0], "Action OrderAttack failed - unit not found");
    if (unit == nullptr)
        return;
    const uint32_t targetId = Id(args[1]);
    const GameObject* target = FindObject(args[1]);
    if (target == nullptr) {
        gLogStream << "Action OrderAttack failed - target " << targetId << " not found\n";
        gLogStream.Flush();
        return;
    }
    if (!MayOrder(unit))
        return;
    MessageArg attacker(unit->mId);
    ObjectManager* objects = WorldObjects();
    if (const Unit* platoon = objects != nullptr ? objects->FindUnit(targetId) : nullptr) {
        // One order per live vehicle of the target platoon.
        for (int slot = 0; slot < Unit::kVehicleSlots; ++slot) {
            const Actor* vehicle = platoon->GetVehicle(slot);
            if (vehicle == nullptr || vehicle->mDamageState == PhysicalObject::kDestroyed)
                continue;
            MessageArg victim(vehicle->mId);
            mArbiter.SendToObject(unit, kMsgOrderAttack, &attacker, &victim);
        }
        return;
    }
    MessageArg victim(targetId);
    mArbiter.SendToObject(unit, kMsgOrderAttack, &attacker, &victim);
}

void ScriptActions::HideObject(ScriptValue* args)
{
    GameObject* object = FindObjectOrFail(args[0], "Action HideObject failed - object not found");
    if (object == nullptr)
        return;
    MessageArg active(Int(args[1]) == 0 ? 1 : 0);
    MessageArg none;
    const MultiplayerSession* session = gGameApp != nullptr ? gGameApp->mSession : nullptr;
    // During the session's placement phase the object is set at once on this
    // machine.
    if (IsNetworked() && session != nullptr && session->mPhase == 2)
        object->HandleMessage(kMsgSetActive, &active, &none);
    else
        mArbiter.SendToObject(object, kMsgSetActive, &active, &none);
}

bool ScriptActions::SideNearObject(int32_t side, float radius, const GameObject* object)
{
    ObjectManager* objects = WorldObjects();
    if (object == nullptr || !object->mActive || objects == nullptr)
        return false;
    DynamicArray<Actor*> near;
    objects->GetVehiclesInRadius(near, object->mPosition, radius);
    for (int32_t i = 0; i < near.mCount; ++i) {
        const Actor* vehicle = near.mData[i];
        if (vehicle == nullptr || !vehicle->mActive || vehicle->mDamageState == PhysicalObject::kDestroyed)
            continue;
        if (vehicle->mForce < 0 || vehicle->mForce >= RulesEngine::kForceSlots)
            continue;
        const Force* force = ForceOf(vehicle->mForce);
        if ((force != nullptr ? force->mSide : 0) == side)
            return true;
    }
    return false;
}

void ScriptActions::InKeyArea(int n, ScriptValue* args, ScriptValue& result)
{
    static constexpr const char* kFailures[3][2] = {
        {"Action ObjectInKeyRadius failed - object not found", "Action ObjectInKeyRadius failed - key radius not found"},
        {"Action ObjectInKeyRect failed - object not found", "Action ObjectInKeyRect failed - key rect not found"},
        {"Action ObjectInKeyRegion failed - object not found", "Action ObjectInKeyRegion failed - key region not found"},
    };
    static constexpr uint32_t kFlags[3] = {kFlagKeyRadius, kFlagKeyRect, kFlagKeyRegion};
    const int which = n - 52;
    const GameObject* object = FindObjectOrFail(args[0], kFailures[which][0]);
    if (object == nullptr)
        return;
    const GameObject* area = FindObject(args[1]);
    if (area == nullptr || (area->mFlags & kFlags[which]) == 0) {
        Fail(kFailures[which][1]);
        return;
    }
    const float x = object->mPosition.x;
    const float y = object->mPosition.y;
    bool inside = false;
    if (which == 0) {
        const auto* circle = static_cast<const KeyRadius*>(area);
        const float dx = x - circle->mPosition.x;
        const float dy = y - circle->mPosition.y;
        inside = dx * dx + dy * dy <= circle->mRadiusSquared;
    } else if (which == 1) {
        const auto* rect = static_cast<const KeyRect*>(area);
        inside = rect->mMinX <= x && x <= rect->mMaxX && rect->mMinY <= y && y <= rect->mMaxY;
    } else {
        inside = static_cast<const KeyRegion*>(area)->mRegion.Contains(Vector2(x, y));
    }
    result.SetInt(inside ? 1 : 0);
}

void ScriptActions::SetCommander(ScriptValue* args)
{
    Unit* unit = FindUnitOrFail(args[0], "Action Set Commander failed - unit not found");
    if (unit == nullptr)
        return;
    const int32_t index = Int(args[1]);
    const CommanderList* list = gRulesEngine != nullptr ? gRulesEngine->GetCommanderList(unit->mForce) : nullptr;
    if (list == nullptr || index < 0 || index >= list->mCount) {
        Fail("Action Set Commander failed - commander index not valid");
        return;
    }
    MessageArg commander(static_cast<uint32_t>(index));
    MessageArg none;
    mArbiter.SendToObject(unit, kMsgSetCommander, &commander, &none);
}
