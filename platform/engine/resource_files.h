#pragma once
// The stand-in engine's file service: resource paths are looked up in folders given
// as resource roots (the host's "-rez" folders). Roots are searched from the last
// added to the first, so later roots win. Within a root, each path component that
// does not exist as written is matched without regard to case, so data written for
// a case-blind file system is found. '\' and '/' both separate components; empty
// and "." components are skipped; a path with a ".." component is never found.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/api/file_service.h"

namespace platform::engine {

class ResourceFiles final : public platform::FileService {
public:
    // Adds a root folder. A root that is not a folder (for example a packed archive,
    // which the stand-in does not read) is kept but holds no files.
    void AddRoot(const std::string& folder);
    const std::vector<std::filesystem::path>& Roots() const { return roots_; }

    // The file on disk for a resource path, or nothing when no root holds it.
    std::optional<std::filesystem::path> Resolve(const char* path) const;
    // The file for a resource path that a document's include names: as Resolve,
    // but the path must stay inside the resource roots. An absolute path ('/' or
    // '\' first, or a drive letter), a ".." component, a file that is not a
    // regular file (a folder, a device, a pipe) and a file that lies outside its
    // root once links are followed are refused, with the reason in `refusal`
    // (which stays empty when the path is only not found).
    std::optional<std::filesystem::path> ResolveInclude(const char* path,
                                                        std::string* refusal) const;

    // Opens a resource read-only. 0 and the stream on success; kEngineNotFound for a
    // file that no root holds, kEngineError when it cannot be opened.
    int32_t OpenFile(const char* path, EngineStream** stream) override;

private:
    // Calls visit(root, place) with the place of the path's components in each root
    // that is a folder, later roots first, names matched without regard to case,
    // until visit answers true (so that a path found early costs no look in the
    // other roots).
    void VisitCandidates(const std::vector<std::string>& parts,
                         const std::function<bool(const std::filesystem::path& root,
                                                  const std::filesystem::path& at)>& visit) const;

    std::vector<std::filesystem::path> roots_;
};

}  // namespace platform::engine
