#pragma once
// Records for the tests: generic templates read into the registry as the game
// reads its base database files, and live records found or made from them.

#include <initializer_list>
#include <utility>
#include <vector>

#include "database/archive.h"
#include "database/db_generator.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "foundation/memory_stream.h"
#include "testing/atoms.h"

namespace test_support {

// Registers the templates (made and filled by the caller, each with its id),
// as the game reads a base file.
inline bool DefineRecordList(const std::vector<DbRoot*>& definitions) {
    MemoryStream file;
    Archive writer;
    writer.BeginWrite(file);
    for (DbRoot* definition : definitions) {
        ArchiveRecord header;
        header.id = definition->Id();
        if (!writer.BeginRecord(header) || !writer.WriteAtom(definition->GetKind()) ||
            !definition->Save(writer, true) || !writer.EndRecord(header)) {
            return false;
        }
    }
    if (!writer.FinishWrite()) return false;
    MemoryStream stored;
    stored.AssignBytes(file.Bytes());
    Archive reader;
    if (!reader.OpenRead(stored)) return false;
    return DbRegistry::ReadBaseRecords(reader);
}
inline bool DefineRecords(std::initializer_list<DbRoot*> definitions) {
    return DefineRecordList(std::vector<DbRoot*>(definitions));
}

// Registers one generic template per (id, kind) pair.
inline bool DefineTemplates(std::initializer_list<std::pair<const char*, const char*>> ids) {
    std::vector<DbGenericGenerator> generators(ids.size());
    std::vector<DbRoot*> definitions;
    size_t i = 0;
    for (const auto& [id, kind] : ids) {
        generators[i].SetId(A(id));
        generators[i].Type = A(kind);
        definitions.push_back(&generators[i++]);
    }
    return DefineRecordList(definitions);
}

// Loads the records a save wrote into the file, as a load of that save reads them
// (DbLoadObjects): each in the place of the live record of its handle.
inline bool LoadSavedRecords(const MemoryStream& file) {
    MemoryStream stored;
    stored.AssignBytes(file.Bytes());
    Archive reader;
    return reader.OpenRead(stored) && DbLoadObjects(reader);
}

// Saves the records (DbSaveObjects) and loads them again in their place.
inline bool SaveAndLoadRecords(const RecordArray& records) {
    MemoryStream file;
    Archive writer;
    writer.BeginWrite(file);
    return DbSaveObjects(writer, records) && writer.FinishWrite() && LoadSavedRecords(file);
}

// The live record (id, 0), made from its template when missing.
template <typename T = DbObject>
T* Record(const char* id) {
    return static_cast<T*>(DbFindOrCreate(ObjectHandle(A(id), 0)));
}

// A new numbered instance of the template.
template <typename T = DbObject>
T* Instance(const char* id) {
    return static_cast<T*>(DbCreateInstance(A(id), 0, 0));
}

}  // namespace test_support
