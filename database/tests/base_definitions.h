#pragma once
// Definitions registered the way the game reads a base file, for the tests and the
// benchmarks that need a few definitions of their own.

#include <vector>

#include "database/archive.h"
#include "database/db_registry.h"
#include "database/db_root.h"
#include "database/scramble_stream.h"
#include "foundation/memory_stream.h"

// A base file body: per definition a record {id, 0, 0} holding its kind atom and
// its full body. False at the first failed write.
inline bool WriteBaseBody(Archive& archive, const std::vector<DbRoot*>& definitions) {
    for (DbRoot* definition : definitions) {
        ArchiveRecord header{definition->Id(), 0, 0};
        if (!archive.BeginRecord(header) || !archive.WriteAtom(definition->GetKind()) ||
            !definition->Save(archive, true) || !archive.EndRecord(header)) {
            return false;
        }
    }
    return true;
}

// Writes the definitions as a scrambled base file into memory and reads it into the
// registry, as the game reads "duskwold.hxf". False when a step fails.
inline bool ReadBaseDefinitions(const std::vector<DbRoot*>& definitions) {
    MemoryStream file;
    {
        ScrambleStream scrambled(file);
        Archive archive;
        archive.BeginWrite(scrambled);
        if (!WriteBaseBody(archive, definitions) || !archive.FinishWrite()) return false;
    }
    MemoryStream stored;
    stored.AssignBytes(file.Bytes());
    ScrambleStream scrambled(stored);
    Archive archive;
    return archive.OpenRead(scrambled) && DbRegistry::ReadBaseRecords(archive);
}
