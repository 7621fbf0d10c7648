#include "testing/temp_folder.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace test_support {

namespace fs = std::filesystem;

TempFolder::TempFolder(const std::string& stem) {
    std::string pattern = (fs::temp_directory_path() / (stem + "_XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw fs::filesystem_error("cannot make a temporary folder", pattern,
                                   std::error_code(errno, std::generic_category()));
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

TempWorkingFolder::TempWorkingFolder(const std::string& stem)
    : TempFolder(stem), previous_(fs::current_path()) {
    fs::current_path(Path());
}

TempWorkingFolder::~TempWorkingFolder() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
}

}  // namespace test_support
