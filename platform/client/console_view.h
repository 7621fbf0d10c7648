#pragma once
// ConsoleView: what the terminal console shows and what its keys do, apart from the
// terminal itself (console_client.h draws it with ncurses). It keeps the last good
// console screen (client data kind 1), the status line's facts (the last notice, a
// text message of kind 4, or a script's Print to the message panel, a client command
// of kind 3; the hero's health and stamina from the HUD document of tag 0; the date
// from tags 5 and 6), the belt's slots (tags 2 and 3), the keyboard cursor, the
// running dialog (its "UDialog" panel, asked for on "dialog_on") and the tome (the
// "JEntry" pages: the game menu asked for on "tomeGame", the journal, the quest log,
// help), and it turns the player's keys into what the client sends.
//
//   ConsoleView view;
//   for (const Received& r : client.Poll()) view.Take(r, &errors);
//   if (auto id = view.TakeDialogRequest()) client.SendPanelRequest(*id, "UDialog", "", "", "");
//   if (auto page = view.TakeTomeRequest())
//       client.SendPanelRequest(page->id, "JEntry", "", page->address, "");
//   view.SetKeys(ReadProfileKeys("."));
//   ConsoleKeyAction action = view.KeyAction(key);

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/client/console_dialog.h"
#include "platform/client/console_keys.h"
#include "platform/client/console_shop.h"
#include "platform/client/console_tome.h"
#include "platform/client/console_wear.h"
#include "platform/client/game_client.h"
#include "platform/client/screen_decoder.h"

namespace platform::client {

// The terminal rows the console needs: the game's 52, the status line, the hint line.
inline constexpr int kConsoleTerminalRows = kScreenRows + 2;
// The game's menu bar: its last row.
inline constexpr int kMenuBarRow = kScreenRows - 1;
// The focus line: the focus's name, ": " and its description.
inline constexpr int kFocusLineRow = 49;

// A palette index pair as terminal colours: 0 to 7 black, red, green, yellow, blue,
// magenta, cyan and white (the terminal's order), 8 to 15 their bright forms. The
// backgrounds are the eight base colours. On the dark ones (black, red, blue,
// magenta) text takes the bright colours, and black, grey and text of the
// background's hue is white; on the light ones (green, yellow, cyan, white) text of
// a dark hue keeps it and every other text is black. So text always stands out from
// its window's colour (several windows print colour 1 on window colour 1). A hue
// whose contrast with the background falls below kLeastContrast (red or magenta on
// blue, magenta on cyan) is white on a dark background and black on a light one.
struct TerminalColours {
    int foreground = 15;
    int background = 0;
    friend bool operator==(const TerminalColours&, const TerminalColours&) = default;
};
TerminalColours MapColours(uint8_t foreground, uint8_t background);
// The contrast ratio of two terminal colours (0 to 15) in xterm's default palette, by
// their relative luminance (1 for the same colour, 21 for white on black).
double ContrastRatio(int first, int second);
// Text keeps its hue at a contrast of 4:1 or more (near the 4.5 asked of body text,
// which blue on black, 4.4, just misses).
inline constexpr double kLeastContrast = 4.0;

// A byte of the text table's code page (Windows-1252) as a Unicode character; control
// bytes and the five bytes the code page leaves out show as a blank.
char32_t Cp1252Char(uint8_t byte);
void AppendUtf8(char32_t character, std::string* out);
std::string Cp1252ToUtf8(const std::string& text);
// A UTF-8 text cut to at most width characters, and its number of characters.
std::string CutUtf8(const std::string& text, int width);
int Utf8Length(const std::string& text);
// A UTF-8 text cut to width characters and filled out with blanks to them, after
// the text or, with right, before it.
std::string PadUtf8(const std::string& text, int width, bool right = false);

// The console screen's row (0 to 51) as UTF-8 text without its trailing blanks.
std::string ScreenRowText(const Screen& screen, size_t row);
// The column of the first cell of a word on the screen's menu bar, a word of its own
// between blanks; nothing when the bar has no such word.
std::optional<int> MenuColumn(const Screen& screen, const std::string& word);

// The request id after last among first to most (first again after most, or when
// last lies outside): each of the console's boxes keeps its panel requests in a
// range of its own.
int32_t NextRequestId(int32_t last, int32_t first, int32_t most);

// What the quit key asks (q; y quits).
inline constexpr char kQuitQuestion[] = "Quit the game? y quits, any other key goes on";

// The rows of the message a terminal too small for the console shows, wrapped
// between words to the terminal's columns; a question asked (kQuitQuestion) comes
// first, where the player reads.
std::vector<std::string> TooSmallRows(int columns, int lines, const std::string& question = "");

// The console's page as its screen shows it. The editor's bar stands on the menu
// bar's row; the other pages are told apart by the window colours of their rows
// from row 4 on: the game page's three lists have none (0), the inventory's and the
// sheet's right window 2 (the inventory's with the equipment's "Weapon:" at column
// 63 of row 6), the journal's left window 3, the item page's 2 and the database
// list's 1.
enum class ConsolePage { kUnknown, kGame, kInventory, kSheet, kJournal, kItem, kBrowse, kEditor };
ConsolePage PageOf(const Screen& screen);

class ConsoleView {
public:
    // Takes one thing the client received; true when the screen or the status line
    // changed. A console screen the decoder refuses is reported on errors (one line)
    // and the last good screen stays; so are a refused document or text message, a
    // message too short for its form, a blob past the size limit and a blob of an
    // unknown kind, each dropped.
    bool Take(const Received& received, std::ostream& errors);

    bool HasScreen() const { return hasScreen_; }
    const Screen& CurrentScreen() const { return screen_; }
    int Screens() const { return screens_; }

    // The location editor's page is shown: its bar stands on the menu bar's row, which
    // then does not begin with the menu's first entry.
    bool EditorPageShown() const;
    // The page the screen shows (kUnknown before the first screen).
    ConsolePage Page() const;

    // The status line, UTF-8, at most width characters: the notice (or the help, or a
    // question) and the hero's health, stamina and the date.
    std::string StatusLine(int width) const;
    // The notice part of the status line. Every line the game prints for the player
    // (a notice, a script's Print) shows there in turn: one that comes while another
    // has shown for fewer than NoticeFrames frames waits behind it, and Tick (once a
    // frame) brings the next. The console's own answers to a key (SetNotice) show at
    // once, the lines waiting after them. Each line goes into the log too (the
    // latest kMostLogLines), which the log key shows in a box. While the hero is
    // dead, once the lines have shown, the notice says so and which key goes on.
    static constexpr int kNoticeFrames = 30;
    static constexpr int kLeastNoticeFrames = 8;
    static constexpr size_t kMostLogLines = 200;
    void QueueNotice(const std::string& text);
    // Shows the text at once; the quit question and other passing words stay out of
    // the log (log false).
    void SetNotice(const std::string& text, bool log = true);
    // Shows the text at once and keeps it until the next key or click: what the
    // player must not miss as the game starts (where the saves went).
    void HoldNotice(const std::string& text);
    bool NoticeHeld() const { return held_; }
    // One frame of the status line; true when the notice changed.
    bool Tick();
    // The frames the notice shown holds before the next waiting one: fewer the more
    // wait, so that a burst is not read long after it came.
    int NoticeFrames() const;
    size_t NoticesWaiting() const { return waiting_.size(); }
    const std::deque<std::string>& Log() const { return log_; }
    // The log's box: the latest lines, the newest last; Up and Down scroll it, any
    // other key closes it (the log key and Esc only close it).
    void ShowLog(bool on);
    bool LogShown() const { return logShown_; }
    // The hero is dead (his health 0): the status line says so once its lines have
    // shown, and the hint line while he is.
    bool HeroDead() const { return health_ && *health_ <= 0; }
    std::string DeathNotice() const;
    // While the help is shown the status line and the hint line are the key list
    // (HelpRows) and a box over the page tells what the keys do.
    void ShowHelp(bool on);
    bool HelpShown() const { return helpShown_; }
    // The key list for a terminal width cells wide, laid out again only when the keys
    // or the width change (the console draws it on every redraw while it shows).
    const std::array<std::string, 2>& HelpRows(int width) const;
    // The hint line's keys: "arrows+Enter click  ? keys  q quit", each fixed key as
    // the player's keys leave it (FixedLabel), made again only when they change.
    const std::string& KeysHint() const;

    // The player's keys (console_keys.h); the fixed keys alone until set.
    void SetKeys(ConsoleKeys keys);
    const ConsoleKeys& Keys() const { return keys_; }
    // What a key does: the belt shown takes it first, then the dialog's box, the
    // tome's, the shop's (when no dialog shows), then the keys (ConsoleKeys::Action).
    // A page's key goes back from its page: the journal's and the quest log's close
    // the tome that shows their part, the inventory's on the inventory page clicks
    // the menu bar's "game"; so does the menu key (Esc) on the pages the menu bar
    // opens (the inventory, the sheet, the journal, the item and the database pages).
    ConsoleKeyAction KeyAction(const ConsoleKey& key);
    // A stance that steps (attack, retreat, strafe) holds: the module keeps it until
    // another stance, "none" or a new location, and while it holds the hero walks to
    // no name and takes nothing.
    bool StanceHeld() const { return stanceHeld_; }
    // What the status line says of a click on a cell: that a stance holds, for a
    // click on the game's rows above the menu bar; empty otherwise. The stance let
    // go (or ended by a new location) takes the notice away.
    std::string ClickNotice(int row) const;
    // A click on a cell: whether to send it, and what the status line says of it
    // (empty for nothing): that a stance holds (ClickNotice); of a click on the
    // focus's name (a second click, which acts on it) that it does nothing when the
    // action bar offers no action for it, and that it leaves the place, ending a
    // dialog that runs: that click is held back once, and the same click again goes.
    struct Click {
        bool send = true;
        std::string notice;
    };
    Click ClickAt(int column, int row);
    // The name the focus line shows (UTF-8; empty without a focus).
    std::string FocusName() const;
    // What the console adds to a focus line whose focus has no description: a way
    // of the game page's ways window says where it leads and how to go; empty for
    // anything else.
    std::string FocusLineAddition() const;

    // The quick save (the command "savegame" sent): the status line says "saving to
    // the slot S" until the game answers. A save that fails gives the game's notice
    // and the event "saveFailed", which ends the wait (the notice stays); the client
    // tells the view each time it looks at the slot whether the save is written
    // there (CheckSave), and once it is, the status line says so; after
    // kMostSaveChecks looks without either it says that no word came.
    static constexpr int kMostSaveChecks = 100;
    void SaveSent(const std::string& slot);
    // The quick load sent: the status line says "loading the slot S" at once, and
    // the lines of the game it leaves are not told after it: those waiting, and
    // those that come until the loaded game asks for its state (the log keeps
    // them). A load the game refuses ("loadFailed") leaves the lines as they come.
    void LoadSent(const std::string& slot);
    bool SavePending() const { return !savingSlot_.empty(); }
    // when: the time of the save as the status line tells it ("10:42:07"), so that
    // each save has a confirmation of its own.
    void CheckSave(bool written, const std::string& when = "");
    // The column of the first cell of a word on the menu bar; nothing while the page
    // shows no such word.
    std::optional<int> MenuColumn(const std::string& word) const;

    int CursorColumn() const { return cursorX_; }
    int CursorRow() const { return cursorY_; }
    // Moves the keyboard cursor, kept on the game's rows.
    void MoveCursor(int dx, int dy);
    void SetCursor(int column, int row);

    // The action bar's first four slots as the keys 1 to 4 use them ("1 Goto  2 Search"),
    // from the HUD's action document: the named slots, a disabled one in brackets;
    // empty before the document comes, when no slot is named, and while the digits
    // go elsewhere (DigitsReachSlots).
    std::string ActionSlots() const;
    // The digits use the action bar's slots: no dialog box, menu or belt shown takes
    // them (those answer, choose or use by digit).
    bool DigitsReachSlots() const { return !DialogShown() && !tomeShown_ && !beltShown_; }
    // The belt (the HUD's "UBelt" document, slot 2) and after it the scythe's gems
    // ("UBeltEx", slot 3), as one list of slots: the item's reference (empty for an
    // empty slot), its name and its state text (what a use does), UTF-8.
    struct BeltSlot {
        std::string reference;
        std::string name;
        std::string state;
    };
    const std::vector<BeltSlot>& BeltSlots() const { return belt_; }
    // The key b shows the belt on the status line, its first nine slots numbered from
    // 1; the next key is the belt's (TakeBeltKey): a digit of a slot that holds an
    // item uses it (the command "belt" with the item's reference: a potion is drunk,
    // a tool used, a gem's creature called), and any key puts the belt away.
    void ShowBelt() { beltShown_ = true; }
    bool BeltShown() const { return beltShown_; }
    std::string BeltLine() const;
    bool TakeBeltKey(const ConsoleKey& key, ConsoleKeyAction* action);

    // The dialog. "dialog_on" makes the view ask for the "UDialog" panel (the request
    // id that TakeDialogRequest hands out, once); its reply shows the box, which
    // "dialog_off" (when no reply is awaited), a session state request (a new
    // location, a load) or an answer close. A reply that comes after "dialog_off"
    // (the last lines, which have no answers) shows until a key closes it. A panel
    // that cannot be read, or holds nothing, shows no box and says so on the status
    // line.
    std::optional<int32_t> TakeDialogRequest();
    bool DialogShown() const { return dialogBox_ == DialogBox::kShown; }
    // A dialog runs, its box hidden by Esc (F2 shows it again).
    bool DialogHidden() const { return dialogBox_ == DialogBox::kHidden; }
    // The box's rows for the game's 120 x 52 cells (empty while none shows).
    const std::vector<std::string>& DialogRows() const;
    // The keys the dialog takes before the others: while the box shows, the digits 1
    // to 9 (an answer's number answers: the command "dlgans" with its index from 0; a
    // digit with no answer does nothing) and Esc (hides the box); a box without
    // answers closes on Enter, Space, Esc or a digit; while it is hidden, F2 shows it.
    // True when the dialog took the key; *action is then what to send.
    bool TakeDialogKey(const ConsoleKey& key, ConsoleKeyAction* action);

    // The shop box ("shop_on" to "shop_off"); a dialog shows over it, and its start
    // or a session state request closes it.
    ConsoleShop& Shop() { return shop_; }
    const ConsoleShop& Shop() const { return shop_; }

    // The tome. "tomeGame" (the menu key's answer), and the keys j and l (OpenTome),
    // make the view ask for a "JEntry" page (TakeTomeRequest hands out the request,
    // once); its reply shows the box, or takes the place of the page it shows. A
    // choice of a page asks for that page; a command choice is sent and closes the
    // box, as "MENU|QUIT" does, which asks to quit as the key q does. Esc, "tomeHide",
    // a session state request and the dialog's box close it; "tomeRefresh" asks
    // again for the page shown. A reply the box no longer waits for is passed over.
    struct TomeRequest {
        int32_t id = 0;
        std::string address;
    };
    void OpenTome(const std::string& address);
    std::optional<TomeRequest> TakeTomeRequest();
    bool TomeShown() const { return tomeShown_; }
    // The address of the page shown.
    const std::string& TomeAddress() const { return tomeAddress_; }
    const TomePage& CurrentTomePage() const { return tomePage_; }
    // The box's rows for the game's 120 x 52 cells (empty while none shows).
    const std::vector<std::string>& TomeRows() const;
    // The keys the tome takes while its box shows: the digits choose (a page of more
    // than nine choices takes the number typed, which Enter ends where it could go
    // on), Enter, Esc (clears the number typed, else closes the box), Up and Down
    // (scroll a tall page), Backspace (on a page within a part of the tome, "J#..."
    // or "M#help", the part's first page: a day of the journal goes back to its
    // list). True when the tome took the key; *action is then what to send.
    bool TakeTomeKey(const ConsoleKey& key, ConsoleKeyAction* action);

    // The box on the game's rows: the help's, else the log's, else the dialog's, else
    // the shop's, else the tome's (empty when none).
    const std::vector<std::string>& BoxRows() const;

    // The wear key: puts on or takes off the thing the shop's note names (the one
    // the shop took off) while the shop shows, else the focus (ConsoleWear); its
    // panel requests and its command go out with the others (TakeWearSends).
    // What the status line says at once: why nothing is done (empty when the wear
    // is under way).
    std::string Wear();
    std::vector<ShopSend> TakeWearSends() { return wear_.TakeSends(); }
    // A dialog runs: its box shown or hidden, or its panel on its way.
    bool DialogRuns() const;

    std::optional<int> Health() const { return health_; }
    std::optional<int> Stamina() const { return stamina_; }
    const std::string& Date() const { return date_; }
    const std::string& Notice() const { return notice_; }

private:
    Screen screen_;
    bool hasScreen_ = false;
    int screens_ = 0;
    std::string notice_;
    // The frames the notice has shown, the lines waiting behind it, the log.
    int noticeShown_ = 0;
    bool held_ = false;
    std::deque<std::string> waiting_;
    std::deque<std::string> log_;
    bool logShown_ = false;
    int logScroll_ = 0;  // rows up from the newest
    std::vector<std::string> logRows_;
    void LayOutLog();
    void AddToLog(const std::string& text);
    bool TakeLogKey(const ConsoleKey& key);
    // The death told: set as the hero dies, until he rises.
    bool deathTold_ = false;
    // The click or the action key held back once because it leaves the place while
    // a dialog runs (its cell, or -1 and the key's code): the same again goes.
    std::optional<std::pair<int, int>> leaveHeld_;
    std::string LeaveNotice(const std::string& again) const;
    // The names of the game page's ways window, as the last game page showed them.
    std::vector<std::string> ways_;
    void ReadWays();
    ConsoleWear wear_;
    std::optional<int> health_;
    std::optional<int> stamina_;
    std::optional<int> staminaLimit_;
    std::string date_;
    std::vector<std::string> actionNames_;
    std::vector<int32_t> actionStates_;
    // The belt's slots, then the gems'; the first beltOwnSlots_ are the belt's.
    std::vector<BeltSlot> belt_;
    size_t beltOwnSlots_ = 0;
    bool beltShown_ = false;
    bool helpShown_ = false;
    std::vector<std::string> helpRows_;
    ConsoleKeys keys_;
    // The key list and the hint's keys as laid out for keys_ (the list for
    // keyRowsWidth_ cells; -1 and empty while they are to be made).
    mutable std::array<std::string, 2> keyRows_;
    mutable int keyRowsWidth_ = -1;
    mutable std::string keysHint_;
    bool stanceHeld_ = false;
    // The stance let go: the notice that it holds goes.
    void EndStance();
    std::string StanceNotice() const;
    // The slot of the save the game has not answered yet ("" when none), and the
    // looks at it so far.
    std::string savingSlot_;
    bool loadSent_ = false;
    int saveChecks_ = 0;
    int cursorX_ = 0;
    int cursorY_ = 0;
    DialogPanel dialog_;
    // The box: none, showing, or hidden by Esc.
    enum class DialogBox : uint8_t { kNone, kShown, kHidden } dialogBox_ = DialogBox::kNone;
    // The box of dialog_, laid out when the panel came.
    std::vector<std::string> dialogRows_;
    bool dialogAwaited_ = false;    // the panel asked for, its reply not yet here
    bool dialogAsk_ = false;        // the panel to ask for
    bool dialogClosing_ = false;    // the box shows the last lines, without answers
    bool dialogReplyLast_ = false;  // the awaited reply comes after "dialog_off"
    int32_t dialogRequest_ = 0;     // the id of the last request
    // Forgets the dialog (and any request on its way), or only the box.
    void CloseDialog();
    void CloseDialogBox();
    bool TakeDialogPanel(const Document& document);

    bool tomeShown_ = false;
    std::optional<std::string> tomeAsk_;  // the page to ask for
    bool tomeAwaited_ = false;            // the page asked for, its reply not yet here
    int32_t tomeRequest_ = 0;             // the id of the last request
    std::string tomeRequestAddress_;      // and its address
    std::string tomeAddress_;             // the page shown
    TomePage tomePage_;
    std::string tomeTyped_;  // the number being typed
    int tomeScroll_ = 0;     // the page's first row shown
    std::vector<std::string> tomeRows_;
    void CloseTome();
    void LayOutTome();
    bool TakeTomePanel(const Document& document);
    // The tome's choice of that number (from 1): what it sends, the box closed or a
    // page asked for.
    void ChooseTome(size_t number, ConsoleKeyAction* action);
    ConsoleShop shop_;

    // The steps of Take: a state request of the session, and a blob of each kind the
    // view reads (each true when the screen or the status line changed).
    bool TakeStateRequest();
    bool TakeScreen(const Blob& blob, std::ostream& errors);
    // A text message: the interface's events of the boxes and the save, or a notice.
    bool TakeTextMessage(const Blob& blob, std::ostream& errors);
    // A script's Print to the message panel.
    bool TakePrintCommand(const Blob& blob);
    // A document: the reply to a box's panel request, else one of the HUD's.
    bool TakeDocument(const Blob& blob, std::ostream& errors);
    bool TakeUnreadableDocument(const Blob& blob);
    bool TakeHudDocument(const Document& document);
    // The belt's slots or the gems' from their document.
    void TakeBeltDocument(const Document& document);
};

}  // namespace platform::client
