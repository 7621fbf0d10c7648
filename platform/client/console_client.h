#pragma once
// The console client: plays the game in the terminal on standard input and output
// (ncursesw). It runs the host's frames in real time, turns the game's console on
// ("vizzart_on", then "sendblit") whenever the session runs, asks for a redraw
// ("sendblit") every ten frames, since the game redraws by itself only after a click,
// and draws each console screen with its colours on rows 0 to 51, a status line of
// its own on row 52 and a hint line on row 53. It sends the player's clicks (the
// mouse, or the arrow keys and Enter: message 14), action keys (input type 2, pressed
// then released) and the location editor's keys (input type 3). A character's dialog
// shows in a box over the page (asked for as the panel "UDialog" on "dialog_on"),
// whose digit keys send the answer ("dlgans"); the game's tome (the menu on
// "tomeGame", the journal on j, the quest log on l: the panel "JEntry") shows in a
// box the same way, whose digit keys follow its links; an open shop shows in a box
// of its own ("SShop" and "IInventory" on "shop_on"), whose letter keys buy and
// sell. The player's keys are those of the profile "user.txt" in the game folder
// names (console_keys.h); the quick save and load use the slot "quick" of the
// profile's save folder. A terminal smaller than 120 x 54 shows what it needs and the
// game waits; a resize redraws.
//
//   platform::client::EngineClientHost host(engine, client, 0.05f);
//   int status = platform::client::ConsoleClient(host, {0.05f, "."}).Run();
//
// The quit key (after asking), SIGINT, SIGTERM and SIGHUP (a closed terminal window)
// end the game as the module's "quitgame" does: it saves, and the client waits until
// the game lets it go; when that save failed, a quit by the key shows the game's notice
// until the next key. The terminal is restored on every way out: those, SIGQUIT (the
// loop ends and the screen is put back), and the crash signals (the terminal modes
// are put back before the signal's former handling goes on).

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "platform/client/client_host.h"

namespace platform::client {

struct ConsoleOptions {
    // Seconds per frame: the loop runs one host frame per this much wall time.
    float frameTime = 0.05f;
    // The game folder, where "user.txt" names the profile whose keys and saves are
    // the player's.
    std::string gameFolder = ".";
};

// Whether standard input and output are both a terminal.
bool HasTerminal();

class ConsoleClient {
public:
    ConsoleClient(ClientHost& host, ConsoleOptions options) : host_(host), options_(options) {}

    // The most lines Note keeps for standard error (the latest ones).
    static constexpr size_t kMaxNotes = 200;

    // A line of the engine's (its console, a refused blob): shown on the status line and,
    // the latest kMaxNotes of them, printed to standard error once the terminal is
    // restored.
    void Note(const std::string& line);
    // A line the player must read as the game starts (where a new game moved the
    // saves): it stays on the status line until the first key, and is printed to
    // standard error with the engine's lines.
    void Hold(const std::string& line);

    // Runs until the player quits or a signal ends the loop. Returns 0 on a quit, 128 +
    // the signal's number when a signal ended it, 1 when the save at the end failed
    // (a quit asked for then shows the game's notice until a key is pressed) or when
    // there is no terminal or its type (TERM) is not known (said on standard error).
    int Run();

private:
    // One run: the terminal, the game's client, the view and what the loop keeps
    // between its frames, with the loop's steps (console_client.cpp).
    class Session;

    ClientHost& host_;
    ConsoleOptions options_;
    std::vector<std::string> pendingNotices_;
    std::string heldNotice_;
    std::deque<std::string> notes_;
};

}  // namespace platform::client
