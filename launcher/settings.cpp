/*
 * Converts between the text lines of a profile's two files and the values the launcher edits, and
 * decides what a key press binds. Lines read from disk are parsed entry by entry, so a bad line
 * costs only its own value and the ones after it keep their positions. KeyTable holds the codes as
 * text, and KeyCapture turns a keyboard state into one scan code and hands it to KeyTable::Bind.
 * The Format functions then give the text to write back. Nothing here touches the disk.
 */
#include "launcher/settings.h"

#include "launcher/files.h"

#include <algorithm>
#include <utility>

namespace launcher {

namespace {

// The settings' fields in file order.
constexpr int Settings::*kFields[kSettingsLines] = {
    &Settings::difficulty,     &Settings::effects,      &Settings::lightMap,
    &Settings::detailTextures, &Settings::textures32,   &Settings::modelShadow,
    &Settings::depth32,        &Settings::music,        &Settings::mouseSpeed,
    &Settings::invertMouse,    &Settings::graphicSheet, &Settings::resolution};

}  // namespace

SettingsLines ParseSettingsLines(const std::vector<std::string>& lines) {
    SettingsLines values;
    // A line that is no number still adds an empty entry, since the index is what ties a value to
    // its field in kFields. Lines past the twelfth are dropped.
    for (size_t i = 0; i < lines.size() && i < static_cast<size_t>(kSettingsLines); ++i)
        values.push_back(ParseInteger(lines[i]));
    return values;
}

Settings SettingsFromLines(const SettingsLines& lines) {
    Settings settings;
    for (int i = 0; i < kSettingsLines && i < static_cast<int>(lines.size()); ++i) {
        // An empty entry leaves the default from the struct in place, so a short or damaged file
        // still gives complete settings.
        if (!lines[i]) continue;
        if (i == kSettingsLines - 1) {
            // Only an index the resolution list has.
            if (*lines[i] >= 0 && *lines[i] < 3) settings.resolution = *lines[i];
            continue;
        }
        // Stored without a range check: a mouse speed of 20 passes through here, and the settings
        // form is what brings it down to 9.
        settings.*kFields[i] = *lines[i];
    }
    return settings;
}

std::string FormatSettingsFile(const Settings& settings) {
    std::vector<std::string> lines;
    // Writing walks the same table that reading indexes, so the two orders agree; a new field
    // needs its place in kFields and a higher kSettingsLines.
    for (int Settings::*field : kFields)
        lines.push_back(FormatNumber(settings.*field));
    return JoinLines(lines);
}

std::vector<std::string> ParseKeyboardLines(const std::vector<std::string>& lines) {
    std::vector<std::string> codes;
    for (const std::string& line : lines)
        codes.push_back(Trim(line));
    return codes;
}

std::string FormatKeyboardFile(const std::vector<std::string>& codes, int rows) {
    // With 3 codes and 45 rows the last 42 lines stay empty, which keeps each code on its row's
    // line. Codes beyond the row count are not written.
    std::vector<std::string> lines(static_cast<size_t>(std::max(rows, kKeyTableRows)));
    for (size_t i = 0; i < lines.size() && i < codes.size(); ++i)
        lines[i] = codes[i];
    return JoinLines(lines);
}

std::optional<int> ScanCodeOf(const std::string& code) {
    const std::optional<int> value = ParseInteger(code);
    // Callers index 256-entry arrays with the result and check no further, so this range must
    // match their size: "255" is accepted, "256" gives nothing.
    if (!value || *value < 0 || *value > 255) return std::nullopt;
    return value;
}

std::array<std::string, 256> ParseKeyNames(const std::vector<std::string>& lines) {
    std::array<std::string, 256> names;
    for (const std::string& line : lines) {
        // The split is at the first '#', so a name may hold further ones: "28#A#B" names code 28
        // "A#B". The name is kept untrimmed, and a later line for the same code replaces an
        // earlier one.
        const size_t hash = line.find('#');
        if (hash == std::string::npos) continue;
        const std::optional<int> code = ScanCodeOf(line.substr(0, hash));
        if (!code) continue;
        names[static_cast<size_t>(*code)] = line.substr(hash + 1);
    }
    return names;
}

std::optional<int> CapturedCode(const unsigned char (&state)[256]) {
    // Counting down makes the highest code win when several keys are held: with 42 and 30 both
    // down, 42 is returned.
    for (int code = 255; code >= 0; --code) {
        if (state[code] != 0) return code;
    }
    return std::nullopt;
}

KeyTable::KeyTable(std::vector<std::string> actions, std::array<std::string, 256> keyNames,
                   const std::vector<std::string>& keyboardCodes)
    : actions_(std::move(actions)), keyNames_(std::move(keyNames)) {
    // The size comes from the member because the parameter has already been moved from. 40 actions
    // give 45 rows, the last five unnamed; 50 actions give 50.
    const size_t rows = std::max(actions_.size(), static_cast<size_t>(kKeyTableRows));
    // Both vectors get the same length, so the one check against Rows() covers actions and codes
    // alike.
    actions_.resize(rows);
    codes_.resize(rows);
    // Lines past the table's rows have no action to belong to.
    for (size_t i = 0; i < rows && i < keyboardCodes.size(); ++i)
        codes_[i] = Trim(keyboardCodes[i]);
}

const std::string& KeyTable::Action(int row) const {
    // The reference returned for a row outside the table must outlive the call, hence a static
    // string.
    static const std::string none;
    return row >= 0 && row < Rows() ? actions_[static_cast<size_t>(row)] : none;
}

const std::string& KeyTable::Code(int row) const {
    static const std::string none;
    return row >= 0 && row < Rows() ? codes_[static_cast<size_t>(row)] : none;
}

std::string KeyTable::KeyNameOf(int row) const {
    // Going through ScanCodeOf keeps a stored text that is no code, or one such as "300", from
    // indexing the names.
    const std::optional<int> code = ScanCodeOf(Code(row));
    return code ? keyNames_[static_cast<size_t>(*code)] : std::string();
}

bool KeyTable::Bind(int row, int code) {
    if (row < 0 || row >= Rows() || code < 0 || code > 255) return false;
    // The whole table is searched before anything is written, so a refusal changes nothing. Codes
    // are compared as numbers, and stored texts that are not numbers match nothing.
    for (const std::string& present : codes_) {
        const std::optional<int> value = ParseInteger(present);
        if (value && *value == code) return false;
    }
    // The row's former code is overwritten and thereby free for another row.
    codes_[static_cast<size_t>(row)] = std::to_string(code);
    return true;
}

KeyCapture::Outcome KeyCapture::KeyPressed(int virtualKey, const unsigned char (&state)[256],
                                           KeyTable& table) {
    if (!capturing_) return virtualKey == 27 ? Outcome::kCloseForm : Outcome::kNothing;
    // Capture ends before the state is looked at, so a press that finds no key down or a key in
    // use ends it too, and Begin is needed for another try.
    capturing_ = false;
    const std::optional<int> code = CapturedCode(state);
    if (!code) return Outcome::kNothing;
    // Bind also refuses a row outside the table, and that comes back as kKeyInUse as well, so
    // Begin should be given a row the table has.
    return table.Bind(row_, *code) ? Outcome::kBound : Outcome::kKeyInUse;
}

namespace {

// Codes given no name here keep an empty string, 84 and 85 for example.
std::array<std::string, 256> BuildKeyNames() {
    std::array<std::string, 256> names;
    auto put = [&](int code, const char* name) {
        names[static_cast<size_t>(code)] = std::string("DIK_") + name;
    };
    // Names consecutive codes from the first one on, so an entry added or removed inside a list
    // shifts every name after it.
    auto run = [&](int first, std::initializer_list<const char*> list) {
        int code = first;
        for (const char* name : list)
            put(code++, name);
    };
    // Covers 1 to 83 without a gap: "RETURN" is the 28th entry and so code 28, "DECIMAL" the last
    // at 83.
    run(1, {"ESCAPE",    "1",       "2",       "3",         "4",          "5",        "6",
            "7",         "8",       "9",       "0",         "MINUS",      "EQUALS",   "BACK",
            "TAB",       "Q",       "W",       "E",         "R",          "T",        "Y",
            "U",         "I",       "O",       "P",         "LBRACKET",   "RBRACKET", "RETURN",
            "LCONTROL",  "A",       "S",       "D",         "F",          "G",        "H",
            "J",         "K",       "L",       "SEMICOLON", "APOSTROPHE", "GRAVE",    "LSHIFT",
            "BACKSLASH", "Z",       "X",       "C",         "V",          "B",        "N",
            "M",         "COMMA",   "PERIOD",  "SLASH",     "RSHIFT",     "MULTIPLY", "LMENU",
            "SPACE",     "CAPITAL", "F1",      "F2",        "F3",         "F4",       "F5",
            "F6",        "F7",      "F8",      "F9",        "F10",        "NUMLOCK",  "SCROLL",
            "NUMPAD7",   "NUMPAD8", "NUMPAD9", "SUBTRACT",  "NUMPAD4",    "NUMPAD5",  "NUMPAD6",
            "ADD",       "NUMPAD1", "NUMPAD2", "NUMPAD3",   "NUMPAD0",    "DECIMAL"});
    // Some entries carry descriptive words and even a trailing blank after the constant; these are
    // part of the text KeyNames returns.
    put(86, "OEM_102 < > | on UK/Germany keyboards");
    run(87, {"F11", "F12"});
    run(100, {"F13 on (NEC PC98) ", "F14 on (NEC PC98) ", "F15 on (NEC PC98) "});
    put(112, "KANA on (Japanese keyboard)");
    put(115, "ABNT_C1 / ? on Portugese (Brazilian) keyboards ");
    put(121, "CONVERT on (Japanese keyboard)");
    put(123, "NOCONVERT on (Japanese keyboard)");
    put(125, "YEN on (Japanese keyboard)");
    put(126, "ABNT_C2 on Numpad . on Portugese (Brazilian) keyboards ");
    put(141, "NUMPADEQUALS = on numeric keypad (NEC PC98) ");
    put(144, "PREVTRACK on Previous Track (DIK_CIRCUMFLEX on Japanese keyboard) ");
    run(145, {"AT (NEC PC98) ", "COLON (NEC PC98) ", "UNDERLINE (NEC PC98) ",
              "KANJI on (Japanese keyboard)", "STOP (NEC PC98) ", "AX (Japan AX) ",
              "UNLABELED (J3100) "});
    put(153, "NEXTTRACK");
    run(156, {"NUMPADENTER", "RCONTROL"});
    run(160, {"MUTE", "CALCULATOR", "PLAYPAUSE"});
    put(164, "MEDIASTOP");
    put(174, "VOLUMEDOWN");
    put(176, "VOLUMEUP");
    run(178, {"WEBHOME", "NUMPADCOMMA"});
    put(181, "DIVIDE");
    run(183, {"SYSRQ", "RMENU"});
    put(197, "PAUSE");
    run(199, {"HOME", "UP", "PRIOR"});
    put(203, "LEFT");
    put(205, "RIGHT");
    run(207, {"END", "DOWN", "NEXT", "INSERT", "DELETE"});
    run(219, {"LWIN", "RWIN", "APPS", "POWER", "SLEEP"});
    put(227, "WAKE");
    run(229, {"WEBSEARCH", "WEBFAVORITES", "WEBREFRESH", "WEBSTOP", "WEBFORWARD", "WEBBACK",
              "MYCOMPUTER", "MAIL", "MEDIASELECT"});
    return names;
}

}  // namespace

std::string KeyNames(int scanCode) {
    // Built on the first call and kept for later ones. These names are separate from those
    // KeyTable shows, which its caller supplies.
    static const std::array<std::string, 256> names = BuildKeyNames();
    if (scanCode < 0 || scanCode > 255) return std::string();
    return names[static_cast<size_t>(scanCode)];
}

std::string KeyName(int keyCode) {
    // Virtual-key codes of digits and capital letters equal their ASCII values, so the code itself
    // is the character.
    if (keyCode >= '0' && keyCode <= '9') return std::string(1, static_cast<char>(keyCode));
    if (keyCode >= 'A' && keyCode <= 'Z') return std::string(1, static_cast<char>(keyCode));
    // F1 is 112 and F10 is 121, hence the offset: 121 - 111 = 10.
    if (keyCode >= 112 && keyCode <= 121) return "F" + std::to_string(keyCode - 111);
    switch (keyCode) {
        case 8:
            return "BACK";
        case 13:
            return "RETURN";
        case 20:
            return "CAPITAL";
        case 27:
            return "ESCAPE";
        case 32:
            return "SPACE";
        case 186:
            return "SEMICOLON";
        case 187:
            return "EQUALS";
        case 188:
            return "COMMA";
        case 189:
            return "MINUS";
        case 190:
            return "PERIOD";
        case 191:
            return "SLASH";
        case 212:
            return "RBRACKET";
        case 219:
            return "LBRACKET";
        case 220:
            return "GRAVE";
        case 222:
            return "APOSTROPHE";
        case 226:
            return "BACKSLASH";
        default:
            return "ERROR";
    }
}

}  // namespace launcher
