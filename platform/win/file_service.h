#pragma once
// The file calls every writer of the game, the launcher and the tools shares,
// written over POSIX: opening a file only when it is a regular file and without
// ever blocking (a pipe or a device in place of a file is refused, never waited
// on), writing, flushing and closing with every result checked, and replacing a
// file whole through a temporary file beside it.
//
// The write, flush-to-disk and close calls go through one table (FileCalls) that
// tests replace, to make the n-th call fail as a full disk does. Failures come
// back as false with the system's reason (strerror) in a text.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

#include <sys/types.h>

namespace platform::win {

// The system calls behind every checked write. The real ones by default.
struct FileCalls {
    ssize_t (*write)(int fd, const void* bytes, size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
};
// The table in use; a test sets its entries and puts the real ones back with
// RealFileCalls().
FileCalls& CurrentFileCalls();
FileCalls RealFileCalls();

// The system's text for an errno value ("No space left on device").
std::string SystemReason(int error);

// How a file is opened for writing.
enum class WriteOpen {
    kTruncate,  // created when missing, emptied when there
    kAppend,    // created when missing, written at its end (and readable)
};

// Opens the file for reading: the descriptor, or -1 with `error` set. A path
// that names anything but a regular file (a pipe, a device, a folder) is
// refused at once, without blocking: "not a regular file". A symbolic link is
// followed.
int OpenRegularForReading(const char* path, std::string* error = nullptr);
// OpenRegularForReading as a standard I/O file ("r"); null when refused.
FILE* OpenRegularStdioForReading(const char* path, std::string* error = nullptr);
// Opens the file for writing, never through a symbolic link (a link in its
// place is refused) and never blocking: -1 with `error` for a link, a pipe, a
// device or a folder, or when the open fails.
int OpenRegularForWriting(const char* path, WriteOpen how, std::string* error = nullptr);

// A standard I/O file over the open descriptor (fopen's mode text), whose
// writes and close go through CurrentFileCalls() and are counted when they
// fail. Null, with the descriptor closed, when it cannot be made.
FILE* StdioOverDescriptor(int fd, const char* mode);

// Writes all the bytes (a short write is continued); false with the reason.
bool WriteAll(int fd, const void* bytes, size_t size, std::string* error = nullptr);
// Closes the descriptor; false with the reason (the last flush of some file
// systems fails here). The descriptor is gone either way.
bool CloseFile(int fd, std::string* error = nullptr);

// Writes that failed on this thread (a write, a flush or a close of a file open
// for writing, or an open for writing), with the reason of the last one. A
// caller that hands a file name to other code learns from a change of the count
// that a write in there failed, even one whose result that code dropped.
struct WriteFailures {
    unsigned long count = 0;
    std::string lastReason;
};
WriteFailures& ThreadWriteFailures();
// Counts a failure with its reason; gives back false for the caller to return.
bool NoteWriteFailure(const std::string& reason);

// Flushes a folder's entries (the renames made in it) to the disk; true also
// where the folder cannot be opened or the file system has no such flush.
// False with the system's reason when the flush failed.
bool FlushFolderToDisk(const std::string& folder, std::string* error = nullptr);

// One file being replaced whole. The constructor makes a temporary file of a
// name no other writer uses ('<path>.<process>-<n>.tmp', created exclusively in
// the path's folder). Whoever writes it does so under Temporary(); Sync()
// flushes it to the disk and closes it; Commit() renames it over the path and
// flushes the folder. Until Commit() succeeds the path keeps what it held, and
// the temporary file is removed when the object goes without a commit.
//
// A path that names a symbolic link has the link replaced, never followed; one
// that names anything but a regular file or a link (a pipe, a device, a
// folder) is refused: nothing is made and Error() says "not a regular file".
class FileReplacement {
public:
    explicit FileReplacement(const char* path);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Whether the temporary file was made.
    bool IsOpen() const { return fd_ >= 0 || synced_; }
    const char* Temporary() const { return temporary_.c_str(); }
    // Its descriptor while open, for a writer that writes it directly (the
    // replacement closes it).
    int Descriptor() const { return fd_; }
    // Flushes the temporary file to the disk and closes it; false with
    // Error() on any failure.
    bool Sync();
    // Sync() when not done yet, then the rename over the path and the flush of
    // the folder. False with Error() when any step fails; a failure before the
    // rename leaves the path as it was.
    bool Commit();
    // Commit() in two steps, for several files of one folder that take their
    // names together: Sync() and the rename; then the folder's flush.
    bool Rename();
    bool FlushFolder();
    // Removes the temporary file (also done by the destructor without a
    // commit).
    void Abandon();
    // Why the last step failed, with the path and the system's reason.
    const std::string& Error() const { return error_; }

private:
    bool Fail(const std::string& what, int error);

    std::string path_;
    std::string temporary_;
    std::string error_;
    int fd_ = -1;
    bool synced_ = false;
    bool committed_ = false;
};

// A whole file replacement: `write` writes the file under the temporary name
// (a name of FileReplacement); the file then takes the path's name if `write`
// answered true and no write on this thread failed meanwhile. False otherwise,
// with the path left as it was, the temporary file removed, and `error` (when
// given) saying what failed and why.
bool ReplaceFile(const char* path, const std::function<bool(const char* temporary)>& write,
                 std::string* error = nullptr);

}  // namespace platform::win
