// Singly linked list with count, head and tail. Serves as a small stack
// (front push and pop), as a list kept in order of addition (back push) and,
// with MappingPair values, as a name-to-object list searched from the front.
#pragma once

#include <cstdint>

// One entry of a name-to-object list. The list owns the key, never the
// object the value points to.
template <typename K, typename V>
struct MappingPair
{
    K mKey;
    V mValue;
};

template <typename T>
class SinglyLinkedListNode
{
public:
    explicit SinglyLinkedListNode(const T& value) : mValue(value), mNext(nullptr) {}
    virtual ~SinglyLinkedListNode() = default;

    SinglyLinkedListNode(const SinglyLinkedListNode&) = delete;
    SinglyLinkedListNode& operator=(const SinglyLinkedListNode&) = delete;

    T mValue;
    SinglyLinkedListNode* mNext;
};

// Forward iterator; a null node is the end.
template <typename T>
class SinglyLinkedListIterator
{
public:
    SinglyLinkedListIterator() : mNode(nullptr) {}
    explicit SinglyLinkedListIterator(SinglyLinkedListNode<T>* node) : mNode(node) {}

    SinglyLinkedListIterator& operator++()
    {
        if (mNode)
            mNode = mNode->mNext;
        return *this;
    }
    SinglyLinkedListIterator operator++(int)
    {
        SinglyLinkedListIterator before = *this;
        ++*this;
        return before;
    }

    T& operator*() const { return mNode->mValue; }
    T* operator->() const { return &mNode->mValue; }
    bool IsEnd() const { return mNode == nullptr; }

    bool operator==(const SinglyLinkedListIterator& other) const { return mNode == other.mNode; }
    bool operator!=(const SinglyLinkedListIterator& other) const { return mNode != other.mNode; }

    SinglyLinkedListNode<T>* mNode;
};

template <typename T>
class SinglyLinkedList
{
public:
    using Node = SinglyLinkedListNode<T>;
    using Iterator = SinglyLinkedListIterator<T>;

    SinglyLinkedList() : mCount(0), mHead(nullptr), mTail(nullptr) {}

    // Copies hold their own nodes with copies of the values.
    SinglyLinkedList(const SinglyLinkedList& other) : SinglyLinkedList()
    {
        for (Node* n = other.mHead; n; n = n->mNext)
            PushBack(n->mValue);
    }
    SinglyLinkedList& operator=(const SinglyLinkedList& other)
    {
        if (this != &other) {
            RemoveAll();
            for (Node* n = other.mHead; n; n = n->mNext)
                PushBack(n->mValue);
        }
        return *this;
    }

    virtual ~SinglyLinkedList()
    {
        RemoveAll();
        mHead = nullptr;
        mTail = nullptr;
    }

    void PushFront(const T& value)
    {
        Node* node = new Node(value);
        if (!mHead) {
            mHead = node;
            mTail = node;
        } else {
            node->mNext = mHead;
            mHead = node;
        }
        ++mCount;
    }

    void PushBack(const T& value)
    {
        Node* node = new Node(value);
        if (!mHead)
            mHead = node;
        else
            mTail->mNext = node;
        mTail = node;
        ++mCount;
    }

    void PopFront()
    {
        if (mHead)
            Unlink(nullptr, mHead);
    }

    // Removes the iterator's node when it belongs to this list and sets the
    // iterator to the end; otherwise nothing changes.
    void Remove(Iterator& it)
    {
        if (!it.mNode)
            return;
        Node* prev = nullptr;
        for (Node* n = mHead; n; prev = n, n = n->mNext) {
            if (n == it.mNode) {
                Unlink(prev, n);
                it.mNode = nullptr;
                return;
            }
        }
    }

    // Removes the first node whose value equals the given one; true when one
    // was found.
    bool RemoveValue(const T& value)
    {
        Node* prev = nullptr;
        for (Node* n = mHead; n; prev = n, n = n->mNext) {
            if (n->mValue == value) {
                Unlink(prev, n);
                return true;
            }
        }
        return false;
    }

    void RemoveAll()
    {
        while (mHead)
            Unlink(nullptr, mHead);
        mHead = nullptr;
        mTail = nullptr;
    }

    Iterator Begin() const { return Iterator(mHead); }
    Iterator End() const { return Iterator(); }

    // Range-for support.
    Iterator begin() const { return Begin(); }
    Iterator end() const { return End(); }

    int32_t mCount;
    Node* mHead;
    Node* mTail;

private:
    void Unlink(Node* prev, Node* node)
    {
        if (!node->mNext)
            mTail = prev;
        if (prev)
            prev->mNext = node->mNext;
        else
            mHead = node->mNext;
        delete node;
        --mCount;
    }
};

// The first pair of a name-to-object list whose key equals the name
// (case-sensitive), or null.
template <typename K, typename V, typename Name>
MappingPair<K, V>* FindMapping(const SinglyLinkedList<MappingPair<K, V>>& list, const Name& name)
{
    for (SinglyLinkedListNode<MappingPair<K, V>>* n = list.mHead; n; n = n->mNext) {
        if (n->mValue.mKey == name)
            return &n->mValue;
    }
    return nullptr;
}
