/*
 * Gives readers their input as a file on disk or as a stream over memory. Files written to the
 * scratch folder stay between runs unless a target removes them. Split parts and BytesFile only
 * view the caller's bytes, which must outlive them.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace fuzz {

namespace {

struct Scratch {
    std::string path;
    Scratch() {
        // In memory where the system offers it: a target writes its input to a file
        // for every run.
        std::error_code error;
        fs::path base = "/dev/shm";
        if (!fs::is_directory(base, error) || access(base.c_str(), W_OK) != 0) {
            base = fs::temp_directory_path(error);
            if (error) base = "/tmp";
        }
        std::string pattern = (base / "duskwold_fuzz_XXXXXX").string();
        // mkdtemp replaces the X's inside `pattern` itself, so `path` is taken from it afterwards.
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
    }
    ~Scratch() {
        std::error_code error;
        fs::remove_all(path, error);
    }
};

}  // namespace

const std::string& ScratchFolder() {
    static Scratch scratch;
    return scratch.path;
}

std::string WriteScratchFile(const std::string& relative, std::string_view bytes) {
    const std::string path = ScratchFolder() + "/" + relative;
    FILE* out = std::fopen(path.c_str(), "wb");
    // Folders are made only after a failed open, so later runs on the same path skip that step.
    if (out == nullptr) {
        std::error_code error;
        fs::create_directories(fs::path(path).parent_path(), error);
        out = std::fopen(path.c_str(), "wb");
        if (out == nullptr) std::abort();
    }
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    return path;
}

std::vector<std::string_view> SplitInput(const uint8_t* data, size_t size, char separator,
                                         size_t most) {
    std::vector<std::string_view> parts;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    // Keeps room for the last part: with `most` 2, "a,b,c" cut at commas gives "a" and "b,c".
    while (parts.size() + 1 < most) {
        const size_t at = all.find(separator, start);
        if (at == std::string_view::npos) break;
        parts.push_back(all.substr(start, at - start));
        start = at + 1;
    }
    // Added even when nothing is left, so an empty input gives one empty part and parts[0] exists.
    parts.push_back(all.substr(start));
    return parts;
}

int32_t BytesFile::Read(void* bytes, int32_t n) {
    if (n <= 0) return 0;
    // `at_` never passes the size, so the subtraction cannot wrap; at 8 of 10 bytes, asking for 5
    // gives 2.
    const size_t count = std::min(static_cast<size_t>(n), bytes_.size() - at_);
    if (count > 0) std::memcpy(bytes, bytes_.data() + at_, count);
    at_ += count;
    return static_cast<int32_t>(count);
}

int32_t BytesFile::Seek(int32_t offset, int32_t origin) {
    // Summed in 64 bits, so a large offset cannot overflow before the range check.
    int64_t target = offset;
    if (origin == kSeekCurrent)
        target += static_cast<int64_t>(at_);
    else if (origin == kSeekEnd)
        target += static_cast<int64_t>(bytes_.size());
    else if (origin != kSeekStart)
        return -1;
    // The end itself is a valid position; a refused seek leaves `at_` unchanged.
    if (target < 0 || target > static_cast<int64_t>(bytes_.size())) return -1;
    at_ = static_cast<size_t>(target);
    return 0;
}

}  // namespace fuzz
