#pragma once
// What happens in a folder while the object lives, in order, from the
// system's notices of the folder (inotify) and the file calls' flush to the
// disk: "made <name>", "removed <name>", "<from> -> <to>" (a rename),
// "open <name>" (with IN_OPEN among `events`), "flush <name>" (a file of the
// folder flushed to the disk) and "flush folder" (the folder's own entries).
// While it lives, the file calls' flush is its own (platform/win's
// CurrentFileCalls); the real calls come back when it goes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

class FolderLog {
public:
    // Throws std::filesystem::filesystem_error when the folder cannot be
    // watched.
    FolderLog(const std::string& folder, uint32_t events);
    ~FolderLog();
    FolderLog(const FolderLog&) = delete;
    FolderLog& operator=(const FolderLog&) = delete;

    // The lines since the last call.
    std::vector<std::string> Take();

private:
    static int Fsync(int fd);
    void Drain();

    static inline FolderLog* current_ = nullptr;
    const std::filesystem::path folder_;
    const int fd_;
    std::string movedFrom_;
    std::vector<std::string> lines_;
};

}  // namespace test_support
