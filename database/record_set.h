#pragma once

// A set of records for the walks that make every live record forget a batch
// of records (a flush of the destroy queue, the end of a slot load): each walk
// asks about every reference every live record holds, so a question must cost
// one probe into a flat table, not a bucket and a node of a hash set.
// Open addressing on the record's address; a power of two of slots, at most
// half of them used. Null is never held. Iteration gives the records in the
// order they were added.

#include <cstddef>
#include <cstdint>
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

    // Room for `count` records without the table growing.
    void Reserve(size_t count) {
        size_t size = 16;
        while (size < 2 * count + 2)
            size *= 2;
        if (size > slots_.size()) Rehash(size);
        members_.reserve(count);
    }

    // Adds the record; false when it is there already or null.
    bool insert(DbObject* record) {
        if (record == nullptr) return false;
        if (2 * (members_.size() + 1) > slots_.size())
            Rehash(slots_.empty() ? 16 : 2 * slots_.size());
        DbObject*& slot = SlotOf(record);
        if (slot == record) return false;
        slot = record;
        members_.push_back(record);
        return true;
    }

    // 1 when the record is in the set, else 0 (as std::unordered_set::count).
    size_t count(const DbObject* record) const {
        if (record == nullptr || slots_.empty()) return 0;
        const size_t mask = slots_.size() - 1;
        for (size_t at = HashOf(record) & mask;; at = (at + 1) & mask) {
            const DbObject* held = slots_[at];
            if (held == record) return 1;
            if (held == nullptr) return 0;
        }
    }

    // Empties the set, keeping its table for the records added next: only the
    // members' slots are cleared (they are the only slots in use), so this
    // costs the members, not the table. Newest first: a record's probe from
    // its hash crosses only slots of records added before it, which must
    // still be there for the probe to reach it.
    void clear() {
        for (auto record = members_.rbegin(); record != members_.rend(); ++record)
            SlotOf(*record) = nullptr;
        members_.clear();
    }

    bool empty() const { return members_.empty(); }
    size_t size() const { return members_.size(); }
    auto begin() const { return members_.begin(); }
    auto end() const { return members_.end(); }

private:
    static size_t HashOf(const DbObject* record) {
        // Records are allocated in blocks of 16 bytes or more: the low bits
        // vary little.
        const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(record) >> 4);
        return static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32);
    }

    // The record's slot: where it is, else the free slot it would take.
    DbObject*& SlotOf(const DbObject* record) {
        const size_t mask = slots_.size() - 1;
        for (size_t at = HashOf(record) & mask;; at = (at + 1) & mask) {
            DbObject*& slot = slots_[at];
            if (slot == record || slot == nullptr) return slot;
        }
    }

    void Rehash(size_t size) {
        slots_.assign(size, nullptr);
        for (DbObject* record : members_)
            SlotOf(record) = record;
    }

    std::vector<DbObject*> slots_;
    std::vector<DbObject*> members_;
};
