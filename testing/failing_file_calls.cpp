/*
 * Swaps the process-wide table of file calls for counting versions that can start failing at a
 * chosen call. The constructor saves the old table and the destructor puts it back, while the
 * counts live in one global that each new instance resets. ForEachFullDiskPoint uses this twice
 * over: one run to count, then one run per counted call.
 */
#include "testing/failing_file_calls.h"

#include <cerrno>

#include <unistd.h>

namespace test_support {

namespace {

// One set of calls at a time: the table the writers use is one.
struct Counting {
    FileCall kind = FileCall::kWrite;
    int failFrom = 0;
    int calls[3] = {};
};
Counting gCounting;

// Counts before it decides, so failed calls are counted too. With kFlush and failFrom 2, the first
// fsync passes, the second and later ones fail, and writes and closes go through.
bool Fails(FileCall kind) {
    const int n = ++gCounting.calls[static_cast<int>(kind)];
    return gCounting.failFrom > 0 && kind == gCounting.kind && n >= gCounting.failFrom;
}

ssize_t FullWrite(int fd, const void* bytes, size_t size) {
    if (Fails(FileCall::kWrite)) {
        errno = ENOSPC;
        return -1;
    }
    return ::write(fd, bytes, size);
}

int FullFsync(int fd) {
    if (Fails(FileCall::kFlush)) {
        errno = ENOSPC;
        return -1;
    }
    return ::fsync(fd);
}

int FullClose(int fd) {
    // Closed before the verdict, so a simulated failure does not leak the descriptor.
    const int result = ::close(fd);
    if (Fails(FileCall::kClose)) {
        errno = ENOSPC;
        return -1;
    }
    return result;
}

}  // namespace

std::string FileCallName(FileCall call) {
    switch (call) {
        case FileCall::kWrite:
            return "write";
        case FileCall::kFlush:
            return "flush to disk";
        case FileCall::kClose:
            return "close";
    }
    return "call";
}

FailingFileCalls::FailingFileCalls(FileCall kind, int failFrom)
    : saved_(platform::win::CurrentFileCalls()) {
    gCounting = Counting{kind, failFrom, {}};
    platform::win::CurrentFileCalls() =
        platform::win::FileCalls{&FullWrite, &FullFsync, &FullClose};
}

FailingFileCalls::~FailingFileCalls() {
    platform::win::CurrentFileCalls() = saved_;
}

int FailingFileCalls::Calls(FileCall kind) const {
    return gCounting.calls[static_cast<int>(kind)];
}

int ForEachFullDiskPoint(const std::function<void()>& setUp, const std::function<void()>& write,
                         const std::function<void(FileCall kind, int n)>& check) {
    int counts[3] = {};
    {
        // This block ends the counting run and restores the real calls before the failing runs
        // begin.
        if (setUp) setUp();
        FailingFileCalls counting(FileCall::kWrite, 0);
        write();
        for (int k = 0; k < 3; ++k)
            counts[k] = counting.Calls(static_cast<FileCall>(k));
    }
    int points = 0;
    for (int k = 0; k < 3; ++k) {
        const auto kind = static_cast<FileCall>(k);
        for (int n = 1; n <= counts[k]; ++n) {
            if (setUp) setUp();
            {
                // The inner scope restores the real calls before check runs, so check can read
                // files normally. A writer with 3 writes, 1 flush and 1 close gives 5 points.
                FailingFileCalls full(kind, n);
                write();
            }
            check(kind, n);
            ++points;
        }
    }
    return points;
}

}  // namespace test_support
