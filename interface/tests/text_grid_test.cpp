/*
 * Exercises the character cells of the console: sizing and looking up the global grid, then
 * printing, wrapping, filling, scrolling and blitting windows, and last the formatted prints. A
 * window owns its cells, so most tests read back only the window they made. The resize and blit
 * tests use the process-wide grid and size it themselves first. Rows are mostly compared as whole
 * strings, so a stray write beside the expected text fails a test too.
 */
#include "interface/text_grid.h"

#include <gtest/gtest.h>

#include <string>

#include "database/db_root.h"

namespace {

Atom A(const char* text) {
    return AtomTable::Intern(text);
}

// The characters of a window row.
std::string Row(const TextWindow& window, int row) {
    // The result of CellAt is used without a null check, so the row must lie inside a window that
    // has cells.
    std::string text;
    for (int x = 0; x < window.width; ++x)
        text.push_back(static_cast<char>(window.CellAt(x, row)->character));
    return text;
}

TextWindow MakeWindow(int x, int y, int w, int h) {
    TextWindow window;
    window.SetRect(x, y, w, h);
    return window;
}

TEST(TextGridTest, ResizeMakesBlankCellsAndLookupsOutsideAnswerNone) {
    TextGrid::Resize(120, 53);
    EXPECT_EQ(TextGrid::Width(), 120);
    EXPECT_EQ(TextGrid::Height(), 53);
    const TextCell* cell = TextGrid::CellAt(119, 52);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->character, ' ');
    EXPECT_EQ(cell->attribute, 0);
    // These are the first column past the right edge, the first row past the bottom, and a
    // negative column.
    for (auto [x, y] : {std::pair{120, 0}, {0, 53}, {-1, 5}}) {
        const TextCellHot hot = TextGrid::GetCell(x, y);
        EXPECT_EQ(hot.command, Atom());
        EXPECT_EQ(hot.object, Atom());
        EXPECT_EQ(hot.number, 0);
    }
    // A size without cells leaves an empty grid that answers nothing.
    TextGrid::Resize(0, 53);
    EXPECT_EQ(TextGrid::CellAt(0, 0), nullptr);
    // The product of -4 and -4 is a positive 16, so this size stays empty only because each side
    // is checked on its own.
    TextGrid::Resize(-4, -4);
    EXPECT_EQ(TextGrid::CellAt(0, 0), nullptr);
    // The grid outlives the test, so it gets a usable size again.
    TextGrid::Resize(120, 53);
}

TEST(TextGridTest, PrintClipsAtTheEdgeAndAdvancesByTheFieldWidth) {
    TextWindow narrow = MakeWindow(0, 0, 4, 2);
    narrow.Print("abcdef", 10);
    EXPECT_EQ(Row(narrow, 0), "abcd");
    // Four characters fit, so the text ends at column 4. The padding of 10 - 6 = 4 is added to
    // that clipped end, which gives 8 and not 10.
    EXPECT_EQ(narrow.cursorX, 8);

    TextWindow wide = MakeWindow(0, 0, 20, 1);
    wide.Fill(0, 0, 20, 1, '.');
    wide.cursorX = 3;
    wide.Print("ab", 10);
    // The text ends at 3 + 2 = 5 and the padding of 8 moves the cursor to 13. Padding only moves
    // the cursor, so the dots under it survive.
    EXPECT_EQ(wide.cursorX, 13);
    EXPECT_EQ(Row(wide, 0), "...ab...............");

    // A cursor outside the window prints nothing and is not moved.
    wide.cursorX = -3;
    // With the cursor at -3, column 0 takes text[0 - (-3)], which is 'w'; the three characters
    // before it fall left of the window.
    wide.Print("xyzw", 0);
    EXPECT_EQ(Row(wide, 0), "w..ab...............");
    // Row 1 is below this one-row window, so the print returns before it touches the cursor.
    wide.cursorY = 1;
    wide.cursorX = 0;
    wide.Print("q", 0);
    EXPECT_EQ(wide.cursorX, 0);
}

TEST(TextGridTest, HotFieldsAndColourApplyToOnePrintOnly) {
    TextWindow window = MakeWindow(0, 0, 10, 1);
    window.SetHot(A("view"), A("sheet"), 3);
    window.templateCell.attribute = 4;
    window.Print("ab", 0);
    // The first print put the template back to its defaults, so 'c' gets no command and the
    // default attribute 1.
    window.Print("c", 0);
    EXPECT_EQ(window.CellAt(1, 0)->command, A("view"));
    EXPECT_EQ(window.CellAt(1, 0)->object, A("sheet"));
    EXPECT_EQ(window.CellAt(1, 0)->number, 3);
    EXPECT_EQ(window.CellAt(1, 0)->attribute, 4);
    EXPECT_EQ(window.CellAt(2, 0)->command, Atom());
    EXPECT_EQ(window.CellAt(2, 0)->attribute, 1);
}

TEST(TextGridTest, WrapMovesWholeTextsAndDropsThemBelowTheLastRow) {
    TextWindow window = MakeWindow(0, 0, 40, 2);
    window.wrap = true;
    window.wrapIndent = 2;
    window.cursorX = 35;
    // 35 + 10 passes the width of 40, so the whole text moves to row 1 at the indent and ends at 2
    // + 10 = 12.
    window.Print("0123456789", 0);
    EXPECT_EQ(window.cursorY, 1);
    EXPECT_EQ(window.CellAt(2, 1)->character, '0');
    EXPECT_EQ(window.cursorX, 12);
    window.cursorX = 35;
    // This wraps again, to row 2, which a window of two rows does not have. The cursor stays there
    // and row 1 keeps its text.
    window.Print("abcdefghij", 0);
    EXPECT_EQ(window.cursorY, 2);
    EXPECT_EQ(Row(window, 1).substr(0, 12), "  0123456789");
}

TEST(TextGridTest, FillClampsAndAnInvertedRangeChangesNothing) {
    TextWindow window = MakeWindow(0, 0, 8, 3);
    // With x0 = 5 and x1 = 2 the column loop never runs, but the cursor still goes to the start of
    // the range.
    window.Fill(5, 0, 2, 3, '#');
    EXPECT_EQ(Row(window, 0), "        ");
    EXPECT_EQ(window.cursorX, 5);
    EXPECT_EQ(window.cursorY, 0);
    window.templateCell.attribute = 11;
    // The range is clamped to columns 0 to 2 and rows 1 to 2. The attribute 11 is used up by this
    // one fill.
    window.Fill(-3, 1, 3, 99, '*');
    EXPECT_EQ(Row(window, 2), "***     ");
    EXPECT_EQ(window.CellAt(0, 1)->attribute, 11);
    EXPECT_EQ(window.templateCell.attribute, 1);
}

TEST(TextGridTest, BlitClipsAtTheGridAndAddsTheWindowColour) {
    TextGrid::Resize(120, 53);
    TextWindow window = MakeWindow(100, 10, 40, 1);
    window.windowColour = 6;
    window.Print("x", 0);
    window.Fill(0, 0, 40, 1, 'z');
    window.Blit();
    EXPECT_EQ(TextGrid::CellAt(100, 10)->character, 'z');
    EXPECT_EQ(TextGrid::CellAt(119, 10)->character, 'z');
    // The fill stamped the default attribute 1, and the window colour adds 6 * 16 = 0x60.
    EXPECT_EQ(TextGrid::CellAt(100, 10)->attribute, 0x61);
    EXPECT_EQ(TextGrid::CellAt(0, 11)->character, ' ');  // nothing wraps onto the next row
}

TEST(TextGridTest, ScrollMovesRowsUpAndBlanksTheBottom) {
    TextWindow window = MakeWindow(0, 0, 3, 3);
    for (int row = 0; row < 3; ++row) {
        window.cursorX = 0;
        window.cursorY = row;
        window.Print(std::string(3, static_cast<char>('a' + row)).c_str(), 0);
    }
    window.Scroll(1);
    EXPECT_EQ(Row(window, 0), "bbb");
    EXPECT_EQ(Row(window, 1), "ccc");
    EXPECT_EQ(Row(window, 2), "   ");
    EXPECT_EQ(window.cursorY, 2);

    window.Scroll(0);  // content stays, the cursor goes below the last row
    EXPECT_EQ(window.cursorY, 3);
    EXPECT_EQ(Row(window, 0), "bbb");
    // The count is clamped to the height of 3, so every row is blanked and the cursor lands on row
    // 3 - 3 = 0.
    window.Scroll(99);
    EXPECT_EQ(Row(window, 0), "   ");
    EXPECT_EQ(window.cursorY, 0);
}

}  // namespace

TEST(TextGridPrintersTest, NumbersPadToTheirWidthsAndIdsPrintTheirNumber) {
    TextWindow window = MakeWindow(0, 0, 40, 2);
    window.PrintFloat(3.14159f, 7, 2);
    window.PrintInt(42, 5);
    window.PrintInt(-7, -4);
    window.PrintFloat(1.5f, 0, -1);  // a negative precision reads as none given
    // The four fields take 7, 5, 4 and 8 cells, 24 in all. The negative width -4 puts its padding
    // after the number.
    EXPECT_EQ(Row(window, 0), "   3.14   42-7  1.500000                ");
    EXPECT_EQ(window.cursorX, 24);

    DbObject definition;
    definition.SetId(A("ITM_Potion"));
    DbObject instance;
    instance.SetId(A("ITM_Potion"));
    instance.SetNumber(3);
    window.cursorX = 0;
    window.cursorY = 1;
    window.PrintRecordId(&definition);
    window.Print(" ", 0);
    window.PrintRecordId(&instance);
    window.PrintRecordId(nullptr);
    EXPECT_EQ(Row(window, 1).substr(0, 25), "ITM_Potion:0 ITM_Potion:3");
    EXPECT_EQ(window.cursorX, 25);
}

TEST(TextGridPrintersTest, AResultLongerThanTheFormatBufferIsCut) {
    TextWindow wide = MakeWindow(0, 0, 2000, 1);
    // The 5 would come after 1499 spaces, but the buffer keeps 1023 characters and a closing zero,
    // so only spaces are printed. The window is wider than that, so the cut cannot come from its
    // edge.
    wide.PrintInt(5, 1500);
    EXPECT_EQ(wide.cursorX, 1023);
    EXPECT_EQ(wide.CellAt(1022, 0)->character, ' ');
    // Widths far beyond the buffer print the same cut text.
    wide.cursorX = 0;
    wide.PrintInt(5, -2000000000);
    EXPECT_EQ(wide.cursorX, 1023);
    EXPECT_EQ(wide.CellAt(0, 0)->character, '5');
    wide.cursorX = 0;
    wide.PrintFloat(1.0f, 0, 100000);
    EXPECT_EQ(wide.cursorX, 1023);
    EXPECT_EQ(wide.CellAt(1, 0)->character, '.');
}
