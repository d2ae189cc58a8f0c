/*
 * Exercises SinglyLinkedList through its push, pop, remove and copy operations, its iterator and
 * the FindMapping lookup. After most changes the tests read the values back through the iterator
 * and also walk the raw nodes, so a wrong count or a stale tail shows even when the values look
 * right. The last tests cover lists of key and pointer pairs, where the list owns its copies of
 * the keys but not the objects pointed to.
 */
#include "core/SinglyLinkedList.h"

#include "core/String.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> Values(const SinglyLinkedList<int>& list)
{
    std::vector<int> out;
    for (SinglyLinkedListIterator<int> it = list.Begin(); !it.IsEnd(); ++it)
        out.push_back(*it);
    return out;
}

// Checks the invariants: count matches the nodes, tail is the last node.
void ExpectConsistent(const SinglyLinkedList<int>& list)
{
    int n = 0;
    // Stays null for an empty list, so the tail must then be null too.
    SinglyLinkedListNode<int>* last = nullptr;
    for (SinglyLinkedListNode<int>* node = list.mHead; node; node = node->mNext) {
        ++n;
        last = node;
    }
    EXPECT_EQ(n, list.mCount);
    EXPECT_EQ(last, list.mTail);
    EXPECT_EQ(list.mHead == nullptr, list.mCount == 0);
}

} // namespace

TEST(SinglyLinkedList, PushPopTable)
{
    struct Case
    {
        // Pushed values count up from 1 and pops do not use one up. For FBFP the list goes 1, then
        // 1 2, then 3 1 2, and the pop leaves 1 2.
        const char* ops; // F: PushFront(next), B: PushBack(next), P: PopFront
        std::vector<int> expect;
    };
    const Case cases[] = {
        {"F", {1}},      {"B", {1}},        {"FB", {1, 2}},  {"FF", {2, 1}},
        {"BB", {1, 2}},  {"BF", {2, 1}},    {"FP", {}},      {"P", {}},
        {"BBP", {2}},    {"BBPP", {}},      {"BBPPB", {3}},  {"FBFP", {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ops);
        SinglyLinkedList<int> list;
        int next = 1;
        for (const char* op = c.ops; *op; ++op) {
            if (*op == 'F')
                list.PushFront(next++);
            else if (*op == 'B')
                list.PushBack(next++);
            else
                list.PopFront();
        }
        EXPECT_EQ(Values(list), c.expect);
        ExpectConsistent(list);
        if (list.mCount == 1) {
            EXPECT_EQ(list.mHead, list.mTail);
        }
    }
}

TEST(SinglyLinkedList, RemoveAtIterator)
{
    SinglyLinkedList<int> list;
    for (int i = 1; i <= 4; ++i)
        list.PushBack(i);

    // The tail: its predecessor becomes the tail.
    SinglyLinkedListIterator<int> it = list.Begin();
    ++it;
    ++it;
    ++it;
    list.Remove(it);
    // Remove moves the caller's iterator off the deleted node; after the tail there is nothing, so
    // it is at the end.
    EXPECT_TRUE(it.IsEnd());
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));
    ExpectConsistent(list);
    // Appending proves that the tail pointer moved back to 3. With a stale tail the 9 would be
    // linked to a deleted node and never be reached from the head.
    list.PushBack(9);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3, 9}));

    // The head.
    it = list.Begin();
    list.Remove(it);
    EXPECT_EQ(Values(list), (std::vector<int>{2, 3, 9}));
    ExpectConsistent(list);

    // A middle node.
    it = list.Begin();
    ++it;
    list.Remove(it);
    EXPECT_EQ(Values(list), (std::vector<int>{2, 9}));
    ExpectConsistent(list);

    // The end iterator and a node of another list change nothing.
    SinglyLinkedListIterator<int> end = list.End();
    list.Remove(end);
    SinglyLinkedList<int> other;
    other.PushBack(7);
    SinglyLinkedListIterator<int> foreign = other.Begin();
    // The node has to be looked up in this list before anything is unlinked; otherwise the count
    // here would drop while the other list lost its node.
    list.Remove(foreign);
    EXPECT_FALSE(foreign.IsEnd());
    EXPECT_EQ(Values(list), (std::vector<int>{2, 9}));
    EXPECT_EQ(other.mCount, 1);

    // The only node left empties the list.
    SinglyLinkedList<int> one;
    one.PushFront(3);
    SinglyLinkedListIterator<int> only = one.Begin();
    one.Remove(only);
    EXPECT_EQ(one.mHead, nullptr);
    EXPECT_EQ(one.mTail, nullptr);
    EXPECT_EQ(one.mCount, 0);
}

TEST(SinglyLinkedList, RemoveValueAndRemoveAll)
{
    SinglyLinkedList<int> list;
    for (int v : {4, 5, 4, 6})
        list.PushBack(v);
    EXPECT_TRUE(list.RemoveValue(4));
    // Only the first match goes, so the second 4 stays.
    EXPECT_EQ(Values(list), (std::vector<int>{5, 4, 6}));
    EXPECT_TRUE(list.RemoveValue(6));
    // Removing the last value must hand the tail to its predecessor.
    EXPECT_EQ(list.mTail->mValue, 4);
    EXPECT_FALSE(list.RemoveValue(42));
    ExpectConsistent(list);
    list.RemoveAll();
    ExpectConsistent(list);
    list.PushBack(1);
    EXPECT_EQ(Values(list), (std::vector<int>{1}));
}

TEST(SinglyLinkedList, IteratorStaysAtEnd)
{
    SinglyLinkedList<int> list;
    list.PushBack(1);
    SinglyLinkedListIterator<int> it = list.Begin();
    ++it;
    EXPECT_TRUE(it.IsEnd());
    // Stepping on from the end is allowed and stays there, without following a null node.
    ++it;
    EXPECT_TRUE(it.IsEnd());
    EXPECT_TRUE(SinglyLinkedList<int>().Begin().IsEnd());
}

TEST(SinglyLinkedList, CopyIsDeep)
{
    SinglyLinkedList<int> list;
    list.PushBack(1);
    list.PushBack(2);
    SinglyLinkedList<int> copy(list);
    copy.PopFront();
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2}));
    EXPECT_EQ(Values(copy), (std::vector<int>{2}));
    // The target still holds 2, so assignment has to drop the old nodes first; appending would
    // give 2 1 2.
    copy = list;
    EXPECT_EQ(Values(copy), (std::vector<int>{1, 2}));
    ExpectConsistent(copy);
}

namespace {

// Counts live instances. Declaring the copy constructor suppresses the implicit move constructor,
// so each construction goes through a counting one and balances a destructor call.
struct Counted
{
    static int sAlive;
    Counted() { ++sAlive; }
    Counted(const Counted&) { ++sAlive; }
    ~Counted() { --sAlive; }
};
int Counted::sAlive = 0;

struct Target
{
    int mId;
};

} // namespace

TEST(SinglyLinkedList, NodesOwnKeysNotObjects)
{
    Target font{7};
    {
        SinglyLinkedList<MappingPair<Counted, Target*>> list;
        // The temporaries made here die at the end of the statement, so the count of 2 below
        // covers just the keys held in the two nodes.
        list.PushBack(MappingPair<Counted, Target*>{Counted(), &font});
        list.PushBack(MappingPair<Counted, Target*>{Counted(), &font});
        EXPECT_EQ(Counted::sAlive, 2);
        list.PopFront();
        EXPECT_EQ(Counted::sAlive, 1);
    }
    EXPECT_EQ(Counted::sAlive, 0);
    // The target lives on the stack, so a list that deleted its mapped pointers would be freeing
    // memory it does not own.
    EXPECT_EQ(font.mId, 7);
}

TEST(SinglyLinkedList, MappingLookupFirstMatchWins)
{
    Target a{1}, b{2}, c{3};
    SinglyLinkedList<MappingPair<String, Target*>> fonts;
    fonts.PushBack({String("Default"), &a});
    fonts.PushBack({String("Title"), &b});
    fonts.PushBack({String("Default"), &c});
    auto* hit = FindMapping(fonts, String("Default"));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->mValue, &a);
    EXPECT_EQ(FindMapping(fonts, "Title")->mValue, &b);
    // Keys are compared with regard to case.
    EXPECT_EQ(FindMapping(fonts, String("default")), nullptr);
    EXPECT_EQ(FindMapping(fonts, String()), nullptr);
}
