#pragma once
// The base database files of the database sources: '<source>/duskwold.hxf'
// holds the definitions (generation templates) and '<source>/duskwold.hxs' the
// localized text table. Both are archive files stored through ScrambleStream,
// each followed by its check (ScrambledFile, scramble_stream.h): a file whose
// check fails, or that has none, is not read at all.
//
// A definitions file holds one top-level archive record per definition:
// header {definition id, 0, 0}, then the kind atom (for example "F_item") and
// the template's record body saved with the full flag.

#include <cstdint>
#include <string>
#include <vector>

#include "database/scramble_stream.h"
#include "foundation/shared_array.h"

class DbRoot;

// The two base file names inside a source folder.
inline constexpr char kBaseRecordsFileName[] = "duskwold.hxf";
inline constexpr char kBaseTextsFileName[] = "duskwold.hxs";

// Reads the definitions of one base file into the registry
// (DbRegistry::ReadBaseRecords). False, with `fault` saying why, when the file
// does not open, fails its check (nothing is read then: ReadCheckedBaseFile), or the
// registry refuses its records; definitions read before such a refusal stay
// registered.
bool LoadBaseRecords(const char* path, BaseFileFault* fault = nullptr);

// What the game start's reading of the base files found.
struct BaseDatabaseLoad {
    // The base files that are there but do not read whole, in the order
    // read, by their paths as the game opened them.
    std::vector<std::string> damaged;
    // Every other reason not to play on what was read, one clause each, in
    // the order found: a base file's path that holds something other than a
    // regular file, or one that cannot be read; a source that holds one of
    // its two base files without the other; base files that give no
    // definition or no text at all.
    std::vector<std::string> refused;

    bool Whole() const { return damaged.empty() && refused.empty(); }
    // The reasons as one text: "the base file 'a' is damaged; the base file
    // 'b' is missing beside 'c'"; empty when the load is whole.
    std::string Reasons() const;
};

// The game start's reading of the base files: the global text table is
// emptied, then for every database source in order its definitions and its
// text table are loaded. A source may hold neither base file (it contributes
// nothing); a source that holds one holds both, and every base file that is
// there reads whole. The result says what was not so, naming the files, so
// that a game that cannot start on it can say which file is to blame.
BaseDatabaseLoad LoadBaseDatabase();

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
