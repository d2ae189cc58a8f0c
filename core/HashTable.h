// Map from 32-bit object ids to object pointers: a fixed array of chained
// buckets (the count asked for rounded up to a power of two; bucket = the
// id's low bits, so that consecutive ids fill consecutive buckets) plus a
// list of every stored value, newest first, so that all objects can be
// walked without visiting empty buckets. The table never deletes the
// objects.
#pragma once

#include "core/LogStream.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <list>
#include <new>

template <typename T>
class HashTable
{
public:
    // The id of no object; never found.
    static constexpr uint32_t kNoKey = 0xFFFFFFFFu;

    struct ChainNode
    {
        uint32_t mKey;
        T* mValue;
        ChainNode* mNext;
    };

    // Counts above 2^31 are taken as 2^31.
    explicit HashTable(uint32_t bucketCount) : mBucketCount(std::bit_ceil(std::min(bucketCount, kMaxBuckets)))
    {
        mBuckets = new (std::nothrow) ChainNode*[mBucketCount]();
        if (!mBuckets) {
            gLogStream << "HashTable: no memory for " << mBucketCount << " buckets\n";
            gLogStream.Flush();
            mBucketCount = 0;
        }
        mMask = mBucketCount - 1;
    }

    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;

    ~HashTable()
    {
        Clear();
        delete[] mBuckets;
    }

    // Puts the pair at the front of its chain and the value at the front of
    // the value list. No duplicate check. False, with nothing changed, when
    // memory runs out.
    bool Insert(uint32_t key, T* value)
    {
        if (!mBuckets)
            return false;
        ChainNode* node = new (std::nothrow) ChainNode{key, value, nullptr};
        if (!node)
            return false;
        try {
            mValues.push_front(value);
        } catch (const std::bad_alloc&) {
            delete node;
            return false;
        }
        ChainNode*& head = mBuckets[key & mMask];
        node->mNext = head;
        head = node;
        return true;
    }

    // The value of the newest pair with the key, or null.
    T* Find(uint32_t key) const
    {
        if (key == kNoKey || !mBuckets)
            return nullptr;
        for (ChainNode* n = mBuckets[key & mMask]; n; n = n->mNext) {
            if (n->mKey == key)
                return n->mValue;
        }
        return nullptr;
    }

    // Unlinks the newest pair with the key and takes every list entry equal
    // to its value out of the value list.
    void Remove(uint32_t key)
    {
        if (!mBuckets)
            return;
        ChainNode** link = &mBuckets[key & mMask];
        for (ChainNode* n = *link; n; link = &n->mNext, n = n->mNext) {
            if (n->mKey == key) {
                *link = n->mNext;
                mValues.remove(n->mValue);
                delete n;
                return;
            }
        }
    }

    // Unlinks the newest pair of this key and this value, and takes every
    // list entry equal to the value out of the value list. Unlike Remove it
    // never unlinks another value's pair that shares the key.
    void RemoveEntry(uint32_t key, const T* value)
    {
        if (!mBuckets)
            return;
        ChainNode** link = &mBuckets[key & mMask];
        for (ChainNode* n = *link; n; link = &n->mNext, n = n->mNext) {
            if (n->mKey == key && n->mValue == value) {
                *link = n->mNext;
                delete n;
                break;
            }
        }
        mValues.remove(const_cast<T*>(value));
    }

    void Clear()
    {
        if (mBuckets) {
            for (uint32_t i = 0; i < mBucketCount; ++i) {
                ChainNode* n = mBuckets[i];
                while (n) {
                    ChainNode* next = n->mNext;
                    delete n;
                    n = next;
                }
                mBuckets[i] = nullptr;
            }
        }
        mValues.clear();
    }

    // Every inserted value, newest first.
    const std::list<T*>& Values() const { return mValues; }
    size_t Size() const { return mValues.size(); }
    uint32_t BucketCount() const { return mBucketCount; }

private:
    static constexpr uint32_t kMaxBuckets = 0x80000000u;

    uint32_t mBucketCount;
    uint32_t mMask = 0;
    ChainNode** mBuckets = nullptr;
    std::list<T*> mValues;
};
