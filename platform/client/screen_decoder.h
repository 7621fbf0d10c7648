#pragma once
// The console screen (client data kind 1) decoded into its cells. The blob is an
// int32 length L and L bytes of encoded rows: 52 rows of the 120-column grid, each a
// sequence of runs {background, text colour, end-of-row flag, n, n characters, 0}
// whose characters add up to 120, the last run of a row flagged 1 and no other. A
// decoder that refuses a screen says why and leaves the caller's last good screen as
// it was.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::client {

inline constexpr int kScreenColumns = 120;
inline constexpr int kScreenRows = 52;

struct ScreenCell {
    uint8_t character = ' ';
    uint8_t foreground = 0;  // palette index 0 to 15
    uint8_t background = 0;  // palette index 0 to 15
    friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

struct Screen {
    std::array<std::array<ScreenCell, kScreenColumns>, kScreenRows> cells{};
    friend bool operator==(const Screen&, const Screen&) = default;
};

// Decodes the whole blob (the int32 L and its L bytes) into *out. On a refusal it
// returns false, writes the reason to *error (when given) and leaves *out unchanged.
bool DecodeScreen(const std::vector<uint8_t>& blob, Screen* out, std::string* error = nullptr);

// Decodes only the encoded rows (the L bytes after the length).
bool DecodeScreenRows(const uint8_t* rows, size_t size, Screen* out, std::string* error = nullptr);

// The screen's characters as 52 lines of 120 characters, each ended by "\n"; bytes
// above 127 stand as they are (the text table's code page).
std::string ScreenText(const Screen& screen);

// The screen's colours as 52 lines of 120 cells, each cell two hexadecimal digits:
// background then text colour ("b7" is text colour 7 on background 11).
std::string ScreenColours(const Screen& screen);

}  // namespace platform::client
