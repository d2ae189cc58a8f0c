// Feeds arbitrary bytes to the RBTree readers, binary and text, and checks
// that whatever was accepted forms a sound tree that writes back unchanged.
#include "core/RBTree.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// Returns the number of black nodes on the way down from n, with the sentinel mZ counted as one,
// and adds the nodes visited to the caller's running count. A black root over two red leaves gives
// 1 for each leaf, then 2 for the root, and nodes grows by 3.
template <typename K, typename V>
int BlackHeight(const RBTree<K, V>& tree, const RBNode<K, V>* n, const RBNode<K, V>* parent,
                int& nodes)
{
    if (n == tree.mZ)
        return 1;
    // A node linked as a child from two places fails here, since it can name just one parent.
    Check(n->mParent == parent);
    if (n->mRed)
        Check(!n->mLeft->mRed && !n->mRight->mRed);
    const int left = BlackHeight(tree, n->mLeft, n, nodes);
    const int right = BlackHeight(tree, n->mRight, n, nodes);
    Check(left == right);
    ++nodes;
    return left + (n->mRed ? 0 : 1);
}

template <typename K, typename V>
void CheckTree(const RBTree<K, V>& tree)
{
    // In an empty tree the root link is expected to be mZ, so this then tests the sentinel's
    // colour.
    Check(!tree.mHead->mRight->mRed);
    Check(tree.mZ->mParent == nullptr);
    int nodes = 0;
    BlackHeight(tree, tree.mHead->mRight, tree.mHead, nodes);
    Check(nodes == tree.mCount);
    int walked = 0;
    const RBNode<K, V>* prev = nullptr;
    for (auto it = tree.BeginIter(); it != tree.EndIter(); ++it) {
        // Equal keys may follow one another; a key smaller than the one before it aborts.
        if (prev)
            Check(!(it->mKey < prev->mKey));
        prev = it.mNode;
        ++walked;
    }
    Check(walked == tree.mCount);
}

template <typename K>
void RoundTrip(const RBTree<K, uint16_t>& tree)
{
    std::stringstream bin(std::ios::in | std::ios::out | std::ios::binary);
    WriteRBTreeBinary(bin, tree);
    RBTree<K, uint16_t> back;
    Check(ReadRBTreeBinary(bin, back));
    Check(back.mCount == tree.mCount);
    // Iterator a is not tested against its own end; the equal counts checked above keep it in step
    // with b.
    auto a = tree.BeginIter();
    for (auto b = back.BeginIter(); b != back.EndIter(); ++a, ++b)
        Check(a->mKey == b->mKey && a->mValue == b->mValue);

    std::stringstream text;
    WriteRBTreeText(text, tree);
    RBTree<K, uint16_t> fromText;
    Check(ReadRBTreeText(text, fromText));
    Check(fromText.mCount == tree.mCount);
}

template <typename K>
void Run(const std::string& bytes)
{
    {
        std::istringstream in(bytes, std::ios::binary);
        RBTree<K, uint16_t> tree;
        const bool ok = ReadRBTreeBinary(in, tree);
        // A rejected read must also leave the stream failed, and whatever the tree then holds
        // still has to pass the checks below.
        Check(ok || in.fail());
        CheckTree(tree);
        RoundTrip(tree);
    }
    {
        std::istringstream in(bytes);
        RBTree<K, uint16_t> tree;
        const bool ok = ReadRBTreeText(in, tree);
        Check(ok || in.fail());
        CheckTree(tree);
        RoundTrip(tree);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Signedness changes the order under test: the bits 0xFFFFFFFF are the largest uint32_t key
    // but -1 as int32_t.
    Run<uint32_t>(bytes);
    Run<int32_t>(bytes);
    {
        std::istringstream in(bytes);
        // RoundTrip accepts just uint16_t values, so the float tree gets the structure check
        // alone.
        RBTree<uint32_t, float> tree;
        ReadRBTreeText(in, tree);
        CheckTree(tree);
    }
    return 0;
}
