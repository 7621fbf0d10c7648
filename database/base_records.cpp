#include "database/base_records.h"

#include "database/archive.h"
#include "database/db_registry.h"
#include "database/db_root.h"
#include "database/scramble_stream.h"
#include "database/storage.h"
#include "database/storage_paths.h"
#include "database/text_table.h"

bool LoadBaseRecords(const char* path) {
    if (!path || !*path) return false;
    ScrambledFile file(path, false);
    Archive archive;
    if (!archive.OpenRead(file.Scrambled())) return false;
    return DbRegistry::ReadBaseRecords(archive, path);
}

std::vector<std::string> LoadBaseDatabase() {
    std::vector<std::string> damaged;
    // A file that is missing is no failure; one that is there and does not read is.
    auto note = [&damaged](const SharedString& path, bool read) {
        if (!read && FileExists(path.CStr())) damaged.emplace_back(path.CStr());
    };
    TextTable::Global().Clear();
    const int32_t count = StorageSourceCount();
    for (int32_t i = 0; i < count; ++i) {
        SharedString folder;
        StorageSourceFolder(folder, i);
        const SharedString records = JoinPath(folder, kBaseRecordsFileName);
        note(records, LoadBaseRecords(records.CStr()));
        const SharedString texts = JoinPath(folder, kBaseTextsFileName);
        note(texts, LoadTextTable(texts.CStr()));
    }
    return damaged;
}

struct BaseRecordsWriter::Parts {
    explicit Parts(const char* path) : file(path, true) { archive.BeginWrite(file.Scrambled()); }
    ScrambledFile file;
    Archive archive;
};

BaseRecordsWriter::BaseRecordsWriter(const char* path)
    : parts_(new Parts(path && *path ? path : "")), ok_(path && *path) {}

BaseRecordsWriter::~BaseRecordsWriter() {
    delete parts_;
}

bool BaseRecordsWriter::Add(DbRoot& definition) {
    if (!ok_) return false;
    Archive& archive = parts_->archive;
    ArchiveRecord header;
    header.id = definition.Id();
    ok_ = header.id.IsValid() && definition.GetKind().IsValid() && archive.BeginRecord(header) &&
          archive.WriteAtom(definition.GetKind()) && definition.Save(archive, true) &&
          archive.EndRecord(header);
    return ok_;
}

bool BaseRecordsWriter::Finish() {
    ok_ = ok_ && parts_->archive.FinishWrite();
    // The last flush happens at the close: only then is the file known whole.
    ok_ = parts_->file.Close() && ok_;
    return ok_;
}

bool WriteBaseRecords(const char* path, const DefinitionArray& definitions) {
    if (!path || !*path) return false;
    for (const DbRoot* definition : definitions) {
        if (!definition || !definition->Id().IsValid() || !definition->GetKind().IsValid()) {
            return false;
        }
    }
    BaseRecordsWriter writer(path);
    for (DbRoot* definition : definitions) {
        if (!writer.Add(*definition)) return false;
    }
    return writer.Finish();
}
