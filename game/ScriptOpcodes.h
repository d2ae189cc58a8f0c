// The numbers a compiled mission script is made of: the machine's opcodes
// with the operand each carries in the file, and the events that start
// handlers with the integer arguments each hands to them.
#pragma once

#include <cstdint>

enum ScriptOpcode : int32_t
{
    kOpPushInt = 1,
    kOpPushFloat = 2,
    kOpPushText = 3,
    kOpLoadLocal = 4,
    kOpLoadLocalAt = 5,
    kOpLoadLocalAtKeep = 6,
    kOpLoadGlobal = 7,
    kOpLoadGlobalAt = 8,
    kOpLoadGlobalAtKeep = 9,
    kOpPop = 10,
    kOpJump = 11,
    kOpJumpIfFalse = 12,
    kOpCallAction = 13,
    kOpAdd = 14,
    kOpSubtract = 15,
    kOpMultiply = 16,
    kOpDivide = 17,
    kOpStoreLocal = 18,
    kOpStoreLocalAt = 19,
    kOpStoreGlobal = 20,
    kOpStoreGlobalAt = 21,
    kOpAnd = 22,
    kOpOr = 23,
    kOpNot = 24,
    kOpEqual = 25,
    kOpNotEqual = 26,
    kOpLess = 27,
    kOpGreater = 28,
    kOpLessEqual = 29,
    kOpGreaterEqual = 30,
};

// What follows an opcode in the file. Unknown opcodes carry nothing and do
// nothing when run.
enum class ScriptOperand
{
    kNone,
    kInt,   // 32-bit integer
    kFloat, // 32-bit float
    kText,  // 32-bit byte length, then the bytes without a terminator
};

constexpr ScriptOperand GetScriptOperand(int32_t opcode)
{
    switch (opcode) {
    case kOpPushFloat:
        return ScriptOperand::kFloat;
    case kOpPushText:
        return ScriptOperand::kText;
    case kOpPushInt:
    case kOpLoadLocal:
    case kOpLoadLocalAt:
    case kOpLoadLocalAtKeep:
    case kOpLoadGlobal:
    case kOpLoadGlobalAt:
    case kOpLoadGlobalAtKeep:
    case kOpJump:
    case kOpJumpIfFalse:
    case kOpCallAction:
    case kOpStoreLocal:
    case kOpStoreLocalAt:
    case kOpStoreGlobal:
    case kOpStoreGlobalAt:
        return ScriptOperand::kInt;
    default:
        return ScriptOperand::kNone;
    }
}

// Value kinds of globals, locals and stacked values.
enum ScriptKind : int32_t
{
    kScriptNone = 0,
    kScriptInt = 1,
    kScriptFloat = 2,
    kScriptText = 3,
};

// Events 0..11.
enum ScriptEvent : int32_t
{
    kEventGameStart = 0,
    kEventPeriodic = 1,
    kEventTimer = 2,
    kEventVehicleCreated = 3,
    kEventUnused4 = 4,
    kEventDamaged = 5,
    kEventDestroyed = 6,
    kEventOrderFinished = 7,
    kEventEngaging = 8,
    kEventEnemySpotted = 9,
    kEventWorldCreated = 10,
    kEventTimeLimit = 11,
};
constexpr int kScriptEventCount = 12;

// How many integer arguments each event hands to its handler, in L(0..).
inline constexpr int kScriptEventArgumentCount[kScriptEventCount] = {0, 2, 1, 3, 3, 3, 3, 2, 3, 2, 0, 0};
