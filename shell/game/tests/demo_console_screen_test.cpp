// The console screens of the demo game, as the client receives them: each page the
// menu bar leads to is encoded by the game's own encoder, cut into 512-byte chunks
// on the data channel, joined by the client and decoded by the client's screen
// decoder into the very characters and colours of the grid the game drew.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "interface/text_grid.h"
#include "platform/client/console_view.h"
#include "platform/client/screen_decoder.h"
#include "shell/game/tests/demo_game.h"

namespace {

using platform::client::DecodeScreen;
using platform::client::MenuColumn;
using platform::client::Received;
using platform::client::Screen;
using platform::client::ScreenText;

// The last console screen among what arrived; false when none came.
bool LastScreen(const std::vector<Received>& received, Screen* screen, std::string* error) {
    const std::vector<uint8_t>* last = nullptr;
    for (const Received& r : received) {
        if (r.type == Received::Type::kBlob &&
            r.blob.kind == platform::client::kKindConsoleScreen) {
            last = &r.blob.bytes;
        }
    }
    if (last == nullptr) {
        *error = "no console screen arrived";
        return false;
    }
    return DecodeScreen(*last, screen, error);
}

// The cells of grid rows 0 to 51 that differ from the decoded screen, as text.
std::string Differences(const Screen& screen) {
    std::string out;
    int shown = 0;
    for (int y = 0; y < platform::client::kScreenRows; ++y) {
        for (int x = 0; x < platform::client::kScreenColumns; ++x) {
            const TextCell* cell = TextGrid::CellAt(x, y);
            const platform::client::ScreenCell& got = screen.cells[y][x];
            if (cell != nullptr && cell->character == got.character &&
                (cell->attribute & 15) == got.foreground &&
                ((cell->attribute >> 4) & 15) == got.background) {
                continue;
            }
            if (++shown <= 5) out += "(" + std::to_string(x) + ", " + std::to_string(y) + ") ";
        }
    }
    return shown == 0 ? "" : std::to_string(shown) + " cells differ: " + out;
}

// The first row of the sheet window (its 60 columns, without the trailing
// blanks): the row that holds the hero's name before his weapon's.
std::string SheetFirstRow(const Screen& screen) {
    const std::string text = ScreenText(screen);
    const size_t at = text.find("Edrith (");
    if (at == std::string::npos) return "no row names the hero";
    std::string row = text.substr(at - at % 121, 60);
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

class DemoConsoleScreen : public GameTest {};

TEST_F(DemoConsoleScreen, EveryPageDecodesToTheGridTheGameDrew) {
    StartRunning();
    gameClient_->SendCommand("vizzart_on", "", "");
    gameClient_->SendCommand("sendblit", "", "");
    Screen screen;
    std::string error;
    ASSERT_TRUE(LastScreen(Poll(), &screen, &error)) << error;
    EXPECT_EQ(Differences(screen), "") << "game page";
    ASSERT_EQ(MenuColumn(screen, "examine"), 0);

    // The menu bar's pages, the location editor's last (it has no menu bar).
    for (const char* page :
         {"inventory", "sheet", "journal", "examine", "browse", "game", "edit"}) {
        const std::optional<int> column = MenuColumn(screen, page);
        ASSERT_TRUE(column) << page;
        gameClient_->SendConsoleClick(static_cast<uint32_t>(*column), 51);
        Screen next;
        ASSERT_TRUE(LastScreen(Poll(), &next, &error)) << page << ": " << error;
        EXPECT_EQ(Differences(next), "") << page;
        if (std::string(page) == "inventory") {
            // The equipment window's colour, where the game page shows its props.
            EXPECT_EQ(screen.cells[4][60].background, 0);
            EXPECT_EQ(next.cells[4][60].background, 2);
        }
        if (std::string(page) == "sheet") {
            // The sheet's first row names the hero's sex, race, title and weapon.
            EXPECT_EQ(SheetFirstRow(next), "Male Human, Wayfarer Edrith (Blade)");
        }
        screen = next;
    }
    EXPECT_EQ(MenuColumn(screen, "examine"), std::nullopt)
        << "the editor's bar replaces the menu bar";
}

}  // namespace
