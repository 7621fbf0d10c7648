#include "database/save_slots.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "database/archive.h"
#include "database/db_ops.h"
#include "database/db_world.h"
#include "database/storage_paths.h"
#include "foundation/file_stream.h"
#include "platform/win/files.h"

namespace {

// How many set-aside copies of one file a slot keeps ('<file>.damaged' and
// '.damaged.2' to this); beyond them a damaged file stays where it is.
constexpr int kMaxDamagedCopies = 100;

// Writes one archive onto the stream, its body filled by `write`.
bool WriteArchive(Stream& stream, const std::function<bool(Archive&)>& write) {
    Archive archive;
    archive.BeginWrite(stream);
    return (!write || write(archive)) && archive.FinishWrite();
}

// Writes one archive file whose body `write` fills. The file is written under
// a temporary name beside it and takes the path's name only once it is
// whole, so a save that fails or is cut short leaves the file before it as it
// was (and the file system never has to write out a file truncated in place).
bool WriteArchiveFile(const char* path, const std::function<bool(Archive&)>& write) {
    if (!path || !*path) return false;
    const std::string target = platform::win::ResolvePathCase(path);
    return WriteFileByRename(target.c_str(), [&](const char* temporary) {
        FileStream file(temporary, true);
        return WriteArchive(file, write);
    });
}

// LoadSavedRecords on a stream.
bool LoadSavedRecordsFrom(Stream& stream) {
    Archive archive;
    // The whole file is read and its structure checked before the live
    // records are replaced.
    if (!archive.OpenRead(stream)) return false;
    if (!DbLoadObjects(archive)) return false;
    if (DbGame* game = CurrentGame()) game->OnCreated();
    return true;
}

// The world objects' part of a slot from the stream, after its records.
bool LoadVisualFrom(Stream& stream, const SlotArchiveFunction& readVisual) {
    Archive archive;
    if (!archive.OpenRead(stream)) return false;
    return !readVisual || readVisual(archive);
}

bool PathExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error) || error;
}

}  // namespace

bool SaveAllRecords(const char* path) {
    return WriteArchiveFile(path, [](Archive& archive) { return DbSaveAll(archive); });
}

bool SaveRecordSet(const char* path, const RecordArray& records) {
    const RecordArray reachable = DbCollectReachable(records);
    return WriteArchiveFile(path,
                            [&](Archive& archive) { return DbSaveObjects(archive, reachable); });
}

bool LoadSavedRecords(const char* path) {
    if (!path || !*path) return false;
    FileStream file(platform::win::ResolvePathCase(path).c_str(), false);
    return LoadSavedRecordsFrom(file);
}

bool SlotFolder(const SharedString& saveFolder, const char* slot, SharedString& folder) {
    folder = SharedString("");
    if (!slot || !*slot) {
        if (!saveFolder.IsEmpty()) folder = saveFolder.Concat("/");
        return true;
    }
    if (!IsPlainPathComponent(slot)) return false;
    folder = JoinPath(saveFolder, slot).Concat("/");
    return true;
}

SharedString SlotFilePath(const SharedString& folder, const char* name, SlotCopy copy) {
    const SharedString path = folder.Concat(name);
    return copy == SlotCopy::kBackup ? path.Concat(".bkp") : path;
}

bool SlotFilesExist(const SharedString& folder, SlotCopy copy) {
    return FileExists(SlotFilePath(folder, kSlotRecordsFileName, copy).CStr()) &&
           FileExists(SlotFilePath(folder, kSlotVisualFileName, copy).CStr());
}

bool SaveSlotFiles(const SharedString& folder, const SlotArchiveFunction& writeVisual) {
    const SharedString records = SlotFilePath(folder, kSlotRecordsFileName);
    const SharedString visual = SlotFilePath(folder, kSlotVisualFileName);
    BackupFile(visual.CStr());
    BackupFile(records.CStr());
    const bool recordsSaved = SaveAllRecords(records.CStr());
    const bool visualSaved = WriteArchiveFile(visual.CStr(), writeVisual);
    return recordsSaved && visualSaved;
}

SlotLoad LoadSlotFiles(const SharedString& folder, const SlotArchiveFunction& readVisual,
                       SlotCopy copy, SharedString* damagedFile) {
    const SharedString records = SlotFilePath(folder, kSlotRecordsFileName, copy);
    const SharedString visual = SlotFilePath(folder, kSlotVisualFileName, copy);
    if (!FileExists(records.CStr()) || !FileExists(visual.CStr())) return SlotLoad::kMissing;
    // Without the records the world objects' part has nothing to belong to.
    if (!LoadSavedRecords(records.CStr())) {
        if (damagedFile) *damagedFile = records;
        return SlotLoad::kDamaged;
    }
    FileStream file(platform::win::ResolvePathCase(visual.CStr()).c_str(), false);
    if (!LoadVisualFrom(file, readVisual)) {
        if (damagedFile) *damagedFile = visual;
        return SlotLoad::kDamaged;
    }
    return SlotLoad::kLoaded;
}

bool SetSlotFilesAside(const SharedString& folder, SlotCopy copy, SharedString* names) {
    bool allMoved = true;
    std::string moved;
    for (const char* name : {kSlotRecordsFileName, kSlotVisualFileName}) {
        const SharedString file = SlotFilePath(folder, name, copy);
        if (!FileExists(file.CStr())) continue;
        const std::string from = platform::win::ResolvePathCase(file.CStr());
        // The first free name; rename would replace a file of that name.
        std::string to = from + ".damaged";
        for (int n = 2; PathExists(to) && n <= kMaxDamagedCopies; ++n)
            to = from + ".damaged." + std::to_string(n);
        if (PathExists(to) || std::rename(from.c_str(), to.c_str()) != 0) {
            allMoved = false;
            continue;
        }
        moved.append(moved.empty() ? "" : ", ").append(std::filesystem::path(to).filename());
    }
    if (names) *names = SharedString(moved.c_str());
    return allMoved;
}

bool RestoreSlotBackup(const SharedString& folder) {
    bool restored = true;
    for (const char* name : {kSlotRecordsFileName, kSlotVisualFileName}) {
        const SharedString backup = SlotFilePath(folder, name, SlotCopy::kBackup);
        const SharedString latest = SlotFilePath(folder, name, SlotCopy::kLatest);
        if (!platform::win::CopyFileA(platform::win::ResolvePathCase(backup.CStr()).c_str(),
                                      latest.CStr(), false)) {
            restored = false;
        }
    }
    return restored;
}

bool SlotSnapshot::Take(const SlotArchiveFunction& writeVisual) {
    records_ = std::make_unique<MemoryStream>();
    visual_ = std::make_unique<MemoryStream>();
    if (WriteArchive(*records_, [](Archive& archive) { return DbSaveAll(archive); }) &&
        WriteArchive(*visual_, writeVisual)) {
        return true;
    }
    records_.reset();
    visual_.reset();
    return false;
}

SlotLoad SlotSnapshot::Restore(const SlotArchiveFunction& readVisual) {
    if (!records_ || !visual_) return SlotLoad::kMissing;
    if (!records_->Seek(0) || !LoadSavedRecordsFrom(*records_)) return SlotLoad::kDamaged;
    if (!visual_->Seek(0) || !LoadVisualFrom(*visual_, readVisual)) return SlotLoad::kDamaged;
    return SlotLoad::kLoaded;
}
