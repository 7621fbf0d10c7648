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

// LoadSavedRecords on an archive open for reading.
bool LoadSavedRecordsFrom(Archive& archive) {
    if (!DbLoadObjects(archive)) return false;
    if (DbGame* game = CurrentGame()) game->OnCreated();
    return true;
}

bool LoadSavedRecordsFrom(Stream& stream) {
    Archive archive;
    // The whole file is read and its structure checked before the live
    // records are replaced.
    return archive.OpenRead(stream) && LoadSavedRecordsFrom(archive);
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

// Keeps a slot file's current content under its ".bkp" name (a missing file
// is skipped). A slot's files are never written in place: every save writes a
// new file under a temporary name and renames it over the old one. So the
// current file can stay as it is under the second name, a hard link, instead
// of a copy of its bytes (a save holds every record: megabytes). Where the
// file system refuses the link, the file is copied.
void BackupSlotFile(const SharedString& file) {
    const std::string from = platform::win::ResolvePathCase(file.CStr());
    std::error_code error;
    if (!std::filesystem::is_regular_file(from, error)) return;
    const std::string backup = platform::win::ResolvePathCase((from + ".bkp").c_str());
    // Linked under a temporary name first: a link never replaces a file.
    const std::string linking = backup + ".tmp";
    std::filesystem::remove(linking, error);
    std::filesystem::create_hard_link(from, linking, error);
    const bool linked = !error && std::rename(linking.c_str(), backup.c_str()) == 0;
    // Renaming a second name of the file over the backup's changes nothing
    // when the backup already is that file (a save that failed after its
    // backup): the temporary name may still be there.
    std::filesystem::remove(linking, error);
    if (!linked) BackupFile(from.c_str());
}

// DbSaveAll into a writing archive. (A save holds every record, megabytes:
// the archive keeps its body in blocks that never move, so nothing needs to
// know its size in advance.)
bool SaveAllInto(Archive& archive) {
    return DbSaveAll(archive);
}

}  // namespace

bool SaveAllRecords(const char* path) {
    return WriteArchiveFile(path, SaveAllInto);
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

PartialSlotCopy FindPartialSlotCopy(const SharedString& folder, SlotCopy copy) {
    PartialSlotCopy partial;
    const SharedString records = SlotFilePath(folder, kSlotRecordsFileName, copy);
    const SharedString visual = SlotFilePath(folder, kSlotVisualFileName, copy);
    const bool hasRecords = FileExists(records.CStr());
    if (hasRecords == FileExists(visual.CStr())) return partial;
    partial.lone = hasRecords ? records : visual;
    partial.missing = hasRecords ? visual : records;
    return partial;
}

bool SaveSlotFiles(const SharedString& folder, const SlotArchiveFunction& writeVisual,
                   PartialSlotCopy* setAside) {
    const SharedString records = SlotFilePath(folder, kSlotRecordsFileName);
    const SharedString visual = SlotFilePath(folder, kSlotVisualFileName);
    // The lone file of a copy that lost its other half would become half of
    // the backups, the whole save before it dropped, and the save after this
    // one would write over it: it goes aside first, and while it cannot,
    // nothing is saved.
    PartialSlotCopy partial = FindPartialSlotCopy(folder);
    if (partial.IsPartial()) {
        const bool moved = SetSlotFilesAside(folder, SlotCopy::kLatest, &partial.keptAs);
        if (setAside) *setAside = partial;
        if (!moved) return false;
    }
    BackupSlotFile(visual);
    BackupSlotFile(records);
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
    // The archives stay in memory as written: restoring reads them back as the
    // files would be read, without the bytes of the files being made (a copy
    // of every record's body) or their atom tables interned again.
    static Stream nowhere;
    records_ = std::make_unique<Archive>();
    visual_ = std::make_unique<Archive>();
    records_->BeginWrite(nowhere);
    visual_->BeginWrite(nowhere);
    if (SaveAllInto(*records_) && (!writeVisual || writeVisual(*visual_))) return true;
    records_.reset();
    visual_.reset();
    return false;
}

SlotLoad SlotSnapshot::Restore(const SlotArchiveFunction& readVisual) {
    if (!records_ || !visual_) return SlotLoad::kMissing;
    if (!records_->ReadWritten() || !LoadSavedRecordsFrom(*records_)) return SlotLoad::kDamaged;
    if (!visual_->ReadWritten() || (readVisual && !readVisual(*visual_))) return SlotLoad::kDamaged;
    return SlotLoad::kLoaded;
}
