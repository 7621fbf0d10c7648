#pragma once

// A set of records for the walks that make every live record forget a batch
// of records (a flush of the destroy queue, the end of a slot load): each walk
// asks about every reference every live record holds. Null is never held.
// Iteration gives the records in the order they were added.

#include <cstddef>
#include <unordered_set>
#include <vector>

class DbObject;

class RecordSet {
public:
    RecordSet() = default;
    template <typename Iterator>
    RecordSet(Iterator first, Iterator last) {
        Reserve(static_cast<size_t>(last - first));
        for (; first != last; ++first)
            insert(*first);
    }

    // Room for `count` records without the set growing.
    void Reserve(size_t count) {
        held_.reserve(count);
        members_.reserve(count);
    }

    // Adds the record; false when it is there already or null.
    bool insert(DbObject* record) {
        if (record == nullptr || !held_.insert(record).second) return false;
        members_.push_back(record);
        return true;
    }

    // 1 when the record is in the set, else 0 (as std::unordered_set::count).
    size_t count(const DbObject* record) const { return held_.count(record); }

    void clear() {
        held_.clear();
        members_.clear();
    }

    bool empty() const { return members_.empty(); }
    size_t size() const { return members_.size(); }
    auto begin() const { return members_.begin(); }
    auto end() const { return members_.end(); }

private:
    std::unordered_set<const DbObject*> held_;
    // The members in the order they were added.
    std::vector<DbObject*> members_;
};
