/*
 * Checks a red-black tree that allows equal keys, together with its iterators and its text and
 * binary forms. mZ stands in for missing children, and the root hangs to the right of mHead.
 * CheckTree walks the nodes and tests the structural rules, while Items lists the pairs in
 * iteration order, so a test can check shape and content apart. Erasing is compared with
 * std::multimap, and the readers are also given short or damaged input.
 */
#include "core/RBTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using IdTree = RBTree<uint32_t, uint16_t>;

// Walks the whole structure: sentinels, parent links, colours, black
// heights and order. Returns the height.
template <typename K, typename V>
int CheckSubtree(const RBTree<K, V>& tree, const RBNode<K, V>* n, const RBNode<K, V>* parent,
                 int& blackHeight, int& nodes)
{
    // The sentinel ends the recursion and counts as one black level, so a black node with no
    // children has black height 2 and a red one 1.
    if (n == tree.mZ) {
        blackHeight = 1;
        return 0;
    }
    EXPECT_EQ(n->mParent, parent);
    if (n->mRed) {
        // A missing child needs no special case, since mZ is a node too and CheckTree requires it
        // to be black.
        EXPECT_FALSE(n->mLeft->mRed) << "red node with red child, key " << n->mKey;
        EXPECT_FALSE(n->mRight->mRed) << "red node with red child, key " << n->mKey;
    }
    if (n->mLeft != tree.mZ) {
        // Equal keys pass on either side, because a rotation can turn an older equal key into a
        // left child or a newer one into a right child.
        EXPECT_FALSE(n->mKey < n->mLeft->mKey);
    }
    if (n->mRight != tree.mZ) {
        EXPECT_FALSE(n->mRight->mKey < n->mKey);
    }
    int lb = 0, rb = 0;
    const int lh = CheckSubtree(tree, n->mLeft, n, lb, nodes);
    const int rh = CheckSubtree(tree, n->mRight, n, rb, nodes);
    // Both sides must have passed the same number of black nodes. This rule and the ban on red
    // pairs together limit the height.
    EXPECT_EQ(lb, rb) << "black heights differ under key " << n->mKey;
    blackHeight = lb + (n->mRed ? 0 : 1);
    ++nodes;
    return 1 + std::max(lh, rh);
}

template <typename K, typename V>
int CheckTree(const RBTree<K, V>& tree)
{
    // The sentinel is shared by all missing children, so it must not be left pointing at a parent.
    EXPECT_EQ(tree.mZ->mParent, nullptr);
    EXPECT_FALSE(tree.mZ->mRed);
    EXPECT_EQ(tree.mHead->mParent, tree.mHead);
    EXPECT_EQ(tree.mHead->mLeft, tree.mZ);
    EXPECT_FALSE(tree.mHead->mRed);
    // In an empty tree the root is mZ itself, and the walk then reports height 0 and no nodes.
    const RBNode<K, V>* root = tree.mHead->mRight;
    EXPECT_FALSE(root->mRed);
    int bh = 0, nodes = 0;
    const int height = CheckSubtree(tree, root, tree.mHead, bh, nodes);
    // Compares the nodes reached by the walk with the stored count, which shows up a lost node or
    // a missed update.
    EXPECT_EQ(nodes, tree.mCount);
    return height;
}

// Collects the pairs by iterator, so equal keys appear in the order in which the tree keeps them.
template <typename K, typename V>
std::vector<std::pair<K, V>> Items(const RBTree<K, V>& tree)
{
    std::vector<std::pair<K, V>> out;
    for (auto it = tree.BeginIter(); it != tree.EndIter(); ++it)
        out.emplace_back(it->mKey, it->mValue);
    return out;
}

std::string TextOf(const IdTree& tree)
{
    std::ostringstream out;
    WriteRBTreeText(out, tree);
    return out.str();
}

std::string BinaryOf(const IdTree& tree)
{
    std::ostringstream out(std::ios::binary);
    WriteRBTreeBinary(out, tree);
    return out.str();
}

} // namespace

TEST(RBTree, EmptyTree)
{
    IdTree tree;
    EXPECT_EQ(tree.Find(0), nullptr);
    EXPECT_EQ(tree.First(), nullptr);
    EXPECT_EQ(tree.Last(), nullptr);
    EXPECT_TRUE(tree.BeginIter() == tree.EndIter());
    EXPECT_TRUE(tree.FindIter(3) == tree.EndIter());
    EXPECT_EQ(TextOf(tree), "#0 {\n}");
    // An empty tree in binary is just its count, four zero bytes.
    EXPECT_EQ(BinaryOf(tree), std::string(4, '\0'));
    EXPECT_FALSE(tree.Erase(1));
    CheckTree(tree);
}

TEST(RBTree, TextFormExample)
{
    IdTree tree;
    // Inserted with the larger key first, yet written in key order. Key and value take a line
    // each, and the last value has no comma.
    tree.Insert(20, 5);
    tree.Insert(10, 3);
    EXPECT_EQ(TextOf(tree), "#2 {\n10,\n3,\n20,\n5\n}");
}

TEST(RBTree, FloatValuesUseStreamFormat)
{
    RBTree<uint32_t, float> tree;
    tree.Insert(1, 0.5f);
    tree.Insert(4294967295u, 1234567.0f);
    std::ostringstream out;
    WriteRBTreeText(out, tree);
    // Streams print six significant digits by default, so 1234567 comes out as 1.23457e+06.
    EXPECT_EQ(out.str(), "#2 {\n1,\n0.5,\n4294967295,\n1.23457e+06\n}");
}

TEST(RBTree, BinaryFormBytes)
{
    IdTree tree;
    tree.Insert(0x01020304, 0xBEEF);
    tree.Insert(7, 1);
    // A count of 4 bytes is followed by pairs of a 4 byte key and a 2 byte value, low byte first:
    // 4 + 2 * 6 = 16. The length is passed because the text contains zero bytes.
    const std::string expect("\x02\x00\x00\x00"
                             "\x07\x00\x00\x00\x01\x00"
                             "\x04\x03\x02\x01\xEF\xBE",
                             16);
    EXPECT_EQ(BinaryOf(tree), expect);
}

TEST(RBTree, EqualKeysKeepInsertionOrder)
{
    IdTree tree;
    tree.Insert(5, 1);
    tree.Insert(3, 0);
    tree.Insert(5, 2);
    tree.Insert(9, 9);
    tree.Insert(5, 3);
    EXPECT_EQ(tree.mCount, 5);
    const auto items = Items(tree);
    const std::vector<std::pair<uint32_t, uint16_t>> expect = {
        {3, 0}, {5, 1}, {5, 2}, {5, 3}, {9, 9}};
    EXPECT_EQ(items, expect);
    const RBNode<uint32_t, uint16_t>* hit = tree.Find(5);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->mKey, 5u);
    // Find may stop at any of the three equal keys, so the test accepts each of their values.
    EXPECT_GE(hit->mValue, 1);
    EXPECT_LE(hit->mValue, 3);
    CheckTree(tree);
}

TEST(RBTree, ManyEqualKeysStayOrdered)
{
    // Rotations must never move an equal key ahead of an older one.
    IdTree tree;
    std::mt19937 rng(7);
    // Keeps the values of each key in the order of insertion. The value is the loop counter, so a
    // swapped pair of equal keys would show up in the comparison.
    std::vector<uint16_t> seq[4];
    for (uint16_t i = 0; i < 2000; ++i) {
        const uint32_t key = rng() % 4;
        tree.Insert(key, i);
        seq[key].push_back(i);
    }
    CheckTree(tree);
    std::vector<std::pair<uint32_t, uint16_t>> expect;
    for (uint32_t k = 0; k < 4; ++k) {
        for (uint16_t v : seq[k])
            expect.emplace_back(k, v);
    }
    EXPECT_EQ(Items(tree), expect);
}

TEST(RBTree, KeyExtremesAndSignedKeys)
{
    IdTree ids;
    ids.Insert(4294967295u, 2);
    ids.Insert(0, 1);
    // The value 2147483648 would be negative as a signed number; it must sort between 0 and
    // 4294967295.
    ids.Insert(2147483648u, 3);
    EXPECT_EQ(ids.First()->mKey, 0u);
    EXPECT_EQ(ids.Last()->mKey, 4294967295u);
    EXPECT_NE(ids.Find(4294967295u), nullptr);

    RBTree<int32_t, uint16_t> signedTree;
    signedTree.Insert(0, 1);
    signedTree.Insert(-5, 2);
    // With both ends of the range in one tree, a comparison that subtracts keys would overflow.
    signedTree.Insert(INT32_MIN, 3);
    signedTree.Insert(INT32_MAX, 4);
    EXPECT_EQ(signedTree.First()->mKey, INT32_MIN);
    EXPECT_EQ(signedTree.Last()->mKey, INT32_MAX);
    std::ostringstream out;
    WriteRBTreeText(out, signedTree);
    EXPECT_EQ(out.str(), "#4 {\n-2147483648,\n3,\n-5,\n2,\n0,\n1,\n2147483647,\n4\n}");
    std::ostringstream bin(std::ios::binary);
    WriteRBTreeBinary(bin, signedTree);
    std::istringstream back(bin.str());
    RBTree<int32_t, uint16_t> copy;
    ASSERT_TRUE(ReadRBTreeBinary(back, copy));
    EXPECT_EQ(Items(copy), Items(signedTree));
}

TEST(RBTree, AscendingAndDescendingInsertsStayBalanced)
{
    for (bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        IdTree tree;
        // Sorted input would make a plain search tree 4096 levels deep. The limit 2 * log2(4097)
        // is just over 24, so at most 24 levels pass.
        const int n = 4096;
        for (int i = 0; i < n; ++i)
            tree.Insert(ascending ? i : n - i, static_cast<uint16_t>(i));
        const int height = CheckTree(tree);
        EXPECT_LE(height, 2 * std::log2(n + 1));
        EXPECT_FALSE(tree.mHead->mRight->mRed);
    }
}

TEST(RBTree, IteratorEnd)
{
    IdTree tree;
    for (uint32_t k : {4, 2, 6, 1, 3, 5, 7})
        tree.Insert(k, static_cast<uint16_t>(k));
    // Starts at the last node, 7. One step leads to the end, and a step from the end stays there.
    RBTreeIterator<uint32_t, uint16_t> it(tree.Last());
    ++it;
    EXPECT_TRUE(it == tree.EndIter());
    ++it;
    EXPECT_TRUE(it == tree.EndIter());
    uint32_t expect = 1;
    for (auto& node : tree)
        EXPECT_EQ(node.mKey, expect++);
    // The counter reaches 8 only if the loop visited all seven keys.
    EXPECT_EQ(expect, 8u);
}

TEST(RBTree, ClearAndReuse)
{
    IdTree tree;
    for (uint32_t k = 0; k < 100; ++k)
        tree.Insert(k, 1);
    tree.Clear();
    EXPECT_EQ(tree.mCount, 0);
    EXPECT_EQ(tree.First(), nullptr);
    tree.Insert(42, 7);
    EXPECT_EQ(tree.Find(42)->mValue, 7);
    CheckTree(tree);
    // Init is called on a tree that still holds key 42, and must leave it empty and ready for
    // inserts.
    tree.Init();
    EXPECT_EQ(tree.mCount, 0);
    tree.Insert(1, 1);
    CheckTree(tree);
}

TEST(RBTree, InsertUniqueAndCopy)
{
    IdTree tree;
    EXPECT_TRUE(tree.InsertUnique(3, 30));
    // The refused insert keeps the old value 30. Plain Insert then adds a second entry with the
    // same key.
    EXPECT_FALSE(tree.InsertUnique(3, 31));
    EXPECT_EQ(tree.Find(3)->mValue, 30);
    tree.Insert(3, 32);
    IdTree copy(tree);
    EXPECT_EQ(Items(copy), Items(tree));
    // The copy has nodes of its own, so this insert must not change the count of the first tree.
    copy.Insert(1, 1);
    EXPECT_EQ(tree.mCount, 2);
    IdTree assigned;
    // Gives the target an entry that the assignment has to drop.
    assigned.Insert(99, 9);
    assigned = copy;
    EXPECT_EQ(Items(assigned), Items(copy));
    CheckTree(assigned);
}

TEST(RBTree, EraseMatchesMultimap)
{
    // Random inserts and erasures against a reference multimap, checking
    // every red-black rule after each step.
    std::mt19937 rng(12345);
    IdTree tree;
    std::multimap<uint32_t, uint16_t> model;
    for (int step = 0; step < 3000; ++step) {
        // Only 64 keys over 3000 steps produce many duplicates. About two steps in three insert,
        // so the tree grows while erasures go on.
        const uint32_t key = rng() % 64;
        if (rng() % 3 != 0) {
            const uint16_t value = static_cast<uint16_t>(step);
            tree.Insert(key, value);
            model.emplace(key, value);
        } else {
            // lower_bound gives the oldest entry with this key, or a larger key if there is none,
            // hence the second test. The tree must erase the same oldest entry, or the final lists
            // would differ.
            const auto hit = model.lower_bound(key);
            const bool present = hit != model.end() && hit->first == key;
            EXPECT_EQ(tree.Erase(key), present);
            if (present)
                model.erase(hit);
        }
        // The full walk runs at steps 0, 50, 100 and so on, and once more after the loop.
        if (step % 50 == 0) {
            CheckTree(tree);
        }
    }
    CheckTree(tree);
    EXPECT_EQ(Items(tree), (std::vector<std::pair<uint32_t, uint16_t>>(model.begin(), model.end())));
    // Erase everything through the iterator form.
    for (auto it = tree.BeginIter(); it != tree.EndIter();)
        it = tree.Erase(it);
    EXPECT_EQ(tree.mCount, 0);
    EXPECT_EQ(tree.First(), nullptr);
    CheckTree(tree);
}

TEST(RBTree, EraseWhileWalking)
{
    IdTree tree;
    for (uint32_t k = 0; k < 200; ++k)
        tree.Insert(k, static_cast<uint16_t>(k));
    // Erase returns the iterator to the next node, so the loop steps forward itself only when
    // nothing was removed.
    for (auto it = tree.BeginIter(); it != tree.EndIter();) {
        if (it->mKey % 3 == 0)
            it = tree.Erase(it);
        else
            ++it;
    }
    CheckTree(tree);
    for (const auto& node : tree)
        EXPECT_NE(node.mKey % 3, 0u);
    // The multiples of 3 from 0 to 198 number 67, which leaves 133 entries.
    EXPECT_EQ(tree.mCount, 200 - 67);
}

TEST(RBTree, TextRoundTripAndLenientReader)
{
    IdTree tree;
    // Includes a duplicate and the largest key, whose value is cut to 65535.
    for (uint32_t k : {10u, 20u, 20u, 4294967295u})
        tree.Insert(k, static_cast<uint16_t>(k & 0xFFFF));
    std::istringstream in(TextOf(tree));
    IdTree back;
    back.Insert(555, 5); // replaced by the read
    ASSERT_TRUE(ReadRBTreeText(in, back));
    EXPECT_EQ(Items(back), Items(tree));
    // The closing brace stays unread.
    EXPECT_EQ((in >> std::ws).get(), '}');

    // The reader takes the numbers and passes over what stands between them. The first number, 3,
    // is the count, and the next six form the pairs 7 and 70, 1 and 10, 7 and 71.
    std::istringstream odd("count: 3 ; 7 -> 70 / 1 -> 10 | 7 -> 71 end");
    IdTree fromOdd;
    ASSERT_TRUE(ReadRBTreeText(odd, fromOdd));
    const std::vector<std::pair<uint32_t, uint16_t>> expect = {{1, 10}, {7, 70}, {7, 71}};
    EXPECT_EQ(Items(fromOdd), expect);
}

TEST(RBTree, TextReaderStopsOnShortInput)
{
    struct Case
    {
        const char* text;
        int kept;
    };
    // kept is the number of whole pairs that stay in the tree although the read fails. With a
    // count of 2 and the input 1, 2, 3, the pair 1 and 2 stays, and the key 3 without its value is
    // dropped.
    const Case cases[] = {
        {"", 0},
        {"#3 {\n1,\n2,\n", 1},
        {"#2 {\n1,\n2,\n3,\n", 1},
        {"#2 {\n1,\n2,\n3,\n4", 1}, // last pair cut by the end: not inserted
        {"#5 {\n1,\n2\n}", 1},
        {"# { , , }", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        IdTree tree;
        EXPECT_FALSE(ReadRBTreeText(in, tree));
        EXPECT_TRUE(in.fail());
        EXPECT_EQ(tree.mCount, c.kept);
        CheckTree(tree);
    }
}

TEST(RBTree, TextReaderHugeCountDoesNotHang)
{
    // One pair follows a count of two thousand million. The reader must stop where the numbers end
    // and not loop up to the count.
    std::istringstream in("#2000000000 {\n1,\n2\n}");
    IdTree tree;
    EXPECT_FALSE(ReadRBTreeText(in, tree));
    EXPECT_EQ(tree.mCount, 1);
}

TEST(RBTree, BinaryRoundTripAndTruncation)
{
    IdTree tree;
    for (uint32_t k : {5, 1, 5, 3})
        tree.Insert(k, static_cast<uint16_t>(k * 100));
    const std::string full = BinaryOf(tree);
    // Four pairs of 6 bytes follow the 4 byte count, 28 bytes in all.
    ASSERT_EQ(full.size(), 4u + 4 * 6);
    {
        std::istringstream in(full);
        IdTree back;
        ASSERT_TRUE(ReadRBTreeBinary(in, back));
        EXPECT_EQ(Items(back), Items(tree));
        // The stream is still good, so the reader took exactly the bytes it needed and did not try
        // to read past the end.
        EXPECT_TRUE(in.good());
    }
    // Every cut point: only whole pairs are kept, and the read fails.
    for (size_t len = 0; len < full.size(); ++len) {
        SCOPED_TRACE(len);
        std::istringstream in(full.substr(0, len));
        IdTree back;
        // This entry must disappear even when the read fails at once, since the count below leaves
        // no room for it.
        back.Insert(77, 7);
        EXPECT_FALSE(ReadRBTreeBinary(in, back));
        EXPECT_TRUE(in.fail());
        // A cut at 15 bytes leaves 11 after the count, which is one whole pair and 5 bytes over.
        const int whole = len < 4 ? 0 : static_cast<int>((len - 4) / 6);
        EXPECT_EQ(back.mCount, whole);
        CheckTree(back);
    }
}

TEST(RBTree, BinaryRejectsBadCounts)
{
    // The counts are -1 and 2147483647, and one whole pair follows each.
    const std::string negative("\xFF\xFF\xFF\xFF\x01\x00\x00\x00\x02\x00", 10);
    const std::string huge("\xFF\xFF\xFF\x7F\x01\x00\x00\x00\x02\x00", 10);
    for (const std::string& bytes : {negative, huge}) {
        std::istringstream in(bytes);
        IdTree tree;
        EXPECT_FALSE(ReadRBTreeBinary(in, tree));
        EXPECT_TRUE(in.fail());
        // Either result is accepted: refusing the count at once, or keeping the one pair before
        // the input ends.
        EXPECT_LE(tree.mCount, 1);
    }
}
