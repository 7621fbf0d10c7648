#pragma once
// What the console's page builders share when they print into their windows:
// rows, coloured and hot prints, columns of a list and the word-wrapped
// paragraphs of the journal and item pages.

#include <cstdint>

#include "database/db_root.h"
#include "database/text_table.h"
#include "foundation/atom.h"
#include "foundation/shared_string.h"
#include "interface/text_grid.h"

namespace console {

// The cursor to the start of a later row (rows below the window print
// nothing; the window never scrolls).
inline void NextRow(TextWindow& window, int32_t rows = 1) {
    window.cursorX = 0;
    window.cursorY += rows;
}

// The cursor to a column of the current row.
inline void Column(TextWindow& window, int32_t column) {
    window.cursorX = column;
}

// A print in a colour (the colour holds for this print only).
inline void Print(TextWindow& window, const char* text, int32_t colour) {
    window.templateCell.attribute = colour;
    window.Print(text, 0);
}

// A hot print: every cell carries (command, object, number).
inline void PrintHot(TextWindow& window, const char* text, int32_t colour, const char* command,
                     Atom object, int32_t number) {
    window.SetHot(AtomTable::Intern(command), object, number);
    Print(window, text, colour);
}

// The record's localized name, hot (command, the record).
inline void PrintNameHot(TextWindow& window, DbObject* record, int32_t colour,
                         const char* command) {
    window.SetHotRecord(AtomTable::Intern(command), record);
    window.templateCell.attribute = colour;
    window.PrintRecordName(record, 0);
    // A null record printed nothing; its hot fields and colour go as well.
    window.SetHot(Atom(), Atom(), 0);
    window.templateCell.attribute = window.defaultAttribute;
}

// The text of a key flowed as a paragraph: word wrap on with indent 0, the
// first row indented by 4, words and single blanks printed one by one; the
// cursor then stands at the start of the next row. The wrap stays on.
inline void FlowParagraph(TextWindow& window, Atom key, int32_t colour) {
    window.wrap = true;
    window.wrapIndent = 0;
    window.cursorX += 4;
    const char* text = TextTable::Global().Lookup(key, 0);
    SharedStringArray words = SharedString::Tokenize(SharedString(text ? text : ""), " ", nullptr);
    for (const SharedString& word : words) {
        window.templateCell.attribute = colour;
        window.Print(word.CStr(), 0);
    }
    NextRow(window);
}

// Where a list's next entry goes: columns `step` cells apart from column 1,
// `rows` entries a column; a column starting at or beyond column 100 is not
// used (the list stops).
class ColumnList {
public:
    ColumnList(int32_t step, int32_t rows) : step_(step), rows_(rows) {}
    // Places the window's cursor for the next entry; false once the list is full.
    bool Next(TextWindow& window) {
        if (row_ == rows_) {
            row_ = 0;
            column_ += step_;
        }
        if (column_ >= 100) return false;
        window.cursorX = column_;
        window.cursorY = row_++;
        return true;
    }
    int32_t ColumnStart() const { return column_; }

private:
    int32_t step_;
    int32_t rows_;
    int32_t column_ = 1;
    int32_t row_ = 0;
};

}  // namespace console
