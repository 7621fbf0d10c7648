#pragma once
// The database's client interface: every other subsystem finds, makes,
// regenerates and destroys records through these functions, asks for
// collections of live records, and saves or loads sets of records to and from
// an archive.
//
// Destruction is deferred. DbDestroyObject resets the record, marks it dead and
// queues it; the record stays registered (its id and number stay taken) but is
// invisible to DbFindObject and DbFindOrCreate and, unless asked for, to the
// collections. DbFlushDestroyQueue then, for each queued record in turn, tells
// every other live record to forget it and removes it from the registry.
//
// Collections are RecordArrays in record-table order; with includeDead clear a
// record whose dead flag is set is left out.

#include <cstdint>
#include <string>

#include "database/object_handle.h"
#include "database/typed_value.h"
#include "foundation/atom.h"

class DbRoot;

class Archive;
class DbObject;
class ScriptRoutineThread;

// The record log in the working folder.
inline constexpr const char* kRecordLogFileName = "stdb_log.txt";

// Creates or truncates "stdb_log.txt" in the working folder, sets the C
// library's locale to "C" for all categories and resets the registry. Answers
// true. The log is emptied only when it is a regular file: a symbolic link
// (never followed), a pipe (never waited on) or a device in its place is left
// alone, and `logProblem`, when given, then says why.
bool DbInit(std::string* logProblem = nullptr);

// The live record (id, number); null when there is none or it is dead.
DbObject* DbFindObject(Atom id, int32_t number);
// The live record, made from its definition when missing; null when it is
// dead or can be neither found nor made (a negative number is never made).
DbObject* DbFindOrCreate(const ObjectHandle& handle);
// The record a reference stored in an archive names: found or made
// (DbFindOrCreate) and marked as named in an archive (DbRoot::IsNamedInArchive);
// null when none is found.
DbObject* FindOrCreateStoredReference(Atom id, int32_t number);
// A new instance with the next free number, made and filled by the definition
// with the two creation arguments, OnCreated run once. Null on failure.
DbObject* DbCreateInstance(Atom id, int32_t a, int32_t b);
// DbCreateInstance with a FLOATS creation argument, whose values the two
// creation words cannot carry: they are held while the instance is made, and
// the definition's generation takes them once (DbTakeCreationFloats).
DbObject* DbCreateInstanceWithFloats(Atom id, const FloatArray& values);
// The values of the FLOATS argument of the instance being made, taken: a
// further creation inside the generation does not see them. Null when the
// instance was made with no such values.
const FloatArray* DbTakeCreationFloats();
// Resets the record, lets its definition fill it again (INTEGER and FLOAT
// fields zeroed, Generate with a and b) and runs its OnCreated; id and number
// do not change. Nothing for a null record.
void DbRegenerateObject(DbObject* record, int32_t a, int32_t b);

// Queues the live record (id, number) for destruction: reset, dead flag set,
// appended to the queue. False when no such record is registered; true for a
// record already dead (it is queued once).
bool DbDestroyObject(Atom id, int32_t number);
// The queued records in batches, in queue order: every registered record that
// is not dead forgets the whole batch (DbRoot::ForgetRecords), then the batch
// is removed from the registry and deleted. Records queued meanwhile form the
// next batch of the same pass. The queue is empty afterwards.
void DbFlushDestroyQueue();
// The records waiting in the queue, in queue order (a copy of its own).
RecordArray DbDestroyQueue();
// Empties the queue without touching the records (the registry's Reset, which
// deletes them itself).
void DbClearDestroyQueue();

// The registry's record table.
int32_t DbObjectCount();
DbObject* DbObjectAt(int32_t index);

// A new routine thread for the record's routine of this key, initialised with
// (record, key); null for a null record or when the record has no such
// routine. The caller owns the thread (the routine scheduler runs it).
ScriptRoutineThread* DbStartRoutine(DbObject* record, Atom key);

// Replaces all live records by those stored in the archive: the registry is
// reset, then each top-level record {id, number} is found or made and its
// body loaded with the full flag clear; a record that can be neither found
// nor made is skipped. Before each body the record is reset and the records
// the reset destroyed (those its template's generation made) leave the
// registry, so the saved records of their ids and numbers load in their place.
// False at the first body that fails to load, record that fails to close, or
// damaged record header; the records loaded before stay.
bool DbLoadObjects(Archive& archive);
// Asked by the after-creation step of a record class that has a world object
// before it builds one. While DbLoadObjects runs, a record is made from its
// definition before its saved values are in (the record a saved body is for,
// the records its references name, what their generation makes), and a world
// object built then would be thrown away when the body has loaded. So during a
// load the answer is true for every record but the one whose body has just
// loaded: the record is noted and its RebuildProxy runs once, when its own
// body has loaded or, for a record that the archive holds no body for, when
// the load ends (before it returns, in the order the records were noted; a
// record dead or gone by then gets none). Outside a load, false: build now.
bool DbDeferProxy(DbObject* record);
// Resets the record as a running load resets a record before it reads the
// record's body: records whose saved bodies the load has read already (two
// characters' templates may name the same item) are not destroyed by it.
// Outside a load a plain reset.
void DbResetForLoad(DbRoot& record);
// Stores the records of the list in list order (null and transient ones
// left out): one record {id, number, 0} each, holding its body saved with the
// full flag clear. False at the first failure.
bool DbSaveObjects(Archive& archive, const RecordArray& records);
// Flushes the destroy queue, then saves every live record.
bool DbSaveAll(Archive& archive);

// The reference closure of the records, breadth first: each record once, in
// the order reached, following REFERENCE and REFERENCES fields. Records whose
// kind or family is "location", "exit" or "episode" are neither collected nor
// entered. Null entries are left out.
RecordArray DbCollectReachable(const RecordArray& start);

// Every live record whose kind / family equals the atom; every live record
// with this id; every live record.
RecordArray DbObjectsOfKind(Atom kind, bool includeDead);
RecordArray DbObjectsOfFamily(Atom family, bool includeDead);
RecordArray DbInstancesOf(Atom id, bool includeDead);
RecordArray DbAllObjects(bool includeDead);
