#pragma once
// Reading the lines of a .hxm file with its includes spliced in.
//
// Lines are read in pieces of at most 2046 characters (a longer physical line
// gives several lines); trailing bytes 0..32 are removed and lines left empty
// are dropped. A line whose first character is '@' names a file to include: the
// rest of the line with its blanks collapsed, taken relative to the folder of
// the including file. The included file's lines (its own includes expanded
// relative to its own folder) take the place of the include line.
//
// One load reads and splits each file once, however often it is included (a
// cache by the file's real path); every include site still splices the file's
// lines, as the format says. What a load follows is bounded:
//   - includes nest at most kMaxIncludeNesting levels deep (the file named to
//     the loader is level 0);
//   - at most kMaxIncludedFiles include sites are expanded per load;
//   - the bytes of included lines spliced in (each include site counts the
//     lines of the file it splices) stay within what the files read allow:
//     kIncludedBytesPerByteRead times the bytes of the distinct files read,
//     at least kIncludedBytesFloor and never above kMaxIncludedBytes. A
//     TextLoadBudget shared by several loads (the documents of one folder)
//     counts their reads and splices together.
// Beyond a bound the whole document is refused (no lines at all), with one
// error line naming the file and line where the bound was hit and the bound.
//
// Only regular files are read: an include that names a folder, a device or a
// pipe is refused with an error line and contributes nothing, like an include
// whose file does not exist (which contributes nothing without a word). A file
// that is already being expanded further up the chain of includes is not
// included again (an include cycle ends there, with an error line); the same
// file included twice side by side is spliced twice.
//
// Error lines go to the options' `report`, or to the standard error stream.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

#include "foundation/shared_string.h"

// Longest piece of a physical line that one read delivers.
inline constexpr int kTextLinePieceLength = 2046;
// Deepest include nesting a load follows.
inline constexpr int kMaxIncludeNesting = 64;
// Most include sites one load expands.
inline constexpr int64_t kMaxIncludedFiles = 100000;
// Most bytes of included lines one load splices in (each include site counts
// the lines of the file it splices), however much it read.
inline constexpr int64_t kMaxIncludedBytes = int64_t{256} << 20;
// Bytes of included lines a load may splice for each byte of the files it read
// (each file counted once), and the allowance of a load that read less.
inline constexpr int64_t kIncludedBytesPerByteRead = 4;
inline constexpr int64_t kIncludedBytesFloor = int64_t{256} << 10;

// What the loads that share it have read and spliced: each distinct file read
// (by its real path) adds its size once; each include site adds the bytes of
// the lines it splices.
class TextLoadBudget {
public:
    // Counts a file read; a file counted before adds nothing.
    void Read(const std::string& identity, int64_t bytes);
    // Counts the lines an include site splices; false (and nothing counted)
    // when they would take the spliced bytes past the allowance.
    bool Splice(int64_t bytes);
    // The bytes of included lines the reads so far allow.
    int64_t Allowance() const;
    int64_t ReadBytes() const { return read_; }
    int64_t SplicedBytes() const { return spliced_; }
    // The bound in words, for an error line: "N bytes (4 times the M bytes
    // read, at least F)".
    std::string Describe() const;

private:
    std::unordered_set<std::string> files_;
    int64_t read_ = 0;
    int64_t spliced_ = 0;
};

// What a load meets at an include line, for a caller that words its own
// messages (TextLoadOptions::include).
enum class TextIncludeEvent {
    kNotFollowed,  // includes are not followed: the document is refused
    kMissing,      // no such file: skipped
    kRefused,      // the file may not be read (`detail` says why): skipped
    kCycle,        // the file is already being read further up: skipped
    kTooDeep,      // beyond the nesting bound: the document is refused
    kTooMany,      // beyond the bound on included files: the document is refused
    kTooLarge,     // beyond the bound on included bytes (`detail` says it): refused
};

// Where an include event happened.
struct TextIncludeSite {
    const std::string& document;  // the document path of the including file
    int32_t line;                 // the include line's number in that file
    const std::string& text;      // the include text (blanks collapsed)
    const std::string& path;      // the document path it leads to
    const std::string& detail;    // why a kRefused file may not be read; kTooLarge's bound
};

// How one load reaches its files.
struct TextLoadOptions {
    // The file on disk for a document path (the path given to the load, or an
    // include's path: the including path's folder followed by the include
    // text). It answers "" when there is no such file, and also sets `refusal`
    // when the path may not be read at all (said in the error line). Unset: the
    // path itself, each missing component matched ignoring case.
    std::function<std::string(const std::string& path, std::string* refusal)> locate;
    // Includes must stay beside the including file: an include text with a ".."
    // component or an absolute path ('/' or '\' first, or a drive letter) is
    // refused.
    bool confineIncludes = false;
    // When not empty: a folder that every included file must lie in once links
    // are followed; an absolute include text is then refused too, as with
    // confineIncludes.
    std::string confineRoot;
    // Receives each error line (no line end). Unset: the standard error stream.
    std::function<void(const std::string& line)> report;
    // When set, receives the include events instead of `report` (which then
    // hears of no include line); a missing file is an event too.
    std::function<void(TextIncludeEvent event, const TextIncludeSite& site)> include;
    // False: the first include line refuses the document (kNotFollowed).
    bool followIncludes = true;
    // Lines are read whole, however long, instead of in pieces of
    // kTextLinePieceLength (the file named to the load is then read whole too).
    bool wholeLines = false;
    // The bounds of one load.
    int maxIncludeNesting = kMaxIncludeNesting;
    int64_t maxIncludedFiles = kMaxIncludedFiles;
    // When set, the budget of included bytes this load shares with others
    // (it must outlive the load); unset, the load has a budget of its own.
    TextLoadBudget* budget = nullptr;
};

// The lines of the file with its includes expanded; the empty array when the
// file does not open or the document is refused. Error lines go to the
// standard error stream.
SharedStringArray LoadTextLines(const char* path);
// The same with options. False when the document is refused (a bound was hit,
// or the file named is not a regular file): `lines` is then empty. A missing
// file gives true and no lines.
bool LoadTextLines(const char* path, const TextLoadOptions& options, SharedStringArray& lines);

// The folder part of a document path: every '\' turned into '/', cut after the
// last '/'; "" when the path holds no '/'.
SharedString TextDocumentFolder(const char* path);
