#include "database/base_records.h"

#include <sys/stat.h>

#include <cerrno>

#include "database/archive.h"
#include "database/db_registry.h"
#include "database/db_root.h"
#include "database/scramble_stream.h"
#include "database/storage.h"
#include "database/storage_paths.h"
#include "database/text_table.h"
#include "platform/win/file_service.h"
#include "platform/win/files.h"

bool LoadBaseRecords(const char* path, BaseFileFault* fault) {
    return ReadCheckedBaseFile(
        path, [path](Archive& archive) { return DbRegistry::ReadBaseRecords(archive, path); },
        fault);
}

namespace {

// What lies at a base file's path before it is opened: nothing at all (not
// even a link), a regular file (or a link to one), or something else, with
// the clause that says what.
struct BasePathState {
    bool absent = false;
    std::string refusal;
};

BasePathState LookAtBasePath(const SharedString& path) {
    BasePathState state;
    const std::string resolved = platform::win::ResolvePathCase(path.CStr());
    const std::string named = std::string("the base file '") + path.CStr() + "' ";
    struct stat info {};
    if (lstat(resolved.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            state.absent = true;
        } else {
            state.refusal = named + "cannot be read: " + platform::win::SystemReason(errno);
        }
        return state;
    }
    if (S_ISLNK(info.st_mode) && stat(resolved.c_str(), &info) != 0) {
        const int error = errno;
        state.refusal = error == ENOENT ? named + "is a symbolic link to nothing"
                        : error == ELOOP
                            ? named + "is a loop of symbolic links"
                            : named + "cannot be read: " + platform::win::SystemReason(error);
        return state;
    }
    if (S_ISDIR(info.st_mode)) {
        state.refusal = named + "is a folder, not a file";
        return state;
    }
    if (!S_ISREG(info.st_mode)) {
        state.refusal =
            named + (S_ISFIFO(info.st_mode) ? "is a pipe, not a file" : "is not a regular file");
        return state;
    }
    // A file that may not be read says why ("Permission denied").
    std::string why;
    const int fd = platform::win::OpenRegularForReading(resolved.c_str(), &why);
    if (fd < 0) {
        // The reason follows the path the open was given.
        const std::string opened = "'" + resolved + "': ";
        if (why.rfind(opened, 0) == 0) why.erase(0, opened.size());
        state.refusal = named + "cannot be read: " + why;
        return state;
    }
    platform::win::CloseFile(fd);
    return state;
}

// One base file read with `load` when its path holds a regular file: false
// when nothing is there. A fault goes to the load's lists.
bool ReadBaseFile(const SharedString& path, BaseDatabaseLoad& result,
                  bool (*load)(const char* path, BaseFileFault* fault)) {
    const BasePathState state = LookAtBasePath(path);
    if (state.absent) return false;
    if (!state.refusal.empty()) {
        result.refused.push_back(state.refusal);
        return true;
    }
    BaseFileFault fault = BaseFileFault::kNone;
    load(path.CStr(), &fault);
    const std::string named = std::string("the base file '") + path.CStr() + "' ";
    switch (fault) {
        case BaseFileFault::kNone:
            break;
        case BaseFileFault::kCannotOpen:
            // Between the look and the open the file went or changed.
            result.refused.push_back(named + "cannot be read");
            break;
        case BaseFileFault::kDamaged:
            result.damaged.emplace_back(path.CStr());
            break;
        case BaseFileFault::kNoCheck:
            result.refused.push_back(named + "does not read" + BaseFileFaultHint(fault));
            break;
    }
    return true;
}

std::string Quoted(const std::vector<std::string>& paths) {
    std::string text;
    for (size_t i = 0; i < paths.size(); ++i)
        text.append(i == 0 ? "'" : ", '").append(paths[i]).append("'");
    return text;
}

// "the base file 'a'", "the base files 'a', 'b'".
std::string Files(const std::vector<std::string>& paths) {
    return (paths.size() == 1 ? "the base file " : "the base files ") + Quoted(paths);
}

}  // namespace

std::string BaseDatabaseLoad::Reasons() const {
    std::string text;
    if (!damaged.empty())
        text = Files(damaged) + (damaged.size() == 1 ? " is damaged" : " are damaged");
    for (const std::string& reason : refused)
        text.append(text.empty() ? "" : "; ").append(reason);
    return text;
}

BaseDatabaseLoad LoadBaseDatabase() {
    BaseDatabaseLoad result;
    TextTable::Global().Clear();
    const int32_t count = StorageSourceCount();
    std::vector<std::string> recordFiles;
    std::vector<std::string> textFiles;
    std::vector<std::string> folders;
    for (int32_t i = 0; i < count; ++i) {
        SharedString folder;
        StorageSourceFolder(folder, i);
        folders.emplace_back(folder.CStr());
        const SharedString records = JoinPath(folder, kBaseRecordsFileName);
        const SharedString texts = JoinPath(folder, kBaseTextsFileName);
        const bool hasRecords = ReadBaseFile(records, result, &LoadBaseRecords);
        const bool hasTexts = ReadBaseFile(texts, result, &LoadTextTable);
        if (hasRecords) recordFiles.emplace_back(records.CStr());
        if (hasTexts) textFiles.emplace_back(texts.CStr());
        // Each base file of a source needs the other: definitions without
        // their texts show keys, texts without definitions name nothing.
        if (hasRecords != hasTexts) {
            const SharedString& missing = hasRecords ? texts : records;
            const SharedString& present = hasRecords ? records : texts;
            result.refused.push_back(std::string("the base file '") + missing.CStr() +
                                     "' is missing beside '" + present.CStr() + "'");
        }
    }
    // Nothing else refused: the base files must still give a game something.
    if (!result.Whole() || count == 0) return result;
    if (recordFiles.empty()) {
        result.refused.push_back(std::string("no database source holds the base files '") +
                                 kBaseRecordsFileName + "' and '" + kBaseTextsFileName +
                                 "' (looked in " + Quoted(folders) + ")");
    } else if (DbRegistry::ClassCount() == 0) {
        result.refused.push_back(Files(recordFiles) +
                                 (recordFiles.size() == 1 ? " gives" : " give") + " no definition");
    } else if (TextTable::Global().EntryCount() == 0) {
        result.refused.push_back(Files(textFiles) + (textFiles.size() == 1 ? " gives" : " give") +
                                 " no text");
    }
    return result;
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
    ok_ = parts_->file.Close(ok_) && ok_;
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
