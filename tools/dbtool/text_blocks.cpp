/*
 * Converts a source block to a text table entry and back. Reading goes over the block's entries
 * twice, first to count the texts and size the array, then to fill it, and stops at the first
 * fault with its file and line. Printing checks the key and all the texts before it writes
 * anything, so a refused entry leaves no half block in the output.
 */
#include "tools/dbtool/text_blocks.h"

#include <cstring>

#include "foundation/atom.h"
#include "tools/dbtool/source_values.h"

namespace {

// The sign test keeps bytes 128 to 255 out of the control characters: 0xE9 is -23 as a signed
// char, so accented letters and UTF-8 bytes pass.
bool IsControlOrBlank(char c) {
    const signed char s = static_cast<signed char>(c);
    return s >= 0 && s <= 32;
}

// Whether a stored text reads back the same from a "Text" entry, whose tokens
// are joined with single blanks.
bool IsTokenSequence(const char* text) {
    // An empty text is allowed: an entry without values joins to an empty text when it is read.
    if (!text || !*text) return true;
    const size_t length = std::strlen(text);
    if (text[0] == ' ' || text[length - 1] == ' ' || std::strstr(text, "  ")) return false;
    for (const char* p = text; *p; ++p) {
        if (*p == ' ') continue;
        if (IsControlOrBlank(*p) || *p == ';') return false;
    }
    return true;
}

}  // namespace

bool IsOneSourceToken(const char* text) {
    // Unlike a text, an empty key is refused, since the block would be printed without a name.
    if (!text || !*text) return false;
    for (const char* p = text; *p; ++p) {
        if (IsControlOrBlank(*p) || *p == ';') return false;
    }
    return true;
}

bool TextEntryFromBlock(const SourceBlock& block, TextTableEntry& entry, std::string& error) {
    auto fail = [&](int line, const std::string& message) {
        error = SourceAt(block.file, line, message);
        return false;
    };
    // Tested before the key is interned; a key of exactly kMaxAtomTextLength characters still
    // passes.
    if (block.name.size() > static_cast<size_t>(kMaxAtomTextLength)) {
        return fail(block.line, "the text key is " + std::to_string(block.name.size()) +
                                    " characters long; a key holds at most " +
                                    std::to_string(kMaxAtomTextLength));
    }
    // Starts from a fresh entry. A failure further down leaves it partly filled, so the caller
    // must not use it after false.
    entry = TextTableEntry();
    entry.key = AtomTable::Intern(block.name.c_str());
    int flagLine = 0;
    size_t texts = 0;
    for (const SourceEntry& source : block.entries)
        texts += source.name == "Text" ? 1 : 0;
    if (texts > 0) entry.texts.ResetSize(static_cast<int>(texts));
    int at = 0;
    for (const SourceEntry& source : block.entries) {
        if (source.name == "Text") {
            if (source.type != "STRING")
                return fail(source.line, "entry 'Text' is STRING, not " + source.type);
            std::string text;
            for (size_t i = 0; i < source.values.size(); ++i) {
                if (i > 0) text += ' ';
                text += source.values[i];
            }
            entry.texts[at++] = SharedString(text.c_str(), static_cast<int>(text.size()));
        } else if (source.name == "Flag") {
            if (source.type != "INTEGER")
                return fail(source.line, "entry 'Flag' is INTEGER, not " + source.type);
            // flagLine is both the place of the first Flag and the sign that one was seen, which
            // relies on line numbers starting at 1.
            if (flagLine != 0) {
                return fail(source.line, "entry 'Flag' is set twice (first on line " +
                                             std::to_string(flagLine) + ")");
            }
            flagLine = source.line;
            int32_t value = 0;
            // The count is tested first, so values[0] is read only when there is exactly one
            // value.
            if (source.values.size() != 1 ||
                ReadInteger(source.values[0], value) != ValueRead::kOk) {
                std::string given;
                for (const std::string& v : source.values)
                    given += (given.empty() ? "" : " ") + v;
                return fail(source.line,
                            "entry 'Flag' (INTEGER) cannot take the value '" + given + "'");
            }
            // The number itself is not kept: 7 and -1 both become 1, and a dump prints 1 for them.
            entry.flag = value != 0 ? 1 : 0;
        } else {
            return fail(source.line,
                        "'" + source.name + "' is not an entry of a text block (Text or Flag)");
        }
    }
    return true;
}

bool PrintTextBlock(FILE* out, const TextTableEntry& entry, std::string& problem) {
    const char* key = entry.key.Text();
    if (!IsOneSourceToken(key)) {
        problem = std::string("text key '") + key +
                  "' cannot be written as a block name (it is empty or holds blanks, control "
                  "characters or ';')";
        return false;
    }
    for (const SharedString& text : entry.texts) {
        if (!IsTokenSequence(text.CStr())) {
            problem = std::string("text key '") + key +
                      "': a text holds ';', control characters, a leading or trailing blank or "
                      "two blanks in a row, which the source form cannot give back";
            return false;
        }
    }
    std::fprintf(out, "BEGIN  text  %s\n", key);
    // The blank after '=' is left out for an empty text, so the line ends at the sign.
    for (const SharedString& text : entry.texts)
        std::fprintf(out, "  STRING  Text =%s%s\n", text.IsEmpty() ? "" : " ", text.CStr());
    if (entry.flag) std::fprintf(out, "  INTEGER Flag = 1\n");
    std::fprintf(out, "END\n\n");
    return true;
}
