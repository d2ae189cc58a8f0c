/*
 * Exercises MessageArg, a tagged value that holds either a plain number, a pointer it borrows or a
 * payload it owns. The tests set an argument, then read back its tag, its ownership flag, its
 * accessors and its printed log line. Payloads set by value or as text are owned and get copied
 * with the argument. Vectors set through a Ref setter, and objects, are borrowed: only the address
 * is kept, so the lender must outlive the argument unless MakeOwned is called on a lent vector
 * first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fixtures/LogCapture.h"
#include "game/TestObjects.h"
#include "core/LogStream.h"
#include "core/Quat.h"
#include "core/String.h"
#include "core/Vector2.h"
#include "core/Vector3.h"
#include "game/MessageArg.h"

namespace {

// The printed form, as a log line shows it.
std::string Printed(const MessageArg& arg)
{
    // The capture must exist before the write, and the flush must come before the read, so that
    // the line has reached the log. With nothing captured the result is an empty text, as back()
    // on an empty container is undefined.
    CapturedLog log;
    WriteMessageArg(gLogStream, arg) << "\n";
    gLogStream.Flush();
    std::string line = log.Get().empty() ? std::string() : log.Get().back();
    // Line ends are cut off so the expected texts can be written without them.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

// One table row: mSet is applied to an argument, and the three fields after it are what the
// argument must then report.
struct ArgCase
{
    const char* mName;
    std::function<void(MessageArg&)> mSet;
    MessageArgType mType;
    bool mOwned;
    const char* mPrinted;
};

} // namespace

TEST(MessageArgTest, SettersGiveTagOwnershipAndPrintedForm)
{
    // Static storage lets the lambdas below name these objects without capturing them, and keeps
    // the lent addresses valid for as long as any argument holds them.
    static const Vector3 kLent(1.0f, 2.0f, 3.0f);
    static const Vector2 kLent2(4.0f, 5.0f);
    static RecordingObject object;
    object.mId = 77;
    // Network IDs -1 to -6 print as names, while the neighbours -7 and 3 print as numbers. A null
    // pointer keeps the tag of its setter and prints NULL, so a null vector is not the same as no
    // argument.
    const ArgCase cases[] = {
        {"none", [](MessageArg& a) { a.SetNone(); }, kArgNone, false, "No Argument"},
        {"net -1", [](MessageArg& a) { a.SetNetworkID(-1); }, kArgNetworkID, false, "NetworkID: Server"},
        {"net -2", [](MessageArg& a) { a.SetNetworkID(-2); }, kArgNetworkID, false, "NetworkID: Local Machine"},
        {"net -3", [](MessageArg& a) { a.SetNetworkID(-3); }, kArgNetworkID, false, "NetworkID: Unknown Machine"},
        {"net -4", [](MessageArg& a) { a.SetNetworkID(-4); }, kArgNetworkID, false, "NetworkID: Output Only Port"},
        {"net -5", [](MessageArg& a) { a.SetNetworkID(-5); }, kArgNetworkID, false, "NetworkID: Diagnostic Port"},
        {"net -6", [](MessageArg& a) { a.SetNetworkID(-6); }, kArgNetworkID, false, "NetworkID: Illegal Network ID"},
        {"net 3", [](MessageArg& a) { a.SetNetworkID(3); }, kArgNetworkID, false, "NetworkID: 3"},
        {"net -7", [](MessageArg& a) { a.SetNetworkID(-7); }, kArgNetworkID, false, "NetworkID: -7"},
        {"int", [](MessageArg& a) { a.SetInt(-42); }, kArgInt, false, "Int/Long: -42"},
        {"unsigned", [](MessageArg& a) { a.SetUnsigned(0xFFFFFFFFu); }, kArgUnsigned, false,
         "Unsigned Int/Long: 4294967295"},
        {"float", [](MessageArg& a) { a.SetFloat(2.5f); }, kArgFloat, false, "Float: 2.5"},
        {"vector3", [](MessageArg& a) { a.SetVector3(Vector3(1.0f, 2.0f, 3.0f)); }, kArgVector3, true,
         "Vector3: <1, 2, 3>"},
        {"vector3 lent", [](MessageArg& a) { a.SetVector3Ref(&kLent); }, kArgVector3, false, "Vector3: <1, 2, 3>"},
        {"vector3 null", [](MessageArg& a) { a.SetVector3Ref(nullptr); }, kArgVector3, false, "Vector3: NULL"},
        {"vector2", [](MessageArg& a) { a.SetVector2(Vector2(4.0f, 5.0f)); }, kArgVector2, true,
         "Vector2: <4, 5>"},
        {"vector2 lent", [](MessageArg& a) { a.SetVector2Ref(&kLent2); }, kArgVector2, false, "Vector2: <4, 5>"},
        {"vector2 null", [](MessageArg& a) { a.SetVector2Ref(nullptr); }, kArgVector2, false, "Vector2: NULL"},
        {"quat", [](MessageArg& a) { a.SetQuat(Quat(0.0f, 0.0f, 0.0f, 1.0f)); }, kArgQuat, true,
         "Quat: <0, 0, 0, 1>"},
        {"string", [](MessageArg& a) { a.SetString("hello there"); }, kArgString, true, "String: hello there"},
        {"String", [](MessageArg& a) { a.SetString(String("abc")); }, kArgString, true, "String: abc"},
        {"object", [](MessageArg& a) { a.SetObject(&object); }, kArgObject, false, "Object: 77"},
        {"null object", [](MessageArg& a) { a.SetObject(nullptr); }, kArgObject, false, "Object: NULL"},
    };
    for (const ArgCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // Start from an owned payload, so every setter has to release it.
        MessageArg arg(Vector3(9.0f, 9.0f, 9.0f));
        c.mSet(arg);
        EXPECT_EQ(arg.GetType(), c.mType);
        EXPECT_EQ(arg.IsOwned(), c.mOwned);
        EXPECT_EQ(Printed(arg), c.mPrinted);
    }
}

TEST(MessageArgTest, ConstructorsAndDefault)
{
    RecordingObject object;
    object.mId = 5;
    EXPECT_EQ(MessageArg().GetType(), kArgNone);
    EXPECT_EQ(MessageArg().GetUnsigned(), 0u);
    // The literal's type picks the constructor: -3 is an int and 7u an unsigned, and the tag has
    // to record which one it was.
    EXPECT_EQ(MessageArg(-3).GetType(), kArgInt);
    EXPECT_EQ(MessageArg(7u).GetType(), kArgUnsigned);
    EXPECT_EQ(MessageArg(&object).GetObject(), &object);
    // The Vector3 is a temporary that dies at the end of this line, so the argument has to hold
    // its own copy for the read of z below to be valid.
    const MessageArg vector(Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(vector.GetType(), kArgVector3);
    EXPECT_TRUE(vector.IsOwned());
    EXPECT_EQ(vector.GetVector3()->z, 3.0f);
}

TEST(MessageArgTest, AccessorsReadOnlyWhatTheTagHolds)
{
    RecordingObject object;
    MessageArg net;
    net.SetNetworkID(-2);
    EXPECT_EQ(net.GetInt(), -2);
    // -2 as a 32-bit pattern is 0xFFFFFFFE, so the negative ID must be widened with its sign.
    EXPECT_EQ(net.GetUnsigned(), 0xFFFFFFFEu);
    EXPECT_EQ(net.GetNetworkID(), -2);
    EXPECT_EQ(net.GetObject(), nullptr);

    MessageArg integer(0x1234);
    // An integer read as a network ID keeps just its low byte: 0x1234 gives 0x34.
    EXPECT_EQ(integer.GetNetworkID(), 0x34);
    EXPECT_EQ(integer.GetVector3(), nullptr);
    EXPECT_EQ(integer.GetString(), nullptr);

    MessageArg real;
    real.SetFloat(1.0f);
    EXPECT_EQ(real.GetFloat(), 1.0f);
    // The bits are reinterpreted, not converted; a conversion of 1.0f would give 1.
    EXPECT_EQ(real.GetUnsigned(), 0x3F800000u); // the cell's bits

    // Pointer tags read 0 as integers, and a pointer comes back only for its
    // own tag.
    MessageArg pointer(&object);
    EXPECT_EQ(pointer.GetInt(), 0);
    EXPECT_EQ(pointer.GetUnsigned(), 0u);
    EXPECT_EQ(pointer.GetFloat(), 0.0f);
    EXPECT_EQ(pointer.GetVector3(), nullptr);
    EXPECT_EQ(pointer.GetQuat(), nullptr);

    MessageArg text;
    text.SetString("x");
    EXPECT_EQ(text.GetInt(), 0);
    EXPECT_EQ(text.GetObject(), nullptr);
    EXPECT_EQ(text.GetVector2(), nullptr);
    // The fatal form ends the test here on null, before the next line dereferences the pointer.
    ASSERT_NE(text.GetString(), nullptr);
    EXPECT_EQ(*text.GetString(), "x");

    MessageArg quat;
    quat.SetQuat(Quat(1.0f, 0.0f, 0.0f, 0.0f));
    ASSERT_NE(quat.GetQuat(), nullptr);
    EXPECT_EQ(quat.GetQuat()->x, 1.0f);
    EXPECT_EQ(quat.GetString(), nullptr);
}

TEST(MessageArgTest, CopiesOwnOwnedPayloadsAndShareBorrowedOnes)
{
    MessageArg source;
    source.SetString("secret plan");
    MessageArg copy(source);
    // Different addresses show that the copy has its own String, so each argument can release its
    // payload independently.
    ASSERT_NE(copy.GetString(), source.GetString());
    EXPECT_EQ(*copy.GetString(), "secret plan");
    {
        // Destroying this copy must not free the source's text, which is read again right after
        // the block.
        MessageArg temporary(source);
    }
    EXPECT_EQ(*source.GetString(), "secret plan");

    Vector3 lent(1.0f, 1.0f, 1.0f);
    MessageArg borrowed;
    borrowed.SetVector3Ref(&lent);
    MessageArg second;
    // A borrowed payload is copied as an address, so both arguments now depend on lent staying
    // alive.
    second = borrowed;
    EXPECT_FALSE(second.IsOwned());
    EXPECT_EQ(second.GetVector3(), &lent);

    MessageArg owned(Vector3(2.0f, 2.0f, 2.0f));
    MessageArg third;
    third.SetQuat(Quat());
    third = owned; // releases the Quat, copies the vector
    EXPECT_TRUE(third.IsOwned());
    EXPECT_NE(third.GetVector3(), owned.GetVector3());
    EXPECT_EQ(third.GetVector3()->x, 2.0f);
}

TEST(MessageArgTest, SelfAssignmentKeepsThePayload)
{
    MessageArg arg;
    arg.SetString("keep me");
    const String* before = arg.GetString();
    MessageArg& alias = arg;
    // Source and target are the same argument here. Releasing the old payload before copying would
    // read freed text, so address and content must both be unchanged.
    arg = alias;
    EXPECT_EQ(arg.GetString(), before);
    EXPECT_EQ(*arg.GetString(), "keep me");

    // Setting a value from the argument's own payload copies it first.
    arg.SetString(*arg.GetString());
    EXPECT_EQ(*arg.GetString(), "keep me");
    MessageArg vector(Vector3(3.0f, 4.0f, 5.0f));
    // The parameter refers into the payload that the setter replaces, so the value has to be taken
    // before the old payload is released.
    vector.SetVector3(*vector.GetVector3());
    EXPECT_EQ(vector.GetVector3()->y, 4.0f);
}

TEST(MessageArgTest, MakeOwnedDetachesABorrowedVector)
{
    MessageArg kept;
    {
        Vector3 lent(6.0f, 7.0f, 8.0f);
        MessageArg sent;
        sent.SetVector3Ref(&lent);
        // MakeOwned works on a temporary copy, so sent itself goes on borrowing. The result is
        // assigned before the temporary dies at the end of the statement.
        kept = MessageArg(sent).MakeOwned();
        // Overwriting the lent vector would show through a kept pointer; reading 6 below proves
        // the values were copied earlier.
        lent.x = 0.0f;
    }
    // The vector the sender lent is gone; the kept copy is its own.
    EXPECT_TRUE(kept.IsOwned());
    EXPECT_EQ(kept.GetVector3()->x, 6.0f);
    EXPECT_EQ(kept.GetVector3()->z, 8.0f);

    Vector2 lent2(1.0f, 2.0f);
    MessageArg two;
    two.SetVector2Ref(&lent2);
    // Called on a named argument, MakeOwned changes it in place: the tag stays usable and the
    // address moves away from lent2.
    two.MakeOwned();
    EXPECT_TRUE(two.IsOwned());
    EXPECT_NE(two.GetVector2(), &lent2);

    // Nothing to own: values in the cell, an object, a null vector.
    RecordingObject object;
    MessageArg pointer(&object);
    pointer.MakeOwned();
    EXPECT_FALSE(pointer.IsOwned());
    EXPECT_EQ(pointer.GetObject(), &object);
    MessageArg nothing;
    nothing.SetVector3Ref(nullptr);
    // The null pointer has to be checked before copying, as there is no vector to read from.
    nothing.MakeOwned();
    EXPECT_EQ(nothing.GetVector3(), nullptr);
}

TEST(MessageArgTest, RecycledTextsCarryNothingOver)
{
    // Texts given back are reused for later ones: a shorter text must not
    // show the end of an earlier, longer one.
    {
        MessageArg first;
        first.SetString("a rather long chat line");
    }
    MessageArg source;
    source.SetString("hi");
    MessageArg copy(source);
    const String* text = copy.GetString();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(*text, "hi");
    EXPECT_EQ(text->Length(), 2);
    // Index 2 is the first byte after "hi", so the loop covers the terminator and all spare
    // capacity up to the end.
    for (int i = 2; i < text->Capacity(); ++i)
        EXPECT_EQ((*text)[i], 0) << "byte " << i;

    // Many texts alive at once are each their own.
    std::vector<MessageArg> kept(100);
    // All texts are set before any is checked, so storage shared by two arguments would show a
    // later number in an earlier one.
    for (int i = 0; i < 100; ++i)
        kept[i].SetString(std::to_string(i).c_str());
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(*kept[i].GetString(), std::to_string(i).c_str());

    MessageArg empty;
    empty.SetString(String());
    ASSERT_NE(empty.GetString(), nullptr);
    // An argument can hold a String whose character pointer is null, so a non-null GetString()
    // does not promise a readable C string. Copying such an argument must work too.
    EXPECT_EQ(static_cast<const char*>(*empty.GetString()), nullptr);
    EXPECT_EQ(MessageArg(empty).GetString()->Length(), 0);
}
