#include "database/record_lists.h"

#include <unordered_map>
#include <unordered_set>

namespace {

// Lists shorter than this are searched: a set would cost more than it saves.
constexpr int kIndexedLength = 32;

// The members of one list, and what the list looked like when they were
// taken or last added to.
struct ListIndex {
    const DbObject* const* data = nullptr;
    int count = -1;
    const DbObject* first = nullptr;
    const DbObject* last = nullptr;
    std::unordered_set<const DbObject*> members;
};

struct IndexState {
    int depth = 0;
    std::unordered_map<const RecordArray*, ListIndex> lists;
};

IndexState& State() {
    static IndexState state;
    return state;
}

bool Matches(const ListIndex& index, const RecordArray& list) {
    const int n = list.Count();
    return index.data == list.Data() && index.count == n && index.first == list[0] &&
           index.last == list[n - 1];
}

void Note(ListIndex& index, const RecordArray& list) {
    const int n = list.Count();
    index.data = list.Data();
    index.count = n;
    index.first = n > 0 ? list[0] : nullptr;
    index.last = n > 0 ? list[n - 1] : nullptr;
}

// The set of a long list inside a scope, read again from the list when the
// list changed since; null when the list is searched instead.
ListIndex* IndexOf(const RecordArray& list) {
    IndexState& state = State();
    if (state.depth <= 0 || list.Count() < kIndexedLength) return nullptr;
    ListIndex& index = state.lists[&list];
    if (!Matches(index, list)) {
        index.members.clear();
        index.members.reserve(static_cast<size_t>(list.Count()));
        for (const DbObject* record : list)
            index.members.insert(record);
        Note(index, list);
    }
    return &index;
}

}  // namespace

RecordListIndexScope::RecordListIndexScope() {
    ++State().depth;
}

RecordListIndexScope::~RecordListIndexScope() {
    IndexState& state = State();
    if (--state.depth <= 0) {
        state.depth = 0;
        if (!state.lists.empty()) state.lists.clear();
    }
}

bool ListHoldsRecord(const RecordArray& list, const DbObject* record) {
    if (const ListIndex* index = IndexOf(list)) return index->members.count(record) != 0;
    return list.IndexOf(const_cast<DbObject*>(record)) >= 0;
}

bool AppendRecordOnce(RecordArray& list, DbObject* record) {
    if (!record) return false;
    ListIndex* index = IndexOf(list);
    if (index ? index->members.count(record) != 0 : list.IndexOf(record) >= 0) return false;
    list.MakeUnique();
    *list.AppendOne() = record;
    if (index) {
        index->members.insert(record);
        Note(*index, list);
    }
    return true;
}

void ForgetRecordListIndexes() {
    IndexState& state = State();
    if (!state.lists.empty()) state.lists.clear();
}

int RecordListIndexCount() {
    return static_cast<int>(State().lists.size());
}
