#pragma once
// Database sources: folders of .hxm text documents, one class per sub-folder of
// '<source>/<db>', each document named by its file name without extension. A
// source is loaded from its compiled cache '<source>/<db>.hxv' or, when that is
// missing or broken, from its text files (and then, when asked, the cache is
// written anew).
//
// Cache body (an Archive file; every atom is an index into its atom table):
//   int32 C, C class atoms; then per class: int32 N, N name atoms, and the N
//   documents in the text document's binary form, in the same order.

#include <cstdint>
#include <string>

#include "database/archive.h"
#include "foundation/atom.h"
#include "foundation/shared_array.h"
#include "foundation/shared_string.h"

class TextDocument;

// The documents of one class of a source; the table owns its documents.
struct StorageClassTable {
    SharedArray<TextDocument*, 8> docs;
    AtomArray names;  // parallel to docs

    StorageClassTable() = default;
    ~StorageClassTable();
    StorageClassTable(const StorageClassTable&) = delete;
    StorageClassTable& operator=(const StorageClassTable&) = delete;

    // The document of that name; null when the table has none.
    TextDocument* Find(Atom name) const;
};

// One "database" block of "global.hxm"; the source owns its class tables.
struct StorageSource {
    Atom name;
    SharedString folder;
    uint8_t import = 0;       // IMPORT: the cache is not read
    uint8_t exportCache = 0;  // EXPORT: the cache is written after the text files were read
    SharedArray<StorageClassTable*, 8> tables;  // parallel to classes
    AtomArray classes;

    StorageSource() = default;
    ~StorageSource();
    StorageSource(const StorageSource&) = delete;
    StorageSource& operator=(const StorageSource&) = delete;

    // Destroys every class table and empties the class list.
    void DestroyTables();
    // The document of (class, name) in this source; null when it has none.
    TextDocument* Find(Atom className, Atom name) const;
};

// Loads the source's documents for the database `db`: from the cache unless
// IMPORT is set; else, or when the cache is missing or broken, from the text
// files under '<folder>/<db>', writing the cache afterwards when EXPORT is set
// (a cache that cannot be written has one line on the standard error stream).
void StorageLoadSource(StorageSource& source, Atom db);
// Reads the text files of '<path>' (one class per sub-folder) into the source.
// A document's includes must stay inside '<path>' (no "..", no absolute path, no
// link leading out) and name regular files; a refused include has one error line
// on the standard error stream and contributes nothing.
void StorageScanSource(StorageSource& source, const char* path);
// Reads the cache body. At the first failing read everything read is destroyed
// and the answer is false.
bool StorageReadCache(StorageSource& source, Archive& archive);
// Writes '<folder>/<db>.hxv'; nothing when the folder is empty or cannot be
// listed. The cache is replaced whole (WriteFileByRename): one that could not
// be written leaves the older cache as it was, and `error` says why.
bool StorageWriteCache(StorageSource& source, Atom db, std::string* error = nullptr);
