#pragma once
// The language files ("settings\actions.lng", "settings\Buttons.lng",
// "settings\Hints.lng") and the message box through which every question and error
// of the launcher is shown.

#include "launcher/files.h"

#include <array>
#include <string>
#include <vector>

namespace launcher {

// Lines of "settings\Buttons.lng" by number.
namespace caption {
inline constexpr int kNoProfileSelected = 1;
inline constexpr int kProfileExists = 2;
inline constexpr int kDeleteProfile = 3;
inline constexpr int kKeyInUse = 29;
inline constexpr int kYes = 30;
inline constexpr int kNo = 31;
inline constexpr int kLeave = 32;
inline constexpr int kNameNotAllowed = 33;
inline constexpr int kLines = 35;
}  // namespace caption

// The caption file: line n (1 to 35) is the file's line, or the control's built-in
// caption when the file is missing or too short (message lines have none: "").
class Captions {
public:
    Captions() = default;
    explicit Captions(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    static Captions Load(const ProgramFolder& folder);

    std::string Line(int number) const;
    static std::string BuiltIn(int number);

private:
    std::vector<std::string> lines_;
};

// "settings\actions.lng": line 1 the fonts' character set, then the action names.
struct ActionNames {
    int characterSet = 0;
    std::vector<std::string> actions;
};
ActionNames LoadActionNames(const ProgramFolder& folder);

// The code page of a font character set number as line 1 of "settings\actions.lng"
// gives it (0, the Western set, is "windows-1252"); the Western code page for a number
// that names no set of its own.
const char* CodePageOf(int characterSet);

// "settings\Hints.lng": the 16 hints (empty where the file has no line).
inline constexpr int kHints = 16;
std::array<std::string, kHints> LoadHints(const ProgramFolder& folder);

// The answers of the message box.
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNoOrOk = 0;

// What the message box shows for a button set: a decimal string whose integer part
// is not 0 gives Yes and No, anything else OK alone.
struct MessageButtons {
    bool yesNo = false;
    bool ok = true;
};
MessageButtons ButtonsOf(const std::string& buttonSet);

// How the bytes of a message are written, and so how the box reads them: a line of
// the caption file in the language files' code page; a text the launcher makes, with
// the names and paths it takes from the file system, in the system's encoding.
enum class Encoding { kCodePage, kSystem };

// Shows a text and answers kAnswerYes or kAnswerNoOrOk; the window toolkit supplies it,
// tests record.
class MessageBox {
public:
    virtual ~MessageBox() = default;
    virtual int Show(const std::string& text, const std::string& buttonSet, Encoding encoding) = 0;
};

}  // namespace launcher
