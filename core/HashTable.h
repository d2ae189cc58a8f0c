// Map from 32-bit object ids to object pointers: a fixed array of chained
// buckets (the count asked for rounded up to a power of two; bucket = the
// id's low bits, so that consecutive ids fill consecutive buckets), each
// holding its newest pair in place so that most look-ups read one bucket,
// plus a list of every stored value, newest first, so that all objects can
// be walked without visiting empty buckets. The table never deletes the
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

    // The older pairs of a bucket, newest first.
    struct ChainNode
    {
        uint32_t mKey;
        T* mValue;
        ChainNode* mNext;
    };

    // Counts above 2^31 are taken as 2^31.
    explicit HashTable(uint32_t bucketCount) : mBucketCount(std::bit_ceil(std::min(bucketCount, kMaxBuckets)))
    {
        mBuckets = new (std::nothrow) Bucket[mBucketCount]();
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
        Bucket& bucket = mBuckets[key & mMask];
        ChainNode* older = nullptr;
        if (bucket.mUsed) {
            older = new (std::nothrow) ChainNode{bucket.mKey, bucket.mValue, bucket.mNext};
            if (!older)
                return false;
        }
        try {
            mValues.push_front(value);
        } catch (const std::bad_alloc&) {
            delete older;
            return false;
        }
        if (older)
            bucket.mNext = older;
        bucket.mKey = key;
        bucket.mValue = value;
        bucket.mUsed = true;
        return true;
    }

    // The value of the newest pair with the key, or null.
    T* Find(uint32_t key) const
    {
        if (key == kNoKey || !mBuckets)
            return nullptr;
        const Bucket& bucket = mBuckets[key & mMask];
        if (!bucket.mUsed)
            return nullptr;
        if (bucket.mKey == key)
            return bucket.mValue;
        for (const ChainNode* n = bucket.mNext; n; n = n->mNext) {
            if (n->mKey == key)
                return n->mValue;
        }
        return nullptr;
    }

    // Unlinks the newest pair with the key and takes every list entry equal
    // to its value out of the value list.
    void Remove(uint32_t key)
    {
        T* value = nullptr;
        if (Unlink(key, [](const T*) { return true; }, value))
            mValues.remove(value);
    }

    // Unlinks the newest pair of this key and this value, and takes every
    // list entry equal to the value out of the value list. Unlike Remove it
    // never unlinks another value's pair that shares the key.
    void RemoveEntry(uint32_t key, const T* value)
    {
        T* unlinked = nullptr;
        Unlink(key, [value](const T* v) { return v == value; }, unlinked);
        mValues.remove(const_cast<T*>(value));
    }

    void Clear()
    {
        if (mBuckets) {
            for (uint32_t i = 0; i < mBucketCount; ++i) {
                Bucket& bucket = mBuckets[i];
                ChainNode* n = bucket.mNext;
                while (n) {
                    ChainNode* next = n->mNext;
                    delete n;
                    n = next;
                }
                bucket = Bucket();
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

    // The newest pair of the bucket in place, the older ones chained.
    struct Bucket
    {
        uint32_t mKey = 0;
        bool mUsed = false;
        T* mValue = nullptr;
        ChainNode* mNext = nullptr;
    };

    // Unlinks the newest pair with the key whose value matches; false when
    // none did. value gets the unlinked pair's value.
    template <typename Match>
    bool Unlink(uint32_t key, Match matches, T*& value)
    {
        if (!mBuckets)
            return false;
        Bucket& bucket = mBuckets[key & mMask];
        if (!bucket.mUsed)
            return false;
        if (bucket.mKey == key && matches(bucket.mValue)) {
            value = bucket.mValue;
            if (ChainNode* next = bucket.mNext) {
                bucket.mKey = next->mKey;
                bucket.mValue = next->mValue;
                bucket.mNext = next->mNext;
                delete next;
            } else {
                bucket = Bucket();
            }
            return true;
        }
        ChainNode** link = &bucket.mNext;
        for (ChainNode* n = *link; n; link = &n->mNext, n = n->mNext) {
            if (n->mKey == key && matches(n->mValue)) {
                value = n->mValue;
                *link = n->mNext;
                delete n;
                return true;
            }
        }
        return false;
    }

    uint32_t mBucketCount;
    uint32_t mMask = 0;
    Bucket* mBuckets = nullptr;
    std::list<T*> mValues;
};
