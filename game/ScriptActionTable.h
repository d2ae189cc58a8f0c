// The 80 numbered actions a script calls: each one's name, how many values
// it pops (slot 0 the deepest) and the kind of value it pushes back (0 for
// none). An action with a result always pushes one, of kind 0 when it sets
// nothing. Unnamed numbers pop their values and have no effect.
#pragma once

#include <cstdint>

// Describes how one action uses the script machine's stack. The counts must agree with what the
// action's body reads from its arguments: a body that reads slot 2 needs a count of at least 3.
struct ScriptActionInfo
{
    const char* mName; // as the action's failure lines name it; null: unnamed
    // Slots run from 0 to this count minus 1, and the value pushed last is in the highest slot.
    int8_t mArgumentCount;
    // The numbers can be read off the conversions in the table: IntToFloat has 2, FloatToInt 1,
    // and IntToText 3.
    int8_t mResultKind; // a ScriptKind
};

// Valid action numbers are 0 to 79. A number from a script must be checked against this before it
// indexes the table.
inline constexpr int kScriptActionCount = 80;

// The position of a row is its action number, so a row inserted or removed in the middle would
// renumber the later ones and change what existing scripts call. Too many rows fail to compile,
// but a missing one does not: the array's tail is then filled with a null name and zeros. Unnamed
// rows need correct counts as well, because their values still have to leave the stack. For
// example, SideNearObject (50) pops 3 values and pushes 1, leaving the stack two shorter, while
// GetBattleTimeLimit (75) pops none and leaves it one longer. Some names contain spaces, so they
// don't always match the body functions' names.
inline constexpr ScriptActionInfo kScriptActions[kScriptActionCount] = {
    {"CreateObject", 3, 1},        // 0
    {"DeclareVictory", 1, 0},      // 1
    {"DeclareDefeat", 1, 0},       // 2
    {"StartTimer", 1, 1},          // 3
    {"KillTimer", 1, 0},           // 4
    {"ObjectExists", 1, 1},        // 5
    {"Kill", 1, 0},                // 6
    {"ShowText", 2, 0},            // 7
    {"Assert", 2, 0},              // 8
    {"OrderAttack", 2, 0},         // 9
    {"OrderCancel", 1, 0},         // 10
    {nullptr, 2, 0},               // 11
    {nullptr, 2, 0},               // 12
    {nullptr, 2, 0},               // 13
    {nullptr, 2, 0},               // 14
    {nullptr, 2, 0},               // 15
    {"OrderPlaceMines", 2, 0},     // 16
    {nullptr, 2, 0},               // 17
    {nullptr, 2, 0},               // 18
    {"Request Artillery", 2, 0},   // 19
    {"Request CAS", 2, 0},         // 20
    {"SetFormation", 2, 0},        // 21
    {"OrderSetHeight", 2, 0},      // 22
    {"OrderSetJamming", 1, 0},     // 23
    {"OrderSetRadar", 1, 0},       // 24
    {"Set ROE", 2, 0},             // 25
    {"GetType", 1, 3},             // 26
    {"GetForce", 1, 1},            // 27
    {"GetXPos", 1, 2},             // 28
    {"GetYPos", 1, 2},             // 29
    {nullptr, 2, 1},               // 30
    {nullptr, 2, 1},               // 31
    {"Concatenate", 2, 3},         // 32
    {"IntToText", 1, 3},           // 33
    {"FloatToText", 1, 3},         // 34
    {"ToText", 1, 3},              // 35
    {nullptr, 2, 0},               // 36
    {nullptr, 2, 0},               // 37
    {nullptr, 2, 0},               // 38
    {nullptr, 2, 0},               // 39
    {nullptr, 2, 0},               // 40
    {"AddObjective", 2, 1},        // 41
    {"CompleteObjective", 1, 0},   // 42
    {nullptr, 1, 1},               // 43
    {"GetLivePlatoons", 1, 1},     // 44
    {"GetNumVehicles", 1, 1},      // 45
    {"IntToFloat", 1, 2},          // 46
    {"FloatToInt", 1, 1},          // 47
    {nullptr, 2, 0},               // 48
    {"HideObject", 2, 0},          // 49
    {"SideNearObject", 3, 1},      // 50
    {"DistanceToObject", 2, 2},    // 51
    {"ObjectInKeyRadius", 2, 1},   // 52
    {"ObjectInKeyRect", 2, 1},     // 53
    {"ObjectInKeyRegion", 2, 1},   // 54
    {nullptr, 1, 2},               // 55
    {"SetToAvoid", 2, 0},          // 56
    {"SetToEngage", 1, 0},         // 57
    {"SetToFlee", 2, 0},           // 58
    {"SetToPursue", 2, 0},         // 59
    {"SetToReinforce", 2, 0},      // 60
    {"MoveLocation", 3, 0},        // 61
    {"MovePatrol", 2, 0},          // 62
    {"MoveRoam", 3, 0},            // 63
    {"MoveFollow", 2, 0},          // 64
    {"GetBehavior", 1, 1},         // 65
    {nullptr, 0, 0},               // 66
    {nullptr, 0, 0},               // 67
    {nullptr, 0, 0},               // 68
    {nullptr, 0, 0},               // 69
    {nullptr, 0, 0},               // 70
    {"OrderCamo", 1, 0},           // 71
    {"OrderFortify", 1, 0},        // 72
    {"RandomInt", 2, 1},           // 73
    {"RandomFloat", 2, 2},         // 74
    {"GetBattleTimeLimit", 0, 1},  // 75
    {"Set Commander", 2, 0},       // 76
    {"GetPlatoonId", 2, 1},        // 77
    {"GetLiveVehicles", 1, 1},     // 78
    {"ClearObjective", 1, 0},      // 79
};
