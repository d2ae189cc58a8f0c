// The script actions: each number's body from one table, and the argument
// readers and look-ups the bodies share. Orders travel as the same game
// messages the player's commands use; queries read the world directly.
#include "game/ScriptActions.h"

#include <iterator>
#include <string_view>

#include "core/LogStream.h"
#include "game/Force.h"
#include "game/RulesEngine.h"
#include "game/ScriptActionKit.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

namespace scriptaction {

// Turns an action number into work: Execute checks the number, bundles the machine, the arbiter,
// the arguments and the result into a ScriptActionCall, and runs the body at that index of kRows.
// The bodies read arguments through the small readers here, which give a neutral value for an
// argument of another kind, and reach the world through look-ups that give null when there is no
// world or no match. The rows are compared with kScriptActions at compile time, so number, name
// and body stay in step. MayOrder and IsNetworked both answer false while there is no rules
// engine.
int32_t Int(const ScriptValue& v)
{
    return v.mKind == kScriptInt ? v.mInt : 0;
}

// Ids travel through scripts as signed integers and are turned back here: id 0x80000001 is
// -2147483647 in a script and becomes 0x80000001 again. A value that is not an integer reads as id
// 0.
uint32_t Id(const ScriptValue& v)
{
    return static_cast<uint32_t>(Int(v));
}

// An integer is not converted: an integer 5 reads as 0.0 here. A script has to call IntToFloat
// first.
float Flt(const ScriptValue& v)
{
    return v.mKind == kScriptFloat ? v.mFloat : 0.0f;
}

// Gives an owned copy, so a caller that passes on c_str() must keep the string alive meanwhile.
// Numbers are not formatted; they give an empty text.
std::string Txt(const ScriptValue& v)
{
    return v.mKind == kScriptText ? std::string(v.GetText()) : std::string();
}

// Only logs and returns: the calling body must leave by itself and set any result it wants the
// script to see.
void Fail(const char* text)
{
    LogLine(text);
}

// Silent look-up, for bodies where a missing object is a valid answer or that log their own text.
GameObject* FindObject(const ScriptValue& v)
{
    ObjectManager* objects = WorldObjects();
    return objects != nullptr ? objects->FindObject(Id(v)) : nullptr;
}

// Finds the id only as a platoon; OrderAttack uses the difference from FindObject to tell a
// platoon from a single object.
Unit* FindUnit(const ScriptValue& v)
{
    ObjectManager* objects = WorldObjects();
    return objects != nullptr ? objects->FindUnit(Id(v)) : nullptr;
}

// Logs the failure itself, so the caller only tests for null and must not log a second time.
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

// A missing rules engine gives null just like a missing force, so callers have one case to handle.
// The index is passed on without a range check.
Force* ForceOf(int32_t index)
{
    return WorldRules() != nullptr ? WorldRules()->GetForce(index) : nullptr;
}

// True also guarantees that WorldRules() is not null; GetBattleTimeLimit relies on this.
bool IsNetworked()
{
    return WorldRules() != nullptr && WorldRules()->mSessionMode == kSessionNetworked;
}

// Lets a float argument be built inside a call expression, as the order bodies need.
MessageArg FloatArg(float value)
{
    MessageArg arg;
    arg.SetFloat(value);
    return arg;
}

// Fills the rows without an action, so Execute can call through the table without a null test. The
// result stays as it was.
void Unnamed(ScriptActionCall&) {}

} // namespace scriptaction

namespace {

// Each action's body, by number. The name repeats the row of
// kScriptActions so that the two tables cannot drift apart unseen.
struct ScriptActionRow
{
    // Null for a number without an action; otherwise spelled exactly as in kScriptActions, spaces
    // included.
    const char* mName;
    // Set in each row, with Unnamed where there is no action.
    ScriptActionBody mBody;
};

using namespace scriptaction;

// The position in the array is the action number, so a row can be filled in but not inserted or
// removed: that would shift the numbers after it. The Unnamed rows hold the gaps. To give number
// 30 an action, put its name and body in that row and the same name in row 30 of kScriptActions.
constexpr ScriptActionRow kRows[] = {
    {"CreateObject", CreateObject},             // 0
    {"DeclareVictory", DeclareVictory},         // 1
    {"DeclareDefeat", DeclareDefeat},           // 2
    {"StartTimer", StartTimer},                 // 3
    {"KillTimer", KillTimer},                   // 4
    {"ObjectExists", ObjectExists},             // 5
    {"Kill", Kill},                             // 6
    {"ShowText", ShowText},                     // 7
    {"Assert", Assert},                         // 8
    {"OrderAttack", OrderAttack},               // 9
    {"OrderCancel", OrderCancel},               // 10
    {nullptr, Unnamed},                         // 11
    {nullptr, Unnamed},                         // 12
    {nullptr, Unnamed},                         // 13
    {nullptr, Unnamed},                         // 14
    {nullptr, Unnamed},                         // 15
    {"OrderPlaceMines", OrderPlaceMines},       // 16
    {nullptr, Unnamed},                         // 17
    {nullptr, Unnamed},                         // 18
    {"Request Artillery", RequestArtillery},    // 19
    {"Request CAS", RequestCAS},                // 20
    {"SetFormation", SetFormation},             // 21
    {"OrderSetHeight", OrderSetHeight},         // 22
    {"OrderSetJamming", OrderSetJamming},       // 23
    {"OrderSetRadar", OrderSetRadar},           // 24
    {"Set ROE", SetROE},                        // 25
    {"GetType", GetType},                       // 26
    {"GetForce", GetForce},                     // 27
    {"GetXPos", GetXPos},                       // 28
    {"GetYPos", GetYPos},                       // 29
    {nullptr, Unnamed},                         // 30
    {nullptr, Unnamed},                         // 31
    {"Concatenate", Concatenate},               // 32
    {"IntToText", IntToText},                   // 33
    {"FloatToText", FloatToText},               // 34
    {"ToText", ToText},                         // 35
    {nullptr, Unnamed},                         // 36
    {nullptr, Unnamed},                         // 37
    {nullptr, Unnamed},                         // 38
    {nullptr, Unnamed},                         // 39
    {nullptr, Unnamed},                         // 40
    {"AddObjective", AddObjective},             // 41
    {"CompleteObjective", CompleteObjective},   // 42
    {nullptr, Unnamed},                         // 43
    {"GetLivePlatoons", GetLivePlatoons},       // 44
    {"GetNumVehicles", GetNumVehicles},         // 45
    {"IntToFloat", IntToFloat},                 // 46
    {"FloatToInt", FloatToInt},                 // 47
    {nullptr, Unnamed},                         // 48
    {"HideObject", HideObject},                 // 49
    {"SideNearObject", SideNearObject},         // 50
    {"DistanceToObject", DistanceToObject},     // 51
    {"ObjectInKeyRadius", ObjectInKeyRadius},   // 52
    {"ObjectInKeyRect", ObjectInKeyRect},       // 53
    {"ObjectInKeyRegion", ObjectInKeyRegion},   // 54
    {nullptr, Unnamed},                         // 55
    {"SetToAvoid", SetToAvoid},                 // 56
    {"SetToEngage", SetToEngage},               // 57
    {"SetToFlee", SetToFlee},                   // 58
    {"SetToPursue", SetToPursue},               // 59
    {"SetToReinforce", SetToReinforce},         // 60
    {"MoveLocation", MoveLocation},             // 61
    {"MovePatrol", MovePatrol},                 // 62
    {"MoveRoam", MoveRoam},                     // 63
    {"MoveFollow", MoveFollow},                 // 64
    {"GetBehavior", GetBehavior},               // 65
    {nullptr, Unnamed},                         // 66
    {nullptr, Unnamed},                         // 67
    {nullptr, Unnamed},                         // 68
    {nullptr, Unnamed},                         // 69
    {nullptr, Unnamed},                         // 70
    {"OrderCamo", OrderCamo},                   // 71
    {"OrderFortify", OrderFortify},             // 72
    {"RandomInt", RandomInt},                   // 73
    {"RandomFloat", RandomFloat},               // 74
    {"GetBattleTimeLimit", GetBattleTimeLimit}, // 75
    {"Set Commander", SetCommander},            // 76
    {"GetPlatoonId", GetPlatoonId},             // 77
    {"GetLiveVehicles", GetLiveVehicles},       // 78
    {"ClearObjective", ClearObjective},         // 79
};

// Compares the characters, since equal literals in two tables need not share an address. Null is
// handled first because a string_view cannot be built from it; two nulls match, while a null and a
// name do not.
constexpr bool SameName(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::string_view(a) == std::string_view(b);
}

// Compares row by row at compile time. If rows 27 and 28 were swapped, GetXPos would meet GetForce
// at n = 27 and the build would stop.
constexpr bool RowsMatchTable()
{
    for (int n = 0; n < kScriptActionCount; ++n) {
        if (!SameName(kRows[n].mName, kScriptActions[n].mName))
            return false;
    }
    return true;
}

// Needed beside the name check, which looks at the first kScriptActionCount rows only and would
// not notice an extra row at the end.
static_assert(std::size(kRows) == kScriptActionCount, "one body per action number");
static_assert(RowsMatchTable(), "the bodies' rows follow kScriptActions");

} // namespace

// A null object or a missing rules engine gives false, so callers may pass a look-up's result
// directly. In single player any object will do; in any other mode its force must exist and be run
// by the computer.
bool ScriptActions::MayOrder(const GameObject* object)
{
    if (WorldRules() == nullptr || object == nullptr)
        return false;
    if (WorldRules()->mSessionMode == kSessionSinglePlayer)
        return true;
    const Force* force = WorldRules()->GetForce(object->mForce);
    return force != nullptr && force->mComputer;
}

// The result arrives as the caller prepared it, and several bodies leave it untouched on failure,
// so its starting value is what the script then gets.
void ScriptActions::Execute(ScriptVM& vm, int n, ScriptValue* args, ScriptValue& result)
{
    // The only range check before kRows is indexed; a bad number is dropped without a log line.
    if (n < 0 || n >= kScriptActionCount)
        return;
    ScriptActionCall call{vm, mArbiter, n, args, result};
    kRows[n].mBody(call);
}
