#pragma once
// DbRegistry: every record of the game database, in two populations kept
// apart:
//
// - the definitions (the template database): one generation template (family
//   "factory") per id, read from the base database files. They are never
//   answered by a lookup by (id, number); each one makes and fills the live
//   records of its id.
// - the live records: what the game finds, changes, saves and destroys, each
//   named by {id, instance number} and made from the definition of its id.
//
// The registry is one set of process-wide tables (no object is made for it):
// a class list of {definition, instance numbers in use}, id buckets of class
// indices (keyed by the id), a record table, and key buckets of records (keyed
// by id + number); both bucket tables start at kBucketCount buckets and double
// as they fill. Records are never moved in
// memory; only indices move. The registry owns the definitions and the live
// records and deletes them.
//
// Every live record, number 0 included, is made the same way: the
// definition's Create, then id and number set and the record registered, its
// INTEGER and FLOAT fields zeroed, the definition's Generate, and the record's
// OnCreated. Find and CreateInstance refuse negative numbers and never let a
// number overflow.

#include <cstdint>
#include <vector>

#include "database/typed_value.h"
#include "foundation/atom.h"
#include "foundation/shared_array.h"

class Archive;
class DbGenerator;
class DbObject;
class ScriptRoutineThread;
class VarBlock;

// One definition with the numbers of the live records made from it and not
// yet removed, in the order they were made.
struct DbClassEntry {
    DbGenerator* definition = nullptr;
    IntArray numbers;
    // The largest of the numbers (-1 for none), kept as records are made so
    // that a further instance does not scan the list (thousands of instances
    // of one definition would make that quadratic); not known once a number
    // at or above it has left, until the next instance scans again.
    int32_t largest = -1;
    bool largestKnown = true;
};

using DbClassList = SharedArray<DbClassEntry, 512>;

class DbRegistry {
public:
    // The first bucket count of the hash tables of definitions (by id) and of
    // live records (by id and number); each doubles as it fills.
    static constexpr int32_t kBucketCount = 1024;

    // Reads the definitions of one base database file already opened on the
    // archive: per top-level record {id, -, -}: the kind atom, then the body
    // loaded with the full flag. Only generation templates (family "factory")
    // become definitions: any other record, and a template without an id, is
    // skipped with a log line. An unknown kind, a failed read or load, or a
    // damaged record ends the file with false; the definitions read before
    // stay registered and the counters keep their values. A file that ends
    // normally recomputes the counters and answers true. A later file may
    // define an id again: the definition read first wins every lookup. The log
    // lines name `file` (when given) and the byte offset of the record in it.
    static bool ReadBaseRecords(Archive& archive, const char* file = nullptr);

    // The live record (id, number), dead ones included; null when there is
    // none and `create` is clear. With `create`, a missing record is made with
    // exactly that number from the definition of the id (Create(0, 0),
    // Generate(record, 0, 0)); null when the id has no definition, Create
    // answers null, or the number is negative.
    static DbObject* Find(Atom id, int32_t number, bool create);
    // A new live record of the id numbered one above the largest number in use
    // (0 for the first), made with Create(a, b) and filled with
    // Generate(record, a, b). Null when the id has no definition, Create
    // answers null, or the largest number in use is already the largest int32.
    static DbObject* CreateInstance(Atom id, int32_t a, int32_t b);
    // Refills a live record from the definition of its id: INTEGER and FLOAT
    // fields zeroed, Generate(record, a, b). Nothing without a definition;
    // OnCreated is not called.
    static void RegenerateRecord(DbObject* record, int32_t a, int32_t b);
    // Unlinks and deletes the live record (id, number): its routine threads
    // are stopped, every other thread drops its references to it, it is
    // deleted and later records move down one place. Whether or not it was
    // found, the first occurrence of the number leaves the definition's
    // numbers.
    static void Remove(Atom id, int32_t number);
    // Remove of every listed record that is registered, in list order, with
    // the record table compacted once for all of them (both taken out of the
    // table before any routine thread hears of them or they are deleted).
    static void RemoveRecords(const RecordArray& records);
    // The first half of RemoveRecords: the listed registered records leave the
    // buckets, the record table and their definitions' numbers, so that their
    // ids and numbers are free again, but they are not deleted; answers them
    // (each once, in list order). The second half: the routine threads hear of
    // each detached record, which is then deleted.
    static RecordArray DetachRecords(const RecordArray& records);
    static void DeleteDetached(const RecordArray& detached);
    // The same for the `count` records at `records`, the detached ones
    // appended to `detached`, and for the `count` detached records at
    // `detached`: a slot load detaches a few records after each record it
    // reads and deletes them all at its end, and needs no array made for
    // either list.
    static void DetachRecords(DbObject* const* records, int32_t count,
                              std::vector<DbObject*>& detached);
    static void DeleteDetached(DbObject* const* detached, int32_t count);

    // The record table: count and the record at 0 <= index < count (null for
    // any other index).
    static int32_t RecordCount();
    static DbObject* RecordAt(int32_t index);

    // The id of every definition, in class-list order.
    static AtomArray ListClassNames();
    // The ids whose text begins with the prefix (byte by byte, case-sensitive;
    // an empty or null prefix lists every definition).
    static AtomArray ListClassNamesWithPrefix(const char* prefix);

    // Drops every live record: the routine threads are cleared, every record
    // (those waiting in the destroy queue too, which empties it) is deleted and
    // every entry's numbers emptied. The definitions stay. Answers true.
    static bool Reset();
    // Drops every definition and sets both counters to 0.
    static void ClearClassList();

    // The first definition of the id; null when none.
    static DbGenerator* FindDefinition(Atom id);
    // The class list (read-only view) and its length.
    static const DbClassList& ClassList();
    static int32_t ClassCount();
    // The two counters shown on the text console's database page: the memory
    // estimate of all definitions in bytes and the number of definitions, as
    // computed when the last base file ended normally. (The estimate is summed
    // over those definitions when it is first asked for after the file:
    // definitions do not change once read, and reading a large file need not
    // visit every definition again for a figure only the console shows.)
    static int32_t TemplateDatabaseSize();
    static int32_t TemplateDatabaseObjects();
};

// A routine thread for the record's routine of this key: null for a null
// record, else the record's own MakeRoutineThread.
ScriptRoutineThread* MakeRoutineThread(DbObject* record, Atom key);

// The process-wide variable block that scripts address as "vars_global",
// created empty when the library loads.
VarBlock& GetGlobalVars();
