#pragma once
// The launcher's files: every path is the program folder followed by a relative path
// such as "settings\Buttons.lng" ('\' and '/' both separate, and each component is
// matched on disk without regard to case), and text files are lists of lines.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

class ProgramFolder {
public:
    explicit ProgramFolder(std::string root);
    // The folder of the running program (from /proc/self/exe); "." when unknown.
    static ProgramFolder OfThisProgram();

    const std::string& Root() const { return root_; }
    // The path on disk of a relative path: components that exist in another case are
    // found; the rest is kept as given, with '/' separators.
    std::string Path(const std::string& relative) const;

private:
    std::string root_;
};

// The most lines a list file of the launcher (the actions, the key codes, the key
// names) is read to; the lines after them are not read.
inline constexpr size_t kMostFileLines = 4096;

// The lines of a text: a line ends at CR, CRLF or a bare LF; a last line without an
// end is a line too; an empty text has no lines. Only the first `most` lines are
// made; the rest of the text is not read.
std::vector<std::string> SplitLines(const std::string& text, size_t most = SIZE_MAX);
// Every line followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);
// The text's lines each followed by CR LF: JoinLines(SplitLines(text)), without
// making a string of each line.
std::string EndLinesWithCrLf(const std::string& text);

// The whole file as bytes; nothing when it cannot be read or is not a regular file.
std::optional<std::string> ReadFile(const std::string& path);
// The first `most` lines of a file (the rest is not read); nothing when it cannot be
// read.
std::optional<std::vector<std::string>> ReadLines(const std::string& path,
                                                  size_t most = kMostFileLines);
// Writes the file anew with exactly these bytes: through a temporary file beside it
// that no other writer uses, flushed to the disk and then renamed over the old one,
// so a failed write leaves the old file (platform/win/file_service.h). A symbolic
// link in the path's place is replaced, never written through. False on failure,
// and for a path that names something other than a regular file or a link (never
// replaced); `reason`, when given, then says what failed and the system's reason.
bool WriteFile(const std::string& path, const std::string& bytes, std::string* reason = nullptr);
bool IsRegularFile(const std::string& path);

// Blanks and tabs removed at both ends.
std::string Trim(const std::string& text);
// The integer part of a number written as optional sign, digits and an optional
// fraction of digits, blanks around it allowed ("5", " -2", "5.7" gives 5); nothing for
// any other text or a value outside the int range.
std::optional<int> ParseInteger(const std::string& text);
// A number as the original writes it: a blank before a non-negative one (" 5", "-3").
std::string FormatNumber(int value);
// An ASCII capital as its small letter; any other character as it is.
char LowerAscii(char c);
// Equal ignoring ASCII case.
bool SameIgnoringCase(const std::string& a, const std::string& b);

}  // namespace launcher
