#include "database/db_ops.h"

#include <clocale>
#include <unordered_set>

#include "database/archive.h"
#include "database/db_registry.h"
#include "database/db_root.h"
#include "database/record_services.h"
#include "database/routine_thread.h"
#include "foundation/file_stream.h"
#include "foundation/log.h"

namespace {

// The destroy queue: each record at most once (only a record that is not yet
// dead is queued, and queuing marks it dead).
RecordArray& Queue() {
    static RecordArray queue;
    return queue;
}

bool Dead(const DbRoot* record) {
    return record->IsDead();
}

// Every registered record that passes the test, in record-table order.
template <typename Test>
RecordArray Collect(bool includeDead, Test test) {
    RecordArray out;
    const int32_t n = DbRegistry::RecordCount();
    for (int32_t i = 0; i < n; ++i) {
        DbObject* record = DbRegistry::RecordAt(i);
        if (!record || (!includeDead && Dead(record))) continue;
        if (test(record)) *out.AppendOne() = record;
    }
    return out;
}

DbObject* FindOrCreateService(Atom id, int32_t number) {
    return DbFindOrCreate(ObjectHandle(id, number));
}

void DestroyService(Atom id, int32_t number) {
    DbDestroyObject(id, number);
}

// The kinds and families at which the reference closure stops.
struct StopKinds {
    Atom location = AtomTable::Intern("location");
    Atom exit = AtomTable::Intern("exit");
    Atom episode = AtomTable::Intern("episode");

    bool Holds(Atom atom) const { return atom == location || atom == exit || atom == episode; }
};

}  // namespace

void DbInstallRecordServices() {
    RecordServices& services = GetRecordServices();
    services.findObject = &DbFindObject;
    services.findOrCreate = &FindOrCreateService;
    services.destroyObject = &DestroyService;
}

bool DbInit() {
    {
        // Created or emptied, and closed again at once.
        FileStream log("stdb_log.txt", true);
    }
    std::setlocale(LC_ALL, "C");
    DbInstallRecordServices();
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

DbObject* DbCreateInstance(Atom id, int32_t a, int32_t b) {
    return DbRegistry::CreateInstance(id, a, b);
}

void DbRegenerateObject(DbObject* record, int32_t a, int32_t b) {
    if (!record) return;
    record->Reset();
    DbRegistry::RegenerateRecord(record, a, b);
    record->OnCreated();
}

bool DbDestroyObject(Atom id, int32_t number) {
    DbObject* record = DbRegistry::Find(id, number, false);
    if (!record) return false;
    if (Dead(record)) return true;
    record->Reset();
    record->SetDead(true);
    *Queue().AppendOne() = record;
    return true;
}

void DbFlushDestroyQueue() {
    RecordArray& queue = Queue();
    // Both lengths are read again at every step: forgetting a record may queue
    // further records, which this same pass removes after the others.
    for (int i = 0; i < queue.Count(); ++i) {
        DbObject* going = queue[i];
        for (int32_t r = 0; r < DbRegistry::RecordCount(); ++r) {
            DbObject* record = DbRegistry::RecordAt(r);
            if (record && !Dead(record)) record->ForgetRecord(going);
        }
        // A registry reset meanwhile has deleted the record and emptied the queue.
        if (i >= queue.Count() || queue[i] != going) break;
        DbRegistry::Remove(going->Id(), going->Number());
    }
    queue.Release();
}

RecordArray DbDestroyQueue() {
    RecordArray copy = Queue();
    copy.MakeUnique();
    return copy;
}

void DbClearDestroyQueue() {
    Queue().Release();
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

bool DbLoadObjects(Archive& archive) {
    DbRegistry::Reset();
    ArchiveRecord header;
    while (archive.BeginRecord(header)) {
        DbObject* record = DbFindOrCreate(ObjectHandle(header.id, header.number));
        // The record was just made from its template, whose generation may have
        // made further records (a character's items). The load's reset destroys
        // those; they leave the registry at once, so that the saved records of
        // the same id and number, read later or named by this one's fields, are
        // made anew instead of found dead.
        if (record) {
            record->Reset();
            if (DbDestroyQueue().Count() > 0) DbFlushDestroyQueue();
        }
        if (record && !record->Load(archive, false)) {
            CurrentLog->Printf("DbLoadObjects error: the body of %s.%d does not load.",
                               header.id.Text(), header.number);
            return false;
        }
        if (!archive.EndRecord(header)) return false;
    }
    if (archive.BytesLeft() > 0) {
        CurrentLog->Printf("DbLoadObjects error: damaged record; %d bytes are not read.",
                           archive.BytesLeft());
        return false;
    }
    return true;
}

bool DbSaveObjects(Archive& archive, const RecordArray& records) {
    // A shared copy: saving does not change the list, but the caller's handle
    // may be one of the registry's own.
    const RecordArray list = records;
    for (int i = 0; i < list.Count(); ++i) {
        DbObject* record = list[i];
        if (!record || record->IsTransient()) continue;
        ArchiveRecord header;
        header.id = record->Id();
        header.number = record->Number();
        header.extra = 0;
        if (!archive.BeginRecord(header)) return false;
        if (!record->Save(archive, false)) return false;
        if (!archive.EndRecord(header)) return false;
    }
    return true;
}

bool DbSaveAll(Archive& archive) {
    DbFlushDestroyQueue();
    return DbSaveObjects(archive, DbAllObjects(false));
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
