#pragma once
// The files of one text-document load and the walk that visits their lines in
// include order (see text_document_loader.h for the rules). Internal to the
// loader and the parser.
//
// The file named to the load is read as a stream through one reused buffer
// (with whole lines, whole like an included file): it stays open for the whole
// load, so the cycle rule never lets the load include it again. Every included file is read whole,
// split into lines and (on first use) tokenized once, and kept for the rest of the load by its real
// path, so that further include sites splice it without reading or splitting it again.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/shared_string.h"
#include "foundation/text_document_loader.h"

// Calls token(start, length) for every token of the text [p, end) by
// TokenizeLine's rules: bytes 0..32 (taken as signed) separate tokens, ';' ends
// the line, and so does a NUL (the text reads up to its first NUL).
template <typename Token>
void ScanTokens(const char* p, const char* end, Token&& token) {
    auto blank = [](char c) {
        const signed char s = static_cast<signed char>(c);
        return s > 0 && s <= 32;
    };
    while (true) {
        while (p < end && blank(*p))
            ++p;
        if (p == end || *p == '\0' || *p == ';') return;
        const char* start = p;
        while (p < end && *p != '\0' && *p != ';' && !blank(*p))
            ++p;
        token(start, static_cast<size_t>(p - start));
    }
}

// One included file as read: its kept lines, which of them are includes, and
// (made on first use) its tokens or its lines as strings. A load asks for one
// or the other: tokenizing cuts the bytes in place (a NUL after each token),
// after which the lines no longer read as they were.
struct TextSourceFile {
    struct Line {
        size_t offset = 0;     // into `data`
        uint32_t length = 0;   // bytes kept (may hold NULs; the line reads up to the first)
        int32_t physical = 0;  // 1-based line number in the file
        int32_t include = -1;  // index into `includes`, or -1 for an ordinary line
        bool openEnd = false;  // the byte after the line begins the next line
    };

    std::unique_ptr<char[]> data;  // the file as read, a NUL after its last byte
    size_t size = 0;
    std::vector<Line> lines;
    std::vector<std::string> includes;  // the include texts, blanks collapsed
    int64_t keptBytes = 0;              // bytes of the kept lines

    // The tokens of line i (TokenizeLine's rules), valid while the file lives.
    const char* const* Tokens(int32_t i, int32_t& count);
    // Line i as a string (shared by every use of the line).
    const SharedString& String(int32_t i);

private:
    void Tokenize();

    bool tokenized_ = false;
    std::vector<const char*> tokens_;
    std::vector<uint32_t> lineTokens_;              // per line its first token; one more at the end
    std::vector<std::unique_ptr<char[]>> spilled_;  // tokens that end where the next line begins
    std::vector<SharedString> strings_;
};

// An ordinary line of a load: line `index` of a cached file, or (file null) the
// bytes of a line of the streamed file, valid during the call and free to be
// cut in place (`openEnd`: the byte after them begins the next line).
struct TextLine {
    TextSourceFile* file = nullptr;
    int32_t index = 0;
    char* text = nullptr;
    size_t length = 0;
    bool openEnd = false;
    // Where the line is: the document path of its file and its line number.
    const std::string* document = nullptr;
    int32_t physical = 0;
};

// Cuts the tokens of the line [p, p + length) in place by TokenizeLine's rules
// (a NUL written over the byte after each token) and appends them to `tokens`;
// a token that ends at the line's end when `openEnd` is set is copied into
// `spill` instead (one buffer per token, kept by the caller).
void CutTokens(char* p, size_t length, bool openEnd, std::vector<const char*>& tokens,
               std::vector<std::unique_ptr<char[]>>& spill);

// Receives the ordinary lines of a load in order.
class TextLineSink {
public:
    virtual ~TextLineSink() = default;
    virtual void Line(const TextLine& line) = 0;
};

// The tokens of the lines a sink receives.
class TextLineTokens {
public:
    const char* const* Of(const TextLine& line, int32_t& count);

private:
    std::vector<const char*> tokens_;
    std::vector<std::unique_ptr<char[]>> spill_;
};

class TextSource {
public:
    explicit TextSource(const TextLoadOptions& options);
    ~TextSource();
    TextSource(const TextSource&) = delete;
    TextSource& operator=(const TextSource&) = delete;

    // Visits every ordinary line of the file and its includes in order. False
    // when the document is refused (an error line was reported); the lines
    // visited until then are to be discarded. A missing file visits nothing
    // and gives true.
    bool Walk(const char* path, TextLineSink& sink);

private:
    struct Found;
    struct Frame;
    struct IncludeLine;
    // The include sites a load has expanded so far, and its budget of bytes.
    struct IncludeTotals {
        int64_t files = 0;
        TextLoadBudget* budget = nullptr;
    };
    enum class RootOpen { kOpened, kMissing, kRefused };

    // Puts the file named to the load on the stack: streamed, or with whole
    // lines read whole. kMissing visits nothing; kRefused was reported.
    RootOpen OpenRoot(const std::string& name, std::vector<Frame>& stack);
    // Hands the frame's ordinary lines to the sink up to its next include line,
    // which it sets in `include`; false at the frame's end.
    bool VisitUntilInclude(Frame& frame, TextLineSink& sink, IncludeLine& include);
    // Checks the include of the frame on top of the stack against the load's
    // rules and bounds and pushes the included file, or tells why it skips it.
    // False when the include refuses the document.
    bool FollowInclude(std::vector<Frame>& stack, const IncludeLine& include,
                       IncludeTotals& totals);
    // Tells of an include event: to the options' `include`, or as an error line.
    void TellInclude(TextIncludeEvent kind, const TextIncludeSite& site) const;

    // Where a document path leads (memoized per path).
    Found& Resolve(const std::string& path);
    // The included file a path leads to, read and split on first use (kept
    // inside the options' root when `confine`).
    const Found& Open(const std::string& path, bool confine = true);
    void Report(const std::string& line) const;

    const TextLoadOptions& options_;
    std::string confineRoot_;  // canonical form of the options' root, with a final '/'
    std::unordered_map<std::string, std::unique_ptr<TextSourceFile>> files_;  // by real path
    std::unordered_map<std::string, std::unique_ptr<Found>> paths_;           // by document path
};
