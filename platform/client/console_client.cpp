#include "platform/client/console_client.h"

#include <langinfo.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/client/blob_decoders.h"
#include "platform/client/console_view.h"
#include "platform/client/game_client.h"

// ncurses last: its macros would rename the words above.
#include <curses.h>

namespace platform::client {

namespace {

constexpr int kStatusRow = kScreenRows;
constexpr int kHintRow = kScreenRows + 1;
// The session's state requests of the running game and of the game left (after the
// save at quit).
constexpr int32_t kRunningState = 1;
constexpr int32_t kLeavingState = 3;
// Frames the quit waits for the game to save and let the client go.
constexpr int kMostQuitFrames = 100;
// Input type of the location editor's keys.
constexpr int32_t kEditorKeyType = 3;
// Frames between the client's requests to redraw the console (half a second).
constexpr int kRefreshFrames = 10;
// Frames the loop may fall behind before it stops catching up.
constexpr int kMaxLateFrames = 5;

// The signal that ended the loop (0 while none).
volatile sig_atomic_t g_stopSignal = 0;

// What the crash handler writes to put the terminal back.
struct termios g_savedModes;
bool g_haveSavedModes = false;
char g_resetText[256];
size_t g_resetLength = 0;
struct sigaction g_formerActions[NSIG];

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void OnStopSignal(int signal) {
    g_stopSignal = signal;
}

void RestoreTerminalModes() {
    if (g_haveSavedModes) tcsetattr(STDIN_FILENO, TCSANOW, &g_savedModes);
    if (g_resetLength > 0) {
        ssize_t written = write(STDOUT_FILENO, g_resetText, g_resetLength);
        (void)written;
    }
}

// Puts the terminal back and hands the signal to its former handling (raised again,
// it is delivered there as this handler returns).
void OnCrashSignal(int signal) {
    RestoreTerminalModes();
    sigaction(signal, &g_formerActions[signal], nullptr);
    raise(signal);
}

void AppendReset(const char* text) {
    if (text == nullptr || text == reinterpret_cast<const char*>(-1)) return;
    const size_t n = std::strlen(text);
    if (g_resetLength + n >= sizeof(g_resetText)) return;
    std::memcpy(g_resetText + g_resetLength, text, n);
    g_resetLength += n;
}

void InstallSignals() {
    struct sigaction stop {};
    stop.sa_handler = OnStopSignal;
    sigemptyset(&stop.sa_mask);
    for (int signal : kStopSignals)
        sigaction(signal, &stop, nullptr);
    struct sigaction crash {};
    crash.sa_handler = OnCrashSignal;
    sigemptyset(&crash.sa_mask);
    for (int signal : kCrashSignals)
        sigaction(signal, &crash, &g_formerActions[signal]);
}

void RemoveSignals() {
    for (int signal : kCrashSignals)
        sigaction(signal, &g_formerActions[signal], nullptr);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int signal : kStopSignals)
        sigaction(signal, &standard, nullptr);
}

// A terminal colour pair per (text, background) in use, made when first needed.
class Palette {
public:
    void Start() {
        colours_ = has_colors();
        if (!colours_) return;
        start_color();
        bright_ = COLORS >= 16;
    }
    attr_t Attributes(const ScreenCell& cell) {
        if (!colours_) return A_NORMAL;
        const TerminalColours mapped = MapColours(cell.foreground, cell.background);
        int foreground = mapped.foreground;
        attr_t extra = A_NORMAL;
        if (!bright_ && foreground >= 8) {
            foreground -= 8;
            extra = A_BOLD;
        }
        int& pair = pairs_[foreground * 8 + mapped.background];
        if (pair == 0) {
            const int next = made_ + 1;
            if (next >= COLOR_PAIRS ||
                init_pair(static_cast<short>(next), static_cast<short>(foreground),
                          static_cast<short>(mapped.background)) == ERR) {
                return extra;
            }
            pair = next;
            made_ = next;
        }
        return extra | COLOR_PAIR(pair);
    }

private:
    bool colours_ = false;
    bool bright_ = false;
    // The pair of each text colour (0 to 15) on each background (0 to 7); 0 while not
    // made. Draw asks for every cell, so the look-up is an index.
    std::array<int, 16 * 8> pairs_{};
    int made_ = 0;
};

// The terminal, in curses mode while it lives.
class Terminal {
public:
    bool Open() {
        if (!HasTerminal()) return false;
        std::setlocale(LC_ALL, "");
        if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_ALL, "C.UTF-8");
        g_haveSavedModes = tcgetattr(STDIN_FILENO, &g_savedModes) == 0;
        screen_ = newterm(nullptr, stdout, stdin);
        if (screen_ == nullptr) {
            const char* type = std::getenv("TERM");
            std::fprintf(stderr, "console: the terminal type '%s' is not known here\n",
                         type != nullptr ? type : "");
            return false;
        }
        open_ = true;
        g_resetLength = 0;
        AppendReset("\033[?1000l\033[?1002l\033[?1006l");
        AppendReset(tigetstr(const_cast<char*>("sgr0")));
        AppendReset(tigetstr(const_cast<char*>("cnorm")));
        AppendReset(tigetstr(const_cast<char*>("rmcup")));
        AppendReset("\r\n");
        InstallSignals();
        cbreak();
        noecho();
        nonl();
        keypad(stdscr, TRUE);
        nodelay(stdscr, TRUE);
        set_escdelay(25);
        curs_set(0);
        // The release is asked for too, though only a press clicks: a terminal
        // reports both, and an event outside the mask makes getch read on for the
        // next key without the no-delay, so the game stood still after every
        // click until another key came.
        mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED, nullptr);
        mouseinterval(0);
        palette_.Start();
        return true;
    }
    void Close() {
        if (!open_) return;
        endwin();
        delscreen(screen_);
        screen_ = nullptr;
        RemoveSignals();
        open_ = false;
    }
    ~Terminal() { Close(); }

    // The next Draw writes every cell again, not only those that changed since the
    // last: what the terminal shows is put right after something drew past curses
    // (another program's line on the same terminal, a line that scrolled it).
    void Repaint() { clearok(curscr, TRUE); }

    bool LargeEnough() const { return LINES >= kConsoleTerminalRows && COLS >= kScreenColumns; }

    void DrawTooSmall(const std::string& question) {
        erase();
        const std::vector<std::string> rows = TooSmallRows(COLS, LINES, question);
        for (size_t i = 0; i < rows.size(); ++i)
            mvaddstr(static_cast<int>(i), 0, rows[i].c_str());
        refresh();
    }

    void Draw(const ConsoleView& view, const std::string& hint) {
        const Screen& screen = view.CurrentScreen();
        for (int row = 0; row < kScreenRows; ++row) {
            for (int column = 0; column < kScreenColumns; ++column) {
                const ScreenCell& cell = screen.cells[row][column];
                attr_t attributes = palette_.Attributes(cell);
                if (row == view.CursorRow() && column == view.CursorColumn()) {
                    attributes |= A_REVERSE;
                }
                wchar_t text[2] = {static_cast<wchar_t>(Cp1252Char(cell.character)), 0};
                cchar_t shown;
                setcchar(&shown, text, attributes & ~A_COLOR,
                         static_cast<short>(PAIR_NUMBER(attributes)), nullptr);
                mvadd_wch(row, column, &shown);
            }
        }
        // The help, the dialog, the shop or the tome over the page, in the middle of
        // the game's rows. The rows it stands on show it alone: the page's words
        // would peek out beside it, cut at its frame.
        const std::vector<std::string>& box = view.BoxRows();
        const int top = (kScreenRows - static_cast<int>(box.size())) / 2;
        attrset(A_NORMAL);
        for (size_t i = 0; i < box.size(); ++i) {
            const int row = top + static_cast<int>(i);
            const int left = (kScreenColumns - Utf8Length(box[i])) / 2;
            mvhline(row, 0, ' ', kScreenColumns);
            mvaddstr(row, std::max(left, 0), box[i].c_str());
        }
        attrset(A_REVERSE);
        mvaddstr(kStatusRow, 0, view.StatusLine(COLS).c_str());
        attrset(A_NORMAL);
        move(kHintRow, 0);
        clrtoeol();
        // The last cell of the last row is left: a terminal may scroll as it is written.
        mvaddstr(kHintRow, 0, CutUtf8(hint, COLS - 1).c_str());
        refresh();
    }

private:
    SCREEN* screen_ = nullptr;
    bool open_ = false;
    Palette palette_;
};

// The terminal's keys that are not characters, as the view knows them.
struct TerminalKey {
    int code;
    ConsoleKey::Type type;
};
const TerminalKey kTerminalKeys[] = {
    {KEY_UP, ConsoleKey::Type::kUp},        {KEY_DOWN, ConsoleKey::Type::kDown},
    {KEY_LEFT, ConsoleKey::Type::kLeft},    {KEY_RIGHT, ConsoleKey::Type::kRight},
    {KEY_ENTER, ConsoleKey::Type::kEnter},  {'\n', ConsoleKey::Type::kEnter},
    {'\r', ConsoleKey::Type::kEnter},       {27, ConsoleKey::Type::kEscape},
    {'\t', ConsoleKey::Type::kTab},         {KEY_BACKSPACE, ConsoleKey::Type::kBackspace},
    {127, ConsoleKey::Type::kBackspace},    {8, ConsoleKey::Type::kBackspace},
    {KEY_HOME, ConsoleKey::Type::kHome},    {KEY_END, ConsoleKey::Type::kEnd},
    {KEY_PPAGE, ConsoleKey::Type::kPageUp}, {KEY_NPAGE, ConsoleKey::Type::kPageDown},
    {KEY_IC, ConsoleKey::Type::kInsert},    {KEY_DC, ConsoleKey::Type::kDelete},
};

// The terminal's key as the view knows it; false for a key that means nothing here.
bool KeyOf(int code, ConsoleKey* key) {
    for (const TerminalKey& row : kTerminalKeys) {
        if (row.code != code) continue;
        key->type = row.type;
        return true;
    }
    if (code >= KEY_F(1) && code <= KEY_F(12)) {
        key->type = ConsoleKey::Type::kFunction;
        key->value = code - KEY_F(0);
        return true;
    }
    if (code >= 32 && code < 127) {
        key->type = ConsoleKey::Type::kCharacter;
        key->value = code;
        return true;
    }
    // Ctrl with a letter (those above that are keys of their own left).
    if (code >= 1 && code <= 26) {
        key->type = ConsoleKey::Type::kControl;
        key->value = 'a' + code - 1;
        return true;
    }
    return false;
}

}  // namespace

bool HasTerminal() {
    return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

void ConsoleClient::Note(const std::string& line) {
    notes_.push_back(line);
    if (notes_.size() > kMaxNotes) notes_.pop_front();
    pendingNotice_ = line;
}

int ConsoleClient::Run() {
    Terminal terminal;
    g_stopSignal = 0;
    if (!terminal.Open()) return 1;

    GameClient client(host_);
    ConsoleView view;
    // The player's keys, as the launcher's settings set them for the profile played.
    std::string profile;
    view.SetKeys(ReadProfileKeys(options_.gameFolder, &profile));
    if (!view.Keys().Warning().empty()) Note(view.Keys().Warning());
    std::ostringstream errors;
    bool asking = false;
    bool quit = false;
    bool consoleOn = true;
    bool dirty = true;
    int framesSinceRefresh = 0;
    // The folder of the slot a save was asked into, and when its save was written
    // before.
    std::string saveFolder;
    std::optional<std::filesystem::file_time_type> savedBefore;

    auto turnConsoleOn = [&] {
        client.SendCommand("vizzart_on", "", "");
        client.SendCommand("sendblit", "", "");
        consoleOn = true;
    };
    auto take = [&] {
        // A click or a command makes the server answer at once; its answer may ask for
        // the running state again, so this drains until nothing more arrives.
        for (int round = 0; round < 4; ++round) {
            const std::vector<Received> received = client.Poll();
            if (received.empty()) break;
            for (const Received& r : received) {
                if (r.type == Received::Type::kEvent && r.event.type == 0 &&
                    r.event.a == kRunningState) {
                    turnConsoleOn();
                }
                if (view.Take(r, errors)) dirty = true;
            }
            // "dialog_on": the dialog's lines and answers, asked for at once.
            if (const std::optional<int32_t> request = view.TakeDialogRequest()) {
                client.SendPanelRequest(static_cast<uint32_t>(*request), "UDialog", "", "", "");
            }
            // "tomeGame", a choice of a page, "tomeRefresh": the tome's page.
            if (const std::optional<ConsoleView::TomeRequest> page = view.TakeTomeRequest()) {
                client.SendPanelRequest(static_cast<uint32_t>(page->id), "JEntry", "",
                                        page->address, "");
            }
            // The shop box's panels, and its "tomeoff" when a journey closed it.
            for (const ShopSend& send : view.Shop().TakeSends())
                client.SendPanelRequest(send.request, send.panel, send.command, send.argument, "");
        }
        const std::string refused = errors.str();
        if (!refused.empty()) {
            std::istringstream refusals(refused);
            for (std::string line; std::getline(refusals, line);)
                Note(line);
            errors.str("");
        }
        if (!pendingNotice_.empty()) {
            view.SetNotice(pendingNotice_);
            pendingNotice_.clear();
            dirty = true;
        }
        if (view.SavePending()) {
            const std::optional<std::filesystem::file_time_type> saved = SlotSaveTime(saveFolder);
            view.CheckSave(saved && saved != savedBefore);
            dirty = dirty || !view.SavePending();
        }
    };
    auto hint = [&] {
        if (view.HelpShown()) return view.HelpRows(COLS)[1];
        std::string text = "cell " + std::to_string(view.CursorColumn()) + "," +
                           std::to_string(view.CursorRow()) + "  " + view.KeysHint();
        if (const std::string slots = view.ActionSlots(); !slots.empty()) text += "  " + slots;
        if (view.DialogHidden()) text += "  F2 dialog";
        if (!consoleOn) text += "  (console off: F6)";
        if (!view.HasScreen()) text += "  (waiting for the game's console)";
        return text;
    };
    auto press = [&](int32_t code) {
        client.SendKey(code, 1);
        client.SendKey(code, 0);
    };
    auto click = [&](int column, int row) {
        client.SendConsoleClick(static_cast<uint32_t>(column), static_cast<uint32_t>(row));
        if (const std::string notice = view.ClickNotice(row); !notice.empty())
            view.SetNotice(notice);
    };
    auto act = [&](const ConsoleKeyAction& action) {
        switch (action.type) {
            case ConsoleKeyAction::Type::kNone:
                return;
            case ConsoleKeyAction::Type::kMoveCursor:
                view.MoveCursor(action.dx, action.dy);
                break;
            case ConsoleKeyAction::Type::kClickCursor:
                click(view.CursorColumn(), view.CursorRow());
                break;
            case ConsoleKeyAction::Type::kActionKey:
                press(action.code);
                break;
            case ConsoleKeyAction::Type::kEditorKey:
                client.SendEvent(Event{kEditorKeyType, action.code, 0, 0});
                break;
            case ConsoleKeyAction::Type::kCommand:
                client.SendCommand(action.command, action.argument, "");
                break;
            case ConsoleKeyAction::Type::kConsoleSwitch:
                if (consoleOn) {
                    client.SendCommand("vizzart_off", "", "");
                    consoleOn = false;
                } else {
                    turnConsoleOn();
                }
                break;
            case ConsoleKeyAction::Type::kHelp:
                view.ShowHelp(true);
                break;
            case ConsoleKeyAction::Type::kQuit:
                asking = true;
                view.SetNotice(kQuitQuestion);
                break;
            case ConsoleKeyAction::Type::kTome:
                view.OpenTome(action.argument);
                break;
            case ConsoleKeyAction::Type::kBelt:
                view.ShowBelt();
                break;
            case ConsoleKeyAction::Type::kSave:
                // A save that fails is answered ("saveFailed"); one that is written
                // shows in the slot's folder, which take looks at from now on.
                saveFolder = SlotFolderOf(options_.gameFolder, profile, action.argument);
                savedBefore = SlotSaveTime(saveFolder);
                client.SendCommand("savegame", action.argument, "");
                view.SaveSent(action.argument);
                break;
            case ConsoleKeyAction::Type::kLoad: {
                std::error_code error;
                if (std::filesystem::is_directory(
                        SlotFolderOf(options_.gameFolder, profile, action.argument), error)) {
                    client.SendCommand("loadgame", action.argument, "");
                    view.SetNotice("loading the slot " + action.argument);
                } else {
                    const std::string save = view.Keys().KeyOf("QuickSave");
                    view.SetNotice("no save in the slot " + action.argument + " yet" +
                                   (save.empty() ? "" : " (" + save + " saves one)"));
                }
                break;
            }
            case ConsoleKeyAction::Type::kMenuClick:
                if (const std::optional<int> column = view.MenuColumn(action.argument)) {
                    client.SendConsoleClick(static_cast<uint32_t>(*column), kMenuBarRow);
                } else {
                    view.SetNotice("this page's menu bar has no " + action.argument);
                }
                break;
            case ConsoleKeyAction::Type::kNotice:
                view.SetNotice(action.argument);
                break;
            case ConsoleKeyAction::Type::kRedraw:
                terminal.Repaint();
                client.SendCommand("sendblit", "", "");
                break;
        }
        dirty = true;
    };
    // q and y, and the signals that end the game as a person does: the game saves
    // ("quitgame": a dead hero rises at home first) and then asks its clients to
    // leave, which ends the wait; a few seconds at most.
    // The game's notice of a save that failed there ("saveFailed" follows it): the
    // player's progress since the save before is not on the disk.
    std::string failedSaveNotice;
    auto quitGame = [&] {
        client.SendCommand("quitgame", "", "");
        for (int frame = 0; frame < kMostQuitFrames; ++frame) {
            std::string notice;
            for (const Received& r : client.Poll()) {
                TextMessage message;
                if (r.type == Received::Type::kBlob && r.blob.kind == kKindTextMessage &&
                    DecodeTextMessage(r.blob.bytes, &message)) {
                    if (message.messageClass == "notice") notice = Cp1252ToUtf8(message.text);
                    if (message.messageClass == "saveFailed") {
                        failedSaveNotice = notice.empty() ? "The game could not be saved" : notice;
                    }
                }
                if (r.type == Received::Type::kEvent && r.event.type == 0 &&
                    r.event.a == kLeavingState) {
                    return;
                }
            }
            host_.RunFrames(1);
        }
    };

    turnConsoleOn();
    take();
    const auto frame = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(options_.frameTime));
    auto next = std::chrono::steady_clock::now();
    bool wasLargeEnough = !terminal.LargeEnough();
    while (!quit && g_stopSignal == 0) {
        for (int code = getch(); code != ERR; code = getch()) {
            if (code == KEY_RESIZE) {
                dirty = true;
                continue;
            }
            if (asking) {
                asking = false;
                if (code == 'y' || code == 'Y') {
                    quit = true;
                    break;
                }
                view.SetNotice("");
                dirty = true;
                continue;
            }
            if (code == KEY_MOUSE) {
                MEVENT event;
                if (getmouse(&event) == OK && (event.bstate & BUTTON1_PRESSED) != 0 &&
                    event.y >= 0 && event.y < kScreenRows && event.x >= 0 &&
                    event.x < kScreenColumns) {
                    view.SetCursor(event.x, event.y);
                    click(event.x, event.y);
                    dirty = true;
                }
                continue;
            }
            ConsoleKey key;
            if (!KeyOf(code, &key)) continue;
            if (!terminal.LargeEnough()) {
                if (code == 'q') act(ConsoleKeys::FixedAction(key));
                continue;
            }
            dirty = true;
            // The help shows until the next key; Esc and the help's own keys only
            // close it, any other key goes on to do what it does.
            if (view.HelpShown()) {
                view.ShowHelp(false);
                const ConsoleKeyAction fixed = ConsoleKeys::FixedAction(key);
                if (key.type == ConsoleKey::Type::kEscape ||
                    fixed.type == ConsoleKeyAction::Type::kHelp) {
                    continue;
                }
            }
            act(view.KeyAction(key));
        }
        if (quit) break;
        take();

        const bool largeEnough = terminal.LargeEnough();
        if (largeEnough != wasLargeEnough) {
            erase();
            dirty = true;
            wasLargeEnough = largeEnough;
        }
        if (!largeEnough) {
            if (dirty) terminal.DrawTooSmall(asking ? kQuitQuestion : "");
            dirty = false;
        } else {
            if (!asking) {
                host_.RunFrames(1);
                // The game redraws its console only after a click; the client asks for
                // it now and then, so that the page follows the game.
                if (consoleOn && ++framesSinceRefresh >= kRefreshFrames) {
                    client.SendCommand("sendblit", "", "");
                    framesSinceRefresh = 0;
                }
                take();
            }
            if (dirty) terminal.Draw(view, hint());
            dirty = false;
        }

        next += frame;
        const auto now = std::chrono::steady_clock::now();
        if (now > next + kMaxLateFrames * frame) next = now;
        if (next > now) std::this_thread::sleep_until(next);
    }

    const int signal = g_stopSignal;
    if (quit || signal == SIGINT || signal == SIGTERM || signal == SIGHUP) {
        // A hung-up terminal (the window closed) is not drawn on any more.
        if (signal != SIGHUP) {
            view.SetNotice("saving the game before it ends...");
            terminal.Draw(view, "");
        }
        quitGame();
        // A quit the player asked for ends only once the player has read that its
        // save failed: the window the console runs in closes with it.
        if (quit && !failedSaveNotice.empty()) {
            view.SetNotice(failedSaveNotice);
            terminal.Draw(view, "the game is not saved: any key ends it");
            while (getch() == ERR && g_stopSignal == 0)
                std::this_thread::sleep_for(frame);
        }
    }
    terminal.Close();
    g_stopSignal = 0;
    for (const std::string& line : notes_)
        std::fprintf(stderr, "%s\n", line.c_str());
    if (signal != 0) return 128 + signal;
    return failedSaveNotice.empty() ? 0 : 1;
}

}  // namespace platform::client
