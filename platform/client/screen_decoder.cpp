/*
 * Checks an encoded console screen and unpacks it into cells, and writes cells back as text or
 * colour digits. DecodeScreen checks the length field and leaves the rows to DecodeScreenRows,
 * which walks the runs with one offset and fills a local Screen. That copy reaches the caller
 * after the last check has passed.
 */
#include "platform/client/screen_decoder.h"

#include <cstring>

namespace platform::client {

namespace {

// Gives back false, so a check can set the reason and leave in one statement; error may be null.
bool Refuse(std::string* error, const std::string& why) {
    if (error) *error = "console screen refused: " + why;
    return false;
}

}  // namespace

bool DecodeScreenRows(const uint8_t* rows, size_t size, Screen* out, std::string* error) {
    Screen screen;
    size_t at = 0;
    for (int row = 0; row < kScreenRows; ++row) {
        int column = 0;
        bool rowEnded = false;
        while (!rowEnded) {
            // The offset moves only past bytes already checked, so it can't exceed size and the
            // unsigned subtraction doesn't wrap.
            if (size - at < 4) {
                return Refuse(error, "row " + std::to_string(row) + " ends inside a run header");
            }
            const uint8_t background = rows[at];
            const uint8_t foreground = rows[at + 1];
            const uint8_t endOfRow = rows[at + 2];
            const size_t n = rows[at + 3];
            at += 4;
            if (background > 15 || foreground > 15) {
                return Refuse(error, "row " + std::to_string(row) + " has a colour above 15");
            }
            if (endOfRow > 1) {
                return Refuse(error, "row " + std::to_string(row) + " has an end-of-row flag " +
                                         std::to_string(endOfRow));
            }
            // At column 100 a run may hold 1 to 20 characters. This bound keeps the writes below
            // inside the row; column is under 120 here, so the cast is of a positive number.
            if (n < 1 || n > static_cast<size_t>(kScreenColumns - column)) {
                return Refuse(error, "row " + std::to_string(row) + " has a run of " +
                                         std::to_string(n) + " characters at column " +
                                         std::to_string(column));
            }
            // The run needs its n characters and the closing 0.
            if (size - at < n + 1) {
                return Refuse(error, "row " + std::to_string(row) + " ends inside a run");
            }
            for (size_t i = 0; i < n; ++i) {
                ScreenCell& cell = screen.cells[row][column + i];
                cell.character = rows[at + i];
                cell.foreground = foreground;
                cell.background = background;
            }
            at += n;
            if (rows[at] != 0) {
                return Refuse(error, "row " + std::to_string(row) + " has a run not ended by 0");
            }
            at += 1;
            column += static_cast<int>(n);
            rowEnded = endOfRow == 1;
            // A full row must have ended with this run. Otherwise the next header would be read
            // with no cell left to fill.
            if (!rowEnded && column == kScreenColumns) {
                return Refuse(error, "row " + std::to_string(row) + " runs past 120 cells");
            }
        }
        // Catches a row flagged as ended too early, such as one run of 80 cells.
        if (column != kScreenColumns) {
            return Refuse(error, "row " + std::to_string(row) + " holds " + std::to_string(column) +
                                     " cells, not 120");
        }
    }
    if (at != size) {
        return Refuse(error, std::to_string(size - at) + " bytes follow the 52 rows");
    }
    *out = screen;
    return true;
}

bool DecodeScreen(const std::vector<uint8_t>& blob, Screen* out, std::string* error) {
    if (blob.size() < 4) return Refuse(error, "shorter than its length field");
    int32_t length = 0;
    std::memcpy(&length, blob.data(), 4);  // little-endian, as the host is
    // The sign is tested first, because a negative length cast to size_t would turn into a huge
    // number.
    if (length < 0 || static_cast<size_t>(length) != blob.size() - 4) {
        return Refuse(error, "length " + std::to_string(length) + " for " +
                                 std::to_string(blob.size() - 4) + " bytes");
    }
    return DecodeScreenRows(blob.data() + 4, blob.size() - 4, out, error);
}

std::string ScreenText(const Screen& screen) {
    std::string text;
    // 52 rows of 120 characters and a line end make 6292 bytes.
    text.reserve(kScreenRows * (kScreenColumns + 1));
    for (const auto& row : screen.cells) {
        for (const ScreenCell& cell : row)
            text.push_back(static_cast<char>(cell.character));
        text.push_back('\n');
    }
    return text;
}

std::string ScreenColours(const Screen& screen) {
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(kScreenRows * (2 * kScreenColumns + 1));
    for (const auto& row : screen.cells) {
        for (const ScreenCell& cell : row) {
            // The mask keeps the index within the 16 digits for a Screen that was not filled by
            // the decoder, which already refuses larger colours.
            text.push_back(kHex[cell.background & 15]);
            text.push_back(kHex[cell.foreground & 15]);
        }
        text.push_back('\n');
    }
    return text;
}

}  // namespace platform::client
