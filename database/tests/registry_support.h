#pragma once
// Shared by the tests that work on live records: every test starts from an empty
// registry with the database's record services in place, and definitions are
// registered the way the game reads a base file.

#include <gtest/gtest.h>

#include <vector>

#include "database/archive.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/db_root.h"
#include "database/record_services.h"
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

// No live record and no definition at the start and at the end of each test; the
// record services are the database's during the test and put back afterwards.
class RegistryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = GetRecordServices();
        DbInstallRecordServices();
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
    }
    void TearDown() override {
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
        GetRecordServices() = saved_;
    }

private:
    RecordServices saved_;
};
