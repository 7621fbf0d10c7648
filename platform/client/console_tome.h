#pragma once
// The console's tome: the game's book of pages (the game menu with its resurrection
// choices, the help and the credits, the journal, the quest log), all one panel,
// "JEntry", asked for with a page address ("M", "M#help", "J", "Q#QST_WellRope" ...).
// A page's text carries the panels' mark-up: styled spans "[f stat]...[/f]" and
// links "[l KIND|address]label[/l]". The box shows the spans as plain text and each
// link it can follow as a numbered choice ("1 label"): "LOG|address" asks for that
// page, "MENU|word" and "MENU|word|argument" send the interface command, "MENU|QUIT"
// quits the client.
//
//   TomePage page = ReadTomePage(document);
//   int scroll = 0;
//   for (const std::string& row : TomeBoxRows(page, "", &scroll, COLS, LINES)) ...

#include <cstddef>
#include <string>
#include <vector>

#include "platform/client/blob_decoders.h"

namespace platform::client {

// The most bytes of a page's text (or title) the box reads; the rest is left out,
// which the box says.
inline constexpr size_t kMostTomeTextBytes = size_t{1} << 16;

// A link the box offers as a choice.
struct TomeChoice {
    enum class Kind {
        kPage,     // ask for the page of the address ("LOG|")
        kCommand,  // send the interface command word with its argument ("MENU|")
        kQuit,     // quit the client ("MENU|QUIT")
    };
    Kind kind = Kind::kPage;
    std::string address;   // kPage: the page address; kCommand: the command word
    std::string argument;  // kCommand: the command's argument (may be empty)
    friend bool operator==(const TomeChoice&, const TomeChoice&) = default;
};

// A page's text without its mark-up, UTF-8: spans as their text, each choice as its
// number, a blank and its label ("2 Help"). A link the box cannot follow (another
// kind, an empty address or command) shows its label alone. Choice i of the list has
// the number i + 1.
struct TomeText {
    std::string text;
    std::vector<TomeChoice> choices;
};

// Reads the mark-up of a text in Windows-1252. A link that is not closed by "[/l]"
// ends with the text (or with the next link); a tag without its "]" is shown as it
// stands; a "[/f]" or "[/l]" without its opening is left out. A text longer than
// kMostTomeTextBytes is read up to there and says so on a row of its own.
TomeText ParseTomeText(const std::string& markup);

struct TomePage {
    std::string title;  // UTF-8, no mark-up
    TomeText body;
};

// Reads the "JEntry" document's string lists in schema order (Text, Title), the first
// text of each; a list that is missing or empty reads as "".
TomePage ReadTomePage(const Document& document);

// The box's rows, each of the same number of characters, for an area of width x
// height cells: a frame round the title (when there is one), the text wrapped at
// blanks, and the keys. A text taller than the box shows from row *scroll on
// (clamped here to the rows there are) and the keys say which rows show. typed is the
// number being typed, for pages of more than nine choices (the keys then say that
// Enter chooses it); back says that Backspace goes back to the first page of the
// page's part. An area too small for the box gets a one-row notice instead.
std::vector<std::string> TomeBoxRows(const TomePage& page, const std::string& typed, int* scroll,
                                     int width, int height, bool back = false);

}  // namespace platform::client
