/*
 * Turns a .hxm file and its includes into one sequence of lines, depth first, with an include's
 * lines standing where its '@' line stood. Walk keeps a stack of open frames: VisitUntilInclude
 * feeds the top frame's lines to the sink until it meets an include line, and FollowInclude then
 * skips that line, pushes the child or ends the load. The root is streamed through a buffer unless
 * whole lines are asked for, while included files are read whole, split by SplitLines and kept by
 * real path for reuse. TextLoadBudget limits how much text repeated includes can add.
 */
#include "foundation/text_document_loader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "foundation/text_document_path.h"
#include "foundation/text_document_source.h"
#include "platform/win/file_service.h"

namespace {

// Byte values 0..32 (unsigned: bytes 0x80..0xFF are visible text).
bool IsTrailingBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

// Bytes 0..32 taken as signed, as CollapseBlanks and the tokenizer take them.
bool IsBlank(char c) {
    const signed char s = static_cast<signed char>(c);
    return s >= 0 && s <= 32;
}

// Keeps the last separator, so an include text can be appended directly: "docs\a.hxm" gives
// "docs/", and a bare "a.hxm" gives "".
std::string Folder(const std::string& path) {
    std::string folder = path;
    for (char& c : folder) {
        if (c == '\\') c = '/';
    }
    const size_t slash = folder.rfind('/');
    folder.resize(slash == std::string::npos ? 0 : slash + 1);
    return folder;
}

// The text of an include line: the line up to its first NUL without the '@',
// leading and trailing blanks removed and every inner run of blanks one blank.
std::string IncludeText(const char* line, size_t length) {
    const size_t end = strnlen(line, length);
    std::string text;
    text.reserve(end);
    bool pending = false;
    // Starts at 1 to step over the '@'.
    for (size_t i = 1; i < end; ++i) {
        if (IsBlank(line[i])) {
            // A blank is owed only once text has begun, and it is written only before a further
            // character, so "@  a   b" gives "a b" with nothing at either end.
            pending = !text.empty();
            continue;
        }
        if (pending) text += ' ';
        pending = false;
        text += line[i];
    }
    return text;
}

// Why an include text is refused for being absolute; "" when it is not.
std::string AbsoluteIncludeRefusal(const std::string& text) {
    if (!text.empty() && (text[0] == '/' || text[0] == '\\')) return "it is an absolute path";
    // A drive letter is enough, with or without a slash behind the colon: "c:x.hxm" is refused as
    // well.
    if (text.size() >= 2 && text[1] == ':' &&
        ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
        return "it is an absolute path";
    }
    return "";
}

// Reads the whole file, with a NUL after its last byte; false when it cannot be
// read.
bool ReadFile(const std::string& path, TextSourceFile& file) {
    FILE* stream = platform::win::OpenRegularStdioForReading(path.c_str());
    if (stream == nullptr) return false;
    // Sized once from the file's size (left uninitialised: the read fills it).
    std::error_code error;
    uintmax_t expected = std::filesystem::file_size(path, error);
    // An unknown size, or one above 2^40, counts as 0. The capacity is then 1, the first read asks
    // for nothing and the loop below reads the whole file.
    if (error || expected > (uintmax_t{1} << 40)) expected = 0;
    size_t capacity = static_cast<size_t>(expected) + 1;
    std::unique_ptr<char[]> data(new char[capacity]);
    size_t size = std::fread(data.get(), 1, capacity - 1, stream);
    // A file that grew meanwhile (or whose size was not known) is read on.
    char buffer[1 << 16];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
        // The extra 1 keeps room for the closing NUL. From a capacity of 1, a first full buffer of
        // 65536 bytes needs 65537 and makes the capacity 131074.
        if (size + got + 1 > capacity) {
            capacity = (size + got + 1) * 2;
            std::unique_ptr<char[]> larger(new char[capacity]);
            std::memcpy(larger.get(), data.get(), size);
            data = std::move(larger);
        }
        std::memcpy(data.get() + size, buffer, got);
        size += got;
    }
    // The error flag has to be taken before fclose, after which the stream may no longer be used.
    const bool failed = std::ferror(stream) != 0;
    std::fclose(stream);
    if (failed) return false;
    data[size] = '\0';
    file.data = std::move(data);
    file.size = size;
    return true;
}

// Splits the file into kept lines as fgets with a 2047-byte buffer reads them:
// pieces of at most 2046 characters, each ending after a line end or at the
// limit (with `wholeLines`, after a line end only); trailing bytes 0..32
// removed; empty pieces dropped.
void SplitLines(TextSourceFile& file, bool wholeLines) {
    const char* data = file.data.get();
    const size_t size = file.size;
    // One line per 24 bytes is only an estimate to save regrowth; the vector still grows when
    // lines are shorter.
    file.lines.reserve(size / 24 + 1);
    size_t p = 0;
    int32_t physical = 1;
    while (p < size) {
        // A line of 5000 bytes becomes pieces of 2046, 2046 and 908 bytes. All three carry the
        // same line number, because the count rises only at a line end.
        const size_t limit = wholeLines || size - p < static_cast<size_t>(kTextLinePieceLength)
                                 ? size
                                 : p + kTextLinePieceLength;
        const void* newline = std::memchr(data + p, '\n', limit - p);
        const size_t end = newline != nullptr
                               ? static_cast<size_t>(static_cast<const char*>(newline) - data) + 1
                               : limit;
        // Taken before the count moves on, so a piece that ends in a newline still carries its own
        // line's number.
        const int32_t number = physical;
        if (newline != nullptr) ++physical;
        size_t length = end - p;
        while (length > 0 && IsTrailingBlank(data[p + length - 1]))
            --length;
        if (length > 0) {
            TextSourceFile::Line line;
            line.offset = p;
            line.length = static_cast<uint32_t>(length);
            line.physical = number;
            // True when the piece was cut at the limit with nothing trimmed and more data follows.
            // The byte behind it is then the first of the next piece and must not be overwritten
            // with a NUL. At the end of the file that byte is the NUL added by ReadFile, which may
            // be.
            line.openEnd = p + length == end && end < size;
            // The '@' has to be the very first byte; leading blanks are not trimmed, so an
            // indented '@' is ordinary text.
            if (data[p] == '@') {
                line.include = static_cast<int32_t>(file.includes.size());
                file.includes.push_back(IncludeText(data + p, length));
            }
            file.lines.push_back(line);
            // Include lines count here too. The sum is what a splice of this file is charged, and
            // Tokenize sizes its table by it.
            file.keptBytes += static_cast<int64_t>(length);
        }
        p = end;
    }
}

void DefaultReport(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Trims a piece as the loader does; its kept length.
size_t KeptLength(const char* piece, size_t length) {
    while (length > 0 && IsTrailingBlank(piece[length - 1]))
        --length;
    return length;
}

// The file named to a load, read piece by piece through one buffer.
class LineStream {
public:
    // One byte more than is ever filled, so the byte after a line always exists.
    explicit LineStream(FILE* file) : file_(file), buffer_(kChunk + kTextLinePieceLength + 1) {}
    // The stream is owned from construction on and closed here, which is why copying is deleted.
    ~LineStream() { std::fclose(file_); }
    LineStream(const LineStream&) = delete;
    LineStream& operator=(const LineStream&) = delete;

    // The next kept line and its line number; false at the end of the file.
    bool Next(char*& text, size_t& length, bool& openEnd, int32_t& physical) {
        while (true) {
            // Refilling whenever less than one full piece is left means the search below sees
            // either a complete piece or the end of the file. Otherwise a line could be split
            // wherever the buffer happened to end.
            if (end_ - begin_ < static_cast<size_t>(kTextLinePieceLength) && !eof_) Fill();
            if (begin_ == end_) return false;
            char* piece = buffer_.data() + begin_;
            const size_t available = end_ - begin_;
            const size_t limit = available < static_cast<size_t>(kTextLinePieceLength)
                                     ? available
                                     : static_cast<size_t>(kTextLinePieceLength);
            const void* newline = std::memchr(piece, '\n', limit);
            const size_t size =
                newline != nullptr
                    ? static_cast<size_t>(static_cast<const char*>(newline) - piece) + 1
                    : limit;
            physical = physical_;
            if (newline != nullptr) ++physical_;
            begin_ += size;
            length = KeptLength(piece, size);
            if (length > 0) {
                // Points into buffer_ and holds only until the next call, because Fill moves the
                // bytes.
                text = piece;
                // When begin_ has reached end_, no unread byte sits behind the piece, even if the
                // file goes on. A NUL written there lands in the spare byte or is overwritten by
                // the next read.
                openEnd = length == size && begin_ < end_;
                return true;
            }
        }
    }

private:
    static constexpr size_t kChunk = 1 << 16;

    // Moves what is left to the front and reads on until a whole piece is
    // there or the file ends.
    void Fill() {
        // The two ranges can overlap, so this has to be memmove and not memcpy.
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
        // One read may return fewer bytes than asked for, so it is repeated until a piece fits.
        // The request is never zero here, since end_ is below the piece length and the buffer is
        // larger by kChunk, so a result of 0 means there is no more to read.
        while (!eof_ && end_ < static_cast<size_t>(kTextLinePieceLength)) {
            const size_t got =
                std::fread(buffer_.data() + end_, 1, buffer_.size() - 1 - end_, file_);
            if (got == 0) eof_ = true;
            end_ += got;
        }
    }

    FILE* file_;
    std::vector<char> buffer_;
    // The unread bytes are buffer_[begin_, end_).
    size_t begin_ = 0;
    size_t end_ = 0;
    bool eof_ = false;
    int32_t physical_ = 1;
};

// Collects the lines of a walk as strings.
class LineCollector final : public TextLineSink {
public:
    void Line(const TextLine& line) override {
        if (line.file != nullptr) {
            lines.push_back(line.file->String(line.index));
        } else {
            lines.emplace_back(line.text, static_cast<int>(line.length));
        }
    }
    std::vector<SharedString> lines;
};

}  // namespace

// Compares whole path components, split at either slash: "a/../b" is refused, while "a..b/c"
// passes because ".." is only part of a name there. The result is the reason, or "" when the path
// is accepted.
std::string ConfinedPathRefusal(const std::string& text) {
    if (std::string why = AbsoluteIncludeRefusal(text); !why.empty()) return why;
    size_t start = 0;
    // Start may equal the size, which tests an empty last component; the step past the end then
    // finishes the loop.
    while (start <= text.size()) {
        size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos) end = text.size();
        if (text.compare(start, end - start, "..") == 0) {
            return "it names a parent folder ('..')";
        }
        start = end + 1;
    }
    return "";
}

// ---- TextSourceFile ----

namespace {

// What a byte is to the tokenizer: text, a separator (bytes 1..32; 0x80..0xFF
// are text), or the end of the line (NUL and ';').
enum ByteClass : uint8_t { kText = 0, kSeparator = 1, kLineEnd = 2 };

struct ByteClasses {
    uint8_t of[256];
    constexpr ByteClasses() : of() {
        // Starts at 1 because NUL ends the line instead of separating tokens.
        for (int c = 1; c <= 32; ++c)
            of[c] = kSeparator;
        of[0] = kLineEnd;
        of[static_cast<unsigned char>(';')] = kLineEnd;
    }
};

constexpr ByteClasses kByteClasses;

// The cast is needed because a plain char may be signed, and a byte of 0x80 or above would then
// index before the table.
inline uint8_t ClassOf(char c) {
    return kByteClasses.of[static_cast<unsigned char>(c)];
}

}  // namespace

// Cuts the line in place by writing a NUL over the byte behind each token, so the tokens point
// into the caller's buffer and live no longer than it. "ATOM Flags = A ;x" gives "ATOM", "Flags",
// "=" and "A"; the ';' ends the line. When openEnd is false, the byte at p[length] must be
// writable.
void CutTokens(char* p, size_t length, bool openEnd, std::vector<const char*>& tokens,
               std::vector<std::unique_ptr<char[]>>& spill) {
    char* const end = p + length;
    while (true) {
        while (p < end && ClassOf(*p) == kSeparator)
            ++p;
        if (p == end || ClassOf(*p) == kLineEnd) return;
        char* const start = p;
        while (p < end && ClassOf(*p) == kText)
            ++p;
        // Read before the NUL is written over it; the test at the end of the loop needs the
        // original byte.
        const char stop = p < end ? *p : '\0';
        // Only a token that touches an open end is copied, since its terminator would destroy the
        // first byte of the next piece.
        if (p == end && openEnd) {
            const size_t size = static_cast<size_t>(p - start);
            std::unique_ptr<char[]> copy(new char[size + 1]);
            std::memcpy(copy.get(), start, size);
            copy[size] = '\0';
            // The pointer stays good after the move below: moving the unique_ptr, or regrowing the
            // spill vector, does not move the characters.
            tokens.push_back(copy.get());
            spill.push_back(std::move(copy));
        } else {
            // A separator, the ';', or a trimmed byte of the line's end.
            *p = '\0';
            tokens.push_back(start);
        }
        if (p == end || stop == '\0' || stop == ';') return;
        ++p;
    }
}

void TextSourceFile::Tokenize() {
    tokenized_ = true;
    tokens_.reserve(static_cast<size_t>(keptBytes) / 8 + 1);
    lineTokens_.reserve(lines.size() + 1);
    for (const Line& line : lines) {
        // Line i owns the tokens from lineTokens_[i] up to lineTokens_[i + 1]. Lines with 3, 0 and
        // 2 tokens store 0, 3, 3, 5. An include line is entered before it is skipped, so it gets
        // an empty range and the indices stay in step with the lines.
        lineTokens_.push_back(static_cast<uint32_t>(tokens_.size()));
        if (line.include >= 0) continue;
        CutTokens(data.get() + line.offset, line.length, line.openEnd, tokens_, spilled_);
    }
    // The closing entry gives the last line its end, so Tokens needs no special case for it.
    lineTokens_.push_back(static_cast<uint32_t>(tokens_.size()));
}

// The whole file is tokenized at the first request and the table is not changed afterwards, so the
// returned pointer holds as long as the file object. The index must be that of a kept line.
const char* const* TextSourceFile::Tokens(int32_t i, int32_t& count) {
    if (!tokenized_) Tokenize();
    const uint32_t first = lineTokens_[static_cast<size_t>(i)];
    count = static_cast<int32_t>(lineTokens_[static_cast<size_t>(i) + 1] - first);
    return tokens_.data() + first;
}

// Makes the strings of all lines at the first request. They are taken from the same bytes that
// Tokenize cuts with NULs, so a caller that wants the full text has to ask before the file is
// tokenized.
const SharedString& TextSourceFile::String(int32_t i) {
    if (strings_.empty() && !lines.empty()) {
        strings_.reserve(lines.size());
        for (const Line& line : lines)
            strings_.emplace_back(data.get() + line.offset, static_cast<int>(line.length));
    }
    return strings_[static_cast<size_t>(i)];
}

// ---- TextLineTokens ----

const char* const* TextLineTokens::Of(const TextLine& line, int32_t& count) {
    if (line.file != nullptr) return line.file->Tokens(line.index, count);
    // A streamed line reuses these two vectors, so its tokens hold only until the next streamed
    // line is cut.
    tokens_.clear();
    spill_.clear();
    CutTokens(line.text, line.length, line.openEnd, tokens_, spill_);
    count = static_cast<int32_t>(tokens_.size());
    return tokens_.data();
}

// ---- TextSource ----

struct TextSource::Found {
    // Set for failed lookups as well, so a missing path is not searched for again.
    bool resolved = false;
    std::string disk;                // the file on disk; "" when there is none
    std::string identity;            // its real path
    std::string refusal;             // why it may not be read ("" when it is only missing)
    // Not owned; the object belongs to files_.
    TextSourceFile* file = nullptr;  // the file as read, once an include opened it
};

TextSource::TextSource(const TextLoadOptions& options) : options_(options) {
    if (!options_.confineRoot.empty()) {
        std::error_code error;
        const std::filesystem::path root = std::filesystem::canonical(options_.confineRoot, error);
        confineRoot_ = error ? options_.confineRoot : root.string();
        // The closing slash makes the prefix test in Open end at a folder boundary: with
        // "/data/root/", the file "/data/root2/a.hxm" does not match.
        if (!confineRoot_.empty() && confineRoot_.back() != '/') confineRoot_ += '/';
    }
}

// Defined here, where Found is complete, because the map of paths holds unique_ptrs to it.
TextSource::~TextSource() = default;

void TextSource::Report(const std::string& line) const {
    if (options_.report) {
        options_.report(line);
    } else {
        DefaultReport(line);
    }
}

TextSource::Found& TextSource::Resolve(const std::string& path) {
    std::unique_ptr<Found>& slot = paths_[path];
    if (!slot) slot = std::make_unique<Found>();
    Found& found = *slot;
    if (found.resolved) return found;
    // Set before the work, so each early return below is remembered too.
    found.resolved = true;

    std::string disk;
    if (options_.locate) {
        disk = options_.locate(path, &found.refusal);
    } else {
        disk = ResolveTextDocumentPath(path.c_str());
    }
    if (disk.empty()) return found;

    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(disk, error);
    if (error || !std::filesystem::exists(status)) return found;  // missing: nothing, no word
    if (!std::filesystem::is_regular_file(status)) {
        found.refusal = "'" + disk + "' is not a regular file";
        return found;
    }
    const std::filesystem::path canonical = std::filesystem::canonical(disk, error);
    // The real path makes different spellings of one file the same: "a/x.hxm" and "a/../a/x.hxm"
    // share one read and are recognised as a cycle.
    found.identity = error ? disk : canonical.string();
    // Set last, so a disk path that is not empty means a regular file was found.
    found.disk = disk;
    return found;
}

const TextSource::Found& TextSource::Open(const std::string& path, bool confine) {
    Found& found = Resolve(path);
    if (found.file != nullptr || found.disk.empty()) return found;
    if (confine && !confineRoot_.empty() &&
        found.identity.compare(0, confineRoot_.size(), confineRoot_) != 0) {
        found.refusal = "'" + found.disk + "' lies outside '" + options_.confineRoot + "'";
        // Clearing the path makes the refusal last: later calls return at the first test with the
        // same reason.
        found.disk.clear();
        return found;
    }
    std::unique_ptr<TextSourceFile>& file = files_[found.identity];
    if (!file) {
        auto read = std::make_unique<TextSourceFile>();
        if (!ReadFile(found.disk, *read)) {
            // Removes the empty slot just created. This ends the life of what `file` refers to, so
            // the function must return without using it again. The refusal stays empty, so the
            // caller treats the file as missing.
            files_.erase(found.identity);
            found.disk.clear();
            return found;
        }
        SplitLines(*read, options_.wholeLines);
        file = std::move(read);
    }
    found.file = file.get();
    return found;
}

// One open file of a walk.
struct TextSource::Frame {
    // Exactly one of stream and file is set, and VisitUntilInclude chooses its path by that.
    std::unique_ptr<LineStream> stream;  // the file named to the load
    TextSourceFile* file = nullptr;      // an included file
    std::string name;                    // the document path it was reached by
    // Points into a Found held by paths_ through a unique_ptr, so it stays valid while the maps
    // and the stack grow.
    const std::string* identity = nullptr;
    int64_t streamedSize = 0;  // the streamed file's size on disk
    // Index of the next line in file->lines; it lets the walk go on behind an include once the
    // child is done.
    size_t next = 0;
};

// The include line a walk stopped at.
struct TextSource::IncludeLine {
    // Points either into the included file's own list or at `streamed` below, so this object must
    // not be copied while in use.
    const std::string* text = nullptr;  // the include text, blanks collapsed
    int32_t physical = 0;               // its line number
    std::string streamed;               // the text, when the line came from the streamed file
};

// A null, empty or missing path is a success without lines; false means the load was refused.
// Lines seen before the refusal have already gone to the sink, so a caller has to discard them
// itself.
bool TextSource::Walk(const char* path, TextLineSink& sink) {
    if (path == nullptr || *path == '\0') return true;
    std::vector<Frame> stack;
    switch (OpenRoot(path, stack)) {
        case RootOpen::kMissing:
            return true;
        case RootOpen::kRefused:
            return false;
        case RootOpen::kOpened:
            break;
    }
    // The load's own budget, unless it shares one.
    TextLoadBudget own;
    IncludeTotals totals;
    totals.budget = options_.budget != nullptr ? options_.budget : &own;
    const std::string& rootIdentity = *stack.back().identity;
    // The root is counted before any include is spliced, because its size raises the allowance.
    totals.budget->Read(rootIdentity, stack.back().file != nullptr
                                          ? static_cast<int64_t>(stack.back().file->size)
                                          : stack.back().streamedSize);
    IncludeLine include;
    while (!stack.empty()) {
        if (!VisitUntilInclude(stack.back(), sink, include)) {
            // The frame has no lines left. The one below it resumes just behind its include line.
            stack.pop_back();
            continue;
        }
        if (!FollowInclude(stack, include, totals)) return false;
    }
    return true;
}

TextSource::RootOpen TextSource::OpenRoot(const std::string& name, std::vector<Frame>& stack) {
    const std::string* identity = nullptr;
    std::unique_ptr<LineStream> stream;
    TextSourceFile* file = nullptr;
    int64_t streamedSize = 0;
    if (options_.wholeLines) {
        // Read whole like an included file (only its includes are confined).
        const Found& root = Open(name, false);
        if (root.file == nullptr) {
            if (root.refusal.empty()) return RootOpen::kMissing;
            Report(name + ": not read: " + root.refusal);
            return RootOpen::kRefused;
        }
        file = root.file;
        identity = &root.identity;
    } else {
        const Found& root = Resolve(name);
        if (root.disk.empty()) {
            if (root.refusal.empty()) return RootOpen::kMissing;
            Report(name + ": not read: " + root.refusal);
            return RootOpen::kRefused;
        }
        FILE* rootFile = platform::win::OpenRegularStdioForReading(root.disk.c_str());
        if (rootFile == nullptr) return RootOpen::kMissing;
        stream = std::make_unique<LineStream>(rootFile);
        identity = &root.identity;
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(root.disk, error);
        // Used only for the budget. A size that cannot be found counts as 0, which the budget
        // ignores.
        streamedSize = error ? 0 : static_cast<int64_t>(size);
    }
    stack.emplace_back();
    stack.back().stream = std::move(stream);
    stack.back().file = file;
    stack.back().identity = identity;
    stack.back().name = name;
    stack.back().streamedSize = streamedSize;
    return RootOpen::kOpened;
}

bool TextSource::VisitUntilInclude(Frame& frame, TextLineSink& sink, IncludeLine& include) {
    if (frame.stream) {
        TextLine line;
        int32_t physical = 0;
        while (frame.stream->Next(line.text, line.length, line.openEnd, physical)) {
            // Next returns only lines with at least one byte, so the first character exists.
            if (line.text[0] == '@') {
                include.streamed = IncludeText(line.text, line.length);
                include.text = &include.streamed;
                include.physical = physical;
                return true;
            }
            line.document = &frame.name;
            line.physical = physical;
            sink.Line(line);
        }
        return false;
    }
    while (frame.next < frame.file->lines.size()) {
        // Advanced before the line is looked at, so a call that stops at an include does not meet
        // it again.
        const int32_t index = static_cast<int32_t>(frame.next++);
        const TextSourceFile::Line& line = frame.file->lines[static_cast<size_t>(index)];
        if (line.include >= 0) {
            include.text = &frame.file->includes[static_cast<size_t>(line.include)];
            include.physical = line.physical;
            return true;
        }
        TextLine visit;
        // A line of a file kept in memory is named by file and index; the sink takes its string or
        // tokens from that file's tables.
        visit.file = frame.file;
        visit.index = index;
        visit.document = &frame.name;
        visit.physical = line.physical;
        sink.Line(visit);
    }
    return false;
}

// False ends the whole load, while true lets the walk go on, with the child pushed or the include
// skipped. Refused paths, missing files and cycles are only skipped; disabled includes, nesting,
// file count and spliced bytes end the load.
bool TextSource::FollowInclude(std::vector<Frame>& stack, const IncludeLine& include,
                               IncludeTotals& totals) {
    const Frame& frame = stack.back();
    const std::string& text = *include.text;
    // Includes are relative to the file that names them: "sub/b.hxm" inside "docs/a.hxm" becomes
    // "docs/sub/b.hxm".
    std::string childName = Folder(frame.name) + text;
    auto tell = [&](TextIncludeEvent kind, const std::string& detail = std::string()) {
        TellInclude(kind, TextIncludeSite{frame.name, include.physical, text, childName, detail});
    };
    if (!options_.followIncludes) {
        tell(TextIncludeEvent::kNotFollowed);
        return false;
    }
    // A load kept inside a root refuses an absolute include in the same words,
    // rather than looking it up inside the including file's folder.
    if (options_.confineIncludes || !options_.confineRoot.empty()) {
        const std::string why =
            options_.confineIncludes ? ConfinedPathRefusal(text) : AbsoluteIncludeRefusal(text);
        if (!why.empty()) {
            tell(TextIncludeEvent::kRefused, why);
            return true;
        }
    }
    const Found& child = Open(childName);
    if (child.file == nullptr) {
        tell(child.refusal.empty() ? TextIncludeEvent::kMissing : TextIncludeEvent::kRefused,
             child.refusal);
        return true;
    }
    // Comes before the splice test, so the child's own size already counts towards the allowance
    // it is measured against.
    totals.budget->Read(child.identity, static_cast<int64_t>(child.file->size));
    bool cycle = false;
    // Only files still open are compared. Including a file twice in a row is no cycle, because its
    // first frame has been popped by then.
    for (const Frame& open : stack)
        cycle = cycle || *open.identity == child.identity;
    if (cycle) {
        tell(TextIncludeEvent::kCycle);
        return true;
    }
    // The stack includes the root, so its size is the level the child would get. With a limit of
    // 2, root, a and b are accepted, and an include in b finds a size of 3 and is refused.
    if (static_cast<int64_t>(stack.size()) > options_.maxIncludeNesting) {
        tell(TextIncludeEvent::kTooDeep);
        return false;
    }
    // Counts splices, not distinct files: one file included three times counts three. Skipped
    // includes have returned before this.
    if (++totals.files > options_.maxIncludedFiles) {
        tell(TextIncludeEvent::kTooMany);
        return false;
    }
    if (!totals.budget->Splice(child.file->keptBytes)) {
        tell(TextIncludeEvent::kTooLarge, totals.budget->Describe());
        return false;
    }
    // `frame` is not used past this point: the push may move the frames.
    Frame next;
    next.file = child.file;
    next.name = std::move(childName);
    next.identity = &child.identity;
    stack.push_back(std::move(next));
    return true;
}

void TextSource::TellInclude(TextIncludeEvent kind, const TextIncludeSite& site) const {
    // A handler takes the place of the messages below altogether, and it is also told of missing
    // files, which otherwise pass silently.
    if (options_.include) {
        options_.include(kind, site);
        return;
    }
    const std::string at =
        site.document + ":" + std::to_string(site.line) + ": include '" + site.text + "'";
    switch (kind) {
        case TextIncludeEvent::kMissing:
            break;
        case TextIncludeEvent::kNotFollowed:
            Report(at + " refused: includes are not followed; the document is refused");
            break;
        case TextIncludeEvent::kRefused:
            Report(at + " refused: " + site.detail);
            break;
        case TextIncludeEvent::kCycle:
            Report(at + " skipped: '" + site.path + "' is already being read (an include cycle)");
            break;
        case TextIncludeEvent::kTooDeep:
            Report(at + " nests includes deeper than " +
                   std::to_string(options_.maxIncludeNesting) + " levels; the document is refused");
            break;
        case TextIncludeEvent::kTooMany:
            Report(at + " goes past " + std::to_string(options_.maxIncludedFiles) +
                   " included files in one load; the document is refused");
            break;
        case TextIncludeEvent::kTooLarge:
            Report(at + " splices more included text than the load may: " + site.detail +
                   "; the document is refused");
            break;
    }
}

// ---- TextLoadBudget ----

void TextLoadBudget::Read(const std::string& identity, int64_t bytes) {
    // The insert succeeds only for an identity not seen before, so a file read again by the same
    // budget adds nothing.
    if (bytes > 0 && files_.insert(identity).second) read_ += bytes;
}

bool TextLoadBudget::Splice(int64_t bytes) {
    // Written as a subtraction so that a large size cannot overflow the sum. With an allowance of
    // 100 and 70 spliced, 30 more pass and 31 do not; a refusal leaves the total unchanged.
    if (bytes > Allowance() - spliced_) return false;
    spliced_ += bytes;
    return true;
}

// Worked out afresh at each call, so it rises as further files are read. The floor is applied
// first and the cap last, so the cap wins.
int64_t TextLoadBudget::Allowance() const {
    // read_ stays far below the product's overflow: files are read into memory.
    const int64_t allowed = std::max(kIncludedBytesFloor, kIncludedBytesPerByteRead * read_);
    return std::min(allowed, kMaxIncludedBytes);
}

std::string TextLoadBudget::Describe() const {
    return std::to_string(Allowance()) + " bytes (" + std::to_string(kIncludedBytesPerByteRead) +
           " times the " + std::to_string(read_) + " bytes of the files read, at least " +
           std::to_string(kIncludedBytesFloor) + ", at most " + std::to_string(kMaxIncludedBytes) +
           ")";
}

// ---- the public loader ----

bool LoadTextLines(const char* path, const TextLoadOptions& options, SharedStringArray& lines) {
    // Emptied first, so a refused load leaves no lines from an earlier one.
    lines.Release();
    TextSource source(options);
    LineCollector collector;
    // The collector is local, so lines gathered before a refusal are dropped with it.
    if (!source.Walk(path, collector)) return false;
    if (!collector.lines.empty()) {
        lines.ResetSize(static_cast<int>(collector.lines.size()));
        for (size_t i = 0; i < collector.lines.size(); ++i)
            lines[static_cast<int>(i)] = std::move(collector.lines[i]);
    }
    return true;
}

SharedStringArray LoadTextLines(const char* path) {
    SharedStringArray lines;
    // The result is not passed on: a refused load and a missing file both give an empty array
    // here.
    LoadTextLines(path, TextLoadOptions(), lines);
    return lines;
}

SharedString TextDocumentFolder(const char* path) {
    return SharedString(Folder(path != nullptr ? path : "").c_str());
}
