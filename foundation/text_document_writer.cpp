// TextDocument: writing blocks back as .hxm text in fixed columns.
//
//   BEGIN                 <kind from column 22>                             <name from 76>
//     <type from column 2>  <name from column 24>                           = <values>
//   END
//
// A field that reaches the next column is followed by exactly two blanks. Lines
// grow as long as their content needs. Each line is built in one reused buffer;
// ToLines sizes its array once (the line count is known beforehand) and
// WriteText hands every line to the file as soon as it is made.

#include <charconv>
#include <string>

#include "foundation/text_document.h"

namespace {

constexpr size_t kHeaderKindColumn = 22;
constexpr size_t kHeaderNameColumn = 76;
constexpr size_t kEntryTypeColumn = 2;
constexpr size_t kEntryNameColumn = 24;
constexpr size_t kEntryEqualsColumn = 76;

// Blanks up to `column`, or exactly two blanks when the line already reaches it.
void PadTo(std::string& line, size_t column) {
    if (line.size() >= column) {
        line.append(2, ' ');
    } else {
        line.append(column - line.size(), ' ');
    }
}

}  // namespace

void TextDocument::AppendValue(std::string& line, int32_t slot, int32_t kind) const {
    char buffer[64];  // FLT_MAX with six decimals needs 47 characters
    switch (kind) {
        case kTextValueString:
            if (slot >= 0 && slot < StringCount()) line += StringAt(slot);
            return;
        case kTextValueAtom:
            if (slot >= 0 && slot < atomPool_.Count()) line += AtomTable::Text(atomPool_[slot]);
            return;
        case kTextValueFloat: {
            if (slot < 0 || slot >= floatPool_.Count()) return;
            // As printf's "%f" prints the value as a double: six decimals.
            const auto result =
                std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(floatPool_[slot]),
                              std::chars_format::fixed, 6);
            line.append(buffer, result.ptr);
            return;
        }
        case kTextValueInt: {
            if (slot < 0 || slot >= intPool_.Count()) return;
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, intPool_[slot]);
            line.append(buffer, result.ptr);
            return;
        }
        default:
            return;
    }
}

template <typename Emit>
bool TextDocument::EmitBlock(int32_t b, Atom kind, Atom name, std::string& line,
                             Emit&& emit) const {
    line.assign("BEGIN");
    PadTo(line, kHeaderKindColumn);
    line += AtomTable::Text(kind);
    PadTo(line, kHeaderNameColumn);
    line += AtomTable::Text(name);
    if (!emit(line)) return false;

    const IntPair list = b >= 0 ? BlockList(b) : IntPair(0, 0);
    for (int32_t i = 0; i < list.second; ++i) {
        const int32_t listed = entryLists_[list.first + i];
        const int32_t e = (listed >= 0 && listed < entryTypes_.Count()) ? listed : -1;
        line.assign(kEntryTypeColumn, ' ');
        line += AtomTable::Text(e >= 0 ? entryTypes_[e] : Atom());
        PadTo(line, kEntryNameColumn);
        line += AtomTable::Text(e >= 0 ? entryNames_[e] : Atom());
        PadTo(line, kEntryEqualsColumn);
        line += "= ";
        const int32_t n = ValueCount(e);
        for (int32_t v = 0; v < n; ++v) {
            int32_t slot = 0;
            int32_t valueKind = 0;
            ValueAt(e, v, slot, valueKind);
            if (v > 0) line += ' ';
            AppendValue(line, slot, valueKind);
        }
        if (!emit(line)) return false;
    }

    line.assign("END");
    return emit(line);
}

SharedStringArray TextDocument::FormatBlock(Atom kind, Atom name) const {
    const int32_t b = HasBlock() ? cursor_ : -1;
    SharedStringArray lines;
    lines.ResetSize((b >= 0 ? BlockList(b).second : 0) + 2);
    int32_t at = 0;
    std::string line;
    EmitBlock(b, kind, name, line, [&](const std::string& text) {
        lines[at++] = SharedString(text.c_str());
        return true;
    });
    return lines;
}

SharedStringArray TextDocument::ToLines() {
    // Every block gives its header, its entries, "END" and an empty line.
    const int32_t blocks = blockKinds_.Count();
    int64_t total = 0;
    for (int32_t b = 0; b < blocks; ++b)
        total += BlockList(b).second + 3;
    SharedStringArray lines;
    if (total > 0) lines.ResetSize(static_cast<int>(total));
    int32_t at = 0;
    std::string line;
    for (int32_t b = 0; b < blocks; ++b) {
        EmitBlock(b, blockKinds_[b], blockNames_[b], line, [&](const std::string& text) {
            lines[at++] = SharedString(text.c_str());
            return true;
        });
        lines[at++] = SharedString("");
    }
    cursor_ = -1;
    return lines;
}

bool TextDocument::WriteText(std::FILE* out) {
    std::string line;
    bool written = true;
    for (int32_t b = 0; written && b < blockKinds_.Count(); ++b) {
        written = EmitBlock(b, blockKinds_[b], blockNames_[b], line,
                            [&](std::string& text) {
                                // Up to the first NUL, as the line's text reads.
                                text.resize(std::char_traits<char>::length(text.c_str()));
                                text += '\n';
                                return std::fwrite(text.data(), 1, text.size(), out) == text.size();
                            }) &&
                  std::fputc('\n', out) != EOF;
    }
    cursor_ = -1;
    return written;
}
