#pragma once
// Temporary folders for tests: a fresh folder of its own under the system's
// temporary folder (unique, so tests may run side by side in several processes),
// removed with everything in it when the object goes.

#include <filesystem>
#include <string>
#include <string_view>

namespace test_support {

class TempFolder {
public:
    // Makes "<temporary folder>/<stem>_XXXXXX"; throws std::filesystem::filesystem_error
    // when it cannot.
    explicit TempFolder(const std::string& stem = "duskwold");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The path of a file or folder inside, as text.
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    // Writes a file inside (a relative path; its folders are made as needed) with
    // exactly that text, and returns its path as text. Throws
    // std::filesystem::filesystem_error when it cannot.
    std::string Write(const std::string& name, const std::string& text) const;
    // Writes the user "tester" ("user.txt") and its one database "base", read
    // from the folder "src" inside and installed ("Users/tester/global.hxm"):
    // the start of a game folder for the tests that load records.
    void WriteTesterDatabase() const;

private:
    std::filesystem::path path_;
};

// A temporary folder that is the current working folder for the object's life: the
// working folder it replaced comes back before the folder is removed. For code that
// reads and writes its files relative to the working folder.
class TempWorkingFolder : public TempFolder {
public:
    explicit TempWorkingFolder(const std::string& stem = "duskwold");
    ~TempWorkingFolder();

private:
    std::filesystem::path previous_;
};

// Writes a file with exactly these bytes (an existing file is replaced), making
// its folders as needed. Throws std::filesystem::filesystem_error when it cannot.
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);

// Copies a built game folder, with everything in it, into `to` as a game never
// played: the saves a play left in a profile's save folder ("Users/<profile>/Save")
// stay behind, the folders themselves are copied. Throws
// std::filesystem::filesystem_error when it cannot.
void CopyUnplayedGame(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace test_support
