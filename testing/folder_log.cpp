/*
 * Merges two sources into one ordered list of lines: inotify events read from a non-blocking
 * descriptor, and flushes caught by a replacement fsync. The replacement reads the waiting events
 * before it adds its own line, so a flush stands after the changes that preceded it. It is a
 * static function and finds its object through current_, so only one log may live at a time.
 */
#include "testing/folder_log.h"

#include <limits.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/win/file_service.h"

namespace fs = std::filesystem;

namespace test_support {

FolderLog::FolderLog(const std::string& folder, uint32_t events)
    : folder_(fs::canonical(folder)), fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0 || inotify_add_watch(fd_, folder_.c_str(), events) < 0) {
        // errno is kept before close(), which may overwrite it.
        const std::error_code error(errno, std::generic_category());
        if (fd_ >= 0) close(fd_);
        throw fs::filesystem_error("the folder cannot be watched", folder_, error);
    }
    current_ = this;
    platform::win::CurrentFileCalls().fsync = &Fsync;
}

FolderLog::~FolderLog() {
    platform::win::CurrentFileCalls() = platform::win::RealFileCalls();
    current_ = nullptr;
    close(fd_);
}

std::vector<std::string> FolderLog::Take() {
    Drain();
    return std::move(lines_);
}

int FolderLog::Fsync(int fd) {
    current_->Drain();
    char target[PATH_MAX] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink() adds no terminator, so the returned length bounds the text; a failure leaves an
    // empty path.
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    const fs::path path(std::string(target, length > 0 ? static_cast<size_t>(length) : 0));
    current_->lines_.push_back(path == current_->folder_ ? "flush folder"
                               : path.parent_path() == current_->folder_
                                   ? "flush " + path.filename().string()
                                   : "flush " + path.string());
    return fsync(fd);
}

void FolderLog::Drain() {
    alignas(inotify_event) char buffer[16384];
    ssize_t got = 0;
    while ((got = read(fd_, buffer, sizeof buffer)) > 0) {
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // Records vary in size: a 16-byte header with a len of 16 moves on by 32, padding
            // after the name included.
            at += sizeof(inotify_event) + event->len;
            // The folder's own events (its opening) have no name.
            if (event->len == 0) continue;
            const std::string name = event->name;
            if (event->mask & IN_CREATE) lines_.push_back("made " + name);
            if (event->mask & IN_DELETE) lines_.push_back("removed " + name);
            if (event->mask & IN_OPEN) lines_.push_back("open " + name);
            // A rename comes as two events; the old name waits here for the second.
            if (event->mask & IN_MOVED_FROM) movedFrom_ = name;
            if (event->mask & IN_MOVED_TO) lines_.push_back(movedFrom_ + " -> " + name);
        }
    }
}

}  // namespace test_support
