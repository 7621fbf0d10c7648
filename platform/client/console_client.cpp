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
#include <ctime>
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
// Frames the quit waits for the game to save and let the client go.
constexpr int kMostQuitFrames = 100;
// Input type of the location editor's keys.
constexpr int32_t kEditorKeyType = 3;
// Frames between the client's requests to redraw the console (half a second).
constexpr int kRefreshFrames = 10;
// Frames the loop may fall behind before it stops catching up.
constexpr int kMaxLateFrames = 5;
// The colour the focus line's description takes.
constexpr uint8_t kDescriptionColour = 9;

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
        // A focus without a description of its own (a way out) gets the console's.
        if (const std::string more = view.FocusLineAddition();
            !more.empty() && (box.empty() || kFocusLineRow < top ||
                              kFocusLineRow >= top + static_cast<int>(box.size()))) {
            const int column = Utf8Length(ScreenRowText(screen, kFocusLineRow)) + 1;
            ScreenCell cell = screen.cells[kFocusLineRow][std::min(column, kScreenColumns - 1)];
            cell.foreground = kDescriptionColour;
            attrset(palette_.Attributes(cell));
            mvaddstr(kFocusLineRow, column, CutUtf8(more, kScreenColumns - column).c_str());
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
    pendingNotices_.push_back(line);
}

void ConsoleClient::Hold(const std::string& line) {
    notes_.push_back(line);
    if (notes_.size() > kMaxNotes) notes_.pop_front();
    heldNotice_ = line;
}

class ConsoleClient::Session {
public:
    Session(ConsoleClient& console, Terminal& terminal)
        : console_(console),
          terminal_(terminal),
          client_(console.host_),
          frame_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
              std::chrono::duration<double>(console.options_.frameTime))) {}

    // The player's keys read, the game's console turned on and its first answers taken.
    void Start();
    // One frame: the keys pressed since the last, what the game sent, one host frame
    // (while the terminal is large enough and no question waits) and the redraw. False
    // once the player answered y to the quit question.
    bool Frame();
    // Sleeps until the next frame is due; a loop that fell far behind starts again
    // from now.
    void WaitForNextFrame();
    // The end of the loop, ended by the player or by the signal (0 for none): a quit,
    // SIGINT, SIGTERM and SIGHUP end the game as "quitgame" does. False when its save
    // failed.
    bool Leave(int signal);

private:
    void TurnConsoleOn();
    // What the game sent: the view takes it, its requests are sent, the refusals are
    // noted, the engine's latest line shown and the quick save watched.
    void TakeReceived();
    void SendViewRequests();
    void NoteRefusals();
    // Whether the save asked for is written in its slot's folder.
    void WatchSave();

    // The keys pressed, each in turn; false once the player quit.
    bool ReadKeys();
    // The key pressed while the quit question waits: y quits, any other key goes on.
    void AnswerQuitQuestion(int code);
    void TakeMouse();
    void TakeKey(int code);
    // What the key's action sends or shows.
    void Dispatch(const ConsoleKeyAction& action);
    void Press(int32_t code);
    void Click(int column, int row);
    void SwitchConsole();
    void SaveTo(const std::string& slot);
    void LoadFrom(const std::string& slot);

    // One host frame, and now and then a request to redraw the console.
    void RunGameFrame();
    // The console, or on a terminal too small what it needs, when something changed.
    void Draw(bool largeEnough);
    std::string Hint() const;

    // Asks the game to quit ("quitgame": it saves, and a dead hero rises at home
    // first) and waits until it lets the client go, a few seconds at most.
    void QuitGame();

    ConsoleClient& console_;
    Terminal& terminal_;
    GameClient client_;
    ConsoleView view_;
    // The profile played, whose keys and saves are the player's.
    std::string profile_;
    // What the view refused, noted after each take.
    std::ostringstream errors_;
    // The quit question waits for its answer; the player answered y.
    bool asking_ = false;
    bool quit_ = false;
    bool consoleOn_ = true;
    // The screen is to be drawn again.
    bool dirty_ = true;
    int framesSinceRefresh_ = 0;
    bool wasLargeEnough_ = false;
    // The folder of the slot a save was asked into, and when its save was written
    // before.
    std::string saveFolder_;
    std::optional<std::filesystem::file_time_type> savedBefore_;
    // The game's notice of a save that failed at the quit ("saveFailed" follows it):
    // the player's progress since the save before is not on the disk.
    std::string failedSaveNotice_;
    const std::chrono::steady_clock::duration frame_;
    std::chrono::steady_clock::time_point next_;
};

void ConsoleClient::Session::Start() {
    // The player's keys, as the launcher's settings set them for the profile played.
    view_.SetKeys(ReadProfileKeys(console_.options_.gameFolder, &profile_));
    if (!view_.Keys().Warning().empty()) console_.Note(view_.Keys().Warning());
    TurnConsoleOn();
    TakeReceived();
    next_ = std::chrono::steady_clock::now();
    // The first frame draws the console or what the terminal lacks.
    wasLargeEnough_ = !terminal_.LargeEnough();
}

bool ConsoleClient::Session::Frame() {
    if (!ReadKeys()) return false;
    TakeReceived();
    const bool largeEnough = terminal_.LargeEnough();
    // The status line's lines in turn, while the game runs (the quit question stays
    // until it is answered).
    if (largeEnough && !asking_ && view_.Tick()) dirty_ = true;
    if (largeEnough != wasLargeEnough_) {
        erase();
        dirty_ = true;
        wasLargeEnough_ = largeEnough;
    }
    // The game waits while the terminal is too small or the quit question is asked.
    if (largeEnough && !asking_) RunGameFrame();
    Draw(largeEnough);
    return true;
}

void ConsoleClient::Session::WaitForNextFrame() {
    next_ += frame_;
    const auto now = std::chrono::steady_clock::now();
    if (now > next_ + kMaxLateFrames * frame_) next_ = now;
    if (next_ > now) std::this_thread::sleep_until(next_);
}

bool ConsoleClient::Session::Leave(int signal) {
    // SIGQUIT only ends the loop.
    if (!quit_ && signal != SIGINT && signal != SIGTERM && signal != SIGHUP) return true;
    // A hung-up terminal (the window closed) is not drawn on any more.
    if (signal != SIGHUP) {
        view_.SetNotice("saving the game before it ends...");
        terminal_.Draw(view_, "");
    }
    QuitGame();
    // A quit the player asked for ends only once the player has read that its save
    // failed: the window the console runs in closes with it.
    if (quit_ && !failedSaveNotice_.empty()) {
        view_.SetNotice(failedSaveNotice_);
        terminal_.Draw(view_, "the game is not saved: any key ends it");
        while (getch() == ERR && g_stopSignal == 0)
            std::this_thread::sleep_for(frame_);
    }
    return failedSaveNotice_.empty();
}

void ConsoleClient::Session::TurnConsoleOn() {
    client_.SendCommand("vizzart_on", "", "");
    client_.SendCommand("sendblit", "", "");
    consoleOn_ = true;
}

void ConsoleClient::Session::TakeReceived() {
    // A click or a command makes the server answer at once; its answer may ask for the
    // running state again, so this drains until nothing more arrives.
    for (int round = 0; round < 4; ++round) {
        const std::vector<Received> received = client_.Poll();
        if (received.empty()) break;
        for (const Received& r : received) {
            if (r.type == Received::Type::kEvent && IsStateRequest(r.event, kRunningState)) {
                TurnConsoleOn();
            }
            if (view_.Take(r, errors_)) dirty_ = true;
        }
        SendViewRequests();
    }
    NoteRefusals();
    for (const std::string& line : console_.pendingNotices_) {
        view_.QueueNotice(line);
        dirty_ = true;
    }
    console_.pendingNotices_.clear();
    if (!console_.heldNotice_.empty()) {
        view_.HoldNotice(console_.heldNotice_);
        console_.heldNotice_.clear();
        dirty_ = true;
    }
    WatchSave();
}

void ConsoleClient::Session::SendViewRequests() {
    // "dialog_on": the dialog's lines and answers, asked for at once.
    if (const std::optional<int32_t> request = view_.TakeDialogRequest())
        client_.SendPanelRequest(static_cast<uint32_t>(*request), "UDialog", "", "", "");
    // "tomeGame", a choice of a page, "tomeRefresh": the tome's page.
    if (const std::optional<ConsoleView::TomeRequest> page = view_.TakeTomeRequest())
        client_.SendPanelRequest(static_cast<uint32_t>(page->id), "JEntry", "", page->address, "");
    // The shop box's panels, and its "tomeoff" when a journey closed it.
    for (const ShopSend& send : view_.Shop().TakeSends())
        client_.SendPanelRequest(send.request, send.panel, send.command, send.argument, "");
    // The wear key's panels and its "equip".
    for (const ShopSend& send : view_.TakeWearSends())
        client_.SendPanelRequest(send.request, send.panel, send.command, send.argument, "");
}

void ConsoleClient::Session::NoteRefusals() {
    const std::string refused = errors_.str();
    if (refused.empty()) return;
    std::istringstream refusals(refused);
    for (std::string line; std::getline(refusals, line);)
        console_.Note(line);
    errors_.str("");
}

void ConsoleClient::Session::WatchSave() {
    if (!view_.SavePending()) return;
    const std::optional<std::filesystem::file_time_type> saved = SlotSaveTime(saveFolder_);
    const bool written = saved && saved != savedBefore_;
    // The time of the confirmation names the save: a second save has its own.
    std::string when;
    if (written) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        char text[16] = "";
        if (localtime_r(&now, &local) != nullptr)
            std::strftime(text, sizeof text, "%H:%M:%S", &local);
        when = text;
    }
    view_.CheckSave(written, when);
    dirty_ = dirty_ || !view_.SavePending();
}

bool ConsoleClient::Session::ReadKeys() {
    for (int code = getch(); code != ERR; code = getch()) {
        if (code == KEY_RESIZE) {
            dirty_ = true;
        } else if (asking_) {
            AnswerQuitQuestion(code);
            if (quit_) return false;
        } else if (code == KEY_MOUSE) {
            TakeMouse();
        } else {
            TakeKey(code);
        }
    }
    return true;
}

void ConsoleClient::Session::AnswerQuitQuestion(int code) {
    asking_ = false;
    if (code == 'y' || code == 'Y') {
        quit_ = true;
        return;
    }
    view_.SetNotice("", false);
    dirty_ = true;
}

void ConsoleClient::Session::TakeMouse() {
    MEVENT event;
    if (getmouse(&event) != OK || (event.bstate & BUTTON1_PRESSED) == 0 || event.y < 0 ||
        event.y >= kScreenRows || event.x < 0 || event.x >= kScreenColumns) {
        return;
    }
    view_.SetCursor(event.x, event.y);
    Click(event.x, event.y);
    dirty_ = true;
}

void ConsoleClient::Session::TakeKey(int code) {
    ConsoleKey key;
    if (!KeyOf(code, &key)) return;
    // A terminal too small for the console takes only q, which asks to quit.
    if (!terminal_.LargeEnough()) {
        if (code == 'q') Dispatch(ConsoleKeys::FixedAction(key));
        return;
    }
    dirty_ = true;
    // The help shows until the next key; Esc and the help's own keys only close it, any
    // other key goes on to do what it does.
    if (view_.HelpShown()) {
        view_.ShowHelp(false);
        const ConsoleKeyAction fixed = ConsoleKeys::FixedAction(key);
        if (key.type == ConsoleKey::Type::kEscape || fixed.type == ConsoleKeyAction::Type::kHelp)
            return;
    }
    Dispatch(view_.KeyAction(key));
}

void ConsoleClient::Session::Dispatch(const ConsoleKeyAction& action) {
    // The shop the view closed for an action key is closed in the game before the
    // key goes (an open shop stops it); the view's other requests follow what the
    // key sends (the lists asked for after a purchase tell what came of it).
    if (action.type == ConsoleKeyAction::Type::kActionKey) SendViewRequests();
    switch (action.type) {
        case ConsoleKeyAction::Type::kNone:
            SendViewRequests();
            return;
        case ConsoleKeyAction::Type::kMoveCursor:
            view_.MoveCursor(action.dx, action.dy);
            break;
        case ConsoleKeyAction::Type::kClickCursor:
            Click(view_.CursorColumn(), view_.CursorRow());
            break;
        case ConsoleKeyAction::Type::kActionKey:
            Press(action.code);
            break;
        case ConsoleKeyAction::Type::kEditorKey:
            client_.SendEvent(Event{kEditorKeyType, action.code, 0, 0});
            break;
        case ConsoleKeyAction::Type::kCommand:
            client_.SendCommand(action.command, action.argument, "");
            break;
        case ConsoleKeyAction::Type::kConsoleSwitch:
            SwitchConsole();
            break;
        case ConsoleKeyAction::Type::kHelp:
            view_.ShowHelp(true);
            break;
        case ConsoleKeyAction::Type::kQuit:
            asking_ = true;
            view_.SetNotice(kQuitQuestion, false);
            break;
        case ConsoleKeyAction::Type::kTome:
            view_.OpenTome(action.argument);
            break;
        case ConsoleKeyAction::Type::kBelt:
            view_.ShowBelt();
            break;
        case ConsoleKeyAction::Type::kSave:
            SaveTo(action.argument);
            break;
        case ConsoleKeyAction::Type::kLoad:
            LoadFrom(action.argument);
            break;
        case ConsoleKeyAction::Type::kMenuClick:
            if (const std::optional<int> column = view_.MenuColumn(action.argument)) {
                client_.SendConsoleClick(static_cast<uint32_t>(*column), kMenuBarRow);
            } else {
                view_.SetNotice("this page's menu bar has no " + action.argument);
            }
            break;
        case ConsoleKeyAction::Type::kNotice:
            view_.SetNotice(action.argument);
            break;
        case ConsoleKeyAction::Type::kRedraw:
            terminal_.Repaint();
            client_.SendCommand("sendblit", "", "");
            break;
        case ConsoleKeyAction::Type::kWear:
        case ConsoleKeyAction::Type::kLog:
            // The view carries them out (KeyAction).
            break;
    }
    SendViewRequests();
    dirty_ = true;
}

void ConsoleClient::Session::Press(int32_t code) {
    client_.SendKey(code, 1);
    client_.SendKey(code, 0);
}

void ConsoleClient::Session::Click(int column, int row) {
    const ConsoleView::Click click = view_.ClickAt(column, row);
    if (click.send)
        client_.SendConsoleClick(static_cast<uint32_t>(column), static_cast<uint32_t>(row));
    if (!click.notice.empty()) view_.SetNotice(click.notice);
}

void ConsoleClient::Session::SwitchConsole() {
    if (consoleOn_) {
        client_.SendCommand("vizzart_off", "", "");
        consoleOn_ = false;
    } else {
        TurnConsoleOn();
    }
}

void ConsoleClient::Session::SaveTo(const std::string& slot) {
    // A save that fails is answered ("saveFailed"); one that is written shows in the
    // slot's folder, which WatchSave looks at from now on.
    saveFolder_ = SlotFolderOf(console_.options_.gameFolder, profile_, slot);
    savedBefore_ = SlotSaveTime(saveFolder_);
    client_.SendCommand("savegame", slot, "");
    view_.SaveSent(slot);
}

void ConsoleClient::Session::LoadFrom(const std::string& slot) {
    std::error_code error;
    if (std::filesystem::is_directory(SlotFolderOf(console_.options_.gameFolder, profile_, slot),
                                      error)) {
        client_.SendCommand("loadgame", slot, "");
        view_.LoadSent(slot);
        return;
    }
    const std::string save = view_.Keys().KeyOf("QuickSave");
    view_.SetNotice("no save in the slot " + slot + " yet" +
                    (save.empty() ? "" : " (" + save + " saves one)"));
}

void ConsoleClient::Session::RunGameFrame() {
    console_.host_.RunFrames(1);
    // The game redraws its console only after a click; the client asks for it now and
    // then, so that the page follows the game.
    if (consoleOn_ && ++framesSinceRefresh_ >= kRefreshFrames) {
        client_.SendCommand("sendblit", "", "");
        framesSinceRefresh_ = 0;
    }
    TakeReceived();
}

void ConsoleClient::Session::Draw(bool largeEnough) {
    if (dirty_) {
        if (largeEnough) {
            terminal_.Draw(view_, Hint());
        } else {
            terminal_.DrawTooSmall(asking_ ? kQuitQuestion : "");
        }
    }
    dirty_ = false;
}

std::string ConsoleClient::Session::Hint() const {
    if (view_.HelpShown()) return view_.HelpRows(COLS)[1];
    std::string text = "cell " + std::to_string(view_.CursorColumn()) + "," +
                       std::to_string(view_.CursorRow()) + "  " + view_.KeysHint();
    if (const std::string slots = view_.ActionSlots(); !slots.empty()) text += "  " + slots;
    if (view_.DialogHidden()) text += "  F2 dialog";
    if (view_.HeroDead())
        text += "  DEAD: " + view_.Keys().FixedLabel({ConsoleKey::Type::kEscape, 0}) + " menu";
    if (view_.NoticeHeld()) text += "  (any key goes on)";
    if (!consoleOn_) text += "  (console off: F6)";
    if (!view_.HasScreen()) text += "  (waiting for the game's console)";
    return text;
}

void ConsoleClient::Session::QuitGame() {
    client_.SendCommand("quitgame", "", "");
    for (int frame = 0; frame < kMostQuitFrames; ++frame) {
        std::string notice;
        for (const Received& r : client_.Poll()) {
            TextMessage message;
            if (r.type == Received::Type::kBlob && r.blob.kind == kKindTextMessage &&
                DecodeTextMessage(r.blob.bytes, &message)) {
                if (message.messageClass == "notice") notice = Cp1252ToUtf8(message.text);
                if (message.messageClass == "saveFailed") {
                    failedSaveNotice_ = notice.empty() ? "The game could not be saved" : notice;
                }
            }
            if (r.type == Received::Type::kEvent && IsStateRequest(r.event, kLeavingState)) {
                return;
            }
        }
        console_.host_.RunFrames(1);
    }
}

int ConsoleClient::Run() {
    Terminal terminal;
    g_stopSignal = 0;
    if (!terminal.Open()) return 1;
    Session session(*this, terminal);
    session.Start();
    while (g_stopSignal == 0 && session.Frame())
        session.WaitForNextFrame();
    const int signal = g_stopSignal;
    const bool saved = session.Leave(signal);
    terminal.Close();
    g_stopSignal = 0;
    for (const std::string& line : notes_)
        std::fprintf(stderr, "%s\n", line.c_str());
    if (signal != 0) return 128 + signal;
    return saved ? 0 : 1;
}

}  // namespace platform::client
