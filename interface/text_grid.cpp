/*
 * Implements the global grid of character cells and the windows drawn onto it. Text flows from the
 * window's template cell through Print into the window's own cells, and Blit later copies those to
 * the grid. The other printing methods end in Print, so clipping, wrapping and cursor movement are
 * decided in one place. Formatted prints first build their text in a buffer that all windows
 * share. A window needs SetRect before it has cells to print into.
 */
#include "interface/text_grid.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "database/db_root.h"
#include "database/text_table.h"

namespace {

// Resize keeps the three fields in step, so that the number of cells equals width * height.
struct GridState {
    TextCellArray cells;
    int32_t width = 0;
    int32_t height = 0;
};

// The grid is created on first use, so a call made while other static objects are being set up
// still finds it ready.
GridState& Grid() {
    static GridState grid;
    return grid;
}

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : (value > high ? high : value);
}

// width * height when both are positive and the product fits; else 0.
int32_t CellCount(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    // The product is taken in 64 bits: 65536 * 65536 is 2^32, which would overflow 32 bits but
    // here is seen as too large and gives 0.
    const int64_t n = static_cast<int64_t>(width) * height;
    return n > INT32_MAX ? 0 : static_cast<int32_t>(n);
}

}  // namespace

void TextGrid::Resize(int32_t width, int32_t height) {
    GridState& grid = Grid();
    // Pointers returned by CellAt point into these cells and must not be kept across a Resize.
    grid.cells.Release();
    const int32_t n = CellCount(width, height);
    // A size without cells (a zero, a negative or an oversized side) leaves
    // an empty 0 x 0 grid, so no look-up ever reaches a cell that is not there.
    grid.width = n > 0 ? width : 0;
    grid.height = n > 0 ? height : 0;
    if (n > 0) grid.cells.ResetSize(n);
}

// Returns a copy, which stays valid when the grid is resized or drawn over.
TextCellHot TextGrid::GetCell(int32_t x, int32_t y) {
    const TextCell* cell = CellAt(x, y);
    if (!cell) return TextCellHot();
    return TextCellHot{cell->command, cell->object, cell->number};
}

int32_t TextGrid::Width() {
    return Grid().width;
}

int32_t TextGrid::Height() {
    return Grid().height;
}

TextCell* TextGrid::CellAt(int32_t x, int32_t y) {
    GridState& grid = Grid();
    // Each axis is checked on its own. In a grid 120 wide, x = 120 on row 10 would give index
    // 1320, which is cell (0, 11).
    if (x < 0 || y < 0 || x >= grid.width || y >= grid.height) return nullptr;
    const int64_t index = static_cast<int64_t>(y) * grid.width + x;
    if (index >= grid.cells.Count()) return nullptr;
    return &grid.cells[static_cast<int>(index)];
}

TextWindow::TextWindow() {
    // A new TextCell has attribute 0, so the default colour must be set explicitly.
    templateCell.attribute = defaultAttribute;
}

void TextWindow::ResetTemplate() {
    // Replaces the whole cell, so the command and record of one print cannot leak into the next.
    templateCell = TextCell();
    templateCell.attribute = defaultAttribute;
}

void TextWindow::BlankCells() {
    // This leaves the template at attribute 0, so SetRect and Clear set the default attribute
    // after calling it.
    templateCell = TextCell();
    for (TextCell& cell : cells)
        cell = templateCell;
}

void TextWindow::SetRect(int32_t left, int32_t top, int32_t w, int32_t h) {
    x = left;
    y = top;
    width = w;
    height = h;
    // A size that gives no cells still leaves width and height as passed, unlike in the grid. Code
    // that reaches the cells must therefore check their count as well as the bounds.
    const int32_t n = CellCount(w, h);
    if (n > 0) {
        cells.ResetSize(n);
    } else {
        cells.Release();
    }
    BlankCells();
    cursorX = 0;
    cursorY = 0;
    wrapIndent = 0;
    templateCell.attribute = defaultAttribute;
    wrap = false;
}

void TextWindow::Clear() {
    BlankCells();
    templateCell.attribute = defaultAttribute;
    cursorX = 0;
    cursorY = 0;
}

int32_t TextWindow::Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, char character) {
    templateCell.character = static_cast<uint8_t>(character);
    // The upper limit is the width itself, not width - 1, because x1 is exclusive; the same holds
    // for y1 and the height.
    x0 = Clamp(x0, 0, width);
    x1 = Clamp(x1, 0, width);
    y0 = Clamp(y0, 0, height);
    y1 = Clamp(y1, 0, height);
    if (cells.Count() > 0) {
        for (int32_t row = y0; row < y1; ++row) {
            for (int32_t column = x0; column < x1; ++column)
                cells[row * width + column] = templateCell;
        }
    }
    ResetTemplate();
    cursorX = x0;
    cursorY = y0;
    return defaultAttribute;
}

void TextWindow::Blit() const {
    if (cells.Count() == 0) return;
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            TextCell* target = TextGrid::CellAt(x + column, y + row);
            // Clipping is done per cell, so a window may hang over any edge of the grid or lie
            // wholly outside it.
            if (!target) continue;
            *target = cells[row * width + column];
            // Only the grid's copy is changed, so repeated blits give the same result. The bits
            // are merged, not replaced: a cell with background 1 in a window of colour 2 shows
            // background 3.
            target->attribute |= windowColour * 16;
        }
    }
}

void TextWindow::Print(const char* text, int32_t fieldWidth) {
    // A null text counts as empty, so the field width still moves the cursor.
    if (!text) text = "";
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    const int32_t pad = fieldWidth - length;
    // A cursor above or below the window prints nothing.
    if (cursorY < 0 || cursorY >= height) return;
    // Only the text's length decides the break, not the field width. The text is never split: one
    // that is too long for the next row as well is clipped there.
    if (wrap && static_cast<int64_t>(cursorX) + length > width) {
        cursorY += 1;
        cursorX = wrapIndent;
        if (cursorY >= height) return;
    }
    if (cursorX >= width) return;
    // The end is exclusive and may be negative: a cursor at -10 and three characters give -7, so
    // nothing is stamped and the cursor moves to -7.
    int32_t end = static_cast<int32_t>(
        static_cast<int64_t>(cursorX) + length < width ? cursorX + length : width);
    if (cells.Count() > 0) {
        // Columns left of the window (a negative cursor) are dropped too.
        for (int32_t column = cursorX < 0 ? 0 : cursorX; column < end; ++column) {
            TextCell& cell = cells[cursorY * width + column];
            // The template supplies the colour and the hot fields, so it must be copied before the
            // character is set.
            cell = templateCell;
            cell.character = static_cast<uint8_t>(text[column - cursorX]);
        }
    }
    ResetTemplate();
    // Padding may carry the cursor past the right edge. In a window of 40, "ab" at 38 in a field
    // of 5 ends at 40 + 3 = 43, and a later print there shows nothing unless wrap takes it to the
    // next row.
    if (pad > 0) end += pad;
    cursorX = end;
}

void TextWindow::PrintKey(Atom key, int32_t fieldWidth) {
    const char* text = TextTable::Global().Lookup(key, 0);
    // A key without text skips Print altogether, so the cursor does not advance by the field width
    // either.
    if (text) Print(text, fieldWidth);
}

void TextWindow::PrintRecordName(DbObject* record, int32_t fieldWidth) {
    if (record) PrintKey(record->Id(), fieldWidth);
}

void TextWindow::PrintAtom(Atom atom, int32_t fieldWidth) {
    Print(AtomTable::Text(atom), fieldWidth);
}

void TextWindow::PrintRecordId(DbObject* record) {
    if (!record) return;
    std::snprintf(formatBuffer, sizeof formatBuffer, "%s:%i", AtomTable::Text(record->Id()),
                  static_cast<int>(record->Number()));
    Print(formatBuffer, 0);
}

namespace {

// Widths and precisions beyond these give the same first characters as the
// values themselves once the result is cut to the format buffer, so they are
// held here: printf is never asked for a field of gigabytes.
constexpr int32_t kLargestField = 4096;

}  // namespace

void TextWindow::PrintFloat(float value, int32_t fieldWidth, int32_t precision) {
    // "%*.*f" is "%<w>.<p>f" for every width, and reads a negative precision
    // as none given (six decimals) where the built format would be invalid.
    std::snprintf(formatBuffer, sizeof formatBuffer, "%*.*f",
                  Clamp(fieldWidth, -kLargestField, kLargestField),
                  Clamp(precision, -1, kLargestField), static_cast<double>(value));
    // The text already contains its padding, so no field width is passed on.
    Print(formatBuffer, 0);
}

void TextWindow::PrintInt(int32_t value, int32_t fieldWidth) {
    // The clamp keeps the sign, since a negative width means left-aligned: -2000000000 becomes
    // -4096.
    std::snprintf(formatBuffer, sizeof formatBuffer, "%*i",
                  Clamp(fieldWidth, -kLargestField, kLargestField), static_cast<int>(value));
    Print(formatBuffer, 0);
}

void TextWindow::Scroll(int32_t n) {
    n = Clamp(n, 0, height);
    if (cells.Count() > 0) {
        // Rows are copied from the top down. Each source row lies at or below its target, so it is
        // read before it is overwritten.
        for (int32_t row = n; row < height; ++row) {
            for (int32_t column = 0; column < width; ++column)
                cells[(row - n) * width + column] = cells[row * width + column];
        }
    }
    // For n = 0 the range starts at the height and is empty. Otherwise the new rows are stamped
    // from the template, so they take its attribute and not the 0 of a cleared window.
    Fill(0, height - n, width, height, ' ');
    cursorX = 0;
    cursorY = height - n;
}

void TextWindow::SetHot(Atom command, Atom object, int32_t number) {
    // The colour is left alone, so it can be set before or after the hot fields.
    templateCell.command = command;
    templateCell.object = object;
    templateCell.number = number;
}

void TextWindow::SetHotRecord(Atom command, DbObject* record) {
    templateCell.command = command;
    templateCell.object = record ? record->Id() : Atom();
    // A null record gives -1, which differs from the 0 of a blank cell.
    templateCell.number = record ? record->Number() : -1;
}

void TextWindow::NewLine() {
    cursorX = 0;
    cursorY += 1;
    // Scroll also places the cursor: in a window of three rows, a new line on row 2 makes y 3, and
    // Scroll(1) puts it back on row 2, now blank.
    if (cursorY >= height) Scroll(1);
}

const TextCell* TextWindow::CellAt(int32_t column, int32_t row) const {
    if (column < 0 || row < 0 || column >= width || row >= height) return nullptr;
    if (cells.Count() == 0) return nullptr;
    return &cells[row * width + column];
}
