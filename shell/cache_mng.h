#pragma once
// ACacheMng: the resource files that the framework's models use in the world being
// played (model files and their skin textures), kept so that the list can be written
// to "rez/<world>.cache", read back before the world is loaded again, and handed to
// the engine to cache every listed file in advance.
//
// List file: the first line is the number of entries ("%d"); then one line per entry
// in list order: the type, one blank, the normalised name ("%d %s"). Names hold no
// blanks.

#include <cstdint>
#include <memory>

#include "foundation/dynarray.h"
#include "foundation/symbol.h"
#include "foundation/wstring.h"

struct CacheEntry {
    WString name;
    // 0 texture, 2 model file, 1 and 3 two further kinds; -1 while being built.
    int32_t type = -1;
};

class ACacheMng {
public:
    static constexpr int kBucketCount = 16384;
    // Bytes of a list file line (longer lines are read in pieces).
    static constexpr int kLineSize = 4096;
    // Characters of a name read from a list file (longer names are cut).
    static constexpr int kMaxNameLength = 1023;

    ACacheMng();
    virtual ~ACacheMng();
    ACacheMng(const ACacheMng&) = delete;
    ACacheMng& operator=(const ACacheMng&) = delete;

    // Adds the file unless its normalised name is listed already (the first type
    // given for a name stays): lower-case ASCII, blanks trimmed from both ends, '\'
    // made '/', leading '/' removed. Answers 0.
    virtual int AddFile(const char* name, int32_t type);
    // Writes the list to the file (null: the list file of the last Load). 0 when
    // written; 1 without a file name or when the file cannot be written.
    virtual int Save(const char* fileName);
    // Adds the entries of "rez/<world>.cache", where <world> is the world name (null:
    // the engine's current world) with every ".dat" and then every ".DAT" removed, and
    // remembers that file as the list file. 0 when read, 1 when there is no such file.
    virtual int Load(const char* worldName);
    // Forgets every entry.
    virtual void Clear();
    // Asks the engine to cache every listed file (engine file types: texture 2, kind 1
    // as 3, model 0, kind 3 as 1); a refusal or an unknown type is logged. Then Clear.
    // Answers 0.
    virtual int CacheFiles();

    int Count() const { return order_.Count(); }
    // The entry at a list position, or null.
    const CacheEntry* EntryAt(int index) const;
    // The entry of an already normalised name, or null.
    const CacheEntry* Find(const char* name) const;
    const Symbol& ListFileName() const { return listFile_; }

    // The name as the list keeps it.
    static WString Normalise(const char* name);

private:
    DynArray<CacheEntry*>& BucketOf(const WString& name) const;

    std::unique_ptr<DynArray<CacheEntry*>[]> buckets_;
    DynArray<CacheEntry*> order_;
    Symbol listFile_;
};

// The module's one resource list.
extern ACacheMng* const CacheMng;
