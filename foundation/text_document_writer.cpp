// TextDocument: writing blocks back as .hxm text in fixed columns.
//
//   BEGIN                 <kind from column 22>                             <name from 76>
//     <type from column 2>  <name from column 24>                           = <values>
//   END
//
// A field that reaches the next column is followed by exactly two blanks. Lines
// grow as long as their content needs.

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

SharedStringArray TextDocument::FormatBlock(Atom kind, Atom name) const {
    SharedStringArray lines;
    std::string line = "BEGIN";
    PadTo(line, kHeaderKindColumn);
    line += AtomTable::Text(kind);
    PadTo(line, kHeaderNameColumn);
    line += AtomTable::Text(name);
    *lines.AppendOne() = SharedString(line.c_str());

    const int32_t count = GetEntryCount();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t e = EntryAt(i);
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
            line += FormatValue(slot, valueKind).CStr();
        }
        *lines.AppendOne() = SharedString(line.c_str());
    }

    *lines.AppendOne() = SharedString("END");
    return lines;
}

SharedStringArray TextDocument::ToLines() {
    SharedStringArray lines;
    for (int32_t b = 0; b < blockKinds_.Count(); ++b) {
        cursor_ = b;
        lines.AppendAll(FormatBlock(blockKinds_[b], blockNames_[b]));
        *lines.AppendOne() = SharedString("");
    }
    cursor_ = -1;
    return lines;
}
