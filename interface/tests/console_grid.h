#pragma once
// The text a console window shows, as the interface tests compare it.

#include <string>

#include "interface/text_grid.h"

namespace interface_test {

// The characters of a window's row, trailing blanks removed.
inline std::string RowText(const TextWindow& window, int row) {
    std::string text;
    for (int x = 0; x < window.width; ++x)
        text.push_back(static_cast<char>(window.CellAt(x, row)->character));
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

}  // namespace interface_test
