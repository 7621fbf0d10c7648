#include "database/save_slots.h"

#include "database/archive.h"
#include "database/db_ops.h"
#include "database/db_world.h"
#include "database/storage_paths.h"
#include "foundation/file_stream.h"
#include "platform/win/files.h"

namespace {

// Writes one archive file whose body `write` fills.
bool WriteArchiveFile(const char* path, const std::function<bool(Archive&)>& write) {
    if (!path || !*path) return false;
    FileStream file(platform::win::ResolvePathCase(path).c_str(), true);
    Archive archive;
    archive.BeginWrite(file);
    if (write && !write(archive)) return false;
    return archive.FinishWrite();
}

SharedString SlotFile(const SharedString& folder, const char* name) {
    return folder.Concat(name);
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
    Archive archive;
    // The whole file is read and its structure checked before the live
    // records are replaced.
    if (!archive.OpenRead(file)) return false;
    if (!DbLoadObjects(archive)) return false;
    if (DbGame* game = CurrentGame()) game->OnCreated();
    return true;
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

bool SaveSlotFiles(const SharedString& folder, const SlotArchiveFunction& writeVisual) {
    const SharedString records = SlotFile(folder, kSlotRecordsFileName);
    const SharedString visual = SlotFile(folder, kSlotVisualFileName);
    BackupFile(visual.CStr());
    BackupFile(records.CStr());
    const bool recordsSaved = SaveAllRecords(records.CStr());
    const bool visualSaved = WriteArchiveFile(visual.CStr(), writeVisual);
    return recordsSaved && visualSaved;
}

SlotLoad LoadSlotFiles(const SharedString& folder, const SlotArchiveFunction& readVisual) {
    const SharedString records = SlotFile(folder, kSlotRecordsFileName);
    const SharedString visual = SlotFile(folder, kSlotVisualFileName);
    if (!FileExists(records.CStr()) || !FileExists(visual.CStr())) return SlotLoad::kMissing;
    // Without the records the world objects' part has nothing to belong to.
    if (!LoadSavedRecords(records.CStr())) return SlotLoad::kDamaged;
    FileStream file(platform::win::ResolvePathCase(visual.CStr()).c_str(), false);
    Archive archive;
    if (!archive.OpenRead(file)) return SlotLoad::kDamaged;
    if (readVisual && !readVisual(archive)) return SlotLoad::kDamaged;
    return SlotLoad::kLoaded;
}
