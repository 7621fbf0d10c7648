#include "interface/console_screen.h"

#include "interface/text_grid.h"

namespace {

struct ScreenBuffer {
    uint8_t bytes[kScreenBufferSize];
    int32_t length = 0;
};

ScreenBuffer& Buffer() {
    static ScreenBuffer buffer;
    return buffer;
}

// The most bytes one row of `width` cells can take: one run per cell but the
// last two, each with five bytes around its characters.
int32_t RowWorstCase(int32_t width) {
    return 6 * width - 5;
}

// Writes one run of the cells [first, last] of the row.
void WriteRun(ScreenBuffer& out, int32_t row, int32_t first, int32_t last, bool endOfRow) {
    const TextCell* start = TextGrid::CellAt(first, row);
    const int32_t attribute = start ? start->attribute : 0;
    out.bytes[out.length++] = static_cast<uint8_t>((attribute >> 4) & 15);
    out.bytes[out.length++] = static_cast<uint8_t>(attribute & 15);
    out.bytes[out.length++] = endOfRow ? 1 : 0;
    out.bytes[out.length++] = static_cast<uint8_t>(last - first + 1);
    for (int32_t column = first; column <= last; ++column) {
        const TextCell* cell = TextGrid::CellAt(column, row);
        out.bytes[out.length++] = cell ? cell->character : ' ';
    }
    out.bytes[out.length++] = 0;
}

int32_t Colours(int32_t row, int32_t column) {
    const TextCell* cell = TextGrid::CellAt(column, row);
    return cell ? (cell->attribute & 0xFF) : 0;
}

}  // namespace

void EncodeScreenGrid() {
    ScreenBuffer& out = Buffer();
    out.length = 0;
    const int32_t width = TextGrid::Width();
    const int32_t height = TextGrid::Height();
    // A run counts its characters in one byte; a row needs at least two cells.
    if (width < 2 || width > 255) return;
    for (int32_t row = 0; row < height - 1; ++row) {
        if (out.length + RowWorstCase(width) > kScreenBufferSize) break;
        int32_t runStart = 0;
        int32_t runColours = Colours(row, 0);
        for (int32_t column = 1; column < width; ++column) {
            const bool last = column == width - 1;
            if (!last && Colours(row, column) == runColours) continue;
            if (!last) {
                WriteRun(out, row, runStart, column - 1, false);
                runStart = column;
                runColours = Colours(row, column);
            } else {
                WriteRun(out, row, runStart, column, true);
            }
        }
    }
}

const uint8_t* EncodedScreenBytes() {
    return Buffer().bytes;
}

int32_t EncodedScreenLength() {
    return Buffer().length;
}
