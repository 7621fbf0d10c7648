#pragma once
// Save slots: plain (unscrambled) archive files in the user's save folder.
//
// A slot is a folder: '<save folder>/<slot>/', or '<save folder>/' for the
// unnamed slot. It holds
//   "save.hxs"      every live record that is not transient (SaveAllRecords)
//   "visual.hxs"    the world objects' state of the records, written and read
//                   by the game session (passed in as a function)
//   "save.sum"      the sizes and checksums of the two files above, one line
//                   each ('save.hxs <size> <crc32 hex>'): what makes the two
//                   files one save
//   "save.hxs.bkp", "visual.hxs.bkp", "save.sum.bkp"   the previous save
// and the hero's own file, '<slot folder><episode>.hxs' (SaveRecordSet).
// Files that did not load are kept beside them as '<file>.damaged'
// (SetSlotFilesAside). The slot folder is not created here.
//
// A save is one unit. The unnamed slot is the save folder itself, which also
// holds the named slots' folders, so a slot cannot be a folder renamed into
// place; instead every file of the new save (and of the backup) is first
// written whole under a staged name, then each is renamed over its file, the
// sums before the files they name. Stopped between any two steps, one copy
// (the latest or the backup) is whole and the other either whole too or found
// out by its sums; a load takes a copy only when its files are those its sums
// name. A copy without sums (every slot saved before them) loads unchecked.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "database/archive.h"
#include "database/typed_value.h"
#include "foundation/memory_stream.h"
#include "foundation/shared_string.h"

inline constexpr char kSlotRecordsFileName[] = "save.hxs";
inline constexpr char kSlotVisualFileName[] = "visual.hxs";
inline constexpr char kSlotSumsFileName[] = "save.sum";

// Writes every live record into the file (the destroy queue is flushed
// first). False when the file cannot be written whole, with the path and the
// system's reason in `error`; the file before stays as it was.
bool SaveAllRecords(const char* path, std::string* error = nullptr);
// Writes the records and every record reachable from them through reference
// fields (stopping at locations, exits and episodes). False when the file
// cannot be written whole (the reason in `error`).
bool SaveRecordSet(const char* path, const RecordArray& records, std::string* error = nullptr);
// Replaces the live records by those of the file; after a successful load the
// game record, when there is one, runs its after-creation start-up. A file
// that does not open or is not a whole archive is refused before anything is
// torn down (false). A body that fails part way answers false with the
// records loaded before it in place.
bool LoadSavedRecords(const char* path);

// The folder of a slot inside the save folder: '<save folder>/<slot>/', or
// '<save folder>/' for the empty slot name ("" when the save folder is empty
// too). False for a slot name that could lead out of the save folder (it
// holds '/', '\' or "..", or is "."); `folder` is then empty.
bool SlotFolder(const SharedString& saveFolder, const char* slot, SharedString& folder);

// Writes or reads the world objects' part of a slot on an open archive.
using SlotArchiveFunction = std::function<bool(Archive& archive)>;

// The two copies of a slot's files: those of the last save, and the ".bkp"
// copies of the save before it.
enum class SlotCopy { kLatest, kBackup };

// A copy of a slot that holds only one of its two files (the other was lost):
// `lone` is the path of the file that is there, `missing` of the one that is
// not. Such a copy does not load. `keptAs` is the name the lone file was set
// aside under, once it was (empty when it could not be).
struct PartialSlotCopy {
    SharedString lone;
    SharedString missing;
    SharedString keptAs;
    bool IsPartial() const { return !lone.IsEmpty(); }
};

// The copy's lone file and the file it lacks; both empty when the copy holds
// both files or neither.
PartialSlotCopy FindPartialSlotCopy(const SharedString& folder, SlotCopy copy = SlotCopy::kLatest);

// The size and CRC-32 of a slot file, as "save.sum" names it.
struct SlotFileSum {
    int64_t size = -1;
    uint32_t crc = 0;
    bool operator==(const SlotFileSum&) const = default;
};
struct SlotSums {
    SlotFileSum records;
    SlotFileSum visual;
};
// The text of "save.sum", and back (false for any other text).
std::string FormatSlotSums(const SlotSums& sums);
bool ParseSlotSums(const std::string& text, SlotSums* sums);

enum class SlotCheck {
    kMissing,    // a file of the pair is not there
    kUnchecked,  // both files, no sums (a save from before them)
    kWhole,      // both files are those the sums name
    kNotWhole,   // they are not (a save cut short, or damaged), or the sums do not read
};
// Checks a copy of the slot against its sums: by the files' checksums, or
// (without `checksums`) by their sizes only. For kNotWhole, `notWholeFile`
// names the first file that is not as named; `sumsText` gets the sums.
SlotCheck CheckSlotCopy(const SharedString& folder, SlotCopy copy, bool checksums,
                        SharedString* notWholeFile = nullptr, std::string* sumsText = nullptr);

// A copy of a slot that a save set aside before it wrote the slot: `file`
// is the file that made it no save (the lone file of a copy that lost the
// other, `missing` then naming that one; or the first file that is not as the
// copy's sums name, `missing` empty), `keptAs` the names its files were set
// aside under (empty when they could not be), `moved` whether every one of
// them went.
struct SlotCopySetAside {
    SharedString file;
    SharedString missing;
    SharedString keptAs;
    bool moved = false;
    bool Happened() const { return !file.IsEmpty(); }
};

// The first of the slot's files (of both copies, their sums and staged files)
// that is there but cannot be read (another user's file, a file the system
// cannot read): true with `why` = '<file>: <reason>'. Such a file is not
// damaged, and no load or save may take it for a missing or damaged one.
bool FindUnreadableSlotFile(const SharedString& folder, std::string* why);

// Saves into the slot folder: the new "save.hxs" (every live record),
// "visual.hxs" (with `writeVisual`; none: an archive without records) and
// their sums are written once, whole, under staged names ('<file>.new') and
// flushed to the disk; when the latest copy is whole, its files get second
// names as the backup (and its sums; a symbolic link in a file's place gets a
// regular file of the bytes it leads to), renamed over the ".bkp" files; then
// the new files are renamed into place, and the folder flushed to the disk
// once. A latest copy stopped among its renames is completed first. False,
// with the file and the system's reason in `error`, when a file could not be
// written whole (a full disk, a folder that cannot be written, a missing
// folder): the slot's files, the backup's too, stay as they were. A latest
// copy that is not whole (cut short) never becomes the backup.
//
// A latest copy that holds only one of its files, or whose files are not
// those its sums name (damaged, or its sums damaged), is no save before this
// one: its files are neither made the backup (which stays the last whole
// save) nor written over. They are set aside first (SetSlotFilesAside), as a
// load sets them aside, and `setAside` (when given) says which file made the
// copy no save and the names its files went under. When they cannot be set
// aside nothing is saved (false). A file of the slot that cannot be read
// (FindUnreadableSlotFile) is neither: nothing is saved (false, the file and
// the reason in `error`), every file stays as it is.
bool SaveSlotFiles(const SharedString& folder, const SlotArchiveFunction& writeVisual,
                   SlotCopySetAside* setAside = nullptr, std::string* error = nullptr);

// For the tests: `stop` is asked before each step of a save (each file
// staged, each rename), numbered from 0; false stops the save there as a
// crash would (nothing is cleaned up). An empty function stops nothing.
void SetSlotSaveStop(std::function<bool(int step)> stop);
// For the tests: the n-th write (from 1) of a slot file's bytes from now on
// fails as on a full disk (errno ENOSPC); 0: none.
void SetSlotWriteFault(int nthWrite);

// For the tests: `fault` is asked with the path of each slot file the
// readability check (FindUnreadableSlotFile) looks at; an errno value other
// than 0 makes the file unreadable for that reason (as EACCES does for another
// user's file, which a test run as root can read). An empty function: the
// system is asked.
void SetSlotReadFault(std::function<int(const std::string& path)> fault);

// For the tests: `stop` is asked before each step of a recovery from now on
// (each rename or removal that sets a copy's files aside, each second name
// and rename that puts the backup in place, the folder's flush), numbered
// from 0 across the calls; once it answers false, that step and every later
// one are not made, as after a crash (nothing is cleaned up). An empty
// function stops nothing.
void SetSlotRecoveryStop(std::function<bool(int step)> stop);

enum class SlotLoad {
    kLoaded,   // both files were read
    kMissing,  // a file is missing: nothing was loaded or torn down
    kDamaged,  // both files exist but one did not read whole
    kRefused,  // not tried: a file of the slot cannot be read, or the game
               // has no definitions to make records from; nothing was
               // read, torn down or set aside
};

// '<folder><name>', with ".bkp" after it for the backup copy.
SharedString SlotFilePath(const SharedString& folder, const char* name,
                          SlotCopy copy = SlotCopy::kLatest);
// Whether both files of the copy exist.
bool SlotFilesExist(const SharedString& folder, SlotCopy copy = SlotCopy::kLatest);
// Whether either copy of the slot holds a file of its pair: false for a slot
// that holds no save at all.
bool SlotHoldsAFile(const SharedString& folder);

// Loads a slot only when both "save.hxs" and "visual.hxs" (or their backup
// copies) exist: the copy is checked against its sums once, a copy stopped
// among its renames completed on the way (its sums renamed in, and each file
// they do not name, or that is not there, beside its staged file that they
// do: the staged files are renamed into place); a copy with sums
// whose files are not those named is kDamaged with nothing read; otherwise
// both archives are read whole, then the records replace the live ones
// (LoadSavedRecords), then "visual.hxs" is read with `readVisual`. For kDamaged, `damagedFile`
// (when given) names the file that did not read; the live records may then be those of the file in
// part, or none at all (only when the records' load itself failed part way).
// kRefused, with the reason in `refusal` (when given), before anything is
// checked or read: while the registry holds no definitions (a save judged
// then would be judged damaged for want of them), and when a file of the slot
// is there but cannot be read (FindUnreadableSlotFile).
SlotLoad LoadSlotFiles(const SharedString& folder, const SlotArchiveFunction& readVisual,
                       SlotCopy copy = SlotCopy::kLatest, SharedString* damagedFile = nullptr,
                       std::string* refusal = nullptr);

// Puts the copy's two files out of the game's way, for a slot that does not
// load: each one that exists is renamed '<file>.damaged' ('<file>.damaged.2',
// '.3', ... when that name is taken), and its sums with them. Nothing of the
// pair is deleted or replaced. `names` (when given) gets the pair's new
// names, separated by ", ". False when a file could not be renamed (it stays
// where it was).
bool SetSlotFilesAside(const SharedString& folder, SlotCopy copy, SharedString* names = nullptr);

// Puts the backup's files in place of the latest ones (after the latest were
// set aside, or lost), so that the slot holds the save before again: second
// names of the backup's files (a copy of the bytes a symbolic link leads to),
// renamed into place the sums first, so the backup stays as it is. Stopped at
// any step, the latest copy holds no file, or is found out by its sums, or is
// completed by the next load from the staged files: the next load takes the
// backup or that whole latest copy.
// False (the reason in `error`) when a file could not be put in place.
bool RestoreSlotBackup(const SharedString& folder, std::string* error = nullptr);

// A slot held in memory: every live record and the world objects' part, as the
// two files would hold them. Taken before a load replaces the live records, so
// that the game can go back to where it was when the load fails part way.
//
// It is taken before every load, even of files whose every record, field and
// value reads: the load makes the records its references name (a make runs
// the record's generation and after-creation step), and whether each later
// reference finds its record depends on what those makes did (a character's
// generation makes and at once destroys a record of another family that its
// item list names; until the next top-level record, a reference to it finds it
// dead and the load fails). No walk over the files' bytes can tell that.
//
// Nor can the running game be taken out of the tables whole, kept while the
// slot loads and put back when the load fails. What a failed load goes back
// to is the load of this snapshot: its records made from their templates
// again, with their generation's random draws, in the order of the save, with
// new world objects and the game record's start-up; kept records would come
// back without any of it. And a load ends the running game before it makes
// the first saved record: the routine threads are cleared, the characters'
// world objects tell their partners that their contacts end (which runs
// their scripts), the model parts drop their engine objects and hand their
// visual ids back to the pool, telling the client. Deleting a kept game after
// the load would do all of that among the loaded game, so the snapshot is
// written before anything of the running game goes.
class SlotSnapshot {
public:
    // Writes the live records (the destroy queue is flushed first) and the
    // world objects' part; false when a part cannot be written.
    bool Take(const SlotArchiveFunction& writeVisual);
    // Replaces the live records by those taken, then reads the world objects'
    // part, as LoadSlotFiles does. kMissing when nothing was taken.
    SlotLoad Restore(const SlotArchiveFunction& readVisual);

private:
    // The two archives as written, read back by Restore.
    std::unique_ptr<Archive> records_;
    std::unique_ptr<Archive> visual_;
};
