#include "core/HashTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Obj
{
    int mTag;
};

std::vector<Obj*> Values(const HashTable<Obj>& table)
{
    return {table.Values().begin(), table.Values().end()};
}

} // namespace

TEST(HashTable, InsertFindRemove)
{
    Obj a{1}, b{2};
    HashTable<Obj> table(8191);
    EXPECT_EQ(table.Find(5), nullptr);
    EXPECT_TRUE(table.Insert(5, &a));
    EXPECT_TRUE(table.Insert(6, &b));
    EXPECT_EQ(table.Find(5), &a);
    EXPECT_EQ(table.Find(6), &b);
    EXPECT_EQ(table.Find(7), nullptr);
    EXPECT_EQ(Values(table), (std::vector<Obj*>{&b, &a}));
    table.Remove(5);
    EXPECT_EQ(table.Find(5), nullptr);
    EXPECT_EQ(Values(table), (std::vector<Obj*>{&b}));
    table.Remove(5); // missing key: nothing
    EXPECT_EQ(table.Size(), 1u);
}

TEST(HashTable, NoKeyIsNeverFound)
{
    Obj a{1};
    HashTable<Obj> table(8191);
    EXPECT_TRUE(table.Insert(0xFFFFFFFFu, &a));
    EXPECT_EQ(table.Find(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(table.Size(), 1u);
}

TEST(HashTable, DuplicateKeysNewestFirst)
{
    Obj older{1}, newer{2};
    HashTable<Obj> table(50);
    EXPECT_TRUE(table.Insert(9, &older));
    EXPECT_TRUE(table.Insert(9, &newer));
    EXPECT_EQ(table.Find(9), &newer);
    EXPECT_EQ(Values(table), (std::vector<Obj*>{&newer, &older}));
    table.Remove(9);
    EXPECT_EQ(table.Find(9), &older);
    EXPECT_EQ(Values(table), (std::vector<Obj*>{&older}));
    table.Remove(9);
    EXPECT_EQ(table.Find(9), nullptr);
    EXPECT_TRUE(table.Values().empty());
}

TEST(HashTable, RemoveDropsEveryEqualPointerFromList)
{
    Obj same{1};
    HashTable<Obj> table(50);
    table.Insert(3, &same);
    table.Insert(3, &same);
    table.Remove(3);
    // The older chain node stays findable; the list lost both entries.
    EXPECT_EQ(table.Find(3), &same);
    EXPECT_TRUE(table.Values().empty());
}

TEST(HashTable, SharedBucketsKeepKeysApart)
{
    Obj objs[4] = {{0}, {1}, {2}, {3}};
    HashTable<Obj> table(8191);
    // Keys a whole number of bucket counts apart share a chain.
    const uint32_t n = table.BucketCount();
    const uint32_t keys[4] = {17, 17 + n, 17 + 2 * n, 17 + 500 * n};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(table.Insert(keys[i], &objs[i]));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(table.Find(keys[i]), &objs[i]);
    // Unlinking the middle of a chain keeps the others.
    table.Remove(keys[1]);
    EXPECT_EQ(table.Find(keys[1]), nullptr);
    EXPECT_EQ(table.Find(keys[0]), &objs[0]);
    EXPECT_EQ(table.Find(keys[2]), &objs[2]);
    EXPECT_EQ(table.Find(keys[3]), &objs[3]);
}

TEST(HashTable, ClearThenReuse)
{
    std::vector<Obj> objs(300);
    HashTable<Obj> table(256);
    for (uint32_t i = 0; i < objs.size(); ++i)
        table.Insert(i, &objs[i]);
    table.Clear();
    for (uint32_t i = 0; i < objs.size(); ++i)
        EXPECT_EQ(table.Find(i), nullptr);
    EXPECT_TRUE(table.Values().empty());
    EXPECT_TRUE(table.Insert(4, &objs[4]));
    EXPECT_EQ(table.Find(4), &objs[4]);
}

TEST(HashTable, ZeroBucketsActsAsOne)
{
    Obj a{1};
    HashTable<Obj> table(0);
    EXPECT_EQ(table.BucketCount(), 1u);
    EXPECT_TRUE(table.Insert(12345, &a));
    EXPECT_EQ(table.Find(12345), &a);
}

// Pairs of one bucket taken out in every position (newest, middle, oldest,
// by value under a shared key) leave the others findable, and the bucket
// takes new pairs afterwards.
TEST(HashTable, RemovingAnyPairOfABucketKeepsTheRest)
{
    struct Case
    {
        const char* what;
        int removed;  // index into the inserted pairs
        bool byEntry; // RemoveEntry with the pair's value, else Remove
    };
    const Case cases[] = {
        {"newest", 4, false}, {"middle", 2, false}, {"oldest", 0, false},
        {"older pair of a shared key, by entry", 1, true}, {"newest pair of a shared key, by entry", 3, true},
    };
    for (const Case& c : cases) {
        Obj objs[5] = {{0}, {1}, {2}, {3}, {4}};
        HashTable<Obj> table(16);
        const uint32_t n = table.BucketCount();
        // Inserted oldest first; pairs 1 and 3 share a key.
        const uint32_t keys[5] = {5, 5 + n, 5 + 2 * n, 5 + n, 5 + 3 * n};
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(table.Insert(keys[i], &objs[i]));
        if (c.byEntry)
            table.RemoveEntry(keys[c.removed], &objs[c.removed]);
        else
            table.Remove(keys[c.removed]);
        for (int i = 0; i < 5; ++i) {
            // The newest remaining pair of a key answers for it.
            Obj* expected = nullptr;
            for (int j = 0; j < 5; ++j)
                if (j != c.removed && keys[j] == keys[i])
                    expected = &objs[j];
            EXPECT_EQ(table.Find(keys[i]), expected) << c.what << ", key of pair " << i;
        }
        EXPECT_EQ(table.Size(), 4u) << c.what;
        Obj later{9};
        ASSERT_TRUE(table.Insert(5 + 4 * n, &later));
        EXPECT_EQ(table.Find(5 + 4 * n), &later) << c.what;
        EXPECT_EQ(table.Find(keys[0]), c.removed == 0 ? nullptr : &objs[0]) << c.what;
    }
}
