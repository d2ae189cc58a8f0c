// A platoon's set of targets, kept by id and owned, with the ids in a list
// (newest first) and the least-engaged queries that spread fire over them.
#pragma once

#include <cstdint>
#include <deque>
#include <istream>
#include <map>
#include <memory>
#include <ostream>

#include "orders/OrderTarget.h"

class TargetRegistry
{
public:
    TargetRegistry() = default;
    TargetRegistry(const TargetRegistry&) = delete;
    TargetRegistry& operator=(const TargetRegistry&) = delete;
    virtual ~TargetRegistry() { Clear(); }

    // Takes the target when it is designated or engageable (target is then
    // null): its id moves to the front of the list. A refused target stays
    // with the caller. An id already held gets a second map entry.
    bool Add(std::unique_ptr<OrderTarget>& target);
    // Drops the id from the list and deletes the target of that id.
    void Remove(uint32_t id);
    OrderTarget* Find(uint32_t id) const;
    // The target of the n-th id of the list (0 = newest), null past the end.
    OrderTarget* GetByIndex(int n) const;
    // Empties the list, then drops the users of every target (lowest id
    // first) and deletes it.
    void Clear();
    // The target with the fewest users of the first list, or of both lists;
    // ties go to the highest id when it is among the least engaged, else to
    // the lowest such id. Null when empty.
    OrderTarget* LeastEngagedDirect() const;
    OrderTarget* LeastEngaged() const;
    // The number of registered ids, which the controllers compare with their
    // limits.
    int GetCount() const { return static_cast<int>(mIds.size()); }

    // Deletes every target without telling its users (what a failed read
    // had gathered).
    void Discard()
    {
        mTargets.clear();
        mIds.clear();
    }
    // Moves every target and id of the other registry to this one (ids at
    // the back of the list) and takes its valid flag.
    void AppendFrom(TargetRegistry& other);

    // Stored forms. A read adds to this registry; a failed read logs one
    // line and leaves the registry as it was.
    void Save(std::ostream& out) const;
    bool Load(std::istream& in);
    void Dump(std::ostream& out) const;
    bool Read(std::istream& in);

    bool mValid = true;
    std::multimap<uint32_t, std::unique_ptr<OrderTarget>> mTargets;
    std::deque<uint32_t> mIds;

private:
    template <typename Counter>
    OrderTarget* LeastBy(Counter count) const;
};
