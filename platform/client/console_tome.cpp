#include "platform/client/console_tome.h"

#include <algorithm>
#include <string_view>

#include "platform/client/console_dialog.h"
#include "platform/client/console_view.h"

namespace platform::client {

namespace {

// The page's string fields in schema order.
enum TomeField : size_t { kText, kTitle };

// The mark-up: a span in a style, a link to a target "KIND|address", their ends.
constexpr std::string_view kSpanOpen = "[f ";
constexpr std::string_view kSpanClose = "[/f]";
constexpr std::string_view kLinkOpen = "[l ";
constexpr std::string_view kLinkClose = "[/l]";
// The link kinds the box follows, and the command word that quits.
constexpr std::string_view kPageKind = "LOG";
constexpr std::string_view kCommandKind = "MENU";
constexpr std::string_view kQuitWord = "QUIT";

constexpr char kLeftOut[] = "(the rest of the page is left out)";
constexpr char kNothing[] = "(nothing on this page)";
// The keys the digits reach at once.
constexpr size_t kKeyedChoices = 9;
// The most rows of a title; a longer one is cut.
constexpr size_t kMostTitleRows = 3;

// The choice a link's target names; false for one the box cannot follow.
bool ChoiceOf(std::string_view target, TomeChoice* choice) {
    const size_t bar = target.find('|');
    if (bar == std::string_view::npos) return false;
    const std::string_view kind = target.substr(0, bar);
    const std::string_view address = target.substr(bar + 1);
    if (address.empty()) return false;
    if (kind == kPageKind) {
        *choice = {TomeChoice::Kind::kPage, std::string(address), ""};
        return true;
    }
    if (kind != kCommandKind) return false;
    // "word" or "word|argument".
    const size_t second = address.find('|');
    const std::string_view word = address.substr(0, second);
    if (word.empty()) return false;
    if (word == kQuitWord) {
        *choice = {TomeChoice::Kind::kQuit, "", ""};
        return true;
    }
    const std::string_view argument =
        second == std::string_view::npos ? std::string_view() : address.substr(second + 1);
    *choice = {TomeChoice::Kind::kCommand, std::string(word), std::string(argument)};
    return true;
}

}  // namespace

TomeText ParseTomeText(const std::string& markup) {
    const std::string_view text(markup.data(), std::min(markup.size(), kMostTomeTextBytes));
    TomeText out;
    std::string plain;  // Windows-1252 until the end
    plain.reserve(text.size());
    // The next "]" at or after i: kept as i goes on, so that the text is read once.
    size_t close = text.find(']');
    size_t i = 0;
    while (i < text.size()) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with(kSpanClose) || rest.starts_with(kLinkClose)) {
            i += (rest.starts_with(kSpanClose) ? kSpanClose : kLinkClose).size();
            continue;
        }
        const size_t next = std::min(text.find('[', i + 1), text.size());
        const bool link = rest.starts_with(kLinkOpen);
        if (link || rest.starts_with(kSpanOpen)) {
            if (close != std::string_view::npos && close < i) close = text.find(']', i);
            // A tag ends at its "]", before any further "[".
            if (close != std::string_view::npos && close < next) {
                const size_t from = i + kLinkOpen.size();
                TomeChoice choice;
                if (link && ChoiceOf(text.substr(from, close - from), &choice)) {
                    out.choices.push_back(std::move(choice));
                    plain += std::to_string(out.choices.size()) + " ";
                }
                i = close + 1;
                continue;
            }
        }
        // Plain text up to the next tag.
        plain.append(text.substr(i, next - i));
        i = next;
    }
    if (markup.size() > kMostTomeTextBytes) plain += std::string("\n") + kLeftOut;
    out.text = Cp1252ToUtf8(plain);
    return out;
}

TomePage ReadTomePage(const Document& document) {
    TomePage page;
    const std::string title = document.FirstString(kTitle);
    page.title = Cp1252ToUtf8(title.substr(0, kMostTomeTextBytes));
    page.body = ParseTomeText(document.FirstString(kText));
    return page;
}

std::vector<std::string> TomeBoxRows(const TomePage& page, const std::string& typed, int* scroll,
                                     int width, int height, bool back) {
    const int textWidth = BoxTextWidth(width);
    const std::vector<std::string> noRoom =
        NoRoomRows("The page does not fit this terminal; Esc closes it.", width, height);
    if (textWidth < kBoxLeastTextWidth || height < 3) return noRoom;
    std::vector<std::string> body = WrapUtf8(page.body.text, textWidth);
    while (!body.empty() && body.back().empty())
        body.pop_back();
    std::vector<std::string> head;
    if (!page.title.empty()) {
        head = WrapUtf8(page.title, textWidth);
        if (head.size() > kMostTitleRows) {
            head.resize(kMostTitleRows);
            head.back() = CutUtf8(head.back(), textWidth - 1) + "\u2026";
        }
        if (!body.empty()) head.emplace_back();
    }
    if (head.empty() && body.empty()) body.emplace_back(kNothing);

    const size_t choices = page.body.choices.size();
    std::string keys = "Esc closes";
    if (!typed.empty()) {
        keys = "choice " + typed + "_  Enter chooses it  Esc clears";
    } else if (choices == 1) {
        keys = "key 1 chooses  Esc closes";
    } else if (choices > kKeyedChoices) {
        keys = "type a number of 1 to " + std::to_string(choices) +
               " (Enter after one that could go on)  Esc closes";
    } else if (choices > 1) {
        keys = "keys 1 to " + std::to_string(choices) + " choose  Esc closes";
    }
    if (back && typed.empty()) keys = "Backspace goes back  " + keys;
    std::vector<std::string> keyed = {""};
    for (std::string& row : WrapUtf8(keys, textWidth))
        keyed.push_back(std::move(row));

    // A text taller than the box shows the rows from *scroll on, and a row says which.
    const size_t room = static_cast<size_t>(height - 2);
    if (head.size() + keyed.size() + 2 > room) return noRoom;
    size_t bodyRoom = room - head.size() - keyed.size();
    size_t first = 0;
    if (body.size() > bodyRoom) {
        --bodyRoom;
        const size_t most = body.size() - bodyRoom;
        first = std::min(static_cast<size_t>(std::max(*scroll, 0)), most);
        keyed.insert(keyed.begin() + 1, "rows " + std::to_string(first + 1) + " to " +
                                            std::to_string(first + bodyRoom) + " of " +
                                            std::to_string(body.size()) + ": Up and Down scroll");
    } else {
        bodyRoom = body.size();
    }
    *scroll = static_cast<int>(first);
    std::vector<std::string> text = std::move(head);
    text.insert(text.end(), body.begin() + static_cast<std::ptrdiff_t>(first),
                body.begin() + static_cast<std::ptrdiff_t>(first + bodyRoom));
    text.insert(text.end(), keyed.begin(), keyed.end());
    return FramedRows(text, textWidth);
}

}  // namespace platform::client
