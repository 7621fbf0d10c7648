/*
 * Wraps one stdio stream behind integer results. Open closes the previous stream, picks the
 * opening call by mode and sets open_ once a stream exists; the other operations test open_ before
 * they touch file_. Close clears both, so an object can be opened again.
 */
#include "foundation/wfile.h"

#include <cstring>

#include <unistd.h>

#include "platform/win/file_service.h"

namespace {

// The standard I/O modes of kModeRead, kModeWrite and kModeAppend.
constexpr const char* kModeTexts[] = {"rb", "wb", "ab+"};

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

}  // namespace

// The result of Open is dropped here; IsOpen tells whether it worked.
WFile::WFile(const char* name, int32_t mode) : name_(name) {
    Open(name, mode);
}

WFile::~WFile() {
    Close();
}

int32_t WFile::Open(const char* path, int32_t mode) {
    Close();
    // The mode is stored even when the open then fails.
    mode_ = mode;
    // The range test also keeps the index into kModeTexts valid.
    if (mode < kModeRead || mode > kModeAppend || !path) return 1;
    // Only a regular file opens, and never by blocking on a pipe; one written is
    // never reached through a symbolic link (see platform/win/file_service.h).
    if (mode == kModeRead) {
        file_ = platform::win::OpenRegularStdioForReading(path);
    } else {
        const int fd = platform::win::OpenRegularForWriting(
            path, mode == kModeWrite ? platform::win::WriteOpen::kTruncate
                                     : platform::win::WriteOpen::kAppend);
        // A written file's writes and close go through the checked calls.
        if (fd >= 0) file_ = platform::win::StdioOverDescriptor(fd, kModeTexts[mode]);
    }
    // file_ was null on entry, so a negative descriptor ends here too.
    if (!file_) return 1;
    open_ = true;
    return 0;
}

int32_t WFile::Close() {
    if (!open_) return 1;
    // The last flush of a written file happens here.
    const bool closed = std::fclose(file_) == 0;
    // The stream is gone after fclose even when that reports failure, so the state is cleared
    // either way.
    file_ = nullptr;
    open_ = false;
    return closed ? 0 : 1;
}

int32_t WFile::Write(const void* bytes, int32_t n) {
    if (!open_) return -1;
    if (n <= 0) return 0;
    return static_cast<int32_t>(std::fwrite(bytes, 1, static_cast<size_t>(n), file_));
}

int32_t WFile::Read(void* bytes, int32_t n) {
    if (!open_) return -1;
    if (n <= 0) return 0;
    return static_cast<int32_t>(std::fread(bytes, 1, static_cast<size_t>(n), file_));
}

// A blank line gives 0 as well, so 0 alone does not mean the end. A line longer than max - 1
// arrives in pieces over several calls.
int32_t WFile::ReadLine(char* buffer, int32_t max) {
    if (!buffer || max < 1) return 0;
    if (!open_ || !std::fgets(buffer, max, file_)) {
        buffer[0] = '\0';
        return 0;
    }
    int32_t length = static_cast<int32_t>(std::strlen(buffer));
    // "ab\r\n" shrinks from 4 to 2 characters; a third line-end character would stay.
    for (int k = 0; k < 2 && length > 0 && IsLineEnd(buffer[length - 1]); ++k) {
        buffer[--length] = '\0';
    }
    return length;
}

// Measures by seeking to the end and back. A successful seek clears the stream's end-of-file mark,
// so IsEof can change from 1 to 0.
int32_t WFile::GetSize() {
    if (!open_) return -1;
    const int32_t here = Tell();
    Seek(0, kSeekEnd);
    const int32_t size = Tell();
    Seek(here, kSeekStart);
    return size;
}

int32_t WFile::Tell() {
    if (!open_) return -1;
    return static_cast<int32_t>(std::ftell(file_));
}

// The mark is set by a read that runs into the end, not by merely standing behind the last byte.
int32_t WFile::IsEof() {
    if (!open_) return 0;
    return std::feof(file_) ? 1 : 0;
}

int32_t WFile::Seek(int32_t offset, int32_t origin) {
    if (!open_) return -1;
    const int whence = origin == kSeekCurrent ? SEEK_CUR : origin == kSeekEnd ? SEEK_END : SEEK_SET;
    return std::fseek(file_, offset, whence) == 0 ? 0 : -1;
}

// Hands stdio's buffered bytes to the system; it does not wait for the disk.
int32_t WFile::Flush() {
    if (!open_) return -1;
    return std::fflush(file_) == 0 ? 0 : -1;
}
