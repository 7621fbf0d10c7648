/*
 * Gives tests scratch folders on disk and fills them with files. A TempFolder owns the folder it
 * makes, from its constructor to its destructor, and Write sends its files through WriteBytes.
 * TempWorkingFolder adds a switch of the process-wide working folder, so two of them alive at once
 * must end in reverse order.
 */
#include "testing/temp_folder.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace test_support {

namespace fs = std::filesystem;

TempFolder::TempFolder(const std::string& stem) {
    std::string pattern = (fs::temp_directory_path() / (stem + "_XXXXXX")).string();
    // mkdtemp replaces the six X characters inside pattern itself, so path_ may be taken from it
    // only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw fs::filesystem_error("cannot make a temporary folder", pattern,
                                   std::error_code(errno, std::generic_category()));
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string TempFolder::Write(const std::string& name, const std::string& text) const {
    const fs::path path = path_ / name;
    WriteBytes(path, text);
    return path.string();
}

void TempFolder::WriteTesterDatabase() const {
    Write("user.txt", "tester\n");
    Write("Users/tester/global.hxm",
          "BEGIN database base\n  STRING Source = src\n  ATOM Flags = INSTALL\nEND\n");
}

TempWorkingFolder::TempWorkingFolder(const std::string& stem)
    : TempFolder(stem), previous_(fs::current_path()) {
    fs::current_path(Path());
}

TempWorkingFolder::~TempWorkingFolder() {
    std::error_code ignored;
    // This body runs before the base destructor, so the process has left the folder by the time it
    // is removed.
    fs::current_path(previous_, ignored);
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so the check below also catches a write that fails only
    // at that point.
    out.close();
    if (!out) {
        throw fs::filesystem_error("cannot write a test file", path,
                                   std::make_error_code(std::errc::io_error));
    }
}

void CopyUnplayedGame(const fs::path& from, const fs::path& to) {
    fs::copy(from, to, fs::copy_options::recursive);
    const fs::path users = to / "Users";
    if (!fs::is_directory(users)) return;
    for (const fs::directory_entry& profile : fs::directory_iterator(users)) {
        const fs::path saves = profile.path() / "Save";
        if (!fs::is_directory(saves)) continue;
        for (const fs::directory_entry& file : fs::directory_iterator(saves))
            fs::remove_all(file.path());
    }
}

}  // namespace test_support
