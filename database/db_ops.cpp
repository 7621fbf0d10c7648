#include "database/db_ops.h"

#include <clocale>
#include <unordered_set>
#include <utility>
#include <vector>

#include "database/archive.h"
#include "database/db_registry.h"
#include "database/db_root.h"
#include "database/record_lists.h"
#include "database/routine_thread.h"
#include "database/schema_fields.h"
#include "foundation/file_stream.h"
#include "foundation/log.h"

namespace {

// The destroy queue: each record at most once (only a record that is not yet
// dead is queued, and queuing marks it dead).
// A std::vector: a flush may follow thousands of destructions, queued one by
// one.
std::vector<DbObject*>& Queue() {
    static std::vector<DbObject*> queue;
    return queue;
}

bool Dead(const DbRoot* record) {
    return record->IsDead();
}

// Every registered record that passes the test, in record-table order.
template <typename Test>
RecordArray Collect(bool includeDead, Test test) {
    // Gathered first and the array sized once: appending one by one would copy
    // the array at every granule.
    std::vector<DbObject*> found;
    const int32_t n = DbRegistry::RecordCount();
    for (int32_t i = 0; i < n; ++i) {
        DbObject* record = DbRegistry::RecordAt(i);
        if (!record || (!includeDead && Dead(record))) continue;
        if (test(record)) found.push_back(record);
    }
    RecordArray out(static_cast<int>(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        out[static_cast<int>(i)] = found[i];
    return out;
}

// The kinds and families at which the reference closure stops.
struct StopKinds {
    Atom location = AtomOf<"location">();
    Atom exit = AtomOf<"exit">();
    Atom episode = AtomOf<"episode">();

    bool Holds(Atom atom) const { return atom == location || atom == exit || atom == episode; }
};

}  // namespace

bool DbInit(std::string* logProblem) {
    {
        // Created or emptied, and closed again at once.
        FileStream log(kRecordLogFileName, true);
        if (!log.Close() && logProblem) *logProblem = log.Error();
    }
    std::setlocale(LC_ALL, "C");
    DbRegistry::Reset();
    return true;
}

DbObject* DbFindObject(Atom id, int32_t number) {
    DbObject* record = DbRegistry::Find(id, number, false);
    return record && !Dead(record) ? record : nullptr;
}

DbObject* DbFindOrCreate(const ObjectHandle& handle) {
    DbObject* record = DbRegistry::Find(handle.id, handle.number, true);
    return record && !Dead(record) ? record : nullptr;
}

DbObject* FindOrCreateStoredReference(Atom id, int32_t number) {
    DbObject* record = DbFindOrCreate(ObjectHandle(id, number));
    if (record) record->SetNamedInArchive(true);
    return record;
}

DbObject* DbCreateInstance(Atom id, int32_t a, int32_t b) {
    return DbRegistry::CreateInstance(id, a, b);
}

namespace {
// The FLOATS values of the instance being made, until its generation takes them.
const FloatArray* gCreationFloats = nullptr;
}  // namespace

DbObject* DbCreateInstanceWithFloats(Atom id, const FloatArray& values) {
    const FloatArray* outer = gCreationFloats;
    gCreationFloats = &values;
    DbObject* record = DbRegistry::CreateInstance(id, kTypeFloats, 0);
    gCreationFloats = outer;
    return record;
}

const FloatArray* DbTakeCreationFloats() {
    return std::exchange(gCreationFloats, nullptr);
}

void DbRegenerateObject(DbObject* record, int32_t a, int32_t b) {
    if (!record) return;
    const RecordListIndexScope lists;
    record->Reset();
    DbRegistry::RegenerateRecord(record, a, b);
    record->OnCreated();
}

namespace {
// The loads running (DbLoadObjects), and whether one of them is resetting a
// record it has just found or made.
int32_t gLoadsRunning = 0;
bool gLoadResetRunning = false;
// Set while a load that has read every body destroys the records the save
// does not hold: what their resets destroy in turn spares every record the
// load keeps, those a saved body names as well as those it loaded.
bool gUnsavedGoing = false;

// A record that a load keeps whatever a reset destroys.
bool KeptByLoad(const DbObject& record) {
    return record.IsBodyLoaded() || (gUnsavedGoing && record.IsNamedInArchive());
}
}  // namespace

void DbResetForLoad(DbRoot& record) {
    const bool outer = gLoadResetRunning;
    gLoadResetRunning = gLoadsRunning > 0;
    record.Reset();
    gLoadResetRunning = outer;
}

bool DbDestroyObject(Atom id, int32_t number) {
    DbObject* record = DbRegistry::Find(id, number, false);
    if (!record) return false;
    if (Dead(record)) return true;
    // A load's reset destroys what the record's template made, never a record
    // whose saved body the load has read already (two characters' templates
    // may name the same record).
    if (gLoadResetRunning && KeptByLoad(*record)) return true;
    record->Reset();
    record->SetDead(true);
    Queue().push_back(record);
    return true;
}

void DbFlushDestroyQueue() {
    std::vector<DbObject*>& queue = Queue();
    // In batches: the records queued so far go together. Every live record
    // forgets the whole batch in one walk over its fields, then the batch
    // leaves the registry, so a flush costs one walk of the database per
    // batch rather than per queued record. Forgetting or removing may queue
    // further records; they form the next batch of this same flush.
    size_t done = 0;
    while (done < queue.size()) {
        const size_t end = queue.size();
        RecordArray batch(static_cast<int>(end - done));
        RecordSet going;
        going.Reserve(end - done);
        for (size_t i = done; i < end; ++i) {
            batch[static_cast<int>(i - done)] = queue[i];
            going.insert(queue[i]);
        }
        for (int32_t r = 0; r < DbRegistry::RecordCount(); ++r) {
            DbObject* record = DbRegistry::RecordAt(r);
            if (record && !Dead(record)) record->ForgetRecords(going);
        }
        // A registry reset meanwhile has deleted the records and emptied the queue.
        if (queue.size() < end) break;
        DbRegistry::RemoveRecords(batch);
        done = end;
    }
    queue.clear();
    queue.shrink_to_fit();
}

RecordArray DbDestroyQueue() {
    const std::vector<DbObject*>& queue = Queue();
    RecordArray copy(static_cast<int>(queue.size()));
    for (size_t i = 0; i < queue.size(); ++i)
        copy[static_cast<int>(i)] = queue[i];
    return copy;
}

void DbClearDestroyQueue() {
    Queue().clear();
    Queue().shrink_to_fit();
}

int32_t DbObjectCount() {
    return DbRegistry::RecordCount();
}

DbObject* DbObjectAt(int32_t index) {
    return DbRegistry::RecordAt(index);
}

ScriptRoutineThread* DbStartRoutine(DbObject* record, Atom key) {
    ScriptRoutineThread* thread = MakeRoutineThread(record, key);
    if (thread) thread->Init(record, key);
    return thread;
}

namespace {

// Takes a record that leaves the registry off the running load's world
// objects to build (LoadProxyDeferral).
void StopProxyWait(DbObject* record);

// The records that the resets of a load destroyed: out of the registry at
// once, forgotten by the live records and deleted together when the load ends
// (one walk of the database for all of them, not one per loaded record).
class LoadDestroyed {
public:
    LoadDestroyed() = default;
    LoadDestroyed(const LoadDestroyed&) = delete;
    LoadDestroyed& operator=(const LoadDestroyed&) = delete;
    ~LoadDestroyed() { Finish(); }

    // Takes the destroy queue's records out of the registry. They lose their
    // wait for a world object (DbDeferProxy) at once: a dead record gets
    // none, and once no record waits the end of the load need not walk
    // every record it noted.
    void DetachQueued() {
        std::vector<DbObject*>& queue = Queue();
        if (queue.empty()) return;
        const size_t first = detached_.size();
        // Straight from the queue (detaching queues nothing), onto the list.
        DbRegistry::DetachRecords(queue.data(), static_cast<int32_t>(queue.size()), detached_);
        queue.clear();
        for (size_t i = first; i < detached_.size(); ++i)
            StopProxyWait(detached_[i]);
    }

    void Finish() {
        if (detached_.empty()) return;
        const RecordSet going(detached_.begin(), detached_.end());
        // Forgetting changes fields only, never the record table: its length
        // is read once.
        const int32_t count = DbRegistry::RecordCount();
        for (int32_t i = 0; i < count; ++i) {
            DbObject* record = DbRegistry::RecordAt(i);
            if (record && !Dead(record)) record->ForgetRecords(going);
        }
        const std::vector<DbObject*> detached = std::move(detached_);
        detached_.clear();
        DbRegistry::DeleteDetached(detached.data(), static_cast<int32_t>(detached.size()));
    }

private:
    std::vector<DbObject*> detached_;
};

// The world objects a running load puts off (DbDeferProxy): the records
// noted, in order, with the id and number each had then, so that a record
// that has left the registry since is never touched again. A record that
// waits carries the mark itself (DbRoot::IsProxyDeferred): a load notes tens
// of thousands of records, and a set of them beside would cost a hash insert
// and erase for each.
class LoadProxyDeferral {
public:
    LoadProxyDeferral() : outer_(running_) { running_ = this; }
    LoadProxyDeferral(const LoadProxyDeferral&) = delete;
    LoadProxyDeferral& operator=(const LoadProxyDeferral&) = delete;
    ~LoadProxyDeferral() { Finish(); }

    static LoadProxyDeferral* Running() { return running_; }

    // The record whose body is loading (its after-creation step builds now);
    // null between bodies.
    void SetLoading(DbObject* record) { loading_ = record; }

    // A record that left the registry waits no more.
    void Forget(DbObject* record) { Unmark(record); }

    bool Defer(DbObject* record) {
        if (record == loading_) {
            Unmark(record);
            return false;
        }
        if (!record->IsProxyDeferred()) {
            record->SetProxyDeferred(true);
            ++waiting_;
        }
        noted_.push_back({record, record->Id(), record->Number()});
        return true;
    }

    // Builds the world objects still waiting; the load defers nothing more.
    void Finish() {
        if (running_ != this) return;
        running_ = outer_;
        for (const Noted& noted : noted_) {
            if (waiting_ == 0) break;
            // Still registered under the id and number it was noted with: the
            // pointer is the record noted (a deleted record's address may
            // have been taken by a record made since, which is noted itself
            // when it waits). A dead one loses its mark but gets no world
            // object.
            if (DbRegistry::Find(noted.id, noted.number, false) != noted.record) continue;
            if (!Unmark(noted.record)) continue;
            if (!Dead(noted.record)) noted.record->RebuildProxy();
        }
        noted_.clear();
        waiting_ = 0;
    }

private:
    struct Noted {
        DbObject* record;
        Atom id;
        int32_t number;
    };

    // Clears the record's mark; true when it was waiting.
    bool Unmark(DbObject* record) {
        if (!record->IsProxyDeferred()) return false;
        record->SetProxyDeferred(false);
        --waiting_;
        return true;
    }

    static inline LoadProxyDeferral* running_ = nullptr;
    LoadProxyDeferral* outer_;
    DbObject* loading_ = nullptr;
    std::vector<Noted> noted_;
    // The marked records (a record deleted while marked stays counted: the
    // count only lets the last walk stop early).
    size_t waiting_ = 0;
};

void StopProxyWait(DbObject* record) {
    if (LoadProxyDeferral* deferral = LoadProxyDeferral::Running()) deferral->Forget(record);
}

}  // namespace

bool DbDeferProxy(DbObject* record) {
    LoadProxyDeferral* deferral = LoadProxyDeferral::Running();
    return deferral && record && deferral->Defer(record);
}

namespace {

// After every body of a save has loaded: a live record that the templates
// made, that the save holds no body of and that no saved body names was not
// alive when the game was saved (a potion drunk, an item used up), so it goes
// again, and the loaded game holds what was saved. Their resets leave alone
// every record the load keeps.
void DestroyUnsaved() {
    const bool outerReset = gLoadResetRunning;
    const bool outerGoing = gUnsavedGoing;
    gUnsavedGoing = true;
    std::vector<ObjectHandle> unsaved;
    const int32_t count = DbRegistry::RecordCount();
    for (int32_t i = 0; i < count; ++i) {
        const DbObject* record = DbRegistry::RecordAt(i);
        if (record && !Dead(record) && !KeptByLoad(*record))
            unsaved.emplace_back(record->Id(), record->Number());
    }
    gLoadResetRunning = true;
    for (const ObjectHandle& handle : unsaved)
        DbDestroyObject(handle.id, handle.number);
    gLoadResetRunning = outerReset;
    gUnsavedGoing = outerGoing;
}

}  // namespace

bool DbLoadObjects(Archive& archive) {
    DbRegistry::Reset();
    // While it runs, the load's resets leave the records whose bodies are
    // read alone.
    struct Running {
        Running() { ++gLoadsRunning; }
        ~Running() { --gLoadsRunning; }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
    } running;
    LoadDestroyed destroyed;
    // Declared after `destroyed`: the world objects still waiting are built
    // before the records the load destroyed are forgotten and deleted, as the
    // loaded records' own are.
    LoadProxyDeferral proxies;
    ArchiveRecord header;
    while (archive.BeginReadRecord(header)) {
        DbObject* record = DbFindOrCreate(ObjectHandle(header.id, header.number));
        // The record was just made from its template, whose generation may have
        // made further records (a character's items). The load's reset destroys
        // those; they leave the registry at once, so that the saved records of
        // the same id and number, read later or named by this one's fields, are
        // made anew instead of found dead.
        if (record) {
            DbResetForLoad(*record);
            destroyed.DetachQueued();
        }
        proxies.SetLoading(record);
        // Reset once, above: the body is read without a second reset.
        const bool loaded = !record || record->LoadAfterReset(archive, false);
        proxies.SetLoading(nullptr);
        // The mark counts only while a load resets (it stays on the record
        // afterwards; the next load starts from an empty registry).
        if (record && loaded) record->SetBodyLoaded(true);
        if (!loaded) {
            CurrentLog->Printf("DbLoadObjects error: the body of %s.%d does not load.",
                               header.id.Text(), header.number);
            return false;
        }
        if (!archive.EndReadRecord(header)) return false;
    }
    if (archive.BytesLeft() > 0) {
        CurrentLog->Printf("DbLoadObjects error: damaged record; %d bytes are not read.",
                           archive.BytesLeft());
        return false;
    }
    DestroyUnsaved();
    destroyed.DetachQueued();
    return true;
}

namespace {

// One record of a save: the header {id, number, 0}, then the body (transient
// records are skipped).
bool SaveRecord(Archive& archive, DbObject* record) {
    if (record->IsTransient()) return true;
    ArchiveRecord header;
    header.id = record->Id();
    header.number = record->Number();
    header.extra = 0;
    return archive.BeginRecord(header) && record->Save(archive, false) && archive.EndRecord(header);
}

}  // namespace

bool DbSaveObjects(Archive& archive, const RecordArray& records) {
    // A shared copy: saving does not change the list, but the caller's handle
    // may be one of the registry's own.
    const RecordArray list = records;
    for (int i = 0; i < list.Count(); ++i) {
        DbObject* record = list[i];
        if (record && !SaveRecord(archive, record)) return false;
    }
    return true;
}

bool DbSaveAll(Archive& archive) {
    DbFlushDestroyQueue();
    // The live records straight from the registry, in its order (as
    // DbAllObjects lists them): saving makes, moves and removes no record, and
    // a list of tens of thousands made first would only be walked once.
    // Each record's fields and lists are fetched a few records ahead.
    return VisitRecordsFetchingAhead(
        DbRegistry::RecordCount(), [](int32_t i) { return DbRegistry::RecordAt(i); },
        [&archive](DbObject* record) {
            return !record || Dead(record) || SaveRecord(archive, record);
        });
}

RecordArray DbCollectReachable(const RecordArray& start) {
    const StopKinds stop;
    RecordArray reached;
    // Every record reached or queued so far, so that each is taken once and the
    // walk costs time linear in the records and references it crosses.
    std::unordered_set<const DbObject*> seen;
    RecordArray frontier;
    for (int i = 0; i < start.Count(); ++i) {
        if (start[i] && seen.insert(start[i]).second) *frontier.AppendOne() = start[i];
    }
    while (frontier.Count() > 0) {
        RecordArray next;
        for (int i = 0; i < frontier.Count(); ++i) {
            DbObject* record = frontier[i];
            if (stop.Holds(record->GetKind()) || stop.Holds(record->GetFamily())) continue;
            *reached.AppendOne() = record;
            const int32_t n = record->GetFieldCount();
            for (int32_t f = 0; f < n; ++f) {
                const TypedValue field = record->GetField(f);
                auto add = [&](DbObject* target) {
                    if (target && seen.insert(target).second) *next.AppendOne() = target;
                };
                if (DbObject** held = field.AsReference()) {
                    add(*held);
                } else if (const RecordArray* list = field.AsReferences()) {
                    for (int k = 0; k < list->Count(); ++k)
                        add((*list)[k]);
                }
            }
        }
        frontier = std::move(next);
    }
    return reached;
}

RecordArray DbObjectsOfKind(Atom kind, bool includeDead) {
    return Collect(includeDead, [kind](DbObject* record) { return record->GetKind() == kind; });
}

RecordArray DbObjectsOfFamily(Atom family, bool includeDead) {
    return Collect(includeDead,
                   [family](DbObject* record) { return record->GetFamily() == family; });
}

RecordArray DbInstancesOf(Atom id, bool includeDead) {
    return Collect(includeDead, [id](DbObject* record) { return record->Id() == id; });
}

RecordArray DbAllObjects(bool includeDead) {
    return Collect(includeDead, [](DbObject*) { return true; });
}
