// What one script action's body is handed, the argument readers and
// look-ups the bodies share, and the bodies themselves, grouped by kind:
// the battle (ScriptActionsBattle.cpp), orders (ScriptActionsOrders.cpp),
// questions about the world (ScriptActionsQueries.cpp) and plain values
// (ScriptActionsValues.cpp). Only the action files include it; the rest of
// the game calls ScriptActions::Execute.
#pragma once

#include <cstdint>
#include <string>

#include "game/MessageArg.h"

class Arbiter;
class Force;
class GameObject;
class ScriptVM;
class Unit;
struct ScriptValue;

// One call: the arguments the machine popped (slot 0 the deepest) and the
// result it pushes when the action has one.
struct ScriptActionCall
{
    ScriptVM& mVM;
    Arbiter& mArbiter;
    int mNumber;
    ScriptValue* mArgs;
    ScriptValue& mResult;
};

using ScriptActionBody = void (*)(ScriptActionCall&);

namespace scriptaction {

// Arguments read from the field of the kind the action expects; a value of
// another kind reads as 0, 0.0 or the empty text.
int32_t Int(const ScriptValue& v);
uint32_t Id(const ScriptValue& v);
float Flt(const ScriptValue& v);
std::string Txt(const ScriptValue& v);

// The action's one failure line.
void Fail(const char* text);

GameObject* FindObject(const ScriptValue& v);
Unit* FindUnit(const ScriptValue& v);
// The looked-up object, or null after logging the failure line.
GameObject* FindObjectOrFail(const ScriptValue& v, const char* failure);
Unit* FindUnitOrFail(const ScriptValue& v, const char* failure);

Force* ForceOf(int32_t index);
bool IsNetworked();
MessageArg FloatArg(float value);

// Does nothing: the unnamed numbers pop their values and stop.
void Unnamed(ScriptActionCall& call);

// ScriptActionsBattle.cpp
void CreateObject(ScriptActionCall& call);
void DeclareVictory(ScriptActionCall& call);
void DeclareDefeat(ScriptActionCall& call);
void StartTimer(ScriptActionCall& call);
void KillTimer(ScriptActionCall& call);
void Kill(ScriptActionCall& call);
void ShowText(ScriptActionCall& call);
void Assert(ScriptActionCall& call);
void AddObjective(ScriptActionCall& call);
void CompleteObjective(ScriptActionCall& call);
void ClearObjective(ScriptActionCall& call);
void HideObject(ScriptActionCall& call);

// ScriptActionsOrders.cpp
void OrderAttack(ScriptActionCall& call);
void OrderCancel(ScriptActionCall& call);
void OrderPlaceMines(ScriptActionCall& call);
void RequestArtillery(ScriptActionCall& call);
void RequestCAS(ScriptActionCall& call);
void SetFormation(ScriptActionCall& call);
void OrderSetHeight(ScriptActionCall& call);
void OrderSetJamming(ScriptActionCall& call);
void OrderSetRadar(ScriptActionCall& call);
void SetROE(ScriptActionCall& call);
void SetToAvoid(ScriptActionCall& call);
void SetToEngage(ScriptActionCall& call);
void SetToFlee(ScriptActionCall& call);
void SetToPursue(ScriptActionCall& call);
void SetToReinforce(ScriptActionCall& call);
void MoveLocation(ScriptActionCall& call);
void MovePatrol(ScriptActionCall& call);
void MoveRoam(ScriptActionCall& call);
void MoveFollow(ScriptActionCall& call);
void OrderCamo(ScriptActionCall& call);
void OrderFortify(ScriptActionCall& call);
void SetCommander(ScriptActionCall& call);

// ScriptActionsQueries.cpp
void ObjectExists(ScriptActionCall& call);
void GetType(ScriptActionCall& call);
void GetForce(ScriptActionCall& call);
void GetXPos(ScriptActionCall& call);
void GetYPos(ScriptActionCall& call);
void GetLivePlatoons(ScriptActionCall& call);
void GetNumVehicles(ScriptActionCall& call);
void SideNearObject(ScriptActionCall& call);
void DistanceToObject(ScriptActionCall& call);
void ObjectInKeyRadius(ScriptActionCall& call);
void ObjectInKeyRect(ScriptActionCall& call);
void ObjectInKeyRegion(ScriptActionCall& call);
void GetBehavior(ScriptActionCall& call);
void GetBattleTimeLimit(ScriptActionCall& call);
void GetPlatoonId(ScriptActionCall& call);
void GetLiveVehicles(ScriptActionCall& call);

// ScriptActionsValues.cpp
void Concatenate(ScriptActionCall& call);
void IntToText(ScriptActionCall& call);
void FloatToText(ScriptActionCall& call);
void ToText(ScriptActionCall& call);
void IntToFloat(ScriptActionCall& call);
void FloatToInt(ScriptActionCall& call);
void RandomInt(ScriptActionCall& call);
void RandomFloat(ScriptActionCall& call);

} // namespace scriptaction
