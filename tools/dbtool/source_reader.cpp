/*
 * Turns source text into a flat list of blocks whose entries keep their line numbers.
 * ReadSourceBlocks sets up one walk, TextSource hands the lines to BlockParser, and the parser
 * cuts each into tokens and treats it as outside a block or inside the open one. The parser writes
 * straight into the caller's `blocks` and `error`, while include trouble gathers in a separate
 * string, so the order of the checks after the walk decides which message is returned. Finish has
 * to come last, because only the end of the top file shows that a block was left open.
 */
#include "tools/dbtool/source_reader.h"

#include <cstdio>
#include <iterator>
#include <utility>

#include "foundation/text_document_loader.h"
#include "foundation/text_document_path.h"
#include "foundation/text_document_source.h"

namespace {

// The blocks being read: lines go in one by one, from whichever file they
// come, so an include inside a block continues that block.
class BlockParser final : public TextLineSink {
public:
    BlockParser(std::vector<SourceBlock>& blocks, std::string& error)
        : blocks_(blocks), error_(error) {}

    void Line(const TextLine& line) override;
    // A line was malformed (the first one is in the error).
    bool Failed() const { return failed_; }
    // False when a block is still open at the end of the top file.
    bool Finish();

private:
    // Returns false so that a caller can report and leave in one statement. Each call overwrites
    // error_, so keeping the first message relies on Line dropping what follows.
    bool Fail(const std::string& file, int line, const std::string& message) {
        failed_ = true;
        error_ = SourceAt(file, line, message);
        return false;
    }
    bool Block(const std::string& file, int number, std::vector<std::string>& tokens);

    std::vector<SourceBlock>& blocks_;
    std::string& error_;
    TextLineTokens lineTokens_;
    bool failed_ = false;
    // Index of the open block in blocks_, or -1.
    long open_ = -1;
};

void BlockParser::Line(const TextLine& line) {
    // Line returns nothing and so cannot stop the walk; without this test a later fault would
    // replace the first message.
    if (failed_) return;
    int32_t count = 0;
    const char* const* cut = lineTokens_.Of(line, count);
    std::vector<std::string> tokens(cut, cut + count);
    Block(*line.document, line.physical, tokens);
}

// Handles one line according to open_, and moves strings out of `tokens`, so the caller cannot use
// them afterwards.
bool BlockParser::Block(const std::string& file, int number, std::vector<std::string>& tokens) {
    if (open_ < 0) {
        if (tokens.empty() || tokens[0] == "PRAGMA") return true;
        if (tokens[0] != "BEGIN" || tokens.size() < 3)
            return Fail(file, number, "expected 'BEGIN kind name'");
        SourceBlock& block = blocks_.emplace_back();
        block.file = file;
        block.line = number;
        block.kind = std::move(tokens[1]);
        block.name = std::move(tokens[2]);
        // The caller's vector may already hold blocks: with two in it, the new one gets index 2.
        // An index also stays good when the vector reallocates.
        open_ = static_cast<long>(blocks_.size()) - 1;
        return true;
    }
    if (tokens.empty()) return true;
    SourceBlock& block = blocks_[static_cast<size_t>(open_)];
    // Tested before the entry form, since a bare END has fewer than three tokens and would be
    // refused there.
    if (tokens[0] == "END") {
        open_ = -1;
        return true;
    }
    // 'BEGIN text KEY' inside a block lands here because its third token is not '='; the message
    // then names the block that lacks its END.
    if (tokens.size() < 3 || tokens[2] != "=") {
        return Fail(file, number,
                    tokens[0] == "BEGIN" ? "block '" + block.name + "' is not closed by END"
                                         : "expected 'TYPE Field = values' or END");
    }
    SourceEntry& entry = block.entries.emplace_back();
    entry.line = number;
    entry.type = std::move(tokens[0]);
    entry.name = std::move(tokens[1]);
    // Values start after the '=': 'STRING Text = a b' gives "a" and "b", and nothing after the '='
    // gives an empty list.
    entry.values.assign(std::make_move_iterator(tokens.begin() + 3),
                        std::make_move_iterator(tokens.end()));
    return true;
}

// Points at the BEGIN line, which may be in an included file, rather than at the end of the text.
bool BlockParser::Finish() {
    if (open_ < 0) return true;
    const SourceBlock& block = blocks_[static_cast<size_t>(open_)];
    return Fail(block.file, block.line, "block '" + block.name + "' is not closed by END");
}

}  // namespace

std::string SourceAt(const std::string& file, int line, const std::string& message) {
    return file + ":" + std::to_string(line) + ": " + message;
}

std::vector<std::string> SourceTokens(const std::string& line) {
    std::vector<std::string> tokens;
    ScanTokens(line.data(), line.data() + line.size(),
               [&](const char* start, size_t length) { tokens.emplace_back(start, length); });
    return tokens;
}

// Blocks completed or begun before a failure stay in `blocks`, so a caller should not use them
// after false.
bool ReadSourceBlocks(const std::string& path, const SourceIncludes& includes,
                      std::vector<SourceBlock>& blocks, std::string& error,
                      std::vector<std::string>& warnings) {
    // Opened only to report an unreadable top file before the walk, which is given the path and
    // not this handle.
    FILE* file = OpenTextDocumentFile(path.c_str());
    if (!file) {
        error = path + ": cannot read the file";
        return false;
    }
    std::fclose(file);

    // The game's walk over the lines and their includes, with whole lines and
    // the tool's own words for what it meets at include lines.
    std::string includeError;
    TextLoadOptions options;
    options.wholeLines = true;
    options.followIncludes = includes.follow;
    options.maxIncludeNesting = includes.maxDepth;
    options.maxIncludedFiles = includes.maxFiles;
    // Keeps the first reported line only; the include cases below assign outright, so their
    // wording replaces it.
    options.report = [&](const std::string& line) {
        if (includeError.empty()) includeError = line;
    };
    // Missing, refused and cyclic includes only add a warning; the other events set includeError,
    // which is used only if Walk returns false.
    options.include = [&](TextIncludeEvent event, const TextIncludeSite& site) {
        const auto at = [&](const std::string& message) {
            return SourceAt(site.document, site.line, message);
        };
        switch (event) {
            case TextIncludeEvent::kNotFollowed:
                includeError =
                    at("include lines are not followed (pack reads every .hxm file of the folder)");
                break;
            case TextIncludeEvent::kMissing:
            case TextIncludeEvent::kRefused:
                warnings.push_back(at("included file '" + site.path + "' cannot be read; skipped"));
                break;
            case TextIncludeEvent::kCycle:
                warnings.push_back(
                    at("'" + site.path + "' includes itself; the include is skipped"));
                break;
            case TextIncludeEvent::kTooDeep:
                includeError = at("includes nest deeper than " + std::to_string(includes.maxDepth) +
                                  " files ('" + site.path + "')");
                break;
            case TextIncludeEvent::kTooMany:
                includeError =
                    at("more than " + std::to_string(includes.maxFiles) + " included files in all");
                break;
            case TextIncludeEvent::kTooLarge:
                includeError =
                    at("including '" + site.path +
                       "' splices more included lines than the read may: " + site.detail);
                break;
        }
    };
    TextSource source(options);
    BlockParser parser(blocks, error);
    const bool walked = source.Walk(path.c_str(), parser);
    // The walk goes on past a malformed line, so an include error after it
    // is not the first error.
    if (parser.Failed()) return false;
    if (!walked) {
        error = includeError.empty() ? path + ": cannot read the file" : includeError;
        return false;
    }
    // Reached only after a complete walk; a walk cut short could leave a block open and hide the
    // include error behind a missing END.
    return parser.Finish();
}
