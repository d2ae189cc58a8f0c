// Ordered map from 32-bit integer keys (object ids) to values: a red-black
// tree with a head sentinel (its right child is the root) and a z sentinel
// that stands for every missing child. Equal keys are allowed and kept in
// order of insertion. Parent pointers let an iterator walk the tree in key
// order without a stack.
#pragma once

#include "core/LogStream.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <utility>

// Stored forms of the value types the trees hold. A value type with a form
// of its own (such as a polygon) adds overloads of these next to its class;
// they are found by argument-dependent lookup.
template <typename V>
void RBTreeWriteValueText(std::ostream& out, const V& value)
{
    out << value;
}

template <typename V>
bool RBTreeReadValueText(std::istream& in, V& value)
{
    return static_cast<bool>(in >> value);
}

namespace rbtree_detail {

inline void WriteU32(std::ostream& out, uint32_t v)
{
    const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF),
                           static_cast<char>((v >> 24) & 0xFF)};
    out.write(bytes, 4);
}

inline bool ReadU32(std::istream& in, uint32_t& v)
{
    unsigned char b[4];
    if (!in.read(reinterpret_cast<char*>(b), 4))
        return false;
    v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
        (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

} // namespace rbtree_detail

inline void RBTreeWriteValueBinary(std::ostream& out, uint16_t value)
{
    const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    out.write(bytes, 2);
}

inline bool RBTreeReadValueBinary(std::istream& in, uint16_t& value)
{
    unsigned char b[2];
    if (!in.read(reinterpret_cast<char*>(b), 2))
        return false;
    value = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

inline void RBTreeWriteValueBinary(std::ostream& out, uint32_t value)
{
    rbtree_detail::WriteU32(out, value);
}

inline bool RBTreeReadValueBinary(std::istream& in, uint32_t& value)
{
    return rbtree_detail::ReadU32(in, value);
}

template <typename K, typename V>
class RBNode
{
public:
    RBNode() : mKey(), mValue(), mLeft(nullptr), mRight(nullptr), mParent(nullptr), mRed(0) {}
    RBNode(K key, const V& value, RBNode* left, RBNode* right, RBNode* parent, uint8_t red)
        : mKey(key), mValue(value), mLeft(left), mRight(right), mParent(parent), mRed(red)
    {
    }
    virtual ~RBNode() = default;

    RBNode(const RBNode&) = delete;
    RBNode& operator=(const RBNode&) = delete;

    K mKey;
    V mValue;
    RBNode* mLeft;
    RBNode* mRight;
    RBNode* mParent;
    uint8_t mRed;
};

// In-order iterator; a null node is the end.
template <typename K, typename V>
class RBTreeIterator
{
public:
    using Node = RBNode<K, V>;

    RBTreeIterator() : mNode(nullptr) {}
    explicit RBTreeIterator(Node* node) : mNode(node) {}

    RBTreeIterator& operator++()
    {
        mNode = Successor(mNode);
        return *this;
    }
    RBTreeIterator operator++(int)
    {
        RBTreeIterator before = *this;
        ++*this;
        return before;
    }

    Node& operator*() const { return *mNode; }
    Node* operator->() const { return mNode; }
    bool operator==(const RBTreeIterator& other) const { return mNode == other.mNode; }
    bool operator!=(const RBTreeIterator& other) const { return mNode != other.mNode; }

    // The next node in key order, or null after the last one. A child whose
    // parent pointer is null is the z sentinel; the head is its own parent.
    static Node* Successor(Node* n)
    {
        if (!n)
            return nullptr;
        if (n->mRight->mParent) {
            n = n->mRight;
            while (n->mLeft->mParent)
                n = n->mLeft;
            return n;
        }
        while (n->mParent && n->mParent != n && n != n->mParent->mLeft)
            n = n->mParent;
        if (!n->mParent || n->mParent == n)
            return nullptr;
        return n->mParent;
    }

    Node* mNode;
};

template <typename K, typename V>
class RBTree
{
public:
    using Node = RBNode<K, V>;
    using Iterator = RBTreeIterator<K, V>;

    RBTree() : mHead(nullptr), mZ(nullptr), mCount(0) { Init(); }

    // Copies hold their own nodes, equal keys in the same order.
    RBTree(const RBTree& other) : mHead(nullptr), mZ(nullptr), mCount(0)
    {
        Init();
        for (Node* n = other.First(); n; n = Iterator::Successor(n))
            Insert(n->mKey, n->mValue);
    }

    RBTree& operator=(const RBTree& other)
    {
        if (this != &other) {
            Clear();
            for (Node* n = other.First(); n; n = Iterator::Successor(n))
                Insert(n->mKey, n->mValue);
        }
        return *this;
    }

    ~RBTree()
    {
        if (mHead) {
            Clear();
            delete mHead;
            delete mZ;
        }
    }

    // Sets up empty sentinels. Nodes of an earlier content are freed first.
    void Init()
    {
        if (mHead)
            Clear();
        delete mHead;
        delete mZ;
        mCount = 0;
        mZ = new Node();
        mHead = new Node();
        mHead->mLeft = mZ;
        mHead->mRight = mZ;
        mHead->mParent = mHead;
    }

    int32_t Count() const { return mCount; }
    bool IsEmpty() const { return mCount == 0; }

    // Adds a node; a key equal to existing ones goes after all of them.
    // Top-down: 4-nodes met on the way down are split, so no upward pass.
    void Insert(K key, const V& value)
    {
        Node* x = mHead;
        Node* p = mHead;
        Node* g = mHead;
        Node* gg = nullptr;
        while (x != mZ) {
            gg = g;
            g = p;
            p = x;
            x = GoesRight(key, x) ? x->mRight : x->mLeft;
            if (x != mZ && x->mLeft->mRed && x->mRight->mRed)
                Split(key, x, p, g, gg);
        }
        x = new Node(key, value, mZ, mZ, p, 1);
        if (GoesRight(key, p))
            p->mRight = x;
        else
            p->mLeft = x;
        Split(key, x, p, g, gg);
        mHead->mRight->mRed = 0;
        ++mCount;
    }

    // Inserts only when the key is absent; false when it is present.
    bool InsertUnique(K key, const V& value)
    {
        if (Find(key))
            return false;
        Insert(key, value);
        return true;
    }

    // A node with the key (the first met on the way down), or null.
    Node* Find(K key) const
    {
        Node* n = mHead->mRight;
        while (n != mZ && n->mKey != key)
            n = key < n->mKey ? n->mLeft : n->mRight;
        return n == mZ ? nullptr : n;
    }

    Node* First() const
    {
        Node* n = mHead->mRight;
        if (n == mZ)
            return nullptr;
        while (n->mLeft && n->mLeft != mZ)
            n = n->mLeft;
        return n;
    }

    Node* Last() const
    {
        Node* n = mHead->mRight;
        if (n == mZ)
            return nullptr;
        while (n->mRight && n->mRight != mZ)
            n = n->mRight;
        return n;
    }

    Iterator BeginIter() const { return Iterator(First()); }
    Iterator EndIter() const { return Iterator(); }
    Iterator FindIter(K key) const { return Iterator(Find(key)); }
    Iterator begin() const { return BeginIter(); }
    Iterator end() const { return EndIter(); }

    // Removes the first node of the key in key order; false when absent.
    bool Erase(K key)
    {
        Node* n = mHead->mRight;
        Node* found = nullptr;
        while (n != mZ) {
            if (n->mKey == key)
                found = n;
            n = n->mKey < key ? n->mRight : n->mLeft;
        }
        if (!found)
            return false;
        EraseNode(found);
        return true;
    }

    // Removes the iterator's node; returns the iterator on its successor.
    Iterator Erase(Iterator it)
    {
        if (!it.mNode)
            return it;
        Node* next = Iterator::Successor(it.mNode);
        EraseNode(it.mNode);
        return Iterator(next);
    }

    // Deletes the node and everything below it. The count and the parent's
    // link are left to the caller.
    void EraseSubtree(Node* node)
    {
        if (!node || node == mZ)
            return;
        EraseSubtree(node->mLeft);
        EraseSubtree(node->mRight);
        delete node;
    }

    void Clear()
    {
        EraseSubtree(mHead->mRight);
        mCount = 0;
        mHead->mRight = mZ;
    }

    Node* mHead;
    Node* mZ;
    int32_t mCount;

private:
    // The head sorts before every key; equal keys go right.
    bool GoesRight(K key, const Node* n) const { return n == mHead || !(key < n->mKey); }

    void Split(K key, Node* x, Node* p, Node* g, Node* gg)
    {
        x->mRed = 1;
        x->mLeft->mRed = 0;
        x->mRight->mRed = 0;
        if (p->mRed) {
            g->mRed = 1;
            if (GoesRight(key, g) != GoesRight(key, p))
                Rotate(key, g);
            Rotate(key, gg)->mRed = 0;
        }
        mZ->mRed = 0;
    }

    // Rotates y's child on the key's side with that child's own child on the
    // key's side; returns the node that takes the child's place.
    Node* Rotate(K key, Node* y)
    {
        const bool right = GoesRight(key, y);
        Node* c = right ? y->mRight : y->mLeft;
        Node* gc;
        if (key < c->mKey) {
            gc = c->mLeft;
            c->mLeft = gc->mRight;
            if (gc->mRight != mZ)
                gc->mRight->mParent = c;
            gc->mRight = c;
        } else {
            gc = c->mRight;
            c->mRight = gc->mLeft;
            if (gc->mLeft != mZ)
                gc->mLeft->mParent = c;
            gc->mLeft = c;
        }
        if (c != mZ)
            c->mParent = gc;
        if (right)
            y->mRight = gc;
        else
            y->mLeft = gc;
        if (gc != mZ)
            gc->mParent = y;
        return gc;
    }

    // Puts repl in old's place under parent (the head included).
    void ReplaceChild(Node* parent, Node* old, Node* repl)
    {
        if (parent->mLeft == old)
            parent->mLeft = repl;
        else
            parent->mRight = repl;
        if (repl != mZ)
            repl->mParent = parent;
    }

    void RotateLeft(Node* n)
    {
        Node* r = n->mRight;
        n->mRight = r->mLeft;
        if (r->mLeft != mZ)
            r->mLeft->mParent = n;
        ReplaceChild(n->mParent, n, r);
        r->mLeft = n;
        n->mParent = r;
    }

    void RotateRight(Node* n)
    {
        Node* l = n->mLeft;
        n->mLeft = l->mRight;
        if (l->mRight != mZ)
            l->mRight->mParent = n;
        ReplaceChild(n->mParent, n, l);
        l->mRight = n;
        n->mParent = l;
    }

    // Classic red-black removal. The z sentinel's parent is never written,
    // so the parent of the node that moved up is tracked on the side.
    void EraseNode(Node* n)
    {
        Node* x;
        Node* xParent;
        bool removedRed = n->mRed != 0;
        if (n->mLeft == mZ) {
            x = n->mRight;
            xParent = n->mParent;
            ReplaceChild(n->mParent, n, x);
        } else if (n->mRight == mZ) {
            x = n->mLeft;
            xParent = n->mParent;
            ReplaceChild(n->mParent, n, x);
        } else {
            Node* y = n->mRight;
            while (y->mLeft != mZ)
                y = y->mLeft;
            removedRed = y->mRed != 0;
            x = y->mRight;
            if (y->mParent == n) {
                xParent = y;
            } else {
                xParent = y->mParent;
                ReplaceChild(y->mParent, y, x);
                y->mRight = n->mRight;
                y->mRight->mParent = y;
            }
            ReplaceChild(n->mParent, n, y);
            y->mLeft = n->mLeft;
            y->mLeft->mParent = y;
            y->mRed = n->mRed;
        }
        delete n;
        --mCount;
        if (!removedRed)
            FixAfterErase(x, xParent);
        mZ->mRed = 0;
    }

    void FixAfterErase(Node* x, Node* xParent)
    {
        while (x != mHead->mRight && !x->mRed) {
            if (x == xParent->mLeft) {
                Node* w = xParent->mRight;
                if (w->mRed) {
                    w->mRed = 0;
                    xParent->mRed = 1;
                    RotateLeft(xParent);
                    w = xParent->mRight;
                }
                if (!w->mLeft->mRed && !w->mRight->mRed) {
                    w->mRed = 1;
                    x = xParent;
                    xParent = x->mParent;
                } else {
                    if (!w->mRight->mRed) {
                        w->mLeft->mRed = 0;
                        w->mRed = 1;
                        RotateRight(w);
                        w = xParent->mRight;
                    }
                    w->mRed = xParent->mRed;
                    xParent->mRed = 0;
                    w->mRight->mRed = 0;
                    RotateLeft(xParent);
                    x = mHead->mRight;
                }
            } else {
                Node* w = xParent->mLeft;
                if (w->mRed) {
                    w->mRed = 0;
                    xParent->mRed = 1;
                    RotateRight(xParent);
                    w = xParent->mLeft;
                }
                if (!w->mLeft->mRed && !w->mRight->mRed) {
                    w->mRed = 1;
                    x = xParent;
                    xParent = x->mParent;
                } else {
                    if (!w->mLeft->mRed) {
                        w->mRight->mRed = 0;
                        w->mRed = 1;
                        RotateLeft(w);
                        w = xParent->mLeft;
                    }
                    w->mRed = xParent->mRed;
                    xParent->mRed = 0;
                    w->mLeft->mRed = 0;
                    RotateRight(xParent);
                    x = mHead->mRight;
                }
            }
        }
        x->mRed = 0;
    }
};

// Text form: "#<count> {", then per entry a line "<key>," and a line with
// the value ("," after all but the last), then "}" without a line end.
template <typename K, typename V>
std::ostream& WriteRBTreeText(std::ostream& out, const RBTree<K, V>& tree)
{
    out << '#' << tree.mCount << " {" << std::endl;
    for (const RBNode<K, V>* n = tree.First(); n;) {
        const RBNode<K, V>* next = RBTreeIterator<K, V>::Successor(const_cast<RBNode<K, V>*>(n));
        out << n->mKey << ',' << std::endl;
        RBTreeWriteValueText(out, n->mValue);
        if (next)
            out << ',';
        out << std::endl;
        n = next;
    }
    out << '}';
    return out;
}

namespace rbtree_detail {

// Reads one item, skipping characters that cannot start it ("#", " {", ",",
// line ends and other text). False at the end of the stream.
template <typename Item, typename ReadFn>
bool ReadLenient(std::istream& in, Item& item, ReadFn read)
{
    for (;;) {
        if (read(in, item))
            return true;
        if (in.eof() || in.bad())
            return false;
        in.clear();
        if (in.get() == std::char_traits<char>::eof())
            return false;
    }
}

inline void ReportNoCount(const char* form)
{
    gLogStream << "RBTree: " << form << " form has no entry count\n";
    gLogStream.Flush();
}

inline void ReportCut(const char* form, int32_t done, int32_t count)
{
    gLogStream << "RBTree: " << form << " form cut short after " << done << " of " << count
               << " entries\n";
    gLogStream.Flush();
}

} // namespace rbtree_detail

// Replaces the tree by the text form. Stops at the first failure, keeping the
// entries read so far; a pair cut off by the end of the stream is not
// inserted. False, with the stream's failbit set, when not all entries were
// read.
template <typename K, typename V>
bool ReadRBTreeText(std::istream& in, RBTree<K, V>& tree)
{
    tree.Clear();
    auto readNumber = [](std::istream& s, auto& v) { return static_cast<bool>(s >> v); };
    auto readValue = [](std::istream& s, V& v) { return RBTreeReadValueText(s, v); };
    int32_t count = 0;
    if (!rbtree_detail::ReadLenient(in, count, readNumber)) {
        in.setstate(std::ios::failbit);
        rbtree_detail::ReportNoCount("text");
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        K key{};
        V value{};
        const bool ok = rbtree_detail::ReadLenient(in, key, readNumber) &&
                        rbtree_detail::ReadLenient(in, value, readValue);
        if (!ok || !in.good()) {
            in.setstate(std::ios::failbit);
            rbtree_detail::ReportCut("text", i, count);
            return false;
        }
        tree.Insert(key, value);
    }
    return true;
}

// Binary form: int32 count, then per entry in key order a 4-byte key and the
// value's own binary form, all little-endian.
template <typename K, typename V>
std::ostream& WriteRBTreeBinary(std::ostream& out, const RBTree<K, V>& tree)
{
    static_assert(sizeof(K) == 4, "stored keys are 4 bytes");
    rbtree_detail::WriteU32(out, static_cast<uint32_t>(tree.mCount));
    for (const RBNode<K, V>* n = tree.First(); n;
         n = RBTreeIterator<K, V>::Successor(const_cast<RBNode<K, V>*>(n))) {
        rbtree_detail::WriteU32(out, static_cast<uint32_t>(n->mKey));
        RBTreeWriteValueBinary(out, n->mValue);
    }
    return out;
}

// Replaces the tree by the binary form. A short stream or a negative count
// stops the read without inserting a half-read pair; false, with the
// stream's failbit set, when not all entries were read.
template <typename K, typename V>
bool ReadRBTreeBinary(std::istream& in, RBTree<K, V>& tree)
{
    static_assert(sizeof(K) == 4, "stored keys are 4 bytes");
    tree.Clear();
    uint32_t raw = 0;
    if (!rbtree_detail::ReadU32(in, raw)) {
        in.setstate(std::ios::failbit);
        rbtree_detail::ReportNoCount("binary");
        return false;
    }
    const int32_t count = static_cast<int32_t>(raw);
    if (count < 0) {
        in.setstate(std::ios::failbit);
        gLogStream << "RBTree: binary form has a negative count " << count << "\n";
        gLogStream.Flush();
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        uint32_t key = 0;
        V value{};
        if (!rbtree_detail::ReadU32(in, key) || !RBTreeReadValueBinary(in, value) || !in.good()) {
            in.setstate(std::ios::failbit);
            rbtree_detail::ReportCut("binary", i, count);
            return false;
        }
        tree.Insert(static_cast<K>(key), value);
    }
    return true;
}
