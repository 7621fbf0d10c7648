#pragma once
// Records for the tests: generic templates read into the registry as the game
// reads its base database files, and live records found or made from them.

#include <initializer_list>
#include <utility>

#include "database/archive.h"
#include "database/db_generator.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "foundation/memory_stream.h"

namespace test_support {

inline Atom A(const char* text) {
    return AtomTable::Intern(text);
}

// Registers one generic template per (id, kind) pair.
inline bool DefineTemplates(std::initializer_list<std::pair<const char*, const char*>> ids) {
    MemoryStream file;
    Archive writer;
    writer.BeginWrite(file);
    for (const auto& [id, kind] : ids) {
        DbGenericGenerator generator;
        generator.SetId(A(id));
        generator.Type = A(kind);
        ArchiveRecord header;
        header.id = generator.Id();
        if (!writer.BeginRecord(header) || !writer.WriteAtom(generator.GetKind()) ||
            !generator.Save(writer, true) || !writer.EndRecord(header)) {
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

// The live record (id, 0), made from its template when missing.
template <typename T = DbObject>
T* Record(const char* id) {
    return static_cast<T*>(DbFindOrCreate(ObjectHandle(A(id), 0)));
}

}  // namespace test_support
