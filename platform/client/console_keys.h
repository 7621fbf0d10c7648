#pragma once
// The console's keys: the player's own, bound in the launcher's settings form, and the
// console's fixed keys.
//
// The player's keys are the launcher's key table, paired as the Login pairs it into
// "autoexec.cfg": line i of "settings\actions.set" (an action name) with line i of
// the profile's "keyboard.cfg" (a DirectInput scan code), the profile being the one
// "user.txt" names, and the template profile's "keyboard.cfg" when the profile has
// none. A terminal sends characters, not scan codes, so each code becomes the key a
// terminal sends for it (US layout: 17 is w, 63 F5, 200 Up); the modifier keys, Caps
// Lock and the keypad send nothing of their own and are skipped.
//
//   ConsoleKeys keys = ReadProfileKeys(".");
//   ConsoleKeyAction action = keys.Action(key, editorPage);
//
// Precedence: the boxes over the page (console_view.h) take their keys first, then the
// location editor's page its own, then the player's keys, then the console's fixed
// keys. A fixed key a player's key took over stays reachable: Ctrl-G, then the key.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::client {

// A key as the terminal reports it, without the terminal's own codes.
struct ConsoleKey {
    enum class Type {
        kCharacter,
        kUp,
        kDown,
        kLeft,
        kRight,
        kEnter,
        kEscape,
        kTab,
        kFunction,
        kBackspace,
        kHome,
        kEnd,
        kPageUp,
        kPageDown,
        kInsert,
        kDelete,
        kControl,
    };
    Type type = Type::kCharacter;
    // The character (kCharacter), the function key's number (kFunction, 1 to 12) or
    // the small letter held with Ctrl (kControl).
    int value = 0;
    friend bool operator==(const ConsoleKey&, const ConsoleKey&) = default;
};

// What a key does.
struct ConsoleKeyAction {
    enum class Type {
        kNone,
        kMoveCursor,     // dx, dy (a move past the game's rows stops at their edge)
        kClickCursor,    // message 14 at the cursor
        kActionKey,      // input type 2 with code, pressed then released
        kEditorKey,      // input type 3 with the character code
        kCommand,        // an interface command (message 10 with an empty panel name)
        kConsoleSwitch,  // "vizzart_off" or "vizzart_on", whichever turns the console over
        kHelp,           // the key list
        kQuit,           // asks, then quits
        kTome,           // the tome's page of the address in argument
        kBelt,           // the belt on the status line, its slot chosen by the next key
        kSave,           // "savegame" into the slot in argument, said on the status line
        kLoad,           // "loadgame" of the slot in argument, when the slot holds a save
        kMenuClick,      // a click on the menu bar's word in argument ("inventory", "game")
        kNotice,         // argument on the status line
        kRedraw,         // the terminal drawn again from nothing, and "sendblit"
        kWear,           // "equip" of the focused thing (or the thing the shop took off)
        kLog,            // the box of the last lines the status line showed
    };
    Type type = Type::kNone;
    int32_t code = 0;
    int dx = 0;
    int dy = 0;
    std::string command;
    std::string argument;  // the command's first argument, the tome's page, the slot, the notice
};

// The slot the quick save writes and the quick load reads.
inline constexpr char kQuickSlot[] = "quick";
// The console's keys that put on or take off the focused thing, and that show the
// last lines of the status line.
inline constexpr char kWearKey = 't';
inline constexpr char kLogKey = 'h';
// The rows PgUp and PgDn move the keyboard cursor.
inline constexpr int kPageRows = 10;

// The terminal key of a DirectInput scan code; nothing for a code a terminal cannot
// send.
std::optional<ConsoleKey> TerminalKeyOfScanCode(int code);
// The key as the help names it ("w", "F5", "Up", "Space").
std::string KeyLabel(const ConsoleKey& key);

// The location editor's keys (its page only) and their help.
bool IsEditorKey(const ConsoleKey& key);
std::string EditorKeyHelp();

class ConsoleKeys {
public:
    // The console's fixed keys alone.
    ConsoleKeys() = default;

    // Binds the launcher's key table: actions[i] (a line of "settings\actions.set")
    // with codes[i] (a line of "keyboard.cfg"), source naming the codes' file. An
    // action without a code is unbound; a code that is no number of 0 to 255, one a
    // terminal cannot send, an action the console has not, and a key bound twice
    // (the first binding holds) are skipped, and Warning says so in one line.
    void Bind(const std::vector<std::string>& actions, const std::vector<std::string>& codes,
              const std::string& source);
    // Says why the player's keys are missing or what of them was skipped; empty when
    // all is well.
    const std::string& Warning() const { return warning_; }
    void SetWarning(std::string text) { warning_ = std::move(text); }

    // The key's action outside the boxes: on the location editor's page its keys go to
    // the editor; then the player's keys, then the fixed ones. Ctrl-G makes the next
    // key a fixed one.
    ConsoleKeyAction Action(const ConsoleKey& key, bool editorPage);
    // The fixed key's action, whatever the player's keys say.
    static ConsoleKeyAction FixedAction(const ConsoleKey& key);

    // The keys bound, each with its action's name (of the console's table), in the
    // key table's order.
    std::vector<std::pair<std::string, ConsoleKey>> Bindings() const;
    // The label of the (first) key bound to the action name ("x" for "Stop"); "" when
    // none is.
    std::string KeyOf(const std::string& action) const;
    // The label of a fixed key: the key, or "^G key" when a player's key took it over.
    std::string FixedLabel(const ConsoleKey& key) const;
    // The key list in two rows of a terminal width cells wide: the status line's
    // width cells and the hint line's one fewer, broken between its entries, the
    // location editor's keys last; the entries from the first that fits in neither
    // row on are left out (the help box, HelpText, tells them all).
    std::array<std::string, 2> HelpRows(int width) const;
    // The help box's paragraphs: how to walk and move the cursor, attack, use,
    // drink, save, load and quit, open the pages and go back, and the location
    // editor's keys, with the keys bound now.
    std::vector<std::string> HelpText() const;

private:
    struct Binding {
        ConsoleKey key;
        size_t action;  // the row of the console's action table
    };
    std::vector<Binding> bindings_;
    std::string warning_;
    bool fixedNext_ = false;
    bool Bound(const ConsoleKey& key) const;
};

// The keys of the profile that "user.txt" in the game folder names (its own
// "keyboard.cfg", else the template profile's) paired with "settings\actions.set",
// names matched without regard to case. Missing files leave the fixed keys alone,
// with a warning. profile (when given) gets the profile's name ("" without
// "user.txt").
ConsoleKeys ReadProfileKeys(const std::string& gameFolder, std::string* profile = nullptr);

// The folder of a save slot of the profile in the game folder, as the game keeps it
// ("Users/<profile>/Save/<slot>", "Save/<slot>" without a profile).
std::string SlotFolderOf(const std::string& gameFolder, const std::string& profile,
                         const std::string& slot);
// When the save in the slot's folder was last written: the time of its sums file
// ("save.sum", which names the save's files and is put in place whole); nothing
// while the folder holds none.
std::optional<std::filesystem::file_time_type> SlotSaveTime(const std::string& slotFolder);

}  // namespace platform::client
