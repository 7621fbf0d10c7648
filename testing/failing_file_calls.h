#pragma once
// A full disk for tests: while a FailingFileCalls lives, the checked file calls
// of every writer (platform/win/file_service.h) are counted, and from the n-th
// call of one kind on, every call of that kind fails with ENOSPC, "No space left
// on device", as on a disk that has filled up. A failed close still closes the
// file, as the system's does.
//
// ForEachFullDiskPoint runs a writer once to count its calls, then once more for
// every call of every kind, with the disk full from that call on.

#include <functional>
#include <string>

#include "platform/win/file_service.h"

namespace test_support {

enum class FileCall { kWrite, kFlush, kClose };
// "write", "flush to disk", "close".
std::string FileCallName(FileCall call);

class FailingFileCalls {
public:
    // `failFrom` 0 counts only.
    FailingFileCalls(FileCall kind, int failFrom);
    ~FailingFileCalls();
    FailingFileCalls(const FailingFileCalls&) = delete;
    FailingFileCalls& operator=(const FailingFileCalls&) = delete;

    // The calls of a kind seen so far.
    int Calls(FileCall kind) const;

private:
    platform::win::FileCalls saved_;
};

// Runs `write` with nothing failing to count its calls, then for each kind and
// each n from 1 to that kind's count runs `setUp`, then `write` with the disk
// full from the n-th call of that kind, then `check` with the kind and n (a
// test's EXPECTs go there, naming the point). The number of points run.
int ForEachFullDiskPoint(const std::function<void()>& setUp, const std::function<void()>& write,
                         const std::function<void(FileCall kind, int n)>& check);

}  // namespace test_support
