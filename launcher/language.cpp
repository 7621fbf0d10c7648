/*
 * Reads the launcher's texts from line-oriented files in the program's folder and supplies a
 * fallback wherever a file or a line is absent. The captions, action names and hints share one
 * reader, which turns an unreadable file into an empty list, so none of the loaders reports an
 * error. Position gives a line its meaning: a line inserted or dropped in a file shifts every text
 * after it. Two further functions turn stored numbers into a code page name and a choice of
 * message buttons.
 */
#include "launcher/language.h"

#include <utility>

namespace launcher {

namespace {

// The first `most` lines of the file; none when it cannot be read.
std::vector<std::string> LinesOrNone(const ProgramFolder& folder, const char* relative,
                                     size_t most) {
    std::optional<std::vector<std::string>> lines = ReadLines(folder.Path(relative), most);
    // An unreadable file and an empty one look the same to the callers from here on.
    return lines ? std::move(*lines) : std::vector<std::string>();
}

}  // namespace

Captions Captions::Load(const ProgramFolder& folder) {
    return Captions(LinesOrNone(folder, "settings\\Buttons.lng", caption::kLines));
}

// Numbers count from 1. The fallback works line by line: with a file of 10 lines, number 10 comes
// from the file and number 12 gives the built-in "Normal". A blank line within the file counts as
// present and is returned empty.
std::string Captions::Line(int number) const {
    if (number >= 1 && number <= static_cast<int>(lines_.size()))
        return lines_[static_cast<size_t>(number - 1)];
    return BuiltIn(number);
}

std::string Captions::BuiltIn(int number) {
    // The entry at index n - 1 is caption n, so "Player name:" at index 4 is caption 5. Empty
    // entries hold the places of numbers without a built-in text and must stay. Keep as many
    // entries as caption::kLines: a shorter list still compiles but leaves null pointers, from
    // which no std::string can be built.
    static const char* const kBuiltIn[caption::kLines] = {"",
                                                          "",
                                                          "",
                                                          "",
                                                          "Player name:",
                                                          "Add",
                                                          "Cancel",
                                                          "OK",
                                                          "Resolution:",
                                                          "Game Level",
                                                          "Hard",
                                                          "Normal",
                                                          "Easy",
                                                          "FX Quality",
                                                          "Highest",
                                                          "High",
                                                          "Medium",
                                                          "Low",
                                                          "Light Map",
                                                          "Detail Textures",
                                                          "32 Bit Textures",
                                                          "Model Shadow",
                                                          "32 Bit depth",
                                                          "New Key",
                                                          "Ingame music",
                                                          "Mouse sensitivity",
                                                          "Slow",
                                                          "Fast",
                                                          "",
                                                          "Yes",
                                                          "No",
                                                          "",
                                                          "",
                                                          "Invert Mouse",
                                                          "Graphic Character Sheet"};
    if (number < 1 || number > caption::kLines) return std::string();
    return kBuiltIn[number - 1];
}

ActionNames LoadActionNames(const ProgramFolder& folder) {
    ActionNames names;
    // The character set's line, then the actions.
    std::vector<std::string> lines =
        LinesOrNone(folder, "settings\\actions.lng", kMostFileLines + 1);
    // Besides giving the defaults, this return guards lines[0] and begin() + 1 below, which need
    // at least one line.
    if (lines.empty()) return names;
    // A first line that is no integer counts as character set 0, which CodePageOf maps to
    // windows-1252.
    names.characterSet = ParseInteger(lines[0]).value_or(0);
    names.actions.assign(lines.begin() + 1, lines.end());
    return names;
}

const char* CodePageOf(int characterSet) {
    // The font character sets and the code pages their texts are written in.
    static constexpr std::pair<int, const char*> kSets[] = {
        {0, "windows-1252"},   {77, "macintosh"},     {128, "Shift_JIS"},    {129, "windows-949"},
        {134, "GB2312"},       {136, "Big5"},         {161, "windows-1253"}, {162, "windows-1254"},
        {163, "windows-1258"}, {177, "windows-1255"}, {178, "windows-1256"}, {186, "windows-1257"},
        {204, "windows-1251"}, {222, "TIS-620"},      {238, "windows-1250"}, {255, "IBM437"},
    };
    for (const auto& [set, codePage] : kSets)
        if (set == characterSet) return codePage;
    // An unlisted character set gets the same code page as set 0, so the result is never null.
    return "windows-1252";
}

std::array<std::string, kHints> LoadHints(const ProgramFolder& folder) {
    std::array<std::string, kHints> hints;
    const std::vector<std::string> lines = LinesOrNone(folder, "settings\\Hints.lng", kHints);
    // Both bounds matter: a short file leaves the remaining hints empty.
    for (size_t i = 0; i < hints.size() && i < lines.size(); ++i)
        hints[i] = lines[i];
    return hints;
}

MessageButtons ButtonsOf(const std::string& buttonSet) {
    const std::optional<int> value = ParseInteger(buttonSet);
    MessageButtons buttons;
    // Exactly one of the two flags ends up set: "1" gives yes/no, while "0" or text that does not
    // parse gives OK.
    buttons.yesNo = value && *value != 0;
    buttons.ok = !buttons.yesNo;
    return buttons;
}

}  // namespace launcher
