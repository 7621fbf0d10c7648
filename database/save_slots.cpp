#include "database/save_slots.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "database/archive.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/db_world.h"
#include "database/storage_paths.h"
#include "foundation/crc32.h"
#include "foundation/file_stream.h"
#include "platform/win/file_service.h"
#include "platform/win/files.h"

namespace {

// How many set-aside copies of one file a slot keeps ('<file>.damaged' and
// '.damaged.2' to this); beyond them a damaged file stays where it is.
constexpr int kMaxDamagedCopies = 100;

// The name a file of the next save is written under until the save's files
// all stand ready ('<file>.new').
constexpr char kStagedSuffix[] = ".new";

// A copy's files in the order a save renames them in: the sums before the
// files they name.
constexpr const char* kSlotFilesSumsFirst[] = {kSlotSumsFileName, kSlotRecordsFileName,
                                               kSlotVisualFileName};

// A test's stop of the save (SetSlotSaveStop), of the recovery of a slot
// (SetSlotRecoveryStop) and its failing write (SetSlotWriteFault).
std::function<bool(int step)>& SaveStop() {
    static std::function<bool(int)> stop;
    return stop;
}
struct RecoveryStop {
    std::function<bool(int)> stop;
    int next = 0;
    bool stopped = false;
};
RecoveryStop& TheRecoveryStop() {
    static RecoveryStop stop;
    return stop;
}
int g_writeFault = 0;
std::function<int(const std::string& path)>& ReadFault() {
    static std::function<int(const std::string&)> fault;
    return fault;
}

std::string Resolved(const SharedString& path) {
    return platform::win::ResolvePathCase(path.CStr());
}

using platform::win::SystemReason;

// The size and checksum of a file; false (with the reason) when it does not
// read to its end.
bool SumOfFile(const std::string& path, SlotFileSum* sum, std::string* error) {
    // Opened only as a regular file: a pipe in its place is refused, never waited on.
    std::string reason;
    std::unique_ptr<FILE, int (*)(FILE*)> file(
        platform::win::OpenRegularStdioForReading(path.c_str(), &reason), &std::fclose);
    if (!file) {
        *error = path + ": " + reason;
        return false;
    }
    Crc32 crc;
    int64_t size = 0;
    std::vector<unsigned char> buffer(size_t{1} << 16);
    size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) {
        crc.Add(buffer.data(), got);
        size += static_cast<int64_t>(got);
    }
    if (std::ferror(file.get())) {
        *error = path + ": " + SystemReason(errno);
        return false;
    }
    sum->size = size;
    sum->crc = crc.Value();
    return true;
}

// Passes the writes to another stream and counts and sums the bytes they
// carried; the test's failing write (SetSlotWriteFault) fails here.
class CountingStream final : public Stream {
public:
    explicit CountingStream(Stream& inner) : inner_(inner) {}
    bool Write(const void* bytes, int32_t size) override {
        if (Faulted() || !inner_.Write(bytes, size)) return false;
        Count(bytes, size);
        return true;
    }
    bool WriteItems(const void* bytes, int32_t elementSize, int32_t count) override {
        int32_t total = 0;
        if (!StreamItemBytes(elementSize, count, total)) return false;
        if (Faulted() || !inner_.WriteItems(bytes, elementSize, count)) return false;
        Count(bytes, total);
        return true;
    }
    bool Read(void*, int32_t) override { return false; }
    bool ReadItems(void*, int32_t, int32_t) override { return false; }
    bool CallSizesMatter() override { return inner_.CallSizesMatter(); }
    bool Seek(int32_t) override { return false; }
    int32_t Tell() override { return inner_.Tell(); }
    int32_t Size() override { return inner_.Size(); }
    // The bytes written and their checksum.
    SlotFileSum Sum() const { return {written_, crc_.Value()}; }

private:
    void Count(const void* bytes, int32_t size) {
        if (size <= 0) return;
        crc_.Add(static_cast<const unsigned char*>(bytes), static_cast<size_t>(size));
        written_ += size;
    }
    static bool Faulted() {
        if (g_writeFault <= 0 || --g_writeFault > 0) return false;
        errno = ENOSPC;
        return true;
    }
    Stream& inner_;
    Crc32 crc_;
    int64_t written_ = 0;
};

// Writes the bytes from `write` into the open file, counted and summed into
// `sum`, and closes it; with `toDisk` its bytes are flushed to the disk before
// the close. False with the reason (the system's, without the file's name)
// when a byte did not reach the file: the last ones leave the stream's buffer
// only as it closes, so a failed close is a file cut short.
bool WriteStream(FileStream& file, const char* path, const std::function<bool(Stream&)>& write,
                 bool toDisk, SlotFileSum* sum, std::string* reason) {
    // FileStream's errors name its file first: "'<path>': <reason>".
    auto fileReason = [&] {
        const std::string named = "'" + std::string(path) + "': ";
        const std::string& error = file.Error();
        return error.rfind(named, 0) == 0 ? error.substr(named.size()) : error;
    };
    if (!file.IsOpen()) {
        *reason = fileReason();
        return false;
    }
    errno = 0;
    CountingStream counted(file);
    if (!write(counted)) {
        *reason = errno != 0 ? SystemReason(errno) : "it could not be written whole";
        return false;
    }
    const SlotFileSum written = counted.Sum();
    if ((toDisk && !file.SyncToDisk()) || !file.Close()) {
        *reason = fileReason();
        return false;
    }
    if (sum) *sum = written;
    return true;
}

// Writes the file at `path` whole or not at all (WriteFileByRename), its bytes
// from `write`; `sum` gets the file's size and checksum. False with the path
// and the reason in `error`.
bool WriteReplacedFile(const std::string& path, const std::function<bool(Stream&)>& write,
                       SlotFileSum* sum, std::string* error) {
    std::string reason;
    std::string renameError;
    const bool written = WriteFileByRename(
        path.c_str(),
        [&](const char* temporary) {
            FileStream file(temporary, true);
            return WriteStream(file, temporary, write, false, sum, &reason);
        },
        &renameError);
    if (written) return true;
    if (reason.empty()) reason = renameError.empty() ? "it could not be written" : renameError;
    *error = path + ": " + reason;
    return false;
}

// Writes a file of the next save under its staged name, `file` with
// kStagedSuffix after it, once: its bytes from `write`, flushed to the disk
// before it is closed, so that it is whole on the disk before the sums that
// name it are renamed in. Whatever stood under the staged name (a file left
// by a save stopped part way) goes first. `sum` gets the size and checksum.
// False with `file` (the name the player knows) and the reason in `error`.
bool WriteStagedFile(const std::string& file, const std::function<bool(Stream&)>& write,
                     SlotFileSum* sum, std::string* error) {
    const std::string staged = file + kStagedSuffix;
    std::error_code ignored;
    std::filesystem::remove(staged, ignored);
    FileStream stream(staged.c_str(), true);
    std::string reason;
    if (WriteStream(stream, staged.c_str(), write, true, sum, &reason)) return true;
    *error = file + ": " + reason;
    return false;
}

bool WriteStagedText(const std::string& file, const std::string& text, std::string* error) {
    return WriteStagedFile(
        file,
        [&](Stream& stream) {
            return stream.Write(text.data(), static_cast<int32_t>(text.size()));
        },
        nullptr, error);
}

// Writes one archive onto the stream, its body filled by `write`.
bool WriteArchive(Stream& stream, const std::function<bool(Archive&)>& write) {
    Archive archive;
    archive.BeginWrite(stream);
    return (!write || write(archive)) && archive.FinishWrite();
}

// An archive written whole in place of the file at `path` (WriteReplacedFile),
// or under the file's staged name (WriteStagedFile).
bool WriteArchiveFile(const std::string& path, const std::function<bool(Archive&)>& write,
                      std::string* error) {
    return WriteReplacedFile(
        path, [&](Stream& stream) { return WriteArchive(stream, write); }, nullptr, error);
}
bool WriteStagedArchive(const std::string& file, const std::function<bool(Archive&)>& write,
                        SlotFileSum* sum, std::string* error) {
    return WriteStagedFile(
        file, [&](Stream& stream) { return WriteArchive(stream, write); }, sum, error);
}

// LoadSavedRecords on an archive open for reading. Without definitions no
// record can be made: the live records are not torn down for nothing.
bool LoadSavedRecordsFrom(Archive& archive) {
    if (DbRegistry::ClassCount() == 0 || !DbLoadObjects(archive)) return false;
    if (DbGame* game = CurrentGame()) game->OnCreated();
    return true;
}

bool PathExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error) || error;
}

// DbSaveAll into a writing archive. (A save holds every record, megabytes:
// the archive keeps its body in blocks that never move, so nothing needs to
// know its size in advance.)
bool SaveAllInto(Archive& archive) {
    return DbSaveAll(archive);
}

std::string ReadSmallFile(const std::string& path, bool* read) {
    *read = false;
    std::unique_ptr<FILE, int (*)(FILE*)> file(
        platform::win::OpenRegularStdioForReading(path.c_str()), &std::fclose);
    if (!file) return {};
    std::string text;
    char buffer[256];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0 && text.size() < 4096)
        text.append(buffer, got);
    *read = !std::ferror(file.get()) && text.size() < 4096;
    return text;
}

// The size of a regular file as it is now (-1: missing, or not a regular file).
int64_t FileSize(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)
               ? static_cast<int64_t>(info.st_size)
               : -1;
}

// The steps of a save, numbered for SetSlotSaveStop.
bool Continue(int& step) {
    const std::function<bool(int)>& stop = SaveStop();
    return !stop || stop(step++);
}

// A recovery stopped by the test, as a crash would stop it.
bool Stopped(std::string* error) {
    *error = "stopped";
    return false;
}

// The steps of a recovery (each rename, link or removal of a slot's file
// that sets a copy aside or puts the backup in place), numbered for
// SetSlotRecoveryStop; once stopped, no later step runs, as after a crash.
bool RecoveryContinues() {
    RecoveryStop& recovery = TheRecoveryStop();
    if (!recovery.stop) return true;
    if (!recovery.stopped && !recovery.stop(recovery.next++)) recovery.stopped = true;
    return !recovery.stopped;
}

// Renames the staged file over its file. Where both are names of one file
// already (a backup put in place is a second name of the latest file, and the
// next save stages a second name of it as the backup again), the rename would
// leave both names: the staged one is removed, the file holding its bytes.
bool RenameFile(const std::string& from, const std::string& to, std::string* error) {
    struct stat staged {};
    struct stat target {};
    const bool sameFile = lstat(from.c_str(), &staged) == 0 && lstat(to.c_str(), &target) == 0 &&
                          S_ISREG(target.st_mode) && staged.st_dev == target.st_dev &&
                          staged.st_ino == target.st_ino;
    if (sameFile ? std::remove(from.c_str()) == 0 : std::rename(from.c_str(), to.c_str()) == 0)
        return true;
    *error = (sameFile ? from : to) + ": " + SystemReason(errno);
    return false;
}

// A second name of the file (a hard link; a copy where the file system has
// none), for a backup: the slot's files are never written in place, every
// save renames new files over them, so the link keeps the bytes as they are.
// A symbolic link in the file's place gets a copy of the bytes it leads to:
// a second name of the link would be a backup that follows whatever the link
// leads to later. A copy is flushed to the disk, as a staged file is.
bool StageSecondName(const std::string& from, const std::string& staged, std::string* error) {
    std::error_code ignored;
    std::filesystem::remove(staged, ignored);
    if (!std::filesystem::is_symlink(from, ignored)) {
        std::error_code linkError;
        std::filesystem::create_hard_link(from, staged, linkError);
        if (!linkError) return true;
    }
    std::error_code copyError;
    std::filesystem::copy_file(from, staged, std::filesystem::copy_options::overwrite_existing,
                               copyError);
    std::string reason = copyError ? copyError.message() : "it was copied short";
    if (!copyError && FileSize(staged) == FileSize(from)) {
        const int fd = platform::win::OpenRegularForReading(staged.c_str(), &reason);
        bool flushed = fd >= 0 && platform::win::CurrentFileCalls().fsync(fd) == 0;
        if (fd >= 0 && !flushed) reason = SystemReason(errno);
        if (fd >= 0 && !platform::win::CloseFile(fd, flushed ? &reason : nullptr)) flushed = false;
        if (flushed) return true;
    }
    std::filesystem::remove(staged, ignored);
    *error = staged + ": " + reason;
    return false;
}

// Writes the renamed names out to the disk with the folder.
bool SyncFolder(const SharedString& folder, std::string* error) {
    const std::string path = folder.IsEmpty() ? std::string(".") : Resolved(folder);
    std::string reason;
    if (platform::win::FlushFolderToDisk(path, &reason)) return true;
    *error = path + ": " + reason;
    return false;
}

// Whether the file is there but cannot be read: true with '<file>: <reason>'
// in `why`. A file that is not there, or that is no regular file (refused
// elsewhere as such), is not.
bool Unreadable(const std::string& file, std::string* why) {
    struct stat info {};
    if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const int fault = ReadFault() ? ReadFault()(file) : 0;
    if (fault != 0) {
        *why = file + ": " + SystemReason(fault);
        return true;
    }
    // Asked of the system without an open: a load then opens each file once.
    if (faccessat(AT_FDCWD, file.c_str(), R_OK, AT_EACCESS) == 0 || errno == ENOENT) return false;
    *why = file + ": " + SystemReason(errno);
    return true;
}

// CheckSlotCopy, each file of the copy read once. With `complete`, a copy
// stopped among its renames (its sums renamed in, and each file they do not
// name, or that is not there, beside its staged file that they do) has the
// rest of the renames made and is kWhole; `completed` then tells that the
// renames were made and the folder flushed. A rename that fails leaves the
// copy kNotWhole (kMissing when a file of the pair is still not there).
SlotCheck CheckCopy(const SharedString& folder, SlotCopy copy, bool checksums, bool complete,
                    SharedString* notWholeFile, std::string* sumsText, bool* completed = nullptr) {
    const SharedString records = SlotFilePath(folder, kSlotRecordsFileName, copy);
    const SharedString visual = SlotFilePath(folder, kSlotVisualFileName, copy);
    const SharedString sumsPath = SlotFilePath(folder, kSlotSumsFileName, copy);
    // A file of the pair that is not there can only come from its staged file
    // (the backup put in place stopped among its renames).
    const bool pairThere = SlotFilesExist(folder, copy);
    if (!pairThere) {
        if (!complete) return SlotCheck::kMissing;
        for (const SharedString* file : {&records, &visual}) {
            if (!FileExists(file->CStr()) && !PathExists(Resolved(*file) + kStagedSuffix))
                return SlotCheck::kMissing;
        }
    }
    const SlotCheck notWhole = pairThere ? SlotCheck::kNotWhole : SlotCheck::kMissing;
    const std::string sumsFile = Resolved(sumsPath);
    if (!PathExists(sumsFile)) return pairThere ? SlotCheck::kUnchecked : SlotCheck::kMissing;
    bool read = false;
    const std::string text = ReadSmallFile(sumsFile, &read);
    SlotSums sums;
    if (!read || !ParseSlotSums(text, &sums)) {
        if (notWholeFile && pairThere) *notWholeFile = sumsPath;
        return notWhole;
    }
    if (sumsText) *sumsText = text;
    std::vector<std::pair<std::string, std::string>> renames;
    const std::pair<const SharedString*, SlotFileSum> files[] = {{&records, sums.records},
                                                                 {&visual, sums.visual}};
    // Plain names, not a structured binding: the lambda below captures them.
    for (const auto& entry : files) {
        const SharedString* path = entry.first;
        const SlotFileSum& expected = entry.second;
        const std::string file = Resolved(*path);
        auto matches = [&](const std::string& candidate) {
            SlotFileSum found;
            std::string ignored;
            return checksums ? SumOfFile(candidate, &found, &ignored) && found == expected
                             : FileSize(candidate) == expected.size;
        };
        if (matches(file)) continue;
        const std::string staged = file + kStagedSuffix;
        if (complete && matches(staged)) {
            renames.emplace_back(staged, file);
            continue;
        }
        if (notWholeFile && pairThere) *notWholeFile = *path;
        return notWhole;
    }
    std::string ignored;
    for (const auto& [staged, file] : renames) {
        if (!RenameFile(staged, file, &ignored)) {
            if (notWholeFile && pairThere) *notWholeFile = SharedString(file.c_str());
            return notWhole;
        }
    }
    if (!renames.empty()) {
        const bool flushed = SyncFolder(folder, &ignored);
        if (completed) *completed = flushed;
    }
    return SlotCheck::kWhole;
}

}  // namespace

std::string FormatSlotSums(const SlotSums& sums) {
    char text[160];
    std::snprintf(text, sizeof text, "%s %lld %08x\n%s %lld %08x\n", kSlotRecordsFileName,
                  static_cast<long long>(sums.records.size), sums.records.crc, kSlotVisualFileName,
                  static_cast<long long>(sums.visual.size), sums.visual.crc);
    return text;
}

bool ParseSlotSums(const std::string& text, SlotSums* sums) {
    SlotSums parsed;
    std::istringstream in(text);
    std::string records;
    std::string visual;
    in >> records >> parsed.records.size >> std::hex >> parsed.records.crc >> std::dec >> visual >>
        parsed.visual.size >> std::hex >> parsed.visual.crc;
    if (!in || records != kSlotRecordsFileName || visual != kSlotVisualFileName ||
        parsed.records.size < 0 || parsed.visual.size < 0) {
        return false;
    }
    in >> std::ws;
    if (!in.eof()) return false;
    *sums = parsed;
    return true;
}

void SetSlotSaveStop(std::function<bool(int step)> stop) {
    SaveStop() = std::move(stop);
}

void SetSlotRecoveryStop(std::function<bool(int step)> stop) {
    TheRecoveryStop() = RecoveryStop{std::move(stop), 0, false};
}

void SetSlotWriteFault(int nthWrite) {
    g_writeFault = nthWrite;
}

void SetSlotReadFault(std::function<int(const std::string& path)> fault) {
    ReadFault() = std::move(fault);
}

bool FindUnreadableSlotFile(const SharedString& folder, std::string* why) {
    for (const SlotCopy copy : {SlotCopy::kLatest, SlotCopy::kBackup}) {
        for (const char* name : kSlotFilesSumsFirst) {
            const std::string file = Resolved(SlotFilePath(folder, name, copy));
            if (Unreadable(file, why) || Unreadable(file + kStagedSuffix, why)) return true;
        }
    }
    return false;
}

bool SaveAllRecords(const char* path, std::string* error) {
    std::string ignored;
    if (!path || !*path) return false;
    return WriteArchiveFile(platform::win::ResolvePathCase(path), SaveAllInto,
                            error ? error : &ignored);
}

bool SaveRecordSet(const char* path, const RecordArray& records, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    if (!path || !*path) {
        *error = "no file to write";
        return false;
    }
    const RecordArray reachable = DbCollectReachable(records);
    return WriteArchiveFile(
        platform::win::ResolvePathCase(path),
        [&](Archive& archive) { return DbSaveObjects(archive, reachable); }, error);
}

bool LoadSavedRecords(const char* path) {
    if (!path || !*path) return false;
    FileStream file(platform::win::ResolvePathCase(path).c_str(), false);
    Archive archive;
    // The whole file is read and its structure checked before the live
    // records are replaced.
    return archive.OpenRead(file) && LoadSavedRecordsFrom(archive);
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

bool SlotHoldsAFile(const SharedString& folder) {
    for (const SlotCopy copy : {SlotCopy::kLatest, SlotCopy::kBackup}) {
        for (const char* name : {kSlotRecordsFileName, kSlotVisualFileName}) {
            if (FileExists(SlotFilePath(folder, name, copy).CStr())) return true;
        }
    }
    return false;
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

SlotCheck CheckSlotCopy(const SharedString& folder, SlotCopy copy, bool checksums,
                        SharedString* notWholeFile, std::string* sumsText) {
    return CheckCopy(folder, copy, checksums, false, notWholeFile, sumsText);
}

bool SaveSlotFiles(const SharedString& folder, const SlotArchiveFunction& writeVisual,
                   SlotCopySetAside* setAside, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    // A file that cannot be read could be neither judged nor kept as the
    // backup, and the save's renames would put the new files over it.
    if (FindUnreadableSlotFile(folder, error)) return false;
    // A pipe, a device or a folder in the place of one of the slot's files is
    // no save of ours: the save is refused, and the thing stays as it is.
    for (const SlotCopy copy : {SlotCopy::kLatest, SlotCopy::kBackup}) {
        for (const char* name : kSlotFilesSumsFirst) {
            const std::string file = Resolved(SlotFilePath(folder, name, copy));
            struct stat info {};
            if (lstat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode) &&
                !S_ISLNK(info.st_mode)) {
                *error = file + ": not a regular file";
                return false;
            }
        }
    }
    auto path = [&](const char* name, SlotCopy copy) {
        return Resolved(SlotFilePath(folder, name, copy));
    };
    std::vector<std::pair<std::string, std::string>> latest;
    std::vector<std::pair<std::string, std::string>> backup;
    for (const char* name : kSlotFilesSumsFirst) {
        const std::string file = path(name, SlotCopy::kLatest);
        latest.emplace_back(file + kStagedSuffix, file);
        const std::string kept = path(name, SlotCopy::kBackup);
        backup.emplace_back(kept + kStagedSuffix, kept);
    }
    const std::string& records = latest[1].second;
    const std::string& visual = latest[2].second;
    int step = 0;
    bool backingUp = false;
    auto fail = [&] {
        std::error_code ignoredError;
        for (const auto& staged : latest)
            std::filesystem::remove(staged.first, ignoredError);
        for (const auto& staged : backup)
            std::filesystem::remove(staged.first, ignoredError);
        return false;
    };

    // The save before becomes the backup only when it is whole: a save that was
    // cut short (its files not those its sums name) is no save, and the backup
    // stays the last whole one. A save written before the sums existed counts
    // as whole; its sums are taken now. (By the checksums: a save cut short may
    // well have the sizes of the other.) A save stopped among its renames is
    // completed first, before its staged files are written over.
    std::string sumsText;
    SharedString notWhole;
    const SlotCheck before = CheckCopy(folder, SlotCopy::kLatest, true, true, &notWhole, &sumsText);
    // The lone file of a copy that lost its other half would become half of
    // the backups, the whole save before it dropped, and the save after this
    // one would write over it; the files of a copy that fails its check
    // (damaged, or only its sums damaged) would be renamed over. They go
    // aside first, as a load sets them aside, and while they cannot, nothing
    // is saved.
    SlotCopySetAside aside;
    if (before == SlotCheck::kMissing) {
        const PartialSlotCopy partial = FindPartialSlotCopy(folder);
        aside.file = partial.lone;
        aside.missing = partial.missing;
    } else if (before == SlotCheck::kNotWhole) {
        aside.file = notWhole.IsEmpty() ? SlotFilePath(folder, kSlotSumsFileName) : notWhole;
    }
    if (aside.Happened()) {
        aside.moved = SetSlotFilesAside(folder, SlotCopy::kLatest, &aside.keptAs);
        if (setAside) *setAside = aside;
        if (!aside.moved) {
            *error = std::string(aside.file.CStr()) + ": it could not be set aside";
            return false;
        }
    }
    backingUp = before == SlotCheck::kWhole || before == SlotCheck::kUnchecked;
    if (before == SlotCheck::kUnchecked) {
        SlotSums old;
        if (!SumOfFile(records, &old.records, error) || !SumOfFile(visual, &old.visual, error))
            return false;
        sumsText = FormatSlotSums(old);
    }

    // Every file of the new save, and of the backup, first stands ready under
    // its staged name, written once and flushed to the disk: a disk that is
    // full, a folder that cannot be written fail here, with every file of the
    // slot as it was.
    SlotSums sums;
    if (!Continue(step)) return false;
    if (!WriteStagedArchive(records, SaveAllInto, &sums.records, error)) return fail();
    if (!Continue(step)) return false;
    if (!WriteStagedArchive(visual, writeVisual, &sums.visual, error)) return fail();
    if (!Continue(step)) return false;
    if (!WriteStagedText(latest[0].second, FormatSlotSums(sums), error)) return fail();
    if (backingUp) {
        if (!Continue(step)) return false;
        if (!WriteStagedText(backup[0].second, sumsText, error)) return fail();
        if (!Continue(step)) return false;
        if (!StageSecondName(records, backup[1].first, error)) return fail();
        if (!Continue(step)) return false;
        if (!StageSecondName(visual, backup[2].first, error)) return fail();
    }

    // Then the renames, the sums first: between any two of them a copy's sums
    // name other files than it holds, so a load that finds it so takes the
    // other copy, which is whole all the while (or completes this one from
    // the staged files beside it). Each staged file's bytes are on the disk
    // already; the folder is flushed before the first rename, so that the
    // staged names stand on the disk before any rename can, on a file system
    // that does not keep a folder's changes in order too, and once after the
    // last rename, which makes the save itself stay.
    if (!SyncFolder(folder, error)) return fail();
    if (backingUp) {
        for (const auto& [staged, target] : backup) {
            if (!Continue(step)) return false;
            if (!RenameFile(staged, target, error)) return fail();
        }
    }
    for (const auto& [staged, target] : latest) {
        if (!Continue(step)) return false;
        if (!RenameFile(staged, target, error)) return fail();
    }
    if (!Continue(step)) return false;
    return SyncFolder(folder, error);
}

SlotLoad LoadSlotFiles(const SharedString& folder, const SlotArchiveFunction& readVisual,
                       SlotCopy copy, SharedString* damagedFile, std::string* refusal) {
    std::string why;
    if (DbRegistry::ClassCount() == 0) {
        why = "the game has no definitions to make its records from";
    } else if (!FindUnreadableSlotFile(folder, &why)) {
        why.clear();
    }
    if (!why.empty()) {
        if (refusal) *refusal = why;
        return SlotLoad::kRefused;
    }
    const SharedString records = SlotFilePath(folder, kSlotRecordsFileName, copy);
    const SharedString visual = SlotFilePath(folder, kSlotVisualFileName, copy);
    // Files that are not those the copy's sums name are not of one save:
    // nothing of them is read. A save stopped among its renames is completed
    // on the way (CompleteCutSave).
    SharedString notWhole;
    const SlotCheck check = CheckCopy(folder, copy, true, true, &notWhole, nullptr);
    if (check == SlotCheck::kMissing) return SlotLoad::kMissing;
    if (check == SlotCheck::kNotWhole) {
        if (damagedFile) *damagedFile = notWhole;
        return SlotLoad::kDamaged;
    }
    // Both archives are read whole, and their structure checked, before the
    // live records are replaced. Without the records the world objects' part
    // has nothing to belong to.
    FileStream recordsFile(Resolved(records).c_str(), false);
    Archive recordsArchive;
    const bool recordsRead = recordsArchive.OpenRead(recordsFile);
    FileStream visualFile(Resolved(visual).c_str(), false);
    Archive visualArchive;
    const bool visualRead = recordsRead && visualArchive.OpenRead(visualFile);
    if (!recordsRead || !visualRead || !LoadSavedRecordsFrom(recordsArchive)) {
        if (damagedFile) *damagedFile = recordsRead && !visualRead ? visual : records;
        return SlotLoad::kDamaged;
    }
    if (readVisual && !readVisual(visualArchive)) {
        if (damagedFile) *damagedFile = visual;
        return SlotLoad::kDamaged;
    }
    return SlotLoad::kLoaded;
}

bool SetSlotFilesAside(const SharedString& folder, SlotCopy copy, SharedString* names) {
    bool allMoved = true;
    std::string moved;
    for (const char* name : {kSlotRecordsFileName, kSlotVisualFileName, kSlotSumsFileName}) {
        const SharedString file = SlotFilePath(folder, name, copy);
        const bool sums = name == kSlotSumsFileName;
        if (sums ? !PathExists(Resolved(file)) : !FileExists(file.CStr())) continue;
        const std::string from = Resolved(file);
        // The first free name; rename would replace a file of that name.
        std::string to = from + ".damaged";
        for (int n = 2; PathExists(to) && n <= kMaxDamagedCopies; ++n)
            to = from + ".damaged." + std::to_string(n);
        if (!RecoveryContinues()) {
            allMoved = false;
            break;
        }
        if (PathExists(to) || std::rename(from.c_str(), to.c_str()) != 0) {
            // The sums of a copy whose files went aside name nothing.
            if (sums && RecoveryContinues() && std::remove(from.c_str()) == 0) continue;
            allMoved = false;
            continue;
        }
        // The sums go with the files they name, unnamed.
        if (sums) continue;
        moved.append(moved.empty() ? "" : ", ").append(std::filesystem::path(to).filename());
    }
    if (names) *names = SharedString(moved.c_str());
    return allMoved;
}

bool RestoreSlotBackup(const SharedString& folder, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    // Second names of the backup's files, staged, then renamed into place the
    // sums first (as a save does): the backup itself is never touched.
    std::vector<std::pair<std::string, std::string>> staged;
    auto dropStaged = [&] {
        for (const auto& file : staged)
            std::remove(file.first.c_str());
        return false;
    };
    // A backup without sums (saved before there were any) leaves the latest
    // copy without them too, once its files are the backup's.
    std::string unsummed;
    for (const char* name : kSlotFilesSumsFirst) {
        const std::string from = Resolved(SlotFilePath(folder, name, SlotCopy::kBackup));
        const std::string to = Resolved(SlotFilePath(folder, name, SlotCopy::kLatest));
        if (name == kSlotSumsFileName && !PathExists(from)) {
            unsummed = to;
            continue;
        }
        staged.emplace_back(to + kStagedSuffix, to);
        if (!RecoveryContinues()) return Stopped(error);
        if (!StageSecondName(from, staged.back().first, error)) return dropStaged();
    }
    // Sums that would name the files before them go first.
    if (!unsummed.empty()) {
        if (!RecoveryContinues()) return Stopped(error);
        if (std::remove(unsummed.c_str()) != 0 && errno != ENOENT) {
            *error = unsummed + ": " + SystemReason(errno);
            return dropStaged();
        }
    }
    for (const auto& [from, to] : staged) {
        if (!RecoveryContinues()) return Stopped(error);
        if (!RenameFile(from, to, error)) return dropStaged();
    }
    if (!RecoveryContinues()) return Stopped(error);
    return SyncFolder(folder, error);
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
