// The game session's save slots: the autosave and the console's saves, the
// slot loads, the hero's own file and the world objects' part of a slot.

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "database/archive.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/db_root.h"
#include "database/db_world.h"
#include "database/save_slots.h"
#include "database/storage.h"
#include "database/text_table.h"
#include "foundation/text_document.h"
#include "interface/db_interface.h"
#include "platform/win/file_service.h"
#include "platform/win/files.h"
#include "rules/game_episode.h"
#include "shell/engine_interfaces.h"
#include "shell/game/game_session.h"
#include "world/world_proxy.h"

namespace {

bool IsSlotNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
           c == '_' || c == '-';
}

bool ReadVisual(Archive& archive) {
    return GameSession::LoadVisualRecords(archive);
}

// Loads a copy of the slot's files. A save without a game record reads whole
// but cannot be played (its records were damaged or lost): it counts as
// damaged too.
SlotLoad LoadSlotFile(const SharedString& folder, SlotCopy copy, SharedString* damagedFile,
                      std::string* refusal) {
    const SlotLoad result = LoadSlotFiles(folder, ReadVisual, copy, damagedFile, refusal);
    if (result != SlotLoad::kLoaded || CurrentGame() != nullptr) return result;
    *damagedFile = SlotFilePath(folder, kSlotRecordsFileName, copy);
    return SlotLoad::kDamaged;
}

// The console line of a copy of a slot that does not load (without
// `missingFile`, when given) and whose files went aside under `names`
// (`moved` false when a file stayed where it was).
std::string NotLoadingLine(const SharedString& damagedFile, const SharedString& missingFile,
                           const SharedString& names, bool moved) {
    std::string line = "GameSession: the save '";
    line.append(damagedFile.CStr()).append("' does not load");
    if (!missingFile.IsEmpty()) line.append(" without '").append(missingFile.CStr()).append("'");
    line.append("; ");
    if (!names.IsEmpty()) line.append("its slot's files are kept as ").append(names.CStr());
    if (!moved) line.append(names.IsEmpty() ? "" : "; ").append("a file could not be set aside");
    return line;
}

// Says that a copy of a slot does not load (without `missingFile`, when
// given, the file it lacks) and sets its files aside; false when a file
// stayed where it was.
bool SetDamagedFilesAside(const SharedString& folder, SlotCopy copy,
                          const SharedString& damagedFile,
                          const SharedString& missingFile = SharedString("")) {
    SharedString names;
    const bool moved = SetSlotFilesAside(folder, copy, &names);
    ConsoleLine(NotLoadingLine(damagedFile, missingFile, names, moved).c_str());
    return moved;
}

// Loads a copy of the slot; one that does not load is named on the console and
// its files are set aside (`setAside` false when a file stayed where it was).
// A copy that holds only one of its two files does not load either, but is
// never read: `read` tells whether the live records were replaced (in part,
// or by none at all). A copy with neither file is kMissing. A copy stopped
// among its renames is completed on the way, so it is found whole or partial
// as it then is.
// A copy that is refused (kRefused: a file cannot be read, or no definitions)
// is neither read nor set aside.
SlotLoad LoadOrSetAside(const SharedString& folder, SlotCopy copy, bool& setAside, bool& read,
                        std::string* refusal) {
    SharedString damagedFile;
    const SlotLoad result = LoadSlotFile(folder, copy, &damagedFile, refusal);
    if (result == SlotLoad::kRefused) return result;
    if (result == SlotLoad::kMissing) {
        const PartialSlotCopy partial = FindPartialSlotCopy(folder, copy);
        if (!partial.IsPartial()) return result;
        setAside = SetDamagedFilesAside(folder, copy, partial.lone, partial.missing);
        return SlotLoad::kDamaged;
    }
    read = true;
    if (result == SlotLoad::kDamaged) setAside = SetDamagedFilesAside(folder, copy, damagedFile);
    return result;
}

// The save folder and a named slot's folder are made when they are missing,
// so that a save has somewhere to go (the profile's folder itself is not
// made). False, with the folder and the system's reason in `error`, when one
// cannot be made.
bool MakeSlotFolder(const char* slot, const SharedString& folder, std::string* error) {
    if (folder.IsEmpty()) return true;
    std::vector<std::string> folders = {SaveFolder().folder.CStr()};
    if (slot != nullptr && slot[0] != '\0') folders.emplace_back(folder.CStr());
    for (std::string path : folders) {
        if (path.empty()) continue;
        path = platform::win::ResolvePathCase(path.c_str());
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        std::error_code made;
        const bool created = std::filesystem::create_directory(path, made);
        if (made) {
            *error = path + ": " + made.message();
            return false;
        }
        if (!created) continue;
        // The new folder's name stands on the disk before a save's files in it.
        const std::string parent = std::filesystem::path(path).parent_path().string();
        std::string reason;
        if (!platform::win::FlushFolderToDisk(parent.empty() ? "." : parent, &reason)) {
            *error = path + ": " + reason;
            return false;
        }
    }
    return true;
}

}  // namespace

bool IsValidSlotName(const char* name) {
    if (name == nullptr) return true;
    int length = 0;
    for (const char* c = name; *c != '\0'; ++c) {
        if (++length > kMaxSlotNameLength || !IsSlotNameCharacter(*c)) return false;
    }
    return true;
}

SharedString GameSession::SettingText(const char* name) {
    TextDocument& settings = UserSettings();
    return settings.GetText(settings.FindEntry(AtomTable::Intern(name)), "");
}

bool GameSession::SlotFolderOf(const char* slot, SharedString& folder) {
    folder = SharedString("");
    if (!IsValidSlotName(slot)) return false;
    return SlotFolder(SaveFolder().folder, slot != nullptr ? slot : "", folder);
}

bool GameSession::SaveSlot() {
    const SharedString slot = SettingText("SaveSlot");
    SharedString folder;
    if (!SlotFolderOf(slot.CStr(), folder)) {
        lastSaveFailed_ = true;
        TellSaveFailed(slot.CStr(), "the slot name is refused");
        return false;
    }
    std::string error;
    if (!MakeSlotFolder(slot.CStr(), folder, &error)) {
        lastSaveFailed_ = true;
        TellSaveFailed(slot.CStr(), error);
        return false;
    }
    SlotCopySetAside setAside;
    const bool saved = SaveSlotFiles(folder, SaveVisualRecords, &setAside, &error);
    if (setAside.Happened() && !setAside.missing.IsEmpty()) {
        std::string line = "GameSession: the save '";
        line.append(setAside.file.CStr())
            .append("' has no '")
            .append(setAside.missing.CStr())
            .append("' beside it; ");
        line.append(setAside.keptAs.IsEmpty()
                        ? std::string("it could not be set aside, so nothing is saved")
                        : "it is kept as " + std::string(setAside.keptAs.CStr()));
        ConsoleLine(line.c_str());
    } else if (setAside.Happened()) {
        // A last save that fails its check is kept, as a load keeps it.
        ConsoleLine(NotLoadingLine(setAside.file, SharedString(""), setAside.keptAs, setAside.moved)
                        .c_str());
    }
    lastSaveFailed_ = !saved;
    if (!saved) TellSaveFailed(slot.CStr(), error);
    return saved;
}

namespace {

// The most failures kept for a client not bound yet; older ones give way.
constexpr size_t kMostUntoldFailures = 16;

}  // namespace

void GameSession::TellSaveFailed(const char* slot, const std::string& reason) {
    // The player hears of it as a notice; the client that asked for the save
    // learns it by the event "saveFailed" with the slot's name.
    TellFailed({"saved into", AtomOf<"saveFailed">(), AtomOf<"MSG_SaveFailed">(),
                "The game could not be saved"},
               slot, reason);
}

void GameSession::TellLoadFailed(const char* slot, const std::string& reason) {
    TellFailed({"loaded from", AtomOf<"loadFailed">(), AtomOf<"MSG_LoadFailed">(),
                "The game could not be loaded"},
               slot, reason);
}

void GameSession::TellFailed(const FailureWords& words, const char* slot,
                             const std::string& reason) {
    const std::string name = slot != nullptr && *slot != '\0'
                                 ? "the slot '" + std::string(slot) + "'"
                                 : "the unnamed slot";
    ConsoleLine(
        ("GameSession: the game is not " + std::string(words.done) + " " + name + ": " + reason)
            .c_str());
    const char* text = TextTable::Global().Find(words.noticeKey, 0);
    const std::string notice = text != nullptr && *text != '\0' ? text : words.notice;
    untoldFailures_.push_back({words.event, AtomTable::Intern((notice + ": " + reason).c_str()),
                               AtomTable::Intern(slot != nullptr ? slot : "")});
    TellPendingFailures();
}

void GameSession::TellPendingFailures() {
    if (untoldFailures_.size() > kMostUntoldFailures) {
        untoldFailures_.erase(untoldFailures_.begin(), untoldFailures_.end() - kMostUntoldFailures);
    }
    bool told = false;
    for (const ClientEntry& entry : ClientTable) {
        if (entry.interface == nullptr) continue;
        for (const UntoldFailure& failure : untoldFailures_) {
            entry.interface->Notify(AtomOf<"interface">(), AtomOf<"notice">(), failure.notice);
            entry.interface->Notify(AtomOf<"interface">(), failure.event, failure.slot);
        }
        told = true;
    }
    if (told) untoldFailures_.clear();
}

void GameSession::RequestLoadSlot() {
    PendingLoad = 1;
    PendingLoadSlot = SettingText("LoadSlot");
    RelocateRequest = 1;
}

bool GameSession::LoadSlot(const char* slot) {
    std::string refusal;
    const SlotLoad result = LoadSlotOf(slot, &refusal);
    if (result == SlotLoad::kRefused)
        ConsoleLine(("GameSession: the save slot is not loaded: " + refusal).c_str());
    return result == SlotLoad::kLoaded;
}

SlotLoad GameSession::LoadSlotOf(const char* slot, std::string* refusal) {
    SharedString folder;
    if (!SlotFolderOf(slot, folder)) return SlotLoad::kMissing;
    std::string ignored;
    if (refusal == nullptr) refusal = &ignored;
    // The damaged files go out of the way, so that the next start does not
    // stumble over them again; the save before them is tried next, as it is
    // when the latest copy is not there at all. The backup is read only then.
    // A slot with a file that cannot be read is not tried at all.
    bool setAside = true;
    bool read = false;
    const SlotLoad latest = LoadOrSetAside(folder, SlotCopy::kLatest, setAside, read, refusal);
    if (latest == SlotLoad::kLoaded) {
        AfterSlotLoad();
        return latest;
    }
    if (latest == SlotLoad::kRefused) return latest;
    bool backupSetAside = true;
    const SlotLoad backup =
        LoadOrSetAside(folder, SlotCopy::kBackup, backupSetAside, read, refusal);
    if (backup != SlotLoad::kLoaded) {
        // What a failed load left of the slot's records goes.
        if (read) DbRegistry::Reset();
        return latest == SlotLoad::kMissing ? backup : latest;
    }
    if (latest == SlotLoad::kMissing) {
        ConsoleLine((std::string("GameSession: the save '") +
                     SlotFilePath(folder, kSlotRecordsFileName).CStr() + "' is not there")
                        .c_str());
    }
    // The save before becomes the slot's save again (never over a damaged
    // file that could not be set aside). Stopped at any step, the slot still
    // loads the save before at the next start.
    std::string error;
    if (setAside && !RestoreSlotBackup(folder, &error)) {
        ConsoleLine(
            ("GameSession: the save before could not be put back in place: " + error).c_str());
    }
    ConsoleLine((std::string("GameSession: the save before it, '") +
                 SlotFilePath(folder, kSlotRecordsFileName, SlotCopy::kBackup).CStr() +
                 "', is loaded instead")
                    .c_str());
    AfterSlotLoad();
    return SlotLoad::kLoaded;
}

void GameSession::AfterSlotLoad() {
    releasedGame_ = nullptr;
    if (DbGame* game = Game()) {
        EffectiveDifficulty = SessionLevel + game->DifficultyLevel;
        WorldLevel = EffectiveDifficulty;
    }
    JustLoaded = 1;
}

bool GameSession::SaveHeroRecords(Atom episode) {
    const SharedString slot = SettingText("SaveSlot");
    if (slot.IsEmpty()) return true;
    SharedString folder;
    if (!SlotFolderOf(slot.CStr(), folder)) {
        TellSaveFailed(slot.CStr(), "the slot name is refused");
        return false;
    }
    std::string error;
    if (!MakeSlotFolder(slot.CStr(), folder, &error)) {
        TellSaveFailed(slot.CStr(), error);
        return false;
    }
    SharedString path = folder;
    path.Append(episode.Text());
    path.Append(".hxs");
    RecordArray hero;
    *hero.AppendOne() = DbFindOrCreate(ObjectHandle(AtomTable::Intern(kPlayerRecordId), 0));
    if (SaveRecordSet(path.CStr(), hero, &error)) return true;
    TellSaveFailed(slot.CStr(), error);
    return false;
}

bool GameSession::SaveVisualRecords(Archive& archive) {
    const int32_t count = DbObjectCount();
    for (int32_t i = 0; i < count; ++i) {
        DbObject* record = DbObjectAt(i);
        WorldProxy* proxy = ProxyOfRecord(record);
        if (proxy == nullptr) continue;
        ArchiveRecord header;
        header.id = record->Id();
        header.number = record->Number();
        if (!archive.BeginRecord(header) || !proxy->Save(archive) || !archive.EndRecord(header)) {
            return false;
        }
    }
    return true;
}

namespace {

// The live record (id, number) as DbFindObject finds it, asked for in the
// order of the records: the world objects' part is saved in the records'
// order, and a slot's records are made in the order they were saved, so the
// next record with a world object from where the last one was found is
// nearly always the one. (A record's id and number name it alone among the
// records.) Any other is looked up.
class RecordCursor {
public:
    DbObject* Find(Atom id, int32_t number) {
        // Records without a world object have no part to read: passed over.
        // The cursor only moves on, so a load walks the records once.
        for (DbObject* record; (record = DbObjectAt(next_)) != nullptr; ++next_) {
            if (record->Id() == id && record->Number() == number && !record->IsDead()) {
                ++next_;
                return record;
            }
            if (ProxyOfRecord(record) != nullptr) break;
        }
        return DbFindObject(id, number);
    }

private:
    int32_t next_ = 0;
};

}  // namespace

bool GameSession::LoadVisualRecords(Archive& archive) {
    ArchiveRecord header;
    RecordCursor records;
    while (archive.BeginReadRecord(header)) {
        WorldProxy* proxy = ProxyOfRecord(records.Find(header.id, header.number));
        if (proxy != nullptr && !proxy->Load(archive)) return false;
        if (!archive.EndReadRecord(header)) return false;
    }
    return true;
}
