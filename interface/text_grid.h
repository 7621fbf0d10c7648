#pragma once
// The character-cell layer of the text console. TextGrid is the one global
// screen (120 x 53 once the game starts) that the console draw copies its
// windows onto and that is then encoded and sent to the client. TextWindow is
// a rectangle with its own cells, a cursor and a template cell that the next
// print stamps into the cells; the console pages and the notifications print
// into windows, never into the grid.
//
// Besides its character and colours a cell carries a command atom and a record
// reference: printing a hot text means setting the window's command and
// record, then printing; a click on any of its cells runs that command with
// that record.

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/shared_array.h"

class DbObject;

struct TextCell {
    uint8_t character = ' ';
    // Bits 0-3 text colour, bits 4-7 background colour (palette indices).
    int32_t attribute = 0;
    // The console command a click runs and the record it acts on (the id atom
    // and the instance number); -1 / -1 / 0 for none.
    Atom command;
    Atom object;
    int32_t number = 0;
};

using TextCellArray = SharedArray<TextCell, 8>;

// The hot fields of a cell.
struct TextCellHot {
    Atom command;
    Atom object;
    int32_t number = 0;
};

// The global screen grid, cell (x, y) at index y * width + x. Empty (0 x 0)
// until the game start sizes it; never cleared afterwards: each draw
// overwrites only the rectangles it blits.
class TextGrid {
public:
    // Stores the size, drops the old cells and, when width * height is above
    // 0, makes that many blank cells; otherwise the grid has no cells.
    static void Resize(int32_t width, int32_t height);
    // The hot fields of cell (x, y); (-1, -1, 0) outside the grid.
    static TextCellHot GetCell(int32_t x, int32_t y);

    static int32_t Width();
    static int32_t Height();
    // The cell (x, y); null outside the grid.
    static TextCell* CellAt(int32_t x, int32_t y);
};

// A window of the console. Operations work in window coordinates and clip
// silently. The template's colour and hot fields apply to exactly one print or
// fill; afterwards the template returns to a blank cell in the default
// attribute.
class TextWindow {
public:
    TextWindow();

    // Stores the rectangle, makes width x height blank cells (attribute 0),
    // homes the cursor, clears the wrap indent and the wrap flag and resets
    // the template to the default attribute. Window colour and default
    // attribute stay.
    void SetRect(int32_t x, int32_t y, int32_t width, int32_t height);
    // Blanks every cell (attribute 0), resets the template and homes the
    // cursor; indent and wrap stay.
    void Clear();
    // Stamps the template with the character into the cells of the clamped
    // range [x0, x1) x [y0, y1), resets the template and puts the cursor at
    // the clamped (x0, y0). Returns the default attribute.
    int32_t Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, char character);
    // Copies the cells onto the grid at the window's position, ORing the
    // window colour into the background bits; cells off the grid are skipped.
    void Blit() const;
    // Prints the text at the cursor, left-aligned in a field of `width`
    // cells: the cursor advances by the larger of the two.
    void Print(const char* text, int32_t width);
    // The localized text of the key (index 0); nothing for a key without one.
    void PrintKey(Atom key, int32_t width);
    // The localized text of the record's id; nothing for a null record.
    void PrintRecordName(DbObject* record, int32_t width);
    // The atom's own text ("" for -1).
    void PrintAtom(Atom atom, int32_t width);
    // The record's id text and instance number as "id:n" (a definition
    // prints "id:0"); nothing for a null record.
    void PrintRecordId(DbObject* record);
    // The value right-aligned in a field of `width` (left-aligned for a
    // negative width) with `precision` decimals, as printf's "%<w>.<p>f".
    void PrintFloat(float value, int32_t width, int32_t precision);
    // The value in a field of `width`, as printf's "%<w>i".
    void PrintInt(int32_t value, int32_t width);
    // Moves the content up by n rows (clamped to 0..height), blanks the bottom
    // n rows and puts the cursor at (0, height - n).
    void Scroll(int32_t n);
    // The template's hot fields.
    void SetHot(Atom command, Atom object, int32_t number);
    // The template's command and the record's id and number (-1, -1 for null).
    void SetHotRecord(Atom command, DbObject* record);
    // Cursor x := 0, y += 1, scrolling one row when y reaches the height.
    void NewLine();

    // The cell (x, y) of the window; null outside it.
    const TextCell* CellAt(int32_t column, int32_t row) const;

    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t cursorX = 0;
    int32_t cursorY = 0;
    // The text colour the template returns to after each print.
    int32_t defaultAttribute = 1;
    // Background colour ORed into every cell at blit as colour << 4.
    int32_t windowColour = 0;
    // Cursor x after an automatic line break.
    int32_t wrapIndent = 0;
    bool wrap = false;
    TextCellArray cells;
    // The cell the next print or fill stamps (its character replaced).
    TextCell templateCell;
    // Scratch text of the formatted prints, one for every window (a print
    // uses it only until it returns): a longer result is cut at
    // kFormatBufferLength - 1 characters.
    static constexpr int32_t kFormatBufferLength = 1024;
    static inline char formatBuffer[kFormatBufferLength] = {};

private:
    void ResetTemplate();
    void BlankCells();
};
