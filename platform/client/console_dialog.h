#pragma once
// The console's dialog box: what the "UDialog" panel holds (the lines said, each
// with its speaker, and the answers the player may give) and the box the console
// draws over the page from it.
//
//   DialogPanel panel;
//   std::string error;
//   if (ReadDialogPanel(document, &panel, &error))
//       for (const std::string& row : DialogBoxRows(panel, false, COLS, LINES)) ...

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/client/blob_decoders.h"

namespace platform::client {

// The most answers the digit keys reach (1 to 9).
inline constexpr size_t kDialogKeyAnswers = 9;

// The panel's texts, UTF-8.
struct DialogPanel {
    struct Line {
        std::string speaker;  // empty: the line shows without a name
        std::string text;
    };
    std::vector<Line> lines;
    std::vector<std::string> answers;
};

// Reads the panel's string lists in their schema order (Speakers, Texts, Sounds,
// Answers, Links), converting Windows-1252 to UTF-8. False, with the reason, when the
// document lacks one of the first four lists or its speakers and texts differ in
// number; the panel is then left empty.
bool ReadDialogPanel(const Document& document, DialogPanel* panel, std::string* error);

// The box's rows, each of the same number of characters, for an area of width x
// height cells: a frame round the lines ("Hobb: Good lad."), the answers numbered 1
// to 9 ("1 I'll find the wolf.") and the keys; texts are wrapped at blanks inside the
// frame. Without answers (or when closing) the box says that Enter closes it. An area
// too small for the box gets a one-row notice instead (none when even that does not fit).
std::vector<std::string> DialogBoxRows(const DialogPanel& panel, bool closing, int width,
                                       int height);

// The frame the console's boxes (the dialog, the tome, the shop) share: text rows of at most
// kBoxMostTextWidth characters inside a frame kBoxFrameWidth wider; a box whose text
// would be narrower than kBoxLeastTextWidth does not fit.
inline constexpr int kBoxMostTextWidth = 72;
inline constexpr int kBoxFrameWidth = 4;
inline constexpr int kBoxLeastTextWidth = 20;
// The text width of a box in an area width cells wide (below kBoxLeastTextWidth when
// none fits).
int BoxTextWidth(int width);
// The text rows in the frame, each padded (or cut) to textWidth characters.
std::vector<std::string> FramedRows(const std::vector<std::string>& text, int textWidth);
// The one row an area too small for a box gets: the text padded to the width (none
// in no area).
std::vector<std::string> NoRoomRows(const std::string& text, int width, int height);

// The UTF-8 text broken into rows of at most width characters, at blanks and line
// breaks where it can, inside a word where the word is longer than a row; the rows
// after the first start with indent blanks (within the width). With lastRows, only
// the last that many rows are kept (the earlier ones are made and dropped as the text
// is read, so a text of many rows takes no more than the rows kept).
std::vector<std::string> WrapUtf8(const std::string& text, int width, int indent = 0,
                                  size_t lastRows = SIZE_MAX);

}  // namespace platform::client
