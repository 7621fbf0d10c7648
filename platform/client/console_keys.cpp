/*
 * Turns the keys a terminal sends into console actions, and describes those keys for the help. A
 * profile's keys arrive as two lists, action names and scan codes, and Bind joins them line by
 * line into bindings_, which holds a terminal key and a row of kActions for each binding. Action
 * then looks a pressed key up in a set order: the ^G prefix, the editor page's keys, the player's
 * bindings, and last the console's own fixed keys. The help texts are built from the same tables
 * and bindings, so they name the keys that work at that moment. Lines that cannot be bound are
 * gathered into one warning, which closes the help text.
 */
#include "platform/client/console_keys.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "launcher/files.h"
#include "launcher/login.h"
#include "launcher/profiles.h"
#include "launcher/settings.h"

namespace platform::client {

namespace {

using K = ConsoleKey::Type;
using A = ConsoleKeyAction::Type;

// The keys a terminal sends for the scan codes of a US keyboard: the main block's
// characters, Escape, Backspace, Tab, Enter, the function keys and the cursor block.
struct ScanKey {
    int code;
    ConsoleKey key;
};
// Searched before kMainBlock, so these codes never depend on the blanks there. The codes 28 and
// 156 both give Enter, as a terminal sends one key for both; a profile that binds both keeps only
// the first.
constexpr ScanKey kScanKeys[] = {
    {1, {K::kEscape, 0}},     {14, {K::kBackspace, 0}},   {15, {K::kTab, 0}},
    {28, {K::kEnter, 0}},     {57, {K::kCharacter, ' '}}, {87, {K::kFunction, 11}},
    {88, {K::kFunction, 12}}, {156, {K::kEnter, 0}},      {199, {K::kHome, 0}},
    {200, {K::kUp, 0}},       {201, {K::kPageUp, 0}},     {203, {K::kLeft, 0}},
    {205, {K::kRight, 0}},    {207, {K::kEnd, 0}},        {208, {K::kDown, 0}},
    {209, {K::kPageDown, 0}}, {210, {K::kInsert, 0}},     {211, {K::kDelete, 0}},
};
// The characters of the scan codes 2 to 53 (a blank: none).
constexpr std::string_view kMainBlock = "1234567890-=  qwertyuiop[]  asdfghjkl;'` \\zxcvbnm,./";
// The scan code of kMainBlock's first character: a code's place in the string is the code less 2,
// so code 16 is place 14, the 'q'. A character added or dropped in the string shifts every key
// after it.
constexpr int kMainBlockFirst = 2;
constexpr int kFirstFunctionCode = 59;  // F1 to F10: 59 to 68

// The actions the console gives the launcher's action names, in the order the help
// lists them.
struct BoundAction {
    // Compared without regard to case. This is also the name Bindings reports, even when the
    // profile used the alias.
    const char* name;
    const char* alias;  // a second name of the same action, or nullptr
    A type;
    int32_t code;
    // What the action works on besides its code: the tome's page, the menu's name or the save
    // slot; empty where the code says it all.
    const char* argument;
    const char* help;  // its entry in the help's rows
    bool stance;       // one of the stances, listed together
};
// Bindings keep row numbers of this table, and kJournalAction names one row by its number, so a
// row put in or moved before "Journal" needs that constant changed too. The order is also that of
// the stances and of the other keys in the hint rows.
constexpr BoundAction kActions[] = {
    {"Forward", "Attack", A::kActionKey, 152, "", "attack", true},
    {"Backward", nullptr, A::kActionKey, 153, "", "back", true},
    {"StrafeLeft", nullptr, A::kActionKey, 150, "", "step left", true},
    {"StrafeRight", nullptr, A::kActionKey, 151, "", "step right", true},
    {"Defend", nullptr, A::kActionKey, 156, "", "defend", true},
    {"Stop", nullptr, A::kActionKey, 157, "", "no stance", true},
    {"Journal", nullptr, A::kTome, 0, "J", "journal", false},
    {"Use", nullptr, A::kActionKey, 10, "", "use", false},
    {"Inventory", nullptr, A::kMenuClick, 0, "inventory", "inventory", false},
    {"QuickSave", nullptr, A::kSave, 0, kQuickSlot, "save", false},
    {"QuickLoad", nullptr, A::kLoad, 0, kQuickSlot, "load", false},
    {"Console", nullptr, A::kConsoleSwitch, 0, "", "console", false},
};
// The row of "Journal" in kActions, counted from 0. HelpRows places this entry by itself and
// leaves it out of the later loop; a wrong number would list another action in its place.
constexpr size_t kJournalAction = 6;

struct FixedKey {
    ConsoleKey key;
    A type;
    int32_t code;
    const char* argument;  // the command, or the tome's page
};
// The console's own keys (the arrows apart).
constexpr FixedKey kFixedKeys[] = {
    {{K::kEnter, 0}, A::kClickCursor, 0, ""},      {{K::kCharacter, '1'}, A::kActionKey, 10, ""},
    {{K::kCharacter, '2'}, A::kActionKey, 11, ""}, {{K::kCharacter, '3'}, A::kActionKey, 12, ""},
    {{K::kCharacter, '4'}, A::kActionKey, 13, ""}, {{K::kCharacter, 'b'}, A::kBelt, 0, ""},
    {{K::kTab, 0}, A::kActionKey, 33, ""},         {{K::kEscape, 0}, A::kActionKey, 9, ""},
    {{K::kCharacter, 'l'}, A::kTome, 0, "Q"},      {{K::kControl, 'l'}, A::kRedraw, 0, ""},
    {{K::kCharacter, '?'}, A::kHelp, 0, ""},       {{K::kFunction, 1}, A::kHelp, 0, ""},
    {{K::kCharacter, 'q'}, A::kQuit, 0, ""},       {{K::kCharacter, kWearKey}, A::kWear, 0, ""},
    {{K::kCharacter, kLogKey}, A::kLog, 0, ""},
};

// Matched by the key's type alone, since these keys carry no value that matters.
struct CursorKey {
    ConsoleKey::Type type;
    int dx;
    int dy;
};
// A move this long reaches the edge of the game's rows from any cell.
constexpr int kToTheEdge = 1000;
// The arrows a cell, PgUp and PgDn kPageRows rows, Home the first cell, End the
// first cell of the last row (the menu bar).
constexpr CursorKey kCursorKeys[] = {
    {K::kUp, 0, -1},
    {K::kDown, 0, 1},
    {K::kLeft, -1, 0},
    {K::kRight, 1, 0},
    {K::kPageUp, 0, -kPageRows},
    {K::kPageDown, 0, kPageRows},
    {K::kHome, -kToTheEdge, -kToTheEdge},
    {K::kEnd, -kToTheEdge, kToTheEdge},
};

// The key that makes the next one a fixed key.
constexpr ConsoleKey kFixedNextKey{K::kControl, 'g'};

// The location editor's keys (its page only): commit, step, mode, undo and motion.
constexpr char kEditorKeys[] = " +-MRSUlrudfb";

// The sizes are compared first, which also keeps std::equal from reading past the end of b.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return launcher::LowerAscii(x) == launcher::LowerAscii(y);
           });
}

// The row of kActions with this name or alias: "forward" and "Attack" both give row 0. An unknown
// name gives no row.
std::optional<size_t> ActionNamed(const std::string& name) {
    for (size_t i = 0; i < std::size(kActions); ++i) {
        if (SameName(name, kActions[i].name) ||
            (kActions[i].alias != nullptr && SameName(name, kActions[i].alias))) {
            return i;
        }
    }
    return std::nullopt;
}

// The argument goes into the action's command for kCommand and into its argument for the other
// types; the cursor's move keeps its default.
ConsoleKeyAction ActionOf(A type, int32_t code, const char* argument) {
    ConsoleKeyAction action;
    action.type = type;
    action.code = code;
    (type == A::kCommand ? action.command : action.argument) = argument;
    return action;
}

// A capital letter is the key of its small one (Caps Lock, or Shift, which the
// launcher cannot bind).
ConsoleKey Unshifted(const ConsoleKey& key) {
    // Only A to Z change: 'J' becomes 'j', while a shifted digit or sign arrives as another
    // character and stays as it is.
    if (key.type == K::kCharacter && key.value >= 'A' && key.value <= 'Z')
        return {K::kCharacter, key.value - 'A' + 'a'};
    return key;
}

// Entries joined by two blanks.
void Join(const std::string& entry, std::string* text) {
    // An empty entry adds nothing, so no stray blanks appear; the separator comes only before a
    // second or later entry.
    if (entry.empty()) return;
    *text += (text->empty() ? "" : "  ") + entry;
}

}  // namespace

// Tries the single codes, then the main block, then F1 to F10. Code 57 gives Space from the table,
// 30 gives 'a' from the block and 61 gives F3. Control keys never come out of here, so a profile
// cannot bind ^G and the way to the fixed keys stays open.
std::optional<ConsoleKey> TerminalKeyOfScanCode(int code) {
    for (const ScanKey& row : kScanKeys) {
        if (row.code == code) return row.key;
    }
    // The lower bound is tested first, so the index below is never negative; the string's size
    // sets the upper one, code 53.
    if (code >= kMainBlockFirst && code < kMainBlockFirst + static_cast<int>(kMainBlock.size())) {
        const char c = kMainBlock[static_cast<size_t>(code - kMainBlockFirst)];
        // A blank marks a code without a character, such as 29 or 42. It must not count as the
        // space bar, which has its own row under code 57.
        if (c != ' ') return ConsoleKey{K::kCharacter, c};
    }
    if (code >= kFirstFunctionCode && code < kFirstFunctionCode + 10)
        return ConsoleKey{K::kFunction, code - kFirstFunctionCode + 1};
    return std::nullopt;
}

// The name shown to the player for a key. A type without a case here gets an empty label.
std::string KeyLabel(const ConsoleKey& key) {
    switch (key.type) {
        case K::kCharacter:
            return key.value == ' ' ? "Space" : std::string(1, static_cast<char>(key.value));
        case K::kUp:
            return "Up";
        case K::kDown:
            return "Down";
        case K::kLeft:
            return "Left";
        case K::kRight:
            return "Right";
        case K::kEnter:
            return "Enter";
        case K::kEscape:
            return "Esc";
        case K::kTab:
            return "Tab";
        case K::kFunction:
            return "F" + std::to_string(key.value);
        case K::kBackspace:
            return "Backspace";
        case K::kHome:
            return "Home";
        case K::kEnd:
            return "End";
        case K::kPageUp:
            return "PgUp";
        case K::kPageDown:
            return "PgDn";
        case K::kInsert:
            return "Ins";
        case K::kDelete:
            return "Del";
        case K::kControl:
            // A control key's value is the small letter, so 'g' shows as "^G".
            return std::string("^") + static_cast<char>(key.value - 'a' + 'A');
    }
    return std::string();
}

// Case matters here: 'R' and 'r' are different editor keys. That is why Action asks this with the
// key as typed, before capitals are made small.
bool IsEditorKey(const ConsoleKey& key) {
    return key.type == K::kCharacter && key.value > 0 &&
           std::string_view(kEditorKeys).find(static_cast<char>(key.value)) != std::string::npos;
}

std::string EditorKeyHelp() {
    std::string help = "editor page: Space";
    // Starts after the first character, the blank, which the text already names as Space.
    for (const char* key = kEditorKeys + 1; *key != '\0'; ++key)
        help += std::string(" ") + *key;
    return help;
}

// Replaces all bindings and the warning. Line n of the actions belongs to line n of the codes. The
// first line to claim a key keeps it, while one action may have several keys. Each refused line is
// named in the warning with its reason, and the lines after it are still read.
void ConsoleKeys::Bind(const std::vector<std::string>& actions,
                       const std::vector<std::string>& codes, const std::string& source) {
    bindings_.clear();
    std::string skipped;
    for (size_t line = 0; line < actions.size(); ++line) {
        const std::string name = launcher::Trim(actions[line]);
        // When there are fewer codes than actions, the rest count as unbound; they are passed over
        // without a word in the warning, like lines left blank. Codes beyond the last action are
        // not read.
        const std::string code = line < codes.size() ? launcher::Trim(codes[line]) : "";
        if (name.empty() || code.empty()) continue;
        const std::string where = "line " + std::to_string(line + 1) + " " + name;
        const std::optional<size_t> action = ActionNamed(name);
        const std::optional<int> scanCode = launcher::ScanCodeOf(code);
        const std::optional<ConsoleKey> key =
            scanCode ? TerminalKeyOfScanCode(*scanCode) : std::nullopt;
        // The order of the tests picks the reason told: an unknown action is reported as such even
        // when its code is bad too.
        if (!action) {
            Join(where + " (not an action here)", &skipped);
        } else if (!scanCode) {
            Join(where + " (the code '" + code + "' is no key)", &skipped);
        } else if (!key) {
            Join(where + " (a terminal cannot send the key " + code + ")", &skipped);
        } else if (Bound(*key)) {
            // Also reached by two different codes that a terminal sends as the same key, such as
            // 28 and 156.
            Join(where + " (" + KeyLabel(*key) + " is bound already)", &skipped);
        } else {
            bindings_.push_back({*key, *action});
        }
    }
    // Overwrites an earlier warning, so a Bind without refused lines leaves none.
    warning_ = skipped.empty() ? "" : "keys of " + source + " skipped: " + skipped;
}

// Compares the key exactly. Bound letters are small ones, since the scan codes give no capitals,
// so a caller with a capital must make it small first, as Action does.
bool ConsoleKeys::Bound(const ConsoleKey& key) const {
    return std::any_of(bindings_.begin(), bindings_.end(),
                       [&](const Binding& binding) { return binding.key == key; });
}

// The console's own meaning of a key, whatever the player bound to it. Movement keys are looked up
// first; a key in neither table gives an action left at its defaults.
ConsoleKeyAction ConsoleKeys::FixedAction(const ConsoleKey& key) {
    ConsoleKeyAction action;
    for (const CursorKey& move : kCursorKeys) {
        if (move.type != key.type) continue;
        action.type = A::kMoveCursor;
        action.dx = move.dx;
        action.dy = move.dy;
        return action;
    }
    for (const FixedKey& row : kFixedKeys) {
        if (row.key == key) return ActionOf(row.type, row.code, row.argument);
    }
    return action;
}

// One key press to one action. It changes state: ^G sets fixedNext_, and the next call uses it up,
// so this must be called once per key pressed, in the order they come.
ConsoleKeyAction ConsoleKeys::Action(const ConsoleKey& key, bool editorPage) {
    if (fixedNext_) {
        // Cleared before the lookup, so the prefix serves one key whether or not that key has a
        // fixed action. A second ^G therefore just ends the prefix, and ^G then b opens the belt
        // even on the editor's page.
        fixedNext_ = false;
        return FixedAction(key);
    }
    if (key == kFixedNextKey) {
        fixedNext_ = true;
        ConsoleKeyAction notice;
        notice.type = A::kNotice;
        notice.argument = "^G: the next key is the console's own";
        return notice;
    }
    // Comes before the player's bindings, so on the editor's page 'r' moves the spot even when the
    // profile binds it to something else.
    if (editorPage && IsEditorKey(key)) {
        ConsoleKeyAction action;
        action.type = A::kEditorKey;
        action.code = key.value;
        return action;
    }
    // With Caps Lock on, 'J' still finds a binding of 'j'. The fixed lookup below gets the key as
    // typed instead.
    const ConsoleKey unshifted = Unshifted(key);
    for (const Binding& binding : bindings_) {
        if (binding.key != unshifted) continue;
        const BoundAction& row = kActions[binding.action];
        return ActionOf(row.type, row.code, row.argument);
    }
    return FixedAction(key);
}

// In the order of the profile's lines. The names are the first ones of the table, so a line
// "Attack" comes back as "Forward".
std::vector<std::pair<std::string, ConsoleKey>> ConsoleKeys::Bindings() const {
    std::vector<std::pair<std::string, ConsoleKey>> out;
    for (const Binding& binding : bindings_)
        out.emplace_back(kActions[binding.action].name, binding.key);
    return out;
}

// The first key bound to the action, by either of its names; empty when the action is unknown or
// has no key.
std::string ConsoleKeys::KeyOf(const std::string& action) const {
    const std::optional<size_t> row = ActionNamed(action);
    if (!row) return std::string();
    for (const Binding& binding : bindings_) {
        if (binding.action == *row) return KeyLabel(binding.key);
    }
    return std::string();
}

// How the player reaches a fixed key now: "b" while it is free, "^G b" once a binding covers it.
std::string ConsoleKeys::FixedLabel(const ConsoleKey& key) const {
    return (Bound(key) ? "^G " : "") + KeyLabel(key);
}

// The keys in short form for the two bottom rows. All entries are made first, then packed into the
// rows by width, so what comes late in the list is what a narrow terminal loses.
std::array<std::string, 2> ConsoleKeys::HelpRows(int width) const {
    // The entries in order: the fixed keys that walk and fight, the stances, the
    // menu keys with the journal among them, the player's other keys, then the
    // console's own (Ctrl-L's redraw is the help box's alone).
    std::vector<std::string> entries;
    auto fixed = [&](const ConsoleKey& key, const std::string& what) {
        entries.push_back(FixedLabel(key) + " " + what);
    };
    // All keys of one action in one entry, as "j/F5 journal"; an action without a key adds no
    // entry.
    auto bound = [&](size_t action) {
        std::string keys;
        for (const Binding& binding : bindings_) {
            if (binding.action == action) keys += (keys.empty() ? "" : "/") + KeyLabel(binding.key);
        }
        if (!keys.empty()) entries.push_back(keys + " " + kActions[action].help);
    };
    entries.push_back((Bound({K::kEnter, 0}) ? "arrows+^G Enter" : "arrows+Enter") +
                      std::string(" click"));
    entries.push_back((Bound({K::kCharacter, '1'}) ? "^G " : "") + std::string("1-4 action bar"));
    fixed({K::kCharacter, 'b'}, "belt");
    // The stances share one entry to save room: Forward on w and Backward on s give "w s stances".
    std::string stances;
    for (size_t action = 0; action < std::size(kActions); ++action) {
        if (!kActions[action].stance) continue;
        for (const Binding& binding : bindings_) {
            if (binding.action == action) stances += KeyLabel(binding.key) + " ";
        }
    }
    if (!stances.empty()) entries.push_back(stances + "stances");
    fixed({K::kTab, 0}, "target");
    fixed({K::kEscape, 0}, "menu");
    bound(kJournalAction);
    fixed({K::kCharacter, 'l'}, "quests");
    fixed({K::kCharacter, kWearKey}, "wear");
    fixed({K::kCharacter, kLogKey}, "log");
    for (size_t action = 0; action < std::size(kActions); ++action) {
        // The journal already stands among the menu keys above and would otherwise show twice.
        if (!kActions[action].stance && action != kJournalAction) bound(action);
    }
    fixed({K::kCharacter, '?'}, "keys");
    fixed({K::kCharacter, 'q'}, "quit");

    // Last, so it is the first to go when room is short; it is one entry of 42 characters and is
    // shown whole or not at all.
    entries.push_back(EditorKeyHelp());

    // The status line holds width cells, the hint line one fewer (a terminal may
    // scroll as its last cell is written). The entries fill the first, then the
    // second, in order; from the first that fits in neither on, they are left to
    // the help box, which tells every key.
    std::array<std::string, 2> rows;
    size_t row = 0;
    auto fits = [&](const std::string& entry) {
        // Kept from going below 0 before the cast: a width of 0 gives -1 for the second row, which
        // as a size_t would be a huge room.
        const size_t room = static_cast<size_t>(std::max(row == 0 ? width : width - 1, 0));
        const std::string& text = rows[row];
        // Counts the two blanks Join will put in, so the two must agree. With 70 characters in a
        // row of 80, "q quit" needs 70 + 2 + 6 = 78 and fits. Sizes are in bytes, which are cells
        // only while the entries stay ASCII.
        return text.size() + (text.empty() ? 0 : 2) + entry.size() <= room;
    };
    for (const std::string& entry : entries) {
        if (!fits(entry)) {
            // Once the second row is begun the first is not tried again, which keeps the entries
            // in order even where a later, shorter one would still fit above.
            if (row == 1) break;
            row = 1;
            if (!fits(entry)) break;
        }
        Join(entry, &rows[row]);
    }
    return rows;
}

// The long help, one string per paragraph and not yet wrapped to any width. The keys are looked up
// as the text is made, so it must be made anew after another Bind.
std::vector<std::string> ConsoleKeys::HelpText() const {
    // Names only the first key of an action, unlike the hint rows, and says so in words when there
    // is none.
    auto key = [&](const char* action, const char* otherwise = "(no key)") {
        const std::string label = KeyOf(action);
        return label.empty() ? std::string(otherwise) : label;
    };
    auto fixed = [&](const ConsoleKey& k) { return FixedLabel(k); };
    std::vector<std::string> text;
    text.push_back("Walk: click a name twice (the mouse, or the arrows and " +
                   fixed({K::kEnter, 0}) + " on it; " + fixed({K::kPageUp, 0}) + " and " +
                   fixed({K::kPageDown, 0}) + " move the cursor " + std::to_string(kPageRows) +
                   " rows, " + fixed({K::kHome, 0}) + " to the top, " + fixed({K::kEnd, 0}) +
                   " to the menu bar): the hero goes there, or takes a thing, or talks. Or "
                   "hold a stance: " +
                   key("Forward") + " walks forward, " + key("Backward") + " back, " +
                   key("StrafeLeft") + " and " + key("StrafeRight") + " step aside, " +
                   key("Defend") + " defends. A stance holds until " + key("Stop") +
                   " (a terminal tells no key's release); while a step holds, the hero "
                   "walks to no name and takes nothing.");
    // The same binding as "walks forward" above: Forward and Attack are one action.
    text.push_back("Attack: " + key("Forward") +
                   " (the attack stance), or click the enemy twice; 1 to 4 use the action "
                   "bar's slots (a strike chooses the fighting school), " +
                   fixed({K::kTab, 0}) + " the next target.");
    text.push_back("Use or talk: " + key("Use") + " (the action bar's first slot). Belt: " +
                   fixed({K::kCharacter, 'b'}) + ", then the slot's digit drinks or uses it.");
    text.push_back("Wear: click a thing the hero carries (the inventory page lists them), then " +
                   fixed({K::kCharacter, kWearKey}) +
                   " puts it on or takes it off; in the shop, the thing it took off (the box's "
                   "note names it). Nothing is put on or taken off in a fight.");
    text.push_back("The last lines: " + fixed({K::kCharacter, kLogKey}) +
                   " shows those the status line told, the newest last (lines that come "
                   "together show there one after another).");
    text.push_back("Save: " + key("QuickSave") + " saves into the slot \"" + kQuickSlot + "\", " +
                   key("QuickLoad") +
                   " loads it; the game also saves as the hero enters a place. Quit: " +
                   fixed({K::kCharacter, 'q'}) + ", then y: the game saves first.");
    text.push_back(fixed({K::kEscape, 0}) + " the menu, " + key("Journal") + " the journal, " +
                   fixed({K::kCharacter, 'l'}) + " the quests, " + key("Inventory") +
                   " the inventory page; the same key again goes back to the game page, and " +
                   fixed({K::kEscape, 0}) + " does from the menu bar's other pages. " +
                   key("Console") + " the console on and off, " + fixed({K::kControl, 'l'}) +
                   " redraws. ^G, then a key: the console's own key where one of yours took "
                   "it.");
    text.push_back(
        "On the location editor's page: l r u d f b move the chosen spot until Space, + and - "
        "set the step, M, R and S move, turn or scale it, U undoes.");
    // Tells which of the profile's keys were skipped, or why none were read.
    if (!warning_.empty()) text.push_back(warning_);
    return text;
}

// Reads the keys of the profile last used. A missing file is no failure: the returned keys then
// have no bindings and a warning, and the fixed keys work as before.
ConsoleKeys ReadProfileKeys(const std::string& gameFolder, std::string* profile) {
    const launcher::ProgramFolder folder(gameFolder);
    const std::string user = launcher::ProfileStore(folder).LastUser();
    // Set before the key files are looked at, so the caller learns the profile even when its keys
    // cannot be read. A null pointer means the caller does not want it.
    if (profile != nullptr) *profile = user;
    ConsoleKeys keys;
    const std::string keyFile = launcher::ProfileKeyFile(folder, user);
    const std::string actionFile = folder.Path("settings\\actions.set");
    const std::optional<std::vector<std::string>> actions = launcher::ReadLines(actionFile);
    // Tested first, so when both files are missing the warning tells of keyboard.cfg alone.
    if (keyFile.empty()) {
        keys.SetWarning("keys: no keyboard.cfg of the profile '" + user +
                        "' or of the template; only the console's own keys");
    } else if (!actions) {
        keys.SetWarning("keys: no settings/actions.set; only the console's own keys");
    } else {
        // The two files are matched by line number only, so actions.set must list its names in the
        // order in which the codes stand in the key file. The file's path goes along for the
        // warning's text.
        keys.Bind(*actions, launcher::KeyCodesOf(keyFile), keyFile);
    }
    return keys;
}

// Slot "quick" of a profile "hero" is "Users\hero\Save\quick" under the game folder; without a
// profile it is "Save\quick". Only the path is made here, with no check that the folder exists.
std::string SlotFolderOf(const std::string& gameFolder, const std::string& profile,
                         const std::string& slot) {
    const launcher::ProgramFolder folder(gameFolder);
    return folder.Path((profile.empty() ? "" : "Users\\" + profile + "\\") + "Save\\" + slot);
}

// When the slot's "save.sum" was last written, or nothing when the time cannot be read, as in a
// slot never saved to.
std::optional<std::filesystem::file_time_type> SlotSaveTime(const std::string& slotFolder) {
    std::error_code error;
    // The form with an error code reports a missing file through it instead of throwing, and the
    // time it returns then means nothing, so the error is tested first.
    const std::filesystem::file_time_type time =
        std::filesystem::last_write_time(std::filesystem::path(slotFolder) / "save.sum", error);
    if (error) return std::nullopt;
    return time;
}

}  // namespace platform::client
