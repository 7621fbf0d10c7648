#include "platform/win/file_service.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::win {

namespace {

// How many names a replacement tries before it gives up (each taken name is a
// leftover of a writer that died, or one in use by another at this moment).
constexpr int kTemporaryNameTries = 100;

ssize_t RealWrite(int fd, const void* bytes, size_t size) {
    return ::write(fd, bytes, size);
}
int RealFsync(int fd) {
    return ::fsync(fd);
}
int RealClose(int fd) {
    return ::close(fd);
}

std::string Quoted(const char* path) {
    return std::string("'") + (path ? path : "") + "'";
}

// Fills `error` and gives back false; errno is kept.
bool Say(std::string* error, const std::string& text) {
    const int saved = errno;
    if (error) *error = text;
    errno = saved;
    return false;
}

// The folder of a path, for its flush after a rename: "." for a bare name.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Checks that the open descriptor is a regular file; closes it and gives -1
// with the reason otherwise.
int KeepOnlyRegular(int fd, const char* path, std::string* error) {
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        Say(error, Quoted(path) + ": " + SystemReason(saved));
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        Say(error, Quoted(path) + ": not a regular file");
        return -1;
    }
    // The file is a plain file: its reads and writes may block as usual.
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::atomic<unsigned long> gTemporaryCounter{0};

}  // namespace

FileCalls RealFileCalls() {
    return FileCalls{&RealWrite, &RealFsync, &RealClose};
}

FileCalls& CurrentFileCalls() {
    static FileCalls calls = RealFileCalls();
    return calls;
}

std::string SystemReason(int error) {
    return std::strerror(error);
}

WriteFailures& ThreadWriteFailures() {
    thread_local WriteFailures failures;
    return failures;
}

bool NoteWriteFailure(const std::string& reason) {
    WriteFailures& failures = ThreadWriteFailures();
    ++failures.count;
    failures.lastReason = reason;
    return false;
}

int OpenRegularForReading(const char* path, std::string* error) {
    if (!path || !*path) {
        errno = ENOENT;
        Say(error, Quoted(path) + ": " + SystemReason(ENOENT));
        return -1;
    }
    // Without O_NONBLOCK the open of a pipe waits for a writer, for good.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        Say(error, Quoted(path) + ": " + SystemReason(errno));
        return -1;
    }
    return KeepOnlyRegular(fd, path, error);
}

FILE* OpenRegularStdioForReading(const char* path, std::string* error) {
    const int fd = OpenRegularForReading(path, error);
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, "r");
    if (!file) {
        Say(error, Quoted(path) + ": " + SystemReason(errno));
        ::close(fd);
    }
    return file;
}

int OpenRegularForWriting(const char* path, WriteOpen how, std::string* error) {
    std::string reason;
    if (!path || !*path) {
        NoteWriteFailure(Quoted(path) + ": " + SystemReason(ENOENT));
        Say(error, ThreadWriteFailures().lastReason);
        errno = ENOENT;
        return -1;
    }
    // The mode is applied before the type is known, so a truncation waits until
    // the file is known to be regular: a device is never emptied.
    const int mode = how == WriteOpen::kAppend ? O_RDWR | O_APPEND : O_WRONLY;
    const int fd =
        ::open(path, O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | mode, 0666);
    if (fd < 0) {
        const int saved = errno;
        reason = Quoted(path) + ": " +
                 (saved == ELOOP   ? std::string("a symbolic link, not followed")
                  : saved == ENXIO ? std::string("not a regular file")
                                   : SystemReason(saved));
        NoteWriteFailure(reason);
        Say(error, reason);
        errno = saved;
        return -1;
    }
    const int regular = KeepOnlyRegular(fd, path, &reason);
    if (regular < 0) {
        NoteWriteFailure(reason);
        Say(error, reason);
        return -1;
    }
    if (how == WriteOpen::kTruncate && ftruncate(regular, 0) != 0) {
        const int saved = errno;
        ::close(regular);
        NoteWriteFailure(Quoted(path) + ": " + SystemReason(saved));
        Say(error, ThreadWriteFailures().lastReason);
        errno = saved;
        return -1;
    }
    return regular;
}

namespace {

ssize_t CookieRead(void* cookie, char* bytes, size_t size) {
    return ::read(static_cast<int>(reinterpret_cast<intptr_t>(cookie)), bytes, size);
}

ssize_t CookieWrite(void* cookie, const char* bytes, size_t size) {
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(cookie));
    // Standard I/O counts anything short as a failure of the stream.
    return WriteAll(fd, bytes, size) ? static_cast<ssize_t>(size) : -1;
}

int CookieSeek(void* cookie, off64_t* position, int whence) {
    const off_t at = lseek(static_cast<int>(reinterpret_cast<intptr_t>(cookie)), *position, whence);
    if (at < 0) return -1;
    *position = at;
    return 0;
}

int CookieClose(void* cookie) {
    return CloseFile(static_cast<int>(reinterpret_cast<intptr_t>(cookie))) ? 0 : -1;
}

}  // namespace

FILE* StdioOverDescriptor(int fd, const char* mode) {
    if (fd < 0) return nullptr;
    const cookie_io_functions_t calls{&CookieRead, &CookieWrite, &CookieSeek, &CookieClose};
    FILE* file = fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(fd)), mode, calls);
    if (!file) ::close(fd);
    return file;
}

bool WriteAll(int fd, const void* bytes, size_t size, std::string* error) {
    const auto* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = CurrentFileCalls().write(fd, at, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write that takes nothing without an error is a full disk too.
            const int why = written < 0 ? errno : ENOSPC;
            NoteWriteFailure(SystemReason(why));
            Say(error, SystemReason(why));
            errno = why;
            return false;
        }
        at += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool CloseFile(int fd, std::string* error) {
    if (fd < 0) return Say(error, SystemReason(EBADF));
    // After a failed close the descriptor is gone too (Linux): no retry.
    if (CurrentFileCalls().close(fd) == 0) return true;
    const int why = errno;
    NoteWriteFailure(SystemReason(why));
    return Say(error, SystemReason(why));
}

// ---------------------------------------------------------------------------
// FileReplacement

FileReplacement::FileReplacement(const char* path) : path_(path ? path : "") {
    if (path_.empty()) {
        Fail("cannot write " + Quoted(path_.c_str()), ENOENT);
        return;
    }
    // Never follow a link here (lstat): a link in the path's place is replaced
    // by the rename itself, while a pipe or a device would become a plain file
    // (run as root over "/dev/null", the machine's own).
    struct stat existing {};
    if (lstat(path_.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) &&
        !S_ISLNK(existing.st_mode)) {
        error_ = "cannot replace " + Quoted(path_.c_str()) + ": not a regular file";
        NoteWriteFailure(error_);
        return;
    }
    const std::string base = path_ + "." + std::to_string(static_cast<long>(getpid())) + "-";
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        temporary_ = base + std::to_string(++gTemporaryCounter) + ".tmp";
        fd_ = ::open(temporary_.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd_ >= 0) return;
        if (errno != EEXIST) break;
    }
    const int why = errno;
    const std::string tried = temporary_;
    temporary_.clear();
    Fail("cannot create " + Quoted(tried.c_str()), why);
}

FileReplacement::~FileReplacement() {
    if (!committed_) Abandon();
}

bool FileReplacement::Fail(const std::string& what, int error) {
    error_ = what + ": " + SystemReason(error);
    return NoteWriteFailure(error_);
}

bool FileReplacement::Sync() {
    if (synced_) return true;
    if (fd_ < 0) {
        if (error_.empty()) error_ = "cannot write " + Quoted(path_.c_str());
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    if (CurrentFileCalls().fsync(fd) != 0) {
        const int why = errno;
        ::close(fd);
        return Fail("cannot write " + Quoted(path_.c_str()), why);
    }
    if (CurrentFileCalls().close(fd) != 0)
        return Fail("cannot write " + Quoted(path_.c_str()), errno);
    synced_ = true;
    return true;
}

bool FileReplacement::Commit() {
    return Rename() && FlushFolder();
}

bool FileReplacement::Rename() {
    if (committed_) return true;
    if (!Sync()) return false;
    if (::rename(temporary_.c_str(), path_.c_str()) != 0)
        return Fail("cannot replace " + Quoted(path_.c_str()), errno);
    committed_ = true;
    return true;
}

bool FlushFolderToDisk(const std::string& folder, std::string* error) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return true;
    const bool flushed = CurrentFileCalls().fsync(descriptor) == 0 || errno == EINVAL ||
                         errno == ENOTSUP || errno == EROFS;
    const int why = errno;
    ::close(descriptor);
    if (!flushed) Say(error, SystemReason(why));
    return flushed;
}

bool FileReplacement::FlushFolder() {
    if (!committed_) return false;
    // The rename itself reaches the disk with the folder; the file is whole in
    // place by now, but a failed flush is a failure all the same.
    std::string reason;
    if (FlushFolderToDisk(FolderOf(path_), &reason)) return true;
    error_ =
        Quoted(path_.c_str()) + " was replaced, but its folder was not flushed to disk: " + reason;
    return NoteWriteFailure(error_);
}

void FileReplacement::Abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty() && !committed_) ::unlink(temporary_.c_str());
    synced_ = false;
    temporary_.clear();
}

bool ReplaceFile(const char* path, const std::function<bool(const char* temporary)>& write,
                 std::string* error) {
    FileReplacement replacement(path);
    if (!replacement.IsOpen()) return Say(error, replacement.Error());
    const unsigned long failedBefore = ThreadWriteFailures().count;
    const bool written = write && write(replacement.Temporary());
    const WriteFailures& failures = ThreadWriteFailures();
    if (!written || failures.count != failedBefore) {
        std::string why = "cannot write " + Quoted(path);
        if (failures.count != failedBefore) why += ": " + failures.lastReason;
        return Say(error, why);
    }
    if (!replacement.Commit()) return Say(error, replacement.Error());
    return true;
}

}  // namespace platform::win
