/*
 * Turns relative names into paths under the program folder, reads and replaces whole files, and
 * converts between text, lines and numbers. ReadLines loads a file through ReadFile and cuts it
 * with SplitLines; the rule for where a line ends sits in ForEachLine, which EndLinesWithCrLf
 * shares. WriteFile passes ReplaceFile a callback that fills the temporary file. Failure comes
 * back as an empty optional or as false, so an empty file and an unreadable one stay distinct.
 */
#include "launcher/files.h"

#include "platform/win/file_service.h"
#include "platform/win/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string_view>

namespace launcher {

ProgramFolder::ProgramFolder(std::string root) : root_(std::move(root)) {
    // Path looks at the last character of the root, so the root must not be empty.
    if (root_.empty()) root_ = ".";
}

ProgramFolder ProgramFolder::OfThisProgram() {
    std::string buffer(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return ProgramFolder(".");
    // readlink adds no terminating zero, so its result is the only measure of the length. From
    // "/opt/game/run" the folder is "/opt/game"; from "/run" it is "/", where cutting at the slash
    // would leave an empty text.
    buffer.resize(static_cast<size_t>(n));
    const size_t slash = buffer.rfind('/');
    if (slash == std::string::npos) return ProgramFolder(".");
    return ProgramFolder(slash == 0 ? "/" : buffer.substr(0, slash));
}

std::string ProgramFolder::Path(const std::string& relative) const {
    std::string joined = root_;
    if (joined.back() != '/') joined += '/';
    size_t start = 0;
    // Leading separators are dropped so that the join has a single one: the root "/opt/game" with
    // "\settings" is joined as "/opt/game/settings".
    while (start < relative.size() && (relative[start] == '\\' || relative[start] == '/'))
        ++start;
    joined += relative.substr(start);
    return platform::win::ResolvePathCase(joined.c_str());
}

namespace {

// Calls `take` with each of the first `most` lines of the text (SplitLines' lines).
template <typename Take>
void ForEachLine(std::string_view text, size_t most, Take&& take) {
    // The views passed to `take` point into the text and last no longer than it does.
    // "a\r\nb\n\nc" gives a, b, an empty line and c, as CR LF is skipped as one end. "a\n" gives
    // just a, because the next line would begin at the end of the text.
    size_t begin = 0;
    for (size_t made = 0; made < most && begin < text.size(); ++made) {
        const size_t end = text.find_first_of("\r\n", begin);
        if (end == std::string_view::npos) {
            take(text.substr(begin));
            return;
        }
        take(text.substr(begin, end - begin));
        const bool crLf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        begin = end + (crLf ? 2 : 1);
    }
}

}  // namespace

std::vector<std::string> SplitLines(const std::string& text, size_t most) {
    std::vector<std::string> lines;
    ForEachLine(text, most, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::string EndLinesWithCrLf(const std::string& text) {
    std::string out;
    // The added eighth is a guess at the room for longer line ends; a text of many short lines
    // makes the string grow further.
    out.reserve(text.size() + text.size() / 8 + 2);
    ForEachLine(text, SIZE_MAX, [&](std::string_view line) {
        out += line;
        out += "\r\n";
    });
    return out;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::string> ReadFile(const std::string& path) {
    struct stat info {};
    // The type is tested before the file is opened, because opening a named pipe could wait for a
    // writer.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // Read into a string of the file's size (a file that grows meanwhile is read
    // whole all the same), so that the bytes are held once.
    std::string bytes;
    bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[1 << 16];
    // The last read usually comes up short and fails, yet its bytes count, hence the test of
    // gcount. A file of 70000 bytes arrives as 65536 and then 4464, and the third read gets 0 and
    // ends the loop.
    while (in.read(buffer, sizeof(buffer)) || in.gcount() > 0)
        bytes.append(buffer, static_cast<size_t>(in.gcount()));
    // Reaching the end of the file also stops the loop, so bad() is what tells a read error from a
    // normal end.
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::optional<std::vector<std::string>> ReadLines(const std::string& path, size_t most) {
    // The whole file is loaded here; `most` limits the lines made from it, not the bytes read.
    std::optional<std::string> text = ReadFile(path);
    if (!text) return std::nullopt;
    return SplitLines(*text, most);
}

bool WriteFile(const std::string& path, const std::string& bytes, std::string* reason) {
    return platform::win::ReplaceFile(
        path.c_str(),
        [&bytes](const char* temporary) {
            const int fd = platform::win::OpenRegularForWriting(
                temporary, platform::win::WriteOpen::kTruncate);
            if (fd < 0) return false;
            const bool all = platform::win::WriteAll(fd, bytes.data(), bytes.size());
            // CloseFile stands first so that the descriptor is closed after a failed write too; a
            // failed close also makes the callback report failure.
            return platform::win::CloseFile(fd) && all;
        },
        reason);
}

std::string Trim(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    // Only blanks and tabs go, so a CR or LF at either end stays. A text of nothing else moves
    // begin up to end and gives an empty string.
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.substr(begin, end - begin);
}

std::optional<int> ParseInteger(const std::string& text) {
    const std::string t = Trim(text);
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    long long value = 0;
    size_t digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        value = value * 10 + (t[i++] - '0');
        // The limit is one above INT_MAX so that the digits of -2147483648 get through, and
        // leaving here keeps a long row of digits from overflowing the long long.
        if (value > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
        ++digits;
    }
    // Digits are required before the point, so ".5" is refused, while "5." passes as 5 and "-2.9"
    // gives -2.
    if (digits == 0) return std::nullopt;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
    }
    if (i != t.size()) return std::nullopt;
    if (negative) value = -value;
    // 2147483648 passes the loop and is refused here unless a minus sign came with it.
    if (value > INT_MAX || value < INT_MIN) return std::nullopt;
    return static_cast<int>(value);
}

std::string FormatNumber(int value) {
    // The blank does no harm on reading back, since ParseInteger trims it.
    return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

char LowerAscii(char c) {
    // Works on the character code alone, so the result does not depend on the locale as that of
    // tolower does.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Bytes outside A to Z and a to z must match exactly, so accented letters of different
        // case count as different.
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

}  // namespace launcher
