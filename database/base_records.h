#pragma once
// The base database files of the database sources: '<source>/duskwold.hxf'
// holds the definitions (generation templates) and '<source>/duskwold.hxs' the
// localized text table. Both are archive files stored through ScrambleStream.
//
// A definitions file holds one top-level archive record per definition:
// header {definition id, 0, 0}, then the kind atom (for example "F_item") and
// the template's record body saved with the full flag.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/shared_array.h"

class DbRoot;

// The two base file names inside a source folder.
inline constexpr char kBaseRecordsFileName[] = "duskwold.hxf";
inline constexpr char kBaseTextsFileName[] = "duskwold.hxs";

// Reads the definitions of one base file into the registry
// (DbRegistry::ReadBaseRecords). False when the file does not open or is not a
// readable archive, or when the registry refuses its records; definitions read
// before a failure stay registered.
bool LoadBaseRecords(const char* path);

// The game start's reading of the base files: the global text table is
// emptied, then for every database source in order its definitions and its
// text table are loaded. A source without base files contributes nothing, and
// the game goes on with what was read. The result names, in the order read,
// the base files that are there but do not read whole (damaged), with their
// paths as the game opened them, so that a game that then cannot start can
// say which file is to blame.
std::vector<std::string> LoadBaseDatabase();

// Writes a definitions file: each definition with its id, its kind and its
// body with every field. False when the file cannot be written whole, or a
// definition has no id or no kind.
using DefinitionArray = SharedArray<DbRoot*, 8>;
bool WriteBaseRecords(const char* path, const DefinitionArray& definitions);

// The same file written one definition at a time, so a caller need not hold
// every definition at once: Add stores the definition's record in the body
// (in memory), Finish writes the whole file. The file is created (emptied)
// when the writer is made.
class BaseRecordsWriter {
public:
    explicit BaseRecordsWriter(const char* path);
    ~BaseRecordsWriter();
    BaseRecordsWriter(const BaseRecordsWriter&) = delete;
    BaseRecordsWriter& operator=(const BaseRecordsWriter&) = delete;

    // False for a definition without an id or a kind, or a failed write; the
    // writer then refuses every later call.
    bool Add(DbRoot& definition);
    // Writes the file; false when any step failed.
    bool Finish();

private:
    struct Parts;
    Parts* parts_;
    bool ok_ = true;
};
