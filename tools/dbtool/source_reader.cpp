#include "tools/dbtool/source_reader.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>

#include "foundation/text_document_loader.h"
#include "foundation/text_document_path.h"

namespace {

// Bytes 0..32 separate tokens; the test is on signed bytes, so 0x80..0xFF are text.
bool IsSeparator(char c) {
    const signed char s = static_cast<signed char>(c);
    return s >= 0 && s <= 32;
}

// What identifies a file in the chain of includes: its canonical path, or the
// path it was opened by when that cannot be had.
std::string FileIdentity(const std::string& path) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(path, error);
    return error ? path : canonical.string();
}

// The blocks being read: lines go in one by one, from whichever file they
// come, so an include inside a block continues that block.
class BlockParser {
public:
    BlockParser(std::vector<SourceBlock>& blocks, std::string& error)
        : blocks_(blocks), error_(error) {}

    bool Line(const std::string& file, int number, const std::string& text);
    // False when a block is still open at the end of the top file.
    bool Finish();

private:
    bool Fail(const std::string& file, int line, const std::string& message) {
        error_ = SourceAt(file, line, message);
        return false;
    }

    std::vector<SourceBlock>& blocks_;
    std::string& error_;
    // Index of the open block in blocks_, or -1.
    long open_ = -1;
};

bool BlockParser::Line(const std::string& file, int number, const std::string& text) {
    std::vector<std::string> tokens = SourceTokens(text);
    if (open_ < 0) {
        if (tokens.empty() || tokens[0] == "PRAGMA") return true;
        if (tokens[0] != "BEGIN" || tokens.size() < 3)
            return Fail(file, number, "expected 'BEGIN kind name'");
        SourceBlock& block = blocks_.emplace_back();
        block.file = file;
        block.line = number;
        block.kind = std::move(tokens[1]);
        block.name = std::move(tokens[2]);
        open_ = static_cast<long>(blocks_.size()) - 1;
        return true;
    }
    if (tokens.empty()) return true;
    SourceBlock& block = blocks_[static_cast<size_t>(open_)];
    if (tokens[0] == "END") {
        open_ = -1;
        return true;
    }
    if (tokens.size() < 3 || tokens[2] != "=") {
        return Fail(file, number,
                    tokens[0] == "BEGIN" ? "block '" + block.name + "' is not closed by END"
                                         : "expected 'TYPE Field = values' or END");
    }
    SourceEntry& entry = block.entries.emplace_back();
    entry.line = number;
    entry.type = std::move(tokens[0]);
    entry.name = std::move(tokens[1]);
    entry.values.assign(std::make_move_iterator(tokens.begin() + 3),
                        std::make_move_iterator(tokens.end()));
    return true;
}

bool BlockParser::Finish() {
    if (open_ < 0) return true;
    const SourceBlock& block = blocks_[static_cast<size_t>(open_)];
    return Fail(block.file, block.line, "block '" + block.name + "' is not closed by END");
}

// Reads one file into the parser, following or refusing its include lines.
class FileReader {
public:
    FileReader(const SourceIncludes& includes, BlockParser& parser, std::string& error,
               std::vector<std::string>& warnings)
        : includes_(includes), parser_(parser), error_(error), warnings_(warnings) {}

    // False at the first error. `path` is the name the file goes by in
    // messages; `open` the file, already open (closed here).
    bool Read(const std::string& path, FILE* open, int depth);

private:
    bool Include(const std::string& from, int line, const std::string& text, int depth);

    const SourceIncludes& includes_;
    BlockParser& parser_;
    std::string& error_;
    std::vector<std::string>& warnings_;
    std::vector<std::string> chain_;
    int included_ = 0;
};

bool FileReader::Read(const std::string& path, FILE* open, int depth) {
    chain_.push_back(FileIdentity(path));
    char* buffer = nullptr;
    size_t capacity = 0;
    int number = 0;
    bool ok = true;
    for (ssize_t length; ok && (length = ::getline(&buffer, &capacity, open)) >= 0;) {
        ++number;
        std::string text(buffer, static_cast<size_t>(length));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        ok = !text.empty() && text[0] == '@' ? Include(path, number, text, depth)
                                             : parser_.Line(path, number, text);
    }
    std::free(buffer);
    std::fclose(open);
    chain_.pop_back();
    return ok;
}

bool FileReader::Include(const std::string& from, int line, const std::string& text, int depth) {
    if (!includes_.follow) {
        error_ = SourceAt(from, line,
                          "include lines are not followed (pack reads every .hxm file of the "
                          "folder)");
        return false;
    }
    // The rest of the line with its blanks collapsed, relative to the folder of
    // the including file.
    std::string name;
    for (const std::string& token : SourceTokens(text.substr(1)))
        name += (name.empty() ? "" : " ") + token;
    const std::string path = TextDocumentFolder(from.c_str()).CStr() + name;
    if (depth + 1 > includes_.maxDepth) {
        error_ = SourceAt(from, line,
                          "includes nest deeper than " + std::to_string(includes_.maxDepth) +
                              " files ('" + path + "')");
        return false;
    }
    if (++included_ > includes_.maxFiles) {
        error_ =
            SourceAt(from, line,
                     "more than " + std::to_string(includes_.maxFiles) + " included files in all");
        return false;
    }
    std::string resolved;
    FILE* file = OpenTextDocumentFile(path.c_str(), &resolved);
    if (!file) {
        warnings_.push_back(
            SourceAt(from, line, "included file '" + path + "' cannot be read; skipped"));
        return true;
    }
    const std::string identity = FileIdentity(resolved);
    for (const std::string& open : chain_) {
        if (open == identity) {
            std::fclose(file);
            warnings_.push_back(
                SourceAt(from, line, "'" + path + "' includes itself; the include is skipped"));
            return true;
        }
    }
    return Read(resolved, file, depth + 1);
}

}  // namespace

std::string SourceAt(const std::string& file, int line, const std::string& message) {
    return file + ":" + std::to_string(line) + ": " + message;
}

std::vector<std::string> SourceTokens(const std::string& line) {
    std::vector<std::string> tokens;
    const size_t n = line.size();
    for (size_t i = 0; i < n;) {
        while (i < n && IsSeparator(line[i]))
            ++i;
        if (i >= n || line[i] == ';') break;
        const size_t start = i;
        while (i < n && line[i] != ';' && !IsSeparator(line[i]))
            ++i;
        tokens.emplace_back(line, start, i - start);
    }
    return tokens;
}

bool ReadSourceBlocks(const std::string& path, const SourceIncludes& includes,
                      std::vector<SourceBlock>& blocks, std::string& error,
                      std::vector<std::string>& warnings) {
    std::string resolved;
    FILE* file = OpenTextDocumentFile(path.c_str(), &resolved);
    if (!file) {
        error = path + ": cannot read the file";
        return false;
    }
    BlockParser parser(blocks, error);
    FileReader reader(includes, parser, error, warnings);
    // Messages name the file as the caller named it.
    return reader.Read(path, file, 0) && parser.Finish();
}
