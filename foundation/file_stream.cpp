#include "foundation/file_stream.h"

#include <algorithm>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/win/file_service.h"

namespace {

// The write buffer: an archive writes a save in values of a few bytes.
constexpr size_t kWriteBuffer = 64 * 1024;

}  // namespace

FileStream::FileStream(const char* path, bool write) : path_(path ? path : ""), write_(write) {
    if (!path) return;
    if (write) {
        fd_ = platform::win::OpenRegularForWriting(path, platform::win::WriteOpen::kTruncate,
                                                   &error_);
        if (fd_ >= 0) {
            buffer_ = std::make_unique<char[]>(kWriteBuffer);
        } else {
            failed_ = true;
        }
        return;
    }
    file_ = platform::win::OpenRegularStdioForReading(path, &error_);
}

FileStream::~FileStream() {
    Close();
}

bool FileStream::Fail(const std::string& reason) {
    if (!failed_) error_ = "'" + path_ + "': " + reason;
    failed_ = true;
    return false;
}

bool FileStream::FlushBuffer() {
    if (buffered_ == 0) return true;
    std::string reason;
    const bool written = platform::win::WriteAll(fd_, buffer_.get(), buffered_, &reason);
    if (written) flushed_ += static_cast<int64_t>(buffered_);
    buffered_ = 0;
    return written || Fail(reason);
}

bool FileStream::Close() {
    if (closed_) return closeResult_;
    closed_ = true;
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
        closeResult_ = true;
        return true;
    }
    if (fd_ < 0) return false;
    bool ok = !failed_ && FlushBuffer();
    std::string reason;
    if (!platform::win::CloseFile(fd_, &reason)) ok = Fail(reason);
    fd_ = -1;
    buffer_.reset();
    closeResult_ = ok && !failed_;
    return closeResult_;
}

bool FileStream::Write(const void* bytes, int32_t size) {
    if (fd_ < 0 || !write_ || size < 0 || failed_) return false;
    if (size == 0) return true;
    const auto* from = static_cast<const char*>(bytes);
    auto left = static_cast<size_t>(size);
    while (left > 0) {
        if (buffered_ == kWriteBuffer && !FlushBuffer()) return false;
        const size_t take = std::min(left, kWriteBuffer - buffered_);
        std::memcpy(buffer_.get() + buffered_, from, take);
        buffered_ += take;
        from += take;
        left -= take;
    }
    return true;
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
    if (file_) return std::fseek(file_, position, SEEK_SET) == 0;
    if (fd_ < 0 || failed_ || position < 0 || !FlushBuffer()) return false;
    if (lseek(fd_, position, SEEK_SET) < 0) return false;
    flushed_ = position;
    return true;
}

int32_t FileStream::Tell() {
    if (file_) return static_cast<int32_t>(std::ftell(file_));
    if (fd_ < 0) return 0;
    return static_cast<int32_t>(flushed_ + static_cast<int64_t>(buffered_));
}

int32_t FileStream::Size() {
    if (file_) {
        const int32_t here = Tell();
        std::fseek(file_, 0, SEEK_END);
        const int32_t end = Tell();
        Seek(here);
        return end;
    }
    if (fd_ < 0) return 0;
    struct stat info {};
    if (fstat(fd_, &info) != 0) return Tell();
    return static_cast<int32_t>(std::max<int64_t>(info.st_size, Tell()));
}
