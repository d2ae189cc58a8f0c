// The interpreter: one handler run on the value stack.
#include <cmath>
#include <limits>

#include "core/LogStream.h"
#include "game/ScriptVM.h"

namespace {

// Integer arithmetic wraps in two's complement.
int32_t WrapAdd(int32_t a, int32_t b)
{
    // Goes through unsigned because signed overflow is undefined in C++: 2147483647 + 1 gives
    // -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t WrapSubtract(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t WrapMultiply(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

bool TextsEqual(const ScriptValue& a, const ScriptValue& b)
{
    return a.GetText() == b.GetText();
}

// Copies a value into a stack slot, which holds no text.
inline void CopyInto(ScriptValue& slot, const ScriptValue& value)
{
    // Without a text, copying three fields is enough and avoids the general Assign on the most
    // frequent path. This is right only while the slot's own mText is null.
    if (value.mText == nullptr) {
        slot.mKind = value.mKind;
        slot.mInt = value.mInt;
        slot.mFloat = value.mFloat;
    } else {
        slot.Assign(value);
    }
}

// Copies a value into a variable, which may hold a text.
inline void StoreInto(ScriptValue& variable, const ScriptValue& value)
{
    // Both sides must be free of text. Overwriting just the fields of a variable that holds a text
    // would leave that text attached to the new value.
    if (value.mText == nullptr && variable.mText == nullptr) {
        variable.mKind = value.mKind;
        variable.mInt = value.mInt;
        variable.mFloat = value.mFloat;
    } else {
        variable.Assign(value);
    }
}

// The result of a two-operand instruction on left and right, left replaced.
void Evaluate(int32_t opcode, ScriptValue& left, const ScriptValue& right)
{
    // Integers are used only when both sides are integers; a mixed pair goes through ToFloat, so 7
    // / 2 is 3 but 7 / 2.0 is 3.5.
    const bool ints = left.mKind == kScriptInt && right.mKind == kScriptInt;
    switch (opcode) {
    case kOpAdd:
        if (ints)
            left.SetInt(WrapAdd(left.mInt, right.mInt));
        else
            left.SetFloat(left.ToFloat() + right.ToFloat());
        return;
    case kOpSubtract:
        if (ints)
            left.SetInt(WrapSubtract(left.mInt, right.mInt));
        else
            left.SetFloat(left.ToFloat() - right.ToFloat());
        return;
    case kOpMultiply:
        if (ints)
            left.SetInt(WrapMultiply(left.mInt, right.mInt));
        else
            left.SetFloat(left.ToFloat() * right.ToFloat());
        return;
    case kOpDivide:
        if (!ints)
            left.SetFloat(left.ToFloat() / right.ToFloat());
        else if (right.mInt == 0)
            left.Reset();
        else if (right.mInt == -1)
            left.SetInt(WrapSubtract(0, left.mInt)); // INT_MIN / -1 stays INT_MIN
        else
            left.SetInt(left.mInt / right.mInt);
        return;
    case kOpAnd:
        // Both operands were computed and stacked before this instruction, so && saves only the
        // second test; it skips no script code.
        ScriptVM::PushBool(left.IsTrue() && right.IsTrue(), left);
        return;
    case kOpOr:
        ScriptVM::PushBool(left.IsTrue() || right.IsTrue(), left);
        return;
    default:
        break;
    }
    bool result = false;
    const bool texts = left.mKind == kScriptText && right.mKind == kScriptText;
    // Taken before left is overwritten at the end, since the result goes into the same slot as the
    // left operand.
    const float l = left.ToFloat();
    const float r = right.ToFloat();
    switch (opcode) {
    case kOpEqual:
        // Floats and mixed pairs count as equal within 0.001, so 1.0 equals 1.0005. The ordered
        // comparisons below have no such margin: 1.0 is also less than 1.0005.
        result = ints ? left.mInt == right.mInt : texts ? TextsEqual(left, right) : std::fabs(l - r) < 0.001f;
        break;
    case kOpNotEqual:
        result = ints ? left.mInt != right.mInt : texts ? !TextsEqual(left, right) : std::fabs(l - r) > 0.001f;
        break;
    case kOpLess:
        result = ints ? left.mInt < right.mInt : l < r;
        break;
    case kOpGreater:
        result = ints ? left.mInt > right.mInt : l > r;
        break;
    case kOpLessEqual:
        result = ints ? left.mInt <= right.mInt : l <= r;
        break;
    case kOpGreaterEqual:
        result = ints ? left.mInt >= right.mInt : l >= r;
        break;
    default:
        break;
    }
    ScriptVM::PushBool(result, left);
}

} // namespace

// The value is moved into the slot. When the stack is full it returns false and leaves the value
// with the caller.
bool ScriptVM::PushValue(ScriptValue&& value)
{
    if (mStackSize >= kStackLimit)
        return false;
    mStack[static_cast<size_t>(mStackSize++)] = std::move(value);
    return true;
}

bool ScriptVM::PopValues(int n, ScriptValue* slots)
{
    if (n < 0 || n > mStackSize)
        return false;
    // Runs from the last slot down because the top comes off first: with 10, 20, 30 stacked and n
    // of 2, slots[1] gets 30 and slots[0] gets 20.
    for (int i = n - 1; i >= 0; --i)
        slots[i] = std::move(mStack[static_cast<size_t>(--mStackSize)]);
    return true;
}

void ScriptVM::ClearStack()
{
    // Each slot is reset, not just dropped, so that texts are freed and the slots meet the rule
    // Execute relies on: no text above the top.
    for (int i = 0; i < mStackSize; ++i)
        mStack[static_cast<size_t>(i)].Reset();
    mStackSize = 0;
}

// Stack and locals belong to the machine, not to the run. A Run started from inside an action
// would empty the outer run's stack, so new work has to go through the queue.
bool ScriptVM::Run(const ScriptInvocation& invocation)
{
    const int32_t index = invocation.mEntry;
    if (index < 0 || static_cast<size_t>(index) >= mEntries.size()) {
        gLogStream << "ScriptVM: no script entry " << index << " to run\n";
        gLogStream.Flush();
        return false;
    }
    // A reference into mEntries, held for the whole run; an action must not reload or clear the
    // machine while it is in use.
    const ScriptEntry& entry = mEntries[static_cast<size_t>(index)];
    const int32_t event = mEntryEvent[static_cast<size_t>(index)];
    // The locals keep their values between runs; a run sets only the kinds
    // it declares and its event's arguments.
    for (size_t i = 0; i < entry.mLocalKinds.size(); ++i)
        mLocals[i].mKind = entry.mLocalKinds[i];
    // The count comes from the entry's own event, not from the invocation's mArgumentCount.
    const int arguments = kScriptEventArgumentCount[event];
    for (int i = 0; i < arguments && i < ScriptInvocation::kMaxArguments; ++i)
        mLocals[static_cast<size_t>(i)].SetInt(invocation.mArguments[i]);
    const bool finished = Execute(entry, index);
    // Also needed after a complete run, because a handler may reach its end with values still
    // stacked.
    ClearStack();
    return finished;
}

// Works on mStackSize, so Execute has to store its own stack pointer there before the call. Each
// failure is logged here.
bool ScriptVM::CallAction(int32_t n, int32_t entryIndex)
{
    const char* problem = nullptr;
    // The range test comes first because the last test indexes kScriptActions with n.
    if (n < 0 || n >= kScriptActionCount)
        problem = "action number outside 0..79";
    else if (mActions == nullptr)
        problem = "no action set to carry out the action";
    else if (kScriptActions[n].mArgumentCount > mStackSize)
        problem = "pop from an empty stack (action arguments)";
    if (problem != nullptr) {
        gLogStream << "ScriptVM: entry " << entryIndex << " stopped: " << problem << " (action " << n << ")\n";
        gLogStream.Flush();
        return false;
    }
    const ScriptActionInfo& info = kScriptActions[n];
    // Room for three arguments, so no action in the table may declare more.
    ScriptValue arguments[3];
    // The result needs no test: the count was compared with mStackSize above, and nothing has been
    // popped since.
    PopValues(info.mArgumentCount, arguments);
    ScriptValue result;
    // Whatever the action puts in result is dropped when the table gives the action no result
    // kind.
    mActions->Execute(*this, n, arguments, result);
    // Room is certain: the arguments were popped, or none were and the
    // caller checked the limit.
    if (info.mResultKind != kScriptNone && !PushValue(std::move(result))) {
        gLogStream << "ScriptVM: entry " << entryIndex << " stopped: more than " << kStackLimit
                   << " stacked values (result of action " << n << ")\n";
        gLogStream.Flush();
        return false;
    }
    return true;
}

// In the switch, continue means the instruction is done and pc has been moved, while break means
// problem was set and the run ends. Reaching the end of the code is the normal finish.
bool ScriptVM::Execute(const ScriptEntry& entry, int32_t entryIndex)
{
    const ScriptInstruction* const code = entry.mInstructions.data();
    const int32_t count = static_cast<int32_t>(entry.mInstructions.size());
    ScriptValue* const locals = mLocals.get();
    ScriptValue* const stack = mStack.get();
    // A local copy of the stack size. The member is out of date while the loop runs, and is
    // written back before an action call and at the end.
    int sp = mStackSize;
    int64_t budget = mInstructionLimit;
    int32_t pc = 0;
    const char* problem = nullptr;
    constexpr int64_t kNoDetail = std::numeric_limits<int64_t>::min();
    int64_t detail = kNoDetail;

    // Slots at and above sp hold no text, so pushes overwrite them freely;
    // every pop of a text frees it.
    auto popTo = [&](int newSp) {
        // Only slots with a text are reset. Numbers stay behind as leftovers, which is why each
        // push has to write every field.
        while (sp > newSp) {
            ScriptValue& slot = stack[--sp];
            if (slot.mText != nullptr)
                slot.Reset();
        }
    };
    // Takes 64 bits so that the sum of a base and an index can be tested without being cut down
    // first.
    auto validLocal = [](int64_t i) { return i >= 0 && i < kLocalCount; };

    while (pc < count) {
        // Charged for each instruction, unknown ones included, so a script that loops forever
        // still ends. A limit of 3 lets three instructions run and stops before the fourth.
        if (--budget < 0) {
            problem = "instruction limit reached";
            detail = mInstructionLimit;
            break;
        }
        const ScriptInstruction& in = code[pc];
        switch (in.mOpcode) {
        case kOpPushInt: {
            if (sp >= kStackLimit) {
                problem = "stack limit reached";
                detail = kStackLimit;
                break;
            }
            ScriptValue& slot = stack[sp++];
            // Kind, integer and float are all written, because the slot may still hold a number
            // from an earlier value.
            slot.mKind = kScriptInt;
            slot.mInt = in.mInt;
            slot.mFloat = 0.0f;
            ++pc;
            continue;
        }
        case kOpPushFloat: {
            if (sp >= kStackLimit) {
                problem = "stack limit reached";
                detail = kStackLimit;
                break;
            }
            ScriptValue& slot = stack[sp++];
            slot.mKind = kScriptFloat;
            slot.mInt = 0;
            slot.mFloat = in.mFloat;
            ++pc;
            continue;
        }
        case kOpPushText:
            if (sp >= kStackLimit) {
                problem = "stack limit reached";
                detail = kStackLimit;
                break;
            }
            stack[sp++].SetString(in.mText);
            ++pc;
            continue;
        case kOpLoadLocal:
            if (sp >= kStackLimit) {
                problem = "stack limit reached";
                detail = kStackLimit;
                break;
            }
            if (!validLocal(in.mInt)) {
                problem = "local index out of range";
                detail = in.mInt;
                break;
            }
            // The slot taken is at sp, so it holds no text, as CopyInto requires.
            CopyInto(stack[sp++], locals[in.mInt]);
            ++pc;
            continue;
        case kOpLoadGlobal:
            if (sp >= kStackLimit) {
                problem = "stack limit reached";
                detail = kStackLimit;
                break;
            }
            if (in.mInt < 0 || static_cast<size_t>(in.mInt) >= mGlobals.size()) {
                problem = "global index out of range";
                detail = in.mInt;
                break;
            }
            CopyInto(stack[sp++], mGlobals[static_cast<size_t>(in.mInt)]);
            ++pc;
            continue;
        // The operand is a base and the top of the stack an index: base 10 with 3 on top reads
        // variable 13. The plain forms replace the index with the value; the Keep forms leave it
        // and push the value above it.
        case kOpLoadLocalAt:
        case kOpLoadLocalAtKeep:
        case kOpLoadGlobalAt:
        case kOpLoadGlobalAtKeep: {
            if (sp < 1) {
                problem = "pop from an empty stack";
                break;
            }
            // Added in 64 bits: 2147483647 + 1 stays out of range and is reported as it is, where
            // a 32-bit sum would overflow.
            const int64_t i = static_cast<int64_t>(in.mInt) + stack[sp - 1].mInt;
            const bool local = in.mOpcode == kOpLoadLocalAt || in.mOpcode == kOpLoadLocalAtKeep;
            if (local ? !validLocal(i) : (i < 0 || i >= static_cast<int64_t>(mGlobals.size()))) {
                problem = local ? "local index out of range" : "global index out of range";
                detail = i;
                break;
            }
            const ScriptValue& source = local ? locals[i] : mGlobals[static_cast<size_t>(i)];
            if (in.mOpcode == kOpLoadLocalAt || in.mOpcode == kOpLoadGlobalAt) {
                // Assign and not CopyInto, because the index slot is still in use and may hold a
                // text.
                stack[sp - 1].Assign(source);
            } else {
                // Only the Keep forms grow the stack, so only they need a free slot.
                if (sp >= kStackLimit) {
                    problem = "stack limit reached";
                    detail = kStackLimit;
                    break;
                }
                CopyInto(stack[sp++], source);
            }
            ++pc;
            continue;
        }
        case kOpPop:
            if (sp < 1) {
                problem = "pop from an empty stack";
                break;
            }
            popTo(sp - 1);
            ++pc;
            continue;
        case kOpJump:
        case kOpJumpIfFalse: {
            bool take = true;
            if (in.mOpcode == kOpJumpIfFalse) {
                if (sp < 1) {
                    problem = "pop from an empty stack";
                    break;
                }
                // Read before the pop, which may reset the slot. The condition is removed whether
                // or not the jump is taken.
                take = !stack[sp - 1].IsTrue();
                popTo(sp - 1);
            }
            if (!take) {
                ++pc;
                continue;
            }
            // The target is an instruction index, not an offset. One equal to count is allowed and
            // ends the run normally. A jump that is not taken does not have its target tested.
            if (in.mInt < 0 || in.mInt > count) {
                problem = "jump outside the entry";
                detail = in.mInt;
                break;
            }
            pc = in.mInt;
            continue;
        }
        case kOpCallAction: {
            // CallAction pops and pushes through the member, so sp is written out before the call
            // and read back after it.
            mStackSize = sp;
            const bool ok = CallAction(in.mInt, entryIndex);
            sp = mStackSize;
            // Returns at once because CallAction has logged the reason; going through the end of
            // the loop would lose that result. mStackSize is already current for Run's ClearStack.
            if (!ok)
                return false;
            ++pc;
            continue;
        }
        case kOpAdd:
        case kOpSubtract:
        case kOpMultiply:
        case kOpDivide:
        case kOpAnd:
        case kOpOr:
        case kOpEqual:
        case kOpNotEqual:
        case kOpLess:
        case kOpGreater:
        case kOpLessEqual:
        case kOpGreaterEqual: {
            if (sp < 2) {
                problem = "pop from an empty stack";
                break;
            }
            // The left operand was pushed first and lies deeper: pushing 10, then 3, then
            // subtracting gives 7, left in the place of the 10.
            ScriptValue& left = stack[sp - 2];
            const ScriptValue& right = stack[sp - 1];
            if (in.mOpcode == kOpAdd && left.mKind == kScriptInt && right.mKind == kScriptInt)
                left.mInt = WrapAdd(left.mInt, right.mInt); // the common case, kept short
            else
                Evaluate(in.mOpcode, left, right);
            // Drops the right operand, freeing its text if it has one.
            popTo(sp - 1);
            ++pc;
            continue;
        }
        case kOpNot:
            if (sp < 1) {
                problem = "pop from an empty stack";
                break;
            }
            PushBool(!stack[sp - 1].IsTrue(), stack[sp - 1]);
            ++pc;
            continue;
        case kOpStoreLocal:
        case kOpStoreGlobal: {
            if (sp < 1) {
                problem = "pop from an empty stack";
                break;
            }
            const bool local = in.mOpcode == kOpStoreLocal;
            if (local ? !validLocal(in.mInt) : (in.mInt < 0 || static_cast<size_t>(in.mInt) >= mGlobals.size())) {
                problem = local ? "local index out of range" : "global index out of range";
                detail = in.mInt;
                break;
            }
            // The value stays on the stack after the store, so it can be stored again or used
            // further; a script that is done with it needs a kOpPop.
            StoreInto(local ? locals[in.mInt] : mGlobals[static_cast<size_t>(in.mInt)], stack[sp - 1]);
            ++pc;
            continue;
        }
        case kOpStoreLocalAt:
        case kOpStoreGlobalAt: {
            if (sp < 2) {
                problem = "pop from an empty stack";
                break;
            }
            // The index lies under the value. With base 100, index 2 and value 7, local 102
            // becomes 7.
            const int64_t i = static_cast<int64_t>(in.mInt) + stack[sp - 2].mInt;
            const bool local = in.mOpcode == kOpStoreLocalAt;
            if (local ? !validLocal(i) : (i < 0 || i >= static_cast<int64_t>(mGlobals.size()))) {
                problem = local ? "local index out of range" : "global index out of range";
                detail = i;
                break;
            }
            StoreInto(local ? locals[i] : mGlobals[static_cast<size_t>(i)], stack[sp - 1]);
            // The value takes the index's place.
            stack[sp - 2] = std::move(stack[sp - 1]);
            popTo(sp - 1);
            ++pc;
            continue;
        }
        default:
            ++pc; // opcodes without a meaning do nothing
            continue;
        }
        break; // a problem stops the run
    }
    // Needed on both outcomes, so that ClearStack in Run frees exactly the slots in use.
    mStackSize = sp;
    if (problem == nullptr)
        return true;
    // A failing instruction never advances pc, so this is its own index within the entry.
    gLogStream << "ScriptVM: entry " << entryIndex << " stopped at instruction " << pc << ": " << problem;
    // The marker lies far below any sum of two 32-bit integers, so no reported index can be
    // mistaken for it.
    if (detail != kNoDetail)
        gLogStream << " (" << detail << ")";
    gLogStream << "\n";
    gLogStream.Flush();
    return false;
}
