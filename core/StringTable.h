// Display texts by fixed key, loaded from token files of key and text pairs.
// A key without an entry comes back unchanged, so a missing translation
// shows its key.
#pragma once

#include <map>

#include "core/String.h"

class StringTable
{
public:
    // Pairs one file may add; the pair that crosses the limit is still
    // stored, and the load reports failure.
    static constexpr int kMaxPairs = 10000;

    StringTable() = default;
    ~StringTable() = default;

    // Adds the pairs of a file; the first text for a key wins, within one
    // file and across files. True when the end of the file was reached;
    // false when it cannot be opened (nothing changes) or holds more than
    // kMaxPairs pairs (the rest is not read).
    bool Load(const String& path);
    // The text for the key, or the key itself when it has none.
    String Lookup(const String& key) const;

    int Count() const { return static_cast<int>(mTable.size()); }

private:
    std::map<String, String> mTable;
};
