#include "database/base_records.h"

#include "database/archive.h"
#include "database/db_registry.h"
#include "database/db_root.h"
#include "database/scramble_stream.h"
#include "database/storage.h"
#include "database/text_table.h"

bool LoadBaseRecords(const char* path) {
    if (!path || !*path) return false;
    ScrambledFile file(path, false);
    Archive archive;
    if (!archive.OpenRead(file.Scrambled())) return false;
    return DbRegistry::ReadBaseRecords(archive);
}

void LoadBaseDatabase() {
    TextTable::Global().Clear();
    const int32_t count = StorageSourceCount();
    for (int32_t i = 0; i < count; ++i) {
        SharedString folder;
        StorageSourceFolder(folder, i);
        LoadBaseRecords(JoinPath(folder, kBaseRecordsFileName).CStr());
        LoadTextTable(JoinPath(folder, kBaseTextsFileName).CStr());
    }
}

bool WriteBaseRecords(const char* path, const DefinitionArray& definitions) {
    if (!path || !*path) return false;
    for (const DbRoot* definition : definitions) {
        if (!definition || !definition->Id().IsValid() || !definition->GetKind().IsValid()) {
            return false;
        }
    }
    ScrambledFile file(path, true);
    Archive archive;
    archive.BeginWrite(file.Scrambled());
    for (DbRoot* definition : definitions) {
        ArchiveRecord header;
        header.id = definition->Id();
        if (!archive.BeginRecord(header) || !archive.WriteAtom(definition->GetKind()) ||
            !definition->Save(archive, true) || !archive.EndRecord(header)) {
            return false;
        }
    }
    return archive.FinishWrite();
}
