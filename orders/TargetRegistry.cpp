/*
 * Owns the targets in a map by id and keeps a separate list of ids whose front is the one added
 * last. Add, Remove and Clear change both, so that a walk over the list can find its targets in
 * the map. The two least-engaged queries share one search and differ only in how they count users.
 * Stored data is first read into a temporary registry and joined to this one by AppendFrom after
 * the last value has been read, so a failed read leaves this one as it was.
 */
#include "orders/TargetRegistry.h"

#include "core/LogStream.h"
#include "orders/OrderSupport.h"
#include "world/StateFields.h"

bool TargetRegistry::Add(std::unique_ptr<OrderTarget>& target)
{
    // A designated target gets in even when it cannot be engaged. On refusal the pointer is not
    // moved from, so the caller still owns the target.
    if (target == nullptr || (!target->mDesignated && !target->IsEngageable()))
        return false;
    // Copied out first, because target is empty once it has been moved into the map.
    const uint32_t id = target->mObjectId;
    std::erase(mIds, id);
    mIds.push_front(id);
    mTargets.emplace(id, std::move(target));
    return true;
}

// Frees the target, so pointers obtained earlier from Find or GetByIndex must not be used
// afterwards. An unknown id changes nothing. DropUsers is not called here, unlike in Clear.
void TargetRegistry::Remove(uint32_t id)
{
    std::erase(mIds, id);
    auto found = mTargets.find(id);
    if (found != mTargets.end())
        mTargets.erase(found);
}

OrderTarget* TargetRegistry::Find(uint32_t id) const
{
    auto found = mTargets.find(id);
    return found != mTargets.end() ? found->second.get() : nullptr;
}

OrderTarget* TargetRegistry::GetByIndex(int n) const
{
    if (n < 0 || n >= static_cast<int>(mIds.size()))
        return nullptr;
    // Still null if the listed id has no entry in the map.
    return Find(mIds[n]);
}

void TargetRegistry::Clear()
{
    mIds.clear();
    while (!mTargets.empty()) {
        // The target leaves the map before its users are dropped, so anything DropUsers sets off
        // no longer finds it here. Starting from begin() each time also avoids keeping an iterator
        // across that call.
        std::unique_ptr<OrderTarget> target = std::move(mTargets.begin()->second);
        mTargets.erase(mTargets.begin());
        target->DropUsers();
    }
}

template <typename Counter>
OrderTarget* TargetRegistry::LeastBy(Counter count) const
{
    if (mTargets.empty())
        return nullptr;
    // The search starts with the last map entry, and only a strictly smaller count replaces it.
    // Counts of 1, 1, 1 in map order give the last entry; 1, 1, 2 give the first. std::prev needs
    // a non-empty map, hence the check above.
    auto highest = std::prev(mTargets.end());
    OrderTarget* best = highest->second.get();
    uint32_t bestCount = count(*best);
    for (auto it = mTargets.begin(); it != highest; ++it) {
        const uint32_t users = count(*it->second);
        if (users < bestCount) {
            best = it->second.get();
            bestCount = users;
        }
    }
    return best;
}

OrderTarget* TargetRegistry::LeastEngagedDirect() const
{
    return LeastBy([](const OrderTarget& t) { return static_cast<uint32_t>(t.mUsers1.size()); });
}

OrderTarget* TargetRegistry::LeastEngaged() const
{
    return LeastBy([](const OrderTarget& t) { return static_cast<uint32_t>(t.mUsers1.size() + t.mUsers2.size()); });
}

// Adds to what is already held instead of replacing it, except for mValid, which is taken over.
// The merge relinks map nodes, so the targets are not copied, and the new ids go behind the
// present ones.
void TargetRegistry::AppendFrom(TargetRegistry& other)
{
    mValid = other.mValid;
    mTargets.merge(other.mTargets);
    mIds.insert(mIds.end(), other.mIds.begin(), other.mIds.end());
    other.mIds.clear();
}

void TargetRegistry::Save(std::ostream& out) const
{
    WriteStateFlag(out, mValid);
    WriteStateInt32(out, static_cast<int32_t>(mTargets.size()));
    for (const auto& [id, target] : mTargets) {
        WriteStateUInt32(out, id);
        target->Save(out);
    }
    // The id list is stored as well because its order cannot be rebuilt from the map, which is
    // written in its own order.
    WriteStateInt32(out, static_cast<int32_t>(mIds.size()));
    for (uint32_t id : mIds)
        WriteStateUInt32(out, id);
}

void TargetRegistry::Dump(std::ostream& out) const
{
    StateLocale classic(out);
    WriteStateLine(out, mValid ? 1 : 0);
    WriteStateLine(out, static_cast<int32_t>(mTargets.size()));
    for (const auto& [id, target] : mTargets) {
        WriteStateLine(out, id);
        target->Dump(out);
        out << '\n';
    }
    WriteStateLine(out, static_cast<uint32_t>(mIds.size()));
    for (uint32_t id : mIds)
        WriteStateLine(out, id);
}

namespace {

// A failed read drops what it read without telling any user.
bool Fail(TargetRegistry& read, const char* what)
{
    read.Discard();
    gLogStream << "TargetRegistry: " << what << "\n";
    gLogStream.Flush();
    return false;
}

} // namespace

// An OrderTarget's binary record takes at least 31 bytes, its text at
// least 20 characters; an id at least 4 bytes or 2 characters.
bool TargetRegistry::Load(std::istream& in)
{
    TargetRegistry read;
    int32_t count = 0;
    // 35 is the least size of one entry: 4 bytes for the id and 31 for the record.
    if (!ReadStateFlag(in, read.mValid) || !ReadStateCount(in, count, 35))
        return Fail(read, "bad or short registry record");
    for (int32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        auto target = std::make_unique<OrderTarget>();
        if (!ReadStateUInt32(in, id) || !target->Load(in))
            return Fail(read, "bad or short registry record");
        read.mTargets.emplace(id, std::move(target));
    }
    if (!ReadStateCount(in, count, 4))
        return Fail(read, "bad or short registry record");
    for (int32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        if (!ReadStateUInt32(in, id))
            return Fail(read, "bad or short registry record");
        read.mIds.push_back(id);
    }
    AppendFrom(read);
    return true;
}

bool TargetRegistry::Read(std::istream& in)
{
    StateLocale classic(in);
    TargetRegistry read;
    int valid = 0;
    int32_t count = 0;
    // The text counterpart: 2 characters for the id and 20 for the target make 22.
    if (!(in >> valid >> count) || !StateCountFits(in, count, 22))
        return Fail(read, "bad or short registry text");
    read.mValid = valid != 0;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        auto target = std::make_unique<OrderTarget>();
        if (!(in >> id) || !target->Read(in))
            return Fail(read, "bad or short registry text");
        read.mTargets.emplace(id, std::move(target));
    }
    uint32_t ids = 0;
    if (!(in >> ids) || !StateCountFits(in, ids, 2))
        return Fail(read, "bad or short registry text");
    for (uint32_t i = 0; i < ids; ++i) {
        uint32_t id = 0;
        if (!(in >> id))
            return Fail(read, "bad or short registry text");
        read.mIds.push_back(id);
    }
    AppendFrom(read);
    return true;
}
