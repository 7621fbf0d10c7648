/*
 * Carries a Stream over a standard I/O file that the constructor opens in one direction, for
 * reading or for writing. A failed write or sync goes through Fail, which sets failed_, and from
 * then on Write, Seek and SyncToDisk refuse. A failed read only answers false and leaves the
 * stream usable. Close does its work once, called by the owner or by the destructor.
 */
#include "foundation/file_stream.h"

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

#include "platform/win/file_service.h"

FileStream::FileStream(const char* path, bool write) : path_(path ? path : ""), write_(write) {
    if (!path) return;
    if (!write) {
        file_ = platform::win::OpenRegularStdioForReading(path, &error_);
        return;
    }
    fd_ = platform::win::OpenRegularForWriting(path, platform::win::WriteOpen::kTruncate, &error_);
    // Standard I/O's buffer gathers the small writes; its writes and its close
    // go through the checked file calls.
    if (fd_ >= 0) file_ = platform::win::StdioOverDescriptor(fd_, "w");
    if (!file_) {
        // A descriptor that opened but got no FILE over it may have left no reason, so one is made
        // here.
        if (fd_ >= 0 && error_.empty()) error_ = "'" + path_ + "': it could not be opened";
        fd_ = -1;
        failed_ = true;
    }
}

FileStream::~FileStream() {
    Close();
}

bool FileStream::Fail(int error) {
    // Later failures often follow from the first, so its reason is not overwritten.
    if (!failed_) {
        error_ = "'" + path_ + "': " +
                 (error != 0 ? platform::win::SystemReason(error)
                             : std::string("it could not be written whole"));
    }
    failed_ = true;
    return false;
}

bool FileStream::Close() {
    if (closed_) return closeResult_;
    closed_ = true;
    if (!file_) return false;
    // A written file's last bytes leave the buffer here.
    errno = 0;
    const bool closed = std::fclose(file_) == 0;
    const int why = errno;
    file_ = nullptr;
    fd_ = -1;
    if (write_ && !closed) Fail(why);
    // A write that failed earlier makes this false even when fclose succeeds; a reader's result
    // ignores fclose.
    closeResult_ = !write_ || !failed_;
    return closeResult_;
}

bool FileStream::SyncToDisk() {
    if (!file_ || !write_ || failed_) return false;
    errno = 0;
    // Must come before fsync, which covers only bytes that have already left the buffer for the
    // descriptor.
    if (std::fflush(file_) != 0) return Fail(errno);
    if (platform::win::CurrentFileCalls().fsync(fd_) == 0) return true;
    Fail(errno);
    // Fail has to run first, because it builds the error_ text passed here.
    return platform::win::NoteWriteFailure(error_);
}

bool FileStream::Write(const void* bytes, int32_t size) {
    if (!file_ || !write_ || size < 0 || failed_) return false;
    if (size == 0) return true;
    // Cleared so that a short write that sets no errno gets Fail's general text, not a stale
    // reason.
    errno = 0;
    if (std::fwrite(bytes, 1, static_cast<size_t>(size), file_) == static_cast<size_t>(size))
        return true;
    return Fail(errno);
}

bool FileStream::Read(void* bytes, int32_t size) {
    if (!file_ || write_ || size < 0) return false;
    if (size == 0) return true;
    return std::fread(bytes, 1, static_cast<size_t>(size), file_) == static_cast<size_t>(size);
}

bool FileStream::ReadItems(void* bytes, int32_t elementSize, int32_t count) {
    int32_t total = 0;
    return StreamItemBytes(elementSize, count, total) && Read(bytes, total);
}

bool FileStream::WriteItems(const void* bytes, int32_t elementSize, int32_t count) {
    int32_t total = 0;
    return StreamItemBytes(elementSize, count, total) && Write(bytes, total);
}

bool FileStream::Seek(int32_t position) {
    if (!file_ || failed_ || position < 0) return false;
    return std::fseek(file_, position, SEEK_SET) == 0;
}

int32_t FileStream::Tell() {
    if (!file_) return 0;
    return static_cast<int32_t>(std::ftell(file_));
}

int32_t FileStream::Size() {
    if (!file_) return 0;
    if (write_) {
        // The file's bytes and those still in the buffer, without a flush.
        struct stat info {};
        if (fstat(fd_, &info) != 0) return Tell();
        // With 4096 bytes in the file and 100 buffered, Tell gives 4196 and wins; after a seek
        // back to 10, the file's own size wins.
        return static_cast<int32_t>(std::max<int64_t>(info.st_size, Tell()));
    }
    const int32_t here = Tell();
    std::fseek(file_, 0, SEEK_END);
    const int32_t end = Tell();
    Seek(here);
    return end;
}
