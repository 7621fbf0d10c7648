#pragma once
// A profile's "Settings.cfg" (12 integer lines) and "keyboard.cfg" (one scan code a
// line, one line per row of the key table), the key names of "settings\keys.set",
// the key capture decision and the two built-in key name tables.

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

// The settings in file order.
struct Settings {
    int difficulty = 1;  // 0 hard, 1 normal, 2 easy
    int effects = 1;     // 0 highest, 1 high, 2 medium, 3 low
    int lightMap = 0;    // switches: 0 off, 1 on
    int detailTextures = 0;
    int textures32 = 0;
    int modelShadow = 0;
    int depth32 = 0;
    int music = 0;
    int mouseSpeed = 5;  // slider 1 (slow) to 9 (fast)
    int invertMouse = 0;
    int graphicSheet = 0;
    int resolution = 0;  // 0 800 x 600, 1 1024 x 768, 2 1280 x 1024
};

inline constexpr int kSettingsLines = 12;

// The lines of a "Settings.cfg" as integers: one entry per line of the file (at most
// 12), nothing for a line that is not a number.
using SettingsLines = std::vector<std::optional<int>>;
SettingsLines ParseSettingsLines(const std::vector<std::string>& lines);
// The settings the form shows for those lines: a line's integer part, the default
// for a missing line or one that is not a number; the resolution is kept only in 0..2.
Settings SettingsFromLines(const SettingsLines& lines);
// The text of "Settings.cfg": 12 lines, CR LF after each.
std::string FormatSettingsFile(const Settings& settings);

// The key table: one row per action; a row's code as text ("" when unbound).
inline constexpr int kKeyTableRows = 45;
// The codes of a "keyboard.cfg", trimmed, one per line.
std::vector<std::string> ParseKeyboardLines(const std::vector<std::string>& lines);
// The text of "keyboard.cfg": one line per row (rows at least kKeyTableRows long,
// empty lines for unbound rows), CR LF after each.
std::string FormatKeyboardFile(const std::vector<std::string>& codes, int rows);
// A key code line as a scan code: an integer 0..255, nothing otherwise.
std::optional<int> ScanCodeOf(const std::string& code);

// The key names of "settings\keys.set": 256 texts by scan code, empty where no line
// names the code. A line is "<code>#<name>"; lines without '#' or with a code that is
// not 0..255 are ignored.
std::array<std::string, 256> ParseKeyNames(const std::vector<std::string>& lines);

// The code a key press captures from a 256-byte key state: the highest scan code
// whose byte is non-zero; nothing when no key is down.
std::optional<int> CapturedCode(const unsigned char (&state)[256]);

// The key table of the settings form: action names, key names and codes per row.
class KeyTable {
public:
    // rows: max(kKeyTableRows, number of actions); a longer action list extends the table.
    KeyTable(std::vector<std::string> actions, std::array<std::string, 256> keyNames,
             const std::vector<std::string>& keyboardCodes);

    int Rows() const { return static_cast<int>(codes_.size()); }
    const std::string& Action(int row) const;
    const std::string& Code(int row) const;
    // The key-name table's entry for the row's code ("" for none).
    std::string KeyNameOf(int row) const;
    const std::vector<std::string>& Codes() const { return codes_; }

    // Binds a captured code to a row. False (the row unchanged) when the code is on
    // any row already, this row included: the caller shows the key-in-use message.
    bool Bind(int row, int code);

private:
    std::vector<std::string> actions_;
    std::array<std::string, 256> keyNames_;
    std::vector<std::string> codes_;
};

// The capture state of the settings form: capture mode goes on by the new-key button or
// a click on the table and off after the next key press.
class KeyCapture {
public:
    enum class Outcome { kNothing, kBound, kKeyInUse, kCloseForm };

    void Begin(int row) {
        capturing_ = true;
        row_ = row;
    }
    bool Capturing() const { return capturing_; }
    // A key press on the form: virtualKey is the platform key code (27 Escape), state
    // the keyboard state at that moment. While capturing, binds the highest code down
    // (Escape included, as scan code 1); otherwise Escape closes the form.
    Outcome KeyPressed(int virtualKey, const unsigned char (&state)[256], KeyTable& table);

private:
    bool capturing_ = false;
    int row_ = 0;
};

// The DirectInput constant name of a scan code ("DIK_RCONTROL"); "" for a code with no
// name or one outside 0..255.
std::string KeyNames(int scanCode);
// A short key word for a platform virtual-key code ("RBRACKET"); "ERROR" for others.
std::string KeyName(int keyCode);

}  // namespace launcher
