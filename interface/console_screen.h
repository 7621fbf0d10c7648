#pragma once
// The console screen stream: the text grid encoded by colour runs, the payload
// of client data kind 1 (after an int32 length). Grid rows 0 to height - 2 are
// encoded (the last row is never sent); each row is a sequence of runs
// {background, text colour, end-of-row flag, n, n characters, 0}, and every
// row ends with exactly one run whose end-of-row flag is 1. Cell commands and
// records are not sent; the server looks them up when a click arrives.

#include <cstdint>

// The worst case of the 120 x 53 grid: 52 rows of at most 715 bytes.
inline constexpr int32_t kScreenBufferSize = 52 * (6 * 120 - 5);

// Encodes the current grid into the library's screen buffer and records its
// length. A grid wider than 120 columns or taller than 53 rows is encoded only
// as far as the buffer holds whole rows.
void EncodeScreenGrid();

// The bytes and the length of the last encoding.
const uint8_t* EncodedScreenBytes();
int32_t EncodedScreenLength();
