#pragma once
// The console grid the interface tests draw on: an interface record started
// over it for a player, and the text a window's row shows.

#include <string>

#include "database/db_root.h"
#include "interface/db_interface.h"
#include "interface/text_grid.h"

namespace interface_test {

// The grid at the game's 120 x 53 cells and the interface record made for the
// player.
inline void StartInterface(DbInterface& interface, DbObject* player) {
    TextGrid::Resize(120, 53);
    interface.OnCreated();
    interface.Player = player;
}

// The characters of a window's row, trailing blanks removed.
inline std::string RowText(const TextWindow& window, int row) {
    std::string text;
    for (int x = 0; x < window.width; ++x)
        text.push_back(static_cast<char>(window.CellAt(x, row)->character));
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

}  // namespace interface_test
