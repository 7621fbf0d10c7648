#include "database/db_registry.h"

#include <algorithm>

#include <cstring>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "database/archive.h"
#include "database/db_generator.h"
#include "database/db_ops.h"
#include "database/db_root.h"
#include "database/generator_generate.h"
#include "database/record_body.h"
#include "database/record_factory.h"
#include "database/record_lists.h"
#include "database/record_services.h"
#include "database/record_set.h"
#include "database/routine_scheduler.h"
#include "database/var_block.h"
#include "foundation/log.h"

namespace {

// The definitions of one id bucket: {class index, id value} in class-list
// order, the id beside the index so that a look-up compares ids lying together
// instead of reading each definition.
using IndexBucket = std::vector<IntPair>;
// The live records of one key bucket. It holds the records themselves, not
// their places in the record table, so that removing a record leaves every
// other bucket as it is. Beside each record it keeps its key (id and number,
// as registered), so that a look-up compares keys lying together instead of
// reading every record of the bucket.
class RecordBucket {
public:
    static uint64_t Key(Atom id, int32_t number) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(id.Value())) << 32) |
               static_cast<uint32_t>(number);
    }
    // The bucket hash of a key (its bucket is the hash and the table's mask):
    // the id plus the number times a large odd constant. A plain sum of the
    // two put neighbouring ids with many numbers each into the same buckets
    // ((id, n + 1) beside (id + 1, n)): a few definitions with thousands of
    // instances each crowded a few hundred buckets. Multiplied, the numbers
    // of one id spread over the whole table (any 2^k consecutive numbers fall
    // into distinct buckets of a table of 2^k), while instance 0 of every id
    // stays in the bucket of its id: the consecutive atoms of a world's
    // definitions still fill the buckets evenly, as the sum did (a full mix
    // of both halves scattered them at random and made the buckets longer).
    static uint32_t Hash(uint64_t key) {
        return static_cast<uint32_t>(key >> 32) + static_cast<uint32_t>(key) * 0x9E3779B1u;
    }
    // The first record registered as (id, number); null when none.
    DbObject* Find(Atom id, int32_t number) const {
        const uint64_t key = Key(id, number);
        for (const Entry& entry : entries_) {
            if (entry.key != key) continue;
            DbObject* record = entry.record;
            if (record && record->Id() == id && record->Number() == number) return record;
        }
        return nullptr;
    }
    void Add(DbObject* record) {
        entries_.push_back({Key(record->Id(), record->Number()), record});
    }
    // Takes the first occurrence of the record out; the others keep their order.
    void Remove(const DbObject* record) {
        const auto found =
            std::find_if(entries_.begin(), entries_.end(),
                         [record](const Entry& entry) { return entry.record == record; });
        if (found != entries_.end()) entries_.erase(found);
    }
    // Empties the bucket; its storage stays for the records made next (a reset
    // is mostly followed by a world of records again).
    void Clear() { entries_.clear(); }
    // Adds every record of the bucket, in order, to its bucket of a larger
    // table (whose bucket of a key is its Hash and `mask`).
    void MoveInto(std::vector<RecordBucket>& table, uint32_t mask) const {
        for (const Entry& entry : entries_)
            table[Hash(entry.key) & mask].entries_.push_back(entry);
    }

private:
    struct Entry {
        uint64_t key = 0;
        DbObject* record = nullptr;
    };
    std::vector<Entry> entries_;
};
// Every live record in the order made. A std::vector, since records join one
// at a time and a granule array would copy the whole table at every granule.
using RecordTable = std::vector<DbObject*>;

// Both hash tables start with kBucketCount buckets and double whenever they
// hold more than kBucketLoad entries per bucket, so that a look-up reads a few
// entries however large the world (a fixed count gave buckets of some thirty
// records and fifty definitions in a world of 30,000).
constexpr size_t kBucketLoad = 2;

// The class indices grouped by the first four characters of their id (fewer
// for a shorter id), each group in class-list order, so that a prefix of four
// or more characters looks at its group only. It follows the class list: the
// classes appended since it was last asked are added when it is asked next,
// and it is emptied with the class list.
struct PrefixIndex {
    std::unordered_map<uint32_t, std::vector<int32_t>> groups;
    int32_t indexed = 0;
};

constexpr size_t kPrefixKeyLength = 4;

// The group key of a text's first characters (up to four; fewer when it
// is shorter).
uint32_t PrefixKey(const char* text) {
    uint32_t key = 0;
    for (size_t i = 0; i < kPrefixKeyLength && text[i] != '\0'; ++i)
        key |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * i);
    return key;
}

// The entry's numbers are emptied.
void ReleaseNumbers(DbClassEntry& entry) {
    entry.numbers.Release();
    entry.largest = -1;
    entry.largestKnown = true;
}

// A number left the entry's numbers: the largest must be looked for again
// when it may have been that one.
void NumberLeft(DbClassEntry& entry, int32_t number) {
    if (number >= entry.largest) entry.largestKnown = false;
}

// The process-wide tables. Released when the library unloads: the records and
// definitions are deleted then (no routine thread or queue is told any more).
struct RegistryTables {
    DbClassList classes;
    // The definitions of the base file being read that are not in `classes`
    // yet: they join it together, so that the list grows once per file and
    // not one entry (and, at every granule, one copy of the whole list) at a
    // time. Any other use of the tables lets them join first (Tables()).
    std::vector<DbGenerator*> reading;
    PrefixIndex prefixes;
    std::vector<IndexBucket> idBuckets = std::vector<IndexBucket>(DbRegistry::kBucketCount);
    uint32_t idMask = DbRegistry::kBucketCount - 1;
    RecordTable records;
    // Detached records that are still in `records`, waiting to be taken out
    // together: a slot load detaches a few records after each record it makes,
    // and taking each out at once would shift (and search) the whole table
    // every time. They leave before anything reads the table (CompactTable)
    // and before they are deleted (DeleteDetached).
    // A load adds to it after nearly every record it reads.
    RecordSet leavingTable;
    std::vector<RecordBucket> keyBuckets = std::vector<RecordBucket>(DbRegistry::kBucketCount);
    uint32_t keyMask = DbRegistry::kBucketCount - 1;
    int32_t templateSize = 0;
    int32_t templateObjects = 0;
    // Set when a file ended normally: templateSize is still to be summed over
    // the first templateObjects definitions of the class list (the list only
    // grows until it is emptied, which also sets templateObjects to 0).
    bool templateSizePending = false;

    ~RegistryTables() {
        CompactTable();
        for (DbObject* record : records)
            delete record;
        for (int i = 0; i < classes.Count(); ++i)
            delete classes[i].definition;
        for (DbGenerator* definition : reading)
            delete definition;
    }

    // Takes the records waiting in `leavingTable` out of the table; the others
    // keep their order.
    void CompactTable() {
        if (!leavingTable.empty()) CompactLeaving();
    }

    void CompactLeaving() {
        constexpr size_t kFewRecords = 16;
        if (leavingTable.size() <= kFewRecords) {
            // Most often the newest records: each searched for from the end.
            for (const DbObject* record : leavingTable) {
                const auto at = std::find(records.rbegin(), records.rend(), record);
                if (at != records.rend()) records.erase(std::next(at).base());
            }
        } else {
            std::erase_if(records,
                          [this](DbObject* record) { return leavingTable.count(record) != 0; });
        }
        leavingTable.clear();
    }

    // A number that Remove took out of its definition's list and that the
    // list still holds: the first occurrence of `number` among the list's
    // first `before` entries (the list as it was then) is to go.
    struct LeavingNumber {
        int32_t classIndex;
        int32_t number;
        int32_t before;
    };
    // They wait in the order of the calls and every list is compacted once for
    // all of them, before anything reads its numbers (FlushLeavingNumbers):
    // removing every instance of a definition one by one would otherwise
    // search and shift its list once per record.
    // lists_bench RegistryRemove/10000: 49 ns a record against 2,226 ns searched.
    std::vector<LeavingNumber> leavingNumbers;

    void FlushLeavingNumbers() {
        if (!leavingNumbers.empty()) CompactLeavingNumbers();
    }

    void CompactLeavingNumbers() {
        // By list and number; a number's removals keep the order of the calls.
        std::stable_sort(leavingNumbers.begin(), leavingNumbers.end(),
                         [](const LeavingNumber& a, const LeavingNumber& b) {
                             return a.classIndex != b.classIndex ? a.classIndex < b.classIndex
                                                                 : a.number < b.number;
                         });
        // Each number's removals as a range [next, end) of the sorted list.
        std::unordered_map<int32_t, std::pair<size_t, size_t>> ranges;
        for (size_t first = 0; first < leavingNumbers.size();) {
            const int32_t classIndex = leavingNumbers[first].classIndex;
            ranges.clear();
            size_t last = first;
            for (; last < leavingNumbers.size() && leavingNumbers[last].classIndex == classIndex;
                 ++last) {
                auto& range =
                    ranges.try_emplace(leavingNumbers[last].number, last, last).first->second;
                range.second = last + 1;
            }
            first = last;
            if (classIndex < 0 || classIndex >= classes.Count()) continue;
            IntArray& numbers = classes[classIndex].numbers;
            int kept = 0;
            for (int i = 0; i < numbers.Count(); ++i) {
                const auto at = ranges.find(numbers[i]);
                if (at != ranges.end()) {
                    auto& [next, end] = at->second;
                    // A removal that came before this entry was listed found
                    // none of this number then.
                    while (next < end && leavingNumbers[next].before <= i)
                        ++next;
                    if (next < end) {
                        ++next;
                        continue;
                    }
                }
                numbers[kept++] = numbers[i];
            }
            numbers.Resize(kept);
        }
        leavingNumbers.clear();
    }

    // Appends the definitions read so far to the class list.
    void JoinReadDefinitions() {
        if (reading.empty()) return;
        DbClassEntry* entries = classes.AppendSlots(static_cast<int>(reading.size()));
        for (size_t i = 0; i < reading.size(); ++i) {
            entries[i].definition = reading[i];
            ReleaseNumbers(entries[i]);
        }
        reading.clear();
    }
};

// The tables as a base file's reading leaves them between two definitions.
RegistryTables& ReadingTables() {
    static RegistryTables tables;
    return tables;
}

// The tables, with every definition read in the class list.
RegistryTables& Tables() {
    RegistryTables& tables = ReadingTables();
    // (Asked here, not by a call: definitions wait only while base files are
    // read.)
    if (!tables.reading.empty()) tables.JoinReadDefinitions();
    return tables;
}

// The buckets of an id and of a key in the tables as large as they are now.
template <typename Tables>
auto& IdBucketOf(Tables& t, Atom id) {
    return t.idBuckets[static_cast<uint32_t>(id.Value()) & t.idMask];
}

RecordBucket& KeyBucketOf(RegistryTables& t, Atom id, int32_t number) {
    return t.keyBuckets[RecordBucket::Hash(RecordBucket::Key(id, number)) & t.keyMask];
}

// The bucket count, doubled from `count` as often as needed, that holds
// `entries` with at most kBucketLoad per bucket.
size_t GrownBucketCount(size_t entries, size_t count) {
    while (entries > kBucketLoad * count)
        count *= 2;
    return count;
}

// Doubles the id buckets while they hold more than kBucketLoad definitions per
// bucket. The entries of one id lie in one bucket before and after, in the
// same order, so the first definition of an id stays the one found.
void GrowIdBuckets(RegistryTables& t, size_t definitions) {
    const size_t count = GrownBucketCount(definitions, t.idBuckets.size());
    if (count == t.idBuckets.size()) return;
    std::vector<IndexBucket> old = std::exchange(t.idBuckets, std::vector<IndexBucket>(count));
    t.idMask = static_cast<uint32_t>(count - 1);
    for (const IndexBucket& bucket : old) {
        for (const IntPair& entry : bucket)
            t.idBuckets[static_cast<uint32_t>(entry.second) & t.idMask].push_back(entry);
    }
}

// The class index of the first definition of the id in the tables (with every
// definition read in the class list); -1 when none.
int32_t FindClass(const RegistryTables& t, Atom id) {
    const IndexBucket& bucket = IdBucketOf(t, id);
    for (const IntPair& entry : bucket) {
        if (entry.second != id.Value()) continue;
        const int32_t index = entry.first;
        if (index >= 0 && index < t.classes.Count() && t.classes[index].definition &&
            t.classes[index].definition->Id() == id) {
            return index;
        }
    }
    return -1;
}

// The class index of the first definition of the id; -1 when none.
int32_t FindClass(Atom id) {
    return FindClass(Tables(), id);
}

// Doubles the key buckets while the record table holds more than kBucketLoad
// records per bucket. The records of one key lie in one bucket before and
// after, in the same order, so the first record of a key stays the one found.
void GrowKeyBuckets(RegistryTables& t) {
    const size_t count = GrownBucketCount(t.records.size(), t.keyBuckets.size());
    if (count == t.keyBuckets.size()) return;
    std::vector<RecordBucket> old = std::exchange(t.keyBuckets, std::vector<RecordBucket>(count));
    t.keyMask = static_cast<uint32_t>(count - 1);
    for (const RecordBucket& bucket : old)
        bucket.MoveInto(t.keyBuckets, t.keyMask);
}

// The live record (id, number); null when none.
DbObject* FindLiveRecord(RegistryTables& t, Atom id, int32_t number) {
    return KeyBucketOf(t, id, number).Find(id, number);
}

// Gives a record that the definition at class index `classIndex` just made its
// id and number, and links it into the tables.
void Register(RegistryTables& t, int32_t classIndex, DbObject* record, Atom id, int32_t number) {
    record->SetId(id);
    record->SetNumber(number);
    // A definition can have thousands of records; its list grows by doubling.
    DbClassEntry& entry = t.classes[classIndex];
    *entry.numbers.AppendGrowing() = number;
    if (entry.largestKnown && number > entry.largest) entry.largest = number;
    // A record waiting to leave the table is never deleted before it has (see
    // DeleteDetached), so a new record cannot have its address; should one
    // have it all the same, the table is put right first.
    if (!t.leavingTable.empty() && t.leavingTable.count(record) != 0) t.CompactTable();
    t.records.push_back(record);
    GrowKeyBuckets(t);
    KeyBucketOf(t, id, number).Add(record);
}

// Makes, registers and fills a new live record (id, number) from the
// definition at the class index; null when the definition makes nothing.
DbObject* Make(RegistryTables& t, int32_t classIndex, Atom id, int32_t number, int32_t a,
               int32_t b) {
    DbGenerator* definition = t.classes[classIndex].definition;
    // Making a record makes the records it refers to in turn: the whole
    // cascade adds to the same long lists.
    const RecordListIndexScope lists;
    DbObject* record = definition->Create(a, b);
    if (!record) return nullptr;
    Register(t, classIndex, record, id, number);
    // Every definition makes its record through CreateObjectRecord, whose
    // classes' constructors start every number field at zero.
    // Generation may make further records (references), which grows the tables;
    // nothing here holds on to a table element across these calls.
    GenerateFromDefinition(*definition, record, a, b);
    record->OnCreated();
    return record;
}

void RecomputeCounters() {
    RegistryTables& t = Tables();
    t.templateObjects = t.classes.Count();
    t.templateSizePending = true;
}

// Where a record of a base file starts: the file (or "base file" when the
// caller did not name it) and the byte offset of the record in the file.
struct RecordPlace {
    const char* file;
    long long at;
};

const char* FileOf(const RecordPlace& place) {
    return place.file && *place.file ? place.file : "base file";
}

// True when the record of this kind may serve as a definition; logs why not.
bool AcceptDefinition(DbRoot* record, Atom id, Atom kind, const RecordPlace& place) {
    if (record->GetFamily() != AtomOf<"factory">()) {
        CurrentLog->Printf(
            "DbRegistry::ReadBaseRecords warning: %s, byte %lld: record %s of kind %s is not a "
            "generator; skipped.",
            FileOf(place), place.at, id.Text(), kind.Text());
        return false;
    }
    if (!id.IsValid()) {
        CurrentLog->Printf(
            "DbRegistry::ReadBaseRecords warning: %s, byte %lld: generator of kind %s without an "
            "id; skipped.",
            FileOf(place), place.at, kind.Text());
        return false;
    }
    return true;
}

// Reads one top-level record of a base file (its header already read) and adds
// it to the definitions being read, or skips it. False when the file must end.
bool ReadOneDefinition(Archive& archive, ArchiveRecord& header, const RecordPlace& place) {
    Atom kind;
    if (!archive.ReadAtom(kind)) {
        CurrentLog->Printf(
            "DbRegistry::ReadBaseRecords error: %s, byte %lld: record %s has no kind.",
            FileOf(place), place.at, header.id.Text());
        return false;
    }
    DbRoot* record = CreateRecord(kind, header.id);
    if (!record) {
        CurrentLog->Printf(
            "DbRegistry::ReadBaseRecords error: %s, byte %lld: record %s has the unknown kind %s.",
            FileOf(place), place.at, header.id.Text(), kind.Text());
        return false;
    }
    if (!AcceptDefinition(record, header.id, kind, place)) {
        delete record;
        return archive.EndRecord(header);
    }
    // The record's constructor started its number fields at zero.
    record->SetId(header.id);
    record->SetNumber(0);
    if (!record->Load(archive, true) || !archive.EndRecord(header)) {
        CurrentLog->Printf(
            "DbRegistry::ReadBaseRecords error: %s, byte %lld: record %s of kind %s does not "
            "load (its body is damaged near byte %lld).",
            FileOf(place), place.at, header.id.Text(), kind.Text(),
            static_cast<long long>(archive.FileOffset()));
        delete record;
        return false;
    }
    RegistryTables& t = ReadingTables();
    const int32_t classIndex = t.classes.Count() + static_cast<int32_t>(t.reading.size());
    GrowIdBuckets(t, static_cast<size_t>(classIndex) + 1);
    IdBucketOf(t, header.id).emplace_back(classIndex, header.id.Value());
    t.reading.push_back(static_cast<DbGenerator*>(record));
    return true;
}

// Stops the record's routine threads; the other threads drop what they hold
// of it. Done just before a registered record is deleted.
void EndRoutinesOf(DbObject* record) {
    RoutineScheduler& routines = GetRoutineScheduler();
    routines.StopRecord(record);
    routines.ForgetRecord(record);
}

// Deletes the records in order. `at(i)` gives the record i of `n` (null:
// none); `before(record)` runs just before each record is deleted (not for
// null ones), and must delete none of the records.
template <typename At, typename Before>
void DeleteRecordsInOrder(int32_t n, At&& at, Before&& before) {
    for (int32_t i = 0; i < n; ++i) {
        if (DbObject* record = at(i)) {
            before(record);
            delete record;
        }
    }
}

}  // namespace

bool DbRegistry::ReadBaseRecords(Archive& archive, const char* file) {
    // The definitions join the class list together (those read before a failure
    // too), so that the list grows once per file.
    ArchiveRecord header;
    bool ok = true;
    while (ok) {
        const RecordPlace place{file, static_cast<long long>(archive.FileOffset())};
        if (!archive.BeginRecord(header)) break;
        ok = ReadOneDefinition(archive, header, place);
    }
    // The definitions read before a failure stay.
    ReadingTables().JoinReadDefinitions();
    if (!ok) return false;
    // BeginRecord also stops at a damaged record header; bytes left over mean
    // the file was cut or damaged there.
    if (archive.BytesLeft() > 0) {
        const RecordPlace place{file, static_cast<long long>(archive.FileOffset())};
        CurrentLog->Printf(
            "DbRegistry::ReadBaseRecords error: %s, byte %lld: damaged record header; the %d "
            "bytes from there on are not read.",
            FileOf(place), place.at, archive.BytesLeft());
        return false;
    }
    RecomputeCounters();
    return true;
}

namespace {

// The record (id, number) made from the definition of the id, for Find;
// null when the id has no definition or the definition makes nothing.
DbObject* MakeMissing(RegistryTables& t, Atom id, int32_t number) {
    const int32_t classIndex = FindClass(t, id);
    if (classIndex < 0) return nullptr;
    return Make(t, classIndex, id, number, 0, 0);
}

}  // namespace

DbObject* DbRegistry::Find(Atom id, int32_t number, bool create) {
    RegistryTables& t = Tables();
    if (DbObject* record = FindLiveRecord(t, id, number)) return record;
    if (!create || number < 0) return nullptr;
    return MakeMissing(t, id, number);
}

DbObject* DbRegistry::CreateInstance(Atom id, int32_t a, int32_t b) {
    const int32_t classIndex = FindClass(id);
    if (classIndex < 0) return nullptr;
    DbClassEntry& entry = Tables().classes[classIndex];
    if (!entry.largestKnown) {
        Tables().FlushLeavingNumbers();
        entry.largest = -1;
        for (const int32_t number : entry.numbers)
            entry.largest = std::max(entry.largest, number);
        entry.largestKnown = true;
    }
    const int32_t largest = entry.largest;
    if (largest == INT32_MAX) {
        CurrentLog->Printf("DbRegistry::CreateInstance(%s) error: no instance number is left.",
                           id.Text());
        return nullptr;
    }
    return Make(Tables(), classIndex, id, largest + 1, a, b);
}

void DbRegistry::RegenerateRecord(DbObject* record, int32_t a, int32_t b) {
    if (!record) return;
    const int32_t classIndex = FindClass(record->Id());
    if (classIndex < 0) return;
    record->ZeroNumberFields();
    GenerateFromDefinition(*Tables().classes[classIndex].definition, record, a, b);
}

void DbRegistry::Remove(Atom id, int32_t number) {
    RegistryTables& t = Tables();
    if (DbObject* record = FindLiveRecord(t, id, number)) {
        KeyBucketOf(t, id, number).Remove(record);
        // Out of the table with the next records that leave, in one pass for
        // all of them before anything reads the table (CompactTable): the
        // routine threads and the record's destructor find the table without
        // it. (A new record that gets its address puts the table right first,
        // Register.)
        t.leavingTable.insert(record);
        EndRoutinesOf(record);
        delete record;
    }
    const int32_t classIndex = FindClass(id);
    if (classIndex >= 0) {
        DbClassEntry& entry = t.classes[classIndex];
        t.leavingNumbers.push_back({classIndex, number, entry.numbers.Count()});
        NumberLeft(entry, number);
    }
}

void DbRegistry::RemoveRecords(const RecordArray& records) {
    DeleteDetached(DetachRecords(records));
}

RecordArray DbRegistry::DetachRecords(const RecordArray& records) {
    // Kept from call to call: the flush of the destroy queue detaches a batch
    // at a time.
    static std::vector<DbObject*> found;
    found.clear();
    DetachRecords(records.Data(), records.Count(), found);
    RecordArray detached(static_cast<int>(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        detached[static_cast<int>(i)] = found[i];
    return detached;
}

void DbRegistry::DetachRecords(DbObject* const* records, int32_t count,
                               std::vector<DbObject*>& detached) {
    constexpr size_t kFewRecords = 16;
    RegistryTables& t = Tables();
    t.FlushLeavingNumbers();
    // This call's records are those appended from `first` on.
    const size_t first = detached.size();
    // A record listed twice is taken once: its second listing no longer finds
    // it in the buckets (the first took it out there).
    for (int32_t i = 0; i < count; ++i) {
        DbObject* listed = records[i];
        if (!listed) continue;
        DbObject* record = FindLiveRecord(t, listed->Id(), listed->Number());
        if (record != listed) continue;
        detached.push_back(record);
        KeyBucketOf(t, record->Id(), record->Number()).Remove(record);
    }
    const auto found = std::span<DbObject* const>(detached).subspan(first);
    if (found.size() <= kFewRecords) {
        // A few records, most often the newest ones (what a template's
        // generation just made, which a slot load's reset destroys again):
        // each number is searched for from the end of its definition's list,
        // where the numbers made last are. A definition's list holds each
        // number once (one per registered record), so this is the occurrence
        // Remove takes. Searching from the front instead would cost the whole
        // list every time: a load of thousands of instances of one definition
        // would be quadratic.
        for (DbObject* record : found) {
            const int32_t classIndex = FindClass(record->Id());
            if (classIndex >= 0) {
                DbClassEntry& entry = t.classes[classIndex];
                IntArray& numbers = entry.numbers;
                for (int i = numbers.Count() - 1; i >= 0; --i) {
                    if (numbers[i] != record->Number()) continue;
                    numbers.RemoveRange(i, 1);
                    NumberLeft(entry, record->Number());
                    break;
                }
            }
            // Out of the table with the next records that leave, before the
            // table is read or they are deleted.
            t.leavingTable.insert(record);
        }
    } else {
        // The numbers leaving each definition's list, with how many times
        // each: every list is compacted once, not searched and shifted once
        // per record (a batch may hold thousands of instances of one
        // definition). The first occurrences of the leaving numbers go, as
        // Remove takes them; the rest keep their order.
        std::unordered_map<int32_t, std::unordered_map<int32_t, int32_t>> leaving;
        for (DbObject* record : found) {
            const int32_t classIndex = FindClass(record->Id());
            if (classIndex >= 0) ++leaving[classIndex][record->Number()];
        }
        for (auto& [classIndex, counts] : leaving) {
            DbClassEntry& entry = t.classes[classIndex];
            entry.largestKnown = false;
            IntArray& numbers = entry.numbers;
            int kept = 0;
            for (int i = 0; i < numbers.Count(); ++i) {
                const auto at = counts.find(numbers[i]);
                if (at != counts.end() && at->second > 0) {
                    --at->second;
                    continue;
                }
                numbers[kept++] = numbers[i];
            }
            numbers.Resize(kept);
        }
        t.CompactTable();
        const RecordSet going(found.begin(), found.end());
        std::erase_if(t.records, [&going](DbObject* record) { return going.count(record) != 0; });
    }
}

void DbRegistry::DeleteDetached(const RecordArray& detached) {
    DeleteDetached(detached.Data(), detached.Count());
}

void DbRegistry::DeleteDetached(DbObject* const* detached, int32_t count) {
    // None of them may stay in the table once deleted.
    Tables().CompactTable();
    DeleteRecordsInOrder(
        count, [detached](int32_t i) { return detached[i]; }, &EndRoutinesOf);
}

int32_t DbRegistry::RecordCount() {
    RegistryTables& t = Tables();
    t.CompactTable();
    return static_cast<int32_t>(t.records.size());
}

DbObject* DbRegistry::RecordAt(int32_t index) {
    RegistryTables& t = Tables();
    t.CompactTable();
    const RecordTable& records = t.records;
    if (index < 0 || static_cast<size_t>(index) >= records.size()) return nullptr;
    return records[index];
}

AtomArray DbRegistry::ListClassNames() {
    const DbClassList& classes = Tables().classes;
    AtomArray names(classes.Count());
    for (int i = 0; i < names.Count(); ++i)
        names[i] = classes[i].definition->Id();
    return names;
}

AtomArray DbRegistry::ListClassNamesWithPrefix(const char* prefix) {
    const size_t length = prefix ? std::strlen(prefix) : 0;
    if (length == 0) return ListClassNames();
    RegistryTables& t = Tables();
    const DbClassList& classes = t.classes;
    std::vector<int32_t> matches;
    if (length < kPrefixKeyLength) {
        for (int i = 0; i < classes.Count(); ++i) {
            if (std::strncmp(classes[i].definition->Id().Text(), prefix, length) == 0) {
                matches.push_back(i);
            }
        }
    } else {
        PrefixIndex& index = t.prefixes;
        for (; index.indexed < classes.Count(); ++index.indexed) {
            const char* id = classes[index.indexed].definition->Id().Text();
            index.groups[PrefixKey(id)].push_back(index.indexed);
        }
        const auto group = index.groups.find(PrefixKey(prefix));
        if (group != index.groups.end()) {
            for (const int32_t i : group->second) {
                if (std::strncmp(classes[i].definition->Id().Text(), prefix, length) == 0) {
                    matches.push_back(i);
                }
            }
        }
    }
    AtomArray names(static_cast<int>(matches.size()));
    for (int i = 0; i < names.Count(); ++i)
        names[i] = classes[matches[static_cast<size_t>(i)]].definition->Id();
    return names;
}

bool DbRegistry::Reset() {
    RegistryTables& t = Tables();
    GetRoutineScheduler().Clear();
    for (RecordBucket& bucket : t.keyBuckets)
        bucket.Clear();
    // The table is emptied before the records are deleted, so that a
    // destructor that looks records up finds none of them. Detached records
    // are their caller's to delete.
    t.CompactTable();
    RecordTable records = std::move(t.records);
    t.records.clear();
    DbClearDestroyQueue();
    DeleteRecordsInOrder(
        static_cast<int32_t>(records.size()),
        [&records](int32_t i) { return records[static_cast<size_t>(i)]; }, [](DbObject*) {});
    t.leavingNumbers.clear();
    for (int i = 0; i < t.classes.Count(); ++i)
        ReleaseNumbers(t.classes[i]);
    return true;
}

void DbRegistry::ClearClassList() {
    RegistryTables& t = Tables();
    for (IndexBucket& bucket : t.idBuckets)
        IndexBucket().swap(bucket);
    t.prefixes = PrefixIndex();
    t.leavingNumbers.clear();
    DbClassList classes = std::move(t.classes);
    for (int i = 0; i < classes.Count(); ++i)
        delete classes[i].definition;
    classes.Release();
    t.templateSize = 0;
    t.templateObjects = 0;
}

DbGenerator* DbRegistry::FindDefinition(Atom id) {
    const int32_t classIndex = FindClass(id);
    return classIndex >= 0 ? Tables().classes[classIndex].definition : nullptr;
}

const DbClassList& DbRegistry::ClassList() {
    RegistryTables& t = Tables();
    t.FlushLeavingNumbers();
    return t.classes;
}

int32_t DbRegistry::ClassCount() {
    return Tables().classes.Count();
}

int32_t DbRegistry::TemplateDatabaseSize() {
    RegistryTables& t = Tables();
    if (t.templateSizePending) {
        t.templateSizePending = false;
        const int32_t count = std::min(t.templateObjects, t.classes.Count());
        int32_t size = 0;
        for (int i = 0; i < count; ++i)
            size += MemorySize(t.classes[i].definition);
        t.templateSize = size;
    }
    return t.templateObjects == 0 ? 0 : t.templateSize;
}

int32_t DbRegistry::TemplateDatabaseObjects() {
    return Tables().templateObjects;
}

ScriptRoutineThread* MakeRoutineThread(DbObject* record, Atom key) {
    return record ? record->MakeRoutineThread(key) : nullptr;
}

VarBlock& GetGlobalVars() {
    static VarBlock vars;
    return vars;
}
