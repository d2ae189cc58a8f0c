// Growable array whose block is always a whole number of grow steps long.
// Addressing an element past the end grows the block by whole steps, so
// owners that append a lot choose a large step.
#pragma once

#include "core/LogStream.h"

#include <cstdint>
#include <new>
#include <utility>

template <typename T>
class DynamicArray
{
public:
    // The sizes are stored after the block is made: read back from the
    // members after the allocation, they are unknown to the optimiser (the
    // allocator may be replaced), and At's growth with an unknown step
    // admits a block of 0 elements. Every block holds at least one step.
    explicit DynamicArray(int step = 1)
        : mData(new T[static_cast<size_t>(StepOf(step))]()), mCapacity(StepOf(step)), mCount(0),
          mStep(StepOf(step))
    {
    }

    DynamicArray(const DynamicArray& other)
        : mData(nullptr), mCapacity(other.mCapacity), mCount(other.mCount), mStep(other.mStep)
    {
        mData = new T[static_cast<size_t>(mCapacity)]();
        for (int32_t i = 0; i < mCount; ++i)
            mData[i] = other.mData[i];
    }

    DynamicArray& operator=(const DynamicArray& other)
    {
        if (this == &other)
            return *this;
        T* block = new T[static_cast<size_t>(other.mCapacity)]();
        for (int32_t i = 0; i < other.mCount; ++i)
            block[i] = other.mData[i];
        delete[] mData;
        mData = block;
        mCapacity = other.mCapacity;
        mCount = other.mCount;
        mStep = other.mStep;
        return *this;
    }

    virtual ~DynamicArray() { delete[] mData; }

    // Element i; the count becomes at least i + 1, and the block grows by
    // whole steps when i lies past it. A negative index, or one the block
    // cannot grow to, is refused: the array stays as it was and a scratch
    // element outside the array is returned.
    T& At(int i)
    {
        if (i < 0)
            return Refuse("negative index", i);
        if (i < mCapacity) {
            if (mCount < i + 1)
                mCount = i + 1;
            return mData[i];
        }
        const int64_t grown = static_cast<int64_t>(mCapacity) +
                              static_cast<int64_t>(mStep) *
                                  ((static_cast<int64_t>(i) - mCapacity) / mStep + 1);
        if (!Allocatable(grown))
            return Refuse("index too large", i);
        T* block = new (std::nothrow) T[static_cast<size_t>(grown)]();
        if (!block)
            return Refuse("out of memory at index", i);
        for (int32_t k = 0; k < mCount; ++k)
            block[k] = std::move(mData[k]);
        delete[] mData;
        mData = block;
        mCapacity = static_cast<int32_t>(grown);
        mCount = i + 1;
        return mData[i];
    }

    // Sets the count to n (negative counts as 0); the block is reallocated to
    // ceil(n / step) steps (one step for 0) when that differs. Returns false
    // with the array unchanged when the block cannot be allocated.
    bool Resize(int n)
    {
        if (n < 0)
            n = 0;
        const int64_t steps = n == 0 ? 1 : (static_cast<int64_t>(n) + mStep - 1) / mStep;
        const int64_t capacity = steps * mStep;
        if (!Allocatable(capacity)) {
            LogRefusal("count too large", n);
            return false;
        }
        if (capacity != mCapacity) {
            T* block = new (std::nothrow) T[static_cast<size_t>(capacity)]();
            if (!block) {
                LogRefusal("out of memory for count", n);
                return false;
            }
            const int32_t keep = mCount < n ? mCount : n;
            for (int32_t k = 0; k < keep; ++k)
                block[k] = std::move(mData[k]);
            delete[] mData;
            mData = block;
            mCapacity = static_cast<int32_t>(capacity);
        }
        mCount = n;
        return true;
    }

    T* begin() { return mData; }
    T* end() { return mData + mCount; }
    const T* begin() const { return mData; }
    const T* end() const { return mData + mCount; }

    T* mData;
    int32_t mCapacity;
    int32_t mCount;
    int32_t mStep;

private:
    // A step below 1 is taken as 1.
    static constexpr int32_t StepOf(int step) { return step < 1 ? 1 : step; }

    // Blocks above this size are refused rather than attempted: a stray
    // index must not commit gigabytes.
    static constexpr int64_t kMaxBlockBytes = int64_t(1) << 30;

    static bool Allocatable(int64_t elements)
    {
        return elements <= INT32_MAX &&
               elements <= kMaxBlockBytes / static_cast<int64_t>(sizeof(T));
    }

    static void LogRefusal(const char* what, int i)
    {
        gLogStream << "DynamicArray: " << what << " " << i << " refused\n";
        gLogStream.Flush();
    }

    static T& Refuse(const char* what, int i)
    {
        LogRefusal(what, i);
        static thread_local T sScratch;
        sScratch = T();
        return sScratch;
    }
};
