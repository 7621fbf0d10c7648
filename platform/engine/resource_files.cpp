/*
 * Turns resource paths into files on disk and opens them as read-only streams. A path is first
 * split into components, then joined to each root folder in turn until one of them yields an
 * answer. Plain lookups take the first regular file found, while lookups for includes also check
 * where the file really lies and can end the search with a refusal. Opened files are handed out as
 * streams that the caller must release.
 */
#include "platform/engine/resource_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/engine/api/engine_types.h"
#include "platform/win/files.h"

namespace platform::engine {

namespace fs = std::filesystem;

namespace {

// Splits a resource path into its components; false for a path that may not be
// looked up (null, or with a ".." component).
bool SplitPath(const char* path, std::vector<std::string>* parts) {
    if (path == nullptr) return false;
    std::string part;
    // Ends one component. The last one has no separator behind it, so flush runs once more after
    // the loop. 'Props\.//Crate.dtx' gives Props and Crate.dtx; a path with no component left,
    // such as './', gives false.
    auto flush = [&]() {
        if (part == "..") return false;
        if (!part.empty() && part != ".") parts->push_back(part);
        part.clear();
        return true;
    };
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') {
            if (!flush()) return false;
        } else {
            part += *p;
        }
    }
    return flush() && !parts->empty();
}

// Owns the open file: Release closes it and deletes the stream, and the private destructor keeps
// other code from deleting a DiskStream directly or placing one on the stack.
class DiskStream final : public platform::EngineStream {
public:
    explicit DiskStream(std::FILE* file) : file_(file) {}

    void Release() override {
        std::fclose(file_);
        delete this;
    }
    int32_t Read(void* bytes, uint32_t n) override {
        std::size_t got = std::fread(bytes, 1, n, file_);
        if (got == n) return static_cast<int32_t>(kEngineOk);
        // A short read still fills the whole buffer: 10 bytes asked for with 6 left gives those 6,
        // four zeros and kEngineError.
        std::memset(static_cast<char*>(bytes) + got, 0, n - got);
        return static_cast<int32_t>(kEngineError);
    }
    int32_t Write(const void*, uint32_t) override { return static_cast<int32_t>(kEngineError); }
    int32_t SeekTo(uint32_t position) override {
        return std::fseek(file_, static_cast<long>(position), SEEK_SET) == 0
                   ? static_cast<int32_t>(kEngineOk)
                   : static_cast<int32_t>(kEngineError);
    }
    int32_t GetPos(uint32_t* position) override {
        long at = std::ftell(file_);
        if (at < 0 || position == nullptr) return static_cast<int32_t>(kEngineError);
        *position = static_cast<uint32_t>(at);
        return static_cast<int32_t>(kEngineOk);
    }
    int32_t GetLen(uint32_t* length) override {
        long at = std::ftell(file_);
        if (at < 0 || length == nullptr || std::fseek(file_, 0, SEEK_END) != 0) {
            return static_cast<int32_t>(kEngineError);
        }
        // The length is found by going to the end, so the position saved in 'at' is put back and
        // the next Read goes on from where it was.
        long end = std::ftell(file_);
        std::fseek(file_, at, SEEK_SET);
        if (end < 0) return static_cast<int32_t>(kEngineError);
        *length = static_cast<uint32_t>(end);
        return static_cast<int32_t>(kEngineOk);
    }

private:
    ~DiskStream() = default;
    std::FILE* file_;
};

}  // namespace

void ResourceFiles::AddRoot(const std::string& folder) {
    roots_.emplace_back(folder);
}

std::optional<fs::path> ResourceFiles::Resolve(const char* path) const {
    std::vector<std::string> parts;
    if (!SplitPath(path, &parts)) return std::nullopt;
    std::optional<fs::path> found;
    VisitCandidates(parts, [&found](const fs::path&, const fs::path& at) {
        // With an error code the check does not throw; a failure counts as not found and the next
        // root is tried.
        std::error_code error;
        if (!fs::is_regular_file(at, error)) return false;
        found = at;
        return true;
    });
    return found;
}

void ResourceFiles::VisitCandidates(
    const std::vector<std::string>& parts,
    const std::function<bool(const fs::path& root, const fs::path& at)>& visit) const {
    for (auto root = roots_.rbegin(); root != roots_.rend(); ++root) {
        std::error_code error;
        if (!fs::is_directory(*root, error)) continue;
        fs::path wanted = *root;
        for (const std::string& part : parts)
            wanted /= part;
        // Resource paths were authored without regard to case.
        if (visit(*root, platform::win::ResolvePathCase(wanted.string().c_str()))) return;
    }
}

std::optional<fs::path> ResourceFiles::ResolveInclude(const char* path,
                                                      std::string* refusal) const {
    auto refuse = [&](const std::string& why) {
        if (refusal != nullptr) *refusal = why;
    };
    if (path == nullptr) return std::nullopt;
    const std::string text = path;
    const bool drive = text.size() >= 2 && text[1] == ':' &&
                       ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
    // This has to come before the split, which drops leading separators: '/etc/x' would otherwise
    // become the components etc and x and be looked up inside the roots.
    if (text.empty() || text[0] == '/' || text[0] == '\\' || drive) {
        refuse("it is an absolute path, not a resource path");
        return std::nullopt;
    }
    std::vector<std::string> parts;
    if (!SplitPath(path, &parts)) {
        refuse("it leads out of the resource folders ('..')");
        return std::nullopt;
    }
    std::optional<fs::path> found;
    VisitCandidates(parts, [&](const fs::path& root, const fs::path& at) {
        std::error_code error;
        // status follows links, so a link to a folder is judged as a folder. A refusal below
        // answers true and thereby ends the search: the remaining roots are not tried for that
        // path.
        const fs::file_status status = fs::status(at, error);
        if (error || !fs::exists(status)) return false;
        if (!fs::is_regular_file(status)) {
            refuse("'" + at.string() + "' is not a regular file");
            return true;
        }
        // Links inside a root may point anywhere: the real file must be inside.
        const fs::path real = fs::canonical(at, error);
        const fs::path realRoot = fs::canonical(root, error);
        if (error) return false;
        // The closing separator keeps a sibling folder out: with the root /data/rez, a file in
        // /data/rez2 would match the bare prefix.
        const std::string inside = realRoot.string() + "/";
        if (real.string().compare(0, inside.size(), inside) != 0) {
            refuse("'" + at.string() + "' lies outside the resource folder '" + root.string() +
                   "'");
            return true;
        }
        found = at;
        return true;
    });
    return found;
}

int32_t ResourceFiles::OpenFile(const char* path, EngineStream** stream) {
    if (stream == nullptr) return static_cast<int32_t>(kEngineInvalidParams);
    *stream = nullptr;
    std::optional<fs::path> file = Resolve(path);
    if (!file) return static_cast<int32_t>(kEngineNotFound);
    // The stream made below takes over this handle; the caller ends both with Release.
    std::FILE* handle = std::fopen(file->c_str(), "rb");
    if (handle == nullptr) return static_cast<int32_t>(kEngineError);
    *stream = new DiskStream(handle);
    return static_cast<int32_t>(kEngineOk);
}

}  // namespace platform::engine
