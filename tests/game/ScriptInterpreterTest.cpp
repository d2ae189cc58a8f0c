// The script interpreter: values, operators, locals, the action seam and the
// runs that hostile instructions stop.
#include <climits>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "fixtures/LogCapture.h"
#include "game/ScriptTestKit.h"
#include "game/ScriptVM.h"

using scripttest::Load;
using scripttest::RunEntry;
using scripttest::SpyActions;

// A number counts as true from a magnitude of 0.001 on, the bound included, so 0.0005 is false
// although ToFloat still returns it unchanged. Text is true when it has at least one character,
// whatever it spells: "0" is true, yet reads as 0.0 as a float.
TEST(ScriptValueTest, TruthOfEachKind)
{
    struct Case
    {
        const char* name;
        ScriptValue value;
        bool isTrue;
        float asFloat;
    } cases[] = {
        {"int 0", ScriptValue::Int(0), false, 0.0f},
        {"int -3", ScriptValue::Int(-3), true, -3.0f},
        {"float 0.0005", ScriptValue::Float(0.0005f), false, 0.0005f},
        {"float -0.002", ScriptValue::Float(-0.002f), true, -0.002f},
        {"float 0.001", ScriptValue::Float(0.001f), true, 0.001f},
        {"float -0.001", ScriptValue::Float(-0.001f), true, -0.001f},
        {"text 0", ScriptValue::Text("0"), true, 0.0f},
        {"empty text", ScriptValue::Text(""), false, 0.0f},
        {"no value", ScriptValue(), false, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.IsTrue(), c.isTrue) << c.name;
        EXPECT_EQ(c.value.ToFloat(), c.asFloat) << c.name;
    }
}

TEST(ScriptValueTest, CopiesOwnTheirText)
{
    ScriptValue a = ScriptValue::Text("abc");
    ScriptValue b = a;
    // The copy is taken before this change, so a text buffer shared between a and b would show up
    // here as "xyz" in b.
    a.SetString("xyz");
    EXPECT_EQ(b.GetText(), "abc");
    // Assigning a number over a text has to drop the text pointer too. GetText then answers with
    // an empty string rather than a null.
    b.Assign(ScriptValue::Int(4));
    EXPECT_EQ(b.mKind, kScriptInt);
    EXPECT_EQ(b.mText, nullptr);
    EXPECT_EQ(b.GetText(), "");
}

namespace {

// Runs "left; right; op; storelocal 10" and returns L(10).
ScriptValue Evaluate(ScriptVM& vm, const std::string& left, const std::string& right, const std::string& op)
{
    // storelocal leaves its value on the stack, hence the pop after it. The entry declares no
    // locals, and L(10) can be used all the same.
    const std::string source = "entry 0\n" + left + "\n" + right + "\n" + op + "\nstorelocal 10\npop\n";
    // EXPECT rather than ASSERT: the fatal form returns without a value and so does not compile in
    // a function that returns one.
    EXPECT_TRUE(Load(vm, source)) << source;
    // Locals outlive a run, so without this reset a row whose store never happened could pass on
    // the result of the row before.
    vm.mLocals[10].Reset();
    EXPECT_TRUE(RunEntry(vm, 0)) << source;
    return vm.mLocals[10];
}

} // namespace

// Two integers give an integer: 7 / 2 is 3 and -7 / 2 is -3, cut toward zero, while sums and
// products wrap, so 65536 * 65536 is 0. Dividing an integer by integer 0 yields a value of no
// kind, and INT_MIN / -1 stays INT_MIN instead of trapping. One float or text operand turns the
// arithmetic into floats, with text counting as 0: "4" + 2 is 2.0.
TEST(ScriptInterpreterTest, OperatorTable)
{
    // Numbers compare with a tolerance when a float takes part: 1 and 1.0005 are equal. At a
    // difference of 0.001 against 0, eq and ne both answer 0, so ne is not the plain negation of
    // eq. Two texts compare by content, but a text beside a number counts as 0, which makes "5"
    // equal to 0 and unequal to 5.
    struct Case
    {
        const char* left;
        const char* right;
        const char* op;
        int32_t kind;
        // The member that does not belong to the result's kind is expected to be 0, so a float
        // result must also leave mInt at 0.
        int32_t integer;
        float real;
    } cases[] = {
        {"pushint 7", "pushint 2", "div", kScriptInt, 3, 0},
        {"pushint -7", "pushint 2", "div", kScriptInt, -3, 0},
        {"pushint 7", "pushfloat 2.0", "div", kScriptFloat, 0, 3.5f},
        {"pushint 7", "pushint 0", "div", kScriptNone, 0, 0},
        {"pushint -2147483648", "pushint -1", "div", kScriptInt, INT_MIN, 0},
        {"pushint 2147483647", "pushint 1", "add", kScriptInt, INT_MIN, 0},
        {"pushint -2147483648", "pushint 1", "sub", kScriptInt, INT_MAX, 0},
        {"pushint 65536", "pushint 65536", "mul", kScriptInt, 0, 0},
        {"pushint 3", "pushfloat 0.5", "sub", kScriptFloat, 0, 2.5f},
        {"pushtext \"4\"", "pushint 2", "add", kScriptFloat, 0, 2.0f},
        {"pushint 1", "pushfloat 1.0005", "eq", kScriptInt, 1, 0},
        {"pushint 1", "pushfloat 1.0005", "ne", kScriptInt, 0, 0},
        {"pushfloat 0.001", "pushint 0", "eq", kScriptInt, 0, 0},
        {"pushfloat 0.001", "pushint 0", "ne", kScriptInt, 0, 0},
        {"pushint 2", "pushint 3", "eq", kScriptInt, 0, 0},
        {"pushint 2", "pushint 3", "ne", kScriptInt, 1, 0},
        {"pushtext \"abc\"", "pushtext \"abc\"", "eq", kScriptInt, 1, 0},
        {"pushtext \"abc\"", "pushtext \"abcd\"", "eq", kScriptInt, 0, 0},
        {"pushtext \"abc\"", "pushtext \"abcd\"", "ne", kScriptInt, 1, 0},
        {"pushtext \"5\"", "pushint 5", "eq", kScriptInt, 0, 0},
        {"pushtext \"5\"", "pushint 5", "ne", kScriptInt, 1, 0},
        {"pushtext \"5\"", "pushint 0", "eq", kScriptInt, 1, 0},
        {"pushint 2", "pushint 3", "lt", kScriptInt, 1, 0},
        {"pushint 3", "pushint 3", "le", kScriptInt, 1, 0},
        {"pushfloat 3.5", "pushint 3", "gt", kScriptInt, 1, 0},
        {"pushtext \"9\"", "pushint -1", "ge", kScriptInt, 1, 0},
        {"pushint 1", "pushfloat 0.0005", "and", kScriptInt, 0, 0},
        {"pushint 0", "pushtext \"x\"", "or", kScriptInt, 1, 0},
        {"pushint 0", "pushint 0", "or", kScriptInt, 0, 0},
    };
    ScriptVM vm;
    for (const Case& c : cases) {
        // Written in infix order, as "pushint 7 div pushint 2", so that a failure names its row.
        const std::string name = std::string(c.left) + " " + c.op + " " + c.right;
        const ScriptValue result = Evaluate(vm, c.left, c.right, c.op);
        EXPECT_EQ(result.mKind, c.kind) << name;
        EXPECT_EQ(result.mInt, c.integer) << name;
        EXPECT_FLOAT_EQ(result.mFloat, c.real) << name;
    }
    // Float division by zero follows another rule than the integer one above: it keeps its kind
    // and gives infinity.
    const ScriptValue infinite = Evaluate(vm, "pushfloat 1.0", "pushint 0", "div");
    EXPECT_TRUE(std::isinf(infinite.mFloat));
}

TEST(ScriptInterpreterTest, NotAndIndexedVariables)
{
    ScriptVM vm;
    // The indexed forms add the operand to an index taken from the stack: 1 + 1 selects G(2), and
    // for a store the index lies below the value. With loadlocalatkeep 20 the index 1 selects
    // L(21) and remains under the loaded value, so after one pop it is on top again and goes to
    // L(23).
    ASSERT_TRUE(Load(vm, R"(
globals int int int
entry 0
    pushint 0
    not
    storelocal 20     # 1
    pop
    pushint 1         # G(1 + 1) = 55 through an index
    pushint 55
    storeglobalat 1
    pop
    pushint 2
    loadglobalat 0    # G(2)
    storelocal 21
    pop
    pushint 1
    loadlocalatkeep 20  # L(21), the index stays
    storelocal 22
    pop
    storelocal 23     # the index 1
    pop
)"));
    ASSERT_TRUE(RunEntry(vm, 0));
    EXPECT_EQ(vm.mLocals[20].mInt, 1);
    EXPECT_EQ(vm.mGlobals[2].mInt, 55);
    EXPECT_EQ(vm.mLocals[21].mInt, 55);
    EXPECT_EQ(vm.mLocals[22].mInt, 55);
    EXPECT_EQ(vm.mLocals[23].mInt, 1);
    EXPECT_EQ(vm.mStackSize, 0);
}

TEST(ScriptInterpreterTest, LocalsKeepValuesAndTakeTheEventsArguments)
{
    ScriptVM vm;
    // The number after "entry" is an event, and both entries name event 1. RunEntry takes the
    // position in the section instead, so 0 and 1 pick the first and the second entry.
    ASSERT_TRUE(Load(vm, R"(
entry 1
locals int int
    loadlocal 0
    loadlocal 1
    add
    storelocal 5
    pushint 9         # left on the stack until the run ends
entry 1
locals float
)"));
    ASSERT_TRUE(RunEntry(vm, 0, {30, 12}));
    EXPECT_EQ(vm.mLocals[0].mInt, 30);
    EXPECT_EQ(vm.mLocals[1].mInt, 12);
    // 30 + 12, which shows that the arguments were in L(0) and L(1) before the first instruction
    // ran.
    EXPECT_EQ(vm.mLocals[5].mInt, 42);
    // The 9 was never popped by the script; ending the run empties the stack.
    EXPECT_EQ(vm.mStackSize, 0);
    // The second entry declares L(0) a float: only its kind changes; its
    // event's arguments then overwrite L(0..1).
    ASSERT_TRUE(RunEntry(vm, 1, {7, 8}));
    // L(5) is declared by neither entry and still holds the sum of the previous run.
    EXPECT_EQ(vm.mLocals[5].mInt, 42);
    // The arguments are written after the declared kinds are applied, so the float declaration
    // does not survive here.
    EXPECT_EQ(vm.mLocals[0].mKind, kScriptInt);
    EXPECT_EQ(vm.mLocals[0].mInt, 7);
}

TEST(ScriptInterpreterTest, ActionsPopTheirArgumentsAndPushTheirResult)
{
    ScriptVM vm;
    SpyActions spy;
    // Just action 0 gets an answer. For the others the result stays as it was handed in, and that
    // is how a value of kind 0 comes to be pushed.
    spy.mAnswer = [](ScriptVM&, int n, ScriptValue*, ScriptValue& result) {
        if (n == 0)
            result.SetInt(77);
    };
    vm.mActions = &spy;
    // Arguments reach the action in the order they were pushed, the deepest first. CreateObject
    // takes three and leaves 99 below them; its result 77 then lies above 99, so action 30
    // receives 99 and 77 in that order.
    ASSERT_TRUE(Load(vm, R"(
entry 0
    pushint 99        # stays under the arguments
    pushtext "Tank"
    pushint 2
    pushint 5
    call CreateObject
    storelocal 30     # the result stays for the next call
    call 30           # unnamed: pops two, pushes a value of kind 0
    storelocal 31
    pop
    call GetBattleTimeLimit
    storelocal 32
    pop
)"));
    // Gives L(31) a kind beforehand, so that finding no kind afterwards proves the run stored the
    // empty result.
    vm.mLocals[31].SetInt(1);
    ASSERT_TRUE(RunEntry(vm, 0));
    // Fatal on purpose, since the lines below index into the recorded calls.
    ASSERT_EQ(spy.mCalls.size(), 3u);
    EXPECT_EQ(spy.mCalls[0].mAction, 0);
    EXPECT_EQ(spy.mCalls[0].mArguments[0].GetText(), "Tank");
    EXPECT_EQ(spy.mCalls[0].mArguments[1].mInt, 2);
    EXPECT_EQ(spy.mCalls[0].mArguments[2].mInt, 5);
    EXPECT_EQ(vm.mLocals[30].mInt, 77);
    EXPECT_EQ(spy.mCalls[1].mAction, 30);
    EXPECT_EQ(spy.mCalls[1].mArguments[0].mInt, 99);
    EXPECT_EQ(spy.mCalls[1].mArguments[1].mInt, 77);
    EXPECT_EQ(vm.mLocals[31].mKind, kScriptNone);
    EXPECT_EQ(spy.mCalls[2].mAction, 75);
    EXPECT_EQ(vm.mLocals[32].mKind, kScriptNone);
}

TEST(ScriptInterpreterTest, JumpToTheEndFinishesTheRun)
{
    ScriptVM vm;
    // Jump operands are instruction positions counted from 0. The entry has five instructions, so
    // 5 is the position just past the last one: a permitted target that ends the run with success
    // and skips the store of 2.
    ASSERT_TRUE(Load(vm, R"(
entry 0
    pushint 1
    storelocal 40
    jump 5
    pushint 2
    storelocal 40
)"));
    ASSERT_TRUE(RunEntry(vm, 0));
    EXPECT_EQ(vm.mLocals[40].mInt, 1);
}

TEST(ScriptInterpreterTest, HostileInstructionsStopTheRun)
{
    // Each body follows "globals int" and "entry 0", so G(0) is the one valid global, and valid
    // locals are 0 to 299. Indexed accesses are checked on the sum: 299 + 1 gives 300 and -5 + 4
    // gives -1. "jump 3" fails because the body has two instructions and 2 is the last permitted
    // target. The "stack" body pushes one text per turn and hits 1024 values long before the
    // instruction limit.
    struct Case
    {
        const char* name;
        const char* body;
        const char* reason;
    } cases[] = {
        {"local 300", "loadlocal 300", "local index out of range (300)"},
        {"local -1", "pushint 1\nstorelocal -1", "local index out of range (-1)"},
        {"indexed local 300", "pushint 299\nloadlocalat 1", "local index out of range (300)"},
        {"indexed store -1", "pushint -5\npushint 1\nstorelocalat 4", "local index out of range (-1)"},
        {"global 1 of 1", "loadglobal 1", "global index out of range (1)"},
        {"global -1", "pushint 3\nstoreglobal -1", "global index out of range (-1)"},
        {"indexed global", "pushint 1\nloadglobalatkeep 0", "global index out of range (1)"},
        {"pop", "pop", "pop from an empty stack"},
        {"add of one", "pushint 1\nadd", "pop from an empty stack"},
        {"not of none", "not", "pop from an empty stack"},
        {"jump past the end", "jump 3\npop", "jump outside the entry (3)"},
        {"jump below 0", "pushint 0\njumpiffalse -1", "jump outside the entry (-1)"},
        {"stack", "pushtext \"x\"\njump 0", "stack limit reached (1024)"},
        {"endless", "jump 0", "instruction limit reached (1000000)"},
        {"action 80", "call 80", "action number outside 0..79 (action 80)"},
        {"action -1", "call -1", "action number outside 0..79 (action -1)"},
        {"action arguments", "pushint 1\ncall OrderAttack", "pop from an empty stack (action arguments)"},
    };
    SpyActions spy;
    for (const Case& c : cases) {
        ScriptVM vm;
        vm.mActions = &spy;
        ASSERT_TRUE(Load(vm, std::string("globals int\nentry 0\n") + c.body + "\n")) << c.name;
        // Capturing starts after the load, so the counts below cover the run alone.
        CapturedLog log;
        EXPECT_FALSE(RunEntry(vm, 0)) << c.name;
        EXPECT_EQ(log.Count("ScriptVM: entry 0 stopped"), 1) << c.name << "\n" << log.Joined();
        EXPECT_TRUE(log.Contains(c.reason)) << c.name << "\n" << log.Joined();
        // A stopped run must empty the stack as well, even when it was full at that moment.
        EXPECT_EQ(vm.mStackSize, 0) << c.name;
    }
    // Bad action numbers and missing arguments are caught before the action set is called. The spy
    // relies on this, as it uses the number as an index into kScriptActions.
    EXPECT_TRUE(spy.mCalls.empty());
}

TEST(ScriptInterpreterTest, InstructionLimitCountsEveryInstruction)
{
    ScriptVM vm;
    // Entry 0 has five instructions and entry 1 has four, one on each side of the limit of 4 set
    // below.
    ASSERT_TRUE(Load(vm, "entry 0\npushint 1\npop\npushint 2\npop\npushint 3\nentry 0\npushint 1\npop\npushint 2\npop\n"));
    vm.mInstructionLimit = 5;
    // Using up the limit exactly is still a complete run: five instructions pass with a limit of
    // 5. The count starts again with each run, or entry 1 would fail next.
    EXPECT_TRUE(RunEntry(vm, 0));
    EXPECT_TRUE(RunEntry(vm, 1));
    vm.mInstructionLimit = 4;
    CapturedLog log;
    EXPECT_FALSE(RunEntry(vm, 0));
    EXPECT_TRUE(RunEntry(vm, 1));
}

TEST(ScriptInterpreterTest, EntriesThatDoNotExistAreNotRun)
{
    ScriptVM vm;
    // With a single entry the valid position is 0, so 1 tests the first position past the end and
    // -1 the other side.
    ASSERT_TRUE(Load(vm, "entry 0\n"));
    CapturedLog log;
    EXPECT_FALSE(RunEntry(vm, 1));
    EXPECT_FALSE(RunEntry(vm, -1));
    EXPECT_EQ(log.Count("no script entry"), 2);
}
