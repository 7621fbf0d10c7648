#include "platform/client/console_dialog.h"

#include <algorithm>
#include <string_view>

#include "platform/client/console_view.h"

namespace platform::client {

namespace {

// The panel's string fields in schema order.
enum DialogField : size_t { kSpeakers, kTexts, kSounds, kAnswers, kDialogFields };

// The answer that goes straight on into a dialog with answers of its own.
constexpr char kGoOnAnswer[] = "@";
constexpr char kGoOnText[] = "(go on)";

// An answer's further rows stand under its text, after its number.
constexpr int kAnswerIndent = 2;

// The text's rows as WrapUtf8 makes them, of which only the first firstRows are made
// and of those only the last lastRows kept.
std::vector<std::string> WrapRows(const std::string& text, int width, int indent, size_t firstRows,
                                  size_t lastRows);

// Appends the first `most` rows of the text after a first-row prefix, the further rows
// indented.
void AddWrapped(const std::string& prefix, const std::string& text, int width, int indent,
                size_t most, std::vector<std::string>* rows) {
    for (std::string& row : WrapRows(prefix + text, width, indent, most, SIZE_MAX))
        rows->push_back(std::move(row));
}

// The last `most` rows of what the lines say, each line after its speaker's name: the
// lines are wrapped from the last one back, and only as far as the rows reach.
std::vector<std::string> LastSaidRows(const std::vector<DialogPanel::Line>& lines, int width,
                                      size_t most) {
    std::vector<std::vector<std::string>> parts;
    size_t rows = 0;
    for (auto line = lines.rbegin(); line != lines.rend() && rows < most; ++line) {
        const std::string prefix = line->speaker.empty() ? "" : line->speaker + ": ";
        std::vector<std::string> part = WrapUtf8(prefix + line->text, width, 0, most - rows);
        if (part.empty()) continue;
        rows += part.size();
        parts.push_back(std::move(part));
    }
    std::vector<std::string> said;
    said.reserve(rows);
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        for (std::string& row : *part)
            said.push_back(std::move(row));
    }
    return said;
}

std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The one row an area too small for the box gets.
std::vector<std::string> NoRoom(int width, int height) {
    return NoRoomRows("The dialog does not fit this terminal; Esc hides it.", width, height);
}

}  // namespace

int BoxTextWidth(int width) {
    return std::min(kBoxMostTextWidth, width - kBoxFrameWidth);
}

std::vector<std::string> FramedRows(const std::vector<std::string>& text, int textWidth) {
    std::vector<std::string> rows;
    rows.reserve(text.size() + 2);
    rows.push_back("\u250c" + Repeat("\u2500", textWidth + 2) + "\u2510");
    for (const std::string& row : text)
        rows.push_back("\u2502 " + PadUtf8(row, textWidth) + " \u2502");
    rows.push_back("\u2514" + Repeat("\u2500", textWidth + 2) + "\u2518");
    return rows;
}

std::vector<std::string> NoRoomRows(const std::string& text, int width, int height) {
    if (height < 1 || width < 1) return {};
    return {PadUtf8(text, width)};
}

bool ReadDialogPanel(const Document& document, DialogPanel* panel, std::string* error) {
    *panel = DialogPanel();
    const auto& lists = document.strings;
    if (lists.size() < kDialogFields) {
        *error = "the dialog panel has " + std::to_string(lists.size()) + " of its " +
                 std::to_string(static_cast<size_t>(kDialogFields)) + " lists";
        return false;
    }
    if (lists[kSpeakers].size() != lists[kTexts].size()) {
        *error = "the dialog panel has " + std::to_string(lists[kSpeakers].size()) +
                 " speakers for " + std::to_string(lists[kTexts].size()) + " lines";
        return false;
    }
    for (size_t i = 0; i < lists[kTexts].size(); ++i)
        panel->lines.push_back({Cp1252ToUtf8(lists[kSpeakers][i]), Cp1252ToUtf8(lists[kTexts][i])});
    for (const std::string& answer : lists[kAnswers])
        panel->answers.push_back(answer == kGoOnAnswer ? kGoOnText : Cp1252ToUtf8(answer));
    return true;
}

namespace {

std::vector<std::string> WrapRows(const std::string& text, int width, int indent, size_t firstRows,
                                  size_t lastRows) {
    std::vector<std::string> rows;
    if (lastRows == 0 || firstRows == 0) return rows;
    width = std::max(width, 1);
    indent = std::clamp(indent, 0, width - 1);
    std::string row;
    int rowWidth = 0;
    // Rows made so far, the dropped ones included.
    size_t made = 0;
    auto limit = [&] { return made == 0 ? width : width - indent; };
    auto flush = [&] {
        while (!row.empty() && row.back() == ' ')
            row.pop_back();
        rows.push_back(made == 0 ? row : std::string(static_cast<size_t>(indent), ' ') + row);
        ++made;
        row.clear();
        rowWidth = 0;
        // The rows beyond the last ones kept go in batches, so that dropping them
        // costs a constant per row.
        if (rows.size() > lastRows && rows.size() - lastRows >= std::max<size_t>(lastRows, 64))
            rows.erase(rows.begin(), rows.end() - static_cast<std::ptrdiff_t>(lastRows));
    };
    size_t i = 0;
    while (i < text.size() && made < firstRows) {
        if (text[i] == '\n') {
            flush();
            ++i;
            continue;
        }
        if (text[i] == ' ') {
            if (rowWidth > 0 && rowWidth < limit()) {
                row += ' ';
                ++rowWidth;
            }
            ++i;
            continue;
        }
        const size_t end = std::min(text.find_first_of(" \n", i), text.size());
        const std::string_view word(text.data() + i, end - i);
        const int wordWidth = Utf8Length(std::string(word));
        i = end;
        if (rowWidth > 0 && rowWidth + wordWidth > limit()) flush();
        // A word longer than a row is cut into rows of its own.
        size_t at = 0;
        int left = wordWidth;
        while (left > limit() - rowWidth && made < firstRows) {
            const std::string head =
                CutUtf8(std::string(word.substr(at, 4 * limit())), limit() - rowWidth);
            row += head;
            at += head.size();
            left -= Utf8Length(head);
            flush();
        }
        if (made >= firstRows) break;
        row += word.substr(at);
        rowWidth += left;
    }
    if (rowWidth > 0 && made < firstRows) flush();
    if (rows.size() > lastRows)
        rows.erase(rows.begin(), rows.end() - static_cast<std::ptrdiff_t>(lastRows));
    return rows;
}

}  // namespace

std::vector<std::string> WrapUtf8(const std::string& text, int width, int indent, size_t lastRows) {
    return WrapRows(text, width, indent, SIZE_MAX, lastRows);
}

std::vector<std::string> DialogBoxRows(const DialogPanel& panel, bool closing, int width,
                                       int height) {
    const int textWidth = BoxTextWidth(width);
    if (textWidth < kBoxLeastTextWidth || height < 3) return NoRoom(width, height);
    const size_t room = static_cast<size_t>(height - 2);
    // Of what was said only the last rows that can show are made, and one more, which
    // tells that not all of it fits; of an answer, only the first rows that can show.
    std::vector<std::string> said = LastSaidRows(panel.lines, textWidth, room + 1);
    std::vector<std::string> keyed;
    const bool answering = !closing && !panel.answers.empty();
    const size_t shown = std::min(panel.answers.size(), kDialogKeyAnswers);
    if (answering) {
        if (!said.empty()) keyed.emplace_back();
        for (size_t i = 0; i < shown; ++i)
            AddWrapped(std::to_string(i + 1) + " ", panel.answers[i], textWidth, kAnswerIndent,
                       room + 1, &keyed);
        if (panel.answers.size() > shown) {
            keyed.push_back("(" + std::to_string(panel.answers.size() - shown) +
                            " more the keys do not reach)");
        }
    }
    keyed.emplace_back();
    std::string keys = "Enter closes";
    if (answering && shown == 1) {
        keys = "key 1 answers  Esc hides the dialog (F2 shows it)";
    } else if (answering) {
        keys = "keys 1 to " + std::to_string(shown) + " answer  Esc hides the dialog (F2 shows it)";
    }
    AddWrapped("", keys, textWidth, 0, room + 1, &keyed);
    // Lines that do not all fit give way from the first: the answers and the last
    // lines show.
    if (said.size() + keyed.size() > room) {
        if (keyed.size() + 2 > room) return NoRoom(width, height);
        const size_t kept = room - keyed.size() - 1;
        said.erase(said.begin(), said.end() - static_cast<std::ptrdiff_t>(kept));
        said.insert(said.begin(), "(\u2026)");
    }
    std::vector<std::string> text = std::move(said);
    text.insert(text.end(), keyed.begin(), keyed.end());
    return FramedRows(text, textWidth);
}

}  // namespace platform::client
